// C_SceneEntity: the client half of a choreographed scene the server plays
// (network class "CSceneEntity", receive table "DT_SceneEntity"). The client
// does not replay the whole scene: on the entity's first update it loads the
// same scene (the "Scenes" string table names it, the scene file cache holds
// it), keeps only its facial events (expressions and flex animations) and
// plays those on its actors' client entities. The server says whether the
// scene plays, whether it is paused, and a time to which the client resets
// its clock.
//
// Received names are outside input: a string index the table lacks names no
// scene, and a scene name with ".." or a rooted path is refused.
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/choreography/ichoreoeventcallback.h"
#include "tier1/utlvector.h"

class C_BaseFlex;
class CChoreoActor;
class CChoreoEvent;
class CChoreoScene;

// The most actors a scene entity receives.
#define SCENE_ENTITY_MAX_ACTORS 16

// An event start that waits for its actor's entity to arrive.
struct SceneDeferredStart
{
	float m_flStartTime;
	CChoreoScene *m_pScene;
	CChoreoEvent *m_pEvent;
};

class C_SceneEntity : public C_BaseEntity, public IChoreoEventCallback
{
public:
	C_SceneEntity() = default;
	~C_SceneEntity() override;

	const char *GetDeclaredClassName() override { return "C_SceneEntity"; }
	const char *GetNetworkClassName() override { return "C_SceneEntity"; }
	int NetworkClassDeclared() override { return 0; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void BeforeDataUpdate(int updateType) override;
	// The first update loads the scene; a change of the playing flag attaches
	// the scene to the actors (or detaches it) and restarts it.
	void PostDataUpdate(int updateType) override;
	void RunClientThink() override;

	// IChoreoEventCallback
	void OnEventStart(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override;
	void OnEventEnd(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override;
	void OnEventProcess(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override {}
	bool IsEventFinished(float currentTime, CChoreoScene *scene, CChoreoEvent *event) override { return true; }

	// Expressions and flex animations go to the actor's scene events.
	virtual void StartFlexAnimationEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event);
	virtual void EndFlexAnimationEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event);
	virtual void StartExpressionEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event);
	virtual void EndExpressionEvent(CChoreoScene *scene, C_BaseFlex *actor, CChoreoEvent *event);

	// The scene's file name from the "Scenes" table ("" for none).
	const char *SceneFileName() const;
	// Releases any scene, then loads the named one.
	void OpenSceneFile(const char *fileName);
	// The scene of the file, parsed from the cache's bytes; none when the
	// name is refused, the cache has no bytes for it, or it has no cache.
	CChoreoScene *BuildSceneFromCache(const char *fileName);
	// Drops the deferred starts; with a scene, clears its events from the
	// actors, detaches it from them and deletes it.
	void ReleaseScene();
	void ClearActorEvents(bool canceled);
	// The entity of the scene's actor (by its place in the actor list).
	C_BaseFlex *ActorEntityFor(CChoreoActor *actor) const;
	void DeferEventStart(float time, CChoreoScene *scene, CChoreoEvent *event);
	void RetryDeferredEvents();
	// One frame of playback.
	void AdvancePlayback(float frameTime);

	CChoreoScene *GetScene() const { return m_pScene; }
	int DeferredStartCount() const { return m_DeferredStarts.Count(); }

	// Received.
	bool m_bIsPlayingBack = false;
	bool m_bPaused = false;
	float m_flCurrentTime = 0.0f;
	float m_flForceClientTime = 0.0f;
	int m_nSceneStringIndex = 0;
	// The actors' entities; a received length resizes it, new slots naming
	// no entity.
	CUtlVector<CBaseHandle> m_hActorList;
	bool m_bWasPlaying = false;

private:
	CChoreoScene *m_pScene = nullptr;
	CUtlVector<SceneDeferredStart> m_DeferredStarts;
};

// The network class's create function.
IClientNetworkable *C_SceneEntity_Create(int entityIndex, int serialNumber);

// Scene tracing: printed only while "scene_print" is 1, 3 or negative, as
// "%8.3f[%d] cl:  <message>" with the engine's time and tick.
void SceneTracePrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "scenefilecache_status": the scene file cache prints its status.
void PrintSceneFileCacheStatus();
