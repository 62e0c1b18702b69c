// CTempEntsSystem: the temp-entity system of the library it is compiled
// into, one override of every ITempEntsSystem operation in slot order. The
// server's system sends each temp entity to the players of the filter
// (server/effects/tempentssystem.h); the client's plays it locally for the
// code both libraries share (client/effects/tempentssystem.h). Each library
// defines the operations beside its own kinds.
#pragma once

#include "game_shared/util/itempentssystem.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its system as the server's does.
#define CTempEntsSystem C_TempEntsSystem
#endif

// Declares one entry point per temp-entity effect, implemented separately by the server and the
// client. Nearly all take the recipients and a delay first, then the values that the kind's fields
// hold. The class declares no data members, so an operation works from its arguments and whatever
// its library keeps elsewhere. Because each operation is an override, a signature that drifts from
// ITempEntsSystem fails to compile. On the client the macro above renames the class, and a guard
// taking the same filter tells an operation whether to play nothing.
class CTempEntsSystem : public ITempEntsSystem
{
public:
	void ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction) override;
	void BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start, int endEntity,
		const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
		float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed) override;
	void BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
		int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r,
		int g, int b, int a, int speed) override;
	// Fade length and colour are floats here but integers in the other beam operations. The shared
	// beam fields for them are integers sent in 8 unsigned bits, so a fraction such as 127.5
	// cannot survive the trip.
	void BeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex, float life,
		float width, float endWidth, float fadeLength, float r, float g, float b, float a) override;
	void BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end, int modelIndex,
		int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
		float amplitude, int r, int g, int b, int a, int speed) override;
	void BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
		int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r,
		int g, int b, int a, int speed) override;
	// Takes a spread where BeamEnts takes an end width and a fade length, so the argument lists
	// are not interchangeable. The ring's entity fields are also narrower on the wire: 11 unsigned
	// bits hold 0 to 2047, against 24 bits for BeamEnts.
	void BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
		int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r, int g, int b,
		int a, int speed, int flags) override;
	// Both radii are sent over a range that ends at 4096 units, so a larger ring cannot be
	// represented on the wire.
	void BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius, float endRadius,
		int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, int spread,
		float amplitude, int r, int g, int b, int a, int speed, int flags) override;
	// The points argument must address at least count vectors. The count is sent in 5 bits, which
	// hold at most 31, and the point array has its own bound, MAX_POINTS.
	void BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points) override;
	// Each component of the direction is sent over -10 to 10, so a longer vector has to be scaled
	// down by the caller to keep its direction.
	void BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r, int g,
		int b, int a, int amount) override;
	void BloodSprite(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r, int g,
		int b, int a, int size) override;
	// The time is sent in 10 bits over 0 to 102.4, which gives steps of about a tenth of a second.
	// The count has 8 bits, so 255 is the most pieces one call can ask for over the network.
	void BreakModel(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count, float time,
		int flags) override;
	void BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
		int decalIndex) override;
	void ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		float distance, int decalIndex) override;
	void Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
		int modelIndex, int count, float speed) override;
	// The water height is a world z coordinate (m_flWaterZ, from -16384 to 16384), whereas Bubbles
	// sends its height in m_fHeight. The two signatures have identical types, so the compiler will
	// not notice one being called for the other.
	void BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float waterHeight,
		int modelIndex, int count, float speed) override;
	void Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
		int hitbox, int decalIndex) override;
	// From the red value on, the arguments follow the order of SetDynamicLightFields. The exponent
	// is signed and sent in 8 bits, so it runs from -128 to 127.
	void DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b, int exponent,
		float radius, float time, float decay) override;
	// SetExplosionFields covers the model index through the magnitude; position, normal and
	// material type have to be stored separately.
	void Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate, int flags, int radius, int magnitude, const Vector *normal,
		unsigned char materialType) override;
	// Colour components arrive as ints but their fields are single bytes, so only 0 to 255 is kept
	// intact. The surface type has 2 bits on the wire, 0 to 3.
	void ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		const Vector *force, const Vector *forcePos, float width, float height, float shardSize, int surfaceType,
		int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue) override;
	// Life comes before size here, while the kind's property list has scale before life. Both are
	// floats, so swapping them compiles silently.
	void GlowSprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float life,
		float size, int brightness) override;
	// The decal index is sent in 8 bits here, up to 255, where the other decal kinds that send one
	// use 9 bits, up to 511.
	void FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *right,
		int entityIndex, int decalIndex, unsigned char materialType) override;
	// The one operation given an entity pointer instead of an index; the networked field,
	// m_nEntity, is an integer of 11 bits.
	void Fizz(IRecipientFilter &filter, float delay, const CBaseEntity *entity, int modelIndex, int density,
		int current) override;
	void KillPlayerAttachments(IRecipientFilter &filter, float delay, int player) override;
	void LargeFunnel(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
		int reversed) override;
	void MetalSparks(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction) override;
	void EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		bool explosive) override;
	// The player precedes the entity here, but the property list has them the other way round.
	// Both are ints, so a swap goes unnoticed by the compiler.
	void PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
		int entityIndex) override;
	void ShowLine(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end) override;
	void Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate) override;
	// Magnitude and trail length are sent in 4 unsigned bits each, so values above 15 do not fit.
	void Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude, int trailLength,
		const Vector *direction) override;
	void Sprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float size,
		int brightness) override;
	void SpriteSpray(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		int modelIndex, int speed, float noise, int count) override;
	void WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex) override;
	void MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles, float scale,
		int type) override;
	void Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction, float size,
		float speed) override;
	void GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		int type) override;
	void DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin, const char *effectName,
		const CEffectParams &params) override;
	// Model index and skin come before the position, unlike in BreakModel. The skin is sent as a
	// signed 10-bit number, -512 to 511, and the flags in 2 bits, 0 to 3.
	void PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin, const Vector *position,
		const QAngle *angles, const Vector *velocity, int flags, int effects) override;
	// The only operation without a filter or delay: what to play has to be read from the key
	// values.
	void TriggerTempEntity(KeyValues *data) override;
#ifdef CLIENT_DLL
	// True when an operation must play nothing: effects suppressed by
	// prediction, a filtering depth above 0, or no recipient. Never while a
	// tool record is replayed: replays bypass the guard.
	bool SuppressTempEntity(IRecipientFilter &filter) const;
#endif
};
