/*
 * Checks what an NPC makes of what it sees, hears and is told: the conditions raised, the enemy
 * memories written, and what reaches its friends and squad. Sight tests place an entity and call
 * Look, while hearing tests put a sound in the list and call ListenAround. The sighting tests call
 * RecordEnemySighting directly, where the informer argument separates first-hand from second-hand
 * news. The clock is not advanced in these tests, so expected times are exact offsets from Now().
 */
#include <gtest/gtest.h>

#include "npctest.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/effects/soundent.h"

namespace
{
class PerceptionTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f);
		m_pNpc->m_NPCState = NPC_STATE_ALERT;
		m_pSoundEnt = MakeSoundList();
	}
	void Look()
	{
		CAI_Senses *senses = m_pNpc->GetSenses();
		// The look times are set back to before the start of the clock so that every kind of look
		// is due again. Without this, a second Look at the same time could reuse the earlier
		// result.
		senses->m_TimeLastLook = senses->m_TimeLastLookHighPriority = senses->m_TimeLastLookNPCs = -1.0f;
		senses->LookAround(2048);
	}
	CAI_BaseNPC *m_pNpc = nullptr;
	CSoundEnt *m_pSoundEnt = nullptr;
};

TEST_F(PerceptionTest, HatePriorityChoosesTheSightCondition)
{
	CAI_BaseNPC *other = MakeNpc(Vector(200, 0, 0), 180.0f);
	const struct
	{
		int priority;
		// 10 and 11 lie on either side of the step from hate to nemesis.
		int condition;
	} cases[] = {{-1, COND_SEE_DISLIKE}, {10, COND_SEE_HATE}, {11, COND_SEE_NEMESIS}};
	for (const auto &c : cases)
	{
		m_pNpc->AddEntityRelationship(other, D_HT, c.priority);
		Look();
		// All three conditions are checked on each pass, so the one raised by the previous
		// priority must also have gone. At priority 10, for example, COND_SEE_DISLIKE from the
		// first pass must be off.
		for (int condition : {COND_SEE_DISLIKE, COND_SEE_HATE, COND_SEE_NEMESIS})
			EXPECT_EQ(m_pNpc->HasConditionBit(condition), condition == c.condition) << c.priority;
		// The sighting is recorded with the reaction delay of the alert state.
		ASSERT_NE(m_pNpc->m_pEnemies->Lookup(other), nullptr);
	}
	// The other NPC was looked at three times, but the clock has not moved, so the delay still
	// counts from the present time.
	EXPECT_NEAR(m_pNpc->m_pEnemies->Lookup(other)->timeValidEnemy, Now() + 0.1f, 1e-4f);
	// Feared: a sighting and COND_SEE_FEAR; liked and neutral: nothing.
	m_pNpc->AddEntityRelationship(other, D_FR, 0);
	Look();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_SEE_FEAR));
	m_pNpc->AddEntityRelationship(other, D_LI, 0);
	Look();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_SEE_FEAR));
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_SEE_HATE));
}

TEST_F(PerceptionTest, LosingSightOfThePlayerIsReportedOnce)
{
	CBasePlayer *player = MakePlayer(Vector(200, 0, 0));
	Look();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_SEE_PLAYER));
	EXPECT_EQ(m_pNpc->m_flLastSawPlayerTime, Now());
	// The NPC faces along +x, so this puts the player behind it at the same distance.
	player->SetAbsoluteOrigin(Vector(-200, 0, 0));
	Look();
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_LOST_PLAYER));
	// The player is still out of sight, but the loss belongs to the look that first missed him.
	Look();
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_LOST_PLAYER));
}

TEST_F(PerceptionTest, HearingRaisesTheConditionOfEachKind)
{
	class CHearsAll : public CAI_BaseNPC
	{
	public:
		// Sets the low 20 bits, so that the listener's interests do not filter out the sounds of
		// the table.
		int GetSoundInterests() override { return 0xFFFFF; }
	};
	CAI_BaseNPC *listener = MakeNpc<CHearsAll>(Vector(0, 500, 0), 0.0f);
	// Sounds are placed at the ear itself, so distance plays no part.
	const Vector ear = listener->GetHearingPoint();
	const struct
	{
		int type;
		// The combined type of the fifth row is expected to raise COND_SMELL, as the carcass does.
		int condition;
	} cases[] = {{SOUND_DANGER, COND_HEAR_DANGER}, {SOUND_WORLD, COND_HEAR_WORLD},
		{SOUND_PLAYER_VEHICLE, COND_HEAR_PLAYER}, {SOUND_THUMPER, COND_HEAR_THUMPER},
		{SOUND_COMBAT | SOUND_WORLD, COND_SMELL}, {SOUND_CARCASS, COND_SMELL}};
	for (const auto &c : cases)
	{
		// Without emptying the list, the sound of the previous row would still last and be heard
		// again.
		m_pSoundEnt->SpawnEntity();  // an empty list
		CSoundEnt::InsertSound(c.type, ear, 100, 5.0f);
		listener->GetSenses()->ListenAround();
		EXPECT_TRUE(listener->HasConditionBit(c.condition)) << c.type;
		// COND_NO_HEAR_DANGER must be the exact opposite of hearing danger, so it is expected on
		// every row but the first.
		EXPECT_EQ(listener->HasConditionBit(COND_NO_HEAR_DANGER), c.condition != COND_HEAR_DANGER) << c.type;
	}
	// Danger ignored for a while: no condition, so no danger heard.
	m_pSoundEnt->SpawnEntity();
	listener->m_flIgnoreDangerSoundsUntil = Now() + 1.0f;
	CSoundEnt::InsertSound(SOUND_DANGER, ear, 100, 5.0f);
	listener->GetSenses()->ListenAround();
	EXPECT_FALSE(listener->HasConditionBit(COND_HEAR_DANGER));
	EXPECT_TRUE(listener->HasConditionBit(COND_NO_HEAR_DANGER));
}

TEST_F(PerceptionTest, FriendsNearANpcAttackerAreAlerted)
{
	CAI_BaseNPC *victim = m_pNpc;
	CAI_BaseNPC *friendNear = MakeNpc(Vector(500, 0, 0), 0.0f);
	// Level with the ground, both friends are 200 units from the attacker (500 - 300 and 300 -
	// 100), and this one is closer to the victim. Only its height of 130 can leave it out.
	CAI_BaseNPC *friendHigh = MakeNpc(Vector(100, 0, 130), 0.0f);
	CAI_BaseNPC *attacker = MakeNpc(Vector(300, 0, 0), 0.0f);
	// Starts them away from AIE_NORMAL, so that the change made by the alert shows.
	for (CAI_BaseNPC *npc : {friendNear, friendHigh, attacker})
		npc->m_Efficiency = AIE_VERY_EFFICIENT;
	victim->AlertFriendsOfDamage(attacker);
	EXPECT_TRUE(friendNear->m_bForceConditionsGather);
	EXPECT_EQ(friendNear->m_Efficiency, AIE_NORMAL);
	EXPECT_FALSE(friendHigh->m_bForceConditionsGather);
	// A player attacker alerts nobody.
	friendNear->m_bForceConditionsGather = false;
	// The player stands where the NPC attacker does, so the kind of attacker is the only
	// difference.
	victim->AlertFriendsOfDamage(MakePlayer(Vector(300, 0, 0)));
	EXPECT_FALSE(friendNear->m_bForceConditionsGather);
}

TEST_F(PerceptionTest, ReportedSightingsWakeAnIdleNpcFully)
{
	CBaseEntity *enemy = Make("info_target");
	CBaseEntity *informer = MakeNpc(Vector(0, 0, 0), 0.0f);
	m_pNpc->m_NPCState = NPC_STATE_IDLE;
	m_pNpc->m_Efficiency = AIE_SUPER_EFFICIENT;
	// A decision one second off must be brought forward; 0 makes it due at once.
	m_pNpc->m_flNextDecisionTime = Now() + 1.0f;
	// An informer that is not null marks the sighting as second hand.
	EXPECT_TRUE(m_pNpc->RecordEnemySighting(enemy, Vector(1, 2, 3), informer));
	EXPECT_EQ(m_pNpc->m_Efficiency, AIE_NORMAL);
	EXPECT_EQ(m_pNpc->m_flNextDecisionTime, 0.0f);
	EXPECT_EQ(m_pNpc->m_pEnemies->Lookup(enemy)->timeValidEnemy, 0.0f);  // no reaction delay second hand
}

TEST_F(PerceptionTest, WhatAMemberSeesItselfItsSquadLearnsSecondHand)
{
	CAI_BaseNPC *red2 = MakeNpc(Vector(0, 200, 0), 0.0f);
	CAI_BaseNPC *red3 = MakeNpc(Vector(0, -200, 0), 0.0f);
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("reds");
	for (CAI_BaseNPC *npc : {m_pNpc, red2, red3})
		squad->AddMember(npc);
	CBaseEntity *enemy = Make("info_target");
	CBaseEntity *other = Make("info_target");

	// With a null informer the sighting is the NPC's own, which is what passes it on to the squad.
	EXPECT_TRUE(m_pNpc->RecordEnemySighting(enemy, Vector(50, 60, 0), nullptr));
	for (CAI_BaseNPC *npc : {red2, red3})
	{
		const AI_EnemyInfo_t *info = npc->m_pEnemies->Lookup(enemy);
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(info->vLastKnownLocation, Vector(50, 60, 0));
		EXPECT_EQ(info->timeValidEnemy, 0.0f);  // second hand: no reaction delay
	}
	// A reported sighting goes no further.
	red2->RecordEnemySighting(other, Vector(1, 2, 3), m_pNpc);
	EXPECT_EQ(red3->m_pEnemies->Lookup(other), nullptr);
	// Even the member named as informer gets no memory from the report.
	EXPECT_EQ(m_pNpc->m_pEnemies->Lookup(other), nullptr);
	// The squad manager is global, so the squad would otherwise outlast this test.
	g_AI_SquadManager.DeleteAllSquads();
}
} // namespace
