// What the client effect fuzz targets share: quiet output, the particle
// manager on a small material system, a floor of a traced world, client
// globals of a running game, an effect list of their own and a local
// player the target switches on and off. Built once and kept for every
// input (building it is the slow part); Reset ends an input: every effect
// detached, the effect list emptied, nobody local, the tools not
// recording.
#pragma once

#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/player/baseplayer.h"
#include "engine/edict.h"
#include "tier1/appsystems.h"
#include "particletest.h"
#include "tracedworld.h"

struct CEffectsFuzzEnvironment
{
	CParticleTestScope m_Scope;
	CTracedWorld m_World{"box -512 -512 -64 512 512 0\nbox 256 -512 0 320 512 256\n"};
	CEngineGlobals m_Globals{};
	CEngineGlobals *m_pSavedGlobals = gpGlobals;
	CScopedEffectsList m_EffectList;
	IMaterialSystem *m_pSavedMaterials = g_pActiveMaterialSystem;
	C_BasePlayer *m_pLocalPlayer = nullptr;

	CEffectsFuzzEnvironment()
	{
		gpGlobals = &m_Globals;
		m_Globals.m_flCurTime = 1.0f;
		m_Globals.m_flFrameTime = 0.016f;
		m_Globals.m_flIntervalPerTick = 0.015f;
		m_Globals.m_nMaxClients = 2;
		m_Scope.m_Materials.m_Mesh.m_bKeepDrawn = false;
		m_Scope.m_Materials.Add("effects/spark", 64, 32);
		m_Scope.m_Materials.Add("effects/muzzleflash1", 32, 32);
		g_pActiveMaterialSystem = &m_Scope.m_Materials;
		m_pLocalPlayer = new C_BasePlayer;
		m_pLocalPlayer->InitNetworkedEntity(1, 1);
	}
	~CEffectsFuzzEnvironment()
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		ClientTools()->SetRecordingMode(false);
		m_pLocalPlayer->ReleaseObject();
		m_EffectList.m_List.ClearEffects();
		g_pActiveMaterialSystem = m_pSavedMaterials;
		gpGlobals = m_pSavedGlobals;
		ClearRecordedClientEffects();
	}
	CEffectsFuzzEnvironment(const CEffectsFuzzEnvironment &) = delete;
	CEffectsFuzzEnvironment &operator=(const CEffectsFuzzEnvironment &) = delete;

	void Reset()
	{
		SetMode(false, false);
		ParticleMgr()->DetachAllEffects();
		m_EffectList.m_List.ClearEffects();
		ClearRecordedClientEffects();
		m_Globals.m_flCurTime = 1.0f;
	}

	// The local player present or not, the tools recording or not.
	void SetMode(bool localPlayer, bool recording)
	{
		C_BaseEntity::SetLocalPlayerEntity(localPlayer ? m_pLocalPlayer : nullptr);
		ClientTools()->SetRecordingMode(recording);
	}
};
