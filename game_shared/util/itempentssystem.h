// The temp-entity system's interface, shared by the server's system (which
// sends each temp entity to the players of a filter) and the client's (which
// plays it locally for predicted code): 40 operations in slot order, each
// taking the recipient filter and a delay first, and the replay of a recorded
// temp entity last. Both sides' systems are prediction systems, so that an
// effect that predicted code plays on the shooting client is neither sent
// back to it nor played again when the command is re-predicted.
#pragma once

#include "game_shared/util/predictionsystem.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
// The macro stays defined after this header, so in a client build whatever is included later and
// writes CBaseEntity also means C_BaseEntity.
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif
// Forward declarations are enough here, since the signatures below use these types just by
// reference or pointer.
class CEffectParams;
class IRecipientFilter;
class KeyValues;

// The order of declaration fixes the virtual table slots. Adding, removing or moving an operation
// shifts the ones after it, so code built against the old order would call the wrong one. Because
// the operations are pure virtual, each concrete system has to implement the whole list.
class ITempEntsSystem : public IPredictionSystem
{
public:
	virtual void ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction) = 0;
	// Each end is given twice, as an entity index and as a point, with the start pair before the
	// end pair.
	virtual void BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start,
		int endEntity, const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
		float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed) = 0;
	// The parameter list has the same types in the same order as BeamLaser's, so the compiler
	// can't tell a call to the wrong one of the two.
	virtual void BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
		int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
		float amplitude, int r, int g, int b, int a, int speed) = 0;
	// Unlike the beams between two ends, this one takes its colour and its fade length as floats,
	// and has no start frame, frame rate, amplitude or speed.
	virtual void BeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
		float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a) = 0;
	virtual void BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end,
		int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
		int fadeLength, float amplitude, int r, int g, int b, int a, int speed) = 0;
	virtual void BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
		int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
		float amplitude, int r, int g, int b, int a, int speed) = 0;
	// A ring has one width and a spread where the straight beams have an end width and a fade
	// length, and it ends with flags after the speed.
	virtual void BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
		int haloIndex, int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r,
		int g, int b, int a, int speed, int flags) = 0;
	// The same ring described by a centre and two radii in place of two entities; the parameters
	// from modelIndex on match BeamRing's.
	virtual void BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius,
		float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
		int spread, float amplitude, int r, int g, int b, int a, int speed, int flags) = 0;
	// The count comes before the array, and points has to hold at least that many vectors, because
	// the pointer itself carries no length.
	virtual void BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points) = 0;
	// Same types as BloodSprite; just the meaning of the last integer differs, an amount here and
	// a size there.
	virtual void BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction,
		int r, int g, int b, int a, int amount) = 0;
	virtual void BloodSprite(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction,
		int r, int g, int b, int a, int size) = 0;
	// The size and the velocity are both vector pointers side by side, so swapping them compiles
	// without a warning.
	virtual void BreakModel(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count, float time,
		int flags) = 0;
	virtual void BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
		int decalIndex) = 0;
	virtual void ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		float distance, int decalIndex) = 0;
	// Bubbles and BubbleTrail also share one list of types: the box's two corners, a height, then
	// model, count and speed.
	virtual void Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
		int modelIndex, int count, float speed) = 0;
	virtual void BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
		float waterHeight, int modelIndex, int count, float speed) = 0;
	virtual void Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start,
		int entityIndex, int hitbox, int decalIndex) = 0;
	virtual void DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b,
		int exponent, float radius, float time, float decay) = 0;
	// The scale is a float between integers, while radius and magnitude are integers: a fractional
	// value passed for either of them is cut to a whole number by the implicit conversion.
	virtual void Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate, int flags, int radius, int magnitude, const Vector *normal, unsigned char materialType) = 0;
	// The two colours are passed as six separate integers, front before back, after the panel's
	// width, height and shard size.
	virtual void ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
		const Vector *force, const Vector *forcePos, float width, float height, float shardSize, int surfaceType,
		int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue) = 0;
	// The life comes before the size here. Sprite has no life, so its first float is the size;
	// moving a call from one to the other has to drop or add that argument.
	virtual void GlowSprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float life,
		float size, int brightness) = 0;
	virtual void FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *right,
		int entityIndex, int decalIndex, unsigned char materialType) = 0;
	// This operation takes the entity itself, where the others that refer to an entity take its
	// index.
	virtual void Fizz(IRecipientFilter &filter, float delay, const CBaseEntity *entity, int modelIndex, int density,
		int current) = 0;
	virtual void KillPlayerAttachments(IRecipientFilter &filter, float delay, int player) = 0;
	// The direction is an integer, not a bool, so a caller's bool is widened to 0 or 1.
	virtual void LargeFunnel(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
		int reversed) = 0;
	virtual void MetalSparks(IRecipientFilter &filter, float delay, const Vector *position,
		const Vector *direction) = 0;
	virtual void EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		bool explosive) = 0;
	virtual void PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
		int entityIndex) = 0;
	virtual void ShowLine(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end) = 0;
	// The frame rate is an integer here but a float in IEffects::Smoke, so a rate passed on from
	// there loses its fraction.
	virtual void Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate) = 0;
	virtual void Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude, int trailLength,
		const Vector *direction) = 0;
	virtual void Sprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float size,
		int brightness) = 0;
	virtual void SpriteSpray(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		int modelIndex, int speed, float noise, int count) = 0;
	virtual void WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex) = 0;
	// From here some operations take their vectors and angles by reference rather than by pointer,
	// so those arguments can't be left out with a null.
	virtual void MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles,
		float scale, int type) = 0;
	virtual void Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
		float size, float speed) = 0;
	virtual void GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
		int type) = 0;
	virtual void DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin, const char *effectName,
		const CEffectParams &params) = 0;
	// The model and skin come before the position, unlike most of the operations that take a
	// position.
	virtual void PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin, const Vector *position,
		const QAngle *angles, const Vector *velocity, int flags, int effects) = 0;
	// The one operation without a filter or a delay: it gets nothing but the recorded data.
	virtual void TriggerTempEntity(KeyValues *data) = 0;
};

