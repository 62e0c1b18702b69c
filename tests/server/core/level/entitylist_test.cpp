/*
 * Tests the global entity list gEntList: handles, counters, listeners, deferred deletion and the
 * searches by name, class, target, model, distance, facing and sphere. Entities are made by
 * AddNetworked, which gives them an edict, or by AddServerOnly, which does not, and many searches
 * treat the two differently. A search takes the entity to start after, so passing the last match
 * back continues it in the order the entities were added. As the list is shared by all tests, the
 * fixture clears it before each one, destroys what remains afterwards and puts the service hooks
 * back.
 */
#include <gtest/gtest.h>

#include "server/core/io/entitycommands.h"
#include "tier1/convar.h"

#include <memory>
#include <vector>

#include "engine/ienginerandom.h"
#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/level/entitylist.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "standinphysics.h"

namespace
{
// A server entity whose player flag, destruction and release are visible to
// the test.
class CTestEntity : public CBaseEntity
{
public:
	explicit CTestEntity(bool serverOnly = false) : CBaseEntity(serverOnly) {}
	// Notes the address before running the hook, so the record stays in order even if the hook
	// sets off further deletions. The base class part is still intact at this point, so a hook may
	// call its methods.
	~CTestEntity() override
	{
		if (m_pDestroyed)
			m_pDestroyed->push_back(this);
		if (m_pOnDestroy)
			m_pOnDestroy(this);
	}

	bool IsPlayerClass() const override { return m_bPlayer; }

	bool m_bPlayer = false;
	// Belongs to the test and has to outlive the entity, since the destructor writes to it.
	std::vector<CTestEntity *> *m_pDestroyed = nullptr;
	// A plain function pointer takes only lambdas without captures, so hooks share data with their
	// test through statics or through the entity they are given.
	void (*m_pOnDestroy)(CTestEntity *entity) = nullptr;
	// The class itself does nothing with this; the hook in the delete list test reads it to learn
	// what to queue next.
	CTestEntity *m_pQueueOnDestroy = nullptr;
};

// Records listener calls as (listener id, kind, entity).
struct ListenerCall
{
	int listener;
	// 'c' for created, 's' for spawned, 'd' for deleted.
	char kind;
	CBaseEntity *entity;
	// Lets EXPECT_EQ compare a whole sequence of calls at once.
	bool operator==(const ListenerCall &o) const { return listener == o.listener && kind == o.kind && entity == o.entity; }
};

// Several listeners can write to one shared vector, so the order between them is recorded too. The
// list is given the listener's address, so a test has to remove a local listener before it goes
// out of scope.
class CRecordingListener : public IEntityListener
{
public:
	CRecordingListener(int id, std::vector<ListenerCall> *calls) : m_Id(id), m_pCalls(calls) {}
	void OnEntityCreated(CBaseEntity *entity) override { m_pCalls->push_back({m_Id, 'c', entity}); }
	void OnEntitySpawned(CBaseEntity *entity) override { m_pCalls->push_back({m_Id, 's', entity}); }
	void OnEntityDeleted(CBaseEntity *entity) override { m_pCalls->push_back({m_Id, 'd', entity}); }

	int m_Id;
	std::vector<ListenerCall> *m_pCalls;
};

// Points lie in a visible set when the test says so; the last point tested is kept.
class CPvsEngine : public CFakeEngine
{
public:
	bool CheckOriginInPVS(const Vector &origin, const uint8 *, int) override
	{
		m_LastOriginTested = origin;
		return m_bOriginVisible;
	}
	bool m_bOriginVisible = false;
	// Compared with the eye point of the searching entity or the activator, to show which of them
	// was taken as the viewer.
	Vector m_LastOriginTested;
};

// Every test starts and ends with an empty global list and no listeners of its own.
class EntityListTest : public EntityTest<CPvsEngine>
{
protected:
	void SetUp() override
	{
		// Makes slots 1 to 4 valid for players; with a maximum of 0 the "!player" search would
		// find nobody.
		m_Engine.Globals().m_nMaxClients = 4;
		// Has to come before Clear, which would hide entities left behind by an earlier test.
		ASSERT_EQ(gEntList.FirstEntry(), nullptr);
		gEntList.Clear();  // counters from 0
		// The "!picker" test replaces a function in these global services, so TearDown needs the
		// original.
		m_SavedListServices = g_EntityListServices;
	}

	void TearDown() override
	{
		g_EntityListServices = m_SavedListServices;
		// Whatever a test left behind is destroyed now.
		m_Context.DeleteListedEntities();
		// Runs after the remaining entities are destroyed; before that, any entity a test leaves
		// to TearDown would count as a leftover.
		ExpectNoLeftovers();
	}

	EntityListServices m_SavedListServices = {};

	// A networked entity in the entry of its edict.
	CTestEntity *AddNetworked(int index, const char *classname, const char *name = nullptr)
	{
		// The edict is attached before the entity is added, and with the same index, so that edict
		// and list entry agree. The texts are assigned as given; the tests pass literals, which
		// outlive the entity. A test may delete the entity itself or leave it to TearDown.
		CTestEntity *entity = new CTestEntity();
		entity->NetworkProp()->AttachEdict(m_Engine.Edict(index));
		entity->m_iClassname = classname;
		entity->m_iName = name;
		EXPECT_TRUE(gEntList.AddNetworkableEntity(entity, index).IsValid());
		return entity;
	}

	// An entity without an edict.
	CTestEntity *AddServerOnly(const char *classname, const char *name = nullptr)
	{
		// No index is passed: the list picks the entry itself, at 2049 or above as the counter
		// test expects.
		CTestEntity *entity = new CTestEntity(true);
		entity->m_iClassname = classname;
		entity->m_iName = name;
		EXPECT_TRUE(gEntList.AddNonNetworkableEntity(entity).IsValid());
		return entity;
	}

	static void Place(CBaseEntity *entity, const Vector &origin)
	{
		// The origin is written directly, past any setter, so the flag has to mark the cached
		// absolute transform as out of date. Without it the distance searches could go on using
		// the old position.
		entity->m_vecOrigin = origin;
		entity->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);
	}
};

// ---------------------------------------------------------------------------
// Global list: handles, counters, listeners
// ---------------------------------------------------------------------------

TEST_F(EntityListTest, TypedHandleResolvesThroughTheGlobalList)
{
	CTestEntity *door = AddNetworked(3, "func_door");
	CHandle<CTestEntity> h(door);
	EXPECT_EQ(h.Get(), door);
	EXPECT_FALSE(h.IsEmpty());
	EXPECT_EQ(h->m_iClassname, door->m_iClassname);
	EXPECT_EQ(gEntList.GetNetworkObjectOfHandle(h), door->GetNetworkObject());

	CHandle<CTestEntity> none;
	none.Set(nullptr);
	EXPECT_TRUE(none.IsEmpty());
	EXPECT_EQ(none.ToInt(), INVALID_EHANDLE_INDEX);
	EXPECT_EQ(gEntList.GetNetworkObjectOfHandle(none), nullptr);

	// Deleting the entity takes it off the list. The handle is resolved through the list at each
	// use, so it becomes empty without being changed.
	delete door;
	EXPECT_TRUE(h.IsEmpty());
	EXPECT_TRUE(h == nullptr);
	EXPECT_EQ(gEntList.GetNetworkObjectOfHandle(h), nullptr);
}

TEST_F(EntityListTest, CountersFollowAddsAndRemovals)
{
	CTestEntity *world = AddNetworked(0, "worldspawn");
	CTestEntity *door = AddNetworked(40, "func_door");
	CTestEntity *logic = AddServerOnly("logic_relay");
	// logic counts as an entity but not as an edict, hence 3 and 2.
	EXPECT_EQ(gEntList.NumberOfEntities(), 3);
	EXPECT_EQ(gEntList.NumberOfEdicts(), 2);
	int logicIndex = logic->GetEntityHandle().GetEntryIndex();
	EXPECT_GE(logicIndex, 2049);
	EXPECT_EQ(gEntList.HighestEntityIndex(), logicIndex);
	EXPECT_TRUE(gEntList.IsEntityPtr(door));
	EXPECT_FALSE(gEntList.IsEntityPtr(nullptr));

	delete door;
	// The pointer may belong to a deleted entity: IsEntityPtr answers false for it.
	EXPECT_FALSE(gEntList.IsEntityPtr(door));
	EXPECT_EQ(gEntList.NumberOfEntities(), 2);
	EXPECT_EQ(gEntList.NumberOfEdicts(), 1);
	EXPECT_EQ(gEntList.HighestEntityIndex(), logicIndex);  // the highest ever added

	// A null start gives the first entity. The deleted door has left no gap, so logic follows
	// world directly.
	EXPECT_EQ(gEntList.EntityAfter(nullptr), world);
	EXPECT_EQ(gEntList.EntityAfter(world), logic);
	EXPECT_EQ(gEntList.EntityAfter(logic), nullptr);
}

TEST_F(EntityListTest, ListenersAreCalledNewestFirstAndRegisteredOnce)
{
	std::vector<ListenerCall> calls;
	CRecordingListener one(1, &calls), two(2, &calls);
	// (Listeners other tests left registered may come first.)
	const int first = gEntList.AddEntityListener(&one);
	EXPECT_EQ(gEntList.AddEntityListener(&two), first + 1);
	EXPECT_EQ(gEntList.AddEntityListener(&one), first);  // already there: not added twice

	// Adding an entity already reports it as created. The expected calls therefore hold two rounds
	// of 'c', one from here and one from the explicit call below, while the two null notifications
	// add nothing.
	CTestEntity *e = AddServerOnly("info_target");
	gEntList.NotifyEntityCreated(e);
	gEntList.NotifyEntitySpawned(e);
	gEntList.NotifyEntityCreated(nullptr);
	gEntList.NotifyEntitySpawned(nullptr);
	gEntList.NotifyEntityRemoved(e->GetEntityHandle());
	EXPECT_EQ(calls, (std::vector<ListenerCall>{{2, 'c', e},
												{1, 'c', e},
												{2, 'c', e},
												{1, 'c', e},
												{2, 's', e},
												{1, 's', e},
												{2, 'd', e},
												{1, 'd', e}}));

	// A stale handle notifies nobody; a removed listener hears nothing more.
	calls.clear();
	// The handle is copied while e still exists. Note that deleting e directly produces no 'd'
	// call either: the only call expected below is the one for f.
	CBaseHandle old = e->GetEntityHandle();
	delete e;
	gEntList.NotifyEntityRemoved(old);
	gEntList.RemoveEntityListener(&two);
	CTestEntity *f = AddServerOnly("info_target");
	EXPECT_EQ(calls, (std::vector<ListenerCall>{{1, 'c', f}}));
	// one is a local object, so it must be off the list before the test returns.
	gEntList.RemoveEntityListener(&one);
}

// ---------------------------------------------------------------------------
// Deferred delete list
// ---------------------------------------------------------------------------

TEST_F(EntityListTest, DeleteListReleasesEntitiesQueuedDuringTheCleanup)
{
	std::vector<CTestEntity *> destroyed;
	CTestEntity *parent = AddServerOnly("prop");
	CTestEntity *child = AddServerOnly("prop");
	CTestEntity *grandchild = AddNetworked(12, "prop");
	for (CTestEntity *e : {parent, child, grandchild})
		e->m_pDestroyed = &destroyed;
	parent->m_pQueueOnDestroy = child;
	child->m_pQueueOnDestroy = grandchild;
	// Static because the hook below cannot capture. It is reset by hand, since a static keeps its
	// value when the test is repeated in one run.
	static bool s_releasingSeen;
	s_releasingSeen = false;
	// Runs while an entity is being released and queues the next one, so the delete list grows
	// from parent to child to grandchild while it is being worked through.
	auto queueNext = [](CTestEntity *self) {
		s_releasingSeen = gEntList.IsReleasingDeleteList();
		if (self->m_pQueueOnDestroy)
			gEntList.AddToDeleteList(self->m_pQueueOnDestroy->GetNetworkObject());
	};
	parent->m_pOnDestroy = queueNext;
	child->m_pOnDestroy = queueNext;

	gEntList.AddToDeleteList(parent->GetNetworkObject());
	EXPECT_EQ(destroyed.size(), 0u);
	gEntList.CleanupDeleteList();
	// A single cleanup releases all three, in the order they were queued.
	EXPECT_EQ(destroyed, (std::vector<CTestEntity *>{parent, child, grandchild}));
	EXPECT_TRUE(s_releasingSeen);
	EXPECT_FALSE(gEntList.IsReleasingDeleteList());
	// The reset returns how many entries it dropped, so 0 shows that the cleanup left the list
	// empty.
	EXPECT_EQ(gEntList.ResetDeleteList(), 0);
	EXPECT_EQ(gEntList.FirstEntry(), nullptr);
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0);
}

TEST_F(EntityListTest, DeleteListSkipsEntitiesOutsideTheListAndResetDropsWithoutReleasing)
{
	// Never added: its handle is -1. (Entities live in engine memory.)
	std::unique_ptr<CTestEntity> loose(new CTestEntity());
	// An entity without a list entry and a null pointer are both ignored, so the reset below finds
	// nothing to drop.
	gEntList.AddToDeleteList(loose->GetNetworkObject());
	gEntList.AddToDeleteList(nullptr);
	EXPECT_EQ(gEntList.ResetDeleteList(), 0);

	std::vector<CTestEntity *> destroyed;
	CTestEntity *a = AddServerOnly("a");
	a->m_pDestroyed = &destroyed;
	gEntList.AddToDeleteList(a->GetNetworkObject());
	// The reset forgets the one queued entity without destroying it. It is still listed, and the
	// cleanup that follows has nothing to do.
	EXPECT_EQ(gEntList.ResetDeleteList(), 1);
	gEntList.CleanupDeleteList();
	EXPECT_TRUE(destroyed.empty());
	EXPECT_TRUE(gEntList.IsEntityPtr(a));
	delete a;
}

TEST_F(EntityListTest, CleanupCallsThePhysicsHookFirst)
{
	// Logs 1 for the physics cleanup and 2 for the destruction of an entity; static because the
	// lambdas below have no captures.
	static std::vector<int> s_order;
	s_order.clear();
	CStandInPhysicsEnvironment environment;
	environment.m_pfnOnCleanup = [] { s_order.push_back(1); };
	CTestEntity *a = AddServerOnly("a");
	a->m_pOnDestroy = [](CTestEntity *) { s_order.push_back(2); };
	gEntList.AddToDeleteList(a->GetNetworkObject());
	gEntList.CleanupDeleteList();
	EXPECT_EQ(s_order, (std::vector<int>{2})) << "no environment, no physics cleanup";

	// Until now the environment existed but the global pointer did not name it, so its cleanup was
	// not called.
	g_pPhysicsEnvironment = &environment;
	CTestEntity *b = AddServerOnly("b");
	b->m_pOnDestroy = [](CTestEntity *) { s_order.push_back(2); };
	gEntList.AddToDeleteList(b->GetNetworkObject());
	gEntList.CleanupDeleteList();
	// The environment is a local object, so the global pointer must not keep its address after the
	// test.
	g_pPhysicsEnvironment = nullptr;
	// The first 2 is left from the cleanup without an environment. The second cleanup adds 1 and
	// then 2, so physics comes before the entities.
	EXPECT_EQ(s_order, (std::vector<int>{2, 1, 2}));
}

TEST_F(EntityListTest, ClearRemovesEveryEntityAndResetsTheCounters)
{
	// Picker mode on, from the server console (debug player index 0).
	static_cast<ConCommand *>(ConVar_FindCommandBase("picker"))->Run();
	// Asserted so that the false after Clear is known to be a change that Clear made.
	ASSERT_TRUE(IsPickerMode());
	ASSERT_EQ(DebugPlayerIndex(), 0);
	std::vector<CTestEntity *> destroyed;
	for (CTestEntity *e : {AddNetworked(0, "worldspawn"), AddNetworked(7, "prop"), AddServerOnly("logic")})
		e->m_pDestroyed = &destroyed;

	// Clear destroys the entities at once, with no need for CleanupDeleteList.
	gEntList.Clear();
	EXPECT_EQ(destroyed.size(), 3u);
	EXPECT_EQ(gEntList.FirstEntry(), nullptr);
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_EQ(gEntList.NumberOfEdicts(), 0);
	// A single removal leaves the highest index as it was, but Clear brings it back to 0.
	EXPECT_EQ(gEntList.HighestEntityIndex(), 0);
	EXPECT_FALSE(IsPickerMode());
	// -1 means that no debug player is set, whereas 0 is the server console.
	EXPECT_EQ(DebugPlayerIndex(), -1);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0);
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

TEST_F(EntityListTest, NameAndClassSearches)
{
	CTestEntity *door1 = AddNetworked(1, "func_door", "door1");
	CTestEntity *doorB = AddNetworked(2, "func_door_rotating", "DOOR_b");
	CTestEntity *relay = AddServerOnly("logic_relay", "relay");
	CTestEntity *unnamed = AddServerOnly("func_door");

	// Matching ignores case, and a trailing star matches any ending: "door*" finds both doors,
	// while "door" alone finds neither. As a name, "*" passes over the unnamed entity; as a class
	// it finds all four. Empty text finds nothing.
	struct Case
	{
		const char *text;
		std::vector<CBaseEntity *> named;  // FindEntityNamed from the start, then after each match
		std::vector<CBaseEntity *> ofClass;
	} cases[] = {
		{"door1", {door1}, {}},
		{"DOOR1", {door1}, {}},
		{"door*", {door1, doorB}, {}},
		{"door", {}, {}},
		{"*", {door1, doorB, relay}, {door1, doorB, relay, unnamed}},
		{"func_door", {}, {door1, unnamed}},
		{"func_door*", {}, {door1, doorB, unnamed}},
		{"", {}, {}},
	};
	for (const Case &c : cases)
	{
		std::vector<CBaseEntity *> named, ofClass;
		// Each match becomes the start of the next search. The start itself is left out, or the
		// loop would find the same entity for ever.
		for (CBaseEntity *e = gEntList.FindEntityNamed(nullptr, c.text); e; e = gEntList.FindEntityNamed(e, c.text))
			named.push_back(e);
		for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, c.text); e; e = gEntList.FindEntityOfClass(e, c.text))
			ofClass.push_back(e);
		EXPECT_EQ(named, c.named) << c.text;
		EXPECT_EQ(ofClass, c.ofClass) << c.text;
	}
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, nullptr), nullptr);
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, nullptr), nullptr);

	// Name first, else class, from the same start.
	EXPECT_EQ(gEntList.FindEntityNamedOrOfClass(nullptr, "relay"), relay);
	EXPECT_EQ(gEntList.FindEntityNamedOrOfClass(nullptr, "logic_relay"), relay);
	// No entity is named func_door, so the class search runs from the same start. It leaves out
	// door1 itself, and doorB is of class func_door_rotating, which leaves the unnamed door.
	EXPECT_EQ(gEntList.FindEntityNamedOrOfClass(door1, "func_door"), unnamed);
}

TEST_F(EntityListTest, NameSearchAsksTheFilter)
{
	CTestEntity *a = AddServerOnly("info_target", "mark");
	CTestEntity *b = AddServerOnly("info_target", "mark");
	struct CSkipFirst : IEntityFindFilter
	{
		CBaseEntity *skip;
		int asked = 0;
		bool AcceptMark(CBaseEntity *candidate) override
		{
			++asked;
			return candidate != skip;
		}
	} filter;
	// Has to be set before the search, since skip has no initial value.
	filter.skip = a;
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "mark", nullptr, nullptr, nullptr, &filter), b);
	// Both entities carry the name, so the filter is asked twice: a refusal moves the search on to
	// the next match and does not end it.
	EXPECT_EQ(filter.asked, 2);
}

TEST_F(EntityListTest, TargetAndModelSearches)
{
	CTestEntity *a = AddNetworked(1, "trigger");
	CTestEntity *b = AddServerOnly("logic");
	CTestEntity *c = AddNetworked(2, "prop");
	a->m_target = "Gate";
	b->m_target = "gate";
	b->m_ModelName = "models/box.mdl";  // no edict: never found by model
	c->m_ModelName = "models/BOX.mdl";
	a->m_ModelName = "";

	EXPECT_EQ(gEntList.FindEntityByTarget(nullptr, "GATE"), a);
	EXPECT_EQ(gEntList.FindEntityByTarget(a, "gate"), b);
	EXPECT_EQ(gEntList.FindEntityByTarget(b, "gate"), nullptr);
	// The star is no wildcard here; targets are compared as whole strings, ignoring case.
	EXPECT_EQ(gEntList.FindEntityByTarget(nullptr, "gate*"), nullptr);
	EXPECT_EQ(gEntList.FindEntityByModel(nullptr, "models/box.mdl"), c);
	// a has an empty model name, and still empty search text does not match it.
	EXPECT_EQ(gEntList.FindEntityByModel(nullptr, ""), nullptr);
}

TEST_F(EntityListTest, SpecialNames)
{
	CTestEntity *world = AddNetworked(0, "worldspawn");
	CTestEntity *player = AddNetworked(1, "player", "bob");
	player->m_bPlayer = true;
	CTestEntity *act = AddServerOnly("a");
	CTestEntity *cal = AddServerOnly("c");
	CTestEntity *self = AddNetworked(20, "npc");

	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!player"), player);
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!PLAYER"), player);
	// The start stands for a match already found. A special name has a single answer, so going on
	// must give null, or a loop over the matches would never end.
	EXPECT_EQ(gEntList.FindEntityNamed(world, "!player"), nullptr);  // with a start: nothing
	// The arguments after the name are the searching entity, the activator and the caller, in that
	// order.
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!activator", self, act, cal), act);
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!caller", self, act, cal), cal);
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!self", self, act, cal), self);
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!self"), nullptr);

	// "!pvsplayer": the check client seen from the searching entity, else the
	// activator; without either, the first player. The engine's visibility
	// answers whether the viewer's eye lies in the check client's set.
	m_Engine.m_bOriginVisible = true;
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!pvsplayer", self, world), player);
	EXPECT_EQ(m_Engine.m_LastOriginTested, self->GetEyePoint());
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!pvsplayer", nullptr, world), player);
	EXPECT_EQ(m_Engine.m_LastOriginTested, world->GetEyePoint());
	m_Engine.m_bOriginVisible = false;
	// The viewer is known but the player is out of its sight, so the answer is null and not simply
	// the first player.
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!pvsplayer", self), nullptr);
	// With no viewer there is nothing to test visibility from, so the player is found although the
	// engine would answer no.
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!pvsplayer"), player);

	// "!picker": what the first player aims at.
	static CBaseEntity *s_aimer;
	s_aimer = nullptr;
	// Records who was passed as the aiming entity and finds nothing, so the search gives null as
	// well. TearDown puts the original service back.
	g_EntityListServices.m_pfnFindEntityUnderAim = [](CBaseEntity *p) {
		s_aimer = p;
		return static_cast<CBaseEntity *>(nullptr);
	};
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!picker"), nullptr);
	EXPECT_EQ(s_aimer, player);

	CSpewCapture spew;
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!nobody"), nullptr);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Invalid entity search name !nobody\n");
}

TEST_F(EntityListTest, PlayerNameNeedsALivePlayerSlot)
{
	// No entity in slot 1, then one beyond the maximum clients, then a free edict.
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!player"), nullptr);
	CTestEntity *p = AddNetworked(1, "player");
	// The player stays in slot 1 throughout. With no clients allowed that slot is out of range;
	// with a maximum of 1 it is the last valid one.
	m_Engine.Globals().m_nMaxClients = 0;
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!player"), nullptr);
	m_Engine.Globals().m_nMaxClients = 1;
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!player"), p);
	// The entity is still attached to the edict, but the free flag alone is enough to hide it from
	// the search.
	p->GetEdict()->m_fStateFlags |= FL_EDICT_FREE;
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "!player"), nullptr);
}

TEST_F(EntityListTest, NearSearchesUseStrictRadiusAndNeedAnEdict)
{
	CTestEntity *far = AddNetworked(1, "item", "it");
	CTestEntity *edge = AddNetworked(2, "item", "it");
	CTestEntity *loose = AddServerOnly("item", "it");
	CTestEntity *nearOne = AddNetworked(3, "item", "it");
	Place(far, Vector(500, 0, 0));
	Place(edge, Vector(100, 0, 0));
	Place(loose, Vector(1, 0, 0));
	Place(nearOne, Vector(0, 99, 0));
	Vector origin(0, 0, 0);

	// far at 500 is too distant and edge lies exactly on the radius. loose is only 1 away but has
	// no edict, so nearOne at 99 is the first match.
	EXPECT_EQ(gEntList.FindEntityOfClassNear(nullptr, "item", origin, 100), nearOne);  // 100 is not within 100
	EXPECT_EQ(gEntList.FindEntityNamedNear(nullptr, "it", origin, 100), nearOne);
	// edge at 100 is now within 101. It is returned although nearOne is closer, because these
	// searches give the next match in list order and not the nearest one.
	EXPECT_EQ(gEntList.FindEntityNear(nullptr, "item", origin, 101), edge);
	// The same function accepts a name as well: "it" is what the entities are called, "item" is
	// their class.
	EXPECT_EQ(gEntList.FindEntityNear(nullptr, "it", origin, 101), edge);
	// Radius 0: the plain searches, no edict needed.
	EXPECT_EQ(gEntList.FindEntityOfClassNear(edge, "item", origin, 0), loose);
	// loose was added before nearOne, so it comes next after edge even though nearOne has the
	// lower index.
	EXPECT_EQ(gEntList.FindEntityNamedNear(edge, "it", origin, 0), loose);
}

TEST_F(EntityListTest, NearestSearches)
{
	CTestEntity *a = AddNetworked(1, "spot", "s");
	CTestEntity *b = AddNetworked(2, "spot", "s");
	CTestEntity *c = AddServerOnly("spot", "s");  // no edict: never the nearest
	CTestEntity *d = AddNetworked(3, "spot", "t");
	Place(a, Vector(30000, 30000, 0));  // squared distance 1.8e9: inside the radius-0 limit
	Place(b, Vector(30000, 30000, 0));  // a tie: the earlier entity stays
	Place(c, Vector(0, 0, 0));
	Place(d, Vector(0, 0, 10));
	Vector origin(0, 0, 0);

	// d is 10 units away, a and b about 42426. c stands on the origin itself but does not count.
	EXPECT_EQ(gEntList.FindNearestOfClass("spot", origin, 0), d);
	EXPECT_EQ(gEntList.FindNearestNamed("s", origin, 0), a);
	EXPECT_EQ(gEntList.FindNearestNamed("s", origin, 1000), nullptr);
	EXPECT_EQ(gEntList.FindNearestOfClass("spot", origin, 10), nullptr);  // 10 is not below 10
	// "t" is matched as the name of d, while "spot" is nobody's name and is matched as a class.
	EXPECT_EQ(gEntList.FindNearest("t", origin, 0), d);
	EXPECT_EQ(gEntList.FindNearest("spot", origin, 0), d);

	// Radius 0 finds nothing at or beyond 3221225472 squared units.
	Place(a, Vector(40200, 40200, 0));  // 3.232e9
	Place(b, Vector(40200, 40200, 0));
	Place(d, Vector(40000, 40000, 0));  // 3.2e9
	// The limit is a distance of about 56756 units. d at about 56569 is still inside it, a and b
	// at about 56851 are not.
	EXPECT_EQ(gEntList.FindNearestOfClass("spot", origin, 0), d);
	Place(d, Vector(40200, 40200, 0));
	EXPECT_EQ(gEntList.FindNearestOfClass("spot", origin, 0), nullptr);
}

TEST_F(EntityListTest, FacingSearches)
{
	CTestEntity *world = AddNetworked(0, "worldspawn");
	CTestEntity *sound = AddNetworked(1, "soundent");
	CTestEntity *ahead = AddNetworked(2, "target");
	CTestEntity *aside = AddNetworked(3, "target");
	CTestEntity *loose = AddServerOnly("target");
	// The facing searches pass over entities whose collision radius is zero, so each one needs a
	// box with some size.
	for (CTestEntity *e : {world, sound, ahead, aside, loose})
		e->CollisionProp()->SetCollisionBox(Vector(-1, -1, -1), Vector(1, 1, 1));
	Place(world, Vector(100, 0, 0));
	Place(sound, Vector(100, 0, 0));
	Place(ahead, Vector(100, 10, 0));
	Place(aside, Vector(0, 100, 0));
	Place(loose, Vector(100, 0, 0));
	Vector facing(1, 0, 0);

	// ahead lies at a cosine of 100 / sqrt(10100), about 0.995, and aside at 0. world, sound and
	// loose are straight ahead at 1 but are passed over, so ahead wins.
	EXPECT_EQ(gEntList.FindNearestFacing(Vector(0, 0, 0), facing, 0.5f), ahead);
	// The threshold is now above the 0.995 of ahead, so nothing qualifies.
	EXPECT_EQ(gEntList.FindNearestFacing(Vector(0, 0, 0), facing, 0.999f), nullptr);
	// Of a class: entities without an edict count; a zero collision radius does not.
	EXPECT_EQ(gEntList.FindNearestFacingOfClass(Vector(0, 0, 0), facing, 0.5f, "target"), loose);
	loose->CollisionProp()->SetCollisionBox(Vector(0, 0, 0), Vector(0, 0, 0));
	EXPECT_EQ(gEntList.FindNearestFacingOfClass(Vector(0, 0, 0), facing, 0.5f, "target"), ahead);
	// The world is not found even when asked for by class, although it has a box and lies straight
	// ahead.
	EXPECT_EQ(gEntList.FindNearestFacingOfClass(Vector(0, 0, 0), facing, 0.5f, "worldspawn"), nullptr);
}

TEST_F(EntityListTest, SphereSearchTestsTheBoxInTheEntitysOwnSpace)
{
	CTestEntity *beam = AddNetworked(1, "beam");
	CTestEntity *loose = AddServerOnly("beam");
	// A long box along x that turns with the entity.
	beam->CollisionProp()->SetSolidKind(SOLID_OBB);
	beam->CollisionProp()->SetCollisionBox(Vector(-100, -5, -5), Vector(100, 5, 5));
	loose->CollisionProp()->SetCollisionBox(Vector(-100, -5, -5), Vector(100, 5, 5));
	Place(beam, Vector(0, 0, 0));
	Place(loose, Vector(0, 0, 0));

	EXPECT_EQ(gEntList.FindEntityInSphere(nullptr, Vector(90, 0, 0), 1), beam);
	EXPECT_EQ(gEntList.FindEntityInSphere(nullptr, Vector(0, 90, 0), 1), nullptr);
	// The side of the box is at y = 5, which is 85 from the centre of the sphere. A radius of 85.1
	// just reaches it.
	EXPECT_EQ(gEntList.FindEntityInSphere(nullptr, Vector(0, 90, 0), 85.1f), beam);

	// Turned by 90 degrees of yaw the box lies along y.
	beam->m_angRotation = QAngle(0, 90, 0);
	// The angles were written directly, so the cached transform must be marked out of date, or the
	// box would still lie along x.
	beam->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);
	EXPECT_EQ(gEntList.FindEntityInSphere(nullptr, Vector(0, 90, 0), 1), beam);
	// loose was not turned and its box still covers this point, so the null also shows that loose
	// is passed over.
	EXPECT_EQ(gEntList.FindEntityInSphere(nullptr, Vector(90, 0, 0), 1), nullptr);
}

TEST_F(EntityListTest, SearchAfterAnEntityOutsideTheListFindsNothing)
{
	// Puts a matching entity in the list, so that the null results below cannot come from an empty
	// list.
	AddServerOnly("thing", "thing");
	std::unique_ptr<CTestEntity> loose(new CTestEntity());
	loose->m_iClassname = "thing";
	// A start that is not in the list ends the search. It is not treated like a null start, which
	// would begin at the first entity and find the listed one.
	EXPECT_EQ(gEntList.FindEntityOfClass(loose.get(), "thing"), nullptr);
	EXPECT_EQ(gEntList.EntityAfter(loose.get()), nullptr);
}
} // namespace
