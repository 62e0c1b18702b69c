/*
 * Drives NPCs through condition gathering, masking of ignored conditions, state selection and
 * ground checks, then reads back the bits, enemies and timers. Some tests set condition bits by
 * hand and ask for the state they lead to. Others place entities, fix the engine's trace result
 * and the clock, and let the gathering produce the bits. A trace result or clock time holds until
 * the test changes it, so the steps inside a test depend on their order.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "npctest.h"
#include "nullphysicsobject.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "testpairhash.h"
#include "spewcapture.h"

namespace
{
class NpcConditionsTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f);
	}
	void TearDown() override
	{
		// The squad manager is global, so a "reds" left here would still exist when the next test
		// creates its own.
		g_AI_SquadManager.DeleteAllSquads();
		NpcTest::TearDown();
	}
	// A squad of the fixture's NPC and walking members at the places (a
	// member that neither moves nor is solid is silent and leads nothing).
	CAI_Squad *Squad(std::initializer_list<CAI_BaseNPC *> others)
	{
		CAI_Squad *squad = g_AI_SquadManager.CreateSquad("reds");
		m_pNpc->StoreMoveType(MOVETYPE_STEP);
		// The fixture's NPC joins first; the squad warning test below expects the leader's warning
		// from its gathering.
		squad->AddMember(m_pNpc);
		for (CAI_BaseNPC *npc : others)
		{
			npc->StoreMoveType(MOVETYPE_STEP);
			squad->AddMember(npc);
		}
		return squad;
	}
	CAI_BaseNPC *m_pNpc = nullptr;
};

TEST_F(NpcConditionsTest, IdsOfEitherFormAddressOneBitAndInvalidIdsNone)
{
	// A condition has a local number and a global one, 1000000000 higher. The bit is set by one
	// form and read by the other, then cleared the opposite way round.
	m_pNpc->SetConditionBit(COND_SEE_HATE);
	EXPECT_TRUE(m_pNpc->HasConditionBit(1000000000 + COND_SEE_HATE));
	EXPECT_TRUE(m_pNpc->m_Conditions.IsBitSet(COND_SEE_HATE));
	m_pNpc->ClearConditionBit(1000000000 + COND_SEE_HATE);
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_SEE_HATE));
	// Each value fits neither form: one is negative, one is just short of the global base, and one
	// is too high for a local number.
	for (int invalid : {-1, 999999999, 500})
	{
		m_pNpc->SetConditionBit(invalid);
		EXPECT_FALSE(m_pNpc->HasConditionBit(invalid)) << invalid;
	}
	// Catches an invalid id that was folded onto some other condition's bit, which the lookups in
	// the loop would not notice.
	EXPECT_TRUE(m_pNpc->m_Conditions.IsAllClear());
}

TEST_F(NpcConditionsTest, AnIdleNpcHurtByAnUnknownAttackerTurnsAlert)
{
	// Both fields are set because the choice depends on the current and the ideal state, as the
	// scripted rows of StateRulesByState show.
	m_pNpc->m_NPCState = m_pNpc->m_IdealNPCState = NPC_STATE_IDLE;
	m_pNpc->SetConditionBit(COND_LIGHT_DAMAGE);
	EXPECT_EQ(m_pNpc->UpdateStateFromConditions(), NPC_STATE_ALERT);
	// A danger memory seen within 3 s does the same, damage or not.
	m_pNpc->ClearConditionBit(COND_LIGHT_DAMAGE);
	EXPECT_EQ(m_pNpc->UpdateStateFromConditions(), NPC_STATE_IDLE);
	m_pNpc->m_pEnemies->NoteSighting(AI_UNKNOWN_ENEMY, Vector(0, 300, 0), 0.0f, true);
	EXPECT_EQ(m_pNpc->UpdateStateFromConditions(), NPC_STATE_ALERT);
	// Seen from the origin, (0, 300, 0) lies straight along +y, so the yaw is atan2(300, 0) = 90
	// degrees.
	EXPECT_NEAR(m_pNpc->GetMotor()->GetIdealYaw(), 90.0f, 0.01f);  // toward it
	// A new enemy makes it fight.
	m_pNpc->SetConditionBit(COND_NEW_ENEMY);
	// The danger memory is still there, so this also shows that a new enemy outranks the alert it
	// would give.
	EXPECT_EQ(m_pNpc->UpdateStateFromConditions(), NPC_STATE_COMBAT);
}

TEST_F(NpcConditionsTest, StateRulesByState)
{
	const struct
	{
		int state;
		int ideal;
		// -1 means that no condition is set for the row.
		int condition;
		int result;
	} cases[] = {
		{NPC_STATE_ALERT, NPC_STATE_ALERT, -1, NPC_STATE_ALERT},
		{NPC_STATE_ALERT, NPC_STATE_ALERT, COND_SEE_ENEMY, NPC_STATE_COMBAT},
		{NPC_STATE_COMBAT, NPC_STATE_COMBAT, -1, NPC_STATE_ALERT},  // no enemy
		{NPC_STATE_DEAD, NPC_STATE_IDLE, -1, NPC_STATE_DEAD},
		// Scripted with an ideal state other than idle: kept whatever happens.
		{NPC_STATE_SCRIPT, NPC_STATE_SCRIPT, COND_NEW_ENEMY, NPC_STATE_SCRIPT},
		// Scripted and ideally idle: the idle rules decide.
		{NPC_STATE_SCRIPT, NPC_STATE_IDLE, COND_NEW_ENEMY, NPC_STATE_COMBAT},
	};
	for (const auto &c : cases)
	{
		// All rows share one NPC. Without this, COND_SEE_ENEMY from the second row would still be
		// set in the third, which expects no enemy.
		m_pNpc->m_Conditions.ClearAll();
		m_pNpc->m_NPCState = c.state;
		m_pNpc->m_IdealNPCState = c.ideal;
		if (c.condition != -1)
			m_pNpc->SetConditionBit(c.condition);
		EXPECT_EQ(m_pNpc->UpdateStateFromConditions(), c.result) << c.state << " " << c.condition;
		// The method only returns its choice; the current state must stay as the row set it.
		EXPECT_EQ(m_pNpc->m_NPCState, c.state);
	}
}

TEST_F(NpcConditionsTest, AnEfficientSpawnNeverSensesAndDropsItsEnemy)
{
	CBasePlayer *player = MakePlayer(Vector(100, 0, 0));
	m_pNpc->m_NPCState = NPC_STATE_COMBAT;
	m_pNpc->OrSpawnFlags(SF_NPC_START_EFFICIENT);
	// The enemy is given by hand, as an NPC that does not sense would never find one to drop.
	m_pNpc->ChangeEnemy(player, true);
	m_pNpc->CollectConditions();
	EXPECT_EQ(m_pNpc->GetEnemy(), nullptr);
	EXPECT_FALSE(m_pNpc->GetSenses()->HasSeen(player));
}

TEST_F(NpcConditionsTest, IgnoredConditionsAreMaskedAfterGathering)
{
	m_pNpc->m_NPCState = NPC_STATE_IDLE;
	m_pNpc->SetConditionBit(COND_SMELL);
	m_pNpc->SetConditionBit(COND_PROVOKED);
	// The mask is inverse: a set bit lets its condition through and a cleared bit ignores it.
	// Clearing COND_SMELL here therefore suppresses the smell and leaves COND_PROVOKED alone.
	m_pNpc->m_InverseIgnoreConditions.Clear(COND_SMELL);
	m_pNpc->MaskIgnoredConditions();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_SMELL));
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_PROVOKED));
	// The unmasked set is kept aside, so code that needs an ignored condition can still find it.
	EXPECT_TRUE(m_pNpc->m_ConditionsPreIgnore.IsBitSet(COND_SMELL));
}

TEST_F(NpcConditionsTest, AnNpcOnNothingFloatsUntilItHasGroundAgain)
{
	m_pNpc->SetMoveKind(MOVETYPE_STEP);
	m_Engine.SetTraceResult(1.0f, nullptr, false);  // nothing under it
	m_pNpc->CheckOnGround();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_FLOATING_OFF_GROUND));
	// The clock has not moved, so the floor is not tested again; the bit must stay set between
	// tests.
	m_pNpc->CheckOnGround();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_FLOATING_OFF_GROUND));
	// The ground flag counts at once, without waiting for the next floor test.
	m_pNpc->AddEntityFlags(FL_ONGROUND);
	m_pNpc->CheckOnGround();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_FLOATING_OFF_GROUND));
	// The floor is tested again only 0.5 s later.
	m_pNpc->RemoveEntityFlags(FL_ONGROUND);
	m_pNpc->CheckOnGround();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_FLOATING_OFF_GROUND));
	// 0.51 s is just past the 0.5 s interval, so the floor is tested again and is still missing.
	SetTime(Now() + 0.51f);
	m_pNpc->CheckOnGround();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_FLOATING_OFF_GROUND));
	// A pusher that carried it holds the next test off for 0.5 s.
	m_pNpc->ClearConditionBit(COND_FLOATING_OFF_GROUND);
	// A whole second makes the floor test due again, so only the note from the pusher can keep the
	// bit clear.
	SetTime(Now() + 1.0f);
	m_pNpc->NoteCarriedByGround();
	m_pNpc->CheckOnGround();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_FLOATING_OFF_GROUND));
}

TEST_F(NpcConditionsTest, AnEnemyOneMemberSeesReachesTheWholeSquadInOneAiStep)
{
	CAI_BaseNPC *red2 = MakeNpc(Vector(-200, 100, 0), 0.0f);
	CAI_BaseNPC *red3 = MakeNpc(Vector(-200, -100, 0), 0.0f);
	Squad({red2, red3});
	CBasePlayer *player = MakePlayer(Vector(300, 0, 0));
	m_pNpc->AddEntityRelationship(player, D_HT, 0);
	for (CAI_BaseNPC *npc : {m_pNpc, red2, red3})
		npc->m_NPCState = NPC_STATE_IDLE;

	// The first look: a sighting of its own, reported to the others second
	// hand (theirs count at once; its own after its reaction delay).
	m_pNpc->m_bForceConditionsGather = true;
	m_pNpc->CollectConditions();
	for (CAI_BaseNPC *npc : {red2, red3})
	{
		ASSERT_NE(npc->m_pEnemies->Lookup(player), nullptr);
		// A valid time of 0 has already passed, so a reported enemy may be reacted to immediately,
		// while the one who saw it still has to wait.
		EXPECT_EQ(npc->m_pEnemies->Lookup(player)->timeValidEnemy, 0.0f);
		// A report only fills the memory; it does not choose an enemy yet.
		EXPECT_EQ(npc->GetEnemy(), nullptr);
	}
	EXPECT_GT(m_pNpc->m_pEnemies->Lookup(player)->timeValidEnemy, Now());

	// Once it may react, the step that makes it an enemy tells the squad.
	SetTime(Now() + 0.5f);
	// The 0.5 s just added outlasts the 0.3 that ai_reaction_delay_idle has by default.
	m_pNpc->m_bForceConditionsGather = true;
	m_pNpc->CollectConditions();
	ASSERT_EQ(m_pNpc->GetEnemy(), player);
	ASSERT_TRUE(m_pNpc->HasConditionBit(COND_NEW_ENEMY));
	EXPECT_EQ(m_pNpc->UpdateStateFromConditions(), NPC_STATE_COMBAT);
	for (CAI_BaseNPC *npc : {red2, red3})
	{
		// Neither of these two has gathered conditions itself, so the enemy and the condition
		// behind the combat state came from the first NPC's gathering.
		EXPECT_EQ(npc->GetEnemy(), player);
		EXPECT_EQ(npc->UpdateStateFromConditions(), NPC_STATE_COMBAT);
	}
}

TEST_F(NpcConditionsTest, EachGatheringChecksTheTargetAndTheSquad)
{
	CAI_BaseNPC *other = MakeNpc(Vector(100, 0, 0), 0.0f, "b");
	Squad({other});
	m_pNpc->AddEntityRelationship(other, D_HT, 0);
	m_pNpc->m_NPCState = NPC_STATE_IDLE;
	CBaseEntity *target = Make("info_target");
	target->SetAbsoluteOrigin(Vector(200, 0, 0));
	m_pNpc->StoreTargetEntity(target);

	CSpewCapture spew;
	m_pNpc->CollectConditions();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_HAVE_TARGET_LOS));
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_TARGET_OCCLUDED));
	m_Engine.SetTraceResult(0.5f, nullptr, false);  // something in between
	SetTime(Now() + 0.1f);                            // past the sight cache
	m_pNpc->CollectConditions();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_HAVE_TARGET_LOS));
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_TARGET_OCCLUDED));
	// The leader's warnings, once each gathering.
	const std::string warning = std::string("ERROR: Squad 'reds' has enemies in it!\n") +
		CBaseEntity::GetDebugLabel(m_pNpc) + " doesn't like " + CBaseEntity::GetDebugLabel(other) + "\n\n";
	// Two gatherings give two copies, so the warning is not held back as a repeat.
	EXPECT_EQ(spew.Text(), warning + warning);
}

TEST_F(NpcConditionsTest, AnNpcStandingInsideALightPropGetsAQuarterSecondSolverAndLooksAgainSoon)
{
	// Stands in for a physics object with a mass the test chooses, and counts how often its
	// collision filter is rechecked.
	class CWeighedObject : public CNullPhysicsObject
	{
	public:
		float GetMass() const override { return m_flMass; }
		void RecheckCollisionFilter() override { ++m_nRechecks; }
		float m_flMass = 20.0f;
		int m_nRechecks = 0;
	};
	CTestPairHash pairs;
	// The pair hash is global and the replacement is a local, so the saved one must be put back
	// before the test ends.
	IPhysicsObjectPairHash *savedPairs = std::exchange(g_pEntityPairHash, &pairs);
	struct Case
	{
		float mass;
		bool solver;
		// The light crate gets a solver and a new look after 0.1 s; the heavy one gets no solver
		// and the usual 0.5 s.
		float recheckAfter;
	} cases[] = {{20.0f, true, 0.1f}, {600.0f, false, 0.5f}};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		npc->SetMoveKind(MOVETYPE_STEP);
		CBaseEntity *crate = Make("info_target", "crate");
		crate->SetMoveKind(MOVETYPE_VPHYSICS);
		CWeighedObject crateObject, npcObject;
		crateObject.m_flMass = c.mass;
		crate->AssignPhysicsObject(&crateObject);
		npc->AssignPhysicsObject(&npcObject);
		m_Engine.SetTraceResult(0.5f, crate, true);

		npc->CheckOnGround();
		CPhysicsNPCSolver *solver = CPhysicsNPCSolver::First();
		EXPECT_EQ(solver != nullptr, c.solver) << c.mass;
		if (solver)
		{
			EXPECT_EQ(solver->m_hNPC.Get(), npc);
			EXPECT_EQ(solver->m_hEntity.Get(), crate);
			EXPECT_EQ(solver->m_separationDuration, 0.25f);
			UTIL_RemoveEntity(solver);
		}
		EXPECT_EQ(npcObject.m_nRechecks > 0, c.solver) << c.mass;
		EXPECT_FLOAT_EQ(npc->m_CheckOnGroundTimer.NextTime(), Now() + c.recheckAfter) << c.mass;
		// The physics objects are locals of this pass, so both entities let go of them before they
		// are removed.
		crate->AssignPhysicsObject(nullptr);
		npc->AssignPhysicsObject(nullptr);
		UTIL_RemoveEntity(crate);
		UTIL_RemoveEntity(npc);
		// Removal is deferred until this call. It runs in each pass so that the first solver is
		// gone when the heavy crate expects none.
		gEntList.CleanupDeleteList();
	}
	g_pEntityPairHash = savedPairs;
}
} // namespace
