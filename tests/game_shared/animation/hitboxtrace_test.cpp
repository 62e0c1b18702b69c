#include <gtest/gtest.h>

#include "engine/contents.h"
#include "game_shared/animation/hitboxtrace.h"
#include "studiofixture.h"

namespace
{
class HitboxTraceTest : public StudioFixture
{
protected:
	// Bones: 0 root, 1 "near" at x 10, 2 "far" at x 20, 3 "turned" (yaw 90)
	// at (0, 30, 0), 4 "ghost" at x 40 with contents 2. Set 0 names the far
	// box first, set 1 the near one first; each box is 4 units across.
	HitboxTraceTest()
	{
		MdlModel model = OneBoneModel("targets");
		const struct
		{
			const char *name;
			Vector at;
			float yaw;
			int32 contents;
		} bones[] = {{"near", Vector(10, 0, 0), 0, 1}, {"far", Vector(20, 0, 0), 0, 1},
			{"turned", Vector(0, 30, 0), 90, 1}, {"ghost", Vector(40, 0, 0), 0, 2}};
		for (const auto &b : bones)
		{
			MdlBone bone;
			bone.name = b.name;
			bone.parent = 0;
			bone.position = b.at;
			bone.angles = QAngle(0, b.yaw, 0);
			bone.contents = b.contents;
			bone.physicsBone = 3;
			model.bones.push_back(bone);
			SetIdentityMatrix3x4(m_Matrices[model.bones.size() - 1]);
			AnglesOriginToMatrix3x4(bone.angles, bone.position, m_Matrices[model.bones.size() - 1]);
		}
		SetIdentityMatrix3x4(m_Matrices[0]);
		auto box = [](int bone, int group) {
			return MdlHitbox{bone, group, Vector(-2, -2, -2), Vector(2, 2, 2), ""};
		};
		model.hitboxSets = {{"far first", {box(2, 7), box(1, 5), box(3, 6), box(4, 8)}},
			{"near first", {box(1, 5), box(2, 7)}}};
		m_pModel = &AddAndWrap("models/targets.mdl", model);
		for (int b = 0; b < 5; b++)
			m_Table[b] = &m_Matrices[b];
	}

	bool Trace(int set, const Vector &start, const Vector &end, CTraceResult &trace, int mask = CONTENTS_SOLID)
	{
		CTraceRay ray;
		ray.InitLine(start, end);
		return TraceRayToHitboxes(ray, m_pModel, *m_pModel->HitboxSetAt(set), m_Table, mask, trace);
	}

	StudioModelHeader *m_pModel = nullptr;
	Matrix3x4 m_Matrices[5];
	const Matrix3x4 *m_Table[5];
};

TEST_F(HitboxTraceTest, TheNearerOfTwoBoxesIsReportedInEitherOrder)
{
	for (int set = 0; set < 2; set++)
	{
		CTraceResult trace;
		ASSERT_TRUE(Trace(set, Vector(0, 0, 0), Vector(100, 0, 0), trace)) << set;
		EXPECT_FLOAT_EQ(trace.m_flFraction, 0.08f);
		EXPECT_NEAR(trace.m_vecEnd.x, 8.0f, 1e-5f);
		EXPECT_EQ(trace.m_nHitGroup, 5);
		EXPECT_EQ(trace.m_nHitbox, set == 0 ? 1 : 0);
		EXPECT_EQ(trace.m_nContents, 1 | CONTENTS_HITBOX);
		EXPECT_EQ(trace.m_nPhysicsBone, 3);
		EXPECT_FALSE(trace.m_bStartSolid);
		// The minimum-x face: the bone's first column, negated.
		EXPECT_EQ(trace.m_Plane.normal, Vector(-1, 0, 0));
		EXPECT_FLOAT_EQ(trace.m_Plane.dist, -8.0f);
		EXPECT_EQ(trace.m_Plane.type, 3);
	}
}

TEST_F(HitboxTraceTest, FacesOfATurnedBoxSolidStartsMasksAndMissingMatrices)
{
	// The turned bone's x axis is world +y: a ray along +y meets its minimum-x face.
	CTraceResult trace;
	ASSERT_TRUE(Trace(0, Vector(0, 0, 0), Vector(0, 100, 0), trace));
	EXPECT_EQ(trace.m_nHitbox, 2);
	EXPECT_NEAR(trace.m_Plane.normal.x, 0.0f, 1e-6f);
	EXPECT_NEAR(trace.m_Plane.normal.y, -1.0f, 1e-6f);
	EXPECT_NEAR(trace.m_flFraction, 0.28f, 1e-6f);
	// From inside a box: a hit at the start, start-solid, on the maximum-x
	// face, whichever way the line leaves and whatever lies further on.
	const struct
	{
		Vector start, end;
		int group;
		float normalX, normalY;
	} inside[] = {
		{Vector(0, 30, 0), Vector(0, 0, 0), 6, 0.0f, 1.0f},  // the turned box: its x axis is world +y
		{Vector(10, 0, 0), Vector(8, 0, 0), 5, 1.0f, 0.0f},  // back to the near box's face
		{Vector(10, 0, 0), Vector(100, 0, 0), 5, 1.0f, 0.0f},  // out of the near box towards the far one
	};
	for (const auto &c : inside)
	{
		ASSERT_TRUE(Trace(0, c.start, c.end, trace)) << c.group;
		EXPECT_EQ(trace.m_nHitGroup, c.group);
		EXPECT_TRUE(trace.m_bStartSolid);
		EXPECT_EQ(trace.m_flFraction, 0.0f);
		EXPECT_EQ(trace.m_vecEnd, c.start);
		EXPECT_NEAR(trace.m_Plane.normal.x, c.normalX, 1e-6f);
		EXPECT_NEAR(trace.m_Plane.normal.y, c.normalY, 1e-6f);
	}

	// The ghost's contents (2) never meet mask 1, and a miss keeps fraction 1.
	EXPECT_FALSE(Trace(0, Vector(30, 0, 0), Vector(50, 0, 0), trace));
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_FALSE(trace.m_bStartSolid);
	EXPECT_TRUE(Trace(0, Vector(30, 0, 0), Vector(50, 0, 0), trace, 2));
	EXPECT_EQ(trace.m_nHitbox, 3);

	// A bone without a matrix in the table is passed over.
	m_Table[1] = nullptr;
	ASSERT_TRUE(Trace(0, Vector(0, 0, 0), Vector(100, 0, 0), trace));
	EXPECT_EQ(trace.m_nHitbox, 0);  // the far box
}

TEST_F(HitboxTraceTest, SweptBoxesTakeTheBoxPath)
{
	CTraceRay ray;
	ray.InitBox(Vector(0, 0, 0), Vector(100, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	CTraceResult trace;
	ASSERT_TRUE(TraceRayToHitboxes(ray, m_pModel, *m_pModel->HitboxSetAt(0), m_Table, CONTENTS_SOLID, trace));
	EXPECT_NEAR(trace.m_flFraction, 0.07f, 1e-5f);  // the near box grown by the sweep's half size
	EXPECT_EQ(trace.m_nHitbox, 1);
	EXPECT_EQ(trace.m_nContents, 1 | CONTENTS_HITBOX);
}
} // namespace
