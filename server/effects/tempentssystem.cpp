/*
 * Turns calls made through one interface pointer into calls to the temp entities' free create
 * functions. A sender's call arrives at an operation here, which lets the prediction check edit
 * the recipient filter and then passes that same filter on, so the create function sees what the
 * check left. Nothing is stored between calls in this code: field values live in the kinds'
 * singletons, which the create functions fill. Pointers and numbers go through unread, so a null
 * or out-of-range argument is for the create function to deal with.
 */
#include "server/effects/tempentssystem.h"

#include "server/effects/effectdispatch.h"
#include "server/effects/tebeams.h"
#include "server/effects/tebubbles.h"
#include "server/effects/tedecals.h"
#include "server/effects/teimpacts.h"
#include "server/effects/teparticles.h"
#include "server/effects/tesprites.h"

// Only the address is taken here, so this line does not need the system to be constructed first.
// The object itself is constructed in the registration list, between the "BaseTempEntity" class
// and the metal sparks.
ITempEntsSystem *g_pTempEnts = &g_TempEntsSystem;

void CTempEntsSystem::ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction)
{
	// The check has to come before the send because it edits the filter. With three recipients of
	// whom one predicted the effect, it removes that one, returns false, and two are sent to; with
	// that one alone it returns true and nothing is sent. A caller that reuses the filter for a
	// second effect starts from the shortened list.
	if (!ShouldSuppress(filter))
		TE_ArmorRicochet(filter, delay, position, direction);
}

// Each end is given both as an entity index and as a point, and both are handed on; the choice
// between them is not made here. Long runs of neighbouring ints mean that two swapped arguments
// still compile, so keep the order equal to that of the create function.
void CTempEntsSystem::BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start,
	int endEntity, const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
	float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!ShouldSuppress(filter))
		TE_BeamEntPoint(filter, delay, startEntity, start, endEntity, end, modelIndex, haloIndex, startFrame, frameRate,
			life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

void CTempEntsSystem::BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed)
{
	if (!ShouldSuppress(filter))
		TE_BeamEnts(filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate, life, width,
			endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

// Unlike in the other beams, the fade length and the four colour components are floats here. The
// life, width and end width follow the halo index directly, with no start frame or frame rate
// between them.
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
	if (!ShouldSuppress(filter))
		TE_BeamPoints(filter, delay, start, end, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth,
			fadeLength, amplitude, r, g, b, a, speed);
}

// The parameter list is the same as that of BeamEnts, type for type. The create function called is
// the whole difference, so calling the wrong one would compile and send another kind.
void CTempEntsSystem::BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity,
	int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
	int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!ShouldSuppress(filter))
		TE_BeamLaser(filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate, life, width,
			endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

// This takes as many arguments as BeamEnts, but they differ after the width: one int spread
// replaces the end width and fade length, and flags are added at the end. A BeamEnts argument list
// would therefore still compile here with its tail shifted by one: end width as spread, fade
// length as amplitude, amplitude as red, and so on to speed as flags.
void CTempEntsSystem::BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r,
	int g, int b, int a, int speed, int flags)
{
	if (!ShouldSuppress(filter))
		TE_BeamRing(filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate, life, width,
			spread, amplitude, r, g, b, a, speed, flags);
}

// The ring is described by a centre and two radii instead of two entity indices; from the model
// index on, the parameters match BeamRing.
void CTempEntsSystem::BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius,
	float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	int spread, float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	if (!ShouldSuppress(filter))
		TE_BeamRingPoint(filter, delay, center, startRadius, endRadius, modelIndex, haloIndex, startFrame, frameRate, life,
			width, spread, amplitude, r, g, b, a, speed, flags);
}

// The count travels separately from the array and is not compared with it here, so the caller must
// keep the two in agreement.
void CTempEntsSystem::BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points)
{
	if (!ShouldSuppress(filter))
		TE_BeamSpline(filter, delay, count, points);
}

void CTempEntsSystem::BloodStream(IRecipientFilter &filter, float delay, const Vector *origin,
	const Vector *direction, int r, int g, int b, int a, int amount)
{
	if (!ShouldSuppress(filter))
		TE_BloodStream(filter, delay, origin, direction, r, g, b, a, amount);
}

// The types match those of BloodStream exactly; the last int is a size here and an amount there.
void CTempEntsSystem::BloodSprite(IRecipientFilter &filter, float delay, const Vector *origin,
	const Vector *direction, int r, int g, int b, int a, int size)
{
	if (!ShouldSuppress(filter))
		TE_BloodSprite(filter, delay, origin, direction, r, g, b, a, size);
}

void CTempEntsSystem::BreakModel(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count, float time, int flags)
{
	if (!ShouldSuppress(filter))
		TE_BreakModel(filter, delay, position, angles, size, velocity, modelIndex, randomization, count, time, flags);
}

// The entity index comes before the decal index. Both are plain ints, so the compiler will not
// notice an exchange.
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
	if (!ShouldSuppress(filter))
		TE_Bubbles(filter, delay, mins, maxs, height, modelIndex, count, speed);
}

// Same types in the same order as Bubbles, but the float after the bounds is a water height here.
void CTempEntsSystem::BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
	float waterHeight, int modelIndex, int count, float speed)
{
	if (!ShouldSuppress(filter))
		TE_BubbleTrail(filter, delay, mins, maxs, waterHeight, modelIndex, count, speed);
}

void CTempEntsSystem::Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start,
	int entityIndex, int hitbox, int decalIndex)
{
	if (!ShouldSuppress(filter))
		TE_Decal(filter, delay, position, start, entityIndex, hitbox, decalIndex);
}

// The int after blue is the exponent, in the place where the beam and blood operations take alpha.
void CTempEntsSystem::DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b,
	int exponent, float radius, float time, float decay)
{
	if (!ShouldSuppress(filter))
		TE_DynamicLight(filter, delay, origin, r, g, b, exponent, radius, time, decay);
}

void CTempEntsSystem::Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	float scale, int frameRate, int flags, int radius, int magnitude, const Vector *normal,
	unsigned char materialType)
{
	if (!ShouldSuppress(filter))
		TE_Explosion(filter, delay, position, modelIndex, scale, frameRate, flags, radius, magnitude, normal,
			materialType);
}

// Two colours of three ints each close the list, front before back, and neither has an alpha.
void CTempEntsSystem::ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position,
	const QAngle *angles, const Vector *force, const Vector *forcePos, float width, float height, float shardSize,
	int surfaceType, int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue)
{
	if (!ShouldSuppress(filter))
		TE_ShatterSurface(filter, delay, position, angles, force, forcePos, width, height, shardSize, surfaceType,
			frontRed, frontGreen, frontBlue, backRed, backGreen, backBlue);
}

void CTempEntsSystem::GlowSprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	float life, float size, int brightness)
{
	if (!ShouldSuppress(filter))
		TE_GlowSprite(filter, delay, position, modelIndex, life, size, brightness);
}

void CTempEntsSystem::FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin,
	const Vector *right, int entityIndex, int decalIndex, unsigned char materialType)
{
	if (!ShouldSuppress(filter))
		TE_FootprintDecal(filter, delay, origin, right, entityIndex, decalIndex, materialType);
}

// The entity is passed as a pointer, not as an index as in the decal and beam operations. It is
// not dereferenced here.
void CTempEntsSystem::Fizz(IRecipientFilter &filter, float delay, const CBaseEntity *entity, int modelIndex,
	int density, int current)
{
	if (!ShouldSuppress(filter))
		TE_Fizz(filter, delay, entity, modelIndex, density, current);
}

// The player number is part of the event's data and does not choose who receives it; the
// recipients come from the filter alone.
void CTempEntsSystem::KillPlayerAttachments(IRecipientFilter &filter, float delay, int player)
{
	if (!ShouldSuppress(filter))
		TE_KillPlayerAttachments(filter, delay, player);
}

// The reversed switch is an int, not a bool, and its value is passed on as it is.
void CTempEntsSystem::LargeFunnel(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	int reversed)
{
	if (!ShouldSuppress(filter))
		TE_LargeFunnel(filter, delay, position, modelIndex, reversed);
}

void CTempEntsSystem::MetalSparks(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction)
{
	if (!ShouldSuppress(filter))
		TE_MetalSparks(filter, delay, position, direction);
}

void CTempEntsSystem::EnergySplash(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction, bool explosive)
{
	if (!ShouldSuppress(filter))
		TE_EnergySplash(filter, delay, position, direction, explosive);
}

// Two different indices follow the position: first the player, then the entity. As with any index
// here, neither affects the filter.
void CTempEntsSystem::PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
	int entityIndex)
{
	if (!ShouldSuppress(filter))
		TE_PlayerDecal(filter, delay, position, player, entityIndex);
}

void CTempEntsSystem::ShowLine(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end)
{
	if (!ShouldSuppress(filter))
		TE_ShowLine(filter, delay, start, end);
}

void CTempEntsSystem::Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	float scale, int frameRate)
{
	if (!ShouldSuppress(filter))
		TE_Smoke(filter, delay, position, modelIndex, scale, frameRate);
}

// The direction comes last here, after the two ints, while MetalSparks and EnergySplash take it
// right after the position.
void CTempEntsSystem::Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude,
	int trailLength, const Vector *direction)
{
	if (!ShouldSuppress(filter))
		TE_Sparks(filter, delay, position, magnitude, trailLength, direction);
}

void CTempEntsSystem::Sprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	float size, int brightness)
{
	if (!ShouldSuppress(filter))
		TE_Sprite(filter, delay, position, modelIndex, size, brightness);
}

// Speed is an int here but a float in Bubbles and BubbleTrail, so a caller's 12.5 would arrive as
// 12.
void CTempEntsSystem::SpriteSpray(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction, int modelIndex, int speed, float noise, int count)
{
	if (!ShouldSuppress(filter))
		TE_SpriteSpray(filter, delay, position, direction, modelIndex, speed, noise, count);
}

void CTempEntsSystem::WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex)
{
	if (!ShouldSuppress(filter))
		TE_WorldDecal(filter, delay, position, decalIndex);
}

// Origin and angles are references, so a caller must supply both and cannot pass null for one it
// wants to leave out.
void CTempEntsSystem::MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles,
	float scale, int type)
{
	if (!ShouldSuppress(filter))
		TE_MuzzleFlash(filter, delay, origin, angles, scale, type);
}

void CTempEntsSystem::Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
	float size, float speed)
{
	if (!ShouldSuppress(filter))
		SendDustEffect(filter, delay, position, direction, size, speed);
}

// The prediction check is not run either, so the caller's filter keeps all its recipients, unlike
// after a sending operation. The kind is still registered with a singleton, so the tester can find
// it by name without passing through here.
void CTempEntsSystem::GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction, int type)
{
	// Nothing on the server: the clients make these themselves.
}

// The effect is chosen by name at run time, so one operation serves many effects. The name and
// parameters are handed on without a look-up here.
void CTempEntsSystem::DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin,
	const char *effectName, const CEffectParams &params)
{
	if (!ShouldSuppress(filter))
		SendDispatchedEffect(filter, delay, origin, effectName, params);
}

// The model index and skin come before the position here, while BreakModel takes its model index
// after the vectors. Flags and effects are two separate ints at the end, in that order.
void CTempEntsSystem::PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin,
	const Vector *position, const QAngle *angles, const Vector *velocity, int flags, int effects)
{
	if (!ShouldSuppress(filter))
		TE_PhysicsProp(filter, delay, modelIndex, skin, position, angles, velocity, flags, effects);
}

// There is no filter to apply the prediction rule to. The data is neither read nor freed, so it
// remains the caller's to release.
void CTempEntsSystem::TriggerTempEntity(KeyValues *data)
{
	// Nothing on the server.
}
