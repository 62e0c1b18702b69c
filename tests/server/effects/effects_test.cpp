// The effects interface and effect dispatch: the interface's name, how the
// effect record travels (the surface property plus one), the prediction rule
// and a full name table, the smoke's scaling, and the temp-entity tester's
// arguments and lifetime.
#include <gtest/gtest.h>

#include <string>

#include "entitytest.h"
#include "host/net/tempentcodec.h"
#include "recordingtempents.h"
#include "server/core/levellifecycle.h"
#include "game_shared/util/recipientfilter.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/effectsserver.h"
#include "game_shared/util/predictionsystem.h"
#include "server/effects/tempentity.h"
#include "server/effects/tempentssystem.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/interface.h"

// Sends effects through the server's dispatch path and checks what arrives at the engine, in the
// name table and on the wire. A dispatched effect is described by the global g_TEEffectDispatch,
// and its name is looked up in the EffectDispatch string table, which the fixture replaces with a
// fake. Both of these and the predicting player are state shared by the whole process, so the
// tests set what they rely on and the tear-down restores the table and the player.
DECLARE_SEND_TABLE(DT_TEEffectDispatch)

namespace
{
class EffectsTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// One client slot makes client 1 the sole possible recipient.
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_pSavedTable = g_pStringTableEffectDispatch;
		g_pStringTableEffectDispatch = &m_Table;
	}
	void TearDown() override
	{
		// The predicting player is static and would otherwise outlive the player entity of this
		// test.
		IPredictionSystem::SetPredictingPlayerForAll(nullptr);
		g_pStringTableEffectDispatch = m_pSavedTable;
		EntityTest::TearDown();
	}
	CBasePlayer *Player()
	{
		// Reserving the edict first gives the player index 1, the recipient the tests expect.
		m_Context.ReserveEdict(1);
		return Make<CBasePlayer>("player");
	}
	// What a client decodes of the record in the dispatch temp entity.
	std::string Decoded(const char *field)
	{
		uint8 bytes[1024];
		CBitWriter writer(bytes, sizeof(bytes));
		EXPECT_TRUE(TempEntityCodec::Encode(&DT_TEEffectDispatch, &g_TEEffectDispatch, -1, writer));
		// The reader ends at the last bit written, so decoding cannot run on into the unwritten
		// rest of the buffer.
		CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
		TempEntityCodec::Fields fields;
		EXPECT_TRUE(TempEntityCodec::Decode(&DT_TEEffectDispatch, reader, fields));
		for (const auto &[name, value] : fields)
		{
			if (name == field)
				return value;
		}
		// Differs from any number, so a field left out of the table fails the comparison with a
		// readable message.
		return "(missing)";
	}

	CFakeStringTable m_Table;
	INetworkStringTable *m_pSavedTable = nullptr;
};
} // namespace

TEST_F(EffectsTest, InterfaceAnswersByName)
{
	EXPECT_EQ(CreateInterface("IEffects001", nullptr), static_cast<IEffects *>(CEffectsServer::GetInstance()));
}

TEST_F(EffectsTest, SurfacePropertyTravelsPlusOne)
{
	// The record is a global, so it is reset before use.
	g_TEEffectDispatch.m_EffectData = CEffectParams();
	g_TEEffectDispatch.m_EffectData.m_nSurfaceProp = -1;
	// The shift by one lets the value -1 travel as 0; 5 therefore travels as 6.
	EXPECT_EQ(Decoded("m_nSurfaceProp"), "0");
	g_TEEffectDispatch.m_EffectData.m_nSurfaceProp = 5;
	EXPECT_EQ(Decoded("m_nSurfaceProp"), "6");
}

TEST_F(EffectsTest, PredictingPlayerAloneGetsNothing)
{
	CBasePlayer *player = Player();
	CEffectParams params;
	// The one player there is predicts the effect itself and is left out, which leaves no
	// recipients.
	IPredictionSystem::SetPredictingPlayerForAll(player);
	DispatchEffectToClients("Impact", params);
	EXPECT_TRUE(m_Engine.TempEntities().empty());
	EXPECT_TRUE(m_Table.m_Strings.empty()) << "no name added for an effect nobody gets";

	IPredictionSystem::SetPredictingPlayerForAll(nullptr);
	DispatchEffectToClients("Impact", params);
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(m_Engine.TempEntities()[0].table, "DT_TEEffectDispatch");
	EXPECT_EQ(m_Engine.TempEntities()[0].recipients, std::vector<int>{1});
	EXPECT_EQ(m_Table.m_Strings, std::vector<std::string>{"Impact"});
}

TEST_F(EffectsTest, FullNameTableDropsTheEffect)
{
	Player();
	// Filled to the last entry, the table can still resolve old names but cannot take a new one.
	m_Table.m_nMaxEntries = 1024;
	for (int i = 0; i < 1024; i++)
		m_Table.AddString(("effect" + std::to_string(i)).c_str());
	CSpewCapture spew;
	DispatchEffectToClients("OneTooMany", CEffectParams());
	EXPECT_TRUE(m_Engine.TempEntities().empty());
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Effect OneTooMany not sent: the EffectDispatch table is full\n");
	// A name already in the table still goes.
	DispatchEffectToClients("effect7", CEffectParams());
	// The single entry belongs to effect7; the dropped effect sent nothing.
	EXPECT_EQ(m_Engine.TempEntities().size(), 1u);
}

TEST_F(EffectsTest, SmokeScaleAndFrameRate)
{
	// Must exist before the smoke is sent, since it records the calls.
	CRecordingTempEnts tempEnts;
	Player();
	CEffectsServer::GetInstance()->Smoke(Vector(1, 2, 3), 7, 10.0f, 15.9f);
	ASSERT_EQ(tempEnts.m_Smokes.size(), 1u);
	// The scale is sent in tenths, 10 becoming 1. The frame rate loses its fraction instead of
	// being rounded: 15.9 becomes 15.
	EXPECT_FLOAT_EQ(tempEnts.m_Smokes[0].scale, 1.0f);
	EXPECT_EQ(tempEnts.m_Smokes[0].frameRate, 15);
	EXPECT_EQ(tempEnts.m_Smokes[0].modelIndex, 7);
}

TEST_F(EffectsTest, TesterNeedsBothWordsAndLivesAtMostAThousandSeconds)
{
	{
		CSpewCapture spew;
		// The null stands for a missing entity name; the usage line is printed and no tester is
		// made.
		EXPECT_EQ(CTempEntTester::CreateTester(Vector(0, 0, 0), QAngle(0, 0, 0), "5", nullptr), nullptr);
		EXPECT_EQ(spew.Text(), "Usage:  te <lifetime> <entname>\n");
	}
	CTempEntTester *tester = CTempEntTester::CreateTester(Vector(0, 0, 0), QAngle(0, 0, 0), "5000", "BSP");
	ASSERT_NE(tester, nullptr);
	// The tester was not made through Make, so the test context must be told to remove it.
	m_Context.Track(tester);
	// The lifetime is stored as an end time: the clock stands at 10 s, and 5000 is cut to 1000,
	// giving 1010.
	EXPECT_FLOAT_EQ(tester->m_flLifeTime, 1010.0f);
	EXPECT_STREQ(tester->m_pCurrent->DebugName(), "BSP Decal");
	CTempEntTester *shortLived = CTempEntTester::CreateTester(Vector(0, 0, 0), QAngle(0, 0, 0), "0", "bsp");
	ASSERT_NE(shortLived, nullptr);
	m_Context.Track(shortLived);
	// A lifetime of 0 is raised to one second: 10 + 1.
	EXPECT_FLOAT_EQ(shortLived->m_flLifeTime, 11.0f);
}
