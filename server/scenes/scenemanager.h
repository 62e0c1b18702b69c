// The scene manager ("scene_manager", one per level, created on demand by
// SceneManagerEntity and never saved) keeps every scene entity that has
// activated, advances each once per server frame, answers what other code
// asks about an actor's scenes and keeps speech that was due while a saved
// game was restored until a client can hear it.
//
// The scene list manager ("logic_scene_list_manager") is an ordered list of
// up to 16 scenes or other list managers ("scene0" .. "scene15"): when one
// starts, the entries before it are removed; "Shutdown" removes them all.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class CSceneEntity;

// A speech line skipped while a saved game was restored.
struct QueuedSceneSound
{
	CHandle<CBaseEntity> actor;
	char soundName[128];
	int32 soundLevel = 75;
	float timeInThePast = 0.0f;  // seconds before "now" the line began
};

class CSceneManager : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	// Queued lines older than this many milliseconds are dropped.
	static constexpr float MAX_REPLAY_AGE_MS = 4096.0f;

	CSceneManager() : CBaseEntity(true) {}

	const char *GetDeclaredClassName() override { return "CSceneManager"; }
	// Never written to saved games.
	int GetCapabilityFlags() override;
	// Thinks from now on, every frame.
	void SpawnEntity() override;
	void RunThink() override { ThinkScenes(); }

	void ThinkScenes();
	void AddScene(CSceneEntity *scene);
	void RemoveScene(CSceneEntity *scene);

	void PauseActorScenes(CBaseEntity *actor, bool instancedOnly);
	void ResumeActorScenes(CBaseEntity *actor, bool instancedOnly);
	void QueueActorScenesResume(CBaseEntity *actor, bool instancedOnly);
	bool ActorScenesInterruptable(CBaseEntity *actor);
	bool ActorInScene(CBaseEntity *actor, bool ignoreInstanced);
	// The same, counting only scenes that are not paused.
	bool IsRunningScriptedSceneAndNotPaused(CBaseEntity *actor, bool ignoreInstanced);
	bool ActorInSpeakingScene(CBaseEntity *actor, bool ignoreInstanced);
	void CancelActorScenes(CBaseEntity *actor, bool instancedOnly, bool breakOnNonIdleOnly, const char *sceneName);

	void QueueRestoredSceneSound(CBaseEntity *actor, const char *soundName, int soundLevel, float timeInThePast);
	// A client became active: the queued lines young enough are played from
	// their actors, the rest dropped.
	void ReplayQueuedSceneSounds();

	CUtlVector<CHandle<CSceneEntity>> m_ActiveScenes;
	CUtlVector<QueuedSceneSound> m_QueuedRestoreSounds;

private:
	void PauseOrResume(CBaseEntity *actor, bool instancedOnly, bool pause);
	float m_flLastThinkTime = 0.0f;
};

// The level's scene manager, created (and spawned) when there is none; none
// when it cannot be created.
CSceneManager *SceneManagerEntity();
// The level's scene manager when there is one (nothing is created).
CSceneManager *ExistingSceneManager();

class CSceneListManager : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	static constexpr int MAX_SCENES = 16;

	const char *GetDeclaredClassName() override { return "CSceneListManager"; }
	// Resolves the listed names (not after a restore: the saved handles stand).
	void ActivateOnLevelStart() override;

	void ResolveListedScenes();
	// A listed entry (scene or list manager) started: every entry before it
	// goes, and the lists that list this one move on too.
	void OnListedSceneStarted(CBaseEntity *entry);
	// Removes every entry, then itself.
	void RemoveListedScenes();
	void RemoveListedEntry(int slot);
	void JoinListManager(CSceneListManager *manager);

	void InputShutdown(inputdata_t &data);

	CUtlVector<CHandle<CSceneListManager>> m_hListManagers;
	string_t m_iszScenes[MAX_SCENES] = {};
	CHandle<CBaseEntity> m_hScenes[MAX_SCENES];
};
