// Shattering panes: the shard grid's size (a 16 x 16 pane of 3-unit shards
// makes 25; counts from the network are held before they become integers),
// the force each shard gets, the material pair of the surface and the light
// on the shard colours.
#include "client/effects/teshatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/simple3demitter.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/tempentssystem.h"
#include "fakeengineclient.h"
#include "particletest.h"
#include "tetestsupport.h"
#include "vstdlib/random.h"

namespace
{
// Every draw at the middle of its range: each shard takes the force (a draw
// of 1 of 0..3) and the second material (0 of 0..1).
class CMidpointRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float lo, float hi) override { return (lo + hi) * 0.5f; }
	int RandomInt(int lo, int hi) override { return (lo + hi) / 2; }
	float RandomFloatExp(float lo, float hi, float) override { return (lo + hi) * 0.5f; }
};

class TempEntityShatterTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedRandom = random_stream;
		m_pSavedEngine = engine;
		random_stream = &m_Random;
		engine = &m_Engine;
		for (const char *name : {"effects/fleck_glass1", "effects/fleck_glass2", "effects/fleck_tile1",
				 "effects/fleck_tile2"})
			m_Particles.m_Materials.Add(name, 16, 16);
	}
	void TearDown() override
	{
		random_stream = m_pSavedRandom;
		engine = m_pSavedEngine;
	}

	// The shards of the one emitter the shattering left.
	std::vector<Simple3DParticle *> Shards()
	{
		std::vector<Simple3DParticle *> shards;
		if (ParticleMgr()->EffectCount() != 1)
			return shards;
		CParticleEffectBinding *binding = ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()];
		std::vector<ParticleHeader *> all(4096);
		const int count = binding->CollectParticles(static_cast<int>(all.size()), all.data());
		for (int i = 0; i < count; ++i)
			shards.push_back(static_cast<Simple3DParticle *>(all[static_cast<size_t>(i)]));
		return shards;
	}

	void Shatter(float width, float height, float shardSize, int surfaceType = 0)
	{
		COnePlayerFilter filter;
		const Vector origin(0, 0, 0), force(0, 1000, 0), forcePos(1.5f, 0, 1.5f);
		const QAngle angles(0, 0, 0);
		g_TempEntsSystem.ShatterSurface(filter, 0.0f, &origin, &angles, &force, &forcePos, width, height, shardSize,
			surfaceType, 200, 100, 50, 10, 20, 30);
	}

	CParticleTestScope m_Particles;
	CMidpointRandom m_Random;
	CFakeEngineClient m_Engine;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
};
} // namespace

TEST_F(TempEntityShatterTest, TheRecordAndTableFollowTheServer)
{
	CClientClassRecord *record = g_TEShatterSurface.GetNetworkClass();
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->GetName(), "CTEShatterSurface");
	EXPECT_EQ(ReceivedPropNames(record),
		(std::vector<std::string>{"m_vecOrigin", "m_vecAngles", "m_vecForce", "m_vecForcePos", "m_flWidth",
			"m_flHeight", "m_flShardSize", "m_nSurfaceType", "m_uchFrontColor[0]", "m_uchFrontColor[1]",
			"m_uchFrontColor[2]", "m_uchBackColor[0]", "m_uchBackColor[1]", "m_uchBackColor[2]"}));
}

// Counts from the network: side / shard size truncated; a shard size of 0,
// a negative or not-a-number one, or a negative side, makes none; a huge
// count is held to 256 before it becomes an integer.
TEST_F(TempEntityShatterTest, ShardCountsAreHeldBeforeTheyBecomeIntegers)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case
	{
		float side, shardSize;
		int count;
	};
	for (const Case &c : {Case{16, 3, 5}, Case{16, 20, 0}, Case{16, 0, 0}, Case{16, -3, 0}, Case{-16, 3, 0},
			 Case{16, nan, 0}, Case{nan, 3, 0}, Case{1e30f, 1e-30f, 256}, Case{inf, 3, 256}, Case{16, inf, 0}})
		EXPECT_EQ(ShatterShardCount(c.side, c.shardSize), c.count) << c.side << " / " << c.shardSize;
}

// A 16 x 16 pane of shard size 3 makes 25 shards, the first exactly at the
// force's point with the whole force (before a jitter of 25 at most), the
// others force x 40 / distance²; with shard size 20 or 0 none.
TEST_F(TempEntityShatterTest, APaneBreaksIntoAGridOfShards)
{
	Shatter(16, 16, 3);
	const std::vector<Simple3DParticle *> shards = Shards();
	ASSERT_EQ(shards.size(), 25u);
	bool sawWhole = false;
	for (const Simple3DParticle *shard : shards)
	{
		const Vector offset = shard->m_Pos - Vector(1.5f, 0, 1.5f);
		const float distanceSquared = DotProduct(offset, offset);
		const float expected = distanceSquared > 0.0f ? 1000.0f * 40.0f / distanceSquared : 1000.0f;
		EXPECT_NEAR(shard->m_vecVelocity.y, expected, 25.01f);
		sawWhole = sawWhole || distanceSquared == 0.0f;
		EXPECT_EQ(shard->m_uchSize, 3);
		EXPECT_FLOAT_EQ(shard->m_flTimeLeft, 3.5f);
	}
	EXPECT_TRUE(sawWhole);
	ParticleMgr()->DetachAllEffects();

	for (const float size : {20.0f, 0.0f})
	{
		Shatter(16, 16, size);
		EXPECT_TRUE(Shards().empty()) << size;
	}
}

// A tile surface (type 2) takes only the tile materials; full white light
// keeps the received colours, darkness leaves 30 % of them.
TEST_F(TempEntityShatterTest, MaterialsAndLight)
{
	const ParticleMaterialHandle tile2 = ParticleMgr()->FindMaterial("effects/fleck_tile2");
	const ParticleMaterialHandle glass2 = ParticleMgr()->FindMaterial("effects/fleck_glass2");
	m_Engine.m_Light.Init(1, 1, 1);
	Shatter(6, 6, 3, 2);
	std::vector<Simple3DParticle *> shards = Shards();
	ASSERT_EQ(shards.size(), 4u);
	for (const Simple3DParticle *shard : shards)
	{
		EXPECT_EQ(shard->m_pSubTexture, tile2);
		EXPECT_EQ(shard->m_uchFrontColor[0], 200);
		EXPECT_EQ(shard->m_uchBackColor[2], 30);
	}
	ParticleMgr()->DetachAllEffects();

	m_Engine.m_Light.Init(0, 0, 0);
	Shatter(6, 6, 3, 0);
	shards = Shards();
	ASSERT_EQ(shards.size(), 4u);
	for (const Simple3DParticle *shard : shards)
	{
		EXPECT_EQ(shard->m_pSubTexture, glass2);
		EXPECT_EQ(shard->m_uchFrontColor[0], 60);
		EXPECT_EQ(shard->m_uchFrontColor[1], 30);
		EXPECT_EQ(shard->m_uchBackColor[2], 9);
	}
}

// With the client's particles nearly used up the pane breaks into as many
// shards as there is room for, and every place of the grid is still worked
// out (its material and force drawn, its speed counted), so the shards
// after a refused one are tried too.
TEST_F(TempEntityShatterTest, AFullManagerSkipsRefusedShardsAndGoesOnWithTheGrid)
{
	class CCountingRandom final : public IUniformRandomStream
	{
	public:
		void SetSeed(int) override {}
		float RandomFloat(float lo, float hi) override { return (lo + hi) * 0.5f; }
		int RandomInt(int lo, int hi) override
		{
			++m_nInts;
			return (lo + hi) / 2;
		}
		float RandomFloatExp(float lo, float hi, float) override { return (lo + hi) * 0.5f; }
		int m_nInts = 0;
	} counting;
	random_stream = &counting;
	auto *filler = new CSimpleEmitter("filler");
	filler->SetAutoDelete(false);
	while (ParticleMgr()->GetLiveParticleCount() < kMaxParticles - 3)
		ASSERT_NE(filler->AddParticleAt(sizeof(SimpleEmitterParticle), nullptr, Vector(0, 0, 0)), nullptr);
	const int before = ParticleMgr()->EffectCount();
	Shatter(16, 16, 3);
	ASSERT_EQ(ParticleMgr()->EffectCount(), before + 1);
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), kMaxParticles);
	EXPECT_EQ(counting.m_nInts, 25 * 2) << "a material and a force draw for each of the 5 x 5 places";
	delete filler;
	ParticleMgr()->DetachAllEffects();
	random_stream = &m_Random;
}
