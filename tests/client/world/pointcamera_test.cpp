// The point-camera list: newest first, a destroyed camera leaves it, and a
// level's end empties it while its cameras live on; the fog colour's bytes.
#include "client/world/pointcamera.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/core/hlclient.h"

namespace
{
std::vector<C_PointCamera *> Listed()
{
	std::vector<C_PointCamera *> cameras;
	for (C_PointCamera *camera = C_PointCamera::FirstCamera(); camera; camera = camera->NextCamera())
		cameras.push_back(camera);
	return cameras;
}

void EndLevel()
{
	for (C_BaseEntityClassList *list = s_pClassLists; list; list = list->m_pNextClassList)
		list->ClearAtLevelUnload();
}

TEST(PointCameraTest, CamerasAreListedNewestFirstUntilTheyGoOrTheLevelEnds)
{
	EndLevel();
	auto *first = new C_PointCamera;
	auto *second = new C_PointCamera;
	auto *third = new C_PointCamera;
	EXPECT_EQ(Listed(), (std::vector<C_PointCamera *>{third, second, first}));
	EXPECT_FALSE(first->m_bActive);
	EXPECT_FALSE(first->m_bFogEnable);
	EXPECT_FALSE(first->WantsToBeDrawn());

	delete second;
	EXPECT_EQ(Listed(), (std::vector<C_PointCamera *>{third, first}));

	EndLevel();
	EXPECT_TRUE(Listed().empty());
	delete first; // no longer listed: the list stays as it is
	auto *next = new C_PointCamera;
	EXPECT_EQ(Listed(), std::vector<C_PointCamera *>{next});
	delete third;
	delete next;
	EXPECT_TRUE(Listed().empty());
}

TEST(PointCameraTest, TheFogColourIsRedGreenBlueAlphaFromTheLowestByte)
{
	C_PointCamera camera;
	camera.m_FogColor = static_cast<int>(0x80402010u);
	EXPECT_EQ(camera.FogColorComponent(0), 0x10);
	EXPECT_EQ(camera.FogColorComponent(1), 0x20);
	EXPECT_EQ(camera.FogColorComponent(2), 0x40);
	EXPECT_EQ(camera.FogColorComponent(3), 0x80);
}
} // namespace
