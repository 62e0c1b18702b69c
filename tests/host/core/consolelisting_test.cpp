// "cmdlist" and "cvarlist": the console's listing of its commands and
// variables, and the user's reference of the host's own (docs/COMMANDS.md),
// held to that listing both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/icvar.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
void Nothing() {}

ConCommand zz_listing_server("zz_listing_cmd", Nothing, "a server command", FCVAR_UNLINKED | FCVAR_GAMEDLL | FCVAR_CHEAT);
ConVar zz_listing_secret("zz_listing_secret", "hunter2", FCVAR_UNLINKED | FCVAR_PROTECTED, "a secret");
ConVar zz_listing_client("ZZ_listing_var", "3", FCVAR_UNLINKED | FCVAR_CLIENTDLL | FCVAR_ARCHIVE, "a client variable");

class HostConsoleListing : public testing::Test
{
protected:
	void SetUp() override
	{
		for (ConCommandBase *entry :
			{static_cast<ConCommandBase *>(&zz_listing_server), static_cast<ConCommandBase *>(&zz_listing_secret),
				static_cast<ConCommandBase *>(&zz_listing_client)})
			GetCVarIF()->RegisterConCommandBase(entry);
	}
	void TearDown() override
	{
		GetCVarIF()->UnregisterConCommandBase(&zz_listing_server);
		GetCVarIF()->UnregisterConCommandBase(&zz_listing_secret);
		GetCVarIF()->UnregisterConCommandBase(&zz_listing_client);
	}
	std::string Run(const char *text)
	{
		CSpewCapture spew;
		m_Host.GetConsole().AddText(text);
		m_Host.GetConsole().Execute();
		return spew.Text();
	}

	CEngineHost m_Host;
};

std::string ReadSource(const std::string &relative)
{
	std::ifstream in(std::string(ZYR_SOURCE_DIR) + "/" + relative, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the listing's lines whose owner field starts with "host".
std::set<std::string> HostNames(const std::string &listing, bool variables)
{
	std::set<std::string> names;
	std::istringstream lines(listing);
	for (std::string line; std::getline(lines, line);)
	{
		const size_t first = line.find(" : ");
		if (first == std::string::npos)
			continue;
		size_t owner = first + 3;
		if (variables)
		{
			owner = line.find(" : ", owner);
			if (owner == std::string::npos)
				continue;
			owner += 3;
		}
		if (line.compare(owner, 4, "host") == 0)
			names.insert(line.substr(0, first));
	}
	return names;
}
} // namespace

TEST_F(HostConsoleListing, ListsSortedWithOwnerFlagsAndHelpAndKeepsSecretsAndPrefixes)
{
	EXPECT_EQ(Run("cmdlist zz_list\n"), "zz_listing_cmd : server, cheat : a server command\n"
										"1 commands\n");
	EXPECT_EQ(Run("cvarlist zz_listing\n"), "zz_listing_secret : (protected) : host, protected : a secret\n"
											"ZZ_listing_var : \"3\" : client, archive : a client variable\n"
											"2 variables\n")
		<< "sorted without regard to case; a secret's value never shown";
	// The console's own commands are listed with the host's.
	const std::string commands = Run("cmdlist\n");
	for (const char *builtIn : {"exec", "quit", "wait"})
		EXPECT_NE(commands.find(std::string("\n") + builtIn + " : host : "), std::string::npos) << builtIn;
	EXPECT_EQ(commands.find("zz_listing_secret"), std::string::npos) << "variables are not commands";
	EXPECT_EQ(Run("cmdlist no_such_prefix_at_all\n"), "0 commands\n");
}

// Every command and variable the host registers and every option zyrhost
// reads has its row in the reference, and every row names something the host
// has: a renamed or removed command fails here, not in a user's hands.
TEST_F(HostConsoleListing, TheReferenceHasARowForEveryHostCommandVariableAndOptionAndNoOther)
{
	TearDown(); // the test entries are no host's
	const std::set<std::string> commands = HostNames(Run("cmdlist\n"), false);
	const std::set<std::string> variables = HostNames(Run("cvarlist\n"), true);
	SetUp();
	ASSERT_GT(commands.size(), 40u);
	ASSERT_GT(variables.size(), 10u);

	const std::string reference = ReadSource("docs/COMMANDS.md");
	ASSERT_FALSE(reference.empty()) << "docs/COMMANDS.md";
	// A row: "| `name ..." at the start of a line.
	std::set<std::string> rows;
	const std::regex row(R"re(^\| `([-+]?[A-Za-z0-9_]+))re", std::regex::multiline);
	for (std::sregex_iterator it(reference.begin(), reference.end(), row), end; it != end; ++it)
		rows.insert((*it)[1]);

	std::set<std::string> options;
	const std::string host = ReadSource("host/core/zyrhost.cpp");
	const std::regex option(R"re((?:ParmValue|FindParm)\("(-[a-z]+)")re");
	for (std::sregex_iterator it(host.begin(), host.end(), option), end; it != end; ++it)
		options.insert((*it)[1]);
	ASSERT_GT(options.size(), 8u);

	for (const std::set<std::string> *names : {&commands, &variables, static_cast<const std::set<std::string> *>(&options)})
	{
		for (const std::string &name : *names)
			EXPECT_EQ(rows.count(name), 1u) << name << " has no row in docs/COMMANDS.md";
	}
	for (const std::string &name : rows)
	{
		if (name[0] == '-')
			continue; // options the libraries read (-tickrate) are listed beside the host's
		EXPECT_TRUE(commands.count(name) || variables.count(name))
			<< "docs/COMMANDS.md has a row for " << name << ", which the host does not register";
	}
}
