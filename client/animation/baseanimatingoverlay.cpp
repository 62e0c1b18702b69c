/*
 * Adds to the base animation a stack of networked layers, each with its own sequence, cycle,
 * weight and order. The receive tables write the layers into m_AnimOverlay, and their resize
 * callback goes through SetLayerCount, which keeps one history per layer and registers each pair
 * for interpolation. AccumulateLayers then mixes the layers over the base pose by their order, and
 * FireSequenceEvents fires the events each layer's cycle has passed since m_flPrevEventCycle. Both
 * first call RepairLayerHistories, because a history that spans a change of sequence would blend
 * cycles of two unrelated sequences.
 */
#include "client/animation/baseanimatingoverlay.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "client/core/receivetable.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/core/modelcachelock.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The received length (the receive code keeps it within 0..MAX_OVERLAYS).
void ResizeOverlays(void *object, int fieldOffset, int length)
{
	static_cast<C_BaseAnimatingOverlay *>(object)->SetLayerCount(length);
}

// Room for every record the server may send, the spare ones zero.
void OverlayCapacity(void *object, int fieldOffset, int maxCount)
{
	CUtlVector<C_AnimationLayer> &layers = static_cast<C_BaseAnimatingOverlay *>(object)->m_AnimOverlay;
	if (layers.NumAllocated() >= MAX_OVERLAYS)
		return;
	// Reserving the full size at once means later growth up to MAX_OVERLAYS does not move the
	// layers, whose addresses are registered for interpolation.
	layers.EnsureCapacity(MAX_OVERLAYS);
	memset(static_cast<void *>(layers.Base() + layers.Count()), 0,
		sizeof(C_AnimationLayer) * (layers.NumAllocated() - layers.Count()));
}

// The debug names of the layer histories, one per layer index.
const char *LayerHistoryName(int index)
{
	// Each name is formatted on first use and stays in static storage, so the label given to a
	// history remains valid however long it lives. Index 7 ends in "07"; the index must be below
	// MAX_OVERLAYS.
	static char s_Names[MAX_OVERLAYS][48];
	if (s_Names[index][0] == '\0')
		snprintf(s_Names[index], sizeof(s_Names[index]), "C_BaseAnimatingOverlay::m_iv_AnimOverlay%02d", index);
	return s_Names[index];
}

float Limit(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}

// Into [0, 1).
float WrapCycle(float cycle)
{
	// Subtracting the floor handles negative cycles too: 1.25 becomes 0.25 and -0.25 becomes 0.75.
	cycle -= std::floor(cycle);
	// A tiny negative cycle can round to exactly 1.0 after the subtraction, which would fall
	// outside the range.
	return cycle >= 1.0f ? 0.0f : cycle;
}

// From a to b at f; when looping, across the wrap if that is shorter.
float BlendCycle(float a, float b, float f, bool looping)
{
	if (!looping)
		return a + (b - a) * f;
	// From 0.9 to 0.1 at 0.5, the end becomes 1.1, the blend 1.0 and the wrapped result 0; a plain
	// blend would run backwards through 0.5.
	if (std::fabs(b - a) >= 0.5f)
	{
		if (a < b)
			a += 1.0f;
		else
			b += 1.0f;
	}
	return WrapCycle(a + (b - a) * f);
}

// A missing model or a sequence outside its range counts as not looping, so callers need not check
// first.
bool OverlaySequenceLoops(StudioModelHeader *model, int sequence)
{
	return model && sequence >= 0 && sequence < model->SequenceCount() &&
		(SequenceFlags(model, sequence) & STUDIO_LOOPING) != 0;
}

// A cycle as a sequence plays it: wrapped when it loops, else held within
// 0..0.999.
float CycleForSequence(StudioModelHeader *model, int sequence, float cycle)
{
	if (OverlaySequenceLoops(model, sequence))
		return WrapCycle(cycle);
	return Limit(cycle, 0.0f, 0.999f);
}

// Client events: a named event carries the client bit; a numbered one is
// 5000 or above.
bool OverlayIsClientEvent(const StudioEvent &event)
{
	// An unnamed 5004 passes and an unnamed 15 does not, so from the layers OnAnimEvent's cases
	// below 5000 are reached only by named events with the client bit.
	if (event.m_nType & AE_TYPE_NAMED)
		return (event.m_nType & AE_TYPE_CLIENT) != 0;
	return event.m_nEvent >= 5000;
}

// Offsets within one layer, not within the entity; the growable vector property adds the element's
// place.
#define LAYER_OFFSET(field) static_cast<int>(offsetof(C_AnimationLayer, field))

// Slot 0 of each array is a placeholder: Setup is given the array from slot 1 on and a count
// without it, so six layer slots make five properties.
ReceiveProp s_LayerProps[6];
ReceivePropTable s_LayerTable;
ReceiveProp s_OverlayVarsProps[2];
ReceivePropTable s_OverlayVarsTable;
ReceiveProp s_OverlayProps[3];
ReceivePropTable s_OverlayTable;

// The constructor fills the tables during static initialization. The object is declared after the
// arrays it fills and before the class record that refers to them, and within one file that is the
// order in which they are built.
struct OverlayTables
{
	OverlayTables()
	{
		MakeReceivePropInteger(s_LayerProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(s_LayerProps[1], "m_nSequence", LAYER_OFFSET(m_nSequence), 4);
		MakeReceivePropFloat(s_LayerProps[2], "m_flCycle", LAYER_OFFSET(m_flCycle), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(s_LayerProps[3], "m_flPrevCycle", LAYER_OFFSET(m_flPrevCycle), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(s_LayerProps[4], "m_flWeight", LAYER_OFFSET(m_flWeight), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(s_LayerProps[5], "m_nOrder", LAYER_OFFSET(m_nOrder), 4);
		s_LayerTable.Setup(s_LayerProps + 1, 5, "DT_Animationlayer");

		MakeReceivePropInteger(s_OverlayVarsProps[0], "should_never_see_this", 0, 4);
		ReceiveProp element;
		MakeReceivePropTable(element, "m_AnimOverlay", 0, 0, &s_LayerTable);
		// The two callbacks keep the vector in step with the network data: OverlayCapacity makes
		// room for the records and ResizeOverlays sets the received length.
		MakeReceivePropGrowableVector(s_OverlayVarsProps[1], "m_AnimOverlay",
			static_cast<int>(offsetof(C_BaseAnimatingOverlay, m_AnimOverlay)), sizeof(C_AnimationLayer),
			ResizeOverlays, OverlayCapacity, MAX_OVERLAYS, element);
		s_OverlayVarsTable.Setup(s_OverlayVarsProps + 1, 1, "DT_OverlayVars");

		MakeReceivePropInteger(s_OverlayProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_OverlayProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropTable(s_OverlayProps[2], "overlay_vars", 0, 0, &s_OverlayVarsTable);
		s_OverlayTable.Setup(s_OverlayProps + 1, 2, "DT_BaseAnimatingOverlay");
	}
} s_OverlayTables;

CClientClassRecord s_OverlayClass("CBaseAnimatingOverlay", C_BaseAnimatingOverlay::CreateNetworked, nullptr,
	&s_OverlayTable);
} // namespace

BEGIN_PREDICTION_DESC(C_BaseAnimatingOverlay)
END_PREDICTION_DESC()

ReceivePropTable *C_BaseAnimatingOverlay::GetReceiveTable()
{
	return &s_OverlayTable;
}

CClientClassRecord *C_BaseAnimatingOverlay::GetNetworkClass()
{
	return &s_OverlayClass;
}

IClientNetworkable *C_BaseAnimatingOverlay::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseAnimatingOverlay *entity = new C_BaseAnimatingOverlay;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

// Keeps blended values within fixed limits; -1 survives as "no sequence". The cycle may still lie
// outside 0 to 1 here, and CycleForSequence narrows it when the layer is posed.
void ClampAnimationLayer(C_AnimationLayer &layer)
{
	layer.m_nSequence = layer.m_nSequence < -1 ? -1 : (layer.m_nSequence > 2048 ? 2048 : layer.m_nSequence);
	layer.m_flCycle = Limit(layer.m_flCycle, -2.0f, 2.0f);
	layer.m_flPrevCycle = Limit(layer.m_flPrevCycle, -2.0f, 2.0f);
	layer.m_flWeight = Limit(layer.m_flWeight, -5.0f, 5.0f);
}

// Layer histories: sequence, previous cycle, order and the two times come
// from the newer sample, the weight blends linearly, the cycle across the
// wrap when the history loops; the playback rate is 0.
C_AnimationLayer InterpolatedElement::Blend(const C_AnimationLayer &a, const C_AnimationLayer &b, float f,
	bool looping)
{
	C_AnimationLayer out = b;
	out.m_flWeight = a.m_flWeight + (b.m_flWeight - a.m_flWeight) * f;
	out.m_flCycle = BlendCycle(a.m_flCycle, b.m_flCycle, f, looping);
	out.m_flPlaybackRate = 0.0f;
	ClampAnimationLayer(out);
	return out;
}

// Layers are never extrapolated.
C_AnimationLayer InterpolatedElement::Extend(const C_AnimationLayer &older, const C_AnimationLayer &newer, float k)
{
	return newer;
}

// The curve through three samples is used for the cycle alone; the weight blends linearly from p1
// to p2, and the other fields come from p2.
C_AnimationLayer InterpolatedElement::Hermite(const C_AnimationLayer &p0, const C_AnimationLayer &p1,
	const C_AnimationLayer &p2, float f, bool looping)
{
	C_AnimationLayer out = p2;
	float c0 = p0.m_flCycle, c1 = p1.m_flCycle, c2 = p2.m_flCycle;
	if (looping)
	{
		// Unwrap each neighbouring pair that crosses the wrap.
		if (std::fabs(c1 - c0) > 0.5f)
		{
			if (c0 < c1)
				c0 += 1.0f;
			else
				c1 += 1.0f;
		}
		// Uses c1 as the first step left it, so a lift carries on: 0.9, 0.1, 0.2 becomes 0.9, 1.1,
		// 0.2 and then 0.9, 1.1, 1.2. The result is wrapped back afterwards.
		if (std::fabs(c2 - c1) > 0.5f)
		{
			if (c1 < c2)
				c1 += 1.0f;
			else
				c2 += 1.0f;
		}
	}
	const float cycle = Hermite(c0, c1, c2, f);
	out.m_flCycle = looping ? WrapCycle(cycle) : cycle;
	out.m_flWeight = p1.m_flWeight + (p2.m_flWeight - p1.m_flWeight) * f;
	out.m_flPlaybackRate = 0.0f;
	ClampAnimationLayer(out);
	return out;
}

C_BaseAnimatingOverlay::~C_BaseAnimatingOverlay()
{
	// The interpolation entries refer to the layers and histories, so they are dropped before
	// either is freed.
	for (int i = 0; i < m_AnimOverlay.Count(); i++)
		DropInterpolationEntry(&m_AnimOverlay[i]);
	for (LayerHistory *history : m_iv_AnimOverlay)
		delete history;
	m_iv_AnimOverlay.Purge();
	m_AnimOverlay.Purge();
}

// Brings layers and histories to the same length; the two must match, because other methods pair
// them by index. The count is held within 0 to MAX_OVERLAYS, and an unchanged count does nothing.
void C_BaseAnimatingOverlay::SetLayerCount(int count)
{
	count = count < 0 ? 0 : (count > MAX_OVERLAYS ? MAX_OVERLAYS : count);
	const int old = m_AnimOverlay.Count();
	if (count == old)
		return;
	// Entries are keyed by the layer's address, so all of them go before the storage can move and
	// are registered again at the end.
	for (int i = 0; i < old; i++)
		DropInterpolationEntry(&m_AnimOverlay[i]);
	if (count > old)
	{
		m_AnimOverlay.EnsureCapacity(MAX_OVERLAYS);
		m_AnimOverlay.SetCount(count);
		for (int i = old; i < count; i++)
		{
			// New layers start zeroed, and with a weight of 0 AccumulateLayers skips them until
			// data arrives.
			memset(static_cast<void *>(&m_AnimOverlay[i]), 0, sizeof(C_AnimationLayer));
			m_iv_AnimOverlay.AddToTail(new LayerHistory);
		}
	}
	else
	{
		// The histories are separate allocations, so the surplus ones are deleted before their
		// pointers leave the vector.
		for (int i = count; i < old; i++)
			delete m_iv_AnimOverlay[i];
		m_iv_AnimOverlay.RemoveMultiple(count, old - count);
		m_AnimOverlay.SetCount(count);
	}
	for (int i = 0; i < count; i++)
	{
		m_iv_AnimOverlay[i]->SetLabel(LayerHistoryName(i));
		ChangeInterpolationEntry(&m_AnimOverlay[i], m_iv_AnimOverlay[i], LATCH_ANIMATION_VAR, true);
	}
}

// Where the sequence changed between the two samples around currentTime, rewrites the older ones
// as if the new sequence had been playing all along. Afterwards both samples name the same
// sequence, so a second call in the same frame changes nothing.
void C_BaseAnimatingOverlay::RepairLayerHistories(StudioModelHeader *model, float currentTime)
{
	for (int i = 0; i < m_iv_AnimOverlay.Count() && i < MAX_OVERLAYS; i++)
	{
		LayerHistory *history = m_iv_AnimOverlay[i];
		LayerHistory::SampleSearch search;
		if (!history->FindSamplesAround(currentTime, search, nullptr))
			continue;
		if (search.m_nNewer < 0 || search.m_nOlder < 0 || search.m_nNewer == search.m_nOlder)
			continue;
		// The newer sample is copied because it is only read; the older is a reference, so the
		// changes below go into the history itself.
		const C_AnimationLayer newer = history->SampleValueAt(search.m_nNewer);
		C_AnimationLayer &older = history->SampleValueAt(search.m_nOlder);
		if (older.m_nSequence == newer.m_nSequence)
			continue;
		const bool looping = OverlaySequenceLoops(model, newer.m_nSequence);
		older.m_nSequence = newer.m_nSequence;
		// If sequence 3 at 0.95 is followed by sequence 7 at 0.10 with a previous cycle of 0.02,
		// the older sample becomes sequence 7 at 0.02.
		older.m_flCycle = newer.m_flPrevCycle;
		older.m_flWeight = newer.m_flWeight;
		if (search.m_nOldest >= 0)
		{
			const float tn = history->GetSampleTime(search.m_nNewer);
			const float to = history->GetSampleTime(search.m_nOlder);
			const float tp = history->GetSampleTime(search.m_nOldest);
			float f = 0.0f;
			// Places the oldest sample on the line through the other two. At times 0.8, 0.9 and
			// 1.0, f is -1, and cycles of 0.02 and 0.10 give -0.06, which is 0.94 when looping.
			// Times within a millisecond keep f at 0 to avoid dividing by almost nothing.
			if (std::fabs(tn - to) > 0.001f)
				f = (tp - to) / (tn - to);
			C_AnimationLayer &oldest = history->SampleValueAt(search.m_nOldest);
			oldest.m_nSequence = newer.m_nSequence;
			oldest.m_flWeight = newer.m_flWeight;
			oldest.m_flCycle = BlendCycle(newer.m_flPrevCycle, newer.m_flCycle, f, looping);
		}
		history->SetLooping(0, looping);
		// The samples have just changed, so the value for this time is worked out again from them.
		history->InterpolateAt(currentTime);
		// Starts just below the new sequence's previous cycle, so that an event lying exactly on
		// it still fires.
		m_flPrevEventCycle[i] = newer.m_flPrevCycle - 0.01f;
	}
}

// Turns the layers' orders into a list of layer indexes by order, with MAX_OVERLAYS marking an
// empty slot. When two layers claim one order the first keeps it and the other is pushed out of
// range: orders 1, 0, 1 give slot 0 to layer 1 and slot 1 to layer 0, and layer 2 is not posed.
void C_BaseAnimatingOverlay::AssignLayerSlots(int slots[MAX_OVERLAYS])
{
	for (int j = 0; j < MAX_OVERLAYS; j++)
		slots[j] = MAX_OVERLAYS;
	for (int i = 0; i < m_AnimOverlay.Count(); i++)
	{
		C_AnimationLayer &layer = m_AnimOverlay[i];
		if (layer.m_nOrder < 0 || layer.m_nOrder >= MAX_OVERLAYS)
			continue;
		if (slots[layer.m_nOrder] == MAX_OVERLAYS)
			slots[layer.m_nOrder] = i;
		else
			layer.m_nOrder = MAX_OVERLAYS;
	}
}

void C_BaseAnimatingOverlay::AccumulateLayers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const float *poseParameters, float currentTime, int boneMask)
{
	// The base pose must be there first, since each layer is mixed into the positions and
	// rotations already present.
	BaseClass::AccumulateLayers(model, positions, rotations, poseParameters, currentTime, boneMask);
	int slots[MAX_OVERLAYS];
	AssignLayerSlots(slots);
	RepairLayerHistories(model, currentTime);
	if (!model)
		return;
	const int sequenceCount = model->SequenceCount();
	for (int j = 0; j < MAX_OVERLAYS; j++)
	{
		const int i = slots[j];
		// An empty slot holds MAX_OVERLAYS, which is never below the layer count, so this one test
		// skips it.
		if (i >= m_AnimOverlay.Count())
			continue;
		const C_AnimationLayer &layer = m_AnimOverlay[i];
		// Written as a negated comparison so that a weight that is not a number is skipped as
		// well.
		if (layer.m_nSequence < 0 || layer.m_nSequence >= sequenceCount || !(layer.m_flWeight > 0.0f))
			continue;
		const float cycle = CycleForSequence(model, layer.m_nSequence, layer.m_flCycle);
		const float weight = layer.m_flWeight > 1.0f ? 1.0f : layer.m_flWeight;
		ComputeSequencePose(model, m_pIkState, positions, rotations, layer.m_nSequence, cycle, poseParameters, boneMask,
			weight, currentTime);
	}
}

void C_BaseAnimatingOverlay::FireSequenceEvents(StudioModelHeader *model)
{
	if (!model || !model->HasVirtualModelReady())
		return;
	// Held until the function returns, so it covers the base events and every layer's sequence
	// data.
	CModelCacheLock lock;
	BaseClass::FireSequenceEvents(model);
	RepairLayerHistories(model, InterpolationContext::CurrentTime());
	const int sequenceCount = model->SequenceCount();
	for (int j = 0; j < m_AnimOverlay.Count() && j < MAX_OVERLAYS; j++)
	{
		const C_AnimationLayer &layer = m_AnimOverlay[j];
		if (layer.m_nSequence < 0 || layer.m_nSequence >= sequenceCount)
			continue;
		StudioSequenceDesc &desc = model->SequenceDescAt(layer.m_nSequence);
		// An unchanged cycle has passed no new events.
		if (desc.m_nEventCount <= 0 || layer.m_flCycle == m_flPrevEventCycle[j])
			continue;
		bool looped = false;
		if (layer.m_flCycle <= m_flPrevEventCycle[j])
		{
			// Backwards by half a cycle or less: no event is replayed this
			// frame, for this layer or any after it.
			if (m_flPrevEventCycle[j] - layer.m_flCycle <= 0.5f)
				return;
			looped = true;
		}
		const StudioEvent *events = SequenceEvents(&desc);
		if (!events)
			continue;
		const int count = desc.m_nEventCount;
		if (looped)
		{
			// After a loop from 0.9 to 0.1, events above 0.9 fire here. The last cycle then drops
			// to -0.01, and the loop below fires those from 0 up to and including 0.1.
			for (int k = 0; k < count; k++)
			{
				if (OverlayIsClientEvent(events[k]) && events[k].m_flCycle > m_flPrevEventCycle[j])
					OnAnimEvent(GetAbsoluteOrigin(), GetAbsoluteAngles(), events[k].m_nEvent, events[k].m_szOptions);
			}
			m_flPrevEventCycle[j] = -0.01f;
		}
		for (int k = 0; k < count; k++)
		{
			if (OverlayIsClientEvent(events[k]) && events[k].m_flCycle > m_flPrevEventCycle[j] &&
				events[k].m_flCycle <= layer.m_flCycle)
				OnAnimEvent(GetAbsoluteOrigin(), GetAbsoluteAngles(), events[k].m_nEvent, events[k].m_szOptions);
		}
		m_flPrevEventCycle[j] = layer.m_flCycle;
	}
}

// Only ever enlarges the given box. A layer with any positive weight counts with its whole
// sequence box, not scaled by the weight; a ragdoll is left out, as its bounds come from its
// physics.
void C_BaseAnimatingOverlay::WidenBoundsByLayers(StudioModelHeader *model, Vector &mins, Vector &maxs)
{
	if (IsRagdolled() || !model || !model->HasVirtualModelReady())
		return;
	const int sequenceCount = model->SequenceCount();
	for (const C_AnimationLayer &layer : m_AnimOverlay)
	{
		if (!(layer.m_flWeight > 0.0f) || layer.m_nSequence < 0 || layer.m_nSequence >= sequenceCount)
			continue;
		Vector low, high;
		if (!SequenceBoundingBox(model, layer.m_nSequence, low, high))
			continue;
		for (int axis = 0; axis < 3; axis++)
		{
			if (low[axis] < mins[axis])
				mins[axis] = low[axis];
			if (high[axis] > maxs[axis])
				maxs[axis] = high[axis];
		}
	}
}
