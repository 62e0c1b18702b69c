// Rappelling: the rappel behaviour and the rope anchor ("rope_anchor").
//
// An NPC whose map key "waitingtorappel" is non-zero waits on its high spot
// looping ACT_RAPPEL_LOOP until its class's StartRappel calls BeginRappel.
// It then draws a line (a beam from 80 units above where it hangs to its
// "zipline" attachment; no attachment, no line) and slides down: 600 u/s
// while more than 240 units above the ground, else 600 * height / 240 but
// never below 60. Hanging 36 units or more above its enemy it may shoot
// (a range-attack gesture). Touching the ground it fires its
// "OnRappelTouchdown", cuts the line and runs 128 units away from the spot.
//
// The cut line falls as a short hanging rope from a rope anchor at the spot
// the rappel began: the anchor hangs the rope (as long as the height its
// owner fell, 384 without an owner), drops 0.2 s later with a small random
// sideways push, and removes the rope and itself 3 s after that.
#pragma once

#include "server/ai_behaviors/ai_behavior.h"
#include "server/core/entity/pointentity.h"

class CAI_RappelBehavior : public CAI_Behavior<>
{
public:
	DECLARE_DATADESC_MAP()

	enum
	{
		SCHED_RAPPEL_WAIT = NEXT_SCHEDULE,
		SCHED_RAPPEL,
		SCHED_CLEAR_RAPPEL_POINT,
	};
	enum
	{
		TASK_RAPPEL = NEXT_TASK,
		TASK_HIT_GROUND,
	};
	enum
	{
		COND_BEGIN_RAPPEL = NEXT_CONDITION,
	};

	CAI_RappelBehavior();
	~CAI_RappelBehavior() override = default;

	const char *GetComponentClassName() override { return "CAI_RappelBehavior"; }
	const char *GetBehaviorName() override { return "Rappel"; }
	bool ApplyHostKeyValue(const char *key, const char *value) override;
	bool WantsControl() override;
	void CollectConditions() override;
	CAI_ClassIdSpaces *GetClassIdSpaces() override { return &s_ClassIdSpaces; }
	void PrecacheAssets() override;
	void OnHostDeathCleanup(CBaseEntity *killer, bool fireDeathOutput) override;
	int SelectSchedule() override;
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override;
	const char *GetSchedulingClassName() override { return "CAI_RappelBehavior"; }
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
	virtual bool SchedulesLoaded() { return s_LoadRecord.loaded; }

	void BeginRappel();
	void CreateZipline();
	void CutZipline();
	void SetDescentSpeed();

	bool IsWaitingToRappel() const { return m_bWaitingToRappel; }
	bool IsOnGround() const { return m_bOnGround; }

	static bool LoadSchedules();

	bool m_bWaitingToRappel = false;
	bool m_bOnGround = true;
	CHandle<CBaseEntity> m_hLine;
	Vector m_vecRopeAnchor;

	static CAI_ClassIdSpaces s_ClassIdSpaces;
	static AI_ClassLoadRecord s_LoadRecord;
};

class CRopeAnchor : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRopeAnchor"; }
	void SpawnEntity() override;
	void FallThink();
	void RemoveThink();

	CHandle<CBaseEntity> m_hRope;
};
