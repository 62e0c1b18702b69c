#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/iuploadgamestats.h"
#include "entitytest.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "recordingoverlay.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "testmodels.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/levellifecycle.h"
#include "server/core/serverframe.h"
#include "server/core/util/timedevent.h"
#include "server/nav/navmesh.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testgamerules.h"
#include "engine/idebugoverlay.h"
#include "server/player/baseplayer.h"
#include "server/core/util/debugdraw.h"
#include "server/core/io/entitycommands.h"

namespace
{
// Every hook of a frame writes its name here.
std::vector<std::string> g_Calls;

void Record(const std::string &call)
{
	g_Calls.push_back(call);
}

// An entity that records its think, its inputs and its debug drawing.
class CFrameEntity : public CBaseEntity
{
public:
	// Passing false is for entities that will be attached to an edict, as AddAtEdict does.
	explicit CFrameEntity(bool serverOnly = true) : CBaseEntity(serverOnly) {}

	void RecordThink() { Record("think:" + std::string(GetEntityName())); }
	bool ReceiveInput(const char *inputName, CBaseEntity *activator, CBaseEntity *caller, variant_t value,
		int outputID) override
	{
		Record("input:" + std::string(inputName));
		return true;
	}
	int DrawDebugText() override
	{
		Record("text:" + std::string(GetEntityName()));
		return 0;
	}
	void DrawDebugShapes() override { Record("shapes:" + std::string(GetEntityName())); }

	// Schedules the recording think for the current tick.
	void ThinkNow()
	{
		// The cast turns a derived member pointer into a base one, which is valid only because the
		// think is called on a CFrameEntity. The list is updated last, so that it sees the think
		// time just scheduled.
		SetThinkContext(static_cast<BASEPTR>(&CFrameEntity::RecordThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		SimThinkList_Update(this);
	}
};

// A player that records its think: a paused frame runs only the players'.
// It thinks as a plain entity (no commands to run).
class CFramePlayer : public CBasePlayer
{
public:
	void PhysicsSimulate() override { CBaseEntity::PhysicsSimulate(); }
	void RecordThink() { Record("think:" + std::string(GetEntityName())); }
	void ThinkNow()
	{
		SetThinkContext(static_cast<BASEPTR>(&CFramePlayer::RecordThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		SimThinkList_Update(this);
	}
};

class CRecordingSystem : public CBaseGameSystemPerFrame
{
public:
	void FrameUpdateBeforeEntityThink() override { Record("before-think"); }
	void FrameUpdatePostEntityThink() override { Record("after-think"); }
	void BeforeClientUpdate() override { Record("before-update"); }
};

class CRecordingNavMesh : public CNavMesh
{
public:
	void Update() override { Record("nav"); }
};

class CRecordingStats final : public IUploadGameStats
{
public:
	void InitConnection() override {}
	void UpdateConnection() override { Record("stats"); }
};

class CRecordingNetwork : public CAI_NetworkManager
{
public:
	void DrawEditOverlays(CBaseEntity *player) override { Record("node-edit"); }
	void DrawNetworkOverlays() override { Record("node-graph"); }
};

class FrameTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Only binds the event to its queue and callback; it stays idle until RecordEveryService
		// starts it.
		TimedEventInit(m_TimedEvent, &g_NetworkPropertyEventQueue, &m_TimedCallback);
		g_Calls.clear();
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_nMaxClients = 2;
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flFrameTime = 0.015f;
		// Tick and time agree: 100 ticks of 0.015 s make 1.5 s. Thinks and events scheduled for
		// the current time are therefore due in the first frame.
		globals.m_nTickCount = 100;
		globals.m_flCurTime = 1.5f;
		GameSystems_Add(&m_System);
		// The global is saved because it is about to point at a member of this fixture, which is
		// destroyed after the test.
		m_pSavedNavMesh = g_pNavMesh;
		g_pNavMesh = &m_NavMesh;
		m_pSavedStats = gamestatsuploader;
		gamestatsuploader = &m_Stats;
		// Starts with no services, so a service callback can run only if the test installs it.
		g_ServerFrameServices = {};
		m_SavedListServices = g_EntityListServices;
		g_EntityListServices = {};
		sv_alternateticks.SetIntValue(0);
		trace_report.SetIntValue(0);
		// A doubled frame left by another test is finished first.
		if (ServerFrame_SkipsNextFrame())
			g_ServerGameDLL.RunFrame(true);
		EntityListSystem()->OnLevelLoadBeforeEntities();
		// Cleared again because finishing a doubled frame above can already have recorded hooks.
		g_Calls.clear();
	}

	void TearDown() override
	{
		// The event is a member of the fixture, so it must leave the global queue before the
		// fixture is destroyed.
		TimedEventStop(m_TimedEvent);
		g_EntityEventQueue.Clear();
		m_Context.DeleteListedEntities();
		EntityListSystem()->OnLevelUnloadBeforeEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		ExpectNoLeftovers();
		g_pPhysicsEnvironment = nullptr;
		g_ServerFrameServices = {};
		g_EntityListServices = m_SavedListServices;
		g_pNavMesh = m_pSavedNavMesh;
		gamestatsuploader = m_pSavedStats;
		g_pNetworkManager = nullptr;
		sv_alternateticks.SetIntValue(0);
		trace_report.SetIntValue(0);
		sv_showhitboxes.SetIntValue(-1);
		sv_massreport.SetIntValue(0);
		developer.SetIntValue(0);
	}

	CFrameEntity *AddEntity(const char *name)
	{
		CFrameEntity *entity = new CFrameEntity();
		entity->m_iName = name;
		EXPECT_TRUE(gEntList.AddNonNetworkableEntity(entity).IsValid());
		return entity;
	}

	// An entity in the entry and edict of a client slot (or any edict index).
	template <class T = CFrameEntity>
	T *AddAtEdict(int index, const char *name)
	{
		T *entity;
		// The recording entity needs false for its server-only argument because it gets an edict;
		// other types are built with their default constructor.
		if constexpr (std::is_same_v<T, CFrameEntity>)
			entity = new CFrameEntity(false);
		else
			entity = new T();
		// The same index is used for the edict and the entity list entry, so lookups by either
		// find this entity.
		entity->NetworkProp()->AttachEdict(m_Engine.Edict(index));
		entity->m_iName = name;
		EXPECT_TRUE(gEntList.AddNetworkableEntity(entity, index).IsValid());
		return entity;
	}

	// Without this call a frame records only the game system, navigation, statistics and entity
	// hooks. It adds physics cleanup, the game rules, the timed event and the client data. Tests
	// that need a different rules hook replace it after this call, or it would be overwritten.
	void RecordEveryService()
	{
		m_Physics.m_pfnOnCleanup = [] { Record("cleanup"); };
		g_pPhysicsEnvironment = &m_Physics;
		ServerFrameServices &services = g_ServerFrameServices;
		m_Rules.m_Think = [] { Record("game-start"); };
		m_Rules.m_FinishFrame = [] { Record("finish"); };
		// The due time is set before the event is started and equals the current time, so the
		// first frame that fires the queue fires it.
		m_TimedEvent.m_flNextTime = gpGlobals->m_flCurTime;
		TimedEventStart(m_TimedEvent);
		services.m_pfnUpdateClientData = [](CBaseEntity *player) {
			Record("client-data:" + std::string(player->GetEntityName()));
		};
	}

	// A timed event that fires once, as soon as the frame fires the queue.
	struct CTimedCallback : IEventRegisterCallback
	{
		// Adds the trace counter's value at the moment of firing, so the record also shows whether
		// the counter was already reset.
		void FireEvent() override { Record("timed:" + std::to_string(enginetrace->GetStatByIndex(0, false))); }
	} m_TimedCallback;
	TimedEvent m_TimedEvent;

	CGameSystemRegistryTestScope m_Scope;
	CStandInPhysicsEnvironment m_Physics;
	CTestGameRules m_Rules;
	CRecordingSystem m_System;
	CRecordingNavMesh m_NavMesh;
	CRecordingStats m_Stats;
	CNavMesh *m_pSavedNavMesh = nullptr;
	EntityListServices m_SavedListServices = {};
	IUploadGameStats *m_pSavedStats = nullptr;
};

// ---------------------------------------------------------------------------
// RunFrame
// ---------------------------------------------------------------------------

TEST_F(FrameTest, RunFrameRunsEveryStepInOrder)
{
	RecordEveryService();
	// Only slot 1 of the two client slots is filled, so exactly one client-data entry is expected.
	AddAtEdict(1, "player1");
	CFrameEntity *thinker = AddEntity("thinker");
	thinker->ThinkNow();
	// With no delay the input is delivered in the same frame, after the think pass.
	g_EntityEventQueue.QueueInput(thinker, "Ping", 0.0f, nullptr, nullptr, 0);

	// The trace report runs between the game rules' end of frame and the
	// timed events: the counters are still set at the one and read at the other.
	trace_report.SetIntValue(1);
	m_Engine.SetTraceStats(2, 1, 0);
	// Replaces the hook set by RecordEveryService with one that adds the trace count: 2 is
	// expected here and 0 in the timed event.
	m_Rules.m_FinishFrame = [] {
		Record("finish:" + std::to_string(enginetrace->GetStatByIndex(0, false)));
	};

	CSpewCapture spew;
	g_ServerGameDLL.RunFrame(true);
	// The think pass starts by emptying the delete list once more.
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"cleanup", "before-think", "game-start", "nav", "stats", "cleanup",
						   "think:thinker", "after-think", "input:Ping", "cleanup", "client-data:player1",
						   "finish:2", "timed:0"}));
	EXPECT_EQ(spew.Text(), "Trace: 2, contents 1, enumerate 0\n");
}

TEST_F(FrameTest, TraceReportNeedsTracesAndTheVariable)
{
	struct Case
	{
		int report;
		int traces, contents, enumerations;
		const char *text;
	};
	// The rows show that all-zero counters print nothing even with the variable on, that a single
	// nonzero counter is enough for a line, and that the variable off silences any counts.
	const Case cases[] = {
		{1, 0, 0, 0, ""},
		{1, 0, 0, 4, "Trace: 0, contents 0, enumerate 4\n"},
		{0, 5, 5, 5, ""},
	};
	for (const Case &c : cases)
	{
		trace_report.SetIntValue(c.report);
		// Set for each case, since a frame that reports also resets the counters.
		m_Engine.SetTraceStats(c.traces, c.contents, c.enumerations);
		CSpewCapture spew;
		g_ServerGameDLL.RunFrame(true);
		EXPECT_EQ(spew.Text(), c.text);
	}
}

TEST_F(FrameTest, AlternateTicksDoubleOneFrameAndOnlyRefreshClientDataInTheNext)
{
	RecordEveryService();
	// Static, so that the lambda below can write it without a capture.
	static float frameTimeSeen;
	m_Rules.m_Think = [] { frameTimeSeen = gpGlobals->m_flFrameTime; };
	AddAtEdict(1, "player1");
	sv_alternateticks.SetIntValue(1);

	// One client slot: full frame with twice the tick, then client data only.
	m_Engine.Globals().m_nMaxClients = 1;
	EXPECT_TRUE(IsSimulatingOnAlternateTicks());
	// Four calls make two full pairs, so no doubled frame is left pending when the slot count
	// changes below.
	for (int call = 0; call < 4; ++call)
	{
		g_Calls.clear();
		// Reset each time, so a value left by an earlier frame cannot satisfy the check.
		frameTimeSeen = 0.0f;
		g_ServerGameDLL.RunFrame(true);
		if (call % 2 == 0)
		{
			// Twice the tick: 2 × 0.015 = 0.03. Only the hook can see this, as the normal value is
			// back when RunFrame returns.
			EXPECT_FLOAT_EQ(frameTimeSeen, 0.03f) << call;
			// Only the size is checked, because the two full frames differ: the timed event fires
			// in the first one alone.
			EXPECT_GT(g_Calls.size(), 3u);
		}
		else
		{
			EXPECT_EQ(g_Calls, std::vector<std::string>{"client-data:player1"}) << call;
		}
		EXPECT_FLOAT_EQ(gpGlobals->m_flFrameTime, 0.015f);
	}

	// Two client slots: every call is a full frame at the normal tick.
	m_Engine.Globals().m_nMaxClients = 2;
	EXPECT_FALSE(IsSimulatingOnAlternateTicks());
	for (int call = 0; call < 2; ++call)
	{
		frameTimeSeen = 0.0f;
		g_ServerGameDLL.RunFrame(true);
		EXPECT_FLOAT_EQ(frameTimeSeen, 0.015f);
	}
}

TEST_F(FrameTest, NothingRunsWhileRestoring)
{
	RecordEveryService();
	AddAtEdict(1, "player1");
	AddEntity("thinker")->ThinkNow();

	BeginRestoreEntities();
	g_ServerGameDLL.RunFrame(true);
	EXPECT_TRUE(g_Calls.empty());

	EndRestoreEntities();
	// Whatever ending the restore records is dropped, so the list below belongs to the frame
	// alone.
	g_Calls.clear();
	g_ServerGameDLL.RunFrame(true);
	// The think and the timed event were held back, not lost: the clock has not moved, so both are
	// still due.
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"cleanup", "before-think", "game-start", "nav", "stats", "cleanup",
						   "think:thinker", "after-think", "cleanup", "client-data:player1", "finish", "timed:0"}));
}

TEST_F(FrameTest, PausedFramesThinkOnlyForPlayers)
{
	CFramePlayer *player = AddAtEdict<CFramePlayer>(1, "player1");
	player->ThinkNow();
	AddEntity("thinker")->ThinkNow();

	g_ServerGameDLL.RunFrame(false);
	// The paused frame still runs the system, navigation and statistics hooks; only the ordinary
	// entity's think is missing.
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"before-think", "nav", "stats", "think:player1", "after-think"}));

	g_Calls.clear();
	g_ServerGameDLL.RunFrame(true);
	// The player's think was used up in the paused frame, while the other entity's stayed due and
	// runs now.
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"before-think", "nav", "stats", "think:thinker", "after-think"}));
}

TEST_F(FrameTest, EntitiesRemovedWhileThinkingAreFreedBeforeTheClientData)
{
	// Static because a local class cannot use automatic variables of the function around it; it is
	// emptied below in case the test is repeated in one process.
	static std::vector<CBaseEntity *> destroyed;
	destroyed.clear();
	class CRemovedThinker : public CFrameEntity
	{
	public:
		~CRemovedThinker() override { destroyed.push_back(this); }
		void RemoveSelf()
		{
			Record("think");
			// The entity is still running its own think here, so it must not be destroyed before
			// this function returns; the destructor records when that happens.
			RemoveMe();
		}
	};
	// Added by hand, since AddEntity creates only CFrameEntity and ThinkNow would set the plain
	// recording think.
	CRemovedThinker *thinker = new CRemovedThinker();
	ASSERT_TRUE(gEntList.AddNonNetworkableEntity(thinker).IsValid());
	thinker->SetThinkContext(static_cast<BASEPTR>(&CRemovedThinker::RemoveSelf), 0.0f, nullptr);
	thinker->ScheduleThink(gpGlobals->m_flCurTime);
	SimThinkList_Update(thinker);
	g_ServerFrameServices.m_pfnUpdateClientData = [](CBaseEntity *) {};
	// Runs near the end of the frame and tells whether the destructor has already run by then.
	m_Rules.m_FinishFrame = [] {
		Record(destroyed.empty() ? "finish:alive" : "finish:freed");
	};

	g_ServerGameDLL.RunFrame(true);
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"before-think", "nav", "stats", "think", "after-think",
						   "finish:freed"}));
	// The removed entity must also have left the think list, or the next frame would visit a freed
	// object.
	EXPECT_EQ(SimThinkList_Count(), 0);
}

// ---------------------------------------------------------------------------
// BeforeClientUpdate
// ---------------------------------------------------------------------------

TEST_F(FrameTest, BeforeClientUpdateDoesNothingWhilePaused)
{
	// Recorded as "overlays" to show that drawing comes before the game systems'
	// BeforeClientUpdate; a false argument suppresses both.
	g_ServerFrameServices.m_pfnDrawMessageEntities = [] { Record("overlays"); };
	g_ServerGameDLL.BeforeClientUpdate(false);
	EXPECT_TRUE(g_Calls.empty());
	g_ServerGameDLL.BeforeClientUpdate(true);
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"overlays", "before-update"}));
}

TEST_F(FrameTest, DebugOverlaysDrawInOrder)
{
	// The debug player: client 1, looking along +x from the origin; it turns
	// the picker on.
	m_Context.ReserveEdict(1);
	// Static, like the aimed entity below, so that the service lambda can read it without a
	// capture.
	static CBasePlayer *debugPlayer;
	debugPlayer = m_Context.Make<CBasePlayer>("player", "player1");
	// Client indices start at zero, so client 0 is the player on edict 1. The command acts for
	// this client, and -1 afterwards means no client.
	g_ServerGameClients.SetCommandSourceClient(0);
	static_cast<ConCommand *>(ConVar_FindCommandBase("picker"))->Run();
	g_ServerGameClients.SetCommandSourceClient(-1);
	ASSERT_EQ(UTIL_DebugPlayer(), debugPlayer);

	static CBaseEntity *aimed;
	CFrameEntity *target = AddEntity("target");
	target->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	aimed = target;
	CFrameEntity *marked = AddEntity("marked");
	// With this bit set the entity's shapes are drawn; the other two entities leave it unset and
	// have no shapes in the expected record.
	marked->m_debugOverlays = 0x8;
	CFrameEntity *heavy = AddEntity("heavy");
	heavy->m_ModelName = "models/crate.mdl";
	// Not a real physics object, just a non-null pointer for the mass report to find. The mass
	// callback ignores it, and it must be null again before the entity is deleted.
	heavy->m_pPhysicsObject = reinterpret_cast<IPhysicsObject *>(heavy);
	// The persistent lines are a ring that lives as long as the library: fill
	// it, so lines an earlier test added are not drawn too.
	for (int i = 0; i < MAX_DEBUG_LINES; ++i)
		AddDebugLine(Vector(50.0f, 0.0f, 0.0f), Vector(60.0f, 0.0f, 0.0f), true, false);
	const std::vector<std::string> persistent(MAX_DEBUG_LINES, "line 255 255 255");
	// Puts the block of persistent lines between what is drawn before and after it, since the
	// ring's length would swamp the expected lists.
	const auto withPersistent = [&persistent](std::vector<std::string> before, std::vector<std::string> after) {
		before.insert(before.end(), persistent.begin(), persistent.end());
		before.insert(before.end(), after.begin(), after.end());
		return before;
	};

	// What is drawn goes into the same record as the hooks.
	class COrderOverlay : public IDebugOverlay
	{
	public:
		void AddBoxOverlay(const Vector &, const Vector &, const Vector &, const QAngle &, int r, int g, int b, int,
			float) override
		{
			Record("box " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
		}
		void AddLineOverlay(const Vector &from, const Vector &, int r, int g, int b, bool, float) override
		{
			Record("line " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
		}
		void AddTextOverlayRGB(const Vector &, int line, float, int r, int g, int b, int a, const char *text) override
		{
			// Records the line number, the sum of the four colour components and the text. Opaque
			// white gives 4 × 255 = 1020, the number expected in front of the mass report.
			Record(std::to_string(line) + " " + std::to_string(r + g + b + a) + " " + text);
		}
	} overlay;
	IDebugOverlay *savedOverlay = debugoverlay;
	debugoverlay = &overlay;

	ServerFrameServices &s = g_ServerFrameServices;
	// Answers only for the debug player, so the picked entity's drawings appear only if the aim
	// was asked for that player.
	g_EntityListServices.m_pfnFindEntityUnderAim = [](CBaseEntity *player) {
		return player == debugPlayer ? aimed : nullptr;
	};
	// The report also gives pounds, at 2.2 per kilogram: 12.5 × 2.2 = 27.50.
	s.m_pfnPhysicsObjectMass = [](IPhysicsObject *) { return 12.5f; };
	s.m_pfnPhysicsMassComparison = [](float) { return "a washing machine"; };
	s.m_pfnDrawMessageEntities = [] { Record("messages"); };
	g_pNetworkManager = m_Context.Make<CRecordingNetwork>("ai_network");
	m_Engine.SetEditMode(true);
	developer.SetIntValue(1);
	sv_massreport.SetIntValue(1);

	DrawAllDebugOverlays();
	// The picked entity's text, box (orange) and pivot axes; the persistent
	// lines (white); the node graph's edit overlays (the ground cross-hair
	// finds no floor); the graph; the marked entity's shapes; the mass
	// report; the message entities.
	EXPECT_EQ(g_Calls, withPersistent({"text:target", "box 255 100 0", "line 255 0 0", "line 0 255 0", "line 0 0 255"},
						   {"node-edit", "node-graph", "shapes:marked",
							   "0 1020 models/crate.mdl: Mass: 12.50 kg / 27.50 lb (a washing machine)", "messages"}));

	// Outside edit mode, developer mode, the mass report and the picker.
	m_Engine.SetEditMode(false);
	developer.SetIntValue(0);
	sv_massreport.SetIntValue(0);
	// The picker's state outlives a single draw, so without this the target's text, box and axes
	// would be drawn again.
	ResetPickerState();
	g_Calls.clear();
	DrawAllDebugOverlays();
	// The node graph, the persistent lines and the message entities do not depend on the switches
	// turned off above. The marked entity still has its bit set, yet its shapes are gone.
	EXPECT_EQ(g_Calls, withPersistent({}, {"node-graph", "messages"}));
	// Cleared before TearDown deletes the entity, which would otherwise still hold the made-up
	// pointer.
	heavy->m_pPhysicsObject = nullptr;
	// The recorder is a local object, so the global must stop pointing at it before the test
	// returns.
	debugoverlay = savedOverlay;
}

TEST_F(FrameTest, ShowHitboxesByEdictOrName)
{
	// Animated entities with two hit boxes each draw them as boxes; the
	// entity that is not animated draws nothing.
	CTestModels models(m_Engine);
	// An index of 0 means the model was not added, and the box counts below would then mean
	// nothing.
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	auto animated = [&](CBaseAnimating *entity, const char *name) {
		entity->m_iName = name;
		entity->AssignModel("models/anim.mdl");
		return entity;
	};
	CBaseAnimating *atTwo = new CBaseAnimating();
	atTwo->NetworkProp()->AttachEdict(m_Engine.Edict(2));
	EXPECT_TRUE(gEntList.AddNetworkableEntity(atTwo, 2).IsValid());
	animated(atTwo, "two");
	for (int i = 0; i < 2; ++i)
	{
		CBaseAnimating *guard = new CBaseAnimating();
		EXPECT_TRUE(gEntList.AddNonNetworkableEntity(guard).IsValid());
		animated(guard, "guard");
		// The plain entity sits between the two animated ones of the same name, so a search that
		// stops at the first entity without hit boxes would find 2 boxes instead of 4.
		if (i == 0)
			AddEntity("guard");  // not animated
	}

	CRecordingOverlay overlay;
	IDebugOverlay *savedOverlay = debugoverlay;
	debugoverlay = &overlay;
	const struct
	{
		const char *value;
		size_t boxes;
	} cases[] = {{"-1", 0}, {"2", 2}, {"3", 0}, {"guard", 4}, {"nobody", 0}};
	// A number selects an edict and other text a name. Edict 2 gives one entity with 2 boxes,
	// "guard" gives 2 × 2 = 4, and an edict or name without an entity gives none, as does -1.
	for (const auto &c : cases)
	{
		sv_showhitboxes.SetStringValue(c.value);
		// Emptied for each value, so the count covers a single update.
		overlay.Reset();
		g_ServerGameDLL.BeforeClientUpdate(true);
		EXPECT_EQ(overlay.m_Boxes.size(), c.boxes) << c.value;
	}
	debugoverlay = savedOverlay;
}
} // namespace
