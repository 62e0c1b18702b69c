// CSceneEntity: the map entity ("logic_choreographed_scene", also
// "scripted_scene") that plays one choreography scene on the characters of a
// level. It loads its scene file through the engine's scene file cache the
// first time it is started, resolves the scene's actor names to flex
// entities, is advanced once per server frame by the scene manager
// (scenemanager.h), hands each scene event to its actor and reports through
// its outputs. It is sent to every client while its scene animates faces
// (flexanimation or expression events) and to none otherwise.
//
// Playback states: idle -> loading (m_bAsyncVCDLoadPending) -> waiting
// (an actor busy) -> playing (m_bIsPlayingBack) <-> paused (m_bPaused) ->
// idle again when the scene finishes or is cancelled.
//
// Scene files are text (".vcd", read through g_SceneTokenProcessor) or the
// binary form; a missing file warns "Scene '%s' missing!\n" once per name.
// Every message of the entity goes through LogScenePrintf ("scene_print").
#pragma once

#include "engine/iscenefilecache.h"
#include "game_shared/choreography/ichoreoeventcallback.h"
#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "tier1/utlvector.h"

class CBaseFlex;
class CChoreoActor;
class CChoreoEvent;
class CChoreoScene;
class CSceneListManager;
class ConVar;

// Busy-actor policies (m_BusyActor).
enum
{
	SCENE_BUSYACTOR_DEFAULT = 0,       // start anyway
	SCENE_BUSYACTOR_WAIT = 1,          // wait while the actor speaks
	SCENE_BUSYACTOR_INTERRUPT = 2,     // pause the actor's other scenes
	SCENE_BUSYACTOR_INTERRUPT_CANCEL = 3, // cancel the actor's other scenes
};

// What ends an automated pause (m_nAutomatedAction).
enum
{
	SCENE_ACTION_UNKNOWN = 0,
	SCENE_ACTION_CANCEL = 1,
	SCENE_ACTION_RESUME = 2,
};

// Picks a move-to mark where the actor fits: a candidate is accepted when
// the actor's collision box placed at its origin starts in no solid (mask
// 0x0200400B, the actor itself ignored). The first candidate examined is
// kept as the fall-back for when none fits.
class CSceneFindMarkFilter : public IEntityFindFilter
{
public:
	void SetActor(CBaseEntity *actor) { m_hActor = actor; }
	bool AcceptMark(CBaseEntity *candidate) override;
	CBaseEntity *FirstMarkSeen() const { return m_hFirstMark.Get(); }

private:
	CHandle<CBaseEntity> m_hActor;
	CHandle<CBaseEntity> m_hFirstMark;
};

class CSceneEntity : public CPointEntity, public IChoreoEventCallback, public ISceneFileCacheCallback
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	static constexpr int MAX_TARGETS = 8;
	// Most resolved actors sent to clients.
	static constexpr int MAX_NETWORKED_ACTORS = 16;

	CSceneEntity();
	~CSceneEntity() override;

	// Engine hooks.
	const char *GetDeclaredClassName() override { return "CSceneEntity"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CSceneEntity"; }
	int NetworkClassDeclared() override { return 1; }
	// Precaches only.
	void SpawnEntity() override;
	// The resume scene, then the scene file (nothing for a generated scene).
	void PrecacheAssets() override;
	// Joins the scene manager.
	void ActivateOnLevelStart() override;
	// The scene manager advances the entity; its own think does nothing.
	void RunThink() override {}
	void PrepareForRemoval() override;
	int RecomputeTransmitState() override;
	// A playing scene is loaded again and caught up to its saved time.
	void AfterRestore() override;

	// Loading.
	static CChoreoScene *LoadSceneBlocking(const char *fileName);
	void RequestAsyncLoad(const char *fileName);
	bool OnSceneDataLoaded(const char *fileName, bool binary, size_t size, const void *data) override;
	void DiscardScene();
	// A scene of one speech event of the sound, as long as the sound.
	CChoreoScene *GenerateSceneForSound(CBaseFlex *actor, const char *soundName);
	// The scene animates faces on clients (flexanimation or expression events).
	bool NeedsClientFlex() const;

	// Small operations.
	void SetSceneTime(float time);
	// "snd_mixahead", or 0.1 s without it.
	float SoundLatency() const;
	bool UsesActor(CBaseEntity *entity);
	void AddCompletionListener(CSceneEntity *scene);
	void JoinListManager(CSceneListManager *manager);
	void ForgetActivatorTargets();
	// The loaded scene's length, else the cached one + 0.075 s.
	float EstimateDuration();
	const char *SceneFileName() const { return m_iszSceneFile ? m_iszSceneFile : ""; }
	CChoreoScene *GetScene() const { return m_pChoreoScene; }

	// Playback control.
	virtual void BeginPlayback();
	bool CheckActorsAvailable();
	virtual void AdvanceScene(float frameTime);
	virtual void UpdateWhilePaused();
	virtual void PauseScene();
	virtual void ResumeScene();
	virtual void CancelScene();
	virtual void FinishScene(bool canceled, bool fireCompletion);
	virtual void ResumeThroughResumeScene();
	void ResetInterruptState();
	void CheckInterruptFinished();
	bool TryInterruptBy(CSceneEntity *other);
	virtual void NoteInterruptSceneFinished(CSceneEntity *scene);
	void CancelIfActorInvolved(CBaseEntity *actor);
	void ReturnActorsToIdle();
	// The speech sounds of the scene and its subscenes (loaded here) by
	// start time, offset by the given time.
	struct SpeechSound
	{
		char name[64];
		float time;
	};
	void CollectSpeechSounds(CChoreoScene *scene, CUtlVector<SpeechSound> &sounds, float offset);
	void PrefetchSpeechSounds(const CUtlVector<SpeechSound> &sounds);
	// Asks for the frames of every animation that the scene's gesture and
	// sequence events play, so that blocks not yet in memory start loading;
	// "scene_async_prefetch_spew" reports what it found.
	void PrefetchAnimationBlocks(CChoreoScene *scene);

	// Scene-level events.
	virtual void OnSectionPause(CChoreoScene *scene, const char *parameters);
	void OnStopPoint(CChoreoScene *scene, const char *parameters);
	void OnLoopEvent(CChoreoScene *scene, CChoreoEvent *event);
	void OnInterruptStart(CChoreoScene *scene, CChoreoEvent *event);
	void OnInterruptEnd(CChoreoScene *scene, CChoreoEvent *event);

	// The scene's events on actors.
	void OnEventStart(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override;
	void OnEventEnd(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override;
	void OnEventProcess(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override;
	bool IsEventFinished(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override;

	virtual void OnExpressionStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnExpressionEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnFlexAnimationStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnFlexAnimationEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnGestureStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnGestureEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnLookAtStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target, CChoreoEvent *event);
	virtual void OnLookAtEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnMoveToStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target, CChoreoEvent *event);
	virtual void OnMoveToEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnSpeakStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event, int soundLevel);
	virtual void OnSpeakEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnFaceStart(CChoreoScene *scene, CBaseFlex *actor, CBaseEntity *target, CChoreoEvent *event);
	virtual void OnFaceEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnSequenceStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnSequenceEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnSubSceneStart(CChoreoScene *scene, CChoreoEvent *event);
	virtual void OnGenericStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnGenericEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnPermitResponsesStart(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);
	virtual void OnPermitResponsesEnd(CChoreoScene *scene, CBaseFlex *actor, CChoreoEvent *event);

	// Actors and targets.
	virtual CBaseFlex *FindActorByName(const char *name);
	CBaseFlex *FindActorForChoreoActor(CChoreoActor *actor);
	CBaseFlex *FindActorByIndex(int index);
	CBaseEntity *FindSceneEntityByName(const char *name, CBaseEntity *actor, bool flexOnly, bool markFilter);
	CBaseEntity *FindTargetByName(const char *name, bool flexOnly);
	void EndActorSceneEvents(CChoreoScene *scene, bool canceled);
	// The sound the player hears for a speech event; false: nothing.
	bool SoundNameForPlayer(CChoreoEvent *event, CBaseEntity *player, char *buffer, int size);
	virtual float PostSpeechDelay() { return 1.0f; }

	// Inputs.
	void InputStartPlayback(inputdata_t &data);
	void InputPausePlayback(inputdata_t &data);
	void InputResumePlayback(inputdata_t &data);
	void InputCancelPlayback(inputdata_t &data);
	void InputCancelAtNextInterrupt(inputdata_t &data);
	void InputInterjectResponse(inputdata_t &data);
	void InputStopWaitingForActor(inputdata_t &data);
	void InputTriggerEvent(inputdata_t &data);
	void InputScriptPlayerDeath(inputdata_t &data);

	// Fields.
	string_t m_iszSceneFile;
	string_t m_iszResumeSceneFile;
	CHandle<CBaseEntity> m_hWaitingForThisResumeScene;
	bool m_bWaitingForResumeScene;
	string_t m_iszTarget1, m_iszTarget2, m_iszTarget3, m_iszTarget4, m_iszTarget5, m_iszTarget6, m_iszTarget7,
		m_iszTarget8;
	CHandle<CBaseEntity> m_hTarget1, m_hTarget2, m_hTarget3, m_hTarget4, m_hTarget5, m_hTarget6, m_hTarget7, m_hTarget8;
	bool m_bIsPlayingBack;
	bool m_bPaused;
	float m_flForceClientTime;
	float m_flCurrentTime;
	float m_flFrameTime;
	bool m_bCancelAtNextInterrupt;
	bool m_bAutomated;
	int32 m_nAutomatedAction;
	float m_flAutomationDelay;
	float m_flAutomationTime;
	bool m_bPausedViaInput;
	bool m_bWaitingForActor;
	bool m_bWaitingForInterrupt;
	bool m_bInterruptedActorsScenes;
	bool m_bBreakOnNonIdle;
	CUtlVector<CHandle<CBaseFlex>> m_hActorList;
	CUtlVector<CHandle<CBaseFlex>> m_hRemoveActorList;
	bool m_bAsyncVCDLoadPending;
	bool m_bSceneFileMissing;
	CChoreoScene *m_pChoreoScene;
	int32 m_nSceneStringIndex;
	ConVar *m_pSoundMixAheadVar;
	CBaseEntityOutput m_OnStart;
	CBaseEntityOutput m_OnCompletion;
	CBaseEntityOutput m_OnCanceled;
	CBaseEntityOutput m_OnTrigger1, m_OnTrigger2, m_OnTrigger3, m_OnTrigger4, m_OnTrigger5, m_OnTrigger6,
		m_OnTrigger7, m_OnTrigger8;
	int32 m_nInterruptCount;
	bool m_bInterrupted;
	CHandle<CSceneEntity> m_hInterruptScene;
	bool m_bCompletedEarly;
	bool m_bInterruptSceneFinished;
	CUtlVector<CHandle<CSceneEntity>> m_hNotifySceneCompletion;
	CUtlVector<CHandle<CSceneListManager>> m_hListManagers;
	bool m_bRestoringPlayback;
	bool m_bGenerated;
	string_t m_iszSoundName;
	CHandle<CBaseEntity> m_hActor;
	CHandle<CBaseEntity> m_hActivator;
	int32 m_BusyActor;
	int32 m_iPlayerDeathBehavior;

private:
	string_t *TargetName(int index);
	CHandle<CBaseEntity> *TargetHandle(int index);
	CBaseEntityOutput *TriggerOutput(int number);
	void SetPlayingBack(bool playing);
	void SetPaused(bool paused);
	void SetSceneStringIndex();
};

DECLARE_SEND_TABLE(DT_SceneEntity)

// Warns "Scene '%s' missing!\n" the first time a name (case-sensitive) is
// reported; later reports of the same name are silent.
void WarnSceneMissingOnce(const char *fileName);
