// Map logic at the scale of a busy level, against the 1.5 ms tick:
// - one tick of 500 sensors (250 angle sensors, 250 proximity sensors), 100
//   measure-movement entities and 100 logic_lineto entities watching moving
//   targets (the aim is 0.1 ms); items are ticks;
// - "ForceSpawn" of a point template of 16 relays wired to each other (the
//   aim is 200 us); items are instances, removed again untimed (2000 of
//   them);
// - the saved-game buffer's token hash over 10,000 field names beside
//   std::hash<std::string_view> over the same names; items are names.
// Before timing, each benchmark checks that the work it times happens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "game/saverestoretypes.h"
#include "game_shared/core/gamestringpool.h"
#include "hostengineworld.h"
#include "iotestentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/logicmeasure.h"
#include "server/mapents/pointtemplate.h"
#include "server/mapents/sensors.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
// Three groups of benchmarks time map logic on small levels built in a CEntityTestContext, or hash
// a fixed list of names. The entity benchmarks follow one pattern: silence the console, build and
// check the level, time the loop, remove the entities and abort if the context still reports
// leftovers. The sensor level is made entity by entity through Spawned, while the template level
// is parsed from generated map text. The two hash benchmarks share the list from FieldNames, so
// their times compare directly.
const int kAngleSensors = 250;
const int kProximitySensors = 250;
const int kMeasures = 100;
const int kLines = 100;
const int kTemplateEntities = 16;

// Makes a named entity, applies its keys in order and only then spawns it, so the spawn code sees
// every value. A key the entity refuses aborts the run, since a misspelt one would otherwise leave
// a benchmark timing an entity that is set up wrongly.
template <class T>
T *Spawned(CEntityTestContext &context, const char *classname, const std::string &name,
	const std::vector<std::pair<const char *, std::string>> &keys)
{
	T *entity = context.Make<T>(classname, name.c_str());
	for (const auto &[key, value] : keys)
	{
		if (!entity->ApplyKeyValue(key, value.c_str()))
			abort();
	}
	entity->SpawnEntity();
	return entity;
}

void RunDueThinks(const std::vector<CBaseEntity *> &entities)
{
	for (CBaseEntity *entity : entities)
		PhysicsRunDueThinks(entity, THINK_RUN_ALL);
}

void BM_SensorsMeasuresAndLinesTick(benchmark::State &state)
{
	// The inner block destroys the context before the last line resets the output function, so
	// messages from the teardown are silenced too.
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CEngineGlobals &globals = context.Engine().Globals();
		StartLevelClock(globals);
		std::vector<CIoTestEntity *> targets;
		for (int i = 0; i < 20; ++i)
		{
			CIoTestEntity *target = context.Make<CIoTestEntity>("info_target", ("t" + std::to_string(i)).c_str());
			target->SetAbsoluteOrigin(Vector(64.0f * static_cast<float>(i), 0.0f, 0.0f));
			targets.push_back(target);
		}
		std::vector<CBaseEntity *> watchers;
		// Indices wrap over the 20 targets: sensor 19 takes t19 and looks at t0, and sensor 20
		// starts again with t0 and t1.
		for (int i = 0; i < kAngleSensors; ++i)
			watchers.push_back(Spawned<CPointAngleSensor>(context, "point_anglesensor", "angle",
				{{"target", "t" + std::to_string(i % 20)}, {"lookatname", "t" + std::to_string((i + 1) % 20)},
					{"tolerance", "30"}, {"duration", "0.5"}}));
		for (int i = 0; i < kProximitySensors; ++i)
			watchers.push_back(Spawned<CPointProximitySensor>(context, "point_proximity_sensor", "near",
				{{"target", "t" + std::to_string(i % 20)}}));
		std::vector<CIoTestEntity *> moved;
		// Each measure drives an entity of its own: number 23 measures t3 against t0 and moves
		// "moved23" relative to t1.
		for (int i = 0; i < kMeasures; ++i)
		{
			const std::string name = "moved" + std::to_string(i);
			moved.push_back(context.Make<CIoTestEntity>("info_target", name.c_str()));
			watchers.push_back(Spawned<CLogicMeasureMovement>(context, "logic_measure_movement", "measure",
				{{"MeasureTarget", "t" + std::to_string(i % 20)}, {"MeasureReference", "t0"},
					{"target", name}, {"TargetReference", "t1"}, {"TargetScale", "2"}}));
		}
		for (int i = 0; i < kLines; ++i)
			watchers.push_back(Spawned<CLogicLineToEntity>(context, "logic_lineto", "line",
				{{"source", "t" + std::to_string(i % 20)}, {"target", "t" + std::to_string((i + 7) % 20)}}));
		// Activation waits until every entity exists, so a name looked up there can be found
		// whatever the order of making.
		for (CBaseEntity *watcher : watchers)
			watcher->ActivateOnLevelStart();

		// Counts ticks and picks the one target that changes in each: the first tick moves t0 and
		// gives it yaw 1, the second moves t1 with yaw 2, and tick 21 comes back to t0.
		int step = 0;
		auto tick = [&] {
			AdvanceTick(globals);
			// The targets move and turn a little every tick.
			CIoTestEntity *target = targets[static_cast<size_t>(step++ % 20)];
			target->SetAbsoluteOrigin(target->CurrentAbsOrigin() + Vector(0.5f, 0.25f, 0.0f));
			target->SetAbsoluteAngles(QAngle(0.0f, static_cast<float>(step % 360), 0.0f));
			RunDueThinks(watchers);
			// Delivered after the thinks, so an output they fire without delay can arrive within
			// the same tick and its cost is timed with it.
			g_EntityEventQueue.DeliverDueEvents();
		};
		// Twenty ticks move each target once before the check below and the timed loop.
		for (int i = 0; i < 20; ++i)
			tick();
		// Every moved entity follows its measured target (never nearer than the
		// target reference, 64 units out).
		for (CIoTestEntity *entity : moved)
		{
			if (entity->CurrentAbsOrigin() == Vector(0.0f, 0.0f, 0.0f))
				abort();
		}
		for (auto _ : state)
			tick();
		state.SetItemsProcessed(state.iterations());
		context.RemoveEntities();
		if (!context.Leftovers().empty())
			abort();
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SensorsMeasuresAndLinesTick)->Unit(benchmark::kMicrosecond);

// A template of 16 relays, each triggering the next.
std::string TemplateMap()
{
	std::string text = "{ \"classname\" \"point_template\" \"targetname\" \"tmpl\"";
	// Keys count from 1 and names from 0: Template01 holds r0 and Template16 holds r15.
	for (int i = 0; i < kTemplateEntities; ++i)
	{
		char key[32];
		snprintf(key, sizeof(key), " \"Template%02d\" \"r%d\"", i + 1, i);
		text += key;
	}
	text += " }\n";
	// The modulo closes the chain into a ring, r15 pointing back to r0, so all 16 relays have a
	// target inside the template. The benchmark only spawns them and sends no Trigger.
	for (int i = 0; i < kTemplateEntities; ++i)
		text += "{ \"classname\" \"logic_relay\" \"targetname\" \"r" + std::to_string(i) + "\" \"origin\" \"" +
				std::to_string(i * 8) + " 0 0\" \"OnTrigger\" \"r" + std::to_string((i + 1) % kTemplateEntities) +
				",Trigger,,0,-1\" }\n";
	return text;
}

void BM_ForceSpawnOfSixteenEntities(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		StartLevelClock(context.Engine().Globals());
		MapEntity_ParseAllEntities(TemplateMap().c_str());
		PrecacheAllPointTemplates();
		auto *pointTemplate = static_cast<CPointTemplate *>(gEntList.FindEntityNamed(nullptr, "tmpl"));
		if (!pointTemplate || pointTemplate->TemplateCount() != kTemplateEntities)
			abort();
		// Clears everything but the template itself. The walk steps on from an entity already
		// passed to UTIL_RemoveEntity, which works because removed entities stay listed until
		// CleanupDeleteList; that call must therefore come after the loop.
		auto removeInstance = [] {
			for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			{
				if (entity->GetDeclaredClassName() != std::string_view("CPointTemplate"))
					UTIL_RemoveEntity(entity);
			}
			gEntList.CleanupDeleteList();
		};
		variant_t none;
		pointTemplate->ReceiveInput("ForceSpawn", nullptr, nullptr, none, 0);
		// Counts every entity except the template, so exactly 16 also means that the relays parsed
		// from the map text are no longer in the list themselves.
		int made = 0;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			made += entity != pointTemplate ? 1 : 0;
		if (made != kTemplateEntities)
			abort();
		removeInstance();
		for (auto _ : state)
		{
			pointTemplate->ReceiveInput("ForceSpawn", nullptr, nullptr, none, 0);
			// Removal is untimed but happens in every iteration, so each spawn starts from a list
			// holding only the template.
			state.PauseTiming();
			removeInstance();
			state.ResumeTiming();
		}
		state.SetItemsProcessed(state.iterations());
		context.RemoveListedEntities();
		RemoveAllTemplates();
		// Instance numbers go into the spawned names, so the counter is put back for whatever runs
		// next in this process.
		g_iCurrentTemplateInstance = 0;
		if (!context.Leftovers().empty())
			abort();
	}
	// Freed only after the block has destroyed the context, as entities may still point at pooled
	// names until then.
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
}
// A fixed count: every instance pools new names ("r0&0001" ...), and the
// string pool, like the engine's, never gives names back during a level.
BENCHMARK(BM_ForceSpawnOfSixteenEntities)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// 10,000 names in the style of an entity's fields.
const std::vector<std::string> &FieldNames()
{
	static const std::vector<std::string> names = [] {
		const char *const prefixes[] = {"m_fl", "m_i", "m_b", "m_vec", "m_ang", "m_h", "m_isz", "m_n", "m_p", "m_str"};
		const char *const stems[] = {"Value", "Origin", "Target", "State", "Speed", "Delay", "Radius", "Model",
			"Health", "Angles"};
		std::vector<std::string> list;
		// The three parts are the digits of i, so no name repeats: 1234 takes prefix 4, stem 3 and
		// number 12, giving "m_angState12".
		for (int i = 0; i < 10000; ++i)
			list.push_back(std::string(prefixes[i % 10]) + stems[(i / 10) % 10] + std::to_string(i / 100));
		return list;
	}();
	return names;
}

void BM_HashTokenOverFieldNames(benchmark::State &state)
{
	const std::vector<std::string> &names = FieldNames();
	if (CSaveRestoreBuffer::HashToken("abc") != 0x41000065u)
		abort();
	for (auto _ : state)
	{
		// The sum may wrap; it exists only so that DoNotOptimize keeps the hash calls from being
		// dropped.
		uint32 sum = 0;
		for (const std::string &name : names)
			sum += CSaveRestoreBuffer::HashToken(name.c_str());
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_HashTokenOverFieldNames)->Unit(benchmark::kMicrosecond);

void BM_StdHashOverFieldNames(benchmark::State &state)
{
	const std::vector<std::string> &names = FieldNames();
	const std::hash<std::string_view> hash;
	for (auto _ : state)
	{
		size_t sum = 0;
		// The view carries the string's length, whereas HashToken gets a bare pointer and has to
		// find the end itself.
		for (const std::string &name : names)
			sum += hash(std::string_view(name));
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_StdHashOverFieldNames)->Unit(benchmark::kMicrosecond);
} // namespace
