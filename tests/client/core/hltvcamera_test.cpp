// The broadcast relay's spectator camera: the director's events while the
// client watches a relay.
#include <gtest/gtest.h>

#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/hltvcamera.h"
#include "engine/iengineclient.h"
#include "fakeengineclient.h"
#include "host/core/gameeventmanager.h"
#include "testglobals.h"

namespace
{
class BroadcastCamera : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Engine.m_bHLTV = true;
		m_Camera.ResetState();
		m_Camera.m_flLastAngleTime = 0.0f;
	}
	void TearDown() override { engine = m_pEngineBefore; }

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CScopedTestGlobals m_Globals{gpGlobals, 5.0f, 333};
	C_HLTVCamera m_Camera{};
};
} // namespace

// The chase event's inertia is a tenth of its "inertia" (30 when absent),
// 3.0 when that is 0 or less; the director's chase parameters are taken.
TEST_F(BroadcastCamera, ChaseInertiaIsATenthOfTheEventsOrThree)
{
	const struct
	{
		bool given;
		float inertia;
		float expected;
	} cases[] = {{true, 0.0f, 3.0f}, {true, 50.0f, 5.0f}, {true, -4.0f, 3.0f}, {false, 0.0f, 3.0f}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.inertia);
		m_Camera.m_flAngleInertia = 7.0f;
		CGameEventManager::CGameEvent chase("hltv_chase");
		if (c.given)
			chase.SetFloat("inertia", c.inertia);
		chase.SetFloat("distance", 112.0f);
		chase.SetInt("ineye", 0);
		m_Camera.FireGameEvent(&chase);
		EXPECT_FLOAT_EQ(m_Camera.m_flAngleInertia, c.expected);
		EXPECT_EQ(m_Camera.m_iMode, 4);
		EXPECT_FLOAT_EQ(m_Camera.m_flChaseDistance, 112.0f);
		EXPECT_FLOAT_EQ(m_Camera.m_flViewFOV, 90.0f);
	}
	// Not watching a relay: nothing.
	m_Engine.m_bHLTV = false;
	CGameEventManager::CGameEvent fixed("hltv_fixed");
	m_Camera.FireGameEvent(&fixed);
	EXPECT_EQ(m_Camera.m_iMode, 4);
}

// A second fixed shot keeps the first shot's field of view; its position and
// angles (without a target, set at once) are the event's.
TEST_F(BroadcastCamera, ASecondFixedShotKeepsTheFirstFieldOfView)
{
	m_Camera.m_iMode = 4;
	for (float fov : {70.0f, 100.0f})
	{
		CGameEventManager::CGameEvent fixed("hltv_fixed");
		fixed.SetFloat("fov", fov);
		fixed.SetInt("posx", 10);
		fixed.SetInt("posy", -20);
		fixed.SetInt("posz", 30);
		fixed.SetInt("theta", 15);
		fixed.SetInt("phi", 270);
		m_Camera.FireGameEvent(&fixed);
	}
	EXPECT_EQ(m_Camera.m_iMode, 2);
	EXPECT_FLOAT_EQ(m_Camera.m_flViewFOV, 70.0f);
	EXPECT_EQ(m_Camera.m_vecViewOrigin, Vector(10, -20, 30));
	EXPECT_EQ(m_Camera.m_angViewAngles, QAngle(15, -90, 0)) << "wrapped into -180 .. 180";
	EXPECT_FLOAT_EQ(m_Camera.m_flLastAngleTime, m_Globals->m_flRealTime);
}

// The relay's message text stays within its buffer however long it is;
// carriage returns become line feeds.
TEST_F(BroadcastCamera, MessageTextStaysWithinItsBuffer)
{
	CGameEventManager::CGameEvent message("hltv_message");
	message.SetString("text", (std::string("wait\r") + std::string(3000, 'x')).c_str());
	m_Camera.FireGameEvent(&message);
	const std::u16string shown(m_Camera.m_szCenterText);
	EXPECT_EQ(shown.size(), 1023u);
	EXPECT_EQ(shown.substr(0, 6), u"wait\nx");
}
