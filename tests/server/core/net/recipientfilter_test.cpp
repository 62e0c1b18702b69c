// Recipient filters: who each kind lists, in which order, the prediction
// rule, one-slot games and the audible distance of sounds.
#include <gtest/gtest.h>

#include <vector>

#include "allocationcounter.h"
#include "entitytest.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/predictionsystem.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"

namespace
{
// Reads through the interface alone, so it serves every filter kind here. It keeps the filter's
// order and its duplicates, which the tests compare.
std::vector<int> Recipients(const IRecipientFilter &filter)
{
	std::vector<int> indices;
	for (int i = 0; i < filter.RecipientCount(); ++i)
		indices.push_back(filter.RecipientAt(i));
	return indices;
}
// Lists the indices 1 .. count.
class CCountingFilter : public IRecipientFilter
{
public:
	explicit CCountingFilter(int count) : m_nCount(count) {}
	// Reliable on purpose: the copy test expects this flag to reach the filter that copies from
	// here.
	bool SendsReliably() const override { return true; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return m_nCount; }
	// A filter for 3 answers 1, 2, 3 for slots 0 to 2 and -1 on either side of them.
	int RecipientAt(int slot) const override { return slot >= 0 && slot < m_nCount ? slot + 1 : -1; }

private:
	int m_nCount;
};
} // namespace

class RecipientFilterTest : public EntityTest<>
{
protected:
	// Four client slots, so that the players made in slots 1 to 4 count as clients. The one-slot
	// test lowers this itself.
	void SetUp() override { m_Engine.Globals().m_nMaxClients = 4; }
	void TearDown() override
	{
		// The prediction system comes from a static accessor and outlives the test. A host or
		// suspension left set would change what later tests' filters list.
		IPredictionSystem &prediction = CRecipientFilter::PredictionSystem();
		prediction.m_pPredictingPlayer = nullptr;
		prediction.m_nFilteringSuspended = 0;
		EntityTest::TearDown();
	}
	CBasePlayer *Player(int slot, const Vector &origin = Vector(0, 0, 0))
	{
		// The slot must be reserved before the entity is made: that is how the player gets the
		// entity index the tests look for.
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		return player;
	}
};

TEST_F(RecipientFilterTest, BroadcastListsThePlayersInSlotOrder)
{
	// Slot 3 is filled before slot 1, so the expected {1, 3} shows slot order and not order of
	// creation.
	CBasePlayer *third = Player(3);
	CBasePlayer *first = Player(1);
	first->m_fFlags |= FL_FAKECLIENT;  // bots are players like any other
	CBroadcastRecipientFilter all;
	EXPECT_EQ(Recipients(all), (std::vector<int>{1, 3}));
	EXPECT_FALSE(all.SendsReliably());
	CReliableBroadcastRecipientFilter reliable;
	EXPECT_TRUE(reliable.SendsReliably());

	CRecipientFilter filter;
	filter.AddPlayer(third);
	filter.AddPlayer(third);
	EXPECT_EQ(Recipients(filter), std::vector<int>{3});
	EXPECT_EQ(filter.RecipientAt(1), -1);
	EXPECT_EQ(filter.RecipientAt(-1), -1);
	// A copy appends without looking for duplicates.
	all.MarkInitialMessage();
	// The filter holds {3} and the broadcast {1, 3}, giving {3, 1, 3}. The initial-message mark
	// set on the source comes along.
	filter.CopyRecipientsFrom(all);
	EXPECT_EQ(Recipients(filter), (std::vector<int>{3, 1, 3}));
	EXPECT_TRUE(filter.IsInitialMessage());
	// Removal takes out one entry, the first match: {3, 1, 3} becomes {1, 3}, with the second 3
	// still listed.
	filter.RemovePlayer(third);
	EXPECT_EQ(Recipients(filter), (std::vector<int>{1, 3}));
	filter.ClearAll();
	EXPECT_EQ(filter.RecipientCount(), 0);
	EXPECT_FALSE(filter.IsInitialMessage());

	CSingleUserRecipientFilter one(first);
	EXPECT_EQ(Recipients(one), std::vector<int>{1});
}

TEST_F(RecipientFilterTest, TeamsAndClientSets)
{
	CBasePlayer *a = Player(1);
	CBasePlayer *b = Player(2);
	CBasePlayer *c = Player(4);
	a->StoreTeamNumber(2);
	c->StoreTeamNumber(2);
	b->StoreTeamNumber(3);
	CTeamRecipientFilter reds(2, true);
	EXPECT_EQ(Recipients(reds), (std::vector<int>{1, 4}));
	EXPECT_TRUE(reds.SendsReliably());
	CTeamRecipientFilter nobody(7);
	EXPECT_EQ(nobody.RecipientCount(), 0);
	EXPECT_EQ(nobody.RecipientAt(0), -1);

	m_Context.ReserveEdict(10);  // not a client slot
	CTeam *team = Make<CTeam>("team_manager");
	// Slot 4 joins before slot 2, so the members are listed in the team's own order, {4, 2},
	// unlike the team-number filter above, which goes by slot.
	team->AddPlayer(c);
	team->AddPlayer(b);
	CRecipientFilter members;
	members.AddTeamMembers(team);
	EXPECT_EQ(Recipients(members), (std::vector<int>{4, 2}));
	members.AddPlayer(a);
	// Player a has a team number but was never added to this team entity, so it stays in the
	// filter.
	members.RemoveTeamMembers(team);
	EXPECT_EQ(Recipients(members), std::vector<int>{1});

	// The engine's answer is out of order and names an empty slot. The filter still lists by slot
	// and leaves out the one without a player.
	m_Engine.SetClientsSeeing({4, 1, 3});
	CPVSFilter seeing(Vector(0, 0, 0));
	EXPECT_EQ(Recipients(seeing), (std::vector<int>{1, 4})) << "slot 3 has no player";
	seeing.AddPlayer(b);
	// Asks the engine the same question again: 1 and 4 go, and slot 2, added by hand, remains.
	seeing.RemovePlayersSeeing(Vector(0, 0, 0));
	EXPECT_EQ(Recipients(seeing), std::vector<int>{2});
	m_Engine.SetClientsHearing({2});
	CPASFilter hearing(Vector(0, 0, 0));
	EXPECT_EQ(Recipients(hearing), std::vector<int>{2});
}

TEST_F(RecipientFilterTest, ThePredictingPlayerDoesNotGetItsOwnEffects)
{
	CBasePlayer *host = Player(1);
	Player(2);
	IPredictionSystem &prediction = CRecipientFilter::PredictionSystem();
	prediction.m_pPredictingPlayer = host;

	CBroadcastRecipientFilter before;
	EXPECT_EQ(Recipients(before), (std::vector<int>{1, 2})) << "the rule is off";
	// Turning the rule on also drops a host that is already listed, and the later AddPlayer is
	// refused. Filters that never turn it on keep the host.
	before.ApplyPredictionRules();
	EXPECT_TRUE(before.PredictionRulesOn());
	EXPECT_EQ(Recipients(before), std::vector<int>{2});
	before.AddPlayer(host);
	EXPECT_EQ(Recipients(before), std::vector<int>{2});

	// While the filtering is switched off the host counts as absent.
	prediction.m_nFilteringSuspended = 1;
	before.AddPlayer(host);
	// The host went out earlier and is now appended, hence 2 before 1.
	EXPECT_EQ(Recipients(before), (std::vector<int>{2, 1}));
	CBroadcastRecipientFilter suspended;
	suspended.ApplyPredictionRules();
	EXPECT_EQ(Recipients(suspended), (std::vector<int>{1, 2}));
}

TEST_F(RecipientFilterTest, OneSlotGamesHearAndSeeEverything)
{
	m_Engine.Globals().m_nMaxClients = 1;
	Player(1, Vector(100000, 0, 0));
	// Nobody hears by the engine's account and the player stands 100000 units away, yet both
	// filters must list it.
	m_Engine.SetClientsHearing({});
	CPVSFilter seeing(Vector(0, 0, 0));
	EXPECT_EQ(Recipients(seeing), std::vector<int>{1});
	CPASAttenuationFilter far(Vector(0, 0, 0), 4.0f);
	EXPECT_EQ(Recipients(far), std::vector<int>{1});
	seeing.RemovePlayersSeeing(Vector(0, 0, 0));
	EXPECT_EQ(seeing.RecipientCount(), 0);
}

TEST_F(RecipientFilterTest, SoundsReachPlayersWithinEarshot)
{
	// The radii here equal 2000 divided by the attenuation. For 0.8 that is 2500 units, so 2499 is
	// inside and 2501 outside.
	Player(1, Vector(2499, 0, 0));
	Player(2, Vector(2501, 0, 0));
	Player(3, Vector(499, 0, 0));
	m_Engine.SetClientsHearing({1, 2, 3});
	CPASAttenuationFilter ordinary(Vector(0, 0, 0), 0.8f);
	EXPECT_EQ(Recipients(ordinary), (std::vector<int>{1, 3}));
	// The integer argument picks the sound-level constructor, while the float ones above and below
	// give the attenuation directly.
	CPASAttenuationFilter quiet(Vector(0, 0, 0), 50);  // attenuation 4: 500 units
	EXPECT_EQ(Recipients(quiet), std::vector<int>{3});
	// Zero attenuation means no distance limit, not a division by zero.
	CPASAttenuationFilter everywhere(Vector(0, 0, 0), 0.0f);
	EXPECT_EQ(Recipients(everywhere), (std::vector<int>{1, 2, 3}));

	// A sound-script entry's level: 60 gives attenuation 2, 1000 units.
	CBaseEntity *speaker = Make("ambient_generic");
	m_Engine.AddSoundScript("Door.Open", {"doors/open.wav"}, 60);
	CPASAttenuationFilter door(speaker, "Door.Open");
	EXPECT_EQ(Recipients(door), std::vector<int>{3});
	// The overload with a handle writes the script's handle back: -1 becomes 0 after the lookup.
	int handle = -1;
	CPASAttenuationFilter again(speaker, "Door.Open", handle);
	EXPECT_EQ(handle, 0);
	EXPECT_EQ(Recipients(again), std::vector<int>{3});
	EXPECT_FLOAT_EQ(CPASAttenuationFilter::AttenuationForSoundLevel(70), 1.0f);
}

// A filter holds every client slot's player without allocating; appended
// copies may list more, which moves the list to the heap with nothing lost,
// and copies of such a filter list the same.
TEST_F(RecipientFilterTest, AFilterHoldsEverySlotItselfAndLongerListsWhole)
{
	const CCountingFilter slots(64);
	CRecipientFilter filter;
	{
		// The inner scope limits the counter to the one copy, so that the vectors used further
		// down are not counted.
		CAllocationCounter allocations;
		filter.CopyRecipientsFrom(slots);
		EXPECT_EQ(allocations.Count(), 0);
	}
	filter.CopyRecipientsFrom(CCountingFilter(10));
	// 64 + 10 = 74 entries, with 1 to 10 listed twice, since copying does not look for duplicates.
	std::vector<int> expected;
	for (int i = 1; i <= 64; ++i)
		expected.push_back(i);
	for (int i = 1; i <= 10; ++i)
		expected.push_back(i);
	EXPECT_EQ(Recipients(filter), expected);
	EXPECT_TRUE(filter.SendsReliably());

	const CRecipientFilter copy(filter);
	EXPECT_EQ(Recipients(copy), expected);
	CRecipientFilter assigned;
	// Filled with three entries first, to show that assignment replaces the old list instead of
	// appending to it.
	assigned.CopyRecipientsFrom(CCountingFilter(3));
	assigned = filter;
	EXPECT_EQ(Recipients(assigned), expected);
	assigned = CRecipientFilter();
	EXPECT_EQ(assigned.RecipientCount(), 0);
}
