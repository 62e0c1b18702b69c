// point_viewcontrol: the view's hand-over and return (after "wait", on
// "Disable", on a new button with flag 0x40), transmission only while on,
// and the view given back to a player who died under the camera.
#include <gtest/gtest.h>

#include "engine/edict.h"
#include "logictest.h"
#include "server/mapents/triggercamera.h"
#include "server/player/baseplayer.h"

namespace
{
// Switches a camera on for one player and follows whose view the player has while time, buttons,
// inputs or death end the shot. The fixture makes a game of one client, so an input without a
// player as activator still finds somebody to take over. Each camera made by MakeCamera() reports
// its end to the probe, whose log is emptied by reading it. The tests therefore alternate between
// running the clock and comparing state, view and log.
class TriggerCameraTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		// Edict 1 is the first client's slot, and the last check of a dead player's view asks the
		// engine for that slot.
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
	}

	CTriggerCamera *MakeCamera(int spawnflags, std::vector<std::pair<const char *, const char *>> keys)
	{
		// The list is taken by value, so adding the output here leaves the caller's keys alone.
		keys.push_back({"OnEndFollow", "probe,TakeString,ended,0,-1"});
		return MakeLogic<CTriggerCamera>("point_viewcontrol", spawnflags, keys, "cam1");
	}

	bool Sent(CTriggerCamera *camera) { return (camera->RecomputeTransmitState() & FL_EDICT_ALWAYS) != 0; }

	CBasePlayer *m_pPlayer = nullptr;
};

TEST_F(TriggerCameraTest, WaitReturnsTheViewOnceAndTheCameraIsSentOnlyWhileOn)
{
	CTriggerCamera *camera = MakeCamera(0, {{"target", "probe"}, {"wait", "3"}});
	EXPECT_EQ(camera->m_acceleration, 500.0f);
	EXPECT_EQ(camera->m_deceleration, 500.0f);
	EXPECT_FALSE(Sent(camera));

	Input(camera, "Enable");
	EXPECT_EQ(m_pPlayer->ViewEntity(), camera) << "the single player takes the view";
	EXPECT_TRUE(Sent(camera));
	// 2.9 s and then 0.2 s more straddle the wait of 3 s, so the view must change hands between
	// the two checks.
	RunFor(2.9f);
	EXPECT_EQ(m_pPlayer->ViewEntity(), camera);
	EXPECT_TRUE(Log().empty());
	RunFor(0.2f);
	EXPECT_EQ(m_pPlayer->ViewEntity(), m_pPlayer);
	EXPECT_EQ(Log(), (Lines{"TakeString ended"}));
	EXPECT_FALSE(Sent(camera));
	RunFor(3.0f);
	EXPECT_TRUE(Log().empty()) << "OnEndFollow fires once";
}

TEST_F(TriggerCameraTest, WithoutATargetOnlyDisableOrAUseEndsIt)
{
	CTriggerCamera *camera = MakeCamera(0, {{"wait", "1"}});
	Input(camera, "Enable");
	// Five times the wait passes without effect: with no target to follow, the wait doesn't end
	// the shot.
	RunFor(5.0f);
	EXPECT_EQ(camera->m_state, 1);
	EXPECT_EQ(m_pPlayer->ViewEntity(), camera);
	Input(camera, "Disable");
	EXPECT_EQ(camera->m_state, 0);
	EXPECT_EQ(m_pPlayer->ViewEntity(), m_pPlayer);

	// A use of type "on" while on does not toggle; "toggle" turns it off.
	camera->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	EXPECT_EQ(camera->m_state, 1);
	camera->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	EXPECT_EQ(camera->m_state, 1);
	camera->ReceiveUse(m_pPlayer, m_pPlayer, USE_TOGGLE, 0.0f);
	EXPECT_EQ(camera->m_state, 0);
}

TEST_F(TriggerCameraTest, ANewButtonEndsItWithFlag40ButTheOneHeldAtTurnOnDoesNot)
{
	// The wait of 100 s is far beyond the run of about 1.5 s, so only the button can end this
	// shot.
	CTriggerCamera *camera = MakeCamera(SF_CAMERA_PLAYER_INTERRUPT | SF_CAMERA_PLAYER_TAKECONTROL,
		{{"target", "probe"}, {"wait", "100"}});
	// Held before the camera goes on, so it counts as an old button and not as an interruption.
	m_pPlayer->m_nButtons = 0x1;
	Input(camera, "Enable");
	EXPECT_TRUE(m_pPlayer->m_fFlags & FL_FROZEN);
	RunFor(1.0f);
	EXPECT_EQ(camera->m_state, 1);
	m_pPlayer->m_nButtons = 0;
	RunFor(0.5f);
	EXPECT_EQ(camera->m_state, 1) << "releasing every button does not end it";
	m_pPlayer->m_nButtons = 0x20;
	RunFor(0.05f);
	EXPECT_EQ(camera->m_state, 0);
	EXPECT_FALSE(m_pPlayer->m_fFlags & FL_FROZEN);
	EXPECT_EQ(Log(), (Lines{"TakeString ended"}));
}

TEST_F(TriggerCameraTest, APlayerKilledUnderTheCameraGetsItsOwnViewBack)
{
	CTriggerCamera *camera = MakeCamera(SF_CAMERA_PLAYER_TAKECONTROL, {{"target", "probe"}, {"wait", "1"}});
	Input(camera, "Enable");
	// Set directly, so the camera meets a dead player without a real kill having touched the view
	// first.
	m_pPlayer->m_lifeState = 2;
	RunFor(1.1f);
	EXPECT_EQ(camera->m_state, 0);
	EXPECT_EQ(m_pPlayer->ViewEntity(), m_pPlayer);
	// The engine keeps its own record of the client's view, which has to go back along with the
	// player's.
	EXPECT_EQ(m_Engine.ViewOf(1), m_pPlayer->EntityIndex());
}

TEST_F(TriggerCameraTest, FliesAlongItsPathTowardsTheNextCorner)
{
	CBaseEntity *first = MakeLogic<CBaseEntity>("info_target", 0, {{"target", "corner2"}}, "corner1");
	CBaseEntity *second = MakeLogic<CBaseEntity>("info_target", 0, {}, "corner2");
	// The first corner stays at the origin, where the camera also starts, so it is passed at once.
	// The direction to the second is (100, 0, 0) / 100 = (1, 0, 0), and half a second at speed 50
	// covers 25 of the 100 units, well short of arriving.
	second->AssignLocalOrigin(Vector(100.0f, 0.0f, 0.0f));
	(void)first;
	CTriggerCamera *camera =
		MakeCamera(SF_CAMERA_PLAYER_TAKECONTROL, {{"target", "probe"}, {"wait", "10"}, {"moveto", "corner1"}, {"speed", "50"}});
	Input(camera, "Enable");
	RunFor(0.5f);
	EXPECT_EQ(camera->m_vecMoveDir, Vector(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(camera->m_pPath.Get(), second) << "passed the first corner, heading for the second";
}
} // namespace
