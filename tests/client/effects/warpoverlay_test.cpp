// The warp overlay draws nothing behind the view (nor updates its
// obstruction); a bolt leaves its model unless it struck the sky, for 30
// seconds in a game of several players and until freed in a game of one.
#include "client/effects/warpoverlay.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/view/viewrender.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/effectparams.h"
#include "recordingtempentitymanager.h"
#include "testglobals.h"

namespace
{
// Every trace ends on a surface with the test's flags.
class CSurfaceTrace final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		trace->m_flFraction = 0.5f;
		trace->m_Surface.m_nFlags = m_nFlags;
	}
	uint16 m_nFlags = 0;
};
} // namespace

TEST(WarpOverlay, NothingBehindTheView)
{
	SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 0);
	CWarpOverlay overlay;
	overlay.m_vPos.Init(-100, 0, 0);
	overlay.m_nSprites = 1;
	overlay.m_flGlowObstructionScale = 0.75f;
	overlay.m_bCacheGlowObstruction = false;
	overlay.DrawSprites(true);
	EXPECT_FALSE(overlay.m_bCacheGlowObstruction) << "the obstruction is not updated";
	EXPECT_EQ(overlay.m_flGlowObstructionScale, 0.75f);
}

TEST(BoltImpact, TheBoltStaysUnlessItStruckTheSky)
{
	CRecordingTempEntityManager manager;
	CSurfaceTrace trace;
	IEngineTrace *savedTrace = enginetrace;
	enginetrace = &trace;
	CEffectParams params;
	params.m_vOrigin.Init(0, 0, 100);
	params.m_vNormal.Init(0, 0, 1);

	trace.m_nFlags = TRACE_SURF_SKY;
	BoltImpactCallback(params);
	EXPECT_TRUE(manager.m_Calls.empty());

	trace.m_nFlags = 0;
	{
		CScopedTestGlobals globals(gpGlobals, 0.0f, 0, 8);
		BoltImpactCallback(params);
	}
	{
		CScopedTestGlobals globals(gpGlobals, 0.0f, 0, 1);
		BoltImpactEffect(params.m_vOrigin, params.m_vNormal);
	}
	enginetrace = savedTrace;
	const auto bolts = manager.CallsOf("SpawnModelTent");
	ASSERT_EQ(bolts.size(), 2u);
	EXPECT_EQ(bolts[0].m_Vectors[0], Vector(0, 0, 92)) << "8 units into the surface";
	EXPECT_EQ(bolts[0].m_Floats[0], 30.0f);
	EXPECT_EQ(bolts[0].m_Ints[0], 0);
	EXPECT_EQ(bolts[1].m_Floats[0], 1.0f);
	EXPECT_EQ(bolts[1].m_Ints[0], 0x400000) << "immortal in a game of one";
	bool registered = false;
	for (ClientEffectRegistration *effect = ClientEffectRegistration::First(); effect; effect = effect->m_pNext)
		registered = registered || std::string(effect->m_pEffectName) == "BoltImpact";
	EXPECT_TRUE(registered);
}
