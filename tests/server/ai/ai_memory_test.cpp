/*
 * Checks what an NPC remembers of its enemies by noting sightings at chosen places and times, then
 * reading the stored entry back. Noting a sighting creates or updates an entry, and the refresh
 * then disposes of old ones and follows the entities still being tracked. The tests edit entry
 * times directly to place them on either side of a limit. The danger memory, noted with a null
 * entity or the unknown-enemy marker, also serves as fallback for questions about strangers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "npctest.h"
#include "spewcapture.h"

namespace
{
class EnemyMemoryTest : public NpcTest
{
protected:
	// The entity's own origin is set apart from the position given to a sighting, so a test can
	// tell which of the two the memory used.
	CBaseEntity *MakeTarget(const Vector &origin)
	{
		CBaseEntity *target = Make("info_target");
		target->SetAbsoluteOrigin(origin);
		return target;
	}
	CAI_Enemies m_Memory;
};

TEST_F(EnemyMemoryTest, FirstHandSightingsMoveTheKnownPositionByDistance)
{
	CBaseEntity *target = MakeTarget(Vector(0, 0, 0));
	ASSERT_TRUE(m_Memory.NoteSighting(target, Vector(0, 0, 0), 0.0f, true));
	EXPECT_EQ(m_Memory.GetSerialNumber(), 1);
	// Serves as the old reacquire time in each case; the clock moves on before the sighting, so an
	// unchanged time differs from a renewed one.
	const float start = Now();

	const struct
	{
		float distance;
		bool moves;
		bool reacquires;
	} cases[] = {{10.0f, false, false}, {13.0f, true, false}, {250.0f, true, true}};
	for (const auto &c : cases)
	{
		AI_EnemyInfo_t *info = m_Memory.Lookup(target);
		// Each case is measured from the same origin. Without this reset the 250 case would start
		// at 13, where the case before left it, and be only 237 units away.
		info->vLastKnownLocation = Vector(0, 0, 0);
		info->timeLastReacquired = start;
		SetTime(Now() + 1.0f);
		// True is returned for a new entry only, so an update of a known enemy gives false, and
		// the serial number checked after the loop stays at 1.
		EXPECT_FALSE(m_Memory.NoteSighting(target, Vector(c.distance, 0, 0), 0.0f, true));
		EXPECT_EQ(info->timeLastSeen, Now()) << c.distance;
		// The seen time is renewed in each case, but a shift of 10 units leaves the known position
		// alone while 13 and 250 replace it.
		EXPECT_EQ(info->vLastKnownLocation.x, c.moves ? c.distance : 0.0f) << c.distance;
		EXPECT_EQ(info->timeLastReacquired, c.reacquires ? Now() : start) << c.distance;
	}
	EXPECT_EQ(m_Memory.GetSerialNumber(), 1);
}

TEST_F(EnemyMemoryTest, ReportsOfOthersGiveNoFreeKnowledge)
{
	CBaseEntity *target = MakeTarget(Vector(500, 0, 0));
	ASSERT_TRUE(m_Memory.NoteSighting(target, Vector(0, 0, 0), 0.0f, false));
	AI_EnemyInfo_t *info = m_Memory.Lookup(target);
	// A second-hand entry starts 1.76 s in the past, just beyond the 1.75 s of tracking, so the
	// refresh below leaves the reported 0 instead of copying the entity's real 500.
	EXPECT_NEAR(info->timeLastSeen, Now() - 1.76f, 1e-4f);
	EXPECT_EQ(info->timeAtFirstHand, AI_INVALID_TIME);
	EXPECT_FALSE(m_Memory.HasFreeKnowledgeOf(target));
	m_Memory.RefreshAll();
	EXPECT_EQ(info->vLastKnownLocation.x, 0.0f);

	// A report 100 units away reacquires after 5 s without sight, not after 3 s.
	info->timeLastSeen = Now() - 3.0f;
	info->timeLastReacquired = 0.0f;
	m_Memory.NoteSighting(target, Vector(100, 0, 0), 0.0f, false);
	EXPECT_EQ(info->timeLastReacquired, 0.0f);
	// Puts the known position back so that the second report is again 100 units away and only the
	// time without sight differs between the two.
	info->vLastKnownLocation = Vector(0, 0, 0);
	info->timeLastSeen = Now() - 5.0f;
	m_Memory.NoteSighting(target, Vector(100, 0, 0), 0.0f, false);
	EXPECT_EQ(info->timeLastReacquired, Now());

	// First hand, the entity is tracked for 1.75 s.
	m_Memory.NoteSighting(target, Vector(0, 0, 0), 0.0f, true);
	// The sighting said 0 but the refresh reads the entity itself, so both the known and the seen
	// position become 500.
	m_Memory.RefreshAll();
	EXPECT_EQ(info->vLastKnownLocation.x, 500.0f);
	EXPECT_EQ(info->vLastSeenLocation.x, 500.0f);
}

TEST_F(EnemyMemoryTest, OldDeadAndGoneEntriesAreDisposed)
{
	CBaseEntity *kept = MakeTarget(Vector(0, 0, 0));
	CBaseEntity *dropped = MakeTarget(Vector(0, 0, 0));
	CBaseEntity *unforgettable = MakeTarget(Vector(0, 0, 0));
	CAI_BaseNPC *deadNpc = MakeNpc(Vector(0, 0, 0), 0);
	for (CBaseEntity *entity : {kept, dropped, unforgettable, static_cast<CBaseEntity *>(deadNpc)})
		m_Memory.NoteSighting(entity, Vector(0, 0, 0), 0.0f, true);
	m_Memory.NoteSighting(nullptr, Vector(0, 0, 0), 0.0f, true);  // the danger memory
	m_Memory.MarkUnforgettable(unforgettable, true);
	m_Memory.MarkUnforgettable(deadNpc, true);
	// The limit itself still counts as remembered: 60 s is kept and 60.01 s is dropped.
	m_Memory.Lookup(kept)->timeLastSeen = Now() - 60.0f;
	m_Memory.Lookup(dropped)->timeLastSeen = Now() - 60.01f;
	m_Memory.Lookup(unforgettable)->timeLastSeen = Now() - 1000.0f;
	// Death outweighs the unforgettable mark: this entry was just seen and marked, yet the refresh
	// disposes of it.
	deadNpc->m_NPCState = NPC_STATE_DEAD;

	m_Memory.RefreshAll();
	EXPECT_TRUE(m_Memory.HoldsMemoryOf(kept));
	EXPECT_FALSE(m_Memory.HoldsMemoryOf(dropped));
	EXPECT_TRUE(m_Memory.HoldsMemoryOf(unforgettable));
	EXPECT_FALSE(m_Memory.HoldsMemoryOf(deadNpc));
	// The danger memory has no entity behind it, but the refresh must not take it for an entry
	// whose entity is gone.
	ASSERT_NE(m_Memory.DangerEntry(), nullptr);

	// The danger memory is never yielded as a live entry.
	std::vector<CBaseEntity *> live;
	CAI_Enemies::Iterator_t iterator;
	for (AI_EnemyInfo_t *info = m_Memory.FirstLive(&iterator); info; info = m_Memory.NextLive(&iterator))
		live.push_back(info->hEnemy.Get());
	EXPECT_EQ(live, (std::vector<CBaseEntity *>{kept, unforgettable}));
}

TEST_F(EnemyMemoryTest, LiveEntriesComeInHandleOrderWhateverTheSightings)
{
	CBaseEntity *first = MakeTarget(Vector(0, 0, 0));
	CBaseEntity *second = MakeTarget(Vector(0, 0, 0));
	CBaseEntity *third = MakeTarget(Vector(0, 0, 0));
	// Noted as third, first, second but expected in order of creation, so neither the sighting
	// order nor its reverse passes.
	for (CBaseEntity *entity : {third, first, second})
		m_Memory.NoteSighting(entity, Vector(0, 0, 0), 0.0f, true);
	std::vector<CBaseEntity *> order;
	CAI_Enemies::Iterator_t iterator;
	for (AI_EnemyInfo_t *info = m_Memory.FirstLive(&iterator); info; info = m_Memory.NextLive(&iterator))
		order.push_back(info->hEnemy.Get());
	EXPECT_EQ(order, (std::vector<CBaseEntity *>{first, second, third}));
}

TEST_F(EnemyMemoryTest, QueriesAboutStrangersAnswerDefaults)
{
	CBaseEntity *stranger = MakeTarget(Vector(0, 0, 0));
	CSpewCapture spew;
	const Vector &position = m_Memory.LastKnownPosition(stranger);
	// The largest float stands for an unknown position, as there is neither an entry nor yet a
	// danger memory to fall back on.
	EXPECT_EQ(position.x, 3.4028235e38f);
	EXPECT_EQ(m_Memory.LastTimeSeen(stranger), AI_INVALID_TIME);
	EXPECT_EQ(m_Memory.LastTimeSeen(nullptr), 0.0f);
	EXPECT_TRUE(m_Memory.HasFreeKnowledgeOf(stranger));
	EXPECT_FALSE(m_Memory.HasFreeKnowledgeOf(nullptr));
	// Five questions give three messages, because the two about null are answered silently.
	EXPECT_EQ(spew.Text(), "Asking LastKnownPosition for enemy that's not in my memory!!\n"
						   "Asking LastTimeSeen for enemy that's not in my memory!!\n"
						   "Asking HasFreeKnowledgeOf for enemy that's not in my memory!!\n");
	// The marker asks the danger memory and is not warned about.
	spew.Clear();
	EXPECT_EQ(m_Memory.LastTimeSeen(AI_UNKNOWN_ENEMY), AI_INVALID_TIME);
	EXPECT_EQ(spew.Text(), "");
	m_Memory.NoteSighting(AI_UNKNOWN_ENEMY, Vector(5, 0, 0), 0.0f, true);
	EXPECT_EQ(m_Memory.LastKnownPosition(stranger).x, 5.0f);  // the danger fallback
}

TEST_F(EnemyMemoryTest, AFullMemoryRefusesANewEntity)
{
	CAI_Enemies memory;
	std::vector<CBaseEntity *> targets;
	for (int i = 0; i < 256; ++i)
		targets.push_back(MakeTarget(Vector(0, 0, 0)));
	// Fills the memory to its last place, leaving the 256th target as the one too many.
	for (int i = 0; i < 255; ++i)
		ASSERT_TRUE(memory.NoteSighting(targets[i], Vector(0, 0, 0), 0.0f, true)) << i;
	CSpewCapture spew;
	EXPECT_FALSE(memory.NoteSighting(targets[255], Vector(0, 0, 0), 0.0f, true));
	// False also means that a known entity was updated, so the count and the message are needed to
	// prove a refusal.
	EXPECT_EQ(memory.NumEnemies(), 255);
	EXPECT_NE(spew.Text().find("Enemy memory full (255 entries)"), std::string::npos);
	// An entity already remembered is still updated.
	EXPECT_FALSE(memory.NoteSighting(targets[0], Vector(100, 0, 0), 0.0f, true));
	EXPECT_EQ(memory.Lookup(targets[0])->vLastKnownLocation.x, 100.0f);
}
} // namespace
