/*
 * Keeps a list of registered effects and passes the start and end of a level on to them as
 * Cache(true) and Cache(false), in the order they registered.
 */
#include "client/core/clienteffectprecache.h"

#include "engine/imaterialsystem.h"
#include "tier1/appsystems.h"

void CClientEffectPrecacheSystem::RegisterEffect(CClientEffect *effect)
{
	m_Effects.AddToTail(effect);
}

void CClientEffectPrecacheSystem::ShutdownSystem()
{
	m_Effects.Purge();
}

void CClientEffectPrecacheSystem::OnLevelLoadBeforeEntities()
{
	for (int i = 0; i < m_Effects.Count(); ++i)
		m_Effects[i]->Cache(true);
	// Comes after the loop, so the material system is asked once, when the effects have already
	// been told to load.
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->CacheUsedMaterials();
}

void CClientEffectPrecacheSystem::OnLevelUnloadAfterEntities()
{
	for (int i = 0; i < m_Effects.Count(); ++i)
		m_Effects[i]->Cache(false);
}

CClientEffectPrecacheSystem *GetClientEffectPrecacheSystem()
{
	static CClientEffectPrecacheSystem s_System;
	return &s_System;
}
