// Particle collision against cached planes, the lit smoke emitter and its
// sphere proxy, and the tumbling 3-D emitter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "client/effects/litsmokeemitter.h"
#include "client/effects/particlecollision.h"
#include "client/effects/simple3demitter.h"
#include "client/world/meshbuilder.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialproxy.h"
#include "particletest.h"
#include "tier1/interface.h"
#include "tracedworld.h"
#include "vstdlib/random.h"

namespace
{
// A floor whose top is z = 0.
const char kFloor[] = "box -2048 -2048 -64 2048 2048 0\n";

// A trace that has met nothing: fraction 1 is the whole move, and the braces zero the other
// fields. Tests start from it so that a fraction below 1 can only come from the plane test.
CTraceResult NoHit()
{
	CTraceResult trace{};
	trace.m_flFraction = 1.0f;
	return trace;
}
} // namespace

// The plane is stored as a normal and its distance from the origin along that normal, so a floor
// at z = 0 gives (0, 0, 1) and 0. Repeating a probe must not use up another of the limited plane
// slots.
TEST(ParticleCollisionTest, AProbeDownCachesTheFloorOnce)
{
	CTracedWorld world(kFloor);
	ASSERT_TRUE(world.m_bLoaded);
	CParticleCollision collision;
	collision.ProbeDirection(Vector(0, 0, 100), Vector(0, 0, -1), 400, 800);
	ASSERT_EQ(collision.GetPlaneCount(), 1);
	Vector normal;
	float distance;
	collision.GetPlane(0, normal, distance);
	EXPECT_EQ(normal, Vector(0, 0, 1));
	EXPECT_EQ(distance, 0.0f);
	collision.ProbeDirection(Vector(0, 0, 100), Vector(0, 0, -1), 400, 800);
	EXPECT_EQ(collision.GetPlaneCount(), 1) << "the same plane is not cached twice";
	collision.ProbeDirection(Vector(0, 0, 100), Vector(0, 0, 1), 400, 0);
	EXPECT_EQ(collision.GetPlaneCount(), 1) << "a probe that hits nothing adds nothing";
}

// MoveParticle works on the planes that Setup cached. Over 0.1 s both speeds carry the particle
// from z = 1 through the floor, 4 and 6 units down; the slower one comes to rest and returns
// false, the faster one bounces and returns true.
TEST(ParticleCollisionTest, AFallOntoTheFloorRestsOrBouncesByItsSpeed)
{
	CTracedWorld world(kFloor);
	CParticleCollision collision;
	collision.Setup(Vector(0, 0, 100), nullptr, 0, 400, 400, 0, 0.5f);
	ASSERT_GE(collision.GetPlaneCount(), 1);
	// The rebound varies at random around the damping of 0.5, so the seed keeps runs alike and the
	// test accepts 24 to 36 for a fall at 60.
	RandomSeed(3);
	const struct
	{
		float speed;
		bool bounces;
	} cases[] = {{-40, false}, {-60, true}};
	for (const auto &c : cases)
	{
		Vector position(0, 0, 1), velocity(0, 0, c.speed);
		float roll = 8.0f;
		CTraceResult trace = NoHit();
		EXPECT_EQ(collision.MoveParticle(position, velocity, &roll, 0.1f, &trace), c.bounces) << c.speed;
		if (c.bounces)
		{
			EXPECT_GT(velocity.z, 0.4f * 60) << "about half its speed, upwards";
			EXPECT_LT(velocity.z, 0.6f * 60);
			// A bounce turns the roll round and keeps a quarter of it: 8 becomes -2.
			EXPECT_EQ(roll, -2.0f);
		}
		else
		{
			EXPECT_EQ(velocity, Vector(0, 0, 0));
			EXPECT_EQ(roll, 0.0f);
			Vector rested = position;
			EXPECT_FALSE(collision.MoveParticle(position, velocity, &roll, 0.1f, &trace));
			EXPECT_EQ(position, rested) << "a resting particle never moves again";
		}
		EXPECT_GE(position.z, 0.0f);
	}
}

TEST(ParticleCollisionTest, ParallelMovesTestNoPlaneAndWithoutPlanesParticlesFall)
{
	CBaseSimpleCollision planes;
	planes.AddPlane(Vector(0, 0, 1), 0);
	CTraceResult trace = NoHit();
	// This move stays at z = 10, so it has no component along the normal and there is no crossing
	// to divide out.
	planes.TraceAgainstPlanes(Vector(0, 0, 10), Vector(50, 0, 10), &trace, true);
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	planes.TraceAgainstPlanes(Vector(0, 0, 10), Vector(0, 0, -10), &trace, true);
	// The plane is crossed at 0.5 of the move from z = 10 to -10; the result is 0.01 less, which
	// keeps the particle just in front of it.
	EXPECT_NEAR(trace.m_flFraction, 0.49f, 1e-6f);
	// Ten different planes on top of the first one exceed the table, and those that do not fit are
	// dropped.
	for (int i = 0; i < 10; ++i)
		planes.AddPlane(Vector(1, 0, 0), static_cast<float>(i));
	EXPECT_EQ(planes.GetPlaneCount(), CBaseSimpleCollision::kMaxPlanes);

	CParticleCollision free;
	Vector position(0, 0, 0), velocity(100, 0, 0);
	CTraceResult untouched = NoHit();
	EXPECT_FALSE(free.MoveParticle(position, velocity, nullptr, 0.5f, &untouched));
	// Gravity is added before the position moves: 800 x 0.5 s gives -400, and that new speed over
	// 0.5 s gives z = -200. The old speed would have left z at 0.
	EXPECT_EQ(velocity, Vector(100, 0, -400)) << "gravity 800";
	EXPECT_EQ(position, Vector(50, 0, -200)) << "through anything";
}

TEST(LitSmokeTest, LightingAddsThePointLightAndClampsTheColour)
{
	Vector sum(0, 0, 0);
	SmokeParticleLighting::AddLight(Vector(0, 0, 0), Vector(10, 0, 0), Vector(1, 0.5f, 0), 100, sum);
	EXPECT_EQ(sum, Vector(1, 0.5f, 0)) << "100 / 10^2";
	SmokeParticleLighting::AddLight(Vector(0, 0, 0), Vector(0, 0, 0), Vector(1, 1, 1), 5, sum);
	// At zero distance the strength is limited to 1000 instead of dividing by zero, and it is
	// added to the sum already there: 1 + 1000 and 0.5 + 1000.
	EXPECT_EQ(sum, Vector(1001, 1000.5f, 1000));
	Vector colour(2, 1, 0.5f);
	SmokeParticleLighting::ClampColour(colour);
	// A colour above 1 is divided by its largest part before scaling to 255, which keeps the hue:
	// (2, 1, 0.5) becomes (1, 0.5, 0.25). A dimmer colour is only scaled, never brightened.
	EXPECT_EQ(colour, Vector(255, 127.5f, 63.75f));
	Vector dim(0.5f, 0, 0);
	SmokeParticleLighting::ClampColour(dim);
	EXPECT_EQ(dim, Vector(127.5f, 0, 0));
}

TEST(LitSmokeTest, APuffAtHalfLifeIsDrawnAtItsAlphaWithHalfItsColour)
{
	CParticleTestScope scope;
	scope.m_Materials.Add("particle/smoke", 32, 32);
	CLitSmokeEmitter *smoke = new CLitSmokeEmitter("smoke");
	// The test keeps ownership, so the emitter must not delete itself before the delete at the
	// end.
	smoke->SetAutoDelete(false);
	smoke->Start("particle/smoke", Vector(0, 0, -100));
	EXPECT_TRUE(smoke->IsStarted());
	ASSERT_NE(smoke->GetMaterial(), nullptr);
	auto *p = static_cast<LitSmokeParticle *>(
		smoke->AddParticleAt(sizeof(LitSmokeParticle), smoke->GetMaterial(), Vector(0, 0, -100)));
	ASSERT_NE(p, nullptr);
	p->m_vecVelocity.Init(0, 0, 0);
	// Red goes in at index 0 here but is read back at byte 2 of the drawn vertex, with the alpha
	// at byte 3.
	p->m_uchColor[0] = 200;
	p->m_uchColor[1] = p->m_uchColor[2] = 0;
	p->m_uchAlpha = 128;
	p->m_flLifetime = 1;
	p->m_flDieTime = 2;
	p->m_uchStartSize = p->m_uchEndSize = 4;
	ParticleLightInfo directional;
	directional.m_flIntensity = 2;
	directional.m_vColor.Init(0, 0, 1);
	// Set before drawing, because drawing is what hands the light on to the particle manager.
	smoke->SetDirectionalLight(directional);
	smoke->GetBinding().DrawModel(1);
	ASSERT_EQ(scope.m_Materials.m_Mesh.m_Drawn.size(), 4u);
	const unsigned char *colour = scope.m_Materials.m_Mesh.m_Drawn[0].m_Color;
	EXPECT_EQ(colour[3], 128) << "sin(pi / 2) x 128";
	EXPECT_EQ(colour[2], 100) << "half of 200";
	ParticleLightInfo published;
	ParticleMgr()->GetDirectionalLight(published);
	EXPECT_EQ(published.m_flIntensity, 2.0f) << "published for the sphere proxy as it drew";
	delete smoke;
}

TEST(LitSmokeTest, TheSphereProxyIsRegisteredAndIgnoresNullProxyData)
{
	auto *proxy = static_cast<IMaterialProxy *>(
		CreateInterface("ParticleSphereProxy" IMATERIALPROXY_INTERFACE_SUFFIX, nullptr));
	ASSERT_NE(proxy, nullptr);
	EXPECT_TRUE(proxy->Init(nullptr, nullptr));
	proxy->OnBind(nullptr);
	proxy->OnBind(ParticleMgr());
	proxy->Release();
}

TEST(Simple3DEmitterTest, RestingParticlesEaseFlatAndFadeOverTheirLastTwoSeconds)
{
	CParticleTestScope scope;
	EffectRefPtr<CSimple3DEmitter> emitter = CSimple3DEmitter::Create("shards");
	EXPECT_FALSE(emitter->GetBinding().HasFlags(BINDING_VIEW_SPACE));
	// Each step halves the way to the flat pitch, 90 for the first case and 270 for the second:
	// 10, 50, 70, 80, 85. The yaw heads for 0 in the same way: 40, 20, 10, 5, 2.5.
	const struct
	{
		float pitch;
		float steps[4];
		float settled;
	} cases[] = {{10, {50, 70, 80, 85}, 90}, {200, {235, 252.5f, 261.25f, 265.625f}, 270}};
	for (const auto &c : cases)
	{
		auto *p = static_cast<Simple3DParticle *>(
			emitter->AddParticleAt(sizeof(Simple3DParticle), nullptr, Vector(0, 0, 0)));
		ASSERT_NE(p, nullptr);
		// Without velocity the particle counts as resting, and 100 seconds left keep it far from
		// its fade.
		p->m_vecVelocity.Init(0, 0, 0);
		p->m_flPitch = c.pitch;
		p->m_flYaw = 40;
		p->m_flRoll = 0;
		p->m_flAngSpeed = 0;
		p->m_flTimeLeft = 100;
		const auto &batches = emitter->GetBinding().GetBatches();
		for (float expected : c.steps)
		{
			ParticleSimulateCursor cursor{&emitter->GetBinding(), batches[batches.Head()], 0.01f, nullptr};
			emitter->StepParticles(&cursor);
			EXPECT_NEAR(p->m_flPitch, expected, 0.02f);
		}
		EXPECT_NEAR(p->m_flYaw, 2.5f, 0.02f) << "halved each step";
		for (int i = 0; i < 20; ++i)
		{
			ParticleSimulateCursor cursor{&emitter->GetBinding(), batches[batches.Head()], 0.01f, nullptr};
			emitter->StepParticles(&cursor);
		}
		EXPECT_NEAR(p->m_flPitch, c.settled, 0.5f);
		const float settled = p->m_flPitch;
		ParticleSimulateCursor cursor{&emitter->GetBinding(), batches[batches.Head()], 0.01f, nullptr};
		emitter->StepParticles(&cursor);
		EXPECT_NEAR(p->m_flPitch, settled, 0.01f) << "stops within 0.5";
		// Empties the emitter so that the next case steps only its own particle.
		emitter->GetBinding().FreeAllParticles();
	}

	CParticleTestMesh mesh;
	MeshBuilder builder;
	ParticleDrawContext context;
	context.m_pMeshBuilder = &builder;
	builder.BeginMesh(&mesh, MATERIAL_QUADS, 1);
	Simple3DQuad(&context, Vector(0, 0, 0), Vector(1, 1, 1), 0.5f, 4, QAngle(0, 0, 0));
	builder.FinishMesh(true);
	ASSERT_EQ(mesh.m_Drawn.size(), 4u);
	EXPECT_EQ(mesh.m_Drawn[0].m_Color[3], 127) << "0.5 x 254.9 rounded";
	// With zero angles right is -y and up is +z, so this corner lies 4 units along each.
	EXPECT_FLOAT_EQ(mesh.m_Drawn[2].m_Pos[1], -4.0f) << "size x right";
	EXPECT_FLOAT_EQ(mesh.m_Drawn[2].m_Pos[2], 4.0f) << "size x up";
}
