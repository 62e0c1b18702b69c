// The client's wind entity: every update restarts the shared wind model
// from the received values, so the client replays the server's gusts; its
// think steps the model and publishes the wind; it is never drawn. The
// model's direction wrapping holds in the client's build too.
#include "client/effects/envwind.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "testglobals.h"

namespace
{
class EnvWindTest : public testing::Test
{
protected:
	void SetUp() override { ResetWindVelocity(); }
	void TearDown() override { ResetWindVelocity(); }

	// The received values of a gusty wind that started at t = 2.
	static void Receive(CEnvWindShared &wind)
	{
		wind.m_iMinWind = 10;
		wind.m_iMaxWind = 20;
		wind.m_iMinGust = 50;
		wind.m_iMaxGust = 90;
		wind.m_flMinGustDelay = 0.5f;
		wind.m_flMaxGustDelay = 1.0f;
		wind.m_flGustDuration = 0.5f;
		wind.m_iGustDirChange = 40;
		wind.m_iWindSeed = 1234;
		wind.m_iInitialWindDir = 30;
		wind.m_flInitialWindSpeed = 15.0f;
		wind.m_flStartTime = 2.0f;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 2.0f, 667};
};
} // namespace

TEST_F(EnvWindTest, EveryUpdateRestartsTheModelSoTheClientReplaysTheServersGusts)
{
	// The server's model, started at t = 2 from the same values.
	CEnvWindShared server;
	Receive(server);
	server.Init(1, 1234, 2.0f, 30, 15.0f);

	C_EnvWind wind;
	Receive(wind.m_EnvWindShared);
	wind.OnDataChanged(DATA_UPDATE_CREATED);
	for (float t = 2.1f; t < 8.0f; t += 0.1f)
	{
		m_Globals->m_flCurTime = t;
		wind.RunClientThink();
		server.WindThink(t);
		ASSERT_EQ(wind.m_EnvWindShared.m_iWindDir, server.m_iWindDir) << t;
		ASSERT_EQ(wind.m_EnvWindShared.m_flWindSpeed, server.m_flWindSpeed) << t;
	}
	Vector published;
	GetWindVelocity(0.0f, &published);
	EXPECT_GT(published.Length(), 0.0f);

	// A later update starts again from the received start: the client
	// catches up to the same wind the server has now.
	wind.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(wind.m_EnvWindShared.m_iWindDir, 30);
	wind.RunClientThink();
	EXPECT_EQ(wind.m_EnvWindShared.m_iWindDir, server.m_iWindDir);
	EXPECT_EQ(wind.m_EnvWindShared.m_flWindSpeed, server.m_flWindSpeed);
	EXPECT_FALSE(wind.WantsToBeDrawn());
}

TEST_F(EnvWindTest, DirectionsWrapTheSameInTheClientsBuild)
{
	EXPECT_EQ(CEnvWindShared::WrapDirection(10, 0), 9);
	EXPECT_EQ(CEnvWindShared::WrapDirection(350, 20), 9);
	EXPECT_EQ(CEnvWindShared::WrapDirection(0, -10), 350);
}
