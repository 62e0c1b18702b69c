// env_detail_controller takes its two distances and accepts every key.
#include <gtest/gtest.h>

#include "server/effects/detailcontroller.h"
#include "../mapents/triggers/triggertest.h"

namespace
{
// Feeds keys straight to an unspawned detail controller and checks which of them change it.
class DetailControllerTest : public TriggerTest
{
};
} // namespace

TEST_F(DetailControllerTest, DistancesAndIgnoredKeys)
{
	CEnvDetailController *detail = Make<CEnvDetailController>("env_detail_controller");
	// The two distance keys are matched whatever their case.
	EXPECT_TRUE(detail->ApplyKeyValue("FadeMinDist", "400"));
	EXPECT_TRUE(detail->ApplyKeyValue("fademaxdist", "1200"));
	// A true result does not mean the key was stored: the name and the origin checked below stay
	// at their defaults.
	EXPECT_TRUE(detail->ApplyKeyValue("targetname", "ignored"));
	EXPECT_TRUE(detail->ApplyKeyValue("origin", "1 2 3"));
	EXPECT_FLOAT_EQ(detail->m_flFadeStartDist, 400.0f);
	EXPECT_FLOAT_EQ(detail->m_flFadeEndDist, 1200.0f);
	EXPECT_STREQ(detail->GetEntityName(), "");
	EXPECT_EQ(detail->GetLocalOrigin(), Vector(0, 0, 0));
}
