// Blood and tracers on the client: the records it hands its effects, the
// violence and language settings, the multiplayer drip amounts.
#include "game_shared/util/bloodeffects.h"

#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particleeffect.h"
#include "client/player/baseplayer.h"
#include "client/game/gamerules.h"
#include "tier1/convar.h"
#include "particletest.h"
#include "recordingclienttempents.h"

namespace
{
class ClientBloodTest : public testing::Test
{
protected:
	void SetUp() override { ClearRecordedClientEffects(); }
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		violence_hblood.SetIntValue(1);
		violence_ablood.SetIntValue(1);
		Language()->SetIntValue(0);
		ClearRecordedClientEffects();
	}
	static ConVar *Language() { return &g_Language; }
	// The blood impacts make particle emitters: each test's are detached at
	// its end.
	CParticleTestScope m_Particles;
	std::vector<C_BaseEntity *> m_Entities;
};
} // namespace

TEST_F(ClientBloodTest, ATracerNamesTheEntitysHandleAndAlwaysAttachmentOne)
{
	C_BaseEntity *shooter = new C_BaseEntity;
	shooter->InitNetworkedEntity(7, 1);
	m_Entities.push_back(shooter);
	const Vector start(1.0f, 2.0f, 3.0f), end(100.0f, 2.0f, 3.0f);
	UTIL_MakeTracer(start, end, 7, 3, 5500.0f, true);
	UTIL_MakeTracer(start, end, 9, -1, 1000.0f, false, "GunshipTracer");
	UTIL_MakeTracer(start, end, -5, -1, 1000.0f, false);

	const std::vector<RecordedClientEffect> &effects = RecordedClientEffects();
	ASSERT_EQ(effects.size(), 3u);
	EXPECT_EQ(effects[0].m_Name, "Tracer");
	EXPECT_EQ(effects[0].m_Params.m_vStart, start);
	EXPECT_EQ(effects[0].m_Params.m_vOrigin, end);
	EXPECT_EQ(effects[0].m_Params.m_hEntity, shooter->GetRefEHandle().ToInt());
	EXPECT_EQ(effects[0].m_Params.m_fFlags, 3);
	EXPECT_EQ(effects[0].m_Params.m_nAttachmentIndex, 1);
	EXPECT_FLOAT_EQ(effects[0].m_Params.m_flScale, 5500.0f);
	// An empty slot and an index below -1 name no entity.
	EXPECT_EQ(effects[1].m_Name, "GunshipTracer");
	EXPECT_EQ(effects[1].m_Params.m_hEntity, -1);
	EXPECT_EQ(effects[1].m_Params.m_fFlags, 0);
	EXPECT_EQ(effects[1].m_Params.m_nAttachmentIndex, 0);
	EXPECT_EQ(effects[2].m_Params.m_hEntity, -1);
}

// Drips in a multiplayer game (the game's rules always are one): five
// times the amount, at most 255; colourless with "g_Language" 1; none where
// that blood is not shown.
TEST_F(ClientBloodTest, BloodDripsFollowTheGameTheLanguageAndTheViolenceSettings)
{
	C_MultiplayRules rules;
	ASSERT_TRUE(g_pGameRules && g_pGameRules->IsMultiplayerGame());
	const Vector origin(5.0f, 6.0f, 7.0f), direction(0.0f, 0.0f, 1.0f);
	struct Case
	{
		int colour, amount, language, hblood;
		bool shown;
		int wantColour;
		float wantScale;
	} const cases[] = {
		{BLOOD_COLOR_RED, 60, 0, 1, true, BLOOD_COLOR_RED, 255.0f},
		{BLOOD_COLOR_RED, 40, 0, 1, true, BLOOD_COLOR_RED, 200.0f},
		{BLOOD_COLOR_RED, 10, 1, 1, true, 0, 50.0f},
		{195, 10, 1, 1, true, 195, 50.0f},   // alien blood keeps its colour
		{BLOOD_COLOR_RED, 10, 0, 0, false, 0, 0.0f},
		{195, 10, 0, 0, true, 195, 50.0f},   // "violence_hblood" is for red blood only
		{DONT_BLEED, 10, 0, 1, false, 0, 0.0f},
		{BLOOD_COLOR_RED, 0, 0, 1, false, 0, 0.0f},
	};
	for (const Case &c : cases)
	{
		ClearRecordedClientEffects();
		Language()->SetIntValue(c.language);
		violence_hblood.SetIntValue(c.hblood);
		UTIL_BloodDrips(origin, direction, c.colour, c.amount);
		const std::vector<RecordedClientEffect> &effects = RecordedClientEffects();
		SCOPED_TRACE(testing::Message() << "colour " << c.colour << " amount " << c.amount);
		ASSERT_EQ(effects.size(), c.shown ? 1u : 0u);
		if (!c.shown)
			continue;
		EXPECT_EQ(effects[0].m_Name, "bloodimpact");
		EXPECT_EQ(effects[0].m_Params.m_nColor, c.wantColour);
		EXPECT_FLOAT_EQ(effects[0].m_Params.m_flScale, c.wantScale);
		EXPECT_EQ(effects[0].m_Params.m_vOrigin, origin);
		EXPECT_EQ(effects[0].m_Params.m_vNormal, direction);
	}
}

// Mechanical "blood" is sparks (magnitude 1, trail 1), sometimes with smoke.
TEST_F(ClientBloodTest, MechanicalBloodIsSparks)
{
	CRecordingClientTempEnts tempEnts;
	// Sparks play for the local player who sees them.
	C_BasePlayer *local = new C_BasePlayer;
	local->InitNetworkedEntity(1, 1);
	m_Entities.push_back(local);
	C_BaseEntity::SetLocalPlayerEntity(local);
	const Vector origin(1.0f, 1.0f, 1.0f);
	CParticleTestScope particles;
	int smoke = 0;
	for (int i = 0; i < 40; ++i)
	{
		ClearRecordedClientEffects();
		tempEnts.ClearRecorded();
		UTIL_BloodDrips(origin, Vector(0.0f, 0.0f, 1.0f), BLOOD_COLOR_MECH, 5);
		// The sparks' streaks, specks and flash, sorted at the point.
		EXPECT_TRUE(RecordedClientEffects().empty());
		ASSERT_EQ(ParticleMgr()->EffectCount(), 3);
		const CParticleMgr::EffectList &sparks = ParticleMgr()->GetEffects();
		EXPECT_EQ(sparks[sparks.Head()]->GetEffect()->GetSortPosition(), origin);
		ParticleMgr()->DetachAllEffects();
		if (!tempEnts.Recorded().empty())
		{
			++smoke;
			const RecordedClientTempEnt &call = tempEnts.Recorded()[0];
			EXPECT_EQ(call.m_Call, "Smoke");
			EXPECT_EQ(call.m_vecMins, origin);
			EXPECT_GE(call.m_flScale, 10.0f);
			EXPECT_LE(call.m_flScale, 15.0f);
			EXPECT_EQ(call.m_nFrameRate, 10);
		}
	}
	tempEnts.ClearRecorded();
	EXPECT_GT(smoke, 0);
	EXPECT_LT(smoke, 40);
}
