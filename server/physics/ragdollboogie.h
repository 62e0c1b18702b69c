// The least ragdoll boogie ("env_ragdoll_boogie"): the electric twitch that
// shakes a ragdoll's elements is not simulated yet; each start is recorded
// (ragdoll, magnitude, start time, seconds, flags) for the code and the
// tests that ask for one.
#pragma once

#include "tier1/utlvector.h"

class CBaseEntity;

// Flag of a boogie that arcs electrically.
#define SF_RAGDOLL_BOOGIE_ELECTRICAL 0x10000

struct RagdollBoogieStart
{
	CBaseEntity *pRagdoll;
	float magnitude;
	float startTime;
	float duration;
	int flags;
};

class CRagdollBoogie
{
public:
	// Records the start; nothing for no ragdoll.
	static void Create(CBaseEntity *ragdoll, float magnitude, float startTime, float duration, int flags);
	// The starts recorded, oldest first (the last 64).
	static const CUtlVector<RagdollBoogieStart> &Starts();
	static void ClearStarts();

	// Holders (physics triggers) suppress the twitch of the boogies attached
	// to a ragdoll while it is inside them, and release it again. The
	// boogie is not an entity yet, so no boogie is ever attached to a
	// ragdoll: both change nothing until it is.
	static void IncrementSuppression(CBaseEntity *target);
	static void DecrementSuppression(CBaseEntity *target);
};
