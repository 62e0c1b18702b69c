// CAI_BaseActor: the NPC with a face. On the humanoid (with the behaviour
// host, the blended motor and the expresser host beneath it) it adds a model
// of attention and facial expression:
//
// - Three queues of things worth looking at: m_lookQueue (code and maps,
//   AddLookTargetEntity/AddLookTargetPos), m_syntheticLookQueue (scene
//   events) and m_randomLookQueue (chosen at random: the enemy, something
//   nearby, a point ahead). Each entry's interest eases in over its ramp and
//   out at its end. Each think, while a player could see the actor
//   (COND_IN_PVS), the entries' directions are blended into a head
//   direction (turning the "head_*", "neck_trans", "body_yaw" and
//   "spine_yaw" pose parameters on top of what the face's body controllers
//   say) and the last valid entry gets the eyes (the networked view target).
// - Eye origin, eye direction and head direction are latched once per frame
//   from the "eyes" attachment (m_fLatchedPositions).
// - Expressions: a looping background scene for the NPC state (idle, alert,
//   combat, dead), or the map's "ExpressionOverride"; restarted when it
//   ends. Scene events: "face" turns head, spine and body toward a target;
//   "generic" events named AI_BLINK, AI_HOLSTER, AI_UNHOLSTER, AI_AIM,
//   AI_RANDOMLOOK, AI_RANDOMFACEFLEX, AI_RANDOMHEADFLEX and
//   AI_IGNORECOLLISION are the actor's own.
// - A speech expresser (CAI_Expresser), made with the components; the map
//   key "DontUseSpeechSemaphore" keeps the actor out of the talk tokens.
//
// Models bind eight server-side flex controllers by name ("body_rightleft",
// "chest_rightleft", "head_forwardback", "head_rightleft", "head_updown",
// "head_tilt", "gesture_updown", "gesture_rightleft"); a model without a
// controller or pose parameter binds index -1 (no-op). A model without the
// "eyes" or "forward" attachment loses head turning on its first update.
#pragma once

#include "server/ai/ai_basehumanoid.h"
#include "server/animation/baseflex.h"

// One look target.
struct CAI_InterestTarget_t
{
	DECLARE_DATADESC_MAP()

	enum
	{
		LOOKAT_ENTITY = 0,
		LOOKAT_POSITION = 1,
		LOOKAT_BOTH = 2,
	};

	bool IsThis(CBaseEntity *entity) const { return m_hTarget.Get() == entity; }
	// Not expired, and an entity target's entity still exists.
	bool IsActive() const;
	// An entity target's eye position (refreshed), else the stored position.
	const Vector &GetPosition();
	// The importance eased in over the ramp and out at the end; 0 outside
	// the target's life.
	float Interest() const;

	int m_eType = LOOKAT_ENTITY;
	CHandle<CBaseEntity> m_hTarget;
	Vector m_vecPosition{0.0f, 0.0f, 0.0f};
	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	float m_flRamp = 0.0f;      // the ramp as a share of the target's life
	float m_flInterest = 0.0f;  // the importance
};

// A queue of look targets, in the order they were added. Saved as the count
// and each entry; a count the saved data do not back restores the entries
// that are there.
class CAI_InterestTarget
{
public:
	// Merges with an entry of the same entity added in the same tick with no
	// ramp (the larger importance wins), then appends.
	void AddEntity(CBaseEntity *entity, float importance, float duration, float ramp);
	void AddEntityAndPosition(CBaseEntity *entity, const Vector &position, float importance, float duration,
		float ramp);
	void AddPosition(const Vector &position, float importance, float duration, float ramp);
	// The first entry of the entity, or -1.
	int Find(CBaseEntity *entity) const;
	// Drops the entries that are no longer active.
	void Cleanup();
	int Count() const { return m_list.Count(); }
	CAI_InterestTarget_t &operator[](int i) { return m_list[i]; }
	void Remove(int i) { m_list.Remove(i); }
	void RemoveAll() { m_list.RemoveAll(); }

	CUtlVector<CAI_InterestTarget_t> m_list;

private:
	void Add(int type, CBaseEntity *entity, const Vector &position, float importance, float duration, float ramp);
};

// The look queues' save operations (the count, then each entry).
ISaveRestoreOps *InterestTargetSaveRestoreOps();

// What the look-target pickers fill.
struct LookTargetRequest
{
	CHandle<CBaseEntity> hTarget;
	Vector vecPosition{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
	float flDuration = 0.0f;
	float flImportance = 0.0f;
	float flRamp = 0.0f;
	bool bExcludePlayers = false;
	CAI_InterestTarget *pQueue = nullptr;
};

// The private kinds of the actor's "generic" scene events.
enum
{
	SCENE_AI_BLINK = 1,
	SCENE_AI_HOLSTER,
	SCENE_AI_UNHOLSTER,
	SCENE_AI_AIM,
	SCENE_AI_RANDOMLOOK,
	SCENE_AI_RANDOMFACEFLEX,
	SCENE_AI_RANDOMHEADFLEX,
	SCENE_AI_IGNORECOLLISION,
};

class CAI_BaseActor : public CAI_ExpresserHost<CAI_BaseHumanoid>
{
public:
	typedef CAI_ExpresserHost<CAI_BaseHumanoid> BaseClass;
	DECLARE_DATADESC();

	CAI_BaseActor();
	~CAI_BaseActor() override;

	// ---- Overrides (ai_baseactor.cpp).
	const char *GetDeclaredClassName() override { return "CAI_BaseActor"; }
	Vector GetEyePoint() override;
	void AssignModel(const char *modelPath) override;
	Vector HeadFacing3D() override;
	Vector HeadFacing2D() override;
	Vector EyeFacing3D() override;
	Vector EyeFacing2D() override;
	void SetViewTargetPosition(const Vector &position) override;
	void AdvanceFrame() override;
	void AddLookTargetPos(const Vector &position, float importance, float duration, float ramp) override;
	void AddLookTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp) override;
	void TurnHeadToward(const Vector &position, float interval) override {}
	void UpdateHeadTurn(float interval) override;
	bool CanSeeFromHead(const Vector &position) override { return ValidEyeTarget(position); }
	bool ShouldBruteForceFailedNav() override { return true; }
	void StartTaskRangeAttack1(const AI_TaskEntry *task) override;

	// ---- Overrides (ai_baseactor_expressions.cpp).
	void PrecacheAssets() override;
	bool BuildComponents() override;
	CAI_Expresser *GetExpresser() override { return m_pExpresser; }
	void NoteStateChange(int oldState, int newState) override;
	bool BeginSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event, CChoreoActor *actor,
		CBaseEntity *target) override;
	bool ProcessSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event) override;
	bool CheckSceneEventDone(CFlexSceneEvent *record, float time, CChoreoScene *scene, CChoreoEvent *event) override;

	// ---- Operations the actor adds, in slot order.
	virtual void OnNewLookTarget() {}
	virtual float PickLookTarget(CAI_InterestTarget &queue, bool excludePlayers, float minTime, float maxTime);
	virtual float MakeRandomLookTarget(bool excludePlayers, float minTime, float maxTime)
	{
		return PickLookTarget(m_randomLookQueue, excludePlayers, minTime, maxTime);
	}
	virtual bool PickEnemyLookTarget(LookTargetRequest *request);
	virtual bool PickNearbyLookTarget(LookTargetRequest *request);
	virtual void PickRandomPointLookTarget(LookTargetRequest *request, float minTime, float maxTime);
	virtual bool HasLookTarget() { return m_lookQueue.Count() > 0; }
	virtual void NoteLookTargetChoice(LookTargetRequest *request) {}
	virtual void ClearLookTarget(CBaseEntity *entity);
	virtual void ExpireCurrentRandomLookTarget();
	virtual bool ValidHeadTarget(const Vector &position);
	virtual float HeadTargetValidity(const Vector &position);
	virtual void PlayExpressionForState(int state);
	// A random expression scene for the state; none in this class.
	virtual const char *SelectRandomExpressionForState(int state) { return nullptr; }
	virtual CAI_Expresser *CreateExpresser();

	// ---- Other operations.
	void UpdateLatchedValues();
	void SetHeadDirection(const Vector &target, float influence);
	bool ValidEyeTarget(const Vector &position);
	static bool IsServerSideFlexController(const char *name);
	// The flex base's index of a server-side controller; a name that is not
	// on the server-side list is reported once and answers -1.
	int FindServerFlexController(const char *name);
	// Plays the expression scene (a looping background scene); its duration.
	float SetExpression(const char *sceneName);
	void ClearExpression();
	void InputSetExpressionOverride(inputdata_t &data);
	void AccumulateYawChange(float yaw, float intensity);
	bool ApplyAccumulatedYaw();
	bool RandomFaceFlex(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	// The expression upkeep of the per-think look maintenance: an ended
	// expression scene starts again; a timed random expression that ran out
	// gives way to the state's.
	void RestartEndedExpression();
	void CheckExpressionTimer();

	// ---- Fields.
	float m_flAccumYawDelta = 0.0f;
	float m_flAccumYawScale = 0.0f;
	int m_fLatchedPositions = 0;
	Vector m_latchedEyeOrigin{0.0f, 0.0f, 0.0f};
	Vector m_latchedEyeDirection{0.0f, 0.0f, 0.0f};
	Vector m_latchedHeadDirection{0.0f, 0.0f, 0.0f};
	Vector m_goalHeadDirection{0.0f, 0.0f, 0.0f};
	float m_goalHeadInfluence = 0.0f;
	float m_goalSpineYaw = 0.0f;
	float m_goalBodyYaw = 0.0f;
	Vector m_goalHeadCorrection{0.0f, 0.0f, 0.0f};
	float m_flBlinktime = 0.0f;
	CHandle<CBaseEntity> m_hLookTarget;
	CAI_InterestTarget m_lookQueue;
	CAI_InterestTarget m_syntheticLookQueue;
	CAI_InterestTarget m_randomLookQueue;
	float m_flNextRandomLookTime = 0.0f;
	int m_ParameterBodyYaw = -1;
	int m_ParameterSpineYaw = -1;
	int m_ParameterNeckTrans = -1;
	int m_ParameterHeadYaw = -1;
	int m_ParameterHeadPitch = -1;
	int m_ParameterHeadRoll = -1;
	int m_FlexweightBodyRightLeft = -1;
	int m_FlexweightChestRightLeft = -1;
	int m_FlexweightHeadForwardBack = -1;
	int m_FlexweightHeadRightLeft = -1;
	int m_FlexweightHeadUpDown = -1;
	int m_FlexweightHeadTilt = -1;
	int m_ParameterGestureHeight = -1;
	int m_ParameterGestureWidth = -1;
	int m_FlexweightGestureUpDown = -1;
	int m_FlexweightGestureRightLeft = -1;
	float m_flextarget[MAX_FLEX_WEIGHTS] = {};
	string_t m_iszExpressionScene = nullptr;
	CHandle<CBaseEntity> m_hExpressionSceneEnt;
	float m_flNextRandomExpressionTime = 0.0f;
	string_t m_iszExpressionOverride = nullptr;
	string_t m_iszIdleExpression = nullptr;
	string_t m_iszAlertExpression = nullptr;
	string_t m_iszCombatExpression = nullptr;
	string_t m_iszDeathExpression = nullptr;
	bool m_bDontUseSemaphore = false;
	CAI_Expresser *m_pExpresser = nullptr;

protected:
	bool UsesTalkSemaphore() override { return !m_bDontUseSemaphore; }

private:
	bool ProcessFaceSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event);
	void DrawLookTargetChange();
	// The model's "eyes" and "forward" attachments (0 for none), looked up
	// again only when the model changes.
	struct HeadAttachments
	{
		const struct StudioHeader *header = nullptr;
		int eyes = 0;
		int forward = 0;
	};
	const HeadAttachments &CurrentHeadAttachments();
	HeadAttachments m_HeadAttachments;
	// The look candidates of one head update, their room kept.
	CUtlVector<CAI_InterestTarget_t *> m_LookCandidates;
	// Starts the expression scene (a looping background scene); its duration.
	float StartExpressionScene(const char *sceneName);
};
