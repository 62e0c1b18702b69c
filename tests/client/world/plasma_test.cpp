// The plasma: its scale proxies and easing (-1 jumps), the six flames'
// shares, spread and rise, the glow's flicker floor, the decals above a
// scale of 0.1 only, and nothing at all while it is off.
#include "client/world/plasma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/world/clientworld.h"
#include "engine/iefx.h"
#include "fakemodelinfoclient.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "game_shared/util/decalemitter.h"
#include "testglobals.h"

namespace
{
class CDecalCounter final : public IVEfx
{
public:
	DynamicLight *AllocateDynamicLight(int) override { return nullptr; }
	void ShootBrushDecal(int, int entityIndex, const EngineModel *, const Vector &, const QAngle &,
		const Vector &position, const Vector &, int) override
	{
		m_Positions.push_back(position);
	}
	std::vector<Vector> m_Positions;
};

// Knows one decal group, "PlasmaGlowFade", as decal 7.
class CPlasmaDecals final : public IDecalEmitterSystem
{
public:
	int PickDecalIndex(const char *groupName) override
	{
		return std::string(groupName) == "PlasmaGlowFade" ? 7 : -1;
	}
	const char *GroupForMaterial(const char *groupName, char) override { return groupName; }
};

class PlasmaTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedModels = modelinfoclient;
		modelinfoclient = &m_Models;
		m_Models.m_nSpriteFrames = 10;
		m_Globals->m_flFrameTime = 0.1f;
		m_Plasma.m_nFlags = C_Plasma::PLASMA_ACTIVE;
		m_Plasma.m_nPlasmaModelIndex = 3;
		m_Plasma.m_nPlasmaModelIndex2 = 3;
		m_Plasma.m_nGlowModelIndex = 3;
		m_Plasma.SetLocalPosition(Vector(10, 20, 30));
		m_Plasma.StartFlames();
	}
	void TearDown() override
	{
		for (C_PlasmaSprite &flame : m_Plasma.m_Flames)
			flame.LeaveLeafSystem();
		m_Plasma.m_Glow.LeaveLeafSystem();
		modelinfoclient = m_pSavedModels;
	}
	void Receive(ReceiveVarProxyFn proxy, float value, float &field)
	{
		ReceiveProxyData data{};
		data.m_Value.m_Float = value;
		proxy(&data, &m_Plasma, &field);
	}
	void Frame()
	{
		m_Globals->m_flCurTime += m_Globals->m_flFrameTime;
		m_Plasma.UpdateFrameEffects();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	CFakeModelInfoClient m_Models;
	IModelInfoClient *m_pSavedModels = nullptr;
	C_Plasma m_Plasma;
};
} // namespace

TEST(PlasmaTable, ReceivesTheScalesFlagsAndSprites)
{
	ReceivePropTable *table = C_Plasma::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_Plasma");
	const char *names[] = {"baseclass", "m_flStartScale", "m_flScale", "m_flScaleTime", "m_nFlags",
		"m_nPlasmaModelIndex", "m_nPlasmaModelIndex2", "m_nGlowModelIndex"};
	ASSERT_EQ(table->GetNumProps(), 8);
	for (int i = 0; i < 8; ++i)
		EXPECT_STREQ(table->GetProp(i)->GetName(), names[i]);
	C_Plasma plasma;
	EXPECT_STREQ(plasma.GetNetworkClass()->GetName(), "CPlasma");
	EXPECT_STREQ(plasma.m_Flames[0].GetDeclaredClassName(), "C_PlasmaSprite");
}

// -1 jumps at the next frame; a time eases linearly; a time of 0 is reached
// at once, never divided by.
TEST_F(PlasmaTest, TheScaleEasesOverTheReceivedTimeAndMinusOneJumps)
{
	Receive(C_Plasma::ReceiveScaleProxy, 2.0f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, -1.0f, m_Plasma.m_flScaleTime);
	Frame();
	EXPECT_EQ(m_Plasma.m_flCurrentScale, 2.0f);
	EXPECT_EQ(m_Plasma.m_flStartScale, 2.0f);

	Receive(C_Plasma::ReceiveScaleProxy, 4.0f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, 1.0f, m_Plasma.m_flScaleTime);
	Frame();
	Frame();
	EXPECT_NEAR(m_Plasma.m_flCurrentScale, 2.4f, 1e-4f);
	for (int i = 0; i < 10; ++i)
		Frame();
	EXPECT_EQ(m_Plasma.m_flCurrentScale, 4.0f);

	Receive(C_Plasma::ReceiveScaleProxy, 1.0f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, 0.0f, m_Plasma.m_flScaleTime);
	m_Plasma.UpdateFrameEffects();
	EXPECT_EQ(m_Plasma.m_flCurrentScale, 1.0f);
}

// Shares 1, 5/6 ... 1/6; flame 0 on the axis, the others pushed out by
// 40 x their scale (flame 5 the nearest); every flame rises by 64 x its
// growth; the glow by 32 x the plasma's.
TEST_F(PlasmaTest, FlamesTakeTheirSharesSpreadOutAndRiseAsTheyGrow)
{
	Receive(C_Plasma::ReceiveScaleProxy, 1.5f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, -1.0f, m_Plasma.m_flScaleTime);
	Frame();
	for (int i = 0; i < C_Plasma::NUM_CHILD_FLAMES; ++i)
	{
		const C_PlasmaSprite &flame = m_Plasma.m_Flames[i];
		const float share = 1.0f - static_cast<float>(i) / 6.0f;
		EXPECT_FLOAT_EQ(flame.m_flSpriteScale, 1.5f * share) << i;
		const Vector position = const_cast<C_PlasmaSprite &>(flame).GetLocalPosition();
		const float out = std::hypot(position.x - 10.0f, position.y - 20.0f);
		EXPECT_NEAR(out, i == 0 ? 0.0f : 40.0f * 1.5f * share, 1e-3f) << i;
		EXPECT_NEAR(position.z, 30.0f + 64.0f * 1.5f * share, 1e-3f) << i;
		EXPECT_LT(flame.m_flFrame, 10.0f);
		EXPECT_EQ(flame.m_nRenderMode, 7);
	}
	EXPECT_EQ(m_Plasma.m_Glow.m_nRenderMode, 5);
	EXPECT_NEAR(m_Plasma.m_Glow.GetLocalPosition().z, 30.0f + 32.0f * 1.5f, 1e-3f);
	EXPECT_NEAR(m_Plasma.m_Glow.m_flSpriteScale, 2.25f + C_Plasma::GlowFlicker(m_Globals->m_flCurTime), 1e-5f);
}

// At scale 0 the flames stay at 0.000001 and the glow at the flicker, never
// below 0.0000001.
TEST_F(PlasmaTest, AtScaleZeroSpritesKeepTheirLeastScales)
{
	for (int i = 0; i < 20; ++i)
	{
		Frame();
		for (const C_PlasmaSprite &flame : m_Plasma.m_Flames)
			EXPECT_EQ(flame.m_flSpriteScale, 0.000001f);
		const float flicker = C_Plasma::GlowFlicker(m_Globals->m_flCurTime);
		EXPECT_EQ(m_Plasma.m_Glow.m_flSpriteScale, flicker < 0.0000001f ? 0.0000001f : flicker);
	}
}

// With flag 0x1 clear nothing moves, scales or animates.
TEST_F(PlasmaTest, WhileOffNothingChanges)
{
	Receive(C_Plasma::ReceiveScaleProxy, 3.0f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, -1.0f, m_Plasma.m_flScaleTime);
	m_Plasma.m_nFlags = 0;
	const float frame = m_Plasma.m_Flames[2].m_flFrame;
	const Vector position = m_Plasma.m_Flames[2].GetLocalPosition();
	Frame();
	EXPECT_EQ(m_Plasma.m_flCurrentScale, 0.0f);
	EXPECT_EQ(m_Plasma.m_Flames[2].m_flFrame, frame);
	EXPECT_EQ(m_Plasma.m_Flames[2].GetLocalPosition(), position);
}

// Decals: none at 0.1 or below; above, one every 0.05 s of frame time onto
// the world at the plasma, once the decal emitter knows "PlasmaGlowFade"
// and the world exists.
TEST_F(PlasmaTest, DecalsArePacedOnlyAboveAScaleOfATenth)
{
	CDecalCounter decals;
	CPlasmaDecals groups;
	IVEfx *savedEffects = effects;
	IDecalEmitterSystem *savedGroups = g_pDecalEmitterSystem;
	effects = &decals;
	g_pDecalEmitterSystem = &groups;
	CreateClientWorldEntity();

	Receive(C_Plasma::ReceiveScaleProxy, 0.1f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, -1.0f, m_Plasma.m_flScaleTime);
	Frame();
	EXPECT_TRUE(decals.m_Positions.empty()) << "none at 0.1";
	Receive(C_Plasma::ReceiveScaleProxy, 0.2f, m_Plasma.m_flScale);
	Receive(C_Plasma::ReceiveScaleTimeProxy, 5.0f, m_Plasma.m_flScaleTime);
	Receive(C_Plasma::ReceiveScaleTimeProxy, -1.0f, m_Plasma.m_flScaleTime);
	m_Globals->m_flFrameTime = 0.12f;
	Frame();
	// 0.12 s: decals at 0, 0.05 and 0.1; 0.03 s to the next.
	ASSERT_EQ(decals.m_Positions.size(), 3u);
	EXPECT_EQ(decals.m_Positions[0], Vector(10, 20, 30));
	EXPECT_NEAR(m_Plasma.m_flDecalTimer, 0.03f, 1e-5f);
	m_Globals->m_flFrameTime = 0.02f;
	Frame();
	EXPECT_EQ(decals.m_Positions.size(), 3u);
	Frame();
	EXPECT_EQ(decals.m_Positions.size(), 4u);

	DestroyClientWorldEntity();
	g_pDecalEmitterSystem = savedGroups;
	effects = savedEffects;
}
