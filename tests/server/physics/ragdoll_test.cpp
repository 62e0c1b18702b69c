// The ragdoll module: collision rules of a model's set, animated friction,
// the element queries and the low-violence switch.
#include <gtest/gtest.h>

#include <string>

#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/effects/utileffects.h"
#include "server/physics/physicshook.h"
#include "server/physics/ragdoll.h"
#include "tier1/convar.h"

namespace
{
// An object at a fixed place that is asleep or not.
class CPlacedObject final : public IPhysicsObject
{
public:
	CPlacedObject(const Vector &origin, const QAngle &angles, bool asleep)
		: m_vecOrigin(origin), m_angAngles(angles), m_bAsleep(asleep)
	{
	}
	bool IsAsleep() const override { return m_bAsleep; }
	const CPhysCollide *GetCollisionModel() const override { return nullptr; }
	float GetSphereRadius() const override { return 0.0f; }
	bool IsStatic() const override { return false; }
	bool IsMoveable() const override { return true; }
	void *GetGameData() const override { return nullptr; }
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecOrigin;
		if (angles)
			*angles = m_angAngles;
	}
	void SetPosition(const Vector &, const QAngle &, bool) override {}
	void SetVelocity(const Vector *, const Vector *) override {}
	IPhysicsShadowController *GetShadowController() const override { return nullptr; }
	bool GetShadowPosition(Vector *, QAngle *) const override { return false; }
	bool GetContactPoint(Vector *, IPhysicsObject **) const override { return false; }
	void RecheckCollisionFilter() override {}
	void GetVelocity(Vector *, Vector *) const override {}

	Vector m_vecOrigin;
	QAngle m_angAngles;
	bool m_bAsleep;
};

class RagdollTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		m_pSavedPhysics = g_pPhysicsEngine;
		g_pPhysicsEngine = &m_Physics;
		m_Ragdoll = RagdollRecord{};
	}
	void TearDown() override
	{
		g_pPhysicsEngine = m_pSavedPhysics;
		g_pCollisionModels = m_pSavedCollision;
		SetRagdollLowViolenceState(false);
	}

	// Three elements in a chain: 1 hangs from 0, 2 from 1.
	void Chain()
	{
		m_Ragdoll.listCount = 3;
		for (int i = 0; i < 3; ++i)
		{
			m_Ragdoll.list[i].parentIndex = i - 1;
			m_Ragdoll.boneIndex[i] = i;
		}
	}

	IPhysicsCollisionSet *Rules(int modelIndex, const std::string &text)
	{
		m_Text = text;
		PhysCollideSet collide{3, nullptr, m_Text.c_str()};
		ApplyRagdollCollisionRules(m_Ragdoll, &collide, modelIndex);
		return m_Physics.FindCollisionSet(static_cast<unsigned int>(modelIndex));
	}

	CPhysicsCollision m_Collision;
	CPhysics m_Physics;
	RagdollRecord m_Ragdoll;
	std::string m_Text;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	IPhysics *m_pSavedPhysics = nullptr;
};

const char kSolids[] = "solid { \"index\" \"0\" \"name\" \"a\" } solid { \"index\" \"1\" \"name\" \"b\" } ";
}  // namespace

TEST_F(RagdollTest, CollisionRulesDecideWhichPiecesMeet)
{
	Chain();
	struct Case
	{
		const char *rules;
		bool pair01, pair02, pair12;
	} cases[] = {
		// Without rules every pair but a child and its parent.
		{"", false, true, false},
		{"collisionrules { \"collisionpair\" \"0,1\" }", true, false, false},
		{"collisionrules { \"selfcollisions\" \"0\" \"collisionpair\" \"0,1\" \"collisionpair\" \"1,2\" }", false, false,
			false},
		{"collisionrules { \"COLLISIONPAIR\" \"2,1\" \"collisionpair\" \"99,-3\" \"collisionpair\" \"0\" }", false, false,
			true},
	};
	int model = 10;
	for (const Case &c : cases)
	{
		IPhysicsCollisionSet *set = Rules(model++, std::string(kSolids) + c.rules);
		ASSERT_NE(set, nullptr) << c.rules;
		EXPECT_EQ(set->ShouldCollide(0, 1), c.pair01) << c.rules;
		EXPECT_EQ(set->ShouldCollide(0, 2), c.pair02) << c.rules;
		EXPECT_EQ(set->ShouldCollide(1, 2), c.pair12) << c.rules;
	}
}

TEST_F(RagdollTest, AModelKeepsTheSetOfItsFirstRagdoll)
{
	Chain();
	IPhysicsCollisionSet *first = Rules(20, "collisionrules { \"collisionpair\" \"0,2\" }");
	IPhysicsCollisionSet *second = Rules(20, "");
	EXPECT_EQ(first, second);
	EXPECT_TRUE(second->ShouldCollide(0, 2));
	EXPECT_FALSE(second->ShouldCollide(0, 1));
}

TEST_F(RagdollTest, LongPairTokensAreCutNotOverrun)
{
	Chain();
	const std::string longName(600, '1');
	IPhysicsCollisionSet *set =
		Rules(30, "collisionrules { \"collisionpair\" \"" + longName + "," + longName + "\" \"collisionpair\" \"1,2\" }");
	ASSERT_NE(set, nullptr);
	EXPECT_TRUE(set->ShouldCollide(1, 2));
	EXPECT_FALSE(set->ShouldCollide(0, 1));
}

TEST_F(RagdollTest, AnimatedFrictionReadsItsFiveKeys)
{
	CRagdollAnimatedFriction handler(&m_Ragdoll);
	struct Case
	{
		const char *key, *value;
	} keys[] = {{"animfrictionmin", "10"}, {"ANIMFRICTIONMAX", "250"}, {"animfrictiontimein", "0.5"},
		{"animfrictiontimeout", "1.25"}, {"animfrictiontimehold", "2"}, {"other", "7"}};
	for (const Case &k : keys)
		handler.ParseKeyValue(nullptr, k.key, k.value);
	EXPECT_EQ(m_Ragdoll.animfriction.iMinAnimatedFriction, 10);
	EXPECT_EQ(m_Ragdoll.animfriction.iMaxAnimatedFriction, 250);
	EXPECT_FLOAT_EQ(m_Ragdoll.animfriction.flFrictionTimeIn, 0.5f);
	EXPECT_FLOAT_EQ(m_Ragdoll.animfriction.flFrictionTimeOut, 1.25f);
	EXPECT_FLOAT_EQ(m_Ragdoll.animfriction.flFrictionTimeHold, 2.0f);
}

TEST_F(RagdollTest, AChildBoneStaysAtItsParentsFrameOffset)
{
	CPlacedObject root(Vector(100, 0, 0), QAngle(0, 90, 0), true);
	CPlacedObject child(Vector(500, 500, 500), QAngle(0, 0, 0), false);  // drifted away
	m_Ragdoll.listCount = 2;
	m_Ragdoll.list[0] = RagdollElement{Vector(0, 0, 0), &root, nullptr, -1};
	m_Ragdoll.list[1] = RagdollElement{Vector(10, 0, 0), &child, nullptr, 0};
	m_Ragdoll.boneIndex[0] = 3;
	m_Ragdoll.boneIndex[1] = 1;

	Matrix3x4 bones[4];
	ASSERT_TRUE(ReadRagdollBoneMatrix(m_Ragdoll, bones, 0));
	ASSERT_TRUE(ReadRagdollBoneMatrix(m_Ragdoll, bones, 1));
	Vector placed;
	Matrix3x4ColumnToVector(bones[1], 3, placed);
	// 10 units along the parent's x axis, which faces +y.
	EXPECT_NEAR(placed.x, 100.0f, 1e-3f);
	EXPECT_NEAR(placed.y, 10.0f, 1e-3f);
	EXPECT_NEAR(placed.z, 0.0f, 1e-3f);

	m_Ragdoll.boneIndex[1] = -1;
	EXPECT_FALSE(ReadRagdollBoneMatrix(m_Ragdoll, bones, 1));

	EXPECT_FALSE(AreRagdollElementsAsleep(m_Ragdoll));
	child.m_bAsleep = true;
	EXPECT_TRUE(AreRagdollElementsAsleep(m_Ragdoll));
	EXPECT_TRUE(AreRagdollElementsAsleep(RagdollRecord{}));
}

TEST_F(RagdollTest, LowViolenceFollowsTheSettingsButNotOnTheListedMaps)
{
	violence_hblood.SetIntValue(0);
	UpdateRagdollLowViolence("test_dynamic");
	EXPECT_TRUE(RagdollLowViolenceState());
	UpdateRagdollLowViolence("D3_Citadel_04");
	EXPECT_FALSE(RagdollLowViolenceState()) << "the map names compare without case";
	zu2_episodic.SetIntValue(1);
	UpdateRagdollLowViolence("d3_citadel_04");
	EXPECT_TRUE(RagdollLowViolenceState());
	UpdateRagdollLowViolence("ep1_citadel_02b");
	EXPECT_FALSE(RagdollLowViolenceState());
	zu2_episodic.Revert();
	violence_hblood.Revert();
	UpdateRagdollLowViolence("test_dynamic");
	EXPECT_FALSE(RagdollLowViolenceState());
}
