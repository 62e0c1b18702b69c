// The game's movement as the client library builds it, with the freeze
// period coming from the client's game rules: a roaming observer still
// accelerates in the freeze, and walking backwards wishes three quarters of
// the speed, as on the server (prediction must agree).
#include "game_shared/movement/zyrgamemovement.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrplayer.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/player/usercmd.h"
#include "testglobals.h"

namespace
{
class ClientZYRGameMovementTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Globals->m_flFrameTime = 0.015f;
		m_pWorldEntity = new C_BaseEntity;
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		m_pPlayer = new C_ZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_flLaggedMovementValue = 1.0f;
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_pCurrentCommand = &m_Command;
		m_pPlayer->m_iClassType = 2;
		m_pPlayer->AddEntityFlags(FL_ONGROUND);
		m_pPlayer->AssignGroundEntity(m_pWorldEntity);
		m_Record.m_flMaxSpeed = 320.0f;
		m_pMovement = ZYRGameMovement();
		m_pMovement->m_pPlayer = m_pPlayer;
		m_pMovement->m_pRecord = &m_Record;
	}
	void TearDown() override
	{
		m_pMovement->m_pPlayer = nullptr;
		m_pMovement->m_pRecord = nullptr;
		m_pPlayer->ReleaseObject();
		m_pWorldEntity->ReleaseObject();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 100};
	C_ZYRGameRules m_Rules;
	C_BaseEntity *m_pWorldEntity = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
	CZYRGameMovement *m_pMovement = nullptr;
	CUserCmd m_Command;
	CMoveRecord m_Record;
};

TEST_F(ClientZYRGameMovementTest, TheFreezeStopsJumpAndAccelerationButNotARoamingObserver)
{
	m_Rules.m_bFreezePeriod = true;
	EXPECT_FALSE(m_pMovement->CanAccelerate());
	m_Record.m_nButtons = IN_JUMP;
	EXPECT_FALSE(m_pMovement->CheckJumpButton());
	m_pPlayer->m_iObserverMode = OBS_MODE_ROAMING;
	EXPECT_TRUE(m_pMovement->CanAccelerate());
	m_pPlayer->m_iObserverMode = OBS_MODE_NONE;
	m_Rules.m_bFreezePeriod = false;
	EXPECT_TRUE(m_pMovement->CanAccelerate());
}

TEST_F(ClientZYRGameMovementTest, WalkingBackwardsWishesThreeQuartersOfTheSpeed)
{
	struct Case
	{
		float forward, wish;
	} cases[] = {{-300.0f, 225.0f}, {300.0f, 300.0f}, {-100.0f, 75.0f}};
	for (const Case &c : cases)
	{
		m_Record = CMoveRecord();
		m_Record.m_flMaxSpeed = 320.0f;
		m_Record.m_vecAbsOrigin = m_pPlayer->CurrentAbsOrigin();
		m_Record.m_flForwardMove = c.forward;
		AnglesToVectors(m_Record.m_angViewAngles, &m_pMovement->m_vecForward, &m_pMovement->m_vecRight,
			&m_pMovement->m_vecUp);
		m_pMovement->GroundMove();
		EXPECT_NEAR(m_Record.m_vecOutWishVel.Length(), c.wish, 1e-3f) << c.forward;
		EXPECT_NEAR(m_Record.m_flForwardMove, c.forward < 0 ? -c.wish : c.wish, 1e-3f) << c.forward;
	}
}
// Class 4 has no hulls of its own: it takes class 0's, as the server does,
// so that prediction agrees with the server's moves.
TEST_F(ClientZYRGameMovementTest, ClassFourMovesInClassZerosHulls)
{
	struct Case
	{
		bool ducked;
		float height, eye;
	} const cases[] = {{false, 72.0f, 64.0f}, {true, 36.0f, 28.0f}};
	m_pPlayer->m_iClassType = 4;
	for (const Case &c : cases)
	{
		m_pPlayer->m_Local.m_bDucked = c.ducked;
		EXPECT_FLOAT_EQ(m_pMovement->CurrentHullMaxs().z, c.height) << c.ducked;
		EXPECT_FLOAT_EQ(m_pMovement->StandardHullMaxs(c.ducked).z, c.height) << c.ducked;
		EXPECT_FLOAT_EQ(m_pMovement->StandardViewOffset(c.ducked).z, c.eye) << c.ducked;
	}
}
} // namespace
