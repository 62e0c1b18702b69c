// Point cameras and camera links: the field-of-view change, on and off,
// links to cameras and targets, and which cameras a client's view turns on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entitytest.h"
#include "server/core/level/entitylist.h"
#include "server/mapents/pointcamera.h"

namespace
{
// Fixture for cameras and links. The field-of-view test calls the camera's think itself and moves
// the clock by hand, so the number of steps can be counted exactly.
class PointCameraTest : public EntityTest<>
{
protected:
	CPointCamera *Camera(const char *name, float fov = 90.0f, int spawnflags = 0)
	{
		auto *camera = Make<CPointCamera>("point_camera", name);
		camera->m_FOV = fov;
		camera->m_spawnflags = spawnflags;
		// Comes after the fields are set, because the spawn reads the flags: flag 1 makes a camera
		// that starts off.
		camera->SpawnEntity();
		return camera;
	}
	void Input(CBaseEntity *entity, const char *input, const char *text = nullptr)
	{
		variant_t value;
		if (text)
			value.AssignString(text);
		entity->ReceiveInput(input, nullptr, nullptr, value, 0);
	}
	// Runs the camera's think as the entity list would, 0.05 s apart.
	int ThinkUntilDone(CPointCamera *camera)
	{
		int thinks = 0;
		// A next think tick of -1 means that no think is waiting. The limit of 1000 ends the loop
		// if the camera does not finish.
		while (camera->NextThinkTickOf() != -1 && thinks < 1000)
		{
			camera->ChangeFOVThink();
			m_Engine.Globals().m_flCurTime += 0.05f;
			++thinks;
		}
		return thinks;
	}
};
} // namespace

TEST_F(PointCameraTest, ChangeFOVStepsEveryTwentiethOfASecondAndEndsExactly)
{
	struct Case
	{
		const char *text;
		float start, target, step;
		int thinks;
	} cases[] = {
		{"60 2", 90.0f, 60.0f, -0.75f, 40},
		{"120", 90.0f, 120.0f, 1.5f, 20},
		{"", 90.0f, 90.0f, 0.0f, 1},
	};
	// "60 2" goes from 90 to 60 in 2 s: -15 degrees a second, -0.75 a step, 40 steps. "120" has no
	// time and takes 1 s: 30 a second, 1.5 a step, 20 steps. An empty text keeps the angle and
	// ends after one think.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		CPointCamera *camera = Camera("cam", c.start);
		Input(camera, "ChangeFOV", c.text);
		EXPECT_FLOAT_EQ(camera->m_DegreesPerSecond * 0.05f, c.step);
		camera->ChangeFOVThink();
		if (c.thinks > 1)
		{
			EXPECT_FLOAT_EQ(camera->m_FOV, c.start + c.step);
		}
		// The one think called above is added to those that the helper counts.
		EXPECT_EQ(ThinkUntilDone(camera) + 1, c.thinks);
		// Compared exactly, so the last step must land on the target itself, without rounding left
		// over from the added steps.
		EXPECT_EQ(camera->m_FOV, c.target);
		m_Context.RemoveEntities();
	}
}

TEST_F(PointCameraTest, SetOnAndTurnOthersOffLeavesOneCameraOn)
{
	CPointCamera *a = Camera("a");
	CPointCamera *b = Camera("b");
	CPointCamera *off = Camera("c", 90.0f, 1);
	EXPECT_TRUE(a->m_bIsOn);
	EXPECT_FALSE(off->m_bIsOn);
	off->SetActive(true);
	EXPECT_FALSE(off->m_bActive) << "a camera that is off never becomes active";
	// Made active first, so that the input has both the on state and the active state to clear.
	a->SetActive(true);
	Input(off, "SetOnAndTurnOthersOff");
	EXPECT_FALSE(a->m_bIsOn);
	EXPECT_FALSE(a->m_bActive);
	EXPECT_FALSE(b->m_bIsOn);
	EXPECT_TRUE(off->m_bIsOn);
	EXPECT_EQ(GetPointCameraList(), off) << "newest first";
}

TEST_F(PointCameraTest, AnInactiveCameraIsNeverSent)
{
	CPointCamera *camera = Camera("cam");
	// Only these two bits are compared; other edict flags may be set without failing the test.
	EXPECT_EQ(camera->RecomputeTransmitState() & (FL_EDICT_ALWAYS | FL_EDICT_DONTSEND), FL_EDICT_DONTSEND);
	camera->SetActive(true);
	EXPECT_EQ(camera->RecomputeTransmitState() & (FL_EDICT_ALWAYS | FL_EDICT_DONTSEND), FL_EDICT_ALWAYS);
	Input(camera, "SetOff");
	EXPECT_FALSE(camera->m_bActive);
	EXPECT_EQ(camera->RecomputeTransmitState() & (FL_EDICT_ALWAYS | FL_EDICT_DONTSEND), FL_EDICT_DONTSEND);
}

TEST_F(PointCameraTest, ALinkKeepsItsNameOnlyForACameraAndGoesWithoutATarget)
{
	CPointCamera *camera = Camera("cam");
	auto *screen = Make<CBaseEntity>("info_target", "screen");
	auto *link = Make<CInfoCameraLink>("info_camera_link", "link");
	link->ApplyKeyValue("PointCamera", "cam");
	link->ApplyKeyValue("target", "screen");
	// Turns the two names into handles, so both keys must be applied before it.
	link->ActivateOnLevelStart();
	EXPECT_EQ(link->m_hCamera.Get(), camera);
	EXPECT_EQ(link->m_hTargetEntity.Get(), screen);

	// Clears the camera handle, but the stored name stays that of the last real camera.
	Input(link, "SetCamera", "screen");   // not a camera
	EXPECT_EQ(link->m_hCamera.Get(), nullptr);
	EXPECT_STREQ(link->m_strPointCamera, "cam");

	auto *lost = Make<CInfoCameraLink>("info_camera_link", "lost");
	lost->ApplyKeyValue("target", "nothing");
	lost->ActivateOnLevelStart();
	uint8 set[8] = {};
	PointCameraSetupVisibility(nullptr, 0, set, sizeof(set));
	// After the visibility pass the link without a target is marked for removal. The other link
	// has lost its camera but keeps its target, and it stays.
	EXPECT_TRUE(lost->IsMarkedForDeletion());
	EXPECT_FALSE(link->IsMarkedForDeletion());
}
