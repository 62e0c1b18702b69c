// env_sun's defaults, its direction from a target or from angles, and its
// on/off changes.
#include <gtest/gtest.h>

#include "server/mapents/sun.h"
#include "triggers/triggertest.h"

namespace
{
// Spawns env_sun from level keys and then activates it by hand where the direction or defaults are
// read, since a target can be looked up only once both entities exist.
class SunTest : public TriggerTest
{
};
} // namespace

TEST_F(SunTest, KeylessSunHasItsDefaultsAndPointsUp)
{
	CSun *sun = Spawn<CSun>("env_sun", "sun", {});
	sun->ActivateOnLevelStart();
	EXPECT_EQ(sun->m_nSize, 16);
	EXPECT_EQ(sun->m_nOverlaySize, 16);
	EXPECT_STREQ(sun->m_strMaterial, "sprites/light_glow02_add_noz.vmt");
	EXPECT_STREQ(sun->m_strOverlayMaterial, "sprites/light_glow02_add_noz.vmt");
	EXPECT_EQ(sun->m_vDirection, Vector(0, 0, 1));
	EXPECT_TRUE(sun->m_bOn);
}

TEST_F(SunTest, DirectionFromATargetBelowOrFromTheAngleKeys)
{
	CBaseEntity *below = Make<CIoTestEntity>("info_target", "ground");
	// The direction runs from the target towards the sun: from (0, 0, -100) up to the origin,
	// which normalises to (0, 0, 1).
	below->SetAbsoluteOrigin(Vector(0, 0, -100));
	CSun *sun = Spawn<CSun>("env_sun", "sun", {{"target", "ground"}});
	sun->ActivateOnLevelStart();
	EXPECT_NEAR(sun->m_vDirection.z, 1.0f, 1e-6f);

	CSun *angled = Spawn<CSun>("env_sun", "sun2", {{"use_angles", "1"}, {"pitch", "-90"}, {"angle", "0"}});
	angled->ActivateOnLevelStart();
	EXPECT_NEAR(angled->m_vDirection.z, 1.0f, 1e-6f) << "a light pitched down at -90 points the sun up";
}

TEST_F(SunTest, TurnOffTwiceChangesOnce)
{
	CSun *sun = Spawn<CSun>("env_sun", "sun", {});
	Input(sun, "TurnOff");
	EXPECT_FALSE(sun->m_bOn);
	// Repeating the input must leave the sun off, so TurnOff sets the state and does not toggle
	// it.
	Input(sun, "TurnOff");
	EXPECT_FALSE(sun->m_bOn);
	Input(sun, "TurnOn");
	EXPECT_TRUE(sun->m_bOn);
}
