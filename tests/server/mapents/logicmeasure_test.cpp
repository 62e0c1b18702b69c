// The collision pair over a pair set of its own, the line and the
// measure-movement entities over placed entities, and the navigation
// property on existing and later targets.
#include <gtest/gtest.h>

#include <cfloat>
#include <utility>

#include "logictest.h"
#include "nullphysicsobject.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/logicmeasure.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testpairhash.h"

namespace
{
// Checks logic entities that work on other entities found by name: a collision pair, a line, a
// movement copier and a navigation switch. The fixture puts its own pair set and world object in
// place of the globals for the length of a test, so added and removed pairs can be counted.
// CGameDataObject is a physics object that does nothing but hand back an entity pointer, by which
// the pairs are told apart. Place sets up the named entities, and RunFor lets the thinks and
// queued events run.
class CGameDataObject final : public CNullPhysicsObject
{
public:
	explicit CGameDataObject(void *data) : m_pData(data) {}
	void *GetGameData() const override { return m_pData; }
	// Not owned: the entity is freed by the test context. Null stands for the world.
	void *m_pData;
};

class MeasureTest : public LogicTest
{
protected:
	// The globals are replaced after the base set-up, and the old pointers are kept for TearDown.
	void SetUp() override
	{
		LogicTest::SetUp();
		m_pSavedPairs = std::exchange(g_pEntityPairHash, &m_Pairs);
		m_pSavedWorld = std::exchange(g_pWorldPhysicsObject, &m_World);
	}
	void TearDown() override
	{
		// Entities go while the test's globals are still in place. Their physics objects are
		// cleared first, because those are locals of the test body and no longer exist here.
		m_Context.RemoveEntities([](CBaseEntity *entity) { entity->SwapPhysicsObject(nullptr); });
		g_pEntityPairHash = m_pSavedPairs;
		g_pWorldPhysicsObject = m_pSavedWorld;
		LogicTest::TearDown();
	}

	// A named entity with an edict (past the client slots) at the place.
	CIoTestEntity *Place(const char *name, const Vector &origin, const QAngle &angles = QAngle(0, 0, 0))
	{
		// Each entity gets the next edict number, reserved before the entity is made.
		m_Context.ReserveEdict(m_nNextEdict++);
		CIoTestEntity *entity = Make<CIoTestEntity>("info_target", name);
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteAngles(angles);
		return entity;
	}

	// Counts up from the slot after the probe's, so placed entities do not share an edict.
	int m_nNextEdict = kProbeEdict + 1;
	CTestPairHash m_Pairs;
	CGameDataObject m_World{nullptr};
	IPhysicsObjectPairHash *m_pSavedPairs = nullptr;
	IPhysicsObject *m_pSavedWorld = nullptr;
};
} // namespace

TEST_F(MeasureTest, CollisionPairSwitchesOnceEachWayAndMissingNamesMeanTheWorld)
{
	CIoTestEntity *crate = Place("crate", Vector(0, 0, 0));
	CGameDataObject crateObject(crate);
	// The pair is switched between physics objects, so the crate needs one.
	crate->SwapPhysicsObject(&crateObject);

	CLogicCollisionPair *pair = MakeLogic<CLogicCollisionPair>("logic_collision_pair", 0,
		{{"attach1", "crate"}, {"attach2", "nothing"}});
	// Without "startdisabled" the pair begins with collisions on, so there is nothing to remove.
	Input(pair, "EnableCollisions");
	EXPECT_EQ(m_Pairs.m_nRemoved, 0) << "a pair that is not off is not switched on";
	Input(pair, "DisableCollisions");
	// The second input finds the pair already off, so the count stays at one.
	Input(pair, "DisableCollisions");
	EXPECT_EQ(m_Pairs.m_nAdded, 1);
	EXPECT_TRUE(m_Pairs.IsObjectPairInHash(crate, nullptr)) << "with the world's object";
	Input(pair, "EnableCollisions");
	EXPECT_TRUE(m_Pairs.m_Pairs.empty());

	// Both names missing: the same object twice, nothing switched, still off.
	CLogicCollisionPair *lost = MakeLogic<CLogicCollisionPair>("logic_collision_pair", 0,
		{{"attach1", "gone1"}, {"attach2", "gone2"}, {"startdisabled", "1"}});
	lost->ActivateOnLevelStart();
	Input(lost, "EnableCollisions");
	EXPECT_TRUE(lost->m_disabled);
	// Still the one addition from the first pair; activating this one added none.
	EXPECT_EQ(m_Pairs.m_nAdded, 1);
}

TEST_F(MeasureTest, LineReportsEndMinusStartAndItsOwnPlaceForAMissingTarget)
{
	Place("src", Vector(10, 20, 30));
	// No target is named, so the line ends at its own origin: (0, 0, 100) - (10, 20, 30) = (-10,
	// -20, 70).
	CLogicLineToEntity *line = MakeLogic<CLogicLineToEntity>("logic_lineto", 0,
		{{"source", "src"}, {"origin", "0 0 100"}, {"Line", "probe,TakeAnything,,0,-1"}});
	line->ActivateOnLevelStart();
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything [-10 -20 70]"}));

	CSpewCapture spew;
	CLogicLineToEntity *broken = MakeLogic<CLogicLineToEntity>("logic_lineto", 0, {{"source", "gone"}, {"target", "src"}});
	broken->ActivateOnLevelStart();
	EXPECT_EQ(Reported(spew), "logic_lineto - Source not found or source with no origin!\n");
}

TEST_F(MeasureTest, LineWithAnEndGoneReportsZeroEveryTenSeconds)
{
	CIoTestEntity *end = Place("end", Vector(5, 0, 0));
	CLogicLineToEntity *line =
		MakeLogic<CLogicLineToEntity>("logic_lineto", 0, {{"target", "end"}, {"Line", "probe,TakeAnything,,0,-1"}});
	line->ActivateOnLevelStart();
	UTIL_RemoveEntity(end);
	// The removal is completed before the first think, so the line finds its end already gone.
	gEntList.CleanupDeleteList();
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything [0 0 0]"}));
	// With an end missing, the next think is put off by 10 s and not by a tick.
	EXPECT_EQ(line->NextThinkTickOf(), TimeToTick(m_Engine.Globals().m_flCurTime + 10.0f));
}

TEST_F(MeasureTest, MeasuredMovementIsReplayedScaledAgainstTheOtherReference)
{
	Place("ref_a", Vector(0, 0, 0));
	Place("src", Vector(100, 0, 0), QAngle(0, 90, 0));
	Place("ref_b", Vector(500, 500, 0), QAngle(0, 90, 0));
	CIoTestEntity *moved = Place("dst", Vector(0, 0, 0));
	// Both measure types must give the same result for these places.
	for (const char *type : {"0", "5"})
	{
		// The second round starts from the origin again, so it cannot pass on the result of the
		// first.
		moved->SetAbsoluteOrigin(Vector(0, 0, 0));
		CLogicMeasureMovement *measure = MakeLogic<CLogicMeasureMovement>("logic_measure_movement", 0,
			{{"MeasureTarget", "src"}, {"MeasureReference", "ref_a"}, {"target", "dst"}, {"TargetReference", "ref_b"},
				{"TargetScale", "2"}, {"MeasureType", type}});
		measure->ActivateOnLevelStart();
		RunFor(0.015f);
		const Vector &origin = moved->CurrentAbsOrigin();
		// src lies 100 in front of ref_a. The scale divides, so 100 / 2 = 50, and ref_b faces
		// along +y: (500, 500 + 50, 0).
		EXPECT_NEAR(origin.x, 500.0f, 0.01f) << "measure type " << type;
		EXPECT_NEAR(origin.y, 550.0f, 0.01f) << "50 in front of the reference";
		EXPECT_NEAR(origin.z, 0.0f, 0.01f);
		// 90 + 90 = 180, and the sign is dropped because 180 and -180 are the same heading.
		EXPECT_NEAR(std::fabs(moved->CurrentAbsAngles().y), 180.0f, 0.01f) << "turned 90 from the reference";
		// Stops this entity from moving dst during the next round.
		Input(measure, "Disable");
	}
}

TEST_F(MeasureTest, MeasureWaitsSilentlyForThePlayerAndWarnsAboutOtherNames)
{
	// One client makes edict 1 the player's slot.
	m_Engine.Globals().m_nMaxClients = 1;
	Place("ref", Vector(0, 0, 0));
	Place("dst", Vector(0, 0, 0));
	CLogicMeasureMovement *measure;
	{
		CSpewCapture spew;
		measure = MakeLogic<CLogicMeasureMovement>("logic_measure_movement", 0,
			{{"MeasureTarget", "!player"}, {"MeasureReference", "ref"}, {"target", "dst"}, {"TargetReference", "ref"}});
		measure->ActivateOnLevelStart();
		RunFor(0.03f);
		EXPECT_EQ(Reported(spew), "");
		Input(measure, "SetTargetReference", StringValue("nowhere"));
		EXPECT_EQ(Reported(spew), "logic_measure_movement: Unable to find movement reference entity nowhere\n");
	}
	// A valid reference is needed again before the movement can be measured.
	Input(measure, "SetTargetReference", StringValue("ref"));
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	player->SetAbsoluteOrigin(Vector(30, 0, 0));
	RunFor(0.015f);
	// The player did not exist at activation, so the target must have been looked up again by a
	// later think.
	EXPECT_EQ(measure->m_hMeasureTarget.Get(), player);
}

TEST_F(MeasureTest, NavigationIgnoresTargetsWhileOnAndThoseThatSpawnLater)
{
	CIoTestEntity *crate = Place("crate", Vector(0, 0, 0));
	CLogicNavigation *navigation;
	{
		CSpewCapture spew;
		// Both navprop keys are applied in order: the unknown one is reported, and the second
		// works in capitals.
		navigation = MakeLogic<CLogicNavigation>("logic_navigation", SF_NAV_START_ON,
			{{"target", "crate"}, {"navprop", "Solid"}, {"navprop", "IGNORE"}});
		EXPECT_EQ(Reported(spew), "Unknown nav property Solid\n");
	}
	navigation->ActivateOnLevelStart();
	// FLT_MAX means ignored with no end.
	EXPECT_EQ(crate->m_flNavIgnoreUntilTime, FLT_MAX);
	// The start flag is used up by the activation.
	EXPECT_EQ(navigation->m_spawnflags & SF_NAV_START_ON, 0);

	CIoTestEntity *later = Make<CIoTestEntity>("info_target", "crate");
	CIoTestEntity *other = Make<CIoTestEntity>("info_target", "barrel");
	// The spawn is what the navigation entity listens for; the name decides that only the second
	// crate is marked.
	RunEntitySpawn(later);
	RunEntitySpawn(other);
	EXPECT_EQ(later->m_flNavIgnoreUntilTime, FLT_MAX);
	EXPECT_EQ(other->m_flNavIgnoreUntilTime, 0.0f);

	// Turning off also resets the crate that spawned later, not only the first.
	Input(navigation, "Toggle");
	EXPECT_EQ(crate->m_flNavIgnoreUntilTime, 0.0f);
	EXPECT_EQ(later->m_flNavIgnoreUntilTime, 0.0f);
	CIoTestEntity *afterOff = Make<CIoTestEntity>("info_target", "crate");
	RunEntitySpawn(afterOff);
	EXPECT_EQ(afterOff->m_flNavIgnoreUntilTime, 0.0f) << "off: no longer listening";
}
