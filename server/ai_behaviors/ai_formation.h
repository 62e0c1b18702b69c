// Formations: the fixed table of seven formations ("Simple", "Wide",
// "Veduvud", "Commander", "Tight", "Medium", "Sidekick"; a formation number
// outside 0..6 is clamped) and the process-wide formation manager
// (g_AIFormationManager). The manager keeps one group per leader; each
// follower that joins takes the free slot of highest priority (the lowest
// index among equals), and its follow goal is the slot's offset (turned by
// the leader's yaw) from the leader's centre with a range drawn between the
// slot's minimum and maximum. When a member leaves while the leader exists,
// or the formation changes, the free slots are handed out again to the
// nearest members without a slot or with a slot of lower priority.
//
// A group's member records are allocated one by one and never move, so a
// membership handle stays valid until that member leaves. A leader handle
// that no longer resolves counts as no leader. The manager saves nothing:
// restored followers join again.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/core/entity/ehandle.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CAI_BaseNPC;
class CBaseEntity;

// Formation flags.
#define AIFF_USE_FOLLOW_POINTS 0x01
#define AIFF_REQUIRE_LOS_OUTSIDE_COMBAT 0x02

// A follower's goal: where to stand and how strictly (saved as
// "AI_FollowNavInfo_t").
struct AI_FollowNavInfo_t
{
	DECLARE_DATADESC_MAP()

	int32 flags = 0;
	Vector position{0.0f, 0.0f, 0.0f};
	float range = 0.0f;
	float Zrange = 0.0f;     // -1: the follower's hull height
	float tolerance = 0.0f;
	float followPointTolerance = 0.0f;
	float targetMoveTolerance = 0.0f;
	float repathOnRouteTolerance = 0.0f;
	float walkTolerance = 0.0f;
	float coverTolerance = 0.0f;
	float enemyLOSTolerance = 0.0f;
	float chaseEnemyTolerance = 0.0f;
};

struct AI_FormationSlot_t
{
	int priority;            // higher is filled first
	Vector position;         // offset from the leader, turned by its yaw
	float rangeMin;
	float rangeMax;
	float Zrange;
	float tolerance;
};

struct AI_Formation_t
{
	const char *name;
	unsigned int flags;
	int nSlots;
	float followPointTolerance;
	float targetMoveTolerance;
	float repathOnRouteTolerance;
	float walkTolerance;
	float coverTolerance;
	float enemyLOSTolerance;
	float chaseEnemyTolerance;
	const AI_FormationSlot_t *pSlots;
};

// The formation of the number, clamped to 0..6.
const AI_Formation_t *AI_GetFormation(int formation);

struct AI_FormationGroup_t;

struct AI_FormationMember_t
{
	CHandle<CAI_BaseNPC> hFollower;
	int slot = -1;
	AI_FollowNavInfo_t slotGoal;   // position, range, Zrange and tolerance
	AI_FormationGroup_t *pGroup = nullptr;
};

struct AI_FormationGroup_t
{
	const AI_Formation_t *pFormation = nullptr;
	CHandle<CBaseEntity> hLeader;
	// Owned records in join order; a record never moves while it lives.
	CUtlVector<AI_FormationMember_t *> members;
	unsigned int slotUsage = 0;    // one bit per slot (at most 16 slots)

	bool IsSlotUsed(int slot) const { return (slotUsage & (1u << slot)) != 0; }
	void SetSlotUsed(int slot, bool used)
	{
		if (used)
			slotUsage |= 1u << slot;
		else
			slotUsage &= ~(1u << slot);
	}
};

struct AI_FormationMemberHandle_t
{
	AI_FormationGroup_t *pGroup = nullptr;
	AI_FormationMember_t *pMember = nullptr;
	bool IsValid() const { return pGroup && pMember; }
	void Clear() { pGroup = nullptr; pMember = nullptr; }
};

class CAI_FormationManager
{
public:
	CAI_FormationManager() = default;
	~CAI_FormationManager();
	CAI_FormationManager(const CAI_FormationManager &) = delete;
	CAI_FormationManager &operator=(const CAI_FormationManager &) = delete;

	// The follower joins the leader's group in the formation; false (and a
	// cleared handle) when the formation has no free slot.
	bool AddFollower(CBaseEntity *leader, CAI_BaseNPC *follower, int formation, AI_FormationMemberHandle_t *handle);
	void RemoveFollower(const AI_FormationMemberHandle_t &handle);
	void ChangeFormation(const AI_FormationMemberHandle_t &handle, int formation);
	bool CalcFollowPosition(const AI_FormationMemberHandle_t &handle, AI_FollowNavInfo_t *goal);
	int CountFollowersInGroup(CAI_BaseNPC *follower);

	int GroupCount() const { return m_Groups.Count(); }

	AI_FormationGroup_t *FindCreateGroup(CBaseEntity *leader, int formation);
	AI_FormationGroup_t *FindGroup(CBaseEntity *leader);
	AI_FormationGroup_t *FindFollowerGroup(CBaseEntity *follower);
	void RemoveGroup(AI_FormationGroup_t *group);
	int FindBestSlot(AI_FormationGroup_t *group);
	bool RedistributeSlots(AI_FormationGroup_t *group);
	void FillSlotGoal(const AI_FormationSlot_t &slot, AI_FollowNavInfo_t *goal);

private:
	static void DeleteGroup(AI_FormationGroup_t *group);

	CUtlVector<AI_FormationGroup_t *> m_Groups;
};

extern CAI_FormationManager g_AIFormationManager;
