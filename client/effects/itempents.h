// The temp-entity manager's interface: every part of the client reaches the
// one manager of local temp entities (shells, break pieces, animated sprites,
// bubbles, muzzle flashes, glows: short-lived visual objects that exist only
// on this client) through g_pTempEntityManager. The operations are in the
// interface's slot order. A spawning operation that answers an entity lets
// the caller set its fields at once; nobody keeps the pointer beyond the
// frame, as the manager may free the entity in any later update.
// Engine main client thread only.
#pragma once

#include "engine/basehandle.h"
#include "tier1/vector.h"

struct EngineModel;
class C_BaseEntity;
class C_BasePlayer;
class C_LocalTempEntity;

class ITempEnts
{
public:
	virtual ~ITempEnts() = default;

	// Level and frame.
	virtual void StartUp() = 0;
	virtual void ShutDown() = 0;
	virtual void LoadLevelAssets() = 0;
	virtual void ReleaseLevel() = 0;
	virtual void RunFrame() = 0;
	virtual void FreeAll() = 0;

	virtual void SpawnBloodSprite(const Vector &origin, int red, int green, int blue, int alpha, int modelIndex,
		int secondModelIndex, float size) = 0;
	virtual void SpawnRicochetSprite(const Vector &position, const EngineModel *model, float duration,
		float scale) = 0;
	virtual void MuzzleFlashAt(const Vector &position, const QAngle &angles, int type, CBaseHandle entity,
		bool firstPerson) = 0;
	virtual void MuzzleFlashOnAttachment(int type, CBaseHandle entity, int attachment, bool firstPerson) = 0;
	virtual void EjectShell(const Vector &position, const QAngle &angles, const QAngle &gunAngles, int shellType) = 0;
	virtual C_LocalTempEntity *SpawnModelTent(const EngineModel *model, const Vector &origin, const QAngle &angles,
		const Vector &velocity, float lifetime, int flags) = 0;
	virtual void SpawnBreakPieces(const Vector &position, const QAngle &angles, const Vector &size,
		const Vector &direction, float randomness, float lifetime, int count, int modelIndex,
		unsigned char breakFlags) = 0;
	virtual void SpawnBubbleBox(const Vector &mins, const Vector &maxs, float height, int modelIndex, int count,
		float speed) = 0;
	virtual void SpawnBubbleLine(const Vector &start, const Vector &end, float waterHeight, int modelIndex, int count,
		float speed) = 0;
	virtual void StyleExplosionSprite(C_LocalTempEntity *entity, float scale, int explosionFlags) = 0;
	virtual void SpawnFizz(const C_BaseEntity *entity, int modelIndex, int density, int current) = 0;
	virtual C_LocalTempEntity *SpawnAnimatedSprite(const Vector &position, int spriteModelIndex,
		float frameRate) = 0;
	virtual void StyleSmokeSprite(C_LocalTempEntity *entity, float scale) = 0;
	virtual C_LocalTempEntity *SpawnSpriteTent(const Vector &position, const Vector &direction, float scale,
		int modelIndex, int renderMode, int renderEffect, float alpha, float lifetime, int flags,
		const Vector &normal) = 0;
	virtual void AttachTentToPlayer(int playerIndex, int modelIndex, float heightOffset, float lifetime) = 0;
	virtual void KillAttachedTents(int playerIndex) = 0;
	virtual void SpawnSpriteSpray(const Vector &position, const Vector &direction, int modelIndex, int count,
		int speed, int spread) = 0;
	virtual void SpawnSpriteLine(const Vector &start, const Vector &end, int modelIndex, int count, float lifetime,
		float size, float amplitude, int renderAmount, float speed) = 0;
	virtual void SpawnFlareGlow(const Vector &position) = 0;
	// Slot kept for the interface's order; does nothing.
	virtual void IgnoredRequest(int, int, int, int) = 0;
	virtual void EjectCaliberShell(const Vector &position, const QAngle &angles, int speed, int caliberType,
		C_BasePlayer *owner) = 0;
	virtual void PlayBounceSound(C_LocalTempEntity *entity, float damping) = 0;
	virtual void PhysicsProp(int modelIndex, int skin, const Vector &position, const QAngle &angles,
		const Vector &velocity, int flags, int effectFlags) = 0;
	// Of the four arguments only the entity is used.
	virtual void AttachViewFlashModel(int, C_BaseEntity *entity, int, int) = 0;
};

// The one manager from load to unload (tests may point it at a recorder).
extern ITempEnts *g_pTempEntityManager;
