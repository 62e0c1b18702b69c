/*
 * Lays out the record of a named effect for the network and sends it inside one shared temp
 * entity. DispatchEffectToClients picks recipients from the record's origin and hands over to
 * g_pTempEnts. SendDispatchedEffect does the actual send: it turns the name into a string-table
 * index, copies the record into g_TEEffectDispatch and plays that entity to the filter. Each send
 * overwrites the singleton, so nothing may rely on its contents between sends.
 */
#include "server/effects/effectdispatch.h"

#include <cstddef>

#include "engine/inetworkstringtable.h"
#include "server/core/levellifecycle.h"
#include "server/core/net/sendproxy.h"
#include "game_shared/util/recipientfilter.h"
#include "server/effects/tempentssystem.h"
#include "tier0/dbg.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Positions travel in 14 bits over the world's range.
constexpr float kCoordRange = 16384.0f;
// 14 bits give 16384 values over a range 32768 units wide, so neighbouring positions lie about 2
// units apart and finer detail is lost.
constexpr int kPositionBits = 14;

// One component of a vector field, as its own property (negated offset).
SendProp PositionComponent(const char *name, int offset)
{
	return MakeSendPropFloat(name, -offset, 4, kPositionBits, 0, -kCoordRange, kCoordRange);
}
} // namespace

#define EFFECT_OFFSET(field) static_cast<int>(offsetof(CEffectParams, field))

// The bit counts limit what arrives: 11 bits carry entity indexes 0 to 2047, 5 bits carry
// attachments 0 to 31. Sizes here are byte widths of the fields, so changing a field's type in
// CEffectParams means changing its line too.
BEGIN_SEND_TABLE(DT_EffectData)
	PositionComponent("m_vOrigin[0]", EFFECT_OFFSET(m_vOrigin) + 0),
	PositionComponent("m_vOrigin[1]", EFFECT_OFFSET(m_vOrigin) + 4),
	PositionComponent("m_vOrigin[2]", EFFECT_OFFSET(m_vOrigin) + 8),
	PositionComponent("m_vStart[0]", EFFECT_OFFSET(m_vStart) + 0),
	PositionComponent("m_vStart[1]", EFFECT_OFFSET(m_vStart) + 4),
	PositionComponent("m_vStart[2]", EFFECT_OFFSET(m_vStart) + 8),
	MakeSendPropAngleVector("m_vAngles", EFFECT_OFFSET(m_vAngles), 12, 7, 0),
	MakeSendPropVector("m_vNormal", EFFECT_OFFSET(m_vNormal), 12, 0, SPROP_NORMAL),
	MakeSendPropInteger("m_fFlags", EFFECT_OFFSET(m_fFlags), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flMagnitude", EFFECT_OFFSET(m_flMagnitude), 4, 12, SPROP_ROUNDDOWN, 0.0f, 1023.0f),
	MakeSendPropFloat("m_flScale", EFFECT_OFFSET(m_flScale), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nAttachmentIndex", EFFECT_OFFSET(m_nAttachmentIndex), 4, 5, SPROP_UNSIGNED),
	// Plus one, so that none (-1) goes as 0.
	MakeSendPropInteger("m_nSurfaceProp", EFFECT_OFFSET(m_nSurfaceProp), 2, 8, SPROP_UNSIGNED, SendProxyShortAddOne),
	MakeSendPropInteger("m_iEffectName", EFFECT_OFFSET(m_iEffectName), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nMaterial", EFFECT_OFFSET(m_nMaterial), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nDamageType", EFFECT_OFFSET(m_nDamageType), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nHitBox", EFFECT_OFFSET(m_nHitBox), 4, 11, SPROP_UNSIGNED),
	MakeSendPropInteger("entindex", EFFECT_OFFSET(m_nEntIndex), 4, 11, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nColor", EFFECT_OFFSET(m_nColor), 1, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flRadius", EFFECT_OFFSET(m_flRadius), 4, 10, SPROP_ROUNDDOWN, 0.0f, 1023.0f),
END_SEND_TABLE(DT_EffectData)

BEGIN_SEND_TABLE(DT_TEEffectDispatch)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	MakeSendPropTable("m_EffectData", static_cast<int>(offsetof(CTEEffectDispatch, m_EffectData)), &DT_EffectData),
END_SEND_TABLE_BUILDER(DT_TEEffectDispatch)

IMPLEMENT_TEMP_ENTITY_CLASS(CTEEffectDispatch)

void DispatchEffectToClients(const char *effectName, const CEffectParams &params)
{
	CPASFilter filter(params.m_vOrigin);
	g_pTempEnts->DispatchEffect(filter, 0.0f, params.m_vOrigin, effectName, params);
}

void SendDispatchedEffect(IRecipientFilter &filter, float delay, const Vector &position, const char *effectName,
	const CEffectParams &params)
{
	// A null name or a missing table ends the call silently; only a full table is reported.
	if (!effectName || !g_pStringTableEffectDispatch)
		return;
	const int nameIndex = g_pStringTableEffectDispatch->AddString(effectName);
	if (nameIndex == INVALID_STRING_INDEX)
	{
		Warning("Effect %s not sent: the EffectDispatch table is full\n", effectName);
		return;
	}
	// The whole record is copied first and the index written over it; in the other order the
	// caller's m_iEffectName, 0 by default, would replace the index.
	g_TEEffectDispatch.m_EffectData = params;
	g_TEEffectDispatch.m_EffectData.m_iEffectName = nameIndex;
	g_TEEffectDispatch.Create(filter, 0.0f);
}
