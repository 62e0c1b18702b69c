#include <gtest/gtest.h>

#include "npctest.h"
#include "server/effects/soundent.h"

namespace
{
class SensesTest : public NpcTest
{
protected:
	// An NPC at the origin looking along +x, and a sound list.
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f);
		m_pNpc->m_NPCState = NPC_STATE_ALERT;
		m_pSoundEnt = MakeSoundList();
	}

	bool Sees(CBaseEntity *entity)
	{
		CAI_Senses *senses = m_pNpc->GetSenses();
		senses->m_TimeLastLook = -1.0f;
		senses->m_TimeLastLookHighPriority = senses->m_TimeLastLookNPCs = senses->m_TimeLastLookMisc = -1.0f;
		senses->LookAround(2048);
		return senses->HasSeen(entity);
	}

	CAI_BaseNPC *m_pNpc = nullptr;
	CSoundEnt *m_pSoundEnt = nullptr;
};

TEST_F(SensesTest, APlayerAtTheSightRangeIsUnseenAndJustInsideItIsSeen)
{
	CBasePlayer *player = MakePlayer(Vector(2048, 0, 0));
	m_pNpc->AddEntityRelationship(player, D_HT, 0);
	EXPECT_FALSE(Sees(player));
	player->SetAbsoluteOrigin(Vector(2047.5f, 0, 0));
	EXPECT_TRUE(Sees(player));
	// Behind the NPC, out of its view cone.
	player->SetAbsoluteOrigin(Vector(-100, 0, 0));
	EXPECT_FALSE(Sees(player));
	// Not a target.
	player->SetAbsoluteOrigin(Vector(100, 0, 0));
	player->AddEntityFlags(FL_NOTARGET);
	EXPECT_FALSE(Sees(player));
}

TEST_F(SensesTest, ListsAreRebuiltOncePerIntervalAndLookTick)
{
	CBasePlayer *player = MakePlayer(Vector(100, 0, 0));
	CAI_Senses *senses = m_pNpc->GetSenses();
	senses->LookAround(2048);
	EXPECT_TRUE(senses->HasSeen(player));
	// Gone from view: a look in the same tick with the same range keeps the list;
	// another range rebuilds the lists whose interval ran out (none yet).
	player->SetAbsoluteOrigin(Vector(-100, 0, 0));
	senses->LookAround(2048);
	EXPECT_TRUE(senses->HasSeen(player));
	SetTime(Now() + 0.1f);
	senses->LookAround(2048);
	EXPECT_TRUE(senses->HasSeen(player));
	SetTime(Now() + 0.06f);
	senses->LookAround(2048);
	EXPECT_FALSE(senses->HasSeen(player));
}

TEST_F(SensesTest, ASoundIsHeardWithinItsVolumeAndNotByItsOwner)
{
	const Vector ear = m_pNpc->GetHearingPoint();
	CSoundEnt::InsertSound(SOUND_COMBAT, ear + Vector(100, 0, 0), 100, 5.0f);
	CSoundEnt::InsertSound(SOUND_WORLD, ear + Vector(0, 101, 0), 100, 5.0f);
	CSoundEnt::InsertSound(SOUND_COMBAT, ear, 100, 5.0f, m_pNpc, 3);
	m_pNpc->GetSenses()->ListenAround();
	int heard = 0;
	AISoundIter_t iterator;
	for (CSound *sound = m_pNpc->GetSenses()->FirstHeardSound(&iterator); sound;
		 sound = m_pNpc->GetSenses()->NextHeardSound(&iterator))
	{
		EXPECT_EQ(sound->m_iType, SOUND_COMBAT);
		EXPECT_EQ(sound->m_hOwner.Get(), nullptr);
		++heard;
	}
	EXPECT_EQ(heard, 1);
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_HEAR_COMBAT));
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_HEAR_WORLD));
}

TEST_F(SensesTest, ANearerSoundOfLowerPriorityIsPassedOverByPriority)
{
	// The heard chain runs in the order the sounds were made.
	const Vector ear = m_pNpc->GetHearingPoint();
	CSoundEnt::InsertSound(SOUND_COMBAT, ear + Vector(300, 0, 0), 1000, 5.0f);
	CSoundEnt::InsertSound(SOUND_WORLD, ear + Vector(50, 0, 0), 1000, 5.0f);
	m_pNpc->GetSenses()->ListenAround();
	CSound *nearest = m_pNpc->GetSenses()->NearestHeardSound(false, 0xFFFFF, false);
	ASSERT_NE(nearest, nullptr);
	EXPECT_EQ(nearest->m_iType, SOUND_WORLD);
	CSound *best = m_pNpc->GetSenses()->NearestHeardSound(false, 0xFFFFF, true);
	ASSERT_NE(best, nullptr);
	EXPECT_EQ(best->m_iType, SOUND_COMBAT);
	EXPECT_EQ(m_pNpc->GetSenses()->NearestHeardSound(true, 0xFFFFF, false), nullptr);  // no scents
}

TEST_F(SensesTest, WaitingUntilSeenHidesEverythingButPlayers)
{
	m_pNpc->OrSpawnFlags(SF_NPC_WAIT_TILL_SEEN);
	CBasePlayer *player = MakePlayer(Vector(100, 0, 0));
	CAI_BaseNPC *other = MakeNpc(Vector(150, 20, 0), 180.0f);
	m_pNpc->AddEntityRelationship(other, D_HT, 0);
	// The player faces away from the NPC: the NPC keeps waiting.
	player->SetAbsoluteAngles(QAngle(0, 0, 0));
	player->pl.v_angle = QAngle(0, 0, 0);
	EXPECT_FALSE(Sees(other));
	EXPECT_TRUE(m_pNpc->m_spawnflags & SF_NPC_WAIT_TILL_SEEN);
	// Once the player looks at it, it is released.
	player->SetAbsoluteAngles(QAngle(0, 180, 0));
	player->pl.v_angle = QAngle(0, 180, 0);
	player->SetFieldOfViewCosine(0.5f);
	Sees(player);
	EXPECT_FALSE(m_pNpc->m_spawnflags & SF_NPC_WAIT_TILL_SEEN);
	EXPECT_TRUE(Sees(other));
}
} // namespace
