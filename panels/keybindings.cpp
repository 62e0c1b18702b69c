#include "panels/keybindings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/vgui/keycode.h"
#include "panels/classmapdictionary.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
struct KeyNameRow
{
	const char *m_pName;
	const char *m_pDisplay;
};

// Code order, 0 to 106.
const KeyNameRow kKeyNames[] = {
	{"KEY_NONE", "None"},
	{"KEY_0", "0"}, {"KEY_1", "1"}, {"KEY_2", "2"}, {"KEY_3", "3"}, {"KEY_4", "4"},
	{"KEY_5", "5"}, {"KEY_6", "6"}, {"KEY_7", "7"}, {"KEY_8", "8"}, {"KEY_9", "9"},
	{"KEY_A", "A"}, {"KEY_B", "B"}, {"KEY_C", "C"}, {"KEY_D", "D"}, {"KEY_E", "E"}, {"KEY_F", "F"},
	{"KEY_G", "G"}, {"KEY_H", "H"}, {"KEY_I", "I"}, {"KEY_J", "J"}, {"KEY_K", "K"}, {"KEY_L", "L"},
	{"KEY_M", "M"}, {"KEY_N", "N"}, {"KEY_O", "O"}, {"KEY_P", "P"}, {"KEY_Q", "Q"}, {"KEY_R", "R"},
	{"KEY_S", "S"}, {"KEY_T", "T"}, {"KEY_U", "U"}, {"KEY_V", "V"}, {"KEY_W", "W"}, {"KEY_X", "X"},
	{"KEY_Y", "Y"}, {"KEY_Z", "Z"},
	{"KEY_PAD_0", "Key Pad 0"}, {"KEY_PAD_1", "Key Pad 1"}, {"KEY_PAD_2", "Key Pad 2"}, {"KEY_PAD_3", "Key Pad 3"},
	{"KEY_PAD_4", "Key Pad 4"}, {"KEY_PAD_5", "Key Pad 5"}, {"KEY_PAD_6", "Key Pad 6"}, {"KEY_PAD_7", "Key Pad 7"},
	{"KEY_PAD_8", "Key Pad 8"}, {"KEY_PAD_9", "Key Pad 9"},
	{"KEY_PAD_DIVIDE", "Key Pad /"}, {"KEY_PAD_MULTIPLY", "Key Pad *"}, {"KEY_PAD_MINUS", "Key Pad -"},
	{"KEY_PAD_PLUS", "Key Pad +"}, {"KEY_PAD_ENTER", "Key Pad Enter"}, {"KEY_PAD_DECIMAL", "Key Pad ."},
	// The semicolon shows a comma: kept as the table has always had it,
	// since saved display texts and translations are keyed to it.
	{"KEY_LBRACKET", "["}, {"KEY_RBRACKET", "]"}, {"KEY_SEMICOLON", ","}, {"KEY_APOSTROPHE", "'"},
	{"KEY_BACKQUOTE", "`"}, {"KEY_COMMA", ","}, {"KEY_PERIOD", "."}, {"KEY_SLASH", "/"}, {"KEY_BACKSLASH", "\\"},
	{"KEY_MINUS", "-"}, {"KEY_EQUAL", "="},
	{"KEY_ENTER", "Enter"}, {"KEY_SPACE", "Space"}, {"KEY_BACKSPACE", "Backspace"}, {"KEY_TAB", "Tab"},
	{"KEY_CAPSLOCK", "Caps Lock"}, {"KEY_NUMLOCK", "Num Lock"}, {"KEY_ESCAPE", "Escape"},
	{"KEY_SCROLLLOCK", "Scroll Lock"},
	// "PdDn" likewise: the key's text as it has always been shown.
	{"KEY_INSERT", "Ins"}, {"KEY_DELETE", "Del"}, {"KEY_HOME", "Home"}, {"KEY_END", "End"}, {"KEY_PAGEUP", "PgUp"},
	{"KEY_PAGEDOWN", "PdDn"}, {"KEY_BREAK", "Break"},
	{"KEY_LSHIFT", "Shift"}, {"KEY_RSHIFT", "Shift"}, {"KEY_LALT", "Alt"}, {"KEY_RALT", "Alt"},
	{"KEY_LCONTROL", "Ctrl"}, {"KEY_RCONTROL", "Ctrl"}, {"KEY_LWIN", "Windows"}, {"KEY_RWIN", "Windows"},
	{"KEY_APP", "App"},
	{"KEY_UP", "Up"}, {"KEY_LEFT", "Left"}, {"KEY_DOWN", "Down"}, {"KEY_RIGHT", "Right"},
	{"KEY_F1", "F1"}, {"KEY_F2", "F2"}, {"KEY_F3", "F3"}, {"KEY_F4", "F4"}, {"KEY_F5", "F5"}, {"KEY_F6", "F6"},
	{"KEY_F7", "F7"}, {"KEY_F8", "F8"}, {"KEY_F9", "F9"}, {"KEY_F10", "F10"}, {"KEY_F11", "F11"}, {"KEY_F12", "F12"},
	{"KEY_CAPSLOCKTOGGLE", "Caps Lock Toggle"}, {"KEY_NUMLOCKTOGGLE", "Num Lock Toggle"},
	{"KEY_SCROLLLOCKTOGGLE", "Scroll Lock Toggle"},
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == KEY_COUNT, "one row per key code");

// The process-wide dictionary of key-binding maps. The maps come from a
// pool that hands them out 32 at a time and lives until the process ends;
// at exit the pool goes first, then the dictionary with its name copies.
class CPanelKeyBindingMapDictionary
{
public:
	CPanelKeyBindingMapDictionary() = default;
	CPanelKeyBindingMapDictionary(const CPanelKeyBindingMapDictionary &) = delete;
	CPanelKeyBindingMapDictionary &operator=(const CPanelKeyBindingMapDictionary &) = delete;
	~CPanelKeyBindingMapDictionary()
	{
		for (Entry &entry : m_Entries)
		{
			ClearKeyAssignments(entry.m_pMap->m_DefaultKeys);
			ClearKeyAssignments(entry.m_pMap->m_BoundKeys);
		}
		m_PanelKeyBindingMapPool.clear();
		for (Entry &entry : m_Entries)
			delete[] entry.m_pKey;
	}

	KeyBindingClassMap *Find(const char *className)
	{
		const char *key = CClassMapDictionary<KeyBindingClassMap>::StripNamespace(className);
		for (Entry &entry : m_Entries)
		{
			if (V_CompareNoCase(entry.m_pKey, key) == 0)
				return entry.m_pMap;
		}
		return nullptr;
	}

	KeyBindingClassMap *Add(const char *className)
	{
		const char *key = CClassMapDictionary<KeyBindingClassMap>::StripNamespace(className);
		if (m_UsedInBlock == kBlock || m_PanelKeyBindingMapPool.empty())
		{
			m_PanelKeyBindingMapPool.emplace_back(new KeyBindingClassMap[kBlock]);
			m_UsedInBlock = 0;
		}
		KeyBindingClassMap *map = &m_PanelKeyBindingMapPool.back()[m_UsedInBlock++];
		m_Entries.AddToTail(Entry{V_DuplicateN(key, -1), map});
		return map;
	}

private:
	static constexpr int kBlock = 32;
	struct Entry
	{
		char *m_pKey;
		KeyBindingClassMap *m_pMap;
	};
	CUtlVector<Entry> m_Entries;
	std::vector<std::unique_ptr<KeyBindingClassMap[]>> m_PanelKeyBindingMapPool;
	int m_UsedInBlock = 0;
};

CPanelKeyBindingMapDictionary &Dictionary()
{
	static CPanelKeyBindingMapDictionary s_Dictionary;
	return s_Dictionary;
}

// The contexts, by handle; never removed.
CUtlVector<KeyBindingFileContext *> &Contexts()
{
	static struct Owner
	{
		CUtlVector<KeyBindingFileContext *> m_List;
		~Owner()
		{
			for (KeyBindingFileContext *context : m_List)
				delete context;
		}
	} s_Contexts;
	return s_Contexts.m_List;
}
} // namespace

KeyAssignment CopyKeyAssignment(const KeyAssignment &source)
{
	KeyAssignment copy = source;
	if (!source.m_bBorrowedName)
		copy.m_pBindingName = V_DuplicateN(source.m_pBindingName ? source.m_pBindingName : "", -1);
	return copy;
}

void FreeKeyAssignment(KeyAssignment &assignment)
{
	if (!assignment.m_bBorrowedName)
		delete[] assignment.m_pBindingName;
	assignment.m_pBindingName = nullptr;
}

void ClearKeyAssignments(CUtlVector<KeyAssignment> &list)
{
	for (KeyAssignment &assignment : list)
		FreeKeyAssignment(assignment);
	list.RemoveAll();
}

KeyBindingClassMap *FindOrAddPanelKeyBindingMap(const char *className)
{
	if (KeyBindingClassMap *map = Dictionary().Find(className))
		return map;
	return Dictionary().Add(className);
}

KeyBindingClassMap *LookupPanelKeyBindingMap(const char *className)
{
	return Dictionary().Find(className);
}

bool DeclareKeyBindingClass(const char *className, const char *baseClassName, const char *(*classNameFunc)())
{
	KeyBindingClassMap *map = FindOrAddPanelKeyBindingMap(className);
	map->m_pClassNameFunc = classNameFunc;
	map->m_pBaseMap = baseClassName ? FindOrAddPanelKeyBindingMap(baseClassName) : nullptr;
	return true;
}

bool AddKeyBindingDecl(const char *className, const char *bindingName, KeyBindingHandler handler, bool passive)
{
	FindOrAddPanelKeyBindingMap(className)->m_Declarations.AddToTail(
		KeyBindingDecl{bindingName, handler, static_cast<unsigned char>(passive ? 1 : 0)});
	return true;
}

bool AddDefaultKeyBinding(const char *className, const char *bindingName, int keyCode, int modifiers)
{
	KeyBindingClassMap *map = FindOrAddPanelKeyBindingMap(className);
	const KeyAssignment key{1, const_cast<char *>(bindingName), keyCode, modifiers};
	map->m_DefaultKeys.AddToTail(key);
	map->m_BoundKeys.AddToTail(key);
	return true;
}

int CreateKeyBindingFileContext(const char *fileName, const char *pathId)
{
	CUtlVector<KeyBindingFileContext *> &contexts = Contexts();
	KeyBindingFileContext *context = new KeyBindingFileContext();
	context->m_Handle = contexts.Count() + 1;
	context->m_FileName = CGlobalSymbol(fileName ? fileName : "");
	context->m_PathId = pathId ? CGlobalSymbol(pathId) : CGlobalSymbol();
	contexts.AddToTail(context);
	return context->m_Handle;
}

KeyBindingFileContext *FindKeyBindingContext(int handle)
{
	CUtlVector<KeyBindingFileContext *> &contexts = Contexts();
	return handle >= 1 && handle <= contexts.Count() ? contexts[handle - 1] : nullptr;
}

void AddPanelToKeyBindingContext(int handle, Panel *panel)
{
	if (!panel || !panel->PanelName()[0])
	{
		Warning("Can't add Keybindings Context for unnamed panels\n");
		return;
	}
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	if (!context || context->m_Panels.Find(panel) != context->m_Panels.InvalidIndex())
		return;
	context->m_Panels.AddToTail(panel);
}

void RemovePanelFromKeyBindingContext(int handle, Panel *panel)
{
	if (KeyBindingFileContext *context = FindKeyBindingContext(handle))
		context->m_Panels.FindAndRemove(panel);
}

int KeyBindingContextPanelCount(int handle)
{
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	return context ? context->m_Panels.Count() : 0;
}

Panel *KeyBindingContextPanelAt(int handle, int index)
{
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	if (!context || index < 0 || index >= context->m_Panels.Count())
		return nullptr;
	return context->m_Panels[index];
}

void WriteKeyBindingFile(int handle)
{
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	if (!context)
		return;
	const char *pathId = context->m_PathId == UTL_INVAL_SYMBOL ? nullptr : context->m_PathId.GetText();
	Panel::SaveKeyBindings(handle, context->m_FileName.GetText(), pathId);
}

void RevertContextKeyBindings(int handle)
{
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	if (!context)
		return;
	for (Panel *panel : context->m_Panels)
		panel->RevertKeyBindingsToDefaults();
}

int KeyCodeFromName(const char *name)
{
	if (!name)
		return KEY_NONE;
	for (int code = 0; code < KEY_COUNT; ++code)
	{
		if (V_CompareNoCase(kKeyNames[code].m_pName, name) == 0)
			return code;
	}
	return KEY_NONE;
}

const char *KeyNameFromCode(int code)
{
	return code >= 0 && code < KEY_COUNT ? kKeyNames[code].m_pName : "";
}

const wchar *KeyDisplayText(int code)
{
	static wchar s_Buffer[64];
	if (code < 0 || code >= KEY_COUNT)
	{
		s_Buffer[0] = 0;
		return s_Buffer;
	}
	const char *display = kKeyNames[code].m_pDisplay;
	if (ILocalize *localize = LocalizeService())
	{
		if (const wchar *token = localize->Find(display))
			return token;
	}
	// The texts are ASCII.
	int i = 0;
	for (; display[i] && i < 63; ++i)
		s_Buffer[i] = static_cast<wchar>(static_cast<unsigned char>(display[i]));
	s_Buffer[i] = 0;
	return s_Buffer;
}

const wchar *KeyBindingDisplayText(int code, int modifiers)
{
	static wchar s_Buffer[256];
	int length = 0;
	auto append = [&](const wchar *text) {
		for (; text && *text && length < 255; ++text)
			s_Buffer[length++] = *text;
	};
	auto appendAscii = [&](const char *text) {
		for (; *text && length < 255; ++text)
			s_Buffer[length++] = static_cast<wchar>(*text);
	};
	bool any = false;
	const struct
	{
		int m_Bit;
		const char *m_pWord;
	} kWords[] = {{MODIFIER_SHIFT, "Shift"}, {MODIFIER_CTRL, "Ctrl"}, {MODIFIER_ALT, "Alt"}};
	for (const auto &word : kWords)
	{
		if (!(modifiers & word.m_Bit))
			continue;
		if (any)
			appendAscii("+");
		appendAscii(word.m_pWord);
		any = true;
	}
	if (any)
		appendAscii("+");
	append(KeyDisplayText(code));
	s_Buffer[length] = 0;
	return s_Buffer;
}

void WriteIndentedLine(CUtlVector<char> &text, int level, const char *format, ...)
{
	char line[2048];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	for (int i = 0; i < level; ++i)
		text.AddMultipleToTail(4, "    ");
	text.AddMultipleToTail(static_cast<int>(strlen(line)), line);
}
} // namespace vgui
