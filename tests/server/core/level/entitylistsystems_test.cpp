/*
 * Exercises the entity lists kept during a level (entities to simulate, touch checks, aim targets,
 * watcher pairs, no-interpolation) and the console commands that report on entities and respawn
 * them. Test entities append a line to the shared g_Calls when the lists call them, so a test
 * proves both who was called and in what order by comparing that vector. The fixture starts a
 * level on an empty entity list with no service hooks installed, and ends it in the order the list
 * system expects: unload notice, deletion, then the after-entities notice. Touch checks and
 * respawns wait for the frame hook, which tests call directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/level/globalstate.h"
#include "server/ai_nav/ai_nodeent.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// Shared log that outlives the entities. Destructors write to it too, so a test that deletes an
// entity and then compares the log must clear it in between.
std::vector<std::string> g_Calls;

// Entity that does no work of its own: its overrides turn calls from the lists into log lines that
// a test can compare.
class CListEntity : public CBaseEntity
{
public:
	explicit CListEntity(bool serverOnly = true) : CBaseEntity(serverOnly) {}
	~CListEntity() override { g_Calls.push_back(std::string("destroyed:") + GetEntityName()); }

	// Names both the activator and the caller, so neither may be null. For watcher notifications
	// both are the watched entity, which gives text such as "first input Opened from door/door".
	bool ReceiveInput(const char *inputName, CBaseEntity *activator, CBaseEntity *caller, variant_t value,
		int outputID) override
	{
		g_Calls.push_back(std::string(GetEntityName()) + " input " + inputName + " from " + activator->GetEntityName() +
			"/" + caller->GetEntityName());
		return true;
	}
	void OnSystemEvent(CBaseEntity *watched, int eventType, void *params) override
	{
		g_Calls.push_back(std::string(GetEntityName()) + " event " + std::to_string(eventType) + " of " +
			watched->GetEntityName());
	}
	// Logged because the no-interpolation flush calls it for an entity it has updated, which makes
	// the flush order visible as "transmit:" lines.
	int RecomputeTransmitState() override
	{
		g_Calls.push_back(std::string("transmit:") + GetEntityName());
		return 0;
	}
	bool IsPlayerClass() const override { return m_bPlayer; }

	// Set by the respawn test to make an ordinary test entity count as a player.
	bool m_bPlayer = false;
};

// Lets map text create this class by name: the respawn test puts "test_respawn_entity" in its map
// entities.
REGISTER_ENTITY_FACTORY(test_respawn_entity, CListEntity);

// A class that keeps a list of its instances.
class CCountingClassList : public CBaseEntityClassList
{
public:
	void LevelShutdown() override { ++m_nShutdowns; }
	int m_nShutdowns = 0;
};

class ListSystemsTest : public EntityTest<>
{
protected:
	// The level start comes last, after the entity list is cleared, because starting a level lists
	// entities that already think or move.
	void SetUp() override
	{
		g_Calls.clear();
		m_Engine.Globals().m_nMaxClients = 2;
		m_Engine.Globals().m_flIntervalPerTick = 0.01f;
		// The services the libraries installed come back after the test.
		m_SavedServices = g_EntityListSystemServices;
		// With no hooks installed, nothing outside the lists runs unless a test installs the hook
		// it needs.
		g_EntityListSystemServices = {};
		gEntList.Clear();
		EntityListSystem()->OnLevelLoadBeforeEntities();
	}

	// Entities are deleted between the two unload calls, as at a real level end. The saved
	// services return before the leftover check, so later tests see the hooks the libraries
	// installed.
	void TearDown() override
	{
		EntityListSystem()->OnLevelUnloadBeforeEntities();
		m_Context.DeleteListedEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		g_EntityListSystemServices = m_SavedServices;
		ExpectNoLeftovers();
	}

	EntityListSystemServices m_SavedServices;

	// Creates a server-only entity without an edict. The entity list holds it afterwards and
	// TearDown deletes it, so tests don't free it themselves.
	CListEntity *Add(const char *name, const char *classname = "test_entity")
	{
		CListEntity *entity = new CListEntity();
		entity->m_iName = name;
		entity->m_iClassname = classname;
		EXPECT_TRUE(gEntList.AddNonNetworkableEntity(entity).IsValid());
		return entity;
	}

	// Networkable counterpart of Add. The edict is attached before the entity is listed, and the
	// same index is used for both so that slot and edict agree.
	CListEntity *AddAtEdict(int index, const char *name, const char *classname = "test_entity")
	{
		CListEntity *entity = new CListEntity(false);
		entity->NetworkProp()->AttachEdict(m_Engine.Edict(index));
		entity->m_iName = name;
		entity->m_iClassname = classname;
		EXPECT_TRUE(gEntList.AddNetworkableEntity(entity, index).IsValid());
		return entity;
	}

	// New entities neither think nor move; this one moves.
	static void MakeSimulated(CBaseEntity *entity)
	{
		// The flag says the entity moves; the update call then makes the list act on it.
		entity->RemoveEngineFlags(EFL_NO_SIMULATION);
		SimThinkList_Update(entity);
	}

	// Tells the list's listeners that the entity is being removed.
	static void NotifyDeleted(CBaseEntity *entity) { gEntList.NotifyEntityRemoved(entity->GetEntityHandle()); }

	// Reads the list in its stored order, which the swap and sort tests depend on. An entry whose
	// entity is gone comes back null and shows as "(none)".
	static std::vector<std::string> SimThinkNames()
	{
		std::vector<std::string> names;
		CBaseEntity *listed[NUM_ENT_ENTRIES];
		int count = SimThinkList_Copy(listed, NUM_ENT_ENTRIES);
		for (int i = 0; i < count; ++i)
			names.push_back(listed[i] ? listed[i]->GetEntityName() : "(none)");
		return names;
	}

	// Unlike SimThinkNames this has no null check, so use it while the listed entities are alive.
	// It copies at most 16 entries.
	static std::vector<std::string> AimTargetNames()
	{
		std::vector<std::string> names;
		CBaseEntity *listed[16];
		int count = AimTargetList_Copy(listed, 16);
		for (int i = 0; i < count; ++i)
			names.push_back(listed[i]->GetEntityName());
		return names;
	}

	// Runs the end-of-think step by hand through the per-frame interface. Touch checks and a
	// requested respawn happen here.
	static void RunFrameHook() { static_cast<IGameSystemPerFrame *>(EntityListSystem())->FrameUpdatePostEntityThink(); }

	// Runs a console command and returns what it printed. The capture must exist before Run, and
	// the text is taken before it goes out of scope.
	static std::string RunReport(const char *command)
	{
		ConCommandBase *base = ConVar_FindCommandBase(command);
		EXPECT_NE(base, nullptr) << command;
		CSpewCapture spew;
		static_cast<ConCommand *>(base)->Run();
		return spew.Text();
	}
};

// ---------------------------------------------------------------------------
// Simulation and think list
// ---------------------------------------------------------------------------

TEST_F(ListSystemsTest, SimThinkListHoldsWhatThinksOrMoves)
{
	CListEntity *entity = Add("a");
	entity->AddEngineFlags(EFL_NO_THINK_FUNCTION | EFL_NO_SIMULATION);
	SimThinkList_Update(entity);
	EXPECT_EQ(SimThinkList_Count(), 0);

	// Both flags are set at the start of each pass and one is cleared, so either thinking or
	// moving alone is enough to be listed, and setting the flag again takes the entity off.
	const int bits[] = {EFL_NO_THINK_FUNCTION, EFL_NO_SIMULATION};
	for (int bit : bits)
	{
		entity->RemoveEngineFlags(bit);
		SimThinkList_Update(entity);
		SimThinkList_Update(entity);  // listed once
		EXPECT_EQ(SimThinkNames(), std::vector<std::string>{"a"});
		entity->AddEngineFlags(bit);
		SimThinkList_Update(entity);
		EXPECT_EQ(SimThinkList_Count(), 0);
	}

	// Entities being removed, and entities without a handle, are ignored.
	CListEntity *dying = Add("dying");
	dying->AddEngineFlags(EFL_KILLME);
	SimThinkList_Update(dying);
	CListEntity *loose = new CListEntity();  // not in the entity list
	// With this flag cleared the entity would qualify, so its missing handle is what keeps it out.
	loose->RemoveEngineFlags(EFL_NO_SIMULATION);
	SimThinkList_Update(loose);
	EXPECT_EQ(SimThinkList_Count(), 0);
	// TearDown deletes entities found in the entity list, and this one was never added there.
	delete loose;
}

// An entity made before the level's lists start (the world makes the AI
// sound list first) keeps its place: a level start lists what already
// thinks or moves, and nothing else.
TEST_F(ListSystemsTest, LevelStartListsEntitiesThatAlreadyThink)
{
	CListEntity *early = Add("early");
	early->ScheduleThink(1.0f);
	CListEntity *still = Add("still");
	still->AddEngineFlags(EFL_NO_THINK_FUNCTION | EFL_NO_SIMULATION);
	SimThinkList_Update(still);
	// The level ends without its entities being deleted, so the list empties while both entities
	// live on for the next start to find.
	EntityListSystem()->OnLevelUnloadBeforeEntities();
	EntityListSystem()->OnLevelUnloadAfterEntities();
	EXPECT_EQ(SimThinkList_Count(), 0);
	EntityListSystem()->OnLevelLoadBeforeEntities();
	EXPECT_EQ(SimThinkNames(), std::vector<std::string>{"early"});
}

TEST_F(ListSystemsTest, SimThinkListRemovesByMovingTheLastEntry)
{
	CListEntity *a = Add("a");
	CListEntity *b = Add("b");
	CListEntity *c = Add("c");
	for (CListEntity *entity : {a, b, c})
		MakeSimulated(entity);

	// Removing index 1 from a, b, c moves the last entry into the gap, giving a, c without
	// shifting the rest.
	b->AddEngineFlags(EFL_NO_THINK_FUNCTION | EFL_NO_SIMULATION);
	SimThinkList_Update(b);
	EXPECT_EQ(SimThinkNames(), (std::vector<std::string>{"a", "c"}));

	// c moved into b's place: its position must follow, or this removal
	// would take the wrong entry.
	c->AddEngineFlags(EFL_NO_THINK_FUNCTION | EFL_NO_SIMULATION);
	SimThinkList_Update(c);
	EXPECT_EQ(SimThinkNames(), std::vector<std::string>{"a"});

	// The last entry went without a swap and is listable again.
	c->RemoveEngineFlags(EFL_NO_SIMULATION);
	SimThinkList_Update(c);
	EXPECT_EQ(SimThinkNames(), (std::vector<std::string>{"a", "c"}));

	// Removal through the delete notice follows the same path: c, at index 1, moves to index 0.
	NotifyDeleted(a);
	EXPECT_EQ(SimThinkNames(), std::vector<std::string>{"c"});
}

TEST_F(ListSystemsTest, SimThinkListSortsByNextThinkTime)
{
	CListEntity *later = Add("later");
	later->m_nNextThinkTick = 300;
	CListEntity *never = Add("never");
	// A tick of -1 means no think is scheduled. It sorts as a plain number, so such entities come
	// before those at ticks 100 and 300.
	never->m_nNextThinkTick = -1;
	CListEntity *soon = Add("soon");
	soon->m_nNextThinkTick = 100;
	for (CListEntity *entity : {later, never, soon})
		MakeSimulated(entity);

	SimThinkList_Sort();
	EXPECT_EQ(SimThinkNames(), (std::vector<std::string>{"never", "soon", "later"}));

	// Positions were rebuilt with the order.
	NotifyDeleted(never);
	// Removing index 0 from never, soon, later moves "later" to the front, so a removal can undo
	// the sorted order. Removing "soon" next works only if its stored index 1 is right.
	EXPECT_EQ(SimThinkNames(), (std::vector<std::string>{"later", "soon"}));
	NotifyDeleted(soon);
	EXPECT_EQ(SimThinkNames(), std::vector<std::string>{"later"});
}

// ---------------------------------------------------------------------------
// Touch checks, aim targets, notifications, no-interpolation
// ---------------------------------------------------------------------------

TEST_F(ListSystemsTest, TouchChecksRunAfterThinkingForEntitiesStillAsking)
{
	g_EntityListSystemServices.m_pfnEndStaleTouches = [](CBaseEntity *entity) {
		g_Calls.push_back(std::string("untouch:") + entity->GetEntityName());
	};
	CListEntity *a = Add("a");
	CListEntity *settled = Add("settled");
	CListEntity *deleted = Add("deleted");
	CListEntity *dying = Add("dying");
	for (CListEntity *entity : {a, settled, deleted, dying})
		entity->AddEngineFlags(EFL_CHECK_UNTOUCH);
	// This entity still asks for the check, so being marked for removal is what excludes it.
	dying->AddEngineFlags(EFL_KILLME);

	TouchCheckList_Add(a);
	TouchCheckList_Add(settled);
	TouchCheckList_Add(deleted);
	TouchCheckList_Add(a);  // no duplicate check
	TouchCheckList_Add(dying);
	// Cleared after the entity was listed: the flag is read when the check runs, not when the
	// entity is added.
	settled->RemoveEngineFlags(EFL_CHECK_UNTOUCH);
	// The entity itself stays allocated until TearDown; the notice alone must keep it from being
	// checked.
	NotifyDeleted(deleted);

	RunFrameHook();
	// Entity a was added twice and the hook leaves its flag set, so it is checked twice.
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"untouch:a", "untouch:a"}));

	// The list was emptied by the check.
	g_Calls.clear();
	RunFrameHook();
	EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ListSystemsTest, AimTargetsFollowTheirFlag)
{
	CListEntity *a = Add("a");
	CListEntity *b = Add("b");
	CListEntity *c = Add("c");
	// The arguments are the old and new flags. The list compares the aim-target bit of the two, so
	// the entity's own m_fFlags need not be set here.
	AimTargetList_OnFlagsChanged(a, 0, FL_AIMTARGET);
	AimTargetList_OnFlagsChanged(b, 0x1, 0x1 | FL_NOTARGET);  // the aim-target bit did not change
	AimTargetList_OnFlagsChanged(c, 0, FL_AIMTARGET);
	EXPECT_EQ(AimTargetNames(), (std::vector<std::string>{"a", "c"}));

	AimTargetList_OnFlagsChanged(a, FL_AIMTARGET, 0);
	EXPECT_EQ(AimTargetNames(), std::vector<std::string>{"c"});

	c->AddEngineFlags(EFL_KILLME);
	AimTargetList_OnFlagsChanged(c, FL_AIMTARGET, 0);  // ignored while being removed
	EXPECT_EQ(AimTargetList_Count(), 1);
	// Cleared so that the rebuild below leaves c out because of its flags, not because it is being
	// removed.
	c->RemoveEngineFlags(EFL_KILLME);

	// The rebuild reads the flags of every entity.
	a->m_fFlags = FL_AIMTARGET;
	b->m_fFlags = FL_AIMTARGET;
	c->m_fFlags = 0;
	AimTargetList_Rebuild();
	EXPECT_EQ(AimTargetNames(), (std::vector<std::string>{"a", "b"}));

	NotifyDeleted(a);
	EXPECT_EQ(AimTargetNames(), std::vector<std::string>{"b"});
}

TEST_F(ListSystemsTest, NotificationsReachTheWatchersUntilEitherGoes)
{
	CListEntity *door = Add("door");
	CListEntity *first = Add("first");
	CListEntity *second = Add("second");
	// The watcher comes first, then the watched entity, and the flag checked below is set on the
	// watched one.
	g_pNotify->AddEntity(first, door);
	g_pNotify->AddEntity(second, door);
	g_pNotify->AddEntity(first, second);
	EXPECT_TRUE(door->GetEngineFlags() & EFL_IS_BEING_WATCHED);

	// A named event reaches watchers as an input, a system event through OnSystemEvent, both in
	// the order the pairs were added.
	g_pNotify->ReportNamedEvent(door, "Opened");
	g_pNotify->ReportSystemEvent(door, 0, nullptr);
	g_pNotify->ReportNamedEvent(first, "Ignored");  // not watched
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"first input Opened from door/door",
						   "second input Opened from door/door", "first event 0 of door", "second event 0 of door"}));

	g_Calls.clear();
	g_pNotify->AddEntity(second, door);  // duplicates allowed; removal takes them all
	g_pNotify->RemoveEntity(second, door);
	g_pNotify->ReportNamedEvent(door, "Closed");
	EXPECT_EQ(g_Calls, std::vector<std::string>{"first input Closed from door/door"});

	// A deleted entity leaves no pair behind, watched or watching.
	g_Calls.clear();
	// By now "first" is the remaining watcher of both door and second, so removing it must silence
	// events from either one.
	NotifyDeleted(first);
	g_pNotify->ReportNamedEvent(door, "Closed");
	g_pNotify->ReportNamedEvent(second, "Moved");
	EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ListSystemsTest, NoInterpolationIsDroppedAfterTheUpdate)
{
	CListEntity *a = Add("a");
	CListEntity *b = Add("b");
	CListEntity *gone = Add("gone");
	for (CListEntity *entity : {a, b, gone})
	{
		entity->AddEffectFlags(EF_NOINTERP);  // puts it on the list
	}
	// A real delete, not just the notice. It logs "destroyed:gone", which is why the log is
	// cleared before the flush.
	delete gone;  // its entry is free at flush time
	g_Calls.clear();

	NoInterpList_Flush();
	// The flush works from the newest entry back, so b comes before a though a was listed first.
	EXPECT_EQ(g_Calls, (std::vector<std::string>{"transmit:b", "transmit:a"}));
	EXPECT_FALSE(a->m_fEffects & EF_NOINTERP);
	EXPECT_FALSE(b->m_fEffects & EF_NOINTERP);

	g_Calls.clear();
	NoInterpList_Flush();
	EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ListSystemsTest, ClassListsAreEmptiedWhenTheLevelEnds)
{
	// Constructing a class list is enough to register it; nothing else here ties these two to the
	// list system.
	CCountingClassList lights;
	CCountingClassList doors;
	EntityListSystem()->OnLevelUnloadAfterEntities();
	EXPECT_EQ(lights.m_nShutdowns, 1);
	EXPECT_EQ(doors.m_nShutdowns, 1);
	// Starts a level again so that TearDown has one to end.
	EntityListSystem()->OnLevelLoadBeforeEntities();
}

// ---------------------------------------------------------------------------
// Reports and respawning
// ---------------------------------------------------------------------------

TEST_F(ListSystemsTest, ReportsCountEntitiesByClass)
{
	EXPECT_EQ(RunReport("report_entities"), "");

	// Classes are sorted without regard to case, putting Beta between alpha and gamma. The total
	// of 4 includes one entity with an edict, the one added at index 3.
	Add("1", "gamma");
	AddAtEdict(3, "2", "alpha");
	Add("3", "Beta");
	Add("4", "alpha");
	EXPECT_EQ(RunReport("report_entities"),
		"Class: alpha (2)\nClass: Beta (1)\nClass: gamma (1)\nTotal 4 entities (0 empty, 1 edicts)\n");

	// The simulation list reports what is listed; a stale entry is empty.
	CListEntity *thinker = Add("5", "thinker");
	CListEntity *stale = Add("6", "thinker");
	MakeSimulated(thinker);
	MakeSimulated(stale);
	delete stale;  // gone without telling the list
	EXPECT_EQ(RunReport("report_simthinklist"), "Class: thinker (1)\nTotal 1 entities (1 empty, 0 edicts)\n");

	// Touch links: the other entity of each link.
	EXPECT_EQ(RunReport("report_touchlinks"), "");
	// Until this hook is set the report prints nothing. It offers two links for the gamma entity,
	// itself and null: the null counts as empty and stays out of the total.
	g_EntityListSystemServices.m_pfnForEachTouchLink =
		[](CBaseEntity *entity, void (*visit)(CBaseEntity *, void *), void *context) {
			if (!V_CompareNoCase(entity->GetClassname(), "gamma"))
			{
				visit(entity, context);
				visit(nullptr, context);
			}
		};
	EXPECT_EQ(RunReport("report_touchlinks"), "Class: gamma (1)\nTotal 1 entities (1 empty, 0 edicts)\n");
}

TEST_F(ListSystemsTest, RespawnRecreatesEverythingButPlayersFromTheMapText)
{

	CListEntity *player = AddAtEdict(1, "player");
	player->m_bPlayer = true;
	player->AddEngineFlags(EFL_HAS_PLAYER_CHILD);
	CListEntity *vehicle = Add("vehicle");
	// Having a player as a child is enough to survive the respawn. The crate has no such flag and
	// is deleted.
	vehicle->AddEngineFlags(EFL_HAS_PLAYER_CHILD);
	Add("crate");
	m_Engine.SetMapEntities("{ \"classname\" \"worldspawn\" }\n"
							"{ \"classname\" \"test_respawn_entity\" \"targetname\" \"fresh\" }\n");

	// The command just records a request and prints nothing; entities are replaced later, in the
	// frame hook, once thinking is over.
	EXPECT_EQ(RunReport("respawn_entities"), "");
	EXPECT_TRUE(EntityListSystem_RespawnRequested());
	g_Calls.clear();
	RunFrameHook();
	EXPECT_FALSE(EntityListSystem_RespawnRequested());

	// The kept player is not put into the server a second time.
	EXPECT_EQ(EntityFromEdict(m_Engine.Edict(1)), player);
	EXPECT_EQ(m_Engine.EdictReuseCalls(), 1);
	std::vector<std::string> names;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		names.push_back(entity->GetEntityName());
	// The survivors keep their places and the entity from the map text follows them. The
	// worldspawn block adds no entry.
	EXPECT_EQ(names, (std::vector<std::string>{"player", "vehicle", "fresh"}));

	// Global-state updates are back on afterwards.
	int index = GlobalState_Add("respawn_test_state", "map", GLOBAL_ON);
	// A state change is ignored while updates are off, so going from on to off proves they were
	// turned on again.
	GlobalState_SetState(index, GLOBAL_OFF);
	EXPECT_EQ(GlobalState_StateAt(index), GLOBAL_OFF);
}

// The map's node entities number themselves from 0 again when the respawn
// parses the map anew: the counter is reset by the node entities' own hook.
TEST_F(ListSystemsTest, RespawnCountsTheMapsNodesFromZeroAgain)
{
	// SetUp removed the hooks, so the one under test is put back from the saved set.
	g_EntityListSystemServices.m_pfnResetNodeEntityCounter = m_SavedServices.m_pfnResetNodeEntityCounter;
	ASSERT_NE(g_EntityListSystemServices.m_pfnResetNodeEntityCounter, nullptr);
	m_Engine.SetMapEntities("{ \"classname\" \"worldspawn\" }\n");
	// Any value but 0 would do. The map text has no node entities, so nothing counts up again
	// after the reset.
	CNodeEnt::m_nNodeCount = 7;
	RunReport("respawn_entities");
	RunFrameHook();
	EXPECT_EQ(CNodeEnt::m_nNodeCount, 0);
}
} // namespace
