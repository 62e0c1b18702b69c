#include <gtest/gtest.h>

#include <vector>

#include "client/core/convaraccessor.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "vstdlib/cvar.h"

namespace
{
// Points the library at vstdlib's registry for the test.
class ClientConVarAccessor : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pCVar;
		g_pCVar = GetCVarIF();
	}
	void TearDown() override
	{
		ConVar_RegisterAll(nullptr);
		g_pCVar = m_pSaved;
	}
	ICvar *m_pSaved = nullptr;
};

// Declared after a test's entries, so that it runs before they are
// destroyed: takes the client's entries out of the registry again and
// restores the registration list that the accessor took apart (other tests
// of this program may rely on their own static entries).
class CRegistryCleanup
{
public:
	CRegistryCleanup()
	{
		for (ConCommandBase *e = ConCommandBase::GetRegistrationListHead(); e; e = e->GetNext())
			m_Listed.push_back(e);
	}
	~CRegistryCleanup()
	{
		GetCVarIF()->UnregisterConCommandsWithFlags(FCVAR_CLIENTDLL);
		for (size_t i = 0; i + 1 < m_Listed.size(); ++i)
			m_Listed[i]->SetNext(m_Listed[i + 1]);
	}
	const std::vector<ConCommandBase *> &Listed() const { return m_Listed; }

private:
	std::vector<ConCommandBase *> m_Listed;
};
} // namespace

TEST_F(ClientConVarAccessor, MarksUnlinksAndRegistersWithTheEngine)
{
	ConVar older("t_cl_older", "1", FCVAR_ARCHIVE);
	ConCommand newer("t_cl_newer", nullptr, nullptr, FCVAR_NONE);
	ConVar clash("T_CL_NEWER", "1", FCVAR_UNLINKED);
	CRegistryCleanup cleanup;
	ASSERT_EQ(newer.GetNext(), &older);

	EXPECT_TRUE(g_ConVarAccessor.RegisterCommandBase(&newer));
	EXPECT_TRUE(newer.HasFlags(FCVAR_CLIENTDLL));
	EXPECT_EQ(newer.GetNext(), nullptr);
	EXPECT_EQ(g_pCVar->FindCommand("t_cl_newer"), &newer);

	// A refused entry (its name is taken) still answers true.
	EXPECT_TRUE(g_ConVarAccessor.RegisterCommandBase(&clash));
	EXPECT_TRUE(clash.HasFlags(FCVAR_CLIENTDLL | FCVAR_UNLINKED));
	EXPECT_EQ(g_pCVar->FindCommandBase("t_cl_newer"), &newer);

	// Without the engine's interface the entry is only marked.
	g_pCVar = nullptr;
	EXPECT_TRUE(g_ConVarAccessor.RegisterCommandBase(&older));
	EXPECT_TRUE(older.HasFlags(FCVAR_CLIENTDLL | FCVAR_ARCHIVE));
	EXPECT_EQ(GetCVarIF()->FindVar("t_cl_older"), nullptr);
}

TEST_F(ClientConVarAccessor, StartUpRegistersEveryListedEntry)
{
	ConVar speed("t_cl_speed", "320", FCVAR_ARCHIVE, "", true, 0.0f, true, 1000.0f);
	ConCommand dump("t_cl_dump", nullptr, nullptr, FCVAR_CHEAT);
	ConVar hidden("t_cl_hidden", "0", FCVAR_UNLINKED);

	CRegistryCleanup cleanup;
	// An entry is offered to an accessor once: those an earlier start-up of
	// this program took already keep their link.
	std::vector<ConCommandBase *> offered;
	for (ConCommandBase *entry : cleanup.Listed())
	{
		if (!entry->IsRegisteredWithEngine())
			offered.push_back(entry);
	}

	ConVar_RegisterAll(&g_ConVarAccessor);

	EXPECT_EQ(g_pCVar->FindVar("T_CL_SPEED"), &speed);
	EXPECT_EQ(g_pCVar->FindCommand("t_cl_dump"), &dump);
	EXPECT_EQ(g_pCVar->FindCommandBase("t_cl_hidden"), nullptr);
	EXPECT_TRUE(speed.IsRegisteredWithEngine());
	EXPECT_TRUE(speed.HasFlags(FCVAR_CLIENTDLL));
	EXPECT_FALSE(hidden.IsRegisteredWithEngine());
	EXPECT_FALSE(hidden.HasFlags(FCVAR_CLIENTDLL));
	for (ConCommandBase *entry : offered)
		EXPECT_EQ(entry->GetNext(), nullptr) << entry->GetCommandName();

	// Set through the engine, the value reaches the library's object.
	g_pCVar->FindVar("t_cl_speed")->SetStringValue("2000");
	EXPECT_EQ(speed.GetInt(), 1000);
	EXPECT_STREQ(speed.GetString(), "1000.000000");
}
