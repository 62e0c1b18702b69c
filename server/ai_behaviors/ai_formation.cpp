/*
 * Spreads followers around their leader by giving each a slot from a static formation table and
 * turning that slot into a follow goal. Joining finds or creates the leader's group, claims a slot
 * bit and draws a range; CalcFollowPosition later combines those stored values with the leader's
 * current position and the formation's tolerances. Leaving or changing formation frees slot bits,
 * which RedistributeSlots hands out again. A member's slot index, the group's slotUsage bits and
 * the formation that index refers to have to change together.
 */
#include "server/ai_behaviors/ai_formation.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "vstdlib/random.h"

CAI_FormationManager g_AIFormationManager;

BEGIN_SIMPLE_DATADESC(AI_FollowNavInfo_t)
	DEFINE_FIELD(flags, FIELD_INTEGER),
	DEFINE_FIELD(position, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(range, FIELD_FLOAT),
	DEFINE_FIELD(Zrange, FIELD_FLOAT),
	DEFINE_FIELD(tolerance, FIELD_FLOAT),
	DEFINE_FIELD(followPointTolerance, FIELD_FLOAT),
	DEFINE_FIELD(targetMoveTolerance, FIELD_FLOAT),
	DEFINE_FIELD(repathOnRouteTolerance, FIELD_FLOAT),
	DEFINE_FIELD(walkTolerance, FIELD_FLOAT),
	DEFINE_FIELD(coverTolerance, FIELD_FLOAT),
	DEFINE_FIELD(enemyLOSTolerance, FIELD_FLOAT),
	DEFINE_FIELD(chaseEnemyTolerance, FIELD_FLOAT),
END_DATADESC()

namespace
{
// Repeats one slot record sixteen times with a zero offset, so followers in such a formation
// differ only in the range drawn for each.
#define SLOTS16(priority, rmin, rmax, z, tol)                                                                 \
	{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},          \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},      \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},      \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},      \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},      \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},      \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol},      \
		{priority, Vector(0, 0, 0), rmin, rmax, z, tol}, {priority, Vector(0, 0, 0), rmin, rmax, z, tol}

const AI_FormationSlot_t g_SimpleSlots[16] = {SLOTS16(1, 96.0f, 120.0f, -1.0f, 128.0f)};
const AI_FormationSlot_t g_WideSlots[16] = {SLOTS16(1, 120.0f, 240.0f, -1.0f, 128.0f)};
const AI_FormationSlot_t g_VeduvudSlots[16] = {SLOTS16(1, 150.0f, 250.0f, -1.0f, 128.0f)};
// Slot 0 alone has priority 2, so the first to join gets it, and when its holder leaves another
// member is moved up into it.
const AI_FormationSlot_t g_CommanderSlots[4] = {
	{2, Vector(0, 0, 0), 18.395f, 18.395f, -1.0f, 48.0f},
	{1, Vector(0, 0, 0), 18.395f, 18.395f, -1.0f, 48.0f},
	{1, Vector(0, 0, 0), 18.395f, 18.395f, -1.0f, 48.0f},
	{1, Vector(0, 0, 0), 18.395f, 18.395f, -1.0f, 48.0f},
};
const AI_FormationSlot_t g_TightSlots[4] = {
	{1, Vector(0, 0, 0), 0.0f, 0.0f, -1.0f, 48.0f},
	{1, Vector(0, 0, 0), 0.0f, 0.0f, -1.0f, 48.0f},
	{1, Vector(0, 0, 0), 0.0f, 0.0f, -1.0f, 48.0f},
	{1, Vector(0, 0, 0), 0.0f, 0.0f, -1.0f, 48.0f},
};
const AI_FormationSlot_t g_MediumSlots[16] = {SLOTS16(1, 156.0f, 156.0f, -1.0f, 128.0f)};
const AI_FormationSlot_t g_SidekickSlots[16] = {SLOTS16(1, 120.0f, 160.0f, 256.0f, 128.0f)};
#undef SLOTS16

// The row index is the formation number callers pass, so the order of rows matters. The third
// column must not exceed the length of the row's slot array; Veduvud uses only 10 of its 16
// records.
const AI_Formation_t g_AI_Formations[] = {
	{"Simple", AIFF_USE_FOLLOW_POINTS, 16, 168, 36, 60, 190, 300, 300, 300, g_SimpleSlots},
	{"Wide", AIFF_USE_FOLLOW_POINTS, 16, 168, 72, 60, 190, 600, 600, 600, g_WideSlots},
	{"Veduvud", AIFF_USE_FOLLOW_POINTS, 10, 168, 36, 60, 190, 1024, 1024, 1024, g_VeduvudSlots},
	{"Commander", AIFF_USE_FOLLOW_POINTS, 4, 168, 6, 60, 12, 300, 300, 300, g_CommanderSlots},
	{"Tight", AIFF_USE_FOLLOW_POINTS, 4, 48, 6, 60, 12, 300, 32, 32, g_TightSlots},
	{"Medium", AIFF_USE_FOLLOW_POINTS, 16, 168, 36, 60, 190, 300, 300, 300, g_MediumSlots},
	{"Sidekick", AIFF_USE_FOLLOW_POINTS | AIFF_REQUIRE_LOS_OUTSIDE_COMBAT, 16, 168, 36, 60, 190, 300, 300, 300,
		g_SidekickSlots},
};
} // namespace

const AI_Formation_t *AI_GetFormation(int formation)
{
	// 6 is the last row of the table and has to follow its size. For example, -3 gives "Simple"
	// and 9 gives "Sidekick".
	if (formation < 0)
		formation = 0;
	else if (formation > 6)
		formation = 6;
	return &g_AI_Formations[formation];
}

CAI_FormationManager::~CAI_FormationManager()
{
	for (int i = 0; i < m_Groups.Count(); i++)
		DeleteGroup(m_Groups[i]);
	m_Groups.Purge();
}

void CAI_FormationManager::DeleteGroup(AI_FormationGroup_t *group)
{
	for (int i = 0; i < group->members.Count(); i++)
		delete group->members[i];
	delete group;
}

AI_FormationGroup_t *CAI_FormationManager::FindGroup(CBaseEntity *leader)
{
	// A handle that no longer resolves yields null, so without this test a null leader would match
	// the group of a leader that is gone.
	if (!leader)
		return nullptr;
	for (int i = 0; i < m_Groups.Count(); i++)
	{
		if (m_Groups[i]->hLeader.Get() == leader)
			return m_Groups[i];
	}
	return nullptr;
}

AI_FormationGroup_t *CAI_FormationManager::FindCreateGroup(CBaseEntity *leader, int formation)
{
	// An existing group wins over the requested formation: a follower asking for "Wide" joins a
	// "Simple" group as "Simple". Only ChangeFormation switches a group.
	if (AI_FormationGroup_t *group = FindGroup(leader))
		return group;
	AI_FormationGroup_t *group = new AI_FormationGroup_t;
	group->pFormation = AI_GetFormation(formation);
	group->hLeader = leader;
	m_Groups.AddToHead(group);
	return group;
}

AI_FormationGroup_t *CAI_FormationManager::FindFollowerGroup(CBaseEntity *follower)
{
	if (!follower)
		return nullptr;
	for (int i = 0; i < m_Groups.Count(); i++)
	{
		const CUtlVector<AI_FormationMember_t *> &members = m_Groups[i]->members;
		for (int j = 0; j < members.Count(); j++)
		{
			if (members[j]->hFollower.Get() == follower)
				return m_Groups[i];
		}
	}
	return nullptr;
}

void CAI_FormationManager::RemoveGroup(AI_FormationGroup_t *group)
{
	for (int i = 0; i < m_Groups.Count(); i++)
	{
		if (m_Groups[i] == group)
		{
			// FastRemove does not keep the order of the groups, which is harmless here because the
			// loop ends at once.
			m_Groups.FastRemove(i);
			DeleteGroup(group);
			return;
		}
	}
}

int CAI_FormationManager::FindBestSlot(AI_FormationGroup_t *group)
{
	int best = -1;
	for (int i = 0; i < group->pFormation->nSlots; i++)
	{
		if (group->IsSlotUsed(i))
			continue;
		// The strict comparison keeps the lowest index among equal priorities. With slots 0 and 1
		// of "Commander" taken, slots 2 and 3 tie at priority 1 and 2 is returned.
		if (best == -1 || group->pFormation->pSlots[i].priority > group->pFormation->pSlots[best].priority)
			best = i;
	}
	return best;
}

// Sets only the four slot-specific fields. The range is drawn here, once per assignment, so a
// follower's distance stays steady between calls to CalcFollowPosition.
void CAI_FormationManager::FillSlotGoal(const AI_FormationSlot_t &slot, AI_FollowNavInfo_t *goal)
{
	goal->position = slot.position;
	goal->range = RandomFloat(slot.rangeMin, slot.rangeMax);
	goal->Zrange = slot.Zrange;
	goal->tolerance = slot.tolerance;
}

bool CAI_FormationManager::AddFollower(CBaseEntity *leader, CAI_BaseNPC *follower, int formation,
	AI_FormationMemberHandle_t *handle)
{
	AI_FormationGroup_t *group = FindCreateGroup(leader, formation);
	const int slot = FindBestSlot(group);
	// Only a group that already existed can be full, since every formation has at least four
	// slots; a refused join therefore leaves no empty group behind.
	if (slot == -1)
	{
		handle->Clear();
		return false;
	}
	AI_FormationMember_t *member = new AI_FormationMember_t;
	member->hFollower = follower;
	member->slot = slot;
	member->pGroup = group;
	FillSlotGoal(group->pFormation->pSlots[slot], &member->slotGoal);
	group->SetSlotUsed(slot, true);
	group->members.AddToTail(member);
	handle->pGroup = group;
	handle->pMember = member;
	return true;
}

bool CAI_FormationManager::CalcFollowPosition(const AI_FormationMemberHandle_t &handle, AI_FollowNavInfo_t *goal)
{
	if (!handle.IsValid())
		return false;
	AI_FormationGroup_t *group = handle.pGroup;
	AI_FormationMember_t *member = handle.pMember;
	CBaseEntity *leader = group->hLeader.Get();
	const Vector centre = leader ? leader->GetWorldCentre() : Vector(0.0f, 0.0f, 0.0f);
	const Vector &offset = member->slotGoal.position;
	// A zero offset needs no turning. A nonzero one is relative to the leader's facing: (100, 0,
	// 0) at yaw 90 becomes (0, 100, 0).
	if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)
	{
		Vector turned;
		VectorRotateYaw(offset, leader ? leader->GetLocalAngles().y : 0.0f, turned);
		goal->position = turned + centre;
	}
	else
	{
		goal->position = offset + centre;
	}
	goal->tolerance = member->slotGoal.tolerance;
	goal->range = member->slotGoal.range;
	goal->Zrange = member->slotGoal.Zrange;
	const AI_Formation_t *formation = group->pFormation;
	goal->flags = static_cast<int32>(formation->flags);
	goal->followPointTolerance = formation->followPointTolerance;
	goal->targetMoveTolerance = formation->targetMoveTolerance;
	goal->repathOnRouteTolerance = formation->repathOnRouteTolerance;
	goal->walkTolerance = formation->walkTolerance;
	goal->coverTolerance = formation->coverTolerance;
	goal->enemyLOSTolerance = formation->enemyLOSTolerance;
	goal->chaseEnemyTolerance = formation->chaseEnemyTolerance;
	return true;
}

// Repeatedly takes the best free slot and gives it to the nearest eligible member, whose old slot
// then becomes free for the next round. If slot 0 of "Commander" empties, the nearest member moves
// from, say, slot 2 to slot 0; slot 2 is then offered, but the rest already hold priority 1, so
// the loop ends.
bool CAI_FormationManager::RedistributeSlots(AI_FormationGroup_t *group)
{
	CUtlVector<AI_FormationMember_t *> moved;
	bool changed = false;
	const Vector leaderOrigin = group->hLeader.Get() ? group->hLeader.Get()->CurrentAbsOrigin() : Vector(0, 0, 0);
	int slot = FindBestSlot(group);
	while (slot != -1 && moved.Count() < group->members.Count())
	{
		const AI_FormationSlot_t &best = group->pFormation->pSlots[slot];
		const Vector place = leaderOrigin + best.position;
		AI_FormationMember_t *chosen = nullptr;
		float chosenDistSqr = 0.0f;
		for (int i = 0; i < group->members.Count(); i++)
		{
			AI_FormationMember_t *member = group->members[i];
			// Each member moves at most once per call, which bounds the loop.
			if (moved.Find(member) != -1)
				continue;
			// Requiring a strictly better priority stops members from swapping between equal
			// slots; where all priorities are equal, only members without a slot are placed.
			if (member->slot != -1 && group->pFormation->pSlots[member->slot].priority >= best.priority)
				continue;
			CBaseEntity *follower = member->hFollower.Get();
			const Vector delta = (follower ? follower->CurrentAbsOrigin() : Vector(0, 0, 0)) - place;
			const float distSqr = DotProduct(delta, delta);
			if (!chosen || distSqr < chosenDistSqr)
			{
				chosen = member;
				chosenDistSqr = distSqr;
			}
		}
		if (!chosen)
			break;
		// The old bit must be cleared before the index is overwritten, or that slot would stay
		// marked as used with no holder.
		if (chosen->slot != -1)
			group->SetSlotUsed(chosen->slot, false);
		chosen->slot = slot;
		FillSlotGoal(best, &chosen->slotGoal);
		group->SetSlotUsed(slot, true);
		moved.AddToTail(chosen);
		changed = true;
		slot = FindBestSlot(group);
	}
	return changed;
}

// Frees the member record, and the group with its last member, so the caller's handle must not be
// used afterwards.
void CAI_FormationManager::RemoveFollower(const AI_FormationMemberHandle_t &handle)
{
	if (!handle.IsValid())
		return;
	AI_FormationGroup_t *group = handle.pGroup;
	AI_FormationMember_t *member = handle.pMember;
	// A member can be without a slot after a change to a smaller formation, and -1 is not a valid
	// shift count.
	if (member->slot != -1)
		group->SetSlotUsed(member->slot, false);
	// The record leaves the list before it is deleted, because RemoveGroup deletes whatever the
	// list still holds.
	const int index = group->members.Find(member);
	if (index != -1)
		group->members.Remove(index);
	delete member;
	if (group->members.Count() == 0)
		RemoveGroup(group);
	else if (group->hLeader.Get())
		RedistributeSlots(group);
}

// Applies to the whole group, not just the handle's member. Going from 16 slots to 4 with six
// members leaves two at slot -1; they keep their previous slotGoal until a slot frees up.
void CAI_FormationManager::ChangeFormation(const AI_FormationMemberHandle_t &handle, int formation)
{
	if (!handle.IsValid())
		return;
	AI_FormationGroup_t *group = handle.pGroup;
	const AI_Formation_t *wanted = AI_GetFormation(formation);
	// Comparing pointers is enough because AI_GetFormation returns rows of one table, so numbers
	// that clamp to the same row count as no change.
	if (wanted == group->pFormation)
		return;
	for (int i = 0; i < group->members.Count(); i++)
	{
		AI_FormationMember_t *member = group->members[i];
		member->slot = -1;
		// The follower is notified while its slot is -1 and the group still points to the old
		// formation.
		if (CAI_FollowBehavior *follow = CAI_FollowBehavior::FindOn(member->hFollower.Get()))
			follow->NoteFormationChanged(formation);
	}
	// Usage bits and formation are both replaced before redistribution, since FindBestSlot reads
	// the two together.
	group->slotUsage = 0;
	group->pFormation = wanted;
	RedistributeSlots(group);
}

// The count includes the follower itself; 0 means it belongs to no group.
int CAI_FormationManager::CountFollowersInGroup(CAI_BaseNPC *follower)
{
	AI_FormationGroup_t *group = FindFollowerGroup(follower);
	return group ? group->members.Count() : 0;
}
