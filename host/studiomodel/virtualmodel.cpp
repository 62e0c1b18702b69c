// The virtual model: a model and the models it includes seen as one.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"
#include "tier1/strtools.h"

namespace
{
// Groups beyond this many are left out (a model that includes models that
// include models ... without end).
const int MAX_GROUPS = 64;

// A group's position in the collected vector is its group number: it becomes m_nGroup in the
// merged entries and the index into m_Groups, so the order must not change once merging starts.
struct Group
{
	ModelCacheHandle handle;
	const StudioHeader *header;
};

// Walks depth first, adding each include before that include's own includes. If A includes B and
// C, and B includes D, the order is A, B, D, C. The caller must already have put the root in
// groups.
void CollectIncludes(const StudioHeader *header, std::vector<Group> &groups,
	const std::function<ModelCacheHandle(const char *path)> &load,
	const std::function<const StudioHeader *(ModelCacheHandle handle)> &headerOf)
{
	for (int i = 0; i < header->m_nIncludeModelCount && static_cast<int>(groups.size()) < MAX_GROUPS; i++)
	{
		const ModelCacheHandle handle = load(header->IncludeModelAt(i)->Name());
		if (handle == MODEL_CACHE_INVALID_HANDLE)
			continue;
		// Comparing with every group so far, the root included, drops repeated includes and ends
		// the recursion when models include each other.
		bool known = false;
		for (const Group &group : groups)
			known = known || group.handle == handle;
		const StudioHeader *included = known ? nullptr : headerOf(handle);
		if (!included)
			continue;
		groups.push_back({handle, included});
		CollectIncludes(included, groups, load, headerOf);
	}
}

// Merges one kind of named record: group 0 keeps its own numbering; a later
// group's record whose name is already merged maps to that one.
template <class NameOf>
void MergeByName(std::vector<std::string> &names, CUtlVector<VirtualModelEntry> &table, CUtlVector<int32> &master,
	int group, int count, NameOf nameOf)
{
	master.SetCount(count);
	for (int i = 0; i < count; i++)
	{
		const char *name = nameOf(i);
		int merged = -1;
		// names and table grow together, so n is also the merged number. Group 0 skips the search,
		// so even its duplicate names stay separate and its numbers equal its local indices. With
		// "idle", "run" in group 0 and "run", "jump" in group 1, group 1's master becomes 1, 2.
		for (size_t n = 0; group != 0 && n < names.size() && merged == -1; n++)
		{
			if (!V_CompareNoCaseCrt(names[n].c_str(), name))
				merged = static_cast<int>(n);
		}
		if (merged == -1)
		{
			merged = table.AddToTail();
			table[merged].m_nGroup = group;
			table[merged].m_nIndex = i;
			names.push_back(name);
		}
		master[i] = merged;
	}
}

// The merged sequences' layers stay acyclic and at most
// STUDIO_MAX_LAYER_DEPTH deep (a group's layers name its own sequences,
// which may merge with another group's).
bool LayersNestSafely(const VirtualModel &model, const std::vector<Group> &groups)
{
	const int count = model.m_Sequences.Count();
	std::vector<int> depth(static_cast<size_t>(count), -1);  // -1 not reached, -2 on the walk's path
	std::function<int(int)> walk = [&](int s) -> int {
		int &mine = depth[static_cast<size_t>(s)];
		// Meeting a sequence still on the path means a cycle; the answer is one past the limit, so
		// callers treat it like too deep a nest.
		if (mine == -2)
			return STUDIO_MAX_LAYER_DEPTH + 1;
		if (mine >= 0)
			return mine;
		mine = -2;
		const VirtualSequenceEntry &entry = model.m_Sequences[s];
		const StudioSequenceDesc *desc = groups[static_cast<size_t>(entry.m_nGroup)].header->LocalSeqAt(entry.m_nIndex);
		const CUtlVector<int32> &master = model.m_Groups[entry.m_nGroup].m_MasterSequence;
		int deepest = 0;
		for (int l = 0; l < desc->m_nAutoLayerCount && deepest <= STUDIO_MAX_LAYER_DEPTH; l++)
		{
			const int local = desc->AutoLayerAt(l)->m_nSequence;
			// A layer index outside the group's own sequences is skipped and adds no depth.
			if (local < 0 || local >= master.Count())
				continue;
			const int layered = walk(master[local]);
			// A sequence without layers has depth 0 and one that layers it has depth 1. A value
			// already past the limit is passed up unchanged.
			deepest = std::max(deepest, layered > STUDIO_MAX_LAYER_DEPTH ? layered : 1 + layered);
		}
		depth[static_cast<size_t>(s)] = deepest;
		return deepest;
	};
	for (int s = 0; s < count; s++)
	{
		if (walk(s) > STUDIO_MAX_LAYER_DEPTH)
			return false;
	}
	return true;
}

// Returns the first match, or -1, which goes into the bone maps as it is: readers of those maps
// must expect it.
int BoneNamed(const StudioHeader *header, const char *name)
{
	for (int b = 0; b < header->m_nBoneCount; b++)
	{
		if (!V_CompareNoCaseCrt(header->BoneAt(b)->Name(), name))
			return b;
	}
	return -1;
}
} // namespace

// Null means either that there is nothing to merge or that the layers were rejected; only the
// second writes to problem, which may be null. The caller owns the returned model.
VirtualModel *BuildVirtualModel(ModelCacheHandle self, const StudioHeader *header,
	const std::function<ModelCacheHandle(const char *path)> &load,
	const std::function<const StudioHeader *(ModelCacheHandle handle)> &headerOf, std::string *problem)
{
	if (!header || header->m_nIncludeModelCount == 0)
		return nullptr;
	// Seeding the list with self makes the root group 0, whose numbering the merged tables keep.
	std::vector<Group> groups = {{self, header}};
	CollectIncludes(header, groups, load, headerOf);

	VirtualModel *model = new VirtualModel();
	std::vector<std::string> sequenceLabels, attachmentNames, poseNames, nodeNames;
	CUtlVector<VirtualModelEntry> sequenceTable;
	for (int g = 0; g < static_cast<int>(groups.size()); g++)
	{
		const StudioHeader *part = groups[static_cast<size_t>(g)].header;
		VirtualModelGroup &group = model->m_Groups[model->m_Groups.AddToTail()];
		group.m_hModel = groups[static_cast<size_t>(g)].handle;

		// Bones meet by name.
		group.m_BoneMap.SetCount(header->m_nBoneCount);
		// m_BoneMap goes from a root bone to this group's bone, m_MasterBone the other way. Bones
		// found only in an include are not added to the root's set.
		for (int b = 0; b < header->m_nBoneCount; b++)
			group.m_BoneMap[b] = g == 0 ? b : BoneNamed(part, header->BoneAt(b)->Name());
		group.m_MasterBone.SetCount(part->m_nBoneCount);
		for (int b = 0; b < part->m_nBoneCount; b++)
			group.m_MasterBone[b] = g == 0 ? b : BoneNamed(header, part->BoneAt(b)->Name());

		// Sequences: a later group's sequence with a label already merged is
		// not added again.
		MergeByName(sequenceLabels, sequenceTable, group.m_MasterSequence, g, part->m_nLocalSeqCount,
			[part](int i) { return part->LocalSeqAt(i)->Label(); });

		// Animations: all of them.
		group.m_MasterAnimation.SetCount(part->m_nLocalAnimCount);
		for (int i = 0; i < part->m_nLocalAnimCount; i++)
		{
			// Numbers run on across groups: after 3 animations in group 0, group 1's first is 3.
			group.m_MasterAnimation[i] = model->m_Animations.AddToTail();
			model->m_Animations[group.m_MasterAnimation[i]] = {g, i};
		}

		MergeByName(attachmentNames, model->m_Attachments, group.m_MasterAttachment, g, part->m_nLocalAttachmentCount,
			[part](int i) { return part->LocalAttachmentAt(i)->Name(); });
		MergeByName(poseNames, model->m_PoseParameters, group.m_MasterPose, g, part->m_nLocalPoseParamCount,
			[part](int i) { return part->LocalPoseParamAt(i)->Name(); });
		MergeByName(nodeNames, model->m_Nodes, group.m_MasterNode, g, part->m_nLocalNodeCount,
			[part](int i) { return part->LocalNodeName(i); });

		for (int i = 0; i < part->m_nLocalIKAutoplayLockCount; i++)
			model->m_IKLocks.AddToTail({g, i});
	}
	// Keeping the table's order makes the m_MasterSequence values valid indices into m_Sequences.
	// Flags and activity come from the first group that brought the label.
	for (int i = 0; i < sequenceTable.Count(); i++)
	{
		const VirtualModelEntry &at = sequenceTable[i];
		const StudioSequenceDesc *desc = groups[static_cast<size_t>(at.m_nGroup)].header->LocalSeqAt(at.m_nIndex);
		model->m_Sequences.AddToTail({desc->m_nFlags, desc->m_nActivity, at.m_nGroup, at.m_nIndex});
		if (desc->m_nFlags & STUDIO_AUTOPLAY)
			model->m_AutoplaySequences.AddToTail(static_cast<uint16>(i));
	}
	// The walk reads m_Sequences and every group's m_MasterSequence, so it can run only once both
	// are filled.
	if (!LayersNestSafely(*model, groups))
	{
		if (problem)
			*problem = "its sequences and the included ones layer a sequence on itself, or nest layers more than 16 "
					   "deep";
		delete model;
		return nullptr;
	}
	return model;
}
