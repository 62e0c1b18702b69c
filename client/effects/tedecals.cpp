// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

#include <utility>

void C_TempEntsSystem::BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
		int decalIndex)
{
}

void C_TempEntsSystem::ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		float distance, int decalIndex)
{
}

void C_TempEntsSystem::Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
		int hitbox, int decalIndex)
{
}

void C_TempEntsSystem::FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *right,
		int entityIndex, int decalIndex, unsigned char materialType)
{
}

void C_TempEntsSystem::PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
		int entityIndex)
{
}

void C_TempEntsSystem::WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex)
{
}
