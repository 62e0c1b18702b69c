/*
 * Keeps a table of per-player values, one array element per client slot, and sends it to the
 * clients. Spawning starts a think that repeats every 0.1 seconds and copies the values from the
 * connected players. The writes go through StoreElement, which reports an element to the
 * networking code only when its value changes. The ping is refreshed on fewer passes than the rest
 * and is smoothed.
 */
#include "server/player/playerresource.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(player_manager, CPlayerResource);

namespace
{
constexpr float kUpdateInterval = 0.1f;
// The pings are refreshed every this many passes (2 s).
constexpr int kPingPasses = 20;
// A player's ping moves this share of the way to the measured one.
constexpr float kPingWeight = 0.2f;

// Used for values sent as unsigned, where a negative number has no encoding: a dead player's
// health of -20 is stored as 0.
int NotNegative(int value)
{
	return value < 0 ? 0 : value;
}
} // namespace

#define RESOURCE_OFFSET(field) static_cast<int>(offsetof(CPlayerResource, field))
// The element stride is the size of an int32, so each array named here must hold int32 elements,
// the yes-or-no ones included.
#define RESOURCE_ARRAY(field, bits, flags)                                                                    \
	MakeSendPropIndexedTable(#field, RESOURCE_OFFSET(field), sizeof(int32), PLAYER_RESOURCE_SLOTS,            \
		MakeSendPropInteger(#field, 0, 4, bits, flags))

// The bit counts limit what reaches the clients: 12 signed bits carry -2048 to 2047, 10 unsigned
// bits 0 to 1023, and 8 unsigned bits 0 to 255.
BEGIN_SEND_TABLE(DT_PlayerResource)
	RESOURCE_ARRAY(m_iPing, 10, SPROP_UNSIGNED),
	RESOURCE_ARRAY(m_iScore, 12, 0),
	RESOURCE_ARRAY(m_iDeaths, 12, 0),
	RESOURCE_ARRAY(m_bConnected, 1, SPROP_UNSIGNED),
	RESOURCE_ARRAY(m_iTeam, 4, 0),
	RESOURCE_ARRAY(m_bAlive, 1, SPROP_UNSIGNED),
	RESOURCE_ARRAY(m_iHealth, 8, SPROP_UNSIGNED),
	RESOURCE_ARRAY(m_iClassType, 8, SPROP_UNSIGNED),
	RESOURCE_ARRAY(m_iStar, 8, SPROP_UNSIGNED),
	RESOURCE_ARRAY(m_iRank, 8, SPROP_UNSIGNED),
END_SEND_TABLE(DT_PlayerResource)

IMPLEMENT_SERVER_CLASS_RECORD(CPlayerResource, DT_PlayerResource)

BEGIN_DATADESC(CPlayerResource)
	DEFINE_FUNCTION(ResourceThink),
END_DATADESC()

CServerClassRecord *CPlayerResource::GetNetworkClass()
{
	return &g_CPlayerResource_ServerClass;
}

int CPlayerResource::GetCapabilityFlags()
{
	// Left out of saves, since the contents are gathered afresh from the players.
	return BaseClass::GetCapabilityFlags() | FCAP_DONT_SAVE;
}

int CPlayerResource::RecomputeTransmitState()
{
	// Sent to clients wherever they are, because the table has no place in the world that
	// visibility could be judged by.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CPlayerResource::SpawnEntity()
{
	for (int i = 0; i < PLAYER_RESOURCE_SLOTS; ++i)
	{
		StoreElement(m_iPing, i, 0);
		StoreElement(m_iScore, i, 0);
		StoreElement(m_iDeaths, i, 0);
		StoreElement(m_bConnected, i, 0);
		StoreElement(m_iTeam, i, 0);
		StoreElement(m_bAlive, i, 0);
		StoreElement(m_iClassType, i, 0);
	}
	SetThinkContext(static_cast<BASEPTR>(&CPlayerResource::ResourceThink), gpGlobals->m_flCurTime, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	// ResourceThink counts up before it updates, so the first pass is number 1 and the first ping
	// refresh comes on pass 20, about two seconds after the spawn.
	m_nUpdateCounter = 0;
}

void CPlayerResource::ResourceThink()
{
	++m_nUpdateCounter;
	UpdatePlayerData();
	ScheduleThink(gpGlobals->m_flCurTime + kUpdateInterval);
}

void CPlayerResource::UpdatePlayerData()
{
	if (!gpGlobals || gpGlobals->m_nMaxClients < 1)
		return;
	// Client indices start at 1 and element 0 stands for no player, so the last usable index is
	// one below the array size, however many clients the server allows.
	const int lastSlot = gpGlobals->m_nMaxClients < PLAYER_RESOURCE_SLOTS - 1 ? gpGlobals->m_nMaxClients
																			  : PLAYER_RESOURCE_SLOTS - 1;
	for (int i = 1; i <= lastSlot; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (!player || player->GetConnectionState() == PlayerDisconnected)
		{
			// Only the connected flag is cleared; the other elements keep their last values, so a
			// reader has to check the flag first.
			StoreElement(m_bConnected, i, 0);
			continue;
		}
		StoreElement(m_iScore, i, player->FragCount());
		StoreElement(m_iDeaths, i, player->DeathCount());
		StoreElement(m_bConnected, i, 1);
		StoreElement(m_iTeam, i, player->TeamNumber());
		StoreElement(m_bAlive, i, player->m_lifeState == LIFE_ALIVE ? 1 : 0);
		StoreElement(m_iHealth, i, NotNegative(player->m_iHealth));
		StoreElement(m_iClassType, i, NotNegative(PlayerClassType(player)));
		StoreElement(m_iStar, i, NotNegative(PlayerStar(player)));
		StoreElement(m_iRank, i, NotNegative(PlayerRank(player)));

		if (m_nUpdateCounter % kPingPasses == 0)
		{
			int ping = 0;
			int loss = 0;
			UTIL_PlayerPingAndLoss(i, ping, loss);
			// A fifth of the new measurement plus four fifths of the old value, cut to a whole
			// number: from 0 with a steady 100 measured, the stored ping goes 20, 36, 48. The loss
			// is fetched with the ping but not stored.
			StoreElement(m_iPing, i,
				static_cast<int>(kPingWeight * static_cast<float>(ping) +
								 (1.0f - kPingWeight) * static_cast<float>(m_iPing[i])));
		}
	}
}

int CPlayerResource::PlayerClassType(CBasePlayer *player)
{
	// A player that is not a CZYRPlayer reports 0; the star and rank below work the same way.
	const CZYRPlayer *zyrPlayer = ToZYRPlayer(player);
	return zyrPlayer ? zyrPlayer->m_iClassType : 0;
}

int CPlayerResource::PlayerStar(CBasePlayer *player)
{
	const CZYRPlayer *zyrPlayer = ToZYRPlayer(player);
	return zyrPlayer ? zyrPlayer->m_iStar : 0;
}

int CPlayerResource::PlayerRank(CBasePlayer *player)
{
	const CZYRPlayer *zyrPlayer = ToZYRPlayer(player);
	return zyrPlayer ? zyrPlayer->m_iRank : 0;
}

// The array must be a member of this entity, since the element's address identifies the changed
// field. The index is not checked here; the callers' loops keep it in range.
void CPlayerResource::StoreElement(int32 *array, int index, int value)
{
	// Storing an equal value returns early, so a pass in which nothing changed marks nothing for
	// sending.
	if (array[index] == value)
		return;
	NoteNetworkVarChanged(&array[index]);
	array[index] = value;
}
