// The client's recipient filters: they address the local player only, once,
// and a filter under prediction rules addresses nobody while a command is
// predicted again.
#include "game_shared/util/recipientfilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "game_shared/util/predictionsystem.h"

namespace
{
// Makes player entities, at most one of them local, and turns each filter into a vector of entity
// indices that can be compared. A filter takes its recipients when it is built or added to, so the
// players and the prediction state have to be set up before it. The local player, the predicting
// flag and the suppression of events are shared by the whole process; the tests switch them and
// TearDown puts them back.
class ClientRecipientFilterTest : public testing::Test
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		// Reset here and not in the test, so that a failed assertion cannot leave prediction on
		// for the next test.
		prediction->SetPredicting(false);
		IPredictionSystem::SuppressEventsForAll(false);
	}
	// The index given is the number a filter later reports as its recipient.
	C_BasePlayer *Player(int index, bool local)
	{
		C_BasePlayer *player = new C_BasePlayer;
		player->InitNetworkedEntity(index, 1);
		m_Entities.push_back(player);
		if (local)
			C_BaseEntity::SetLocalPlayerEntity(player);
		return player;
	}
	static std::vector<int> Recipients(const IRecipientFilter &filter)
	{
		std::vector<int> out;
		for (int i = 0; i < filter.RecipientCount(); ++i)
			out.push_back(filter.RecipientAt(i));
		return out;
	}
	// Every kind of filter, built now, with its recipients.
	std::vector<std::vector<int>> EveryKind(C_BaseEntity *someone)
	{
		const Vector origin(1.0f, 2.0f, 3.0f);
		// All 256 bits are set, so if this filter is empty the mask is not the reason.
		uint32 bits[8] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
		C_RecipientFilter fromMask;
		fromMask.AddPlayersInClientSet(bits);
		// Each unnamed filter lives until the end of its full expression, long enough for
		// Recipients to copy the indices out.
		return {Recipients(CLocalPlayerFilter()), Recipients(CBroadcastRecipientFilter()),
			Recipients(CPVSFilter(origin)), Recipients(CPASFilter(origin)),
			Recipients(CPASAttenuationFilter(someone, 0.8f)), Recipients(CSingleUserRecipientFilter(someone)),
			Recipients(fromMask)};
	}
	std::vector<C_BaseEntity *> m_Entities;
};

TEST_F(ClientRecipientFilterTest, EveryKindIsEmptyWithoutALocalPlayer)
{
	C_BasePlayer *other = Player(2, false);
	for (const std::vector<int> &recipients : EveryKind(other))
		EXPECT_TRUE(recipients.empty());
}

TEST_F(ClientRecipientFilterTest, EveryKindHoldsTheLocalPlayerOnceAndNobodyElse)
{
	C_BasePlayer *local = Player(1, true);
	Player(2, false);
	for (const std::vector<int> &recipients : EveryKind(local))
		EXPECT_EQ(recipients, std::vector<int>{1});

	C_RecipientFilter filter;
	// The second entity made is player 2, which is not local and is refused. The local player is
	// then offered three times and held once.
	filter.AddPlayer(m_Entities[1]);
	filter.AddPlayer(local);
	filter.AddPlayer(local);
	filter.AddEveryPlayer();
	EXPECT_EQ(Recipients(filter), std::vector<int>{1});
	// A single-user filter for another player addresses nobody.
	EXPECT_TRUE(Recipients(CSingleUserRecipientFilter(m_Entities[1])).empty());
}

TEST_F(ClientRecipientFilterTest, AMaskAddsTheLocalPlayerOnlyWhenTheBitOfItsIndexIsSet)
{
	// The bit is that of the index itself, not one below it, and 33 is large enough to need the
	// second word of the mask.
	Player(33, true);
	uint32 bits[2] = {0u, 0u};
	C_RecipientFilter without;
	without.AddPlayersInClientSet(bits);
	EXPECT_EQ(without.RecipientCount(), 0);
	bits[1] = 1u << 1; // entity index 33: word 1, bit 1
	C_RecipientFilter with;
	with.AddPlayersInClientSet(bits);
	EXPECT_EQ(Recipients(with), std::vector<int>{33});
}

TEST_F(ClientRecipientFilterTest, PredictionRulesDropTheLocalPlayerOnlyWhenACommandIsPredictedAgain)
{
	C_BasePlayer *local = Player(1, true);
	const std::function<std::vector<int>()> build = [] {
		CLocalPlayerFilter filter;
		// The constructor has already added the local player. Switching the rules on has to take
		// it out again, and the AddPlayer that follows must not bring it back.
		filter.ApplyPredictionRules();
		filter.AddPlayer(C_BasePlayer::LocalPlayer());
		return Recipients(filter);
	};

	// Outside a prediction pass the rule does not switch on.
	CLocalPlayerFilter outside;
	outside.ApplyPredictionRules();
	EXPECT_FALSE(outside.PredictionRulesOn());
	EXPECT_EQ(Recipients(outside), std::vector<int>{1});

	// Predicting alone drops nobody; the events must also be suppressed, as they are when a
	// command runs again.
	prediction->SetPredicting(true);
	EXPECT_EQ(build(), std::vector<int>{1}); // the first prediction of the command

	IPredictionSystem::SuppressEventsForAll(true); // predicted again
	EXPECT_TRUE(build().empty());
	C_RecipientFilter rules;
	rules.ApplyPredictionRules();
	EXPECT_TRUE(rules.PredictionRulesOn());
	rules.AddEveryPlayer();
	rules.AddPlayer(local);
	EXPECT_EQ(rules.RecipientCount(), 0);

	// The pushed depth counts as suppression too.
	IPredictionSystem::SuppressEventsForAll(false);
	// Set by hand, and put back by hand below, because TearDown does not touch this counter.
	CRecipientFilter::PredictionSystem().m_nFilteringSuspended = 1;
	EXPECT_TRUE(build().empty());
	CRecipientFilter::PredictionSystem().m_nFilteringSuspended = 0;
	EXPECT_EQ(build(), std::vector<int>{1});
}

TEST_F(ClientRecipientFilterTest, PositionsOutOfRangeAndTheInitialMessageFlag)
{
	Player(1, true);
	CLocalPlayerFilter filter;
	// With one recipient, position 0 is the only valid one; the others give -1.
	EXPECT_EQ(filter.RecipientAt(1), -1);
	EXPECT_EQ(filter.RecipientAt(-1), -1);
	EXPECT_EQ(filter.RecipientAt(0), 1);

	C_RecipientFilter source;
	source.MarkInitialMessage();
	source.UseReliableStream();
	C_RecipientFilter copy;
	// The first copy brings the player and the second the reliable flag. The second source has no
	// recipients, and copying it does not clear those already held. The initial-message flag is
	// not copied.
	copy.CopyRecipientsFrom(filter);
	copy.CopyRecipientsFrom(source);
	EXPECT_FALSE(copy.IsInitialMessage());
	EXPECT_TRUE(copy.SendsReliably());
	EXPECT_EQ(Recipients(copy), std::vector<int>{1});

	// A null player is ignored; the count reaches 0 through the next call.
	copy.RemovePlayer(nullptr);
	copy.RemovePlayer(C_BasePlayer::LocalPlayer());
	EXPECT_EQ(copy.RecipientCount(), 0);
}
} // namespace
