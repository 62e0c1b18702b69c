// The colour-correction entity's start-up and the volume's fades, including
// a fade duration of 0, which jumps straight to the end weight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "server/effects/colorcorrection.h"
#include "../mapents/triggers/triggertest.h"

namespace
{
class ColorCorrectionTest : public TriggerTest
{
protected:
	void SetUp() override
	{
		TriggerTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
	}
	CColorCorrectionVolume *Volume(const char *fade)
	{
		return SpawnTrigger<CColorCorrectionVolume>("color_correction_volume", 0, {{"fadeDuration", fade}});
	}
};
} // namespace

TEST_F(ColorCorrectionTest, PointEntityCopiesItsFileNameAtLevelStart)
{
	CColorCorrection *cc = Spawn<CColorCorrection>("color_correction", "cc", {{"filename", "lookup.raw"}, {"StartDisabled", "1"}});
	EXPECT_FALSE(cc->m_bEnabled);
	EXPECT_FLOAT_EQ(cc->m_MaxFalloff, 1000.0f);
	EXPECT_STREQ(cc->m_netlookupFilename, "");
	cc->ActivateOnLevelStart();
	EXPECT_STREQ(cc->m_netlookupFilename, "lookup.raw");
	EXPECT_EQ(cc->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
}

TEST_F(ColorCorrectionTest, VolumeFadesInAndOutOverItsDuration)
{
	CColorCorrectionVolume *volume = Volume("2");
	CBasePlayer *player = Player(1);
	volume->TouchBegins(player);
	RunFor(1.0f);
	EXPECT_NEAR(volume->m_Weight, 0.5f, 0.02f);
	RunFor(1.05f);
	EXPECT_FLOAT_EQ(volume->m_Weight, 1.0f);
	volume->TouchEnds(player);
	RunFor(2.05f);
	EXPECT_FLOAT_EQ(volume->m_Weight, 0.0f);

	// Leaving at 0.5: gone after a quarter of the duration.
	volume->TouchBegins(player);
	RunFor(1.0f);
	const float reached = volume->m_Weight;
	volume->TouchEnds(player);
	RunFor(0.45f);
	EXPECT_GT(volume->m_Weight, 0.0f);
	RunFor(0.1f);
	EXPECT_FLOAT_EQ(volume->m_Weight, 0.0f) << "from " << reached;
}

TEST_F(ColorCorrectionTest, ZeroFadeDurationJumpsToTheEndWeight)
{
	CColorCorrectionVolume *volume = Volume("0");
	CBasePlayer *player = Player(1);
	volume->TouchBegins(player);
	RunFor(0.05f);
	EXPECT_FLOAT_EQ(volume->m_Weight, 1.0f);
	volume->TouchEnds(player);
	RunFor(0.05f);
	EXPECT_FLOAT_EQ(volume->m_Weight, 0.0f);
	EXPECT_FALSE(std::isnan(volume->m_Weight));
}

TEST_F(ColorCorrectionTest, LongFileNamesAreCut)
{
	const std::string longName(300, 'a');
	CColorCorrectionVolume *volume = SpawnTrigger<CColorCorrectionVolume>("color_correction_volume", 0, {{"filename", longName}});
	EXPECT_EQ(std::string(volume->m_lookupFilename), longName.substr(0, 259));
}

TEST_F(ColorCorrectionTest, VolumeAdmitsOnlyTheSinglePlayerHost)
{
	// The player first: client 1's edict must be free when it is reserved.
	CBasePlayer *host = Player(1);
	CColorCorrectionVolume *volume = Volume("1");
	CBaseEntity *crate = Make<CBaseEntity>("info_target");
	ASSERT_EQ(host->EntityIndex(), 1);
	ASSERT_EQ(UTIL_SinglePlayerHost(), host);
	EXPECT_TRUE(volume->AdmitsToucher(host));
	EXPECT_FALSE(volume->AdmitsToucher(crate));
	EXPECT_FALSE(volume->AdmitsToucher(nullptr));

	// With more than one client slot there is no single-player host: nobody.
	m_Engine.Globals().m_nMaxClients = 2;
	EXPECT_FALSE(volume->AdmitsToucher(host));

	// Its own touch hooks do not consult the admission: any toucher moves the weights.
	m_Engine.Globals().m_nMaxClients = 1;
	volume->m_Weight = 0.25f;
	volume->TouchBegins(crate);
	EXPECT_FLOAT_EQ(volume->m_LastEnterWeight, 0.25f);
}
