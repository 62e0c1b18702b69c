// The engine services the host hands the client library: the engine client
// without a local client.
#include "host/core/clientservices.h"

#include <gtest/gtest.h>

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
