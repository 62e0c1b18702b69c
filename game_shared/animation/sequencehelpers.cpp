#include "game_shared/animation/sequencehelpers.h"

#include <cstdlib>
#include <cstring>

#include "engine/edict.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Provided by the library that compiles this code: its engine globals block
// and its random numbers seeded from the user command being run.
extern CEngineGlobals *gpGlobals;
int SeededRandomInt(const char *text, int minimum, int maximum, int extraSeed);

namespace
{
CBasePlayer *s_pCommandPlayer = nullptr;
// Calls of GetSequenceLinearMotion with a bad sequence that were reported.
int s_nLinearMotionReports = 0;
const int MAX_LINEAR_MOTION_REPORTS = 9;

bool HasModel(StudioModelHeader *model)
{
	return model && model->Header();
}

bool Ready(StudioModelHeader *model)
{
	return HasModel(model) && model->HasVirtualModelReady();
}

bool InModel(StudioModelHeader *model, int sequence)
{
	return sequence >= 0 && sequence < model->SequenceCount();
}

int Magnitude(int32 weight)
{
	// |INT_MIN| does not fit: the largest weight stands in for it.
	return weight < 0 ? (weight == INT32_MIN ? INT32_MAX : -weight) : weight;
}

// Sequence i (in range) of a ready model: straight from the model's own
// table when it includes no other model.
StudioSequenceDesc &DescAt(StudioModelHeader *model, int i)
{
	if (!model->GetVirtualModel())
		return *const_cast<StudioSequenceDesc *>(model->Header()->LocalSeqAt(i));
	return model->SequenceDescAt(i);
}

// Sequence i of a ready model, as SequenceDescAt gives it (an index outside
// the model's is clamped): straight from the model's own table when it is in
// range and the model includes no other model.
StudioSequenceDesc &ClampedDescAt(StudioModelHeader *model, int i)
{
	const StudioHeader *header = model->Header();
	if (!model->GetVirtualModel() && i >= 0 && i < header->m_nLocalSeqCount)
		return *const_cast<StudioSequenceDesc *>(header->LocalSeqAt(i));
	return model->SequenceDescAt(i);
}

// Resolves a sequence record's activity number from its activity name.
void ResolveActivity(StudioSequenceDesc &desc)
{
	desc.m_nFlags |= STUDIO_ACTIVITY;
	const char *name = desc.ActivityName();
	if (!name[0])
		return;
	int activity = ActivityNumberOfName(name);
	if (activity == -1)
		activity = RegisterPrivateActivity(name);
	desc.m_nActivity = activity;
}

// A sequence's label or activity name, or "Unknown" (with the message for a
// sequence outside the model's).
const char *SequenceText(StudioModelHeader *model, int sequence, const char *(StudioSequenceDesc::*text)() const,
	const char *badSequenceFormat)
{
	if (!Ready(model))
		return "Unknown";
	if (!InModel(model, sequence))
	{
		Msg(badSequenceFormat, model->Name());
		return "Unknown";
	}
	return (model->SequenceDescAt(sequence).*text)();
}
} // namespace

int SequenceFlags(StudioModelHeader *model, int sequence)
{
	if (!Ready(model) || !InModel(model, sequence))
		return 0;
	return model->SequenceDescAt(sequence).m_nFlags;
}

bool SequenceBoundingBox(StudioModelHeader *model, int sequence, Vector &mins, Vector &maxs)
{
	if (!Ready(model))
		return false;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	mins = desc.m_vecBBMin;
	maxs = desc.m_vecBBMax;
	return true;
}

const char *GetSequenceName(StudioModelHeader *model, int sequence)
{
	return SequenceText(model, sequence, &StudioSequenceDesc::Label,
		"Bad sequence in GetSequenceName() for model '%s'!\n");
}

const char *GetSequenceActivityName(StudioModelHeader *model, int sequence)
{
	return SequenceText(model, sequence, &StudioSequenceDesc::ActivityName,
		"Bad sequence in GetSequenceActivityName() for model '%s'!\n");
}

namespace
{
const char *EntitySequenceText(StudioModelHeader *model, int sequence,
	const char *(*text)(StudioModelHeader *, int))
{
	if (sequence == -1)
		return "Not Found!";
	if (!model)
		return "No model!";
	return text(model, sequence);
}
} // namespace

const char *SequenceNameOf(StudioModelHeader *model, int sequence)
{
	return EntitySequenceText(model, sequence, GetSequenceName);
}

const char *SequenceActivityNameOf(StudioModelHeader *model, int sequence)
{
	return EntitySequenceText(model, sequence, GetSequenceActivityName);
}

int ActivityOfSequence(StudioModelHeader *model, int sequence)
{
	if (sequence == -1 || !model)
		return -1;
	return SequenceActivity(model, sequence);
}

int SequenceActivity(StudioModelHeader *model, int sequence, int *weight)
{
	if (!Ready(model))
	{
		if (weight)
			*weight = 0;
		return 0;
	}
	StudioSequenceDesc &desc = ClampedDescAt(model, sequence);
	if (!(desc.m_nFlags & STUDIO_ACTIVITY))
		ResolveActivity(desc);
	if (weight)
		*weight = desc.m_nActivityWeight;
	return desc.m_nActivity;
}

int ActivityForName(StudioModelHeader *model, const char *name)
{
	if (!Ready(model) || !name)
		return 0;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		const StudioSequenceDesc &desc = model->SequenceDescAt(i);
		if (!V_CompareNoCaseCrt(desc.ActivityName(), name))
			return desc.m_nActivity;
	}
	return -1;
}

int SequenceForName(StudioModelHeader *model, const char *label)
{
	if (!Ready(model) || !label)
		return 0;
	const int sequence = SequenceWithLabel(model, label);
	return sequence != -1 ? sequence : WeightedSequenceOfActivityName(model, label);
}

int SequenceWithLabel(StudioModelHeader *model, const char *label)
{
	if (!Ready(model) || !label)
		return 0;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		if (!V_CompareNoCaseCrt(model->SequenceDescAt(i).Label(), label))
			return i;
	}
	return -1;
}

int WeightedSequenceOfActivityName(StudioModelHeader *model, const char *name)
{
	if (!Ready(model) || !name)
		return 0;
	const int activity = ActivityForName(model, name);
	return activity == -1 ? -1 : SelectWeightedSequence(model, activity, -1);
}

bool IsSequenceModelReady(StudioModelHeader *model)
{
	return Ready(model);
}

namespace
{
// The weighted choice among the sequences of an activity, offered in
// sequence order: each one offered draws a number.
struct WeightedChoice
{
	int64 m_nTotal = 0;
	int m_nChosen = -1;

	// False when the choice ends at this sequence: it is the current one and
	// plays the activity with a negative weight.
	bool Offer(int sequence, int weight, int currentSequence)
	{
		if (sequence == currentSequence && weight < 0)
		{
			m_nChosen = sequence;
			return false;
		}
		const int magnitude = Magnitude(weight);
		m_nTotal += magnitude;
		// The draw takes an int: a total past its range is held at the largest.
		const int top = static_cast<int>((m_nTotal > INT32_MAX ? INT32_MAX : m_nTotal) - 1);
		// While a user command runs, the client predicts the same draw.
		const int draw = IsRunningPlayerCommand() ? SeededRandomInt("SelectWeightedSequence", 0, top, sequence)
												  : RandomInt(0, top);
		if (m_nTotal == 0 || draw < magnitude)
			m_nChosen = sequence;
		return true;
	}
};

// Sequence activities resolved and then undone again (the client's lookup of
// a name it does not know yet): a kept list of an activity's sequences made
// before such an undo no longer shows what the choice would walk.
int32 s_nUndoneActivityResolutions = 0;

// Whether the list was made for this activity of this model's data, with
// its activity numbers as they are now.
bool ActivitySequencesCurrent(StudioModelHeader *model, int activity, const ActivitySequences &list)
{
	return list.m_pHeader && list.m_nActivity == activity && list.m_pHeader == model->Header() &&
		   list.m_pVirtualModel == model->GetVirtualModel() && list.m_nListVersion == ActivityListVersion() &&
		   list.m_nUndoneResolutions == s_nUndoneActivityResolutions;
}

// Lists the sequences of the activity of a ready, indexed model, resolving
// each sequence's activity as the choice's walk does; a count of -1 when
// more than the list holds play it.
void ListActivitySequences(StudioModelHeader *model, int activity, ActivitySequences &list)
{
	list.m_nCount = 0;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		StudioSequenceDesc &desc = DescAt(model, i);
		if (!(desc.m_nFlags & STUDIO_ACTIVITY))
			ResolveActivity(desc);
		if (desc.m_nActivity != activity || list.m_nCount < 0)
			continue;
		if (list.m_nCount == ActivitySequences::kMaxSequences)
		{
			list.m_nCount = -1;
			continue;
		}
		list.m_nSequences[list.m_nCount] = i;
		list.m_nWeights[list.m_nCount] = desc.m_nActivityWeight;
		++list.m_nCount;
	}
	list.m_nActivity = activity;
	list.m_pHeader = model->Header();
	list.m_pVirtualModel = model->GetVirtualModel();
	// Resolving may have registered an activity: the version after it.
	list.m_nListVersion = ActivityListVersion();
	list.m_nUndoneResolutions = s_nUndoneActivityResolutions;
}
} // namespace

int SelectWeightedSequence(StudioModelHeader *model, int activity, int currentSequence)
{
	if (!Ready(model))
		return 0;
	EnsureActivitiesIndexed(model);
	WeightedChoice choice;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		StudioSequenceDesc &desc = DescAt(model, i);
		if (!(desc.m_nFlags & STUDIO_ACTIVITY))
			ResolveActivity(desc);
		if (desc.m_nActivity != activity)
			continue;
		if (!choice.Offer(i, desc.m_nActivityWeight, currentSequence))
			break;
	}
	return choice.m_nChosen;
}

int SelectWeightedSequenceListed(StudioModelHeader *model, int activity, int currentSequence, ActivitySequences &list)
{
	if (!Ready(model))
		return 0;
	EnsureActivitiesIndexed(model);
	if (!ActivitySequencesCurrent(model, activity, list))
		ListActivitySequences(model, activity, list);
	if (list.m_nCount < 0)
		return SelectWeightedSequence(model, activity, currentSequence);
	WeightedChoice choice;
	for (int k = 0; k < list.m_nCount; k++)
	{
		if (!choice.Offer(list.m_nSequences[k], list.m_nWeights[k], currentSequence))
			break;
	}
	return choice.m_nChosen;
}

int HeaviestSequenceOfActivity(StudioModelHeader *model, int activity)
{
	if (!Ready(model))
		return 0;
	EnsureActivitiesIndexed(model);
	int heaviest = -1;
	int heaviestWeight = 0;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		int weight;
		if (SequenceActivity(model, i, &weight) != activity)
			continue;
		if (Magnitude(weight) > heaviestWeight)
		{
			heaviest = i;
			heaviestWeight = Magnitude(weight);
		}
	}
	return heaviest;
}

// ---------------------------------------------------------------------------
// Resolution.

void IndexSequenceActivity(StudioModelHeader *model, int sequence)
{
	if (!HasModel(model))
		return;
#ifdef CLIENT_DLL
	// The client only looks activity names up (the server registers the
	// ones it does not know): an unknown name leaves the sequence unresolved,
	// so that the next query looks again, after the server's list arrived.
	if (!InModel(model, sequence))
	{
		Msg("Bad sequence in GetSequenceActivityName() for model '%s'!\n", model->Name());
		return;
	}
	StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	desc.m_nFlags |= STUDIO_ACTIVITY;
	const char *name = desc.ActivityName();
	if (!name[0])
		return;
	const int activity = ActivityNumberOfName(name);
	if (activity == -1)
	{
		desc.m_nFlags &= ~STUDIO_ACTIVITY;
		++s_nUndoneActivityResolutions;
	}
	else
		desc.m_nActivity = activity;
#else
	ResolveActivity(model->SequenceDescAt(sequence));
#endif
}

void IndexModelActivities(StudioModelHeader *model)
{
	if (!Ready(model))
		return;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		StudioSequenceDesc &desc = model->SequenceDescAt(i);
		ResolveActivity(desc);
		IndexSequenceEvents(&desc);
	}
	model->StampActivityListVersion(ActivityListVersion());
}

void EnsureActivitiesIndexed(StudioModelHeader *model)
{
	if (Ready(model) && model->LowestActivityListVersion() != ActivityListVersion())
		IndexModelActivities(model);
}

int IndexSequenceEvents(StudioSequenceDesc *sequenceDesc)
{
	if (!sequenceDesc)
		return 0;
	sequenceDesc->m_nFlags |= STUDIO_EVENT;
	int named = 0;
	for (int i = 0; i < sequenceDesc->m_nEventCount; i++)
	{
		StudioEvent *event = sequenceDesc->EventAt(i);
		if (!(event->m_nType & AE_TYPE_NAMED))
			continue;
		const int number = AnimEventNumberOfName(event->Name());
		if (number == -1)
			event->m_nEvent = RegisterPrivateAnimEvent(event->Name());
		else
		{
			event->m_nEvent = number;
			event->m_nType |= AnimEventTypeOfNumber(number);
		}
		++named;
	}
	return named;
}

StudioEvent *SequenceEvents(StudioSequenceDesc *sequenceDesc)
{
	if (!(sequenceDesc->m_nFlags & STUDIO_EVENT))
		IndexSequenceEvents(sequenceDesc);
	return sequenceDesc->EventAt(0);
}

void IndexAllSequenceEvents(StudioModelHeader *model)
{
	if (!Ready(model) || model->LowestEventListVersion() == AnimEventListVersion())
		return;
	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
		IndexSequenceEvents(&model->SequenceDescAt(i));
	model->StampEventListVersion(AnimEventListVersion());
}

bool SequenceHasEvent(StudioModelHeader *model, int sequence, int event)
{
	if (!Ready(model) || sequence >= model->SequenceCount())
		return false;
	StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	const StudioEvent *events = SequenceEvents(&desc);
	for (int i = 0; i < desc.m_nEventCount; i++)
	{
		if (events[i].m_nEvent == event)
			return true;
	}
	return false;
}

int NextSequenceEvent(StudioModelHeader *model, int sequence, AnimEvent *event, float startCycle, float endCycle,
	int startIndex)
{
	if (!Ready(model) || sequence >= model->SequenceCount() || !event)
		return 0;
	// Named events keep the numbers they resolved to until the event
	// registry moves on; then the whole model is indexed again.
	IndexAllSequenceEvents(model);
	StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	if (desc.m_nEventCount == 0 || startIndex >= desc.m_nEventCount)
		return 0;
	const StudioEvent *events = SequenceEvents(&desc);
	const bool looping = (desc.m_nFlags & STUDIO_LOOPING) != 0;
	for (int i = startIndex < 0 ? 0 : startIndex; i < desc.m_nEventCount; i++)
	{
		const StudioEvent &candidate = events[i];
		// Events that belong to the client.
		if (candidate.m_nType & AE_TYPE_NAMED)
		{
			if (candidate.m_nType & AE_TYPE_CLIENT)
				continue;
		}
		else if (candidate.m_nEvent >= AE_CLIENT_FIRST)
			continue;

		const float cycle = candidate.m_flCycle;
		const bool inside = startCycle <= cycle && cycle < endCycle;
		const bool wrapped = looping && endCycle < startCycle && (cycle >= startCycle || cycle < endCycle);
		if (!inside && !wrapped)
			continue;
		event->m_nEvent = candidate.m_nEvent;
		event->m_pOptions = candidate.m_szOptions;
		event->m_flCycle = cycle;
		event->m_flEventTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
		event->m_nType = candidate.m_nType;
		event->m_pSource = nullptr;
		return i + 1;
	}
	return 0;
}

// ---------------------------------------------------------------------------
// Motion and transitions.

void GetSequenceLinearMotion(StudioModelHeader *model, int sequence, const float *poseParameters, Vector &motion)
{
	if (!HasModel(model))
	{
		Msg("Bad pstudiohdr in GetSequenceLinearMotion()!\n");
		return;
	}
	if (!model->HasVirtualModelReady())
		return;
	const int count = model->SequenceCount();
	if (sequence < 0 || sequence >= count)
	{
		motion.Init();
		if (count > 0 && s_nLinearMotionReports < MAX_LINEAR_MOTION_REPORTS)
		{
			++s_nLinearMotionReports;
			Msg("Bad sequence (%i out of %i max) in GetSequenceLinearMotion() for model '%s'!\n", sequence, count,
				model->Name());
		}
		return;
	}
	QAngle angles;
	SequenceMovement(model, sequence, 0.0f, 1.0f, poseParameters, motion, angles);
}

int TransitionSequence(StudioModelHeader *model, int currentSequence, int goalSequence, int &direction)
{
	if (!Ready(model) || !InModel(model, currentSequence) || !InModel(model, goalSequence))
		return goalSequence;
	const int goalEntry = model->EntryNode(goalSequence);
	int endNode = 0;
	if (model->EntryNode(currentSequence) != 0 && goalEntry != 0)
		endNode = direction < 1 ? model->EntryNode(currentSequence) : model->ExitNode(currentSequence);
	if (endNode == 0 || endNode == goalEntry)
	{
		direction = 1;
		return goalSequence;
	}
	const int nextNode = model->NodeTransition(endNode, goalEntry);
	if (nextNode == 0)
		return goalSequence;

	const int count = model->SequenceCount();
	for (int i = 0; i < count; i++)
	{
		const int entry = model->EntryNode(i);
		const int exit = model->ExitNode(i);
		if (entry == endNode && exit == nextNode)
		{
			direction = 1;
			return i;
		}
		if (model->SequenceDescAt(i).m_nNodeFlags != 0 && exit == endNode && entry == nextNode)
		{
			direction = -1;
			return i;
		}
	}
	DevMsg(2, "error in transition graph: %s to %s\n", model->NodeName(endNode), model->NodeName(goalEntry));
	return goalSequence;
}

void GetEyePosition(StudioModelHeader *model, Vector &eyePosition)
{
	if (!HasModel(model))
	{
		Warning("GetEyePosition() Can't get pstudiohdr ptr!\n");
		return;
	}
	eyePosition = model->EyePosition();
}

void AttachmentLocalTransform(StudioModelHeader *model, int attachment, Matrix3x4 &matrix)
{
	if (attachment < 0 || !HasModel(model))
		return;
	matrix = model->AttachmentAt(attachment).m_Local;
}

// ---------------------------------------------------------------------------
// Body groups and hit-box sets.

namespace
{
// The first of `count` things whose name (nameOf) equals the name ignoring
// case, or -1.
template <class NameOf>
int FirstNamed(const char *name, int count, NameOf nameOf)
{
	for (int i = 0; name && i < count; i++)
	{
		if (!V_CompareNoCaseCrt(nameOf(i), name))
			return i;
	}
	return -1;
}

const StudioBodyPart *BodyPart(StudioModelHeader *model, int group)
{
	return HasModel(model) && group >= 0 && group < model->BodyPartCount() ? model->BodyPartAt(group) : nullptr;
}
} // namespace

int BodyGroupCount(StudioModelHeader *model)
{
	return HasModel(model) ? model->BodyPartCount() : 0;
}

int BodyGroupModelCount(StudioModelHeader *model, int group)
{
	const StudioBodyPart *part = BodyPart(model, group);
	return part ? part->m_nModelCount : 0;
}

int BodyGroupValue(StudioModelHeader *model, int body, int group)
{
	const StudioBodyPart *part = BodyPart(model, group);
	if (!part || part->m_nModelCount <= 1 || part->m_nBase <= 0)
		return 0;
	return (body / part->m_nBase) % part->m_nModelCount;
}

void SetBodyGroupValue(StudioModelHeader *model, int &body, int group, int value)
{
	const StudioBodyPart *part = BodyPart(model, group);
	if (!part || value >= part->m_nModelCount)
		return;
	const int current = BodyGroupValue(model, body, group);
	// In 64 bits, kept to the low 32 (the packed value wraps rather than overflowing).
	const int64 packed = static_cast<int64>(body) + static_cast<int64>(part->m_nBase) * (static_cast<int64>(value) - current);
	body = static_cast<int>(static_cast<uint32>(packed));
}

const char *BodyGroupName(StudioModelHeader *model, int group)
{
	const StudioBodyPart *part = BodyPart(model, group);
	return part ? part->Name() : "";
}

int BodyGroupForName(StudioModelHeader *model, const char *name)
{
	return HasModel(model) ? FirstNamed(name, model->BodyPartCount(), [model](int i) { return model->BodyPartAt(i)->Name(); })
						   : -1;
}

int ModelHitboxSetCount(StudioModelHeader *model)
{
	return HasModel(model) ? model->HitboxSetCount() : 0;
}

const char *HitboxSetName(StudioModelHeader *model, int set)
{
	if (!HasModel(model) || set < 0 || set >= model->HitboxSetCount())
		return "";
	return model->HitboxSetAt(set)->Name();
}

int HitboxSetForName(StudioModelHeader *model, const char *name)
{
	return HasModel(model)
		? FirstNamed(name, model->HitboxSetCount(), [model](int i) { return model->HitboxSetAt(i)->Name(); })
		: -1;
}

// ---------------------------------------------------------------------------

CBasePlayer *CommandPlayer()
{
	return s_pCommandPlayer;
}

bool IsRunningPlayerCommand()
{
	return s_pCommandPlayer != nullptr;
}

void SetCommandPlayer(CBasePlayer *player)
{
	s_pCommandPlayer = player;
}
