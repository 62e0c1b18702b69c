// Panel key bindings: a panel class declares named bindings (a name and
// the member operation that runs it) and default keys for them; users
// rebind them through a key-binding file. When a key is typed in a panel,
// the bound binding runs before the ordinary key handling. Bindings belong
// to the class: every panel of a class sees the same bound keys.
//
// Maps. One vgui::KeyBindingClassMap per class, in a process-wide
// dictionary (class names without a leading "vgui::", compared without
// regard to case); each map links to its base class's map, and lookups walk
// from the panel's own class to the root. A map holds the declarations, the
// default keys and the keys in force (bound keys).
//
// Declaring (load-time, once per class), then overriding
// vgui::Panel::ClassKeyBindingMap to return the class's map:
//   static bool s_Declared = DeclareKeyBindingClass("MyPanel", "Panel", &MyPanel::StaticClassName) &&
//       AddKeyBindingDecl("MyPanel", "save", &MyPanel::Save, false) &&
//       AddDefaultKeyBinding("MyPanel", "save", KEY_S, MODIFIER_CTRL);
//
// Contexts. A key-binding context ties a file (and its path id) to the
// named panels whose bindings it holds; handles count from 1, -1 is none,
// and a context is never removed. The file is key-value text:
//   keybindings
//   {
//       "<panel name>"
//       {
//           "<binding name>"
//           {
//               "keycode"	"KEY_A"
//               "ctrl"	"1"
//           }
//       }
//   }
// An unknown key name binds "KEY_NONE"; an unknown binding name warns
// "KeyBinding for panel '%s' contained unknown binding '%s'\n" and is
// skipped; of two bindings given one key and modifiers the first keeps it.
//
// Key names and display texts: the table of codes 0..106 ("KEY_NONE",
// "KEY_0" ... "KEY_SCROLLLOCKTOGGLE"). Modifier bits: 1 shift, 2 ctrl, 4 alt.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"

namespace vgui
{
class Panel;

enum
{
	MODIFIER_SHIFT = 1,
	MODIFIER_CTRL = 2,
	MODIFIER_ALT = 4,
};

// The operation a binding runs: a member of the declaring class, no arguments.
typedef void (Panel::*KeyBindingHandler)();

struct KeyBindingDecl
{
	const char *m_pBindingName;
	KeyBindingHandler m_pHandler;
	// A passive binding lets the key go on to the parent's bindings after it ran.
	unsigned char m_bPassive;
};

// One key given to a binding. The name is borrowed (a static text) when
// m_bBorrowedName is set, else owned: copy with CopyKeyAssignment, free
// with FreeKeyAssignment.
struct KeyAssignment
{
	unsigned char m_bBorrowedName;
	char *m_pBindingName;
	int m_KeyCode;
	int m_Modifiers;
};

struct KeyBindingClassMap
{
	CUtlVector<KeyBindingDecl> m_Declarations;
	KeyBindingClassMap *m_pBaseMap = nullptr;
	CUtlVector<KeyAssignment> m_DefaultKeys;
	CUtlVector<KeyAssignment> m_BoundKeys;
	const char *(*m_pClassNameFunc)() = nullptr;
};

// A copy of an assignment: an owned name is copied.
KeyAssignment CopyKeyAssignment(const KeyAssignment &source);
void FreeKeyAssignment(KeyAssignment &assignment);
// Frees the owned names of a list and empties it.
void ClearKeyAssignments(CUtlVector<KeyAssignment> &list);

// The class's map, made empty when missing; the same lookup without making.
KeyBindingClassMap *FindOrAddPanelKeyBindingMap(const char *className);
KeyBindingClassMap *LookupPanelKeyBindingMap(const char *className);

// The declaring side (load-time registrations; each answers true for a
// static guard). A class's map gets its name function and its base map; a
// declaration is appended to its declarations; a default key (a borrowed
// name: pass a literal) to its default keys and to its bound keys, so that
// the key works before any file is read.
bool DeclareKeyBindingClass(const char *className, const char *baseClassName, const char *(*classNameFunc)());
bool AddKeyBindingDecl(const char *className, const char *bindingName, KeyBindingHandler handler, bool passive);
template <class C> bool AddKeyBindingDecl(const char *className, const char *bindingName, void (C::*handler)(), bool passive)
{
	return AddKeyBindingDecl(className, bindingName, static_cast<KeyBindingHandler>(handler), passive);
}
bool AddDefaultKeyBinding(const char *className, const char *bindingName, int keyCode, int modifiers);

// Contexts.
struct KeyBindingFileContext
{
	int m_Handle;
	CGlobalSymbol m_FileName;
	CGlobalSymbol m_PathId; // invalid: none
	CUtlVector<Panel *> m_Panels;
};
// Always a new context; its handle (1, 2, 3 ...).
int CreateKeyBindingFileContext(const char *fileName, const char *pathId);
// Refuses panels without a name ("Can't add Keybindings Context for unnamed
// panels\n"); an unknown handle or a panel already there changes nothing.
void AddPanelToKeyBindingContext(int handle, Panel *panel);
void RemovePanelFromKeyBindingContext(int handle, Panel *panel);
int KeyBindingContextPanelCount(int handle);
Panel *KeyBindingContextPanelAt(int handle, int index);
// The context of a handle, null for an unknown one.
KeyBindingFileContext *FindKeyBindingContext(int handle);
// Writes the context's file under its own name and path id.
void WriteKeyBindingFile(int handle);
// Every panel of the context reverts its classes' keys to the defaults.
void RevertContextKeyBindings(int handle);

// Key names: "KEY_NONE" (0) for an unknown name (case ignored), "" for a
// code outside the table.
int KeyCodeFromName(const char *name);
const char *KeyNameFromCode(int code);
// The display text of a key ("Enter", "PgUp", "A"), as a localisation token
// when one has that name; "" for a code outside the table. The text lives in
// a shared buffer until the next call.
const wchar *KeyDisplayText(int code);
// "Shift+Ctrl+A": the modifier words in that order, then the key; a shared
// buffer of at most 255 characters.
const wchar *KeyBindingDisplayText(int code, int modifiers);
// A line of a key-binding file appended to text: four blanks per level, the
// formatted line cut at 2047 characters.
void WriteIndentedLine(CUtlVector<char> &text, int level, const char *format, ...) __attribute__((format(printf, 3, 4)));
} // namespace vgui
