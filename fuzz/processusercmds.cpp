// User-command packets through the server's intake into a running level:
// any bytes, any counts, the ignore and paused flags, for the edict of a
// connected player, of a networked entity that is no player, or of no
// entity. Whatever the input, a packet with counts it cannot hold or a stream
// that ends early is refused (no batch, the reader marked overflowed, result
// 0); an accepted one reaches only the player, as one batch with the counts
// given; and the player's simulation empties its queue every tick, running
// the decoded commands through the movement on a small map (a floor, a step,
// a ramp, a ladder, water, a low ceiling): the player's origin and velocity
// stay finite and inside the map.
//
// The player is the game's: the movement is the game's, with the class
// hulls, jumps and leap of the player's class (any value, in range or not).
//
// Input: byte 0 new count, byte 1 total count, byte 2 dropped count (each a
// signed byte), byte 3 flags (bit 0 ignore, bit 1 paused, bits 2-3 the
// target: 0 and 3 the player, 1 the other entity, 2 an edict without an
// entity, bits 4-6 the player's class 0..7), then the command stream.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fakeengine.h"
#include "fuzzcheck.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
// A networked entity that is not a player.
class CFuzzOther : public CBaseEntity
{
};
REGISTER_ENTITY_FACTORY(fuzz_other, CFuzzOther);

const char *const FUZZ_MAP =
	"box -1024 -1024 -64 1024 1024 0\n"
	"box -1024 -1024 512 1024 1024 576\n"
	"box -1088 -1024 0 -1024 1024 512\n"
	"box 1024 -1024 0 1088 1024 512\n"
	"box -1024 -1088 0 1024 -1024 512\n"
	"box -1024 1024 0 1024 1088 512\n"
	"box 64 -64 0 256 64 18\n"
	"brush\n"
	"  plane -0.71414284 0 0.7 214.24285\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 -1 0 -100\n"
	"  plane 0 1 0 300\n"
	"  plane 1 0 0 -100\n"
	"end\n"
	"box -200 -300 0 -184 -200 300 contents solid|ladder\n"
	"box 300 300 0 600 600 48 contents water|current_90\n"
	"box -400 300 36 -300 400 48\n";

struct Level
{
	CFakeEngine engine;
	CTestWorld world{FUZZ_MAP};
	CBasePlayer *player = nullptr;
	CBaseEntity *other = nullptr;
};

// Inside the map's outer walls (with room for a hull standing on its edge).
bool InsideMap(const Vector &v)
{
	return fabsf(v.x) < 1100.0f && fabsf(v.y) < 1100.0f && v.z > -100.0f && v.z < 600.0f;
}

Level *StartLevel()
{
	Level *level = new Level;
	// Two client slots; ticks of 15 ms.
	level->engine.Globals().m_nMaxClients = 2;
	level->engine.Globals().m_flFrameTime = 0.015f;
	level->engine.Globals().m_flIntervalPerTick = 0.015f;
	level->engine.Globals().m_nTickCount = 1000;
	// A plain entity on edict 0 stands for the world: traces that hit the
	// map's brushes report it.
	CBaseEntity *world = CreateEntityByName("fuzz_other", 0);
	if (!world || level->world.Problems() != 0)
		abort();
	world->CollisionProp()->SetSolidKind(SOLID_BSP);
	ServerEdict *edict = level->engine.CreateEdict(1);
	g_ServerGameClients.CreatePlayerForClient(edict, "fuzzer");
	level->player = ToBasePlayer(EntityFromEdict(edict));
	// (Edict 2 holds the player's view model.)
	level->other = CreateEntityByName("fuzz_other", 3);
	if (!level->player || !level->other)
		abort();
	g_ServerGameClients.OnClientActive(edict, false);
	level->player->SpawnShared();
	// Out of the join menus and walking, so that every command moves it.
	if (CZYRPlayer *player = ToZYRPlayer(level->player))
	{
		player->m_pCurStateInfo = nullptr;
		player->SetLifeStateValue(ZYR_LIFE_ALIVE);
		player->m_iHealth = 100;
		player->StoreMoveType(MOVETYPE_WALK);
	}
	level->player->SetAbsoluteOrigin(Vector(0, 0, 1));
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
	CZYRPlayer *zyrPlayer = ToZYRPlayer(level.player);
	if (!zyrPlayer)
		abort();
	zyrPlayer->SetClassTypeValue((data[3] >> 4) & 7);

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

	// The level's next tick: the player takes its queue and moves.
	level.engine.Globals().m_nTickCount++;
	level.engine.Globals().m_flCurTime = level.engine.Globals().m_nTickCount * 0.015f;
	level.engine.Globals().m_flRealTime += 0.015f;
	level.player->PhysicsSimulate();
	if (level.player->QueuedBatchCount() != 0)
		abort();
	const Vector origin = level.player->CurrentAbsOrigin();
	const Vector velocity = level.player->CurrentAbsVelocity();
	if (!IsFinite(origin) || !IsFinite(velocity) || !InsideMap(origin))
	{
		fprintf(stderr, "the player left the map: origin %g %g %g velocity %g %g %g move type %d\n", origin.x,
			origin.y, origin.z, velocity.x, velocity.y, velocity.z, level.player->m_MoveType);
		abort();
	}
	SpewOutputFunc(nullptr);
	return 0;
}
