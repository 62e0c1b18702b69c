// A fixture for the input tests: an engine client and globals of its own (the
// running command's words, the view angles, the commands sent to the server), the
// input object started, every button up and the input variables at their
// defaults; all put back at tear-down.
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
#include "engine/iengineclient.h"
#include "tier1/convar.h"

class CFakeEngineClient final : public IEngineClient
{
public:
	bool GetPlayerInfo(int, EnginePlayerInfo *) override { return false; }
	int Cmd_Argc() override { return static_cast<int>(m_Args.size()); }
	const char *Cmd_Argv(int index) override
	{
		return index >= 0 && index < static_cast<int>(m_Args.size()) ? m_Args[static_cast<size_t>(index)].c_str() : "";
	}
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles = m_ViewAngles; }
	void SetViewAngles(const QAngle &angles) override { m_ViewAngles = angles; }
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return true; }
	int GetTickCount() override { return 0; }
	void ServerCmd(const char *text, bool reliable) override { m_ServerCommands.push_back(text); }

	std::vector<std::string> m_Args;
	QAngle m_ViewAngles{0.0f, 0.0f, 0.0f};
	std::vector<std::string> m_ServerCommands;
};

class InputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pPreviousEngine = engine;
		engine = &m_Engine;
		m_pPreviousGlobals = gpGlobals;
		gpGlobals = &m_Globals;
		ResetKeyButtons();
		input->InitInput();
	}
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
