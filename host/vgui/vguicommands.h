// The panel system's console commands, which stand in for the engine's
// keyboard and mouse and print what the panels are and drew:
//   vgui_cursor <x> <y> | <panel name>   moves the cursor (to a named
//                                        panel's centre)
//   vgui_mouse <left|right> <press|release|double>
//   vgui_wheel <delta>
//   vgui_key <KEY_name> [press|release|tap]   (tap: press, then release)
//   vgui_type <text>  each UTF-16 unit of the (UTF-8) text, typed to the
//                     key focus; more than one word is taken as written
//   vgui_clipboard [<text>]  sets the clipboard (UTF-8 in), or prints it:
//                     "vgui_clipboard: \"%s\"\n"
//   vgui_ime <language>  switches the input language (English, Japanese,
//                     Korean, Chinese, or a short code such as "JP")
//   vgui_registry <key> [value]  sets an integer of the desktop's registry
//                     (the HTML view's offline key is absent at the start),
//                     or prints "vgui_registry: %s = %d\n" or
//                     "vgui_registry: %s is absent\n"
//   vgui_dump      "vgui: %d panels\n", then one line per panel
//   vgui_drawlist  the last frame's draw records ("%d draw records\n", ...)
// The input is queued and reaches the panels at the start of the next panel
// frame (CHostVGui::RunFrame). A command with bad words prints its usage and
// does nothing.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "host/core/hostapi.h"

class CCommandArgs;
class CHostVGui;

// The key code of a key name ("KEY_TAB"), -1 for a name the table lacks.
HOST_API vgui::KeyCode KeyCodeOfName(const char *name);
// The name of a key code ("KEY_TAB"), null for a code outside the table.
HOST_API const char *NameOfKeyCode(vgui::KeyCode code);

// Registers the commands, which act on this panel system and read their
// words from args(); both outlive the registration.
void RegisterVGuiCommands(CHostVGui *system, const CCommandArgs *(*args)());
void UnregisterVGuiCommands();
