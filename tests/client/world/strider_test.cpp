// The strider's cannon: the timed curves, the charge, fire and stop
// messages, the effect clock, and what is drawn with and without the muzzle
// glow in view.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "client/world/strider.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialsystem.h"
#include "particletest.h"
#include "testglobals.h"
#include "game/clientclass.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"

namespace
{
// Checks a cannon effect from its keyframe curves up to the materials it draws. The curve tests
// evaluate single curves; the others send entity messages to a strider, whose effect object turns
// them into a clock with an end time and a limit. The fixture replaces the material system, the
// trace and the dynamic lights with fakes that record names or block the view. Send starts,
// advances or stops the effect at the current global time, and DrawAt then sets that time, draws
// and returns the materials used. Effect time follows from limit - (end - now), so the order of
// messages and draws matters.
TEST(StriderCurves, AtTheMomentOfFiringThePinchPeaksTheLaserFallsAndTheBeamStarts)
{
	float v = -1.0f;
	EXPECT_TRUE(StriderEffectCurve(0).Evaluate(1.25f, v));
	EXPECT_EQ(v, 1.0f) << "its last segment starts";
	EXPECT_TRUE(StriderEffectCurve(6).Evaluate(1.25f, v));
	EXPECT_EQ(v, 1.0f);
	EXPECT_TRUE(StriderEffectCurve(6).Evaluate(1.375f, v));
	EXPECT_LT(v, 1.0f) << "then falls";
	EXPECT_TRUE(StriderEffectCurve(8).Evaluate(1.25f, v));
	EXPECT_EQ(v, 0.0f);
	EXPECT_FALSE(StriderEffectCurve(8).Evaluate(1.2f, v)) << "not yet active";
	// The curves from index 12 up have no active span at any of the sampled times.
	for (int i = 12; i < STRIDERFX_CURVE_COUNT; ++i)
	{
		for (float t : {0.0f, 1.25f, 3.0f})
			EXPECT_FALSE(StriderEffectCurve(i).Evaluate(t, v)) << i;
	}
	// Past the last key: inactive, value 0.
	EXPECT_FALSE(StriderEffectCurve(10).Evaluate(3.5f, v));
	// The value is written even when the result is false, so a caller that ignores the result
	// reads 0 and not the previous value.
	EXPECT_EQ(v, 0.0f);
}

// Keys are added out of order and two share a time. Sorted they read (0, 0), (1, 4), (1, 8), (2,
// 0).
TEST(KeyframeCurve, KeysKeepTimeOrderAndTheLaterKeysEasingShapesTheSegment)
{
	KeyframeCurve curve;
	curve.AddKey(1.0f, 4.0f, KeyframeCurve::EASE_SQUARE);
	curve.AddKey(0.0f, 0.0f);
	curve.AddKey(1.0f, 8.0f); // after the key of equal time
	curve.AddKey(2.0f, 0.0f, KeyframeCurve::EASE_SQRT);
	float v = 0.0f;
	EXPECT_TRUE(curve.Evaluate(0.5f, v));
	EXPECT_FLOAT_EQ(v, 1.0f) << "0.5^2 of the way to 4";
	EXPECT_TRUE(curve.Evaluate(1.0f, v));
	EXPECT_FLOAT_EQ(v, 8.0f) << "the segment from the later key of time 1";
	// A quarter of the way, eased by the square root, is 0.5, so the value has dropped from 8 by
	// half.
	EXPECT_TRUE(curve.Evaluate(1.25f, v));
	EXPECT_FLOAT_EQ(v, 4.0f);
	KeyframeCurve smooth;
	smooth.AddKey(0.0f, 0.0f);
	smooth.AddKey(1.0f, 1.0f, KeyframeCurve::EASE_SMOOTH);
	// The smooth easing is 3t^2 - 2t^3, which at 0.25 gives 0.1875 - 0.03125 = 0.15625.
	EXPECT_TRUE(smooth.Evaluate(0.25f, v));
	EXPECT_FLOAT_EQ(v, 3.0f * 0.0625f - 2.0f * 0.015625f);
}

// A material system that names each mesh drawn by the material bound (or
// given), and a trace that blocks the glow's line of sight at will.
class CStriderMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		// Creates an empty slot for a new name. Later calls with that name return the same
		// material, as real callers that keep the pointer expect.
		auto &slot = m_Materials[name];
		if (!slot)
			slot = std::make_unique<CParticleTestMaterial>(name, 1, 1);
		return slot.get();
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void Bind(IMaterial *material, void *) override { m_pBound = material; }
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *material) override
	{
		// A material passed in wins over the bound one, so a draw is listed under the name it
		// really uses.
		IMaterial *used = material ? material : m_pBound;
		m_Drawn.push_back(used ? used->GetName() : "");
		return &m_Mesh;
	}
	// Owns the materials; the raw pointers handed out stay valid as long as this map lives.
	std::map<std::string, std::unique_ptr<CParticleTestMaterial>> m_Materials;
	IMaterial *m_pBound = nullptr;
	std::vector<std::string> m_Drawn;
	CParticleTestMesh m_Mesh;
};

// Blocks (when asked) the line of sight to the muzzle at (0, 0, 100) only.
class CSightTrace final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		*trace = CTraceResult();
		const Vector end = ray.m_Start + ray.m_Delta;
		// A ray ending more than 10 units from the muzzle stays clear even while blocked, so other
		// traces of the effect are not disturbed.
		trace->m_flFraction = m_bBlocked && (end - Vector(0, 0, 100)).Length() < 10.0f ? 0.5f : 1.0f;
	}
	bool m_bBlocked = false;
};

class CLightCounter final : public IVEfx
{
public:
	DynamicLight *AllocateDynamicLight(int key) override
	{
		m_Keys.push_back(key);
		// One light serves all keys and is reset on each call, so only the recorded keys, not
		// earlier light contents, can be checked afterwards.
		m_Light = DynamicLight{};
		return &m_Light;
	}
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	std::vector<int> m_Keys;
	DynamicLight m_Light{};
};

// Installs the fakes around one strider on the heap. Its tests rely on the clock starting at 10.
class StriderFXTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		m_pSavedTrace = enginetrace;
		m_pSavedEffects = effects;
		g_pActiveMaterialSystem = &m_Materials;
		enginetrace = &m_Trace;
		effects = &m_Lights;
		// The view looks along +x from behind the muzzle, so the muzzle at (0, 0, 100) lies in
		// front of it.
		SetActiveView(Vector(-500, 0, 0), QAngle(0, 0, 0), VIEW_ID_MAIN);
		m_Globals->m_flCurTime = 10.0f;
		m_Globals->m_flFrameTime = 0.0f;
		m_Strider.InitNetworkedEntity(30, 1);
		m_Strider.m_vecHitPos = Vector(400, 0, 0);
	}
	void TearDown() override
	{
		// Released before the saved pointers return, so that its cleanup still meets the fakes. It
		// frees itself, hence no delete.
		m_Strider.ReleaseObject();
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), -1);
		g_pActiveMaterialSystem = m_pSavedMaterials;
		enginetrace = m_pSavedTrace;
		effects = m_pSavedEffects;
	}
	void Send(int type, int classID = -1)
	{
		unsigned char bytes[32] = {};
		CBitWriter writer(bytes, sizeof(bytes));
		// The layout the strider reads: the message type as a byte, then the effect's origin.
		writer.WriteByte(type);
		writer.WriteCoordVector(Vector(0, 0, 100));
		CBitReader reader(bytes, sizeof(bytes));
		// A class ID of -1 means the strider's own; any other value lets a test address a
		// different class.
		m_Strider.ReceiveEntityMessage(classID == -1 ? m_Strider.GetNetworkClass()->m_ClassID : classID, reader);
		// The data update follows the message, so it sees the effect already switched on or off
		// and can pass on the hit position.
		m_Strider.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	}
	// Draws a frame at the clock time; the materials drawn with.
	std::vector<std::string> DrawAt(float now)
	{
		// The clock is set before drawing because the draw itself advances the effect from it.
		m_Globals->m_flCurTime = now;
		m_Materials.m_Drawn.clear();
		m_Strider.m_StriderFX.DrawModelNow(0);
		return m_Materials.m_Drawn;
	}
	static bool Has(const std::vector<std::string> &drawn, const char *name)
	{
		for (const std::string &material : drawn)
		{
			if (material == name)
				return true;
		}
		return false;
	}

	// Declared ahead of m_Strider: members are built in this order, so the globals are in place
	// when the strider is constructed.
	CScopedTestGlobals m_Globals{gpGlobals};
	CStriderMaterials m_Materials;
	CSightTrace m_Trace;
	CLightCounter m_Lights;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	IEngineTrace *m_pSavedTrace = nullptr;
	IVEfx *m_pSavedEffects = nullptr;
	// Entities free themselves on release: the strider lives on the heap.
	C_Strider &m_Strider = *new C_Strider;
};

TEST_F(StriderFXTest, ChargeFireAndStopDriveTheEffectClock)
{
	C_StriderFX &fx = m_Strider.m_StriderFX;
	Send(2);
	EXPECT_TRUE(fx.IsEffectActive());
	EXPECT_EQ(fx.EffectTime(), 0.0f);
	EXPECT_EQ(fx.EffectTimeLimit(), 1.25f);
	EXPECT_EQ(fx.EffectOrigin(), Vector(0, 0, 100));
	EXPECT_EQ(fx.EffectEntityIndex(), 30);
	EXPECT_EQ(fx.m_vecTargetPos, Vector(400, 0, 0)) << "the target follows while active";
	// The charge begins at clock time 10 and runs for 1.25.
	EXPECT_FLOAT_EQ(fx.m_flEndClockTime, 11.25f);

	// The clock, not the frame time, moves the effect: half way, then held
	// at the limit.
	DrawAt(10.625f);
	// 1.25 - (11.25 - 10.625) = 0.625. The frame time is 0 throughout, so nothing else could have
	// moved it.
	EXPECT_FLOAT_EQ(fx.EffectTime(), 0.625f);
	DrawAt(12.0f);
	EXPECT_FLOAT_EQ(fx.EffectTime(), 1.25f);

	Send(1);
	EXPECT_FLOAT_EQ(fx.EffectTime(), 1.25f);
	EXPECT_EQ(fx.EffectTimeLimit(), 4.0f);
	// Firing at clock time 12 starts from 1.25 with a limit of 4, which leaves 2.75: 12 + 2.75 =
	// 14.75.
	EXPECT_FLOAT_EQ(fx.m_flEndClockTime, 14.75f);

	Send(7); // unknown: nothing
	EXPECT_TRUE(fx.IsEffectActive());
	// Type 3 would stop the strider's effect, so its staying active shows that the class ID is
	// checked before the type.
	Send(3, 12345); // another class's message goes to the base
	EXPECT_TRUE(fx.IsEffectActive());
	Send(3);
	EXPECT_FALSE(fx.IsEffectActive());
	EXPECT_EQ(fx.EffectTime(), 0.0f);
	EXPECT_EQ(fx.m_flEndClockTime, 0.0f);
}

TEST_F(StriderFXTest, WithTheGlowHiddenOnlyLasersBeamsAndTheBulgeAreDrawn)
{
	Send(2);
	// Fired at the same instant as the charge, the effect still jumps to 1.25, so it ends at 10 +
	// 2.75 = 12.75.
	Send(1);
	const struct
	{
		bool blocked; // the muzzle glow hidden
		float now;    // effect time 4 - (12.75 - now)
		const char *drawn[4];
		const char *notDrawn[4];
	} cases[] = {
		// Effect time 1.25: laser, beam, pinch, flash, glow.
		{false, 10.0f, {"sprites/bluelaser1", "effects/blueblacklargebeam", "effects/strider_pinch_dudv",
						   "effects/blueblackflash"},
			{"effects/strider_bulge_dudv"}},
		{true, 10.0f, {"sprites/bluelaser1", "effects/blueblacklargebeam"},
			{"effects/strider_pinch_dudv", "effects/blueblackflash"}},
		// Effect time 1.6: the bulge whatever the glow.
		{true, 10.35f, {"effects/blueblacklargebeam", "effects/strider_bulge_dudv"},
			{"effects/strider_pinch_dudv", "effects/blueblackflash"}},
	};
	for (const auto &c : cases)
	{
		m_Trace.m_bBlocked = c.blocked;
		// Cleared for each case, so a light from an earlier visible case cannot count for a hidden
		// one.
		m_Lights.m_Keys.clear();
		const std::vector<std::string> drawn = DrawAt(c.now);
		for (const char *name : c.drawn)
		{
			// The name arrays have four slots; those a case leaves out are null.
			if (name)
			{
				EXPECT_TRUE(Has(drawn, name)) << name << " at " << c.now << (c.blocked ? " hidden" : "");
			}
		}
		for (const char *name : c.notDrawn)
		{
			if (name)
			{
				EXPECT_FALSE(Has(drawn, name)) << name << " at " << c.now << (c.blocked ? " hidden" : "");
			}
		}
		EXPECT_EQ(m_Lights.m_Keys.empty(), c.blocked) << "the glow's light only while visible";
	}
}

TEST_F(StriderFXTest, TheEffectStopsItselfOncePastFourWithEveryCurveDone)
{
	Send(2);
	Send(1);
	DrawAt(12.0f); // effect time 3.25: the glow still on
	EXPECT_TRUE(m_Strider.m_StriderFX.IsEffectActive());
	// Well past the end at 12.75. No stop message is sent: the draw itself notices that the effect
	// is over.
	DrawAt(20.0f);
	EXPECT_FALSE(m_Strider.m_StriderFX.IsEffectActive());
}

} // namespace
