// Fires: absorption, heating and spreading, going out, damage by box and
// sight, the fire sensor, placement and the fire-system queries, and the
// guards for a fire without maximum heat and an absorption rate of 0.
#include <gtest/gtest.h>

#include <string>

#include "../mapents/triggers/triggertest.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/level/entitylist.h"
#include "server/effects/fire.h"
#include "server/effects/firesmoke.h"
#include "testworld.h"

namespace
{
// Drives fires, fire sensors and heat sources over a flat floor whose top is z 0, so that expected
// heat, damage and placement can be worked out by hand. Fire() and Target() make the two sides of
// a test: something that burns and something that can be hurt. Tests then write heat and reserve
// fields directly and either call a burn step themselves or let the clock run with RunFor.
// Ignition already runs one burn step, so spreading, damage and fuel loss show before any time has
// passed. The partition list and fire_absorbrate outlive a test, so the fixture resets both.
class FireTest : public TriggerTest
{
protected:
	void SetUp() override
	{
		TriggerTest::SetUp();
		// Partition elements are brought up to date before each query.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		EXPECT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
	}

	void TearDown() override
	{
		// One test sets this rate to 0. The variable is global, so without the revert later tests
		// would run with that value.
		fire_absorbrate.Revert();
		// The base teardown comes first, so the partition list is still up while it runs and is
		// shut down afterwards.
		TriggerTest::TearDown();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}

	// A fire of that size standing on the floor at the point (don't drop:
	// it stays where it is put), its keys applied before it spawns.
	CFire *Fire(const Vector &at, float size, std::vector<std::pair<std::string, std::string>> keys = {},
		int spawnflags = SF_FIRE_DONT_DROP, const char *name = nullptr)
	{
		// Each insert goes to the front, so the keys end up as origin, spawnflags, firesize, then
		// the caller's own in the order given.
		keys.insert(keys.begin(), {"firesize", std::to_string(size)});
		keys.insert(keys.begin(), {"spawnflags", std::to_string(spawnflags)});
		keys.insert(keys.begin(), {"origin", std::to_string(at.x) + " " + std::to_string(at.y) + " " +
			std::to_string(at.z)});
		return Spawn<CFire>("env_fire", name, keys);
	}

	// A damageable box of the half-size standing at the point.
	CBaseEntity *Target(const Vector &at, float half)
	{
		CBaseEntity *target = Make<CIoTestEntity>("info_target");
		target->CollisionProp()->SetSolidKind(SOLID_BBOX);
		// The box stands on its base: a half-size of 8 gives 16 by 16 by 16, from z 0 to 16 above
		// the point.
		target->SetCollisionBounds(Vector(-half, -half, 0), Vector(half, half, 2 * half));
		target->SetAbsoluteOrigin(at);
		target->m_takedamage = 2;
		// Starting at 100 lets a test read the damage as 100 less the health left.
		target->m_iHealth = 100;
		return target;
	}

	CTestWorld m_World{"box -1024 -1024 -64 1024 1024 0\n"};
};
} // namespace

TEST_F(FireTest, TheIgnitionPointBecomesAnAbsorptionReserveThatHeatUsesUpFirst)
{
	// An ignition point of 100 becomes a reserve of 5, a twentieth of it, and a size of 128 a
	// maximum heat of 32, a quarter of it.
	CFire *fire = Fire(Vector(0, 0, 0), 128, {{"ignitionpoint", "100"}});
	EXPECT_EQ(fire->m_flHeatAbsorb, 5.0f);
	EXPECT_EQ(fire->m_flHeatLevel, 0.0f);
	EXPECT_EQ(fire->m_flMaxHeat, 32.0f);
	fire->ReceiveHeat(1.0f, false);
	EXPECT_EQ(fire->m_flHeatLevel, 0.0f) << "3 of the reserve's 5 used up";
	EXPECT_FLOAT_EQ(fire->m_flHeatAbsorb, 2.0f);
	EXPECT_EQ(fire->FlameEffect(), nullptr);
	// One unit of heat uses up 3 of the reserve. The 2 still left take 2/3 of this unit, and the
	// remaining 1/3 warms the fire above 0, which lights it.
	fire->ReceiveHeat(1.0f, false);
	EXPECT_FLOAT_EQ(fire->m_flHeatAbsorb, 0.0f);
	EXPECT_GT(fire->m_flHeatLevel, 0.3f) << "1 less 2/3, and the ignition's first step of burning";
	ASSERT_NE(fire->FlameEffect(), nullptr) << "warmed above 0, it ignites";
	EXPECT_TRUE(fire->FlameEffect()->m_nFlags & FIRESMOKE_FLAG_ACTIVE);
}

TEST_F(FireTest, ABurningFireTakesATenthOfOutsideHeatAndEndsTwentyBelowWhenItGoesOut)
{
	CFire *fire = Fire(Vector(0, 0, 0), 256);
	// With no reserve left, incoming heat reaches the heat level directly and the sums below stay
	// exact.
	fire->m_flHeatAbsorb = 0.0f;
	fire->m_flHeatLevel = 12.0f;
	// A fire above 0 is burning, so a tenth of the 10 arrives: 12 + 1 = 13.
	fire->ReceiveHeat(10.0f, false);
	EXPECT_FLOAT_EQ(fire->m_flHeatLevel, 13.0f);
	fire->m_flHeatLevel = 12.0f;
	// Drops what has been recorded so far, so that the later comparison sees the extinguishing
	// output alone.
	Received();
	fire->m_OnExtinguished.AddConnectionText(To("out").c_str());
	// Going out takes 20 off the level but never leaves it above 0: 12 ends at -8, while 30 below
	// would end at 10 and is cut to 0.
	EXPECT_FALSE(fire->BurnOut());
	EXPECT_FLOAT_EQ(fire->m_flHeatLevel, -8.0f);
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>{"out"});

	fire->m_flHeatLevel = 30.0f;
	EXPECT_FALSE(fire->BurnOut());
	EXPECT_EQ(fire->m_flHeatLevel, 0.0f) << "a hot fire ends at 0";
}

TEST_F(FireTest, InfiniteFuelWinsOverTheHealthKeyAndLimitedFuelDiesForGood)
{
	// A fuel of 0 stands for a fire that doesn't run out. The first row gets it from the infinite
	// flag in spite of health 5, the third from health 0.
	struct
	{
		int spawnflags;
		const char *health;
		float fuel;
		bool diesForGood;
	} cases[] = {
		{SF_FIRE_DONT_DROP | SF_FIRE_INFINITE, "5", 0.0f, false},
		{SF_FIRE_DONT_DROP, "5", 5.0f, true},
		{SF_FIRE_DONT_DROP, "0", 0.0f, false},
	};
	for (const auto &c : cases)
	{
		CFire *fire = Fire(Vector(0, 0, 0), 64, {{"health", c.health}}, c.spawnflags);
		fire->Ignite();
		// Ignition runs the first tenth of a second of burning at once.
		EXPECT_FLOAT_EQ(fire->m_flFuel, c.fuel == 0.0f ? 0.0f : c.fuel - 0.1f) << c.health << " " << c.spawnflags;
		EXPECT_EQ((fire->m_spawnflags & SF_FIRE_DIE_PERMANENT) != 0, false)
			<< "the flags come back after ignition";
		// Ignition puts the spawn flags back, so the permanent-death flag can't be seen after it.
		// Calling Setup directly, with the health as fuel, leaves the flag in view: set for 5
		// without the infinite flag, clear in the other two rows.
		fire->Setup(fire->CurrentAbsOrigin(), 64, 0, static_cast<float>(fire->m_iHealth), c.spawnflags, 0);
		EXPECT_EQ((fire->m_spawnflags & SF_FIRE_DIE_PERMANENT) != 0, c.diesForGood) << c.health;
	}
}

TEST_F(FireTest, PlayersAnywhereInTheBoxAreBurnedOthersOnlyInTheDamageBox)
{
	CFire *fire = Fire(Vector(0, 0, 0), 256, {{"damagescale", "1"}});
	fire->m_flHeatAbsorb = 0.0f;
	CBasePlayer *player = Player(1, Vector(50, 0, 0));
	player->CollisionProp()->SetSolidKind(SOLID_BBOX);
	// The hull reaches from x 34 to 66, outside the 16-unit box of the weak fire and inside the
	// 128-unit box of the full one.
	player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	// It covers y 32 to 48: beyond the weak fire's box, but within the 64-unit damage box at full
	// heat.
	CBaseEntity *near = Target(Vector(0, 40, 0), 8);
	// Its nearest face is at y -92, between the damage box at 64 and the search box at 128.
	CBaseEntity *far = Target(Vector(0, -100, 0), 8);
	fire->m_flHeatLevel = 1.0f;
	fire->Ignite();
	// Heat 1 of 64: the box is the 16-unit minimum each way; the damage box
	// half of it. h = (1/64) x 1, so (0.1 x h + 1) x 1 truncates to 1.
	EXPECT_EQ(player->m_iHealth, 100) << "outside the 16-unit fire box";
	EXPECT_EQ(near->m_iHealth, 100);

	fire->m_flHeatLevel = 64.0f;
	// Ignite has already made a damage pass and set the time of the next. Setting it back to 0
	// makes damage due in the very next step.
	fire->m_flDamageTime = 0.0f;
	fire->SimulateBurn(0.1f);
	// Heat 64 of 64: box 128 wide each way, damage box 64; h = 64, so
	// (0.1 x 1 x 64 + 1) x 1 = 7.4 deals 7.
	EXPECT_EQ(player->m_iHealth, 93) << "a player in the search box";
	EXPECT_EQ(near->m_iHealth, 93) << "within the damage box";
	EXPECT_EQ(far->m_iHealth, 100) << "in the search box, outside the damage box";
	// The clock hasn't moved since the last step, so the damage time that step set still lies
	// ahead.
	fire->SimulateBurn(0.1f);
	EXPECT_EQ(player->m_iHealth, 93) << "the next pass waits for the interval";
}

TEST_F(FireTest, AWeakFireDealsOnePerSecond)
{
	CFire *fire = Fire(Vector(0, 0, 0), 64, {{"damagescale", "1"}});
	CBaseEntity *target = Target(Vector(0, 0, 0), 4);
	fire->m_flHeatAbsorb = 0.0f;
	fire->m_flHeatLevel = 1.0f;
	// The first point of damage falls within this call, before any time has run.
	fire->Ignite();
	EXPECT_EQ(target->m_iHealth, 99);
	// 1.05 seconds covers one further damage interval but not two, so exactly one more point is
	// lost.
	RunFor(1.05f);
	EXPECT_EQ(target->m_iHealth, 98);
}

TEST_F(FireTest, HeatSpreadsToNeighboursAndTheHeatedOneReportsIgnition)
{
	CFire *first = Fire(Vector(0, 0, 0), 128);
	CFire *second = Fire(Vector(60, 0, 0), 128, {{"ignitionpoint", "100"}, {"OnIgnited", To("second lit")}});
	first->m_flHeatAbsorb = 0.0f;
	// Full heat makes the amount sent out known. A cooler fire would send less than the 1.6 worked
	// out below.
	first->m_flHeatLevel = first->m_flMaxHeat;
	first->Ignite();
	// Full heat 32 of 64 sends 0.5 x 32 x 0.1 = 1.6 a step to the only
	// neighbour, whose reserve of 5 takes 5 / 3 of heat.
	EXPECT_FALSE(second->IsBurning());
	EXPECT_FLOAT_EQ(second->m_flHeatAbsorb, 5.0f - 1.6f * 3.0f);
	// The next step sends another 1.6. The 0.2 of reserve still left takes about 0.07 of that, and
	// the rest lifts the second fire above 0.
	RunFor(0.1f);
	EXPECT_TRUE(second->IsBurning());
	EXPECT_EQ(Received(), std::vector<std::string>{"second lit"});
}

TEST_F(FireTest, ASensorWithoutHoldTimeChecksEveryTenthAndReportsAtOnce)
{
	CFire *fire = Fire(Vector(0, 0, 0), 128);
	fire->m_flHeatAbsorb = 0.0f;
	// A heat time of 0 means that the first check to find more than 10 reports it, with no wait
	// for the heat to last.
	CEnvFireSensor *sensor = Spawn<CEnvFireSensor>("env_firesensor", "sensor",
		{{"spawnflags", "1"}, {"fireradius", "64"}, {"heatlevel", "10"}, {"heattime", "0"},
			{"OnHeatLevelStart", To("hot")}, {"OnHeatLevelEnd", To("cold")}});
	// Two check intervals pass with the fire at heat 0, which shows that an unheated sensor sends
	// neither output.
	RunFor(0.2f);
	EXPECT_TRUE(Received().empty());
	fire->m_flHeatLevel = 20.0f;
	fire->Ignite();
	RunFor(0.1f);
	EXPECT_TRUE(sensor->m_bHeatAtLevel);
	// Switching the sensor off while its level is reached sends the end output, although the fire
	// is still hot.
	Input(sensor, "Disable");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"hot", "cold"}));
}

TEST_F(FireTest, CollectFiresTakesOriginsStrictlyInsideUpToTheCapacity)
{
	CFire *a = Fire(Vector(0, 0, 0), 64);
	CFire *b = Fire(Vector(30, 0, 0), 64);
	// Exactly on the edge of the 50-unit query below, so it is left out there and counted in the
	// 100-unit ones.
	Fire(Vector(50, 0, 0), 64);
	CFire *found[4] = {};
	EXPECT_EQ(FireSystem_CollectFires(found, 4, false, Vector(0, 0, 0), 50.0f), 2) << "50 away is outside";
	// Three fires lie within 100 units. The capacity of 1 ends the search, so the array isn't
	// written past what the caller allows.
	EXPECT_EQ(FireSystem_CollectFires(found, 1, false, Vector(0, 0, 0), 100.0f), 1);
	EXPECT_EQ(FireSystem_CollectFires(found, 4, true, Vector(0, 0, 0), 100.0f), 0) << "none burning";
	// A spot is taken by burning fires only: three unlit ones lie in this radius and it still
	// counts as free.
	EXPECT_TRUE(FireSystem_IsSpotFree(Vector(0, 0, 0), 100.0f));
	// Heat above 0 is enough to count as burning; the query doesn't need Ignite to have been
	// called.
	a->m_flHeatLevel = 1.0f;
	EXPECT_EQ(FireSystem_CollectFires(found, 4, true, Vector(0, 0, 0), 100.0f), 1);
	EXPECT_EQ(found[0], a);
	// The lit fire is 20 units from this spot, inside the radius of 25.
	EXPECT_FALSE(FireSystem_IsSpotFree(Vector(20, 0, 0), 25.0f));
	(void)b;
}

TEST_F(FireTest, AFireSphereOfCapacityZeroTakesNoneAndStopsAtTheFirstFire)
{
	CFire *fire = Fire(Vector(0, 0, 0), 64);
	CFire *found[1] = {};
	// The capacity has to be tested before the fire is stored: with 0, even the first element must
	// leave the array and the count untouched.
	CFireSphere empty(found, 0, false, Vector(0, 0, 0), 100.0f);
	EXPECT_EQ(empty.EnumerateElement(fire), ITERATION_STOP);
	EXPECT_EQ(empty.FoundCount(), 0);
	EXPECT_EQ(found[0], nullptr);
	EXPECT_EQ(FireSystem_CollectFires(found, 0, false, Vector(0, 0, 0), 100.0f), 0);

	// Heat exactly 0 is not burning.
	fire->m_flHeatLevel = 0.0f;
	CFireSphere burning(found, 1, true, Vector(0, 0, 0), 100.0f);
	// A fire that doesn't qualify is passed over and the enumeration goes on, whereas a full array
	// stops it.
	EXPECT_EQ(burning.EnumerateElement(fire), ITERATION_CONTINUE);
	EXPECT_EQ(burning.FoundCount(), 0);
	EXPECT_FLOAT_EQ(fire->HeatLevel(), 0.0f);
}

TEST_F(FireTest, PlacementNeedsWorldGroundAndAPlasmaFireStepsAsideFromWalls)
{
	Vector onFloor(0, 0, 0.5f);
	EXPECT_TRUE(FireSystem_CheckPlacement(onFloor, 16, FIRE_NATURAL, 0));
	Vector inAir(0, 0, 100);
	EXPECT_FALSE(FireSystem_CheckPlacement(inAir, 16, FIRE_NATURAL, 0));
	EXPECT_TRUE(FireSystem_CheckPlacement(inAir, 16, FIRE_NATURAL, SF_FIRE_DONT_DROP)) << "no ground test";

	// A pillar whose face lies 15 units in +x and -x of 0 blocks the plasma
	// room there and at +10; the third candidate (+10, -10) is also walled
	// in; (-10, -10) lies clear of a pillar from y -25 .. 100 ... so the
	// walls decide which candidate wins.
	CTestWorld walls{"box -1024 -1024 -64 1024 1024 0\nbox 25 -1024 0 64 1024 64\nbox -64 15 0 64 64 64\n"};
	Vector spot(0, 0, 0.5f);
	// Room to the sides matters to a plasma fire alone; a natural one at the same point isn't
	// blocked.
	EXPECT_TRUE(FireSystem_PlasmaSpaceBlocked(spot, FIRE_PLASMA));
	EXPECT_FALSE(FireSystem_PlasmaSpaceBlocked(spot, FIRE_NATURAL));
	// The point is passed by reference and comes back changed: from (0, 0) it is moved to the
	// candidate that has room, at the same height.
	ASSERT_TRUE(FireSystem_CheckPlacement(spot, 16, FIRE_PLASMA, 0));
	EXPECT_EQ(spot, Vector(-10, -10, 0.5f));
}

TEST_F(FireTest, AFireWithoutSizeHasNoBoxAndARateOfZeroAbsorbsNothing)
{
	CFire *flat = Fire(Vector(0, 0, 0), 0);
	flat->m_flHeatAbsorb = 0.0f;
	flat->m_flHeatLevel = 5.0f;
	// Starting from 1 shows that the call writes zeros into both corners itself, even when it
	// returns false.
	Vector mins(1, 1, 1), maxs(1, 1, 1);
	EXPECT_FALSE(flat->ComputeFireBox(mins, maxs));
	EXPECT_EQ(mins, Vector(0, 0, 0));
	EXPECT_EQ(maxs, Vector(0, 0, 0));
	// Size 0 gives a maximum heat of 0, so the fire's share of full heat would be a division by 0.
	// Half a second of burning must get through that and still yield no box.
	flat->Ignite();
	RunFor(0.5f);
	EXPECT_FALSE(flat->ComputeFireBox(mins, maxs));

	// The heat a reserve takes is the reserve divided by this rate, as in 5 / 3, so a rate of 0
	// needs a path of its own.
	fire_absorbrate.SetFloatValue(0.0f);
	CFire *fire = Fire(Vector(200, 0, 0), 128, {{"ignitionpoint", "100"}});
	fire->ReceiveHeat(2.0f, false);
	EXPECT_EQ(fire->m_flHeatAbsorb, 5.0f) << "the reserve is left alone";
	// Compared with 0 rather than 2, because crossing 0 also ignites the fire and runs its first
	// burn step.
	EXPECT_GT(fire->m_flHeatLevel, 0.0f) << "the heat arrives whole";
}

TEST_F(FireTest, SourcesAndSensorsSwitchedOnAsTheLevelLoadsThinkFromTheFirstTick)
{
	// At tick 0 a think meant for now would fall on tick 0. The entities must pick tick 1 instead,
	// or they would never start.
	m_Engine.Globals().m_nTickCount = 0;
	m_Engine.Globals().m_flCurTime = 0.0f;
	CEnvFireSensor *sensor = Spawn<CEnvFireSensor>("env_firesensor", "sensor", {{"spawnflags", "1"}});
	CEnvFireSource *source = Spawn<CEnvFireSource>("env_firesource", "source", {{"spawnflags", "1"}});
	CEnvFireSource *off = Spawn<CEnvFireSource>("env_firesource", "off", {});
	EXPECT_EQ(sensor->NextThinkTickOf(), 1);
	EXPECT_EQ(source->NextThinkTickOf(), 1);
	EXPECT_FALSE(off->m_bEnabled);
	// One tick is enough to reach tick 1. A later think tick then proves that the think ran and
	// set itself again.
	RunFor(0.015f);
	EXPECT_GT(sensor->NextThinkTickOf(), 1) << "it thought and scheduled the next";
	EXPECT_GT(source->NextThinkTickOf(), 1);
}

TEST_F(FireTest, AStartedFireBurnsAtOnceAndDiesForGoodButATakenSpotIsHeatedInstead)
{
	CBaseEntity *owner = Make<CIoTestEntity>("info_target", "owner");
	ASSERT_TRUE(FireSystem_StartFireAt(Vector(100, 0, 0.5f), 64, 2, 0, 0, owner, FIRE_NATURAL));
	// The start call returns only whether it worked, so the new fire has to be looked up by its
	// class.
	CFire *started = dynamic_cast<CFire *>(gEntList.FindEntityOfClass(nullptr, "env_fire"));
	ASSERT_NE(started, nullptr);
	// This fire wasn't made through the fixture's helpers, so the context has to be told about it.
	m_Context.Track(started);
	EXPECT_TRUE(started->m_spawnflags & SF_FIRE_DIE_PERMANENT);
	EXPECT_EQ(started->m_hOwner.Get(), owner);
	EXPECT_NE(started->FlameEffect(), nullptr);
	EXPECT_EQ(started->m_flMaxHeat, 16.0f);
	// A known level and an empty reserve make the sum below exact: 4 + 6.4 = 10.4, still under the
	// maximum of 16.
	started->m_flHeatLevel = 4.0f;
	started->m_flHeatAbsorb = 0.0f;

	// Five units from a burning fire the spot is taken, so the call returns false and its height
	// of 64 goes to that fire as heat.
	EXPECT_FALSE(FireSystem_StartFireAt(Vector(105, 0, 0.5f), 64, 2, 0, 0, nullptr, FIRE_NATURAL));
	EXPECT_FLOAT_EQ(started->m_flHeatLevel, 4.0f + 64.0f * 0.1f) << "the height as heat, a tenth of it arriving";
	EXPECT_EQ(gEntList.FindEntityOfClass(started, "env_fire"), nullptr) << "no second fire";

	// Cooling by 100 takes the level of 10.4 below 0. The fire is marked at once; its deletion
	// comes later.
	started->Cool(100.0f);
	EXPECT_TRUE(started->IsMarkedForDeletion()) << "going out removes it";
}
