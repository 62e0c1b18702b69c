// Packing the game's players beside plain entities: 32 game players in
// their client slots ("player": the game's class, with "DT_ZYRPlayer" and
// the local-player tables) and 32 "info_target" entities (the plain
// entities of bench_snapshot) in one snapshot store. Each iteration moves
// and turns the 32 of one kind, packs the tick and writes one client's
// delta of it. Reported: the tick's cost (µs) and the delta's bits per
// moved entity, for the players (BM_PackPlayers) and, beside them, the
// plain entities (BM_PackPlainEntities).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "entitytestcontext.h"
#include "host/net/snapshotstore.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/net/serverclass.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
constexpr int kCount = 32;

struct Level
{
	CEntityTestContext context;
	CSnapshotStore store;
	std::vector<CBaseEntity *> players;
	std::vector<CBaseEntity *> plain;
	CSnapshotClientHistory client;
	CEdictBitSet all;
	std::vector<uint8> bytes = std::vector<uint8>(SNAPSHOT_MAX_BYTES);
	int tick = 100;

	Level()
	{
		context.Globals().m_nMaxClients = kCount;
		context.Globals().m_flCurTime = 1.0f;
		store.BeginLevel(g_pServerClassHead, nullptr);
		for (uint32 &word : all.m_Words)
			word = ~0u;
		// The client slots' edicts exist before any player spawns, as in the
		// host: a player's view model then takes an edict past them.
		ServerEdict *edicts[kCount] = {};
		for (int i = 0; i < kCount; ++i)
		{
			edicts[i] = context.Engine().CreateEdict(i + 1);
			if (!edicts[i])
				abort();
		}
		for (ServerEdict *edict : edicts)
		{
			g_ServerGameClients.CreatePlayerForClient(edict, "bench");
			CBaseEntity *player = EntityFromEdict(edict);
			if (!ToBasePlayer(player))
				abort();
			g_ServerGameClients.OnClientActive(edict, false);
			players.push_back(player);
		}
		for (int i = 0; i < kCount; ++i)
			plain.push_back(context.Make("info_target"));
		for (int i = 0; i < kCount; ++i)
		{
			players[static_cast<size_t>(i)]->AssignLocalOrigin(Vector(i * 64.0f, 0.0f, 0.0f));
			plain[static_cast<size_t>(i)]->AssignLocalOrigin(Vector(i * 64.0f, 512.0f, 0.0f));
		}
		// The client has everything: a full update, acknowledged.
		Pack();
		Encode();
	}
	void Pack() { store.PackTick(tick, context.Engine().PEntityOfEntIndex(0), MAX_EDICTS); }
	int Encode()
	{
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		if (!client.WriteUpdate(store, all, writer))
			abort();
		client.Acknowledge(store.GetPackedTick());
		return writer.m_iCurBit;
	}
	// One tick: the group moves a unit and turns a degree, the tick is
	// packed and the client's delta written; its size in bits.
	int Step(std::vector<CBaseEntity *> &group)
	{
		++tick;
		for (CBaseEntity *entity : group)
		{
			entity->AssignLocalOrigin(entity->GetLocalOrigin() + Vector(1.0f, 0.5f, 0.0f));
			entity->AssignLocalAngles(QAngle(0.0f, static_cast<float>(tick % 360), 0.0f));
		}
		Pack();
		return Encode();
	}
};

Level &TheLevel()
{
	static Level *s_pLevel = [] {
		SpewOutputFunc(QuietSpew);
		return new Level;
	}();
	return *s_pLevel;
}

void PackGroup(benchmark::State &state, std::vector<CBaseEntity *> Level::*group)
{
	Level &level = TheLevel();
	long bits = 0;
	for (auto _ : state)
		bits += level.Step(level.*group);
	state.counters["bits_per_moved_entity"] =
		static_cast<double>(bits) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1) / kCount;
}

void BM_PackPlayers(benchmark::State &state)
{
	PackGroup(state, &Level::players);
}
BENCHMARK(BM_PackPlayers)->Unit(benchmark::kMicrosecond);

void BM_PackPlainEntities(benchmark::State &state)
{
	PackGroup(state, &Level::plain);
}
BENCHMARK(BM_PackPlainEntities)->Unit(benchmark::kMicrosecond);
} // namespace
