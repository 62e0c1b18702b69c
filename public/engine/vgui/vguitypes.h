// The handles and codes the engine's panel system and the libraries share.
//
// Engine panel handle: an opaque 32-bit value naming one panel, 0 for none.
// Core panel handle: a 32-bit value the core hands out for a live panel and
// turns back into its engine handle while the panel lives; once the panel is
// deleted it resolves to none. CORE_PANEL_NONE (all bits set) is none.
// Scheme and font handles: 0 is none. Texture ids: -1 is none.
#pragma once

#include "tier0/platform.h"

class KeyValues;

namespace vgui
{
typedef uint32 EnginePanel;
typedef uint32 CorePanel;
typedef uint32 SchemeId;
typedef uint32 FontId;
typedef int TextureId;
typedef int CursorCode;
typedef int KeyCode;
typedef int MouseCode;
// An input context of the core (IVGuiCore): 0 and up; -1 the default one,
// the whole screen.
typedef int InputContext;
const InputContext DEFAULT_INPUT_CONTEXT = -1;

constexpr CorePanel CORE_PANEL_NONE = 0xffffffffu;

// Mouse codes.
enum
{
	MOUSE_LEFT = 0,
	MOUSE_RIGHT = 1,
	MOUSE_MIDDLE = 2,
};

// Cursor codes of the drawing surface; 0 means the panel takes no cursor.
enum
{
	CURSOR_NONE = 0,
	CURSOR_USER = 1,
	CURSOR_ARROW = 2,
	CURSOR_SIZENWSE = 8,
	CURSOR_SIZENESW = 9,
	CURSOR_SIZEWE = 10,
	CURSOR_SIZENS = 11,
};
} // namespace vgui
