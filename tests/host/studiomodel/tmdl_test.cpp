/*
 * Feeds tmdl text to ParseTmdl and compares the filled MdlModel and the list of problems with what
 * the text says. Two tests then take a parsed model on through WriteStudioModel and
 * ValidateStudioModel, so text, model and bytes are checked as one path. The writer's own refusals
 * are tested on models built by hand, without the parser. Problem texts are compared word for
 * word, line number included, so a reworded message in the parser or writer needs the same change
 * in the tables here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"
#include "testpaths.h"

namespace
{
// Reads the file as raw bytes, so its line endings reach the parser unchanged. A file that cannot
// be opened gives an empty string rather than an error, which is why the caller asserts that the
// text is not empty.
std::string BundledText(const std::string &name)
{
	std::ifstream in(std::string(ZYR_SOURCE_DIR) + "/game/models/" + name + ".tmdl", std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses under the fixed name "t.tmdl", which is the prefix of each expected problem. The model is
// copied to out even when there are problems, so tests can look at what survived a bad statement.
std::vector<std::string> Problems(const std::string &text, MdlModel *out = nullptr)
{
	MdlModel model;
	std::vector<std::string> problems;
	ParseTmdl(text.data(), text.size(), "t.tmdl", model, problems);
	if (out)
		*out = model;
	return problems;
}

TEST(Tmdl, TheBundledModelsReadWriteAndValidate)
{
	// The name serves twice: it picks the file to read and must equal the name that the validator
	// finds in the written bytes.
	struct Case
	{
		const char *name;
		int bones;
		int sequences;
		int includes;
	};
	for (const Case &c : {Case{"box", 1, 1, 0}, Case{"walker", 21, 10, 1}, Case{"walker_gestures", 8, 3, 0}})
	{
		const std::string text = BundledText(c.name);
		ASSERT_FALSE(text.empty()) << c.name;
		MdlModel model;
		EXPECT_EQ(Problems(text, &model), std::vector<std::string>{}) << c.name;
		std::vector<uint8> bytes;
		std::string error;
		// A failed write ends the test here, since the checks below would only be reading an empty
		// or useless buffer.
		ASSERT_TRUE(WriteStudioModel(model, bytes, &error)) << c.name << ": " << error;
		const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
		EXPECT_TRUE(report.IsValid()) << FormatStudioModelReport(report);
		EXPECT_EQ(report.name, c.name);
		EXPECT_EQ(report.bones, c.bones) << c.name;
		EXPECT_EQ(report.sequences, c.sequences) << c.name;
		EXPECT_EQ(static_cast<int>(report.includeModels.size()), c.includes) << c.name;
	}
}

TEST(Tmdl, StatementsFillTheModel)
{
	MdlModel model;
	// One text covers many statements, with some lexical cases mixed in: a quoted value with a
	// space, a trailing comment, indented block lines, and one line that ends in "\r\n" among
	// lines that end in "\n".
	const std::vector<std::string> problems = Problems("tmdl 1\n"
													   "name \"two words\"  // a comment\n"
													   "bone root - 0 0 1\n"
													   "bone arm root 1 2 3 0 90 0 flags 0x100 props metal\n"
													   "controller arm zr -30 30 2 rest 5\n"
													   "poseparameter yaw -180 180 loop 360\n"
													   "animation a frames 11 fps 15 delta\n"
													   "  move 10 1 2 3 1 0 0 4 5 6 flags 2\n"
													   "end\n"
													   "node up\r\n"
													   "sequence s\n"
													   "  activity ACT_RUN -2\n"
													   "  flags looping autoplay\n"
													   "  blend a\n"
													   "  axis 1 yaw -90 90\n"
													   "  event 0.5 AE_FOO \"a b\" client\n"
													   "  event 0.25 1004 opt type 7\n"
													   "  nodes up up reversible\n"
													   "  keyvalues \"{ k v }\"\n"
													   "end\n"
													   "attachment grip arm 0 1 0 worldalign\n"
													   "bodypart body plain armored\n"
													   "flexdesc jaw\n"
													   "flexcontroller open global 4 range -1 1\n"
													   "flexrule jaw fetch1 open const 2 mul op 9 3\n"
													   "include more models/more.mdl\n",
		&model);
	EXPECT_EQ(problems, std::vector<std::string>{});
	EXPECT_EQ(model.name, "two words");
	ASSERT_EQ(model.bones.size(), 2u);
	// Bones are named in the text but linked by index in the model: "root" was declared first, so
	// the parent is 0.
	EXPECT_EQ(model.bones[1].parent, 0);
	EXPECT_EQ(model.bones[1].angles.y, 90.0f);
	EXPECT_EQ(model.bones[1].flags, 0x100);
	EXPECT_EQ(model.bones[1].surfaceProp, "metal");
	// No statement gives a physics bone, yet the parser fills one in: here it is the bone's own
	// index.
	EXPECT_EQ(model.bones[1].physicsBone, 1);
	ASSERT_EQ(model.boneControllers.size(), 1u);
	EXPECT_EQ(model.boneControllers[0].type, STUDIO_ZR);
	EXPECT_EQ(model.boneControllers[0].inputSlot, 2);
	EXPECT_EQ(model.boneControllers[0].rest, 5);
	EXPECT_EQ(model.poseParameters[0].loop, 360.0f);
	ASSERT_EQ(model.animations.size(), 1u);
	EXPECT_EQ(model.animations[0].flags, STUDIO_DELTA);
	EXPECT_EQ(model.animations[0].movements[0].motionFlags, 2);
	// The move line's last three numbers before "flags" are the position; the 10 at its front is
	// the end frame, which has to lie within the 11 frames.
	EXPECT_EQ(model.animations[0].movements[0].position, Vector(4, 5, 6));
	ASSERT_EQ(model.sequences.size(), 1u);
	const MdlSequence &s = model.sequences[0];
	EXPECT_EQ(s.activity, "ACT_RUN");
	EXPECT_EQ(s.activityWeight, -2);
	EXPECT_EQ(s.flags, STUDIO_LOOPING | STUDIO_AUTOPLAY);
	// Axis 1 was bound to "yaw" by name and holds that pose parameter's index, 0, as it is the
	// first one declared.
	EXPECT_EQ(s.paramIndex[1], 0);
	ASSERT_EQ(s.events.size(), 2u);
	// An event given by a word keeps it in name, while one given by a number, like 1004 below,
	// goes to event. In the same way "client" sets a known type and "type 7" sets the number
	// directly.
	EXPECT_EQ(s.events[0].name, "AE_FOO");
	EXPECT_EQ(s.events[0].options, "a b");
	EXPECT_EQ(s.events[0].type, AE_TYPE_CLIENT);
	EXPECT_EQ(s.events[1].event, 1004);
	EXPECT_EQ(s.events[1].type, 7);
	// Sequence nodes count from 1: "up" is the first node declared and gives 1, not 0. An index
	// taken straight from the node list would be one too low.
	EXPECT_EQ(s.entryNode, 1);
	EXPECT_EQ(s.nodeFlags, 1);
	EXPECT_EQ(s.keyValues, "{ k v }");
	EXPECT_EQ(model.attachments[0].flags, ATTACHMENT_FLAG_WORLD_ALIGN);
	EXPECT_EQ(model.bodyParts[0].models.size(), 2u);
	EXPECT_EQ(model.flexControllers[0].globalIndex, 4);
	// The rule's eight words after the flex name make four operations, because the operand count
	// differs: "fetch1 open" and "const 2" take one, "mul" takes none, and "op 9 3" gives a raw
	// operation and its index.
	ASSERT_EQ(model.flexRules[0].ops.size(), 4u);
	EXPECT_EQ(model.flexRules[0].ops[3].op, 9);
	EXPECT_EQ(model.flexRules[0].ops[3].index, 3);
	EXPECT_EQ(model.includeModels[0].path, "models/more.mdl");
}

TEST(Tmdl, AnimationRigStatementsFillTheModel)
{
	MdlModel model;
	// Order matters in this text, as names must be declared before the line that uses them. The
	// bones get indices 0 to 6 in the order hip, thigh, knee, foot, pad, look, tip, and the checks
	// below use those numbers.
	const std::vector<std::string> problems = Problems("tmdl 1\n"
													   "savedframes\n"
													   "animblocks models/rig.ani\n"
													   "bone hip - 0 0 30 savedframe\n"
													   "bone thigh hip 0 0 0 align 0 0 180\n"
													   "bone knee thigh 0 0 15\n"
													   "bone foot knee 0 0 15\n"
													   "attachment toe foot 3 0 0\n"
													   "bone pad thigh 0 0 10\n"
													   "bone look hip 0 0 10\n"
													   "bone tip hip 0 0 10\n"
													   "procedural pad axis knee z\n"
													   "  entry 1 0 0 0 0 0\n"
													   "  entry 2 0 0 0 0 0\n"
													   "end\n"
													   "procedural look rotation knee\n"
													   "  trigger 45 0 30 0 0 0 1 0 10 0\n"
													   "end\n"
													   "procedural tip aimattachment hip toe 1 0 0 0 0 1 0 0 5\n"
													   "ikchain leg thigh knee foot knee 1 0 0\n"
													   "iklock leg 1 0.5\n"
													   "animation step frames 11 block 1\n"
													   "  key thigh 0 rot 10 0 180\n"
													   "  key hip 5 pos 0 0 31 rot 0 5 0\n"
													   "  ikrule leg ground slot 2 height 12 radius 3 window 0 0.1 0.4 0.5 compressed\n"
													   "  ikerror 0 0 1 0 0 0\n"
													   "  ikerror 0 0 2 0 0 0\n"
													   "  ikrule leg attachment attachment toe bone hip first 3\n"
													   "end\n"
													   "sequence base\n"
													   "end\n"
													   "sequence over\n"
													   "  layer base 0.2 0.4 0.6 0.8 spline xfade\n"
													   "  layer base 0 0 0 0 pose nosuch\n"
													   "  iklock leg 0.5 1\n"
													   "end\n",
		&model);
	EXPECT_EQ(problems, std::vector<std::string>{"t.tmdl:34: no pose parameter named \"nosuch\" before this line"});
	EXPECT_TRUE(model.savedFrames);
	EXPECT_EQ(model.animBlockFile, "models/rig.ani");
	// The single word "savedframe" on hip sets both flags; masking first keeps other bone flags
	// out of the comparison.
	EXPECT_EQ(model.bones[0].flags & (BONE_HAS_SAVEFRAME_POS | BONE_HAS_SAVEFRAME_ROT),
		BONE_HAS_SAVEFRAME_POS | BONE_HAS_SAVEFRAME_ROT);
	EXPECT_TRUE(model.bones[1].fixedAlignment);
	EXPECT_EQ(model.bones[1].alignment.z, 180.0f);
	const MdlProcedural &pad = model.bones[4].procedural;
	EXPECT_EQ(pad.type, STUDIO_PROC_AXISINTERP);
	// The control is knee, bone 2. The axis is also 2, but there it stands for the letter z,
	// counted from x as 0.
	EXPECT_EQ(pad.control, 2);
	EXPECT_EQ(pad.axis, 2);
	EXPECT_EQ(pad.entries[1].position, Vector(2, 0, 0));
	ASSERT_EQ(model.bones[5].procedural.triggers.size(), 1u);
	// A trigger line has ten numbers: 45 first, then three groups of three. The last group, 0 10
	// 0, is the angles, so y is 10.
	EXPECT_EQ(model.bones[5].procedural.triggers[0].angles.y, 10.0f);
	EXPECT_EQ(model.bones[6].procedural.type, STUDIO_PROC_AIMATATTACH);
	EXPECT_EQ(model.bones[6].procedural.base, Vector(0, 0, 5));
	ASSERT_EQ(model.ikChains.size(), 1u);
	EXPECT_EQ(model.ikChains[0].bones[2], 3);
	EXPECT_EQ(model.ikChains[0].kneeDirection, Vector(1, 0, 0));
	// An iklock line outside a block lands in the model's autoplay locks; the same word inside a
	// sequence fills that sequence's ikLocks. The first number is the position weight and the
	// second the local rotation weight.
	EXPECT_EQ(model.ikAutoplayLocks[0].localRotationWeight, 0.5f);
	const MdlAnimation &step = model.animations[0];
	EXPECT_EQ(step.animBlock, 1);
	ASSERT_EQ(step.keys.size(), 2u);
	EXPECT_TRUE(step.keys[1].hasPosition && step.keys[1].hasRotation);
	ASSERT_EQ(step.ikRules.size(), 2u);
	EXPECT_EQ(step.ikRules[0].slot, 2);
	EXPECT_TRUE(step.ikRules[0].compressed);
	// Each ikerror line belongs to the ikrule above it, so both go to rule 0 and the order of
	// lines within the block carries meaning.
	EXPECT_EQ(step.ikRules[0].errors.size(), 2u);
	// The four window numbers are 0, 0.1, 0.4 and 0.5, and the last one is the end.
	EXPECT_EQ(step.ikRules[0].end, 0.5f);
	EXPECT_EQ(step.ikRules[1].type, IK_ATTACHMENT);
	EXPECT_EQ(step.ikRules[1].attachment, "toe");
	EXPECT_EQ(step.ikRules[1].errorFirstFrame, 3);
	const MdlSequence &over = model.sequences[1];
	ASSERT_EQ(over.layers.size(), 1u);  // the second layer's statement was refused
	EXPECT_EQ(over.layers[0].flags, STUDIO_AL_SPLINE | STUDIO_AL_XFADE);
	EXPECT_EQ(over.layers[0].tail, 0.6f);
	// This lock stands after the refused layer line, so it also shows that a bad line inside a
	// block does not end the block.
	EXPECT_EQ(over.ikLocks[0].positionWeight, 0.5f);

	// It writes and validates, with its block.
	std::vector<uint8> bytes, blocks;
	std::string error;
	// The fourth argument receives the animation data stored outside the main bytes; "step" asked
	// for block 1, so it may not stay empty.
	ASSERT_TRUE(WriteStudioModel(model, bytes, &error, &blocks)) << error;
	EXPECT_FALSE(blocks.empty());
	const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
	EXPECT_TRUE(report.IsValid()) << FormatStudioModelReport(report);
	const StudioHeader &header = *reinterpret_cast<const StudioHeader *>(bytes.data());
	// Start and end are offsets into blocks, so the block's size is their difference. The block is
	// checked together with the model bytes, which describe what it should hold.
	const StudioAnimBlock where = header.AnimBlockAt(1);
	EXPECT_TRUE(ValidateAnimationBlock(bytes.data(), bytes.size(), 1, blocks.data() + where.m_nStart,
		static_cast<size_t>(where.m_nEnd - where.m_nStart))
					.IsValid());
	// A block cut short is refused.
	EXPECT_FALSE(ValidateAnimationBlock(bytes.data(), bytes.size(), 1, blocks.data() + where.m_nStart, 6).IsValid());
}

// Each bad line is put third, after the header and a "root" bone and before a "last" bone. Exactly
// one problem must come back, and "last" must still be read, so an error may neither end the parse
// nor cause follow-on errors.
TEST(Tmdl, BadStatementsAreReportedWithTheirLineAndSkipped)
{
	struct Case
	{
		const char *line;
		const char *problem;
	};
	// Some rows test limits: 1e99 has the form of a number but is too large for a float, and
	// 99999999999 does not fit in 32 bits. A collide line with a bone takes 7 values, the name and
	// six coordinates, and up to 11 with a mass and a surfaceprop pair. The last row's minimum x
	// of 1 lies above its maximum of 0.
	const Case cases[] = {
		{"bone a - 0 0", "t.tmdl:3: \"bone\" needs more values"},
		{"bone b nosuch 0 0 0", "t.tmdl:3: no bone named \"nosuch\" before this line"},
		{"bone c - 0 x 0", "t.tmdl:3: \"x\" is not a number"},
		{"bone d - 0 0 0 colour red", "t.tmdl:3: unknown option \"colour\""},
		{"controller root spin 0 1 0", "t.tmdl:3: \"spin\" is not a controller type (x, y, z, xr, yr, zr)"},
		{"wobble 3", "t.tmdl:3: unknown statement \"wobble\""},
		{"end", "t.tmdl:3: \"end\" outside a block"},
		{"name \"open", "t.tmdl:3: unterminated quote"},
		{"mass 1e99", "t.tmdl:3: \"1e99\" is not a number"},
		{"flags 99999999999", "t.tmdl:3: \"99999999999\" is not an integer"},
		{"eyes 1 2", "t.tmdl:3: \"eyes\" takes 3 values"},
		{"flexrule nosuch const 1", "t.tmdl:3: no flex description named \"nosuch\" before this line"},
		{"ikchain leg root root", "t.tmdl:3: \"ikchain\" takes 4 values"},
		{"iklock nosuch 1 0", "t.tmdl:3: no IK chain named \"nosuch\" before this line"},
		{"procedural root spin root", "t.tmdl:3: \"spin\" is not a procedural type (axis, rotation, aimbone, aimattachment)"},
		{"collide nosuch 0 0 0 1 1 1", "t.tmdl:3: no bone named \"nosuch\" before this line"},
		{"collide root 0 0 0 1 1", "t.tmdl:3: \"collide\" takes 7 to 11 values"},
		{"collide root 0 0 0 1 1 1 mass", "t.tmdl:3: \"mass\" needs a value"},
		{"collide root 0 0 0 1 1 1 colour red", "t.tmdl:3: a collision part takes \"mass <kg above 0>\" and \"surfaceprop <name>\""},
		{"collide root 0 0 0 1 1 1 mass -2", "t.tmdl:3: a collision part takes \"mass <kg above 0>\" and \"surfaceprop <name>\""},
		{"collide root 0 0 0 1 1 1 surfaceprop a}b", "t.tmdl:3: a collision part takes \"mass <kg above 0>\" and \"surfaceprop <name>\""},
		{"collide root 1 0 0 0 1 1", "t.tmdl:3: a collision box needs each minimum below its maximum"},
	};
	for (const Case &c : cases)
	{
		MdlModel model;
		const std::vector<std::string> problems =
			Problems(std::string("tmdl 1\nbone root - 0 0 0\n") + c.line + "\nbone last root 0 0 1\n", &model);
		ASSERT_EQ(problems.size(), 1u) << c.line;
		EXPECT_EQ(problems[0], c.problem);
		ASSERT_FALSE(model.bones.empty()) << c.line;
		EXPECT_EQ(model.bones.back().name, "last") << c.line;  // what follows is kept
		// A refused collide line must leave no trace. Its box can be well formed while a later
		// option is bad, so nothing may be stored until the whole line has been accepted.
		EXPECT_TRUE(model.collisionBoxes.empty()) << c.line;
		EXPECT_EQ(model.collisionText, "") << c.line;
	}
}

// The part without a bone adds a box but no solid block. It still counts, so the pelvis part is
// index 1. "Spine" finds the bone "spine" whatever the case, and the text keeps the spelling of
// the collide line. Mass and surfaceprop appear only where they were given.
TEST(Tmdl, ACollisionPartNamingABoneWritesItsSolidBlock)
{
	MdlModel model;
	EXPECT_EQ(Problems("tmdl 1\n"
						"bone pelvis - 0 0 36\n"
						"bone spine pelvis 0 0 6\n"
						"collide -1 -1 -1 1 1 1\n"
						"collide pelvis -5 -7 -4 5 7 4 mass 14 surfaceprop flesh\n"
						"collide Spine -5 -7 0 5 7 14\n",
				  &model),
		std::vector<std::string>{});
	ASSERT_EQ(model.collisionBoxes.size(), 3u);
	// The pelvis stands at height 36, but that offset is not added to the box.
	EXPECT_EQ(model.collisionBoxes[1].first, Vector(-5.0f, -7.0f, -4.0f)) << "in the bone's space, as written";
	EXPECT_EQ(model.collisionBoxes[2].second, Vector(5.0f, 7.0f, 14.0f));
	EXPECT_EQ(model.collisionText, "solid { \"index\" \"1\" \"name\" \"pelvis\" \"mass\" \"14\" \"surfaceprop\" \"flesh\" }\n"
								   "solid { \"index\" \"2\" \"name\" \"Spine\" }\n");
}

TEST(Tmdl, BlocksReportTheirOwnStatementsAndTheirEnd)
{
	struct Case
	{
		const char *text;
		const char *problem;
	};
	const Case cases[] = {
		{"tmdl 2\n", "t.tmdl:1: the first statement must be \"tmdl 1\""},
		{"", "t.tmdl:0: the first statement must be \"tmdl 1\""},
		{"tmdl 1\nanimation a\n", "t.tmdl:2: the file ends inside a block without \"end\""},
		{"tmdl 1\nanimation a\n bone x - 0 0 0\nend\n", "t.tmdl:3: only \"move\", \"key\", \"ikrule\" and \"ikerror\" statements go in an animation"},
		{"tmdl 1\nhitboxset h\n box\nend\n", "t.tmdl:3: only \"hitbox\" statements go in a hit-box set"},
		{"tmdl 1\nanimation a\nend\nsequence s\n grid 2 1 a\nend\n", "t.tmdl:5: a grid of 2 x 1 names 2 animations"},
		{"tmdl 1\nsequence s\n blend nothing\nend\n", "t.tmdl:3: no animation named \"nothing\" before this line"},
		{"tmdl 1\nsequence s\n dance\nend\n", "t.tmdl:3: unknown sequence statement \"dance\""},
		{"tmdl 1\nanimation a frames\nend\n", "t.tmdl:2: unknown option \"frames\""},
	};
	for (const Case &c : cases)
	{
		const std::vector<std::string> problems = Problems(c.text);
		ASSERT_FALSE(problems.empty()) << c.text;
		// Only the first problem is compared here, so a row may cause further ones.
		EXPECT_EQ(problems[0], c.problem) << c.text;
	}
	// The length of 16 is needed: built from the bare literal, the string would stop at the NUL
	// after 13 characters, and the parser would never see it.
	const std::string withNul("tmdl 1\nname a\0b\n", 16);
	EXPECT_EQ(Problems(withNul), std::vector<std::string>{"t.tmdl:2: line holds a NUL byte"});

	// A block whose header is bad is passed over to its end.
	MdlModel model;
	// The single problem is the header's "x". The move line is also too short, but it is skipped
	// unread, and the "end" closes the skipped block rather than being reported as outside one.
	EXPECT_EQ(Problems("tmdl 1\nanimation a frames x\n move 1 2\nend\nanimation b\nend\n", &model).size(), 1u);
	ASSERT_EQ(model.animations.size(), 1u);
	EXPECT_EQ(model.animations[0].name, "b");
}

MdlBone MakeChild(const std::string &name, int parent)
{
	MdlBone bone;
	bone.name = name;
	bone.parent = parent;
	return bone;
}

// Each row makes one change to the small model built in the loop below and names the problem that
// must be reported first. The changes are lambdas without captures, so they convert to plain
// function pointers.
TEST(ModelWriter, SourcesThatBreakTheFormatAreRefusedWithTheirFirstProblem)
{
	struct Case
	{
		const char *what;
		void (*change)(MdlModel &);
		const char *problem;
	};
	const Case cases[] = {
		{"long name", [](MdlModel &m) { m.name.assign(64, 'n'); }, "the model name is longer than 63 characters"},
		{"too many bones",
			[](MdlModel &m) {
				// One more than the limit of 128.
				m.bones.resize(129);
				for (MdlBone &b : m.bones)
					b.physicsBone = 0;
			},
			"the model has more than 128 bones"},
		{"forward parent", [](MdlModel &m) { m.bones[0].parent = 0; },
			"bone \"root\" has a parent that is not an earlier bone"},
		{"grid cells", [](MdlModel &m) { m.sequences[0].animations = {0, 0}; },
			"sequence \"s\" names a number of animations other than its grid's cells"},
		{"animation out of range", [](MdlModel &m) { m.sequences[0].animations = {3}; },
			"sequence \"s\" names an animation out of range"},
		{"movement frames", [](MdlModel &m) { m.animations[0].movements.push_back(MdlMovement()); },
			"animation \"a\" has a movement piece whose end frame does not rise within its frames"},
		{"weight", [](MdlModel &m) { m.sequences[0].activityWeight = 70000; },
			"sequence \"s\" has an activity weight outside -65535 .. 65535"},
		{"node", [](MdlModel &m) { m.sequences[0].exitNode = 1; },
			"sequence \"s\" has an entry or exit node out of range"},
		{"flex fetch", [](MdlModel &m) {
			 // The rule fetches index 0, which is out of range because the model has a flex
			 // description but no flex controllers.
			 m.flexDescs = {"f"};
			 m.flexRules = {{0, {{STUDIO_FETCH1, 0, 0.0f}}}};
		 },
			"a flex rule fetches a controller or flex out of range"},
		{"empty body part", [](MdlModel &m) { m.bodyParts = {{"body", {}}}; }, "body part \"body\" has no sub-model"},
		{"pose keys", [](MdlModel &m) { m.sequences[0].poseKeys = {1.0f}; },
			"sequence \"s\" needs one pose key per grid column of each axis"},
		{"self layer", [](MdlModel &m) { m.sequences[0].layers = {{0, -1, 0, 0, 0, 0, 0}}; },
			"sequence \"s\" layers itself, or layers nest more than 16 deep"},
		{"deep layers", [](MdlModel &m) {
			 // Of the 18 sequences, the first 17 each layer the next one. That makes a chain of 17
			 // links from sequence 0, one more than allowed.
			 m.sequences.resize(18);
			 for (int i = 0; i < 17; i++)
				 m.sequences[static_cast<size_t>(i)].layers = {{i + 1, -1, 0, 0, 0, 0, 0}};
		 },
			"sequence \"s\" layers itself, or layers nest more than 16 deep"},
		{"unlinked chain", [](MdlModel &m) { m.ikChains = {{"leg", {0, 0, 0}, Vector(0, 0, 0)}}; },
			"IK chain \"leg\" needs a thigh with a parent, the thigh's child knee and the knee's child foot"},
		{"rule slot", [](MdlModel &m) {
			 // The chain itself has to be valid here, or it would be reported instead of the slot.
			 // The loop adds bones 1, 2 and 3 with parents 0, 1 and 2, which gives the thigh a
			 // parent and links knee and foot below it.
			 m.ikChains = {{"leg", {1, 2, 3}, Vector(0, 0, 0)}};
			 for (int b = 1; b <= 3; b++)
				 m.bones.push_back(MakeChild("b" + std::to_string(b), b - 1));
			 m.animations[0].ikRules.push_back(MdlIKRule());
			 m.animations[0].ikRules[0].slot = 12;
		 },
			"animation \"a\" has an IK rule with a type, chain, bone, slot, window or number out of range"},
		{"key frame", [](MdlModel &m) { m.animations[0].keys = {{0, 1, true, Vector(0, 0, 0), false, {}}}; },
			"animation \"a\" has a key of a bone or frame out of range"},
		{"procedural root", [](MdlModel &m) {
			 // With one trigger present, what is left to refuse is the missing parent of the root.
			 m.bones[0].procedural.type = STUDIO_PROC_QUATINTERP;
			 m.bones[0].procedural.triggers.resize(1);
		 },
			"procedural bone \"root\" needs a parent and a control bone (and axis 0 to 2)"},
		{"long streams", [](MdlModel &m) {
			 // The keys sit on the first and last frame, 0 and 65534, and x and y both rise to
			 // 1000 between them. Each value is in range, but the streams grow past what a 16-bit
			 // offset can reach.
			 m.animations[0].frames = 65535;
			 m.animations[0].keys = {{0, 0, true, Vector(0, 0, 0), false, {}}, {0, 65534, true, Vector(1000, 1000, 0), false, {}}};
		 },
			"animation \"a\" has value streams too long for their 16-bit offsets"},
	};
	for (const Case &c : cases)
	{
		MdlModel model;
		model.bones.push_back(MdlBone());
		model.bones[0].name = "root";
		model.animations.push_back(MdlAnimation());
		model.animations[0].name = "a";
		model.sequences.push_back(MdlSequence());
		model.sequences[0].label = "s";
		c.change(model);
		// These three bytes are a marker: a refused write must leave the caller's buffer as it
		// was, so the size is checked to be 3 afterwards.
		std::vector<uint8> bytes = {1, 2, 3};
		std::string error;
		EXPECT_FALSE(WriteStudioModel(model, bytes, &error)) << c.what;
		EXPECT_EQ(error, c.problem) << c.what;
		EXPECT_EQ(bytes.size(), 3u) << c.what;  // nothing written
	}
}
} // namespace
