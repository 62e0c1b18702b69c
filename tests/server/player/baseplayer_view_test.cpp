// Observer modes and the spectator commands: the camera restriction, the
// target cycle across client slots, a chase that loses its target, and the
// positions "spec_goto" accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "engine/edict.h"
#include "entitytest.h"
#include "server/core/gameinterface.h"
#include "server/core/net/clientvisibility.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"
#include "tier1/convar.h"
#include "viewrollcases.h"

extern ConVar mp_forcecamera;
extern ConVar smoothstairs;
extern ConVar sv_rollangle;

namespace
{
class PlayerViewTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_nMaxClients = 3;
	}
	void TearDown() override
	{
		mp_forcecamera.Revert();
		EntityTest::TearDown();
	}
	// A live player in client slot `slot` on the team.
	CBasePlayer *Player(int slot, int team)
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->StoreTeamNumber(team);
		player->m_lifeState = 0;
		return player;
	}
	bool Command(CBasePlayer *player, const std::vector<std::string> &words)
	{
		m_Engine.SetCommand(words);
		return player->ClientCommand(words[0].c_str());
	}
	CTestGameRules m_Rules;
};

// A dead player of a playing team asks for free roaming; "mp_forcecamera"
// holds it to first person (1) or the fixed camera (2).
TEST_F(PlayerViewTest, ForceCameraRestrictsDeadPlayersOfPlayingTeams)
{
	struct Case
	{
		int forceCamera;
		int team;
		int expected;
	};
	const Case cases[] = {{0, 2, OBS_MODE_ROAMING}, {1, 2, OBS_MODE_IN_EYE}, {2, 2, OBS_MODE_FIXED},
		{1, 1, OBS_MODE_ROAMING}};
	CBasePlayer *mate = Player(1, 2);
	CBasePlayer *watcher = Player(2, 2);
	(void)mate;
	for (const Case &c : cases)
	{
		mp_forcecamera.SetIntValue(c.forceCamera);
		watcher->StoreTeamNumber(c.team);
		watcher->StopObserving();
		watcher->StartObserving(OBS_MODE_ROAMING);
		EXPECT_EQ(watcher->GetObserverModeValue(), c.expected) << c.forceCamera << " team " << c.team;
	}
}

TEST_F(PlayerViewTest, SpecModeTakesOnlyChaseOrRoaming)
{
	Player(1, 2);
	CBasePlayer *watcher = Player(2, 1);
	watcher->StartObserving(OBS_MODE_ROAMING);
	const struct
	{
		std::vector<std::string> words;
		int expected;
	} cases[] = {
		{{"spec_mode", "3"}, OBS_MODE_CHASE},
		{{"spec_mode", "5"}, OBS_MODE_ROAMING},
		{{"spec_mode", "7"}, OBS_MODE_CHASE},
		{{"spec_mode"}, OBS_MODE_ROAMING},
		{{"spec_mode"}, OBS_MODE_CHASE},
	};
	for (const auto &c : cases)
	{
		EXPECT_TRUE(Command(watcher, c.words));
		EXPECT_EQ(watcher->GetObserverModeValue(), c.expected) << c.words.size();
	}
	// Not observing yet: the value only becomes the mode to return to.
	CBasePlayer *alive = Player(3, 1);
	EXPECT_TRUE(Command(alive, {"spec_mode", "4"}));
	EXPECT_EQ(alive->GetObserverModeValue(), OBS_MODE_NONE);
	EXPECT_EQ(alive->m_iObserverLastMode, OBS_MODE_CHASE);
	EXPECT_FALSE(Command(alive, {"spec_other"}));
}

TEST_F(PlayerViewTest, SpecNextWrapsFromTheHighestSlotToTheFirst)
{
	CBasePlayer *first = Player(1, 2);
	CBasePlayer *watcher = Player(2, 1);
	CBasePlayer *third = Player(3, 3);
	watcher->StartObserving(OBS_MODE_CHASE);
	ASSERT_TRUE(watcher->SetSpectatedTarget(third));
	EXPECT_TRUE(Command(watcher, {"spec_next"}));
	EXPECT_EQ(watcher->GetSpectatedTarget(), first);
	EXPECT_TRUE(Command(watcher, {"spec_prev"}));
	EXPECT_EQ(watcher->GetSpectatedTarget(), third);
	// "spec_player" by slot and by name; the watcher itself is never a target.
	EXPECT_TRUE(Command(watcher, {"spec_player", "1"}));
	EXPECT_EQ(watcher->GetSpectatedTarget(), first);
	EXPECT_TRUE(Command(watcher, {"spec_player", "2"}));
	EXPECT_EQ(watcher->GetSpectatedTarget(), first);
}

// Only the own team, unless a spectator; a dead player for 3 s.
TEST_F(PlayerViewTest, WatchableTargets)
{
	CBasePlayer *mate = Player(1, 2);
	CBasePlayer *watcher = Player(2, 2);
	CBasePlayer *enemy = Player(3, 3);
	EXPECT_TRUE(watcher->IsWatchableTarget(mate));
	EXPECT_FALSE(watcher->IsWatchableTarget(enemy));
	EXPECT_FALSE(watcher->IsWatchableTarget(watcher));
	mate->m_lifeState = 2;
	mate->m_flDeathTime = 98.0f;
	EXPECT_TRUE(watcher->IsWatchableTarget(mate));
	mate->m_flDeathTime = 96.5f;
	EXPECT_FALSE(watcher->IsWatchableTarget(mate));
	mate->m_lifeState = 3;
	mate->m_flDeathTime = 100.0f;
	EXPECT_FALSE(watcher->IsWatchableTarget(mate));
	watcher->StoreTeamNumber(1);
	EXPECT_TRUE(watcher->IsWatchableTarget(enemy));
	enemy->m_fEffects |= EF_NODRAW;
	EXPECT_FALSE(watcher->IsWatchableTarget(enemy));
}

// The only watchable player dies: the chase goes on for 3 s, then is
// forced to free roaming (fixed with "mp_forcecamera"), and returns when a
// player can be watched again.
TEST_F(PlayerViewTest, ChaseWithoutTargetIsForcedAndReturns)
{
	for (int forceCamera : {0, 2})
	{
		mp_forcecamera.SetIntValue(forceCamera);
		m_Engine.Globals().m_flCurTime = 100.0f;
		CBasePlayer *target = Player(1, 2);
		CBasePlayer *watcher = Player(2, 1);
		watcher->StartObserving(OBS_MODE_CHASE);
		ASSERT_EQ(watcher->GetSpectatedTarget(), target);
		target->m_lifeState = 2;
		target->m_flDeathTime = 100.0f;
		m_Engine.Globals().m_flCurTime = 102.9f;
		watcher->CheckObserverSettings();
		EXPECT_EQ(watcher->GetObserverModeValue(), OBS_MODE_CHASE);
		m_Engine.Globals().m_flCurTime = 103.1f;
		watcher->CheckObserverSettings();
		EXPECT_EQ(watcher->GetObserverModeValue(), forceCamera ? OBS_MODE_FIXED : OBS_MODE_ROAMING);
		EXPECT_TRUE(watcher->m_bForcedObserverMode);

		target->m_lifeState = 0;
		watcher->CheckObserverSettings();
		EXPECT_EQ(watcher->GetObserverModeValue(), OBS_MODE_CHASE) << forceCamera;
		EXPECT_EQ(watcher->GetSpectatedTarget(), target);
		EXPECT_FALSE(watcher->m_bForcedObserverMode);
		m_Context.RemoveListedEntities();
	}
}

// "spec_goto" places a free observer; numbers that are not finite leave it
// where it is.
TEST_F(PlayerViewTest, SpecGotoRefusesNumbersThatAreNotFinite)
{
	CBasePlayer *watcher = Player(2, 1);
	watcher->StartObserving(OBS_MODE_ROAMING);
	watcher->SetAbsoluteOrigin(Vector(1, 2, 3));
	for (const char *bad : {"nan", "inf", "-inf", "1e40"})
	{
		EXPECT_TRUE(Command(watcher, {"spec_goto", bad, "0", "0", "0", "0"}));
		EXPECT_EQ(watcher->CurrentAbsOrigin(), Vector(1, 2, 3)) << bad;
	}
	EXPECT_TRUE(Command(watcher, {"spec_goto", "10", "20", "30", "15", "90"}));
	EXPECT_EQ(watcher->CurrentAbsOrigin(), Vector(10, 20, 30));
	EXPECT_EQ(watcher->pl.v_angle, QAngle(15, 90, 0));
	// Only with five numbers, and only in the fixed and free modes.
	EXPECT_TRUE(Command(watcher, {"spec_goto", "1", "1", "1"}));
	EXPECT_EQ(watcher->CurrentAbsOrigin(), Vector(10, 20, 30));
}

TEST_F(PlayerViewTest, ObserversLongDeadAreNotSentToOthers)
{
	CBasePlayer *other = Player(1, 2);
	CBasePlayer *watcher = Player(2, 1);
	watcher->m_flDeathTime = 99.0f;
	watcher->StartObserving(OBS_MODE_ROAMING);
	CCheckTransmitInfo toOther = {};
	toOther.m_pClientEnt = other->GetEdict();
	CCheckTransmitInfo toSelf = {};
	toSelf.m_pClientEnt = watcher->GetEdict();
	EXPECT_EQ(watcher->DecideTransmit(&toOther), FL_EDICT_DONTSEND);
	EXPECT_EQ(watcher->DecideTransmit(&toSelf), FL_EDICT_ALWAYS);

	// The transmit pass asks the player itself: its own client gets it, the
	// other client does not.
	const auto sentTo = [&](CBasePlayer *client) {
		CEdictBitSet sent = {};
		CCheckTransmitInfo info = {};
		info.m_pTransmitEdict = &sent;
		info.m_pClientEnt = client->GetEdict();
		const uint16 index = static_cast<uint16>(watcher->EntityIndex());
		g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
		return sent.IsBitSet(watcher->EntityIndex());
	};
	EXPECT_TRUE(sentTo(watcher));
	EXPECT_FALSE(sentTo(other));
}
} // namespace

namespace
{
// The view entity: the engine hears which edict the client views from, the
// player adds its own eyes to the visible set only while it views from
// itself, and a restore applies the stored view again.
TEST_F(PlayerViewTest, AViewEntityReplacesThePlayersOwnViewUntilCleared)
{
	CBasePlayer *player = Player(1, 2);
	player->SetAbsoluteOrigin(Vector(10, 20, 30));
	CBaseEntity *camera = Make("info_target");
	ASSERT_NE(camera->GetEdict(), nullptr);
	const int cameraIndex = camera->EntityIndex();

	player->AssignViewEntity(camera);
	EXPECT_EQ(m_Engine.ViewOf(1), cameraIndex);
	EXPECT_EQ(player->ViewEntity(), camera);
	player->SetupVisibility(camera, nullptr, 0);
	EXPECT_TRUE(m_Engine.PVSOrigins().empty()) << "the camera's view only";

	player->AfterRestore();
	EXPECT_EQ(m_Engine.ViewOf(1), cameraIndex) << "a restore views from the stored entity again";

	player->AssignViewEntity(nullptr);
	EXPECT_EQ(m_Engine.ViewOf(1), 1);
	player->SetupVisibility(player, nullptr, 0);
	ASSERT_EQ(m_Engine.PVSOrigins().size(), 1u);
	EXPECT_EQ(m_Engine.PVSOrigins()[0], player->GetEyePoint());
}
} // namespace

namespace
{
// The local data takes the engine's area bits of the eye's area and the
// client's portal bits, noting only the bytes that changed.
TEST_F(PlayerViewTest, AreaAndPortalBitsFollowTheEngineAndTheClient)
{
	CBasePlayer *player = Player(1, 2);
	player->m_Local.m_chAreaBits[3] = 0xFF;
	uint8 portalBits[24] = {};
	portalBits[5] = 0x81;
	player->m_Local.UpdateAreaBits(player, portalBits);
	for (uint8 byte : player->m_Local.m_chAreaBits)
		EXPECT_EQ(byte, 0) << "an engine without visibility data joins no areas";
	EXPECT_EQ(player->m_Local.m_chAreaPortalBits[5], 0x81);
	EXPECT_EQ(player->m_Local.m_chAreaPortalBits[4], 0);
}
} // namespace

// A replay needs "sv_maxreplay" above 0; while it runs the delay is counted in
// ticks (rounded) and once its end has passed it stops by itself.
TEST_F(PlayerViewTest, ReplayRunsOnlyWithMaxReplayAndStopsAtItsEnd)
{
	CBasePlayer *player = Player(1, 2);
	m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	ConVar *saved = g_pSvMaxReplay;
	ConVar maxReplay("sv_maxreplay", "0", FCVAR_UNLINKED);

	g_pSvMaxReplay = nullptr;
	EXPECT_FALSE(player->StartReplay(1.0f, 5.0f, 7));
	g_pSvMaxReplay = &maxReplay;
	EXPECT_FALSE(player->StartReplay(1.0f, 5.0f, 7));
	EXPECT_EQ(player->ReplayDelayTicks(), 0);
	EXPECT_EQ(player->ReplayEntity(), 0);

	maxReplay.SetFloatValue(10.0f);
	EXPECT_TRUE(player->StartReplay(1.0f, 5.0f, 7));
	EXPECT_EQ(player->ReplayDelayTicks(), 67); // 1 / 0.015 = 66.67, rounded
	EXPECT_EQ(player->ReplayEntity(), 7);
	m_Engine.Globals().m_flCurTime = 104.9f;
	EXPECT_EQ(player->ReplayDelayTicks(), 67);
	m_Engine.Globals().m_flCurTime = 105.0f;
	EXPECT_EQ(player->ReplayDelayTicks(), 0);
	EXPECT_EQ(player->ReplayEntity(), 0);

	EXPECT_TRUE(player->StartReplay(2.0f, 5.0f, 3));
	player->StopReplay();
	EXPECT_EQ(player->ReplayDelayTicks(), 0);
	EXPECT_EQ(player->ReplayEntity(), 0);
	g_pSvMaxReplay = saved;
}

namespace
{
// The view the server computes for a player: over a step on ground that does
// not move, the eye follows the body at 150 units a second (an 18-unit step
// takes 0.12 s), never more than 18 units behind; on a moving platform, with
// "smoothstairs" 0, or when the eye offset changed with the height, it moves
// at once.
TEST_F(PlayerViewTest, TheEyeClimbsAStepOverATimeOnlyOnGroundThatDoesNotMove)
{
	CBasePlayer *player = Player(1, 2);
	player->AssignViewOffset(Vector(0, 0, 64));
	CBaseEntity *floor = Make<CBaseEntity>("info_target");
	floor->StoreMoveType(MOVETYPE_NONE);
	CBaseEntity *platform = Make<CBaseEntity>("info_target");
	platform->StoreMoveType(MOVETYPE_PUSH);
	m_Engine.Globals().m_flFrameTime = 0.03f;
	const auto eyeAboveFeet = [&]() {
		Vector origin;
		QAngle angles;
		float fov = 0.0f;
		player->ComputeView(origin, angles, fov);
		return origin.z - player->GetLocalOrigin().z;
	};
	const struct
	{
		const char *what;
		CBaseEntity *ground;
		float step;
		int smoothing;
		float eye[5]; // the eye above the feet in five 0.03 s frames after the step
	} cases[] = {
		{"18 up", floor, 18.0f, 1, {50.5f, 55.0f, 59.5f, 64.0f, 64.0f}},
		{"30 down", floor, -30.0f, 1, {82.0f, 77.5f, 73.0f, 68.5f, 64.0f}},
		{"moving platform", platform, 18.0f, 1, {64.0f, 64.0f, 64.0f, 64.0f, 64.0f}},
		{"turned off", floor, 18.0f, 0, {64.0f, 64.0f, 64.0f, 64.0f, 64.0f}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		smoothstairs.SetIntValue(c.smoothing);
		// In the air the heights are only noted.
		player->AssignGroundEntity(nullptr);
		player->SetAbsoluteOrigin(Vector(0, 0, 0));
		EXPECT_FLOAT_EQ(eyeAboveFeet(), 64.0f);
		player->AssignGroundEntity(c.ground);
		player->SetAbsoluteOrigin(Vector(0, 0, c.step));
		for (float expected : c.eye)
			EXPECT_NEAR(eyeAboveFeet(), expected, 1e-3f);
	}
	smoothstairs.SetIntValue(1);

	// Crouching lowers the eye offset as the body rises: the eye moves at once.
	player->AssignGroundEntity(floor);
	player->SetAbsoluteOrigin(Vector(0, 0, 0));
	eyeAboveFeet();
	player->SetAbsoluteOrigin(Vector(0, 0, 16));
	player->AssignViewOffset(Vector(0, 0, 28));
	EXPECT_FLOAT_EQ(eyeAboveFeet(), 28.0f);
}

// The server's view rolls with the sideways speed ("sv_rollangle" reached at
// "sv_rollspeed"), never in noclip, and adds the view punch.
TEST_F(PlayerViewTest, TheViewRollsWithTheSidewaysSpeedAndTakesThePunch)
{
	CBasePlayer *player = Player(1, 2);
	player->pl.v_angle = QAngle(10.0f, 20.0f, 0.0f);
	player->m_Local.m_vecPunchAngle = QAngle(1.0f, -2.0f, 0.5f);
	sv_rollangle.SetFloatValue(2.0f);
	for (const ViewRollCase &c : kViewRollCases)
	{
		SCOPED_TRACE(c.roll);
		player->StoreMoveType(static_cast<uint8>(c.moveType));
		player->SetAbsoluteVelocity(c.velocity);
		Vector origin;
		QAngle angles;
		float fov = 0.0f;
		player->ComputeView(origin, angles, fov);
		EXPECT_NEAR(angles.z, c.roll + 0.5f, 1e-4f);
		EXPECT_FLOAT_EQ(angles.x, 11.0f);
		EXPECT_FLOAT_EQ(angles.y, 18.0f);
	}
	sv_rollangle.Revert();
}
} // namespace

TEST_F(PlayerViewTest, TheAreaPortalDistanceFactorIsTheZoomOverTheDefaultFieldOfView)
{
	CBasePlayer *player = Player(1, 2);
	ASSERT_NE(g_PlayerVisibilityServices.m_pfnFOVDistanceFactor, nullptr) << "the visibility set-up asks the player";
	struct Case
	{
		int fov;
		float factor;
	} cases[] = {{0, 1.0f}, {90, 1.0f}, {45, 0.5f}, {120, 1.3333334f}};
	for (const Case &c : cases)
	{
		ASSERT_TRUE(player->SetFieldOfView(player, c.fov, 0.0f));
		EXPECT_FLOAT_EQ(player->GetFOVDistanceFactor(), c.factor) << c.fov;
		EXPECT_FLOAT_EQ(g_PlayerVisibilityServices.m_pfnFOVDistanceFactor(player), c.factor) << c.fov;
	}
}
