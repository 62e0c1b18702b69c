/*
 * Checks that the studio model validator accepts a well-formed model and refuses damaged ones with
 * a message that names the fault. The walker's text source is parsed and written to binary in
 * memory, and the fixture patches those bytes at offsets worked out from the model's own header.
 * One test cuts the model at every length, one breaks a single rule per case and looks for its
 * message, and one checks the printed report. The expected numbers follow the walker's content, so
 * changing that model means changing them too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"
#include "testpaths.h"

namespace
{
// The bundled walker's bytes.
std::vector<uint8> WalkerBytes()
{
	std::ifstream in(std::string(ZYR_SOURCE_DIR) + "/game/models/walker.tmdl", std::ios::binary);
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	MdlModel model;
	std::vector<std::string> problems;
	// The ASSERT macros return without a value and so cannot be used in a function that returns
	// one; a failure here is recorded and the test goes on.
	EXPECT_TRUE(ParseTmdl(text.data(), text.size(), "walker.tmdl", model, problems));
	std::vector<uint8> bytes;
	EXPECT_TRUE(WriteStudioModel(model, bytes));
	return bytes;
}

class ModelValidatorTest : public ::testing::Test
{
public:
	ModelValidatorTest() : m_Bytes(WalkerBytes()) {}

	// A view straight into m_Bytes: it shows every earlier Put, and a reference to it must not be
	// kept once the vector is replaced.
	const StudioHeader &Header() const { return *reinterpret_cast<const StudioHeader *>(m_Bytes.data()); }
	template <class T>
	void Put(int64_t at, T value)
	{
		// Copying bytes works at any alignment. Nothing checks the position, so it must lie inside
		// the model.
		memcpy(m_Bytes.data() + at, &value, sizeof(value));
	}
	int64_t SequenceAt(int i) const { return Header().m_nLocalSeqOffset + i * static_cast<int64_t>(sizeof(StudioSequenceDesc)); }
	int64_t BoneAt(int i) const { return Header().m_nBoneOffset + i * static_cast<int64_t>(sizeof(StudioBone)); }
	int64_t AnimationAt(int i) const { return Header().m_nLocalAnimOffset + i * static_cast<int64_t>(sizeof(StudioAnimDesc)); }
	// Offsets inside a record count from that record and not from the start of the model, so the
	// bone's own position is added to what it stores. LinkAt and IKRuleAt work the same way.
	int64_t ProceduralAt(int bone) const { return BoneAt(bone) + Get<int32>(BoneAt(bone) + 168); }
	int64_t LinkAt(int chain, int link) const
	{
		const int64_t at = Header().m_nIKChainOffset + chain * static_cast<int64_t>(sizeof(StudioIKChain));
		return at + Get<int32>(at + 12) + link * static_cast<int64_t>(sizeof(StudioIKLink));
	}
	int64_t IKRuleAt(int animation, int rule) const
	{
		return AnimationAt(animation) + Get<int32>(AnimationAt(animation) + 64) + rule * static_cast<int64_t>(sizeof(StudioIKRule));
	}
	template <class T>
	T Get(int64_t at) const
	{
		T value;
		memcpy(&value, m_Bytes.data() + at, sizeof(value));
		return value;
	}

	std::vector<uint8> m_Bytes;
};

TEST_F(ModelValidatorTest, EveryCutOfAModelIsRefused)
{
	ASSERT_TRUE(ValidateStudioModel(m_Bytes.data(), m_Bytes.size()).IsValid());
	for (size_t cut = 0; cut < m_Bytes.size(); cut++)
	{
		// An exact-size copy: a read past the cut meets the sanitizer.
		const std::vector<uint8> part(m_Bytes.begin(), m_Bytes.begin() + static_cast<std::ptrdiff_t>(cut));
		const StudioModelReport report = ValidateStudioModel(part.data(), part.size());
		ASSERT_FALSE(report.IsValid()) << cut;
		// The header's size is checked before its fields are read. At 383 bytes the model is too
		// short for a header; at 384 the header can be read, and its stored length no longer
		// matches.
		const std::string expected = cut < sizeof(StudioHeader)
			? "the model is " + std::to_string(cut) + " bytes, shorter than its 384-byte header"
			: "the header gives a length of " + std::to_string(m_Bytes.size()) + " bytes, the model has " +
				std::to_string(cut);
		ASSERT_EQ(report.problems[0], expected) << cut;
	}
	// A null pointer must be refused whatever length comes with it.
	EXPECT_FALSE(ValidateStudioModel(nullptr, 100).IsValid());
}

TEST_F(ModelValidatorTest, EachBrokenRuleIsNamed)
{
	struct Case
	{
		const char *what;
		std::function<void(ModelValidatorTest &)> change;
		const char *problem;
	};
	// The changes get the fixture as an argument, so offsets are worked out on the fresh bytes of
	// each round. A problem may be only part of the message, which leaves out details such as byte
	// positions.
	const Case cases[] = {
		{"id", [](ModelValidatorTest &t) { t.Put<int32>(0, 0x12345678); },
			"not a model file of this format (id 0x12345678, version 1)"},
		{"bones", [](ModelValidatorTest &t) { t.Put<int32>(offsetof(StudioHeader, m_nBoneCount), 129); },
			"the model has 129 bones (at most 128)"},
		{"textures", [](ModelValidatorTest &t) { t.Put<int32>(offsetof(StudioHeader, m_nTextureCount), 1); },
			"the model has textures, skins or mouths, which this format does not hold"},
		{"parent", [](ModelValidatorTest &t) { t.Put<int32>(t.BoneAt(1) + 4, 5); },
			"bone 1: its parent 5 is not an earlier bone"},
		{"rest pose", [](ModelValidatorTest &t) { t.Put<float>(t.BoneAt(0) + 32, NAN); },
			"bone 0: a rest-pose number is not finite"},
		{"label", [](ModelValidatorTest &t) { t.Put<int32>(t.SequenceAt(0) + 4, 1 << 30); },
			"sequence 0: its label or activity name is not a terminated text inside the model"},
		{"label over a written field", [](ModelValidatorTest &t) { t.Put<int32>(t.SequenceAt(0) + 4, 12); },
			"runs over a field the game writes"},
		{"options", [](ModelValidatorTest &t) {
			 // The offset at 28 leads to the sequence's events. Filling all 64 option bytes leaves
			 // no terminator in the field.
			 const int64_t events = t.SequenceAt(2) + t.Get<int32>(t.SequenceAt(2) + 28);
			 memset(t.m_Bytes.data() + events + 12, 'x', 64);
		 },
			"sequence 2, event 0: its options are not terminated within 64 bytes"},
		{"overlap", [](ModelValidatorTest &t) {
			 // Pointing the hit-box sets at the bones makes two tables claim the same bytes,
			 // although each still lies inside the model.
			 t.Put<int32>(offsetof(StudioHeader, m_nHitboxSetOffset), t.Header().m_nBoneOffset);
		 },
			"two tables share the bytes from"},
		{"grid", [](ModelValidatorTest &t) {
			 t.Put<int16>(t.SequenceAt(0) + t.Get<int32>(t.SequenceAt(0) + 60), 99);
		 },
			"sequence 0: blend cell 0 names animation 99 of 13"},
		{"base", [](ModelValidatorTest &t) { t.Put<int32>(t.Header().m_nBodyPartOffset + 8, 0); },
			"body part 0: base 0 with 2 sub-models"},
		{"node", [](ModelValidatorTest &t) { t.Put<uint8>(t.Header().m_nNodeTransitionOffset, 9); },
			"node transition 0 names node 9 of 2"},
		{"bone order", [](ModelValidatorTest &t) {
			 // Swapping the first two entries still lists every bone once, so the sort order is
			 // the only rule broken.
			 const int64_t table = t.Header().m_nBoneTableByNameOffset;
			 const uint8 first = t.Get<uint8>(table);
			 t.Put<uint8>(table, t.Get<uint8>(table + 1));
			 t.Put<uint8>(table + 1, first);
		 },
			"the bones in name order are not sorted"},
		{"frame data", [](ModelValidatorTest &t) {
			 t.Put<uint8>(t.AnimationAt(0) + t.Get<int32>(t.AnimationAt(0) + 56), 200);
		 },
			"animation 0: frame-data record 0 (bone 200) is out of order, out of range or cut off"},
		{"back to the header", [](ModelValidatorTest &t) { t.Put<int32>(t.AnimationAt(1), 0); },
			"animation 1: its offset back to the header is 0"},
		{"flex op", [](ModelValidatorTest &t) {
			 const int64_t rule = t.Header().m_nFlexRuleOffset;
			 t.Put<int32>(rule + t.Get<int32>(rule + 8) + 4, 7);
		 },
			"flex rule 0, op 0: operand out of range"},
		// -1 (no global number yet) is what a controller without one carries.
		{"flex global", [](ModelValidatorTest &t) {
			 t.Put<int32>(t.Header().m_nFlexControllerOffset + offsetof(StudioFlexController, m_nGlobalIndex), -2);
		 },
			"flex controller 0: global index -2 out of range"},
		{"controller slot", [](ModelValidatorTest &t) { t.Put<int32>(t.Header().m_nBoneControllerOffset + 20, 4); },
			"bone controller 0: bone 5, type 0x20 or input slot 4 out of range"},
		{"weight", [](ModelValidatorTest &t) { t.Put<int32>(t.SequenceAt(0) + 20, -70000); },
			"sequence 0: activity weight -70000 outside -65535 .. 65535"},
		// The walker's animation data (bone 20 the procedural elbow, animation
		// 2 the walk with its two ground rules, sequence 9 the layered walk).
		{"procedural control", [](ModelValidatorTest &t) { t.Put<int32>(t.ProceduralAt(20), 99); },
			"bone 20: rotation-driven data with a control bone out of range or no trigger"},
		{"procedural parent", [](ModelValidatorTest &t) { t.Put<int32>(t.BoneAt(20) + 4, -1); },
			"bone 20: an axis- or rotation-driven bone needs a parent"},
		{"chain links", [](ModelValidatorTest &t) { t.Put<int32>(t.Header().m_nIKChainOffset + 8, 2); },
			"IK chain 0: 2 links, not 3"},
		{"chain bones", [](ModelValidatorTest &t) { t.Put<int32>(t.LinkAt(0, 2), 13); },
			"IK chain 0: bones 14, 15, 13 are not a thigh with a parent, its knee and the knee's foot"},
		{"rule slot", [](ModelValidatorTest &t) { t.Put<int32>(t.IKRuleAt(2, 0) + 16, 12); },
			"animation 2, IK rule 0: type, chain, bone, slot, window or a number out of range"},
		{"rule window", [](ModelValidatorTest &t) { t.Put<float>(t.IKRuleAt(2, 1) + 80, 0.1f); },
			"animation 2, IK rule 1: type, chain, bone, slot, window or a number out of range"},
		{"error records", [](ModelValidatorTest &t) { t.Put<int32>(t.IKRuleAt(2, 0) + 72, 1 << 20); },
			"animation 2, IK rule 0: its 17 error records are not finite numbers inside their data"},
		// The rules are still checked: their error records follow the count.
		{"frame count", [](ModelValidatorTest &t) {
			 t.Put<int32>(t.AnimationAt(2) + offsetof(StudioAnimDesc, m_nFrameCount), INT32_MIN);
		 },
			"animation 2: -2147483648 frames at"},
		{"stream end", [](ModelValidatorTest &t) {
			 // The pelvis's x position stream moved to the model's last two bytes.
			 const int64_t triple = t.AnimationAt(2) + t.Get<int32>(t.AnimationAt(2) + 56) + 4;
			 // The stored offset counts from the triple. Two bytes before the end there is room
			 // for a run's header but for no value after it.
			 t.Put<int16>(triple, static_cast<int16>(static_cast<int64_t>(t.m_Bytes.size()) - 2 - triple));
		 },
			"animation 2: a value stream of bone 0 does not end inside its data"},
		{"sequence rules", [](ModelValidatorTest &t) { t.Put<int32>(t.SequenceAt(2) + 144, 1 << 30); },
			"sequence 2: 1073741824 IK rules, its animations have at most 2"},
		{"self layer", [](ModelValidatorTest &t) {
			 // The first layer of sequence 9 is made to name 9 itself, a loop that following the
			 // layers would never leave.
			 t.Put<int16>(t.SequenceAt(9) + t.Get<int32>(t.SequenceAt(9) + 152), 9);
		 },
			"sequence 9 layers itself through its layers"},
	};
	for (const Case &c : cases)
	{
		// Each case starts from fresh bytes, so no damage carries over from the one before.
		m_Bytes = WalkerBytes();
		c.change(*this);
		const StudioModelReport report = ValidateStudioModel(m_Bytes.data(), m_Bytes.size());
		ASSERT_FALSE(report.IsValid()) << c.what;
		bool named = false;
		// One change can break several rules, so the expected message may stand anywhere in the
		// list.
		for (const std::string &problem : report.problems)
			named = named || problem.find(c.problem) != std::string::npos;
		EXPECT_TRUE(named) << c.what << ":\n" << FormatStudioModelReport(report);
	}
}

TEST_F(ModelValidatorTest, TheReportListsCountsAndProblems)
{
	const StudioModelReport report = ValidateStudioModel(m_Bytes.data(), m_Bytes.size());
	const std::string text = FormatStudioModelReport(report);
	// The search text ends in a space, so it passes over "animations 13" in the counts and stops
	// at the first line about a single animation.
	EXPECT_EQ(text.substr(0, text.find("animation ")),
		"model \"walker\": " + std::to_string(m_Bytes.size()) +
			" bytes\n"
			"bones 21, bone controllers 1, hit-box sets 2 (hit boxes 8), animations 13, sequences 10 (events 8)\n"
			"pose parameters 5, attachments 3, body parts 2, nodes 2, flex descriptions 2, flex controllers 2, flex "
			"rules 2, IK chains 2, included models 1\n"
			"includes models/walker_gestures.mdl\n");
	// One line per animation: what its frame data move.
	for (const char *line : {"animation idle: 61 frames at 30 per second, moves 0 bones (0 packed, 0 streamed channels)\n",
			 "animation walk: 31 frames at 30 per second, moves 5 bones (0 packed, 5 streamed channels), 2 IK rules\n",
			 "animation aim_left: 1 frames at 30 per second, delta, moves 3 bones (3 packed, 0 streamed channels)\n"})
		EXPECT_NE(text.find(line), std::string::npos) << text;
	// "no problems" and its line end are 12 characters, so this compares the very end of the
	// report.
	EXPECT_EQ(text.substr(text.size() - 12), "no problems\n");
	// A parent must come before its child, so bone 1 may only name bone 0 or none; 5 breaks that
	// and the report has to say so.
	Put<int32>(BoneAt(1) + 4, 5);
	const std::string broken = FormatStudioModelReport(ValidateStudioModel(m_Bytes.data(), m_Bytes.size()));
	EXPECT_NE(broken.find("problem: bone 1: its parent 5 is not an earlier bone\n"), std::string::npos) << broken;
}
} // namespace
