/*
 * Exercises an entity's life from creation by class name through spawning, hiding, fading and
 * removal, then the precaching of models and sounds. Entities come from factories registered here,
 * so they sit in the global entity list, and a removed one stays readable until the delete list is
 * cleaned. Think functions are called by hand while the clock stands at 10.0, so an expected think
 * time is 10 plus the delay. The fixture opens precaching before a test and afterwards empties the
 * list and the global states, which the tests share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// Process-wide counts of probe destructors now running and of the deepest nesting seen. A test
// that reads the maximum has to zero it first, because earlier deletions leave their mark.
int g_nDestructorDepth = 0;
int g_nDeepestDestructor = 0;

// A networked entity that records its spawns and can play a player.
class CConstructProbe : public CBaseEntity
{
public:
	// Acts out a destructor with side effects: it deletes a second entity and then resolves a
	// third one's handle, so tests can see how deletion copes with being re-entered.
	~CConstructProbe() override
	{
		// Raised before the nested delete, so that a second probe destroyed inside that call would
		// record a depth of 2.
		g_nDestructorDepth++;
		if (g_nDestructorDepth > g_nDeepestDestructor)
			g_nDeepestDestructor = g_nDestructorDepth;
		UTIL_DeleteEntityNow(m_hDeleteWithMe.Get());
		// The result is dropped on purpose: resolving a handle here is what triggers the report,
		// and doing it after the nested delete shows whether reporting is still on.
		m_hResolveLast.Get();
		g_nDestructorDepth--;
	}
	// Does not call the base class, so a spawn leaves only the count and, if asked for, a removal
	// from inside the spawn itself.
	void SpawnEntity() override
	{
		m_nSpawns++;
		if (m_bRemoveOnSpawn)
			UTIL_RemoveEntity(this);
	}
	bool IsPlayerClass() const override { return m_bPlayer; }
	bool MayFadeOut() override { return m_bMayFade; }
	// Hands out a reference to the member, so a test can turn the view by assigning m_angEyes
	// between calls.
	const QAngle &GetEyeOrientation() override { return m_angEyes; }

	int m_nSpawns = 0;
	bool m_bRemoveOnSpawn = false;
	bool m_bPlayer = false;
	bool m_bMayFade = true;
	QAngle m_angEyes;
	CHandle<CBaseEntity> m_hDeleteWithMe;
	CHandle<CBaseEntity> m_hResolveLast;
};

class CConstructServerOnly : public CBaseEntity
{
public:
	// Passing true makes the entity server-only: it takes a place in the entity list but no engine
	// edict, so the two kinds run out separately.
	CConstructServerOnly() : CBaseEntity(true) {}
};

REGISTER_ENTITY_FACTORY(construct_probe, CConstructProbe);
REGISTER_ENTITY_FACTORY(construct_server_only, CConstructServerOnly);

// Counts what the list's listeners hear.
class CCountingListener : public IEntityListener
{
public:
	// Creation and spawning are counted apart because an entity can be listed and placed without
	// having been spawned.
	void OnEntityCreated(CBaseEntity *entity) override { m_nCreated++; }
	void OnEntitySpawned(CBaseEntity *entity) override { m_nSpawned++; }
	int m_nCreated = 0;
	int m_nSpawned = 0;
};

class ConstructTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The think times expected below build on this value: a delay of 2 seconds is checked as
		// TimeToTick(12.0f).
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		m_Engine.Globals().m_pszMapName = "testmap";
		// Precaching starts open; tests of late precaching close it themselves.
		SetPrecacheAllowed(true);
	}

	void TearDown() override
	{
		SetPrecacheAllowed(false);
		// Entities go before the global states are reset, since removing an entity with a global
		// name writes to those states. The leftover check comes last, when both are gone.
		m_Context.RemoveListedEntities();
		GlobalState_Reset();
		ExpectNoLeftovers();
	}

	CConstructProbe *Probe(int edictIndex = -1)
	{
		// The cast holds because this class name is registered for CConstructProbe. A failed
		// creation stays null through it, which lets callers loop until creation fails.
		return static_cast<CConstructProbe *>(CreateEntityByName("construct_probe", edictIndex));
	}
};
} // namespace

// ---------------------------------------------------------------------------
// Creation

TEST_F(ConstructTest, CreationByClassnameTakesAGivenEdictAndGivesBackOneNoEntityTook)
{
	CConstructProbe *probe = Probe(40);
	ASSERT_NE(probe, nullptr);
	EXPECT_EQ(probe->EntityIndex(), 40);
	EXPECT_STREQ(probe->GetClassname(), "construct_probe");

	CSpewCapture spew;
	EXPECT_EQ(CreateEntityByName("no_such_class", 41), nullptr);
	// The edict was asked for by number, so a failed creation has to hand it back or that slot
	// would be lost.
	EXPECT_TRUE(m_Engine.Edict(41)->IsFree());
	EXPECT_EQ(CreateEntityByName(nullptr, -1), nullptr);

	// The edict of a live entity cannot be created again: fatal.
	EXPECT_FATAL_ERROR(CreateEntityByName("construct_probe", 40),
		"CreateEntityByName( construct_probe, 40 ) - CreateEdict failed.");
}

TEST_F(ConstructTest, AnEntityWithoutAPlaceInTheListIsRefused)
{
	// Server-only entries run out after 2047 entities: the next one is
	// refused, not fatal, and its memory goes back.
	for (int i = 0; i < MAX_EDICTS - 1; i++)
		ASSERT_NE(CreateEntityByName("construct_server_only"), nullptr) << i;
	// Taken with the list full: the refused entity's memory must bring the count back to exactly
	// this number.
	const int blocks = m_Engine.LiveEntityBlocks();
	{
		CSpewCapture spew;
		EXPECT_EQ(CreateEntityByName("construct_server_only"), nullptr);
		EXPECT_TRUE(spew.Contains("CBaseEntityList::AddNonNetworkableEntity: no free slots!"));
	}
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), blocks);

	// Networked entities run out with the engine's edicts.
	int made = 0;
	// Creation returns null once no edict is left, which ends the loop. The server-only entities
	// made above are still alive and use up none of these places.
	while (Probe())
		made++;
	EXPECT_EQ(made, MAX_EDICTS - 1);  // every edict but the world's
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), blocks + made);
}

TEST_F(ConstructTest, CreateAtAPlaceSetsPlaceOwnerAndTellsTheListeners)
{
	CCountingListener listener;
	gEntList.AddEntityListener(&listener);
	CConstructProbe *owner = Probe();
	// Creating the owner was heard too, so the count restarts here and covers only the next
	// entity.
	listener.m_nCreated = 0;

	CBaseEntity *unspawned =
		CBaseEntity::CreateUnspawned("construct_probe", Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 90.0f, 0.0f), owner);
	ASSERT_NE(unspawned, nullptr);
	EXPECT_EQ(unspawned->GetLocalOrigin(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(unspawned->GetLocalAngles(), QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_EQ(unspawned->m_flSimulationTime, 10.0f);
	EXPECT_EQ(unspawned->OwnerEntity(), owner);
	// An unspawned entity is fully placed and owned, but its SpawnEntity has not run; that is left
	// to the caller.
	EXPECT_EQ(static_cast<CConstructProbe *>(unspawned)->m_nSpawns, 0);
	EXPECT_EQ(listener.m_nCreated, 2);  // once when listed, once when placed
	EXPECT_EQ(listener.m_nSpawned, 0);

	CBaseEntity *spawned = CBaseEntity::CreateSpawned("construct_probe", Vector(0, 0, 0), QAngle(0, 0, 0));
	ASSERT_NE(spawned, nullptr);
	// Unlike the call above, this one also runs the spawn, once, and the listeners hear of it.
	EXPECT_EQ(static_cast<CConstructProbe *>(spawned)->m_nSpawns, 1);
	EXPECT_EQ(listener.m_nSpawned, 1);

	CSpewCapture spew;
	EXPECT_EQ(CBaseEntity::CreateSpawned("no_such_class", Vector(0, 0, 0), QAngle(0, 0, 0)), nullptr);
	// The listener lives on this function's stack, so it must leave the list before the function
	// returns; teardown still works on that list.
	gEntList.RemoveEntityListener(&listener);
}

TEST_F(ConstructTest, SpawningAppliesTheGlobalStateOfTheGlobalName)
{
	struct Case
	{
		const char *stateMap;   // null: no state yet
		GLOBALESTATE state;
		int result;
		bool dormant;
		bool removed;
	};
	// A state from the same map lets the entity spawn normally, even when it is off, and the map
	// name is compared without regard to case. A state from another map makes the entity dormant
	// but still returns 0. Only the dead state removes it and returns -1.
	const Case cases[] = {
		{nullptr, GLOBAL_OFF, 0, false, false},
		{"testmap", GLOBAL_ON, 0, false, false},
		{"TESTMAP", GLOBAL_OFF, 0, false, false},
		{"othermap", GLOBAL_ON, 0, true, false},
		{"testmap", GLOBAL_DEAD, -1, false, true},
	};
	for (const Case &c : cases)
	{
		// Each case needs a clean table, or the state left by the case before would decide the
		// result.
		GlobalState_Reset();
		if (c.stateMap)
			GlobalState_Add("door_global", c.stateMap, c.state);
		CConstructProbe *probe = Probe();
		// The global name has to be set before the spawn, because the spawn is what looks it up.
		probe->m_iGlobalname = MakePooledString("door_global");
		EXPECT_EQ(RunEntitySpawn(probe), c.result) << c.stateMap;
		EXPECT_EQ(probe->IsDormant(), c.dormant) << c.stateMap;
		EXPECT_EQ(probe->IsMarkedForDeletion(), c.removed) << c.stateMap;
		const int index = GlobalState_IndexOf("door_global");
		ASSERT_GE(index, 0);
		// With no state on record the spawn adds one itself, switched on and tied to the current
		// map, so a later spawn under this name finds it.
		if (!c.stateMap)
		{
			EXPECT_EQ(GlobalState_StateAt(index), GLOBAL_ON);
			EXPECT_STREQ(GlobalState_MapAt(index), "testmap");
		}
		// Frees the probe that the dead case only marked.
		gEntList.CleanupDeleteList();
	}

	// This probe has no global name, so the -1 comes from the removal inside its own SpawnEntity.
	// A null entity gives 0, the same as a normal spawn.
	CConstructProbe *selfRemoving = Probe();
	selfRemoving->m_bRemoveOnSpawn = true;
	EXPECT_EQ(RunEntitySpawn(selfRemoving), -1);
	EXPECT_EQ(RunEntitySpawn(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Removal

TEST_F(ConstructTest, ImmediateDeletionAndItsBlock)
{
	CConstructProbe *probe = Probe();
	CHandle<CBaseEntity> handle(probe);
	// Counted before the delete to show that the memory goes back within the call and does not
	// wait for the delete list.
	const int blocks = m_Engine.LiveEntityBlocks();
	UTIL_DeleteEntityNow(probe);
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), blocks - 1);

	CConstructProbe *queued = Probe();
	handle = queued;
	UTIL_DisableImmediateDelete();
	UTIL_DisableImmediateDelete();
	// With immediate deletion off the call only queues the entity: it is marked, yet its handle
	// resolves until CleanupDeleteList runs.
	UTIL_DeleteEntityNow(queued);
	UTIL_EnableImmediateDelete();
	UTIL_DeleteEntityNow(queued);  // already marked: nothing
	UTIL_EnableImmediateDelete();
	EXPECT_EQ(handle.Get(), queued);
	EXPECT_TRUE(queued->IsMarkedForDeletion());
	gEntList.CleanupDeleteList();
	EXPECT_EQ(handle.Get(), nullptr);
	// A null entity is accepted; the probe's destructor relies on this when m_hDeleteWithMe is
	// empty.
	UTIL_DeleteEntityNow(nullptr);

	// An entity deleted "now" while the delete list is being emptied waits
	// for its turn in the same pass instead of dying inside another release.
	CConstructProbe *first = Probe();
	CConstructProbe *second = Probe();
	// Destroying the first probe asks for the second to be deleted while the list is being
	// emptied.
	first->m_hDeleteWithMe = second;
	handle = second;
	g_nDeepestDestructor = 0;
	// The probe's destructor resolves the other's handle: reported.
	CSpewCapture spew;
	UTIL_RemoveEntity(first);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(handle.Get(), nullptr);
	// A depth of 1 means the second destructor started after the first had finished; run inside
	// it, the value would be 2. The empty handle above shows that one cleanup call still released
	// both.
	EXPECT_EQ(g_nDeepestDestructor, 1);
	// Searching backwards from position 0 can match only at the start, so this is a prefix test
	// that leaves out the address printed after the name.
	EXPECT_EQ(spew.Text().rfind("Access of EHANDLE/CHandle for class construct_probe:", 0), 0u) << spew.Text();
}

TEST_F(ConstructTest, HandlesResolvedByDestructorsAreReportedUntilTheDeletionEnds)
{
	// The doomed entity's destructor resolves the handle of another entity
	// to delete it, and one more afterwards; the other's destructor resolves
	// that one too: all three are reported, the last one after the nested
	// deletion has ended.
	CConstructProbe *doomed = Probe();
	CConstructProbe *inner = Probe();
	CConstructProbe *watched = Probe();
	// Expected order: doomed resolves inner and deletes it, inner's destructor resolves watched,
	// then control returns to doomed, which resolves watched again.
	doomed->m_hDeleteWithMe = inner;
	doomed->m_hResolveLast = watched;
	inner->m_hResolveLast = watched;

	CSpewCapture spew;
	UTIL_DeleteEntityNow(doomed);
	// Only the address is printed and the entity is not read, so the text can be built for inner
	// although it is already deleted.
	const auto report = [](CBaseEntity *entity) {
		char text[96];
		snprintf(text, sizeof(text), "Access of EHANDLE/CHandle for class construct_probe:%p in destructor!\n",
			static_cast<void *>(entity));
		return std::string(text);
	};
	// The second report of watched matters most: the end of the nested deletion must not switch
	// reporting off for the outer one.
	EXPECT_EQ(spew.Text(), report(inner) + report(watched) + report(watched));

	// Once the deletion is over, nothing is reported.
	spew.Clear();
	EXPECT_EQ(CHandle<CBaseEntity>(watched).Get(), watched);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(ConstructTest, RemovingAParentRemovesItsChildrenWithOneMessage)
{
	CConstructProbe *parent = Probe();
	// Kept as handles because the cleanup frees the children; raw pointers would dangle in the
	// last checks.
	std::vector<CHandle<CBaseEntity>> children;
	for (int i = 0; i < 3; i++)
	{
		CConstructProbe *child = Probe();
		child->AttachToParent(parent, -1);
		children.emplace_back(child);
	}
	// Adds a second level, so the child removed with the parent has a child of its own and could
	// have caused a second message.
	Probe()->AttachToParent(static_cast<CBaseEntity *>(children[0]), -1);  // a grandchild

	CSpewCapture spew;
	UTIL_RemoveEntity(parent);
	EXPECT_EQ(spew.DevText(), "Warning: Deleting orphaned children of construct_probe\n");
	// Marked children still resolve through their handles here, which is why they can be
	// dereferenced before the cleanup.
	for (const CHandle<CBaseEntity> &child : children)
		EXPECT_TRUE(child->IsMarkedForDeletion());
	gEntList.CleanupDeleteList();
	for (const CHandle<CBaseEntity> &child : children)
		EXPECT_EQ(child.Get(), nullptr);
	// The grandchild has no handle in the list above; the empty entity list shows that it went as
	// well.
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
}

TEST_F(ConstructTest, RemovalMarksTheGlobalStateDeadAndTheEntity)
{
	GlobalState_Add("bridge", "testmap", GLOBAL_ON);
	CConstructProbe *probe = Probe();
	probe->m_iGlobalname = MakePooledString("bridge");
	probe->m_iName = MakePooledString("bridge01");
	// Given a real move type first, so that the change to MOVETYPE_NONE can be seen.
	probe->SetMoveKind(MOVETYPE_FLY, 0);
	UTIL_RemoveEntity(probe);
	EXPECT_EQ(GlobalState_StateAt(GlobalState_IndexOf("bridge")), GLOBAL_DEAD);
	EXPECT_TRUE(probe->m_fFlags & 0x04000000);
	EXPECT_EQ(probe->m_MoveType, MOVETYPE_NONE);
	// The name is dropped when the entity is marked, before the delete list is cleaned.
	EXPECT_EQ(probe->m_iName, nullptr);
}

TEST_F(ConstructTest, DormancyAndHiddenRemoval)
{
	CConstructProbe *probe = Probe();
	// A think function, a think time and a move type are set up so that dormancy has something to
	// clear.
	probe->SetThinkContext(&CBaseEntity::SUB_DoNothing, 0.0f, nullptr);
	probe->ScheduleThink(11.0f);
	probe->SetMoveKind(MOVETYPE_FLY, 0);
	probe->MakeDormant();
	EXPECT_TRUE(probe->IsDormant());
	EXPECT_EQ(probe->m_pfnThink, nullptr);
	// A next think tick of -1 means that no think is scheduled.
	EXPECT_EQ(probe->NextThinkTickOf(), -1);
	EXPECT_TRUE(probe->CollisionProp()->SolidFlagBits() & 0x4);
	EXPECT_EQ(probe->m_MoveType, MOVETYPE_NONE);
	EXPECT_TRUE(probe->m_fEffects & EF_NODRAW);

	CConstructProbe *hidden = Probe();
	hidden->HideAndScheduleRemoval();
	// Hiding takes effect at once, while the removal is left to a think 0.1 seconds later: 10.0 +
	// 0.1.
	EXPECT_EQ(hidden->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
	EXPECT_EQ(hidden->NextThinkTickOf(), TimeToTick(10.1f));
	EXPECT_TRUE(hidden->m_fEffects & EF_NODRAW);
	EXPECT_TRUE(hidden->CollisionProp()->SolidFlagBits() & 0x4);
}

// ---------------------------------------------------------------------------
// Fading and vanishing

TEST_F(ConstructTest, FadingStepsByFrameTimeAndRemovesAtZero)
{
	struct Case
	{
		float frameTime;
		int alphaAfterOneStep;
	};
	// Alpha starts at 255 and loses a step that grows with the frame time but is held between 1
	// and 25: 255 - 3 = 252, 255 - 25 = 230 and 255 - 1 = 254.
	const Case cases[] = {{0.015f, 252}, {0.5f, 230}, {0.001f, 254}};
	for (const Case &c : cases)
	{
		m_Engine.Globals().m_flFrameTime = c.frameTime;
		CConstructProbe *probe = Probe();
		// The first argument delays the first fade step, here to 10 + 2 = 12. The second decides
		// whether the solid flag checked below is set; with false it stays clear.
		probe->BeginFadeOut(2.0f, true);
		EXPECT_EQ(probe->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut));
		EXPECT_EQ(probe->NextThinkTickOf(), TimeToTick(12.0f));
		EXPECT_TRUE(probe->CollisionProp()->SolidFlagBits() & 0x4);
		probe->SUB_FadeOut();
		EXPECT_EQ(probe->m_nRenderMode, 2);
		EXPECT_EQ(probe->m_clrRender.a, c.alphaAfterOneStep) << c.frameTime;
		// The next step is due at the current time, so the fade goes on without a pause.
		EXPECT_EQ(probe->NextThinkTickOf(), TimeToTick(10.0f));
	}

	m_Engine.Globals().m_flFrameTime = 0.1f;  // 25 a step
	CConstructProbe *probe = Probe();
	probe->BeginFadeOut(0.0f, false);
	EXPECT_FALSE(probe->CollisionProp()->SolidFlagBits() & 0x4);
	int steps = 0;
	// The limit of 100 turns a fade that does not end into a failed check instead of a hang.
	while (!probe->IsMarkedForDeletion() && steps < 100)
	{
		probe->SUB_FadeOut();
		steps++;
	}
	// Ten steps of 25 leave 255 - 250 = 5. The eleventh takes the rest, stops at 0 instead of
	// going below, and marks the entity for deletion.
	EXPECT_EQ(steps, 11);
	EXPECT_EQ(probe->m_clrRender.a, 0);

	// Not allowed to fade yet: full alpha, asked again a second later.
	CConstructProbe *waiting = Probe();
	waiting->m_bMayFade = false;
	// Starts partly transparent to show that a refused fade puts the alpha back to 255 and does
	// not merely pause.
	waiting->SetRenderAlpha(40);
	waiting->SUB_FadeOut();
	EXPECT_EQ(waiting->m_clrRender.a, 255);
	EXPECT_EQ(waiting->NextThinkTickOf(), TimeToTick(11.0f));
}

TEST_F(ConstructTest, VanishingWaitsForPlayersNearOrLookingItsWay)
{
	m_Engine.Globals().m_nMaxClients = 1;
	// The player has to hold edict 1, the only client slot when the maximum is 1. It stays at the
	// origin, so each body's x is its distance.
	CConstructProbe *player = Probe(1);
	player->m_bPlayer = true;

	struct Case
	{
		float distance;  // along +x from the player
		float eyeYaw;    // 0 looks along +x
		bool stays;
	};
	const Case cases[] = {
		{200.0f, 180.0f, true},    // near: stays whatever the view
		{1000.0f, 0.0f, true},     // in view
		{1000.0f, 180.0f, false},  // behind the player
		{2000.0f, 0.0f, false},    // too far to matter
	};
	for (const Case &c : cases)
	{
		player->m_angEyes = QAngle(0.0f, c.eyeYaw, 0.0f);
		CConstructProbe *body = Probe();
		body->AssignLocalOrigin(Vector(c.distance, 0.0f, 0.0f));
		body->m_iHealth = 30;
		body->SetThinkContext(&CBaseEntity::SUB_Vanish, 0.0f, nullptr);
		body->SUB_Vanish();
		// Both outcomes think again after 0.1 seconds, so only the think function tells a body
		// that waits from one about to be removed.
		EXPECT_EQ(body->NextThinkTickOf(), TimeToTick(10.1f));
		if (c.stays)
		{
			EXPECT_EQ(body->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Vanish)) << c.distance;
			EXPECT_EQ(body->m_iHealth, 30);
		}
		else
		{
			EXPECT_EQ(body->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove)) << c.distance;
			// A body that is about to vanish loses its health at once, before the removal itself.
			EXPECT_EQ(body->m_iHealth, 0);
		}
	}
}

TEST_F(ConstructTest, WorldBounds)
{
	struct Case
	{
		Vector origin;
		Vector velocity;
		bool inside;
	};
	// Both limits are exclusive and hold for each direction: a coordinate of 16384 or a speed of
	// 2000 is already outside, while 16383.9 and 1999 are inside.
	const Case cases[] = {
		{Vector(16383.9f, 0, 0), Vector(0, 0, 0), true},
		{Vector(16384.0f, 0, 0), Vector(0, 0, 0), false},
		{Vector(0, 0, -16384.0f), Vector(0, 0, 0), false},
		{Vector(0, 0, 0), Vector(0, 1999.0f, 0), true},
		{Vector(0, 0, 0), Vector(0, -2000.0f, 0), false},
	};
	for (const Case &c : cases)
	{
		CConstructProbe *probe = Probe();
		probe->AssignLocalOrigin(c.origin);
		probe->AssignLocalVelocity(c.velocity);
		EXPECT_EQ(probe->InsideWorldBounds(), c.inside) << c.origin.x << " " << c.velocity.y;
	}
	CBaseEntity *serverOnly = CreateEntityByName("construct_server_only");
	// Far beyond the limit, yet counted as inside: the bounds are not applied to server-only
	// entities.
	serverOnly->AssignLocalOrigin(Vector(99999.0f, 0, 0));
	EXPECT_TRUE(serverOnly->InsideWorldBounds());
}

TEST_F(ConstructTest, MoveKindsSetThePerTickFlags)
{
	struct Case
	{
		int moveType;
		bool testStepSimulation;
		bool simulatedEveryTick;
		bool animatedEveryTick;
	};
	// Walking turns on both flags and flying only the simulation flag. For stepping, the
	// simulation flag follows g_bTestStepSimulation as it stands when the move kind is set.
	const Case cases[] = {
		{MOVETYPE_WALK, false, true, true},
		{MOVETYPE_STEP, false, false, false},
		{MOVETYPE_STEP, true, true, false},
		{MOVETYPE_FLY, false, true, false},
	};
	// The switch is a global that other tests see too, so its value is kept and put back after the
	// loop.
	const bool saved = g_bTestStepSimulation;
	for (const Case &c : cases)
	{
		g_bTestStepSimulation = c.testStepSimulation;
		CConstructProbe *probe = Probe();
		probe->SetMoveKind(c.moveType, 1);
		EXPECT_EQ(probe->m_MoveType, c.moveType);
		EXPECT_EQ(probe->m_MoveCollide, 1);
		EXPECT_EQ(probe->m_bSimulatedEveryTick, c.simulatedEveryTick) << c.moveType;
		EXPECT_EQ(probe->m_bAnimatedEveryTick, c.animatedEveryTick) << c.moveType;
		// The same type again changes only the collision mode.
		probe->m_bSimulatedEveryTick = !c.simulatedEveryTick;
		// The flag was turned to the wrong value just before; finding it still wrong afterwards
		// shows that the flags were not worked out again.
		probe->SetMoveKind(c.moveType, 2);
		EXPECT_EQ(probe->m_MoveCollide, 2);
		EXPECT_EQ(probe->m_bSimulatedEveryTick, !c.simulatedEveryTick);
	}
	g_bTestStepSimulation = saved;
}

TEST_F(ConstructTest, ShadowDistanceChangesAfterTheDelay)
{
	CConstructProbe *probe = Probe();
	probe->SetShadowCastDistance(0.0f, 1.0f);  // unchanged: nothing scheduled
	EXPECT_EQ(probe->FindThinkContext("ShadowCastDistThink"), -1);
	probe->SetShadowCastDistance(64.0f, 2.0f);
	// The new distance is only remembered for now; the field changes when the think context runs.
	EXPECT_EQ(probe->m_flShadowCastDistance, 0.0f);
	EXPECT_EQ(probe->NextThinkTickOf("ShadowCastDistThink"), TimeToTick(12.0f));
	probe->ShadowCastDistThink();
	EXPECT_EQ(probe->m_flShadowCastDistance, 64.0f);
	const int context = probe->FindThinkContext("ShadowCastDistThink");
	ASSERT_GE(context, 0);
	// The context keeps its place in the list after running and only its function is cleared, so
	// its index stays valid.
	EXPECT_EQ(probe->m_aThinkFunctions[context].m_pfnThink, nullptr);
}

// ---------------------------------------------------------------------------
// Precache

TEST_F(ConstructTest, ModelPrecacheWarnings)
{
	m_Engine.AddModel("models/crate.mdl", MODEL_TYPE_STUDIO);
	m_Engine.AddModel("models/noext", MODEL_TYPE_STUDIO);
	m_Engine.AddModel("models/odd.xyz", MODEL_TYPE_STUDIO);
	m_Engine.AddModel("sprites/glow.vmt", MODEL_TYPE_SPRITE);
	struct Case
	{
		const char *path;
		bool allowed;
		int expected;  // -1, or 0 for "any index"
		const char *text;
	};
	// The order matters, because the second sprite case relies on the first having precached it.
	// Only sprites/new.vmt warns because precaching is closed, and it still gets an index; the
	// three model warnings below it come with precaching open.
	const Case cases[] = {
		{nullptr, true, -1, "Attempting to precache model, but model name is NULL\n"},
		{"", true, -1, "Attempting to precache model, but model name is NULL\n"},
		{"sprites/glow.vmt", true, 0, ""},
		{"sprites/glow.vmt", false, 0, ""},  // already precached above: not late
		{"sprites/new.vmt", false, 0, "Late precache of sprites/new.vmt\n"},
		{"models/noext", true, 0, "Precache of models/noext ambigious (no extension specified)\n"},
		{"models/odd.xyz", true, 0, "Late precache of models/odd.xyz (file missing?)\n"},
		{"models/crate.mdl", true, 0,
			"Late precache of models/crate.mdl, need to rebuild modelsounds.cache using makexvcd.exe!!!\n"},
	};
	for (const Case &c : cases)
	{
		SetPrecacheAllowed(c.allowed);
		CSpewCapture spew;
		const int index = CBaseEntity::PrecacheModelFile(c.path);
		if (c.expected == -1)
			EXPECT_EQ(index, -1);
		else
			EXPECT_EQ(index, m_Engine.GetModelIndex(c.path)) << c.path;
		EXPECT_EQ(spew.Text(), c.text) << (c.path ? c.path : "(null)");
	}
}

TEST_F(ConstructTest, ScriptSoundPrecache)
{
	m_Engine.AddSoundScript("Door.Open", {"doors/open1.wav", "doors/open2.wav"});
	m_Engine.AddSoundScript("Door.Silent", {});

	// Missing names are reported once per process: a name of its own for
	// every run of this test.
	static int s_nRun = 0;
	const std::string missing = "music/Theme" + std::to_string(++s_nRun) + ".MP3";

	CSpewCapture spew;
	// Returns the entry's index in the order the scripts were added, 0 here and 1 for Door.Silent,
	// and precaches every wave of the entry. Names that are no script entry give -1.
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound("Door.Open"), 0);
	EXPECT_EQ(m_Engine.SoundPrecaches(), (std::vector<std::string>{"doors/open1.wav", "doors/open2.wav"}));
	// The same -1 as for a missing name, but the file is precached and nothing is printed, so the
	// return value alone does not tell a caller that it failed.
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound("ambient/Hum.WAV"), -1);  // a raw wave, any case
	EXPECT_TRUE(m_Engine.IsSoundPrecached("ambient/Hum.WAV"));
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound(missing.c_str()), -1);  // not a raw wave at precache
	EXPECT_FALSE(m_Engine.IsSoundPrecached(missing.c_str()));
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound("Door.Silent"), 1);
	EXPECT_EQ(spew.Text(),
		"PrecacheScriptSound '" + missing + "' failed, no such sound script entry\n"
		"CSoundEmitterSystem:  sounds.txt entry 'Door.Silent' has no waves listed under 'wave' or 'rndwave' key!!!\n");

	spew.Clear();
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound(missing.c_str()), -1);  // reported once only
	EXPECT_EQ(spew.Text(), "");
	SetPrecacheAllowed(false);
	// Success even with precaching closed: the call warns twice, once for bypassing the sound
	// scripts and once for being late, and still precaches.
	EXPECT_TRUE(CBaseEntity::PrecacheRawSound("fx/beep.wav"));
	EXPECT_EQ(spew.Text(), "Direct precache of fx/beep.wav\nLate precache of fx/beep.wav\n");
}

namespace
{
// Both members are plain string_t; the field types in the data map below are what make a restore
// treat one as a model and the other as a sound.
struct CRestoredAssets
{
	string_t m_iszModel;
	string_t m_iszSound;
	DECLARE_DATADESC_MAP()
};
} // namespace

BEGIN_SIMPLE_DATADESC(CRestoredAssets)
	DEFINE_FIELD(m_iszModel, FIELD_MODELNAME),
	DEFINE_FIELD(m_iszSound, FIELD_SOUNDNAME),
END_DATADESC()

TEST_F(ConstructTest, ARestorePrecachesModelAndSoundNamesWhenAsked)
{
	// The saved sound is a script name, so the entry must exist for the restore to reach the wave
	// file checked below.
	m_Engine.AddSoundScript("Crate.Break", {"physics/crate_break.wav"});
	CRestoredAssets source;
	source.m_iszModel = MakePooledString("models/crate.mdl");
	source.m_iszSound = MakePooledString("Crate.Break");
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(512);
	ASSERT_NE(buffer, nullptr);
	CSave(buffer).WriteAll(&source, CRestoredAssets::BuildDataDescMap());

	// False has to come first: what the second pass precaches stays precached in the engine and
	// would spoil the check for false.
	for (bool precache : {false, true})
	{
		// Rewinds the buffer so that both passes read the same saved bytes.
		buffer->SetPosition(0);
		CRestore restore(buffer);
		restore.PrecacheOnRestore(precache);
		// Starts zeroed, so the names found afterwards can only have come from the buffer.
		CRestoredAssets target = {};
		EXPECT_TRUE(restore.ReadAll(&target, CRestoredAssets::BuildDataDescMap()));
		EXPECT_STREQ(target.m_iszModel, "models/crate.mdl");
		EXPECT_EQ(m_Engine.IsModelPrecached("models/crate.mdl"), precache);
		EXPECT_EQ(m_Engine.IsSoundPrecached("physics/crate_break.wav"), precache);
	}
	FreeSaveRestoreBuffer(buffer);
}
