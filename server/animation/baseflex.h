// CBaseFlex: the animated entity with facial flex controllers and the actor
// side of choreographed scenes. It keeps one weight per flex controller of
// its model ("DT_BaseFlex"), the point its eyes look at, and runs the events
// of the scenes it plays in: expressions and flex animations change its
// weights, gestures and sequences become overlay layers, look-at, face and
// move-to events steer it when it is an NPC. It applies expressions of the
// expression files (flexexpressions.h) through a per-file table from the
// file's keys to its own controllers.
#pragma once

#include <map>
#include <vector>

#include "server/animation/baseanimatingoverlay.h"
#include "game_shared/animation/flexexpressions.h"

class CChoreoActor;
class CAI_BaseNPC;
class CChoreoEvent;
class CChoreoScene;
class KeyValues;
struct ExpressionRecord;

// The flex weights an entity holds (MAX_FLEX_WEIGHTS):
// game_shared/animation/flexexpressions.h.


// One active scene event of an actor.
struct CFlexSceneEvent
{
	CChoreoEvent *m_pEvent = nullptr;
	CChoreoScene *m_pScene = nullptr;
	CChoreoActor *m_pActor = nullptr;
	bool m_bStarted = false;
	int32 m_iLayer = 0;
	int32 m_iPriority = 0;
	int32 m_nSequence = 0;
	bool m_bIsGesture = false;
	float m_flWeight = 0.0f;
	CHandle<CBaseEntity> m_hTarget;
	bool m_bIsMoving = false;
	bool m_bHasArrived = false;
	float m_flInitialYaw = 0.0f;
	float m_flNextCheckTime = 0.0f;
	// What a class of its own makes of the event: its private kind, the yaws
	// of a face event (degrees) and when its next step acts.
	int32 m_nType = 0;
	float m_flTargetYaw = 0.0f;
	float m_flFacingYaw = 0.0f;
	float m_flNextActionTime = 0.0f;

	// Flex animation fading: 0 when suppressed, else 1.
	void StartWeight(bool suppressed) { m_flWeight = suppressed ? 0.0f : 1.0f; }
	// Down 0.2 while suppressed, up 0.1 otherwise; the new weight.
	float UpdateWeight(bool suppressed);
};

class CBaseFlex : public CBaseAnimatingOverlay
{
public:
	typedef CBaseAnimatingOverlay BaseClass;
	DECLARE_DATADESC();

	CBaseFlex();
	~CBaseFlex() override;

	const char *GetDeclaredClassName() override { return "CBaseFlex"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBaseFlex"; }
	void AssignModel(const char *modelPath) override;

	virtual void SetViewTargetPosition(const Vector &position);
	virtual bool BeginSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event,
		CChoreoActor *actor, CBaseEntity *target);
	virtual void RunSceneEvents();
	virtual bool ProcessSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	virtual bool FinishSceneEvent(CFlexSceneEvent *record, bool fastKill, bool cancelled);
	virtual bool CheckSceneEventDone(CFlexSceneEvent *record, float time, CChoreoScene *scene, CChoreoEvent *event);

	// Weights and eyes.
	int FlexControllerCount();
	void SetFlexWeight(int index, float value);
	float FlexWeightAt(int index);
	int FlexControllerByName(const char *name);
	int FlexControllerIndexOf(const char *name);
	void ToggleBlink();

	// Scene events.
	void AddSceneEvent(CChoreoScene *scene, CChoreoEvent *event, CBaseEntity *target = nullptr);
	void RemoveSceneEvent(CChoreoScene *scene, CChoreoEvent *event, bool fastKill);
	void RemoveSceneEventsOfScene(CChoreoScene *scene, bool cancelled);
	bool CheckSceneEvent(float time, CChoreoScene *scene, CChoreoEvent *event);
	bool HasMoveToSceneEvent();
	void AddActiveScene(CChoreoScene *scene);
	void RemoveActiveScene(CChoreoScene *scene);
	int SceneChannelOffset(CChoreoScene *scene);
	void SetAllowResponsesEndTime(float time) { m_flAllowResponsesEndTime = time; }
	bool PermitsResponsesFor(float seconds);
	int SceneEventCount() const { return m_SceneEvents.Count(); }
	CFlexSceneEvent &SceneEventAt(int i) { return m_SceneEvents[i]; }

	// Event handlers.
	bool PrepareGestureEvent(CFlexSceneEvent *record, CChoreoEvent *event, CChoreoActor *actor);
	bool PrepareSequenceEvent(CFlexSceneEvent *record, CChoreoEvent *event, CChoreoActor *actor);
	// A gesture sequence's "faceposer" tags: the event's shifted tags more
	// than 0.05 away from the sequence's are moved to them (a warning each),
	// then the playback tags follow the shifted tags' order.
	void RepositionGestureTags(KeyValues *faceposer, int sequence, CChoreoScene *scene, CChoreoEvent *event,
		CChoreoActor *actor);
	bool StartGestureLayer(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event, CChoreoActor *actor);
	bool StartSequenceLayer(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event, CChoreoActor *actor);
	bool ProcessGestureEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	bool ProcessSequenceEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	bool ProcessFlexAnimationEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	void ApplyFlexAnimation(CFlexSceneEvent *record);
	bool IsFlexAnimationSuppressed(CFlexSceneEvent *record);
	bool EnterSceneSchedule();

	// NPC steering (look-at, face, move-to).
	bool StartMoveToEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event, CChoreoActor *actor,
		CBaseEntity *target);
	bool ProcessLookAtEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	bool ProcessFaceEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	bool ProcessMoveToEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	int MoveToActivity(CChoreoEvent *event);
	// The scene_showmoveto mark: an arrow from the entity to the point
	// dropped to the floor, and the NPC's hull there.
	void DrawMoveToMark(CAI_BaseNPC *npc, const Vector &point, int r, int g, int b);

	// Expressions.
	void EnsureControllerMapping(void *file);
	// The controller of a file's key; -1 (with a warning) when the key is
	// outside the file's keys or no mapping can be made.
	int FlexControllerLocalToGlobal(void *file, int key);
	void ApplyFlexSetting(const char *name, float scale, void *file, void *overrideFile, bool newExpression);
	bool ProcessExpressionEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);

	float m_flexWeight[MAX_FLEX_WEIGHTS];
	Vector m_viewtarget;
	int32 m_blinktoggle;
	CUtlVector<CFlexSceneEvent> m_SceneEvents;
	CExpressionKeyMappings m_KeyMappings;
	float m_flAllowResponsesEndTime;
	CUtlVector<CChoreoScene *> m_ActiveScenes;
	bool m_bUpdateLayerPriorities;
	float m_flLastFlexAnimationTime;
};

DECLARE_SEND_TABLE(DT_BaseFlex)

// Whether clients animate flex tracks themselves ("scene_clientflex").
extern bool g_bClientFlex;
// The flex weights are sent only while clients do not animate them.
const void *FlexWeightsSendProxy(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// Controller names that belong to the body rather than the face.
bool IsBodyFlexController(const char *name);

class ConVar;
extern ConVar scene_allowoverrides;
