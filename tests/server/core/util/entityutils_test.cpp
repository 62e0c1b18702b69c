// Entity and player helpers: lookups by slot, index, name and user id, the
// command owner, ping and loss, and the simulation clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ivphysics.h"
#include "entitytest.h"
#include "memoryfilesystem.h"
#include "nullphysicsenvironment.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "testworld.h"
#include "tier1/appsystems.h"
#include "server/core/serverframe.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

// Tests run with three client slots and a 0.015 s tick. The edicts, globals and net info live in
// m_Engine, and entities are made through m_Context. TearDown has to put back what a test changes
// outside those two, since that state belongs to the whole program.
class EntityUtilsTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 3;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	}
	void TearDown() override
	{
		// The command source and the console variable outlive the fixture, so a value left behind
		// would change later tests. -1 means no client, which the owner check treats as the server
		// console.
		g_ServerGameClients.SetCommandSourceClient(-1);
		sv_alternateticks.SetIntValue(0);
		EntityTest::TearDown();
	}
	// The slot is reserved before Make, because the next entity made takes the reserved edict. In
	// the other order the player would land on some other index and the lookups by slot would miss
	// it.
	CBasePlayer *Player(int slot, const char *name)
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetPlayerName(name);
		return player;
	}
};

TEST_F(EntityUtilsTest, PlayersAndEntitiesByIndex)
{
	CBasePlayer *alice = Player(1, "alice");
	CBaseEntity *door = Make("func_door");
	// With three client slots the valid player indexes are 1 to 3, so these values sit just
	// outside the range on both sides, plus a negative one.
	for (int index : {0, -1, 4})
		EXPECT_EQ(UTIL_PlayerAtIndex(index), nullptr) << index;
	EXPECT_EQ(UTIL_PlayerAtIndex(1), alice);
	// Slot 3 is inside the range but nobody occupies it, so null here comes from the empty slot
	// and not from the range check.
	EXPECT_EQ(UTIL_PlayerAtIndex(3), nullptr);
	EXPECT_EQ(UTIL_EntityAtIndex(door->EntityIndex()), door);
	// Index 0 gives no entity here, and a null entity gives index 0 below, so the two helpers
	// agree on 0 as "nothing".
	EXPECT_EQ(UTIL_EntityAtIndex(0), nullptr);
	EXPECT_EQ(UTIL_EntityIndexOf(door), door->EntityIndex());
	EXPECT_EQ(UTIL_EntityIndexOf(nullptr), 0);
}

TEST_F(EntityUtilsTest, PlayersByNameAndUserId)
{
	// The disconnected player has the same name apart from case and sits in the lower slot. A
	// search that did not check the connection would return it before reaching slot 2.
	CBasePlayer *gone = Player(1, "Alice");
	gone->SetConnectionState(PlayerDisconnected);
	CBasePlayer *alice = Player(2, "ALICE");
	m_Engine.SetUserId(1, 7);
	m_Engine.SetUserId(2, 9);
	// The stored name is "ALICE", so this match also shows that case is ignored.
	EXPECT_EQ(UTIL_PlayerByName("alice"), alice);
	EXPECT_EQ(UTIL_PlayerByName(""), nullptr);
	EXPECT_EQ(UTIL_PlayerByName(nullptr), nullptr);
	EXPECT_EQ(UTIL_PlayerByName("bob"), nullptr);
	EXPECT_EQ(UTIL_PlayerByUserId(9), alice);
	EXPECT_EQ(UTIL_PlayerByUserId(7), nullptr) << "disconnected";
	EXPECT_EQ(UTIL_PlayerByUserId(3), nullptr);
}

TEST_F(EntityUtilsTest, CommandsFromTheServerOwner)
{
	EXPECT_TRUE(UTIL_CommandFromServerOwner());  // the server console
	g_ServerGameClients.SetCommandSourceClient(0);  // client 1
	EXPECT_TRUE(UTIL_CommandFromServerOwner());
	// The source is still client 1. Only the dedicated flag changes, so that client counts as the
	// owner on a listen server and not on a dedicated one.
	m_Engine.SetDedicated(true);
	EXPECT_FALSE(UTIL_CommandFromServerOwner());
	m_Engine.SetDedicated(false);
	g_ServerGameClients.SetCommandSourceClient(1);  // client 2
	EXPECT_FALSE(UTIL_CommandFromServerOwner());
}

TEST_F(EntityUtilsTest, PingAndLossComeFromTheChannel)
{
	Player(1, "alice");
	CBasePlayer *bot = Player(2, "bot");
	bot->m_fFlags |= FL_FAKECLIENT;
	// First row: 0.6 - 0.515 - 0.0075 = 0.0775 s, cut to 77 ms. Second row: 0.1 - 0.5225 is
	// negative, so the ping is raised to 5. Third row: 2.4775 s is cut to 1000 ms, and a loss of
	// 2.0, or 200 percent, to 100.
	struct Case
	{
		float latency, loss;
		int ping, lossPercent;
	};
	// cl_cmdrate 0 counts as 1: ping = latency - (0.5 + 0.015) - 0.0075.
	const Case cases[] = {
		{0.6f, 0.25f, 77, 25},
		{0.1f, 0.0f, 5, 0},     // below 5 ms
		{3.0f, 2.0f, 1000, 100},  // clamped
	};
	for (const Case &c : cases)
	{
		m_Engine.SetNetInfo(1, c.latency, c.loss);
		// Neither output can properly be -1, so an output the helper failed to write would show up
		// in the checks.
		int ping = -1, loss = -1;
		UTIL_PlayerPingAndLoss(1, ping, loss);
		EXPECT_EQ(ping, c.ping) << c.latency;
		EXPECT_EQ(loss, c.lossPercent) << c.loss;
	}
	// The bot gets the same latency that gives a person 77 ms, so the 0 below comes from
	// FL_FAKECLIENT and not from the channel's figures.
	m_Engine.SetNetInfo(2, 0.6f, 0.5f);
	int ping = -1, loss = -1;
	UTIL_PlayerPingAndLoss(2, ping, loss);
	EXPECT_EQ(ping, 0) << "a bot";
	EXPECT_EQ(loss, 0);
	UTIL_PlayerPingAndLoss(3, ping, loss);
	EXPECT_EQ(ping, 0) << "no player";
	m_Engine.SetNetInfo(1, -1.0f, 0.0f);
	UTIL_PlayerPingAndLoss(1, ping, loss);
	EXPECT_EQ(ping, 0) << "no channel";
}

TEST_F(EntityUtilsTest, SimulationClock)
{
	m_Engine.Globals().m_flCurTime = 12.5f;
	EXPECT_EQ(UTIL_CurrentTime(), 12.5f);
	EXPECT_EQ(UTIL_SimulationInterval(), 0.015f);
	// One client together with sv_alternateticks doubles the interval: 2 * 0.015 = 0.03. The
	// fixture's three slots are replaced for this case.
	m_Engine.Globals().m_nMaxClients = 1;
	sv_alternateticks.SetIntValue(1);
	EXPECT_EQ(UTIL_SimulationInterval(), 0.03f);
}

// ---------------------------------------------------------------------------
// Creation, precache, removal and placement helpers.

namespace
{
// Kept outside the class because UTIL_PrecacheOther deletes the instance it makes, which leaves no
// object to ask afterwards.
int g_nPrecaches = 0;
// Names in the order of activation. It is shared by all instances, so a test clears it before it
// relies on the contents.
std::vector<std::string> g_Activated;

// Counts its precaches; keeps the keys it is given and its activation.
class CPrecacheCounter : public CBaseEntity
{
public:
	void PrecacheAssets() override { ++g_nPrecaches; }
	// Records the pair first, then passes it to the base class. The base call is needed because
	// the tests read the name back with GetEntityName after a targetname key.
	bool ApplyKeyValue(const char *key, const char *value) override
	{
		m_Keys.push_back(std::string(key) + "=" + value);
		return CBaseEntity::ApplyKeyValue(key, value);
	}
	void ActivateOnLevelStart() override
	{
		g_Activated.push_back(GetEntityName());
		CBaseEntity::ActivateOnLevelStart();
	}
	int GetCapabilityFlags() override { return m_nCaps; }
	// As a master it counts as triggered exactly when there is an activator, so a test picks the
	// answer through the argument it passes.
	bool IsTriggeredBy(CBaseEntity *activator) override { return activator != nullptr; }
	std::vector<std::string> m_Keys;
	// Zero means the entity is not a master; a test sets FCAP_MASTER on the instance that should
	// be one.
	int m_nCaps = 0;
};
// The factory name lets the helpers create this class from text, both in UTIL_PrecacheOther and
// from a script's classname key.
REGISTER_ENTITY_FACTORY(test_precache_counter, CPrecacheCounter);

} // namespace

TEST_F(EntityUtilsTest, AClassIsPrecachedOncePerLevel)
{
	g_PrecacheOtherList.OnLevelLoadBeforeEntities();
	g_nPrecaches = 0;
	UTIL_PrecacheOther("test_precache_counter", "models/a.mdl");
	UTIL_PrecacheOther("test_precache_counter");
	EXPECT_EQ(g_nPrecaches, 1);
	CSpewCapture spew;
	// Two calls give a single pair of messages in the expected text: a class that could not be
	// created is remembered too and is not tried again on the same level.
	UTIL_PrecacheOther("no_such_class");
	UTIL_PrecacheOther("no_such_class");
	EXPECT_EQ(spew.Text(), "Attempted to create unknown entity type no_such_class!\nNULL Ent in UTIL_PrecacheOther\n");

	g_PrecacheOtherList.OnLevelUnloadAfterEntities();
	// Unloading the level forgets the classes seen, so the same name is precached again and the
	// count goes from 1 to 2.
	UTIL_PrecacheOther("test_precache_counter");
	EXPECT_EQ(g_nPrecaches, 2);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0) << "the instances were deleted at once";
}

TEST_F(EntityUtilsTest, DecalsPrecachedLateAreReported)
{
	m_Engine.UnknownDecal("Missing");
	SetPrecacheAllowed(true);
	CSpewCapture spew;
	EXPECT_EQ(UTIL_PrecacheDecal("Blood"), 1);
	EXPECT_EQ(UTIL_PrecacheDecal("Missing"), -1);
	EXPECT_EQ(spew.Text(), "");
	// From here on a new decal is late. "Blood" keeps index 1 without a message because it is
	// already known, while "Scorch" is still given an index but is reported. It gets 2, so the
	// failed "Missing" used up no index.
	SetPrecacheAllowed(false);
	EXPECT_EQ(UTIL_PrecacheDecal("Blood"), 1);
	EXPECT_EQ(spew.Text(), "") << "already precached";
	EXPECT_EQ(UTIL_PrecacheDecal("Scorch"), 2);
	EXPECT_EQ(spew.Text(), "Late precache of Scorch\n");
}

TEST_F(EntityUtilsTest, ScriptsSpawnTheirEntityBlocks)
{
	CMemoryFileSystem files;
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	// The blocks cover four cases: an entity with nested connections, a block of another name that
	// is skipped, an entity without a classname that fails, and a plain entity after the failure,
	// which shows that loading goes on.
	files.AddFile("scripts/spawn.txt",
		"\"Spawn\"\n{\n"
		" \"entity\" { \"classname\" \"test_precache_counter\" \"targetname\" \"first\"\n"
		"   \"connections\" { \"OnUser1\" \"door,Open,,0,-1\" } }\n"
		" \"ignored\" { \"classname\" \"test_precache_counter\" }\n"
		" \"Entity\" { \"targetname\" \"nameless\" }\n"
		" \"entity\" { \"classname\" \"test_precache_counter\" \"targetname\" \"second\" }\n"
		"}\n",
		"MOD");

	CUtlVector<CBaseEntity *> entities;
	// This entity is in the list before the call, to show that the loader appends to the list and
	// does not activate what was already there.
	CPrecacheCounter *before = Make<CPrecacheCounter>("test_precache_counter", "before");
	entities.AddToTail(before);
	g_Activated.clear();
	CSpewCapture spew;
	EXPECT_TRUE(UTIL_LoadAndSpawnEntitiesFromScript(entities, "scripts/spawn.txt", "Spawn", true));
	// Key names are symbols that ignore case: the block is named "entity".
	EXPECT_TRUE(spew.Contains("UTIL_LoadAndSpawnEntitiesFromScript: Failed to spawn entity, type: 'entity'\n"));
	// Three are expected: "before", "first" and "second". The ignored block and the nameless one
	// add nothing, not even a null entry.
	ASSERT_EQ(entities.Count(), 3);
	// Starts at 1 because entry 0 came from Make. The two spawned by the script did not pass
	// through the context, so they are handed to it here.
	for (int i = 1; i < entities.Count(); ++i)
		m_Context.Track(entities[i]);
	CPrecacheCounter *first = static_cast<CPrecacheCounter *>(entities[1]);
	EXPECT_STREQ(first->GetEntityName(), "first");
	// The connections block is flattened: its output arrives as an ordinary key value, after the
	// keys that stand before it in the script.
	EXPECT_EQ(first->m_Keys, (std::vector<std::string>{"classname=test_precache_counter", "targetname=first",
								  "OnUser1=door,Open,,0,-1"}));
	// Only what the script spawned is activated.
	EXPECT_EQ(g_Activated, (std::vector<std::string>{"first", "second"}));

	EXPECT_FALSE(UTIL_LoadAndSpawnEntitiesFromScript(entities, "scripts/missing.txt", "Spawn", true));
	g_pFullFileSystem = saved;
}

TEST_F(EntityUtilsTest, RemovalWaitsWhileBlockedOrWhilePhysicsSimulates)
{
	CBaseEntity *entity = Make("prop_test");
	// The handle is taken while the entity exists, because the pointer must not be used once the
	// entity is freed. A lookup by handle can still be made then and gives null.
	const CBaseHandle handle = entity->GetEntityHandle();
	UTIL_DisableImmediateDelete();
	// While immediate deletion is disabled this call only marks the entity. The memory goes later,
	// in CleanupDeleteList.
	UTIL_DeleteEntityNow(entity);
	EXPECT_TRUE(entity->IsMarkedForDeletion());
	UTIL_EnableImmediateDelete();
	EXPECT_EQ(gEntList.LookupEntity(handle), entity) << "enabling again deletes nothing at once";
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.LookupEntity(handle), nullptr);

	CNullPhysicsEnvironment environment;
	IPhysicsEnvironment *saved = g_pPhysicsEnvironment;
	g_pPhysicsEnvironment = &environment;
	CBaseEntity *other = Make("prop_other");
	// With an environment that is simulating, removal is put in the collision events' queue and
	// the entity is not even marked yet.
	UTIL_RemoveEntity(other);
	EXPECT_FALSE(other->IsMarkedForDeletion());
	EXPECT_EQ(g_CollisionEvents.QueuedRemovalCount(), 1);
	UTIL_RemoveEntity(other);
	EXPECT_EQ(g_CollisionEvents.QueuedRemovalCount(), 1) << "queued once";
	environment.m_bSimulating = false;
	g_pPhysicsEnvironment = saved;
	// The step's end carries the removal out; the queue must not outlive
	// the entity into the next test.
	g_CollisionEvents.RemoveQueuedEntities();
	EXPECT_TRUE(other->IsMarkedForDeletion());
}

TEST_F(EntityUtilsTest, MastersPointingAndDefaults)
{
	CPrecacheCounter *master = Make<CPrecacheCounter>("test_precache_counter", "master");
	CPrecacheCounter *plain = Make<CPrecacheCounter>("test_precache_counter", "plain");
	master->m_nCaps = FCAP_MASTER;
	CBaseEntity *activator = Make("player_stand_in");
	CSpewCapture spew;
	// No master name means nothing holds the entity back, so the answer is true and no warning is
	// printed.
	EXPECT_TRUE(UTIL_IsMasterTriggered(nullptr, nullptr));
	EXPECT_TRUE(UTIL_IsMasterTriggered("master", activator));
	EXPECT_FALSE(UTIL_IsMasterTriggered("master", nullptr));
	EXPECT_EQ(spew.Text(), "");
	// An entity without FCAP_MASTER and a name that matches nothing are handled alike: the answer
	// is true, with one warning per call.
	EXPECT_TRUE(UTIL_IsMasterTriggered("plain", nullptr));
	EXPECT_TRUE(UTIL_IsMasterTriggered("nobody", nullptr));
	EXPECT_EQ(spew.Text(), "Master was null or not a master!\nMaster was null or not a master!\n");

	plain->SetAbsoluteOrigin(Vector(0, 0, 0));
	// The target lies straight along +y from the origin, which is a yaw of 90 degrees.
	master->SetAbsoluteOrigin(Vector(0, 10, 0));
	EXPECT_TRUE(UTIL_PointEntityAt(plain, master));
	EXPECT_NEAR(plain->GetLocalAngles().y, 90.0f, 1e-4f);
	EXPECT_FALSE(UTIL_PointEntityAt(plain, nullptr));

	// The text "0" counts as unset and is replaced. The second call finds a real value and leaves
	// it alone.
	string_t field = MakePooledString("0");
	UTIL_DefaultPooledString(field, "models/default.mdl");
	EXPECT_STREQ(field, "models/default.mdl");
	UTIL_DefaultPooledString(field, "models/other.mdl");
	EXPECT_STREQ(field, "models/default.mdl");
}

class EntityPlacementTest : public EntityUtilsTest
{
protected:
	// A floor whose top is at z = 0, and a pillar 64 units high that covers x 100 to 132 and y -16
	// to 16.
	CTestWorld m_World{"box -512 -512 -64 512 512 0\nbox 100 -16 0 132 16 64\n"};
};

TEST_F(EntityPlacementTest, SettlingOnTheFloorAndTheSolidCentre)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CBaseEntity *crate = Make("prop_crate");
	crate->CollisionProp()->SetSolidKind(SOLID_BBOX);
	// The box starts at z = 0, so the origin is at its base and a settled crate should have its
	// origin at floor height.
	crate->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	crate->SetAbsoluteOrigin(Vector(0, 0, 300));
	// The result tells three cases apart: 0 when no floor is in reach, 1 when the entity was
	// settled, -1 when it starts inside something solid. On 0 the origin and the ground entity
	// stay as they were.
	EXPECT_EQ(UTIL_SettleOnFloor(crate, MASK_SOLID_BASE), 0) << "300 units up: too far";
	EXPECT_EQ(crate->CurrentAbsOrigin(), Vector(0, 0, 300));
	EXPECT_EQ(crate->GroundEntity(), nullptr);
	crate->SetAbsoluteOrigin(Vector(0, 0, 200));
	EXPECT_EQ(UTIL_SettleOnFloor(crate, MASK_SOLID_BASE), 1);
	EXPECT_NEAR(crate->CurrentAbsOrigin().z, 0.0f, 0.1f);
	// The crate now spans x 108 to 124 and z 20 to 36, wholly inside the pillar.
	crate->SetAbsoluteOrigin(Vector(116, 0, 20));
	EXPECT_EQ(UTIL_SettleOnFloor(crate, MASK_SOLID_BASE), -1) << "inside the pillar";
	EXPECT_NE(UTIL_EntityCentreInSolid(crate), 0);

	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	// The test changes only the crate's parent between the two centre checks, so the different
	// answer comes from being attached to a player.
	AttachChild(player, crate);
	EXPECT_EQ(UTIL_EntityCentreInSolid(crate), 0) << "carried by a player";
}

TEST_F(EntityPlacementTest, GroundUnderABox)
{
	CBaseEntity *box = Make("prop_box");
	box->CollisionProp()->SetSolidKind(SOLID_BBOX);
	box->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	box->SetAbsoluteOrigin(Vector(-100, 0, 0));
	// The last argument is how far below the box ground may lie. At 0 and 10 units up the floor is
	// within 18, at 40 it is not. The box stands at x = -100, well away from the pillar.
	EXPECT_TRUE(UTIL_CheckGroundUnderBox(box, nullptr, 18.0f));
	box->SetAbsoluteOrigin(Vector(-100, 0, 40));
	EXPECT_FALSE(UTIL_CheckGroundUnderBox(box, nullptr, 18.0f)) << "in the air";
	box->SetAbsoluteOrigin(Vector(-100, 0, 10));
	EXPECT_TRUE(UTIL_CheckGroundUnderBox(box, nullptr, 18.0f)) << "within a step of the floor";
}
