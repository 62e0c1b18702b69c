// Every console variable of a listen host (the host's own, the server's and
// the client's) keeps its integer value, its float
// value and its text in step however it is set: from the engine's command
// line as the libraries register, from a config file and from the console.
// Panels and game code read whichever of the three suits them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "host/core/hostconsole.h"
#include "serverhost.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
class ConsoleVariables : public ServerHostTest
{
protected:
	void SetUp() override { m_SavedCommandLine = CommandLine_Tier0()->GetCmdLine(); }

	void TearDown() override
	{
		// The host's own variables outlive the host: give them their defaults
		// back for the tests that follow in this process.
		if (m_pHost)
			RevertAll();
		CommandLine_Tier0()->CreateCmdLine(m_SavedCommandLine.c_str());
		ServerHostTest::TearDown();
	}

	// Every registered variable.
	NO_DYNAMIC_TYPE_CHECK static std::vector<ConVar *> Variables()
	{
		std::vector<ConVar *> variables;
		ICvar *cvar = GetCVarIF();
		for (int i = 0; i < cvar->GetCommandBaseCount(); ++i)
		{
			ConCommandBase *entry = cvar->GetCommandBase(i);
			if (entry && !entry->IsExecutable())
				variables.push_back(static_cast<ConVar *>(entry));
		}
		return variables;
	}

	NO_DYNAMIC_TYPE_CHECK static std::vector<std::string> VariableNames()
	{
		std::vector<std::string> names;
		for (ConVar *var : Variables())
			names.emplace_back(var->GetCommandName());
		return names;
	}

	// The float values of a host, a server and a client variable, to see
	// that a way of setting reached them.
	NO_DYNAMIC_TYPE_CHECK static std::vector<float> Samples()
	{
		std::vector<float> values;
		for (const char *name : {"cl_updaterate", "sv_gravity", "net_graph"})
		{
			const ConVar *var = GetCVarIF()->FindVar(name);
			values.push_back(var ? var->GetFloat() : -1.0f);
		}
		return values;
	}

	// Which owners have variables registered: 1 the host, 2 the server
	// library, 4 the client library, ORed.
	NO_DYNAMIC_TYPE_CHECK static int Owners()
	{
		int owners = 0;
		for (ConVar *var : Variables())
			owners |= var->HasFlags(FCVAR_GAMEDLL) ? 2 : var->HasFlags(FCVAR_CLIENTDLL) ? 4 : 1;
		return owners;
	}

	NO_DYNAMIC_TYPE_CHECK static void RevertAll()
	{
		for (ConVar *var : Variables())
			var->Revert();
	}

	// The variables whose integer is not the truncation of their float, or
	// whose text reads as another number: "name: int float "text"" each.
	NO_DYNAMIC_TYPE_CHECK static std::string OutOfStep()
	{
		std::string found;
		for (ConVar *var : Variables())
		{
			const float value = var->GetFloat();
			// Outside the integer range the truncation is the conversion's own
			// limit value; none of the values set here goes there.
			const bool inRange = std::fabs(value) < 2147483648.0f;
			const bool intFollows = !inRange || var->GetInt() == static_cast<int>(std::trunc(value));
			const bool textFollows = var->HasFlags(FCVAR_NEVER_AS_STRING) ||
									 static_cast<float>(atof(var->GetString())) == value;
			if (intFollows && textFollows)
				continue;
			found += std::string(var->GetCommandName()) + ": " + std::to_string(var->GetInt()) + " " +
					 std::to_string(value) + " \"" + var->GetString() + "\"\n";
		}
		return found;
	}

	std::string m_SavedCommandLine;
};
} // namespace

TEST_F(ConsoleVariables, EveryVariableKeepsItsIntegerFloatAndTextInStepHoweverItIsSet)
{
	StartListenHost("zyrconvars");
	ASSERT_FALSE(HasFatalFailure());
	const std::vector<std::string> names = VariableNames();
	// The host's and both game libraries' variables are there.
	EXPECT_EQ(Owners(), 7) << "host 1, server 2, client 4";
	EXPECT_EQ(OutOfStep(), "") << "at registration";
	RevertAll();
	m_pHost.reset();

	// The engine's command line gives every variable a value that is not a
	// whole number; the libraries take theirs as they register, and the
	// host runs the line's commands as zyrhost does.
	std::string commandLine = "zyrhost";
	for (const std::string &name : names)
		commandLine += " +" + name + " 2.75";
	CommandLine_Tier0()->CreateCmdLine(commandLine.c_str());
	StartListenHost("zyrconvars");
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ(OutOfStep(), "") << "registered with the command line's values";
	// The server takes the line's values as it registers; the client and the
	// host leave them to the line's commands.
	EXPECT_EQ(Samples(), (std::vector<float>{20.0f, 2.75f, 0.0f}));
	Run(CHostConsole::CommandLineCommands(CommandLine_Tier0()).c_str());
	EXPECT_EQ(OutOfStep(), "") << "after the command line's commands";
	EXPECT_EQ(Samples(), (std::vector<float>{2.75f, 2.75f, 2.75f}));

	// A config file.
	const std::filesystem::path game = m_WriteDir / "configgame";
	std::filesystem::create_directories(game / "cfg");
	{
		std::ofstream config(game / "cfg" / "values.cfg");
		for (const std::string &name : names)
			config << name << " -7.5\n";
	}
	ASSERT_TRUE(m_pHost->GetFileSystem().AddSearchPath(game.c_str(), "GAME"));
	Run("exec values");
	EXPECT_EQ(OutOfStep(), "") << "after the config";
	EXPECT_EQ(Samples(), (std::vector<float>{-7.5f, -7.5f, -7.5f}));

	// The console, one variable at a time.
	for (const std::string &name : names)
		Run((name + " 41.9").c_str());
	EXPECT_EQ(OutOfStep(), "") << "after the console";
	EXPECT_EQ(Samples(), (std::vector<float>{41.9f, 41.9f, 41.9f}));
}
