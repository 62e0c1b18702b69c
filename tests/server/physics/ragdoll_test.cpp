// The ragdoll module: building from model data (elements, joints, refused
// joints), collision rules of a model's set, animated friction, the element
// queries, separation repair and the low-violence switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entitytest.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/entity/baseentity.h"
#include "server/effects/utileffects.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/ragdoll.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testmodels.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "walkerragdoll.h"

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
	// The answer comes from a public field, so a test can put the object to sleep or wake it
	// between two queries.
	bool IsAsleep() const override { return m_bAsleep; }
	const CPhysCollide *GetCollisionModel() const override { return nullptr; }
	float GetSphereRadius() const override { return 0.0f; }
	bool IsStatic() const override { return false; }
	bool IsMoveable() const override { return true; }
	void *GetGameData() const override { return nullptr; }
	// Either pointer may be null when the caller wants only the other half.
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecOrigin;
		if (angles)
			*angles = m_angAngles;
	}
	// Moves and velocities are ignored, so the object stays where its constructor put it and a
	// test can rely on its numbers.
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

// Swaps the global physics interfaces for its own for the length of one test. There is no physics
// environment here: the ragdoll records are filled in by hand, which keeps these tests to the
// functions that read or change a record.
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
		// The low-violence state is global, so it is switched off here even for tests that never
		// touched it.
		SetRagdollLowViolenceState(false);
	}

	// Three elements in a chain: 1 hangs from 0, 2 from 1.
	void Chain()
	{
		// Parent indices come out as -1, 0 and 1, where -1 marks the root. Element and bone
		// numbers are the same, so pair numbers in the rules can be read as either.
		m_Ragdoll.listCount = 3;
		for (int i = 0; i < 3; ++i)
		{
			m_Ragdoll.list[i].parentIndex = i - 1;
			m_Ragdoll.boneIndex[i] = i;
		}
	}

	// Applies the rules text to the current record and returns the set stored under the model
	// index. The text is kept in a member because the collide set holds only a raw pointer to its
	// characters. The pointer to the solids is null, so only calls that work from the text belong
	// here.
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

// The cases cover four rules. Listing a pair turns off the default, so "0,1" enables that pair,
// even though it is a child and its parent, and disables 0-2. With "selfcollisions" at 0, the
// pairs listed after it have no effect. Keys compare without case and "2,1" means the same as
// "1,2". Pairs with numbers out of range or with one number missing are skipped.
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
	// Each case needs a model index of its own, because a set once made for an index is kept and
	// the next rules would not be applied.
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
	// The lookup is by model index, so this second call finds the set made above and returns the
	// same pointer. Its empty rules do not replace the first ones.
	IPhysicsCollisionSet *second = Rules(20, "");
	EXPECT_EQ(first, second);
	EXPECT_TRUE(second->ShouldCollide(0, 2));
	EXPECT_FALSE(second->ShouldCollide(0, 1));
}

TEST_F(RagdollTest, LongPairTokensAreCutNotOverrun)
{
	Chain();
	// Each side of the comma is 600 digits long, far more than any element number needs. The pair
	// has to be dropped without disturbing the parser, which the valid pair "1,2" after it shows.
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
	// The handler writes to the ragdoll given to its constructor, so the data pointer can be null
	// here. Keys match without regard to case, and the unknown key "other" changes none of the
	// five values.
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
	// The first member is the offset in the parent's frame and the last is the parent's element
	// index. The root has -1 there, and the child names element 0.
	m_Ragdoll.list[0] = RagdollElement{Vector(0, 0, 0), &root, nullptr, -1};
	m_Ragdoll.list[1] = RagdollElement{Vector(10, 0, 0), &child, nullptr, 0};
	// Element and bone numbers differ on purpose: element 0 drives bone 3 and element 1 drives
	// bone 1. Mixing up the two kinds of index would read or write the wrong matrix.
	m_Ragdoll.boneIndex[0] = 3;
	m_Ragdoll.boneIndex[1] = 1;

	Matrix3x4 bones[4];
	// The root goes first, so that bones[3] is filled before the child is placed relative to it.
	ASSERT_TRUE(ReadRagdollBoneMatrix(m_Ragdoll, bones, 0));
	ASSERT_TRUE(ReadRagdollBoneMatrix(m_Ragdoll, bones, 1));
	Vector placed;
	// Column 3 of the matrix is the translation. The offset (10, 0, 0) turned by 90 degrees of yaw
	// is (0, 10, 0), which added to the root at (100, 0, 0) gives (100, 10, 0). The child object's
	// own position of (500, 500, 500) plays no part.
	Matrix3x4ColumnToVector(bones[1], 3, placed);
	// 10 units along the parent's x axis, which faces +y.
	EXPECT_NEAR(placed.x, 100.0f, 1e-3f);
	EXPECT_NEAR(placed.y, 10.0f, 1e-3f);
	EXPECT_NEAR(placed.z, 0.0f, 1e-3f);

	// An element without a bone has no matrix to write, and the call reports that by returning
	// false.
	m_Ragdoll.boneIndex[1] = -1;
	EXPECT_FALSE(ReadRagdollBoneMatrix(m_Ragdoll, bones, 1));

	// One awake element keeps the whole ragdoll awake: the root already sleeps here, the child
	// does not. A ragdoll with no elements counts as asleep, as the last check shows.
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
	// This setting selects which maps are exempt. With it on, d3_citadel_04 loses its exemption
	// and ep1_citadel_02b has one.
	zu2_episodic.SetIntValue(1);
	UpdateRagdollLowViolence("d3_citadel_04");
	EXPECT_TRUE(RagdollLowViolenceState());
	UpdateRagdollLowViolence("ep1_citadel_02b");
	EXPECT_FALSE(RagdollLowViolenceState());
	// Both settings are global and have to go back to their defaults. The update after that
	// recomputes the state, since changing a setting does not by itself call
	// UpdateRagdollLowViolence.
	zu2_episodic.Revert();
	violence_hblood.Revert();
	UpdateRagdollLowViolence("test_dynamic");
	EXPECT_FALSE(RagdollLowViolenceState());
}

// ---------------------------------------------------------------------------
// Building from model data
// ---------------------------------------------------------------------------

namespace
{
class CRecordingGroup final : public IPhysicsConstraintGroup
{
public:
	void Activate() override { ++activations; }
	// The group never reports an error, so a clear that is counted below was made without the
	// group asking for it.
	bool IsInErrorState() override { return false; }
	void ClearErrorState() override { ++clears; }
	int activations = 0;
	int clears = 0;
};

// Holds nothing together. It keeps the two objects and the limits it was created with, so a test
// can compare them with the model text without simulating.
class CRecordingJoint final : public IPhysicsConstraint
{
public:
	IPhysicsObject *GetReferenceObject() const override { return reference; }
	IPhysicsObject *GetAttachedObject() const override { return attached; }
	IPhysicsObject *reference = nullptr;
	IPhysicsObject *attached = nullptr;
	RagdollJointParams params{};
};

// The host's Bullet environment for the objects; groups and joints recorded.
class CJointRecordingEnvironment final : public IPhysicsEnvironment
{
public:
	// The wrapped environment is borrowed, not owned. It must outlive this object, and whoever
	// created it destroys it.
	explicit CJointRecordingEnvironment(IPhysicsEnvironment *real) : m_pReal(real) {}
	void SetGravity(const Vector &gravity) override { m_pReal->SetGravity(gravity); }
	void GetGravity(Vector *gravity) const override { m_pReal->GetGravity(gravity); }
	void SetSimulationTimestep(float timestep) override { m_pReal->SetSimulationTimestep(timestep); }
	float GetSimulationTimestep() const override { return m_pReal->GetSimulationTimestep(); }
	void Simulate(float deltaTime) override { m_pReal->Simulate(deltaTime); }
	bool IsInSimulation() const override { return m_pReal->IsInSimulation(); }
	IPhysicsObject *CreatePolyObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override
	{
		return m_pReal->CreatePolyObject(model, materialIndex, origin, angles, params);
	}
	IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override
	{
		return m_pReal->CreatePolyObjectStatic(model, materialIndex, origin, angles, params);
	}
	void DestroyObject(IPhysicsObject *object) override { m_pReal->DestroyObject(object); }
	int GetActiveObjectCount() const override { return m_pReal->GetActiveObjectCount(); }
	void GetActiveObjects(IPhysicsObject **list) const override { m_pReal->GetActiveObjects(list); }
	// Only the parameters of the latest group are kept, while the groups themselves add up. Each
	// one is allocated separately, so the pointer handed out stays valid when the vector grows.
	IPhysicsConstraintGroup *CreateConstraintGroup(const ConstraintGroupParams &params) override
	{
		groupParams = params;
		groups.push_back(std::make_unique<CRecordingGroup>());
		return groups.back().get();
	}
	IPhysicsConstraint *CreateRagdollConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const RagdollJointParams &params) override
	{
		joints.push_back(std::make_unique<CRecordingJoint>());
		joints.back()->reference = reference;
		joints.back()->attached = attached;
		joints.back()->params = params;
		return joints.back().get();
	}
	// Destruction is only counted. The vectors keep the joints and groups, so a test can still
	// look at them after the ragdoll is gone, but the pointers to bodies inside a joint are then
	// stale.
	void DestroyConstraint(IPhysicsConstraint *) override { ++destroyedJoints; }
	void DestroyConstraintGroup(IPhysicsConstraintGroup *) override { ++destroyedGroups; }

	IPhysicsEnvironment *m_pReal;
	ConstraintGroupParams groupParams{};
	std::vector<std::unique_ptr<CRecordingGroup>> groups;
	std::vector<std::unique_ptr<CRecordingJoint>> joints;
	int destroyedJoints = 0;
	int destroyedGroups = 0;
};

// The animation model's two bones, "root" and "hand" (10 units above it),
// with as many one-box solids as the text names.
class RagdollBuildTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		m_pSavedPhysics = g_pPhysicsEngine;
		g_pPhysicsEngine = &m_Physics;
		m_pRealEnvironment = m_Physics.CreateEnvironment();
		m_pEnvironment = std::make_unique<CJointRecordingEnvironment>(m_pRealEnvironment);
		// The global points to the recorder and not to the real environment, so code that goes
		// through the global is recorded as well.
		g_pPhysicsEnvironment = m_pEnvironment.get();
		m_Models.Add("models/anim.mdl", testmodels::AnimModel());
		m_pBody = Make<CBaseAnimating>("prop_dynamic");
		m_pBody->AssignModel("models/anim.mdl");
		m_pBox = g_pCollisionModels->BBoxToCollide(Vector(-2, -2, -2), Vector(2, 2, 2));
		// All 32 entries share one box, so TearDown destroys a single shape. The array is longer
		// than the limit of 24 elements, which lets a test ask for 25 solids without reading past
		// its end.
		for (int i = 0; i < 32; ++i)
			m_Solids[i] = m_pBox;
		SetIdentityMatrix3x4(m_Bones[0]);
		SetIdentityMatrix3x4(m_Bones[1]);
		// Column 3 is the translation, so bone 1 sits 10 units above bone 0 with no rotation. The
		// rest offset checked in the joint test comes from here.
		VectorToMatrix3x4Column(Vector(0, 0, 10), 3, m_Bones[1]);
	}
	void TearDown() override
	{
		// The order matters. The elements go first, while the environment and the box they use
		// still exist; the recorder goes before the environment it forwards to; the saved
		// interfaces come back last. A test may already have destroyed the elements, so this call
		// also has to cope with an empty record.
		DestroyRagdollElements(m_Ragdoll);
		g_pCollisionModels->DestroyCollide(m_pBox);
		g_pPhysicsEnvironment = nullptr;
		m_pEnvironment.reset();
		m_Physics.DestroyEnvironment(m_pRealEnvironment);
		g_pPhysicsEngine = m_pSavedPhysics;
		g_pCollisionModels = m_pSavedCollision;
		EntityTest::TearDown();
	}

	// The text and the collide set live in members because the set keeps raw pointers and a test
	// may pass it to ActivateRagdollElements after this returns. Both poses are the same array, so
	// the bones do not move over boneDt. A test that activates the ragdoll has to use the same
	// model index.
	bool Build(int solidCount, const std::string &text, int modelIndex = 40)
	{
		m_Text = text;
		m_Set = PhysCollideSet{solidCount, m_Solids, m_Text.c_str()};
		RagdollParams params{};
		params.pGameData = m_pBody;
		params.pCollide = &m_Set;
		params.pStudioHdr = m_pBody->StudioHeader();
		params.modelIndex = modelIndex;
		params.forceBoneIndex = -1;
		params.pPrevBones = m_Bones;
		params.pCurrentBones = m_Bones;
		params.boneDt = 0.1f;
		params.jointFrictionScale = 2.0f;
		return BuildRagdollFromModel(m_Ragdoll, params, m_pEnvironment.get());
	}

	// Writes blocks with indices 0 to count - 1, all on the same bone. Several solids may share a
	// bone, which is how a model of two bones reaches the element limit.
	static std::string Solids(int count, const char *bone)
	{
		std::string text;
		for (int i = 0; i < count; ++i)
			text += "solid { \"index\" \"" + std::to_string(i) + "\" \"name\" \"" + bone + "\" \"mass\" \"5\" }\n";
		return text;
	}

	CPhysicsCollision m_Collision;
	CPhysics m_Physics;
	IPhysicsEnvironment *m_pRealEnvironment = nullptr;
	std::unique_ptr<CJointRecordingEnvironment> m_pEnvironment;
	CTestModels m_Models{m_Engine};
	CBaseAnimating *m_pBody = nullptr;
	CPhysCollide *m_pBox = nullptr;
	const CPhysCollide *m_Solids[32];
	Matrix3x4 m_Bones[2];
	PhysCollideSet m_Set{};
	std::string m_Text;
	RagdollRecord m_Ragdoll{};
	IPhysicsCollision *m_pSavedCollision = nullptr;
	IPhysics *m_pSavedPhysics = nullptr;
};
}  // namespace

TEST_F(RagdollBuildTest, TwentyFourSolidsBuildTwentyFiveBuildNothing)
{
	EXPECT_TRUE(Build(24, Solids(24, "root")));
	EXPECT_EQ(m_Ragdoll.listCount, 24);
	EXPECT_EQ(m_pEnvironment->groupParams.minErrorTicks, 15);
	EXPECT_FLOAT_EQ(m_pEnvironment->groupParams.errorTolerance, 3.0f);
	// The game index of each object is its element number, the same number that the collision set
	// uses for its pairs.
	for (int i = 0; i < 24; ++i)
	{
		EXPECT_EQ(m_Ragdoll.list[i].pObject->GetGameIndex(), i);
		EXPECT_TRUE(m_Ragdoll.list[i].pObject->GetGameFlags() & FVPHYSICS_PART_OF_RAGDOLL);
	}
	DestroyRagdollElements(m_Ragdoll);
	EXPECT_EQ(m_Ragdoll.listCount, 0);

	// One solid too many refuses the whole model instead of building the first 24, and the record
	// stays empty.
	EXPECT_FALSE(Build(25, Solids(25, "root")));
	EXPECT_EQ(m_Ragdoll.listCount, 0);
	// Repeated blocks of a smaller model still stop at 24 elements.
	std::string repeated;
	// The solid count passed here is 2, so the check on the count lets the model through. The 30
	// blocks then have to be stopped one by one when the list is full.
	for (int i = 0; i < 30; ++i)
		repeated += "solid { \"index\" \"0\" \"name\" \"root\" }\n";
	EXPECT_TRUE(Build(2, repeated));
	EXPECT_EQ(m_Ragdoll.listCount, 24);
}

TEST_F(RagdollBuildTest, AJointHoldsTheChildAtItsRestOffset)
{
	const std::string text = Solids(1, "root") + "solid { \"index\" \"1\" \"name\" \"hand\" \"mass\" \"5\" }\n" +
							 "ragdollconstraint { \"parent\" \"0\" \"child\" \"1\" \"xmin\" \"-30\" \"xmax\" \"40\" "
							 "\"xfriction\" \"3\" }\n";
	ASSERT_TRUE(Build(2, text));
	// The size is asserted before the first joint is read, as a missing joint would otherwise mean
	// reading past an empty vector.
	ASSERT_EQ(m_pEnvironment->joints.size(), 1u);
	const CRecordingJoint &joint = *m_pEnvironment->joints[0];
	// The child is the reference object and the parent the attached one, which is easy to get the
	// wrong way round.
	EXPECT_EQ(joint.reference, m_Ragdoll.list[1].pObject);
	EXPECT_EQ(joint.attached, m_Ragdoll.list[0].pObject);
	EXPECT_FLOAT_EQ(joint.params.axes[0].minRotation, -30.0f);
	EXPECT_FLOAT_EQ(joint.params.axes[0].maxRotation, 40.0f);
	// The model text gives a friction of 3 and Build passes a scale of 2, hence 6. The limits of
	// -30 and 40 are not scaled.
	EXPECT_FLOAT_EQ(joint.params.axes[0].torque, 6.0f) << "the friction scale 2 applies";
	EXPECT_EQ(m_Ragdoll.list[1].parentIndex, 0);
	EXPECT_EQ(m_Ragdoll.list[1].pConstraint, m_pEnvironment->joints[0].get());
	EXPECT_NEAR(m_Ragdoll.list[1].originParentSpace.z, 10.0f, 1e-4f);

	// Building alone does not wake the joint group or make the collision set; both are checked
	// only after this call. The 40 is the default model index of Build, and the set is then found
	// under it.
	ActivateRagdollElements(m_Ragdoll, &m_Set, 40, true);
	EXPECT_EQ(m_pEnvironment->groups[0]->activations, 1);
	EXPECT_TRUE(m_Ragdoll.list[0].pObject->GetGameFlags() & FVPHYSICS_MULTIOBJECT_ENTITY);
	IPhysicsCollisionSet *set = m_Physics.FindCollisionSet(40);
	ASSERT_NE(set, nullptr);
	EXPECT_FALSE(set->ShouldCollide(0, 1)) << "a child never meets its parent";

	DestroyRagdollElements(m_Ragdoll);
	EXPECT_EQ(m_pEnvironment->destroyedJoints, 1);
	EXPECT_EQ(m_pEnvironment->destroyedGroups, 1);
	EXPECT_EQ(m_Ragdoll.pGroup, nullptr);
}

// The solid on "tail" finds no bone, so the elements are 0 for "root" and 1 for "hand".
// Constraints name elements: 1-1 joins a piece to itself, while 0-2 and 0-30 point beyond the two
// that exist. With the negative parent refused too, no joint is made and "hand" keeps -1 as its
// parent.
TEST_F(RagdollBuildTest, BadJointsAndMissingBonesAreLeftOut)
{
	// The capture has to exist before Build, since the messages are printed while the model text
	// is read.
	CSpewCapture spew;
	const std::string text = Solids(1, "root") + "solid { \"index\" \"1\" \"name\" \"tail\" }\n" +
							 "solid { \"index\" \"2\" \"name\" \"hand\" }\n" +
							 "ragdollconstraint { \"parent\" \"1\" \"child\" \"1\" }\n" +
							 "ragdollconstraint { \"parent\" \"0\" \"child\" \"2\" }\n" +
							 "ragdollconstraint { \"parent\" \"0\" \"child\" \"30\" }\n" +
							 "ragdollconstraint { \"parent\" \"-1\" \"child\" \"1\" }\n";
	ASSERT_TRUE(Build(3, text));
	EXPECT_EQ(m_Ragdoll.listCount, 2) << "the solid of the missing bone makes no element";
	EXPECT_NE(spew.Text().find("CRagdollProp::CreateObjects:  Couldn't Lookup Bone tail\n"), std::string::npos);
	EXPECT_NE(spew.Text().find("Bogus constraint on ragdoll"), std::string::npos);
	EXPECT_NE(spew.Text().find("constraint 0-2 names an element that was not created"), std::string::npos);
	EXPECT_NE(spew.Text().find("constraint 0-30 names an element that was not created"), std::string::npos);
	EXPECT_TRUE(m_pEnvironment->joints.empty());
	EXPECT_EQ(m_Ragdoll.list[1].parentIndex, -1);
}

TEST_F(RagdollBuildTest, SeparationWithoutJointsOnlyClearsTheErrorState)
{
	ASSERT_TRUE(Build(1, Solids(1, "root")));
	// The separation message depends on the developer level, which is raised just for this call
	// and put back before the checks.
	developer.SetIntValue(2);
	CSpewCapture spew;
	FixRagdollSeparation(m_Ragdoll, m_pBody);
	developer.Revert();
	EXPECT_NE(spew.Text().find("Ragdoll separation flags: 0001 ("), std::string::npos) << spew.Text();
	EXPECT_EQ(m_pEnvironment->groups[0]->clears, 1);
}

TEST(WalkerRagdoll, TenSolidsAndNineJointsFallTogetherAndComeToRest)
{
	CWalkerRagdollScene scene;
	ASSERT_TRUE(scene.Build());
	const RagdollRecord &ragdoll = scene.m_Ragdoll;
	EXPECT_EQ(scene.m_pEnvironment->GetConstraintCount(), 9);
	const char *bones[] = {"pelvis", "spine", "spine2", "head", "l_upperarm", "r_upperarm", "l_thigh", "l_calf",
		"r_thigh", "r_calf"};
	for (int i = 0; i < 10; ++i)
		EXPECT_STREQ(scene.m_Walker.BoneAt(ragdoll.boneIndex[i])->Name(), bones[i]);
	// The loop starts at 1 because the pelvis is the root and has no joint to measure. This also
	// explains 9 joints for 10 solids.
	for (int i = 1; i < 10; ++i)
		EXPECT_LT(scene.JointGap(i), 0.01f) << bones[i] << ": built where its joint holds it";

	// Its collision set (made at activation) keeps each piece from its
	// parent, which it overlaps at the joint.
	for (int step = 0; step < 400; ++step)
		scene.m_pEnvironment->Simulate(0.015f);
	for (int i = 0; i < 10; ++i)
	{
		Vector origin;
		ragdoll.list[i].pObject->GetPosition(&origin, nullptr);
		EXPECT_GT(origin.z, -1.0f) << bones[i] << " stays above the floor";
		EXPECT_LT(origin.z, 30.0f) << bones[i] << " fell";
		if (i > 0)
		{
			EXPECT_LT(scene.JointGap(i), 1.0f) << bones[i] << " stays joined";
		}
	}
	EXPECT_TRUE(AreRagdollElementsAsleep(ragdoll));
	EXPECT_FALSE(ragdoll.pGroup->IsInErrorState());
}

TEST(PlayerBodyRagdoll, EveryBodyBuildsNineJoinedSolidsAndADeadPlayerFallsFlat)
{
	// Bob's body, shot in the back as he stands, lies on the floor within
	// three seconds, joined.
	CWalkerRagdollScene scene("models/player/diz_gam.mdl");
	ASSERT_TRUE(scene.Build(9));
	EXPECT_EQ(scene.m_pEnvironment->GetConstraintCount(), 8);
	const Vector push(120.0f, 0.0f, 0.0f), still(0.0f, 0.0f, 0.0f);
	// Only element 1 is pushed, so the rest of the body can follow only through the joints. The
	// speed is added to what the element already has.
	scene.m_Ragdoll.list[1].pObject->AddVelocity(&push, &still);
	for (int step = 0; step < 200; ++step)
		scene.m_pEnvironment->Simulate(0.015f);
	for (int i = 0; i < 9; ++i)
	{
		Vector origin;
		scene.m_Ragdoll.list[i].pObject->GetPosition(&origin, nullptr);
		EXPECT_GT(origin.z, -1.0f) << i << " stays above the floor";
		EXPECT_LT(origin.z, 14.0f) << i << " lies down";
		if (i > 0)
		{
			EXPECT_LT(scene.JointGap(i), 1.0f) << i << " stays joined";
		}
	}

	// Every body a player can wear or leave behind (game/models/player: the
	// team models, the VIP's and the dead-part bodies) becomes such a
	// ragdoll, each solid but the pelvis joined to its parent; a body
	// without them would stand where it died.
	int bodies = 0;
	for (const auto &entry : std::filesystem::directory_iterator(ZYR_SOURCE_DIR "/game/models/player"))
	{
		// Other files in the folder are skipped. The name without its extension is then turned
		// into the .mdl path under which the model is precached.
		if (entry.path().extension() != ".tmdl")
			continue;
		const std::string path = "models/player/" + entry.path().stem().string() + ".mdl";
		SCOPED_TRACE(path);
		const int model = scene.m_Host.GetEngineServer().PrecacheModel(path.c_str(), true);
		StudioModelHeader header(&scene.m_Host.GetModelCache());
		header.Attach(modelinfo->GetStudiomodel(modelinfo->GetModel(model)));
		ASSERT_NE(header.Header(), nullptr);
		// Asserted before building because all bodies are posed with the scene's own bone arrays,
		// so their skeletons have to match in size.
		ASSERT_EQ(header.BoneCount(), 9);
		RagdollParams params{};
		params.pGameData = &scene.m_nSetId;
		params.pCollide = modelinfo->GetCollisionModelSet(model);
		params.pStudioHdr = &header;
		params.modelIndex = model;
		params.forceBoneIndex = -1;
		params.pPrevBones = scene.m_Bones;
		params.pCurrentBones = scene.m_Bones;
		params.boneDt = 0.1f;
		ASSERT_NE(params.pCollide, nullptr);
		RagdollRecord ragdoll{};
		EXPECT_TRUE(BuildRagdollFromModel(ragdoll, params, scene.m_pEnvironment));
		EXPECT_EQ(ragdoll.listCount, 9);
		for (int i = 0; i < ragdoll.listCount; ++i)
		{
			// Both sides are truth values: the root must have neither parent nor joint, and every
			// other element must have both.
			EXPECT_EQ(ragdoll.list[i].parentIndex >= 0, i > 0) << i;
			EXPECT_EQ(ragdoll.list[i].pConstraint != nullptr, i > 0) << i;
		}
		// All bodies are built in the same environment, so each ragdoll is removed before the next
		// one is made.
		DestroyRagdollElements(ragdoll);
		++bodies;
	}
	// The exact count also catches an empty or wrong folder, where the loop would check nothing
	// and still pass. It has to be changed whenever a body is added or removed.
	EXPECT_EQ(bodies, 129);
}

TEST(RagdollPoseChange, ChangeTransformsBecomeEachElementsVelocity)
{
	// Element 0 was moved 10 units back along x, element 1 turned -90
	// degrees about z: the velocities undo the moves.
	CStandInPhysicsEnvironment environment;
	const CPhysCollide box(Vector(-2, -2, -2), Vector(2, 2, 2));
	PhysObjectParams params = {};
	params.mass = 5.0f;
	RagdollRecord ragdoll{};
	ragdoll.listCount = 2;
	// Both elements share one box shape and start without rotation, at heights 0 and 10.
	for (int i = 0; i < 2; ++i)
		ragdoll.list[i].pObject =
			environment.CreatePolyObject(&box, 0, Vector(0, 0, 10.0f * i), QAngle(0, 0, 0), &params);
	Matrix3x4 changes[2];
	AnglesOriginToMatrix3x4(QAngle(0, 0, 0), Vector(-10, 0, 0), changes[0]);
	AnglesOriginToMatrix3x4(QAngle(0, -90, 0), Vector(0, 0, 0), changes[1]);
	// Each change is inverted and used as a velocity without dividing by a time: -10 units along x
	// becomes +10 units per second, and -90 degrees about z becomes +90 degrees per second. The
	// linear part of element 1 stays zero, so turning it does not push it sideways.
	ApplyPoseChangeAsVelocity(ragdoll, changes);
	Vector linear, angular;
	ragdoll.list[0].pObject->GetVelocity(&linear, &angular);
	EXPECT_NEAR((linear - Vector(10, 0, 0)).Length(), 0.0f, 1e-4f);
	EXPECT_NEAR(angular.Length(), 0.0f, 1e-4f);
	ragdoll.list[1].pObject->GetVelocity(&linear, &angular);
	EXPECT_NEAR(linear.Length(), 0.0f, 1e-4f);
	EXPECT_NEAR((angular - Vector(0, 0, 90)).Length(), 0.0f, 1e-3f);
	ApplyPoseChangeAsVelocity(ragdoll, nullptr);   // no transforms: nothing
}
