// The small effect entities: env_blood's spray flags, the blood spray of no
// blood, the "bloodspray" command; env_bubbles' rate by frequency;
// env_splash over deep water; env_beverage's one can at a time and the
// can's player-only touch.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "recordingtempents.h"
#include "server/effects/bloodentities.h"
#include "server/effects/utileffects.h"

namespace
{
// Spawns each entity through the fixture, fires its inputs and reads the outcome where it lands.
// Blood and splashes arrive by name in m_TempEnts, the fizz of bubbles in the engine's own list of
// temp entities, and a dispensed can in the global entity list. Both effect records keep growing
// during a test, so a check must clear the record, take its last entry or look only past a
// remembered size.
class BloodEntitiesTest : public EffectEntityTest
{
protected:
	// Steps one tick at a time and notes the time after the tick in which a fizz appeared, so a
	// returned time is exact only to one tick of 0.015 s.
	std::vector<float> FizzTimes(float seconds)
	{
		std::vector<float> times;
		const int ticks = TimeToTick(seconds + 0.0001f);
		for (int i = 0; i < ticks; ++i)
		{
			// The engine's list keeps the fizzes of earlier calls too; only entries appended
			// during this tick are looked at.
			const size_t before = m_Engine.TempEntities().size();
			RunFor(0.015f);
			for (size_t j = before; j < m_Engine.TempEntities().size(); ++j)
			{
				if (m_Engine.TempEntities()[j].table == "DT_TEFizz")
					times.push_back(Now());
			}
		}
		return times;
	}
	CRecordingTempEnts m_TempEnts;
};
} // namespace

TEST_F(BloodEntitiesTest, BloodSpraysWithTheFlagsOfItsSpawnFlags)
{
	// 80 is 16 + 64 and comes out as 6, and 32 further down as 1, so the bits are mapped one by
	// one: a plain shift by 4 would give 5 and 2.
	CBlood *blood =
		Spawn<CBlood>("env_blood", nullptr, {{"spawnflags", "80"}, {"amount", "30"}, {"spraydir", "0 90 0"}});
	EXPECT_EQ(blood->m_Color, 247);
	// A yaw of 90 degrees points along +y.
	EXPECT_NEAR(blood->m_vecSprayDir.y, 1.0f, 1e-5f) << "the angles became a direction";
	Input(blood, "EmitBlood");
	const auto sprays = m_TempEnts.Named("bloodspray");
	ASSERT_EQ(sprays.size(), 1u);
	EXPECT_EQ(sprays[0].params.m_fFlags, 6) << "cloud 4 and gore 2";
	EXPECT_EQ(sprays[0].params.m_flScale, 30.0f);
	EXPECT_EQ(sprays[0].params.m_nColor, 247);

	CBlood *yellow = Spawn<CBlood>("env_blood", nullptr, {{"color", "1"}, {"spawnflags", "32"}});
	EXPECT_EQ(yellow->m_Color, 195);
	Input(yellow, "EmitBlood");
	EXPECT_EQ(m_TempEnts.Named("bloodspray").back().params.m_fFlags, 1);
}

TEST_F(BloodEntitiesTest, NoBloodSpraysNothing)
{
	// The amount of 10 would be enough for a spray, so the colour of -1 alone holds it back.
	UTIL_BloodSpray(Vector(0, 0, 0), Vector(0, 0, 1), -1, 10, 1);
	EXPECT_TRUE(m_TempEnts.Named("bloodspray").empty());
}

TEST_F(BloodEntitiesTest, TheBloodSprayCommandBleedsEveryEntityOfTheName)
{
	RunCommand({"bloodspray", "probe"});
	const auto sprays = m_TempEnts.Named("bloodspray");
	ASSERT_EQ(sprays.size(), 1u);
	EXPECT_EQ(sprays[0].params.m_fFlags, 255);
	EXPECT_EQ(sprays[0].params.m_nColor, 247);
	EXPECT_EQ(sprays[0].params.m_flScale, 4.0f);
	// Neither an unmatched name nor a missing argument may add a spray; the record is not cleared,
	// so the count stays at the 1 from above.
	RunCommand({"bloodspray", "nobody"});
	RunCommand({"bloodspray"});
	EXPECT_EQ(m_TempEnts.Named("bloodspray").size(), 1u);
}

TEST_F(BloodEntitiesTest, BubblesComeFasterWithTheFrequency)
{
	Player(1);
	m_Engine.SetClientsHearing({1});
	const std::string model = BrushModel(Vector(-32, -32, -32), Vector(32, 32, 32));
	CBubbling *slow = Spawn<CBubbling>("env_bubbles", "slow", {{"frequency", "10"}, {"density", "5"}}, model);
	std::vector<float> times = FizzTimes(10.0f);
	// Guards times[0] and makes the gap loop meaningful: fizzes at 2, 3.5, 5, 6.5, 8 and 9.5 s fit
	// into the run.
	ASSERT_GE(times.size(), 4u);
	// The run is already over here, so its start is ten seconds back from Now(). The tolerance is
	// one tick and a little rounding.
	EXPECT_NEAR(times[0] - (Now() - 10.0f), 2.0f, 0.016f) << "the first after 2 s";
	for (size_t i = 1; i < times.size(); ++i)
		EXPECT_NEAR(times[i] - times[i - 1], 1.5f, 0.016f);

	// The input takes a variant, which the lambda builds in place. Doubling the frequency from 10
	// to 20 cuts the gap from 1.5 s to 0.5 s.
	Input(slow, "SetFrequency", [] {
		variant_t value;
		value.AssignInt(20);
		return value;
	}());
	times = FizzTimes(3.0f);
	ASSERT_GE(times.size(), 5u);
	for (size_t i = 1; i < times.size(); ++i)
		EXPECT_NEAR(times[i] - times[i - 1], 0.5f, 0.016f);

	Input(slow, "Deactivate");
	// Three seconds would hold about six fizzes at the last gap, so none at all means the bubbles
	// stopped.
	EXPECT_TRUE(FizzTimes(3.0f).empty());
}

TEST_F(BloodEntitiesTest, SplashesShrinkWithTheDepthBelow)
{
	const struct
	{
		float depth;
		int splashes;
		float scale;
	} cases[] = {{60.0f, 1, 0.5f}, {109.0f, 0, 0.0f}, {0.0f, 1, 1.0f}};
	// The rows agree with a scale of 1 - depth / 120: 60 gives 0.5 and 0 gives 1, while 109, where
	// that would be about 0.09, sends no splash.
	for (const auto &c : cases)
	{
		// Without this, splashes[0] would still be the splash of an earlier row.
		m_TempEnts.m_Effects.clear();
		// The trace reports a fraction of its length, so the depth is divided by the 4096 units
		// the entity traces down.
		m_Engine.SetTraceResult(c.depth / 4096.0f, nullptr);
		CEnvSplash *splash = Spawn<CEnvSplash>("env_splash", nullptr, {{"scale", "1"}, {"spawnflags", "3"}});
		Input(splash, "Splash");
		const auto splashes = m_TempEnts.Named("watersplash");
		ASSERT_EQ(splashes.size(), static_cast<size_t>(c.splashes)) << c.depth;
		if (c.splashes)
		{
			EXPECT_NEAR(splashes[0].params.m_flScale, c.scale, 1e-4f) << c.depth;
			EXPECT_EQ(splashes[0].params.m_vNormal, Vector(0, 0, 1));
		}
	}
	m_Engine.SetPointContents(0x20);
	CEnvSplash *under = Spawn<CEnvSplash>("env_splash", nullptr, {{"scale", "1"}, {"spawnflags", "1"}});
	// The last row of the table left a splash behind, which would spoil the check for none.
	m_TempEnts.m_Effects.clear();
	Input(under, "Splash");
	EXPECT_TRUE(m_TempEnts.Named("watersplash").empty()) << "already in water";
}

TEST_F(BloodEntitiesTest, TheDispenserGivesOneCanAtATime)
{
	CBasePlayer *player = Player(1);
	player->m_iHealth = 50;
	CEnvBeverage *dispenser = Spawn<CEnvBeverage>("env_beverage", nullptr, {{"beveragetype", "3"}});
	EXPECT_EQ(dispenser->m_iHealth, 10);
	Input(dispenser, "Activate");
	// The first can is still in the dispenser, so this call must neither make another nor lower
	// the count, which is kept in m_iHealth and falls just once, from 10 to 9.
	Input(dispenser, "Activate");
	CItemSoda *can = dynamic_cast<CItemSoda *>(gEntList.FindEntityOfClass(nullptr, "item_sodacan"));
	ASSERT_NE(can, nullptr);
	EXPECT_EQ(gEntList.FindEntityOfClass(can, "item_sodacan"), nullptr) << "no second can";
	EXPECT_EQ(can->m_nSkin, 3);
	EXPECT_EQ(dispenser->m_iHealth, 9);

	// The touch is called directly. A refused toucher leaves the can in place, so the player can
	// still take it afterwards and gain 1 health.
	can->CanTouch(m_pProbe);
	EXPECT_TRUE(dispenser->m_CanInDispenser) << "only players take cans";
	can->CanTouch(player);
	EXPECT_EQ(player->m_iHealth, 51);
	EXPECT_FALSE(dispenser->m_CanInDispenser);
	Input(dispenser, "Activate");
	EXPECT_EQ(dispenser->m_iHealth, 8);

	dispenser->m_iHealth = 0;
	// With no can in the way, the count of 0 is the one thing left that can stop the dispenser.
	dispenser->m_CanInDispenser = false;
	Input(dispenser, "Activate");
	EXPECT_EQ(dispenser->m_iHealth, 0) << "no cans left";
}
