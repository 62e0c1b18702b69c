// The engine services the host hands the client library: the engine client
// without a local client, and its answers from the renderer.
#include "host/core/clientservices.h"

#include <gtest/gtest.h>

#include "host/render/hostframe.h"
#include "host/render/materialsystem.h"

TEST(HostEngineClient, WithoutALocalClientItKeepsTheAnglesAndHasNoPlayerOrGame)
{
	CHostEngineClient engine;
	QAngle angles(1.0f, 2.0f, 3.0f);
	engine.GetViewAngles(angles);
	EXPECT_EQ(angles, QAngle(0.0f, 0.0f, 0.0f));
	engine.SetViewAngles(QAngle(10.0f, 20.0f, 0.0f));
	engine.GetViewAngles(angles);
	EXPECT_EQ(angles, QAngle(10.0f, 20.0f, 0.0f));
	EXPECT_EQ(engine.GetLocalPlayer(), 0);
	EXPECT_FALSE(engine.IsInGame());
	EXPECT_EQ(engine.GetTickCount(), 0);
	engine.ServerCmd("vehicleRole 0\n", true); // goes nowhere
}

TEST(HostEngineClient, AnswersTheScreenTheSupportLevelAndScreenshotsFromTheRenderer)
{
	CHostEngineClient engine;
	int width = -1, height = -1;
	engine.GetScreenSize(width, height);
	EXPECT_EQ(width, 0);
	EXPECT_EQ(engine.GetDXSupportLevel(), 0);
	EXPECT_FALSE(engine.IsTakingScreenshot());

	CHostMaterialSystem materials;
	CHostMaterialSystemHardwareConfig config;
	CHostFrame frame;
	ASSERT_TRUE(materials.SetBackBufferSize(320, 200));
	engine.SetRender(&materials, &config, &frame);
	engine.GetScreenSize(width, height);
	EXPECT_EQ(width, 320);
	EXPECT_EQ(height, 200);
	EXPECT_EQ(engine.GetDXSupportLevel(), 90);
	ASSERT_TRUE(frame.RequestScreenshot("shot", false));
	EXPECT_TRUE(engine.IsTakingScreenshot());
}
