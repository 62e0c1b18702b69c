// User-command packets through the server's intake into a running level:
// any bytes, any counts, the ignore and paused flags, for the edict of a
// connected player, of a networked entity that is no player, or of no
// entity. Whatever the input, a packet with counts it cannot hold or a stream
// that ends early is refused (no batch, the reader marked overflowed, result
// 0); an accepted one reaches only the player, as one batch with the counts
// given; and the player's simulation empties its queue every tick.
//
// Input: byte 0 new count, byte 1 total count, byte 2 dropped count (each a
// signed byte), byte 3 flags (bit 0 ignore, bit 1 paused, bits 2-3 the
// target: 0 and 3 the player, 1 the other entity, 2 an edict without an
// entity), then the command stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fakeengine.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
// A networked entity that is not a player.
class CFuzzOther : public CBaseEntity
{
};
REGISTER_ENTITY_FACTORY(fuzz_other, CFuzzOther);

struct Level
{
	CFakeEngine engine;
	CBasePlayer *player = nullptr;
	CBaseEntity *other = nullptr;
};

Level *StartLevel()
{
	Level *level = new Level;
	// Two client slots; ticks of 15 ms.
	level->engine.Globals().m_nMaxClients = 2;
	level->engine.Globals().m_flFrameTime = 0.015f;
	ServerEdict *edict = level->engine.CreateEdict(1);
	g_ServerGameClients.CreatePlayerForClient(edict, "fuzzer");
	level->player = ToBasePlayer(EntityFromEdict(edict));
	level->other = CreateEntityByName("fuzz_other", 2);
	if (!level->player || !level->other)
		abort();
	g_ServerGameClients.OnClientActive(edict, false);
	return level;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 4 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	static Level *s_pLevel = StartLevel();
	Level &level = *s_pLevel;

	const int newCount = static_cast<int8_t>(data[0]);
	const int totalCount = static_cast<int8_t>(data[1]);
	const int dropped = static_cast<int8_t>(data[2]);
	const bool ignore = (data[3] & 1) != 0;
	const bool paused = (data[3] & 2) != 0;
	const int target = (data[3] >> 2) & 3;
	ServerEdict *edict = target == 1 ? level.other->GetEdict()
		: target == 2 ? level.engine.Edict(5)
					  : level.player->GetEdict();
	const bool toPlayer = target == 0 || target == 3;

	CBitReader reader(data + 4, static_cast<int32>(size - 4));
	const int before = level.player->QueuedBatchCount();
	const float result =
		g_ServerGameClients.ProcessUsercmds(edict, &reader, newCount, totalCount, dropped, ignore, paused);
	const int after = level.player->QueuedBatchCount();

	const bool countsFit = totalCount >= 0 && totalCount <= MAX_USERCMDS_PER_PACKET && newCount >= 0 &&
		newCount <= totalCount && dropped >= 0;
	if (!countsFit && (!reader.IsOverflowed() || result != 0.0f || after != before))
		abort();
	if (reader.IsOverflowed() && (result != 0.0f || after != before))
		abort();
	const bool reachesPlayer = countsFit && !reader.IsOverflowed() && !ignore && toPlayer;
	if (reachesPlayer != (result == level.engine.Globals().m_flIntervalPerTick))
		abort();
	if (reachesPlayer && !paused)
	{
		if (after != before + 1)
			abort();
		const CUserCmdBatch &batch = level.player->QueuedBatch(after - 1);
		if (batch.totalCount != totalCount || batch.newCount != newCount || batch.droppedCount != dropped)
			abort();
	}
	else if (after > before + (reachesPlayer ? 1 : 0))
		abort();

	// The level's next tick: the player takes its queue.
	level.engine.Globals().m_nTickCount++;
	level.player->PhysicsSimulate();
	if (level.player->QueuedBatchCount() != 0)
		abort();
	SpewOutputFunc(nullptr);
	return 0;
}
