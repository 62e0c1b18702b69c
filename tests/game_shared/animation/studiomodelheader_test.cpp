/*
 * Checks what a wrapper over a studio model answers when the model stands alone, when it includes
 * another model, and when it is empty or missing. Each test describes its models as plain data.
 * The fixture turns them into model bytes, files them under a path and attaches a wrapper, so the
 * assertions read through the same lookups as the game. The include tests share one pair of models
 * whose bones, pose parameters and nodes are numbered differently, so a lookup that skipped the
 * translation between them returns a visibly wrong number. The flex tests run small programs
 * through a generated face model and look at the weights that come out.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game_shared/animation/studiomodelheader.h"
#include "studiofixture.h"

namespace
{
class StudioModelHeaderTest : public StudioFixture
{
protected:
	// "outer" (bones root, hand; sequences idle, wave; nodes up, down; pose
	// "aim"; attachment "grip" on hand) includes "inner" (bones hand, root,
	// extra; sequences idle (hidden by outer's), kick, flip; pose "lean" and
	// "aim"; attachment "tip" on hand; node "down").
	void BuildIncludingModels()
	{
		// Added before the outer model that names it by path. Its bones come out as hand 0, root
		// 1, extra 2, while the outer model has root 0, hand 1, so no shared bone has the same
		// number in both.
		MdlModel inner = OneBoneModel("inner");
		inner.bones[0].name = "hand";
		MdlBone root, extra;
		root.name = "root";
		extra.name = "extra";
		inner.bones.push_back(root);
		inner.bones.push_back(extra);
		// "aim" is 1 here but 0 in the outer model, which makes pose translation observable.
		inner.poseParameters = {{"lean", 0, -45, 45, 0}, {"aim", 0, -90, 90, 0}};
		MdlAttachment tip;
		tip.name = "tip";
		tip.bone = 0;
		inner.attachments.push_back(tip);
		inner.nodes = {"down"};
		inner.sequences = {Sequence("idle"), Sequence("kick"), Sequence("flip")};
		// Node numbers count from 1, with 0 for no node, so this 1 means "down", the first name in
		// inner's list. In the outer list "down" is second, hence 2 there.
		inner.sequences[1].entryNode = inner.sequences[1].exitNode = 1;
		AddModel("models/inner.mdl", inner);

		MdlModel outer = OneBoneModel("outer");
		MdlBone hand;
		hand.name = "hand";
		hand.parent = 0;
		outer.bones.push_back(hand);
		outer.poseParameters = {{"aim", 0, -90, 90, 0}};
		MdlAttachment grip;
		grip.name = "grip";
		grip.bone = 1;
		outer.attachments.push_back(grip);
		outer.nodes = {"up", "down"};
		outer.sequences = {Sequence("idle"), Sequence("wave")};
		outer.includeModels = {{"inner", "models/inner.mdl"}};
		m_pOuter = &AddAndWrap("models/outer.mdl", outer);
	}

	// Not owned: the fixture's m_Wrappers holds the wrapper until the test ends. Null until
	// BuildIncludingModels has run.
	StudioModelHeader *m_pOuter = nullptr;
};

TEST_F(StudioModelHeaderTest, SequenceNumbersAreClampedAndAModelWithoutSequencesReadsAnEmptyOne)
{
	MdlModel model = OneBoneModel("three");
	model.sequences = {Sequence("a"), Sequence("b"), Sequence("c")};
	StudioModelHeader &wrapper = AddAndWrap("models/three.mdl", model);
	struct Case
	{
		int asked;
		const char *label;
	};
	// With three sequences the valid numbers are 0 to 2, so -5 reads as 0 and both 3 and 100 read
	// as 2.
	for (const Case &c : {Case{-5, "a"}, Case{0, "a"}, Case{2, "c"}, Case{3, "c"}, Case{100, "c"}})
		EXPECT_STREQ(wrapper.SequenceDescAt(c.asked).Label(), c.label) << c.asked;

	StudioModelHeader &empty = AddAndWrap("models/empty.mdl", OneBoneModel("empty"));
	EXPECT_EQ(empty.SequenceCount(), 0);
	// With no sequence to clamp to, the wrapper still hands out a writable reference, so callers
	// need no null check. Asking again must give a blank descriptor, or a flag written by one
	// caller would show up for the next.
	StudioSequenceDesc &none = empty.SequenceDescAt(0);
	EXPECT_STREQ(none.Label(), "");
	EXPECT_EQ(none.m_nEventCount, 0);
	none.m_nFlags = 0x1234;  // what the game writes stays with that one use
	EXPECT_EQ(empty.SequenceDescAt(-1).m_nFlags, 0);

	// A null header behaves like a model with no sequences, except that its virtual model is never
	// reported ready.
	StudioModelHeader nothing(nullptr, &m_Cache);
	EXPECT_EQ(nothing.SequenceCount(), 0);
	EXPECT_STREQ(nothing.SequenceDescAt(0).Label(), "");
	EXPECT_FALSE(nothing.HasVirtualModelReady());
}

// Ready with a null virtual model is the normal state of a model without includes: nothing is left
// to build and no translation is needed. The numbers come back without a range check; bone 5 is
// accepted though the model has one bone.
TEST_F(StudioModelHeaderTest, AModelWithoutIncludesMapsEveryNumberToItself)
{
	MdlModel model = OneBoneModel("plain");
	model.sequences = {Sequence("a")};
	StudioModelHeader &wrapper = AddAndWrap("models/plain.mdl", model);
	EXPECT_TRUE(wrapper.HasVirtualModelReady());
	EXPECT_EQ(wrapper.GetVirtualModel(), nullptr);
	EXPECT_EQ(wrapper.AnimIndexForSequence(0, 7), 7);
	EXPECT_EQ(wrapper.SequenceIndexForSequence(0, 3), 3);
	EXPECT_EQ(wrapper.PoseIndexForSequence(0, 2), 2);
	EXPECT_EQ(wrapper.PoseIndexForSequence(0, -1), -1);
	EXPECT_EQ(wrapper.BoneForSequence(0, 5), 5);
	EXPECT_EQ(wrapper.BoneForAnimation(0, 5), 5);
	EXPECT_EQ(wrapper.GroupHeaderForSequence(0), wrapper.Header());
	EXPECT_EQ(wrapper.NodeName(1), std::string("Invalid node"));
}

TEST_F(StudioModelHeaderTest, IncludedModelsAreNumberedAfterTheModelsOwn)
{
	BuildIncludingModels();
	StudioModelHeader &outer = *m_pOuter;
	ASSERT_TRUE(outer.HasVirtualModelReady());
	ASSERT_NE(outer.GetVirtualModel(), nullptr);
	// idle, wave, then inner's kick and flip (its idle is the outer one).
	ASSERT_EQ(outer.SequenceCount(), 4);
	const char *labels[] = {"idle", "wave", "kick", "flip"};
	for (int i = 0; i < 4; i++)
		EXPECT_STREQ(outer.SequenceDescAt(i).Label(), labels[i]) << i;
	// Merged sequence 2 is kick, which inner holds. In the ForSequence calls below, the first
	// argument only selects the holding model; the second is a number local to that model, and the
	// result is the outer number. So (2, 2) means inner's own sequence 2, flip, which is 3 in the
	// merged list.
	const StudioHeader *inner = outer.GroupHeaderForSequence(2);
	ASSERT_NE(inner, nullptr);
	EXPECT_STREQ(inner->Name(), "inner");
	EXPECT_EQ(outer.GroupHeader(1), inner);
	EXPECT_EQ(outer.SequenceIndexForSequence(2, 0), 0);  // inner's idle is outer's 0
	EXPECT_EQ(outer.SequenceIndexForSequence(2, 2), 3);

	// Pose parameters and attachments meet by name.
	ASSERT_EQ(outer.PoseParameterCount(), 2);
	EXPECT_STREQ(outer.PoseParameterAt(1).Name(), "lean");
	EXPECT_EQ(outer.PoseIndexForSequence(2, 1), 0);  // inner's "aim" is outer's 0
	EXPECT_EQ(outer.PoseIndexForSequence(2, 0), 1);
	ASSERT_EQ(outer.AttachmentCount(), 2);
	EXPECT_STREQ(outer.AttachmentAt(1).Name(), "tip");
	// Bones meet by name: inner's "hand" (0) is outer's 1; "extra" is none.
	EXPECT_EQ(outer.AttachmentBone(1), 1);
	// A bone that only inner has gets -1, so callers must test the result before using it as an
	// index.
	EXPECT_EQ(outer.BoneForSequence(2, 0), 1);
	EXPECT_EQ(outer.BoneForSequence(2, 2), -1);
	EXPECT_EQ(outer.AnimIndexForSequence(2, 0), 1);  // inner's first animation follows outer's

	// Nodes: inner's "down" is outer's 2; an entry node 0 stays 0.
	EXPECT_EQ(outer.EntryNode(2), 2);
	EXPECT_EQ(outer.EntryNode(0), 0);
	EXPECT_EQ(outer.NodeTransition(1, 2), 2);  // a virtual model answers the target
	EXPECT_STREQ(outer.NodeName(2), "down");
	EXPECT_STREQ(outer.NodeName(3), "Invalid node");
}

// The setter takes a bone number of the outer model but stores it in the numbering of the model
// that holds the attachment. For "tip", outer bone 0 is stored as 1 and reads back as 0; for
// "grip", held by outer itself, the number is stored unchanged. A bone that can't be translated
// leaves the old value in place.
TEST_F(StudioModelHeaderTest, AttachmentBonesAreWrittenOnlyAsBonesOfTheHoldingModel)
{
	BuildIncludingModels();
	StudioModelHeader &outer = *m_pOuter;
	outer.SetAttachmentBone(1, 0);  // outer's root is inner's bone 1
	EXPECT_EQ(outer.AttachmentAt(1).m_nLocalBone, 1);
	EXPECT_EQ(outer.AttachmentBone(1), 0);
	outer.SetAttachmentBone(1, 7);  // no such bone: nothing written
	EXPECT_EQ(outer.AttachmentAt(1).m_nLocalBone, 1);
	outer.SetAttachmentBone(0, 0);
	EXPECT_EQ(outer.AttachmentBone(0), 0);
	outer.SetAttachmentBone(0, -3);
	EXPECT_EQ(outer.AttachmentBone(0), 0);
}

TEST_F(StudioModelHeaderTest, ListVersionsAreTheLowestOverTheGroupsAndStampedIntoAll)
{
	BuildIncludingModels();
	StudioModelHeader &outer = *m_pOuter;
	// The version stamps live in the model headers themselves, so writing one directly needs the
	// const removed.
	StudioHeader *inner = const_cast<StudioHeader *>(outer.GroupHeader(1));
	outer.StampActivityListVersion(7);
	outer.StampEventListVersion(9);
	EXPECT_EQ(inner->m_nActivityListVersion, 7);
	EXPECT_EQ(inner->m_nEventListVersion, 9);
	// The lowest value decides: with outer at 7 and inner at 3 the answer is 3, which shows that
	// at least one group is behind. The event versions stay at 9 because the two lists are tracked
	// apart.
	inner->m_nActivityListVersion = 3;  // a newly included model
	EXPECT_EQ(outer.LowestActivityListVersion(), 3);
	EXPECT_EQ(outer.LowestEventListVersion(), 9);
}

TEST_F(StudioModelHeaderTest, AWrapperIsCurrentUntilTheCacheCounterMoves)
{
	MdlModel model = OneBoneModel("plain");
	StudioModelHeader &wrapper = AddAndWrap("models/plain.mdl", model);
	EXPECT_TRUE(wrapper.IsCurrent());
	m_Cache.MoveFrameUnlockCounter();
	EXPECT_FALSE(wrapper.IsCurrent());
	// Attaching the same header again is enough to become current, since it picks up the moved
	// counter.
	wrapper.Attach(wrapper.Header());
	EXPECT_TRUE(wrapper.IsCurrent());

	StudioModelHeader empty(&m_Cache);
	EXPECT_FALSE(empty.IsCurrent());  // no header attached yet
	empty.Attach(nullptr);
	EXPECT_FALSE(empty.IsCurrent());

	// Without a cache there is no counter to compare with, so a wrapper that has a header stays
	// current whatever the cache does.
	StudioModelHeader uncached(wrapper.Header(), nullptr);
	m_Cache.MoveFrameUnlockCounter();
	EXPECT_TRUE(uncached.IsCurrent());
}

// Both the set number and the box number are checked: a set past the end counts 0 boxes, and a box
// number of 1 or -1 in a one-box set gives null instead of a neighbouring record.
TEST_F(StudioModelHeaderTest, HitBoxesOfAMissingSetAreNone)
{
	MdlModel model = OneBoneModel("boxed");
	MdlHitboxSet set;
	set.name = "default";
	set.hitboxes.push_back(MdlHitbox());
	model.hitboxSets.push_back(set);
	StudioModelHeader &wrapper = AddAndWrap("models/boxed.mdl", model);
	EXPECT_EQ(wrapper.HitboxCount(0), 1);
	EXPECT_NE(wrapper.HitboxAt(0, 0), nullptr);
	EXPECT_STREQ(wrapper.HitboxAt(0, 0)->Name(), "");
	EXPECT_EQ(wrapper.HitboxCount(1), 0);
	EXPECT_EQ(wrapper.HitboxAt(0, 1), nullptr);
	EXPECT_EQ(wrapper.HitboxAt(0, -1), nullptr);
}

// Flex rules: controller "a" (value 6 at global index 2), flex descriptions
// out0 .. out5.
class FlexRuleTest : public StudioFixture
{
protected:
	// Builds a face with two rules, runs them and returns the weight of out1. The first rule
	// always puts 1.5 in out0, so the tested ops can fetch an earlier result; out2 to out5 have no
	// rule. The weights are filled with 99 beforehand to prove that the run itself resets them.
	float Run(const std::vector<MdlFlexOp> &ops)
	{
		MdlModel model = OneBoneModel("face");
		model.flexDescs = {"out0", "out1", "out2", "out3", "out4", "out5"};
		MdlFlexController controller;
		controller.name = "a";
		// Rules name the controller by its local number 0, but its value is read from slot 2 of
		// the array passed in.
		controller.globalIndex = 2;
		model.flexControllers.push_back(controller);
		model.flexRules = {{0, {{STUDIO_CONST, 0, 1.5f}}}, {1, ops}};
		// One test calls Run many times, so the counter gives each model its own path.
		StudioModelHeader &wrapper = AddAndWrap(("models/face" + std::to_string(m_nModels++) + ".mdl").c_str(), model);
		float controllers[MAXSTUDIOFLEXCTRL] = {};
		controllers[2] = 6.0f;
		float weights[6];
		for (float &w : weights)
			w = 99.0f;
		wrapper.RunFlexRules(controllers, weights);
		EXPECT_EQ(weights[0], 1.5f);
		for (int i = 2; i < 6; i++)
			EXPECT_EQ(weights[i], 0.0f) << i;  // every weight starts at 0
		return weights[1];
	}
	static MdlFlexOp Const(float value) { return {STUDIO_CONST, 0, value}; }
	static MdlFlexOp Op(int32 op, int32 index = 0) { return {op, index, 0.0f}; }

	int m_nModels = 0;
};

TEST_F(FlexRuleTest, OpsComputeOnTheStackAndTheTargetTakesItsBottom)
{
	struct Case
	{
		const char *what;
		std::vector<MdlFlexOp> ops;
		float result;
	};
	// The operand pushed last is the right-hand one: 5 3 SUB 1 ADD is (5 - 3) + 1 = 3. A divisor
	// that is tiny or negative gives 0 instead of a quotient. In the short-of-operands case ADD
	// finds nothing, MUL finds only the 2, and NEG then turns that 2 into -2.
	const Case cases[] = {
		{"controller", {Op(STUDIO_FETCH1, 0)}, 6.0f},
		{"earlier flex", {Op(STUDIO_FETCH2, 0), Const(2), Op(STUDIO_MUL)}, 3.0f},
		{"add sub", {Const(5), Const(3), Op(STUDIO_SUB), Const(1), Op(STUDIO_ADD)}, 3.0f},
		{"divide", {Const(3), Const(2), Op(STUDIO_DIV)}, 1.5f},
		{"divide by a tiny number", {Const(3), Const(0.00005f), Op(STUDIO_DIV)}, 0.0f},
		{"divide by -2 (kept as specified)", {Const(3), Const(-2), Op(STUDIO_DIV)}, 0.0f},
		{"negate", {Const(3), Op(STUDIO_NEG)}, -3.0f},
		{"max min", {Const(3), Const(7), Op(STUDIO_MAX), Const(4), Op(STUDIO_MIN)}, 4.0f},
		{"op 9 leaves the stack", {Const(3), Op(9)}, 3.0f},
		{"bottom, not top", {Const(3), Const(7)}, 3.0f},
		{"an op short of operands does nothing", {Op(STUDIO_ADD), Const(2), Op(STUDIO_MUL), Op(STUDIO_NEG)}, -2.0f},
		{"an empty stack gives 0", {Op(STUDIO_NEG)}, 0.0f},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Run(c.ops), c.result) << c.what;
}

TEST_F(FlexRuleTest, PushesPastTheDepthAreDropped)
{
	std::vector<MdlFlexOp> ops;
	for (int i = 0; i < StudioModelHeader::FLEX_STACK_DEPTH + 10; i++)
		ops.push_back(Const(static_cast<float>(i + 1)));
	// Only depth - 1 of these additions have two operands; the rest find one value and leave it
	// alone. With a depth of 4, say, the result would be 1 + 2 + 3 + 4 = 10.
	for (int i = 0; i < StudioModelHeader::FLEX_STACK_DEPTH + 10; i++)
		ops.push_back(Op(STUDIO_ADD));
	// 1 + 2 + ... + depth: the pushes past the depth never landed.
	const int depth = StudioModelHeader::FLEX_STACK_DEPTH;
	EXPECT_EQ(Run(ops), static_cast<float>(depth * (depth + 1) / 2));
}
} // namespace
