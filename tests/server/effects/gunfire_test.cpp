// env_gunfire: the spread cone by its key, the rate of fire, a rate of 0, a
// lost target; env_tracer's missing target; env_viewpunch's flags.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "recordingtempents.h"
#include "server/effects/gunfire.h"
#include "spewcapture.h"

namespace
{
class GunfireTest : public EffectEntityTest
{
protected:
	CEnvGunfire *Gun(const std::vector<std::pair<std::string, std::string>> &extra)
	{
		std::vector<std::pair<std::string, std::string>> keys = {{"target", "t"}, {"minburstsize", "100"},
			{"maxburstsize", "100"}, {"minburstdelay", "1"}, {"maxburstdelay", "1"}, {"rateoffire", "10"}};
		// The extra keys go last, so one that repeats a default, such as "rateoffire", replaces
		// it.
		keys.insert(keys.end(), extra.begin(), extra.end());
		CEnvGunfire *gun = Make<CEnvGunfire>("env_gunfire");
		for (const auto &[key, value] : keys)
			gun->ApplyKeyValue(key.c_str(), value.c_str());
		gun->ActivateOnLevelStart();
		gun->SpawnEntity();
		m_Simulated.push_back(gun);
		return gun;
	}
	size_t Tracers() const { return m_TempEnts.Named("Tracer").size(); }
	CRecordingTempEnts m_TempEnts;
};
} // namespace

// The four sines belong to half the cone's angle: 5 degrees gives sin(2.5) = 0.04362. Any other
// number, even one between two of them, gives no spread.
TEST_F(GunfireTest, OnlyTheFourConesSpread)
{
	const struct
	{
		int degrees;
		float sine;
	} cases[] = {{1, 0.00873f}, {5, 0.04362f}, {10, 0.08716f}, {15, 0.13053f}, {7, 0.0f}, {0, 0.0f}, {-5, 0.0f}};
	for (const auto &c : cases)
		EXPECT_EQ(CEnvGunfire::SpreadSine(c.degrees), c.sine) << c.degrees;

	Target("t", Vector(300, 40, 0));
	Gun({{"spread", "7"}});
	RunFor(0.5f);
	// Without this the loop below could pass by checking no tracer at all.
	ASSERT_GT(Tracers(), 0u);
	for (const auto &tracer : m_TempEnts.Named("Tracer"))
	{
		EXPECT_NEAR(tracer.params.m_vOrigin.x, 300.0f, 1e-3f) << "every shot on the target";
		EXPECT_NEAR(tracer.params.m_vOrigin.y, 40.0f, 1e-3f);
		EXPECT_EQ(tracer.params.m_flScale, 5000.0f);
		EXPECT_EQ(tracer.params.m_fFlags & 1, 1) << "with the whiz";
	}
}

TEST_F(GunfireTest, TenShotsASecond)
{
	Target("t", Vector(300, 0, 0));
	CEnvGunfire *gun = Gun({});
	// The key is shots per second, but the field holds the seconds between shots: 1 / 10 = 0.1.
	EXPECT_FLOAT_EQ(gun->m_flRateOfFire, 0.1f);
	RunFor(1.0f);
	// The first shot falls near the start of the second, so the tenth interval may or may not end
	// within it.
	EXPECT_GE(Tracers(), 10u);
	EXPECT_LE(Tracers(), 11u);
}

TEST_F(GunfireTest, ARateOfNoneFiresNoFurtherShot)
{
	Target("t", Vector(300, 0, 0));
	CEnvGunfire *gun = Gun({{"rateoffire", "0"}});
	RunFor(3.0f);
	EXPECT_EQ(Tracers(), 1u) << "a burst's first shot only";
	// -1 means that no think is pending, so the gun can't fire again by itself.
	EXPECT_EQ(gun->NextThinkTimeOrNever(), -1.0f);
}

TEST_F(GunfireTest, ALostTargetDrawsOneMoreShot)
{
	// Kept as it is: the think that finds no target still fires, at the last
	// position seen, before the gun stops.
	CBaseEntity *target = Target("t", Vector(300, 0, 0));
	Gun({});
	RunFor(0.2f);
	const size_t before = Tracers();
	UTIL_RemoveEntity(target);
	gEntList.CleanupDeleteList();
	// Longer than the 1-second burst delay, so a gun that had only paused would have fired again
	// by now.
	RunFor(2.0f);
	EXPECT_EQ(Tracers(), before + 1);
	EXPECT_NEAR(m_TempEnts.Named("Tracer").back().params.m_vOrigin.x, 300.0f, 1e-3f);
}

TEST_F(GunfireTest, ATracerWithoutItsTargetSaysSoOnceAndNeverFires)
{
	CSpewCapture spew;
	CEnvTracer *tracer = Spawn<CEnvTracer>("env_tracer", nullptr, {{"target", "nothing"}});
	tracer->ActivateOnLevelStart();
	RunFor(5.0f);
	// Comparing the whole text over five seconds proves that the message isn't repeated.
	EXPECT_EQ(spew.Text(), "env_tracer: unknown entity \"nothing\"\n");
	EXPECT_EQ(Tracers(), 0u);

	Target("t", Vector(0, 64, 0));
	CEnvTracer *found = Spawn<CEnvTracer>("env_tracer", nullptr, {{"target", "t"}});
	found->ActivateOnLevelStart();
	EXPECT_EQ(found->m_flDelay, 1.0f) << "a delay of 0 is a second";
	// With a delay of 1 second, shots come at about 1, 2 and 3 seconds; the extra 0.1 lets in the
	// third.
	RunFor(3.1f);
	EXPECT_EQ(Tracers(), 3u) << "one a second";
}

TEST_F(GunfireTest, AViewPunchForEveryoneHasNoRadius)
{
	CEnvViewPunch *punch = Spawn<CEnvViewPunch>("env_viewpunch", nullptr, {{"radius", "300"}, {"spawnflags", "1"}});
	// Spawning with flag 1 overrides the 300 given by the key; without the flag the radius stays.
	EXPECT_EQ(punch->m_flRadius, 0.0f);
	CEnvViewPunch *near = Spawn<CEnvViewPunch>("env_viewpunch", nullptr, {{"radius", "300"}});
	EXPECT_EQ(near->m_flRadius, 300.0f);
}
