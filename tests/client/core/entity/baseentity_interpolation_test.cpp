// The per-frame interpolation pass: a paused engine extrapolates nothing
// (the newest sample holds), and a time demo interpolates nothing (the
// network placement is shown as it came).
#include <gtest/gtest.h>

#include <utility>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "fakeengineclient.h"
#include "scopedglobal.h"
#include "testglobals.h"
#include "tier1/convar.h"

extern ConVar sv_alternateticks;

namespace
{
class InterpolationPassTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Entity.SetupHistories();
		// Moving 100 units a second along x, sampled at 1.0 and 1.1.
		for (const auto &[time, x] : {std::pair{1.0f, 0.0f}, std::pair{1.1f, 10.0f}})
		{
			m_Entity.SetLocalPosition(Vector(x, 0.0f, 0.0f));
			m_Entity.m_iv_vecOrigin.RecordSample(time);
		}
		m_Entity.m_vecNetworkOrigin = Vector(77.0f, 0.0f, 0.0f);
		m_Entity.AddToInterpolationList();
		// The frame 0.15 s past the newest sample, shown 0.1 s back: 0.05 s
		// beyond what arrived.
		m_Globals->m_flCurTime = 1.25f;
	}
	void TearDown() override
	{
		// Whether a frame interpolates holds until the next frame's pass: one
		// frame of a running engine puts it back for the tests that follow.
		m_Engine.m_bTimeDemo = false;
		m_Engine.m_bPaused = false;
		C_BaseEntity::InterpolateServerEntities();
		m_Entity.RemoveFromInterpolationList();
		engine = m_pEngineBefore;
	}

	CScopedTestGlobals m_Globals{gpGlobals};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	C_BaseEntity m_Entity;
};
} // namespace

TEST_F(InterpolationPassTest, APausedEngineHoldsTheNewestSampleInsteadOfExtrapolating)
{
	// Running: on along the last two samples, past the newest.
	C_BaseEntity::InterpolateServerEntities();
	EXPECT_GT(m_Entity.GetLocalPosition().x, 11.0f);
	// Paused: the newest sample.
	m_Engine.m_bPaused = true;
	m_Entity.MarkAllHistoriesChanged();
	m_Entity.AddToInterpolationList();
	C_BaseEntity::InterpolateServerEntities();
	EXPECT_FLOAT_EQ(m_Entity.GetLocalPosition().x, 10.0f);
}

TEST_F(InterpolationPassTest, ATimeDemoShowsTheNetworkPlacementAsItCame)
{
	m_Engine.m_bTimeDemo = true;
	C_BaseEntity::InterpolateServerEntities();
	EXPECT_EQ(m_Entity.GetLocalPosition(), Vector(77.0f, 0.0f, 0.0f));
	EXPECT_FALSE(m_Entity.IsOnInterpolationList());
}

// Switching a single-player server to alternate ticks has no change callback
// on the client: the next frame's pass sees the new state and gives every
// listed entity the delay of two ticks per update.
TEST(InterpolationPass, SwitchingAlternateTicksRecomputesTheDelays)
{
	CScopedTestGlobals globals(gpGlobals, 1.0f, 0, 1);
	CFakeEngineClient fake;
	CScopedGlobal<IEngineClient> scopedEngine(engine, &fake);
	CClientEntityList list;
	CScopedGlobal<CClientEntityList> scopedList(cl_entitylist, &list);
	sv_alternateticks.SetIntValue(0);
	C_BaseEntity::InterpolateServerEntities();
	C_BaseEntity *entity = new C_BaseEntity;
	entity->InitNetworkedEntity(5, 1);
	EXPECT_NEAR(entity->m_iv_vecOrigin.GetDelay(), (1 + 7) * 0.015f, 1e-6f);

	sv_alternateticks.SetIntValue(1);
	C_BaseEntity::InterpolateServerEntities();
	EXPECT_NEAR(entity->m_iv_vecOrigin.GetDelay(), (2 + 7) * 0.015f, 1e-6f);
	sv_alternateticks.SetIntValue(0);
	C_BaseEntity::InterpolateServerEntities();
	EXPECT_NEAR(entity->m_iv_vecOrigin.GetDelay(), (1 + 7) * 0.015f, 1e-6f);

	entity->ReleaseObject();
}
