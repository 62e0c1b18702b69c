// Client ragdolls: blending out of a stored pose, fading out, retirement.
#include <gtest/gtest.h>

#include "client/animation/clientragdoll.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"

namespace
{
// Client globals for the test, the previous ones restored.
class RagdollGlobals
{
public:
	explicit RagdollGlobals(float frameTime) : m_pPrevious(gpGlobals)
	{
		m_Globals.m_flFrameTime = frameTime;
		gpGlobals = &m_Globals;
	}
	~RagdollGlobals() { gpGlobals = m_pPrevious; }

private:
	CEngineGlobals m_Globals{};
	CEngineGlobals *m_pPrevious;
};
} // namespace

TEST(ClientRagdollPose, BlendsOutWithinAFifthOfASecondThenIsDropped)
{
	RagdollInfo_t pose{};
	pose.m_bActive = true;
	pose.m_flSaveTime = 10.0f;
	pose.m_nNumBones = 2;
	pose.m_rgBonePos[0] = Vector(0, 0, 0);
	pose.m_rgBonePos[1] = Vector(10, 0, 0);
	pose.m_rgBoneQuaternion[0] = Quaternion(0, 0, 0, 1);
	pose.m_rgBoneQuaternion[1] = Quaternion(0, 0, 0, 1);
	struct Case
	{
		float time;
		float x0; // bone 0's x; the animation puts it at 20
		bool active;
	};
	const Case cases[] = {{10.0f, 0.0f, true}, {10.1f, 10.0f, true}, {10.2f, 20.0f, true}, {10.25f, 20.0f, false}};
	for (const Case &c : cases)
	{
		Vector positions[2] = {Vector(20, 0, 0), Vector(10, 0, 0)};
		Quaternion rotations[2] = {Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, 1)};
		BlendFromRagdollPose(pose, 2, positions, rotations, c.time);
		EXPECT_NEAR(c.x0, positions[0].x, 1e-3f) << c.time;
		EXPECT_EQ(c.active, pose.m_bActive) << c.time;
	}
	// Once dropped, the animation is left alone.
	Vector positions[2] = {Vector(20, 0, 0), Vector(10, 0, 0)};
	Quaternion rotations[2];
	BlendFromRagdollPose(pose, 2, positions, rotations, 10.0f);
	EXPECT_FLOAT_EQ(20.0f, positions[0].x);
}

TEST(ClientRagdollFade, SixHundredAUnitsASecondTakesAlphaToZeroInAboutPointFourThreeSeconds)
{
	RagdollGlobals globals(1.0f / 60.0f);
	C_ClientRagdoll *ragdoll = new C_ClientRagdoll;
	ragdoll->m_clrRender = 0xFF102030u;
	ragdoll->m_bFadingOut = true;
	int frames = 0;
	while (!ragdoll->m_bReleaseRagdoll && frames < 1000)
	{
		ragdoll->RunClientThink();
		++frames;
	}
	EXPECT_NEAR(0.43f, frames / 60.0f, 0.02f);
	EXPECT_EQ(0u, ragdoll->m_clrRender >> 24);
	EXPECT_EQ(0x102030u, ragdoll->m_clrRender & 0xFFFFFFu);
	EXPECT_EQ(4, ragdoll->m_nRenderMode);
	ragdoll->RunClientThink(); // released
}

TEST(ClientRagdollRetirement, TheOldestBeyondTheLimitFadeOut)
{
	CRagdollLRURetirement &lru = ClientRagdollLRU();
	lru.SetMaxRagdollCount(2);
	C_ClientRagdoll a, b, c;
	lru.TouchRagdoll(&a, false);
	lru.TouchRagdoll(&b, false);
	lru.TouchRagdoll(&c, false);
	lru.TouchRagdoll(&a, false); // a is the newest now
	lru.RetireOverflow();
	EXPECT_TRUE(b.m_bFadingOut);
	EXPECT_FALSE(a.m_bFadingOut);
	EXPECT_FALSE(c.m_bFadingOut);
	EXPECT_EQ(2, lru.Count());
	lru.SetMaxRagdollCount(-1);
}
