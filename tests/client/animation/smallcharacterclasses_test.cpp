// The small client classes of characters and their support entities: the
// non-player character's answers from its received state and the bone
// follower's collision drawing (their network classes and tables are checked
// with the others' in core/networkedclass_test.cpp).
#include <gtest/gtest.h>

#include "client/animation/ai_basenpc.h"
#include "client/animation/bonefollower.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/clientphysics.h"
#include "collisionsetmodelinfo.h"
#include "engine/iphysicscollision.h"
#include "recordingoverlay.h"
#include "tier1/convar.h"

extern ConVar vcollide_wireframe;

namespace
{
// Model 9 has two solids; no other model has collision data.
struct CTwoSolids
{
	const CPhysCollide *m_Solids[2] = {reinterpret_cast<const CPhysCollide *>(&m_Solids[0]),
		reinterpret_cast<const CPhysCollide *>(&m_Solids[1])};
	PhysCollideSet m_Set{2, m_Solids, ""};
};

// Solid 1 of model 9 spans (-1 -2 -3)-(1 2 3), any other (-5 -5 -5)-(5 5 5).
class CBoxCollision final : public IPhysicsCollision
{
public:
	explicit CBoxCollision(const CTwoSolids &info) : m_Info(info) {}
	void CollisionModelBounds(const CPhysCollide *model, const Vector &, const QAngle &, Vector *mins,
		Vector *maxs) override
	{
		if (model == m_Info.m_Solids[1])
			mins->Init(-1.0f, -2.0f, -3.0f);
		else
			mins->Init(-5.0f, -5.0f, -5.0f);
		*maxs = -*mins;
	}
	const CTwoSolids &m_Info;
};

class SmallCharacterClasses : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pInfoBefore = modelinfoclient;
		m_pCollisionBefore = physcollision;
		m_pOverlayBefore = debugoverlay;
		modelinfoclient = &m_Info;
		physcollision = &m_Collision;
		debugoverlay = &m_Overlay;
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		modelinfoclient = m_pInfoBefore;
		physcollision = m_pCollisionBefore;
		debugoverlay = m_pOverlayBefore;
		vcollide_wireframe.SetIntValue(0);
	}
	template <class T>
	T *Networked(int index)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}

	CTwoSolids m_Solids;
	CCollisionSetModelInfo m_Info{9, &m_Solids.m_Set};
	CBoxCollision m_Collision{m_Solids};
	CRecordingOverlay m_Overlay;
	IModelInfoClient *m_pInfoBefore = nullptr;
	IPhysicsCollision *m_pCollisionBefore = nullptr;
	IDebugOverlay *m_pOverlayBefore = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};

} // namespace

TEST_F(SmallCharacterClasses, ANonPlayerCharactersAnswersFollowItsReceivedState)
{
	C_AI_BaseNPC *npc = Networked<C_AI_BaseNPC>(20);
	EXPECT_TRUE(npc->IsNonPlayerCharacter());
	EXPECT_TRUE(npc->IsCombatCharacterClass());
	// A corpse that does not fade is never retired; importance is the server's.
	EXPECT_FALSE(npc->SpareQueryY());
	EXPECT_FALSE(npc->IsImportantRagdoll());
	npc->m_bFadeCorpse = true;
	npc->m_bImportanRagdoll = true;
	EXPECT_TRUE(npc->SpareQueryY());
	EXPECT_TRUE(npc->IsImportantRagdoll());
	EXPECT_TRUE(C_BaseAnimating().SpareQueryY());
	EXPECT_EQ(npc->GetSolidMask(), 0x0202400Bu); // standing: not ragdolled
}

TEST_F(SmallCharacterClasses, ABoneFollowerDrawsItsSolidOnlyForCollisionDebugging)
{
	C_BoneFollower *follower = Networked<C_BoneFollower>(21);
	follower->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 30.0f));
	follower->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	follower->m_modelIndex = 9;
	follower->m_solidIndex = 1;
	EXPECT_FALSE(follower->WantsToBeDrawn());
	vcollide_wireframe.SetIntValue(1);
	EXPECT_TRUE(follower->WantsToBeDrawn());

	EXPECT_EQ(follower->DrawModelNow(0), 1);
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 1u);
	const CRecordingOverlay::Box &box = m_Overlay.m_Boxes[0];
	EXPECT_EQ(box.origin, Vector(10.0f, 20.0f, 30.0f));
	EXPECT_EQ(box.angles, QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_EQ(box.mins, Vector(-1.0f, -2.0f, -3.0f));
	EXPECT_EQ(box.maxs, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(box.r, 0);
	EXPECT_EQ(box.g, 255);
	EXPECT_EQ(box.b, 255);
	EXPECT_EQ(box.a, 0);

	// A model without collision data, or a solid it lacks, draws nothing.
	for (const auto &[model, solid] : {std::pair{8, 0}, std::pair{9, 2}, std::pair{9, -1}})
	{
		follower->m_modelIndex = model;
		follower->m_solidIndex = solid;
		EXPECT_EQ(follower->DrawModelNow(0), 1);
	}
	EXPECT_EQ(m_Overlay.m_Boxes.size(), 1u);
}
