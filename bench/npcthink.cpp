// The NPC AI against the tick's 1.5 ms (no peer to compare with): 16, 64
// and 128 generic NPCs near two players they hate, in us per AI step (each
// NPC's RunAIStep: senses, enemy choice, conditions, schedule and task) and
// per tick (every NPC's think as the think pass calls it, tick after tick,
// so efficiency and think spacing apply). BestEnemy over 32 candidates of
// equal priority, with the traces it makes per call ("traces"; distances
// alone decide there, so the aim is none). The schedule namespace's
// SymbolToId beside std::unordered_map over the same names, and the 85
// default schedule texts loaded as at a level start.
//
// Allies: 16 and 64 generic NPCs in the same ring that host a follow
// behaviour and like the players: the first 32 follow the two players (16
// to each, a formation's slots), the rest each follow one of those; their
// AI step runs the behaviour that wants control, in us per step (aim: at
// most twice the generic NPC's step; "with_behavior" is the share running
// one at the end).
//
// Actors: 16 and 64 generic actors (a face model with eyes) in the same
// ring, their AI step with their look maintenance (the head blend over their
// look queues, the latched eyes, the blended motor's turn gestures), in us
// per step (aim: at most twice the generic NPC's step). The generic NPCs
// of BM_AIStep have no model: they wait in SCHED_WAKE_ANGRY's sequence task
// for good and run no schedule work, while the actors face their enemy and
// look for cover, schedule after schedule. BM_AIStepWalking gives generic
// NPCs the actors' model and walking, the actors' like-for-like peer.
// Saving and restoring 64 NPCs that each have a route of eight waypoints
// (aim: 5 ms together).
//
// The fake engine's traces are all clear: every NPC sees both players.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "ailevel.h"
#include "benchplayers.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "game_shared/save/saverestore.h"
#include "server/ai/npc_generic.h"
#include "server/ai/npc_genericactor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "testmodels.h"
#include "server/animation/npcactivitynames.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
constexpr float kTick = 0.015f;

// A generic NPC that follows a leader and runs its follow behaviour
// whenever that wants control.
class CBenchAlly : public CAI_BehaviorHost<CGenericNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Follow);
		return CAI_BehaviorHost<CGenericNPC>::BuildBehaviors();
	}
	int SelectSchedule() override
	{
		CAI_BehaviorBase *wanted = m_Follow.WantsControl() ? &m_Follow : nullptr;
		if (wanted != ActiveBehavior())
			SwitchRunningBehavior(wanted);
		return CAI_BehaviorHost<CGenericNPC>::SelectSchedule();
	}
	CAI_FollowBehavior m_Follow;
};

enum class FieldKind
{
	Generic,
	// Generic NPCs with the actors' model that walk as they do.
	Walking,
	Actors,
	Allies,
};

// A level with two players and the NPCs around them, as a map's NPCs are
// after their spawn (standing box, eyes, health, view cone).
struct NpcField
{
	CEntityTestContext context;
	CFakeEngine &engine = context.Engine();
	CAILevel level;
	CBasePlayer *players[2] = {};
	std::vector<CAI_BaseNPC *> npcs;

	explicit NpcField(int count, FieldKind kind = FieldKind::Generic)
	{
		const bool actors = kind == FieldKind::Actors;
		const bool allies = kind == FieldKind::Allies;
		SpewOutputFunc(QuietSpew);
		// As a level started without developer: its start turns think_limit
		// off, and with it the think's phase timings.
		think_limit.SetIntValue(0);
		engine.Globals().m_nMaxClients = 2;
		engine.Globals().m_flIntervalPerTick = kTick;
		engine.Globals().m_flFrameTime = kTick;
		SetTick(1000);
		if ((actors || kind == FieldKind::Walking) && !models.Add("models/bench_actor.mdl", ActorModel()))
			abort();
		for (int i = 0; i < 2; ++i)
		{
			context.ReserveEdict(i + 1);
			players[i] = context.Make<CBasePlayer>("player");
			players[i]->SetAbsoluteOrigin(Vector(0.0f, i == 0 ? -200.0f : 200.0f, 0.0f));
			players[i]->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
			players[i]->AssignViewOffset(Vector(0, 0, 64));
			players[i]->m_lifeState = LIFE_ALIVE;
		}
		for (int i = 0; i < count; ++i)
		{
			// A ring around the players, facing them.
			const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
			const float radius = 300.0f + 10.0f * static_cast<float>(i % 8);
			CAI_BaseNPC *npc = actors   ? static_cast<CAI_BaseNPC *>(MakeActor())
							   : allies ? context.Make<CBenchAlly>("monster_generic")
										: context.Make<CGenericNPC>("monster_generic");
			npc->SetAbsoluteOrigin(Vector(radius * cosf(angle), radius * sinf(angle), 0.0f));
			npc->SetAbsoluteAngles(QAngle(0.0f, angle * 57.29578f + 180.0f, 0.0f));
			npc->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
			npc->AssignViewOffset(Vector(0, 0, 64));
			npc->StoreHealth(8);
			npc->SetFieldOfViewCosine(0.5f);
			npc->m_IdealNPCState = NPC_STATE_IDLE;
			npc->m_lifeState = LIFE_ALIVE;
			// The fake engine has no visibility sets: the NPCs sense as if a
			// player's view held them.
			npc->OrSpawnFlags(SF_NPC_FALL_TO_GROUND | SF_NPC_ALWAYSTHINK);
			npc->SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);
			if (kind == FieldKind::Walking)
			{
				npc->AssignModel("models/bench_actor.mdl");
				npc->m_afCapability = bits_CAP_MOVE_GROUND;
			}
			for (CBasePlayer *player : players)
				npc->AddEntityRelationship(player, allies ? D_LI : D_HT, 0);
			npcs.push_back(npc);
		}
		for (int i = 0; allies && i < count; ++i)
		{
			CBenchAlly *ally = static_cast<CBenchAlly *>(npcs[i]);
			ally->BuildBehaviors();
			ally->m_Follow.SetFollowTarget(i < 32 ? static_cast<CBaseEntity *>(players[i % 2]) : npcs[i - 32]);
		}
	}
	~NpcField() { SpewOutputFunc(nullptr); }

	// An actor with a face model that has eyes and a forward attachment.
	CAI_BaseNPC *MakeActor()
	{
		CGenericActor *actor = context.Make<CGenericActor>("generic_actor");
		actor->AssignModel("models/bench_actor.mdl");
		actor->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_TURN_HEAD | bits_CAP_ANIMATEDFACE;
		return actor;
	}
	static MdlModel ActorModel()
	{
		MdlModel model = testmodels::FaceModel();
		MdlAttachment eyes;
		eyes.name = "eyes";
		eyes.bone = 1;
		eyes.origin = Vector(4, 0, 0);
		model.attachments.push_back(eyes);
		eyes.name = "forward";
		model.attachments.push_back(eyes);
		return model;
	}
	CTestModels models{engine};

	void SetTick(int tick)
	{
		engine.Globals().m_nTickCount = tick;
		engine.Globals().m_flCurTime = static_cast<float>(tick) * kTick;
	}
	void NextTick() { SetTick(engine.Globals().m_nTickCount + 1); }
	// The NPCs made ready, then a second of thinks as the level runs them.
	void RunASecond()
	{
		for (CAI_BaseNPC *npc : npcs)
			npc->ReadyNPC();
		for (int tick = 0; tick < 67; ++tick)
		{
			for (CAI_BaseNPC *npc : npcs)
			{
				if (npc->NextThinkTickOf() != -1 && npc->NextThinkTickOf() <= engine.Globals().m_nTickCount)
					npc->RunNPCThink();
			}
			NextTick();
		}
	}
};

void RunAISteps(benchmark::State &state, FieldKind kind)
{
	NpcField field(static_cast<int>(state.range(0)), kind);
	field.RunASecond();
	int64_t steps = 0;
	for (auto _ : state)
	{
		for (CAI_BaseNPC *npc : field.npcs)
			npc->RunAIStep();
		steps += static_cast<int64_t>(field.npcs.size());
		field.NextTick();
	}
	// The share of NPCs with an enemy and with a schedule at the end.
	int withEnemy = 0, withSchedule = 0;
	for (CAI_BaseNPC *npc : field.npcs)
	{
		withEnemy += npc->GetEnemy() ? 1 : 0;
		withSchedule += npc->GetCurSchedule() ? 1 : 0;
	}
	state.counters["with_enemy"] = static_cast<double>(withEnemy) / static_cast<double>(field.npcs.size());
	state.counters["with_schedule"] = static_cast<double>(withSchedule) / static_cast<double>(field.npcs.size());
	// Seconds per AI step ("12u" is 12 us).
	state.counters["per_step"] =
		benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_AIStep(benchmark::State &state)
{
	RunAISteps(state, FieldKind::Generic);
}
BENCHMARK(BM_AIStep)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_AIStepWalking(benchmark::State &state)
{
	RunAISteps(state, FieldKind::Walking);
}
BENCHMARK(BM_AIStepWalking)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ThinkTick(benchmark::State &state)
{
	NpcField field(static_cast<int>(state.range(0)));
	for (CAI_BaseNPC *npc : field.npcs)
		npc->ReadyNPC();
	for (auto _ : state)
	{
		const int tick = field.engine.Globals().m_nTickCount;
		for (CAI_BaseNPC *npc : field.npcs)
		{
			if (npc->NextThinkTickOf() != -1 && npc->NextThinkTickOf() <= tick)
				npc->RunNPCThink();
		}
		field.NextTick();
	}
}
BENCHMARK(BM_ThinkTick)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_AllyStep(benchmark::State &state)
{
	NpcField field(static_cast<int>(state.range(0)), FieldKind::Allies);
	field.RunASecond();
	int64_t steps = 0;
	for (auto _ : state)
	{
		for (CAI_BaseNPC *npc : field.npcs)
			npc->RunAIStep();
		steps += static_cast<int64_t>(field.npcs.size());
		field.NextTick();
	}
	int withBehavior = 0;
	for (CAI_BaseNPC *npc : field.npcs)
		withBehavior += npc->ActiveBehavior() ? 1 : 0;
	state.counters["with_behavior"] = static_cast<double>(withBehavior) / static_cast<double>(field.npcs.size());
	state.counters["per_step"] =
		benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AllyStep)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ActorStep(benchmark::State &state)
{
	NpcField field(static_cast<int>(state.range(0)), FieldKind::Actors);
	field.RunASecond();
	int64_t steps = 0;
	for (auto _ : state)
	{
		for (CAI_BaseNPC *npc : field.npcs)
		{
			npc->RunAIStep();
			// The animation step's share: a player sees the actors.
			npc->SetConditionBit(COND_IN_PVS);
			npc->UpdateHeadTurn(kTick);
		}
		steps += static_cast<int64_t>(field.npcs.size());
		field.NextTick();
	}
	state.counters["per_step"] =
		benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActorStep)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_SaveRestore64(benchmark::State &state)
{
	NpcField field(64);
	for (size_t i = 0; i < field.npcs.size(); ++i)
	{
		CAI_BaseNPC *npc = field.npcs[i];
		npc->ReadyNPC();
		npc->SetScheduleById(SCHED_IDLE_WALK);
		AI_Waypoint_t *first = nullptr;
		AI_Waypoint_t *last = nullptr;
		for (int w = 0; w < 8; ++w)
		{
			AI_Waypoint_t *waypoint =
				new AI_Waypoint_t(npc->CurrentAbsOrigin() + Vector(32.0f * (w + 1), 8.0f * w, 0.0f), 0.0f, NAVTYPE_GROUND, 0, w);
			if (last)
				LinkWaypointAfter(last, waypoint);
			else
				first = waypoint;
			last = waypoint;
		}
		npc->GetNavigator()->GetPath()->StoreWaypoints(first, true);
	}
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4 << 20);
	if (!buffer)
		abort();
	int64_t bytes = 0;
	for (auto _ : state)
	{
		buffer->m_nBufferSize = 4 << 20;
		buffer->SetPosition(0);
		{
			CSave save(buffer);
			for (CAI_BaseNPC *npc : field.npcs)
				npc->SaveState(save);
			bytes = save.GetWritePos();
		}
		buffer->m_nBufferSize = static_cast<int>(bytes);
		buffer->SetPosition(0);
		CRestore restore(buffer);
		restore.PrecacheOnRestore(false);
		for (CAI_BaseNPC *npc : field.npcs)
			npc->RestoreState(restore);
	}
	FreeSaveRestoreBuffer(buffer);
	state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveRestore64)->Unit(benchmark::kMillisecond);

void BM_BestEnemy(benchmark::State &state)
{
	NpcField field(33);
	CAI_BaseNPC *chooser = field.npcs[0];
	for (size_t i = 1; i < field.npcs.size(); ++i)
	{
		CAI_BaseNPC *candidate = field.npcs[i];
		chooser->AddEntityRelationship(candidate, D_HT, 5);
		chooser->m_pEnemies->NoteSighting(candidate, candidate->CurrentAbsOrigin(), 0.0f, true);
	}
	const size_t tracesBefore = field.engine.TraceCalls().size();
	int64_t calls = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(chooser->BestEnemy());
		++calls;
		if (field.engine.TraceCalls().size() - tracesBefore > 1000000)
			break;
	}
	state.counters["traces"] =
		static_cast<double>(field.engine.TraceCalls().size() - tracesBefore) / static_cast<double>(calls ? calls : 1);
}
BENCHMARK(BM_BestEnemy)->Unit(benchmark::kMicrosecond);

// The task names of a level, looked up in turn.
std::vector<std::string> TaskNames()
{
	std::vector<std::string> names;
	for (int id = 1000000000; id < g_AI_TasksNamespace.NextGlobalBase(); ++id)
	{
		if (const char *name = g_AI_TasksNamespace.IdToSymbol(id))
			names.push_back(name);
	}
	return names;
}

void BM_SymbolToId(benchmark::State &state)
{
	CEntityTestContext context;
	CAILevel level;
	const std::vector<std::string> names = TaskNames();
	size_t next = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(g_AI_TasksNamespace.SymbolToId(names[next].c_str()));
		next = next + 1 == names.size() ? 0 : next + 1;
	}
	state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SymbolToId);

// The same lookups in a standard hash map; names folded to upper case first,
// as the namespace ignores case.
void BM_UnorderedMapLookup(benchmark::State &state)
{
	CEntityTestContext context;
	CAILevel level;
	const std::vector<std::string> names = TaskNames();
	std::unordered_map<std::string, int> map;
	for (const std::string &name : names)
		map[name] = g_AI_TasksNamespace.SymbolToId(name.c_str());
	size_t next = 0;
	std::string key;
	for (auto _ : state)
	{
		key = names[next];
		for (char &c : key)
			c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
		auto found = map.find(key);
		benchmark::DoNotOptimize(found == map.end() ? -1 : found->second);
		next = next + 1 == names.size() ? 0 : next + 1;
	}
}
BENCHMARK(BM_UnorderedMapLookup);

// A level start's default schedules: 85 texts read into schedules.
void BM_DefaultScheduleLoad(benchmark::State &state)
{
	CEntityTestContext context;  // the engine the loader's ids need
	CAILevel level;
	// As a level's start does it: names and the NPC activity table cleared,
	// then the base NPC's ids
	// registered and its 85 texts loaded.
	for (auto _ : state)
	{
		g_AI_SchedulesManager.DeleteAllSchedules();
		ClearAllAINamespaces();
		delete g_pNpcActivityNames;
		g_pNpcActivityNames = new StringIdDictionary();
		CAI_BaseNPC::InitDefaultSchedules();
	}
	if (!g_AI_SchedulesManager.GetScheduleByName("SCHED_IDLE_STAND"))
		abort();
}
BENCHMARK(BM_DefaultScheduleLoad)->Unit(benchmark::kMicrosecond);
} // namespace
