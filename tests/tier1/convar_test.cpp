#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

// Other test files of this program may declare static entries: the list is
// searched by name, never counted whole.

namespace
{
// A flag bit no real entry carries, to pick this file's entries out of the list.
constexpr int TEST_FLAG = 1 << 30;

std::vector<std::string> g_Events;

void RecordChange(ConVar *var, const char *oldValue)
{
	g_Events.push_back(std::string("change ") + var->GetCommandName() + " old=" + oldValue + " now=" +
		var->GetString());
}

void RecordGlobal(ConVar *var, const char *oldValue)
{
	g_Events.push_back(std::string("global ") + var->GetCommandName() + " old=" + oldValue);
}

// Installs the global change recorder for the test's lifetime.
class ConVarEvents : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_Events.clear();
		GetCVarIF()->InstallGlobalChangeCallback(RecordGlobal);
	}
	void TearDown() override { GetCVarIF()->RemoveGlobalChangeCallback(RecordGlobal); }
};

std::vector<ConCommandBase *> ListEntries()
{
	std::vector<ConCommandBase *> entries;
	for (ConCommandBase *e = ConCommandBase::GetRegistrationListHead(); e; e = e->GetNext())
		entries.push_back(e);
	return entries;
}

bool IsListed(const ConCommandBase *entry)
{
	for (ConCommandBase *e = ConCommandBase::GetRegistrationListHead(); e; e = e->GetNext())
	{
		if (e == entry)
			return true;
	}
	return false;
}
} // namespace

TEST(ConVar, CreationParsesTheDefaultWithoutClamping)
{
	ConVar plain("t_cv_plain", "3.7", FCVAR_UNLINKED);
	EXPECT_FLOAT_EQ(plain.GetFloat(), 3.7f);
	EXPECT_EQ(plain.GetInt(), 3);
	EXPECT_STREQ(plain.GetString(), "3.7");
	EXPECT_STREQ(plain.GetHelpText(), "");
	EXPECT_STREQ(plain.GetCommandName(), "t_cv_plain");
	EXPECT_FALSE(plain.IsExecutable());

	ConVar negative("t_cv_neg", "-2.9", FCVAR_UNLINKED, "help");
	EXPECT_EQ(negative.GetInt(), -2);
	EXPECT_STREQ(negative.GetHelpText(), "help");

	ConVar none("t_cv_none", nullptr, FCVAR_UNLINKED, nullptr);
	EXPECT_STREQ(none.GetString(), "");
	EXPECT_STREQ(none.GetDefault(), "");
	EXPECT_EQ(none.GetFloat(), 0.0f);

	ConVar outside("t_cv_outside", "50", FCVAR_UNLINKED, "", true, 0.0f, true, 10.0f);
	EXPECT_EQ(outside.GetInt(), 50);
	EXPECT_STREQ(outside.GetString(), "50");
	float bound = -1.0f;
	EXPECT_TRUE(outside.GetMin(bound));
	EXPECT_EQ(bound, 0.0f);
	EXPECT_TRUE(outside.GetMax(bound));
	EXPECT_EQ(bound, 10.0f);
	EXPECT_FALSE(plain.GetMin(bound));
	EXPECT_FALSE(plain.GetMax(bound));
}

TEST(ConVar, StringValuesAreParsedAndClamped)
{
	struct Case
	{
		const char *text;
		float f;
		int i;
		const char *stored;
	};
	const Case cases[] = {
		{"5", 1.0f, 1, "1.000000"},      // above the maximum
		{"-3", 0.0f, 0, "0.000000"},     // below the minimum
		{"abc", 0.0f, 0, "abc"},         // parses as 0, within bounds: text kept
		{"0.25", 0.25f, 0, "0.25"},      // inside
		{"1", 1.0f, 1, "1"},             // on a bound: not changed
		{"", 0.0f, 0, ""},
		{" 0.5xyz", 0.5f, 0, " 0.5xyz"}, // atof rules: leading space, trailing junk
	};
	ConVar var("t_cv_bounded", "0", FCVAR_UNLINKED, "", true, 0.0f, true, 1.0f);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		var.SetStringValue(c.text);
		EXPECT_EQ(var.GetFloat(), c.f);
		EXPECT_EQ(var.GetInt(), c.i);
		EXPECT_STREQ(var.GetString(), c.stored);
	}

	// The minimum wins; the maximum is not looked at.
	ConVar crossed("t_cv_crossed", "0", FCVAR_UNLINKED, "", true, 5.0f, true, 2.0f);
	crossed.SetStringValue("3");
	EXPECT_STREQ(crossed.GetString(), "5.000000");
	crossed.SetStringValue("1");
	EXPECT_STREQ(crossed.GetString(), "5.000000");
}

TEST(ConVar, LargeValuesGetTheirWholeText)
{
	// "%f" of such values is up to 47 characters long.
	ConVar var("t_cv_large", "0", FCVAR_UNLINKED, "", true, 1e30f, false, 0.0f);
	var.SetStringValue("0");
	EXPECT_STREQ(var.GetString(), "1000000015047466219876688855040.000000");
	EXPECT_EQ(var.GetFloat(), 1e30f);
	// Out of the int range: the x86 conversion's answer.
	EXPECT_EQ(var.GetInt(), INT_MIN);

	ConVar unbounded("t_cv_free", "0", FCVAR_UNLINKED);
	unbounded.SetFloatValue(-FLT_MAX);
	EXPECT_STREQ(unbounded.GetString(), "-340282346638528859811704183484516925440.000000");
	unbounded.SetStringValue("1e999"); // parses as infinity
	EXPECT_STREQ(unbounded.GetString(), "1e999");
	EXPECT_EQ(unbounded.GetInt(), INT_MIN);

	ConVar top("t_cv_top", "0", FCVAR_UNLINKED, "", false, 0.0f, true, FLT_MAX);
	top.SetStringValue("1e39");
	EXPECT_STREQ(top.GetString(), "340282346638528859811704183484516925440.000000");
}

TEST_F(ConVarEvents, FloatAndIntSettersSkipEqualValuesAndFormat)
{
	ConVar var("t_cv_setters", "3.7", FCVAR_UNLINKED, "", true, 0.0f, true, 100.0f, RecordChange);

	var.SetIntValue(3); // equals the integer value: nothing at all
	var.SetFloatValue(3.7f);
	EXPECT_TRUE(g_Events.empty());
	EXPECT_FLOAT_EQ(var.GetFloat(), 3.7f);
	EXPECT_STREQ(var.GetString(), "3.7");

	var.SetFloatValue(2.5f);
	EXPECT_STREQ(var.GetString(), "2.500000");
	EXPECT_EQ(var.GetInt(), 2);
	var.SetFloatValue(-7.9f);
	EXPECT_STREQ(var.GetString(), "0.000000");
	EXPECT_EQ(var.GetFloat(), 0.0f);

	var.SetIntValue(250);
	EXPECT_STREQ(var.GetString(), "100");
	EXPECT_EQ(var.GetInt(), 100);
	EXPECT_EQ(var.GetFloat(), 100.0f);
	var.SetIntValue(-4);
	EXPECT_STREQ(var.GetString(), "0");
	EXPECT_EQ(var.GetInt(), 0);

	// Unclamped, the integer stays exact while the float rounds.
	ConVar wide("t_cv_wide", "0", FCVAR_UNLINKED);
	wide.SetIntValue(16777217);
	EXPECT_EQ(wide.GetInt(), 16777217);
	EXPECT_EQ(wide.GetFloat(), 16777216.0f);
	EXPECT_STREQ(wide.GetString(), "16777217");
	EXPECT_EQ(g_Events.size(), 9u); // four changes with both callbacks, one global only
}

TEST_F(ConVarEvents, ChangeCallbackSeesOldTextAndRunsBeforeGlobalNotification)
{
	ConVar var("t_cv_order", "1", FCVAR_UNLINKED, "", RecordChange);
	var.SetStringValue("2");
	var.SetStringValue("2"); // the same text is applied again
	const std::vector<std::string> expected = {
		"change t_cv_order old=1 now=2",
		"global t_cv_order old=1",
		"change t_cv_order old=2 now=2",
		"global t_cv_order old=2",
	};
	EXPECT_EQ(g_Events, expected);

	// Installing a callback calls it at once with the current text; null
	// removes it without a call.
	g_Events.clear();
	var.InstallChangeCallback(nullptr);
	var.SetStringValue("3");
	var.InstallChangeCallback(RecordChange);
	const std::vector<std::string> expected2 = {
		"global t_cv_order old=2",
		"change t_cv_order old=3 now=3",
	};
	EXPECT_EQ(g_Events, expected2);
}

TEST_F(ConVarEvents, NeverAsStringKeepsNumbersButNoText)
{
	ConVar var("t_cv_never", "4", FCVAR_UNLINKED | FCVAR_NEVER_AS_STRING, "", RecordChange);
	EXPECT_STREQ(var.GetString(), "FCVAR_NEVER_AS_STRING");
	EXPECT_EQ(var.GetInt(), 4);
	var.SetStringValue("7.5");
	EXPECT_EQ(var.GetFloat(), 7.5f);
	EXPECT_EQ(var.GetInt(), 7);
	var.SetFloatValue(1.5f);
	var.SetIntValue(9);
	EXPECT_EQ(var.GetInt(), 9);
	EXPECT_STREQ(var.GetString(), "FCVAR_NEVER_AS_STRING");
	// The text is never stored, so nobody is told of a change.
	EXPECT_TRUE(g_Events.empty());
	var.Revert();
	EXPECT_EQ(var.GetInt(), 4);
}

TEST(ConVar, TextBufferGrowsAndAcceptsItsOwnText)
{
	ConVar var("t_cv_grow", "1", FCVAR_UNLINKED);
	const std::string longText(200, '7');
	var.SetStringValue(longText.c_str());
	EXPECT_EQ(var.GetString(), longText);
	var.SetStringValue("2");
	EXPECT_STREQ(var.GetString(), "2");
	var.SetStringValue(longText.c_str());
	// Setting the variable from its own text, whole or in part.
	var.SetStringValue(var.GetString());
	EXPECT_EQ(var.GetString(), longText);
	var.SetStringValue(var.GetString() + 190);
	EXPECT_STREQ(var.GetString(), "7777777777");

	var.Revert();
	EXPECT_STREQ(var.GetString(), "1");
	EXPECT_EQ(var.GetInt(), 1);
}

TEST(ConCommand, RunsAndCompletes)
{
	static int runs;
	runs = 0; // a repeated run starts the count again
	ConCommand cmd("t_cc_run", [] { ++runs; }, "Runs.", FCVAR_UNLINKED | FCVAR_CHEAT);
	ConCommand silent("t_cc_silent", nullptr, nullptr, FCVAR_UNLINKED,
		[](const char *partial, char out[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]) {
			strcpy(out[0], partial);
			strcpy(out[1], "two");
			return 2;
		});
	static char out[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];

	cmd.Run();
	silent.Run(); // no callback: nothing happens
	EXPECT_EQ(runs, 1);
	EXPECT_TRUE(cmd.IsExecutable());
	EXPECT_TRUE(cmd.HasFlags(FCVAR_CHEAT | FCVAR_ARCHIVE));
	EXPECT_FALSE(cmd.HasFlags(FCVAR_ARCHIVE));
	EXPECT_STREQ(cmd.GetHelpText(), "Runs.");
	EXPECT_STREQ(silent.GetHelpText(), "");

	EXPECT_FALSE(cmd.HasCompletion());
	EXPECT_EQ(cmd.CompleteArguments("x", out), 0);
	EXPECT_TRUE(silent.HasCompletion());
	EXPECT_EQ(silent.CompleteArguments("one", out), 2);
	EXPECT_STREQ(out[0], "one");
	EXPECT_STREQ(out[1], "two");
}

TEST(ConCommandBase, DuplicateStringAndFlags)
{
	char *copy = ConCommandBase::DuplicateString("sv_test");
	EXPECT_STREQ(copy, "sv_test");
	char *empty = ConCommandBase::DuplicateString("");
	char *none = ConCommandBase::DuplicateString(nullptr);
	EXPECT_STREQ(empty, "");
	EXPECT_STREQ(none, "");
	EXPECT_NE(empty, none);
	delete[] copy;
	delete[] empty;
	delete[] none;

	ConCommandBase base("t_cb_base", nullptr, FCVAR_UNLINKED);
	EXPECT_TRUE(base.IsExecutable());
	EXPECT_STREQ(base.GetHelpText(), "");
	base.AddFlags(FCVAR_ARCHIVE);
	EXPECT_TRUE(base.HasFlags(FCVAR_ARCHIVE));
	EXPECT_TRUE(base.HasFlags(FCVAR_UNLINKED));
	EXPECT_FALSE(base.HasFlags(FCVAR_CHEAT));
}

TEST(ConVarList, LinksNewestFirstAndFindsByNameIgnoringCase)
{
	ConVar first("t_list_first", "1", TEST_FLAG);
	ConCommand second("t_list_second", nullptr, nullptr, TEST_FLAG);
	ConVar unlinked("t_list_unlinked", "1", TEST_FLAG | FCVAR_UNLINKED);

	EXPECT_EQ(ConCommandBase::GetRegistrationListHead(), &second);
	EXPECT_EQ(second.GetNext(), &first);
	EXPECT_EQ(unlinked.GetNext(), nullptr);
	EXPECT_FALSE(IsListed(&unlinked));

	EXPECT_EQ(ConVar_FindCommandBase("T_LIST_First"), &first);
	EXPECT_EQ(ConVar_FindCommandBase("t_list_second"), &second);
	EXPECT_EQ(ConVar_FindCommandBase("t_list_unlinked"), nullptr);
	EXPECT_EQ(ConVar_FindCommandBase("t_list_firs"), nullptr);
	EXPECT_EQ(ConVar_FindCommandBase(nullptr), nullptr);

	// An entry created and deleted after load leaves no dangling link.
	ConVar *transient = new ConVar("t_list_transient", "0", TEST_FLAG);
	EXPECT_EQ(ConVar_FindCommandBase("t_list_transient"), transient);
	delete transient;
	EXPECT_EQ(ConVar_FindCommandBase("t_list_transient"), nullptr);
	EXPECT_EQ(ConCommandBase::GetRegistrationListHead(), &second);
}

TEST(ConVarList, RemoveFlaggedUnlinksThemAndReversesTheRest)
{
	ConVar a("t_rm_a", "1", TEST_FLAG);
	ConVar b("t_rm_b", "1", TEST_FLAG | FCVAR_ARCHIVE);
	ConVar c("t_rm_c", "1", TEST_FLAG);
	std::vector<ConCommandBase *> before = ListEntries();
	ASSERT_EQ(before[0], &c);

	ConCommandBase::RemoveFlaggedFromList(FCVAR_ARCHIVE | FCVAR_CHEAT);
	EXPECT_FALSE(IsListed(&b));
	EXPECT_EQ(b.GetNext(), nullptr);
	std::vector<ConCommandBase *> after = ListEntries();
	std::vector<ConCommandBase *> expected;
	for (auto it = before.rbegin(); it != before.rend(); ++it)
	{
		if (!(*it)->HasFlags(FCVAR_ARCHIVE | FCVAR_CHEAT))
			expected.push_back(*it);
	}
	EXPECT_EQ(after, expected);

	// No entry has no bits: the whole list is reversed back.
	ConCommandBase::RemoveFlaggedFromList(0);
	EXPECT_EQ(ConCommandBase::GetRegistrationListHead(), &c);
	EXPECT_EQ(c.GetNext(), &a);
}

TEST(ConVarList, ResetToDefault)
{
	ConVar changed("t_reset_changed", "Abc", TEST_FLAG, "", RecordChange);
	ConVar sameText("t_reset_case", "abc", TEST_FLAG, "", RecordChange);
	ConVar other("t_reset_other", "5", FCVAR_NONE);
	changed.SetStringValue("x");
	sameText.SetStringValue("ABC");
	other.SetStringValue("6");

	g_Events.clear();
	ConVar_ResetFlaggedToDefault(TEST_FLAG);
	EXPECT_STREQ(changed.GetString(), "Abc");
	EXPECT_STREQ(sameText.GetString(), "ABC"); // equal ignoring case: untouched
	EXPECT_STREQ(other.GetString(), "6");      // not flagged
	EXPECT_EQ(g_Events, std::vector<std::string>{"change t_reset_changed old=x now=Abc"});

	ConVar_ResetAllToDefault();
	EXPECT_STREQ(sameText.GetString(), "abc");
	EXPECT_STREQ(other.GetString(), "5");
}

namespace
{
// Like the libraries' accessors, takes the entry out of the list; records
// what it was offered and refuses every second entry.
class CRecordingAccessor : public IConCommandBaseAccessor
{
public:
	bool RegisterCommandBase(ConCommandBase *entry) override
	{
		offered.push_back(entry);
		entry->SetNext(nullptr);
		return offered.size() % 2 == 0;
	}
	std::vector<ConCommandBase *> offered;
};

int Occurrences(const std::vector<ConCommandBase *> &list, const ConCommandBase *entry)
{
	int n = 0;
	for (const ConCommandBase *e : list)
		n += e == entry;
	return n;
}
} // namespace

TEST(ConVarList, RegisterAllHandsEveryListedEntryOverOnce)
{
	ConVar var("t_reg_var", "1", TEST_FLAG);
	ConCommand cmd("t_reg_cmd", nullptr, nullptr, TEST_FLAG);
	ConVar unlinked("t_reg_unlinked", "1", TEST_FLAG | FCVAR_UNLINKED);
	EXPECT_FALSE(var.IsRegisteredWithEngine());

	// This registers the static entries of the program too (they stay
	// marked); their links are restored below.
	std::vector<ConCommandBase *> listed = ListEntries();
	CRecordingAccessor accessor;
	ConVar_RegisterAll(&accessor);

	for (ConCommandBase *entry : listed)
	{
		EXPECT_TRUE(entry->IsRegisteredWithEngine()) << entry->GetCommandName();
		EXPECT_EQ(entry->GetNext(), nullptr);
	}
	EXPECT_EQ(Occurrences(accessor.offered, &var), 1);
	EXPECT_EQ(Occurrences(accessor.offered, &cmd), 1);
	EXPECT_EQ(Occurrences(accessor.offered, &unlinked), 0);
	EXPECT_FALSE(unlinked.IsRegisteredWithEngine());

	// Already registered entries are not offered again.
	size_t offeredBefore = accessor.offered.size();
	ConVar_RegisterAll(&accessor);
	EXPECT_EQ(accessor.offered.size(), offeredBefore);

	// Entries constructed after start-up register at once, linked or not.
	ConVar late("t_reg_late", "1", TEST_FLAG);
	ConCommand lateUnlinked("t_reg_late_unlinked", nullptr, nullptr, TEST_FLAG | FCVAR_UNLINKED);
	EXPECT_TRUE(late.IsRegisteredWithEngine());
	EXPECT_TRUE(lateUnlinked.IsRegisteredWithEngine());
	EXPECT_EQ(accessor.offered.size(), offeredBefore + 2);
	EXPECT_EQ(accessor.offered[offeredBefore], &late);

	ConVar_RegisterAll(nullptr);
	ConVar after("t_reg_after", "1", TEST_FLAG);
	EXPECT_FALSE(after.IsRegisteredWithEngine());

	for (size_t i = 0; i + 1 < listed.size(); ++i)
		listed[i]->SetNext(listed[i + 1]);
	late.SetNext(listed.empty() ? nullptr : listed[0]);
}
