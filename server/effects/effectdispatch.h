// Named client effects: a name and a parameter record (CEffectParams) sent to
// the clients that can hear the record's origin, where the client's registry
// of named effects plays it. The name travels as its index in the string
// table "EffectDispatch" (at most 1024 names a level, 10 bits on the wire);
// the record travels as the send table "DT_EffectData" inside the temp
// entity "EffectDispatch" ("DT_TEEffectDispatch").
//
// While a player's own user commands run, that player does not receive the
// effects they cause (the temp-entity system's prediction rule). A name the
// full table cannot take is reported and the effect dropped.
#pragma once

#include "server/effects/tempentity.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class IRecipientFilter;

// The parameters of a named client effect (every field zero, the scale 1.0).
class CEffectParams
{
public:
	CEffectParams();

	Vector m_vOrigin;           // where the effect plays; its recipients are chosen from it
	Vector m_vStart;            // a second point (start of a tracer or a line)
	Vector m_vNormal;           // direction or surface normal
	QAngle m_vAngles;
	int32 m_fFlags;
	int32 m_nEntIndex;          // the entity the effect belongs to (sent as "entindex")
	float m_flScale;
	float m_flMagnitude;
	float m_flRadius;
	int32 m_nAttachmentIndex;
	int16 m_nSurfaceProp;       // -1 for none (sent plus one)
	int32 m_nMaterial;
	int32 m_nDamageType;
	int32 m_nHitBox;
	uint8 m_nColor;
	int32 m_iEffectName;        // the name's string-table index, set when it is sent
};

DECLARE_SEND_TABLE(DT_EffectData)

// The temp entity that carries a named effect.
class CTEEffectDispatch : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEEffectDispatch)

	explicit CTEEffectDispatch(const char *name) : CBaseTempEntity(name) {}

	CEffectParams m_EffectData;
};

DECLARE_SEND_TABLE(DT_TEEffectDispatch)

// The "EffectDispatch" singleton.
extern CTEEffectDispatch g_TEEffectDispatch;

// Sends the named effect to every player that can hear its origin (every
// player in a game with one client), at once.
void DispatchEffectToClients(const char *effectName, const CEffectParams &params);
// What the temp-entity system sends after its rule: the record with the
// name's string-table index, played back at once (the delay and position
// are not used). Nothing, with a warning, when the table cannot hold the name.
void SendDispatchedEffect(IRecipientFilter &filter, float delay, const Vector &position, const char *effectName,
	const CEffectParams &params);
