/*
 * Builds small models in memory, writes them to bytes and merges them with BuildVirtualModel, then
 * checks how groups, sequences, nodes and layers come together. The fixture stands in for a model
 * cache: Write stores a model's bytes under a path, and the two callbacks given to the merge turn
 * an include path into a handle and a handle into a header. Models must be written before the
 * merge that looks them up, while their own includes may name paths written later.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"

namespace
{
// Models by path; handles are their order of writing.
class VirtualModelTest : public ::testing::Test
{
protected:
	// Gives every model the same bone "root" and the same animation "a", so merging has names that
	// meet. Tests add sequences, nodes or layers before calling Write.
	MdlModel Model(const char *name, const std::vector<const char *> &includes)
	{
		MdlModel model;
		model.name = name;
		MdlBone bone;
		bone.name = "root";
		model.bones.push_back(bone);
		MdlAnimation animation;
		animation.name = "a";
		model.animations.push_back(animation);
		for (const char *include : includes)
			model.includeModels.push_back({"part", include});
		return model;
	}
	void Write(const char *path, const MdlModel &model)
	{
		std::vector<uint8> bytes;
		ASSERT_TRUE(WriteStudioModel(model, bytes));
		// The handle is the index the bytes are about to get, so it must be taken before the push.
		// If the write fails, the assertion leaves only this helper and the path stays unknown,
		// which makes a later at() throw.
		m_Paths[path] = static_cast<ModelCacheHandle>(m_Bytes.size());
		m_Bytes.push_back(bytes);
	}
	// The header is a view into m_Bytes, not a copy, and is valid only as long as those bytes are
	// kept.
	const StudioHeader *HeaderOf(ModelCacheHandle handle) const
	{
		return reinterpret_cast<const StudioHeader *>(m_Bytes[static_cast<size_t>(handle)].data());
	}
	std::unique_ptr<VirtualModel> Build(const char *path)
	{
		const ModelCacheHandle self = m_Paths.at(path);
		return std::unique_ptr<VirtualModel>(BuildVirtualModel(
			self, HeaderOf(self),
			[this](const char *include) {
				m_Loads.push_back(include);
				auto found = m_Paths.find(include);
				// An include that was never written gives the invalid handle instead of failing,
				// so tests can name absent models.
				return found == m_Paths.end() ? MODEL_CACHE_INVALID_HANDLE : found->second;
			},
			[this](ModelCacheHandle handle) { return HeaderOf(handle); }));
	}

	std::map<std::string, ModelCacheHandle> m_Paths;
	std::vector<std::vector<uint8>> m_Bytes;
	std::vector<std::string> m_Loads;
};

TEST_F(VirtualModelTest, GroupsFollowTheIncludesDepthFirstEachModelOnce)
{
	// top includes a (which includes b and top) and c; b is missing twice.
	Write("c", Model("c", {}));
	// The includes form loops, a to top and b back to a. "missing" is never written and must
	// simply add no group.
	Write("a", Model("a", {"b", "top", "missing"}));
	Write("b", Model("b", {"a"}));
	Write("top", Model("top", {"a", "c", "missing"}));
	const std::unique_ptr<VirtualModel> model = Build("top");
	ASSERT_NE(model, nullptr);
	std::vector<std::string> groups;
	for (int g = 0; g < model->m_Groups.Count(); g++)
		groups.push_back(HeaderOf(model->m_Groups[g].m_hModel)->Name());
	EXPECT_EQ(groups, (std::vector<std::string>{"top", "a", "b", "c"}));
	EXPECT_EQ(model->m_Animations.Count(), 4);  // every model's animation
	// All four animations are called "a" yet stay separate: group 2, model b, has its own entry 2
	// in the merged list.
	EXPECT_EQ(model->m_Groups[2].m_MasterAnimation[0], 2);
	EXPECT_EQ(model->m_Groups[3].m_BoneMap[0], 0);  // "root" meets "root"

	Write("alone", Model("alone", {}));
	// A model without includes needs no merged view, so the result is null.
	EXPECT_EQ(Build("alone"), nullptr);
}

// The main model's sequences come first, and labels meet regardless of case: "Idle" joins "idle"
// at 0, and only "wave" is added, at 1.
TEST_F(VirtualModelTest, LaterSequencesOfALabelAlreadyMergedMapToTheFirst)
{
	MdlModel part = Model("part", {});
	part.sequences.push_back(MdlSequence());
	part.sequences.back().label = "Idle";
	part.sequences.push_back(MdlSequence());
	part.sequences.back().label = "wave";
	part.sequences.back().flags = STUDIO_AUTOPLAY;
	part.sequences.back().activityWeight = 4;
	part.nodes = {"down", "up"};
	part.poseParameters = {{"lean", 0, 0, 1, 0}};
	Write("part", part);
	MdlModel whole = Model("whole", {"part"});
	whole.sequences.push_back(MdlSequence());
	whole.sequences.back().label = "idle";
	whole.sequences.back().flags = STUDIO_AUTOPLAY;
	whole.nodes = {"up"};
	Write("whole", whole);

	const std::unique_ptr<VirtualModel> model = Build("whole");
	ASSERT_NE(model, nullptr);
	ASSERT_EQ(model->m_Sequences.Count(), 2);
	// A merged sequence records where it came from: group 1 is the included part, and index 1 is
	// the position of "wave" within that part.
	EXPECT_EQ(model->m_Sequences[1].m_nGroup, 1);
	EXPECT_EQ(model->m_Sequences[1].m_nIndex, 1);
	EXPECT_EQ(model->m_Sequences[1].m_nFlags, STUDIO_AUTOPLAY);
	EXPECT_EQ(model->m_Groups[1].m_MasterSequence[0], 0);  // "Idle" is whole's "idle"
	EXPECT_EQ(model->m_Groups[1].m_MasterSequence[1], 1);
	EXPECT_EQ(model->m_AutoplaySequences.Count(), 2);
	EXPECT_EQ(model->m_AutoplaySequences[1], 1);
	// Nodes meet by name: part's "up" is whole's node 0, its "down" is new.
	ASSERT_EQ(model->m_Nodes.Count(), 2);
	EXPECT_EQ(model->m_Groups[1].m_MasterNode[1], 0);
	EXPECT_EQ(model->m_Groups[1].m_MasterNode[0], 1);
	EXPECT_EQ(model->m_PoseParameters.Count(), 1);
}
TEST_F(VirtualModelTest, IncludedLayersThatNestTooDeepRefuseTheMergedView)
{
	// The main model's chain "s0" layers "s1" ... "s16": 16 deep, allowed. The
	// included model's "top" layers its own "s0", which merges with the main
	// model's: 17 deep.
	MdlModel main = Model("main", {"models/part.mdl"});
	for (int i = 0; i <= 16; i++)
	{
		MdlSequence sequence;
		sequence.label = "s" + std::to_string(i);
		if (i < 16)
			sequence.layers = {{i + 1, -1, 0, 0, 0, 0, 0}};
		main.sequences.push_back(sequence);
	}
	MdlModel part = Model("part", {});
	part.sequences.resize(2);
	part.sequences[0].label = "s0";
	part.sequences[1].label = "top";
	// Taken alone, the part is only one layer deep, and main is exactly at the limit, so both can
	// be written. Only the merge joins the two chains.
	part.sequences[1].layers = {{0, -1, 0, 0, 0, 0, 0}};
	Write("models/part.mdl", part);
	Write("models/main.mdl", main);
	std::string problem;
	const ModelCacheHandle self = m_Paths.at("models/main.mdl");
	// Called directly rather than through Build, because Build does not pass the argument that
	// receives the problem text.
	std::unique_ptr<VirtualModel> merged(BuildVirtualModel(
		self, HeaderOf(self), [this](const char *include) { return m_Paths.at(include); },
		[this](ModelCacheHandle handle) { return HeaderOf(handle); }, &problem));
	EXPECT_EQ(merged, nullptr);
	EXPECT_EQ(problem, "its sequences and the included ones layer a sequence on itself, or nest layers more than 16 deep");

	// Without the extra level it merges.
	part.sequences[1].layers.clear();
	// Both containers are emptied together, since the handles in m_Paths are indexes into m_Bytes.
	m_Bytes.clear();
	m_Paths.clear();
	Write("models/part.mdl", part);
	Write("models/main.mdl", main);
	EXPECT_NE(Build("models/main.mdl"), nullptr);
}
} // namespace
