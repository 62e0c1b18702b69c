// Bullet tracers: nothing below 256 units, a travelling line that dies as
// its tail reaches the end, the local player's short static line, and the
// "Tracer" effect's choice between them, its start and its speed.
#include "client/effects/tracereffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectslist.h"
#include "client/player/baseplayer.h"
#include "client/animation/baseanimating.h"
#include "engine/iengineclient.h"
#include "fakeengineclient.h"
#include "client/view/viewrender.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
// The client's effect list is the test's own; the engine's random stream is
// absent, so every random draw answers its low bound.
class TracerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Particles.m_Materials;
		m_Particles.m_Materials.Add("effects/spark", 8, 8);
		m_pSavedRandom = random_stream;
		random_stream = nullptr;
		m_SavedView = PrimaryViewOrigin();
		m_SavedAngles = PrimaryViewAngles();
		SetPrimaryView(Vector(0, 0, 500), QAngle(0, 0, 0));
	}
	void TearDown() override
	{
		if (m_pPlayer)
		{
			C_BaseEntity::SetLocalPlayerEntity(nullptr);
			m_pPlayer->ReleaseObject();
		}
		SetPrimaryView(m_SavedView, m_SavedAngles);
		random_stream = m_pSavedRandom;
		g_pActiveMaterialSystem = m_pSavedMaterials;
	}
	std::vector<CParticleTestMesh::Vertex> &Drawn() { return m_Particles.m_Materials.m_Mesh.m_Drawn; }
	// The midpoint of two drawn vertices.
	Vector Middle(int a, int b)
	{
		const auto &va = Drawn()[a].m_Pos;
		const auto &vb = Drawn()[b].m_Pos;
		return Vector((va[0] + vb[0]) * 0.5f, (va[1] + vb[1]) * 0.5f, (va[2] + vb[2]) * 0.5f);
	}
	C_BasePlayer *MakeLocalPlayer()
	{
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		return m_pPlayer;
	}

	CParticleTestScope m_Particles;
	CScopedEffectsList m_Effects;
	CEffectsList &m_List = m_Effects.m_List;
	C_BasePlayer *m_pPlayer = nullptr;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	Vector m_SavedView;
	QAngle m_SavedAngles;
};

void ExpectNear(const Vector &got, const Vector &want)
{
	EXPECT_NEAR(got.x, want.x, 1e-3f);
	EXPECT_NEAR(got.y, want.y, 1e-3f);
	EXPECT_NEAR(got.z, want.z, 1e-3f);
}
} // namespace

TEST_F(TracerTest, AnotherShootersTracerStartsAt256UnitsAndDiesAsItsTailReachesTheEnd)
{
	FX_Tracer(Vector(0, 0, 0), Vector(255.9f, 0, 0), 5000, false);
	EXPECT_EQ(m_List.Count(), 0);
	FX_Tracer(Vector(0, 0, 0), Vector(256, 0, 0), 5000, false);
	ASSERT_EQ(m_List.Count(), 1);
	// Length 64: (64 + 256) / 5000 = 0.064 s of life.
	m_List.DrawEffects(0.06);
	EXPECT_EQ(m_List.Count(), 1);
	m_List.DrawEffects(0.005);
	EXPECT_EQ(m_List.Count(), 0);
}

TEST_F(TracerTest, TheLocalPlayersTracerIsAShortStaticLineAlongTheShot)
{
	FX_PlayerTracer(Vector(0, 0, 0), Vector(255.9f, 0, 0));
	EXPECT_EQ(m_List.Count(), 0);
	FX_PlayerTracer(Vector(0, 0, 0), Vector(1000, 0, 0));
	ASSERT_EQ(m_List.Count(), 1);
	m_List.DrawEffects(0.005);
	ASSERT_EQ(Drawn().size(), 4u);
	// 16 units behind the start, a tenth of the way long.
	ExpectNear(Middle(0, 1), Vector(-16, 0, 0));
	ExpectNear(Middle(2, 3), Vector(84, 0, 0));
	EXPECT_EQ(m_List.Count(), 1);
	m_List.DrawEffects(0.005);
	EXPECT_EQ(m_List.Count(), 0);
}

TEST_F(TracerTest, TheTracerEffectNeedsALocalPlayerAndDrawsTheLocalShotAsItsOwn)
{
	CEffectParams data;
	data.m_vStart.Init(0, 0, 0);
	data.m_vOrigin.Init(1000, 0, 0);
	data.m_hEntity = -1;
	DispatchEffect("Tracer", data);
	EXPECT_EQ(m_List.Count(), 0) << "no local player";

	C_BasePlayer *player = MakeLocalPlayer();
	data.m_hEntity = static_cast<int32>(player->GetRefEHandle().ToInt());
	CFakeEngineClient fakeEngine;
	fakeEngine.m_ViewAngles.Init(0, 90, 0);
	IEngineClient *savedEngine = engine;
	engine = &fakeEngine;
	DispatchEffect("Tracer", data);
	engine = savedEngine;
	ASSERT_EQ(m_List.Count(), 1);
	m_List.DrawEffects(0.005);
	ASSERT_EQ(Drawn().size(), 4u);
	// Looking along y the view's right is +x: 4 units along the shot, half a
	// unit down, then 16 units behind.
	const Vector start = Middle(0, 1);
	EXPECT_NEAR(start.x, -12.0f, 1e-2f);
	EXPECT_NEAR(start.y, 0.0f, 1e-3f);
	EXPECT_NEAR(start.z, -0.508f, 1e-3f);
}

// Someone else's tracer lives (64 + distance) / speed: a speed that is not
// positive or not a number is 5000 units a second, a huge one is held.
TEST_F(TracerTest, TheTracerEffectsSpeedComesFromTheScaleWithUnusableValuesReplaced)
{
	MakeLocalPlayer();
	const struct
	{
		float scale;
		double life;
	} cases[] = {
		{0.0f, (64.0 + 936.0) / 5000.0},
		{-3.0f, (64.0 + 936.0) / 5000.0},
		{std::numeric_limits<float>::quiet_NaN(), (64.0 + 936.0) / 5000.0},
		{1000.0f, (64.0 + 936.0) / 1000.0},
		{1e20f, 0.0},
	};
	for (const auto &c : cases)
	{
		CEffectParams data;
		data.m_vStart.Init(0, 0, 0);
		data.m_vOrigin.Init(936, 0, 0);
		data.m_hEntity = -1;
		data.m_flScale = c.scale;
		DispatchEffect("Tracer", data);
		ASSERT_EQ(m_List.Count(), 1) << c.scale;
		if (c.life > 0.0)
		{
			m_List.DrawEffects(c.life - 1e-3);
			EXPECT_EQ(m_List.Count(), 1) << c.scale;
		}
		m_List.DrawEffects(2e-3);
		EXPECT_EQ(m_List.Count(), 0) << c.scale;
		m_List.ClearEffects();
	}
}

TEST_F(TracerTest, TheTracerOriginIsTheAttachmentOnlyWhenAskedAndFound)
{
	C_BaseEntity *gun = new C_BaseEntity;
	gun->InitNetworkedEntity(30, 1);
	gun->SetAbsoluteOrigin(Vector(7, 8, 9));
	C_BaseAnimating *modelless = new C_BaseAnimating;
	modelless->InitNetworkedEntity(31, 1);
	CEffectParams data;
	data.m_vStart.Init(1, 2, 3);
	data.m_hEntity = static_cast<int32>(gun->GetRefEHandle().ToInt());
	data.m_nAttachmentIndex = 3;
	CSpewCapture spew;
	EXPECT_EQ(GetTracerOrigin(data), Vector(1, 2, 3)) << "not asked";
	data.m_fFlags = 2;
	EXPECT_EQ(GetTracerOrigin(data), Vector(7, 8, 9)) << "the attachment";
	EXPECT_EQ(spew.Text(), "");
	data.m_hEntity = static_cast<int32>(modelless->GetRefEHandle().ToInt());
	EXPECT_EQ(GetTracerOrigin(data), Vector(1, 2, 3)) << "no such attachment";
	EXPECT_EQ(spew.DevText(), "GetTracerOrigin: Couldn't find attachment 3 on model \n");
	data.m_hEntity = -1;
	EXPECT_EQ(GetTracerOrigin(data), Vector(1, 2, 3)) << "no entity";
	modelless->ReleaseObject();
	gun->ReleaseObject();
}
