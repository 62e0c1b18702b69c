// The warp overlay draws nothing behind the view (nor updates its
// obstruction); a bolt leaves its model unless it struck the sky, for 30
// seconds in a game of several players and until freed in a game of one,
// and pins the first ragdoll part along its path to the world.
#include "client/effects/warpoverlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/physics/clientphysics.h"
#include "client/physics/ragdoll.h"
#include "client/view/viewrender.h"
#include "collisionsetmodelinfo.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/effectparams.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "listpartition.h"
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
	// The bolt's ray enters a ragdoll halfway, at its bone 0's centre;
	// m_pOdd's clip reports m_nOddBone at m_flOddFraction instead.
	void ClipRayToEntity(const CTraceRay &ray, uint32, IHandleEntity *entity, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		auto *body = dynamic_cast<C_BaseAnimating *>(static_cast<C_BaseEntity *>(entity));
		if (!body || !body->m_pRagdoll)
			return;
		const bool odd = entity == m_pOdd;
		trace->m_flFraction = odd ? m_flOddFraction : 0.5f;
		trace->m_nPhysicsBone = static_cast<int16>(odd ? m_nOddBone : 0);
		if (IPhysicsObject *bone = body->m_pRagdoll->ElementObject(0))
			bone->GetPosition(&trace->m_vecEnd, nullptr);
	}
	IHandleEntity *m_pOdd = nullptr;
	int m_nOddBone = 0;
	float m_flOddFraction = 0.5f;
};

// Model 1 (the world) is a floor at height 0.
struct CFloorSet
{
	CPhysCollide m_Floor{Vector(-512, -512, -16), Vector(512, 512, 0)};
	const CPhysCollide *m_Solids[1] = {&m_Floor};
	PhysCollideSet m_Set{1, m_Solids, nullptr};
};

// A level of the client's own physics (the host's engine) with a floor, and
// one-part ragdolls hanging in the air above it.
class BoltPinning : public testing::Test
{
protected:
	void SetUp() override
	{
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		m_pSavedPhysics = physics;
		m_pSavedModels = modelinfoclient;
		m_pSavedTrace = enginetrace;
		m_pSavedPartition = partition;
		physics = &m_Physics;
		modelinfoclient = &m_Models;
		enginetrace = &m_Trace;
		partition = &m_Partition;
		PhysicsSystem()->OnLevelLoadAfterEntities();
	}
	void TearDown() override
	{
		for (C_BaseAnimating *body : m_Bodies)
			body->ReleaseObject();
		PhysicsSystem()->OnLevelUnloadAfterEntities();
		physics = m_pSavedPhysics;
		modelinfoclient = m_pSavedModels;
		enginetrace = m_pSavedTrace;
		partition = m_pSavedPartition;
	}
	// A ragdoll of one 10 kg part at the position, listed in the partition.
	C_BaseAnimating *Body(const Vector &position)
	{
		auto *body = new C_BaseAnimating;
		body->InitNetworkedEntity(10 + static_cast<int>(m_Bodies.size()), 1);
		body->SetAbsoluteOrigin(position);
		PhysObjectParams params = {};
		params.mass = 10.0f;
		params.enableCollisions = true;
		const CPhysCollide box(Vector(-4, -4, -4), Vector(4, 4, 4));
		IPhysicsObject *part = g_pPhysicsEnvironment->CreatePolyObject(&box, 0, position, QAngle(0, 0, 0), &params);
		part->Wake();
		body->m_pRagdoll = new CRagdoll;
		body->m_pRagdoll->m_ragdoll.listCount = 1;
		body->m_pRagdoll->m_ragdoll.list[0].pObject = part;
		m_Bodies.push_back(body);
		m_Partition.m_Entities.push_back(body);
		return body;
	}
	static IPhysicsObject *Part(C_BaseAnimating *body) { return body->m_pRagdoll->ElementObject(0); }
	static float Height(C_BaseAnimating *body)
	{
		Vector position;
		Part(body)->GetPosition(&position, nullptr);
		return position.z;
	}

	CPhysics m_Physics;
	CFloorSet m_Floor;
	CCollisionSetModelInfo m_Models{1, &m_Floor.m_Set};
	CSurfaceTrace m_Trace;
	CListPartition m_Partition;
	std::vector<C_BaseAnimating *> m_Bodies;
	IPhysics *m_pSavedPhysics = nullptr;
	IModelInfoClient *m_pSavedModels = nullptr;
	IEngineTrace *m_pSavedTrace = nullptr;
	ISpatialPartition *m_pSavedPartition = nullptr;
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

// Of two ragdolls along the bolt's path only the first is pinned: its part
// weighs twice as much and hangs where the bolt struck while the other
// falls to the floor. A path that enters no part of the first (no bone, or
// a clip that misses) passes on to the second; a sky hit pins nothing.
TEST_F(BoltPinning, TheFirstRagdollAlongThePathHangsAtTheImpact)
{
	ASSERT_NE(GetClientWorldPhysicsObject(), nullptr);
	CRecordingTempEntityManager manager;
	C_BaseAnimating *first = Body(Vector(0, 0, 60));
	C_BaseAnimating *second = Body(Vector(40, 0, 60));
	BoltImpactEffect(Vector(0, 0, 64), Vector(0, 0, 1));
	ASSERT_EQ(m_Partition.m_Masks.size(), 1u);
	EXPECT_EQ(m_Partition.m_Masks[0], static_cast<SpatialPartitionListMask_t>(PARTITION_CLIENT_RESPONSIVE_EDICTS));
	EXPECT_FLOAT_EQ(Part(first)->GetMass(), 20.0f);
	EXPECT_FLOAT_EQ(Part(second)->GetMass(), 10.0f);
	for (int step = 0; step < 100; ++step)
		g_pPhysicsEnvironment->Simulate(0.015f);
	EXPECT_NEAR(Height(first), 64.0f, 1.0f) << "held at the impact point";
	EXPECT_LT(Height(second), 8.0f) << "fell to the floor";
	EXPECT_EQ(manager.CallsOf("SpawnModelTent").size(), 1u);

	const struct
	{
		const char *what;
		int bone;
		float fraction;
	} passes[] = {{"no bone", -1, 0.5f}, {"a clip that misses", 0, 1.0f}, {"a bone past the ragdoll's parts", 1, 0.5f}};
	for (const auto &c : passes)
	{
		SCOPED_TRACE(c.what);
		C_BaseAnimating *missed = Body(Vector(0, 0, 100));
		C_BaseAnimating *behind = Body(Vector(0, 0, 90));
		m_Trace.m_pOdd = missed;
		m_Trace.m_nOddBone = c.bone;
		m_Trace.m_flOddFraction = c.fraction;
		m_Partition.m_Entities = {missed, behind};
		BoltImpactEffect(Vector(0, 0, 104), Vector(0, 0, 1));
		EXPECT_FLOAT_EQ(Part(missed)->GetMass(), 10.0f);
		EXPECT_FLOAT_EQ(Part(behind)->GetMass(), 20.0f);
	}

	m_Trace.m_pOdd = nullptr;
	m_Trace.m_nFlags = TRACE_SURF_SKY;
	C_BaseAnimating *underSky = Body(Vector(0, 0, 200));
	m_Partition.m_Entities = {underSky};
	m_Partition.m_Masks.clear();
	BoltImpactEffect(Vector(0, 0, 204), Vector(0, 0, 1));
	EXPECT_TRUE(m_Partition.m_Masks.empty());
	EXPECT_FLOAT_EQ(Part(underSky)->GetMass(), 10.0f);
}
