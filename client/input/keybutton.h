// The player's action buttons and their console commands.
//
// Every action a key, mouse button or joystick button can trigger reaches the
// client as a console command: the engine runs "+attack <key>" when the bound
// key goes down and "-attack <key>" when it comes up. One KeyButton per action
// remembers which keys (at most two) hold it and what happened since its state
// was last consumed; the "+name"/"-name" pair presses and releases it.
//
// Commands (each with no help text and flags 0), the button's user-command
// bit in brackets ("-" for none):
//   +commandermousemove [-]  +moveup [-]  +movedown [-]  +left [0x80]
//   +right [0x100]  +forward [0x8]  +back [0x10]  +lookup [-]  +lookdown [-]
//   +strafe [-]  +moveleft [0x200]  +moveright [0x400]  +speed [0x20000]
//   +walk [0x40000]  +attack [0x1]  +attack2 [0x800]  +use [0x20]
//   +jump [0x2]  +klook [-]  +jlook [-]  +duck [0x4]  +reload [0x2000]
//   +alt1 [0x4000]  +alt2 [0x8000]  +score and +showscores [0x10000]
//   +graph [-]  +break [-]  +zoom [0x80000]  +aim [0x800000]
//   +leanl [0x1000000]  +leanr [0x2000000]  +sprint [0x4000000]
//   +thermoptic [0x8000000]  +vision [0x10000000]  +toss [0x20000000]
//   +melee [0x40000000]
// with their "-" forms, then "impulse <n>" (the next user command's impulse;
// 0 for an empty or non-numeric argument), "force_centerview" and
// "joyadvancedupdate". The score pair also shows and hides the viewport's
// "scores" panel; "-score" then lets the voice status leave squelch mode.
//
// Key numbers come from the command's text, which is outside input: an
// argument counts as the number its leading digits make (0 when it has none),
// and nothing a command says can make a button hold more than two keys.
#pragma once

#include "tier0/platform.h"

struct KeyButton
{
	int32 down[2]; // the keys holding the button; 0: free, -1: held without a key
	int32 state;   // KEY_HELD | KEY_PRESSED | KEY_RELEASED
};

// State bits of a KeyButton.
// (constants, not macros: the panel button has a state bit of the same name)
constexpr int32 KEY_HELD = 0x1;
constexpr int32 KEY_PRESSED = 0x2;   // since the state was last consumed
constexpr int32 KEY_RELEASED = 0x4;  // since the state was last consumed

// Registers a press: the key is the running command's first argument (-1 when
// it is empty, or with ignoreKey). A key already holding the button repeats
// and changes nothing; a third key is dropped with the developer message
// "Three keys down for a button '%c' '%c' '%c'!\n".
void ButtonPress(KeyButton *button, bool ignoreKey);
// Registers a release: with ignoreKey or an empty argument the button is freed
// whatever held it (state exactly KEY_RELEASED); otherwise only the key named
// leaves it, and the button goes up when no key holds it any more.
void ButtonRelease(KeyButton *button, bool ignoreKey);

// The library's buttons, one per action.
extern KeyButton in_commandermousemove, in_moveup, in_movedown, in_left, in_right, in_forward, in_back, in_lookup,
	in_lookdown, in_strafe, in_moveleft, in_moveright, in_speed, in_walk, in_attack, in_attack2, in_use, in_jump,
	in_klook, in_jlook, in_duck, in_reload, in_alt1, in_alt2, in_score, in_graph, in_break, in_zoom, in_aim,
	in_leanl, in_leanr, in_sprint, in_thermoptic, in_vision, in_toss, in_melee;
// Pressed and released by the joystick (no command); the player's command hook
// reads it.
extern KeyButton JoystickSpeedButton;

// A button and the user-command bit it sets.
struct ButtonBit
{
	KeyButton *button;
	int32 bit;
};
// The buttons that set a bit, in the order of the table above.
const ButtonBit *ButtonBits(int &count);

// Button bits forced up at the next user command (see CInput::ComputeButtonBits).
extern int32 ButtonClearMask;
// The impulse the next user command carries.
extern int32 PendingImpulse;

// Every button up with no key, the clear mask and the impulse 0 (tests, and a
// library that starts again).
void ResetKeyButtons();
