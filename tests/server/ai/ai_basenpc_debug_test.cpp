/*
 * Checks what the NPC code shows a developer: its console entries, debug prints, overlay text, the
 * state report and the commands that mark, freeze, heal or step NPCs. A test sets an NPC's fields,
 * calls a debug method or runs a console command, and compares the captured text, the recorded
 * overlay or the changed fields. The overlay, the client issuing commands and the profiler are
 * globals, so tests that replace or change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>
#include <utility>

#include "npctest.h"
#include "recordingoverlay.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"
#include "tier0/vprof.h"

namespace
{
// The console entries of the NPC code: kind, default, flags and help as the
// console shows them (help texts null here are checked elsewhere or none).
struct Entry
{
	const char *name;
	const char *defaultValue;  // null: a command
	// Compared without FCVAR_GAMEDLL, so that bit must not be listed here.
	int flags;
	// Null skips the check, while an empty string demands that the entry has no help or an empty
	// one.
	const char *help;
};

const Entry kEntries[] = {
	{"ai_debug_efficiency", "0", 0, ""},
	{"ai_show_think_tolerance", "0", 0, ""},
	{"ai_debug_squads", "0", 0, ""},
	{"ai_debug_loners", "0", 0, ""},
	{"ai_think_limit_label", "0", 0x80, ""},
	{"ai_report_task_timings_on_limit", "0", 0x80, ""},
	{"ai_use_think_optimizations", "1", 0, ""},
	{"ai_rebalance_thinks", "1", 0, ""},
	{"ai_debug_think_ticks", "0", 0, ""},
	{"ai_use_frame_think_limits", "1", 0, ""},
	{"ai_use_efficiency", "1", 0, ""},
	{"ai_default_efficient", "0", 0, ""},
	{"ai_efficiency_override", "0", 0, ""},
	{"ai_frametime_limit", "50", 0, "frametime limit for min efficiency AIE_NORMAL (in sec's)."},
	{"ai_debug_enemies", "0", 0, ""},
	{"ai_reaction_delay_idle", "0.3", 0, ""},
	{"ai_reaction_delay_alert", "0.1", 0, ""},
	{"ai_debug_nav", "0", 0, ""},
	{"ai_disable", nullptr, 0x4000, nullptr},
	{"ai_step", nullptr, 0x4000, nullptr},
	{"ai_resume", nullptr, 0x4000, "If NPC is stepping through tasks (see ai_step ) will resume normal processing."},
	{"npc_select", nullptr, 0x4000, nullptr},
	{"npc_nearest", nullptr, 0x4000, nullptr},
	{"npc_route", nullptr, 0x4000, nullptr},
	{"npc_bipass", nullptr, 0x4000, nullptr},
	{"npc_destroy", nullptr, 0x4000, nullptr},
	{"npc_enemies", nullptr, 0x4000, nullptr},
	{"npc_conditions", nullptr, 0x4000, nullptr},
	{"npc_combat", nullptr, 0x4000, nullptr},
	{"npc_squads", nullptr, 0x4000, "Obsolete.  Replaced by npc_combat"},
	{"npc_tasks", nullptr, 0x4000, nullptr},
	{"npc_focus", nullptr, 0x4000, nullptr},
	{"npc_viewcone", nullptr, 0x4000, nullptr},
	{"npc_kill", nullptr, 0x4000, nullptr},
	{"npc_steering", nullptr, 0x4000, nullptr},
	{"npc_task_text", nullptr, 0x4000, nullptr},
	{"npc_relationships", nullptr, 0x4000, nullptr},
};

TEST(NpcConsoleEntries, EachIsRegisteredOnceAsItsPartGivesIt)
{
	for (const Entry &entry : kEntries)
	{
		int linked = 0;
		ConCommandBase *found = nullptr;
		// Walks the whole list instead of stopping at the first match, because a second entry of
		// the same name must be counted too.
		for (ConCommandBase *base = ConCommandBase::GetRegistrationListHead(); base; base = base->GetNext())
		{
			if (strcmp(base->GetCommandName(), entry.name) == 0)
			{
				++linked;
				found = base;
			}
		}
		// An assertion, since everything below dereferences the entry found.
		ASSERT_EQ(linked, 1) << entry.name;
		EXPECT_EQ(found->GetOwnFlags() & ~FCVAR_GAMEDLL, entry.flags) << entry.name;
		// Variables and commands share one list; the cast tells them apart and gives null for a
		// command.
		ConVar *variable = dynamic_cast<ConVar *>(found);
		EXPECT_EQ(variable != nullptr, entry.defaultValue != nullptr) << entry.name;
		if (variable)
		{
			EXPECT_STREQ(variable->GetDefault(), entry.defaultValue) << entry.name;
		}
		if (entry.help)
		{
			const char *help = found->GetHelpText();
			// Missing help is treated as empty, so either satisfies an expected "".
			EXPECT_STREQ(help ? help : "", entry.help) << entry.name;
		}
	}
}

class NpcDebugTest : public NpcTest
{
};

TEST_F(NpcDebugTest, DebugLinesAreForSelectedNpcsAndCutAt255)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	CSpewCapture spew;
	CAI_BaseNPC::PrintDebugLine(npc, "hidden\n");
	EXPECT_EQ(spew.Text(), "");
	// A non-zero condition prints the line even though the NPC is not selected.
	CAI_BaseNPC::PrintDebugLineIf(npc, 1, "forced");
	const std::string index = std::to_string(npc->EntityIndex());
	EXPECT_EQ(spew.Text(), "forced (npc_test: " + index + "/guard) [100]");
	spew.Clear();
	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	npc->m_iName = nullptr;
	// 300 letters and a newline make 301 characters. The first 255 are kept, so the newline is
	// lost and the suffix follows on the same line.
	CAI_BaseNPC::PrintDebugLine(npc, "%s\n", std::string(300, 'x').c_str());
	EXPECT_EQ(spew.Text(), std::string(255, 'x') + " (npc_test: " + index + "/<unnamed>) [100]");
}

TEST_F(NpcDebugTest, TheTextOverlayShowsStateMovementScheduleTasksAndConditions)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	npc->m_NPCState = NPC_STATE_IDLE;
	ASSERT_TRUE(npc->SetScheduleById(SCHED_IDLE_STAND));
	// Puts a recording overlay in place for a single draw and takes it out again, so each call
	// returns the lines of that draw alone.
	auto texts = [npc] {
		CRecordingOverlay overlay;
		IDebugOverlay *saved = debugoverlay;
		debugoverlay = &overlay;
		npc->DrawDebugText();
		debugoverlay = saved;
		std::vector<std::string> lines;
		for (const CRecordingOverlay::Text &text : overlay.m_Texts)
			lines.push_back(text.text);
		return lines;
	};
	// Compares whole lines, so the trailing commas, spaces and newlines in the expected texts
	// matter.
	auto has = [](const std::vector<std::string> &lines, const std::string &line) {
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	};
	EXPECT_TRUE(texts().empty()) << "nothing without an overlay bit";

	npc->m_debugOverlays |= OVERLAY_TEXT_BIT;
	std::vector<std::string> lines = texts();
	for (const char *line : {"Health: 8  (DACC:0.00)", "Stat: Idle, ", "Move: Ground, ", "Schd: SCHED_IDLE_STAND, ",
			 "Task: TASK_STOP_MOVING (#0), "})
		EXPECT_TRUE(has(lines, line)) << line;
	// The plain text bit is not enough to list conditions; they need their own bit, set below.
	EXPECT_FALSE(has(lines, "(no conditions)"));

	// The task list marks the current task; the conditions bit lists them.
	npc->m_debugOverlays |= OVERLAY_NPC_TASK_BIT | OVERLAY_NPC_CONDITIONS_BIT | OVERLAY_NPC_SQUAD_BIT;
	// Empties whatever conditions the NPC holds by now, as "(no conditions)" appears only for an
	// empty set.
	npc->m_Conditions.ClearAll();
	lines = texts();
	EXPECT_TRUE(has(lines, "Task:->TASK_STOP_MOVING<-")) << lines.size();
	EXPECT_TRUE(has(lines, "(no conditions)"));
	for (const char *line : {"Squad:  - \n", "Enemy:  - \n"})
		EXPECT_TRUE(has(lines, line)) << line;
	npc->SetConditionBit(COND_SEE_PLAYER);
	EXPECT_TRUE(has(texts(), "Cond: COND_SEE_PLAYER\n"));
}

// An NPC that is moving while the test says so.
class CReportedNpc : public CAI_BaseNPC
{
public:
	// Lets the test decide the answer, so the report's movement part can be checked without a
	// route to walk.
	bool IsMovingNow() override { return m_bMovingNow; }
	bool m_bMovingNow = false;
};

// "npc_report" prints the AI state of the NPCs it names: class, state,
// activities, schedule and task, the enemy (marked 64 units over it),
// movement, yaw speed, health and ground entity.
TEST_F(NpcDebugTest, TheAIStateReportTellsStateScheduleEnemyMovementAndGround)
{
	CReportedNpc *npc = MakeNpc<CReportedNpc>(Vector(0, 0, 0), 0.0f, "guard");
	npc->m_NPCState = NPC_STATE_IDLE;
	npc->m_Activity = ACT_IDLE;
	npc->m_IdealActivity = ACT_IDLE;
	MakePlayer(Vector(-100, 0, 0));
	// The local client issues the command (names are looked up for a player).
	struct Issuer
	{
		Issuer() { g_ServerGameClients.SetCommandSourceClient(0); }
		// Done in a destructor because a failing ASSERT returns from the test at once, and client
		// 0 would otherwise remain the issuer for later tests.
		~Issuer() { g_ServerGameClients.SetCommandSourceClient(-1); }
	} issuer;
	ASSERT_NE(ConVar_FindCommandBase("npc_report"), nullptr);
	auto report = [this] { return RunCommand({"npc_report", "guard"}); };

	// With neither a schedule nor an enemy, a fixed phrase takes the place of each part.
	EXPECT_EQ(report(), "npc_test: State: Idle, Activity: ACT_IDLE  -  Ideal Activity: ACT_IDLE\n"
						"No Schedule, No enemy Leader.\nYaw speed:0.0,Health:   8\nGroundent: NULL\n\n");

	ASSERT_TRUE(npc->SetScheduleById(SCHED_IDLE_STAND));
	npc->m_NPCState = NPC_STATE_COMBAT;
	npc->m_IdealActivity = ACT_WALK;
	npc->m_Activity = ACT_INVALID;  // no activity line
	CBaseEntity *enemy = Make("npc_enemy", "foe");
	enemy->SetAbsoluteOrigin(Vector(300, 40, 8));
	npc->m_hEnemy = enemy;
	npc->AssignGroundEntity(Make("func_floor"));
	npc->GetMotor()->m_YawSpeed = 45.0f;
	npc->StoreHealth(120);
	CRecordingOverlay overlay;
	// Only the report draws into the recording overlay, so the lines counted below are its own.
	IDebugOverlay *saved = std::exchange(debugoverlay, &overlay);
	const std::string text = report();
	debugoverlay = saved;
	// The report prints the task's number, not its name, so the expected value is read from the
	// schedule's first task.
	const std::string task = std::to_string(npc->GetCurSchedule()->GetTaskList()[0].iTask);
	EXPECT_EQ(text, "npc_test: State: Combat, Schedule SCHED_IDLE_STAND, Task " + task +
						" (#0), \nEnemy is npc_enemyLeader.\nYaw speed:45.0,Health: 120\nGroundent:func_floor\n\n");
	ASSERT_EQ(overlay.m_Lines.size(), 3u) << "a cross over the enemy";
	// Each line of the cross has its middle at the same point: x and y are the enemy's, and z is 8
	// + 64 = 72.
	for (const CRecordingOverlay::Line &line : overlay.m_Lines)
		EXPECT_EQ((line.from + line.to) * 0.5f, Vector(300, 40, 72));

	// Moving: how it waits or stands, after the enemy part.
	npc->m_hEnemy = nullptr;
	npc->m_bMovingNow = true;
	const struct
	{
		// A wait still running is reported before the stopped activity. The first two rows both
		// have ACT_IDLE, but 1.5 s left gives "Stopped for 1.50" and 0 s left gives "In stopped
		// anim."
		float waitFor;  // m_flMoveWaitFinished - now
		int ideal;
		const char *movement;
	} cases[] = {
		{1.5f, ACT_IDLE, " Moving : Stopped for 1.50. "},
		{0.0f, ACT_IDLE, " Moving : In stopped anim. "},  // ACT_IDLE: no route, so no arrival activity
		{-1.0f, ACT_WALK, " Moving "},
	};
	for (const auto &c : cases)
	{
		npc->m_flMoveWaitFinished = Now() + c.waitFor;
		npc->m_IdealActivity = c.ideal;
		const std::string moving = report();
		// The text on both sides is part of the search. The bare " Moving " of the last row would
		// otherwise match the longer forms as well.
		EXPECT_NE(moving.find(std::string("No enemy ") + c.movement + "Leader.\n"), std::string::npos)
			<< c.movement << "\n" << moving;
	}

	// Only the NPCs named: another name reports nothing.
	EXPECT_EQ(RunCommand({"npc_report", "nobody"}), "");
}

TEST_F(NpcDebugTest, TheAISwitchesToggleAndStep)
{
	EXPECT_EQ(RunCommand({"ai_disable"}), "AI Disabled.\n");
	EXPECT_TRUE(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI);
	// The same command switches back, so an even number of calls leaves the AI running.
	EXPECT_EQ(RunCommand({"ai_disable"}), "AI Enabled.\n");
	EXPECT_FALSE(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI);
	// Still true with the AI enabled again: it tells that the user has used the switch, not that
	// the AI is off now.
	EXPECT_TRUE(CAI_BaseNPC::m_bAIDisabledByUser);

	MakeNpc(Vector(0, 0, 0), 0.0f);  // a new NPC restarts the step count
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(RunCommand({"ai_step"}), "AI Stepping...\n");
	// Each ai_step raises the index by one.
	EXPECT_EQ(CAI_BaseNPC::m_nDebugPauseIndex, 3);
	EXPECT_TRUE(CAI_BaseNPC::m_nDebugBits & bits_debugStepAI);
	EXPECT_EQ(RunCommand({"ai_resume"}), "AI Resume...\n");
	EXPECT_FALSE(CAI_BaseNPC::m_nDebugBits & bits_debugStepAI);
}

TEST_F(NpcDebugTest, SelectionCommandsMarkFreezeAndSteerTheRightNpcs)
{
	CAI_BaseNPC *chosen = MakeNpc(Vector(0, 0, 0), 0.0f, "chosen");
	CAI_BaseNPC *other = MakeNpc(Vector(100, 0, 0), 0.0f, "other");
	// The chosen NPC starts with the steering bit and the other without it, so one command can
	// show both directions of the toggle.
	chosen->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT | OVERLAY_NPC_STEERING_REGULATIONS;

	RunCommand({"npc_destroy_unselected"});
	EXPECT_FALSE(chosen->m_debugOverlays & OVERLAY_NPC_ZAP_BIT);
	// The command only marks the NPC, which is why it can still be used below.
	EXPECT_TRUE(other->m_debugOverlays & OVERLAY_NPC_ZAP_BIT);
	// Takes the mark off by hand so that it plays no part in the remaining commands.
	other->m_debugOverlays &= ~OVERLAY_NPC_ZAP_BIT;

	RunCommand({"npc_steering_all"});
	EXPECT_FALSE(chosen->m_debugOverlays & OVERLAY_NPC_STEERING_REGULATIONS);
	EXPECT_TRUE(other->m_debugOverlays & OVERLAY_NPC_STEERING_REGULATIONS);

	RunCommand({"npc_freeze", "chosen"});  // any argument: nothing
	EXPECT_FALSE(chosen->HasConditionBit(COND_NPC_FREEZE));
	// Gravity and velocity get non-zero values first; otherwise the zeros expected below would
	// prove nothing about the freeze.
	chosen->m_flGravity = 1.0f;
	chosen->SetAbsoluteVelocity(Vector(50, 0, 0));
	RunCommand({"npc_freeze"});
	EXPECT_TRUE(chosen->HasConditionBit(COND_NPC_FREEZE));
	EXPECT_EQ(chosen->m_MoveType, MOVETYPE_NONE);
	EXPECT_EQ(chosen->m_flGravity, 0.0f);
	EXPECT_EQ(chosen->CurrentAbsVelocity(), Vector(0, 0, 0));
	EXPECT_FALSE(other->HasConditionBit(COND_NPC_FREEZE)) << "only the selected NPC freezes";
}

TEST_F(NpcDebugTest, HealActsOnTheNpcUnderTheIssuersAim)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(200, 0, 0), 0.0f, "target");
	// Only the maximum is raised. Health stays at 8, so reaching 40 can only come from the heal.
	npc->m_iMaxHealth = 40;
	MakePlayer(Vector(0, 0, 0));
	// The trace hits the NPC in both runs, so the issuing client is all that differs between them.
	m_Engine.SetTraceResult(0.1f, npc);
	RunCommand({"npc_heal"});  // the server console aims at nothing
	EXPECT_EQ(npc->m_iHealth, 8);
	g_ServerGameClients.SetCommandSourceClient(0);
	RunCommand({"npc_heal"});
	g_ServerGameClients.SetCommandSourceClient(-1);
	EXPECT_EQ(npc->m_iHealth, 40);
}
TEST_F(NpcDebugTest, TheNetworkReportLeavesOutScopesNotEnteredSinceTheResetAndItsOnlyFormOtherGroups)
{
	CVProfile &profile = g_VProfCurrentProfile;
	// The profiler is shared by the whole process, so its running state is remembered and restored
	// at the end.
	const bool wasEnabled = profile.IsEnabled();
	profile.Start();
	for (const char *name : {"report_route", "report_other"})
	{
		// "report_" takes up indexes 0 to 6, so name[7] is the first letter after it: 'r' puts
		// report_route in AINet and 'o' puts report_other in NPCs.
		profile.EnterScope(name, 1, name[7] == 'r' ? "AINet" : "NPCs");
		profile.ExitScope();
	}
	// Wipes the calls counted so far. report_route is entered once more below and must show 1
	// call, not 2, while report_other stays at none.
	profile.Reset();
	profile.EnterScope("report_route", 1, "AINet");
	profile.ExitScope();
	profile.EnterScope("report_think", 1, "NPCs");
	profile.ExitScope();

	const std::string all = RunCommand({"ainet_generate_report"});
	EXPECT_NE(all.find("report_route: 1 calls"), std::string::npos) << all;
	EXPECT_NE(all.find("report_think: 1 calls"), std::string::npos) << all;
	EXPECT_EQ(all.find("report_other"), std::string::npos) << "not entered since the reset\n" << all;
	const std::string only = RunCommand({"ainet_generate_report_only"});
	EXPECT_NE(only.find("report_route: 1 calls"), std::string::npos) << only;
	// report_think was entered after the reset too, so only its group, NPCs, can keep it out of
	// this form.
	EXPECT_EQ(only.find("report_think"), std::string::npos) << only;
	// Clears the counts made here, so a later report does not include them.
	profile.Reset();
	if (!wasEnabled)
		profile.Stop();
}
} // namespace
