// The fixture of the talking-ally tests: the actor test level with the
// game-wide response rules loaded from the text given, the player of the one
// slot standing near (and seen through the potentially visible set), the
// talk tokens free, the ally speech manager of the level and allies made in
// place with the ally's schedules registered.
//
//   class MyTest : public AllyTest {};
//   TEST_F(MyTest, X) { CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0)); ally->SpeakIfAllowed("TLK_HELLO"); }
#pragma once

#include "memoryfilesystem.h"
#include "server/ai_behaviors/ai_allyspeechmanager.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/scenes/scenemanager.h"
#include "tests/server/ai/actortest.h"
#include "tier1/appsystems.h"

class AllyTest : public ActorTest
{
protected:
	void SetUp() override
	{
		ActorTest::SetUp();
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Files.AddFile("scripts/talker/response_rules.txt", Rules());
		g_pResponseSystem->InitSystem();
		m_Engine.AddSentence("TALK_HELLO");
		m_Engine.AddSentence("TALK_IDLE");
		m_Engine.SetBoxesVisible(true);
		g_AllyTalkSemaphore.Release();
		g_OtherTalkSemaphore.Release();
		m_pPlayer = MakePlayer(Vector(100, 0, 0));
		ReserveEdictPastClients();
		m_pManager = GetAllySpeechManager();
		ASSERT_NE(m_pManager, nullptr);
		m_Context.Track(m_pManager);
		// The scene manager the permission checks ask, made now so that it
		// goes with the level.
		ReserveEdictPastClients();
		m_Context.Track(SceneManagerEntity());
	}
	void TearDown() override
	{
		g_pResponseSystem->ShutdownSystem();
		g_pFullFileSystem = m_pSavedFiles;
		ActorTest::TearDown();
	}

	// Every concept the tests speak, each answered with a sentence.
	virtual const char *Rules()
	{
		return "criterion IsHello concept TLK_HELLO required\n"
			   "criterion IsIdle concept TLK_IDLE required\n"
			   "criterion IsStare concept TLK_STARE required\n"
			   "criterion IsUse concept TLK_USE required\n"
			   "criterion IsCombat concept TLK_STARTCOMBAT required\n"
			   "response Hello {\n sentence \"!TALK_HELLO\"\n}\n"
			   "response Idle {\n sentence \"!TALK_IDLE\"\n}\n"
			   "rule Hello\n{\n criteria IsHello\n response Hello\n}\n"
			   "rule Idle\n{\n criteria IsIdle\n response Idle\n}\n"
			   "rule Stare\n{\n criteria IsStare\n response Idle\n}\n"
			   "rule Use\n{\n criteria IsUse\n response Hello\n}\n"
			   "rule Combat\n{\n criteria IsCombat\n response Hello\n}\n";
	}

	CAI_PlayerAlly *MakeAlly(const Vector &origin, const char *name = "ally1", const char *classname = "npc_test_ally")
	{
		CAI_PlayerAlly *ally = MakeActor<CAI_PlayerAlly>(origin, 0.0f, name, classname);
		EXPECT_TRUE(ally->AreClassSchedulesLoaded());
		return ally;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
	CAI_AllySpeechManager *m_pManager = nullptr;
};
