// The dissolve: its three fractions over time, the model's colour, arcs only
// for kinds 1 and 2, the bursting kind's particles, the weightless motion,
// and how client-owned and server-owned dissolves end.
#include "client/world/entitydissolve.h"

#include <gtest/gtest.h>

#include "../animation/animationfixture.h"
#include "client/core/cliententitylist.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "nullphysicsobject.h"
#include "particletest.h"
#include "game_shared/util/predictionsystem.h"
#include "scriptedtrace.h"
#include "testglobals.h"
#include "tier1/convar.h"

extern ConVar sv_gravity;

namespace
{
// Started at 10 s: darkens over 0..1 s, the model fades over 1.9..2.0 s,
// the particles over 2..3 s.
void SetTimes(C_EntityDissolve &dissolve)
{
	dissolve.m_flStartTime = 10.0f;
	dissolve.m_flFadeInStart = 0.0f;
	dissolve.m_flFadeInLength = 1.0f;
	dissolve.m_flFadeOutModelStart = 1.9f;
	dissolve.m_flFadeOutModelLength = 0.1f;
	dissolve.m_flFadeOutStart = 2.0f;
	dissolve.m_flFadeOutLength = 1.0f;
}

class MovingObject final : public CNullPhysicsObject
{
public:
	void GetVelocity(Vector *velocity, Vector *) const override { *velocity = m_vVelocity; }
	Vector m_vVelocity{0, 0, 0};
};

// The arcs' shot traces (mask 0x46004003) hit half-way; every other trace,
// the view's line of sight among them, reaches its end.
class CArcTrace final : public CScriptedTraceBase
{
public:
	CArcTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, uint32 mask, ITraceFilter *, CTraceResult *trace) override
	{
		FillScriptedTrace(ray, mask == 0x46004003u ? 0.5f : 1.0f, nullptr, trace);
	}
};

class EntityDissolveTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_pWalker = Make("models/walker.mdl");
		m_pWalker->AssignSequence(0);
		Matrix3x4 bones[MAXSTUDIOBONES];
		ASSERT_TRUE(m_pWalker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
		m_Particles.m_Materials.Add("effects/spark", 32, 32);
		m_Particles.m_Materials.Add("effects/combinemuzzle2", 32, 32);
	}
	void TearDown() override
	{
		ClientAnimationTest::TearDown();
		cl_entitylist = m_pSavedList;
	}
	C_EntityDissolve *Dissolve(int kind, bool serverOwned)
	{
		auto *dissolve = new C_EntityDissolve;
		EXPECT_TRUE(dissolve->InitClientSideEntity(nullptr, 1));
		dissolve->m_bServerOwned = serverOwned;
		SetTimes(*dissolve);
		dissolve->m_nDissolveType = kind;
		dissolve->AttachToParent(m_pWalker, -1);
		dissolve->OnDataChanged(DATA_UPDATE_CREATED);
		return dissolve;
	}

	CParticleTestScope m_Particles;
	CClientEntityList m_List;
	CClientEntityList *m_pSavedList = nullptr;
	C_BaseAnimating *m_pWalker = nullptr;
};
} // namespace

TEST(EntityDissolveFractions, DarkenThenFadeTheModelThenTheParticles)
{
	const struct
	{
		float time;
		float darken, model, particles;
	} cases[] = {{9.0f, 0.0f, 1.0f, 1.0f}, {10.5f, 0.5f, 1.0f, 1.0f}, {11.5f, 1.0f, 1.0f, 1.0f},
		{11.95f, 1.0f, 0.5f, 1.0f}, {12.0f, 1.0f, 0.0f, 1.0f}, {12.25f, 1.0f, 0.0f, 0.75f}, {13.5f, 1.0f, 0.0f, 0.0f}};
	for (const auto &c : cases)
	{
		CScopedTestGlobals globals{gpGlobals, c.time};
		C_EntityDissolve dissolve;
		SetTimes(dissolve);
		EXPECT_NEAR(dissolve.GetDarkenFraction(), c.darken, 1e-4f) << c.time;
		EXPECT_NEAR(dissolve.GetModelFadeFraction(), c.model, 1e-4f) << c.time;
		EXPECT_NEAR(dissolve.GetParticleFadeFraction(), c.particles, 1e-4f) << c.time;
	}
}

// Gravity cancelled with a little lift; the speed is brought back towards
// 50 units a second, by at most 40 a step.
TEST(EntityDissolveMotion, WeightlessObjectsSlowTowardsFiftyUnitsASecond)
{
	const float savedGravity = sv_gravity.GetFloat();
	sv_gravity.SetFloatValue(600.0f);
	MovingObject object;
	Vector linear, angular;
	// 612 up cancels gravity; -20 + 61.2 is below 50: nothing more.
	object.m_vVelocity.Init(0, 0, -20);
	EXPECT_EQ(C_EntityDissolve::ApplyWeightlessMotion(&object, 0.1f, linear, angular),
		IMotionEvent::SIM_GLOBAL_ACCELERATION);
	EXPECT_FLOAT_EQ(linear.z, 612.0f);
	// 100 + 61.2 is 111.2 too fast: slowed by 1112 a second, held to 400.
	object.m_vVelocity.Init(0, 0, 100);
	C_EntityDissolve::ApplyWeightlessMotion(&object, 0.1f, linear, angular);
	EXPECT_NEAR(linear.z, 612.0f - 400.0f, 1e-3f);
	// (40, 0, 31.2) is 50.7: slowed by (50 - 50.7) / dt along the velocity.
	object.m_vVelocity.Init(40, 0, -30);
	C_EntityDissolve::ApplyWeightlessMotion(&object, 0.1f, linear, angular);
	const float speed = Vector(40.0f, 0.0f, 31.2f).Length();
	EXPECT_NEAR(linear.x, (50.0f - speed) / 0.1f * 40.0f / speed, 1e-2f);
	EXPECT_EQ(angular, Vector(0, 0, 0));
	sv_gravity.SetFloatValue(savedGravity);
}

// The think colours the model by the darken and model fade fractions in
// render mode 1.
TEST_F(EntityDissolveTest, TheModelDarkensAndFades)
{
	C_EntityDissolve *dissolve = Dissolve(0, true);
	gpGlobals->m_flCurTime = 10.5f;
	dissolve->RunClientThink();
	EXPECT_EQ(m_pWalker->m_nRenderMode, 1);
	EXPECT_EQ(m_pWalker->m_clrRender, 0xFF7F7F7Fu);
	gpGlobals->m_flCurTime = 11.95f;
	dissolve->RunClientThink();
	EXPECT_EQ(m_pWalker->m_clrRender >> 24, 127u);
	EXPECT_FALSE(dissolve->m_bBurstOutward);
	gpGlobals->m_flCurTime = 11.99f;
	dissolve->RunClientThink();
	EXPECT_TRUE(dissolve->m_bBurstOutward);
	dissolve->AttachToParent(nullptr, -1);
	dissolve->ReleaseObject();
}

// Kinds 1 and 2 start an arc burst at the draw (the next burst's time
// moves on); kinds 0 and 3 never arc. Kind 3 bursts with 15 glows a box
// once the model is down to a fifth.
TEST_F(EntityDissolveTest, OnlyKindsOneAndTwoArcAndKindThreeBurstsOutward)
{
	gpGlobals->m_flCurTime = 10.5f;
	for (const int kind : {0, 1, 2, 3})
	{
		C_EntityDissolve *dissolve = Dissolve(kind, true);
		EXPECT_EQ(dissolve->m_flNextArcTime, 10.0f);
		EXPECT_EQ(dissolve->DrawModelNow(0), 1) << kind;
		EXPECT_EQ(dissolve->m_flNextArcTime > 10.5f, kind == 1 || kind == 2) << kind;
		ASSERT_TRUE(dissolve->m_pParticleEmitter);
		EXPECT_STREQ(dissolve->m_pParticleEmitter->GetDebugName(), "C_EntityDissolve");
		dissolve->AttachToParent(nullptr, -1);
		dissolve->ReleaseObject();
	}
	C_EntityDissolve *burst = Dissolve(3, true);
	burst->m_bBurstOutward = true;
	burst->m_vDissolverOrigin.Init(0, 0, -1000);
	burst->m_nMagnitude = 100;
	burst->DrawModelNow(0);
	// Seven boxes: 15 glows each, sparks one in three of 20.
	const int count = burst->m_pParticleEmitter->GetBinding().GetParticleCount();
	EXPECT_GE(count, 7 * 15);
	EXPECT_LE(count, 7 * 35);
	burst->AttachToParent(nullptr, -1);
	burst->ReleaseObject();

	// Without a move parent nothing is drawn.
	C_EntityDissolve alone;
	EXPECT_EQ(alone.DrawModelNow(0), 0);
}

// An arc that strikes something splashes there through the client's effects
// interface: not while no local player can see the point, nor while a
// prediction repeats; otherwise the splash's two flash quads are queued.
TEST_F(EntityDissolveTest, AnArcsSplashPlaysOnlyWhenTheEffectsInterfaceLetsIt)
{
	CArcTrace trace;
	CScopedEffectsList effects;
	gpGlobals->m_flCurTime = 10.5f;
	C_EntityDissolve *dissolve = Dissolve(1, true);
	Matrix3x4 bone;
	SetIdentityMatrix3x4(bone);
	dissolve->EmitArc(bone, true, 0.0f);
	EXPECT_EQ(effects.m_List.Count(), 0) << "no local player sees the splash";

	C_BasePlayer *local = new C_BasePlayer;
	local->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(local);
	IPredictionSystem::SuppressEventsForAll(true);
	dissolve->EmitArc(bone, true, 0.0f);
	IPredictionSystem::SuppressEventsForAll(false);
	EXPECT_EQ(effects.m_List.Count(), 0) << "a repeated prediction plays no splash";
	dissolve->EmitArc(bone, true, 0.0f);
	EXPECT_EQ(effects.m_List.Count(), 2);

	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	local->ReleaseObject();
	dissolve->AttachToParent(nullptr, -1);
	dissolve->ReleaseObject();
}

// When the particles have faded a client-owned dissolve removes itself; a
// server-owned one leaves the leaf system and waits for the server.
TEST_F(EntityDissolveTest, AClientOwnedDissolveEndsItselfAServerOwnedOneWaits)
{
	gpGlobals->m_flCurTime = 14.0f;
	C_EntityDissolve *server = Dissolve(0, true);
	const CBaseHandle serverHandle = server->GetEntityHandle();
	server->RunClientThink();
	EXPECT_EQ(ResolveClientHandle(serverHandle), server);
	EXPECT_EQ(server->GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
	server->AttachToParent(nullptr, -1);
	server->ReleaseObject();

	C_EntityDissolve *client = Dissolve(0, false);
	const CBaseHandle clientHandle = client->GetEntityHandle();
	client->RunClientThink();
	EXPECT_EQ(ResolveClientHandle(clientHandle), nullptr);
}
