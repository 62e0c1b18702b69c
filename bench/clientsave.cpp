// The client's share of a level's saved game: 2,048 networked entities and
// 500 client-only ones saved through the client's block set (entities,
// "Physics", "ViewEffects") and restored as the host does it (headers,
// restore indices, bodies: the client-only entities are made again by
// classname), beside cereal's binary archive of the same fields (each
// entity's model name, absolute origin and angles, coordinate frame, flags,
// and the client-only entities' own three fields) in one run. Bytes per
// second count the saved image of each.
//
// Before timing, the benchmark checks that a restored level saves again to
// the same bytes and that cereal's round trip gives its fields back. (Tick
// fields are left out: a restore moves them a tenth of a second on.)
#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hlclient.h"
#include "clientsaveimage.h"
#include "fakeengineclient.h"
#include "game_shared/core/gamestringpool.h"
#include "spewcapture.h"

namespace
{
constexpr int kNetworked = 2048;
constexpr int kClientOnly = 500;

// A client-only entity with state of its own. The registration below ties the classname
// "bench_saved_prop" to it, which is how both MakeClientOnly and a restore come to make one.
class C_BenchSavedProp : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_DATADESC()
	DECLARE_PREDICTION_DESC()
	const char *GetDeclaredClassName() override { return "C_BenchSavedProp"; }
	// Asks for the prop to be saved although it has no networked slot; TheLevel then requires all
	// 500 to come back.
	int GetCapabilityFlags() const override { return FCAP_SAVE_NON_NETWORKABLE; }
	int32 m_nCharge = 0;
	float m_flExpires = 0.0f;
	int32 m_nShots = 0;
};

// A field left out here would be missing from the first and second image alike, so the byte
// comparison in TheLevel would not notice. A new field needs a line here and a match in
// PlainEntity, or the two sides no longer carry the same data.
BEGIN_DATADESC(C_BenchSavedProp)
	DEFINE_FIELD(m_nCharge, FIELD_INTEGER),
	DEFINE_FIELD(m_flExpires, FIELD_TIME),
	DEFINE_FIELD(m_nShots, FIELD_INTEGER),
END_DATADESC()

BEGIN_PREDICTION_DESC(C_BenchSavedProp)
END_PREDICTION_DESC()

CClassMapRegistration<C_BenchSavedProp> s_BenchSavedProp("bench_saved_prop", "C_BenchSavedProp");

// The same fields for cereal.
struct PlainEntity
{
	std::string model;
	float origin[3];
	float angles[3];
	float frame[12];
	int32 flags;
	int32 charge;
	float expires;
	int32 shots;

	// cereal runs this one function for writing and for reading, so the order of the arguments is
	// the byte layout. An entity with the crate model takes an 8-byte string length, 23 characters
	// and 88 bytes of numbers.
	template <class Archive>
	void serialize(Archive &archive)
	{
		archive(model, origin, angles, frame, flags, charge, expires, shots);
	}
};

// Aborts in every build, unlike assert, so a failed check cannot be followed by figures.
void Require(bool condition, const char *what)
{
	if (!condition)
	{
		fprintf(stderr, "bench_clientsave: %s\n", what);
		abort();
	}
}

struct Level
{
	CFakeEngineClient engine;
	CEngineGlobals globals{};
	std::vector<C_BaseEntity *> networked;
	std::vector<C_BaseEntity *> clientOnly;
	std::vector<PlainEntity> plain;

	// The library's global engine and gpGlobals pointers are aimed at this object's own members
	// before any entity is made, so the Level has to outlive every use of the library.
	Level()
	{
		::engine = &engine;
		gpGlobals = &globals;
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flCurTime = 100.0f;
		SpewOutputFunc(QuietSpew);
		AddClientSaveRestoreBlockHandlers();
		for (int i = 0; i < kNetworked; ++i)
		{
			C_BaseEntity *entity = new C_BaseEntity;
			entity->InitNetworkedEntity(i, 1);
			// Values differ from slot to slot: entity 400 stands at (400, 1000, -3) with a yaw of
			// 40.
			entity->SetAbsoluteOrigin(Vector(static_cast<float>(i), 2.5f * i, -3.0f));
			entity->SetAbsoluteAngles(QAngle(0.0f, static_cast<float>(i % 360), 0.0f));
			entity->SetModelNameString(MakePooledString(i % 2 ? "models/props/crate.tmdl" : "models/props/barrel.tmdl"));
			// The lowest bit is set for every entity, so no flags value is zero: 4 and 5 both give
			// 5.
			entity->m_fFlags = i | 1;
			networked.push_back(entity);
		}
		MakeClientOnly();
		// Copied by value, networked entities first, so the cereal runs keep their data when
		// AdoptRestored later releases the props it came from.
		for (C_BaseEntity *entity : networked)
			plain.push_back(Plain(entity, nullptr));
		for (C_BaseEntity *entity : clientOnly)
			plain.push_back(Plain(entity, static_cast<C_BenchSavedProp *>(entity)));
	}
	void MakeClientOnly()
	{
		for (int i = 0; i < kClientOnly; ++i)
		{
			auto *prop = static_cast<C_BenchSavedProp *>(CreateClientEntityByName("bench_saved_prop"));
			Require(prop && prop->InitClientSideEntity(nullptr, 0), "a client-only entity");
			prop->SetAbsoluteOrigin(Vector(1.0f, static_cast<float>(i), 3.0f));
			// No prop keeps a default of zero in these fields, so one lost in a restore changes
			// the next image. Prop 3 gets charge 4, expiry 103 and 7003 shots.
			prop->m_nCharge = i + 1;
			prop->m_flExpires = 100.0f + static_cast<float>(i);
			prop->m_nShots = 7000 + i;
			clientOnly.push_back(prop);
		}
	}
	// The client-only entities a restore made replace the old ones.
	void AdoptRestored(const std::vector<entitytable_t> &table)
	{
		// After a restore the old props and the newly made ones exist side by side. Without this
		// release the next save would hold 1,000 of them instead of 500, and each further restore
		// would add more.
		for (C_BaseEntity *entity : clientOnly)
			entity->ReleaseObject();
		clientOnly.clear();
		for (const entitytable_t &record : table)
		{
			// An index of -1 picks out the client-only records; the networked entities stay in
			// their own vector and are not replaced.
			if (record.saveentityindex == -1 && record.hEnt.IsValid())
				clientOnly.push_back(cl_entitylist->GetEntityFromHandle(record.hEnt));
		}
		// Emptied on every pass, because the props adopted here are released by the next call.
		RestoredEntities().RemoveAll();
	}
	// Pass a null prop for a networked entity; its last three fields then stay zero from the value
	// initialisation.
	static PlainEntity Plain(C_BaseEntity *entity, C_BenchSavedProp *prop)
	{
		PlainEntity out{};
		// A std::string must not be built from a null pointer, so an entity without a model name
		// gets an empty one.
		out.model = entity->GetModelNameString() ? entity->GetModelNameString() : "";
		const Vector &origin = entity->GetAbsoluteOrigin();
		const QAngle &angles = entity->GetAbsoluteAngles();
		for (int k = 0; k < 3; ++k)
		{
			out.origin[k] = origin[k];
			out.angles[k] = angles[k];
		}
		// Flattened row by row: row 2, column 3 lands in element 11.
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 4; ++column)
				out.frame[row * 4 + column] = entity->m_rgflCoordinateFrame[row][column];
		out.flags = entity->m_fFlags;
		if (prop)
		{
			out.charge = prop->m_nCharge;
			out.expires = prop->m_flExpires;
			out.shots = prop->m_nShots;
		}
		return out;
	}
};

// Built on first use, with the save, restore and save check inside the initialiser, so it runs
// once per process. The Level is never deleted, which keeps the global pointers set in its
// constructor valid until exit.
Level &TheLevel()
{
	static Level *s_Level = [] {
		Level *level = new Level;
		const ClientSaveImage first = SaveClientBlocks();
		Require(!first.m_bFailed, "the level fits the client's buffer");
		std::vector<entitytable_t> table;
		RestoreClientBlocks(first, false, &table);
		// Has to come before the second save, which would otherwise include the old props too and
		// differ from the first.
		level->AdoptRestored(table);
		Require(level->clientOnly.size() == static_cast<size_t>(kClientOnly), "every client-only entity comes back");
		const ClientSaveImage second = SaveClientBlocks();
		Require(second.m_Data == first.m_Data, "a restored level saves to the same bytes");
		return level;
	}();
	return *s_Level;
}

void BM_ClientSave(benchmark::State &state)
{
	// Called before the loop so that building and checking the level is not timed.
	TheLevel();
	size_t bytes = 0;
	for (auto _ : state)
	{
		ClientSaveImage image = SaveClientBlocks();
		bytes = image.m_Data.size();
		benchmark::DoNotOptimize(image.m_Data.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
	state.counters["image_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ClientSave)->Unit(benchmark::kMillisecond);

void BM_ClientRestore(benchmark::State &state)
{
	Level &level = TheLevel();
	const ClientSaveImage image = SaveClientBlocks();
	std::vector<entitytable_t> table;
	for (auto _ : state)
	{
		RestoreClientBlocks(image, false, &table);
		// Releasing the 500 replaced props is housekeeping of the benchmark, not part of a
		// restore, so the clock stops for it.
		state.PauseTiming();
		level.AdoptRestored(table);
		state.ResumeTiming();
	}
	state.SetBytesProcessed(static_cast<int64_t>(image.m_Data.size()) * state.iterations());
}
BENCHMARK(BM_ClientRestore)->Unit(benchmark::kMillisecond);

void BM_CerealSave(benchmark::State &state)
{
	const std::vector<PlainEntity> &plain = TheLevel().plain;
	size_t bytes = 0;
	for (auto _ : state)
	{
		std::ostringstream out;
		{
			cereal::BinaryOutputArchive archive(out);
			archive(plain);
		}
		// str() copies the stream's buffer, and that copy falls within the timed work.
		bytes = out.str().size();
		benchmark::DoNotOptimize(bytes);
	}
	state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
	state.counters["image_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CerealSave)->Unit(benchmark::kMillisecond);

void BM_CerealRestore(benchmark::State &state)
{
	const std::vector<PlainEntity> &plain = TheLevel().plain;
	std::ostringstream out;
	{
		cereal::BinaryOutputArchive archive(out);
		archive(plain);
	}
	const std::string bytes = out.str();
	{
		std::istringstream in(bytes);
		cereal::BinaryInputArchive archive(in);
		std::vector<PlainEntity> read;
		archive(read);
		// The last entity's shots, 7499, is the final value in the stream, so a read that slipped
		// out of step earlier would show here.
		Require(read.size() == plain.size() && read.back().shots == plain.back().shots &&
					read.front().model == plain.front().model,
			"cereal gives its fields back");
	}
	for (auto _ : state)
	{
		// Reading uses up the stream, so each pass starts with a new one over the same bytes and
		// an empty vector.
		std::istringstream in(bytes);
		cereal::BinaryInputArchive archive(in);
		std::vector<PlainEntity> read;
		archive(read);
		benchmark::DoNotOptimize(read.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_CerealRestore)->Unit(benchmark::kMillisecond);
} // namespace
