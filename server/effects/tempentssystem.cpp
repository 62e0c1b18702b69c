#include "server/effects/tempentssystem.h"

#include "server/effects/effectdispatch.h"
#include "server/effects/tebeams.h"
#include "server/effects/tedecals.h"

CTempEntsSystem g_TempEntsSystem;
ITempEntsSystem *g_pTempEnts = &g_TempEntsSystem;

// Kinds that come with the rest of the temp-entity kinds apply the rule only.

void CTempEntsSystem::ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::BeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex,
	int haloIndex, float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a)
{
	if (!ShouldSuppress(filter))
		PlayBeamFollow(filter, delay, entityIndex, modelIndex, haloIndex, life, width, endWidth, fadeLength, r, g, b,
			a);
}

void CTempEntsSystem::BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end,
	int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
	int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::BloodStream(IRecipientFilter &filter, float delay, const Vector *origin,
	const Vector *direction, int r, int g, int b, int a, int amount)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
	int decalIndex)
{
	if (!ShouldSuppress(filter))
		TE_BSPDecal(filter, delay, position, entityIndex, decalIndex);
}

void CTempEntsSystem::ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position,
	const QAngle *angles, float distance, int decalIndex)
{
	if (!ShouldSuppress(filter))
		TE_ProjectDecal(filter, delay, position, angles, distance, decalIndex);
}

void CTempEntsSystem::Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
	float height, int modelIndex, int count, float speed)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
	float waterHeight, int modelIndex, int count, float speed)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start,
	int entityIndex, int hitbox, int decalIndex)
{
	if (!ShouldSuppress(filter))
		TE_Decal(filter, delay, position, start, entityIndex, hitbox, decalIndex);
}

void CTempEntsSystem::MetalSparks(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::EnergySplash(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction, bool explosive)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
	int entityIndex)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	float scale, int frameRate)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude,
	int trailLength, const Vector *direction)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex)
{
	if (!ShouldSuppress(filter))
		TE_WorldDecal(filter, delay, position, decalIndex);
}

void CTempEntsSystem::MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles,
	float scale, int type)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
	float size, float speed)
{
	ShouldSuppress(filter);
}

void CTempEntsSystem::DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin,
	const char *effectName, const CEffectParams &params)
{
	if (!ShouldSuppress(filter))
		SendDispatchedEffect(filter, delay, origin, effectName, params);
}
