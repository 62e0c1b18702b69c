// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

void C_TempEntsSystem::ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		const Vector *force, const Vector *forcePos, float width, float height, float shardSize, int surfaceType,
		int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue)
{
}
