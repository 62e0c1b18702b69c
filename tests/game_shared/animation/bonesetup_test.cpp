#include <gtest/gtest.h>

#include "game_shared/animation/bonesetup.h"
#include "studiofixture.h"

namespace
{
class BlendCoordinateTest : public StudioFixture
{
protected:
	// Pose parameters: "wide" -1 .. 1, "keyed" 0 .. 30, "flat" 5 .. 5.
	// Sequences: "none" (no axis), "half" (2 columns over wide -0.5 .. 0.5),
	// "five" (5 columns over wide -1 .. 1), "keys" (3 columns at keys 0, 10,
	// 30 of keyed), "flat" (2 columns over flat).
	BlendCoordinateTest()
	{
		MdlModel model = OneBoneModel("grids");
		model.poseParameters = {{"wide", 0, -1, 1, 0}, {"keyed", 0, 0, 30, 0}, {"flat", 0, 5, 5, 0}};
		auto grid = [](const char *label, int columns, int pose, float start, float end) {
			MdlSequence sequence = Sequence(label);
			sequence.groupSize[0] = columns;
			sequence.animations.assign(static_cast<size_t>(columns), 0);
			sequence.paramIndex[0] = pose;
			sequence.paramStart[0] = start;
			sequence.paramEnd[0] = end;
			return sequence;
		};
		model.sequences = {Sequence("none"), grid("half", 2, 0, -0.5f, 0.5f), grid("five", 5, 0, -1, 1),
			grid("keys", 3, 1, 0, 30), grid("flat", 2, 2, 5, 5)};
		model.sequences[3].poseKeys = {0, 10, 30, 0};
		m_pModel = &AddAndWrap("models/grids.mdl", model);
	}

	void Coordinate(int sequence, float value, float &s, int &i)
	{
		float pose[3] = {value, value, value};
		SequenceBlendCoordinate(m_pModel, pose, m_pModel->SequenceDescAt(sequence), sequence, 0, s, i);
	}

	StudioModelHeader *m_pModel = nullptr;
};

TEST_F(BlendCoordinateTest, AxesPlaceThePoseBetweenColumns)
{
	struct Case
	{
		const char *what;
		int sequence;
		float value;
		float s;
		int i;
	};
	const Case cases[] = {
		{"no pose parameter", 0, 0.7f, 0.0f, 0},
		{"middle of a narrower axis", 1, 0.5f, 0.5f, 0},
		{"below the axis", 1, 0.1f, 0.0f, 0},
		{"above the axis", 1, 0.9f, 1.0f, 0},
		{"five columns", 2, 0.6f, 0.4f, 2},
		{"the last column", 2, 1.0f, 1.0f, 3},
		{"keys: between the second and third", 3, 0.5f, 0.25f, 1},
		{"keys: before the first", 3, 0.0f, 0.0f, 0},
		{"no width counts as 0", 4, 0.5f, 0.0f, 0},
	};
	for (const Case &c : cases)
	{
		float s = -1.0f;
		int i = -1;
		Coordinate(c.sequence, c.value, s, i);
		EXPECT_NEAR(s, c.s, 1e-5f) << c.what;
		EXPECT_EQ(i, c.i) << c.what;
	}
}
} // namespace
