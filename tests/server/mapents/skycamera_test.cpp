// The sky camera list, the camera's own parameters, and how players take
// them.
#include <gtest/gtest.h>

#include "server/mapents/skycamera.h"
#include "server/player/playerskyandfog.h"
#include "triggers/triggertest.h"

namespace
{
// Spawns sky cameras and checks which one is current, what players copy from it and how its angles
// aim the fog. A player's copy changes only when UpdatePlayerSkyAndFog runs, so the test calls it
// after each change of camera.
class SkyCameraTest : public TriggerTest
{
};
} // namespace

TEST_F(SkyCameraTest, PlayersGetTheNewestCameraAndArea255WhenItIsGone)
{
	CSkyCamera *first = Spawn<CSkyCamera>("sky_camera", "sky1", {{"scale", "16"}, {"origin", "10 20 30"}});
	CSkyCamera *second = Spawn<CSkyCamera>("sky_camera", "sky2", {{"scale", "8"}});
	EXPECT_EQ(CurrentSkyCamera(), second);
	EXPECT_FLOAT_EQ(first->m_skyboxData.origin.y, 20.0f);
	CBasePlayer *player = Player(1);
	UpdatePlayerSkyAndFog(player);
	EXPECT_EQ(player->m_Local.m_skybox3d.scale, 8);

	m_Context.Forget(second);
	UTIL_RemoveEntity(second);
	// The removed camera leaves the list when it is deleted here, and the older one becomes
	// current again.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(CurrentSkyCamera(), first);
	UpdatePlayerSkyAndFog(player);
	EXPECT_EQ(player->m_Local.m_skybox3d.scale, 16);

	m_Context.Forget(first);
	UTIL_RemoveEntity(first);
	gEntList.CleanupDeleteList();
	UpdatePlayerSkyAndFog(player);
	// The second call stands for the next frame: the area is expected to be 255 only after it.
	UpdatePlayerSkyAndFog(player);
	EXPECT_EQ(player->m_Local.m_skybox3d.area, 255) << "from the next frame on";
}

TEST_F(SkyCameraTest, UseAnglesAimsTheFogAgainstTheCamera)
{
	struct Case
	{
		const char *angles;
		Vector direction;
	};
	// Yaw 90 looks along +y, so the fog points along -y. Pitch -90 looks straight up, so the fog
	// points down.
	const Case cases[] = {{"0 90 0", Vector(0, -1, 0)}, {"-90 0 0", Vector(0, 0, -1)}};
	for (const Case &c : cases)
	{
		CSkyCamera *camera = Spawn<CSkyCamera>("sky_camera", nullptr, {{"use_angles", "1"}, {"angles", c.angles}});
		// The angles are turned into the fog direction on activation, so it must come before the
		// checks.
		camera->ActivateOnLevelStart();
		EXPECT_NEAR(camera->m_skyboxData.fog.dirPrimary.x, c.direction.x, 1e-6f) << c.angles;
		EXPECT_NEAR(camera->m_skyboxData.fog.dirPrimary.y, c.direction.y, 1e-6f) << c.angles;
		EXPECT_NEAR(camera->m_skyboxData.fog.dirPrimary.z, c.direction.z, 1e-6f) << c.angles;
	}
}
