// The third-person camera: entering it, its smooth turn (the short way
// round, snapping within a degree), the camera keys and the snap setting.
#include <gtest/gtest.h>

#include "inputfixture.h"

namespace
{
// The tests enter third person, step the camera with UpdateThirdPersonCamera and read the result
// through Offset, which holds pitch in x, yaw in y and distance in z. Each update is one step of
// movement, so the number of calls decides the expected values. The input object outlives a test,
// so tear-down leaves third person and ends a distance move before the base fixture shuts the
// input down.
class CameraTest : public InputTest
{
protected:
	void SetUp() override
	{
		InputTest::SetUp();
		// With more than one client the thirdperson command is refused, as the first test shows.
		m_Globals.m_nMaxClients = 1;
	}
	void TearDown() override
	{
		input->SwitchToFirstPerson();
		input->EndCameraDistanceMove();
		InputTest::TearDown();
	}
	Vector Offset()
	{
		Vector offset;
		input->GetCameraOffset(offset);
		return offset;
	}
};

TEST_F(CameraTest, ThirdPersonStartsAtTheViewAndThirtyUnitsOnlyInSinglePlayer)
{
	m_Globals.m_nMaxClients = 2;
	Command("thirdperson");
	EXPECT_FALSE(input->IsThirdPerson());

	m_Globals.m_nMaxClients = 1;
	m_Engine.m_ViewAngles = QAngle(10, 45, 0);
	Command("thirdperson");
	EXPECT_TRUE(input->IsThirdPerson());
	EXPECT_EQ(Offset(), Vector(10, 45, 30));
	// A second one keeps the offset.
	m_Engine.m_ViewAngles = QAngle(0, 90, 0);
	Command("thirdperson");
	EXPECT_EQ(Offset(), Vector(10, 45, 30));

	Command("firstperson");
	EXPECT_FALSE(input->IsThirdPerson());
	// cam_command 1 asks for third person at the next update.
	Set("cam_command", "1");
	input->UpdateThirdPersonCamera();
	EXPECT_TRUE(input->IsThirdPerson());
	// The update resets the request to 0, so it acts only once.
	EXPECT_EQ(Var("cam_command")->GetInt(), 0);
}

TEST_F(CameraTest, TheCameraYawTurnsTheShortWayAndSnapsWithinADegree)
{
	m_Engine.m_ViewAngles = QAngle(0, 350, 0);
	input->SwitchToThirdPerson();
	m_Engine.m_ViewAngles = QAngle(0, 10, 0);
	// 350 toward 10 (370) through 0, a quarter of the way a frame.
	const float expected[] = {355.0f, 358.75f, 1.5625f, 3.671875f};
	// The gap of 20 shrinks by a quarter each time: 350 + 5, 355 + 3.75, then 358.75 + 2.8125 =
	// 361.5625, which wraps to 1.5625.
	for (float yaw : expected)
	{
		input->UpdateThirdPersonCamera();
		EXPECT_FLOAT_EQ(Offset().y, yaw);
	}
	// Quarter steps alone would only approach 10. The gap drops below one degree after 11 updates
	// (20 * 0.75^11 is about 0.84), so 20 more are ample.
	for (int i = 0; i < 20; ++i)
		input->UpdateThirdPersonCamera();
	EXPECT_EQ(Offset().y, 10.0f);  // snapped once within a degree
}

TEST_F(CameraTest, CameraInBelowThirtyResetsTheWantedAnglesAndDistance)
{
	input->SwitchToThirdPerson();
	Set("cam_idealdist", "31");
	Set("cam_idealyaw", "40");
	Set("cam_idealpitch", "20");
	Command("+camin");
	// The distance goes from 31 to 30, which is still allowed, so the wanted yaw stays at 40. The
	// next step would pass below 30 and triggers the reset.
	input->UpdateThirdPersonCamera();
	EXPECT_EQ(Offset().z, 30.0f);
	EXPECT_EQ(Var("cam_idealyaw")->GetFloat(), 40.0f);
	input->UpdateThirdPersonCamera();
	EXPECT_EQ(Offset().z, 30.0f);
	EXPECT_EQ(Var("cam_idealyaw")->GetFloat(), 0.0f);
	EXPECT_EQ(Var("cam_idealpitch")->GetFloat(), 0.0f);
	Command("-camin");
	Command("+camout");
	input->UpdateThirdPersonCamera();
	EXPECT_EQ(Offset().z, 31.0f);
	Command("-camout");
}

TEST_F(CameraTest, SnapToFollowsTheViewAtOnce)
{
	input->SwitchToThirdPerson();
	Set("cam_snapto", "1");
	Set("cam_idealyaw", "30");
	m_Engine.m_ViewAngles = QAngle(5, 100, 0);
	input->UpdateThirdPersonCamera();
	// Yaw is the view's 100 plus the wanted 30, and the distance jumps from 30 to 64 in a single
	// update.
	EXPECT_EQ(Offset(), Vector(5, 130, 64));
	Command("snapto");
	EXPECT_EQ(Var("cam_snapto")->GetInt(), 0);
}

TEST_F(CameraTest, MouseMovesOnlyTakeTheMouseInThirdPerson)
{
	input->BeginCameraMouseMove();
	EXPECT_FALSE(input->IsCameraUsingMouse());
	input->BeginCameraDistanceMove();
	EXPECT_FALSE(input->IsCameraUsingMouse());
	input->SwitchToThirdPerson();
	input->BeginCameraDistanceMove();
	EXPECT_TRUE(input->IsCameraUsingMouse());
	input->EndCameraDistanceMove();
	EXPECT_FALSE(input->IsCameraUsingMouse());
}

TEST_F(CameraTest, OrthographicLeavesThirdPersonAndTakesItsSize)
{
	input->SwitchToThirdPerson();
	Set("c_orthowidth", "320");
	Command("camortho");
	EXPECT_FALSE(input->IsThirdPerson());
	EXPECT_TRUE(input->IsOrthographic());
	float width = 0.0f, height = 0.0f;
	input->GetOrthographicSize(width, height);
	EXPECT_EQ(width, 320.0f);
	// Only the width was set, so the height is still its default.
	EXPECT_EQ(height, 100.0f);
}
} // namespace
