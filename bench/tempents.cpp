// One temp-entity send through g_pTempEnts in a 32-player game while player
// 1's commands run (player 1 predicts the effect): the prediction rule takes
// player 1 out of a 32-player filter, the kind's create function fills its
// singleton, and the engine's playback takes it. Two kinds: an explosion
// ("DT_TEExplosion", 9 properties over the point-effect base) and a surface
// shatter ("DT_TEShatterSurface", 15 properties).
//
// BM_Send<kind>/0: a playback that does nothing (the server's own cost);
// /1: the playback encodes the fields through the send table into bits, as
// the host does during the call (without its journal). Each iteration first
// puts player 1 back into the filter (BM_RefillFilter times that alone).
// Every benchmark checks, before it times, that the send reaches the 31
// others and not player 1, and counts heap allocations during the timed
// sends (C++ new and the engine allocator): the counters must stay 0.
//
// Yardstick: the game's share of a tick, 1.5 ms, in which a 32-player
// firefight sends some hundreds of temp entities.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocationcounter.h"
#include "fakeengine.h"
#include "host/net/tempentcodec.h"
#include "server/core/gameinterface.h"
#include "server/core/net/clientconnections.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/predictionsystem.h"
#include "server/effects/tempentssystem.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier0/memalloc.h"

namespace
{
std::atomic<long long> s_nNewCalls{0};

// The engine of the benchmark: playback does nothing, or encodes.
class CBenchEngine final : public CFakeEngine
{
public:
	void PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender,
		const SendPropTable *sendTable, int classID) override
	{
		m_nLastRecipients = filter.RecipientCount();
		m_nLastFirst = m_nLastRecipients > 0 ? filter.RecipientAt(0) : 0;
		++m_nSends;
		if (!m_bEncode)
			return;
		CBitWriter writer(m_Bits, sizeof(m_Bits));
		if (!TempEntityCodec::Encode(sendTable, sender, -1, writer))
			abort();
		m_nLastBits = writer.m_iCurBit;
	}

	bool m_bEncode = false;
	long long m_nSends = 0;
	int m_nLastRecipients = 0;
	int m_nLastFirst = 0;
	int m_nLastBits = 0;
	uint8 m_Bits[1024];
};

struct Game
{
	CBenchEngine engine;
	CBasePlayer *players[32] = {};
	CRecipientFilter everyone;
};

Game &TheGame()
{
	static Game *s_pGame = [] {
		SpewOutputFunc(QuietSpew);
		Game *game = new Game;
		game->engine.Globals().m_nMaxClients = 32;
		game->engine.Globals().m_flCurTime = 1.0f;
		// The client slots' edicts exist before any player spawns, as in the
		// host: a player's view model then takes an edict past them.
		ServerEdict *edicts[32] = {};
		for (int i = 0; i < 32; i++)
		{
			edicts[i] = game->engine.CreateEdict(i + 1);
			if (!edicts[i])
				abort();
		}
		for (int i = 0; i < 32; i++)
		{
			ServerEdict *edict = edicts[i];
			g_ServerGameClients.CreatePlayerForClient(edict, "bench");
			game->players[i] = ToBasePlayer(EntityFromEdict(edict));
			if (!game->players[i])
				abort();
			g_ServerGameClients.OnClientActive(edict, false);
			game->everyone.AddPlayer(game->players[i]);
		}
		if (game->everyone.RecipientCount() != 32)
			abort();
		return game;
	}();
	return *s_pGame;
}

void SendExplosion(IRecipientFilter &filter)
{
	static const Vector position(100.0f, -200.0f, 48.0f);
	static const Vector normal(0.0f, 0.0f, 1.0f);
	g_pTempEnts->Explosion(filter, 0.0f, &position, 12, 1.5f, 15, 0, 200, 120, &normal, 'C');
}

void SendShatter(IRecipientFilter &filter)
{
	static const Vector position(64.0f, 32.0f, 96.0f);
	static const QAngle angles(0.0f, 90.0f, 0.0f);
	static const Vector force(0.0f, 300.0f, 0.0f);
	g_pTempEnts->ShatterSurface(filter, 0.0f, &position, &angles, &force, &position, 48.0f, 64.0f, 3.0f, 0, 200,
		220, 255, 255, 255, 255);
}

template <void (*Send)(IRecipientFilter &)>
void BM_Send(benchmark::State &state)
{
	Game &game = TheGame();
	game.engine.m_bEncode = state.range(0) != 0;
	game.engine.m_nLastBits = 0;
	IPredictionSystem::SetPredictingPlayerForAll(game.players[0]);
	CRecipientFilter filter;
	filter.CopyRecipientsFrom(game.everyone);

	// The answer first: 31 recipients, player 1 left out.
	Send(filter);
	if (game.engine.m_nLastRecipients != 31 || game.engine.m_nLastFirst != 2 || filter.RecipientCount() != 31)
	{
		state.SkipWithError("the send did not leave out the predicting player");
		return;
	}
	if (game.engine.m_bEncode && game.engine.m_nLastBits <= 0)
	{
		state.SkipWithError("nothing encoded");
		return;
	}

	// The counters see allocations: a block from the engine allocator and
	// one from operator new are one each.
	{
		CAllocationCounter counter;
		const long long newCalls = s_nNewCalls.load();
		void *block = g_pMemAlloc->Alloc(64);
		benchmark::DoNotOptimize(block);
		g_pMemAlloc->Free(block);
		std::vector<int> values(16);
		benchmark::DoNotOptimize(values.data());
		if (counter.Count() != 1 || s_nNewCalls.load() - newCalls != 1)
		{
			state.SkipWithError("the allocation counters do not count");
			return;
		}
	}

	long long engineAllocations = 0;
	const long long newBefore = s_nNewCalls.load();
	const long long sendsBefore = game.engine.m_nSends;
	{
		CAllocationCounter counter;
		for (auto _ : state)
		{
			filter.AddPlayer(game.players[0]);
			Send(filter);
		}
		engineAllocations = counter.Count();
	}
	const long long sends = game.engine.m_nSends - sendsBefore;
	state.counters["heap_allocs_per_send"] =
		static_cast<double>(engineAllocations + (s_nNewCalls.load() - newBefore)) / static_cast<double>(sends);
	state.counters["bits"] = game.engine.m_nLastBits;
	IPredictionSystem::SetPredictingPlayerForAll(nullptr);
}

void BM_SendExplosion(benchmark::State &state)
{
	BM_Send<SendExplosion>(state);
}

void BM_SendShatterSurface(benchmark::State &state)
{
	BM_Send<SendShatter>(state);
}

// What each iteration spends putting player 1 back.
void BM_RefillFilter(benchmark::State &state)
{
	Game &game = TheGame();
	CRecipientFilter filter;
	filter.CopyRecipientsFrom(game.everyone);
	for (auto _ : state)
	{
		filter.AddPlayer(game.players[0]);
		filter.RemovePlayer(game.players[0]);
		benchmark::DoNotOptimize(filter.RecipientCount());
	}
}
} // namespace

// Every C++ allocation of the program is counted (the timed sends must make
// none). The replacements pair malloc with free, which the compiler cannot
// see through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t size)
{
	++s_nNewCalls;
	void *block = malloc(size ? size : 1);
	if (!block)
		abort();
	return block;
}

void operator delete(void *block) noexcept
{
	free(block);
}

void operator delete(void *block, size_t) noexcept
{
	free(block);
}

BENCHMARK(BM_SendExplosion)->Arg(0)->Arg(1);
BENCHMARK(BM_SendShatterSurface)->Arg(0)->Arg(1);
BENCHMARK(BM_RefillFilter);
