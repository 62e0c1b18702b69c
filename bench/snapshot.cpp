// Snapshots of a full server: 2048 "DT_BaseEntity" entities, a tenth of
// them moving each tick, 32 clients that each receive every entity and
// acknowledge every update, through the host's snapshot store.
//
// BM_PackMovingEntities moves the next tenth and packs the tick (unchanged
// entities keep their packed state); BM_EncodeDeltaAllClients writes one
// tick's delta for each of the 32 clients; BM_SteadyTick is both, a whole
// tick of the server's snapshot work; BM_DecodeDelta reads one client's
// delta; BM_FullUpdate writes and reads one client's full update. Counters:
// bits per changed entity and encoded bits per second. BM_BitWriterRaw is
// the bit writer's own speed on 32-bit values, for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "entitytestcontext.h"
#include "host/net/snapshotreader.h"
#include "host/net/snapshotstore.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/serverclass.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
constexpr int kEntities = 2048;
constexpr int kMoving = kEntities / 10;
constexpr int kClients = 32;

struct Server
{
	CEntityTestContext context;
	CSnapshotStore store;
	std::vector<CBaseEntity *> entities;
	CSnapshotClientHistory clients[kClients];
	CEdictBitSet all;
	std::vector<uint8> bytes = std::vector<uint8>(SNAPSHOT_MAX_BYTES);
	int tick = 100;
	int lastBits = 0;

	Server()
	{
		store.BeginLevel(g_pServerClassHead, nullptr);
		for (uint32 &word : all.m_Words)
			word = ~0u;
		// Slot 0 is the world's; the entities fill the slots after it.
		for (int i = 1; i < kEntities; ++i)
		{
			CBaseEntity *entity = context.Make("info_target");
			entity->AssignLocalOrigin(Vector(i * 8.0f, i * 4.0f, 16.0f));
			entities.push_back(entity);
		}
		// Every client has every entity: a full update, acknowledged.
		Pack();
		EncodeAll();
	}
	void Pack() { store.PackTick(tick, context.Engine().PEntityOfEntIndex(0), MAX_EDICTS); }
	// Moves the next tenth and packs the tick.
	void MoveAndPack()
	{
		++tick;
		for (int i = 0; i < kMoving; ++i)
		{
			CBaseEntity *entity = entities[static_cast<size_t>((tick * kMoving + i) % entities.size())];
			entity->AssignLocalOrigin(entity->GetLocalOrigin() + Vector(1.0f, 0.5f, 0.0f));
		}
		Pack();
	}
	int Encode(CSnapshotClientHistory &client)
	{
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		if (!client.WriteUpdate(store, all, writer))
			abort();
		client.Acknowledge(store.GetPackedTick());
		return writer.m_iCurBit;
	}
	void EncodeAll()
	{
		for (CSnapshotClientHistory &client : clients)
			lastBits = Encode(client);
	}
};

Server &TheServer()
{
	static Server *s_pServer = [] {
		SpewOutputFunc(QuietSpew);
		return new Server;
	}();
	return *s_pServer;
}

void SetEncodeCounters(benchmark::State &state, int bits)
{
	state.counters["bits_per_changed_entity"] = static_cast<double>(bits - 3 * 32) / kMoving;
	state.counters["encoded_bits_per_s"] =
		benchmark::Counter(static_cast<double>(bits) * kClients * static_cast<double>(state.iterations()),
			benchmark::Counter::kIsRate);
}

void BM_PackMovingEntities(benchmark::State &state)
{
	Server &server = TheServer();
	for (auto _ : state)
		server.MoveAndPack();
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMoving);
	// The clients catch up with the ticks packed meanwhile.
	server.EncodeAll();
}
BENCHMARK(BM_PackMovingEntities)->Unit(benchmark::kMicrosecond);

void BM_EncodeDeltaAllClients(benchmark::State &state)
{
	Server &server = TheServer();
	for (auto _ : state)
	{
		state.PauseTiming();
		server.MoveAndPack();
		state.ResumeTiming();
		server.EncodeAll();
	}
	SetEncodeCounters(state, server.lastBits);
}
BENCHMARK(BM_EncodeDeltaAllClients)->Unit(benchmark::kMicrosecond);

void BM_SteadyTick(benchmark::State &state)
{
	Server &server = TheServer();
	for (auto _ : state)
	{
		server.MoveAndPack();
		server.EncodeAll();
	}
	SetEncodeCounters(state, server.lastBits);
}
BENCHMARK(BM_SteadyTick)->Unit(benchmark::kMicrosecond);

void BM_DecodeDelta(benchmark::State &state)
{
	Server &server = TheServer();
	CSnapshotClientHistory client;
	CBitWriter fullWriter(server.bytes.data(), static_cast<int>(server.bytes.size()));
	if (!client.WriteUpdate(server.store, server.all, fullWriter))
		abort();
	const std::vector<uint8> full(server.bytes.begin(), server.bytes.begin() + (fullWriter.m_iCurBit + 7) / 8);
	client.Acknowledge(server.store.GetPackedTick());
	server.MoveAndPack();
	const int bits = server.Encode(client);
	const std::vector<uint8> delta(server.bytes.begin(), server.bytes.begin() + (bits + 7) / 8);
	server.EncodeAll();
	// Each iteration's reader reads the full update, and is destroyed, while
	// the timing is paused: only the delta's decoding is timed. The reader
	// and its changes live in the loop's frame, in the same place each
	// iteration (made on the heap each time, the reader's memory lay
	// elsewhere each iteration and the same decoding took 1.4 to 2.4 times
	// as long).
	std::string error;
	for (auto _ : state)
	{
		state.PauseTiming();
		{
			CSnapshotReader reader(&server.store.GetClasses());
			SnapshotChanges changes;
			if (!reader.Read(full.data(), static_cast<int>(full.size()), changes, error))
				abort();
			state.ResumeTiming();
			if (!reader.Read(delta.data(), static_cast<int>(delta.size()), changes, error) ||
				changes.m_Entities.size() != static_cast<size_t>(kMoving))
				abort();
			state.PauseTiming();
		}
		state.ResumeTiming();
	}
}
BENCHMARK(BM_DecodeDelta)->Unit(benchmark::kMicrosecond);

void BM_FullUpdate(benchmark::State &state)
{
	Server &server = TheServer();
	int bits = 0;
	for (auto _ : state)
	{
		CSnapshotClientHistory client;
		CBitWriter writer(server.bytes.data(), static_cast<int>(server.bytes.size()));
		if (!client.WriteUpdate(server.store, server.all, writer))
			abort();
		bits = writer.m_iCurBit;
		CSnapshotReader reader(&server.store.GetClasses());
		SnapshotChanges changes;
		std::string error;
		if (!reader.Read(server.bytes.data(), (bits + 7) / 8, changes, error))
			abort();
	}
	state.counters["bytes"] = (bits + 7) / 8;
}
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMicrosecond);

void BM_BitWriterRaw(benchmark::State &state)
{
	std::vector<uint8> bytes(64 * 1024);
	for (auto _ : state)
	{
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		for (uint32 i = 0; i < 16 * 1024 - 1; ++i)
			writer.WriteUBits(i * 2654435761u, 32);
		benchmark::DoNotOptimize(bytes.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (16 * 1024 - 1) * 4);
}
BENCHMARK(BM_BitWriterRaw);
} // namespace
