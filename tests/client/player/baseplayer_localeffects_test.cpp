// The local player's flecks in the water: paced by a timer at 32 a second,
// below the surface measured once per dive, only with the eyes under water.
#include <gtest/gtest.h>

#include <string>

#include "client/core/engineinterfaces.h"
#include "client/effects/particleeffect.h"
#include "client/effects/particlemgr.h"
#include "client/player/baseplayer.h"
#include "testglobals.h"
#include "waterbelowtrace.h"

namespace
{
class PlayerWaterEffectsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pTraceBefore = enginetrace;
		enginetrace = &m_Water;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		enginetrace = m_pTraceBefore;
	}
	// Frames of the given length; answers the flecks emitted in them.
	int RunFrames(int frames, float frameTime)
	{
		const int before = Emitted();
		for (int i = 0; i < frames; ++i)
		{
			m_Globals->m_flFrameTime = frameTime;
			m_Globals->m_flCurTime += frameTime;
			m_pPlayer->UpdateFrameEffects();
		}
		return Emitted() - before;
	}
	int Emitted() const { return m_pPlayer->m_pSplashEmitter ? m_pPlayer->m_pSplashEmitter->AddedCount() : 0; }

	CScopedTestGlobals m_Globals{gpGlobals};
	CWaterBelowTrace m_Water{100.0f};
	IEngineTrace *m_pTraceBefore = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
};

TEST_F(PlayerWaterEffectsTest, ASubmergedPlayerEmitsThirtyTwoFlecksASecondWhateverTheFrameRate)
{
	// Each dive starts the timer afresh: one fleck at once, then one every
	// 1/32 s, however the time is cut into frames (totals kept off the
	// 1/32 s boundaries).
	const struct
	{
		int frames;
		float frameTime;
		int flecks;
	} cases[] = {{101, 0.01f, 33}, {1, 1.01f, 33}, {3, 0.7f, 68}, {21, 0.1f, 68}, {1, 0.01f, 1}};
	for (const auto &c : cases)
	{
		m_pPlayer->SetWaterLevelTo(2);
		RunFrames(1, 0.01f);
		m_pPlayer->SetWaterLevelTo(3);
		EXPECT_EQ(RunFrames(c.frames, c.frameTime), c.flecks) << c.frames << " x " << c.frameTime;
	}
	EXPECT_STREQ(m_pPlayer->m_pSplashEmitter->EffectName(), "splish");
}

TEST_F(PlayerWaterEffectsTest, FlecksStayBelowTheSurfaceMeasuredOncePerDive)
{
	m_pPlayer->SetWaterLevelTo(3);
	RunFrames(50, 0.02f);
	const CSimpleEmitter &emitter = *m_pPlayer->m_pSplashEmitter;
	ASSERT_GT(emitter.KeptCount(), 0);
	for (int i = 0; i < emitter.KeptCount(); ++i)
	{
		const SimpleParticle &p = emitter.KeptAt(i);
		EXPECT_LE(p.m_Pos.z, 100.0f);
		EXPECT_GE(p.m_flDieTime, 2.0f);
		EXPECT_LE(p.m_flDieTime, 4.0f);
		EXPECT_EQ(p.m_uchStartAlpha, 255);
		EXPECT_EQ(p.m_uchEndAlpha, 0);
		const std::string material = ParticleMgr()->PMaterialName(p.m_Material);
		EXPECT_TRUE(material == "effects/fleck_cement1" || material == "effects/fleck_cement2") << material;
	}

	// The surface rises while the player stays under: the old height holds
	// until the next dive.
	m_Water.m_flSurface = 1000.0f;
	RunFrames(50, 0.02f);
	EXPECT_LE(emitter.KeptAt(emitter.KeptCount() - 1).m_Pos.z, 100.0f);
	m_pPlayer->SetWaterLevelTo(2);
	EXPECT_EQ(RunFrames(50, 0.02f), 0) << "eyes just above the water emit nothing";
	m_pPlayer->SetWaterLevelTo(3);
	RunFrames(200, 0.02f);
	bool above = false;
	for (int i = 0; i < emitter.KeptCount(); ++i)
		above = above || emitter.KeptAt(i).m_Pos.z > 100.0f;
	EXPECT_TRUE(above) << "the new dive measured the higher surface";
}
} // namespace
