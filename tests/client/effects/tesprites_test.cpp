// The small temp entities: the prediction guard on metal sparks, what each
// receiver asks of the temp-entity manager (positions, scalings, flags), the
// tool records, and a replay.
#include "client/effects/tesprites.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "client/effects/tempentreplay.h"
#include "client/effects/tempentssystem.h"
#include "game_shared/util/predictionsystem.h"
#include "tier1/keyvalues.h"
#include "particletest.h"
#include "recordingtempentitymanager.h"
#include "temptentityrecords.h"

namespace
{
int CountRecords(const std::vector<std::string> &messages, const std::string &name)
{
	int count = 0;
	for (const std::string &line : messages)
		count += line.find(" TempEntity ") != std::string::npos && line.find("name=" + name + " ") != std::string::npos;
	return count;
}

class TESpritesTest : public testing::Test
{
protected:
	void TearDown() override { IPredictionSystem::SuppressEventsForAll(false); }

	CParticleTestScope m_Particles;
	CRecordingTempEntityManager m_Manager;
};

// A predicted metal spark plays (and records) on the first prediction of a
// command, not when the command is predicted again, and not for an empty
// filter (no local player).
TEST_F(TESpritesTest, PredictedMetalSparksPlayOnlyOnTheFirstPrediction)
{
	CTempEntityRecordScope records;
	ASSERT_TRUE(records.Started());
	const Vector position(1, 2, 3), direction(0, 0, 1);
	CTestRecipientFilter local;
	CTestRecipientFilter nobody(std::vector<int>{});

	IPredictionSystem::SuppressEventsForAll(false);
	g_pTempEntsSystem->MetalSparks(local, 0.0f, &position, &direction);
	ASSERT_EQ(CountRecords(records.Messages(), "TE_MetalSparks"), 1);
	EXPECT_NE(records.Messages()[0].find("te=5 name=TE_MetalSparks time="), std::string::npos) << records.Messages()[0];
	EXPECT_NE(records.Messages()[0].find("originx=1.000000 originy=2.000000 originz=3.000000 directionx=0.000000 directiony=0.000000 "
									 "directionz=1.000000"),
		std::string::npos)
		<< records.Messages()[0];

	IPredictionSystem::SuppressEventsForAll(true);
	g_pTempEntsSystem->MetalSparks(local, 0.0f, &position, &direction);
	IPredictionSystem::SuppressEventsForAll(false);
	g_pTempEntsSystem->MetalSparks(nobody, 0.0f, &position, &direction);
	EXPECT_EQ(CountRecords(records.Messages(), "TE_MetalSparks"), 1) << "re-predicted, or nobody to show it to";
}

// The blood sprite sits 4 units along the direction but its record keeps the
// origin; a predicted one uses the world's blood sprites.
TEST_F(TESpritesTest, ABloodSpriteIsPlacedAlongItsDirectionAndRecordsItsOrigin)
{
	CTempEntityRecordScope records;
	g_TEBloodSprite.m_vecOrigin = Vector(10, 0, 0);
	g_TEBloodSprite.m_vecDirection = Vector(0, 1, 0);
	g_TEBloodSprite.r = 200;
	g_TEBloodSprite.a = 255;
	g_TEBloodSprite.m_nSprayModel = 7;
	g_TEBloodSprite.m_nDropModel = 8;
	g_TEBloodSprite.m_nSize = 12;
	g_TEBloodSprite.PostDataUpdate(0);
	const auto calls = m_Manager.CallsOf("SpawnBloodSprite");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].m_Vectors[0], Vector(10, 4, 0));
	EXPECT_EQ(calls[0].m_Ints, (std::vector<int>{200, 0, 0, 255, 7, 8}));
	EXPECT_FLOAT_EQ(calls[0].m_Floats[0], 12.0f);
	ASSERT_EQ(CountRecords(records.Messages(), "TE_BloodSprite"), 1);
	EXPECT_NE(records.Messages().back().find("originx=10.000000 originy=0.000000 originz=0.000000"), std::string::npos);
	EXPECT_NE(records.Messages().back().find("size=12"), std::string::npos);
}

// Speed 12 and noise 0.25 ask for speed 2 and spread 25; a noise past the
// integers is held to them instead of an undefined conversion. A replayed
// record asks the same as the operation that wrote it.
TEST_F(TESpritesTest, ASpriteSprayScalesItsSpeedAndNoise)
{
	CTestRecipientFilter local;
	const Vector position(1, 1, 1), direction(0, 0, 1);
	g_pTempEntsSystem->SpriteSpray(local, 0.0f, &position, &direction, 3, 12, 0.25f, 9);
	g_pTempEntsSystem->SpriteSpray(local, 0.0f, &position, &direction, 3, 12, 1e30f, 9);
	g_pTempEntsSystem->SpriteSpray(local, 0.0f, &position, &direction, 3, 12,
		std::numeric_limits<float>::quiet_NaN(), 9);
	KeyValues *record = new KeyValues("TempEntity");
	record->WriteInt("te", 13);
	record->WriteFloat("originx", 1);
	record->WriteFloat("directionz", 1);
	record->WriteInt("speed", 12);
	record->WriteFloat("noise", 0.25f);
	record->WriteInt("count", 9);
	TempEntityReplayOf(13)(record, local);
	record->Destroy();

	const auto calls = m_Manager.CallsOf("SpawnSpriteSpray");
	ASSERT_EQ(calls.size(), 4u);
	EXPECT_EQ(calls[0].m_Ints, (std::vector<int>{3, 9, 2, 25}));
	EXPECT_EQ(calls[1].m_Ints[3], 2147483520);
	EXPECT_EQ(calls[2].m_Ints[3], 0);
	EXPECT_EQ(calls[3].m_Ints, (std::vector<int>{0, 9, 2, 25})) << "no model name: no model";
	EXPECT_EQ(calls[3].m_Vectors[0], Vector(1, 0, 0));
}

// Sprites animate once, glow sprites loop for their life; both at alpha
// brightness / 255 in render mode 5.
TEST_F(TESpritesTest, SpritesAndGlowSpritesAskForAnimatedSpriteEntities)
{
	CTestRecipientFilter local;
	const Vector position(0, 0, 5);
	g_pTempEntsSystem->Sprite(local, 0.0f, &position, 4, 0.5f, 51);
	g_pTempEntsSystem->GlowSprite(local, 0.0f, &position, 6, 2.0f, 1.5f, 255);
	const auto calls = m_Manager.CallsOf("SpawnSpriteTent");
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].m_Ints, (std::vector<int>{4, 5, 0, 0x100}));
	EXPECT_EQ(calls[0].m_Floats, (std::vector<float>{0.5f, 0.2f, 0.0f}));
	EXPECT_EQ(calls[1].m_Ints, (std::vector<int>{6, 5, 0, 0x100 | 0x10000}));
	EXPECT_EQ(calls[1].m_Floats, (std::vector<float>{1.5f, 1.0f, 2.0f}));
}

// Smoke records its own scale (the effect is asked for ten times it);
// bubbles go to the manager's bubble box and trail; a fizz for an entity the
// client does not have plays nothing.
TEST_F(TESpritesTest, SmokeBubblesAndFizz)
{
	CTempEntityRecordScope records;
	CTestRecipientFilter local;
	const Vector position(0, 0, 0), mins(-1, -1, -1), maxs(1, 1, 1);
	g_pTempEntsSystem->Smoke(local, 0.0f, &position, 2, 2.5f, 15);
	ASSERT_EQ(CountRecords(records.Messages(), "TE_Smoke"), 1);
	EXPECT_NE(records.Messages().back().find("scale=2.500000 framerate=15"), std::string::npos)
		<< records.Messages().back();

	g_pTempEntsSystem->Bubbles(local, 0.0f, &mins, &maxs, 64.0f, 3, 10, 8.0f);
	g_pTempEntsSystem->BubbleTrail(local, 0.0f, &mins, &maxs, 32.0f, 3, 5, 4.0f);
	ASSERT_EQ(m_Manager.CallsOf("SpawnBubbleBox").size(), 1u);
	EXPECT_EQ(m_Manager.CallsOf("SpawnBubbleBox")[0].m_Floats, (std::vector<float>{64.0f, 8.0f}));
	ASSERT_EQ(m_Manager.CallsOf("SpawnBubbleLine").size(), 1u);

	g_TEFizz.m_nEntity = 4000;
	g_TEFizz.PostDataUpdate(0);
	g_pTempEntsSystem->Fizz(local, 0.0f, nullptr, 1, 2, 3);
	EXPECT_TRUE(m_Manager.CallsOf("SpawnFizz").empty());
}
} // namespace
