// The simple emitter's kinds, the particle singletons, the timed ramp and the
// particle quad writers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/particlesingletons.h"
#include "client/effects/timedramp.h"
#include "client/world/meshbuilder.h"
#include "particletest.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
// The last argument is the start size: the factor 10 in the attractor's size check further down
// comes from it.
SimpleEmitterParticle *AddParticle(CSimpleEmitter *emitter, float dieTime)
{
	return emitter->AddDefaultParticle(nullptr, Vector(0, 0, 0), dieTime, 10);
}

// The singletons for the scope (a level loaded), released after.
struct SingletonScope
{
	SingletonScope() { CreateParticleSingletons(); }
	~SingletonScope() { ReleaseParticleSingletons(); }
};
} // namespace

// Drag takes 12 x 0.5 = 6 off the speed in the half-second step. Nothing holds the result at zero,
// so 3 becomes -3 and the particle turns round.
TEST(EmitterKindsTest, EmbersSlowByTwelveASecondPastZeroAndDarkenWithAge)
{
	CParticleTestScope scope;
	EffectRefPtr<CEmberEffect> ember = CEmberEffect::Create("ember");
	SimpleEmitterParticle *p = AddParticle(ember.Get(), 2.0f);
	const struct
	{
		float speed, after;
	} cases[] = {{10, 4}, {3, -3}};
	for (const auto &c : cases)
	{
		p->m_vecVelocity.Init(c.speed, 0, 0);
		ember->StepVelocity(p, 0.5f);
		// Length() drops the sign, so the size is compared here and the direction by the sign of x
		// in the next check.
		EXPECT_NEAR(p->m_vecVelocity.Length(), std::fabs(c.after), 1e-4f);
		EXPECT_EQ(p->m_vecVelocity.x > 0, c.after > 0) << "a negative speed runs backwards";
	}
	// Full red at 1.5 s of a 2 s life leaves 1 - 1.5 / 2 = 0.25 of the colour.
	p->m_uchColor[0] = 255;
	p->m_flLifetime = 1.5f;
	EXPECT_FLOAT_EQ(ember->ParticleColour(p).x, 0.25f);
}

TEST(EmitterKindsTest, FireSmokeAndAttractorsSwellAlongAHalfSine)
{
	CParticleTestScope scope;
	EffectRefPtr<CFireSmokeEffect> smoke = CFireSmokeEffect::Create("smoke");
	EffectRefPtr<CParticleAttractor> attractor = CParticleAttractor::Create(Vector(0, 0, 100), "attractor");
	ASSERT_EQ(attractor->GetReferenceCount(), 1) << "the holder's reference";
	SimpleEmitterParticle *p = AddParticle(smoke.Get(), 2.0f);
	// Full start alpha makes the smoke's peak exactly 1, so one table serves both emitters. The
	// smoke's particle is handed to the attractor too.
	p->m_uchStartAlpha = 255;
	const struct
	{
		// The curve is sin(pi x lifetime / die time): with die time 2 it is 0 at birth, 1 at 1 s
		// and 0 again at 2 s. The checks allow a small error because the sine of a float pi is not
		// exactly 0.
		float lifetime, alpha;
	} cases[] = {{0, 0}, {1, 1}, {2, 0}};
	for (const auto &c : cases)
	{
		p->m_flLifetime = c.lifetime;
		EXPECT_NEAR(smoke->ParticleAlpha(p), c.alpha, 1e-6f);
		EXPECT_NEAR(attractor->ParticleAlpha(p), c.alpha, 1e-6f);
		EXPECT_NEAR(attractor->ParticleSize(p), c.alpha * 10, 1e-5f);
	}
	p->m_vecVelocity.Init(5, 0, 0);
	p->m_iFlags = SIMPLE_PARTICLE_FLAG_WINDBLOWN;
	smoke->StepVelocity(p, 1.0f);
	EXPECT_EQ(p->m_vecVelocity, Vector(5, 0, 0)) << "smoke never changes its velocity";
}

// The particle sits at the origin and the attractor 100 units up, so the whole pull shows in z.
// The old velocity along x survives only as its direction, with length 1 whatever the speed was.
// In a 0.1 s step speed 10 gives a pull of 12, while speed 1000 is held at 1024.
TEST(EmitterKindsTest, AnAttractorPullsWithAtMost1024)
{
	CParticleTestScope scope;
	EffectRefPtr<CParticleAttractor> attractor = CParticleAttractor::Create(Vector(0, 0, 100), "attractor");
	SimpleEmitterParticle *p = AddParticle(attractor.Get(), 2.0f);
	const struct
	{
		float speed, pulled;
	} cases[] = {{1000, 1024}, {10, 12}};
	for (const auto &c : cases)
	{
		// StepVelocity writes its result back into the particle, so each case has to set the
		// velocity afresh.
		p->m_vecVelocity.Init(c.speed, 0, 0);
		attractor->StepVelocity(p, 0.1f);
		EXPECT_NEAR(p->m_vecVelocity.x, 1.0f, 1e-5f) << "the old direction as a unit vector";
		EXPECT_NEAR(p->m_vecVelocity.z, c.pulled, 1e-3f);
	}
}

TEST(EmitterKindsTest, ALocalSpaceEmitterWithoutItsEntityKeepsItsTransform)
{
	CParticleTestScope scope;
	// A default handle refers to no entity, so there is no attachment to take a transform from.
	// The binding then has to stay identity and without the local-to-modelview flag, and the
	// particle position is used as it stands.
	EffectRefPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("local", CBaseHandle(), 1);
	ASSERT_TRUE(emitter);
	EXPECT_STREQ(emitter->GetClassLabel(), "CLocalSpaceEmitter");
	EXPECT_FALSE(emitter->GetBinding().HasFlags(BINDING_LOCAL_TO_MODELVIEW));
	EXPECT_TRUE(emitter->GetBinding().IsLocalTransformIdentity());
	SimpleEmitterParticle *p = AddParticle(emitter.Get(), 1.0f);
	p->m_Pos.Init(0, 0, -100);
	emitter->GetBinding().DrawModel(1);
	// One particle makes one quad, hence four vertices.
	EXPECT_EQ(scope.m_Materials.m_Mesh.m_Drawn.size(), 4u) << "still drawn";
}

TEST(ParticleSingletonsTest, TheEightSingletonsLiveFromLevelLoadToUnload)
{
	CParticleTestScope scope;
	SimpleEmitterParticle particle{};
	particle.m_Pos.Init(1, 2, 3);
	// These values differ from the defaults of 3.0 s and size 10, so finding them in the added
	// particle proves that the template was copied over the defaults.
	particle.m_flDieTime = 7.0f;
	particle.m_uchStartSize = 3;
	particle.m_uchEndSize = 4;
	EXPECT_EQ(SingletonAddSimple(particle, nullptr, 1), nullptr) << "before the first level";
	{
		// The inner block releases the singletons before the last checks, while the particle
		// manager of the outer scope is still alive.
		SingletonScope singletons;
		// The capture has to be in place before DumpEffects prints, or the lines looked for below
		// would be lost.
		CSpewCapture spew;
		ParticleMgr()->DumpEffects();
		// The order is part of the contract: four kinds, each with its plain emitter at the even
		// index and its sky emitter right after it. Index 1 is therefore the simple sky emitter.
		const char *names[] = {"Simple Particle Singleton", "Simple Particle Singleton [sky]",
			"Ember Particle Singleton", "Ember Particle Singleton [sky]", "Fire Smoke Particle Singleton",
			"Fire Smoke Particle Singleton [sky]", "Fire Particle Singleton", "Fire Particle Singleton [sky]"};
		for (int i = 0; i < PARTICLE_SINGLETON_COUNT; ++i)
		{
			CSimpleEmitter *singleton = GetParticleSingleton(i);
			ASSERT_NE(singleton, nullptr);
			EXPECT_STREQ(singleton->GetDebugName(), names[i]);
			EXPECT_FALSE(singleton->GetBinding().WantsToBeDrawn());
			EXPECT_TRUE(spew.Contains(std::string("AutoBBox: off \"") + names[i] + "\" \n")) << names[i];
		}
		SimpleEmitterParticle *added = SingletonAddSimple(particle, nullptr, 1);
		ASSERT_NE(added, nullptr);
		EXPECT_EQ(GetParticleSingleton(1)->GetBinding().GetParticleCount(), 1) << "the sky set";
		EXPECT_FLOAT_EQ(added->m_flDieTime, 7.0f) << "the template wins over 3.0 and 10";
		EXPECT_EQ(added->m_uchStartSize, 3);
		EXPECT_EQ(added->m_Pos, Vector(1, 2, 3));
		EXPECT_NE(SingletonAddEmber(particle, nullptr, 0), nullptr);
		EXPECT_NE(SingletonAddFireSmoke(particle, nullptr, 0), nullptr);
		EXPECT_NE(SingletonAddFire(particle, nullptr, 0), nullptr);
	}
	// Release clears the pointers at once, but an emitter that still holds particles stays with
	// the manager. Four of the eight were given one particle each with die time 7, so a 0.01 s
	// step removes the four empty ones and leaves 4.
	EXPECT_EQ(GetParticleSingleton(0), nullptr);
	ParticleMgr()->SimulateEffects(0.01f);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 4) << "singletons with particles go with their last particle";
}

TEST(ParticleSingletonsTest, InitSingletonOfNullIsFatal)
{
	EXPECT_FATAL_ERROR(InitSingleton(nullptr), "InitSingleton: pEmitter is NULL");
}

TEST(TimedRampTest, RampsHoldAndRedirect)
{
	// Start takes its start time from this clock, so the ramps below begin at t = 100.
	CScopedTestGlobals globals(gpGlobals, 100.0f);
	TimedRamp ramp;
	ramp.Clear();
	EXPECT_EQ(ramp.ValueAt(-5), 0.0f);
	EXPECT_EQ(ramp.ValueAt(5), 0.0f);

	ramp.Start(0, 10, 2, TimedRamp::CURVE_LINEAR);
	const struct
	{
		// From 0 to 10 over 2 s: at 101 half the time is gone, giving 5. Before the start the
		// start value holds, after the end the end value.
		float time, value;
	} linear[] = {{99, 0}, {100, 0}, {101, 5}, {102, 10}, {150, 10}};
	for (const auto &c : linear)
		EXPECT_FLOAT_EQ(ramp.ValueAt(c.time), c.value) << c.time;

	ramp.Start(0, 10, 2, TimedRamp::CURVE_SMOOTHSTEP);
	EXPECT_FLOAT_EQ(ramp.ValueAt(101), 5.0f);
	// Smoothstep is 3t² - 2t³: at a quarter of the way 0.1875 - 0.03125 = 0.15625, times 10. The
	// halfway value is the same as on the linear curve, so this is the check that tells the two
	// apart.
	EXPECT_FLOAT_EQ(ramp.ValueAt(100.5f), 1.5625f);

	// With no duration there is nothing to interpolate: the curve asked for is replaced by the
	// linear one and the end value holds at every time, even before the start.
	ramp.Start(3, 7, 0, TimedRamp::CURVE_SMOOTHSTEP);
	EXPECT_EQ(ramp.m_nCurve, TimedRamp::CURVE_LINEAR);
	EXPECT_EQ(ramp.ValueAt(100), 7.0f);
	EXPECT_EQ(ramp.ValueAt(99), 7.0f);

	// Curve number 2 yields -1, a value outside the ramp's 3 to 7, even though the duration is
	// still zero.
	ramp.SetCurve(2);
	EXPECT_EQ(ramp.ValueAt(100), -1.0f);

	ramp.Start(0, 10, 2, TimedRamp::CURVE_LINEAR);
	globals->m_flCurTime = 101.0f;
	// The clock has to move first: the new ramp starts from the value at 101, which is 5, and
	// reaches 0 one second later. Halfway, at 101.5, it is at 2.5.
	ramp.RampFromCurrent(0, 1, TimedRamp::CURVE_LINEAR);
	EXPECT_FLOAT_EQ(ramp.m_flStartValue, 5.0f);
	EXPECT_FLOAT_EQ(ramp.m_flEndValue, 0.0f);
	EXPECT_FLOAT_EQ(ramp.ValueAt(101.5f), 2.5f);
}

TEST(ParticleQuadTest, QuadsBelowTheirAlphaThresholdWriteNothing)
{
	CParticleTestMesh mesh;
	MeshBuilder builder;
	ParticleDrawContext context;
	context.m_pMeshBuilder = &builder;
	const struct
	{
		bool rotated;
		float alpha;
		// Each writer has its own threshold, 0.001 for the rotated quad and 0.5 for the flat one,
		// and an alpha equal to it is still drawn.
		int vertices;
	} cases[] = {{true, 0.0009f, 0}, {true, 0.001f, 4}, {false, 0.4f, 0}, {false, 0.5f, 4}};
	for (const auto &c : cases)
	{
		builder.BeginMesh(&mesh, MATERIAL_QUADS, 1);
		if (c.rotated)
			DrawRotatedParticleQuad(&context, Vector(0, 0, -10), Vector(1, 1, 1), c.alpha, 2, 0);
		else
			DrawFlatParticleQuad(&context, Vector(0, 0, -10), Vector(255, 255, 255), c.alpha, 2);
		EXPECT_EQ(builder.VertexCount(), c.vertices) << c.rotated << " " << c.alpha;
		builder.FinishMesh(false);
	}
	// Without a builder the call must return quietly. Alpha 1 is above the threshold, so it cannot
	// be the alpha that stops it.
	context.m_pMeshBuilder = nullptr;
	DrawRotatedParticleQuad(&context, Vector(0, 0, 0), Vector(1, 1, 1), 1, 1, 0);
}

TEST(ParticleQuadTest, ARotatedQuadTurnsItsCornersAndPacksItsColour)
{
	CParticleTestMesh mesh;
	MeshBuilder builder;
	ParticleMaterialEntry entry;
	entry.m_flUMin = 0.1f;
	entry.m_flVMin = 0.2f;
	entry.m_flUMax = 0.3f;
	entry.m_flVMax = 0.4f;
	ParticleDrawContext context;
	context.m_pMeshBuilder = &builder;
	context.m_pSubTexture = &entry;
	builder.BeginMesh(&mesh, MATERIAL_QUADS, 1);
	// A quarter turn: s = 1, c = 0; corners at r(1, -1), r(-1, -1), r(-1, 1), r(1, 1).
	DrawRotatedParticleQuad(&context, Vector(10, 20, -5), Vector(0.5f, 1.0f, 0.0f), 1.0f, 2, 3.14159265f / 2);
	builder.FinishMesh(true);
	ASSERT_EQ(mesh.m_Drawn.size(), 4u);
	// Centre (10, 20) and radius 2: the first corner is (10 + 2, 20 - 2) = (12, 18), and the
	// others follow in the order given above.
	const float corners[4][2] = {{12, 18}, {8, 18}, {8, 22}, {12, 22}};
	// Texture coordinates keep their order whatever the angle, so the picture turns with the
	// corners.
	const float uv[4][2] = {{0.1f, 0.4f}, {0.1f, 0.2f}, {0.3f, 0.2f}, {0.3f, 0.4f}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_NEAR(mesh.m_Drawn[i].m_Pos[0], corners[i][0], 1e-5f) << i;
		EXPECT_NEAR(mesh.m_Drawn[i].m_Pos[1], corners[i][1], 1e-5f) << i;
		EXPECT_EQ(mesh.m_Drawn[i].m_Pos[2], -5.0f);
		EXPECT_EQ(mesh.m_Drawn[i].m_TexCoord[0], uv[i][0]);
		EXPECT_EQ(mesh.m_Drawn[i].m_TexCoord[1], uv[i][1]);
	}
	// Blue, green, red, alpha in memory: 0, 254.9 -> 255, 127.45 -> 127, 255.
	EXPECT_EQ(mesh.m_Drawn[0].m_Color[0], 0);
	EXPECT_EQ(mesh.m_Drawn[0].m_Color[1], 255);
	EXPECT_EQ(mesh.m_Drawn[0].m_Color[2], 127);
	EXPECT_EQ(mesh.m_Drawn[0].m_Color[3], 255);
}

// A difference of exactly 0.5 is within a tolerance of 0.5, while 0.75 is not. These numbers are
// exact in binary, so rounding cannot decide the edge case.
TEST(ParticleQuadTest, VectorsWithinToleranceCountsTheToleranceItself)
{
	const struct
	{
		Vector a, b;
		float tolerance;
		bool within;
	} cases[] = {{Vector(1, 2, 3), Vector(1, 2, 3), 0, true}, {Vector(1, 2, 3), Vector(1, 2.5f, 3), 0.5f, true},
		{Vector(1, 2, 3), Vector(1, 2, 3.75f), 0.5f, false}};
	for (const auto &c : cases)
		EXPECT_EQ(VectorsWithinTolerance(c.a, c.b, c.tolerance), c.within);
	CTraceFilterWorldOnly filter;
	EXPECT_FALSE(filter.AcceptsEntity(nullptr, 0));
	EXPECT_EQ(filter.TraceKind(), TRACE_KIND_WORLD_ONLY);
}
