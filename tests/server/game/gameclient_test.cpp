// Chat and the players' client and console commands: "say"/"say_team" with
// their flood limit, the text's preparation, recipients, log line and event;
// "killtarget"'s conditions; "noclip" and the search for free space; the
// other developer commands' guards; "setmodel"'s refused names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_shared/entity/movekinds.h"
#include "server/core/gameinterface.h"
#include "server/core/util/textformat.h"
#include "server/game/gameclient.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "zyrgamerulestest.h"

namespace
{
// One "SayText" message decoded from its bits. Both numbers are player entity indexes, counted
// from 1; recipient is -1 if the message had nobody to go to.
struct ChatMessage
{
	int recipient;
	int speaker;
	std::string text;
};

// Fixture that runs commands as a chosen player and reads back what the fake engine sent, printed
// and logged. The globals for cheats and developer mode point at variables of its own, both "1",
// so each test starts with the two permissions granted and can withdraw them without touching the
// real ones.
class GameClientTest : public ZyrGameRulesTest
{
protected:
	void SetUp() override
	{
		ZyrGameRulesTest::SetUp();
		m_pSavedCheats = g_pSvCheats;
		m_pSavedDeveloper = g_pDeveloper;
		g_pSvCheats = &m_Cheats;
		g_pDeveloper = &m_Developer;
	}
	void TearDown() override
	{
		// The replaced variables are members and end with the fixture, so the globals must point
		// back at the saved ones before that.
		g_pSvCheats = m_pSavedCheats;
		g_pDeveloper = m_pSavedDeveloper;
		g_ServerGameClients.SetCommandSourceClient(-1);
		ZyrGameRulesTest::TearDown();
	}
	CZYRPlayer *Named(int team, const char *name)
	{
		CZYRPlayer *player = Player(team);
		player->SetPlayerName(name);
		player->m_lifeState = ZYR_LIFE_ALIVE;
		// Read after Player() has handed out the slot, so it is this player's own number: the
		// first gets user id 11 and "ID_1", the second 12 and "ID_2". The log lines and events
		// expected below are built on these.
		m_Engine.SetUserId(m_iNextSlot, 10 + m_iNextSlot, "ID_" + std::to_string(m_iNextSlot));
		return player;
	}
	// Runs the console command as the client of the player's slot (none: the
	// server console).
	std::string As(CBasePlayer *player, const std::vector<std::string> &words)
	{
		// The engine gets the command twice, as separate words and as the raw line behind the
		// first word, here joined with single spaces. Quotes inside a word stay in that line,
		// which is how the quoted "say" texts reach the chat code.
		std::string args;
		for (size_t i = 1; i < words.size(); ++i)
			args += (i > 1 ? " " : "") + words[i];
		g_ServerGameClients.SetCommandSourceClient(player ? player->EntityIndex() - 1 : -1);
		CSpewCapture spew;
		m_Engine.SetCommand(words, args);
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
		m_Engine.SetCommand({});
		g_ServerGameClients.SetCommandSourceClient(-1);
		return spew.Text();
	}
	// The "SayText" messages sent, one per recipient.
	std::vector<ChatMessage> Chat()
	{
		std::vector<ChatMessage> out;
		for (const CFakeEngine::SentMessage &message :
			m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex("SayText")))
		{
			CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
			ChatMessage chat;
			// The reads must follow the order of the message: speaker in 8 bits, the terminated
			// text, then the chat flag in 8 bits. Swapping two of them would turn the rest into
			// nonsense.
			chat.speaker = static_cast<int>(reader.ReadUBits(8));
			char text[512];
			reader.ReadText(text, sizeof(text));
			chat.text = text;
			EXPECT_EQ(reader.ReadUBits(8), 1u) << "chat flag";
			EXPECT_TRUE(message.reliable);
			EXPECT_EQ(message.recipients.size(), 1u);
			// The expectation above does not stop the test, so an empty list still has to be
			// handled before its first element is read.
			chat.recipient = message.recipients.empty() ? -1 : message.recipients[0];
			out.push_back(chat);
		}
		// Each call therefore returns just what was sent since the last one. It drops messages of
		// other types as well, so those have to be looked at before calling Chat().
		m_Engine.ClearSentMessages();
		return out;
	}
	// Keeps the order of sending, so comparing with a list checks the order as well as the set.
	std::vector<int> Recipients(const std::vector<ChatMessage> &chat)
	{
		std::vector<int> out;
		for (const ChatMessage &message : chat)
			out.push_back(message.recipient);
		return out;
	}

	ConVar m_Cheats{"sv_cheats", "1", FCVAR_UNLINKED};
	ConVar m_Developer{"developer", "1", FCVAR_UNLINKED};
	ConVar *m_pSavedCheats = nullptr;
	ConVar *m_pSavedDeveloper = nullptr;
};
} // namespace

TEST(PrepareChatText, QuotesGoAndLongTextIsCutAtByte127)
{
	struct Case
	{
		std::string text;
		const char *expected;   // null: no text
	};
	const std::string long300(300, 'a');
	const Case cases[] = {
		{"hello", "hello"},
		{"\"hello there\"", "hello there"},
		{"\"", nullptr},                                              // a lone quote leaves nothing
		{"", nullptr},
		{long300, nullptr},                                           // checked below: 127 kept
		{"\"" + long300 + "\"", nullptr},                             // quoted: 126 kept
	};
	for (const Case &c : cases)
	{
		// A terminated copy of its own for each case: whatever the call changes in the text, the
		// table stays as written, and the result may point into this buffer while it is checked.
		std::vector<char> buffer(c.text.begin(), c.text.end());
		buffer.push_back('\0');
		const char *prepared = PrepareChatText(buffer.data());
		// The two long cases are recognised by their length, 300 and 300 plus two quotes, and
		// their null in the table does not mean "no text". A new case of either length would land
		// in these branches.
		if (c.text.size() == 300)
			EXPECT_EQ(std::string(prepared), std::string(127, 'a'));
		else if (c.text.size() == 302)
			EXPECT_EQ(std::string(prepared), std::string(126, 'a'));
		else if (c.expected)
			EXPECT_STREQ(prepared, c.expected);
		else
			EXPECT_EQ(prepared, nullptr) << c.text;
	}
	EXPECT_EQ(PrepareChatText(nullptr), nullptr);
}

TEST(LogEscapeText, QuotesAndControlCharactersCannotEndTheQuotesOrTheLine)
{
	struct Case
	{
		const char *text;
		const char *escaped;
	};
	// The backslash is escaped too; otherwise a typed backslash and an escape made here would look
	// alike in the log. Control characters without a letter of their own become \x and two
	// upper-case hex digits, and null gives an empty text.
	const Case cases[] = {
		{"alice", "alice"},
		{"a\"b", "a\\\"b"},
		{"a\\b", "a\\\\b"},
		{"x\n\"y<1><2><>\" entered the game", "x\\n\\\"y<1><2><>\\\" entered the game"},
		{"\r\t\x01\x7f", "\\r\\t\\x01\\x7F"},
		{nullptr, ""},
	};
	for (const Case &c : cases)
	{
		char buffer[128];
		EXPECT_STREQ(UTIL_LogEscapeText(c.text, buffer, sizeof(buffer)), c.escaped);
	}
	// Cut to fit, never inside an escape.
	char small[4];
	// Four bytes hold three characters and the terminator. After "ab" the quote would need two
	// more, so it is left out whole rather than leaving a single backslash at the end.
	EXPECT_STREQ(UTIL_LogEscapeText("ab\"c", small, sizeof(small)), "ab");
}

TEST_F(GameClientTest, SayReachesEveryoneWhoHearsTheSpeakerLogsAndFiresTheEvent)
{
	CZYRPlayer *alice = Named(2, "alice");
	Named(3, "bob");
	CZYRPlayer *carol = Named(2, "carol");
	carol->m_lifeState = 2;   // the living do not hear the dead, the dead hear the living
	As(alice, {"say", "\"hello there\""});
	const std::vector<ChatMessage> chat = Chat();
	// Bob is on the other team and carol is dead, and both still get the line: plain "say" ignores
	// teams, and being dead limits who hears a speaker, not what the dead hear.
	EXPECT_EQ(Recipients(chat), (std::vector<int>{2, 3, 1}));   // others in slot order, the speaker last
	for (const ChatMessage &message : chat)
	{
		EXPECT_EQ(message.speaker, 1);
		EXPECT_EQ(message.text, "[Vodadi] alice: hello there\n");
	}
	ASSERT_FALSE(m_Engine.LogTexts().empty());
	EXPECT_EQ(m_Engine.LogTexts().back(), "\"alice<11><ID_1><Vodadi>\" say \"hello there\"\n");
	const std::vector<CRecordedEvent> said = m_Events.Named("player_say");
	ASSERT_EQ(said.size(), 1u);
	EXPECT_EQ(said[0].GetInt("userid", -1), 11);
	EXPECT_STREQ(said[0].GetString("text", ""), "hello there");
	EXPECT_EQ(said[0].GetInt("priority", -1), 1);

	// The dead speak to the dead only.
	m_Engine.Globals().m_flCurTime += 1.0f;
	As(carol, {"say", "boo"});
	// Carol is in slot 3 and the only dead player, so she alone sees her line.
	EXPECT_EQ(Recipients(Chat()), (std::vector<int>{3}));
}

TEST_F(GameClientTest, ChatLinesCloserThanTheFloodIntervalAreDropped)
{
	CZYRPlayer *alice = Named(2, "alice");
	Named(2, "bob");
	As(alice, {"say", "one"});
	m_Engine.Globals().m_flCurTime += 0.5f;
	As(alice, {"say", "two"});
	// One line makes two messages, to bob and to alice herself; had the second line passed there
	// would be four.
	EXPECT_EQ(Chat().size(), 2u) << "the second line is dropped";
	// Now 0.7 seconds after the dropped line and 1.2 after the one that was sent.
	m_Engine.Globals().m_flCurTime += 0.7f;
	As(alice, {"say", "three"});
	const std::vector<ChatMessage> chat = Chat();
	ASSERT_EQ(chat.size(), 2u);
	EXPECT_EQ(chat[0].text, "[Vodadi] alice: three\n");
	// Exact comparison is right here: the time is stored as a copy of the clock when a line is
	// accepted, not calculated.
	EXPECT_EQ(alice->m_fLastPlayerTalkTime, m_Engine.Globals().m_flCurTime);
}

TEST_F(GameClientTest, TeamChatReachesHearingTeamMatesAndTheSpeaker)
{
	CZYRPlayer *alice = Named(2, "alice");
	Named(3, "bob");
	Named(2, "carol");
	CZYRPlayer *dave = Named(2, "dave");
	dave->m_lifeState = 2;
	As(alice, {"say_team", "go"});
	const std::vector<ChatMessage> chat = Chat();
	// Dave is dead but hears his living team-mate, so he is in the list as number 4.
	EXPECT_EQ(Recipients(chat), (std::vector<int>{3, 4, 1})) << "not bob of the other team";
	ASSERT_FALSE(chat.empty());
	EXPECT_EQ(chat[0].text, "[Vodadi] alice: go\n");
	EXPECT_EQ(m_Engine.LogTexts().back(), "\"alice<11><ID_1><Vodadi>\" say_team \"go\"\n");
	// Dead, alice reaches only herself, even her dead team-mate.
	alice->m_lifeState = 2;
	// Beyond the flood interval; otherwise the line would be dropped for coming too soon and the
	// list would be empty instead of holding alice.
	m_Engine.Globals().m_flCurTime += 1.0f;
	As(alice, {"say_team", "help"});
	EXPECT_EQ(Recipients(Chat()), (std::vector<int>{1})) << "nobody hears the dead";
	// The server console has no team.
	const size_t logged = m_Engine.LogTexts().size();
	As(nullptr, {"say_team", "nobody"});
	EXPECT_TRUE(Chat().empty());
	EXPECT_EQ(m_Engine.LogTexts().size(), logged);
}

TEST_F(GameClientTest, LongTextIsCutToFitAndTheConsoleSpeaksAsConsole)
{
	CZYRPlayer *alice = Named(2, "alice");
	As(alice, {"say", std::string(300, 'x')});
	std::vector<ChatMessage> chat = Chat();
	ASSERT_EQ(chat.size(), 1u);
	// The 127 bytes are the limit of the text alone; the 16 characters of "[Vodadi] alice: " and
	// the line break come on top.
	EXPECT_EQ(chat[0].text, "[Vodadi] alice: " + std::string(127, 'x') + "\n");

	// A long name leaves less room: header and text within 254 characters.
	m_Engine.Globals().m_flCurTime += 1.0f;
	alice->SetPlayerName(std::string(31, 'n').c_str());
	As(alice, {"say", std::string(300, 'x')});
	chat = Chat();
	ASSERT_EQ(chat.size(), 1u);
	EXPECT_LE(chat[0].text.size(), 255u);

	m_Engine.SetDedicated(true);
	// With no player behind the command the line is signed "Console", and As returns it because it
	// is printed on the server. The log and the event then use user id 0.
	const std::string printed = As(nullptr, {"say", "maintenance"});
	EXPECT_EQ(printed, "[G33K] Console: maintenance\n");
	EXPECT_EQ(m_Engine.LogTexts().back(), "\"Console<0><Console><Console>\" say \"maintenance\"\n");
	EXPECT_EQ(m_Events.Named("player_say").back().GetInt("userid", -1), 0);
}

TEST_F(GameClientTest, NamesAndTextWithQuotesOrLineBreaksCannotForgeALogLine)
{
	CZYRPlayer *alice = Named(2, "al\"ice");
	// The text neither begins nor ends with a quote, so no quotes are taken off and all of them
	// reach the log's escaping. Its line break and the part after it imitate a second entry by
	// "bob".
	As(alice, {"say", "hi\" x\n\"bob<2><ID_2><DIZ>\" say \"forged"});
	ASSERT_FALSE(m_Engine.LogTexts().empty());
	const std::string line = m_Engine.LogTexts().back();
	EXPECT_EQ(line, "\"al\\\"ice<11><ID_1><Vodadi>\" say \"hi\\\" x\\n\\\"bob<2><ID_2><DIZ>\\\" say \\\"forged\"\n");
	// The single line break is the one that ends the entry, so this message stays one line of the
	// log.
	EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST_F(GameClientTest, KillTargetNeedsDeveloperCheatsAndTheServersOwner)
{
	CZYRPlayer *alice = Named(2, "alice");
	struct Case
	{
		const char *developer;
		const char *cheats;
		bool removed;
	};
	// The first two cases withhold one permission each, the third grants both. The command comes
	// from client 0 in all three.
	const Case cases[] = {{"0", "1", false}, {"1", "0", false}, {"1", "1", true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.developer) + c.cheats);
		// A new target each time round, so that a deletion mark cannot carry over from the case
		// before.
		CBaseEntity *target = Make<CBaseEntity>("info_target", "doomed");
		m_Developer.SetStringValue(c.developer);
		m_Cheats.SetStringValue(c.cheats);
		g_ServerGameClients.SetCommandSourceClient(0);
		m_Engine.SetCommand({"killtarget", "doomed"});
		// "killtarget" is handled by ClientCommand and not looked up as a console command, which
		// is why this test does not go through As.
		ClientCommand(alice);
		m_Engine.SetCommand({});
		g_ServerGameClients.SetCommandSourceClient(-1);
		EXPECT_EQ(target->IsMarkedForDeletion(), c.removed);
		m_Context.RemoveListedEntities();
	}
}

TEST_F(GameClientTest, UnknownAndOverlongClientCommandsAreAnswered)
{
	CZYRPlayer *alice = Named(2, "alice");
	for (const std::string &command : {std::string("frobnicate"), std::string(200, 'z')})
	{
		m_Engine.SetCommand({command});
		ClientCommand(alice);
	}
	m_Engine.SetCommand({});
	// The unknown word is repeated to the player; the overlong one is refused without being
	// quoted.
	EXPECT_EQ(m_Engine.PrintedText(2), "Unknown command: frobnicate\nConsole command too long.\n");
}

TEST_F(GameClientTest, SetModelRefusesNamesThatLeaveTheModelsFolder)
{
	CZYRPlayer *alice = Named(2, "alice");
	m_Engine.Globals().m_bDeathmatch = false;
	// The name may be null, and a std::string must not be built from a null pointer. As a lambda
	// it reads the name afresh at each call.
	auto modelName = [alice] { return std::string(alice->m_ModelName ? alice->m_ModelName : ""); };
	const std::string before = modelName();
	// A step up at the start, an absolute path, a backslash and a step up in the middle: four
	// different ways a name is refused.
	for (const char *name : {"../secret", "/etc/passwd", "a\\b", "x/../../y"})
	{
		EXPECT_EQ(As(alice, {"setmodel", name}), std::string("setmodel: model name refused: ") + name + "\n");
		EXPECT_EQ(modelName(), before) << name;
	}
}

TEST_F(GameClientTest, CheatCommandsToggleWithCheatsOnlyAndOutsideDeathmatch)
{
	CZYRPlayer *alice = Named(2, "alice");
	m_Engine.Globals().m_bDeathmatch = false;
	As(alice, {"god"});
	As(alice, {"notarget"});
	// Two flags in one mask: after "god" is switched off again 0x8000 remains, so that bit is
	// "notarget" and 0x4000 is "god".
	EXPECT_EQ(alice->m_fFlags & 0xC000, 0xC000);
	As(alice, {"god"});
	EXPECT_EQ(m_Engine.PrintedText(2), "godmode ON\nnotarget ON\ngodmode OFF\n");
	m_Engine.Globals().m_bDeathmatch = true;
	As(alice, {"notarget"});
	m_Cheats.SetStringValue("0");
	m_Engine.Globals().m_bDeathmatch = false;
	As(alice, {"notarget"});
	EXPECT_EQ(alice->m_fFlags & 0xC000, 0x8000) << "refused in deathmatch and without cheats";
	// Cheats are still "0" at this point, and "buddha" toggles all the same: it does not share the
	// condition that stopped "notarget".
	EXPECT_EQ(As(alice, {"buddha"}), "Buddha Mode on...\n");
	EXPECT_EQ(As(alice, {"buddha"}), "Buddha Mode off...\n");
}

TEST_F(GameClientTest, NoclipOffInsideAWallTriesTheSixDirectionsThenReturns)
{
	CZYRPlayer *alice = Named(2, "alice");
	const Vector start(10.0f, 20.0f, 30.0f);
	alice->SetAbsoluteOrigin(start);
	As(alice, {"noclip"});
	EXPECT_EQ(alice->m_MoveType, MOVETYPE_NOCLIP);
	EXPECT_NE(alice->GetEngineFlags() & 0x4, 0);

	// From here each trace reports that it starts in something solid, so the search cannot succeed
	// and has to use up all its steps.
	m_Engine.SetTraceResult(0.0f, nullptr, true);   // solid everywhere
	const size_t tracesBefore = m_Engine.TraceCalls().size();
	const std::string printed = As(alice, {"noclip"});
	EXPECT_EQ(printed, "Can't find the world\n");
	EXPECT_EQ(m_Engine.PrintedText(2), "noclip ON\nnoclip OFF\n");
	EXPECT_EQ(alice->m_MoveType, MOVETYPE_WALK);
	EXPECT_EQ(alice->GetEngineFlags() & 0x4, 0);
	EXPECT_EQ(alice->CurrentAbsOrigin(), start);

	// One test where it stands, then 100 single steps along each direction in
	// turn, each direction going on from where the last one ended: forward,
	// right, left, up, down, back (the view looks along +x).
	const std::vector<CFakeEngine::TraceCall> &calls = m_Engine.TraceCalls();
	// 1 test in place + 6 directions * 100 steps = 601. The count is taken from tracesBefore
	// because earlier traces stay in the list.
	ASSERT_EQ(calls.size() - tracesBefore, 601u);
	// The opposite directions cancel out. From 10 20 30 the search reaches x = 110, then y = -80,
	// back to y = 20, z = 130, back to z = 30, and ends at x = 10.
	const Vector steps[] = {Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 1, 0), Vector(0, 0, 1), Vector(0, 0, -1),
		Vector(-1, 0, 0)};
	for (int direction = 0; direction < 6; ++direction)
	{
		for (int step = 0; step < 100; ++step)
		{
			// Direction 2, step 5 is trace 1 + 200 + 5 = 206 after tracesBefore and is compared
			// with 205. For step 0 the one before is the last step of the previous direction,
			// which proves that the search goes on from there instead of starting over.
			const size_t index = tracesBefore + 1 + direction * 100 + step;
			const Vector moved = calls[index].ray.m_Start - calls[index - 1].ray.m_Start;
			ASSERT_LT((moved - steps[direction]).Length(), 1e-3f) << "direction " << direction << " step " << step;
		}
	}
}

TEST_F(GameClientTest, SetPosMovesThePlayerAndRefusesWhatIsNoPosition)
{
	CZYRPlayer *alice = Named(2, "alice");
	alice->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 64.0f));
	As(alice, {"setpos", "10", "20"});
	EXPECT_EQ(alice->CurrentAbsOrigin(), Vector(10.0f, 20.0f, 64.0f)) << "z kept";
	As(alice, {"setpos", "1", "2", "3"});
	EXPECT_EQ(alice->CurrentAbsOrigin(), Vector(1.0f, 2.0f, 3.0f));
	// Too few numbers, a value that is not a number, and an infinite z. Each is answered with the
	// usage line, and the player stays at 1 2 3.
	for (const std::vector<std::string> &words : {std::vector<std::string>{"setpos", "5"},
			 std::vector<std::string>{"setpos", "nan", "0"}, std::vector<std::string>{"setpos", "0", "0", "inf"}})
		As(alice, words);
	EXPECT_EQ(alice->CurrentAbsOrigin(), Vector(1.0f, 2.0f, 3.0f));
	// A solid destination does not stop the move: the player is put there and gets a warning
	// instead of a refusal.
	m_Engine.SetTraceResult(0.0f, nullptr, true);
	As(alice, {"setpos", "7", "8", "9"});
	EXPECT_EQ(alice->CurrentAbsOrigin(), Vector(7.0f, 8.0f, 9.0f));
	EXPECT_EQ(m_Engine.PrintedText(2), "Usage:  setpos x y <z optional>\nUsage:  setpos x y <z optional>\n"
										"Usage:  setpos x y <z optional>\n"
										"setpos into world, use noclip to unstick yourself!\n");
}
