// Global states through env_global and "global_set", the multisource master
// with its members, and the autosave entity's engine commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logictest.h"
#include "server/core/gameinterface.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/envglobal.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
class GlobalTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// Only the states a test makes (an earlier test may have left some).
		GlobalState_Reset();
		m_Engine.Globals().m_pszMapName = "zk_logic";
		// No dangerous save pending from an earlier level.
		g_ServerGameDLL.m_fAutoSaveDangerousTime = 0.0f;
	}

	// The state of the name, or -1 when it does not exist.
	static int State(const char *name)
	{
		const int index = GlobalState_IndexOf(name);
		return index < 0 ? -1 : GlobalState_StateAt(index);
	}
};
} // namespace

TEST_F(GlobalTest, GlobalSetTakesAnyIntegerAndPrintsItsUsageWithoutBothWords)
{
	EXPECT_EQ(RunCommand({"global_set"}),
		"Usage: global_set <globalname> <state>: Sets the state of the given env_global (0 = OFF, 1 = ON, 2 = DEAD).\n");
	// A name without a state is not enough either; it gets the same usage text.
	EXPECT_EQ(RunCommand({"global_set", "door_locked"}), RunCommand({"global_set"}));
	RunCommand({"global_set", "door_locked", "1"});
	EXPECT_EQ(State("door_locked"), GLOBAL_ON);
	// A new state is filed under the current map, the name set in SetUp.
	EXPECT_STREQ(GlobalState_MapAt(GlobalState_IndexOf("door_locked")), "zk_logic");
	// Map logic only tells "on" from the rest: another number is kept as it
	// is, and the listing shows it.
	RunCommand({"global_set", "door_locked", "7"});
	EXPECT_EQ(RunCommand({"dump_globals"}), "-- Globals --\ndoor_locked: zk_logic (7)\n");
}

TEST_F(GlobalTest, EnvGlobalSetsTogglesAndKillsItsState)
{
	CEnvGlobal *global =
		MakeLogic<CEnvGlobal>("env_global", SF_GLOBAL_SET, {{"globalstate", "lights"}, {"initialstate", "1"}});
	// With the spawn flag set, spawning alone writes the initial state; no input has been sent
	// yet.
	EXPECT_EQ(State("lights"), GLOBAL_ON);
	Input(global, "Toggle");
	EXPECT_EQ(State("lights"), GLOBAL_OFF);
	// The state goes from off to dead, Toggle leaves it dead, and TurnOn sets it on regardless.
	Input(global, "Remove");
	Input(global, "Toggle");
	Input(global, "TurnOn");
	EXPECT_EQ(State("lights"), GLOBAL_ON) << "a dead state stays dead only against Toggle";

	// A missing state toggles to on for the current map; an existing state
	// keeps its value against the initial state.
	CEnvGlobal *fresh = MakeLogic<CEnvGlobal>("env_global", 0, {{"globalstate", "fresh"}});
	Input(fresh, "Toggle");
	EXPECT_EQ(State("fresh"), GLOBAL_ON);
	// Off is the opposite of the initial state the next entity brings, so an overwrite would show.
	GlobalState_SetState(GlobalState_IndexOf("fresh"), GLOBAL_OFF);
	MakeLogic<CEnvGlobal>("env_global", SF_GLOBAL_SET, {{"globalstate", "fresh"}, {"initialstate", "1"}});
	EXPECT_EQ(State("fresh"), GLOBAL_OFF);

	// Without a state name there is nothing to control, and the entity removes itself while
	// spawning.
	CEnvGlobal *unnamed = MakeLogic<CEnvGlobal>("env_global", SF_GLOBAL_SET, {});
	EXPECT_TRUE(unnamed->IsMarkedForDeletion());
}

TEST_F(GlobalTest, MultisourceTriggersWhenEveryMemberHasUsedIt)
{
	CMultiSource *gate = MakeLogic<CMultiSource>("multisource", 0,
		{{"style", "3"}, {"value1", "x"}, {"OnTrigger", "probe,TakeString,open,0,-1"}}, "gate");
	CIoTestEntity *first = Make<CIoTestEntity>("func_button", "b1");
	CIoTestEntity *second = Make<CIoTestEntity>("func_button", "b2");
	// A member is found by its target naming the multisource, so the targets must be set before
	// the list is built.
	first->m_target = second->m_target = MakePooledString("gate");
	EXPECT_FALSE(gate->IsTriggeredBy(nullptr)) << "not before its members are listed";
	EXPECT_NE(gate->GetCapabilityFlags() & FCAP_MASTER, 0);
	EXPECT_EQ(gate->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);

	// The list is built a short time after spawning, and 0.105 seconds is enough to get past that
	// moment; until then the gate answers no.
	RunFor(0.105f);
	EXPECT_EQ(gate->m_iTotal, 2);
	// The kind of use does not matter, each one flips the caller's mark: the first button is
	// marked (one of two), the second is marked even by USE_OFF (both, so it triggers), and the
	// first is unmarked by USE_ON.
	gate->ReceiveUse(m_pProbe, first, USE_TOGGLE, 0.0f);
	EXPECT_FALSE(gate->IsTriggeredBy(nullptr));
	gate->ReceiveUse(m_pProbe, second, USE_OFF, 0.0f);
	EXPECT_TRUE(gate->IsTriggeredBy(nullptr));
	gate->ReceiveUse(m_pProbe, first, USE_ON, 0.0f);
	EXPECT_FALSE(gate->IsTriggeredBy(nullptr)) << "a second use unmarks the member";
	{
		// None of these callers is a member: the probe, the gate itself and no caller at all. Each
		// gets only a warning, and the name stays blank for the missing one.
		CSpewCapture spew;
		gate->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
		gate->ReceiveUse(m_pProbe, gate, USE_TOGGLE, 0.0f);
		gate->ReceiveUse(m_pProbe, nullptr, USE_TOGGLE, 0.0f);
		EXPECT_EQ(Reported(spew), "MultiSrc: Used by non member info_target.\n"
							   "MultiSrc: Used by non member <logical entity>.\n"
							   "MultiSrc: Used by non member .\n");
	}
	// The output travels through the event queue even with delay 0, so time has to pass before the
	// probe hears it. It fired once, when the last mark was set; losing a mark sends nothing.
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"open"}));
}

TEST_F(GlobalTest, MultisourceNeedsItsGlobalStateOnAndWithoutMembersAllows)
{
	CMultiSource *gated = MakeLogic<CMultiSource>("multisource", 0, {{"globalstate", "power"}}, "gated");
	CMultiSource *empty = MakeLogic<CMultiSource>("multisource", 0, {}, "empty");
	RunFor(0.105f);
	EXPECT_FALSE(gated->IsTriggeredBy(nullptr)) << "a missing state counts as off";
	// The state is added after the multisource was spawned and listed, yet it counts: it is looked
	// up at the moment of asking.
	GlobalState_Add("power", "zk_logic", GLOBAL_ON);
	EXPECT_TRUE(gated->IsTriggeredBy(nullptr));
	EXPECT_TRUE(empty->IsTriggeredBy(nullptr));
	EXPECT_TRUE(UTIL_IsMasterTriggered("empty", m_pProbe));
}

TEST_F(GlobalTest, AutosaveAsksTheEngineAndKeepsASurvivedDangerousSave)
{
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	CLogicAutosave *saver = MakeLogic<CLogicAutosave>("logic_autosave", 0, {{"NewLevelUnit", "1"}});
	Input(saver, "Save");
	// The save directory is cleared because the entity starts a new level unit; the flag is taken
	// off below for the remaining saves.
	EXPECT_EQ(m_Engine.ClearSaveDirCalls(), 1);

	saver->m_bForceNewLevelUnit = false;
	Input(saver, "SaveDangerous", FloatValue(5.0f));
	RunFor(2.0f);
	// The first dangerous save was given 5 seconds and only 2 have passed, with the player alive.
	// It is therefore declared safe before the next one is asked for, which makes the last two
	// commands in the list.
	Input(saver, "SaveDangerous", FloatValue(5.0f));
	EXPECT_EQ(m_Engine.ServerCommands(), (std::vector<std::string>{"autosave\n", "autosavedangerous\n",
											 "autosavedangerousissafe\n", "autosavedangerous\n"}));

	// A player who died meanwhile does not keep the earlier save.
	player->m_flDeathTime = m_Engine.Globals().m_flCurTime - 1.0f;
	Input(saver, "SaveDangerous", FloatValue(5.0f));
	EXPECT_EQ(m_Engine.ServerCommands().back(), "autosavedangerous\n");
	// Five in all means that exactly one command was added, so no "issafe" slipped in before it.
	EXPECT_EQ(m_Engine.ServerCommands().size(), 5u);
	// The last request leaves a pending time behind in the global game object, where a later test
	// could run into it.
	g_ServerGameDLL.m_fAutoSaveDangerousTime = 0.0f;
}
