// Model source -> model bytes. Layout: the header, then every table in the
// header's field order with the tables each record points at right after
// its own table, then the name texts (each once). Every record starts on a
// multiple of 4.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "host/studiomodel/frameencoder.h"
#include "host/studiomodel/studiomodel.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/strtools.h"

namespace
{
// A growing output buffer whose records are addressed by byte offset, because growth can move the
// storage and leave pointers stale. Where a name text will land is not known until every table is
// in, so names are queued as fixups and resolved in Finish, the last call made on the buffer.
class CModelBytes
{
public:
	// Room for `count` records of `size` bytes, zero-filled, at a multiple of 4.
	int Reserve(int size, int count = 1)
	{
		// Padding goes in before the offset is taken: with 10 bytes in the buffer, two zeros are
		// added and the record starts at 12. On an empty buffer the result is 0, which is how the
		// header lands at the start. A count of 0 adds nothing but the padding and still returns
		// the current end.
		while (m_Bytes.size() % 4)
			m_Bytes.push_back(0);
		const int at = static_cast<int>(m_Bytes.size());
		m_Bytes.resize(m_Bytes.size() + static_cast<size_t>(size) * static_cast<size_t>(count), 0);
		return at;
	}
	template <class Record>
	Record *At(int offset)
	{
		// The pointer holds until the next Reserve, which may reallocate the bytes. That is why
		// the table writers reserve a record's sub-tables first and take the pointer to the record
		// afterwards. There is no bounds check, so the offset has to lie inside reserved room.
		return reinterpret_cast<Record *>(m_Bytes.data() + offset);
	}
	// A name offset field at `field`, relative to the record at `record`,
	// filled once the texts are placed.
	void Name(int record, int field, const std::string &text) { m_Names.push_back({record, field, text}); }
	// Overwrites four bytes that are already reserved; it does not grow the buffer. The position
	// is absolute, while the value may be relative to a record or to the start of the bytes, as
	// the caller decides.
	void PutInt(int at, int32 value) { memcpy(m_Bytes.data() + at, &value, sizeof(value)); }

	std::vector<uint8> Finish()
	{
		// Maps each text to the offset of its single copy, so a bone and an attachment with the
		// same name share the bytes. An empty text is placed as well, as one zero byte, so its
		// offset leads to an empty string and not back to the record.
		std::map<std::string, int> placed;
		for (const Fixup &fixup : m_Names)
		{
			auto found = placed.find(fixup.text);
			if (found == placed.end())
			{
				const int at = static_cast<int>(m_Bytes.size());
				m_Bytes.insert(m_Bytes.end(), fixup.text.begin(), fixup.text.end());
				m_Bytes.push_back(0);
				found = placed.emplace(fixup.text, at).first;
			}
			// With a text placed at 1000, a record at 200 stores 800 and a record at 300 stores
			// 700. Fixups queued with record 0 therefore store the offset from the start of the
			// model.
			PutInt(fixup.field, found->second - fixup.record);
		}
		while (m_Bytes.size() % 4)
			m_Bytes.push_back(0);
		// The buffer is moved out while the queued names stay behind, so one object can produce
		// its bytes just once.
		return std::move(m_Bytes);
	}

private:
	struct Fixup
	{
		// The offset the stored value is measured from, which is subtracted from the text's
		// position.
		int record;
		// Absolute position of the four bytes to fill, not an offset within the record.
		int field;
		std::string text;
	};
	std::vector<uint8> m_Bytes;
	std::vector<Fixup> m_Names;
};

// Gives the buffer offset of a field from the offset of its record, for fixups and PutInt, which
// take positions and not pointers.
#define FIELD_AT(record, Type, field) ((record) + static_cast<int>(offsetof(Type, field)))

// The first rule of the model format the source breaks, or "".
class CSourceCheck
{
public:
	// Keeps a reference and makes no copy, so the model must outlive the check.
	explicit CSourceCheck(const MdlModel &model) : m_Model(model) {}

	std::string FirstProblem()
	{
		Check();
		return m_Problem;
	}

private:
	void Fail(const std::string &problem)
	{
		// Check keeps running after a failure, and this test is what makes the reported problem
		// the first one. As a result, later checks can meet values that have already failed, so
		// each of them must guard its own indexing.
		if (m_Problem.empty())
			m_Problem = problem;
	}
	// Accepts 0 to count - 1, so -1 fails here. Fields in which -1 stands for none are compared
	// against -1 by hand instead.
	bool Index(int value, int count) const { return value >= 0 && value < count; }
	static bool Finite(float value) { return std::isfinite(value); }
	static bool Finite(const Vector &v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
	static bool Finite(const QAngle &a) { return Finite(a.x) && Finite(a.y) && Finite(a.z); }

	void Check()
	{
		const MdlModel &m = m_Model;
		const int bones = static_cast<int>(m.bones.size());
		if (m.name.size() > 63)
			Fail("the model name is longer than 63 characters");
		if (!Finite(m.eyePosition) || !Finite(m.boxMin) || !Finite(m.boxMax) || !Finite(m.mass))
			Fail("the model has a number that is not finite");
		if (bones > MAXSTUDIOBONES)
			Fail("the model has more than 128 bones");
		for (int i = 0; i < bones; i++)
		{
			const MdlBone &bone = m.bones[static_cast<size_t>(i)];
			// Parents must come before their children because WriteBones builds the bone-to-model
			// matrices in one forward pass and reads the parent's matrix while doing so. For bone
			// 0 this leaves -1 as the one valid parent. The rule also excludes loops in the
			// hierarchy.
			if (bone.parent < -1 || bone.parent >= i)
				Fail("bone \"" + bone.name + "\" has a parent that is not an earlier bone");
			if (bone.physicsBone < -1 || bone.physicsBone >= bones)
				Fail("bone \"" + bone.name + "\" has a physics bone out of range");
			if (!Finite(bone.position) || !Finite(bone.angles))
				Fail("bone \"" + bone.name + "\" has a number that is not finite");
			// The opposite case is no error: a bone with procedural data but without the flag
			// passes, since WriteBones derives the flag from the data.
			if ((bone.flags & BONE_PROCEDURAL) && bone.procedural.type == 0)
				Fail("bone \"" + bone.name + "\" is marked procedural without procedural data");
			if (!Finite(bone.alignment))
				Fail("bone \"" + bone.name + "\" has an alignment that is not finite");
			CheckProcedural(bone, i);
		}
		CheckIKChains();
		for (const MdlBoneController &controller : m.boneControllers)
		{
			// The mask drops bits that do not name an axis. What remains must be exactly one of
			// the six kinds, because WriteBones compares it with a single bit per axis, and a
			// combination of two would match no slot and leave the controller unconnected.
			const int kind = controller.type & STUDIO_TYPES;
			if (!Index(controller.bone, bones) || !Index(controller.inputSlot, 4) ||
				!(kind == STUDIO_X || kind == STUDIO_Y || kind == STUDIO_Z || kind == STUDIO_XR || kind == STUDIO_YR ||
					kind == STUDIO_ZR) ||
				!Finite(controller.start) || !Finite(controller.end))
				Fail("a bone controller has a bone, input slot, type or range out of range");
		}
		for (const MdlHitboxSet &set : m.hitboxSets)
		{
			for (const MdlHitbox &hitbox : set.hitboxes)
			{
				if (!Index(hitbox.bone, bones) || !Finite(hitbox.mins) || !Finite(hitbox.maxs))
					Fail("a hit box of set \"" + set.name + "\" has a bone out of range");
			}
		}
		const int animations = static_cast<int>(m.animations.size());
		// Sequence blend cells and layer records store these indices as int16, so 32767 is the
		// highest count for which no index is cut off.
		if (animations > 32767 || m.sequences.size() > 32767)
			Fail("the model has more than 32767 animations or sequences");
		for (const MdlAnimation &animation : m.animations)
		{
			CheckKeysAndRules(animation);
			if (animation.frames < 1 || animation.frames > 65535 || !Finite(animation.fps) || animation.fps < 0.0f ||
				animation.animBlock < 0)
				Fail("animation \"" + animation.name + "\" needs 1 to 65535 frames, a finite rate and a block >= 0");
			// Starting at 0 forces the first piece to end at frame 1 or later, and each further
			// piece after the one before it. With 30 frames the last piece may end at frame 29 at
			// most, and an animation of one frame cannot have a movement piece.
			int previous = 0;
			for (const MdlMovement &piece : animation.movements)
			{
				if (piece.endFrame <= previous || piece.endFrame > animation.frames - 1)
					Fail("animation \"" + animation.name +
						"\" has a movement piece whose end frame does not rise within its frames");
				if (!Finite(piece.startSpeed) || !Finite(piece.endSpeed) || !Finite(piece.endYaw) ||
					!Finite(piece.direction) || !Finite(piece.position))
					Fail("animation \"" + animation.name + "\" has a movement number that is not finite");
				previous = piece.endFrame;
			}
		}
		const int poses = static_cast<int>(m.poseParameters.size());
		const int nodes = static_cast<int>(m.nodes.size());
		// Node numbers are stored from 1 in single bytes, with 0 kept for no path, which leaves 1
		// to 255 for the nodes.
		if (nodes > 255)
			Fail("the model has more than 255 nodes");
		for (const MdlSequence &sequence : m.sequences)
			CheckSequence(sequence, bones, animations, poses, nodes);
		CheckLayerNesting();
		for (const MdlIKLock &lock : m.ikAutoplayLocks)
			CheckLock(lock, "an autoplay IK lock");
		for (const MdlPoseParameter &pose : m.poseParameters)
		{
			if (!Finite(pose.start) || !Finite(pose.end) || !Finite(pose.loop))
				Fail("pose parameter \"" + pose.name + "\" has a number that is not finite");
		}
		for (const MdlAttachment &attachment : m.attachments)
		{
			if (!Index(attachment.bone, bones) || !Finite(attachment.origin) || !Finite(attachment.angles))
				Fail("attachment \"" + attachment.name + "\" has a bone out of range");
		}
		// Counts the body combinations the same way WriteBodyParts computes its bases, but in 64
		// bits, so that a product above the limit is still seen as such. Parts with 2, 3 and 4
		// sub-models give 24. The limit keeps the writer's plain int product in range.
		int64 base = 1;
		for (const MdlBodyPart &part : m.bodyParts)
		{
			if (part.models.empty())
				Fail("body part \"" + part.name + "\" has no sub-model");
			for (const MdlSubModel &sub : part.models)
			{
				if (sub.name.size() > 63)
					Fail("a sub-model of body part \"" + part.name + "\" has a name longer than 63 characters");
			}
			base *= std::max<int64>(1, static_cast<int64>(part.models.size()));
			if (base > (1 << 24))
				Fail("the body parts have more than 16777216 combinations");
		}
		const int flexDescs = static_cast<int>(m.flexDescs.size());
		const int flexControllers = static_cast<int>(m.flexControllers.size());
		for (size_t i = 0; i < m.flexControllers.size(); i++)
		{
			const MdlFlexController &controller = m.flexControllers[i];
			// An index of -1 is judged by the controller's position in the list, so a model may
			// not hold more such controllers than there are global slots. The substitute is used
			// for this test alone; WriteFlex stores the -1 itself.
			const int global = controller.globalIndex == -1 ? static_cast<int>(i) : controller.globalIndex;
			if (!Index(global, MAXSTUDIOFLEXCTRL) || !Finite(controller.min) || !Finite(controller.max))
				Fail("flex controller \"" + controller.name + "\" has a global index out of range");
		}
		for (const MdlFlexRule &rule : m.flexRules)
		{
			if (!Index(rule.flex, flexDescs))
				Fail("a flex rule targets a flex out of range");
			for (const MdlFlexOp &op : rule.ops)
			{
				// The index is tested just for the two fetch operations, against the list each
				// reads from: controllers for one, flexes for the other. The value must be finite
				// for every operation, even those that do not store it.
				if ((op.op == STUDIO_FETCH1 && !Index(op.index, flexControllers)) ||
					(op.op == STUDIO_FETCH2 && !Index(op.index, flexDescs)) || !Finite(op.value))
					Fail("a flex rule fetches a controller or flex out of range");
			}
		}
		for (const MdlIncludeModel &include : m.includeModels)
		{
			if (include.path.empty())
				Fail("an included model has no path");
		}
	}

	void CheckSequence(const MdlSequence &sequence, int bones, int animations, int poses, int nodes)
	{
		const std::string what = "sequence \"" + sequence.label + "\"";
		const int g0 = sequence.groupSize[0];
		const int g1 = sequence.groupSize[1];
		// The size test comes first so that g0 * g1 in the next branch is computed just for sides
		// of 1 to 64, which gives 4096 cells at most. WriteSequences relies on the same bounds
		// when it reserves the cells.
		if (g0 < 1 || g1 < 1 || g0 > 64 || g1 > 64)
			Fail(what + " has a blend grid size outside 1 .. 64");
		else if (!sequence.animations.empty() && static_cast<int>(sequence.animations.size()) != g0 * g1)
			Fail(what + " names a number of animations other than its grid's cells");
		for (int animation : sequence.animations)
		{
			if (!Index(animation, animations))
				Fail(what + " names an animation out of range");
		}
		// A sequence may leave its animation list empty, and WriteSequences then fills every cell
		// with animation 0. That needs at least one animation in the model.
		if (sequence.animations.empty() && animations == 0)
			Fail(what + " needs an animation and the model has none");
		for (int axis = 0; axis < 2; axis++)
		{
			if (sequence.paramIndex[axis] < -1 || sequence.paramIndex[axis] >= poses ||
				!Finite(sequence.paramStart[axis]) || !Finite(sequence.paramEnd[axis]))
				Fail(what + " has a blend axis with a pose parameter out of range");
		}
		// The keys of both axes lie in one list, axis 0 first: a 3 by 2 grid needs 3 + 2 = 5 keys,
		// not 6. An empty list is allowed and means the sequence has no pose keys.
		if (!sequence.poseKeys.empty() && static_cast<int>(sequence.poseKeys.size()) != g0 + g1)
			Fail(what + " needs one pose key per grid column of each axis");
		for (float key : sequence.poseKeys)
		{
			if (!Finite(key))
				Fail(what + " has a pose key that is not finite");
		}
		// Either no weights or a full set. When the list is empty, WriteSequences writes 1.0 for
		// each bone.
		if (!sequence.boneWeights.empty() && static_cast<int>(sequence.boneWeights.size()) != bones)
			Fail(what + " needs one bone weight per bone");
		for (float weight : sequence.boneWeights)
		{
			if (!Finite(weight))
				Fail(what + " has a bone weight that is not finite");
		}
		// Node numbers count from 1 and 0 means no node, hence nodes + 1: with 3 nodes the
		// accepted values are 0, 1, 2 and 3.
		if (!Index(sequence.entryNode, nodes + 1) || !Index(sequence.exitNode, nodes + 1))
			Fail(what + " has an entry or exit node out of range");
		if (sequence.activityWeight < -65535 || sequence.activityWeight > 65535)
			Fail(what + " has an activity weight outside -65535 .. 65535");
		if (!Finite(sequence.bbMin) || !Finite(sequence.bbMax) || !Finite(sequence.fadeIn) ||
			!Finite(sequence.fadeOut))
			Fail(what + " has a number that is not finite");
		for (const MdlEvent &event : sequence.events)
		{
			if (event.options.size() > 63)
				Fail(what + " has an event whose options are longer than 63 characters");
			if (!Finite(event.cycle))
				Fail(what + " has an event cycle that is not finite");
		}
		for (const MdlLayer &layer : sequence.layers)
		{
			if (!Index(layer.sequence, static_cast<int>(m_Model.sequences.size())) || layer.pose < -1 ||
				layer.pose >= poses || !Finite(layer.start) || !Finite(layer.peak) || !Finite(layer.tail) ||
				!Finite(layer.end))
				Fail(what + " has a layer with a sequence, pose parameter or window out of range");
		}
		for (const MdlIKLock &lock : sequence.ikLocks)
			CheckLock(lock, what + "'s IK lock");
	}

	void CheckLock(const MdlIKLock &lock, const std::string &what)
	{
		if (!Index(lock.chain, static_cast<int>(m_Model.ikChains.size())) || !Finite(lock.positionWeight) ||
			!Finite(lock.localRotationWeight))
			Fail(what + " names an IK chain out of range");
	}

	// No sequence layers itself, directly or through others, and layers nest
	// at most STUDIO_MAX_LAYER_DEPTH deep.
	void CheckLayerNesting()
	{
		const int count = static_cast<int>(m_Model.sequences.size());
		std::vector<int> depth(static_cast<size_t>(count), -1);  // -1 unknown, -2 being walked
		// Returns how many levels of layers lie below a sequence, remembering each result so
		// shared layers are walked once. If A layers B and B layers C, then C has depth 0, B has 1
		// and A has 2. Meeting a sequence still marked as being walked means a loop, which is
		// answered with a depth above the limit.
		std::function<int(int)> walk = [&](int s) -> int {
			if (depth[static_cast<size_t>(s)] == -2)
				return STUDIO_MAX_LAYER_DEPTH + 1;
			if (depth[static_cast<size_t>(s)] >= 0)
				return depth[static_cast<size_t>(s)];
			depth[static_cast<size_t>(s)] = -2;
			int deepest = 0;
			for (const MdlLayer &layer : m_Model.sequences[static_cast<size_t>(s)].layers)
			{
				// The index is tested again because CheckSequence records a bad layer without
				// stopping the run. Capping the inner result keeps depths from growing past the
				// limit plus 2, which is still enough to be reported as too deep.
				if (Index(layer.sequence, count))
					deepest = std::max(deepest, 1 + std::min(walk(layer.sequence), STUDIO_MAX_LAYER_DEPTH + 1));
			}
			depth[static_cast<size_t>(s)] = deepest;
			return deepest;
		};
		for (int s = 0; s < count; s++)
		{
			if (walk(s) > STUDIO_MAX_LAYER_DEPTH)
			{
				Fail("sequence \"" + m_Model.sequences[static_cast<size_t>(s)].label +
					"\" layers itself, or layers nest more than 16 deep");
				// Stopping here is enough, since Fail would ignore further messages.
				return;
			}
		}
	}

	void CheckIKChains()
	{
		const std::vector<MdlBone> &bones = m_Model.bones;
		const int count = static_cast<int>(bones.size());
		if (m_Model.ikChains.size() > MAXSTUDIOIKCHAINS)
			Fail("the model has more than 32 IK chains");
		for (const MdlIKChain &chain : m_Model.ikChains)
		{
			const int thigh = chain.bones[0], knee = chain.bones[1], foot = chain.bones[2];
			// The order of the tests matters: the three bone numbers must be proven in range
			// before they index the bone list, and the short-circuit keeps the parent lookups from
			// running when one is not.
			if (!Index(thigh, count) || !Index(knee, count) || !Index(foot, count) ||
				bones[static_cast<size_t>(thigh)].parent == -1 || bones[static_cast<size_t>(knee)].parent != thigh ||
				bones[static_cast<size_t>(foot)].parent != knee || !Finite(chain.kneeDirection))
				Fail("IK chain \"" + chain.name +
					"\" needs a thigh with a parent, the thigh's child knee and the knee's child foot");
		}
	}

	void CheckProcedural(const MdlBone &bone, int index)
	{
		const MdlProcedural &p = bone.procedural;
		if (p.type == 0)
			return;
		const int bones = static_cast<int>(m_Model.bones.size());
		const std::string what = "procedural bone \"" + bone.name + "\"";
		bool finite = Finite(p.aim) && Finite(p.up) && Finite(p.base);
		for (const MdlAxisEntry &entry : p.entries)
			finite = finite && Finite(entry.position) && Finite(entry.angles);
		// The tolerance must be above zero because WriteProcedural stores its reciprocal, and zero
		// would make that a division by zero.
		for (const MdlTrigger &trigger : p.triggers)
			finite = finite && Finite(trigger.trigger) && Finite(trigger.position) && Finite(trigger.angles) &&
				trigger.tolerance > 0.0f && Finite(trigger.tolerance);
		if (!finite)
			Fail(what + " has a number that is not finite (or a tolerance that is not above 0)");
		switch (p.type)
		{
		case STUDIO_PROC_AXISINTERP:
		case STUDIO_PROC_QUATINTERP:
			// The axis is tested for both types, although the writer stores it just for the first,
			// so the second must also carry a value of 0, 1 or 2. A bone may not be its own
			// control.
			if (bone.parent == -1 || !Index(p.control, bones) || p.control == index || !Index(p.axis, 3))
				Fail(what + " needs a parent and a control bone (and axis 0 to 2)");
			if (p.type == STUDIO_PROC_QUATINTERP && p.triggers.empty())
				Fail(what + " needs a trigger");
			break;
		case STUDIO_PROC_AIMATBONE:
		case STUDIO_PROC_AIMATATTACH:
			if (!Index(p.parent, bones) ||
				!Index(p.target, p.type == STUDIO_PROC_AIMATBONE ? bones : static_cast<int>(m_Model.attachments.size())))
				Fail(what + " names a parent or target out of range");
			break;
		default:
			Fail(what + " has an unknown type");
		}
	}

	void CheckKeysAndRules(const MdlAnimation &animation)
	{
		const std::string what = "animation \"" + animation.name + "\"";
		for (const MdlKey &key : animation.keys)
		{
			if (!Index(key.bone, static_cast<int>(m_Model.bones.size())) || !Index(key.frame, animation.frames) ||
				!Finite(key.position) || !Finite(key.angles))
				Fail(what + " has a key of a bone or frame out of range");
		}
		for (const MdlIKRule &rule : animation.ikRules)
		{
			// The window must be in order and lie within -1 to 2, so it may reach one cycle before
			// or after the animation. No separate finite test is needed for these four numbers: a
			// NaN fails every comparison, and an infinity falls outside the bounds.
			const bool ordered = rule.start >= -1.0f && rule.start <= rule.peak && rule.peak <= rule.tail &&
				rule.tail <= rule.end && rule.end <= 2.0f;
			bool finite = Finite(rule.height) && Finite(rule.radius) && Finite(rule.floor) && Finite(rule.position) &&
				Finite(rule.angles);
			for (const MdlIKError &error : rule.errors)
				finite = finite && Finite(error.position) && Finite(error.angles);
			if (rule.type < IK_SELF || rule.type > IK_UNLATCH ||
				!Index(rule.chain, static_cast<int>(m_Model.ikChains.size())) || rule.bone < -1 ||
				rule.bone >= static_cast<int>(m_Model.bones.size()) || !Index(rule.slot, MAXSTUDIOIKGOALS) ||
				!ordered || !finite || rule.errorFirstFrame < 0 || rule.errorFirstFrame > 65535)
				Fail(what + " has an IK rule with a type, chain, bone, slot, window or number out of range");
			if (rule.type == IK_ATTACHMENT && rule.attachment.empty())
				Fail(what + " has an attachment IK rule without an attachment");
		}
	}

	const MdlModel &m_Model;
	std::string m_Problem;
};

// First hop of a shortest path from each node to each other (1-based node
// numbers; 0: no path), over the sequences' node links (a reversible
// sequence links both ways). A node leads to itself.
std::vector<uint8> NodeTransitions(const MdlModel &model)
{
	const int count = static_cast<int>(model.nodes.size());
	std::vector<std::vector<int>> links(static_cast<size_t>(count));
	for (const MdlSequence &sequence : model.sequences)
	{
		// Sequences number nodes from 1, so 0 for no node becomes -1 here and the sequence is
		// skipped. A sequence that starts and ends in the same node adds no link either.
		const int entry = sequence.entryNode - 1;
		const int exit = sequence.exitNode - 1;
		if (entry < 0 || exit < 0 || entry == exit)
			continue;
		links[static_cast<size_t>(entry)].push_back(exit);
		if (sequence.nodeFlags)
			links[static_cast<size_t>(exit)].push_back(entry);
	}
	// One row for each starting node and one column for each goal, all zero until a path is found.
	// With links 1 to 2 and 2 to 3, the row of node 1 is 1, 2, 2 (node 3 is reached by way of 2)
	// and the row of node 3 is 0, 0, 3.
	std::vector<uint8> table(static_cast<size_t>(count) * static_cast<size_t>(count), 0);
	for (int from = 0; from < count; from++)
	{
		// Breadth first from `from`, remembering each node's first hop.
		std::vector<int> hop(static_cast<size_t>(count), -1);
		// Marks the start as visited, so the walk does not enter it again, and also produces the
		// entry by which a node leads to itself.
		hop[static_cast<size_t>(from)] = from;
		std::queue<int> pending;
		pending.push(from);
		while (!pending.empty())
		{
			const int node = pending.front();
			pending.pop();
			for (int next : links[static_cast<size_t>(node)])
			{
				if (hop[static_cast<size_t>(next)] != -1)
					continue;
				// A direct neighbour of the start is its own first hop; a node farther out
				// inherits the hop of the node it was reached from. Since the queue visits nodes
				// by distance and the first value is kept, that hop belongs to a shortest path.
				// Among equally short paths, the order of the sequences decides.
				hop[static_cast<size_t>(next)] = node == from ? next : hop[static_cast<size_t>(node)];
				pending.push(next);
			}
		}
		for (int to = 0; to < count; to++)
		{
			if (hop[static_cast<size_t>(to)] != -1)
				table[static_cast<size_t>(from * count + to)] = static_cast<uint8>(hop[static_cast<size_t>(to)] + 1);
		}
	}
	return table;
}

// Turns a model that passed CSourceCheck into bytes. It relies on that check for index ranges and
// bone order and repeats hardly any of it. The writers share one buffer, and the order in which
// Write calls them is the order of the tables in the result. An object serves one Write.
class CModelWriter
{
public:
	explicit CModelWriter(const MdlModel &model) : m_Model(model), m_Encoder(model) {}

	// False, with the problem, when the animation data cannot be encoded.
	bool Write(std::vector<uint8> &bytes, std::vector<uint8> &blockFile, std::string &problem)
	{
		m_Out.Reserve(sizeof(StudioHeader));
		// This pointer is good for the lines up to the first table: Name merely queues a fixup,
		// but the next Reserve may move the bytes. The table writers therefore call Header() anew
		// for their own fields.
		StudioHeader *h = Header();
		h->m_nId = STUDIO_MODEL_ID;
		h->m_nVersion = STUDIO_MODEL_VERSION;
		V_CopyString(h->m_szName, m_Model.name.c_str(), sizeof(h->m_szName));
		h->m_vecEyePosition = m_Model.eyePosition;
		// One box in the source serves as both the hull and the view bounds.
		h->m_vecHullMin = h->m_vecViewBBMin = m_Model.boxMin;
		h->m_vecHullMax = h->m_vecViewBBMax = m_Model.boxMax;
		h->m_nFlags = m_Model.flags;
		h->m_flMass = m_Model.mass;
		h->m_nContents = m_Model.contents;
		m_Out.Name(0, FIELD_AT(0, StudioHeader, m_nSurfacePropOffset), m_Model.surfaceProp);

		WriteBones();
		WriteBoneControllers();
		WriteHitboxSets();
		// Failing here returns before the output bytes are assigned, so the caller gets no
		// half-built model.
		if (!WriteAnimations(blockFile, problem))
			return false;
		WriteSequences();
		WritePoseParameters();
		WriteAttachments();
		WriteBodyParts();
		WriteNodes();
		WriteFlex();
		WriteIncludes();
		WriteIKChains();
		WriteBoneNameTable();
		WriteModelKeyValues();

		bytes = m_Out.Finish();
		// The length can be set just now, because Finish appends the name texts and the closing
		// padding. It is patched into the returned bytes, as the buffer no longer owns them.
		const int32 length = static_cast<int32>(bytes.size());
		memcpy(bytes.data() + offsetof(StudioHeader, m_nLength), &length, sizeof(length));
		return true;
	}

private:
	StudioHeader *Header() { return m_Out.At<StudioHeader>(0); }

	void WriteModelKeyValues()
	{
		if (m_Model.keyValues.empty())
			return;
		// The stored size counts the closing zero, so a text of 20 characters takes 21 bytes and
		// records 21. Without key values both header fields stay 0.
		const int text = m_Out.Reserve(Count(m_Model.keyValues.size()) + 1);
		memcpy(m_Out.At<uint8>(text), m_Model.keyValues.c_str(), m_Model.keyValues.size() + 1);
		Header()->m_nKeyValueOffset = text;
		Header()->m_nKeyValueSize = Count(m_Model.keyValues.size()) + 1;
	}
	int Count(size_t n) const { return static_cast<int>(n); }

	void WriteBones()
	{
		const int count = Count(m_Model.bones.size());
		const int table = m_Out.Reserve(sizeof(StudioBone), count);
		Header()->m_nBoneCount = count;
		Header()->m_nBoneOffset = table;
		// Holds each bone's bone-to-model matrix for its children, which come later in the list,
		// and is dropped once the poseToBone inverses are stored.
		std::vector<Matrix3x4> boneToModel(static_cast<size_t>(count));
		for (int i = 0; i < count; i++)
		{
			const MdlBone &source = m_Model.bones[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioBone));
			StudioBone bone;
			memset(static_cast<void *>(&bone), 0, sizeof(bone));
			bone.m_nParent = source.parent;
			// -1 marks an axis without a controller; 0 would name the first controller. The loop
			// at the end of this method fills in the axes that have one.
			for (int axis = 0; axis < 6; axis++)
				bone.m_nBoneController[axis] = -1;
			bone.m_vecPosition = source.position;
			Quaternion rotation;
			AnglesToQuaternion(source.angles, rotation);
			bone.m_qRotation = rotation;
			bone.m_RotationEuler = RadianAngles(source.angles);
			// The scales come from the same encoder object that later encodes the frames in
			// WriteAnimations, so both rest on one set of values.
			bone.m_vecPositionScale = m_Encoder.PositionScale(i);
			bone.m_vecRotationScale = m_Encoder.RotationScale(i);
			Matrix3x4 local;
			AnglesOriginToMatrix3x4(source.angles, source.position, local);
			// A child's matrix is its parent's matrix times its own local one, so the parent's
			// entry must already be filled; the check that parents come first guarantees it.
			if (source.parent >= 0)
				ConcatMatrix3x4(boneToModel[static_cast<size_t>(source.parent)], local, boneToModel[static_cast<size_t>(i)]);
			else
				boneToModel[static_cast<size_t>(i)] = local;
			Matrix3x4 poseToBone;
			InvertRigidMatrix3x4(boneToModel[static_cast<size_t>(i)], poseToBone);
			bone.m_PoseToBone = poseToBone;
			Quaternion alignment(0.0f, 0.0f, 0.0f, 1.0f);
			if (source.fixedAlignment)
				AnglesToQuaternion(source.alignment, alignment);
			bone.m_qAlignment = alignment;
			// Both flags are cleared and then set again from the data, so the stored flags agree
			// with the record whatever the source flags said. A bone without a fixed alignment
			// gets the identity rotation.
			bone.m_nFlags = source.flags & ~(BONE_PROCEDURAL | BONE_FIXED_ALIGNMENT);
			if (source.fixedAlignment)
				bone.m_nFlags |= BONE_FIXED_ALIGNMENT;
			if (source.procedural.type != 0)
			{
				bone.m_nFlags |= BONE_PROCEDURAL;
				bone.m_nProceduralType = source.procedural.type;
			}
			bone.m_nPhysicsBone = source.physicsBone;
			bone.m_nContents = source.contents;
			memcpy(m_Out.At<StudioBone>(at), &bone, sizeof(bone));
			m_Out.Name(at, FIELD_AT(at, StudioBone, m_nNameOffset), source.name);
			m_Out.Name(at, FIELD_AT(at, StudioBone, m_nSurfacePropOffset), source.surfaceProp);
		}
		// Runs after all the bone records are in place, so the procedural data follow the whole
		// bone table. These calls reserve room and may move the buffer, which is why the table's
		// offset is passed on and not a pointer.
		for (int i = 0; i < count; i++)
			WriteProcedural(table + i * static_cast<int>(sizeof(StudioBone)), m_Model.bones[static_cast<size_t>(i)]);
		// Each controlled axis names its controller.
		for (size_t c = 0; c < m_Model.boneControllers.size(); c++)
		{
			const MdlBoneController &controller = m_Model.boneControllers[c];
			const int kind = controller.type & STUDIO_TYPES;
			for (int axis = 0; axis < 6; axis++)
			{
				// Slot n belongs to bit n, so a kind of 4 fills slot 2. If two controllers drive
				// the same axis of a bone, the later one in the list replaces the earlier.
				if (kind == (1 << axis))
					m_Out.At<StudioBone>(table)[controller.bone].m_nBoneController[axis] = static_cast<int32>(c);
			}
		}
	}

	// A procedural bone's data right after the bones (relative to its record).
	void WriteProcedural(int boneAt, const MdlBone &source)
	{
		const MdlProcedural &p = source.procedural;
		int data = 0;
		switch (p.type)
		{
		case STUDIO_PROC_AXISINTERP:
		{
			data = m_Out.Reserve(sizeof(StudioAxisInterpBone));
			StudioAxisInterpBone record;
			memset(&record, 0, sizeof(record));
			record.m_nControl = p.control;
			record.m_nAxis = p.axis;
			for (int e = 0; e < 6; e++)
			{
				record.m_vecPosition[e] = p.entries[e].position;
				Quaternion q;
				AnglesToQuaternion(p.entries[e].angles, q);
				record.m_qRotation[e] = q;
			}
			memcpy(m_Out.At<uint8>(data), &record, sizeof(record));
			break;
		}
		case STUDIO_PROC_QUATINTERP:
		{
			data = m_Out.Reserve(sizeof(StudioQuatInterpBone));
			const int triggers = m_Out.Reserve(sizeof(StudioQuatInterpTrigger), Count(p.triggers.size()));
			// The trigger table's offset counts from this procedural record, not from the bone,
			// whereas the bone's own offset below counts from the bone.
			const StudioQuatInterpBone record = {p.control, Count(p.triggers.size()), triggers - data};
			memcpy(m_Out.At<uint8>(data), &record, sizeof(record));
			for (size_t t = 0; t < p.triggers.size(); t++)
			{
				const MdlTrigger &from = p.triggers[t];
				StudioQuatInterpTrigger trigger;
				// Stored as the reciprocal of the tolerance in radians: 90 degrees is about 1.571
				// radians and gives about 0.637. Smaller tolerances give larger values.
				trigger.m_flInvTolerance = 1.0f / (from.tolerance * (3.14159265358979323846f / 180.0f));
				Quaternion q;
				AnglesToQuaternion(from.trigger, q);
				trigger.m_qTrigger = q;
				trigger.m_vecPosition = from.position;
				AnglesToQuaternion(from.angles, q);
				trigger.m_qRotation = q;
				memcpy(m_Out.At<uint8>(triggers + static_cast<int>(t * sizeof(trigger))), &trigger, sizeof(trigger));
			}
			break;
		}
		case STUDIO_PROC_AIMATBONE:
		case STUDIO_PROC_AIMATATTACH:
		{
			data = m_Out.Reserve(sizeof(StudioAimAtBone));
			StudioAimAtBone record;
			record.m_nParent = p.parent;
			record.m_nAim = p.target;
			record.m_vecAim = p.aim;
			record.m_vecUp = p.up;
			record.m_vecBasePosition = p.base;
			memcpy(m_Out.At<uint8>(data), &record, sizeof(record));
			break;
		}
		default:
			// A bone without procedural data leaves here, and its offset keeps the 0 it was
			// written with.
			return;
		}
		m_Out.PutInt(FIELD_AT(boneAt, StudioBone, m_nProceduralOffset), data - boneAt);
	}

	void WriteBoneControllers()
	{
		const int count = Count(m_Model.boneControllers.size());
		const int table = m_Out.Reserve(sizeof(StudioBoneController), count);
		Header()->m_nBoneControllerCount = count;
		Header()->m_nBoneControllerOffset = table;
		for (int i = 0; i < count; i++)
		{
			const MdlBoneController &source = m_Model.boneControllers[static_cast<size_t>(i)];
			StudioBoneController *controller = m_Out.At<StudioBoneController>(table) + i;
			controller->m_nBone = source.bone;
			controller->m_nType = source.type;
			controller->m_flStart = source.start;
			controller->m_flEnd = source.end;
			controller->m_nRest = source.rest;
			controller->m_nInputSlot = source.inputSlot;
		}
	}

	void WriteHitboxSets()
	{
		const int count = Count(m_Model.hitboxSets.size());
		const int table = m_Out.Reserve(sizeof(StudioHitboxSet), count);
		Header()->m_nHitboxSetCount = count;
		Header()->m_nHitboxSetOffset = table;
		for (int i = 0; i < count; i++)
		{
			const MdlHitboxSet &source = m_Model.hitboxSets[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioHitboxSet));
			// Reserved before the set's pointer is taken below, since reserving may move the set
			// table. The boxes of one set lie together, followed by those of the next.
			const int boxes = m_Out.Reserve(sizeof(StudioHitbox), Count(source.hitboxes.size()));
			StudioHitboxSet *set = m_Out.At<StudioHitboxSet>(at);
			set->m_nHitboxCount = Count(source.hitboxes.size());
			set->m_nHitboxOffset = boxes - at;
			m_Out.Name(at, FIELD_AT(at, StudioHitboxSet, m_nNameOffset), source.name);
			for (size_t b = 0; b < source.hitboxes.size(); b++)
			{
				const MdlHitbox &box = source.hitboxes[b];
				const int boxAt = boxes + static_cast<int>(b * sizeof(StudioHitbox));
				StudioHitbox *hitbox = m_Out.At<StudioHitbox>(boxAt);
				hitbox->m_nBone = box.bone;
				hitbox->m_nGroup = box.group;
				hitbox->m_vecMins = box.mins;
				hitbox->m_vecMaxs = box.maxs;
				// An unnamed box keeps a name offset of 0, unlike most other records, whose empty
				// names lead to an empty string.
				if (!box.name.empty())
					m_Out.Name(boxAt, FIELD_AT(boxAt, StudioHitbox, m_nNameOffset), box.name);
			}
		}
	}

	bool WriteAnimations(std::vector<uint8> &blockFile, std::string &problem)
	{
		const int count = Count(m_Model.animations.size());
		const int table = m_Out.Reserve(sizeof(StudioAnimDesc), count);
		Header()->m_nLocalAnimCount = count;
		Header()->m_nLocalAnimOffset = table;
		int blocks = 0;
		// Holds the frame data of animations that belong to a block until the number of blocks is
		// known. Animations with block 0 leave their entry empty, as their frames go straight into
		// the model.
		std::vector<std::vector<uint8>> blockData(static_cast<size_t>(count));
		for (int i = 0; i < count; i++)
		{
			const MdlAnimation &source = m_Model.animations[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioAnimDesc));
			const int movements = m_Out.Reserve(sizeof(StudioMovement), Count(source.movements.size()));
			std::vector<uint8> frameData;
			if (!m_Encoder.Encode(i, frameData, problem))
				return false;
			int frames = 0;
			if (source.animBlock == 0)
			{
				frames = m_Out.Reserve(Count(frameData.size()));
				memcpy(m_Out.At<uint8>(frames), frameData.data(), frameData.size());
			}
			else
				blockData[static_cast<size_t>(i)] = std::move(frameData);
			StudioAnimDesc *animation = m_Out.At<StudioAnimDesc>(at);
			// The negated position of the record: added to the record's own address, it leads back
			// to the start of the model.
			animation->m_nBaseOffset = -at;
			animation->m_flFps = source.fps;
			animation->m_nFlags = source.flags;
			animation->m_nFrameCount = source.frames;
			animation->m_nMovementCount = Count(source.movements.size());
			animation->m_nMovementOffset = movements - at;
			animation->m_nAnimBlock = source.animBlock;
			// For an animation in a block this is a placeholder; the real offset, counted from the
			// start of the block, is set in the block loop below.
			animation->m_nFrameDataOffset = source.animBlock == 0 ? frames - at : 0;
			blocks = std::max(blocks, source.animBlock);
			m_Out.Name(at, FIELD_AT(at, StudioAnimDesc, m_nNameOffset), source.name);
			for (size_t p = 0; p < source.movements.size(); p++)
			{
				const MdlMovement &piece = source.movements[p];
				StudioMovement *movement = m_Out.At<StudioMovement>(movements) + p;
				movement->m_nEndFrame = piece.endFrame;
				movement->m_nMotionFlags = piece.motionFlags;
				movement->m_flStartSpeed = piece.startSpeed;
				movement->m_flEndSpeed = piece.endSpeed;
				movement->m_flEndYaw = piece.endYaw;
				movement->m_vecDirection = piece.direction;
				movement->m_vecPosition = piece.position;
			}
			if (!WriteIKRules(at, source, problem))
				return false;
		}

		// Blocks 1 .. count lie one after another in the block file; each
		// animation's frame data are placed within its block.
		const int blockTable = m_Out.Reserve(sizeof(StudioAnimBlock), blocks);
		Header()->m_nAnimBlockCount = blocks;
		Header()->m_nAnimBlockOffset = blocks ? blockTable : 0;
		blockFile.clear();
		for (int b = 1; b <= blocks; b++)
		{
			// The start is taken before any padding. If block 1 ends at 10, block 2 starts at 10,
			// two zeros follow, and its first animation gets offset 2, which leads to byte 12.
			StudioAnimBlock entry = {Count(blockFile.size()), 0};
			for (int i = 0; i < count; i++)
			{
				// Block numbers need not be dense. A number that no animation uses still gets a
				// table entry, with equal start and end, so block b is found at position b - 1.
				if (m_Model.animations[static_cast<size_t>(i)].animBlock != b)
					continue;
				while (blockFile.size() % 4)
					blockFile.push_back(0);
				m_Out.At<StudioAnimDesc>(table)[i].m_nFrameDataOffset = Count(blockFile.size()) - entry.m_nStart;
				const std::vector<uint8> &data = blockData[static_cast<size_t>(i)];
				blockFile.insert(blockFile.end(), data.begin(), data.end());
			}
			entry.m_nEnd = Count(blockFile.size());
			memcpy(m_Out.At<uint8>(blockTable + (b - 1) * static_cast<int>(sizeof(entry))), &entry, sizeof(entry));
		}
		std::string blockName;
		// Without a name of its own, the block file is named after the model: a model called
		// props/box gives models/props/box.ani. A model without blocks gets an empty name.
		if (blocks)
			blockName = m_Model.animBlockFile.empty() ? "models/" + m_Model.name + ".ani" : m_Model.animBlockFile;
		m_Out.Name(0, FIELD_AT(0, StudioHeader, m_nAnimBlockNameOffset), blockName);
		WriteSavedFrames(table);
		return true;
	}

	// The error records an IK rule needs: its window's frames from the first
	// frame, and one more (the reader blends towards the next).
	static int ErrorFramesNeeded(const MdlIKRule &rule, int frames)
	{
		// A window from 0 to 1 over 31 frames covers 30 steps and needs 32 records. The first
		// frame is added before the cut to a whole number and taken off after it. The least result
		// is 2, which is what an animation of one frame gets.
		const float last = (rule.end - rule.start) * static_cast<float>(frames - 1) +
			static_cast<float>(rule.errorFirstFrame);
		const int covered = static_cast<int>(last) - rule.errorFirstFrame;
		return (covered > 0 ? covered : 0) + 2;
	}

	bool WriteIKRules(int animationAt, const MdlAnimation &source, std::string &problem)
	{
		const int count = Count(source.ikRules.size());
		if (count == 0)
			return true;
		const int table = m_Out.Reserve(sizeof(StudioIKRule), count);
		StudioAnimDesc *animation = m_Out.At<StudioAnimDesc>(animationAt);
		animation->m_nIKRuleCount = count;
		animation->m_nIKRuleOffset = table - animationAt;
		for (int r = 0; r < count; r++)
		{
			const MdlIKRule &from = source.ikRules[static_cast<size_t>(r)];
			const int at = table + r * static_cast<int>(sizeof(StudioIKRule));
			StudioIKRule rule;
			memset(&rule, 0, sizeof(rule));
			rule.m_nIndex = r;
			rule.m_nType = from.type;
			rule.m_nChain = from.chain;
			rule.m_nBone = from.bone;
			rule.m_nSlot = from.slot;
			rule.m_flHeight = from.height;
			rule.m_flRadius = from.radius;
			rule.m_flFloor = from.floor;
			rule.m_vecPosition = from.position;
			Quaternion q;
			AnglesToQuaternion(from.angles, q);
			rule.m_qRotation = q;
			rule.m_nErrorFirstFrame = from.errorFirstFrame;
			rule.m_flStart = from.start;
			rule.m_flPeak = from.peak;
			rule.m_flTail = from.tail;
			rule.m_flEnd = from.end;

			// Error data for the rules that read them: the frames given, the
			// last one held (the rule's own pose when none are given).
			if (from.type == IK_SELF || from.type == IK_WORLD || from.type == IK_GROUND ||
				from.type == IK_ATTACHMENT)
			{
				std::vector<MdlIKError> errors = from.errors;
				// Guarantees at least one record, because the resize below fills up with a copy of
				// the last one and back() needs an element.
				if (errors.empty())
					errors.push_back({from.position, from.angles});
				// Extends the list but does not shorten it: extra records from the source are
				// kept. With 5 records given and 32 needed, the fifth is repeated 27 times.
				errors.resize(static_cast<size_t>(std::max<int>(Count(errors.size()), ErrorFramesNeeded(from, source.frames))),
					errors.back());
				if (from.compressed)
				{
					const std::vector<uint8> data = EncodeCompressedIKError(errors);
					if (data.empty())
					{
						problem = "animation \"" + source.name + "\" has IK error streams too long to encode";
						return false;
					}
					const int dataAt = m_Out.Reserve(Count(data.size()));
					memcpy(m_Out.At<uint8>(dataAt), data.data(), data.size());
					// A rule sets either this offset or the plain one further down; the other
					// stays 0, and so do both for rule types that carry no error data.
					rule.m_nCompressedErrorOffset = dataAt - at;
				}
				else
				{
					const int records = m_Out.Reserve(sizeof(StudioIKError), Count(errors.size()));
					for (size_t e = 0; e < errors.size(); e++)
					{
						StudioIKError record;
						record.m_vecPosition = errors[e].position;
						AnglesToQuaternion(errors[e].angles, q);
						record.m_qRotation = q;
						memcpy(m_Out.At<uint8>(records + static_cast<int>(e * sizeof(record))), &record, sizeof(record));
					}
					rule.m_nErrorOffset = records - at;
				}
			}
			// The record is copied in last, after its error data are placed, because the offset to
			// those data is part of it. Building it in a local also avoids holding a pointer while
			// Reserve moves the buffer.
			memcpy(m_Out.At<uint8>(at), &rule, sizeof(rule));
			if (!from.attachment.empty())
				m_Out.Name(at, FIELD_AT(at, StudioIKRule, m_nAttachmentNameOffset), from.attachment);
		}
		return true;
	}

	// The saved-frame table (one offset per animation) with the saved frame
	// of every animation held in a block.
	void WriteSavedFrames(int animationTable)
	{
		const int count = Count(m_Model.animations.size());
		if (!m_Model.savedFrames || count == 0)
			return;
		// The entries are offsets from the start of the model, one for each animation in order. An
		// entry stays 0 for an animation whose frames are in the model itself, and also when the
		// encoder returns no saved frame.
		const int table = m_Out.Reserve(4, count);
		Header()->m_nSavedFrameOffset = table;
		for (int i = 0; i < count; i++)
		{
			if (m_Model.animations[static_cast<size_t>(i)].animBlock == 0)
				continue;
			const std::vector<uint8> saved = m_Encoder.SavedFrame(i);
			if (saved.empty())
				continue;
			const int at = m_Out.Reserve(Count(saved.size()));
			memcpy(m_Out.At<uint8>(at), saved.data(), saved.size());
			m_Out.PutInt(table + 4 * i, at);
		}
		(void)animationTable;
	}

	void WriteSequences()
	{
		const int count = Count(m_Model.sequences.size());
		const int table = m_Out.Reserve(sizeof(StudioSequenceDesc), count);
		Header()->m_nLocalSeqCount = count;
		Header()->m_nLocalSeqOffset = table;
		const int bones = Count(m_Model.bones.size());
		for (int i = 0; i < count; i++)
		{
			const MdlSequence &source = m_Model.sequences[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioSequenceDesc));
			const int g0 = source.groupSize[0];
			const int g1 = source.groupSize[1];

			// All sub-tables of the sequence are reserved before its pointer is taken below, as
			// each reservation may move the bytes. Their order here is their order in the model.
			// For keys and text, 0 stands for none, which is unambiguous because the header
			// occupies offset 0.
			const int events = m_Out.Reserve(sizeof(StudioEvent), Count(source.events.size()));
			const int cells = m_Out.Reserve(2, g0 * g1);
			// At least one weight: readers weigh bone 0 even in a model without bones.
			const int weights = m_Out.Reserve(4, std::max(bones, 1));
			// Axis 1 reads two keys even for a single column.
			const int keys = source.poseKeys.empty() ? 0 : m_Out.Reserve(4, g0 + std::max(g1, 2));
			const int text = source.keyValues.empty() ? 0 : m_Out.Reserve(Count(source.keyValues.size()) + 1);
			const int layers = m_Out.Reserve(sizeof(StudioAutoLayer), Count(source.layers.size()));
			const int locks = WriteLocks(source.ikLocks);

			StudioSequenceDesc *desc = m_Out.At<StudioSequenceDesc>(at);
			desc->m_nBaseOffset = -at;
			// These two bits are dropped from the source flags, and the activity number is written
			// as -1 beside the activity's name.
			desc->m_nFlags = source.flags & ~(STUDIO_ACTIVITY | STUDIO_EVENT);
			desc->m_nActivity = -1;
			desc->m_nActivityWeight = source.activityWeight;
			desc->m_nEventCount = Count(source.events.size());
			desc->m_nEventOffset = events - at;
			desc->m_vecBBMin = source.bbMin;
			desc->m_vecBBMax = source.bbMax;
			desc->m_nBlendCount = g0 * g1;
			desc->m_nAnimIndexOffset = cells - at;
			desc->m_nGroupSize[0] = g0;
			desc->m_nGroupSize[1] = g1;
			for (int axis = 0; axis < 2; axis++)
			{
				desc->m_nParamIndex[axis] = source.paramIndex[axis];
				desc->m_flParamStart[axis] = source.paramStart[axis];
				desc->m_flParamEnd[axis] = source.paramEnd[axis];
			}
			desc->m_nParamParent = -1;
			desc->m_flFadeInTime = source.fadeIn;
			desc->m_flFadeOutTime = source.fadeOut;
			desc->m_nEntryNode = source.entryNode;
			desc->m_nExitNode = source.exitNode;
			desc->m_nNodeFlags = source.nodeFlags;
			desc->m_nNextSequence = -1;
			desc->m_nWeightListOffset = weights - at;
			desc->m_nPoseKeyOffset = keys ? keys - at : 0;
			desc->m_nKeyValueOffset = text ? text - at : 0;
			desc->m_nKeyValueSize = text ? Count(source.keyValues.size()) + 1 : 0;
			desc->m_nAutoLayerCount = Count(source.layers.size());
			desc->m_nAutoLayerOffset = layers - at;
			desc->m_nIKLockCount = Count(source.ikLocks.size());
			desc->m_nIKLockOffset = locks - at;
			// The highest rule count among the sequence's animations, not the sum: animations with
			// 2, 0 and 3 rules give 3. An empty list counts animation 0, the one its cells refer
			// to.
			int rules = 0;
			for (int animation : source.animations.empty() ? std::vector<int>{0} : source.animations)
				rules = std::max(rules, Count(m_Model.animations[static_cast<size_t>(animation)].ikRules.size()));
			desc->m_nIKRuleCount = rules;
			for (size_t l = 0; l < source.layers.size(); l++)
			{
				const MdlLayer &from = source.layers[l];
				StudioAutoLayer layer = {static_cast<int16>(from.sequence), static_cast<int16>(from.pose), from.flags,
					from.start, from.peak, from.tail, from.end};
				memcpy(m_Out.At<uint8>(layers + static_cast<int>(l * sizeof(layer))), &layer, sizeof(layer));
			}
			m_Out.Name(at, FIELD_AT(at, StudioSequenceDesc, m_nLabelOffset), source.label);
			m_Out.Name(at, FIELD_AT(at, StudioSequenceDesc, m_nActivityNameOffset), source.activity);

			for (size_t e = 0; e < source.events.size(); e++)
			{
				const MdlEvent &from = source.events[e];
				const int eventAt = events + static_cast<int>(e * sizeof(StudioEvent));
				StudioEvent *event = m_Out.At<StudioEvent>(eventAt);
				event->m_flCycle = from.cycle;
				// A named event stores number 0 and has the named bit set in its type, so a number
				// given along with a name is dropped. An event without a name keeps its number.
				event->m_nEvent = from.name.empty() ? from.event : 0;
				event->m_nType = from.type | (from.name.empty() ? 0 : AE_TYPE_NAMED);
				V_CopyString(event->m_szOptions, from.options.c_str(), sizeof(event->m_szOptions));
				m_Out.Name(eventAt, FIELD_AT(eventAt, StudioEvent, m_nNameOffset), from.name);
			}
			for (int c = 0; c < g0 * g1; c++)
			{
				const int16 animation =
					static_cast<int16>(source.animations.empty() ? 0 : source.animations[static_cast<size_t>(c)]);
				memcpy(m_Out.At<uint8>(cells + 2 * c), &animation, sizeof(animation));
			}
			for (int b = 0; b < std::max(bones, 1); b++)
			{
				// Missing weights become 1.0, and so does the single weight of a model without
				// bones, where b >= bones holds at once.
				const float weight =
					source.boneWeights.empty() || b >= bones ? 1.0f : source.boneWeights[static_cast<size_t>(b)];
				memcpy(m_Out.At<uint8>(weights + 4 * b), &weight, sizeof(weight));
			}
			// Copies the g0 + g1 keys given. For a grid with one column on axis 1, the extra key
			// reserved above keeps its 0: a 3 by 1 grid has 4 keys copied and 5 reserved.
			for (size_t k = 0; k < source.poseKeys.size(); k++)
				memcpy(m_Out.At<uint8>(keys + 4 * static_cast<int>(k)), &source.poseKeys[k], sizeof(float));
			if (text)
				memcpy(m_Out.At<uint8>(text), source.keyValues.c_str(), source.keyValues.size() + 1);
		}
	}

	// A table of IK locks; its offset.
	int WriteLocks(const std::vector<MdlIKLock> &source)
	{
		// With no locks the table is empty but the offset returned is still a position in the
		// model, so a reader has to go by the count. Callers turn the offset into one relative to
		// their own record where needed.
		const int table = m_Out.Reserve(sizeof(StudioIKLock), Count(source.size()));
		for (size_t l = 0; l < source.size(); l++)
		{
			StudioIKLock lock;
			memset(&lock, 0, sizeof(lock));
			lock.m_nChain = source[l].chain;
			lock.m_flPositionWeight = source[l].positionWeight;
			lock.m_flLocalRotationWeight = source[l].localRotationWeight;
			lock.m_nFlags = source[l].flags;
			memcpy(m_Out.At<uint8>(table + static_cast<int>(l * sizeof(lock))), &lock, sizeof(lock));
		}
		return table;
	}

	void WriteIKChains()
	{
		const int count = Count(m_Model.ikChains.size());
		const int table = m_Out.Reserve(sizeof(StudioIKChain), count);
		Header()->m_nIKChainCount = count;
		Header()->m_nIKChainOffset = table;
		for (int i = 0; i < count; i++)
		{
			const MdlIKChain &source = m_Model.ikChains[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioIKChain));
			const int links = m_Out.Reserve(sizeof(StudioIKLink), 3);
			StudioIKChain *chain = m_Out.At<StudioIKChain>(at);
			chain->m_nLinkCount = 3;
			chain->m_nLinkOffset = links - at;
			// The field passed is the record's own start, so the name offset goes into the first
			// four bytes of the chain record.
			m_Out.Name(at, at, source.name);
			for (int l = 0; l < 3; l++)
			{
				StudioIKLink link;
				memset(&link, 0, sizeof(link));
				link.m_nBone = source.bones[l];
				// The direction is stored on the first link, the thigh; the knee and foot links
				// keep zeros.
				if (l == 0)
					link.m_vecKneeDirection = source.kneeDirection;
				memcpy(m_Out.At<uint8>(links + l * static_cast<int>(sizeof(link))), &link, sizeof(link));
			}
		}
		// The autoplay locks follow the chains directly, and their offset counts from the start of
		// the model, unlike a sequence's locks.
		Header()->m_nLocalIKAutoplayLockCount = Count(m_Model.ikAutoplayLocks.size());
		Header()->m_nLocalIKAutoplayLockOffset = WriteLocks(m_Model.ikAutoplayLocks);
	}

	void WritePoseParameters()
	{
		const int count = Count(m_Model.poseParameters.size());
		const int table = m_Out.Reserve(sizeof(StudioPoseParamDesc), count);
		Header()->m_nLocalPoseParamCount = count;
		Header()->m_nLocalPoseParamOffset = table;
		for (int i = 0; i < count; i++)
		{
			const MdlPoseParameter &source = m_Model.poseParameters[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioPoseParamDesc));
			StudioPoseParamDesc *pose = m_Out.At<StudioPoseParamDesc>(at);
			pose->m_nFlags = source.flags;
			pose->m_flStart = source.start;
			pose->m_flEnd = source.end;
			pose->m_flLoop = source.loop;
			m_Out.Name(at, FIELD_AT(at, StudioPoseParamDesc, m_nNameOffset), source.name);
		}
	}

	void WriteAttachments()
	{
		const int count = Count(m_Model.attachments.size());
		const int table = m_Out.Reserve(sizeof(StudioAttachment), count);
		Header()->m_nLocalAttachmentCount = count;
		Header()->m_nLocalAttachmentOffset = table;
		for (int i = 0; i < count; i++)
		{
			const MdlAttachment &source = m_Model.attachments[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioAttachment));
			StudioAttachment *attachment = m_Out.At<StudioAttachment>(at);
			attachment->m_nFlags = source.flags;
			attachment->m_nLocalBone = source.bone;
			Matrix3x4 local;
			AnglesOriginToMatrix3x4(source.angles, source.origin, local);
			attachment->m_Local = local;
			m_Out.Name(at, FIELD_AT(at, StudioAttachment, m_nNameOffset), source.name);
		}
	}

	void WriteBodyParts()
	{
		const int count = Count(m_Model.bodyParts.size());
		const int table = m_Out.Reserve(sizeof(StudioBodyPart), count);
		Header()->m_nBodyPartCount = count;
		Header()->m_nBodyPartOffset = table;
		int base = 1;
		for (int i = 0; i < count; i++)
		{
			const MdlBodyPart &source = m_Model.bodyParts[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioBodyPart));
			const int models = m_Out.Reserve(sizeof(StudioSubModel), Count(source.models.size()));
			StudioBodyPart *part = m_Out.At<StudioBodyPart>(at);
			part->m_nModelCount = Count(source.models.size());
			// The product of the sub-model counts of the earlier parts. Counts of 2, 3 and 4 give
			// bases 1, 2 and 6, so one body number can select a sub-model in each part: (body /
			// base) % count.
			part->m_nBase = base;
			part->m_nModelOffset = models - at;
			m_Out.Name(at, FIELD_AT(at, StudioBodyPart, m_nNameOffset), source.name);
			for (size_t s = 0; s < source.models.size(); s++)
			{
				StudioSubModel *sub = m_Out.At<StudioSubModel>(models) + s;
				V_CopyString(sub->m_szName, source.models[s].name.c_str(), sizeof(sub->m_szName));
			}
			base *= std::max(1, Count(source.models.size()));
		}
	}

	void WriteNodes()
	{
		const int count = Count(m_Model.nodes.size());
		const std::vector<uint8> transitions = NodeTransitions(m_Model);
		const int table = m_Out.Reserve(1, count * count);
		// Without nodes the table is empty and there is nothing to copy, though the header still
		// receives its offset.
		if (!transitions.empty())
			memcpy(m_Out.At<uint8>(table), transitions.data(), transitions.size());
		// A separate table of four-byte name offsets, each queued with record 0 and so counted
		// from the start of the model, not from the table.
		const int names = m_Out.Reserve(4, count);
		Header()->m_nLocalNodeCount = count;
		Header()->m_nNodeTransitionOffset = table;
		Header()->m_nNodeNameOffset = names;
		for (int i = 0; i < count; i++)
			m_Out.Name(0, names + 4 * i, m_Model.nodes[static_cast<size_t>(i)]);
	}

	void WriteFlex()
	{
		const int descs = Count(m_Model.flexDescs.size());
		const int descTable = m_Out.Reserve(sizeof(StudioFlexDesc), descs);
		Header()->m_nFlexDescCount = descs;
		Header()->m_nFlexDescOffset = descTable;
		for (int i = 0; i < descs; i++)
		{
			const int at = descTable + i * static_cast<int>(sizeof(StudioFlexDesc));
			// As with the IK chains, the name offset occupies the first four bytes of the record.
			m_Out.Name(at, at, m_Model.flexDescs[static_cast<size_t>(i)]);
		}

		const int controllers = Count(m_Model.flexControllers.size());
		const int controllerTable = m_Out.Reserve(sizeof(StudioFlexController), controllers);
		Header()->m_nFlexControllerCount = controllers;
		Header()->m_nFlexControllerOffset = controllerTable;
		for (int i = 0; i < controllers; i++)
		{
			const MdlFlexController &source = m_Model.flexControllers[static_cast<size_t>(i)];
			const int at = controllerTable + i * static_cast<int>(sizeof(StudioFlexController));
			StudioFlexController *controller = m_Out.At<StudioFlexController>(at);
			// Without a global number of its own the controller gets one from the
			// client by its name when a face first uses the model (-1 until then),
			// so that no two names share a slot of the global weights.
			controller->m_nGlobalIndex = source.globalIndex;
			controller->m_flMin = source.min;
			controller->m_flMax = source.max;
			m_Out.Name(at, FIELD_AT(at, StudioFlexController, m_nTypeNameOffset), source.type);
			m_Out.Name(at, FIELD_AT(at, StudioFlexController, m_nNameOffset), source.name);
		}

		const int rules = Count(m_Model.flexRules.size());
		const int ruleTable = m_Out.Reserve(sizeof(StudioFlexRule), rules);
		Header()->m_nFlexRuleCount = rules;
		Header()->m_nFlexRuleOffset = ruleTable;
		for (int i = 0; i < rules; i++)
		{
			const MdlFlexRule &source = m_Model.flexRules[static_cast<size_t>(i)];
			const int at = ruleTable + i * static_cast<int>(sizeof(StudioFlexRule));
			// Reserving the operations may move the rule table, so the rule's pointer is fetched
			// after it.
			const int ops = m_Out.Reserve(sizeof(StudioFlexOp), Count(source.ops.size()));
			StudioFlexRule *rule = m_Out.At<StudioFlexRule>(at);
			rule->m_nFlex = source.flex;
			rule->m_nOpCount = Count(source.ops.size());
			rule->m_nOpOffset = ops - at;
			for (size_t o = 0; o < source.ops.size(); o++)
			{
				StudioFlexOp *op = m_Out.At<StudioFlexOp>(ops) + o;
				op->m_nOp = source.ops[o].op;
				// An operation stores its constant or its index, not both, and which one depends
				// on the operation. For the fetches the index was tested by CSourceCheck; for the
				// others it is written as given.
				if (source.ops[o].op == STUDIO_CONST)
					op->m_flValue = source.ops[o].value;
				else
					op->m_nIndex = source.ops[o].index;
			}
		}
	}

	void WriteIncludes()
	{
		const int count = Count(m_Model.includeModels.size());
		const int table = m_Out.Reserve(sizeof(StudioIncludeModel), count);
		Header()->m_nIncludeModelCount = count;
		Header()->m_nIncludeModelOffset = table;
		for (int i = 0; i < count; i++)
		{
			const MdlIncludeModel &source = m_Model.includeModels[static_cast<size_t>(i)];
			const int at = table + i * static_cast<int>(sizeof(StudioIncludeModel));
			m_Out.Name(at, FIELD_AT(at, StudioIncludeModel, m_nLabelOffset), source.label);
			m_Out.Name(at, FIELD_AT(at, StudioIncludeModel, m_nNameOffset), source.path);
		}
	}

	void WriteBoneNameTable()
	{
		const int count = Count(m_Model.bones.size());
		std::vector<int> order(static_cast<size_t>(count));
		for (int i = 0; i < count; i++)
			order[static_cast<size_t>(i)] = i;
		// Sorts bone numbers by name without regard to case; names that compare equal keep the
		// order of the bones. Bones named Spine, arm and Head give the table 1, 2, 0.
		std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
			return V_CompareNoCaseCrt(m_Model.bones[static_cast<size_t>(a)].name.c_str(),
					   m_Model.bones[static_cast<size_t>(b)].name.c_str()) < 0;
		});
		// One byte for each bone is enough because CSourceCheck limits a model to 128 bones.
		const int table = m_Out.Reserve(1, count);
		for (int i = 0; i < count; i++)
			*m_Out.At<uint8>(table + i) = static_cast<uint8>(order[static_cast<size_t>(i)]);
		Header()->m_nBoneTableByNameOffset = table;
	}

	const MdlModel &m_Model;
	CFrameEncoder m_Encoder;
	CModelBytes m_Out;
};
} // namespace

bool WriteStudioModel(const MdlModel &model, std::vector<uint8> &bytes, std::string *error,
	std::vector<uint8> *animBlocks)
{
	std::string problem = CSourceCheck(model).FirstProblem();
	std::vector<uint8> written, blocks;
	// The writer, and the encoder inside it, are built just when the check found no problem,
	// thanks to the short-circuit. Everything is written into locals first, so on failure the
	// caller's outputs stay as they were.
	if (problem.empty() && CModelWriter(model).Write(written, blocks, problem))
	{
		bytes = std::move(written);
		// The block file is optional for the caller: with a null pointer its bytes are dropped,
		// even when animations in the model refer to blocks.
		if (animBlocks)
			*animBlocks = std::move(blocks);
		return true;
	}
	// The text comes from the source check or from the encoding step, whichever failed. On success
	// the error string is left untouched.
	if (error)
		*error = problem;
	return false;
}
