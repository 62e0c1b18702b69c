/*
 * Exercises how an NPC picks, keeps and loses its enemy through BestEnemy, ShouldChooseNewEnemy
 * and ChooseEnemy. The fixture makes one alert guard, and MakeEnemy gives it both a hatred of
 * another NPC and a memory of seeing it. Tests then change a fact about a candidate, the guard or
 * the engine and ask again. Relations, enemy memory, conditions and the choice timer stay on the
 * guard within a test, so later steps build on earlier ones.
 */
#include <gtest/gtest.h>

#include "npctest.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
class EnemyChoiceTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
		m_pNpc->m_NPCState = NPC_STATE_ALERT;
	}
	// A hated target the NPC remembers seeing at first hand, with a priority.
	CBaseEntity *MakeEnemy(const Vector &origin, int priority)
	{
		CAI_BaseNPC *enemy = MakeNpc(origin, 0.0f);
		m_pNpc->AddEntityRelationship(enemy, D_HT, priority);
		m_pNpc->m_pEnemies->NoteSighting(enemy, origin, 0.0f, true);
		return enemy;
	}
	CAI_BaseNPC *m_pNpc = nullptr;
};

TEST_F(EnemyChoiceTest, AReachableCandidateBeatsAnUnreachableOneOfHigherPriority)
{
	CBaseEntity *important = MakeEnemy(Vector(100, 0, 0), 10);
	CBaseEntity *ordinary = MakeEnemy(Vector(300, 0, 0), 1);
	EXPECT_EQ(m_pNpc->BestEnemy(), important);
	// The marked candidate has the higher priority (10 against 1) and is also closer (100 units
	// against 300), so only the mark can turn the choice to the other.
	m_pNpc->RememberUnreachable(important);
	EXPECT_EQ(m_pNpc->BestEnemy(), ordinary);
	// Three seconds later, or once it moved 120 units, it counts again.
	SetTime(Now() + 3.01f);
	EXPECT_FALSE(m_pNpc->IsMarkedUnreachable(important));
	// Marked afresh because the first mark has run out. The clock stands still from here, so only
	// the move of 121 units along y can lift this one.
	m_pNpc->RememberUnreachable(important);
	important->SetAbsoluteOrigin(Vector(100, 121, 0));
	EXPECT_FALSE(m_pNpc->IsMarkedUnreachable(important));
}

TEST_F(EnemyChoiceTest, AtEqualPriorityTheCloserWinsUnlessOnlyTheBestIsVisible)
{
	// The fake engine's traces are clear: everyone is in line of sight.
	CBaseEntity *far = MakeEnemy(Vector(500, 0, 0), 0);
	CBaseEntity *near = MakeEnemy(Vector(200, 0, 0), 0);
	EXPECT_EQ(m_pNpc->BestEnemy(), near);
	// Blocked sight: neither is visible, the closer still wins.
	m_Engine.SetTraceResult(0.5f, nullptr, false);
	// Sight answers found under the clear trace must be dropped, or the blocked trace might not be
	// asked for.
	CBaseCombatCharacter::PurgeVisibilityCache(nullptr);
	EXPECT_EQ(m_pNpc->BestEnemy(), near);
	m_Engine.SetTraceResult(1.0f, nullptr, false);
	// A farther candidate at equal priority never displaces a closer one
	// that is in sight.
	m_pNpc->m_pEnemies->Forget(near);
	// Noting it again makes it the newer of the two memories, and it must still win by distance:
	// 200 units against 500.
	m_pNpc->m_pEnemies->NoteSighting(near, Vector(200, 0, 0), 0.0f, true);
	EXPECT_EQ(m_pNpc->BestEnemy(), near);
	EXPECT_NE(far, near);
}

TEST_F(EnemyChoiceTest, CandidatesAreRefusedForTheirReasons)
{
	// The candidates share one spot and priority 0, so neither distance nor priority tells them
	// apart. Each gets a single ground for refusal, matched to one of the texts looked for below.
	CBaseEntity *dead = MakeEnemy(Vector(100, 0, 0), 0);
	dead->m_lifeState = LIFE_DEAD;
	CBaseEntity *untargetable = MakeEnemy(Vector(100, 0, 0), 0);
	untargetable->AddEntityFlags(FL_NOTARGET);
	CBaseEntity *liked = MakeEnemy(Vector(100, 0, 0), 0);
	// This replaces the hatred that MakeEnemy has just set.
	m_pNpc->AddEntityRelationship(liked, D_LI, 0);
	CBaseEntity *late = MakeEnemy(Vector(100, 0, 0), 0);
	m_pNpc->m_pEnemies->SetValidEnemyTime(late, Now() + 1.0f);
	CBaseEntity *feared = MakeNpc(Vector(100, 0, 0), 0.0f);
	m_pNpc->AddEntityRelationship(feared, D_FR, 0);
	// The last argument is false here, unlike in MakeEnemy, and the first-seen time is then wiped:
	// the guard has a memory of the feared NPC but counts as never having seen it.
	m_pNpc->m_pEnemies->NoteSighting(feared, Vector(100, 0, 0), 0.0f, false);
	m_pNpc->m_pEnemies->Lookup(feared)->timeFirstSeen = AI_INVALID_TIME;

	ai_debug_enemies.SetIntValue(1);
	m_pNpc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	// The capture has to exist before the call, since the reasons for refusal are read from what
	// BestEnemy prints.
	CSpewCapture spew;
	EXPECT_EQ(m_pNpc->BestEnemy(), nullptr);
	const std::string text = spew.Text();
	for (const char *reason : {"rejected: dead", "rejected: no target", "rejected: no hate/fear",
			 "rejected: not yet valid", "rejected: feared, but never seen"})
		EXPECT_NE(text.find(reason), std::string::npos) << reason;
	// Position 0 means that the report opens the captured text.
	EXPECT_EQ(text.find("BestEnemy() {"), 0u);
	EXPECT_NE(text.find("} == <<null>>"), std::string::npos);

	// Refused when not seen since the acceptable time.
	CBaseEntity *old = MakeEnemy(Vector(100, 0, 0), 0);
	// The sighting was noted at the present time, half a second before the acceptable one. Setting
	// the limit back to 0 admits it, while the five earlier candidates stay refused.
	m_pNpc->m_flAcceptableTimeSeenEnemy = Now() + 0.5f;
	EXPECT_EQ(m_pNpc->BestEnemy(), nullptr);
	m_pNpc->m_flAcceptableTimeSeenEnemy = 0.0f;
	EXPECT_EQ(m_pNpc->BestEnemy(), old);
}

TEST_F(EnemyChoiceTest, ANewEntityInMemoryMakesEveryStepLookAgainUntilTheSerialIsStored)
{
	// As the choice has always worked: a differing serial answers true at
	// once, without storing it, so the next step answers true again.
	CBaseEntity *enemy = MakeEnemy(Vector(100, 0, 0), 0);
	m_pNpc->ChangeEnemy(enemy, true);
	// With the serial stored here, the next MakeEnemy is the only cause of a difference.
	m_pNpc->m_EnemiesSerialNumber = m_pNpc->m_pEnemies->GetSerialNumber();
	MakeEnemy(Vector(200, 0, 0), 0);
	for (int step = 0; step < 3; ++step)
		EXPECT_TRUE(m_pNpc->ShouldChooseNewEnemy()) << step;
	EXPECT_NE(m_pNpc->m_EnemiesSerialNumber, m_pNpc->m_pEnemies->GetSerialNumber());
	// A later answer (4, valid enemy) stores it.
	m_pNpc->m_EnemiesSerialNumber = m_pNpc->m_pEnemies->GetSerialNumber();
	// With equal serials and a timer that has 10 seconds to run, nothing calls for a new choice.
	m_pNpc->m_FailChooseEnemyTimer.Set(Now(), 10.0f);
	EXPECT_FALSE(m_pNpc->ShouldChooseNewEnemy());
}

TEST_F(EnemyChoiceTest, ADeadEnemyIsKeptForAWhileThenDroppedAsDead)
{
	CBaseEntity *enemy = MakeEnemy(Vector(100, 0, 0), 0);
	ASSERT_TRUE(m_pNpc->ChooseEnemy());
	EXPECT_EQ(m_pNpc->GetEnemy(), enemy);
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_NEW_ENEMY));
	// Clears COND_NEW_ENEMY and the rest, so that the checks at the end see only what came after
	// the death.
	m_pNpc->m_Conditions.ClearAll();
	enemy->m_lifeState = LIFE_DEAD;

	const float died = Now();
	float dropped = -1.0f;
	// The last tick falls at 199 * 0.015 = 2.985 s, beyond the latest drop allowed. If the enemy
	// is never dropped, the -1 remains and fails the lower bound.
	for (int tick = 0; tick < 200 && dropped < 0.0f; ++tick)
	{
		SetTime(died + static_cast<float>(tick) * 0.015f);
		// Renewed on each tick so that an expired timer is not what ends the enemy.
		m_pNpc->m_FailChooseEnemyTimer.Set(Now(), 10.0f);
		if (!m_pNpc->ChooseEnemy())
			dropped = Now() - died;
	}
	EXPECT_GE(dropped, 0.75f);
	// The 0.02 allows for the drop being noticed one tick of 0.015 s late.
	EXPECT_LE(dropped, 2.0f + 0.02f);
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_ENEMY_DEAD));
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_ENEMY_WENT_NULL));
}

TEST_F(EnemyChoiceTest, AVanishedEnemyIsLost)
{
	CBaseEntity *enemy = MakeEnemy(Vector(100, 0, 0), 0);
	ASSERT_TRUE(m_pNpc->ChooseEnemy());
	// The test context must let go of the enemy before it is deleted here, so that it keeps no
	// pointer to it.
	m_Context.Forget(enemy);
	UTIL_DeleteEntityNow(enemy);
	m_pNpc->m_Conditions.ClearAll();
	EXPECT_FALSE(m_pNpc->ChooseEnemy());
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_ENEMY_WENT_NULL));
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_LOST_ENEMY));
	// Deletion is told apart from death: the enemy was alive when it went.
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_ENEMY_DEAD));
	EXPECT_EQ(m_pNpc->m_afMemory & (bits_MEMORY_HAD_ENEMY | bits_MEMORY_HAD_PLAYER), 0);
}

TEST_F(EnemyChoiceTest, AScheduleNotInterestedSkipsTheChoice)
{
	MakeEnemy(Vector(100, 0, 0), 0);
	ASSERT_TRUE(m_pNpc->SetScheduleById(SCHED_WAKE_ANGRY));  // no interrupts
	// A valid candidate is in memory, so the refusal comes from the schedule. The same candidate
	// is taken below once the schedule changes.
	EXPECT_FALSE(m_pNpc->ChooseEnemy());
	EXPECT_TRUE(m_pNpc->m_bSkippedChooseEnemy);
	EXPECT_EQ(m_pNpc->GetEnemy(), nullptr);
	ASSERT_TRUE(m_pNpc->SetScheduleById(SCHED_IDLE_STAND));
	EXPECT_TRUE(m_pNpc->ChooseEnemy());
	EXPECT_FALSE(m_pNpc->m_bSkippedChooseEnemy);
}
} // namespace
