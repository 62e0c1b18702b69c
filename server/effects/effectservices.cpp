/*
 * Holds the global pointers to the effect systems, null at first, and sends a named effect through
 * te to the players who can hear its origin. While te is null, the dispatch does nothing.
 */
#include "server/effects/effectservices.h"

#include "server/core/net/recipientfilter.h"

ITempEntsSystem *te = nullptr;
IDecalEmitterSystem *decalsystem = nullptr;
IEffects *g_pEffects = nullptr;

CEffectParams::CEffectParams()
	: m_vOrigin(0.0f, 0.0f, 0.0f), m_vStart(0.0f, 0.0f, 0.0f), m_vNormal(0.0f, 0.0f, 0.0f),
	  m_vAngles(0.0f, 0.0f, 0.0f), m_fFlags(0), m_nEntIndex(0), m_flScale(1.0f), m_flMagnitude(0.0f),
	  m_flRadius(0.0f), m_nAttachmentIndex(0), m_nSurfaceProp(0), m_nMaterial(0), m_nDamageType(0), m_nHitBox(0),
	  m_nColor(0), m_iEffectName(0)
{
}

void DispatchEffectToClients(const char *effectName, const CEffectParams &params)
{
	if (!te)
		return;
	CPASFilter filter(params.m_vOrigin);
	te->SendDispatchEffect(filter, 0.0f, params.m_vOrigin, effectName, params);
}
