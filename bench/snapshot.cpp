// Snapshots of a full server: 2048 "DT_BaseEntity" entities, a tenth of
// them moving each tick, 32 clients that each receive every entity.
//
// BM_PackMovingEntities packs the moving tenth through their send proxies
// (unchanged entities keep their packed values); BM_EncodeDeltaAllClients
// writes one tick's delta for each of the 32 clients; BM_DecodeDelta reads
// one client's delta; BM_FullUpdate writes and reads one client's full
// update. Counters: bits per changed entity and encoded bits per second.
// BM_BitWriterRaw is the bit writer's own speed on 32-bit values, for
// comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "host/sendtables.h"
#include "host/snapshotreader.h"
#include "host/snapshotwriter.h"
#include "server/core/entity/baseentity.h"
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
	std::vector<SnapshotClass> classes;
	std::vector<CBaseEntity *> entities;
	SnapshotFrame previous;
	SnapshotFrame current;
	int tick = 100;

	Server()
	{
		classes.resize(1);
		classes[0].m_Name = "CBaseEntity";
		SendTables::FlattenSendTable(&DT_BaseEntity, classes[0].m_Props);
		classes[0].m_Baseline.resize(classes[0].m_Props.size());
		// Slot 0 is the world's; the entities fill the slots after it.
		for (int i = 1; i < kEntities; ++i)
		{
			CBaseEntity *entity = context.Make("info_target");
			entity->AssignLocalOrigin(Vector(i * 8.0f, i * 4.0f, 16.0f));
			entities.push_back(entity);
		}
		current.m_nTick = tick;
		for (CBaseEntity *entity : entities)
		{
			SnapshotEntity &packed = current.m_Entities[entity->EntityIndex()] = Pack(entity);
			packed.m_nChangeTick = tick;
		}
		// What the clients have: the same entities, older.
		previous = current;
	}
	SnapshotEntity Pack(CBaseEntity *entity) const
	{
		SnapshotEntity packed;
		packed.m_nSerial = 1;
		packed.m_Values.resize(classes[0].m_Props.size());
		for (size_t i = 0; i < classes[0].m_Props.size(); i++)
			SendTables::PackValue(classes[0].m_Props[i], entity, entity->EntityIndex(), packed.m_Values[i]);
		return packed;
	}
	// Moves the next tenth and packs them again; the others keep their
	// packed values. The frame the clients acknowledged is the one before.
	void Tick()
	{
		previous.m_nTick = tick;
		current.m_nTick = ++tick;
		for (int i = 0; i < kMoving; ++i)
		{
			CBaseEntity *entity = entities[static_cast<size_t>((tick * kMoving + i) % entities.size())];
			entity->AssignLocalOrigin(entity->GetLocalOrigin() + Vector(1.0f, 0.5f, 0.0f));
			SnapshotEntity &packed = current.m_Entities[entity->EntityIndex()];
			for (size_t p = 0; p < classes[0].m_Props.size(); p++)
				SendTables::PackValue(classes[0].m_Props[p], entity, entity->EntityIndex(), packed.m_Values[p]);
			packed.m_nChangeTick = tick;
		}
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

int Encode(const Server &server, const SnapshotFrame *from, std::vector<uint8> &bytes)
{
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	if (!WriteSnapshot(server.classes, from, server.current, 1, writer))
		abort();
	return writer.m_iCurBit;
}

void BM_PackMovingEntities(benchmark::State &state)
{
	Server &server = TheServer();
	for (auto _ : state)
		server.Tick();
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMoving);
}
BENCHMARK(BM_PackMovingEntities)->Unit(benchmark::kMicrosecond);

void BM_EncodeDeltaAllClients(benchmark::State &state)
{
	Server &server = TheServer();
	server.Tick();
	std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
	int bits = 0;
	for (auto _ : state)
	{
		for (int client = 0; client < kClients; ++client)
			bits = Encode(server, &server.previous, bytes);
		benchmark::DoNotOptimize(bytes.data());
	}
	state.counters["bits_per_changed_entity"] = static_cast<double>(bits - 3 * 32) / kMoving;
	state.counters["encoded_bits_per_s"] =
		benchmark::Counter(static_cast<double>(bits) * kClients * static_cast<double>(state.iterations()),
			benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeDeltaAllClients)->Unit(benchmark::kMicrosecond);

void BM_DecodeDelta(benchmark::State &state)
{
	Server &server = TheServer();
	server.Tick();
	std::vector<uint8> full(SNAPSHOT_MAX_BYTES);
	CBitWriter fullWriter(full.data(), static_cast<int>(full.size()));
	SnapshotFrame base = server.previous;
	WriteSnapshot(server.classes, nullptr, base, 1, fullWriter);
	std::vector<uint8> delta(SNAPSHOT_MAX_BYTES);
	const int bits = Encode(server, &base, delta);
	for (auto _ : state)
	{
		state.PauseTiming();
		CSnapshotReader reader(&server.classes);
		SnapshotChanges changes;
		std::string error;
		if (!reader.Read(full.data(), (fullWriter.m_iCurBit + 7) / 8, changes, error))
			abort();
		state.ResumeTiming();
		if (!reader.Read(delta.data(), (bits + 7) / 8, changes, error) ||
			changes.m_Entities.size() != static_cast<size_t>(kMoving))
			abort();
	}
}
BENCHMARK(BM_DecodeDelta)->Unit(benchmark::kMicrosecond);

void BM_FullUpdate(benchmark::State &state)
{
	Server &server = TheServer();
	std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
	int bits = 0;
	for (auto _ : state)
	{
		bits = Encode(server, nullptr, bytes);
		CSnapshotReader reader(&server.classes);
		SnapshotChanges changes;
		std::string error;
		if (!reader.Read(bytes.data(), (bits + 7) / 8, changes, error))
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
