// CSequenceTransitionQueue cross-fades the sequence changes of a blended
// channel: the previous sequence keeps playing as an older entry whose weight
// falls smoothly to 0 while the newest entry describes the current one. The
// entries are the layer records of the library it is compiled into (the
// server's CAnimationLayer, the client's C_AnimationLayer, named as the
// server does through "sharedanimationlayer.h"); the queue's entries have no
// owner.
//
// Used by the player animation state (its aim layers) on both sides and by
// the client's animating entity (the main sequence's changes).
#pragma once

#include "sharedanimationlayer.h"
#include "tier1/utlvector.h"

class StudioModelHeader;

class CSequenceTransitionQueue
{
public:
	// Opens a transition when the sequence changed (or when forced): the
	// current entry fades out over the smaller of its fade-out and the new
	// sequence's fade-in, unless the new one snaps or interpolation is off.
	void NoteSequenceChange(StudioModelHeader *model, int sequence, bool forceNew, bool interpolate);
	// The newest entry takes the current sequence; older ones fade and go.
	void UpdateCurrentSequence(StudioModelHeader *model, int sequence, float cycle, float playbackRate, float time);

	int Count() const { return m_Entries.Count(); }
	CAnimationLayer &Entry(int i) { return m_Entries[i]; }

	CUtlVector<CAnimationLayer> m_Entries;
};
