// waterbullet: launched at 1500 units a second along its direction, and the
// speed restored from its angles every think even after something slowed it.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/entity/movekinds.h"
#include "server/mapents/waterbullet.h"

namespace
{
class WaterBulletTest : public EntityTest<>
{
};

TEST_F(WaterBulletTest, LaunchFliesAtFullSpeedAndThinkKeepsIt)
{
	CWaterBullet *bullet = Make<CWaterBullet>("waterbullet");
	EXPECT_EQ(bullet->m_MoveType, MOVETYPE_NONE) << "made by classname alone it does not move";
	bullet->Launch(Vector(0.0f, 0.0f, 100.0f), Vector(0.0f, 0.0f, -1.0f));
	EXPECT_EQ(bullet->m_MoveType, MOVETYPE_FLY);
	EXPECT_EQ(bullet->CurrentAbsVelocity(), Vector(0.0f, 0.0f, -1500.0f));
	EXPECT_FLOAT_EQ(bullet->CurrentAbsAngles().x, 90.0f);

	bullet->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -10.0f));
	bullet->BulletThink();
	EXPECT_NEAR(bullet->CurrentAbsVelocity().z, -1500.0f, 0.01f);
	EXPECT_NEAR(bullet->CurrentAbsVelocity().x, 0.0f, 0.01f);
}
} // namespace
