// The predicted player's think around its commands: one simulation per
// engine tick, a frozen player's command, the fall velocity kept by the
// think before and after the movement.
#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "testglobals.h"

namespace
{
// Each test gets a new local player as entity 1, a fake engine in place of the global one, and a
// clock at 1.5 s on tick 100.
class PlayerThinkTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The fake engine is a member of the fixture, so the global pointer must go back in
		// TearDown before the fixture is destroyed.
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		ProcessDataChangedEvents();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		engine = m_pEngineBefore;
	}
	// Asks the player to run one command with the given moves.
	void Queue(float forward, int buttons)
	{
		// The command is written straight into the player's own context, where PhysicsSimulate
		// finds it. The impulse is nonzero so that the frozen player's test can see it cleared.
		C_BasePlayer::CommandContext *context = m_pPlayer->GetCommandContext();
		context->needsprocessing = true;
		context->cmd.forwardmove = forward;
		context->cmd.buttons = buttons;
		context->cmd.impulse = 101;
	}

	CFakeEngineClient m_Engine;
	CScopedTestGlobals m_Globals{gpGlobals, 1.5f, 100};
	C_BasePlayer *m_pPlayer = nullptr;

private:
	IEngineClient *m_pEngineBefore = nullptr;
};

TEST_F(PlayerThinkTest, ThePlayerRunsItsCommandAtMostOncePerEngineTick)
{
	m_pPlayer->m_nTickBase = 10;
	Queue(100.0f, 0x8);
	m_pPlayer->PhysicsSimulate();
	EXPECT_EQ(m_pPlayer->m_nTickBase, 11);
	EXPECT_EQ(m_pPlayer->m_nButtons, 0x8);
	EXPECT_EQ(m_pPlayer->m_afButtonPressed, 0x8);
	EXPECT_FALSE(m_pPlayer->GetCommandContext()->needsprocessing);

	Queue(100.0f, 0x8);
	// The tick count is still 100, so this call leaves the second command waiting. It is not
	// queued again below: moving the tick to 101 is enough for it to run and take the tick base
	// from 11 to 12.
	m_pPlayer->PhysicsSimulate();
	EXPECT_EQ(m_pPlayer->m_nTickBase, 11) << "the same tick";
	m_Globals->m_nTickCount = 101;
	m_pPlayer->PhysicsSimulate();
	EXPECT_EQ(m_pPlayer->m_nTickBase, 12);
	EXPECT_EQ(m_pPlayer->m_afButtonPressed, 0) << "held, not pressed again";
}

TEST_F(PlayerThinkTest, AFrozenPlayersCommandLosesItsMovesButtonsAndImpulse)
{
	m_pPlayer->m_fFlags = 0x20;
	Queue(100.0f, 0x8);
	m_pPlayer->PhysicsSimulate();
	// The reference reads the stored command after the run, so the moves are cleared in the
	// context itself and not in a copy.
	const CUserCmd &command = m_pPlayer->GetCommandContext()->cmd;
	EXPECT_EQ(command.forwardmove, 0.0f);
	EXPECT_EQ(command.buttons, 0);
	EXPECT_EQ(command.impulse, 0);
	EXPECT_EQ(m_pPlayer->m_nImpulse, 0);
	EXPECT_EQ(m_pPlayer->m_nTickBase, 1) << "the command still ran";
}

TEST_F(PlayerThinkTest, FallVelocityIsTakenInTheAirAndClearedOnTheGround)
{
	m_pPlayer->SetLocalVelocity(Vector(0.0f, 0.0f, -250.0f));
	m_pPlayer->BeforeMovementThink();
	// Fall velocity is the downward speed with its sign turned: a z of -250 gives 250.
	EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_flFallVelocity, 250.0f);

	m_pPlayer->m_fFlags = FL_ONGROUND;
	m_pPlayer->PostThink();
	EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_flFallVelocity, 0.0f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 0) << "a sequence of -1 becomes 0";

	m_pPlayer->m_lifeState = 2;
	m_pPlayer->m_fFlags = 0;
	// The local velocity set at the start is not set again, so a living player in the air would
	// take a new value here instead of keeping 5.
	m_pPlayer->m_Local.m_flFallVelocity = 5.0f;
	m_pPlayer->BeforeMovementThink();
	EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_flFallVelocity, 5.0f) << "a dead player keeps it";
}

TEST_F(PlayerThinkTest, BeforeTheMoveEachCarriedWeaponTakesItsCarriedState)
{
	C_BaseCombatWeapon held;
	C_BaseCombatWeapon carried;
	held.InitNetworkedEntity(30, 1);
	carried.InitNetworkedEntity(31, 1);
	held.m_hOwner = m_pPlayer->GetRefEHandle();
	carried.m_hOwner = m_pPlayer->GetRefEHandle();
	// Slots 0 and 5 leave a gap, so the walk over the weapons has to pass empty slots.
	m_pPlayer->m_hMyWeapons[0] = &held;
	m_pPlayer->m_hMyWeapons[5] = &carried;
	m_pPlayer->m_hActiveWeapon = &held;
	m_pPlayer->m_fOnTarget = true;
	m_pPlayer->BeforeMovementThink();
	EXPECT_EQ(held.m_iState, WEAPON_IS_ON_TARGET);
	EXPECT_EQ(carried.m_iState, WEAPON_IS_CARRIED);
	m_pPlayer->m_fOnTarget = false;
	m_pPlayer->BeforeMovementThink();
	EXPECT_EQ(held.m_iState, WEAPON_IS_ACTIVE);
	// The weapons are locals and are destroyed before TearDown releases the player, so its handles
	// to them are cleared first.
	m_pPlayer->m_hActiveWeapon = nullptr;
	m_pPlayer->m_hMyWeapons[0] = nullptr;
	m_pPlayer->m_hMyWeapons[5] = nullptr;
}
} // namespace
