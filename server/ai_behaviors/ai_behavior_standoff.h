// Standoffs: the standoff behaviour, the battle line ("ai_battle_line") and
// the standoff goal ("ai_goal_standoff").
//
// The behaviour makes an armed NPC that can crouch hold a front against its
// enemy: it takes cover near a goal position (a liked single player, an
// explicit position, or the first active battle line that applies to it),
// accepts cover and shooting spots only behind the battle lines that bind
// it, crouches at low-cover hints (type 101), peeks out when the enemy is
// hidden, fires in bursts of its own parameters, hides to reload, and
// switches itself off when its enemy stayed hidden past the abandon time (a
// squad only when every member on the same goal timed out). It declares no
// schedules of its own, one condition (COND_ABANDON_TIME_EXPIRED, local
// 100000), and steers the host's schedules. Without a crouched cover
// activity it never runs and says so once per activity-map rebuild:
// "Note: NPC class %s lacks ACT_COVER_LOW, therefore cannot participate in
// standoff\n".
//
// A battle line is a point with a facing: a spot lies behind it when the
// horizontal direction from the line's origin to the spot has a dot product
// of at most 0 with the facing (a spot exactly on the line is behind it).
// While active it watches its own position every 0.3 s and, once it was
// carried more than 60 units from its mark, tells the NPCs it applies to
// (by target name, classname or squad name, in that order) to look for
// new cover.
//
// The standoff goal switches its actors' standoff behaviours on and off and
// hands them the parameter record of its "Aggressiveness" level (0 lowest to
// 4 highest, 5 the custom record its "Custom*" keys fill). A level outside
// 0-5 prints "Invalid aggressiveness value %d\n" when the goal is activated,
// deactivated or its level set, and is clamped (below 0 to 0, above 5 to 4)
// before the level table is read.
#pragma once

#include "game_shared/util/simtimer.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/ai_behaviors/ai_movemonitor.h"
#include "tier1/convar.h"
#include "tier1/utlmap.h"
#include "tier1/utlvector.h"

// A behaviour with a per-posture activity translation map, keyed by
// (posture << 16) | activity.
class CAI_MappedActivityBehavior_Temporary : public CAI_Behavior<>
{
public:
	explicit CAI_MappedActivityBehavior_Temporary(CAI_BaseNPC *outer = nullptr);
	~CAI_MappedActivityBehavior_Temporary() override = default;

	const char *GetComponentClassName() override { return "CAI_MappedActivityBehavior_Temporary"; }
	void OnHostCombatEvent261(CBaseCombatWeapon *oldWeapon, CBaseCombatWeapon *newWeapon) override
	{
		UpdateActivityMap();
	}
	// Rebuilds the map from the table, keeping the entries whose translated
	// activity the host's model (or its weapon's translation) can play.
	virtual void UpdateActivityMap();

	// -1 for standing (posture 1); else the map's activity or -1.
	int MappedActivity(int posture, int activity);

protected:
	CUtlMap<unsigned int, int, unsigned short> m_ActivityMap;
};

// A standoff's parameters; the field order is the record's.
struct AI_StandoffParams_t
{
	DECLARE_DATADESC_MAP()

	int32 hintChangeReaction;  // 0 none, 1 force cover searches for 8 s, 2 also take cover at once
	bool fCoverOnReload;
	bool fPlayerIsBattleline;
	float minTimeShots;  // rest between bursts, seconds
	float maxTimeShots;
	int32 minShots;  // shots per burst
	int32 maxShots;
	int32 oddsCover;  // percent chance to seek cover when lightly hurt
	bool fStayAtCover;
	float flAbandonTimeLimit;  // seconds a hidden enemy is tolerated; 0 never abandons
};

// The record a new behaviour and a new goal's custom level start with.
extern const AI_StandoffParams_t AI_DEFAULT_STANDOFF_PARAMS;

// Postures.
enum
{
	AIP_STANDING = 1,
	AIP_CROUCHING = 2,
	AIP_PEEKING = 3,
};

// The host notices of a standoff (CAI_BaseNPC::NoteStandoffEvent).
enum
{
	AE_STANDOFF_ACTIVATED = 1000,
	AE_STANDOFF_DEACTIVATED,
	AE_STANDOFF_HIDING_TO_RELOAD,
	AE_STANDOFF_TAKING_COVER,
	AE_STANDOFF_STARTING_TO_PEEK,
};

// The hint type of low-cover spots.
#define HINT_TACTICAL_COVER_LOW 101

class CAI_StandoffBehavior : public CAI_MappedActivityBehavior_Temporary
{
public:
	typedef CAI_MappedActivityBehavior_Temporary BaseClass;
	DECLARE_DATADESC_MAP()

	enum
	{
		COND_ABANDON_TIME_EXPIRED = NEXT_CONDITION,
	};

	explicit CAI_StandoffBehavior(CAI_BaseNPC *outer = nullptr);
	~CAI_StandoffBehavior() override = default;

	const char *GetComponentClassName() override { return "CAI_StandoffBehavior"; }
	const char *GetBehaviorName() override { return "Standoff"; }
	bool WantsControl() override;
	void OnTakeControl() override;
	void OnReleaseControl() override;
	void CollectConditions() override;
	void AdjustShotRegulator() override;
	CAI_ClassIdSpaces *GetClassIdSpaces() override { return &s_ClassIdSpaces; }
	void OnHostInitialized() override { UpdateActivityMap(); }
	void AfterHostRestore() override { UpdateActivityMap(); }
	void PrescheduleThink() override;
	int SelectSchedule() override;
	void StartTask(const AI_TaskEntry *task) override;
	int AdaptScheduleType(int scheduleType) override;
	const char *GetSchedulingClassName() override { return "CAI_StandoffBehavior"; }
	void AddScheduleInterrupts() override;
	int MapActivityForNPC(int activity) override;
	bool IsCoverPositionValid(const Vector &position, CAI_Hint *hint) override;
	bool IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target) override;
	bool IsCrouchingNow() override { return false; }
	void OnHostHintGroupChanged(const char *oldGroup, const char *newGroup) override
	{
		OnTacticalConstraintsChanged();
	}
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
	void UpdateActivityMap() override;

	virtual int SelectScheduleForWeapon();
	virtual int SelectScheduleForCover();
	virtual int SelectScheduleToPeek();
	virtual int SelectScheduleToShoot();
	virtual bool SchedulesLoaded() { return s_LoadRecord.loaded; }

	bool IsActive() const { return m_fActive; }
	void SetActive(bool active);
	void SetParameters(const AI_StandoffParams_t &params, CAI_GoalEntity *goal);
	const AI_StandoffParams_t &GetParameters() const { return m_params; }
	void OnTacticalConstraintsChanged();
	void SetStandoffGoalPosition(const Vector &position);
	void ClearStandoffGoalPosition();
	// The single player when the NPC likes it; else none.
	CBaseEntity *PlayerBattleLine();
	bool DirectionOfStandoff(Vector *direction);
	Vector StandoffGoalPosition();
	void UpdateBattleLines();
	bool IsBehindBattleLines(const Vector &point);
	int HintType();
	int CoverActivity();
	void UnlockHintGraphNode();
	void ReleaseHint();
	int GetPosture() const { return m_posture; }
	bool HasLowCover() const { return m_bHasLowCoverActivity; }

	// Registers the class's condition once per schedule generation.
	static bool LoadSchedulesOnce();

	struct BattleLine_t
	{
		Vector point;
		Vector normal;
	};

	bool m_fActive = false;
	bool m_fTestNoDamage = false;
	Vector m_vecStandoffGoalPosition;
	int32 m_posture = AIP_STANDING;
	AI_StandoffParams_t m_params;
	CHandle<CBaseEntity> m_hStandoffGoal;
	bool m_fTakeCover = false;
	float m_SavedDistTooFar;
	bool m_fForceNewEnemy = false;
	CAI_MoveMonitor m_PlayerMoveMonitor;
	CSimTimer m_TimeForceCoverHint;
	CSimTimer m_TimePreventForceNewEnemy;
	CRandSimTimer m_RandomCoverChangeTimer;
	float m_flBattleLinesCacheTime = -1.0f;
	CUtlVector<BattleLine_t> m_BattleLines;
	bool m_fIgnoreFronts = false;
	bool m_bHasLowCoverActivity = false;
	int32 m_nSavedMinShots = 0;
	int32 m_nSavedMaxShots = 0;
	float m_flSavedMinRest = 0.0f;
	float m_flSavedMaxRest = 0.0f;

	static CAI_ClassIdSpaces s_ClassIdSpaces;
	static AI_ClassLoadRecord s_LoadRecord;

private:
	bool HasGoalPosition() const;
	void SetAbandoned();
};

// The first standoff behaviour of the NPC's list, or none.
CAI_StandoffBehavior *FindStandoffBehavior(CAI_BaseNPC *npc);

class CAI_BattleLine : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	~CAI_BattleLine() override = default;
	const char *GetDeclaredClassName() override { return "CAI_BattleLine"; }
	void SpawnEntity() override;
	void PrepareForRemoval() override;
	virtual void InputActivate(inputdata_t &data);
	virtual void InputDeactivate(inputdata_t &data);

	bool AppliesTo(CAI_BaseNPC *npc);
	void NotifyAffectedNPCs();
	void MovementThink();

	string_t m_iszActor = nullptr;
	bool m_fActive = false;
	bool m_fStrict = false;
	CAI_MoveMonitor m_SelfMoveMonitor;
};

class CAI_StandoffGoal : public CAI_GoalEntity
{
public:
	typedef CAI_GoalEntity BaseClass;
	DECLARE_DATADESC();

	CAI_StandoffGoal();
	~CAI_StandoffGoal() override = default;
	const char *GetDeclaredClassName() override { return "CAI_StandoffGoal"; }
	void InputActivate(inputdata_t &data) override;
	void InputDeactivate(inputdata_t &data) override;
	void EngageActor(CAI_BaseNPC *actor) override;
	void DisengageActor(CAI_BaseNPC *actor) override;
	void InputSetAggressiveness(inputdata_t &data);

	void ClampAggressiveness();
	void ApplyToBehavior(CAI_StandoffBehavior *behavior);
	// The record of the (clamped) level, before the goal's own fields.
	const AI_StandoffParams_t &LevelParams() const;

	int32 m_aggressiveness = 2;
	int32 m_HintChangeReaction = 0;
	bool m_fPlayerIsBattleline = true;
	bool m_fStayAtCover = false;
	bool m_bAbandonIfEnemyHides = false;
	AI_StandoffParams_t m_customParams;
};

// "ai_drawbattlelines" (default "0", cheat): draws the battle lines and the
// spots tested against them.
extern ConVar ai_drawbattlelines;
