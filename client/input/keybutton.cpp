// The action buttons, their "+"/"-" commands and the plain input commands.
#include "client/input/keybutton.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/menus/iviewport.h"
#include "client/scenes/voicestatus.h"
#include "engine/iengineclient.h"
#include "game_shared/player/usercmd.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

KeyButton in_commandermousemove, in_moveup, in_movedown, in_left, in_right, in_forward, in_back, in_lookup,
	in_lookdown, in_strafe, in_moveleft, in_moveright, in_speed, in_walk, in_attack, in_attack2, in_use, in_jump,
	in_klook, in_jlook, in_duck, in_reload, in_alt1, in_alt2, in_score, in_graph, in_break, in_zoom, in_aim,
	in_leanl, in_leanr, in_sprint, in_thermoptic, in_vision, in_toss, in_melee;
KeyButton JoystickSpeedButton;

int32 ButtonClearMask = 0;
int32 PendingImpulse = 0;

namespace
{
// Buttons missing from this table, such as in_moveup, in_klook or in_graph, have no user-command
// bit and act through their KeyButton state alone. The entries point at the globals themselves, so
// ResetKeyButtons must clear the buttons in place for the table to stay valid.
const ButtonBit kButtonBits[] = {
	{&in_left, IN_LEFT},
	{&in_right, IN_RIGHT},
	{&in_forward, IN_FORWARD},
	{&in_back, IN_BACK},
	{&in_moveleft, IN_MOVELEFT},
	{&in_moveright, IN_MOVERIGHT},
	{&in_speed, IN_SPEED},
	{&in_walk, IN_WALK},
	{&in_attack, IN_ATTACK},
	{&in_attack2, IN_ATTACK2},
	{&in_use, IN_USE},
	{&in_jump, IN_JUMP},
	{&in_duck, IN_DUCK},
	{&in_reload, IN_RELOAD},
	{&in_alt1, IN_ALT1},
	{&in_alt2, IN_ALT2},
	{&in_score, IN_SCORE},
	{&in_zoom, IN_ZOOM},
	{&in_aim, IN_AIM},
	{&in_leanl, IN_LEAN_LEFT},
	{&in_leanr, IN_LEAN_RIGHT},
	{&in_sprint, IN_SPRINT},
	{&in_thermoptic, IN_THERMOPTIC},
	{&in_vision, IN_VISION},
	{&in_toss, IN_TOSS},
	{&in_melee, IN_MELEE},
};

// The running command's first argument ("" without an engine).
const char *FirstArgument()
{
	// A missing engine or argument becomes the empty string, so callers can test the first
	// character without a null check.
	const char *text = engine ? engine->Cmd_Argv(1) : nullptr;
	return text ? text : "";
}

// The number the text's leading digits make (0 when none), kept within int.
int32 LeadingNumber(const char *text)
{
	errno = 0;
	char *end = nullptr;
	const long value = strtol(text, &end, 10);
	// No digits were consumed, so "abc" and "" both give 0, while "12abc" gives 12.
	if (end == text)
		return 0;
	// strtol saturates at the range of long, which can be wider than int. Without these two clamps
	// the cast below could wrap: "99999999999" has to become 2147483647, not some unrelated key.
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int32>(value);
}
} // namespace

const ButtonBit *ButtonBits(int &count)
{
	count = static_cast<int>(sizeof(kButtonBits) / sizeof(kButtonBits[0]));
	return kButtonBits;
}

// The two down slots are the record of who holds the button, and the state bits follow from them.
// The first key to arrive sets KEY_HELD and KEY_PRESSED; a second one only takes the other slot.
void ButtonPress(KeyButton *button, bool ignoreKey)
{
	const char *argument = ignoreKey ? "" : FirstArgument();
	const int32 key = *argument ? LeadingNumber(argument) : -1;
	// A free slot holds 0, so a key of 0 (a non-numeric argument) matches it and ends here as
	// well, leaving the button untouched while a slot is free.
	if (key == button->down[0] || key == button->down[1])
		return;
	if (!button->down[0])
		button->down[0] = key;
	else if (!button->down[1])
		button->down[1] = key;
	else
	{
		// A third press without an argument is dropped silently, since there is no key to name.
		if (*argument)
			DevMsg(1, "Three keys down for a button '%c' '%c' '%c'!\n", static_cast<char>(button->down[0]),
				static_cast<char>(button->down[1]), static_cast<char>(key));
		return;
	}
	// With key 5 already down, a press of key 6 fills the second slot but raises no new
	// KEY_PRESSED, so two keys on one action count as a single press.
	if (!(button->state & KEY_HELD))
		button->state |= KEY_HELD | KEY_PRESSED;
}

void ButtonRelease(KeyButton *button, bool ignoreKey)
{
	const char *argument = ignoreKey ? "" : FirstArgument();
	if (!*argument)
	{
		// Both slots are emptied and the state is overwritten, so a KEY_PRESSED that was not yet
		// consumed is lost here, unlike in the release by key below.
		button->down[0] = button->down[1] = 0;
		button->state = KEY_RELEASED;
		return;
	}
	const int32 key = LeadingNumber(argument);
	// Only the key that pressed may release. If keys 5 and 6 hold the button, releasing 5 leaves
	// it held by 6, and releasing 7 changes nothing.
	if (button->down[0] == key)
		button->down[0] = 0;
	else if (button->down[1] == key)
		button->down[1] = 0;
	else
		return;
	if (button->down[0] || button->down[1])
		return;
	// A button that was not held gets no KEY_RELEASED. This is reached, for example, when a
	// release with key 0 matches an empty slot of an idle button.
	if (!(button->state & KEY_HELD))
		return;
	// KEY_PRESSED is kept on purpose of the bit arithmetic: a tap that goes down and up before the
	// state is consumed runs from 0x3 to 0x6, so the press can still be seen.
	button->state = (button->state & ~KEY_HELD) | KEY_RELEASED;
}

void ResetKeyButtons()
{
	// The list is written out because kButtonBits lacks the buttons without a bit and the
	// joystick's button. A button added to the globals must be added here too, or it keeps its
	// state across a reset.
	KeyButton *all[] = {&in_commandermousemove, &in_moveup, &in_movedown, &in_left, &in_right, &in_forward, &in_back,
		&in_lookup, &in_lookdown, &in_strafe, &in_moveleft, &in_moveright, &in_speed, &in_walk, &in_attack,
		&in_attack2, &in_use, &in_jump, &in_klook, &in_jlook, &in_duck, &in_reload, &in_alt1, &in_alt2, &in_score,
		&in_graph, &in_break, &in_zoom, &in_aim, &in_leanl, &in_leanr, &in_sprint, &in_thermoptic, &in_vision,
		&in_toss, &in_melee, &JoystickSpeedButton};
	for (KeyButton *button : all)
		*button = KeyButton{{0, 0}, 0};
	ButtonClearMask = 0;
	PendingImpulse = 0;
}

namespace
{
// One "+name"/"-name" pair per button, registered in this order.
#define BUTTON_COMMANDS(name, button)                                                                                  \
	void Press_##name() { ButtonPress(&button, false); }                                                           \
	void Release_##name() { ButtonRelease(&button, false); }                                                       \
	ConCommand press_##name##_command("+" #name, Press_##name);                                                    \
	ConCommand release_##name##_command("-" #name, Release_##name);

// Each use defines two handlers and two static ConCommand objects. The handlers take no
// parameters; the key reaches ButtonPress and ButtonRelease through FirstArgument, which reads the
// command that is running.
BUTTON_COMMANDS(commandermousemove, in_commandermousemove)
BUTTON_COMMANDS(moveup, in_moveup)
BUTTON_COMMANDS(movedown, in_movedown)
BUTTON_COMMANDS(left, in_left)
BUTTON_COMMANDS(right, in_right)
BUTTON_COMMANDS(forward, in_forward)
BUTTON_COMMANDS(back, in_back)
BUTTON_COMMANDS(lookup, in_lookup)
BUTTON_COMMANDS(lookdown, in_lookdown)
BUTTON_COMMANDS(strafe, in_strafe)
BUTTON_COMMANDS(moveleft, in_moveleft)
BUTTON_COMMANDS(moveright, in_moveright)
BUTTON_COMMANDS(speed, in_speed)
BUTTON_COMMANDS(walk, in_walk)
BUTTON_COMMANDS(attack, in_attack)
BUTTON_COMMANDS(attack2, in_attack2)
BUTTON_COMMANDS(use, in_use)
BUTTON_COMMANDS(jump, in_jump)
BUTTON_COMMANDS(klook, in_klook)
BUTTON_COMMANDS(jlook, in_jlook)
BUTTON_COMMANDS(duck, in_duck)
BUTTON_COMMANDS(reload, in_reload)
BUTTON_COMMANDS(alt1, in_alt1)
BUTTON_COMMANDS(alt2, in_alt2)

// The score button also shows the scores panel while held; its release
// hides the panel and lets the voice status leave squelch mode.
void PressScore()
{
	ButtonPress(&in_score, false);
	if (IViewPort *viewport = g_pViewPort)
		viewport->ShowPanelByName("scores", true);
}

void ReleaseScore()
{
	ButtonRelease(&in_score, false);
	// The button is already up at this point, so a missing viewport costs only the panel and the
	// voice status change.
	if (IViewPort *viewport = g_pViewPort)
	{
		viewport->ShowPanelByName("scores", false);
		if (CVoiceStatus *voice = GetVoiceStatus())
			voice->LeaveSelectMode();
	}
}

// Both command pairs run the same handlers on in_score, so a key bound to either name takes one of
// the same two slots.
ConCommand press_score_command("+score", PressScore);
ConCommand release_score_command("-score", ReleaseScore);
ConCommand press_showscores_command("+showscores", PressScore);
ConCommand release_showscores_command("-showscores", ReleaseScore);

// The macro is used in two runs to keep the score commands at their place in the order. A C++
// keyword such as break works as a name because it is only pasted or turned into a string.
BUTTON_COMMANDS(graph, in_graph)
BUTTON_COMMANDS(break, in_break)
BUTTON_COMMANDS(zoom, in_zoom)
BUTTON_COMMANDS(aim, in_aim)
BUTTON_COMMANDS(leanl, in_leanl)
BUTTON_COMMANDS(leanr, in_leanr)
BUTTON_COMMANDS(sprint, in_sprint)
BUTTON_COMMANDS(thermoptic, in_thermoptic)
BUTTON_COMMANDS(vision, in_vision)
BUTTON_COMMANDS(toss, in_toss)
BUTTON_COMMANDS(melee, in_melee)
#undef BUTTON_COMMANDS

void ImpulseCommand()
{
	// There is one pending value, so a second impulse command before the first is picked up
	// replaces it.
	PendingImpulse = LeadingNumber(FirstArgument());
}

// Levels the view's pitch, only while the keyboard looks (no mouse look and
// no camera taking the mouse).
void ForceCenterViewCommand()
{
	if (cl_mouselook.GetInt() != 0 || !input || input->IsCameraUsingMouse() || !engine)
		return;
	// The current angles are read first so that yaw and roll go back unchanged; only the pitch in
	// x is zeroed.
	QAngle angles(0.0f, 0.0f, 0.0f);
	engine->GetViewAngles(angles);
	angles.x = 0.0f;
	engine->SetViewAngles(angles);
}

void JoyAdvancedUpdateCommand()
{
	if (input)
		input->ApplyJoystickSettings();
}

ConCommand impulse_command("impulse", ImpulseCommand);
ConCommand force_centerview_command("force_centerview", ForceCenterViewCommand);
ConCommand joyadvancedupdate_command("joyadvancedupdate", JoyAdvancedUpdateCommand);
} // namespace
