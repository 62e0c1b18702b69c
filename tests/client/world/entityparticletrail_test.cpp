// The particle trail: its material from the "Materials" table, 150 particles
// a second in the parent's collision box (or its hit boxes), older the
// earlier in the frame they start, only inside a constraint entity, and its
// particles' fade, size and death.
#include "client/world/entityparticletrail.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/core/cliententitylist.h"
#include "client/effects/simpleemitter.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "host/core/stringtables.h"
#include "particletest.h"
#include "scriptedtrace.h"

namespace
{
class CTables final : public INetworkStringTableContainer
{
public:
	INetworkStringTable *FindTable(const char *name) override
	{
		auto found = m_Tables.find(name);
		return found == m_Tables.end() ? nullptr : found->second.get();
	}
	std::map<std::string, std::unique_ptr<CNetworkStringTable>> m_Tables;
};

// Points count as inside the constraint when their x is below 0.
class CHalfSpaceTrace final : public CScriptedTraceBase
{
public:
	CHalfSpaceTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, unsigned int, ITraceFilter *, CTraceResult *trace) override
	{
		FillScriptedTrace(ray, 1.0f, nullptr, trace);
	}
	void ClipRayToEntity(const CTraceRay &ray, uint32 mask, IHandleEntity *, CTraceResult *trace) override
	{
		m_nMask = mask;
		FillScriptedTrace(ray, 1.0f, nullptr, trace);
		trace->m_bStartSolid = ray.m_Start.x < 0.0f;
	}
	uint32 m_nMask = 0;
};

class EntityParticleTrailTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_pSavedTables = networkstringtable;
		networkstringtable = &m_Tables;
		auto table = std::make_unique<CNetworkStringTable>("Materials", 1024);
		table->AddString("");
		table->AddString("effects/trail");
		m_Tables.m_Tables["Materials"] = std::move(table);
		m_Particles.m_Materials.Add("effects/trail", 32, 32);

		m_pParent = std::make_unique<C_BaseEntity>();
		m_pParent->InitNetworkedEntity(300, 1);
		m_pParent->SetCollisionBounds(Vector(-10, -20, 0), Vector(10, 20, 40));
		m_pParent->SetAbsoluteOrigin(Vector(100, 0, 0));
	}
	void TearDown() override
	{
		m_Trails.clear();
		m_pParent.reset();
		ClientAnimationTest::TearDown();
		networkstringtable = m_pSavedTables;
		cl_entitylist = m_pSavedList;
	}
	C_EntityParticleTrail *Trail(C_BaseEntity *parent, int material = 1)
	{
		auto &trail = m_Trails.emplace_back(std::make_unique<C_EntityParticleTrail>());
		EXPECT_TRUE(trail->InitClientSideEntity(nullptr, 1));
		trail->m_iMaterialName = material;
		trail->m_Info.m_flLifetime = 1.0f;
		trail->m_Info.m_flStartSize = 4.0f;
		trail->m_Info.m_flEndSize = 12.0f;
		trail->AttachToParent(parent, -1);
		trail->OnDataChanged(DATA_UPDATE_CREATED);
		return trail.get();
	}
	static std::vector<SimpleEmitterParticle *> Particles(C_EntityParticleTrail *trail)
	{
		ParticleHeader *all[kMaxParticles];
		const int count = trail->m_EffectBinding.CollectParticles(kMaxParticles, all);
		std::vector<SimpleEmitterParticle *> out;
		for (int i = 0; i < count; ++i)
			out.push_back(static_cast<SimpleEmitterParticle *>(all[i]));
		return out;
	}

	CParticleTestScope m_Particles;
	CClientEntityList m_List;
	CClientEntityList *m_pSavedList = nullptr;
	CTables m_Tables;
	INetworkStringTableContainer *m_pSavedTables = nullptr;
	std::unique_ptr<C_BaseEntity> m_pParent;
	std::vector<std::unique_ptr<C_EntityParticleTrail>> m_Trails;
};
} // namespace

TEST(EntityParticleTrailTable, ReceivesTheMaterialTheInfoAndTheConstraint)
{
	ReceivePropTable *table = C_EntityParticleTrail::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_EntityParticleTrail");
	ASSERT_EQ(table->GetNumProps(), 4);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
	EXPECT_STREQ(table->GetProp(1)->GetName(), "m_iMaterialName");
	EXPECT_STREQ(table->GetProp(2)->GetName(), "m_Info");
	EXPECT_STREQ(table->GetProp(2)->GetDataTable()->GetName(), "DT_EntityParticleTrailInfo");
	EXPECT_EQ(table->GetProp(2)->GetDataTable()->GetNumProps(), 3);
	EXPECT_STREQ(table->GetProp(3)->GetName(), "m_hConstraintEntity");
	C_EntityParticleTrail trail;
	EXPECT_STREQ(trail.GetNetworkClass()->GetName(), "CEntityParticleTrail");
}

// A parent without hit boxes: the collision box, moved with the parent; a
// tenth of a second gives 15 particles, the first as old as the whole frame
// and each next one a 150th of a second younger.
TEST_F(EntityParticleTrailTest, AParentWithoutHitboxesFillsItsCollisionBoxAt150ASecond)
{
	C_EntityParticleTrail *trail = Trail(m_pParent.get());
	ASSERT_NE(trail->m_hParticleMaterial, nullptr);
	EXPECT_FLOAT_EQ(trail->m_tSpawnTimer.m_flInterval, 1.0f / 150.0f);
	trail->UpdateEffect(0.1f);
	const std::vector<SimpleEmitterParticle *> particles = Particles(trail);
	ASSERT_EQ(particles.size(), 15u);
	float oldest = 0.0f, youngest = 1.0f;
	for (const SimpleEmitterParticle *p : particles)
	{
		EXPECT_GE(p->m_Pos.x, 90.0f);
		EXPECT_LE(p->m_Pos.x, 110.0f);
		EXPECT_GE(p->m_Pos.y, -20.0f);
		EXPECT_LE(p->m_Pos.y, 20.0f);
		EXPECT_GE(p->m_Pos.z, 0.0f);
		EXPECT_LE(p->m_Pos.z, 40.0f);
		EXPECT_EQ(p->m_uchColor[0], 64);
		EXPECT_EQ(p->m_uchColor[1], 140);
		EXPECT_EQ(p->m_uchColor[2], 225);
		EXPECT_EQ(p->m_uchStartAlpha, 64);
		EXPECT_EQ(p->m_uchStartSize, 4);
		EXPECT_EQ(p->m_uchEndSize, 12);
		oldest = std::max(oldest, p->m_flLifetime);
		youngest = std::min(youngest, p->m_flLifetime);
	}
	EXPECT_FLOAT_EQ(oldest, 0.1f);
	EXPECT_NEAR(youngest, 0.1f - 14.0f / 150.0f, 1e-5f);
	// The next event carries over: another 0.1 s gives 15 more.
	trail->UpdateEffect(0.1f);
	EXPECT_EQ(Particles(trail).size(), 30u);
}

// The walker's hit boxes: every particle lies in one of them, none in the
// collision box alone.
TEST_F(EntityParticleTrailTest, AnAnimatedParentWithBonesFillsItsHitboxes)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(0);
	walker->SetCollisionBounds(Vector(-500, -500, -500), Vector(500, 500, 500));
	Matrix3x4 bones[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	C_EntityParticleTrail *trail = Trail(walker);
	trail->UpdateEffect(0.1f);
	const std::vector<SimpleEmitterParticle *> particles = Particles(trail);
	ASSERT_EQ(particles.size(), 15u);
	const Vector origin = walker->GetAbsoluteOrigin();
	for (const SimpleEmitterParticle *p : particles)
		EXPECT_LT((p->m_Pos - origin).Length(), 80.0f);
}

// A constraint keeps only the points that start inside it; the clip uses
// every contents bit.
TEST_F(EntityParticleTrailTest, AConstraintDropsThePointsOutsideIt)
{
	CHalfSpaceTrace trace;
	C_BaseEntity constraint;
	constraint.InitNetworkedEntity(301, 1);
	m_pParent->SetAbsoluteOrigin(Vector(0, 0, 0));
	C_EntityParticleTrail *trail = Trail(m_pParent.get());
	trail->m_hConstraintEntity = constraint.GetRefEHandle();
	RandomSeed(5);
	trail->UpdateEffect(0.1f);
	const std::vector<SimpleEmitterParticle *> particles = Particles(trail);
	EXPECT_GT(particles.size(), 0u);
	EXPECT_LT(particles.size(), 15u);
	for (const SimpleEmitterParticle *p : particles)
		EXPECT_LT(p->m_Pos.x, 0.0f);
	EXPECT_EQ(trace.m_nMask, 0xFFFFFFFFu);
}

// No material name (the "none" index), no parent, or an unparented trail:
// nothing spawns, however long the frame.
TEST_F(EntityParticleTrailTest, WithoutAMaterialOrAParentNothingSpawns)
{
	C_EntityParticleTrail *unnamed = Trail(m_pParent.get(), 1023);
	EXPECT_EQ(unnamed->m_hParticleMaterial, nullptr);
	EXPECT_EQ(unnamed->m_tSpawnTimer.m_flInterval, -1.0f);
	unnamed->UpdateEffect(0.1f);
	EXPECT_EQ(unnamed->m_EffectBinding.GetParticleCount(), 0);
	C_EntityParticleTrail *orphan = Trail(nullptr);
	orphan->UpdateEffect(0.1f);
	EXPECT_EQ(orphan->m_EffectBinding.GetParticleCount(), 0);
}

// Drawn: colour bytes x 254.9, alpha and size from the life fraction (half
// way: alpha 32/255, size 8), a square around the view-space position; the
// step ages the particle and frees it at its die time (or at once for a
// lifetime that is no positive number).
TEST_F(EntityParticleTrailTest, ParticlesFadeGrowAndDie)
{
	C_EntityParticleTrail *trail = Trail(m_pParent.get());
	trail->m_tSpawnTimer.m_flNextEvent = 0.0f;
	trail->UpdateEffect(0.0f);
	std::vector<SimpleEmitterParticle *> particles = Particles(trail);
	ASSERT_EQ(particles.size(), 1u);
	SimpleEmitterParticle *p = particles[0];
	p->m_Pos.Init(0, 0, -100);
	p->m_flLifetime = 0.5f;
	m_Particles.m_Materials.m_Mesh.m_Drawn.clear();
	trail->m_EffectBinding.DrawModel(1);
	const auto &drawn = m_Particles.m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 4u);
	float minX = 1e9f, maxX = -1e9f;
	for (const auto &vertex : drawn)
	{
		minX = std::min(minX, vertex.m_Pos[0]);
		maxX = std::max(maxX, vertex.m_Pos[0]);
		EXPECT_EQ(vertex.m_Color[2], 64);  // red: 64/255 x 254.9
		EXPECT_EQ(vertex.m_Color[1], 140); // green
		EXPECT_EQ(vertex.m_Color[0], 225); // blue
		EXPECT_EQ(vertex.m_Color[3], 32);  // alpha: 32/255 x 254.9
	}
	EXPECT_FLOAT_EQ(minX, -8.0f);
	EXPECT_FLOAT_EQ(maxX, 8.0f);

	ParticleSimulateCursor cursor{};
	cursor.m_pBinding = &trail->m_EffectBinding;
	cursor.m_pBatch = trail->m_EffectBinding.GetBatches()[trail->m_EffectBinding.GetBatches().Head()];
	cursor.m_flFrameTime = 0.4f;
	trail->StepParticles(&cursor);
	EXPECT_EQ(trail->m_EffectBinding.GetParticleCount(), 1);
	trail->StepParticles(&cursor);
	EXPECT_EQ(trail->m_EffectBinding.GetParticleCount(), 0);

	for (float lifetime : {0.0f, -1.0f, std::nanf("")})
	{
		trail->m_Info.m_flLifetime = lifetime;
		trail->m_tSpawnTimer.m_flNextEvent = 0.0f;
		trail->UpdateEffect(0.0f);
		ASSERT_EQ(trail->m_EffectBinding.GetParticleCount(), 1) << lifetime;
		cursor.m_flFrameTime = 0.01f;
		trail->StepParticles(&cursor);
		EXPECT_EQ(trail->m_EffectBinding.GetParticleCount(), 0) << lifetime;
	}
}
