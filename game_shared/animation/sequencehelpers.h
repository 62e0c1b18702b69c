// The questions about sequences every animated entity asks: which sequence
// plays an activity, what a sequence is called, how it moves, which of its
// events fall between two cycles, how to walk the node graph from one
// sequence to another, and how body groups and hit-box sets are named and
// numbered.
//
// Every helper takes the model first and tolerates a missing one. "Not
// ready" below means the model is missing (or has no header) or its virtual
// model cannot be had (StudioModelHeader::HasVirtualModelReady). The helpers
// keep two pieces of model data current, lazily: each sequence's activity
// number (resolved from its activity name through the activity registry)
// and the numbers of named events (through the animation-event registry),
// stamped with the registries' list versions.
#pragma once

#include "engine/studio.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class CBasePlayer;
class StudioModelHeader;
struct AnimEvent;

// The sequence's flags; 0 when not ready or for a sequence outside the model's.
int SequenceFlags(StudioModelHeader *model, int sequence);
// Copies the sequence's box; false when not ready.
bool SequenceBoundingBox(StudioModelHeader *model, int sequence, Vector &mins, Vector &maxs);
// The label; "Unknown" without a model, and with the message
// "Bad sequence in GetSequenceName() for model '%s'!\n" for a sequence
// outside the model's.
const char *GetSequenceName(StudioModelHeader *model, int sequence);
// The activity name, by the same rules (message
// "Bad sequence in GetSequenceActivityName() for model '%s'!\n").
const char *GetSequenceActivityName(StudioModelHeader *model, int sequence);
// The activity number (resolved first when not yet) and, when asked, the
// weight; 0 and weight 0 when not ready.
int SequenceActivity(StudioModelHeader *model, int sequence, int *weight = nullptr);
// An entity's activity of one of its model's sequences: SequenceActivity,
// but -1 for sequence -1 or no model.
int ActivityOfSequence(StudioModelHeader *model, int sequence);
// An entity's label and activity name of one of its model's sequences:
// "Not Found!" for sequence -1, "No model!" without a model, else
// GetSequenceName and GetSequenceActivityName.
const char *SequenceNameOf(StudioModelHeader *model, int sequence);
const char *SequenceActivityNameOf(StudioModelHeader *model, int sequence);
// The stored activity of the first sequence whose activity name equals the
// name (case ignored); -1 when none, 0 without a model.
int ActivityForName(StudioModelHeader *model, const char *name);
// The first sequence with the label (case ignored), else a weighted choice
// among the sequences of the activity of that name; -1 when neither, 0 when
// not ready.
int SequenceForName(StudioModelHeader *model, const char *label);
// SequenceForName's two halves: the first sequence with the label (case
// ignored), -1 when none; and the weighted choice among the sequences of the
// activity of that name, -1 when no sequence has that activity name. Both 0
// when not ready. Only the first is a function of the model alone (the
// choice draws a random number each time).
int SequenceWithLabel(StudioModelHeader *model, const char *label);
int WeightedSequenceOfActivityName(StudioModelHeader *model, const char *name);
// Whether a model answers sequence questions: it has a header and its
// virtual model is ready.
bool IsSequenceModelReady(StudioModelHeader *model);
// A sequence of the activity chosen at random by weight, keeping the current
// sequence when it plays the activity with a negative weight; 0 when not
// ready, -1 when no sequence plays the activity.
int SelectWeightedSequence(StudioModelHeader *model, int activity, int currentSequence);
// The sequences of one activity of a model with their weights, in sequence
// order: what SelectWeightedSequence walks for that activity, kept by a
// caller that asks about the same few activities of a model again and again.
// The list names the model data it was made of and the activity numbers'
// state then; it holds up to kMaxSequences (an activity played by more is
// not listed).
struct ActivitySequences
{
	static constexpr int kMaxSequences = 8;
	int m_nActivity = -1;
	// -1: more sequences play the activity than the list holds.
	int m_nCount = -1;
	const void *m_pHeader = nullptr;
	const void *m_pVirtualModel = nullptr;
	int32 m_nListVersion = -1;
	int32 m_nUndoneResolutions = -1;
	int m_nSequences[kMaxSequences] = {};
	int32 m_nWeights[kMaxSequences] = {};
};
// SelectWeightedSequence, with the same draws and answer, walking the list
// when it is current for the model and the activity, else making it first
// (or, when the activity has too many sequences, walking the model).
int SelectWeightedSequenceListed(StudioModelHeader *model, int activity, int currentSequence, ActivitySequences &list);
// The first sequence of the activity with the largest weight; -1 when none
// has a weight, 0 without a model.
int HeaviestSequenceOfActivity(StudioModelHeader *model, int activity);

// Resolution of activities and events.
void IndexSequenceActivity(StudioModelHeader *model, int sequence);
void IndexModelActivities(StudioModelHeader *model);
void EnsureActivitiesIndexed(StudioModelHeader *model);
// Resolves the named events of one sequence record; 0 for no record.
int IndexSequenceEvents(StudioSequenceDesc *sequenceDesc);
// The event records of a sequence, indexed first when not yet.
StudioEvent *SequenceEvents(StudioSequenceDesc *sequenceDesc);
void IndexAllSequenceEvents(StudioModelHeader *model);
bool SequenceHasEvent(StudioModelHeader *model, int sequence, int event);
// Fills `event` with the first event of the sequence from index `startIndex`
// on whose cycle lies in [startCycle, endCycle) (for a looping sequence whose
// interval wraps, at or after the start or before the end), skipping the
// events that belong to the client; returns its index plus 1, or 0 when
// there is none.
int NextSequenceEvent(StudioModelHeader *model, int sequence, AnimEvent *event, float startCycle, float endCycle,
	int startIndex);

// The translation of a sequence over one whole cycle at the pose parameters.
void GetSequenceLinearMotion(StudioModelHeader *model, int sequence, const float *poseParameters, Vector &motion);
// The sequence to play next on the way from the current sequence towards the
// goal through the model's node graph; direction in: how the current one
// plays (1 forwards, below 1 backwards); out: 1 or -1 for the returned one.
int TransitionSequence(StudioModelHeader *model, int currentSequence, int goalSequence, int &direction);

void GetEyePosition(StudioModelHeader *model, Vector &eyePosition);
// The attachment's local 3x4 matrix; nothing for a negative attachment.
void AttachmentLocalTransform(StudioModelHeader *model, int attachment, Matrix3x4 &matrix);

// Body groups: a packed body value holds one sub-model choice per body part,
// body part g weighing its base.
int BodyGroupCount(StudioModelHeader *model);
int BodyGroupModelCount(StudioModelHeader *model, int group);
int BodyGroupValue(StudioModelHeader *model, int body, int group);
void SetBodyGroupValue(StudioModelHeader *model, int &body, int group, int value);
const char *BodyGroupName(StudioModelHeader *model, int group);
int BodyGroupForName(StudioModelHeader *model, const char *name);
int ModelHitboxSetCount(StudioModelHeader *model);
const char *HitboxSetName(StudioModelHeader *model, int set);
int HitboxSetForName(StudioModelHeader *model, const char *name);

// The player whose user command is being run (the movement step sets it for
// the duration of each command and clears it after), and whether there is one.
CBasePlayer *CommandPlayer();
bool IsRunningPlayerCommand();
void SetCommandPlayer(CBasePlayer *player);
