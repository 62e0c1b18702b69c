// The developer test entities and commands: the handle test's pair and its
// transmission, the proxy that withholds a sub-table, the random-entity
// spawner's bounds, and missing arguments (fatal only from the server's own
// console).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/checktransmitinfo.h"
#include "entitytest.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/mapents/testentities.h"
#include "spewcapture.h"

// Runs the developer commands as typed words and checks their printed text, the entities they make
// and what would be sent to a client. The proxy test reaches into this send table and calls the
// sub-table's proxy directly, with no client involved. The proxy switch and the command source are
// global, so TearDown restores both for the next test.
DECLARE_SEND_TABLE(DT_ProxyToggle)

namespace
{
class TestEntitiesTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		// -1 stands for the server's own console. This goes first so that the command after it is
		// not run as a client's.
		g_ServerGameClients.SetCommandSourceClient(-1);
		RunCommand({"Test_ProxyToggle_EnableProxy", "1"});
		// The pair Test_EHandle made goes with the other entities.
		m_Context.RemoveListedEntities();
		EntityTest::TearDown();
	}

	// The sub-table proxy of "blah": what it passes on, and whether every
	// recipient is kept.
	std::pair<const void *, bool> ProxyResult(CTest_ProxyToggle_Networkable *entity)
	{
		for (int i = 0; i < DT_ProxyToggle.GetNumProps(); ++i)
		{
			SendProp *prop = DT_ProxyToggle.GetProp(i);
			if (strcmp(prop->GetName(), "blah") != 0)
				continue;
			SendProxyRecipients recipients;
			// Starting with every recipient set means that a cleared bit can only be the proxy's
			// doing.
			recipients.SetAllRecipients();
			const void *passed = prop->GetDataTableProxyFn()(prop, entity, entity, &recipients, 0);
			// Only the first 32 recipients are compared, as m_Bits[0] is a single word.
			return {passed, recipients.m_Bits[0] == 0xFFFFFFFFu};
		}
		ADD_FAILURE() << "no blah";
		return {nullptr, false};
	}
};

TEST_F(TestEntitiesTest, EHandleCreatesThePairThenFlipsTheSendFlag)
{
	EXPECT_EQ(RunCommand({"Test_EHandle"}),
		"Created EHANDLE test entity. Run this command again to transmit the second ent.\n");
	CHandleTest *test = dynamic_cast<CHandleTest *>(gEntList.FindEntityOfClass(nullptr, "handle_test"));
	ASSERT_NE(test, nullptr);
	CBaseEntity *dummy = test->m_Handle.Get();
	ASSERT_NE(dummy, nullptr);
	EXPECT_STREQ(dummy->GetClassname(), "handle_dummy");
	EXPECT_FALSE(test->m_bSendHandle);

	// What the transmit selection sends a client (the test entity as the
	// recipient) when it is asked about the test entity.
	CEdictBitSet sent = {};
	const auto select = [&] {
		// The set is shared by all the calls, so bits from an earlier selection must be cleared.
		sent.ClearAll();
		CCheckTransmitInfo info = {};
		info.m_pTransmitEdict = &sent;
		info.m_pClientEnt = test->GetEdict();
		// Only the test entity's index is offered, so the dummy's bit can be set only through the
		// test entity's handle.
		const uint16 index = static_cast<uint16>(test->EntityIndex());
		g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
	};
	select();
	EXPECT_TRUE(sent.IsBitSet(test->EntityIndex()));
	EXPECT_FALSE(sent.IsBitSet(dummy->EntityIndex())) << "the dummy is not sent while the flag is off";

	EXPECT_EQ(RunCommand({"Test_EHandle"}), "");
	EXPECT_TRUE(test->m_bSendHandle);
	select();
	EXPECT_TRUE(sent.IsBitSet(test->EntityIndex()));
	EXPECT_TRUE(sent.IsBitSet(dummy->EntityIndex())) << "the selection asks the test entity, which brings the dummy";
	RunCommand({"Test_EHandle"});
	EXPECT_FALSE(test->m_bSendHandle);
}

TEST_F(TestEntitiesTest, TheProxySwitchWithholdsTheSubTableFromEveryClient)
{
	CTest_ProxyToggle_Networkable *entity = Make<CTest_ProxyToggle_Networkable>("test_proxytoggle");
	EXPECT_EQ(entity->m_WithProxy, 1241);
	EXPECT_EQ(TestProxyToggleEntity(), entity);
	EXPECT_EQ(ProxyResult(entity), std::make_pair(static_cast<const void *>(entity), true));

	RunCommand({"Test_ProxyToggle_EnableProxy", "0"});
	// Switched off, the proxy both passes null and drops the recipients.
	EXPECT_EQ(ProxyResult(entity), std::make_pair(static_cast<const void *>(nullptr), false));
	RunCommand({"Test_ProxyToggle_SetValue", "7"});
	// The switch affects sending alone: the value can still be changed while the sub-table is
	// withheld.
	EXPECT_EQ(entity->m_WithProxy, 7);
	RunCommand({"Test_ProxyToggle_EnableProxy", "1"});
	EXPECT_EQ(ProxyResult(entity).second, true);
}

TEST_F(TestEntitiesTest, SpawnerSlotsAreBoundedAndNothingSpawnsWithoutCreators)
{
	EXPECT_EQ(RunCommand({"Test_InitRandomEntitySpawner"}), "Test_InitRandomEntitySpawner: created 100 slots.\n");
	EXPECT_EQ(RunCommand({"Test_InitRandomEntitySpawner", "3"}), "Test_InitRandomEntitySpawner: created 3 slots.\n");
	// Zero, a negative count and one far too large are all refused without a word, unlike the
	// default of 100 and the 3 accepted above.
	for (const char *bad : {"0", "-5", "100000"})
		EXPECT_EQ(RunCommand({"Test_InitRandomEntitySpawner", bad}), "") << bad;
	const int before = gEntList.NumberOfEntities();
	EXPECT_EQ(RunCommand({"Test_SpawnRandomEntities", "5", "10"}), "");
	EXPECT_EQ(gEntList.NumberOfEntities(), before);
	// Neither command has any entities to work on here. They are run only to show that they
	// return, as nothing is checked afterwards.
	RunCommand({"Test_RandomizeInPVS", "101"});
	RunCommand({"Test_RemoveAllRandomEntities"});
}

TEST_F(TestEntitiesTest, MissingArgumentsAreFatalFromTheConsoleAndOnlyReportedToAClient)
{
	const std::pair<std::vector<std::string>, const char *> cases[] = {
		{{"Test_ProxyToggle_EnableProxy"}, "Test_ProxyToggle_EnableProxy: requires parameter (0 or 1)."},
		{{"Test_ProxyToggle_SetValue"}, "Test_ProxyToggle_SetValue: requires value parameter."},
		{{"Test_SpawnRandomEntities", "1"}, "Test_SpawnRandomEntities <min # entities> <max # entities> missing arguments."},
		{{"Test_RandomizeInPVS"}, "Test_RandomizeInPVS <percentage chance to change>"},
		{{"Test_CreateEntity"}, "Test_CreateEntity: requires entity classname argument."},
		{{"Test_CreateEntity", "no_such_class"}, "Test_CreateEntity( no_such_class ) failed."},
		{{"Test_RandomPlayerPosition"}, "Test_RandomPlayerPosition: no local player entity."},
	};
	// The console cases have to run before the source is changed, because it stays a client's
	// until TearDown.
	for (const auto &[words, text] : cases)
		EXPECT_FATAL_ERROR(RunCommand(words), text);

	// From a client (cheats on, a typo): nothing stops, nothing changes.
	g_ServerGameClients.SetCommandSourceClient(0);
	for (const auto &[words, text] : cases)
	{
		// The trap is set anew for each command, and a fatal error then shows up as the exception
		// caught below. The reported text itself is not compared.
		CFatalErrorTrap trap;
		bool stopped = false;
		try
		{
			RunCommand(words);
		}
		catch (const ZyrFatalError &)
		{
			stopped = true;
		}
		EXPECT_FALSE(stopped) << words[0];
	}
}

TEST_F(TestEntitiesTest, TracelineSpinsWhileTheVariableIsOn)
{
	CTestTraceline *spinner = Make<CTestTraceline>("test_traceline");
	// Spin works from the clock, so the time is fixed first and Spin is called by hand. At 2
	// seconds the sine is about 0.909 and its cube 0.752, giving a pitch of 2.752 x 90, about
	// 247.7 degrees.
	m_Engine.Globals().m_flCurTime = 2.0f;
	spinner->SpawnEntity();
	EXPECT_EQ(spinner->m_clrRender.a, 255);
	spinner->Spin();
	const float s = sinf(2.0f);
	EXPECT_FLOAT_EQ(spinner->GetLocalAngles().x, (s * s * s + 2.0f) * 90.0f);
	EXPECT_FLOAT_EQ(spinner->GetLocalAngles().y, 20.0f);
}
} // namespace
