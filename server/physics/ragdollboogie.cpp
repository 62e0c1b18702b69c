#include "server/physics/ragdollboogie.h"

namespace
{
const int kMaxStarts = 64;
CUtlVector<RagdollBoogieStart> s_Starts;
} // namespace

void CRagdollBoogie::Create(CBaseEntity *ragdoll, float magnitude, float startTime, float duration, int flags)
{
	if (!ragdoll)
		return;
	if (s_Starts.Count() >= kMaxStarts)
		s_Starts.Remove(0);
	s_Starts.AddToTail(RagdollBoogieStart{ragdoll, magnitude, startTime, duration, flags});
}

const CUtlVector<RagdollBoogieStart> &CRagdollBoogie::Starts()
{
	return s_Starts;
}

void CRagdollBoogie::ClearStarts()
{
	s_Starts.Purge();
}

void CRagdollBoogie::IncrementSuppression(CBaseEntity *)
{
	// No boogie entity exists to be attached to the target.
}

void CRagdollBoogie::DecrementSuppression(CBaseEntity *)
{
	// No boogie entity exists to be attached to the target.
}
