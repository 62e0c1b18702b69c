// Pending: the receivers of these slots.
#include "client/effects/tempentssystem.h"

#include <utility>

void C_TempEntsSystem::ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction)
{
}

void C_TempEntsSystem::BloodSprite(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r, int g,
		int b, int a, int size)
{
}

void C_TempEntsSystem::Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
		int modelIndex, int count, float speed)
{
}

void C_TempEntsSystem::BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float waterHeight,
		int modelIndex, int count, float speed)
{
}

void C_TempEntsSystem::GlowSprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float life,
		float size, int brightness)
{
}

void C_TempEntsSystem::Fizz(IRecipientFilter &filter, float delay, const CBaseEntity *entity, int modelIndex, int density,
		int current)
{
}

void C_TempEntsSystem::MetalSparks(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction)
{
}

void C_TempEntsSystem::EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		bool explosive)
{
}

void C_TempEntsSystem::Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate)
{
}

void C_TempEntsSystem::Sprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float size,
		int brightness)
{
}

void C_TempEntsSystem::SpriteSpray(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		int modelIndex, int speed, float noise, int count)
{
}
