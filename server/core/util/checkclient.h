// The check client: one client chosen in turn (at most every 0.1 s of game
// time), whose potentially visible set answers cheaply whether some client
// might see an entity or a box. Non-player characters ask it before they
// look for enemies, so that only one set test is needed per query.
//
// CCheckClient keeps the set of the current check client's eye cluster and
// the part of the client's own set (as the engine built it for the client's
// last update) that lies outside it. Queries answer the check client's edict
// or entity, or none.
#pragma once

#include "engine/edict.h"
#include "game_shared/core/gamesystem.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CBaseEntity;
class ConVar;

// "sv_strict_notarget" (default "0"): not 0 makes a check client in
// notarget mode (entity flag 0x8000) never seen.
extern ConVar sv_strict_notarget;

// Bytes of a visible set the check client keeps.
#define CHECK_CLIENT_SET_BYTES 8192

class CCheckClient : public CAutoGameSystem
{
public:
	CCheckClient();
	// No set, client 1 next, no choice made yet.
	void OnLevelLoadBeforeEntities() override;

	uint8 m_ClientVisibleSet[CHECK_CLIENT_SET_BYTES];
	uint8 m_ExtraVisibleSet[CHECK_CLIENT_SET_BYTES];
	int32 m_iCheckedCluster;
	int32 m_iCheckedClient;
	float m_flCheckTime;
	bool m_bVisibleSetExtended;
};

// The library's one check client.
extern CCheckClient g_CheckClient;

// The check client's edict, choosing the next client when 0.1 s passed
// since the last choice (or time went backwards); none when its slot has no
// edict in use.
ServerEdict *UTIL_CurrentCheckClient();
// Called with every client's visible set as the server sets it up: for the
// check client, keeps the part outside its eye cluster's set.
void UTIL_SetClientExtraVisibleSet(ServerEdict *client, const uint8 *visibleSet, int size);
// The check client's entity when the box lies in its eye cluster's set.
CBaseEntity *UTIL_FindClientInBox(const Vector &mins, const Vector &maxs);
// The check client when the viewer's eye point lies in its eye cluster's
// set (or in the extra part of its own set); the check client for no viewer.
ServerEdict *UTIL_ClientVisibleFrom(ServerEdict *viewer);
ServerEdict *UTIL_ClientVisibleFromExtended(ServerEdict *viewer);
bool UTIL_ClientVisibleSetExtended();
ServerEdict *UTIL_CheckClientSeenFrom(ServerEdict *viewer, const uint8 *visibleSet, int size);
// The entities, in list order after the previous one (none: from the start,
// refilling the set from the viewer's eye cluster), whose root move parent's
// world bounds lie in the viewer's set; none at the end.
CBaseEntity *UTIL_NextEntityInVisibleSet(CBaseEntity *viewer, CBaseEntity *previous);
