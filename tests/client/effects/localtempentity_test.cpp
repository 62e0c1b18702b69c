// One local temp entity's life: sprite animation and its end, the fade after
// the die time, immortality, landing on a floor, bouncing off a wall (and
// its bounce sound) and the lighting groups of break pieces.
#include "client/effects/localtempentity.h"

#include <gtest/gtest.h>

#include "client/effects/tempents.h"
#include "recordingmodelrender.h"
#include "recordingtempentitymanager.h"
#include "tempentstest.h"
#include "tracedworld.h"

namespace
{
// Puts single temp entities, taken from the manager in m_Scope, into a known state by hand and
// checks what one frame or one life check does to them. Make allocates the entity, the test writes
// its flags, velocity and times, and Step moves the shared clock before calling StepFrame, so the
// entity sees the time at the end of the frame. Tests of the die time set the clock themselves and
// call StillAlive. The fixture is built anew for each test, so clock and entities do not carry
// over.
class LocalTempEntityTest : public testing::Test
{
protected:
	C_LocalTempEntity *Make(const Vector &origin)
	{
		// A failed allocation is reported but not fatal here: the ASSERT macros return without a
		// value, which a function returning a pointer cannot do.
		C_LocalTempEntity *tent = m_Scope.m_Manager.AllocTent(origin, m_Scope.Studio());
		EXPECT_NE(tent, nullptr);
		return tent;
	}
	// Steps the entity at the scope's clock, advancing it by the frame time.
	bool Step(C_LocalTempEntity *tent, float frameTime, int counter = 0)
	{
		m_Scope.m_Globals->m_flCurTime += frameTime;
		return tent->StepFrame(frameTime, counter);
	}

	CTempEntsTestScope m_Scope;
};
} // namespace

// At 10 frames a second a step of 0.1 s is one frame, so frame 9, the last, is reached on the
// ninth step. Only the looping sprite survives that step.
TEST_F(LocalTempEntityTest, ATenFrameSpriteAtTenFramesASecondEndsAfterNineTenths)
{
	for (const bool loop : {false, true})
	{
		C_LocalTempEntity *sprite = Make(Vector(0, 0, 0));
		sprite->m_nTentFlags = TENT_ANIMATE | (loop ? TENT_LOOPANIM : 0);
		sprite->m_flLastFrame = 9.0f;
		sprite->m_flFrameRate = 10.0f;
		sprite->m_flDieTime = 100.0f;
		for (int step = 1; step < 9; ++step)
			ASSERT_TRUE(Step(sprite, 0.1f)) << step;
		EXPECT_NEAR(sprite->m_flFrame, 8.0f, 1e-4f);
		EXPECT_EQ(Step(sprite, 0.1f), loop);
		if (loop)
		{
			EXPECT_LT(sprite->m_flFrame, 1.0f) << "wrapped to its fractional part";
			EXPECT_FLOAT_EQ(sprite->m_flDieTime, 100.0f);
		}
		else
			EXPECT_EQ(sprite->m_flDieTime, 0.0f);
	}
}

// Past the die time the alpha is 255 x (1 - 2 x seconds since), cut to an integer: 0.25 s gives
// 127.5, stored as 127, and 0.45 s gives 25.5, stored as 25. At 0.5 s nothing is left and the
// entity is dead.
TEST_F(LocalTempEntityTest, AFadeAtRateTwoReachesZeroHalfASecondAfterTheDieTime)
{
	C_LocalTempEntity *tent = Make(Vector(0, 0, 0));
	tent->m_nTentFlags = TENT_FADE;
	tent->m_nBaseAlpha = 255;
	tent->m_flFadeRate = 2.0f;
	tent->m_flDieTime = 10.0f;
	const struct
	{
		float time;
		bool alive;
		int alpha;
	} cases[] = {{9.9f, true, 255}, {10.25f, true, 127}, {10.45f, true, 25}, {10.5f, false, 0}, {11.0f, false, 0}};
	for (const auto &c : cases)
	{
		m_Scope.m_Globals->m_flCurTime = c.time;
		EXPECT_EQ(tent->StillAlive(), c.alive) << c.time;
		if (c.time > 10.0f)
		{
			// The alpha is the top byte of the packed render colour.
			EXPECT_EQ(static_cast<int>(tent->m_clrRender >> 24), c.alpha) << c.time;
			EXPECT_EQ(tent->m_nRenderMode, 2) << "a normal entity fades as a texture";
		}
	}
	// Without TENT_FADE the die time is the end; TENT_IMMORTAL lives until it is 0.
	tent->m_nTentFlags = 0;
	m_Scope.m_Globals->m_flCurTime = 10.01f;
	EXPECT_FALSE(tent->StillAlive());
	tent->m_nTentFlags = TENT_IMMORTAL;
	// The die time of 10 has already passed at 10.01, yet it does not count for an immortal
	// entity.
	EXPECT_TRUE(tent->StillAlive());
	tent->m_flDieTime = 0.0f;
	EXPECT_FALSE(tent->StillAlive());
}

// From one unit up, 20 units a second for 0.1 s is enough to pass the floor's top at z = 0.
// Landing clears the motion flags as well as the velocity, since gravity left on would start the
// piece falling again.
TEST_F(LocalTempEntityTest, APieceLandingOnAFloorComesToRest)
{
	CTracedWorld world("box -2048 -2048 -64 2048 2048 0\n");
	ASSERT_TRUE(world.m_bLoaded);
	C_LocalTempEntity *piece = Make(Vector(0, 0, 1));
	piece->m_nTentFlags = TENT_GRAVITY | TENT_HITWORLD | TENT_SPIN | TENT_SMOKETRAIL;
	piece->m_angSpin.Init(100, 100, 100);
	piece->SetAbsoluteAngles(QAngle(30, 40, 50));
	piece->m_vecTentVelocity.Init(0, 0, -20);
	ASSERT_TRUE(Step(piece, 0.1f));
	EXPECT_EQ(piece->m_nTentFlags, 0);
	EXPECT_EQ(piece->m_vecTentVelocity, Vector(0, 0, 0));
	EXPECT_NEAR(piece->GetAbsoluteOrigin().z, 0.0f, 0.05f);
	// Pitch and roll are levelled so the piece lies flat; the yaw is not checked.
	const QAngle angles = piece->GetAbsoluteAngles();
	EXPECT_EQ(angles.x, 0.0f);
	EXPECT_EQ(angles.z, 0.0f);
	// It never moves again.
	const Vector rest = piece->GetAbsoluteOrigin();
	// Resting is not dying: the step still reports the piece as alive.
	ASSERT_TRUE(Step(piece, 0.1f));
	EXPECT_EQ(piece->GetAbsoluteOrigin(), rest);
}

TEST_F(LocalTempEntityTest, AWallReflectsAtFullSpeedNegatesTheYawAndSoundsTheBounce)
{
	CTracedWorld world("box 10 -100 -100 20 100 100\n");
	ASSERT_TRUE(world.m_bLoaded);
	C_LocalTempEntity *piece = Make(Vector(0, 0, 0));
	piece->m_nTentFlags = TENT_HITWORLD;
	piece->m_nBounceSound = 2;
	piece->SetAbsoluteAngles(QAngle(0, 30, 0));
	// Unhindered, the piece would reach x = 20 in this step; the wall's face at x = 10 stops it
	// half-way.
	piece->m_vecTentVelocity.Init(200, 0, 0);
	CRecordingTempEntityManager bounces;
	ASSERT_TRUE(Step(piece, 0.1f));
	EXPECT_NEAR(piece->GetAbsoluteOrigin().x, 10.0f, 0.1f);
	EXPECT_NEAR(piece->m_vecTentVelocity.x, -200.0f, 1e-3f);
	EXPECT_FLOAT_EQ(piece->GetAbsoluteAngles().y, -30.0f);
	const auto sounds = bounces.CallsOf("PlayBounceSound");
	ASSERT_EQ(sounds.size(), 1u);
	EXPECT_EQ(sounds[0].m_pObject, piece);
	EXPECT_EQ(sounds[0].m_Floats, std::vector<float>{1.0f});

	// TENT_DIEONHIT ends it at the hit instead.
	C_LocalTempEntity *dart = Make(Vector(0, 0, 0));
	dart->m_nTentFlags = TENT_HITWORLD | TENT_DIEONHIT | TENT_FADE;
	dart->m_vecTentVelocity.Init(200, 0, 0);
	ASSERT_TRUE(Step(dart, 0.1f));
	// The hit takes TENT_FADE away, as a fading entity would outlive its die time. The step itself
	// still returns true; the die time set to now is what ends the dart.
	EXPECT_EQ(dart->m_nTentFlags, TENT_HITWORLD | TENT_DIEONHIT);
	EXPECT_FLOAT_EQ(dart->m_flDieTime, m_Scope.m_Globals->m_flCurTime);
}

TEST_F(LocalTempEntityTest, BreakPiecesAreLitFromTheOldestPieceOfTheirGroup)
{
	CRecordingModelRender render;
	// 0x80: every piece joins the group current at the call.
	m_Scope.m_Manager.SpawnBreakPieces(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(64, 64, 64), Vector(0, 0, 0), 0, 5,
		3, 2, 0x80);
	m_Scope.m_Manager.SpawnBreakPieces(Vector(500, 0, 0), QAngle(0, 0, 0), Vector(8, 8, 8), Vector(0, 0, 0), 0, 5,
		2, 2, 0);
	// The checks below rely on the order of this list, oldest first: 0 to 2 come from the first
	// call, 3 and 4 from the second.
	const std::vector<C_LocalTempEntity *> pieces = m_Scope.Active();
	ASSERT_EQ(pieces.size(), 5u);
	for (C_LocalTempEntity *piece : pieces)
	{
		EXPECT_EQ(piece->m_pfnCustomDraw, &C_LocalTempEntity::DrawLitByGroup);
		C_LocalTempEntity::DrawLitByGroup(piece, 1);
	}
	ASSERT_EQ(render.m_Draws.size(), 5u);
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_NE(render.m_Draws[i].info.pLightingOrigin, nullptr);
		EXPECT_EQ(*render.m_Draws[i].info.pLightingOrigin, pieces[0]->GetAbsoluteOrigin()) << i;
	}
	for (int i = 3; i < 5; ++i)
		EXPECT_EQ(*render.m_Draws[i].info.pLightingOrigin, pieces[i]->GetAbsoluteOrigin()) << "a group of its own";
	// Once the oldest goes, the next lights the group.
	m_Scope.m_Manager.FreeTent(m_Scope.m_Manager.ActiveTents().Head());
	render.m_Draws.clear();
	C_LocalTempEntity::DrawLitByGroup(pieces[2], 1);
	EXPECT_EQ(*render.m_Draws[0].info.pLightingOrigin, pieces[1]->GetAbsoluteOrigin());
}
