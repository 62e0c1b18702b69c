// The NPC debug line that the AI's traces print through, and the console
// commands that switch the AI off and on, step it task by task, toggle the
// per-NPC debug bits and print an NPC's AI state report. What the display
// bits draw comes with the NPC's debug overlays.
#include <cstdarg>
#include <cstring>

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entitycommands.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// The client index for whom the graph displays are drawn (0: the console).
int s_nDebugOverlayViewer = 0;

// Puts the caller's text before the NPC's class, entity index, name and the tick. A newline at the
// end of the text is taken off and printed after the tick instead, so "Blocked\n" on entity 12 at
// tick 340 comes out as "Blocked (npc_x: 12/<unnamed>) [340]" and then ends the line. Text without
// one leaves the line open for the next message.
void PrintDebugLineV(CAI_BaseNPC *npc, const char *format, va_list args)
{
	char text[256];
	V_FormatToBufferV(text, sizeof(text), format, args);
	// Text beyond 255 characters is cut, and with it a newline at its end, so the line then stays
	// open.
	text[sizeof(text) - 1] = '\0';
	const size_t length = strlen(text);
	const bool newline = length > 0 && text[length - 1] == '\n';
	if (newline)
		text[length - 1] = '\0';
	// Both a missing and an empty name print as "<unnamed>".
	const char *name = npc->m_iName && npc->m_iName[0] ? npc->m_iName : "<unnamed>";
	DevMsg(newline ? "%s (%s: %d/%s) [%d]\n" : "%s (%s: %d/%s) [%d]", text, npc->GetClassname(), npc->EntityIndex(),
		name, gpGlobals ? gpGlobals->m_nTickCount : 0);
}
} // namespace

// Prints for selected NPCs only. A null NPC is accepted and prints nothing.
void CAI_BaseNPC::PrintDebugLine(CAI_BaseNPC *npc, const char *format, ...)
{
	if (!npc || !npc->IsSelected())
		return;
	va_list args;
	va_start(args, format);
	PrintDebugLineV(npc, format, args);
	va_end(args);
}

void CAI_BaseNPC::PrintDebugLineIf(CAI_BaseNPC *npc, int flags, const char *format, ...)
{
	// Bit 1 of flags lets the line through for an NPC that isn't selected; the other bits have no
	// effect here.
	if (!npc || (!npc->IsSelected() && !(flags & 1)))
		return;
	// The argument list is started and ended here because PrintDebugLineV takes it ready-made,
	// which lets both printing methods share it.
	va_list args;
	va_start(args, format);
	PrintDebugLineV(npc, format, args);
	va_end(args);
}

// ---------------------------------------------------------------------------
// AI switches.

namespace
{
// A toggle: the same command turns the AI back on.
void CC_AI_Disable()
{
	if (CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI)
	{
		CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
		DevMsg("AI Enabled.\n");
	}
	else
	{
		CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
		DevMsg("AI Disabled.\n");
		// Set when the user turns the AI off, and not cleared again when the command turns it back
		// on.
		CAI_BaseNPC::m_bAIDisabledByUser = true;
	}
	// Stored on both paths, so the displays follow whoever used the command last.
	s_nDebugOverlayViewer = UTIL_CommandIssuerIndex();
}
ConCommand ai_disable("ai_disable", CC_AI_Disable,
	"Bi-passes all AI logic routines and puts all NPCs into their idle animations.  Can be used to get NPCs out of "
	"your way and to test effect of AI logic routines on frame rate",
	FCVAR_CHEAT);

// The first use sets the step bit. On further uses the bit is already set, and the raised counter
// is the only change.
void CC_AI_Step()
{
	DevMsg("AI Stepping...\n");
	CAI_BaseNPC::m_nDebugBits |= bits_debugStepAI;
	++CAI_BaseNPC::m_nDebugPauseIndex;
}
ConCommand ai_step("ai_step", CC_AI_Step,
	"NPCs will freeze after completing their current task.  To complete the next task, use 'ai_step' again.  To "
	"resume processing normally use 'ai_resume'",
	FCVAR_CHEAT);

void CC_AI_Resume()
{
	DevMsg("AI Resume...\n");
	// Only the step bit is cleared. The counter keeps its value, and the next ai_step counts on
	// from there.
	CAI_BaseNPC::m_nDebugBits &= ~bits_debugStepAI;
}
ConCommand ai_resume("ai_resume", CC_AI_Resume,
	"If NPC is stepping through tasks (see ai_step ) will resume normal processing.", FCVAR_CHEAT);

// ---------------------------------------------------------------------------
// Per-NPC debug bits: toggled on the NPCs that argument 1 names (entity name
// or class name), or on the one the issuer aims at.

void ToggleNpcBits(int bits)
{
	const char *argument = engine ? engine->Cmd_Argv(1) : "";
	ToggleEntityDebugBits(UTIL_CommandIssuer(), argument, bits);
}

// Makes a handler named CC_ plus the command's name, and the command itself, called exactly like
// the first argument. Each command made this way is a toggle and carries FCVAR_CHEAT. The last
// semicolon is left to the line that uses the macro.
#define NPC_BITS_COMMAND(name, bits, help)                                                                        \
	void CC_##name() { ToggleNpcBits(bits); }                                                                      \
	ConCommand name(#name, CC_##name, help, FCVAR_CHEAT)

NPC_BITS_COMMAND(npc_select, OVERLAY_NPC_SELECTED_BIT,
	"Select or deselects the given NPC(s) for later manipulation.  Selected NPC's are shown surrounded by a red "
	"translucent box\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ");
NPC_BITS_COMMAND(npc_nearest, OVERLAY_NPC_NEAREST_BIT,
	"Draw's a while box around the NPC(s) nearest node\n\tArguments:   \t{entity_name} / {class_name} / no argument "
	"picks what player is looking at  ");
NPC_BITS_COMMAND(npc_route, OVERLAY_NPC_ROUTE_BIT,
	"Displays the current route of the given NPC as a line on the screen.  Waypoints along the route are drawn as "
	"small cyan rectangles.  Line is color coded in the following manner:\n\tBlue\t- path to a node\n\tCyan\t- detour "
	"around an object (triangulation)\n\tRed\t- jump\n\tMaroon - path to final target position\n\tArguments:   "
	"\t{npc_name} / {npc_class_name} / no argument picks what player is looking at ");
NPC_BITS_COMMAND(npc_bipass, OVERLAY_NPC_TRIANGULATE_BIT,
	"Displays the local movement attempts by the given NPC(s) (triangulation detours).  Failed bypass routes are "
	"displayed in red, successful bypasses are shown in green.\n\tArguments:   \t{entity_name} / {class_name} / no "
	"argument picks what player is looking at.");
// Nothing is removed here: the command only flips a bit on the NPC. Being a toggle, a second use
// before the bit is acted on takes it back.
NPC_BITS_COMMAND(npc_destroy, OVERLAY_NPC_ZAP_BIT,
	"Removes the given NPC(s) from the universe\nArguments:   \t{npc_name} / {npc_class_name} / no argument picks "
	"what player is looking at");
NPC_BITS_COMMAND(npc_enemies, OVERLAY_NPC_ENEMIES_BIT,
	"Shows memory of NPC.  Draws an X on top of each memory.\n\tEluded entities drawn in blue (don't know where it "
	"went)\n\tUnreachable entities drawn in green (can't get to it)\n\tCurrent enemy drawn in red\n\tCurrent target "
	"entity drawn in magenta\n\tAll other entities drawn in pink\n\tArguments:   \t{npc_name} / {npc class_name} / "
	"no argument picks what player is looking at");
NPC_BITS_COMMAND(npc_conditions, OVERLAY_NPC_CONDITIONS_BIT,
	"Displays all the current AI conditions that an NPC has in the overlay text.\n\tArguments:   \t{npc_name} / "
	"{npc class_name} / no argument picks what player is looking at");
NPC_BITS_COMMAND(npc_combat, OVERLAY_NPC_SQUAD_BIT,
	"Displays text debugging information about the squad and enemy of the selected NPC  (See Overlay "
	"Text)\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks what player is looking at");
// Flips the same bit as npc_combat, so using one after the other switches the display off again.
NPC_BITS_COMMAND(npc_squads, OVERLAY_NPC_SQUAD_BIT, "Obsolete.  Replaced by npc_combat");
NPC_BITS_COMMAND(npc_tasks, OVERLAY_NPC_TASK_BIT,
	"Displays detailed text debugging information about the all the tasks of the selected NPC current schedule "
	"(See Overlay Text)\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks what player is looking at ");
NPC_BITS_COMMAND(npc_focus, OVERLAY_NPC_FOCUS_BIT,
	"Displays red line to NPC's enemy (if has one) and blue line to NPC's target entity (if has one)\n\tArguments:   "
	"\t{npc_name} / {npc class_name} / no argument picks what player is looking at");
NPC_BITS_COMMAND(npc_viewcone, OVERLAY_NPC_VIEWCONE_BIT,
	"Displays the viewcone of the NPC (where they are currently looking and what the extents of there vision "
	"is)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at");
// Like npc_destroy, this only flips a bit and does no damage itself.
NPC_BITS_COMMAND(npc_kill, OVERLAY_NPC_KILL_BIT,
	"Kills the given NPC(s)\nArguments:   \t{npc_name} / {npc_class_name} / no argument picks what player is "
	"looking at");
NPC_BITS_COMMAND(npc_steering, OVERLAY_NPC_STEERING_REGULATIONS,
	"Displays the steering obstructions of the NPC (used to perform local avoidance)\n\tArguments:   "
	"\t{entity_name} / {class_name} / no argument picks what player is looking at");
// A different bit from the one npc_tasks flips: DrawDebugText lists the tasks for
// OVERLAY_NPC_TASK_BIT and doesn't look at this one.
NPC_BITS_COMMAND(npc_task_text, OVERLAY_TASK_TEXT_BIT,
	"Outputs text debugging information to the console about the all the tasks + break conditions of the selected "
	"NPC current schedule\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks what player is looking "
	"at ");
NPC_BITS_COMMAND(npc_relationships, OVERLAY_NPC_RELATION_BIT,
	"Displays the relationships between this NPC and all others.\n\tArguments:   \t{entity_name} / {class_name} / "
	"no argument picks what player is looking at");

// The AI state report of the NPCs that argument 1 names, or of the one the
// issuer aims at, in entity-list order.
void CC_NPC_Report()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	const char *argument = engine ? engine->Cmd_Argv(1) : "";
	// Each search goes on from the entity found last, so all matches are reported until the search
	// returns null.
	for (CBaseEntity *entity = FindEntityForCommand(issuer, argument, nullptr); entity;
		 entity = FindEntityForCommand(issuer, argument, entity))
	{
		// A name can also match entities that aren't NPCs; the cast skips them.
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity))
			npc->ReportAIState();
	}
}
ConCommand npc_report("npc_report", CC_NPC_Report,
	"Prints the AI state of the given NPC(s) to the console: state, activities, schedule and task, enemy, "
	"movement, yaw speed, health and ground entity\n\tArguments:   \t{npc_name} / {npc class_name} / no argument "
	"picks what player is looking at",
	FCVAR_CHEAT);

// ---------------------------------------------------------------------------
// Commands on many NPCs, visited in entity-list order.

template <class Visit>
void ForEachNpc(Visit visit)
{
	// The next entity is looked up from the current one after the visit, so a visit must not
	// delete its NPC on the spot. The visits below only change bits or state.
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity))
			visit(npc);
	}
}

// Marks the NPCs instead of deleting them, which keeps the walk through the list intact. The bit
// is set, not toggled, so repeating the command can't unmark any.
void CC_NPC_DestroyUnselected()
{
	ForEachNpc([](CAI_BaseNPC *npc) {
		// Entities of class npc_bullseye are spared even when they aren't selected.
		if (!npc->IsSelected() && V_Compare(npc->GetClassname(), "npc_bullseye") != 0)
			npc->m_debugOverlays |= OVERLAY_NPC_ZAP_BIT;
	});
}
ConCommand npc_destroy_unselected("npc_destroy_unselected", CC_NPC_DestroyUnselected,
	"Removes all NPCs from the universe that aren't currently selected", FCVAR_CHEAT);

void CC_NPC_SteeringAll()
{
	ForEachNpc([](CAI_BaseNPC *npc) {
		if (npc->IsSelected())
			npc->m_debugOverlays &= ~OVERLAY_NPC_STEERING_REGULATIONS;
		else
			npc->m_debugOverlays |= OVERLAY_NPC_STEERING_REGULATIONS;
	});
}
ConCommand npc_steering_all("npc_steering_all", CC_NPC_SteeringAll,
	"Displays the steering obstructions of all NPCs (used to perform local avoidance)\n", FCVAR_CHEAT);

// Only without an argument: the selected NPCs, or the one under the
// issuer's aim when none is selected.
void CC_NPC_Freeze()
{
	if (engine && engine->Cmd_Argv(1)[0] != '\0')
		return;
	bool anySelected = false;
	// The flag is captured by reference because ForEachNpc takes the visit by value; a captured
	// copy would lose the result.
	ForEachNpc([&anySelected](CAI_BaseNPC *npc) {
		if (npc->IsSelected())
		{
			anySelected = true;
			npc->ToggleFreeze();
		}
	});
	// With a selection, the NPC under the crosshair isn't touched, so a selected NPC that is also
	// aimed at isn't toggled twice.
	if (anySelected)
		return;
	CBasePlayer *issuer = UTIL_CommandIssuer();
	// A command without an issuing player has no aim to follow, so nothing happens.
	CBaseEntity *aimed = issuer ? FindEntityUnderAim(issuer) : nullptr;
	if (CAI_BaseNPC *npc = aimed ? dynamic_cast<CAI_BaseNPC *>(aimed->AsNonPlayerCharacter()) : nullptr)
		npc->ToggleFreeze();
}
ConCommand npc_freeze("npc_freeze", CC_NPC_Freeze,
	"Selected NPC(s) will freeze in place (or unfreeze). If there are no selected NPCs, uses the NPC under the "
	"crosshair.\n\tArguments:\t-none-",
	FCVAR_CHEAT);

ConCommand npc_go_random("npc_go_random", CAI_BaseNPC::ForceSelectedGoRandom,
	"Sends all selected NPC(s) to a random node.\n\tArguments:   \t-none-", FCVAR_CHEAT);

// First each NPC drops its schedule state and its navigation goal, and only then are the default
// schedules set up again. In the reverse order, NPCs would still be partway through a schedule
// while the definitions are reloaded.
void CC_NPC_Reset()
{
	ForEachNpc([](CAI_BaseNPC *npc) {
		npc->ClearScheduleState();
		// Not every NPC needs to have a navigator.
		if (npc->m_pNavigator)
			npc->m_pNavigator->ClearGoal();
	});
	CAI_BaseNPC::InitDefaultSchedules();
}
ConCommand npc_reset("npc_reset", CC_NPC_Reset,
	"Reloads schedules for all NPC's from their script files\n\tArguments:\t-none-", FCVAR_CHEAT);

// ---------------------------------------------------------------------------
// The navigation network's profile report: everything but the scopes not
// entered since the profile was reset; the "only" form lists the scopes of
// the "AINet" budget group alone.

const int kNetworkReportFlags = -517;

void CC_AINet_GenerateReport()
{
	// The -1 stands where the other report passes a budget group, so this one isn't narrowed to a
	// group.
	g_VProfCurrentProfile.OutputReport(kNetworkReportFlags, -1);
}
// Registered with flags of 0, so unlike the NPC commands above, both report commands work without
// cheats enabled.
ConCommand ainet_generate_report("ainet_generate_report", CC_AINet_GenerateReport, "Generate a report to the console.",
	0);

void CC_AINet_GenerateReportOnly()
{
	// The group's ID is looked up by name each time the command runs, so none is stored here that
	// could go out of date.
	g_VProfCurrentProfile.OutputReport(kNetworkReportFlags,
		g_VProfCurrentProfile.BudgetGroupNameToBudgetGroupID("AINet"));
}
ConCommand ainet_generate_report_only("ainet_generate_report_only", CC_AINet_GenerateReportOnly,
	"Generate a report to the console.", 0);
} // namespace

// Whether to freeze or unfreeze is decided by the running schedule, not by a flag of its own. Both
// branches raise a condition for the schedule code to act on, and change the movement at once.
void CAI_BaseNPC::ToggleFreeze()
{
	if (IsCurrentSchedule(SCHED_NPC_FREEZE) || IsCurrentSchedule(SCHED_NPC_FREEZE, true))
	{
		SetConditionBit(COND_NPC_UNFREEZE);
		// Drops the activity held while frozen, so that a new one has to be chosen.
		m_Activity = ACT_RESET;
		// Movement type and gravity are set to fixed values. Freezing doesn't save the earlier
		// ones, so an NPC that needs others has to set them again after this.
		StoreMoveType(MOVETYPE_STEP);
		m_flGravity = 1.0f;
	}
	else
	{
		SetConditionBit(COND_NPC_FREEZE);
		// No movement type and no gravity: the NPC stays where it is, even in mid-air.
		StoreMoveType(MOVETYPE_NONE);
		m_flGravity = 0.0f;
		// Speed and spin are cleared as well, so that the NPC doesn't pick up its old motion when
		// it is unfrozen.
		SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	}
}
