#include <gtest/gtest.h>

#include <string>

#include "engine/icvar.h"
#include "tier0/icommandline.h"
#include "vstdlib/cvar.h"

namespace
{
// Sets the process command line for one test and restores it afterwards.
class CommandLineValues : public ::testing::Test
{
protected:
	void SetUp() override { m_Saved = CommandLine_Tier0()->GetCmdLine(); }
	void TearDown() override { CommandLine_Tier0()->CreateCmdLine(m_Saved.c_str()); }

	std::string m_Saved;
};
} // namespace

TEST_F(CommandLineValues, ValueFollowsThePlusName)
{
	CommandLine_Tier0()->CreateCmdLine(
		"zyrhost -game zyr +sv_cheats 1 +mp_timelimit -5 +map +developer -dev +last +Skill 3 +empty");
	ICvar *cvar = GetCVarIF();
	struct
	{
		const char *name;
		const char *value;
	} cases[] = {
		{"sv_cheats", "1"},
		{"mp_timelimit", "-5"},   // a negative number is a value
		{"map", nullptr},         // followed by another "+" parameter
		{"developer", nullptr},   // followed by a "-" parameter
		{"skill", "3"},           // names are matched ignoring case
		{"empty", nullptr},       // last word, no value
		{"game", nullptr},        // only "+name" gives a value
		{"absent", nullptr},
		{"", nullptr},
	};
	for (const auto &c : cases)
	{
		const char *value = cvar->GetCommandLineValue(c.name);
		if (c.value)
			EXPECT_STREQ(value, c.value) << c.name;
		else
			EXPECT_EQ(value, nullptr) << c.name;
	}
	EXPECT_EQ(cvar->GetCommandLineValue(nullptr), nullptr);
}
