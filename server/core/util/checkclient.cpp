/*
 * Picks one client in turn and answers visibility queries against that client's potentially
 * visible set. Queries go through UTIL_CurrentCheckClient, which moves on to another client when
 * the last choice is old enough; that step refreshes the eye cluster's set in g_CheckClient, which
 * the box and viewer queries then test. UTIL_SetClientExtraVisibleSet fills the second set from
 * data handed in for the current check client. UTIL_NextEntityInVisibleSet stands apart and walks
 * the entity list against its own set, g_WalkVisibleSet.
 */
#include "server/core/util/checkclient.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "tier1/convar.h"

ConVar sv_strict_notarget("sv_strict_notarget", "0", 0,
	"If set, notarget will cause entities to never think they are in the pvs");

CCheckClient g_CheckClient;

namespace
{
// A new check client is chosen at most this often (seconds of game time).
constexpr float kCheckInterval = 0.1f;

// The set UTIL_NextEntityInVisibleSet walks.
uint8 g_WalkVisibleSet[CHECK_CLIENT_SET_BYTES];

CBaseEntity *EntityOfEdict(ServerEdict *edict)
{
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict->GetUnknown()->GetEntityObject();
}

// The slot after previous (from 1), skipping slots without an edict and
// clients in notarget mode; the start slot when the walk comes round.
int UTIL_NextCheckClient(int previous)
{
	CCheckClient &check = g_CheckClient;
	const int maxClients = gpGlobals->m_nMaxClients > 0 ? gpGlobals->m_nMaxClients : 1;
	if (previous < 1)
		previous = 1;
	const int start = previous;
	int slot = previous;
	for (;;)
	{
		// With 4 clients and a previous slot of 3, the walk tries 4, 1 and 2 and ends at 3.
		slot = slot >= maxClients ? 1 : slot + 1;
		ServerEdict *edict = engine->PEntityOfEntIndex(slot);
		// Tested before the edict, so the walk ends here even when the start slot is empty or in
		// notarget mode. The extra set is then kept, since the slot has not changed.
		if (slot == start)
			break;
		if (!edict)
			continue;
		CBaseEntity *entity = EntityOfEdict(edict);
		if (!entity || (entity->m_fFlags & FL_NOTARGET))
			continue;
		// The extra set belonged to the previous client, so it is emptied until
		// UTIL_SetClientExtraVisibleSet is called for the new one.
		memset(check.m_ExtraVisibleSet, 0, sizeof(check.m_ExtraVisibleSet));
		check.m_bVisibleSetExtended = false;
		break;
	}

	CBaseEntity *entity = EntityOfEdict(engine->PEntityOfEntIndex(slot));
	if (entity)
	{
		// Done for the start slot too, because the same client may have moved into another
		// cluster. The set is fetched only when the cluster number differs from the stored one.
		const int cluster = engine->GetClusterForOrigin(entity->GetEyePoint());
		if (cluster != check.m_iCheckedCluster)
		{
			check.m_iCheckedCluster = cluster;
			engine->GetPVSForCluster(cluster, sizeof(check.m_ClientVisibleSet), check.m_ClientVisibleSet);
		}
	}
	return slot;
}
} // namespace

CCheckClient::CCheckClient() : CAutoGameSystem("CCheckClient")
{
	memset(m_ClientVisibleSet, 0, sizeof(m_ClientVisibleSet));
	memset(m_ExtraVisibleSet, 0, sizeof(m_ExtraVisibleSet));
	m_iCheckedCluster = -1;
	m_iCheckedClient = 1;
	m_flCheckTime = -1.0f;
	m_bVisibleSetExtended = false;
}

void CCheckClient::OnLevelLoadBeforeEntities()
{
	// Cluster numbers belong to one map. Dropping the stored one keeps the old map's set from
	// being reused for an equal number.
	m_iCheckedCluster = -1;
	m_iCheckedClient = 1;
	m_flCheckTime = -1.0f;
	m_bVisibleSetExtended = false;
}

ServerEdict *UTIL_CurrentCheckClient()
{
	if (!engine || !gpGlobals)
		return nullptr;
	CCheckClient &check = g_CheckClient;
	const float now = gpGlobals->m_flCurTime;
	// With the stored time at -1, a query at time 0 sees a difference of 1 and chooses at once.
	// The second test covers a clock that went back, where the negative difference would otherwise
	// hold up new choices.
	if (now - check.m_flCheckTime >= kCheckInterval || now < check.m_flCheckTime)
	{
		check.m_iCheckedClient = UTIL_NextCheckClient(check.m_iCheckedClient);
		check.m_flCheckTime = now;
	}
	ServerEdict *edict = engine->PEntityOfEntIndex(check.m_iCheckedClient);
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict;
}

void UTIL_SetClientExtraVisibleSet(ServerEdict *client, const uint8 *visibleSet, int size)
{
	if (!client || !visibleSet || !engine || engine->IndexOfEdict(client) != g_CheckClient.m_iCheckedClient)
		return;
	CCheckClient &check = g_CheckClient;
	check.m_bVisibleSetExtended = false;
	if (size > CHECK_CLIENT_SET_BYTES)
		size = CHECK_CLIENT_SET_BYTES;
	for (int i = 0; i < size; ++i)
	{
		// Keeps the bits that the eye cluster's set lacks: binary 1110 against 0110 leaves 1000.
		check.m_ExtraVisibleSet[i] = static_cast<uint8>(visibleSet[i] & ~check.m_ClientVisibleSet[i]);
		if (visibleSet[i])
			check.m_bVisibleSetExtended = true;
	}
}

CBaseEntity *UTIL_FindClientInBox(const Vector &mins, const Vector &maxs)
{
	// This must come before the box test, because choosing a client may refill the set being
	// tested.
	ServerEdict *client = UTIL_CurrentCheckClient();
	if (!client || !engine->CheckBoxInPVS(mins, maxs, g_CheckClient.m_ClientVisibleSet, CHECK_CLIENT_SET_BYTES))
		return nullptr;
	return EntityOfEdict(client);
}

ServerEdict *UTIL_CheckClientSeenFrom(ServerEdict *viewer, const uint8 *visibleSet, int size)
{
	ServerEdict *client = UTIL_CurrentCheckClient();
	if (!client)
		return nullptr;
	CBaseEntity *clientEntity = EntityOfEdict(client);
	// A notarget client can get this far, since the walk falls back to its start slot without
	// looking at the flag, and the flag may also be set after the choice.
	if ((!clientEntity || (clientEntity->m_fFlags & FL_NOTARGET)) && sv_strict_notarget.GetInt() != 0)
		return nullptr;
	CBaseEntity *viewerEntity = EntityOfEdict(viewer);
	if (!viewerEntity)
		return client;
	return engine->CheckOriginInPVS(viewerEntity->GetEyePoint(), visibleSet, size) ? client : nullptr;
}

ServerEdict *UTIL_ClientVisibleFrom(ServerEdict *viewer)
{
	return UTIL_CheckClientSeenFrom(viewer, g_CheckClient.m_ClientVisibleSet, CHECK_CLIENT_SET_BYTES);
}

ServerEdict *UTIL_ClientVisibleFromExtended(ServerEdict *viewer)
{
	// The call may first choose another client and so empty the extra set; the test then runs on
	// the zeroed bytes.
	return UTIL_CheckClientSeenFrom(viewer, g_CheckClient.m_ExtraVisibleSet, CHECK_CLIENT_SET_BYTES);
}

bool UTIL_ClientVisibleSetExtended()
{
	return g_CheckClient.m_bVisibleSetExtended;
}

CBaseEntity *UTIL_NextEntityInVisibleSet(CBaseEntity *viewer, CBaseEntity *previous)
{
	if (!viewer || !engine)
		return nullptr;
	// Only a null previous entity fills the set, so a walk has to begin with one. Later calls keep
	// using that set even if the viewer has moved, and starting another walk replaces it.
	if (!previous)
	{
		const int cluster = engine->GetClusterForOrigin(viewer->GetEyePoint());
		engine->GetPVSForCluster(cluster, sizeof(g_WalkVisibleSet), g_WalkVisibleSet);
	}
	for (CBaseEntity *entity = gEntList.EntityAfter(previous); entity; entity = gEntList.EntityAfter(entity))
	{
		if (!entity->GetEdict())
			continue;
		// An attached entity is judged by the bounds of its topmost parent, though the entity
		// itself is what gets returned.
		CBaseEntity *root = entity->RootOfParentChain();
		Vector mins, maxs;
		root->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
		if (engine->CheckBoxInPVS(mins, maxs, g_WalkVisibleSet, sizeof(g_WalkVisibleSet)))
			return entity;
	}
	return nullptr;
}
