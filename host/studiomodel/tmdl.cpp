// The .tmdl reader (host/TMDL.md): one statement per line; blocks
// ("hitboxset", "animation", "sequence") run to their "end" line. A bad
// statement is reported and skipped; a bad block header skips the block.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"
#include "tier1/strtools.h"

namespace
{
// Turns .tmdl text into an MdlModel one line at a time. Read cuts a line out of the text,
// SplitWords breaks it into words, and Statement picks the handler by the first word and the block
// that is open. Handlers fetch their words through Float, Int, Vec and the name lookups, which
// report their own problems, and then append a finished record to the model. Because names are
// resolved to indices at once, a record must appear in the text before the lines that refer to it.
const size_t MAX_LINE = 4096;
const size_t MAX_WORDS = 128;

// One word of the format and the value it stands for. The sequence and layer tables hold bits that
// are ORed together; the others hold a single code or index that is assigned as it is.
struct Flag
{
	const char *name;
	int32 bits;
};

const Flag s_SequenceFlags[] = {
	{"looping", STUDIO_LOOPING},
	{"delta", STUDIO_DELTA},
	{"autoplay", STUDIO_AUTOPLAY},
	{"post", STUDIO_POST},
	{"realtime", STUDIO_REALTIME},
	{"local", STUDIO_LOCAL},
	{"world", STUDIO_WORLD},
};

const Flag s_ControllerTypes[] = {
	{"x", STUDIO_X},
	{"y", STUDIO_Y},
	{"z", STUDIO_Z},
	{"xr", STUDIO_XR},
	{"yr", STUDIO_YR},
	{"zr", STUDIO_ZR},
};

const Flag s_IKRuleTypes[] = {
	{"bone", IK_SELF},
	{"world", IK_WORLD},
	{"ground", IK_GROUND},
	{"release", IK_RELEASE},
	{"attachment", IK_ATTACHMENT},
	{"unlatch", IK_UNLATCH},
};

const Flag s_LayerFlags[] = {
	{"spline", STUDIO_AL_SPLINE},
	{"xfade", STUDIO_AL_XFADE},
	{"noblend", STUDIO_AL_NOBLEND},
	{"local", STUDIO_AL_LOCAL},
};

const Flag s_Axes[] = {
	{"x", 0},
	{"y", 1},
	{"z", 2},
};

const Flag s_FlexOps[] = {
	{"const", STUDIO_CONST},
	{"fetch1", STUDIO_FETCH1},
	{"fetch2", STUDIO_FETCH2},
	{"add", STUDIO_ADD},
	{"sub", STUDIO_SUB},
	{"mul", STUDIO_MUL},
	{"div", STUDIO_DIV},
	{"neg", STUDIO_NEG},
	{"max", STUDIO_MAX},
	{"min", STUDIO_MIN},
};

// Returns the entry whose name equals the word, ignoring case, or null when the table has none.
// The table's size is deduced from the argument, so a new row needs no other change.
template <size_t N>
const Flag *FindFlag(const Flag (&flags)[N], const std::string &word)
{
	for (const Flag &flag : flags)
	{
		if (!V_CompareNoCaseCrt(flag.name, word.c_str()))
			return &flag;
	}
	return nullptr;
}

// Splits a line into words: blanks separate, "..." is one word (without its
// quotes), // starts a comment. False for an unterminated quote.
bool SplitWords(const std::string &line, std::vector<std::string> &words)
{
	words.clear();
	size_t i = 0;
	while (i < line.size())
	{
		const char c = line[i];
		// A carriage return counts as a blank, so lines ending in CR LF read the same as lines
		// ending in LF.
		if (c == ' ' || c == '\t' || c == '\r')
		{
			i++;
			continue;
		}
		// Only tested where a word would begin: in "a //b" the comment starts at the slashes, but
		// "a//b" stays one word.
		if (c == '/' && i + 1 < line.size() && line[i + 1] == '/')
			break;
		if (c == '"')
		{
			// There are no escapes inside quotes: the next quote ends the word. Two quotes side by
			// side give an empty word, which still counts as a word of the statement.
			const size_t end = line.find('"', i + 1);
			if (end == std::string::npos)
				return false;
			words.push_back(line.substr(i + 1, end - i - 1));
			i = end + 1;
			continue;
		}
		// A bare word also ends at a quote, so no word ever contains a quote character. KeyText
		// relies on that when it puts quotes around words again.
		size_t end = i;
		while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '"')
			end++;
		words.push_back(line.substr(i, end - i));
		i = end;
	}
	return true;
}

// Reads one text into one model. The line counter and the open block are not reset by Read, so
// each object serves a single call. The model and the problem list belong to the caller and must
// outlive the reader. Handlers for records such as bones, keys and layers fill a local record and
// append it only once the whole statement has been read, so a bad line leaves no half-filled
// record behind.
class CTmdlReader
{
public:
	CTmdlReader(const char *fileName, MdlModel &model, std::vector<std::string> &problems)
		: m_FileName(fileName ? fileName : "tmdl"), m_Model(model), m_Problems(problems)
	{
	}

	// Walks the text by its length, not to a terminating zero, and accepts a last line without a
	// newline. A faulty line is reported and passed over; only a wrong first statement stops the
	// reading.
	void Read(const char *text, size_t length)
	{
		size_t start = 0;
		bool sawVersion = false;
		while (start < length)
		{
			size_t end = start;
			while (end < length && text[end] != '\n')
				end++;
			// Counted before the checks, so a problem names the line it was found on, starting
			// from 1. Blank and comment lines count too.
			m_nLine++;
			const std::string line(text + start, end - start);
			start = end + 1;
			if (line.size() > MAX_LINE)
			{
				Problem("line longer than 4096 characters");
				continue;
			}
			// Numbers and names are later handled as C strings, which end at the first NUL. A word
			// "12", NUL, "x" would otherwise be read as 12.
			if (line.find('\0') != std::string::npos)
			{
				Problem("line holds a NUL byte");
				continue;
			}
			if (!SplitWords(line, m_Words))
			{
				Problem("unterminated quote");
				continue;
			}
			if (m_Words.empty())
				continue;
			if (m_Words.size() > MAX_WORDS)
			{
				Problem("more than 128 words");
				continue;
			}
			if (!sawVersion)
			{
				sawVersion = true;
				// Blank and comment lines may come before the version statement. On a mismatch the
				// rest of the text is not read, so the model receives nothing from it.
				if (m_Words.size() != 2 || m_Words[0] != "tmdl" || m_Words[1] != "1")
				{
					Problem("the first statement must be \"tmdl 1\"");
					return;
				}
				continue;
			}
			Statement();
		}
		// Reached when no line got as far as the version check, for example in an empty or
		// comment-only text.
		if (!sawVersion)
			Problem("the first statement must be \"tmdl 1\"");
		// This covers a skipped block as well. What an open block has already added stays in the
		// model.
		if (m_Block != BLOCK_NONE)
			Problem("the file ends inside a block without \"end\"");
	}

private:
	// The kind of block the current line lies in, which decides the handler that gets the line.
	// Blocks do not nest, so one value is enough and "end" always returns to BLOCK_NONE.
	enum Block
	{
		BLOCK_NONE,
		BLOCK_HITBOXSET,
		BLOCK_ANIMATION,
		BLOCK_SEQUENCE,
		BLOCK_PROCEDURAL,  // an axis- or rotation-driven bone's entries or triggers
		BLOCK_SKIPPED,  // a block whose header was bad: everything to its end is passed over
	};

	void Problem(const std::string &what) { m_Problems.push_back(m_FileName + ":" + std::to_string(m_nLine) + ": " + what); }

	// ----------------------------------------------------------------------
	// Words.

	size_t Count() const { return m_Words.size(); }
	// The words after the keyword as key text: each one quoted, except the
	// braces that open and close blocks; one line.
	std::string KeyText() const
	{
		// Example: the line keyvalues sound { file "a b" } gives "sound" { "file" "a b" } and a
		// newline.
		std::string text;
		for (size_t i = 1; i < m_Words.size(); ++i)
		{
			const std::string &word = m_Words[i];
			text += (word == "{" || word == "}") ? word : "\"" + word + "\"";
			text += i + 1 < m_Words.size() ? " " : "\n";
		}
		return text;
	}
	// There is no range check here: callers compare with Count() first, directly or through
	// Exactly. Word 0 always exists, because Read passes over lines without words.
	const std::string &Word(size_t i) const { return m_Words[i]; }

	// Reads word i as a number and changes out only on success. A missing word is reported here
	// too, so a caller only has to pass the failure on.
	bool Float(size_t i, float &out)
	{
		if (i >= Count())
			return Missing(i);
		const char *text = Word(i).c_str();
		char *end = nullptr;
		errno = 0;
		const double value = strtod(text, &end);
		// An empty word leaves end at text, and trailing characters such as the x in "3x" leave
		// something at *end. strtod also accepts "inf" and "nan", which the finite check refuses.
		// The 1e30 bound lies within the range of float, so the cast below cannot overflow.
		if (end == text || *end || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 1e30)
		{
			Problem("\"" + Word(i) + "\" is not a number");
			return false;
		}
		out = static_cast<float>(value);
		return true;
	}
	bool Int(size_t i, int &out)
	{
		if (i >= Count())
			return Missing(i);
		const char *text = Word(i).c_str();
		char *end = nullptr;
		errno = 0;
		// Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8.
		const long value = strtol(text, &end, 0);
		// A long may be wider than an int, so the range is tested before the cast. The range is
		// symmetric: -2147483648 is refused, and negating an accepted value cannot overflow.
		if (end == text || *end || errno == ERANGE || value < -2147483647L || value > 2147483647L)
		{
			Problem("\"" + Word(i) + "\" is not an integer");
			return false;
		}
		out = static_cast<int>(value);
		return true;
	}
	// Tests the form and not the range. "99999999999" counts as an integer here, so that Int then
	// reports it instead of the word being taken for a name.
	bool IsInt(size_t i) const
	{
		const char *text = Word(i).c_str();
		char *end = nullptr;
		strtol(text, &end, 0);
		return end != text && !*end;
	}
	// Stops at the first bad word, so one vector gives at most one problem, but components before
	// that word have already been written. A caller that wants to keep the old value on failure
	// reads into a local first.
	bool Vec(size_t i, Vector &out) { return Float(i, out.x) && Float(i + 1, out.y) && Float(i + 2, out.z); }
	bool Angles(size_t i, QAngle &out) { return Float(i, out.x) && Float(i + 1, out.y) && Float(i + 2, out.z); }
	// The result is always false, so a caller can report and fail in one return statement.
	bool Missing(size_t i)
	{
		Problem("\"" + Word(0) + "\" needs more values");
		return false;
	}
	// The bounds count the keyword as a word, but the message does not: Exactly(9, 10) reports
	// "takes 8 to 9 values".
	bool Exactly(size_t minimum, size_t maximum)
	{
		if (Count() < minimum || Count() > maximum)
		{
			Problem("\"" + Word(0) + "\" takes " +
				(minimum == maximum ? std::to_string(minimum - 1) : std::to_string(minimum - 1) + " to " +
						std::to_string(maximum - 1)) +
				" values");
			return false;
		}
		return true;
	}

	// The index of a named entry, or -1 with a problem.
	template <class List, class NameOf>
	int Named(const List &list, const std::string &name, const char *kind, NameOf nameOf)
	{
		// The first match wins when a name occurs twice, and case is ignored. The list holds just
		// what has been read so far, which is why the message says "before this line".
		for (size_t i = 0; i < list.size(); i++)
		{
			if (!V_CompareNoCaseCrt(nameOf(list[i]).c_str(), name.c_str()))
				return static_cast<int>(i);
		}
		Problem(std::string("no ") + kind + " named \"" + name + "\" before this line");
		return -1;
	}
	int Bone(const std::string &name)
	{
		return Named(m_Model.bones, name, "bone", [](const MdlBone &b) { return b.name; });
	}
	int Animation(const std::string &name)
	{
		return Named(m_Model.animations, name, "animation", [](const MdlAnimation &a) { return a.name; });
	}
	int Pose(const std::string &name)
	{
		return Named(m_Model.poseParameters, name, "pose parameter", [](const MdlPoseParameter &p) { return p.name; });
	}
	int Node(const std::string &name)
	{
		// Node numbers start at 1: the first node declared gives 1, the third gives 3, and a
		// failed lookup stays -1.
		const int index = Named(m_Model.nodes, name, "node", [](const std::string &n) { return n; });
		return index < 0 ? -1 : index + 1;
	}

	// Optional trailing "keyword value" pairs from word i on; false (with a
	// problem) for an unknown keyword.
	template <class Handle>
	bool Options(size_t i, Handle handle)
	{
		while (i < Count())
		{
			// The handler returns how many words it used, its keyword included. 0 means that the
			// word is no option or that too few words follow it, and is reported here. The largest
			// size_t means that the handler's own reading failed and has been reported, so nothing
			// is added.
			const size_t used = handle(i);
			if (used == 0)
			{
				Problem("unknown option \"" + Word(i) + "\"");
				return false;
			}
			if (used == static_cast<size_t>(-1))
				return false;
			i += used;
		}
		return true;
	}

	// ----------------------------------------------------------------------
	// Statements.

	void Statement()
	{
		const std::string &keyword = Word(0);
		// Tested before the block kinds, so "end" closes whichever block is open, a skipped one
		// included.
		if (keyword == "end")
		{
			if (m_Block == BLOCK_NONE)
				Problem("\"end\" outside a block");
			m_Block = BLOCK_NONE;
			return;
		}
		// The statements of a block with a bad header are dropped silently, since the header's
		// problem has been reported already.
		if (m_Block == BLOCK_SKIPPED)
			return;
		if (m_Block == BLOCK_HITBOXSET)
			return HitboxStatement();
		if (m_Block == BLOCK_ANIMATION)
			return AnimationStatement();
		if (m_Block == BLOCK_SEQUENCE)
			return SequenceStatement();
		if (m_Block == BLOCK_PROCEDURAL)
			return ProceduralStatement();

		// Exactly reports a wrong word count and returns false, and the chain then runs on to its
		// last branch. The keyword list there keeps such a line from being reported again as
		// unknown, so a new statement that tests Exactly in its condition must join that list.
		if (keyword == "name" && Exactly(2, 2))
			m_Model.name = Word(1);
		else if (keyword == "eyes" && Exactly(4, 4))
			Vec(1, m_Model.eyePosition);
		else if (keyword == "box" && Exactly(7, 7))
		{
			// Both corners go through locals: when either is bad, the model keeps its old box.
			Vector mins, maxs;
			if (Vec(1, mins) && Vec(4, maxs))
			{
				m_Model.boxMin = mins;
				m_Model.boxMax = maxs;
			}
		}
		else if (keyword == "surfaceprop" && Exactly(2, 2))
			m_Model.surfaceProp = Word(1);
		else if (keyword == "mass" && Exactly(2, 2))
			Float(1, m_Model.mass);
		else if (keyword == "flags" && Exactly(2, 2))
			Int(1, m_Model.flags);
		else if (keyword == "contents" && Exactly(2, 2))
			Int(1, m_Model.contents);
		else if (keyword == "bone")
			BoneStatement();
		else if (keyword == "controller")
			ControllerStatement();
		else if (keyword == "hitboxset" && Exactly(2, 2))
		{
			// The set is added empty, and the hitbox lines that follow go to the last set in the
			// list. If the word count is wrong, a later branch opens a skipped block instead.
			m_Model.hitboxSets.push_back(MdlHitboxSet());
			m_Model.hitboxSets.back().name = Word(1);
			m_Block = BLOCK_HITBOXSET;
		}
		else if (keyword == "animation")
			AnimationHeader();
		else if (keyword == "sequence")
		{
			// Tested inside the branch because a bad header must still open a skipped block.
			// Otherwise the lines of the block would be read as top-level statements.
			if (Exactly(2, 2))
			{
				m_Model.sequences.push_back(MdlSequence());
				m_Model.sequences.back().label = Word(1);
				m_Block = BLOCK_SEQUENCE;
			}
			else
				m_Block = BLOCK_SKIPPED;
		}
		else if (keyword == "poseparameter")
			PoseStatement();
		else if (keyword == "attachment")
			AttachmentStatement();
		else if (keyword == "bodypart")
			BodyPartStatement();
		else if (keyword == "node" && Exactly(2, 2))
			m_Model.nodes.push_back(Word(1));
		else if (keyword == "flexdesc" && Exactly(2, 2))
			m_Model.flexDescs.push_back(Word(1));
		else if (keyword == "flexcontroller")
			FlexControllerStatement();
		else if (keyword == "flexrule")
			FlexRuleStatement();
		else if (keyword == "include" && Exactly(3, 3))
			m_Model.includeModels.push_back({Word(1), Word(2)});
		else if (keyword == "procedural")
			ProceduralHeader();
		else if (keyword == "ikchain")
			IKChainStatement();
		else if (keyword == "iklock")
			IKLockStatement(m_Model.ikAutoplayLocks);
		else if (keyword == "savedframes" && Exactly(1, 1))
			m_Model.savedFrames = true;
		else if (keyword == "animblocks" && Exactly(2, 2))
			m_Model.animBlockFile = Word(1);
		else if (keyword == "keyvalues" && Exactly(2, MAX_WORDS))
			m_Model.keyValues += KeyText();
		else if (keyword == "collide" && Count() >= 2 && !IsNumber(1))
			BoneCollideStatement();
		else if (keyword == "collide" && Exactly(7, 7))
			CollisionBox(1);
		else if (keyword == "collisiontext" && Exactly(2, MAX_WORDS))
			m_Model.collisionText += KeyText();
		else if (keyword == "hitboxset")
			m_Block = BLOCK_SKIPPED;
		else if (keyword != "name" && keyword != "eyes" && keyword != "box" && keyword != "surfaceprop" &&
			keyword != "mass" && keyword != "flags" && keyword != "contents" && keyword != "node" &&
			keyword != "flexdesc" && keyword != "include" && keyword != "savedframes" && keyword != "animblocks" &&
			keyword != "keyvalues" && keyword != "collide" && keyword != "collisiontext")
			Problem("unknown statement \"" + keyword + "\"");
	}

	// The box of words first .. first + 5 as the next collision part; false
	// (with a problem) when it is no box.
	bool CollisionBox(size_t first)
	{
		Vector mins, maxs;
		if (!Vec(first, mins) || !Vec(first + 3, maxs))
			return false;
		// The comparison is strict, so a box without thickness on some axis is refused too.
		if (!(mins.x < maxs.x && mins.y < maxs.y && mins.z < maxs.z))
		{
			Problem("a collision box needs each minimum below its maximum");
			return false;
		}
		m_Model.collisionBoxes.emplace_back(mins, maxs);
		return true;
	}

	// collide <bone> <minx> <miny> <minz> <maxx> <maxy> <maxz> [mass <kg>] [surfaceprop <name>]
	// A collision part in the bone's space and its "solid" block (its index,
	// the bone's name, and the mass and surface property when given).
	void BoneCollideStatement()
	{
		// Eight words are the statement without options, and two options of two words each make
		// 12. The bone's index is not kept: the lookup only proves that the name exists.
		if (!Exactly(8, 12) || Bone(Word(1)) < 0)
			return;
		// Options are collected first and written only after the box has been accepted, so a bad
		// option adds neither a box nor text.
		std::string keys;
		for (size_t i = 8; i < Count(); i += 2)
		{
			float mass = 0.0f;
			if (i + 1 >= Count())
			{
				Problem("\"" + Word(i) + "\" needs a value");
				return;
			}
			if (Word(i) == "mass" && Float(i + 1, mass) && mass > 0.0f)
				keys += " \"mass\" \"" + Word(i + 1) + "\"";
			else if (Word(i) == "surfaceprop" && Word(i + 1).find_first_of("\"{}") == std::string::npos)
				keys += " \"surfaceprop\" \"" + Word(i + 1) + "\"";
			else
			{
				Problem("a collision part takes \"mass <kg above 0>\" and \"surfaceprop <name>\"");
				return;
			}
		}
		// Taken before the box is added, so it is the new box's own index: with two boxes present,
		// this one is 2. Boxes from the form without a bone are in the same list and count as
		// well.
		const size_t index = m_Model.collisionBoxes.size();
		if (!CollisionBox(2))
			return;
		m_Model.collisionText += "solid { \"index\" \"" + std::to_string(index) + "\" \"name\" \"" + Word(1) + "\"" + keys +
								 " }\n";
	}

	// bone <name> <parent or -> <x> <y> <z> [<pitch> <yaw> <roll>] [options]
	void BoneStatement()
	{
		if (Count() < 6)
		{
			Missing(Count());
			return;
		}
		MdlBone bone;
		bone.name = Word(1);
		// A "-" keeps the parent an MdlBone starts with. Any other parent must have been declared
		// already, so its index is lower than the one this bone gets.
		if (Word(2) != "-" && (bone.parent = Bone(Word(2))) < 0)
			return;
		if (!Vec(3, bone.position))
			return;
		size_t next = 6;
		// The three angles are optional and have no keyword, so a number in word 6 marks them. In
		// "bone hand arm 0 0 4 physics 1" word 6 is "physics" and the options start there; in
		// "bone hand arm 0 0 4 0 90 0 physics 1" they start at word 9.
		if (Count() >= 9 && IsNumber(6))
		{
			if (!Angles(6, bone.angles))
				return;
			next = 9;
		}
		// Unless the "physics" option replaces it, this is the index the bone is about to get: 3
		// for the fourth bone.
		bone.physicsBone = static_cast<int>(m_Model.bones.size());
		const bool ok = Options(next, [&](size_t i) -> size_t {
			if (Word(i) == "savedframe")
			{
				bone.flags |= BONE_HAS_SAVEFRAME_POS | BONE_HAS_SAVEFRAME_ROT;
				return 1;
			}
			// The options below need a value. One that ends the line without it returns 0 and is
			// reported as unknown.
			if (i + 1 >= Count())
				return 0;
			if (Word(i) == "flags")
				return Int(i + 1, bone.flags) ? 2 : static_cast<size_t>(-1);
			if (Word(i) == "physics")
				return Int(i + 1, bone.physicsBone) ? 2 : static_cast<size_t>(-1);
			if (Word(i) == "props")
			{
				bone.surfaceProp = Word(i + 1);
				return 2;
			}
			if (Word(i) == "contents")
				return Int(i + 1, bone.contents) ? 2 : static_cast<size_t>(-1);
			if (Word(i) == "align" && i + 3 < Count())
			{
				bone.fixedAlignment = true;
				return Angles(i + 1, bone.alignment) ? 4 : static_cast<size_t>(-1);
			}
			return 0;
		});
		if (!ok)
			return;
		// Tested before adding, so this statement never takes the list past MAXSTUDIOBONES.
		if (m_Model.bones.size() >= MAXSTUDIOBONES)
		{
			Problem("more than 128 bones");
			return;
		}
		m_Model.bones.push_back(bone);
	}
	// Lets a caller choose between two forms without reporting anything. It takes what strtod
	// takes, so "inf" passes here and is then refused by Float with a problem.
	bool IsNumber(size_t i) const
	{
		const char *text = Word(i).c_str();
		char *end = nullptr;
		strtod(text, &end);
		return end != text && !*end;
	}

	// controller <bone> <type> <start> <end> <input slot> [rest <n>]
	void ControllerStatement()
	{
		if (!Exactly(6, 8))
			return;
		MdlBoneController controller;
		const Flag *type = FindFlag(s_ControllerTypes, Word(2));
		if (!type)
		{
			Problem("\"" + Word(2) + "\" is not a controller type (x, y, z, xr, yr, zr)");
			return;
		}
		controller.type = type->bits;
		// The checks run from left to right and stop at the first failure, which has reported
		// itself. The controller is then dropped.
		if ((controller.bone = Bone(Word(1))) < 0 || !Float(3, controller.start) || !Float(4, controller.end) ||
			!Int(5, controller.inputSlot))
			return;
		if (Count() == 8 && (Word(6) != "rest" || !Int(7, controller.rest)))
		{
			if (Word(6) != "rest")
				Problem("unknown option \"" + Word(6) + "\"");
			return;
		}
		m_Model.boneControllers.push_back(controller);
	}

	// hitbox <bone> <group> <mins> <maxs> [<name>]
	void HitboxStatement()
	{
		if (Word(0) != "hitbox")
		{
			Problem("only \"hitbox\" statements go in a hit-box set");
			return;
		}
		if (!Exactly(9, 10))
			return;
		MdlHitbox box;
		if ((box.bone = Bone(Word(1))) < 0 || !Int(2, box.group) || !Vec(3, box.mins) || !Vec(6, box.maxs))
			return;
		if (Count() == 10)
			box.name = Word(9);
		// The block opens only after its set was added, so the list is not empty here.
		m_Model.hitboxSets.back().hitboxes.push_back(box);
	}

	// animation <name> [frames <n>] [fps <f>] [delta] [allzeros] [block <n>]
	void AnimationHeader()
	{
		// A failure in this header opens a skipped block, so the key and move lines after it do
		// not raise a problem each.
		if (Count() < 2)
		{
			Missing(1);
			m_Block = BLOCK_SKIPPED;
			return;
		}
		MdlAnimation animation;
		animation.name = Word(1);
		const bool ok = Options(2, [&](size_t i) -> size_t {
			if (Word(i) == "delta" || Word(i) == "allzeros")
			{
				animation.flags |= Word(i) == "delta" ? STUDIO_DELTA : STUDIO_ALLZEROS;
				return 1;
			}
			if (i + 1 >= Count())
				return 0;
			if (Word(i) == "frames")
				return Int(i + 1, animation.frames) ? 2 : static_cast<size_t>(-1);
			if (Word(i) == "fps")
				return Float(i + 1, animation.fps) ? 2 : static_cast<size_t>(-1);
			if (Word(i) == "block")
				return Int(i + 1, animation.animBlock) ? 2 : static_cast<size_t>(-1);
			return 0;
		});
		if (!ok)
		{
			m_Block = BLOCK_SKIPPED;
			return;
		}
		m_Model.animations.push_back(animation);
		m_Block = BLOCK_ANIMATION;
	}

	// move <end frame> <start speed> <end speed> <end yaw> <direction> <position> [flags <n>]
	void AnimationStatement()
	{
		if (Word(0) == "key")
			return KeyStatement();
		if (Word(0) == "ikrule")
			return IKRuleStatement();
		if (Word(0) == "ikerror")
			return IKErrorStatement();
		if (Word(0) != "move")
		{
			Problem("only \"move\", \"key\", \"ikrule\" and \"ikerror\" statements go in an animation");
			return;
		}
		if (!Exactly(11, 13))
			return;
		MdlMovement piece;
		if (!Int(1, piece.endFrame) || !Float(2, piece.startSpeed) || !Float(3, piece.endSpeed) ||
			!Float(4, piece.endYaw) || !Vec(5, piece.direction) || !Vec(8, piece.position))
			return;
		if (Count() == 13 && (Word(11) != "flags" || !Int(12, piece.motionFlags)))
		{
			if (Word(11) != "flags")
				Problem("unknown option \"" + Word(11) + "\"");
			return;
		}
		m_Model.animations.back().movements.push_back(piece);
	}

	void SequenceStatement()
	{
		// No sequence is added while the block is open, so the reference stays valid. The sequence
		// is already in the model, and good lines keep their effect even when another line of the
		// block is bad.
		MdlSequence &sequence = m_Model.sequences.back();
		const std::string &keyword = Word(0);
		if (keyword == "activity" && Exactly(3, 3))
		{
			int weight;
			if (Int(2, weight))
			{
				sequence.activity = Word(1);
				sequence.activityWeight = weight;
			}
		}
		else if (keyword == "flags" && Count() >= 2)
		{
			// Collected in a local and then assigned: an unknown word leaves the old flags, and a
			// second flags line replaces the first instead of adding to it.
			int32 flags = 0;
			for (size_t i = 1; i < Count(); i++)
			{
				const Flag *flag = FindFlag(s_SequenceFlags, Word(i));
				if (!flag)
				{
					Problem("\"" + Word(i) + "\" is not a sequence flag");
					return;
				}
				flags |= flag->bits;
			}
			sequence.flags = flags;
		}
		else if (keyword == "event")
			EventStatement(sequence);
		else if (keyword == "box" && Exactly(7, 7))
		{
			Vector mins, maxs;
			if (Vec(1, mins) && Vec(4, maxs))
			{
				sequence.bbMin = mins;
				sequence.bbMax = maxs;
			}
		}
		else if (keyword == "blend" && Exactly(2, 2))
		{
			const int animation = Animation(Word(1));
			if (animation >= 0)
			{
				// A single animation is stored as a 1 x 1 grid, so "blend" and "grid" replace each
				// other and the last good one in the block counts.
				sequence.groupSize[0] = sequence.groupSize[1] = 1;
				sequence.animations = {animation};
			}
		}
		else if (keyword == "grid")
			GridStatement(sequence);
		else if (keyword == "axis" && Exactly(5, 5))
		{
			int axis, pose;
			float start, end;
			if (!Int(1, axis) || (pose = Pose(Word(2))) < 0 || !Float(3, start) || !Float(4, end))
				return;
			// The number indexes three arrays below, so anything but 0 and 1 must be stopped
			// first.
			if (axis != 0 && axis != 1)
			{
				Problem("a blend axis is 0 or 1");
				return;
			}
			sequence.paramIndex[axis] = pose;
			sequence.paramStart[axis] = start;
			sequence.paramEnd[axis] = end;
		}
		else if (keyword == "posekeys" && Count() >= 2)
			Floats(sequence.poseKeys);
		else if (keyword == "weights" && Count() >= 2)
			Floats(sequence.boneWeights);
		else if (keyword == "fade" && Exactly(3, 3))
		{
			float in, out;
			if (Float(1, in) && Float(2, out))
			{
				sequence.fadeIn = in;
				sequence.fadeOut = out;
			}
		}
		else if (keyword == "nodes" && Exactly(3, 4))
		{
			const int entry = Node(Word(1));
			// The second lookup is skipped when the first failed, so the test of exit covers both
			// names and the line gives one problem.
			const int exit = entry < 0 ? -1 : Node(Word(2));
			if (exit < 0)
				return;
			if (Count() == 4 && Word(3) != "reversible")
			{
				Problem("unknown option \"" + Word(3) + "\"");
				return;
			}
			sequence.entryNode = entry;
			sequence.exitNode = exit;
			sequence.nodeFlags = Count() == 4 ? 1 : 0;
		}
		else if (keyword == "keyvalues" && Exactly(2, 2))
			sequence.keyValues = Word(1);
		else if (keyword == "layer")
			LayerStatement(sequence);
		else if (keyword == "iklock")
			IKLockStatement(sequence.ikLocks);
		else if (keyword != "activity" && keyword != "box" && keyword != "blend" && keyword != "axis" &&
			keyword != "fade" && keyword != "nodes" && keyword != "keyvalues")
			Problem("unknown sequence statement \"" + keyword + "\"");
	}

	int Chain(const std::string &name)
	{
		return Named(m_Model.ikChains, name, "IK chain", [](const MdlIKChain &c) { return c.name; });
	}
	int SequenceNamed(const std::string &name)
	{
		return Named(m_Model.sequences, name, "sequence", [](const MdlSequence &q) { return q.label; });
	}

	// key <bone> <frame> [pos <x> <y> <z>] [rot <pitch> <yaw> <roll>]
	void KeyStatement()
	{
		if (Count() < 3)
		{
			Missing(Count());
			return;
		}
		MdlKey key;
		if ((key.bone = Bone(Word(1))) < 0 || !Int(2, key.frame))
			return;
		const bool ok = Options(3, [&](size_t i) -> size_t {
			// Both options take three values, so "pos 1 2" at the end of a line is reported as an
			// unknown option.
			if (i + 3 >= Count())
				return 0;
			if (Word(i) == "pos")
			{
				key.hasPosition = true;
				return Vec(i + 1, key.position) ? 4 : static_cast<size_t>(-1);
			}
			if (Word(i) == "rot")
			{
				key.hasRotation = true;
				return Angles(i + 1, key.angles) ? 4 : static_cast<size_t>(-1);
			}
			return 0;
		});
		if (!ok)
			return;
		if (!key.hasPosition && !key.hasRotation)
		{
			Problem("a key needs \"pos\" or \"rot\"");
			return;
		}
		m_Model.animations.back().keys.push_back(key);
	}

	// ikrule <chain> <bone|world|ground|release|attachment|unlatch> [slot <n>] [bone <b>] [height <h>]
	//   [radius <r>] [floor <f>] [pos <x y z>] [rot <p y r>] [window <start peak tail end>]
	//   [attachment <name>] [first <frame>] [compressed]
	void IKRuleStatement()
	{
		if (Count() < 3)
		{
			Missing(Count());
			return;
		}
		MdlIKRule rule;
		const Flag *type = FindFlag(s_IKRuleTypes, Word(2));
		if (!type)
		{
			Problem("\"" + Word(2) + "\" is not an IK rule type");
			return;
		}
		rule.type = type->bits;
		if ((rule.chain = Chain(Word(1))) < 0)
			return;
		const bool ok = Options(3, [&](size_t i) -> size_t {
			// Handled before the length check, because it takes no value and may be the last word.
			if (Word(i) == "compressed")
			{
				rule.compressed = true;
				return 1;
			}
			if (i + 1 >= Count())
				return 0;
			const std::string &option = Word(i);
			if (option == "slot")
				return Int(i + 1, rule.slot) ? 2 : static_cast<size_t>(-1);
			if (option == "bone")
				return (rule.bone = Bone(Word(i + 1))) >= 0 ? 2 : static_cast<size_t>(-1);
			if (option == "height")
				return Float(i + 1, rule.height) ? 2 : static_cast<size_t>(-1);
			if (option == "radius")
				return Float(i + 1, rule.radius) ? 2 : static_cast<size_t>(-1);
			if (option == "floor")
				return Float(i + 1, rule.floor) ? 2 : static_cast<size_t>(-1);
			if (option == "first")
				return Int(i + 1, rule.errorFirstFrame) ? 2 : static_cast<size_t>(-1);
			if (option == "attachment")
			{
				rule.attachment = Word(i + 1);
				return 2;
			}
			// From here on options take three or four values. This test and the i + 4 one below
			// keep the reads inside the line.
			if (i + 3 >= Count())
				return 0;
			if (option == "pos")
				return Vec(i + 1, rule.position) ? 4 : static_cast<size_t>(-1);
			if (option == "rot")
				return Angles(i + 1, rule.angles) ? 4 : static_cast<size_t>(-1);
			if (option == "window" && i + 4 < Count())
				return Float(i + 1, rule.start) && Float(i + 2, rule.peak) && Float(i + 3, rule.tail) &&
						Float(i + 4, rule.end)
					? 5
					: static_cast<size_t>(-1);
			return 0;
		});
		if (ok)
			m_Model.animations.back().ikRules.push_back(rule);
	}

	// ikerror <x> <y> <z> <pitch> <yaw> <roll>: the next frame of the last rule's error data
	void IKErrorStatement()
	{
		if (!Exactly(7, 7))
			return;
		// Error frames go to the last rule accepted in this animation, in the order of their
		// lines.
		std::vector<MdlIKRule> &rules = m_Model.animations.back().ikRules;
		if (rules.empty())
		{
			Problem("\"ikerror\" before any \"ikrule\"");
			return;
		}
		MdlIKError error;
		if (Vec(1, error.position) && Angles(4, error.angles))
			rules.back().errors.push_back(error);
	}

	// layer <sequence> <start> <peak> <tail> <end> [pose <parameter>] [spline] [xfade] [noblend] [local]
	void LayerStatement(MdlSequence &sequence)
	{
		if (Count() < 6)
		{
			Missing(Count());
			return;
		}
		MdlLayer layer;
		// The lookup also finds the sequence being defined, since it is already in the list. A
		// sequence that layers itself is refused later, by WriteStudioModel.
		if ((layer.sequence = SequenceNamed(Word(1))) < 0 || !Float(2, layer.start) || !Float(3, layer.peak) ||
			!Float(4, layer.tail) || !Float(5, layer.end))
			return;
		const bool ok = Options(6, [&](size_t i) -> size_t {
			if (const Flag *flag = FindFlag(s_LayerFlags, Word(i)))
			{
				layer.flags |= flag->bits;
				return 1;
			}
			if (Word(i) == "pose" && i + 1 < Count())
			{
				// Naming a pose parameter sets its flag as well, so the text needs no separate
				// word for it.
				layer.flags |= STUDIO_AL_POSE;
				return (layer.pose = Pose(Word(i + 1))) >= 0 ? 2 : static_cast<size_t>(-1);
			}
			return 0;
		});
		if (ok)
			sequence.layers.push_back(layer);
	}

	// iklock <chain> <position weight> <local rotation weight>
	void IKLockStatement(std::vector<MdlIKLock> &locks)
	{
		if (!Exactly(4, 4))
			return;
		// The same code serves the model's autoplay locks and a sequence's own locks; only the
		// list passed in differs.
		MdlIKLock lock;
		if ((lock.chain = Chain(Word(1))) >= 0 && Float(2, lock.positionWeight) && Float(3, lock.localRotationWeight))
			locks.push_back(lock);
	}

	// ikchain <name> <thigh> <knee> <foot> [knee <x> <y> <z>]
	void IKChainStatement()
	{
		if (Count() != 5 && Count() != 9)
		{
			// Called for its message alone: the count is known not to be 5 here, so it reports
			// "takes 4 values".
			Exactly(5, 5);
			return;
		}
		MdlIKChain chain;
		chain.name = Word(1);
		// Words 2, 3 and 4 fill slots 0, 1 and 2 in the order thigh, knee, foot.
		for (int l = 0; l < 3; l++)
		{
			if ((chain.bones[l] = Bone(Word(2 + static_cast<size_t>(l)))) < 0)
				return;
		}
		if (Count() == 9 && (Word(5) != "knee" || !Vec(6, chain.kneeDirection)))
		{
			if (Word(5) != "knee")
				Problem("unknown option \"" + Word(5) + "\"");
			return;
		}
		m_Model.ikChains.push_back(chain);
	}

	// procedural <bone> axis <control> <x|y|z>           (then six "entry" lines, +x -x +y -y +z -z; "end")
	// procedural <bone> rotation <control>               (then "trigger" lines; "end")
	// procedural <bone> aimbone <parent> <target bone> <aim x y z> <up x y z> <base x y z>
	// procedural <bone> aimattachment <parent> <attachment> <aim x y z> <up x y z> <base x y z>
	void ProceduralHeader()
	{
		if (Count() < 4)
		{
			Missing(Count());
			return;
		}
		const std::string &type = Word(2);
		// These two types have lines of their own up to an "end", while the aim types are complete
		// in one line. An unknown bone must therefore skip a block only for the first two.
		const bool block = type == "axis" || type == "rotation";
		const int bone = Bone(Word(1));
		if (bone < 0)
		{
			if (block)
				m_Block = BLOCK_SKIPPED;
			return;
		}
		MdlProcedural procedural;
		if (block)
		{
			// Failure is assumed first: the returns below leave a skipped block, and only a
			// complete header switches to BLOCK_PROCEDURAL.
			m_Block = BLOCK_SKIPPED;
			if (!Exactly(type == "axis" ? 5 : 4, type == "axis" ? 5 : 4) || (procedural.control = Bone(Word(3))) < 0)
				return;
			procedural.type = type == "axis" ? STUDIO_PROC_AXISINTERP : STUDIO_PROC_QUATINTERP;
			if (type == "axis")
			{
				const Flag *axis = FindFlag(s_Axes, Word(4));
				if (!axis)
				{
					Problem("\"" + Word(4) + "\" is not an axis (x, y, z)");
					return;
				}
				procedural.axis = axis->bits;
			}
			// Stored now and filled by the lines that follow. It replaces any earlier procedural
			// record of this bone.
			m_Model.bones[static_cast<size_t>(bone)].procedural = procedural;
			m_nProceduralBone = bone;
			m_nProceduralEntries = 0;
			m_Block = BLOCK_PROCEDURAL;
			return;
		}
		if (type != "aimbone" && type != "aimattachment")
		{
			Problem("\"" + type + "\" is not a procedural type (axis, rotation, aimbone, aimattachment)");
			return;
		}
		// Fourteen words are five up to the target's name, then nine numbers for the aim, up and
		// base vectors.
		if (!Exactly(14, 14) || (procedural.parent = Bone(Word(3))) < 0)
			return;
		if (type == "aimbone")
		{
			procedural.type = STUDIO_PROC_AIMATBONE;
			procedural.target = Bone(Word(4));
		}
		else
		{
			procedural.type = STUDIO_PROC_AIMATATTACH;
			procedural.target = Named(m_Model.attachments, Word(4), "attachment",
				[](const MdlAttachment &a) { return a.name; });
		}
		// An unknown name leaves target at -1 in both branches, so one test serves bones and
		// attachments.
		if (procedural.target < 0 || !Vec(5, procedural.aim) || !Vec(8, procedural.up) || !Vec(11, procedural.base))
			return;
		m_Model.bones[static_cast<size_t>(bone)].procedural = procedural;
	}

	// entry <x> <y> <z> <pitch> <yaw> <roll>, or
	// trigger <tolerance degrees> <pitch yaw roll> <x y z> <pitch yaw roll>
	void ProceduralStatement()
	{
		MdlProcedural &procedural = m_Model.bones[static_cast<size_t>(m_nProceduralBone)].procedural;
		if (procedural.type == STUDIO_PROC_AXISINTERP)
		{
			if (Word(0) != "entry")
			{
				Problem("only \"entry\" statements go in an axis-driven bone");
				return;
			}
			if (!Exactly(7, 7))
				return;
			// Six entries fill slots 0 to 5; this keeps a seventh from being written past them.
			if (m_nProceduralEntries >= 6)
			{
				Problem("an axis-driven bone has six entries");
				return;
			}
			MdlAxisEntry entry;
			if (Vec(1, entry.position) && Angles(4, entry.angles))
				procedural.entries[m_nProceduralEntries++] = entry;
			return;
		}
		if (Word(0) != "trigger")
		{
			Problem("only \"trigger\" statements go in a rotation-driven bone");
			return;
		}
		if (!Exactly(11, 11))
			return;
		MdlTrigger trigger;
		if (Float(1, trigger.tolerance) && Angles(2, trigger.trigger) && Vec(5, trigger.position) &&
			Angles(8, trigger.angles))
			procedural.triggers.push_back(trigger);
	}

	void Floats(std::vector<float> &out)
	{
		// Reads into a list of its own, so a bad word leaves the old one whole. "weights 1 0.5"
		// takes words 1 and 2 and stores them at 0 and 1.
		std::vector<float> values(Count() - 1);
		for (size_t i = 1; i < Count(); i++)
		{
			if (!Float(i, values[i - 1]))
				return;
		}
		out = values;
	}

	// event <cycle> <number or name> [<options>] [client] [type <n>]
	void EventStatement(MdlSequence &sequence)
	{
		if (Count() < 3)
		{
			Missing(Count());
			return;
		}
		MdlEvent event;
		if (!Float(1, event.cycle))
			return;
		// The form of the word decides: whatever reads as an integer is the event's number, so an
		// event name cannot look like one.
		if (IsInt(2))
		{
			if (!Int(2, event.event))
				return;
		}
		else
			event.name = Word(2);
		// The options text has no keyword, so it is recognised by being neither "client" nor
		// "type". In "event 0.25 12 left client" it is "left" and next becomes 4; in "event 0.25
		// 12 client" there is none and next stays 3.
		size_t next = 3;
		if (next < Count() && Word(next) != "client" && Word(next) != "type")
			event.options = Word(next++);
		const bool ok = Options(next, [&](size_t i) -> size_t {
			if (Word(i) == "client")
			{
				event.type |= AE_TYPE_CLIENT;
				return 1;
			}
			if (Word(i) == "type" && i + 1 < Count())
				return Int(i + 1, event.type) ? 2 : static_cast<size_t>(-1);
			return 0;
		});
		if (!ok)
			return;
		if (event.options.size() > 63)
		{
			Problem("event options longer than 63 characters");
			return;
		}
		sequence.events.push_back(event);
	}

	// grid <first size> <second size> <animation> ... (first size x second size names)
	void GridStatement(MdlSequence &sequence)
	{
		int g0, g1;
		if (Count() < 3 || !Int(1, g0) || !Int(2, g1))
		{
			if (Count() < 3)
				Missing(Count());
			return;
		}
		// Tested before multiplying: with each side at most 64 the product is at most 4096, so it
		// cannot overflow.
		if (g0 < 1 || g1 < 1 || g0 > 64 || g1 > 64)
		{
			Problem("a blend grid is 1 to 64 columns each way");
			return;
		}
		// A 3 x 2 grid needs nine words: the keyword, the two sizes and six names.
		if (Count() != static_cast<size_t>(3 + g0 * g1))
		{
			Problem("a grid of " + std::to_string(g0) + " x " + std::to_string(g1) + " names " +
				std::to_string(g0 * g1) + " animations");
			return;
		}
		std::vector<int> animations;
		for (int c = 0; c < g0 * g1; c++)
		{
			const int animation = Animation(Word(3 + static_cast<size_t>(c)));
			if (animation < 0)
				return;
			animations.push_back(animation);
		}
		// Size and list are replaced together, after every name was found, so a bad grid line
		// cannot leave a size that does not match its list.
		sequence.groupSize[0] = g0;
		sequence.groupSize[1] = g1;
		sequence.animations = animations;
	}

	// poseparameter <name> <start> <end> [loop <range>] [flags <n>]
	void PoseStatement()
	{
		if (Count() < 4)
		{
			Missing(Count());
			return;
		}
		MdlPoseParameter pose;
		pose.name = Word(1);
		if (!Float(2, pose.start) || !Float(3, pose.end))
			return;
		const bool ok = Options(4, [&](size_t i) -> size_t {
			if (i + 1 >= Count())
				return 0;
			if (Word(i) == "loop")
				return Float(i + 1, pose.loop) ? 2 : static_cast<size_t>(-1);
			if (Word(i) == "flags")
				return Int(i + 1, pose.flags) ? 2 : static_cast<size_t>(-1);
			return 0;
		});
		if (ok)
			m_Model.poseParameters.push_back(pose);
	}

	// attachment <name> <bone> <x> <y> <z> [<pitch> <yaw> <roll>] [worldalign]
	void AttachmentStatement()
	{
		if (Count() < 6)
		{
			Missing(Count());
			return;
		}
		MdlAttachment attachment;
		attachment.name = Word(1);
		if ((attachment.bone = Bone(Word(2))) < 0 || !Vec(3, attachment.origin))
			return;
		size_t next = 6;
		// As for bones, a number in word 6 marks the optional angles; otherwise the options start
		// at that word.
		if (Count() >= 9 && IsNumber(6))
		{
			if (!Angles(6, attachment.angles))
				return;
			next = 9;
		}
		const bool ok = Options(next, [&](size_t i) -> size_t {
			if (Word(i) != "worldalign")
				return 0;
			attachment.flags |= ATTACHMENT_FLAG_WORLD_ALIGN;
			return 1;
		});
		if (ok)
			m_Model.attachments.push_back(attachment);
	}

	// bodypart <name> <sub-model> ...
	void BodyPartStatement()
	{
		if (Count() < 3)
		{
			Missing(Count());
			return;
		}
		MdlBodyPart part;
		part.name = Word(1);
		for (size_t i = 2; i < Count(); i++)
		{
			// One name that is too long drops the whole body part, since the part is added only
			// after the loop.
			if (Word(i).size() > 63)
			{
				Problem("sub-model name longer than 63 characters");
				return;
			}
			part.models.push_back({Word(i)});
		}
		m_Model.bodyParts.push_back(part);
	}

	// flexcontroller <name> [type <type>] [global <index>] [range <min> <max>]
	void FlexControllerStatement()
	{
		if (Count() < 2)
		{
			Missing(1);
			return;
		}
		MdlFlexController controller;
		controller.name = Word(1);
		const bool ok = Options(2, [&](size_t i) -> size_t {
			if (i + 1 >= Count())
				return 0;
			if (Word(i) == "type")
			{
				controller.type = Word(i + 1);
				return 2;
			}
			if (Word(i) == "global")
				return Int(i + 1, controller.globalIndex) ? 2 : static_cast<size_t>(-1);
			// The range uses two values, so it needs one more word than the test above guarantees
			// and returns 3.
			if (Word(i) == "range" && i + 2 < Count())
				return Float(i + 1, controller.min) && Float(i + 2, controller.max) ? 3 : static_cast<size_t>(-1);
			return 0;
		});
		if (ok)
			m_Model.flexControllers.push_back(controller);
	}

	// flexrule <flex> <op> ...: const <value>, fetch1 <controller>, fetch2
	// <flex>, add, sub, mul, div, neg, max, min, or op <code> [<operand>]
	void FlexRuleStatement()
	{
		if (Count() < 2)
		{
			Missing(1);
			return;
		}
		MdlFlexRule rule;
		auto flexNamed = [this](const std::string &name) {
			return Named(m_Model.flexDescs, name, "flex description", [](const std::string &n) { return n; });
		};
		if ((rule.flex = flexNamed(Word(1))) < 0)
			return;
		// Each pass reads one op. The branches move i onto the op's last operand, and the loop
		// then steps to the next op: "const 2 fetch1 smile mul" gives three ops. An error in any
		// of them drops the whole rule.
		for (size_t i = 2; i < Count(); i++)
		{
			MdlFlexOp op;
			if (Word(i) == "op")
			{
				// A raw op: its code and an integer operand.
				if (!Int(i + 1, op.op))
					return;
				i++;
				// The operand is optional and told by its form: in "op 7 3 add" the 3 belongs to
				// the raw op, in "op 7 add" it has none. The named ops are not integers, so the
				// two cannot be confused.
				if (i + 1 < Count() && IsInt(i + 1) && !Int(++i, op.index))
					return;
				rule.ops.push_back(op);
				continue;
			}
			const Flag *code = FindFlag(s_FlexOps, Word(i));
			if (!code)
			{
				Problem("\"" + Word(i) + "\" is not a flex op");
				return;
			}
			op.op = code->bits;
			// i advances only when the op is a constant, since the test on the left runs first.
			// Float reports a missing or bad value itself.
			if (op.op == STUDIO_CONST && !Float(++i, op.value))
				return;
			// The length test runs before the word is read. On failure i tells the two cases
			// apart: past the end the operand is missing and still has to be reported, otherwise
			// Named has already reported the name.
			if (op.op == STUDIO_FETCH1 &&
				(++i >= Count() ||
					(op.index = Named(m_Model.flexControllers, Word(i), "flex controller",
						 [](const MdlFlexController &c) { return c.name; })) < 0))
			{
				if (i >= Count())
					Missing(i);
				return;
			}
			if (op.op == STUDIO_FETCH2 && (++i >= Count() || (op.index = flexNamed(Word(i))) < 0))
			{
				if (i >= Count())
					Missing(i);
				return;
			}
			rule.ops.push_back(op);
		}
		m_Model.flexRules.push_back(rule);
	}

	std::string m_FileName;
	MdlModel &m_Model;
	std::vector<std::string> &m_Problems;
	// The words of the current line. References from Word() hold until Read splits the next one.
	std::vector<std::string> m_Words;
	int m_nLine = 0;
	Block m_Block = BLOCK_NONE;
	// The bone that the open procedural block fills. ProceduralHeader sets it together with the
	// entry count, and both matter only while BLOCK_PROCEDURAL is open.
	int m_nProceduralBone = 0;
	int m_nProceduralEntries = 0;
};
} // namespace

bool ParseTmdl(const char *text, size_t length, const char *fileName, MdlModel &model,
	std::vector<std::string> &problems)
{
	// The list may already hold problems from other texts, so success means that it did not grow,
	// not that it is empty.
	const size_t before = problems.size();
	// A null text is read as an empty one. It lacks the version statement, so the result is then
	// false.
	CTmdlReader(fileName, model, problems).Read(text ? text : "", text ? length : 0);
	return problems.size() == before;
}
