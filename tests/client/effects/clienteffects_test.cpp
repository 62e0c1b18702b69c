// The client's recorded effects: the newest calls in order, bounded, and
// none while prediction suppresses events.
#include "client/effects/clienteffects.h"

#include <gtest/gtest.h>

#include "game_shared/util/predictionsystem.h"
#include "spewcapture.h"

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

namespace
{
int s_nRegisteredPlays = 0;
float s_flRegisteredScale = 0.0f;
void PlayRegisteredTestEffect(const CEffectParams &params)
{
	++s_nRegisteredPlays;
	s_flRegisteredScale = params.m_flScale;
}
ClientEffectRegistration s_RegisteredTestEffect("ZyrTest_Registered", PlayRegisteredTestEffect);
} // namespace

// A named effect reaches its registration by name in any case; an unknown
// name is reported; a repeated command plays nothing.
TEST(ClientEffectRegistry, EffectsAreFoundByNameWithoutRegardToCase)
{
	s_nRegisteredPlays = 0;
	CEffectParams params;
	params.m_flScale = 3.0f;
	for (const char *name : {"ZyrTest_Registered", "zyrtest_registered", "ZYRTEST_REGISTERED"})
		DispatchEffect(name, params);
	EXPECT_EQ(s_nRegisteredPlays, 3);
	EXPECT_EQ(s_flRegisteredScale, 3.0f);
	bool found = false;
	for (ClientEffectRegistration *effect = ClientEffectRegistration::First(); effect; effect = effect->m_pNext)
		found |= effect == &s_RegisteredTestEffect;
	EXPECT_TRUE(found);

	{
		CSpewCapture spew;
		DispatchEffect("ZyrTest_Missing", params);
		EXPECT_EQ(spew.DevText(), "DispatchEffect: effect 'ZyrTest_Missing' not found on client\n");
	}
	IPredictionSystem::SuppressEventsForAll(true);
	DispatchEffect("ZyrTest_Registered", params);
	IPredictionSystem::SuppressEventsForAll(false);
	EXPECT_EQ(s_nRegisteredPlays, 3);
	ClearRecordedClientEffects();
}
