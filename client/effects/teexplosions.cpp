// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

void C_TempEntsSystem::BreakModel(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count, float time,
		int flags)
{
}

void C_TempEntsSystem::DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b, int exponent,
		float radius, float time, float decay)
{
}

void C_TempEntsSystem::Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate, int flags, int radius, int magnitude, const Vector *normal,
		unsigned char materialType)
{
}

void C_TempEntsSystem::KillPlayerAttachments(IRecipientFilter &filter, float delay, int player)
{
}

void C_TempEntsSystem::MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles, float scale,
		int type)
{
}

void C_TempEntsSystem::PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin, const Vector *position,
		const QAngle *angles, const Vector *velocity, int flags, int effects)
{
}
