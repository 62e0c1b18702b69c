// The client's recorded effects: the newest calls in order, bounded, and
// none while prediction suppresses events; the effects interface plays its
// routines for the local player on a first prediction only.
#include "client/effects/clienteffects.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "game_shared/util/predictionsystem.h"
#include "particletest.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/interface.h"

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
	g_pClientEffects->Sparks(Vector(0, 0, 0), 1, 1, nullptr);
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

namespace
{
// The names of the routines the effects interface played, in order.
std::vector<std::string> Played()
{
	std::vector<std::string> calls;
	for (const RecordedClientEffect &effect : RecordedClientEffects())
		calls.push_back(effect.m_Call);
	return calls;
}
} // namespace

TEST(ClientEffectsInterface, PlaysForTheLocalPlayerOnlyOnAFirstPrediction)
{
	EXPECT_EQ(CreateInterface(IEFFECTS_INTERFACE_VERSION, nullptr), static_cast<void *>(g_pClientEffects));
	EXPECT_FALSE(g_pClientEffects->IsServerSide());
	CScopedTestGlobals globals(gpGlobals, 12.5f, 833);
	EXPECT_EQ(g_pClientEffects->CurrentTime(), 12.5f);
	CParticleTestScope particles;
	CScopedEffectsList effects;
	CEffectsList &list = effects.m_List;
	const Vector at(0, 0, 0), up(0, 0, 1);

	// No local player: nothing, not even the message of a bad type.
	ClearRecordedClientEffects();
	CSpewCapture spew;
	g_pClientEffects->Sparks(at, 1, 1, nullptr);
	g_pClientEffects->EnergySplash(at, up, false);
	g_pClientEffects->MuzzleFlash(at, QAngle(0, 0, 0), 1.0f, 3);
	EXPECT_TRUE(Played().empty());
	EXPECT_EQ(ParticleMgr()->EffectCount(), 0);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(spew.Text(), "");

	C_BasePlayer *local = new C_BasePlayer;
	local->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(local);
	g_pClientEffects->MuzzleFlash(at, QAngle(0, 0, 0), 1.0f, 3);
	EXPECT_EQ(spew.Text(), "No case for Muzzleflash type: 3\n");
	g_pClientEffects->MuzzleFlash(at, QAngle(0, 0, 0), 1.0f, 4);
	g_pClientEffects->Beam(at, up, 1, 0, 0, 0, 1.0f, 1, 1, 1, 1, 255, 255, 255, 255, 0);
	g_pClientEffects->Dust(at, up, 4.0f, 10.0f);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 1) << "the dust puffs";
	EXPECT_EQ(list.Count(), 5) << "the blue spark flash's five streaks";
	// Drawn at once: an energy splash's two flashes and its sparks, the
	// electric sparks, each metal spark's streaks and flash.
	g_pClientEffects->EnergySplash(at, up, true);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 2);
	EXPECT_EQ(list.Count(), 7);
	g_pClientEffects->Sparks(at, 1, 1, nullptr);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 5);
	g_pClientEffects->MetalSparks(at, up);
	g_pClientEffects->SetSoundsSuppressed(true);
	g_pClientEffects->ArmorRicochet(at, up);
	g_pClientEffects->SetSoundsSuppressed(false);
	g_pClientEffects->ArmorRicochet(at, up);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 8);
	EXPECT_EQ(list.Count(), 10);
	EXPECT_TRUE(Played().empty());

	// A command predicted again plays nothing.
	ClearRecordedClientEffects();
	const int effectsBefore = ParticleMgr()->EffectCount();
	IPredictionSystem::SuppressEventsForAll(true);
	g_pClientEffects->Smoke(at, 1, 10.0f, 1.0f);
	g_pClientEffects->MetalSparks(at, up);
	IPredictionSystem::SuppressEventsForAll(false);
	EXPECT_TRUE(Played().empty());
	EXPECT_EQ(list.Count(), 10);
	EXPECT_EQ(ParticleMgr()->EffectCount(), effectsBefore);
	// Smoke: four puffs, each an emitter of its own.
	g_pClientEffects->Smoke(at, 1, 10.0f, 1.0f);
	EXPECT_EQ(ParticleMgr()->EffectCount(), effectsBefore + 4);

	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	local->ReleaseObject();
	ClearRecordedClientEffects();
}
