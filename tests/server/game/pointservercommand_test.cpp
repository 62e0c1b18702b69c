// point_clientcommand: which client its "Command" input runs the text on;
// point_servercommand: which texts run as server commands.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entitytest.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/io/variant.h"
#include "server/game/pointservercommand.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// Drives two map command entities against the fake engine, which records the texts handed to
// clients and to the server. The client tests set the slot count, create two players and the
// entity, then fire the "Command" input with a chosen activator and read back pairs of client
// number and text. The server tests mostly call PointServerCommandLine directly and compare its
// answer, the line it built and the warning it spewed; the last one goes through the entity's
// input.
class PointClientCommandTest : public EntityTest<>
{
protected:
	// Players at edicts 1 and 2 (made first, so they take them).
	void MakePlayers(int maxClients)
	{
		m_Engine.Globals().m_nMaxClients = maxClients;
		for (int index = 1; index <= 2; ++index)
		{
			// Reserving the index just before Make puts m_pPlayers[0] at client 1 and
			// m_pPlayers[1] at client 2, the numbers the recorded pairs carry.
			m_Context.ReserveEdict(index);
			m_pPlayers[index - 1] = Make<CBasePlayer>("player");
		}
		m_pEntity = Make<CPointClientCommand>("point_clientcommand");
	}
	// MakePlayers must have run first, since m_pEntity is null until then.
	void Command(const std::string &text, CBaseEntity *activator)
	{
		variant_t value;
		value.AssignString(MakePooledString(text.c_str()));
		m_pEntity->ReceiveInput("Command", activator, m_pEntity, value, 0);
	}

	CBasePlayer *m_pPlayers[2] = {};
	CBaseEntity *m_pEntity = nullptr;
};

using Sent = std::vector<std::pair<int, std::string>>;

TEST_F(PointClientCommandTest, InAOneSlotGameTheSinglePlayerRunsTheText)
{
	MakePlayers(1);
	Command("say hi", nullptr);
	Command("echo a; echo b", m_pPlayers[1]);
	Command("", nullptr);
	// Player 2 as activator changes nothing here: both texts go to client 1. The empty text leaves
	// no pair, and each text sent gains a newline while its ';' stays.
	EXPECT_EQ(m_Engine.ClientCommands(), (Sent{{1, "say hi\n"}, {1, "echo a; echo b\n"}}));
}

TEST_F(PointClientCommandTest, WithMoreSlotsOnlyAPlayerActivatorRunsIt)
{
	MakePlayers(2);
	Command("say hi", m_pPlayers[1]);
	Command("say nobody", nullptr);
	Command("say crate", m_pEntity);
	// Neither a missing activator nor one that is not a player falls back to client 1.
	EXPECT_EQ(m_Engine.ClientCommands(), (Sent{{2, "say hi\n"}}));
}

TEST_F(PointClientCommandTest, ATextTooLongForOneCommandLineIsRefused)
{
	MakePlayers(1);
	CSpewCapture spew;
	// 1022 characters plus the added newline give 1023, which still goes out; one character more
	// is refused whole, not cut.
	Command(std::string(1022, 'x'), nullptr);
	ASSERT_EQ(m_Engine.ClientCommands().size(), 1u);
	EXPECT_EQ(m_Engine.ClientCommands()[0].second.size(), 1023u);
	Command(std::string(1023, 'x'), nullptr);
	EXPECT_EQ(m_Engine.ClientCommands().size(), 1u);
	const std::string text = spew.Text();
	const std::string warning = "point_clientcommand: command too long, not run\n";
	const size_t at = text.find(warning);
	EXPECT_NE(at, std::string::npos) << text;
	EXPECT_EQ(text.find(warning, at + 1), std::string::npos) << "once";
}
} // namespace

// point_servercommand: the whole text runs as one server command line, unless
// one of its commands is refused.
namespace
{
TEST(PointServerCommandLineTest, TheWholeTextRunsUnlessOneOfItsCommandsIsRefused)
{
	// An empty warning demands silence, so a blank text is refused without a word. A refused name
	// is repeated in the warning as the text spells it.
	struct Case
	{
		const char *text;
		bool runs;
		const char *warning;
	} cases[] = {
		{"sv_gravity 500; sv_friction 3", true, ""},
		{"say \"quit; now\"", true, ""},  // a quoted ';' ends no command
		{"say exit", true, ""},
		{"quit", false, "point_servercommand: \"quit\" is not allowed from a map\n"},
		{"sv_gravity 500; EXIT", false, "point_servercommand: \"EXIT\" is not allowed from a map\n"},
		{"say hi\nexec autoexec", false, "point_servercommand: \"exec\" is not allowed from a map\n"},
		{"say hi\r \"rcon_password\" x", false, "point_servercommand: \"rcon_password\" is not allowed from a map\n"},
		{"say \"a\nquit", false, "point_servercommand: \"quit\" is not allowed from a map\n"},  // a line ends a quote
		{"", false, ""},
		{" \t", false, ""},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		char line[64];
		EXPECT_EQ(PointServerCommandLine(c.text, line, sizeof(line)), c.runs) << c.text;
		if (c.runs)
		{
			EXPECT_EQ(std::string(line), std::string(c.text) + "\n");
		}
		EXPECT_EQ(spew.Text(), c.warning) << c.text;
	}
}

TEST(PointServerCommandLineTest, ATextThatDoesNotFitIsNotRunAtAll)
{
	CSpewCapture spew;
	// "echo a" is 6 characters and fills the 8 bytes exactly with its newline and terminator;
	// "echo ab" would need 9.
	char line[8];
	EXPECT_TRUE(PointServerCommandLine("echo a", line, sizeof(line)));
	EXPECT_FALSE(PointServerCommandLine("echo ab", line, sizeof(line)));
	EXPECT_EQ(spew.Text(), "point_servercommand: command too long, not run\n");
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the entity test has its own.
class PointServerCommandTest : public EntityTest<>
{
};

TEST_F(PointServerCommandTest, TheCommandInputHandsTheTextToTheServer)
{
	CBaseEntity *entity = Make<CPointServerCommand>("point_servercommand");
	variant_t value;
	value.AssignString(MakePooledString("sv_gravity 500; sv_friction 3"));
	entity->ReceiveInput("Command", nullptr, entity, value, 0);
	EXPECT_EQ(m_Engine.ServerCommands(), std::vector<std::string>{"sv_gravity 500; sv_friction 3\n"});
}
} // namespace
