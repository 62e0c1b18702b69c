// The temp-entity manager: the one CTempEnts behind g_pTempEntityManager
// owns every local temp entity (C_LocalTempEntity). Entities come from a
// fixed-block pool (25 blocks a blob, so spawning stops calling the general
// allocator once the pool has grown to the peak) and live in an active list
// of at most 500, appended at the tail and walked head to tail once a frame
// (RunFrame). A low-priority allocation at 500 is refused ("Overflow 500
// temporary ents!\n"); a high-priority one first frees the oldest
// low-priority entity, and is refused only when all 500 are high priority
// ("Couldn't alloc a high priority TENT (max 500)!\n"). Entities handed to a
// caller may be changed at once but not kept beyond the frame.
//
// Break pieces are lit in groups: g_TentLightingGroups holds {group, piece}
// in creation order, g_nTentLightingGroup the newest group number (0 after
// FreeAll). Engine main thread only.
#pragma once

#include "client/effects/itempents.h"
#include "client/effects/particlemgr.h"
#include "tier1/mempool.h"
#include "tier1/utllinkedlist.h"

class CClientEffectMaterials;
class ConVar;
class C_LocalTempEntity;

// At most this many local temp entities are active at a time.
constexpr int MAX_TEMP_ENTITIES = 500;

struct TentLightingGroup
{
	int m_nGroup;
	C_LocalTempEntity *m_pEntity;
};
extern CUtlLinkedList<TentLightingGroup, unsigned short> g_TentLightingGroups;
extern int g_nTentLightingGroup;

class CTempEnts final : public ITempEnts
{
public:
	CTempEnts();
	~CTempEnts() override;
	CTempEnts(const CTempEnts &) = delete;
	CTempEnts &operator=(const CTempEnts &) = delete;

	// Level and frame. StartUp forgets the level's models and frees every
	// entity; LoadLevelAssets loads the models (a missing one stays null and
	// the spawners that need it do nothing); ReleaseLevel and ShutDown free
	// every entity.
	void StartUp() override;
	void ShutDown() override;
	void LoadLevelAssets() override;
	void ReleaseLevel() override;
	// Nothing without entities or outside a game. A frame time of 0 (paused)
	// only shows every entity; otherwise each one that is no longer alive,
	// whose step says no, or that cannot be shown and lacks TENT_KEEP, goes.
	void RunFrame() override;
	void FreeAll() override;

	void SpawnBloodSprite(const Vector &origin, int red, int green, int blue, int alpha, int modelIndex,
		int secondModelIndex, float size) override;
	void SpawnRicochetSprite(const Vector &position, const EngineModel *model, float duration, float scale) override;
	// A flash of a type 1 to 5 on attachment 1 of the entity (the position
	// and angles are not used); 3 and 4 give the pistol flash.
	void MuzzleFlashAt(const Vector &position, const QAngle &angles, int type, CBaseHandle entity,
		bool firstPerson) override;
	// A flash of the type on the attachment, first or third person (type 3,
	// 6 in third person and 7 in first person draw nothing).
	void MuzzleFlashOnAttachment(int type, CBaseHandle entity, int attachment, bool firstPerson) override;
	// A spent casing of the type (0 pistol, 1 rifle, 2 shotgun) thrown from
	// the position along the angles, turned as the gun; nothing while
	// "cl_ejectbrass" is 0.
	void EjectShell(const Vector &position, const QAngle &angles, const QAngle &gunAngles, int shellType) override;
	C_LocalTempEntity *SpawnModelTent(const EngineModel *model, const Vector &origin, const QAngle &angles,
		const Vector &velocity, float lifetime, int flags) override;
	// Pieces of a broken object of the size; a count of 0 is worked out
	// from the size's faces (÷ 432); at most "func_break_max_pieces".
	void SpawnBreakPieces(const Vector &position, const QAngle &angles, const Vector &size, const Vector &direction,
		float randomness, float lifetime, int count, int modelIndex, unsigned char breakFlags) override;
	void SpawnBubbleBox(const Vector &mins, const Vector &maxs, float height, int modelIndex, int count,
		float speed) override;
	void SpawnBubbleLine(const Vector &start, const Vector &end, float waterHeight, int modelIndex, int count,
		float speed) override;
	void StyleExplosionSprite(C_LocalTempEntity *entity, float scale, int explosionFlags) override;
	void SpawnFizz(const C_BaseEntity *entity, int modelIndex, int density, int current) override;
	C_LocalTempEntity *SpawnAnimatedSprite(const Vector &position, int spriteModelIndex, float frameRate) override;
	void StyleSmokeSprite(C_LocalTempEntity *entity, float scale) override;
	C_LocalTempEntity *SpawnSpriteTent(const Vector &position, const Vector &direction, float scale, int modelIndex,
		int renderMode, int renderEffect, float alpha, float lifetime, int flags, const Vector &normal) override;
	void AttachTentToPlayer(int playerIndex, int modelIndex, float heightOffset, float lifetime) override;
	void KillAttachedTents(int playerIndex) override;
	void SpawnSpriteSpray(const Vector &position, const Vector &direction, int modelIndex, int count, int speed,
		int spread) override;
	void SpawnSpriteLine(const Vector &start, const Vector &end, int modelIndex, int count, float lifetime,
		float size, float amplitude, int renderAmount, float speed) override;
	void SpawnFlareGlow(const Vector &position) override;
	void IgnoredRequest(int, int, int, int) override {}
	// Calibre shells bounce silently: their bounce codes name no sound.
	void EjectCaliberShell(const Vector &position, const QAngle &angles, int speed, int caliberType,
		C_BasePlayer *owner) override;
	// The entity's bounce sound for its code, louder with its speed, to the
	// local player; nothing for an unknown code or no damping.
	void PlayBounceSound(C_LocalTempEntity *entity, float damping) override;
	void PhysicsProp(int modelIndex, int skin, const Vector &position, const QAngle &angles, const Vector &velocity,
		int flags, int effectFlags) override;
	void AttachViewFlashModel(int, C_BaseEntity *entity, int, int) override;

	// Allocation: a prepared entity at the position or null (low priority
	// refused at 500; high priority frees the oldest low-priority one
	// first).
	C_LocalTempEntity *AllocTent(const Vector &position, const EngineModel *model);
	C_LocalTempEntity *AllocPriorityTent(const Vector &position, const EngineModel *model);
	void FreeTent(unsigned short index);
	bool FreeOneLowPriorityTent();
	bool ShowTent(C_LocalTempEntity *entity);
	// Looks the twelve flash materials up once.
	void CacheFlashMaterials();

	int ActiveCount() const { return m_ActiveTents.Count(); }
	// The active entities, head (oldest) to tail.
	const CUtlLinkedList<C_LocalTempEntity *, unsigned short> &ActiveTents() const { return m_ActiveTents; }

private:
	C_LocalTempEntity *AllocateBlock(const Vector &position, const EngineModel *model);
	// The flash builders.
	void MuzzleFlash_Shotgun_Player(CBaseHandle entity, int attachment);
	void MuzzleFlash_Shotgun_NPC(CBaseHandle entity, int attachment);
	void MuzzleFlash_SMG1_Player(CBaseHandle entity, int attachment);
	void MuzzleFlash_Pistol_Player(CBaseHandle entity, int attachment);
	void MuzzleFlash_357_Player(CBaseHandle entity, int attachment);
	void MuzzleFlash_Combine_Player(CBaseHandle entity, int attachment);
	void MuzzleFlash_Strider(CBaseHandle entity, int attachment);

public:
	// Models of the level (the manager does not own them).
	const EngineModel *m_pViewFlashModel = nullptr;

private:
	CFixedBlockPool m_TempEntsPool;
	CUtlLinkedList<C_LocalTempEntity *, unsigned short> m_ActiveTents;

public:
	const EngineModel *m_pMuzzleSpriteModels[10] = {};
	const EngineModel *m_pPulseFlashModels[4] = {};
	const EngineModel *m_pShellModels[3] = {};
	const EngineModel *m_pCombineFlashModels[2] = {};
	const EngineModel *m_pCaliberShellModels[6] = {};
	ParticleMaterialHandle m_hPlayerFlashMaterials[4] = {};
	ParticleMaterialHandle m_hNpcFlashMaterials[4] = {};
	ParticleMaterialHandle m_hPlayerCombineFlashMaterials[2] = {};
	ParticleMaterialHandle m_hNpcCombineFlashMaterials[2] = {};
};

// The static manager g_pTempEntityManager points at.
CTempEnts &TempEntityManager();

// The muzzle flashes' materials, third-person and first-person, held while a
// level runs (a client-effect precache list).
extern CClientEffectMaterials PrecacheEffectMuzzleFlash;

// "muzzleflash_light": the third-person combine flash (and the animation
// events' flash) light their surroundings while not 0.
extern ConVar muzzleflash_light;
// "cl_ejectbrass": shells are thrown while not 0.
extern ConVar cl_ejectbrass;
// "func_break_max_pieces": the most pieces one break makes.
extern ConVar func_break_max_pieces;
