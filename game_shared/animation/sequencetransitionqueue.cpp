/*
 * Two calls drive each update, in this order: NoteSequenceChange compares the new sequence with
 * the last entry and may start its fade, then UpdateCurrentSequence fills the last entry and drops
 * faded ones. In the other order the last entry would already hold the new sequence and no change
 * would show. A zero m_flLayerAnimtime marks an entry not filled yet, which cannot start a
 * transition.
 */
#include "game_shared/animation/sequencetransitionqueue.h"

#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"

float CAnimationLayer::FadeOutWeight(float time) const
{
	if (m_flLayerFadeOuttime <= 0.0f)
		return 0.0f;
	// With a fade of 0.2 that began 0.05 ago, s is 0.75 and the weight 0.84375.
	const float s = 1.0f - (time - m_flLayerAnimtime) / m_flLayerFadeOuttime;
	if (s > 0.0f && s <= 1.0f)
		return 3.0f * s * s - 2.0f * s * s * s; // the S-shaped fade 3s^2 - 2s^3
	// Past the end s is zero or negative, which UpdateCurrentSequence takes as finished.
	return s > 1.0f ? 1.0f : s;
}

void CSequenceTransitionQueue::NoteSequenceChange(StudioModelHeader *model, int sequence, bool forceNew,
	bool interpolate)
{
	if (!model)
		return;
	if (m_Entries.Count() == 0)
		m_Entries.AddToTail();
	CAnimationLayer *current = &m_Entries[m_Entries.Count() - 1];
	if (current->m_flLayerAnimtime != 0.0f && (current->m_nSequence != sequence || forceNew))
	{
		// The snap flag is 0x0002: the delta flag (0x0004) holds the other bit.
		const StudioSequenceDesc &next = model->SequenceDescAt(sequence);
		if ((next.m_nFlags & STUDIO_SNAP) || !interpolate)
		{
			m_Entries.RemoveAll();
		}
		else
		{
			const StudioSequenceDesc &previous = model->SequenceDescAt(current->m_nSequence);
			current->m_flLayerFadeOuttime =
				previous.m_flFadeOutTime < next.m_flFadeInTime ? previous.m_flFadeOutTime : next.m_flFadeInTime;
		}
		m_Entries.AddToTail();
		current = &m_Entries[m_Entries.Count() - 1];
	}
	// Blanked even when nothing changed, so UpdateCurrentSequence has to refill it before the next
	// comparison.
	current->m_nSequence = -1;
	current->m_flLayerAnimtime = 0.0f;
	current->m_flLayerFadeOuttime = 0.0f;
}

void CSequenceTransitionQueue::UpdateCurrentSequence(StudioModelHeader *model, int sequence, float cycle,
	float playbackRate, float time)
{
	if (!model)
		return;
	if (m_Entries.Count() == 0)
		m_Entries.AddToTail();
	CAnimationLayer &current = m_Entries[m_Entries.Count() - 1];
	current.m_nSequence = sequence;
	current.m_flLayerAnimtime = time;
	current.m_flCycle = cycle;
	current.m_flPlaybackRate = playbackRate;
	for (int i = 0; i < m_Entries.Count() - 1;)
	{
		const float weight = m_Entries[i].FadeOutWeight(time);
		if (weight > 0.0f)
		{
			m_Entries[i].m_flWeight = weight;
			++i;
		}
		else
		{
			// Removal shifts the next entry into i, so i stays.
			m_Entries.Remove(i);
		}
	}
}
