/*
 * Exercises the process-wide ICvar registry: adding entries, finding them, sharing one name
 * between variables, removing them singly or by flag, and the global change callbacks. The fixture
 * tests add local entries through a CRegistrations guard and compare counts and indices with the
 * count SetUp took, so entries registered elsewhere do not matter. When a test body ends, the
 * guard unregisters what it added, the entries are destroyed, and TearDown checks that the count
 * is back. The callback test registers no variable; its callbacks log into g_Calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/icvar.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The registry is process-wide: each test takes out what it put in, before
// its entries are destroyed (the guard is declared after them).
class CRegistrations
{
public:
	~CRegistrations()
	{
		// An entry may already be gone, or be listed twice after a second Add, so this loop relies
		// on unregistering an absent entry doing nothing.
		for (ConCommandBase *entry : m_Added)
			GetCVarIF()->UnregisterConCommandBase(entry);
	}
	bool Add(ConCommandBase *entry)
	{
		bool ok = GetCVarIF()->RegisterConCommandBase(entry);
		// A refused entry is not recorded: it is either not in the registry or already listed by
		// the Add that succeeded.
		if (ok)
			m_Added.push_back(entry);
		return ok;
	}

private:
	std::vector<ConCommandBase *> m_Added;
};

class CvarRegistry : public ::testing::Test
{
protected:
	void SetUp() override { m_nBaseCount = cvar->GetCommandBaseCount(); }
	void TearDown() override { EXPECT_EQ(cvar->GetCommandBaseCount(), m_nBaseCount); }

	ICvar *cvar = GetCVarIF();
	int m_nBaseCount = 0;
};

std::vector<std::string> g_Calls;
void GlobalA(ConVar *var, const char *oldValue)
{
	// The variable already holds its new text here, so only oldValue can supply the left side of
	// "1->2".
	g_Calls.push_back(std::string("A ") + var->GetCommandName() + " " + oldValue + "->" + var->GetString());
}
void GlobalB(ConVar *var, const char *oldValue)
{
	g_Calls.push_back(std::string("B ") + var->GetCommandName());
}
} // namespace

TEST_F(CvarRegistry, RegistersOncePerNameAndFindsByKind)
{
	ConVar var("t_reg_Gravity", "800", FCVAR_UNLINKED);
	ConCommand cmd("t_reg_kill", nullptr, nullptr, FCVAR_UNLINKED);
	ConVar clash("T_REG_GRAVITY", "1", FCVAR_UNLINKED);
	ConVar nameless(nullptr, "1", FCVAR_UNLINKED);
	ConVar empty("", "1", FCVAR_UNLINKED);
	CRegistrations reg;

	// These two are destroyed before the guard runs, which is sound only because their
	// registration is refused and the guard keeps no pointer to them.
	ConCommand clashingCommand("T_REG_gravity", nullptr, nullptr, FCVAR_UNLINKED);
	ConVar clashingVar("t_reg_KILL", "1", FCVAR_UNLINKED);

	EXPECT_TRUE(reg.Add(&var));
	EXPECT_TRUE(reg.Add(&cmd));
	EXPECT_TRUE(reg.Add(&clash)); // a variable of a taken name joins the first (below)
	EXPECT_FALSE(reg.Add(&clash));
	EXPECT_FALSE(reg.Add(&var));
	EXPECT_FALSE(reg.Add(&clashingCommand)); // a command never shares a name
	EXPECT_FALSE(reg.Add(&clashingVar));
	EXPECT_FALSE(reg.Add(&nameless));
	EXPECT_FALSE(reg.Add(&empty));
	EXPECT_FALSE(reg.Add(nullptr));

	// Three entries were accepted, but clash shares the slot of var, so the count grows by two.
	EXPECT_EQ(cvar->GetCommandBaseCount(), m_nBaseCount + 2);
	EXPECT_EQ(cvar->GetCommandBase(m_nBaseCount), &var);
	EXPECT_EQ(cvar->GetCommandBase(m_nBaseCount + 1), &cmd);
	EXPECT_EQ(cvar->GetCommandBase(m_nBaseCount + 2), nullptr);
	EXPECT_EQ(cvar->GetCommandBase(-1), nullptr);

	EXPECT_EQ(cvar->FindCommandBase("T_Reg_gravity"), &var);
	EXPECT_EQ(cvar->FindVar("t_reg_gravity"), &var);
	EXPECT_EQ(cvar->FindCommand("t_reg_gravity"), nullptr);
	EXPECT_EQ(cvar->FindCommand("T_REG_KILL"), &cmd);
	EXPECT_EQ(cvar->FindVar("t_reg_kill"), nullptr);
	EXPECT_EQ(cvar->FindCommandBase("t_reg_missing"), nullptr);
	EXPECT_EQ(cvar->FindVar(nullptr), nullptr);
}

// Both game libraries register here: a variable of a name the other library's
// variable already has becomes that variable, and each library's unloading
// removes only its own.
TEST_F(CvarRegistry, ASecondVariableOfANameBecomesTheFirst)
{
	ConVar server("t_share_gravity", "800", FCVAR_UNLINKED | FCVAR_GAMEDLL);
	ConVar client("T_SHARE_GRAVITY", "600", FCVAR_UNLINKED | FCVAR_CLIENTDLL);
	ConVar other("t_share_Gravity", "1", FCVAR_UNLINKED | FCVAR_CLIENTDLL);
	CRegistrations reg;
	ASSERT_TRUE(reg.Add(&server));
	ASSERT_TRUE(reg.Add(&client));
	ASSERT_TRUE(reg.Add(&other));

	EXPECT_EQ(cvar->GetCommandBaseCount(), m_nBaseCount + 1);
	EXPECT_EQ(cvar->FindVar("t_share_gravity"), &server);
	EXPECT_EQ(client.GetParent(), &server);
	// While joined, client reads its parent's value, not its own 600, and a write through it lands
	// in the parent.
	EXPECT_STREQ(client.GetString(), "800");
	client.SetIntValue(400);
	EXPECT_EQ(server.GetInt(), 400);
	EXPECT_EQ(other.GetInt(), 400);

	// The client library unloads: its variables leave, the server's stays.
	cvar->UnregisterConCommandsWithFlags(FCVAR_CLIENTDLL);
	EXPECT_EQ(cvar->FindVar("t_share_gravity"), &server);
	EXPECT_EQ(cvar->GetCommandBaseCount(), m_nBaseCount + 1);

	// Registered again, then the server's goes first: the first remaining
	// variable takes the name and holds its own value again.
	ASSERT_TRUE(reg.Add(&client));
	// The order of adding matters: client comes before other, so client inherits the name when
	// server leaves.
	ASSERT_TRUE(reg.Add(&other));
	cvar->UnregisterConCommandsWithFlags(FCVAR_GAMEDLL);
	EXPECT_EQ(cvar->FindVar("t_share_gravity"), &client);
	EXPECT_EQ(client.GetParent(), &client);
	EXPECT_EQ(other.GetParent(), &client);
	// The 400 set earlier was stored in server, so client comes back with 600.
	EXPECT_STREQ(client.GetString(), "600");
	EXPECT_EQ(cvar->GetCommandBaseCount(), m_nBaseCount + 1);
	cvar->UnregisterConCommandBase(&other);
	cvar->UnregisterConCommandBase(&client);
	EXPECT_EQ(cvar->FindVar("t_share_gravity"), nullptr);
}

TEST_F(CvarRegistry, UnregisterFreesTheNameAndKeepsTheOrder)
{
	ConVar a("t_unreg_a", "1", FCVAR_UNLINKED | FCVAR_CLIENTDLL);
	ConVar b("t_unreg_b", "1", FCVAR_UNLINKED | FCVAR_GAMEDLL);
	ConCommand c("t_unreg_c", nullptr, nullptr, FCVAR_UNLINKED | FCVAR_GAMEDLL | FCVAR_CHEAT);
	ConVar d("t_unreg_d", "1", FCVAR_UNLINKED | FCVAR_CLIENTDLL);
	ConVar again("T_UNREG_A", "2", FCVAR_UNLINKED);
	CRegistrations reg;
	// && evaluates left to right, so the entries register as a, b, c, d, the order the index
	// checks below depend on.
	ASSERT_TRUE(reg.Add(&a) && reg.Add(&b) && reg.Add(&c) && reg.Add(&d));

	// One shared flag is enough: c goes although it also carries FCVAR_CHEAT. With b and c gone, d
	// moves from offset 3 to 1.
	cvar->UnregisterConCommandsWithFlags(FCVAR_GAMEDLL);
	EXPECT_EQ(cvar->GetCommandBaseCount(), m_nBaseCount + 2);
	EXPECT_EQ(cvar->GetCommandBase(m_nBaseCount), &a);
	EXPECT_EQ(cvar->GetCommandBase(m_nBaseCount + 1), &d);
	EXPECT_EQ(cvar->FindCommandBase("t_unreg_b"), nullptr);
	EXPECT_EQ(cvar->FindCommandBase("t_unreg_c"), nullptr);

	cvar->UnregisterConCommandBase(&a);
	cvar->UnregisterConCommandBase(&a); // not registered: nothing happens
	EXPECT_EQ(cvar->FindVar("t_unreg_a"), nullptr);
	EXPECT_EQ(cvar->GetCommandBase(m_nBaseCount), &d);

	// A freed name can be registered again.
	EXPECT_TRUE(reg.Add(&again));
	EXPECT_EQ(cvar->FindVar("t_unreg_a"), &again);
}

TEST(CvarGlobalCallbacks, CalledInInstallOrderWithTheOldText)
{
	ICvar *cvar = GetCVarIF();
	ConVar var("t_glob_var", "1", FCVAR_UNLINKED);
	g_Calls.clear();

	cvar->InstallGlobalChangeCallback(GlobalA);
	cvar->InstallGlobalChangeCallback(GlobalB);
	cvar->InstallGlobalChangeCallback(GlobalA); // once only
	cvar->InstallGlobalChangeCallback(nullptr);
	var.SetStringValue("2");
	cvar->RemoveGlobalChangeCallback(GlobalA);
	// An integer write also reaches the callbacks, and with GlobalA removed only GlobalB logs it.
	var.SetIntValue(3);
	cvar->RemoveGlobalChangeCallback(GlobalB);
	// No callback is left, so this write must add nothing to the log.
	var.SetStringValue("4");

	const std::vector<std::string> expected = {"A t_glob_var 1->2", "B t_glob_var", "B t_glob_var"};
	EXPECT_EQ(g_Calls, expected);
}
