// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

void C_TempEntsSystem::GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		int type)
{
}
