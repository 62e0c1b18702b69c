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
	RecordedTempEntsCall call;
	call.m_Call = "Decal";
	call.m_flDelay = delay;
	if (position)
		call.m_vecMins = *position;
	if (start)
		call.m_vecMaxs = *start;
	call.m_nEntityIndex = entityIndex;
	call.m_nHitbox = hitbox;
	call.m_nDecalIndex = decalIndex;
	Record(std::move(call), &filter);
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
