/*
 * Turns console commands into input for one panel system and prints that system's state.
 * RegisterVGuiCommands stores the system and a function that yields the running command's words,
 * and the handlers that take words fetch them through Args(). Cursor, mouse, wheel, key and typing
 * handlers check their words and then only queue events, while the clipboard, language, feature
 * and registry handlers act on the services or the surface at once. The dump and draw list
 * handlers need just the stored system.
 */
#include "host/vgui/vguicommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/icvar.h"
#include "engine/vgui/keycode.h"
#include "host/core/hostconsole.h"
#include "host/vgui/vguisystem.h"
#include "tier0/dbg.h"
#include "tier0/sys.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The key table's names, in code order.
const char *const kKeyNames[vgui::KEY_COUNT] = {"KEY_NONE", "KEY_0", "KEY_1", "KEY_2", "KEY_3", "KEY_4", "KEY_5",
	"KEY_6", "KEY_7", "KEY_8", "KEY_9", "KEY_A", "KEY_B", "KEY_C", "KEY_D", "KEY_E", "KEY_F", "KEY_G", "KEY_H",
	"KEY_I", "KEY_J", "KEY_K", "KEY_L", "KEY_M", "KEY_N", "KEY_O", "KEY_P", "KEY_Q", "KEY_R", "KEY_S", "KEY_T",
	"KEY_U", "KEY_V", "KEY_W", "KEY_X", "KEY_Y", "KEY_Z", "KEY_PAD_0", "KEY_PAD_1", "KEY_PAD_2", "KEY_PAD_3",
	"KEY_PAD_4", "KEY_PAD_5", "KEY_PAD_6", "KEY_PAD_7", "KEY_PAD_8", "KEY_PAD_9", "KEY_PAD_DIVIDE",
	"KEY_PAD_MULTIPLY", "KEY_PAD_MINUS", "KEY_PAD_PLUS", "KEY_PAD_ENTER", "KEY_PAD_DECIMAL", "KEY_LBRACKET",
	"KEY_RBRACKET", "KEY_SEMICOLON", "KEY_APOSTROPHE", "KEY_BACKQUOTE", "KEY_COMMA", "KEY_PERIOD", "KEY_SLASH",
	"KEY_BACKSLASH", "KEY_MINUS", "KEY_EQUAL", "KEY_ENTER", "KEY_SPACE", "KEY_BACKSPACE", "KEY_TAB", "KEY_CAPSLOCK",
	"KEY_NUMLOCK", "KEY_ESCAPE", "KEY_SCROLLLOCK", "KEY_INSERT", "KEY_DELETE", "KEY_HOME", "KEY_END", "KEY_PAGEUP",
	"KEY_PAGEDOWN", "KEY_BREAK", "KEY_LSHIFT", "KEY_RSHIFT", "KEY_LALT", "KEY_RALT", "KEY_LCONTROL", "KEY_RCONTROL",
	"KEY_LWIN", "KEY_RWIN", "KEY_APP", "KEY_UP", "KEY_LEFT", "KEY_DOWN", "KEY_RIGHT", "KEY_F1", "KEY_F2", "KEY_F3",
	"KEY_F4", "KEY_F5", "KEY_F6", "KEY_F7", "KEY_F8", "KEY_F9", "KEY_F10", "KEY_F11", "KEY_F12",
	"KEY_CAPSLOCKTOGGLE", "KEY_NUMLOCKTOGGLE", "KEY_SCROLLLOCKTOGGLE"};

// Console handlers are called without a context argument, so these two pointers are how they find
// their system and their words.
CHostVGui *s_pSystem = nullptr;
const CCommandArgs *(*s_pfnArgs)() = nullptr;

// Null when no system or word source is registered. A non-null result also proves that s_pSystem
// is set, which is why the handlers use it without a test of their own.
const CCommandArgs *Args()
{
	return s_pSystem && s_pfnArgs ? s_pfnArgs() : nullptr;
}

// A whole decimal integer within +-1,000,000,000.
bool ParseInt(const char *text, int &out)
{
	if (!text || !*text)
		return false;
	// strtol reports overflow through errno and does not clear it on success, so a value left by
	// some earlier call would make a good number fail.
	errno = 0;
	char *end = nullptr;
	const long value = strtol(text, &end, 10);
	// The whole text must be used up, so "12x" fails at 'x' and "abc" fails at its first letter.
	// Where long has 64 bits, 3000000000 is caught by the range test; where it has 32 bits, by
	// errno. On failure out keeps its old value.
	if (errno != 0 || *end != '\0' || value < -1000000000L || value > 1000000000L)
		return false;
	out = static_cast<int>(value);
	return true;
}

// A single word is taken as a panel name, even one like "12", and two words must both be integers
// or the usage is printed.
void CursorCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	int x, y;
	if (args->ArgC() == 3 && ParseInt(args->Arg(1), x) && ParseInt(args->Arg(2), y))
	{
		s_pSystem->QueueInput(CHostVGui::INPUT_CURSOR, x, y);
		return;
	}
	if (args->ArgC() == 2)
	{
		vgui::EnginePanel panel = s_pSystem->FindNamedPanel(args->Arg(1));
		if (!panel)
		{
			Warning("vgui_cursor: no panel named \"%s\"\n", args->Arg(1));
			return;
		}
		int x0, y0, wide, tall;
		s_pSystem->GetAbsPos(panel, x0, y0);
		s_pSystem->GetSize(panel, wide, tall);
		// The centre is worked out now, not when the event is delivered, so a later move of the
		// panel is not followed. Halves round down: a panel at 100,50 of size 64 by 25 gives
		// 132,62.
		s_pSystem->QueueInput(CHostVGui::INPUT_CURSOR, x0 + wide / 2, y0 + tall / 2);
		return;
	}
	Msg("Usage: vgui_cursor <x> <y> | <panel name>\n");
}

void MouseCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	// Stays -1 unless two words follow the command and the first names a button, and each action
	// below tests it, so all bad input ends in the one usage message.
	int code = -1;
	if (args->ArgC() == 3)
	{
		if (strcmp(args->Arg(1), "left") == 0)
			code = vgui::MOUSE_LEFT;
		else if (strcmp(args->Arg(1), "right") == 0)
			code = vgui::MOUSE_RIGHT;
	}
	const char *action = args->Arg(2);
	if (code >= 0 && strcmp(action, "press") == 0)
		s_pSystem->QueueInput(CHostVGui::INPUT_MOUSE_PRESS, code);
	else if (code >= 0 && strcmp(action, "release") == 0)
		s_pSystem->QueueInput(CHostVGui::INPUT_MOUSE_RELEASE, code);
	else if (code >= 0 && strcmp(action, "double") == 0)
		s_pSystem->QueueInput(CHostVGui::INPUT_MOUSE_DOUBLE, code);
	else
		Msg("Usage: vgui_mouse <left|right> <press|release|double>\n");
}

void WheelCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	int delta;
	if (args->ArgC() == 2 && ParseInt(args->Arg(1), delta))
		s_pSystem->QueueInput(CHostVGui::INPUT_WHEEL, delta);
	else
		Msg("Usage: vgui_wheel <delta>\n");
}

void KeyCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	// A missing name and an unknown name both become -1 and share the usage path below.
	const vgui::KeyCode code = args->ArgC() >= 2 ? KeyCodeOfName(args->Arg(1)) : -1;
	// With four words or more this also yields "tap", but the count test below still rejects the
	// command.
	const char *action = args->ArgC() == 3 ? args->Arg(2) : "tap";
	const bool press = strcmp(action, "press") == 0 || strcmp(action, "tap") == 0;
	const bool release = strcmp(action, "release") == 0 || strcmp(action, "tap") == 0;
	if (code < 0 || args->ArgC() > 3 || !(press || release))
	{
		Msg("Usage: vgui_key <KEY_name> [press|release|tap]\n");
		return;
	}
	// A tap sets both flags and queues two events, the press before the release, so the key does
	// not stay down.
	if (press)
		s_pSystem->QueueInput(CHostVGui::INPUT_KEY_PRESS, code);
	if (release)
		s_pSystem->QueueInput(CHostVGui::INPUT_KEY_RELEASE, code);
}

// The command's text: its one word, or all its words as written.
const char *TextArgument(const CCommandArgs *args)
{
	return args->ArgC() == 2 ? args->Arg(1) : args->ArgS();
}

// UTF-8 to UTF-16 units (terminator excluded); false for invalid UTF-8.
bool ToUtf16(const char *text, std::u16string &out)
{
	// The first call has no buffer and only measures. The count includes the terminator, so a
	// count of 1 means an empty text, which is accepted.
	const int needed = Sys_Utf8ToWide(text, -1, nullptr, 0);
	if (needed <= 0)
		return false;
	out.assign(static_cast<size_t>(needed), u'\0');
	if (Sys_Utf8ToWide(text, -1, out.data(), needed) <= 0)
		return false;
	// Drops the terminator that the conversion wrote: "abc" needs 4 units and keeps 3.
	out.resize(static_cast<size_t>(needed - 1));
	return true;
}

void TypeCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	std::u16string units;
	if (args->ArgC() < 2)
	{
		Msg("Usage: vgui_type <text>\n");
		return;
	}
	if (!ToUtf16(TextArgument(args), units))
	{
		Warning("vgui_type: the text is not UTF-8\n");
		return;
	}
	// A character beyond the 16-bit range is two units and so arrives as two events, the high
	// surrogate first.
	for (char16_t unit : units)
		s_pSystem->QueueInput(CHostVGui::INPUT_KEY_TYPED, unit);
}

void ClipboardCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	CHostVGuiServices &services = s_pSystem->Services();
	if (args->ArgC() >= 2)
	{
		std::u16string units;
		if (!ToUtf16(TextArgument(args), units))
		{
			Warning("vgui_clipboard: the text is not UTF-8\n");
			return;
		}
		// When the one word is empty this clears the clipboard, because SetClipboardText empties
		// it before copying nothing.
		services.SetClipboardText(units.c_str(), static_cast<int>(units.size()));
		return;
	}
	// The extra unit is for the terminator: GetClipboardText copies at most the buffer's size less
	// one.
	std::u16string held(static_cast<size_t>(services.GetClipboardTextCount()) + 1, u'\0');
	const int count = services.GetClipboardText(0, held.data(), static_cast<int>(held.size()));
	// A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair needs four for two units),
	// so this size holds the worst case and a terminator.
	std::string text(static_cast<size_t>(count) * 3 + 1, '\0');
	if (count > 0 && Sys_WideToUtf8(held.c_str(), -1, text.data(), static_cast<int>(text.size())) <= 0)
		text.clear();
	Msg("vgui_clipboard: \"");
	// Going through c_str() cuts the string at its first zero byte. Two ASCII units get a 7-byte
	// buffer of which 2 are used, and the zero tail must not be printed.
	CHostConsole::PrintLong(std::string(text.c_str()));
	Msg("\"\n");
}

void ImeCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	if (args->ArgC() != 2)
	{
		Msg("Usage: vgui_ime <English|Japanese|Korean|Chinese>\n");
		return;
	}
	if (!s_pSystem->Services().SelectInputLanguage(args->Arg(1)))
		Warning("vgui_ime: no input language \"%s\"\n", args->Arg(1));
}

void SurfaceFeatureCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	int feature, state;
	// SetFeature comes last in the chain, so it runs only with two integers and a state of 0 or 1,
	// and its refusal of a feature number leads to the usage as well.
	if (args->ArgC() == 3 && ParseInt(args->Arg(1), feature) && ParseInt(args->Arg(2), state) &&
		(state == 0 || state == 1) && s_pSystem->Surface().SetFeature(feature, state == 1))
		return;
	Msg("Usage: vgui_surface_feature <3|5|7> <0|1>\n");
}

void RegistryCommand()
{
	const CCommandArgs *args = Args();
	if (!args)
		return;
	int value = 0;
	// Three words with a value that is not an integer fall through to the usage below, since the
	// count is then not 2.
	if (args->ArgC() == 3 && ParseInt(args->Arg(2), value))
	{
		s_pSystem->Services().SetRegistryInteger(args->Arg(1), value);
		return;
	}
	if (args->ArgC() != 2)
	{
		Msg("Usage: vgui_registry <key> [value]\n");
		return;
	}
	if (s_pSystem->Services().GetRegistryInteger(args->Arg(1), value))
		Msg("vgui_registry: %s = %d\n", args->Arg(1), value);
	else
		Msg("vgui_registry: %s is absent\n", args->Arg(1));
}

void DumpCommand()
{
	// Takes no words, so it tests the system directly instead of calling Args().
	if (s_pSystem)
		CHostConsole::PrintLong(s_pSystem->Dump());
}

void DrawListCommand()
{
	if (s_pSystem)
		CHostConsole::PrintLong(s_pSystem->Surface().FormatJournal());
}

ConCommand vgui_cursor_command("vgui_cursor", CursorCommand,
	"Move the panels' cursor: vgui_cursor <x> <y> | <panel name>", FCVAR_UNLINKED);
ConCommand vgui_mouse_command("vgui_mouse", MouseCommand,
	"A mouse button for the panels: vgui_mouse <left|right> <press|release|double>", FCVAR_UNLINKED);
ConCommand vgui_wheel_command("vgui_wheel", WheelCommand, "Turn the mouse wheel over the panels: vgui_wheel <delta>",
	FCVAR_UNLINKED);
ConCommand vgui_key_command("vgui_key", KeyCommand,
	"A key for the panels: vgui_key <KEY_name> [press|release|tap]", FCVAR_UNLINKED);
ConCommand vgui_type_command("vgui_type", TypeCommand,
	"Type text to the panel with the key focus: vgui_type <text>", FCVAR_UNLINKED);
ConCommand vgui_clipboard_command("vgui_clipboard", ClipboardCommand,
	"Set the panels' clipboard, or print it: vgui_clipboard [<text>]", FCVAR_UNLINKED);
ConCommand vgui_ime_command("vgui_ime", ImeCommand,
	"Switch the input language: vgui_ime <English|Japanese|Korean|Chinese>", FCVAR_UNLINKED);
ConCommand vgui_surface_feature_command("vgui_surface_feature", SurfaceFeatureCommand,
	"Switch a drawing-surface feature: vgui_surface_feature <3|5|7> <0|1> (3 Escape closes modal frames, 5 frames "
	"minimise, 7 the surface draws HTML windows)",
	FCVAR_UNLINKED);
ConCommand vgui_registry_command("vgui_registry", RegistryCommand,
	"Set or print an integer of the desktop's registry: vgui_registry <key> [value]", FCVAR_UNLINKED);
ConCommand vgui_dump_command("vgui_dump", DumpCommand, "Print the panel tree", FCVAR_UNLINKED);
ConCommand vgui_drawlist_command("vgui_drawlist", DrawListCommand, "Print the last panel frame's draw records",
	FCVAR_UNLINKED);

// Both registration functions walk this list, so a new command must be added here too or it is
// never handed to the cvar system.
ConCommandBase *const kCommands[] = {&vgui_cursor_command, &vgui_mouse_command, &vgui_wheel_command,
	&vgui_key_command, &vgui_type_command, &vgui_clipboard_command, &vgui_ime_command, &vgui_surface_feature_command,
	&vgui_registry_command, &vgui_dump_command, &vgui_drawlist_command};
} // namespace

// The position in kKeyNames is the code, so the table must keep the order of the key enumeration:
// "KEY_A" is found at 11, after KEY_NONE and the ten digits. Case matters, and "key_a" gives -1. A
// code added to the enumeration without a name leaves a null entry, which strcmp must not meet.
vgui::KeyCode KeyCodeOfName(const char *name)
{
	if (!name)
		return -1;
	for (int code = 0; code < vgui::KEY_COUNT; ++code)
	{
		if (strcmp(kKeyNames[code], name) == 0)
			return code;
	}
	return -1;
}

const char *NameOfKeyCode(vgui::KeyCode code)
{
	return code >= 0 && code < vgui::KEY_COUNT ? kKeyNames[code] : nullptr;
}

void RegisterVGuiCommands(CHostVGui *system, const CCommandArgs *(*args)())
{
	// The pointers are set before the first command is registered, so a command run straight away
	// already finds its system.
	s_pSystem = system;
	s_pfnArgs = args;
	for (ConCommandBase *command : kCommands)
		GetCVarIF()->RegisterConCommandBase(command);
}

void UnregisterVGuiCommands()
{
	for (ConCommandBase *command : kCommands)
		GetCVarIF()->UnregisterConCommandBase(command);
	// Clearing both makes a handler that is still called afterwards return at its null test rather
	// than use a system that may be gone.
	s_pSystem = nullptr;
	s_pfnArgs = nullptr;
}
