// The small client classes of characters and their support entities: the
// non-player character's answers from its received state and the bone
// follower's collision drawing (their network classes and tables are checked
// with the others' in core/networkedclass_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "client/animation/ai_basenpc.h"
#include "client/animation/bonefollower.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/clientphysics.h"
#include "collisionsetmodelinfo.h"
#include "engine/iphysicscollision.h"
#include "recordingoverlay.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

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

// The collision models' debug drawing, recorded: the model, its placement
// and the colour of each.
class CRecordingCollision final : public IPhysicsCollision
{
public:
	void CollisionModelBounds(const CPhysCollide *, const Vector &origin, const QAngle &, Vector *mins,
		Vector *maxs) override
	{
		*mins = *maxs = origin;
	}
	struct Drawn
	{
		const CPhysCollide *m_pModel;
		Matrix3x4 m_Transform;
		int r, g, b, a;
	};
	void DrawCollideDebug(const CPhysCollide *model, const Matrix3x4 &transform, int r, int g, int b, int a) override
	{
		m_Drawn.push_back({model, transform, r, g, b, a});
	}
	std::vector<Drawn> m_Drawn;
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
	CRecordingCollision m_Collision;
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
	// The solid itself, at the follower's placement, in cyan.
	ASSERT_EQ(m_Collision.m_Drawn.size(), 1u);
	const CRecordingCollision::Drawn &drawn = m_Collision.m_Drawn[0];
	EXPECT_EQ(drawn.m_pModel, m_Solids.m_Solids[1]);
	Matrix3x4 expected;
	AnglesOriginToMatrix3x4(QAngle(0.0f, 90.0f, 0.0f), Vector(10.0f, 20.0f, 30.0f), expected);
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			EXPECT_FLOAT_EQ(drawn.m_Transform[row][column], expected[row][column]) << row << column;
	}
	EXPECT_EQ((std::vector<int>{drawn.r, drawn.g, drawn.b, drawn.a}), (std::vector<int>{0, 255, 255, 0}));

	// A model without collision data, or a solid it lacks, draws nothing.
	for (const auto &[model, solid] : {std::pair{8, 0}, std::pair{9, 2}, std::pair{9, -1}})
	{
		follower->m_modelIndex = model;
		follower->m_solidIndex = solid;
		EXPECT_EQ(follower->DrawModelNow(0), 1);
	}
	EXPECT_EQ(m_Collision.m_Drawn.size(), 1u);
	EXPECT_TRUE(m_Overlay.m_Boxes.empty());
}
