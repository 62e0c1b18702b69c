// A fixture for the input tests: an engine client and globals of its own (the
// running command's words, the view angles, the commands sent to the server), the
// input object started, every button up and the input variables at their
// defaults, no panel system connected; all put back at tear-down.
//
//   class MyTest : public InputTest {};
//   TEST_F(MyTest, X) { Command("+forward 65"); EXPECT_EQ(input->ComputeButtonBits(1), 0x8); }
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "fakeengineclient.h"
#include "panels/controls.h"
#include "tier1/convar.h"

class InputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pPreviousEngine = engine;
		engine = &m_Engine;
		m_pPreviousGlobals = gpGlobals;
		gpGlobals = &m_Globals;
		// No panel system: one a previous test connected is gone (the mouse
		// asks it for the cursor). A test that wants one connects its own.
		InterfaceFactory none[] = {&NoService};
		vgui::ConnectControlsLibrary("CLIENT", none, 1);
		ResetKeyButtons();
		input->InitInput();
	}
	static void *NoService(const char *, int32 *) { return nullptr; }
	void TearDown() override
	{
		input->ShutdownInput();
		ResetKeyButtons();
		for (const char *name : m_ChangedVars)
			Var(name)->Revert();
		engine = m_pPreviousEngine;
		gpGlobals = m_pPreviousGlobals;
	}

	// Runs a console command of the client library ("+forward 65").
	void Command(const std::string &line)
	{
		std::istringstream words(line);
		m_Engine.m_Args.clear();
		for (std::string word; words >> word;)
			m_Engine.m_Args.push_back(word);
		ConCommandBase *base = ConVar_FindCommandBase(m_Engine.m_Args[0].c_str());
		ASSERT_NE(base, nullptr) << line;
		ASSERT_TRUE(base->IsExecutable()) << line;
		static_cast<ConCommand *>(base)->Run();
		m_Engine.m_Args.clear();
	}

	// Sets a variable for this test only.
	void Set(const char *name, const char *value)
	{
		Var(name)->SetStringValue(value);
		m_ChangedVars.push_back(name);
	}
	static ConVar *Var(const char *name) { return static_cast<ConVar *>(ConVar_FindCommandBase(name)); }

	CFakeEngineClient m_Engine;
	IEngineClient *m_pPreviousEngine = nullptr;
	CEngineGlobals m_Globals{};
	CEngineGlobals *m_pPreviousGlobals = nullptr;
	std::vector<const char *> m_ChangedVars;
};
