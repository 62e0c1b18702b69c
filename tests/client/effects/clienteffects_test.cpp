// The client's recorded effects: the newest calls in order, bounded, and
// none while prediction suppresses events.
#include "client/effects/clienteffects.h"

#include <gtest/gtest.h>

#include "game_shared/util/predictionsystem.h"

TEST(ClientEffectsRecording, TheNewestCallsAreKeptInOrderAndNoneWhileEventsAreSuppressed)
{
	ClearRecordedClientEffects();
	CEffectParams params;
	for (int i = 0; i < 600; i++)
	{
		params.m_nDamageType = i;
		DispatchEffect("Impact", params);
	}
	const size_t kept = RecordedClientEffects().size();
	EXPECT_GE(kept, 256u);
	EXPECT_LT(kept, 512u);
	for (size_t i = 0; i < kept; i++)
		EXPECT_EQ(RecordedClientEffects()[i].m_Params.m_nDamageType, static_cast<int>(600 - kept + i));

	ClearRecordedClientEffects();
	IPredictionSystem::SuppressEventsForAll(true);
	DispatchEffect("Impact", params);
	DispatchEffectToPAS("Impact", params);
	CEffectsClient::EmitSparks(Vector(0, 0, 0), 1, 1, nullptr);
	IPredictionSystem::SuppressEventsForAll(false);
	EXPECT_TRUE(RecordedClientEffects().empty());
	DispatchEffect("Impact", params);
	EXPECT_EQ(RecordedClientEffects().size(), 1u);
	ClearRecordedClientEffects();
}
