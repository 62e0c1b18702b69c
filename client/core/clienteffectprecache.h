// The client-effect precache system: a game system through which every
// registered client effect loads its assets when a level starts (before
// any of the level's entities exist) and releases them when the level has
// ended (after its entities are gone).
#pragma once

#include "game_shared/core/gamesystem.h"
#include "tier1/utlvector.h"

// A client effect that keeps assets per level.
class CClientEffect
{
public:
	// true: load the effect's assets; false: release them.
	virtual void Cache(bool precache) = 0;

protected:
	~CClientEffect() = default;
};

class CClientEffectPrecacheSystem : public IGameSystem
{
public:
	// Appends an effect (effects register themselves at load).
	void RegisterEffect(CClientEffect *effect);

	const char *GetSystemName() override { return "CCLientEffectPrecacheSystem"; }
	bool InitSystem() override { return true; }
	// Forgets every effect (they are not told).
	void ShutdownSystem() override;
	// Every effect's Cache(true) in registration order, then the material
	// system caches the materials in use.
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override {}
	void OnLevelUnloadBeforeEntities() override {}
	// Every effect's Cache(false).
	void OnLevelUnloadAfterEntities() override;
	void OnSaveGame() override {}
	void OnRestoreGame() override {}
	void RemoveSelfIfRequested() override {}
	bool HasFrameHooks() override { return false; }

private:
	CUtlVector<CClientEffect *> m_Effects;
};

// The one system, built on the first call.
CClientEffectPrecacheSystem *GetClientEffectPrecacheSystem();
