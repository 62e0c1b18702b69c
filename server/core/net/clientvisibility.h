// A client's visibility set-up before each update
// (CServerGameClients::ClientSetupVisibility, in clientvisibility.cpp): its
// potentially visible set, the open states of the map's area portals for
// its view, and its area-portal bits.
#pragma once

#include "engine/edict.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;

// The client's area-portal bits: one bit per portal number 0..191.
#define MAX_AREA_PORTAL_BITS 192
#define AREA_PORTAL_BITS_BYTES (MAX_AREA_PORTAL_BITS / 8)
// Portal states go to the engine in batches of this many.
#define AREA_PORTAL_STATE_BATCH 512

// What the visibility set-up and the transmit selection need of a player
// beyond its entity, installed by the player code that provides it; an
// empty entry answers as stated.
struct PlayerVisibilityServices
{
	// CBasePlayer::SetupVisibility: adds the player's own view to the visible
	// set being built. Empty: nothing is added.
	void (*m_pfnSetupVisibility)(CBasePlayer *player, CBaseEntity *viewEntity, uint8 *visibleSet, int size);
	// CBasePlayer::GetFOVDistanceFactor. Empty: 1.
	float (*m_pfnFOVDistanceFactor)(CBasePlayer *player);
	// CPlayerLocalData::UpdateAreaBits: the player's networked copy of its
	// area-portal bits (AREA_PORTAL_BITS_BYTES). Empty: not kept.
	void (*m_pfnUpdateAreaBits)(CBasePlayer *player, const uint8 *portalBits);
};
extern PlayerVisibilityServices g_PlayerVisibilityServices;

// The sky-box area of the transmit selection's recipient: the player's (see
// above), none (-1) for an entity that is not a player.
int TransmitRecipientSkyBoxArea(CBaseEntity *recipient);
// Whether the recipient is the broadcast relay's own client (its player's
// state block says so).
bool TransmitRecipientIsBroadcastRelay(CBaseEntity *recipient);
// The number of the transmit selection running now (0 when none runs): a
// new one for every client's selection (CServerGameEnts::SelectTransmitEntities),
// so that what an entity works out about the selection's recipient may be
// kept for the rest of that selection only.
uint32 TransmitSelectionNumber();
