// Level changes under a rules double that is not a deathmatch: the name
// limits, the adjacent levels, the transition volumes and crossing flags,
// the committed change and the game's own rules, which never change level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/physics/physicscollision.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/triggers/changelevel.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "triggertest.h"

namespace
{
// Drives level changes against an engine double that records the requested maps instead of loading
// them. Landmarks, change triggers and entities with chosen capability flags are made by the
// fixture's helpers. Some tests ask the static questions directly: which maps are adjacent, and
// which entities would cross. Others activate a trigger and send it the input or a player, then
// read the engine's record, the probe's log and the captured console text. The last test swaps in
// real collision shapes to judge an entity by its form.
class ChangeLevelTest : public TriggerTest
{
protected:
	void SetUp() override
	{
		TriggerTest::SetUp();
		// The current map needs a known name, because a change trigger that leads back to it is
		// not an adjacent level.
		m_Engine.Globals().m_pszMapName = "test_triggers";
	}
	void TearDown() override
	{
		// The console variable is global and outlives a test; left at 2, it would turn the level
		// changes of later tests into dry runs.
		g_debug_transitions.SetIntValue(0);
		TriggerTest::TearDown();
	}
	CBaseEntity *Landmark(const char *name, const Vector &origin)
	{
		CBaseEntity *landmark = Make<CIoTestEntity>("info_landmark", name);
		landmark->SetAbsoluteOrigin(origin);
		return landmark;
	}
	CChangeLevel *Change(const char *map, const char *landmark, int spawnflags = 0)
	{
		return SpawnTrigger<CChangeLevel>("trigger_changelevel", spawnflags, {{"map", map}, {"landmark", landmark}});
	}
	// An entity with the capability flags, a box at the point.
	class CCapable : public CIoTestEntity
	{
	public:
		// Lets a test pick the flags that a real entity's class would fix.
		int GetCapabilityFlags() override { return m_nCaps; }
		int m_nCaps = 0;
	};
	CCapable *Capable(int caps, const Vector &origin, const char *name = nullptr)
	{
		CCapable *entity = Make<CCapable>("info_target", name);
		entity->m_nCaps = caps;
		// The entity needs a solid box with a size before it can be inside or outside a volume.
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		entity->SetAbsoluteOrigin(origin);
		return entity;
	}
};
} // namespace

TEST_F(ChangeLevelTest, LongNamesWarnOnceAndKeep31Characters)
{
	const std::string map(40, 'm');
	CSpewCapture spew;
	CChangeLevel *change = Change(map.c_str(), "room_link");
	// The whole text is compared, so a second warning for the same name would fail here.
	EXPECT_EQ(spew.Text(), "Map name '" + map + "' too long (32 chars)\n");
	// 31 characters and the closing zero fill the 32 of the limit.
	EXPECT_EQ(std::string(change->m_szMapName), map.substr(0, 31));
}

TEST_F(ChangeLevelTest, MissingNamesAreReportedAtSpawn)
{
	CSpewCapture spew;
	Change("", "");
	// Both messages come from the one spawn, the map's first. The second names the map it leads
	// to, which is empty here, hence the two spaces in a row.
	EXPECT_EQ(spew.Text(), "a trigger_changelevel doesn't have a maptrigger_changelevel to  doesn't have a landmark");
}

TEST_F(ChangeLevelTest, AdjacentLevelsSkipTheCurrentMapAndRepeats)
{
	Landmark("room_link", Vector(100, 0, 0));
	Change("test_room2", "room_link");
	// Map names are compared without regard to case, so this repeats the level above; the entry
	// keeps the spelling that came first.
	Change("TEST_ROOM2", "room_link");
	Change("test_triggers", "room_link");
	levellist_t levels[MAX_LEVEL_CONNECTIONS] = {};
	ASSERT_EQ(CChangeLevel::CollectAdjacentMaps(levels, MAX_LEVEL_CONNECTIONS), 1);
	EXPECT_STREQ(levels[0].mapName, "test_room2");
	EXPECT_STREQ(levels[0].landmarkName, "room_link");
	EXPECT_FLOAT_EQ(levels[0].vecLandmarkOrigin.x, 100.0f);
	{
		CSpewCapture spew;
		Change("test_room3", "nowhere");
		// The count stays at the one level from before, so a trigger whose landmark can't be found
		// adds no entry.
		EXPECT_EQ(CChangeLevel::CollectAdjacentMaps(levels, MAX_LEVEL_CONNECTIONS), 1) << "no landmark, no level";
	}
}

TEST_F(ChangeLevelTest, CrossingFlagsAndTransitionVolumes)
{
	struct Case
	{
		int caps;
		int flags;
	};
	// Across-transition makes an entity movable. Force alone doesn't, and an entity that is not
	// saved can't cross whatever else it has.
	const Case flagCases[] = {
		{0, 0},
		{FCAP_ACROSS_TRANSITION, FENTTABLE_MOVEABLE},
		{FCAP_FORCE_TRANSITION, 0},
		{static_cast<int>(FCAP_DONT_SAVE) | FCAP_ACROSS_TRANSITION, 0},
	};
	for (const Case &c : flagCases)
		EXPECT_EQ(CChangeLevel::TransitionFlagsFor(Capable(c.caps, Vector(0, 0, 0))), c.flags) << c.caps;

	CBaseEntity *far = Capable(FCAP_ACROSS_TRANSITION, Vector(5000, 0, 0));
	EXPECT_EQ(CChangeLevel::TransitionVolumeState(far, "room_link"), TRANSITION_VOLUME_NOT_FOUND)
		<< "without volumes every entity may cross";
	// Once a volume carries the landmark's name, being outside it matters: the entity at x 5000 is
	// now screened out.
	SpawnTrigger<CTriggerVolume>("trigger_transition", 0, {}, "room_link");
	EXPECT_EQ(CChangeLevel::TransitionVolumeState(far, "room_link"), TRANSITION_VOLUME_SCREENED_OUT);
	CBaseEntity *forced = Capable(FCAP_ACROSS_TRANSITION | FCAP_FORCE_TRANSITION, Vector(5000, 0, 0));
	EXPECT_EQ(CChangeLevel::TransitionVolumeState(forced, "room_link"), TRANSITION_VOLUME_PASSED)
		<< "0x4 crosses outside every volume";
}

// The collection finds the landmark's volumes once for all the entities it
// judges: only trigger_transition entities named after the landmark count.
TEST_F(ChangeLevelTest, CollectionJudgesEveryEntityAgainstTheLandmarksVolumesOnly)
{
	CBaseEntity *landmark = Landmark("room_link", Vector(0, 0, 0));
	// Named after the landmark but not a volume: every entity may cross.
	Make<CIoTestEntity>("info_target", "room_link");
	CCapable *near = Capable(FCAP_ACROSS_TRANSITION, Vector(10, 0, 0));
	CCapable *far = Capable(FCAP_ACROSS_TRANSITION, Vector(5000, 0, 0));
	CCapable *forced = Capable(FCAP_ACROSS_TRANSITION | FCAP_FORCE_TRANSITION, Vector(5000, 0, 0));
	// With all boxes visible to the engine double, distance from the landmark screens nobody out,
	// and flags and volumes alone decide.
	m_Engine.SetBoxesVisible(true);
	CBaseEntity *entities[16];
	int flags[16];
	// Searches just the first count entries. The arrays are used twice, so entries beyond the
	// count may be left over from the first collection. Single entities are looked up because
	// others in the world may be collected too.
	const auto taken = [&](int count, CBaseEntity *entity) {
		return std::find(entities, entities + count, entity) != entities + count;
	};
	int count = CChangeLevel::CollectCrossingEntities(landmark, "room_link", entities, flags, 16);
	EXPECT_TRUE(taken(count, near));
	EXPECT_TRUE(taken(count, far));
	EXPECT_TRUE(taken(count, forced));

	// A volume far from both: the one outside it stays, the forced one crosses.
	CBaseEntity *volume = SpawnTrigger<CTriggerVolume>("trigger_transition", 0, {}, "room_link");
	// At x -3000 the volume holds neither the entity at 10 nor the one at 5000, so even the one
	// next to the landmark has to stay.
	volume->SetAbsoluteOrigin(Vector(-3000, 0, 0));
	count = CChangeLevel::CollectCrossingEntities(landmark, "room_link", entities, flags, 16);
	m_Engine.SetBoxesVisible(false);
	EXPECT_FALSE(taken(count, near));
	EXPECT_FALSE(taken(count, far));
	EXPECT_TRUE(taken(count, forced));
}

TEST_F(ChangeLevelTest, CommittedChangeAsksTheEngineOnceAndFiresItsOutput)
{
	Landmark("room_link", Vector(0, 0, 0));
	CChangeLevel *change = SpawnTrigger<CChangeLevel>("trigger_changelevel", 0,
		{{"map", "test_room2"}, {"landmark", "room_link"}, {"OnChangeLevel", To("changed")}});
	change->ActivateOnLevelStart();
	Input(change, "ChangeLevel");
	// The second request arrives before any tick has run, and must not reach the engine again.
	Input(change, "ChangeLevel");
	RunFor(0.015f);
	EXPECT_EQ(m_Engine.LevelChanges(), (std::vector<std::string>{"test_room2"}));
	EXPECT_EQ(Received(), (std::vector<std::string>{"changed"}));
	// The names are also kept on the server's side, where they can be read after the trigger has
	// done its work.
	EXPECT_STREQ(NextLevelMapName(), "test_room2");
	EXPECT_STREQ(NextLevelLandmarkName(), "room_link");
}

namespace
{
// An NPC running a lead behaviour while the test says so.
class CLeadingNpc : public CAI_BaseNPC
{
public:
	// Returning no behaviour while the flag is off lets two NPCs of one class differ in just this
	// point.
	CAI_BehaviorBase *ActiveBehavior() override { return m_bLeading ? &m_Lead : nullptr; }
	CAI_LeadBehavior m_Lead;
	bool m_bLeading = false;
};
} // namespace

TEST_F(ChangeLevelTest, AChangeWarnsOfEveryNpcStillLeading)
{
	Landmark("room_link", Vector(0, 0, 0));
	CLeadingNpc *leader = Make<CLeadingNpc>("npc_leader", "leader");
	// Has the same behaviour object but isn't running it, so it must not be named in a warning.
	Make<CLeadingNpc>("npc_leader", "follower");
	CChangeLevel *change = Change("test_room2", "room_link");
	change->ActivateOnLevelStart();
	leader->m_bLeading = true;
	CSpewCapture spew;
	Input(change, "ChangeLevel");
	RunFor(0.015f);
	const std::string text = spew.Text();
	const std::string warning = "Entity 'leader' is still actively leading\n";
	const size_t first = text.find(warning);
	ASSERT_NE(first, std::string::npos) << text;
	// Searches on from the end of the first warning, so a second one for any NPC would be found.
	EXPECT_EQ(text.find("is still actively leading", first + warning.size()), std::string::npos)
		<< "only the leader: " << text;
}

TEST_F(ChangeLevelTest, DebugTransitionsIsADryRun)
{
	Landmark("room_link", Vector(0, 0, 0));
	CChangeLevel *change = Change("test_room2", "room_link");
	change->ActivateOnLevelStart();
	// Set after activation and before the input, which is when the trigger decides between a real
	// change and a dry run.
	g_debug_transitions.SetIntValue(2);
	CSpewCapture spew;
	Input(change, "ChangeLevel");
	// The trigger goes as far as announcing the map and landmark but asks the engine for nothing.
	EXPECT_TRUE(m_Engine.LevelChanges().empty());
	EXPECT_NE(spew.Text().find("CHANGE LEVEL: test_room2 room_link\n"), std::string::npos) << spew.Text();
}

TEST_F(ChangeLevelTest, DebugTransitionsTwoTellsAboutEveryEntityTried)
{
	CBaseEntity *landmark = Landmark("room_link", Vector(0, 0, 0));
	CChangeLevel *change = Change("test_room2", "room_link");
	change->ActivateOnLevelStart();
	CCapable *crossing = Capable(FCAP_ACROSS_TRANSITION, Vector(10, 0, 0), "crossing");
	Capable(0, Vector(20, 0, 0), "staying");
	m_Engine.SetBoxesVisible(true);
	g_debug_transitions.SetIntValue(2);
	// Must come before the collection, which writes its lines about each entity for the landmark
	// named here.
	Input(change, "ChangeLevel"); // the dry run names the landmark being debugged

	// Starts after the dry run, so the text holds the collection's lines and not the announcement.
	CSpewCapture spew;
	CBaseEntity *entities[16];
	int flags[16];
	const int count = CChangeLevel::CollectCrossingEntities(landmark, "room_link", entities, flags, 16);
	m_Engine.SetBoxesVisible(false);
	// Every entity with an edict is seen; of the two, only the one that may
	// cross is taken, as movable.
	CBaseEntity **end = entities + count;
	CBaseEntity **found = std::find(entities, end, static_cast<CBaseEntity *>(crossing));
	ASSERT_NE(found, end);
	// The two arrays run in parallel: the entity's position in the first is the index of its flags
	// in the second.
	EXPECT_EQ(flags[found - entities], FENTTABLE_MOVEABLE);
	EXPECT_EQ(std::find_if(entities, end, [](CBaseEntity *e) { return e->TargetNameMatches("staying"); }), end);
	const std::string text = spew.Text();
	EXPECT_NE(text.find("Trying info_target (crossing): ADDED.\n"), std::string::npos) << text;
	EXPECT_NE(text.find("Trying info_target (staying): IGNORED, no across_transition flag & no globalname\n"),
		std::string::npos)
		<< text;
	EXPECT_TRUE(m_Engine.LevelChanges().empty());
}

TEST_F(ChangeLevelTest, DeathmatchRulesNeverChangeTheLevel)
{
	// Looks wrong, kept: under the game's (deathmatch) rules the trigger
	// does nothing at all.
	m_Rules.m_bMultiplayer = true;
	Landmark("room_link", Vector(0, 0, 0));
	CChangeLevel *change = SpawnTrigger<CChangeLevel>("trigger_changelevel", 0,
		{{"map", "test_room2"}, {"landmark", "room_link"}, {"OnChangeLevel", To("changed")}});
	CBasePlayer *player = Player(1);
	// Both ways in are tried, a player's touch and the input, so neither can slip past the rules.
	Enter(change, player);
	Input(change, "ChangeLevel");
	RunFor(0.015f);
	EXPECT_TRUE(m_Engine.LevelChanges().empty());
	EXPECT_TRUE(Received().empty());
	// The touch isn't even remembered, so nothing is left pending for later.
	EXPECT_FALSE(change->m_bTouched);
}

TEST_F(ChangeLevelTest, AnEndingSinglePlayerGameHoldsThePlayerInsteadOfChangingTheLevel)
{
	Landmark("room_link", Vector(0, 0, 0));
	CChangeLevel *change = SpawnTrigger<CChangeLevel>("trigger_changelevel", 0,
		{{"map", "test_room2"}, {"landmark", "room_link"}, {"OnChangeLevel", To("changed")}});
	change->ActivateOnLevelStart();
	CBasePlayer *player = Player(1);
	// This flag on the player turns the touch into a hold: no map is requested and the output
	// stays silent.
	player->m_bSinglePlayerGameEnding = true;
	player->SetAbsoluteVelocity(Vector(100, -40, 30));
	Enter(change, player);
	RunFor(0.015f);
	EXPECT_TRUE(m_Engine.LevelChanges().empty());
	EXPECT_TRUE(Received().empty());
	// The horizontal speed is halved, 100 to 50 and -40 to -20, while the vertical 30 is kept.
	EXPECT_EQ(player->CurrentAbsVelocity(), Vector(50, -20, 30));
	EXPECT_NE(player->m_fFlags & FL_FROZEN, 0);
}

TEST_F(ChangeLevelTest, AModelsShapeNotItsBoxDecidesWhetherItIsInsideAVolume)
{
	// A 64-unit cube of a volume at the origin, and a 64 x 8 x 8 rod whose
	// loose box (80 units a side) reaches into it wherever it is placed here.
	CPhysicsCollision collision;
	// The collision interface is a global pointer, so the old one is kept and put back at the end,
	// before the local object goes away.
	IPhysicsCollision *savedCollision = std::exchange(g_pCollisionModels, &collision);
	CPhysCollide cube(Vector(-32, -32, -32), Vector(32, 32, 32));
	CPhysCollide rod(Vector(-32, -4, -4), Vector(32, 4, 4));
	const CPhysCollide *cubeList = &cube, *rodList = &rod;
	// One shape, the list that holds it, and the text that describes the solid with index 0. The
	// set points at locals, which must live as long as the shape checks below.
	PhysCollideSet cubeSet{1, &cubeList, "solid { \"index\" \"0\" }"};
	PhysCollideSet rodSet{1, &rodList, "solid { \"index\" \"0\" }"};
	CBaseEntity *volume = SpawnTrigger<CTriggerVolume>("trigger_transition", 0, {}, "room_link");
	m_Engine.SetCollisionModelSet(volume->GetModelNumber(), &cubeSet);
	const int rodModel = m_Engine.AddModel("models/rod.mdl", MODEL_TYPE_STUDIO, Vector(-32, -4, -4), Vector(32, 4, 4));
	m_Engine.SetCollisionModelSet(rodModel, &rodSet);
	auto Rod = [&](const Vector &origin, float yaw) {
		CBaseEntity *entity = Make<CIoTestEntity>("prop_physics");
		entity->m_nModelIndex = rodModel;
		entity->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
		// Much looser than the rod on purpose: a check by box and a check by shape then give
		// different answers.
		entity->SetCollisionBounds(Vector(-40, -40, -40), Vector(40, 40, 40));
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteAngles(QAngle(0, yaw, 0));
		return entity;
	};
	// Beyond the volume's corner, turned along it: its box overlaps, its
	// shape does not.
	CBaseEntity *outside = Rod(Vector(50, 50, 0), -45.0f);
	ASSERT_TRUE(volume->Intersects(outside));
	EXPECT_FALSE(CChangeLevel::EntityInsideVolume(volume, outside));
	// Here the rod's centre is inside the cube, so the shapes themselves meet.
	EXPECT_TRUE(CChangeLevel::EntityInsideVolume(volume, Rod(Vector(20, 0, 0), 45.0f)));

	// With a physics object the object's shape where it is decides.
	CStandInPhysicsEnvironment physics;
	PhysObjectParams params = {};
	params.mass = 10.0f;
	// The object is placed at the origin while the entity stays at (50, 50, 0). The answer turns
	// to true, so the object's place counts and not the entity's.
	IPhysicsObject *object = physics.CreatePolyObject(&rod, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
	outside->AssignPhysicsObject(object);
	EXPECT_TRUE(CChangeLevel::EntityInsideVolume(volume, outside));
	// The physics environment ends with this test, so the entity must not keep a pointer to its
	// object.
	outside->AssignPhysicsObject(nullptr);
	g_pCollisionModels = savedCollision;
}
