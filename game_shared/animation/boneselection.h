// Sets of a model's bones, and which bones a pose computation takes.
#pragma once

#include "engine/studio.h"

// A set of bones (those whose matrices one computation has built, or those
// a computation is limited to): bit b of word b / 32.
struct BoneVisitedSet
{
	uint32 m_Words[MAXSTUDIOBONES / 32];

	void Clear()
	{
		for (uint32 &word : m_Words)
			word = 0;
	}
	bool IsSet(int bone) const { return (m_Words[bone >> 5] & (1u << (bone & 31))) != 0; }
	void Set(int bone) { m_Words[bone >> 5] |= 1u << (bone & 31); }
};

// The bones a pose computation takes: those whose flags meet the mask and,
// when a set is given, only the bones in it. Every step of a pose works on
// each bone by itself (a bone's matrix reads only its ancestors'), so a set
// that holds a bone with all its ancestors gives those bones exactly what
// the whole pose gives them. A plain mask converts to a selection.
struct BoneSelection
{
	BoneSelection(int mask) : m_nMask(mask) {}
	BoneSelection(int mask, const BoneVisitedSet *only) : m_nMask(mask), m_pOnly(only) {}

	bool Takes(int bone, int32 flags) const
	{
		return (flags & m_nMask) != 0 && (!m_pOnly || m_pOnly->IsSet(bone));
	}

	int m_nMask;
	const BoneVisitedSet *m_pOnly = nullptr;
};
