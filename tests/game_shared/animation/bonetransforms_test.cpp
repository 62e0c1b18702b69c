#include <gtest/gtest.h>

#include <cmath>

#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "sixtybonemodel.h"
#include "studiofixture.h"

namespace
{
Vector Column(const Matrix3x4 &matrix, int column)
{
	Vector v;
	Matrix3x4ColumnToVector(matrix, column, v);
	return v;
}

void ExpectNear(const Vector &a, const Vector &b, float tolerance, const char *what)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what;
	EXPECT_NEAR(a.y, b.y, tolerance) << what;
	EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class BoneTransformTest : public StudioFixture
{
protected:
	void Poison()
	{
		for (Matrix3x4 &m : m_Matrices)
		{
			for (int r = 0; r < 3; r++)
				for (int c = 0; c < 4; c++)
					m[r][c] = 7.0f;
		}
	}
	bool Poisoned(int bone) const { return m_Matrices[bone][1][2] == 7.0f; }

	Vector m_Positions[MAXSTUDIOBONES];
	Quaternion m_Rotations[MAXSTUDIOBONES];
	Matrix3x4 m_Matrices[MAXSTUDIOBONES];
};

TEST_F(BoneTransformTest, BuildsEveryBoneOrOneChainUnderTheMask)
{
	MdlModel source = sixtybone::MakeModel();
	source.bones[sixtybone::HEAD].flags = BONE_USED_BY_ATTACHMENT;
	StudioModelHeader &model = AddAndWrap("models/sixty.mdl", source);
	InitRestPose(&model, m_Positions, m_Rotations);

	// A bone past the model's builds bone 0 alone.
	Poison();
	BuildBoneMatrices(&model, QAngle(0, 90, 0), Vector(100, 0, 0), m_Positions, m_Rotations, 200, m_Matrices,
		BONE_USED_BY_ANYTHING);
	ExpectNear(Column(m_Matrices[0], 3), Vector(100, 0, 36), 1e-4f, "root");
	ExpectNear(Column(m_Matrices[0], 0), Vector(0, 1, 0), 1e-5f, "root turned");
	for (int b = 1; b < sixtybone::BONE_COUNT; b++)
		EXPECT_TRUE(Poisoned(b)) << b;

	// One chain: the foot's parents only.
	Poison();
	BuildBoneMatrices(&model, QAngle(0, 0, 0), Vector(0, 0, 0), m_Positions, m_Rotations, sixtybone::L_FOOT,
		m_Matrices, BONE_USED_BY_ANYTHING);
	for (int b = 0; b < sixtybone::BONE_COUNT; b++)
		EXPECT_EQ(Poisoned(b), b != sixtybone::PELVIS && b != sixtybone::L_THIGH && b != sixtybone::L_CALF &&
				b != sixtybone::L_FOOT)
			<< b;
	ExpectNear(Column(m_Matrices[sixtybone::L_FOOT], 3), Vector(0, 4, 2), 1e-4f, "the foot hangs below the hip");

	// Every bone under the hit-box mask: the head (attachments only) keeps its matrix.
	Poison();
	BuildBoneMatrices(&model, QAngle(0, 0, 0), Vector(0, 0, 0), m_Positions, m_Rotations, -1, m_Matrices,
		BONE_USED_BY_HITBOX);
	EXPECT_TRUE(Poisoned(sixtybone::HEAD));
	EXPECT_FALSE(Poisoned(sixtybone::NECK));

	// The chain builder builds each bone once per visited set.
	BoneVisitedSet visited;
	visited.Clear();
	const Matrix3x4 root = m_Matrices[0];
	BuildBoneChainMatrix(&model, root, m_Positions, m_Rotations, sixtybone::L_CALF, m_Matrices, visited);
	const Matrix3x4 calf = m_Matrices[sixtybone::L_CALF];
	m_Positions[sixtybone::L_CALF].z += 5.0f;
	BuildBoneChainMatrix(&model, root, m_Positions, m_Rotations, sixtybone::L_FOOT, m_Matrices, visited);
	EXPECT_EQ(m_Matrices[sixtybone::L_CALF][2][3], calf[2][3]);
	BuildBoneChainMatrixFresh(&model, root, m_Positions, m_Rotations, sixtybone::L_CALF, m_Matrices);
	EXPECT_NE(m_Matrices[sixtybone::L_CALF][2][3], calf[2][3]);
}

class ProceduralBoneTest : public BoneTransformTest
{
protected:
	// 0 root, 1 arm (the control, at x 10), 2 hand, then the procedural
	// bones: 3 axis-driven by the arm's z axis, 4 rotation-driven by the
	// arm, 5 aims at the hand, 6 aims with its up along its aim, 7 aims at
	// the attachment "tip" (on the hand), 8 rotation-driven by the root.
	ProceduralBoneTest()
	{
		MdlModel model = OneBoneModel("procedural");
		auto bone = [&](const char *name, int parent, const Vector &position) {
			MdlBone b;
			b.name = name;
			b.parent = parent;
			b.position = position;
			model.bones.push_back(b);
			return static_cast<int>(model.bones.size()) - 1;
		};
		bone("arm", 0, Vector(10, 0, 0));
		bone("hand", 1, Vector(0, 5, 0));
		MdlProcedural axis;
		axis.type = STUDIO_PROC_AXISINTERP;
		axis.control = 1;
		axis.axis = 2;
		for (int e = 0; e < 6; e++)
			axis.entries[e] = {Vector(static_cast<float>(e), 0, 0), QAngle(0, 10.0f * e, 0)};
		model.bones[static_cast<size_t>(bone("axis", 0, Vector(0, 0, 0)))].procedural = axis;
		MdlProcedural rotation;
		rotation.type = STUDIO_PROC_QUATINTERP;
		rotation.control = 1;
		rotation.triggers = {{90.0f, QAngle(0, 0, 0), Vector(1, 0, 0), QAngle(0, 0, 0)},
			{90.0f, QAngle(0, 90, 0), Vector(3, 0, 0), QAngle(0, 40, 0)}};
		model.bones[static_cast<size_t>(bone("rotation", 0, Vector(0, 0, 0)))].procedural = rotation;
		MdlProcedural aim;
		aim.type = STUDIO_PROC_AIMATBONE;
		aim.parent = 0;
		aim.target = 2;
		model.bones[static_cast<size_t>(bone("aim", 0, Vector(0, 0, 0)))].procedural = aim;
		aim.up = aim.aim;
		model.bones[static_cast<size_t>(bone("aimflat", 0, Vector(0, 0, 0)))].procedural = aim;
		model.attachments = {{"tip", 0, 2, Vector(0, 0, 10), QAngle(0, 0, 0)}};
		aim.type = STUDIO_PROC_AIMATATTACH;
		aim.target = 0;
		aim.up = Vector(0, 0, 1);
		model.bones[static_cast<size_t>(bone("aimtip", 0, Vector(0, 0, 0)))].procedural = aim;
		rotation.control = 0;
		model.bones[static_cast<size_t>(bone("rootdriven", 0, Vector(0, 0, 0)))].procedural = rotation;
		m_pModel = &AddAndWrap("models/procedural.mdl", model);
	}

	// The pose with the arm turned by yaw, built and procedural bones applied.
	void Build(float armYaw, float rootYaw = 0.0f)
	{
		InitRestPose(m_pModel, m_Positions, m_Rotations);
		AnglesToQuaternion(QAngle(0, armYaw, 0), m_Rotations[1]);
		AnglesToQuaternion(QAngle(0, rootYaw, 0), m_Rotations[0]);
		BuildBoneMatrices(m_pModel, QAngle(0, 0, 0), Vector(0, 0, 0), m_Positions, m_Rotations, -1, m_Matrices,
			BONE_USED_BY_ANYTHING);
		BoneAccess access = {m_pModel, m_Matrices};
		for (int b = 3; b <= 8; b++)
			EXPECT_TRUE(ApplyProceduralBone(m_pModel, b, access)) << b;
	}
	float Yaw(int bone) const
	{
		QAngle angles;
		Matrix3x4ToAngles(m_Matrices[bone], angles);
		return angles.y;
	}

	StudioModelHeader *m_pModel = nullptr;
};

TEST_F(ProceduralBoneTest, AxisDrivenBonesPickTheirEntryByTheControlAxis)
{
	Build(0.0f);
	// The arm's z axis is exactly +z: entry 4 unchanged.
	EXPECT_NEAR(Yaw(3), 40.0f, 1e-3f);
	ExpectNear(Column(m_Matrices[3], 3), Vector(4, 0, 0), 1e-5f, "entry 4");
	BoneAccess access = {m_pModel, m_Matrices};
	EXPECT_FALSE(ApplyProceduralBone(m_pModel, 1, access));  // not procedural
	EXPECT_FALSE(ApplyProceduralBone(m_pModel, 99, access));
}

TEST_F(ProceduralBoneTest, RotationDrivenBonesBlendTheirTriggersIntoARigidMatrix)
{
	struct Case
	{
		float armYaw;
		float yaw;
		float x;
	};
	// On trigger 0; half way (both weigh 0.5); far from both: snapped to trigger 0.
	const Case cases[] = {{0.0f, 0.0f, 1.0f}, {45.0f, 20.0f, 2.0f}, {180.0f, 0.0f, 1.0f}};
	for (const Case &c : cases)
	{
		Build(c.armYaw);
		EXPECT_NEAR(Yaw(4), c.yaw, 1e-3f) << c.armYaw;
		EXPECT_NEAR(m_Matrices[4][0][3], c.x, 1e-5f) << c.armYaw;
		for (int column = 0; column < 3; column++)
			EXPECT_NEAR(Column(m_Matrices[4], column).Length(), 1.0f, 1e-5f) << c.armYaw;
	}
	// A root control: its own matrix's rotation drives it.
	Build(0.0f, 45.0f);
	EXPECT_NEAR(Yaw(8), 45.0f + 20.0f, 1e-3f);
}

TEST_F(ProceduralBoneTest, AimAtBonesTurnTowardsTheirTarget)
{
	Build(0.0f);
	// The hand lies at (10, 5, 0): the aim bone's x axis points there, its z stays up.
	Vector towards(10, 5, 0);
	VectorNormalize(towards);
	ExpectNear(Column(m_Matrices[5], 0), towards, 1e-5f, "aim");
	ExpectNear(Column(m_Matrices[5], 2), Vector(0, 0, 1), 1e-5f, "up");
	// An up vector along the aim uses the first rotation alone.
	ExpectNear(Column(m_Matrices[6], 0), towards, 1e-5f, "aim without up");
	// The attachment lies 10 above the hand.
	Vector tip(10, 5, 10);
	VectorNormalize(tip);
	ExpectNear(Column(m_Matrices[7], 0), tip, 1e-5f, "aim at the attachment");
}
} // namespace
