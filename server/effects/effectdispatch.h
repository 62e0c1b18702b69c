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

#include "game_shared/util/effectparams.h"
#include "server/effects/tempentity.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class IRecipientFilter;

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
