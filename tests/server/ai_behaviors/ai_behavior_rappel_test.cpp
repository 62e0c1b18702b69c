/*
 * Follows a rappel from waiting on the line, through the descent, to the touchdown that cuts the
 * rope, by calling the behaviour's schedule choice and tasks directly. There is no real ground: a
 * preset trace result tells the behaviour how far down it is. The order of steps matters, since
 * beginning the rappel records the anchor point that the landing later uses for the cut rope.
 */
#include <gtest/gtest.h>

#include "tests/server/ai/npctest.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/core/util/entityutils.h"

namespace
{
class CRappelNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Rappel);
		return true;
	}
	// An order to the NPC reaches the behaviour only through this override.
	void StartRappel() override { m_Rappel.BeginRappel(); }
	CAI_RappelBehavior m_Rappel;
};

class RappelTest : public NpcTest
{
protected:
	CRappelNpc *Npc(const Vector &origin)
	{
		// Behaviours are attached straight away, so that key values applied by a test find the
		// rappel behaviour.
		CRappelNpc *npc = MakeNpc<CRappelNpc>(origin, 0.0f, "rappeller");
		npc->BuildBehaviors();
		return npc;
	}
	static AI_TaskEntry Task(int task) { return AI_TaskEntry{task, 0.0f}; }
};

TEST_F(RappelTest, TheDescentSlowsNearTheGroundButNeverBelowSixty)
{
	// Speed is 600 scaled by height over 240 and held between 60 and 600: 120 gives 300, 6 would
	// give 15 and is raised to 60, and 300 is capped at 600.
	const struct
	{
		float height;
		float speed;
	} cases[] = {{300.0f, 600.0f}, {240.0f, 600.0f}, {120.0f, 300.0f}, {6.0f, 60.0f}};
	CRappelNpc *npc = Npc(Vector(0, 0, 1000));
	for (const auto &c : cases)
	{
		// The trace reports a fraction of an 8192-unit drop, so dividing by that length makes the
		// behaviour read back the height of the case.
		m_Engine.SetTraceResult(c.height / 8192.0f, nullptr);
		npc->m_Rappel.SetDescentSpeed();
		EXPECT_NEAR(npc->CurrentAbsVelocity().z, -c.speed, 0.01f) << c.height;
		EXPECT_EQ(npc->CurrentAbsVelocity().x, 0.0f);
	}
}

TEST_F(RappelTest, TheWaitingKeyIgnoresCaseAndDecidesWhetherTheBehaviourWantsControl)
{
	const struct
	{
		const char *key;
		const char *value;
		bool waiting;
	} cases[] = {{"waitingtorappel", "1", true}, {"WaitingToRappel", "0", false}, {"WAITINGTORAPPEL", "2", true}};
	for (const auto &c : cases)
	{
		CRappelNpc *npc = Npc(Vector(0, 0, 0));
		EXPECT_TRUE(npc->ApplyKeyValue(c.key, c.value)) << c.key;
		EXPECT_EQ(npc->m_Rappel.IsWaitingToRappel(), c.waiting) << c.key;
		EXPECT_EQ(npc->m_Rappel.IsOnGround(), !c.waiting) << c.key;
		EXPECT_EQ(npc->m_Rappel.WantsControl(), c.waiting) << c.key;
	}
	// A key that only resembles the right one must be refused, not swallowed.
	EXPECT_FALSE(Npc(Vector(0, 0, 0))->m_Rappel.ApplyHostKeyValue("waiting", "1"));
}

TEST_F(RappelTest, TheBeginOrderEndsTheWaitAndTheTouchdownCutsTheLineIntoAFallingRope)
{
	CRappelNpc *npc = Npc(Vector(0, 0, 400));
	npc->ApplyKeyValue("waitingtorappel", "1");
	EXPECT_EQ(npc->m_Rappel.SelectSchedule(), CAI_RappelBehavior::SCHED_RAPPEL_WAIT);
	npc->StartRappel();
	EXPECT_EQ(npc->m_Rappel.SelectSchedule(), CAI_RappelBehavior::SCHED_RAPPEL);
	EXPECT_FALSE(npc->m_Rappel.IsWaitingToRappel());
	EXPECT_EQ(npc->m_Rappel.m_vecRopeAnchor, Vector(0, 0, 400));

	// Hanging, then down: the touchdown output, the line cut at the
	// anchor point where the rappel began.
	npc->ApplyKeyValue("OnRappelTouchdown", "nobody,Use,,0,-1");
	// The NPC moves down while the anchor stays at 400, which lets the check on the rope's origin
	// tell the recorded point from the current one.
	npc->SetAbsoluteOrigin(Vector(0, 0, 0));
	m_Engine.SetTraceResult(0.0f, nullptr);
	// FL_ONGROUND makes the task see a landing; FL_FLY is set so that its removal can be observed.
	npc->m_fFlags |= FL_ONGROUND | FL_FLY;
	const AI_TaskEntry rappel = Task(CAI_RappelBehavior::TASK_RAPPEL);
	ReserveEdictPastClients();
	npc->m_Rappel.RunTask(&rappel);
	EXPECT_FALSE(npc->m_fFlags & FL_FLY);
	CRopeAnchor *anchor = dynamic_cast<CRopeAnchor *>(gEntList.FindEntityOfClass(nullptr, "rope_anchor"));
	ASSERT_NE(anchor, nullptr);
	// The landing created these entities, not the fixture's helpers, so they are handed to the
	// context by hand.
	m_Context.Track(anchor);
	if (CBaseEntity *rope = anchor->m_hRope.Get())
		m_Context.Track(rope);
	EXPECT_EQ(anchor->CurrentAbsOrigin(), Vector(0, 0, 400));
	EXPECT_EQ(anchor->OwnerEntity(), npc);

	const AI_TaskEntry hit = Task(CAI_RappelBehavior::TASK_HIT_GROUND);
	npc->m_Rappel.StartTask(&hit);
	EXPECT_TRUE(npc->m_Rappel.IsOnGround());
	EXPECT_FALSE(npc->m_Rappel.WantsControl());
}

TEST_F(RappelTest, HangingLessThanThirtySixUnitsAboveTheEnemyHoldsFire)
{
	CRappelNpc *npc = Npc(Vector(0, 0, 35));
	CAI_BaseNPC *enemy = MakeNpc(Vector(200, 0, 0), 0.0f, "enemy");
	npc->ChangeEnemy(enemy, false);
	// Without the bridge the host's own gathering stays out: the attack
	// condition set here is the one the behaviour sees.
	npc->m_Rappel.SetBackBridge(nullptr);
	npc->SetConditionBit(COND_CAN_RANGE_ATTACK1);
	// The last attack time is the evidence for held fire: it stays as it was at 35 units and
	// becomes 50 at exactly 36, so the limit itself no longer holds fire.
	const float lastAttack = npc->m_flLastAttackTime;
	SetTime(50.0f);
	npc->m_Rappel.CollectConditions();
	EXPECT_EQ(npc->m_flLastAttackTime, lastAttack);
	npc->SetAbsoluteOrigin(Vector(0, 0, 36));
	// Set again so that this pass does not depend on what the first one did to the condition.
	npc->SetConditionBit(COND_CAN_RANGE_ATTACK1);
	npc->m_Rappel.CollectConditions();
	EXPECT_EQ(npc->m_flLastAttackTime, 50.0f);
}
} // namespace
