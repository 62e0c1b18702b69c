// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

void C_TempEntsSystem::BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r, int g,
		int b, int a, int amount)
{
}

void C_TempEntsSystem::LargeFunnel(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
		int reversed)
{
}

void C_TempEntsSystem::ShowLine(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end)
{
}

void C_TempEntsSystem::Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude, int trailLength,
		const Vector *direction)
{
}
