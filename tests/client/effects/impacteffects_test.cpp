// The shared steps of a bullet impact: reading the record (received values
// checked), resolving the hit by decal or trace, and the surface effects by
// material letter.
#include "client/effects/impacteffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/fleckparticles.h"
#include "client/effects/trailparticles.h"
#include "client/physics/clientphysics.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "fakemodelinfoclient.h"
#include "game_shared/util/decalemitter.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "vstdlib/random.h"

namespace
{
// Two surface properties: 0 concrete ('C'), 1 metal ('M').
class CTwoSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 2; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *, float *, float *, float *) const override {}
	int GetGameMaterial(int index) const override { return index == 1 ? 'M' : 'C'; }
};

// Clipping a ray to an entity finds its surface half-way, facing back.
class CHalfwayTrace final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
	}
	void ClipRayToEntity(const CTraceRay &ray, uint32, IHandleEntity *, CTraceResult *trace) override
	{
		++m_nClips;
		EmptyTraceResult(ray, trace);
		trace->m_flFraction = 0.5f;
		trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * 0.5f;
		trace->m_Plane.normal.Init(-1, 0, 0);
	}
	int m_nClips = 0;
};

// Picks the decal index it is given for any name, and keeps the names.
class CFixedDecals final : public IDecalEmitterSystem
{
public:
	int PickDecalIndex(const char *groupName) override
	{
		m_Picked = groupName ? groupName : "";
		return m_nIndex;
	}
	const char *GroupForMaterial(const char *groupName, char) override { return groupName; }
	int m_nIndex = -1;
	std::string m_Picked;
};

// Every draw at the middle of its range: no scatter, no spread.
class CImpactMidpointRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float lo, float hi) override { return (lo + hi) * 0.5f; }
	int RandomInt(int lo, int hi) override { return (lo + hi) / 2; }
	float RandomFloatExp(float lo, float hi, float) override { return (lo + hi) * 0.5f; }
};

class ImpactEffectsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedProps = physprops;
		m_pSavedTrace = enginetrace;
		m_pSavedDecals = g_pDecalEmitterSystem;
		m_pSavedModels = modelinfoclient;
		physprops = &m_Props;
		enginetrace = &m_Trace;
		g_pDecalEmitterSystem = &m_Decals;
		modelinfoclient = &m_Models;
		m_pWall = new C_BaseEntity;
		m_pWall->InitNetworkedEntity(20, 1);
	}
	void TearDown() override
	{
		m_pWall->ReleaseObject();
		physprops = m_pSavedProps;
		enginetrace = m_pSavedTrace;
		g_pDecalEmitterSystem = m_pSavedDecals;
		modelinfoclient = m_pSavedModels;
	}

	CTwoSurfaceProps m_Props;
	CHalfwayTrace m_Trace;
	CFixedDecals m_Decals;
	CFakeModelInfoClient m_Models;
	C_BaseEntity *m_pWall = nullptr;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	IEngineTrace *m_pSavedTrace = nullptr;
	IDecalEmitterSystem *m_pSavedDecals = nullptr;
	IModelInfoClient *m_pSavedModels = nullptr;
};
} // namespace

// A received surface the table does not hold reads as the default surface.
TEST_F(ImpactEffectsTest, ARecordsSurfaceOutsideTheTableReadsAsTheDefault)
{
	const struct
	{
		short received, read;
		int letter;
	} cases[] = {{1, 1, 'M'}, {0, 0, 'C'}, {2, 0, 'C'}, {-1, 0, 'C'}, {32767, 0, 'C'}, {-32768, 0, 'C'}};
	for (const auto &c : cases)
	{
		CEffectParams data;
		data.m_vStart.Init(0, 0, 0);
		data.m_vOrigin.Init(0, 0, 10);
		data.m_nSurfaceProp = c.received;
		data.m_hEntity = -1;
		Vector origin, start, direction;
		short surface = 99;
		int material = 0, damageType = 0, hitbox = 0;
		EXPECT_EQ(ReadImpactRecord(data, origin, start, direction, surface, material, damageType, hitbox), nullptr);
		EXPECT_EQ(surface, c.read) << c.received;
		EXPECT_EQ(material, c.letter) << c.received;
		EXPECT_EQ(direction, Vector(0, 0, 1));
	}
}

// Without a decal the decal system knows nothing is found and the trace
// stays cleared; with one, the decal goes on along the shot and the surface
// is found.
TEST_F(ImpactEffectsTest, ResolvingPlacesTheDecalOrFindsNothing)
{
	m_pWall->SetModelByNumber(1);
	CTraceResult trace;
	const Vector start(0, 0, 0), origin(100, 0, 0);
	EXPECT_FALSE(ResolveImpact(origin, start, 'C', 2, 0, m_pWall, trace, 0, -1));
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_EQ(m_Decals.m_Picked, "Impact.Concrete");
	EXPECT_EQ(m_Trace.m_nClips, 0);

	m_Decals.m_nIndex = 7;
	EXPECT_TRUE(ResolveImpact(origin, start, 'C', 2, 0, m_pWall, trace, 0, -1));
	EXPECT_EQ(m_Trace.m_nClips, 1);
	EXPECT_LT(trace.m_flFraction, 1.0f);
}

// Trace only: the entity is clipped from start to 8 units past the origin;
// a hit box on the world names a static prop, and a number the map has no
// prop for finds nothing.
TEST_F(ImpactEffectsTest, TracingOnlyClipsTheEntityOrItsStaticProp)
{
	CTraceResult trace;
	const Vector start(0, 0, 0), origin(100, 0, 0);
	EXPECT_TRUE(ResolveImpact(origin, start, 'C', 2, 0, m_pWall, trace, IMPACT_NODECAL, -1));
	EXPECT_NEAR(trace.m_vecEnd.x, 54.0f, 1e-4f);

	C_BaseEntity *world = new C_BaseEntity;
	world->InitNetworkedEntity(0, 1);
	for (const int hitbox : {1, 1000, -5, 0x7FFFFFFF})
	{
		EXPECT_FALSE(ResolveImpact(origin, start, 'C', 2, hitbox, world, trace, IMPACT_NODECAL, -1)) << hitbox;
		EXPECT_EQ(trace.m_flFraction, 1.0f) << hitbox;
	}
	world->ReleaseObject();
}

// Sky, undrawn, hint and skip surfaces show nothing; a metal hit sends its
// sparks along the shot reflected off the surface.
TEST_F(ImpactEffectsTest, SurfaceEffectsFollowTheMaterialAndSkipSkies)
{
	CParticleTestScope particles;
	particles.m_Materials.Add("effects/spark", 32, 32);
	CImpactMidpointRandom midpoint;
	IUniformRandomStream *savedRandom = random_stream;
	random_stream = &midpoint;

	CTraceResult trace;
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 0.5f;
	trace.m_Plane.normal.Init(-1, 0, 0);
	for (const int flags : {0x4, 0x80, 0x100, 0x200})
	{
		trace.m_Surface.m_nFlags = static_cast<uint16>(flags);
		PlayImpactSurfaceEffect(Vector(100, 0, 0), trace, Vector(1, 0, 0), 'M', 1, 0);
		EXPECT_EQ(ParticleMgr()->EffectCount(), 0) << flags;
	}

	trace.m_Surface.m_nFlags = 0;
	PlayImpactSurfaceEffect(Vector(100, 0, 0), trace, Vector(1, 0, 0), 'M', 1, 0);
	ASSERT_EQ(ParticleMgr()->EffectCount(), 1);
	CParticleEffectBinding *binding = ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()];
	ParticleHeader *sparks[64] = {};
	const int count = binding->CollectParticles(64, sparks);
	// Scale 1: 2 × 6 sparks at the midpoint of 4..8.
	EXPECT_EQ(count, 12);
	for (int i = 0; i < count; ++i)
	{
		Vector direction = static_cast<TrailEmitterParticle *>(sparks[i])->m_vecVelocity;
		VectorNormalize(direction);
		EXPECT_NEAR(direction.x, -1.0f, 1e-5f);
		EXPECT_NEAR(sparks[i]->m_Pos.x, 99.0f, 1e-5f) << "one unit off the surface";
	}
	random_stream = savedRandom;
}
