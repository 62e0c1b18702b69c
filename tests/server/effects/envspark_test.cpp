// env_spark: burst timing, one-off bursts, toggling by the scheduled think,
// the burst's direction, sound, glow and output; MakeSparkBurst.
#include <gtest/gtest.h>

#include "../mapents/triggers/triggertest.h"
#include "recordingtempents.h"
#include "server/effects/envspark.h"
#include "game_shared/sound/soundemittersystem.h"

namespace
{
// Runs an env_spark through its inputs and counts what each burst leaves behind: sparks and glows
// in the temp-entity recorder, crackles in the fake engine, outputs at the probe. Continuous
// sparking comes from a think that reschedules itself, so the tests move time on and check how
// many bursts fit. The recorder is never cleared within a test, so its counts are running totals.
class EnvSparkTest : public TriggerTest
{
protected:
	void SetUp() override
	{
		TriggerTest::SetUp();
		GetSoundEmitterSystem()->InitSystem();
		// The spark asks for its crackle by script name, so the name has to lead to a wave for the
		// sound to be counted.
		m_Engine.AddSoundScript("DoSpark", {"spark1.wav"});
	}
	void TearDown() override
	{
		GetSoundEmitterSystem()->ShutdownSystem();
		TriggerTest::TearDown();
	}
	CEnvSpark *Spark(int spawnflags, const char *delay = "0")
	{
		return Spawn<CEnvSpark>("env_spark", "spark",
			{{"MaxDelay", delay}, {"Magnitude", "2"}, {"TrailLength", "3"}, {"spawnflags", std::to_string(spawnflags)},
				{"OnSpark", To("spark")}});
	}
	CRecordingTempEnts m_TempEnts;
};
} // namespace

TEST_F(EnvSparkTest, WithoutDelayItBurstsEveryTenthOfASecond)
{
	CEnvSpark *spark = Spark(0);
	Input(spark, "StartSpark");
	// Starting only schedules the think; the first burst needs a frame to run.
	RunFor(0.015f);
	ASSERT_EQ(m_TempEnts.m_Sparks.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_Sparks[0].magnitude, 2);
	EXPECT_EQ(m_TempEnts.m_Sparks[0].trailLength, 3);
	EXPECT_TRUE(m_TempEnts.m_Sparks[0].hasDirection) << "the zero vector is still a direction";
	// With a MaxDelay of 0 just the fixed 0.1 seconds remain. The tolerance is about half a frame
	// of 0.015.
	EXPECT_NEAR(spark->NextThinkTimeOrNever(), Now() + 0.1f, 0.008f);
	RunFor(0.5f);
	// Thinks land on whole frames, so 0.1 seconds can stretch to seven frames, or 0.105. Half a
	// second therefore adds four or five bursts to the first.
	EXPECT_GE(m_TempEnts.m_Sparks.size(), 5u);
	EXPECT_LE(m_TempEnts.m_Sparks.size(), 6u);
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), m_TempEnts.m_Sparks.size()) << "each with its crackle";
	EXPECT_TRUE(m_TempEnts.m_Glows.empty());
}

TEST_F(EnvSparkTest, SparkOnceBurstsOnceAndStopsUntilStarted)
{
	CEnvSpark *spark = Spark(SF_SPARK_START_ON | SF_SPARK_SILENT | SF_SPARK_GLOW);
	// The burst happens inside the input itself, so it is counted before any frame has run.
	Input(spark, "SparkOnce");
	EXPECT_EQ(m_TempEnts.m_Sparks.size(), 1u);
	EXPECT_TRUE(m_Engine.SoundsEmitted().empty()) << "silent";
	ASSERT_EQ(m_TempEnts.m_Glows.size(), 1u);
	EXPECT_FLOAT_EQ(m_TempEnts.m_Glows[0].life, 0.2f);
	EXPECT_FLOAT_EQ(m_TempEnts.m_Glows[0].size, 1.5f);
	EXPECT_EQ(m_TempEnts.m_Glows[0].brightness, 25);
	// The spark was spawned switched on, so two quiet seconds show that the single burst also
	// cancelled the scheduled think.
	RunFor(2.0f);
	EXPECT_EQ(m_TempEnts.m_Sparks.size(), 1u);
	Input(spark, "StartSpark");
	RunFor(0.2f);
	EXPECT_GE(m_TempEnts.m_Sparks.size(), 2u);
	EXPECT_EQ(Received().front(), "spark");
}

TEST_F(EnvSparkTest, ToggleGoesByTheScheduledThink)
{
	CEnvSpark *spark = Spark(0);
	// The toggle looks at whether a think is scheduled, and a newly spawned spark counts as
	// scheduled even when it is off.
	Input(spark, "ToggleSpark");
	RunFor(2.0f);
	EXPECT_TRUE(m_TempEnts.m_Sparks.empty()) << "spawned off, the first toggle only stops it";
	Input(spark, "ToggleSpark");
	// Shorter than the 0.1 seconds between bursts, so exactly one fits before the next toggle
	// cancels the rest.
	RunFor(0.05f);
	EXPECT_EQ(m_TempEnts.m_Sparks.size(), 1u);
	Input(spark, "ToggleSpark");
	RunFor(1.0f);
	EXPECT_EQ(m_TempEnts.m_Sparks.size(), 1u);
}

TEST_F(EnvSparkTest, ABurstForOtherEntities)
{
	CBaseEntity *button = Make("func_button", "button");
	MakeSparkBurst(button, Vector(1, 2, 3), 1, 1, true);
	// The last argument chooses the sound: two bursts, one crackle. No direction is sent here,
	// unlike env_spark, which passes its own even when it is zero.
	MakeSparkBurst(button, Vector(1, 2, 3), 1, 1, false);
	ASSERT_EQ(m_TempEnts.m_Sparks.size(), 2u);
	EXPECT_EQ(m_TempEnts.m_Sparks[0].position, Vector(1, 2, 3));
	EXPECT_FALSE(m_TempEnts.m_Sparks[0].hasDirection);
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 1u);
}
