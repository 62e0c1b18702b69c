/*
 * Plays extra sequences, held in m_AnimOverlay, on top of an entity's main sequence. Starting a
 * gesture claims a free layer through AllocateLayer and sets it up in StartLayerSequence;
 * AdvanceFrame then moves its cycle, fades it out and finally clears it, FireSequenceEvents sends
 * its animation events, and BuildSkeleton adds its pose to that of the main sequence. Cleared
 * layers stay in the vector for reuse, so an index names a slot and not a particular gesture.
 * Active layers hold orders arranged by priority, which starting, clearing and reprioritising a
 * layer must keep in step. The networked layer fields are changed through store methods that mark
 * the owner as changed.
 */
#include "server/animation/baseanimatingoverlay.h"

#include <cmath>

#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/animation/activitydataops.h"
#include "server/animation/npcactivitynames.h"
#include "server/animation/animationutils.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/serverclass.h"
#include "tier0/dbg.h"

namespace
{
float Clamp(float value, float low, float high)
{
	return ClampAnimationValue(value, low, high);
}
} // namespace

// ---------------------------------------------------------------------------
// CAnimationLayer.

BEGIN_SIMPLE_DATADESC(CAnimationLayer)
	DEFINE_FIELD(m_fFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_bSequenceFinished, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLooping, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nSequence, FIELD_INTEGER),
	DEFINE_FIELD(m_flCycle, FIELD_FLOAT),
	DEFINE_FIELD(m_flPrevCycle, FIELD_FLOAT),
	DEFINE_FIELD(m_flPlaybackRate, FIELD_FLOAT),
	DEFINE_FIELD(m_flWeight, FIELD_FLOAT),
	DEFINE_FIELD(m_flBlendIn, FIELD_FLOAT),
	DEFINE_FIELD(m_flBlendOut, FIELD_FLOAT),
	DEFINE_FIELD(m_flKillRate, FIELD_FLOAT),
	DEFINE_FIELD(m_flKillDelay, FIELD_FLOAT),
	DEFINE_CUSTOM_FIELD(m_nActivity, GetActivityDataOps()),
	DEFINE_FIELD(m_nPriority, FIELD_INTEGER),
	DEFINE_FIELD(m_nOrder, FIELD_INTEGER),
	DEFINE_FIELD(m_flLastEventCheck, FIELD_FLOAT),
	DEFINE_FIELD(m_flLastAccess, FIELD_TIME),
	DEFINE_FIELD(m_flLayerAnimtime, FIELD_FLOAT),
	DEFINE_FIELD(m_flLayerFadeOuttime, FIELD_FLOAT),
END_DATADESC()

CAnimationLayer::CAnimationLayer()
	: m_fFlags(0), m_bSequenceFinished(false), m_bLooping(false), m_nSequence(0), m_flCycle(0.0f),
	  m_flPrevCycle(0.0f), m_flWeight(0.0f), m_flPlaybackRate(1.0f), m_flBlendIn(0.0f), m_flBlendOut(0.0f),
	  m_flKillRate(100.0f), m_flKillDelay(0.0f), m_flLayerAnimtime(0.0f), m_flLayerFadeOuttime(0.0f),
	  m_nActivity(-1), m_nPriority(0), m_nOrder(MAX_OVERLAYS), m_flLastEventCheck(0.0f), m_flLastAccess(0.0f),
	  m_pOwnerEntity(nullptr)
{
	// Stamps the access time and shares its defaults with later resets. There is no owner yet, so
	// no entity is marked as changed.
	Reset(nullptr);
}

// Returns the layer to its unused state. Looping, the blend fractions and the last event check are
// not touched here; StartLayerSequence sets those before the layer plays.
void CAnimationLayer::Reset(CBaseAnimatingOverlay *owner)
{
	// The owner must be set before the store calls, since they mark it as changed.
	m_pOwnerEntity = owner;
	m_fFlags = 0;
	StoreWeight(0.0f);
	StoreCycle(0.0f);
	StorePrevCycle(0.0f);
	m_bSequenceFinished = false;
	m_nActivity = -1;
	StoreSequence(0);
	m_nPriority = 0;
	// MAX_OVERLAYS means the layer has no place in the order. AllocateLayer relies on this to
	// leave such layers alone when it shifts orders.
	StoreOrder(MAX_OVERLAYS);
	m_flKillDelay = 0.0f;
	m_flKillRate = 100.0f;
	m_flPlaybackRate = 1.0f;
	m_flLayerAnimtime = 0.0f;
	m_flLayerFadeOuttime = 0.0f;
	m_flLastAccess = AnimationNow();
}

namespace
{
// Shared by the setters of the five networked layer fields. Writing one of them directly would
// leave the owner's edict unmarked, so the new value might not be sent. Equal values return early
// to avoid needless updates.
template <class T>
void StoreLayerField(CAnimationLayer &layer, T &field, T value)
{
	if (field == value)
		return;
	if (layer.m_pOwnerEntity)
		layer.m_pOwnerEntity->MarkEdictChanged();
	field = value;
}
} // namespace

void CAnimationLayer::StoreSequence(int sequence)
{
	StoreLayerField(*this, m_nSequence, static_cast<int32>(sequence));
}

void CAnimationLayer::StoreCycle(float cycle)
{
	StoreLayerField(*this, m_flCycle, cycle);
}

void CAnimationLayer::StorePrevCycle(float cycle)
{
	StoreLayerField(*this, m_flPrevCycle, cycle);
}

void CAnimationLayer::StoreWeight(float weight)
{
	StoreLayerField(*this, m_flWeight, weight);
}

void CAnimationLayer::StoreOrder(int order)
{
	StoreLayerField(*this, m_nOrder, static_cast<int32>(order));
}

// Stale means active, not already set to end by itself, and untouched for more than 0.2 seconds.
// Touch restarts that time.
bool CAnimationLayer::IsStale(float now) const
{
	if (!IsActive() || (m_fFlags & (ANIM_LAYER_AUTOKILL | ANIM_LAYER_KILLME)))
		return false;
	return m_flLastAccess > 0.0f && now - m_flLastAccess > 0.2f;
}

void CAnimationLayer::Touch()
{
	m_flLastAccess = AnimationNow();
}

void CAnimationLayer::AdvanceCycle(float interval, CBaseAnimatingOverlay *owner)
{
	const float rate = owner->SequenceCycleRate(m_nSequence);
	// The previous cycle is saved before the step, so the pair describes the movement of this
	// frame.
	StorePrevCycle(m_flCycle);
	float cycle = m_flCycle + interval * rate * m_flPlaybackRate;
	if (cycle < 0.0f)
	{
		cycle = m_bLooping ? cycle - std::trunc(cycle) : 0.0f;
	}
	else if (cycle >= 1.0f)
	{
		// Set for looping layers as well: a loop that wraps counts as finished, so with the
		// autokill flag it ends after one pass. The flag is not cleared here again. A looping
		// cycle of 1.25 continues at 0.25, while a layer that does not loop stays at 1.
		m_bSequenceFinished = true;
		cycle = m_bLooping ? cycle - std::trunc(cycle) : 1.0f;
	}
	StoreCycle(cycle);
	// With neither blend set, the weight is left to SetLayerWeight and the fade in AdvanceFrame.
	// Otherwise it is recomputed from the cycle.
	if (m_flBlendIn == 0.0f && m_flBlendOut == 0.0f)
		return;
	float w = 1.0f;
	// The fractions are parts of the cycle, not seconds. With a blend-in of 0.2, cycle 0.1 gives
	// 0.5 before the spline; with a blend-out of 0.25, cycle 0.9 gives 0.4. Where the two ranges
	// overlap, the blend-out wins.
	if (m_flBlendIn != 0.0f && cycle < m_flBlendIn)
		w = cycle / m_flBlendIn;
	if (m_flBlendOut != 0.0f && cycle > 1.0f - m_flBlendOut)
		w = (1.0f - cycle) / m_flBlendOut;
	// Sequence 0 gets no weight while a blend is set.
	StoreWeight(m_nSequence == 0 ? 0.0f : SimpleSpline(w));
}

// Sends the events passed since the last check to the handler, or to the owner if there is none.
// m_flLastEventCheck carries the position from one call to the next.
void CAnimationLayer::DispatchEvents(CBaseAnimating *handler, CBaseAnimatingOverlay *owner)
{
	StudioModelHeader *model = owner->StudioHeader();
	if (!model || !model->HasVirtualModelReady() || m_nSequence < 0 || m_nSequence >= model->SequenceCount())
		return;
	const StudioSequenceDesc &desc = model->SequenceDescAt(m_nSequence);
	if (desc.m_nEventCount == 0)
		return;
	const float rate = owner->SequenceCycleRate(m_nSequence) * m_flPlaybackRate;
	const float start = m_flLastEventCheck;
	float end = m_flCycle;
	// A sequence that does not loop counts as finished once its fade-out begins: a fade of 0.2
	// seconds at 0.5 cycles per second starts at 0.9. The end is then moved to 1, so that events
	// within the fade are still sent.
	if (!m_bLooping && (end >= 1.0f - desc.m_flFadeOutTime * rate || end < 0.0f))
	{
		m_bSequenceFinished = true;
		end = 1.0f;
	}
	// Stored before the handlers run, so the range is already marked as covered while they
	// execute.
	m_flLastEventCheck = end;

	AnimEvent event;
	int index = 0;
	// NextSequenceEvent returns where to resume, and 0 ends the search.
	while ((index = NextSequenceEvent(model, m_nSequence, &event, start, end, index)) != 0)
	{
		event.m_pSource = owner;
		if (rate > 0.0f)
		{
			// An event cycle above the present one belongs to the pass before the wrap. With the
			// layer at 0.1, an event at 0.9 becomes -0.1; at 0.5 cycles per second that is 0.4
			// seconds earlier. A rate of zero or less leaves the event time unset here, which also
			// avoids the division.
			float eventCycle = event.m_flCycle;
			if (eventCycle > m_flCycle)
				eventCycle -= 1.0f;
			event.m_flEventTime = owner->m_flAnimTime + (eventCycle - m_flCycle) / rate + owner->AnimTimeInterval();
		}
		(handler ? handler : owner)->OnAnimEvent(&event);
	}
}

// ---------------------------------------------------------------------------
// Network tables and description.

namespace
{
// Grows the layer vector to a received count, new layers reset.
void EnsureLayerCapacity(void *structBase, int vectorOffset, int count)
{
	CUtlVector<CAnimationLayer> *layers =
		reinterpret_cast<CUtlVector<CAnimationLayer> *>(static_cast<char *>(structBase) + vectorOffset);
	// Only grows the vector; a smaller received count leaves the extra layers in place.
	if (layers->Count() < count)
		layers->SetCount(count);
}

CUtlVectorDataOps<CAnimationLayer> g_AnimationLayerVectorOps;
} // namespace

#define LAYER_OFFSET(field) static_cast<int>(offsetof(CAnimationLayer, field))

// The bit counts limit what can be sent: 11 unsigned bits hold sequences up to 2047, and 4 bits
// hold orders up to 15. Changing MAX_OVERLAYS or the range of a field means checking these widths
// too.
BEGIN_SEND_TABLE(DT_Animationlayer)
	MakeSendPropInteger("m_nSequence", LAYER_OFFSET(m_nSequence), 4, 11, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flCycle", LAYER_OFFSET(m_flCycle), 4, 15, SPROP_ROUNDDOWN, 0.0f, 1.0f),
	MakeSendPropFloat("m_flPrevCycle", LAYER_OFFSET(m_flPrevCycle), 4, 15, SPROP_ROUNDDOWN, 0.0f, 1.0f),
	MakeSendPropFloat("m_flWeight", LAYER_OFFSET(m_flWeight), 4, 8, 0, 0.0f, 1.0f),
	MakeSendPropInteger("m_nOrder", LAYER_OFFSET(m_nOrder), 4, 4, SPROP_UNSIGNED),
END_SEND_TABLE(DT_Animationlayer)

BEGIN_SEND_TABLE(DT_OverlayVars)
	MakeSendPropGrowableVector("m_AnimOverlay", static_cast<int>(offsetof(CBaseAnimatingOverlay, m_AnimOverlay)),
		sizeof(CAnimationLayer), EnsureLayerCapacity, MAX_OVERLAYS,
		MakeSendPropTable("m_AnimOverlay", 0, (DT_Animationlayer_BuildSendTable(), &DT_Animationlayer))),
END_SEND_TABLE(DT_OverlayVars)

BEGIN_SEND_TABLE(DT_BaseAnimatingOverlay)
	MakeSendPropTable("baseclass", 0, (DT_BaseAnimating_BuildSendTable(), &DT_BaseAnimating)),
	MakeSendPropTable("overlay_vars", 0, (DT_OverlayVars_BuildSendTable(), &DT_OverlayVars)),
END_SEND_TABLE(DT_BaseAnimatingOverlay)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseAnimatingOverlay, DT_BaseAnimatingOverlay)

CServerClassRecord *CBaseAnimatingOverlay::GetNetworkClass()
{
	return &g_CBaseAnimatingOverlay_ServerClass;
}

BEGIN_DATADESC(CBaseAnimatingOverlay)
	DEFINE_CUSTOM_FIELD(m_AnimOverlay, &g_AnimationLayerVectorOps),
END_DATADESC()

// ---------------------------------------------------------------------------
// Starting layers.

int CBaseAnimatingOverlay::AllocateLayer(int priority)
{
	// Finds a slot and a place in the order. The new layer goes just above the active layers of
	// equal or lower priority, so among equals the newest comes last.
	int maxOrder = 0;
	int free = -1;
	int spares = 0;
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer &layer = m_AnimOverlay[i];
		if (layer.IsActive())
		{
			if (layer.m_nPriority <= priority && layer.m_nOrder + 1 > maxOrder)
				maxOrder = layer.m_nOrder + 1;
		}
		else if (!layer.IsJustCleared())
		{
			if (free == -1)
				free = i;
			else
				++spares;
		}
	}
	if (free == -1)
	{
		free = m_AnimOverlay.AddToTail();
		m_AnimOverlay[free].Reset(this);
	}
	// Keeps one more unused layer ready beyond the one being handed out. Adding to the vector can
	// move its storage, so pointers and references to layers must not be held across this call.
	if (spares == 0)
	{
		const int spare = m_AnimOverlay.AddToTail();
		m_AnimOverlay[spare].Reset(this);
	}
	// Makes room at maxOrder. With orders 0 and 1 held by priorities 0 and 1, a new layer of
	// priority 0 takes order 1 and the old 1 becomes 2. Layers at MAX_OVERLAYS have no place and
	// are not shifted.
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer &layer = m_AnimOverlay[i];
		if (layer.m_nOrder >= maxOrder && layer.m_nOrder < MAX_OVERLAYS)
			layer.StoreOrder(layer.m_nOrder + 1);
	}
	// Taken only now, after the vector has stopped growing.
	CAnimationLayer &chosen = m_AnimOverlay[free];
	chosen.m_pOwnerEntity = this;
	// Plain assignment, so flags from an earlier use, such as autokill, are gone.
	chosen.m_fFlags = ANIM_LAYER_ACTIVE;
	chosen.StoreOrder(maxOrder);
	chosen.m_nPriority = priority;
	chosen.Touch();
	return free;
}

// Starts a sequence at full weight and normal speed. It also sets the fields that Reset leaves
// alone, because the slot may have played another sequence before.
int CBaseAnimatingOverlay::StartLayerSequence(int sequence, int priority)
{
	const int index = AllocateLayer(priority);
	if (index < 0)
		return index;
	CAnimationLayer &layer = m_AnimOverlay[index];
	layer.StoreCycle(0.0f);
	layer.StorePrevCycle(0.0f);
	layer.m_flPlaybackRate = 1.0f;
	layer.m_nActivity = -1;
	layer.StoreSequence(sequence);
	layer.StoreWeight(1.0f);
	layer.m_flBlendIn = 0.0f;
	layer.m_flBlendOut = 0.0f;
	layer.m_bSequenceFinished = false;
	layer.m_flLastEventCheck = 0.0f;
	// Looping follows the sequence's own flag; SetLayerLooping can change it afterwards.
	layer.m_bLooping = (SequenceFlags(StudioHeader(), sequence) & STUDIO_LOOPING) != 0;
	if (LayerDebugOn())
		DevMsg("%5.3f : adding %d (%d): %s : %5.3f (%.3f)\n", AnimationNow(), index, layer.m_nOrder, SequenceName(sequence),
			layer.m_flCycle, layer.m_flWeight);
	return index;
}

int CBaseAnimatingOverlay::AddGestureSequence(int sequence, bool autoRemove)
{
	const int index = StartLayerSequence(sequence, 0);
	if (index >= 0)
		SetLayerAutoRemove(index, autoRemove);
	return index;
}

// Fits the sequence into the given time by its playback rate: two seconds squeezed into 0.5 gives
// a rate of 4. A duration of zero or less keeps the normal speed.
int CBaseAnimatingOverlay::AddGestureSequenceTimed(int sequence, float duration, bool autoRemove)
{
	const int index = AddGestureSequence(sequence, autoRemove);
	if (index >= 0 && duration > 0.0f)
		m_AnimOverlay[index].m_flPlaybackRate = SequenceDuration(sequence) / duration;
	return index;
}

// An activity already playing is not started twice: its layer is returned as it is, neither
// rewound nor given the new autoRemove.
int CBaseAnimatingOverlay::AddGesture(int activity, bool autoRemove)
{
	const int existing = FindLayerOfActivity(activity);
	if (existing != -1)
		return existing;
	const int sequence = SelectWeightedSequence(activity);
	// Sequence 0 is treated like a missing one, so an activity that selects it is reported and
	// gives -1.
	if (sequence > 0)
	{
		const int index = AddGestureSequence(sequence, autoRemove);
		// Recorded afterwards because StartLayerSequence sets the activity to -1. Without it
		// FindLayerOfActivity could not find the gesture.
		if (index >= 0)
			m_AnimOverlay[index].m_nActivity = activity;
		return index;
	}
	const char *name = ActivityNameForIndex(activity);
	DevMsg("CBaseAnimatingOverlay::AddGesture:  model %s missing activity %s\n", GetModelPath() ? GetModelPath() : "",
		name ? name : "");
	return -1;
}

int CBaseAnimatingOverlay::AddGestureTimed(int activity, float duration, bool autoRemove)
{
	// If the activity is already playing, its running layer gets the new speed. An index of -1 is
	// harmless, since SetLayerDuration ignores layers that are not active.
	const int index = AddGesture(activity, autoRemove);
	SetLayerDuration(index, duration);
	return index;
}

void CBaseAnimatingOverlay::RestartGesture(int activity, bool addWhenMissing, bool autoRemove)
{
	const int index = FindLayerOfActivity(activity);
	if (index != -1)
	{
		// Only the position goes back to the start; weight, speed and flags stay as they were.
		m_AnimOverlay[index].StoreCycle(0.0f);
		m_AnimOverlay[index].StorePrevCycle(0.0f);
		return;
	}
	if (addWhenMissing)
		AddGesture(activity, autoRemove);
}

// Sets the number of slots, active or not. Shrinking cuts layers off the end without closing gaps
// in the order of those that remain.
void CBaseAnimatingOverlay::SetLayerCount(int count)
{
	if (count < 0)
		count = 0;
	while (m_AnimOverlay.Count() < count)
		m_AnimOverlay[m_AnimOverlay.AddToTail()].Reset(this);
	if (m_AnimOverlay.Count() > count)
		m_AnimOverlay.RemoveMultiple(count, m_AnimOverlay.Count() - count);
}

// ---------------------------------------------------------------------------
// Finding and removing.

CAnimationLayer *CBaseAnimatingOverlay::ActiveLayer(int index)
{
	// The common guard for the setters and getters by index: a bad index and an unused slot both
	// give null, which setters ignore and getters answer with a default.
	if (index < 0 || index >= m_AnimOverlay.Count() || !m_AnimOverlay[index].IsActive())
		return nullptr;
	return &m_AnimOverlay[index];
}

int CBaseAnimatingOverlay::FindLayerOfActivity(int activity)
{
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer &layer = m_AnimOverlay[i];
		// Layers being removed are skipped, so asking for a gesture again during its fade-out
		// starts a new one. An activity of -1 matches nothing.
		if (layer.IsActive() && !layer.IsKillMe() && layer.m_nActivity != -1 && layer.m_nActivity == activity)
			return i;
	}
	return -1;
}

void CBaseAnimatingOverlay::RemoveLayerOverTime(int index, float duration, float delay)
{
	CAnimationLayer *layer = ActiveLayer(index);
	if (!layer)
		return;
	// The rate is weight lost per second: 0.5 over 0.25 seconds gives 2. Without a duration, 100
	// per second takes away a full weight in a hundredth of a second. AdvanceFrame does the actual
	// fading.
	layer->m_flKillRate = duration > 0.0f ? layer->m_flWeight / duration : 100.0f;
	layer->m_flKillDelay = delay;
	layer->KillMe();
}

void CBaseAnimatingOverlay::RemoveActivityLayer(int activity)
{
	const int index = FindLayerOfActivity(activity);
	if (index != -1)
		RemoveLayerOverTime(index, 0.2f, 0.0f);
}

void CBaseAnimatingOverlay::RemoveAllLayersOverTime()
{
	for (CAnimationLayer &layer : m_AnimOverlay)
	{
		if (!layer.IsActive())
			continue;
		// Five times the weight per second brings any starting weight to zero in 0.2 seconds, the
		// same time RemoveActivityLayer uses.
		layer.m_flKillRate = layer.m_flWeight * 5.0f;
		layer.m_flKillDelay = 0.0f;
		layer.KillMe();
	}
}

// Closes the gap in the order before resetting the slot: clearing order 1 among 0, 1 and 2 leaves
// 0 and 1. The slot stays in the vector, so the indices of other layers do not change.
void CBaseAnimatingOverlay::ClearLayerNow(int index)
{
	if (index < 0 || index >= m_AnimOverlay.Count())
		return;
	// Copied before the loop, and needed from before the reset, which sets the order to
	// MAX_OVERLAYS.
	const int order = m_AnimOverlay[index].m_nOrder;
	for (CAnimationLayer &layer : m_AnimOverlay)
	{
		if (layer.IsActive() && layer.m_nOrder > order)
			layer.StoreOrder(layer.m_nOrder - 1);
	}
	m_AnimOverlay[index].Reset(this);
}

// ---------------------------------------------------------------------------
// Changing layers.

void CBaseAnimatingOverlay::SetLayerPriority(int index, int priority)
{
	CAnimationLayer *layer = ActiveLayer(index);
	if (!layer || layer->m_nPriority == priority)
		return;
	// Moves a layer in three steps: take it out of the order, find its new place, make room there.
	// With priorities 0, 1, 2 at orders 0, 1, 2, raising the first to 1 gives the others 0 and 1;
	// the new place is 1, and the last goes back to 2.
	for (CAnimationLayer &other : m_AnimOverlay)
	{
		if (other.IsActive() && other.m_nOrder > layer->m_nOrder)
			other.StoreOrder(other.m_nOrder - 1);
	}
	int order = 0;
	// The layer itself is left out, since it still holds its old order and priority.
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer &other = m_AnimOverlay[i];
		if (i != index && other.IsActive() && other.m_nPriority <= priority && other.m_nOrder + 1 > order)
			order = other.m_nOrder + 1;
	}
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer &other = m_AnimOverlay[i];
		if (i != index && other.IsActive() && other.m_nOrder >= order)
			other.StoreOrder(other.m_nOrder + 1);
	}
	layer->StoreOrder(order);
	layer->m_nPriority = priority;
	layer->Touch();
}

void CBaseAnimatingOverlay::SetLayerCycle(int index, float cycle, float previousCycle)
{
	CAnimationLayer *layer = ActiveLayer(index);
	if (!layer)
		return;
	// Looping layers keep values outside 0 to 1; the others are held within it.
	if (!layer->m_bLooping)
	{
		cycle = Clamp(cycle, 0.0f, 1.0f);
		previousCycle = Clamp(previousCycle, 0.0f, 1.0f);
	}
	layer->StoreCycle(cycle);
	layer->StorePrevCycle(previousCycle);
	// Moves the event check as well, so the next dispatch starts from previousCycle.
	// SetLayerCurrentCycle leaves it alone, along with the previous cycle.
	layer->m_flLastEventCheck = previousCycle;
	layer->Touch();
}

void CBaseAnimatingOverlay::SetLayerCurrentCycle(int index, float cycle)
{
	CAnimationLayer *layer = ActiveLayer(index);
	if (!layer)
		return;
	if (!layer->m_bLooping)
		cycle = Clamp(cycle, 0.0f, 1.0f);
	layer->StoreCycle(cycle);
	layer->Touch();
}

void CBaseAnimatingOverlay::SetLayerWeight(int index, float weight)
{
	CAnimationLayer *layer = ActiveLayer(index);
	if (!layer)
		return;
	layer->StoreWeight(Clamp(weight, 0.0f, 1.0f));
	layer->Touch();
}

void CBaseAnimatingOverlay::SetLayerPlaybackRate(int index, float rate)
{
	// The rate, blend and flag setters do not renew the access time that IsStale looks at, unlike
	// those for cycle, weight and priority.
	if (CAnimationLayer *layer = ActiveLayer(index))
		layer->m_flPlaybackRate = rate;
}

void CBaseAnimatingOverlay::SetLayerBlendIn(int index, float fraction)
{
	if (CAnimationLayer *layer = ActiveLayer(index))
		layer->m_flBlendIn = fraction;
}

void CBaseAnimatingOverlay::SetLayerBlendOut(int index, float fraction)
{
	if (CAnimationLayer *layer = ActiveLayer(index))
		layer->m_flBlendOut = fraction;
}

void CBaseAnimatingOverlay::SetLayerAutoRemove(int index, bool on)
{
	if (CAnimationLayer *layer = ActiveLayer(index))
		layer->m_fFlags = on ? (layer->m_fFlags | ANIM_LAYER_AUTOKILL) : (layer->m_fFlags & ~ANIM_LAYER_AUTOKILL);
}

void CBaseAnimatingOverlay::SetLayerLooping(int index, bool on)
{
	if (CAnimationLayer *layer = ActiveLayer(index))
		layer->m_bLooping = on;
}

void CBaseAnimatingOverlay::SetLayerNoRestore(int index, bool on)
{
	if (CAnimationLayer *layer = ActiveLayer(index))
		layer->m_fFlags = on ? (layer->m_fFlags | ANIM_LAYER_DONTRESTORE) : (layer->m_fFlags & ~ANIM_LAYER_DONTRESTORE);
}

void CBaseAnimatingOverlay::SetLayerDuration(int index, float duration)
{
	CAnimationLayer *layer = ActiveLayer(index);
	// Changes the speed so that the whole sequence takes the given time, whatever part of it has
	// already played.
	if (layer && duration > 0.0f)
		layer->m_flPlaybackRate = SequenceDuration(layer->m_nSequence) / duration;
}

// ---------------------------------------------------------------------------
// Reading layers.

float CBaseAnimatingOverlay::LayerCycle(int index)
{
	const CAnimationLayer *layer = ActiveLayer(index);
	return layer ? layer->m_flCycle : 0.0f;
}

float CBaseAnimatingOverlay::LayerWeight(int index)
{
	const CAnimationLayer *layer = ActiveLayer(index);
	return layer ? layer->m_flWeight : 0.0f;
}

int CBaseAnimatingOverlay::LayerSequence(int index)
{
	const CAnimationLayer *layer = ActiveLayer(index);
	return layer ? layer->m_nSequence : -1;
}

int CBaseAnimatingOverlay::LayerActivity(int index)
{
	const CAnimationLayer *layer = ActiveLayer(index);
	return layer ? layer->m_nActivity : -1;
}

// Time left, not total length: two seconds at cycle 0.25 and rate 1.5 leave 1 second. At rate 0
// the full length is returned to avoid dividing by zero.
float CBaseAnimatingOverlay::LayerDuration(int index)
{
	const CAnimationLayer *layer = ActiveLayer(index);
	if (!layer)
		return 0.0f;
	const float duration = SequenceDuration(layer->m_nSequence);
	if (layer->m_flPlaybackRate == 0.0f)
		return duration;
	return duration * (1.0f - layer->m_flCycle) / layer->m_flPlaybackRate;
}

bool CBaseAnimatingOverlay::IsActiveLayerIndex(int index)
{
	return ActiveLayer(index) != nullptr;
}

bool CBaseAnimatingOverlay::HasActiveLayer()
{
	for (const CAnimationLayer &layer : m_AnimOverlay)
	{
		if (layer.IsActive())
			return true;
	}
	return false;
}

// Forces a bad index to the nearest slot and may return an unused layer; null comes back only when
// there are no layers.
CAnimationLayer *CBaseAnimatingOverlay::LayerAtClamped(int index)
{
	if (m_AnimOverlay.Count() == 0)
		return nullptr;
	if (index < 0)
		index = 0;
	if (index >= m_AnimOverlay.Count())
		index = m_AnimOverlay.Count() - 1;
	return &m_AnimOverlay[index];
}

// ---------------------------------------------------------------------------
// Frame advance, events, skeleton, restore.

void CBaseAnimatingOverlay::AdvanceFrame()
{
	// Read before the base class advances, so the layers use the interval as it stood at the start
	// of this call.
	const float interval = AnimTimeInterval();
	BaseClass::AdvanceFrame();
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer &layer = m_AnimOverlay[i];
		if (layer.IsActive())
		{
			if (layer.IsKillMe())
			{
				// Ending goes in stages: wait out the delay, fade, then clear. With weight 1, kill
				// rate 5 and 0.1 seconds a frame, the weight is 0.5, then 0, and the third frame
				// clears the slot. Until then the layer keeps advancing.
				if (layer.m_flKillDelay > 0.0f)
				{
					layer.m_flKillDelay = Clamp(layer.m_flKillDelay - interval, 0.0f, 1.0f);
				}
				else if (layer.m_flWeight != 0.0f)
				{
					layer.StoreWeight(Clamp(layer.m_flWeight - layer.m_flKillRate * interval, 0.0f, 1.0f));
				}
				else
				{
					if (LayerDebugOn())
						DevMsg("removing %d (%d): %s : %5.3f (%.3f)\n", i, layer.m_nOrder,
							SequenceName(layer.m_nSequence), layer.m_flCycle, layer.m_flWeight);
					ClearLayerNow(i);
					// Must follow ClearLayerNow, whose reset wipes the flags. The mark keeps
					// AllocateLayer from reusing the slot until a later frame advance removes it.
					layer.MarkJustCleared();
					continue;
				}
			}
			layer.AdvanceCycle(interval, this);
			// A finished autokill layer drops to zero weight at once and, with no delay pending,
			// is cleared on the next advance.
			if (layer.m_bSequenceFinished && layer.IsAutokill())
			{
				layer.StoreWeight(0.0f);
				layer.KillMe();
			}
		}
		else if (layer.IsJustCleared())
		{
			layer.ClearJustCleared();
		}
		else if (layer.m_flWeight > 0.0f)
		{
			// An inactive layer that still has weight is reset, then held back from reuse for a
			// frame like one that has been cleared.
			layer.Reset(this);
			layer.MarkJustCleared();
		}
	}
	if (LayerDebugOn())
	{
		for (int i = 0; i < m_AnimOverlay.Count(); ++i)
		{
			const CAnimationLayer &layer = m_AnimOverlay[i];
			if (layer.IsActive())
				DevMsg(" %d (%d): %s : %5.3f (%.3f)\n", i, layer.m_nOrder, SequenceName(layer.m_nSequence),
					layer.m_flCycle, layer.m_flWeight);
		}
	}
}

// The main sequence's events go out before those of the layers.
void CBaseAnimatingOverlay::FireSequenceEvents(CBaseAnimating *handler)
{
	BaseClass::FireSequenceEvents(handler);
	for (CAnimationLayer &layer : m_AnimOverlay)
	{
		if (layer.IsActive())
			layer.DispatchEvents(handler, this);
	}
}

void CBaseAnimatingOverlay::BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	int boneMask)
{
	if (!model || !model->HasVirtualModelReady())
		return;
	const float now = AnimationNow();
	// The rest pose and the main sequence at full weight come first, because the layers are
	// blended onto that result by their own weights. FinishSkeleton has to run last, on the
	// combined pose.
	InitRestPose(model, positions, rotations);
	ComputeSequencePose(model, m_pIk, positions, rotations, m_nSequence, m_flCycle, m_flPoseParameter, boneMask, 1.0f,
		now);
	for (const CAnimationLayer &layer : m_AnimOverlay)
	{
		if (layer.IsActive() && layer.m_flWeight > 0.0f)
			ComputeSequencePose(model, m_pIk, positions, rotations, layer.m_nSequence, layer.m_flCycle,
				m_flPoseParameter, boneMask, layer.m_flWeight, now);
	}
	FinishSkeleton(model, positions, rotations, boneMask);
}

void CBaseAnimatingOverlay::AfterRestore()
{
	for (CAnimationLayer &layer : m_AnimOverlay)
	{
		// The owner pointer is not among the saved fields, so it must be set again before
		// ClearLayerNow or a store method can mark the entity as changed.
		layer.m_pOwnerEntity = this;
		if (!layer.IsActive())
			layer.m_nOrder = MAX_OVERLAYS;
	}
	StudioModelHeader *model = StudioHeader();
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer &layer = m_AnimOverlay[i];
		// The saved number may not exist in the model as loaded now, and such a layer is cleared.
		// Without a model the number cannot be checked, and only active layers marked as not to be
		// restored are dropped.
		const bool invalidSequence =
			model && (layer.m_nSequence < 0 || layer.m_nSequence >= model->SequenceCount());
		if ((layer.IsActive() && layer.IsDontRestore()) || invalidSequence)
			ClearLayerNow(i);
	}
	BaseClass::AfterRestore();
}
