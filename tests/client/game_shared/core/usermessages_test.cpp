// The user-message registry in the client's compilation: hooks and
// dispatch of received messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocationcounter.h"
#include "game_shared/core/usermessages.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
std::vector<std::string> g_Reads;

// Each hook reads the body's first byte and a text, and records them.
void FirstHook(CBitReader &message)
{
	const int byte = message.ReadByte();
	char text[16];
	message.ReadText(text, sizeof(text));
	g_Reads.push_back("first " + std::to_string(byte) + " " + text);
}

void SecondHook(CBitReader &message)
{
	const int byte = message.ReadByte();
	g_Reads.push_back("second " + std::to_string(byte) + " at bit " + std::to_string(message.m_iCurBit));
}

// A registry with the game's 26 messages, in the library's order.
class ClientUserMessagesTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_Reads.clear();
		for (int i = 0; i < g_pUserMessageRegistry->Count(); ++i)
			m_Registry.Register(g_pUserMessageRegistry->GetUserMessageNameAt(i),
				g_pUserMessageRegistry->GetUserMessageSize(i));
	}

	CUserMessages m_Registry;
};
} // namespace

TEST_F(ClientUserMessagesTest, HooksAreFoundIgnoringCaseAndEachReadsTheBodyFromItsStart)
{
	m_Registry.HookMessage("shake", FirstHook);
	m_Registry.HookMessage("SHAKE", SecondHook);
	const int shake = m_Registry.FindUserMessageIndex("Shake");
	ASSERT_EQ(shake, 10);

	uint8 body[16];
	CBitWriter writer(body, sizeof(body));
	writer.WriteByte(7);
	writer.WriteText("rumble");
	CBitReader reader(body, (writer.m_iCurBit + 7) / 8);

	EXPECT_TRUE(m_Registry.DispatchUserMessage(shake, reader));
	EXPECT_EQ(g_Reads, (std::vector<std::string>{"first 7 rumble", "second 7 at bit 8"}));
	// The caller's reader is left where it was.
	EXPECT_EQ(reader.m_iCurBit, 0);

	// A hook installed twice runs twice.
	m_Registry.HookMessage("Fade", SecondHook);
	m_Registry.HookMessage("Fade", SecondHook);
	g_Reads.clear();
	EXPECT_TRUE(m_Registry.DispatchUserMessage(11, reader));
	EXPECT_EQ(g_Reads.size(), 2u);
}

TEST_F(ClientUserMessagesTest, BadAndUnhookedTypesAreReportedAndAnswerFalse)
{
	m_Registry.HookMessage("Shake", FirstHook);
	uint8 body[4] = {};
	CBitReader reader(body, sizeof(body));
	const struct
	{
		int type;
		const char *report;
	} cases[] = {
		{26, "CUserMessages::DispatchUserMessage:  Bogus msg type 26 (max == 26)\n"},
		{-1, "CUserMessages::DispatchUserMessage:  Bogus msg type -1 (max == 26)\n"},
		{0x7fffffff, "CUserMessages::DispatchUserMessage:  Bogus msg type 2147483647 (max == 26)\n"},
		{0, "CUserMessages::DispatchUserMessage:  missing client hook for Geiger\n"},
	};
	for (const auto &c : cases)
	{
		CSpewCapture capture;
		EXPECT_FALSE(m_Registry.DispatchUserMessage(c.type, reader)) << c.type;
		ASSERT_EQ(capture.Entries().size(), 1u) << c.type;
		EXPECT_EQ(capture.Entries()[0].level, 1);
		EXPECT_EQ(capture.Entries()[0].text, c.report);
	}
	EXPECT_TRUE(g_Reads.empty());

	CSpewCapture capture;
	m_Registry.HookMessage("NoSuchMessage", FirstHook);
	m_Registry.HookMessage(nullptr, FirstHook);
	EXPECT_EQ(capture.DevText(), "CUserMessages::HookMessage:  no such message NoSuchMessage\n"
								 "CUserMessages::HookMessage:  no such message (null)\n");
}

// A received type reaches only the dispatch, which checks it; a name or size
// is asked only by library code and by the engine after it checked the type,
// so asking out of range stays a fatal misuse.
TEST_F(ClientUserMessagesTest, NameAndSizeQueriesOutOfRangeStayFatal)
{
	EXPECT_FATAL_ERROR(m_Registry.GetUserMessageSize(26), "CUserMessages::GetUserMessageSize( 26 ) out of range!!!\n");
	EXPECT_FATAL_ERROR(m_Registry.GetUserMessageNameAt(-1),
		"CUserMessages::GetUserMessageNameAt( -1 ) out of range!!!\n");
	EXPECT_FATAL_ERROR(m_Registry.Register("fade", 10), "CUserMessages::Register 'fade' already registered\n");
}

TEST_F(ClientUserMessagesTest, DispatchAllocatesNothing)
{
	m_Registry.HookMessage("Train", SecondHook);
	m_Registry.HookMessage("Train", SecondHook);
	uint8 body[4] = {3};
	CBitReader reader(body, sizeof(body));
	g_Reads.reserve(16);

	CAllocationCounter counter;
	for (int i = 0; i < 4; ++i)
		m_Registry.DispatchUserMessage(1, reader);
	m_Registry.DispatchUserMessage(26, reader);
	EXPECT_EQ(counter.Count(), 0);
}
