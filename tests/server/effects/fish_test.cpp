// Fish pools: the range limits, fish made by the pool, sliding along the
// edge, freezing with fish_dormant, what startles them (footsteps near,
// gunfire farther), a dead fish's drift, a fish the map removes, and a
// count past what the entity table holds.
#include <gtest/gtest.h>

#include <string>

#include "convarscope.h"
#include "effectentitytest.h"
#include "game_shared/entity/takedamageinfo.h"
#include "recordinggameevents.h"
#include "server/effects/fish.h"
#include "spewcapture.h"

namespace
{
// Makes pools with a chosen number of fish and watches how the fish swim, flee, stop and die.
// Spawning the pool creates the fish, which the tests then reach through the pool's list of
// handles. Time passes through RunAll or a direct SimulateSwim step, and game events are handed
// straight to the pool. Timers and speeds are set by hand where chance or flocking would blur the
// result.
class FishTest : public EffectEntityTest
{
protected:
	CFishPool *Pool(int count, const char *range = "200")
	{
		CFishPool *pool = Make<CFishPool>("func_fish_pool", "pool");
		pool->ApplyKeyValue("fish_count", std::to_string(count).c_str());
		pool->ApplyKeyValue("max_range", range);
		// The keys must be in place before this call, since it makes the fish from them.
		pool->SpawnEntity();
		return pool;
	}
	// Collects the living fish: a handle whose fish has been removed gives null and is skipped, so
	// the result can be shorter than the pool's list.
	std::vector<CFish *> Fish(CFishPool *pool)
	{
		std::vector<CFish *> fish;
		for (int i = 0; i < pool->m_fishList.Count(); ++i)
		{
			if (CFish *one = pool->m_fishList[i].Get())
				fish.push_back(one);
		}
		return fish;
	}
	// Flee speed is at least four times cruise speed, so the two target speeds can't be mistaken
	// for each other.
	static bool Fleeing(CFish *fish) { return fish->m_targetSpeed == fish->m_fleeSpeed; }
};
} // namespace

TEST_F(FishTest, TheRangeLiesBetweenOneAnd255)
{
	const struct
	{
		const char *key;
		float range;
	} cases[] = {{"0.5", 1.0f}, {"1", 1.0f}, {"400", 255.0f}, {"100", 100.0f}, {"-3", 1.0f}};
	for (const auto &c : cases)
	{
		CFishPool *pool = Make<CFishPool>("func_fish_pool");
		pool->ApplyKeyValue("max_range", c.key);
		// The pool is never spawned here, so the limits must be applied while the key is read: 0.5
		// and -3 rise to 1, 400 falls to 255.
		EXPECT_EQ(pool->m_maxRange, c.range) << c.key;
	}
}

TEST_F(FishTest, ThePoolMakesItsFishAtItsOrigin)
{
	CFishPool *pool = Pool(6);
	const std::vector<CFish *> fish = Fish(pool);
	ASSERT_EQ(fish.size(), 6u);
	for (size_t i = 0; i < fish.size(); ++i)
	{
		EXPECT_EQ(fish[i]->m_fishIndex, static_cast<int>(i));
		EXPECT_EQ(fish[i]->OwnerEntity(), pool);
		EXPECT_GE(fish[i]->m_cruiseSpeed, 10.0f);
		EXPECT_LE(fish[i]->m_cruiseSpeed, 20.0f);
		// The bound follows each fish's own cruise speed: one cruising at 10 flees at 40 or more.
		EXPECT_GE(fish[i]->m_fleeSpeed, fish[i]->m_cruiseSpeed * 4.0f);
	}
}

// A count past what the entity table holds: the pool makes the fish there is
// room for, tries one more, and stops with one warning (every later creation
// would fail as well, and "fish_count" may be as large as an int32).
TEST_F(FishTest, APoolStopsAtTheFirstFishItCannotCreate)
{
	CFishPool *pool = Make<CFishPool>("func_fish_pool", "pool");
	const int count = MAX_EDICTS + 100;
	pool->ApplyKeyValue("fish_count", std::to_string(count).c_str());
	int room = 0;
	// Counts the free slots before the pool spawns, leaving out slot 0. The fixture and the pool
	// itself may already hold some, so the room can't be a fixed number.
	for (int i = 1; i < MAX_EDICTS; ++i)
		room += m_Engine.Edict(i)->IsFree() ? 1 : 0;
	const int blocksBefore = m_Engine.EntityBlocksMade();
	CSpewCapture spew;
	pool->SpawnEntity();
	EXPECT_EQ(Fish(pool).size(), static_cast<size_t>(room));
	EXPECT_EQ(m_Engine.EntityBlocksMade() - blocksBefore, room + 1) << "one creation past the last fish";
	// (Each fish of a pool without a model also warns that its model is not
	// precached.)
	const std::string warnings = spew.Text(SPEW_WARNING);
	const std::string stop = "func_fish_pool pool made " + std::to_string(room) + " of its " +
							 std::to_string(count) + " fish: no more entities could be created\n";
	const size_t at = warnings.find(stop);
	// On failure the last 300 characters are shown, as the text holds a model warning for every
	// fish made.
	ASSERT_NE(at, std::string::npos) << warnings.substr(warnings.size() > 300 ? warnings.size() - 300 : 0);
	EXPECT_EQ(warnings.find("func_fish_pool", at + 1), std::string::npos) << "one warning";
}

TEST_F(FishTest, AFishAtTheEdgeSlidesAlongIt)
{
	CFishPool *pool = Pool(1, "100");
	CFish *fish = Fish(pool)[0];
	// One unit inside the range of 100. At speed 20 a step of 0.1 seconds would carry the fish 2
	// units, out to 101.
	fish->SetAbsoluteOrigin(Vector(99, 0, 0));
	fish->m_angle = 0.0f;   // heading straight out
	fish->m_heading.Init(1, 0, 0);
	fish->m_currentSpeed = 20.0f;
	// Holds off flocking for longer than the test lasts, so that it can't turn the fish away from
	// the edge.
	fish->m_flockDelayTimer.Start(Now(), 100.0f);
	fish->SimulateSwim(0.1f);
	const Vector velocity = fish->CurrentAbsVelocity();
	EXPECT_NEAR(velocity.x, 0.0f, 1e-4f) << "no outward motion left";
}

TEST_F(FishTest, DormantFishStopAndStayStill)
{
	CFishPool *pool = Pool(4);
	RunAll(1.0f);
	{
		// The variable goes back to its old value at the end of this block, which is what sets the
		// fish swimming again below.
		CVarScope dormant(fish_dormant, "1");
		RunAll(0.2f);
		for (CFish *fish : Fish(pool))
			EXPECT_EQ(fish->CurrentAbsVelocity(), Vector(0, 0, 0));
		// A fish could stand still and yet keep turning, so the angle is compared as well as the
		// velocity.
		const float angle = Fish(pool)[0]->m_angle;
		RunAll(1.0f);
		EXPECT_EQ(Fish(pool)[0]->m_angle, angle);
		EXPECT_TRUE(pool->m_dormantApplied);
	}
	RunAll(0.2f);
	EXPECT_FALSE(pool->m_dormantApplied) << "swimming again";
}

TEST_F(FishTest, FootstepsStartleOnlyNearFishButGunfireFarther)
{
	CBasePlayer *player = Player(1, Vector(80, 0, 0));
	// Events name a player by user id, so 7 is tied to the player in slot 1.
	m_Engine.SetUserId(1, 7);
	CFishPool *pool = Pool(1);
	CFish *fish = Fish(pool)[0];
	fish->SetAbsoluteOrigin(Vector(0, 0, 0));

	CRecordedEvent footstep("player_footstep");
	footstep.SetInt("userid", 7);
	pool->FireGameEvent(&footstep);
	EXPECT_FALSE(Fleeing(fish)) << "80 units off";

	// Five times as far off as the footstep that was ignored, yet still within the reach of
	// gunfire.
	player->SetAbsoluteOrigin(Vector(400, 0, 0));
	CRecordedEvent shot("weapon_fire");
	shot.SetInt("userid", 7);
	pool->FireGameEvent(&shot);
	EXPECT_TRUE(Fleeing(fish)) << "400 units off";
	EXPECT_GT(fish->m_fleeTimer.Remaining(Now()), 4.9f);

	// The first fish is already fleeing, so a second pool supplies one that isn't.
	CFish *calm = Fish(Pool(1))[0];
	CRecordedEvent nobody("player_footstep");
	// No player has this id. With no position to measure from, the distance test can't spare any
	// fish.
	nobody.SetInt("userid", 99);
	calm->m_targetSpeed = calm->m_cruiseSpeed;
	static_cast<CFishPool *>(calm->m_poolEntity.Get())->FireGameEvent(&nobody);
	EXPECT_TRUE(Fleeing(calm)) << "without a player every fish panics";
}

TEST_F(FishTest, ADeadFishDriftsToAStop)
{
	CFishPool *pool = Pool(1);
	CFish *fish = Fish(pool)[0];
	fish->HandleKilled(CTakeDamageInfo());
	EXPECT_EQ(fish->m_lifeState, 2);
	EXPECT_EQ(fish->m_takedamage, 0);
	// Set after the kill, so the starting speed is known: one step of 0.1 seconds takes it from 10
	// to 9.
	fish->SetAbsoluteVelocity(Vector(10, 0, 0));
	fish->SimulateSwim(0.1f);
	EXPECT_NEAR(fish->CurrentAbsVelocity().x, 9.0f, 1e-4f);
}

TEST_F(FishTest, AFishTheMapRemovesIsSkipped)
{
	CFishPool *pool = Pool(3);
	// By now the fish have been entered in each other's visible lists, so the removal below leaves
	// a handle behind in them.
	RunAll(0.6f);   // after a visibility pass
	CFish *gone = Fish(pool)[1];
	UTIL_RemoveEntity(gone);
	// Deletes the fish now, so that its handles already read null in the next run.
	gEntList.CleanupDeleteList();
	RunAll(1.0f);
	EXPECT_EQ(Fish(pool).size(), 2u);
	for (CFish *fish : Fish(pool))
	{
		for (int i = 0; i < fish->m_visibleFish.Count(); ++i)
			EXPECT_NE(fish->m_visibleFish[i].Get(), nullptr);
	}
	// No user id is set, so the pool goes through its whole list and must step over the removed
	// fish's entry.
	CRecordedEvent shot("weapon_fire");
	pool->FireGameEvent(&shot);
}

TEST_F(FishTest, AFishHasItsOwnEmptyDescription)
{
	CFishPool *pool = Pool(1);
	const std::vector<CFish *> fish = Fish(pool);
	ASSERT_EQ(fish.size(), 1u);
	const DataDescMap *map = fish[0]->GetDataDescription();
	// Without a description of its own the class would return its base's, and the name here would
	// differ.
	EXPECT_STREQ(map->className, "CFish");
	EXPECT_EQ(map->fieldCount, 0) << "fish are not saved";
}
