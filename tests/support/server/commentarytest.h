// The fixture of the developer commentary tests: a level "test_mapents"
// whose commentary file a test writes with SetFile, one player (the single-
// player host, looking at what AimAt names), a fresh game-system registry,
// and a tick clock over every entity. Commentary is switched off again and
// the recorded variables put back after each test.
//
//   class NodeTest : public CommentaryTest {};
//   TEST_F(NodeTest, Plays) { SetFile("Commentary { n1 { classname point_commentary_node } }");
//       SetCommentary(1); AimAt(FirstNode()); PressUse(); EXPECT_TRUE(FirstNode()->IsActive()); }
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "levelclock.h"
#include "logictest.h"
#include "memoryfilesystem.h"
#include "testcvar.h"
#include "engine/icvar.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/player/usercmd.h"
#include "server/core/level/entitylist.h"
#include "server/mapents/commentarysystem.h"
#include "server/mapents/pointcommentarynode.h"
#include "server/player/baseplayer.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

class CommentaryTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		m_pSavedFileSystem = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		m_Engine.Globals().m_pszMapName = "test_mapents";
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player", "player");
		// The engine's lookups find the variables the tests change.
		if (ConVar *gravity = Var("sv_gravity"))
			m_Cvar.Add(gravity);
	}
	void TearDown() override
	{
		if (ConVar *mode = Var("commentary"))
			mode->SetIntValue(0);
		CommentarySystem().TearDownCommentary();
		SetCommentaryMode(false);
		m_Context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		g_pFullFileSystem = m_pSavedFileSystem;
		m_Engine.Globals().m_pszMapName = "";
		LogicTest::TearDown();
	}

	// The library's own variable or command of the name, registered with the
	// engine or not.
	static ConCommandBase *Registered(const char *name)
	{
		for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
		{
			if (strcmp(entry->GetCommandName(), name) == 0)
				return entry;
		}
		return nullptr;
	}
	static ConVar *Var(const char *name) { return static_cast<ConVar *>(Registered(name)); }
	static ConCommand *ConsoleCommand(const char *name) { return static_cast<ConCommand *>(Registered(name)); }
	void SetFile(const char *text) { m_Files.AddFile("maps/test_mapents_commentary.txt", text); }
	void SetCommentary(int value) { Var("commentary")->SetIntValue(value); }
	void Tick(int ticks) { RunLevelTicks(m_Engine, ticks); }
	// The parameters the probe's "TakeString" received (outputs name their
	// event there: "probe,TakeString,Started1,0,-1"), in order; emptied.
	Lines Fired()
	{
		Lines fired = Received();
		m_pProbe->m_Received.clear();
		return fired;
	}

	// The nodes of the level, in entity-list order.
	std::vector<CPointCommentaryNode *> Nodes()
	{
		std::vector<CPointCommentaryNode *> nodes;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (auto *node = dynamic_cast<CPointCommentaryNode *>(entity); node && !node->IsMarkedForDeletion())
				nodes.push_back(node);
		}
		return nodes;
	}
	CPointCommentaryNode *Named(const char *name)
	{
		return dynamic_cast<CPointCommentaryNode *>(gEntList.FindEntityNamed(nullptr, name));
	}

	// The crosshair trace hits this entity (none: nothing).
	void AimAt(CBaseEntity *entity) { m_Engine.SetTraceResult(entity ? 0.5f : 1.0f, entity); }
	// One user command of the player through the commentary hook; answers
	// the buttons it kept.
	int Command(int buttons, CUserCmd *out = nullptr)
	{
		CUserCmd command;
		command.buttons = buttons;
		command.forwardmove = 100.0f;
		GameSystems_BeforePlayerCommand(m_pPlayer, &command);
		CommentarySystem().BeforePlayerCommand();
		if (out)
			*out = command;
		return command.buttons;
	}
	// Use pressed for one command, then released.
	void PressUse()
	{
		Command(IN_USE);
		Command(0);
	}

	CTestCvar m_Cvar;
	CCvarScope m_CvarScope{&m_Cvar};
	CGameSystemRegistryTestScope m_Registry;
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFileSystem = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
};
