// Terrain morphs: a gradual morph in whole units, an instant one's radius
// limits, a duration of 0, and a restart.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "engine/iengineserver.h"
#include "server/effects/terrainmorph.h"

namespace
{
class TerrainMorphTest : public EffectEntityTest
{
protected:
	CTerrainMorph *Morph(const std::vector<std::pair<std::string, std::string>> &keys)
	{
		// The keys are applied while spawning, but the angles are set afterwards, so they must be
		// in place before a test sends BeginMorph.
		CTerrainMorph *morph = Spawn<CTerrainMorph>("env_terrainmorph", "morph", keys);
		morph->SetAbsoluteAngles(QAngle(-90, 0, 0));   // facing up: pulling the ground below
		return morph;
	}
	float TotalStrength() const
	{
		// The engine's list keeps growing through a test, so this sum covers each morph begun so
		// far, including one cut short by a restart.
		float total = 0.0f;
		for (const auto &mod : m_Engine.TerrainMods())
			total += mod.params.m_flStrength;
		return total;
	}
};
} // namespace

TEST_F(TerrainMorphTest, AGradualMorphAppliesWholeUnitsOnly)
{
	// 4096 units below, all clear: fraction 10.6 / 4096 of it.
	CTerrainMorph *morph = Morph({{"duration", "2"}, {"startradius", "10"}, {"goalradius", "110"},
		{"fraction", std::to_string(10.6 / 4096.0)}});
	Input(morph, "BeginMorph");
	// With 4096 clear units, a fraction of 10.6 / 4096 gives a depth of 10.6. The tolerance
	// absorbs rounding from to_string, which keeps six decimals.
	EXPECT_NEAR(morph->m_Params.m_flDepth, 10.6f, 1e-3f);
	// One second longer than the duration, so the last step and the removal have both happened.
	RunFor(3.0f);
	// An exact comparison works here because sums of small whole floats carry no rounding error.
	EXPECT_EQ(TotalStrength(), 10.0f) << "the fraction left over is never applied";
	for (const auto &mod : m_Engine.TerrainMods())
	{
		EXPECT_EQ(mod.type, TMOD_SUCKTONORMAL);
		EXPECT_EQ(mod.params.m_Flags, TMOD_FLAG_SUCKTONORMAL);
		EXPECT_EQ(mod.params.m_flStrength, std::floor(mod.params.m_flStrength)) << "whole units";
		EXPECT_GE(mod.params.m_flRadius, 10.0f);
		EXPECT_LE(mod.params.m_flRadius, 110.0f);
	}
	EXPECT_GT(m_Engine.TerrainMods().size(), 5u) << "spread over the duration";
	EXPECT_TRUE(morph->IsMarkedForDeletion()) << "gone when done";
}

TEST_F(TerrainMorphTest, AnInstantMorphHoldsItsRadius)
{
	// 5000 is held to 1000, 0 is raised to 1, and 64 lies within the limits and passes unchanged.
	const struct
	{
		const char *radius;
		float used;
	} cases[] = {{"5000", 1000.0f}, {"0", 1.0f}, {"64", 64.0f}};
	for (const auto &c : cases)
	{
		// Mods from earlier cases stay in the list, so each case checks for growth by one and
		// reads the last entry. Half of 4096 gives the strength of 2048.
		const size_t before = m_Engine.TerrainMods().size();
		CTerrainMorph *morph = Morph({{"startradius", c.radius}, {"fraction", "0.5"}, {"spawnflags", "1"}});
		Input(morph, "BeginMorph");
		RunFor(0.015f);
		ASSERT_EQ(m_Engine.TerrainMods().size(), before + 1) << c.radius;
		EXPECT_EQ(m_Engine.TerrainMods().back().params.m_flRadius, c.used);
		EXPECT_NEAR(m_Engine.TerrainMods().back().params.m_flStrength, 2048.0f, 1e-2f);
	}
}

TEST_F(TerrainMorphTest, ADurationOfNothingAppliesAtOnce)
{
	// No spawnflags here: the zero duration alone must lead to a single mod carrying all 7 units.
	CTerrainMorph *morph = Morph({{"duration", "0"}, {"startradius", "32"}, {"fraction", std::to_string(7.0 / 4096.0)}});
	Input(morph, "BeginMorph");
	RunFor(0.015f);
	ASSERT_EQ(m_Engine.TerrainMods().size(), 1u);
	EXPECT_EQ(m_Engine.TerrainMods()[0].params.m_flStrength, 7.0f);
}

TEST_F(TerrainMorphTest, BeginningAgainRestartsTheCount)
{
	CTerrainMorph *morph = Morph({{"duration", "1"}, {"startradius", "32"}, {"goalradius", "32"},
		{"fraction", std::to_string(8.0 / 4096.0)}});
	Input(morph, "BeginMorph");
	RunFor(0.5f);
	EXPECT_GT(morph->m_iIterations, 0);
	Input(morph, "BeginMorph");
	// Read before another frame runs, so the count has to be reset by the input itself, not by a
	// later think.
	EXPECT_EQ(morph->m_iIterations, 0);
	RunFor(1.1f);
	// Units applied in the first half second stay applied, and the restarted run adds its own 8,
	// so the total must pass 8.
	EXPECT_GT(TotalStrength(), 8.0f) << "the restart applies its units again";
}
