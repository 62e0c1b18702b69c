// vgui::Panel's key bindings: the class-chain lookups, the dispatch a typed
// key runs first, and the reading and writing of a context's file.
#include "panels/controls.h"
#include "panels/keybindings.h"
#include "panels/panel.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// Bounded: a base chain is never longer than the maps that exist.
constexpr int kMaxChain = 256;

// A null name counts as an empty one, so two nulls compare equal. Case is ignored, which lets a
// hand-edited file spell a binding or panel name in any case.
bool NamesEqual(const char *a, const char *b)
{
	return V_CompareNoCase(a ? a : "", b ? b : "") == 0;
}
} // namespace

KeyBindingClassMap *Panel::ClassKeyBindingMap()
{
	// The lambda runs once, on the first call. It declares the class before looking its map up,
	// and the null base makes this map the end of a chain walk. The map is shared by the panels of
	// the class, so a key changed through one of them changes for the others too.
	static KeyBindingClassMap *s_pMap = [] {
		DeclareKeyBindingClass("Panel", nullptr, &Panel::StaticClassName);
		return FindOrAddPanelKeyBindingMap("Panel");
	}();
	return s_pMap;
}

void Panel::SetKeyBindingContext(int handle)
{
	// A panel leaves the context it had: the context would otherwise keep
	// its pointer past the panel's deletion.
	if (handle != m_KeyBindingContext)
		RemovePanelFromKeyBindingContext(m_KeyBindingContext, this);
	AddPanelToKeyBindingContext(handle, this);
	m_KeyBindingContext = handle;
}

const char *Panel::KeyBindingsFileName()
{
	KeyBindingFileContext *context = FindKeyBindingContext(m_KeyBindingContext);
	return context ? context->m_FileName.GetText() : "";
}

// Null stands for two cases: no context, and a context saved without a path id. A caller that must
// tell them apart has to look at KeyBindingsFileName as well.
const char *Panel::KeyBindingsPathId()
{
	KeyBindingFileContext *context = FindKeyBindingContext(m_KeyBindingContext);
	if (!context || context->m_PathId == UTL_INVAL_SYMBOL)
		return nullptr;
	return context->m_PathId.GetText();
}

namespace
{
// Visits the maps of a class chain, most derived first, until the visit answers true.
template <class Visit> void ForEachMap(KeyBindingClassMap *map, Visit visit)
{
	for (int depth = 0; map && depth < kMaxChain; map = map->m_pBaseMap, ++depth)
	{
		if (visit(*map))
			return;
	}
}

// The first declaration of a name in a class chain, and the map holding it.
KeyBindingDecl *FindDecl(KeyBindingClassMap *chain, const char *bindingName, KeyBindingClassMap **holder)
{
	// The walk stops at the first match, so a derived class that declares a name again hides the
	// base's declaration. The holder is written only on a match; a caller must set it to null
	// beforehand.
	KeyBindingDecl *found = nullptr;
	ForEachMap(chain, [&](KeyBindingClassMap &map) {
		for (KeyBindingDecl &decl : map.m_Declarations)
		{
			if (NamesEqual(decl.m_pBindingName, bindingName))
			{
				found = &decl;
				if (holder)
					*holder = &map;
				return true;
			}
		}
		return false;
	});
	return found;
}
} // namespace

KeyBindingDecl *Panel::FindBindingDecl(const char *bindingName)
{
	return FindDecl(ClassKeyBindingMap(), bindingName, nullptr);
}

KeyBindingClassMap *Panel::FindBindingClassMap(const char *bindingName)
{
	KeyBindingClassMap *holder = nullptr;
	FindDecl(ClassKeyBindingMap(), bindingName, &holder);
	return holder;
}

// Answers the first default key of the name, from the most derived map that has one. Further
// defaults of the same name are not reported here, though RevertKeyBindingsToDefaults copies them.
KeyAssignment *Panel::FindDefaultKey(const char *bindingName)
{
	KeyAssignment *found = nullptr;
	ForEachMap(ClassKeyBindingMap(), [&](KeyBindingClassMap &map) {
		for (KeyAssignment &key : map.m_DefaultKeys)
		{
			if (NamesEqual(key.m_pBindingName, bindingName))
			{
				found = &key;
				return true;
			}
		}
		return false;
	});
	return found;
}

// Appends to the list without emptying it. The pointers lead into the maps' own m_BoundKeys, so
// they must not be kept across a BindKey or a revert, either of which can move or clear that
// storage.
void Panel::CollectBoundKeys(const char *bindingName, CUtlVector<KeyAssignment *> &list)
{
	ForEachMap(ClassKeyBindingMap(), [&](KeyBindingClassMap &map) {
		for (KeyAssignment &key : map.m_BoundKeys)
		{
			if (NamesEqual(key.m_pBindingName, bindingName))
				list.AddToTail(&key);
		}
		return false;
	});
}

// Modifiers must match exactly: a key bound with ctrl alone does not answer for ctrl and shift
// together. The visit answers false even after a match, so the scan covers the whole chain and a
// later match replaces an earlier one. A key whose binding name no class declares is passed over.
KeyBindingDecl *Panel::FindBindingForKey(int code, int modifiers)
{
	KeyBindingDecl *found = nullptr;
	ForEachMap(ClassKeyBindingMap(), [&](KeyBindingClassMap &map) {
		for (KeyAssignment &key : map.m_BoundKeys)
		{
			if (key.m_KeyCode != code || key.m_Modifiers != modifiers)
				continue;
			if (KeyBindingDecl *decl = FindBindingDecl(key.m_pBindingName))
				found = decl;
		}
		return false;
	});
	return found;
}

// A binding that is not passive ends the dispatch, even when it has no handler. A passive one runs
// its handler and the key still travels on to the parent. A panel that takes no keyboard input
// skips its own bindings but can still pass the key up, as long as BindingChainToParent allows it.
bool Panel::DispatchKeyBinding(KeyCode code, int modifiers)
{
	if (IsKeyboardInputAllowed())
	{
		KeyBindingDecl *decl = FindBindingForKey(code, modifiers);
		if (decl && IsWithinMouseCapture())
		{
			if (decl->m_pHandler)
				(this->*(decl->m_pHandler))();
			if (!decl->m_bPassive)
				return true;
		}
	}
	if (BindingChainToParent())
	{
		if (Panel *parent = ParentPanel())
			return parent->DispatchKeyBinding(code, modifiers);
	}
	return false;
}

// The key goes into the map that declares the binding, which may be a base class's, and so reaches
// every panel whose chain holds that map. An undeclared name is ignored. The name is duplicated
// because ApplyKeyBindingRecord passes text from a KeyValues record that is destroyed after the
// load.
void Panel::BindKey(const char *bindingName, int code, int modifiers)
{
	KeyBindingClassMap *map = FindBindingClassMap(bindingName);
	if (!map)
		return;
	map->m_BoundKeys.AddToTail(KeyAssignment{0, V_DuplicateN(bindingName, -1), code, modifiers});
}

void Panel::RevertKeyBindingsToDefaults()
{
	ForEachMap(ClassKeyBindingMap(), [](KeyBindingClassMap &map) {
		// Clearing first keeps repeated reverts from piling up the same keys. The defaults are
		// copied, so m_DefaultKeys stays intact for the next revert.
		ClearKeyAssignments(map.m_BoundKeys);
		for (const KeyAssignment &key : map.m_DefaultKeys)
			map.m_BoundKeys.AddToTail(CopyKeyAssignment(key));
		return false;
	});
}

void Panel::RereadOwnKeyBindings()
{
	// The revert comes first so that defaults remain in force when the file cannot be read or has
	// no section for this panel. When a section is found, ApplyKeyBindingRecord clears the keys
	// again before binding its own.
	RevertKeyBindingsToDefaults();
	ReloadPanelKeyBindings(m_KeyBindingContext, this);
}

// Works in three passes: clear the bound keys of the whole chain, bind what the section lists,
// then fill the gaps from the defaults. The answer is true once the section names at least one
// declared binding, even if its key was already taken. Without a context, a panel name or a
// section nothing is changed.
bool Panel::ApplyKeyBindingRecord(KeyValues *section)
{
	if (!HasKeyBindingContext() || !PanelName()[0] || !section)
		return false;
	AddPanelToKeyBindingContext(m_KeyBindingContext, this);

	ForEachMap(ClassKeyBindingMap(), [](KeyBindingClassMap &map) {
		ClearKeyAssignments(map.m_BoundKeys);
		return false;
	});

	bool any = false;
	for (KeyValues *binding = section->FirstChild(); binding; binding = binding->NextSibling())
	{
		const char *name = binding->GetKeyNameText();
		if (!name[0])
			continue;
		if (!FindBindingDecl(name))
		{
			Warning("KeyBinding for panel '%s' contained unknown binding '%s'\n", PanelName(), name);
			continue;
		}
		any = true;
		const int code = KeyCodeFromName(binding->ReadString("keycode", ""));
		int modifiers = 0;
		if (binding->ReadInt("shift", 0) != 0)
			modifiers |= MODIFIER_SHIFT;
		if (binding->ReadInt("ctrl", 0) != 0)
			modifiers |= MODIFIER_CTRL;
		if (binding->ReadInt("alt", 0) != 0)
			modifiers |= MODIFIER_ALT;
		// The first record to claim a key and modifier combination keeps it; a later one is
		// dropped without a warning. One binding may still hold several keys, since only the
		// combination is tested and not the name.
		if (!FindBindingForKey(code, modifiers))
			BindKey(name, code, modifiers);
	}

	// Declarations the section left without a key get their defaults.
	ForEachMap(ClassKeyBindingMap(), [this](KeyBindingClassMap &map) {
		for (int i = 0; i < map.m_Declarations.Count(); ++i)
		{
			const char *name = map.m_Declarations[i].m_pBindingName;
			// The whole chain is searched, not just this map, so a name declared in both a derived
			// and a base class is filled at most once. BindKey grows m_BoundKeys, which leaves
			// this loop over m_Declarations and the fallback pointer undisturbed.
			CUtlVector<KeyAssignment *> bound;
			CollectBoundKeys(name, bound);
			if (bound.Count() > 0)
				continue;
			KeyAssignment *fallback = FindDefaultKey(name);
			if (!fallback)
				continue;
			if (KeyBindingDecl *other = FindBindingForKey(fallback->m_KeyCode, fallback->m_Modifiers))
			{
				Warning("No binding for '%s', defautl key already bound to '%s'\n", name, other->m_pBindingName);
				continue;
			}
			BindKey(name, fallback->m_KeyCode, fallback->m_Modifiers);
		}
		return false;
	});
	return any;
}

namespace
{
// Reads a context's file and applies each named panel's section to it; with
// onlyName, only to the panels of that name.
void ApplyKeyBindingFile(KeyBindingFileContext *context, const char *onlyName)
{
	const char *pathId = context->m_PathId == UTL_INVAL_SYMBOL ? nullptr : context->m_PathId.GetText();
	KeyValues *file = new KeyValues("keybindings");
	if (file->ReadFromFile(FileSystemService(), context->m_FileName.GetText(), pathId))
	{
		// A panel may join or leave while its section is applied: walk a copy.
		CUtlVector<Panel *> panels;
		panels.AddVectorToTail(context->m_Panels);
		for (Panel *panel : panels)
		{
			const char *name = panel->PanelName();
			if (!name[0] || (onlyName && !NamesEqual(name, onlyName)))
				continue;
			if (KeyValues *section = file->LookupKey(name))
				panel->ApplyKeyBindingRecord(section);
			else
				Warning("Panel::ReloadKeyBindings:  Can't find entry for panel '%s'\n", name);
		}
	}
	file->Destroy();
}
} // namespace

void Panel::ReloadKeyBindings(int handle)
{
	if (KeyBindingFileContext *context = FindKeyBindingContext(handle))
		ApplyKeyBindingFile(context, nullptr);
}

// Matching is by name, so other panels in the context that share this panel's name have the
// section applied as well.
void Panel::ReloadPanelKeyBindings(int handle, Panel *panel)
{
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	if (!context || !panel || !panel->PanelName()[0])
		return;
	// The name is copied: the panel asked about may be any of the context's.
	char name[256];
	V_CopyString(name, panel->PanelName(), sizeof(name));
	ApplyKeyBindingFile(context, name);
}

void Panel::SaveKeyBindings(int handle, const char *fileName, const char *pathId)
{
	KeyBindingFileContext *context = FindKeyBindingContext(handle);
	if (!context || !fileName)
		return;
	// The text is built in memory and written in one go, in the layout ApplyKeyBindingFile reads:
	// panel name, binding name, then the key. Base-class keys are listed under each panel. A
	// binding without a key leaves no entry, so a later load gives it its default if that key is
	// free.
	CUtlVector<char> text;
	WriteIndentedLine(text, 0, "keybindings\n");
	WriteIndentedLine(text, 0, "{\n");
	for (Panel *panel : context->m_Panels)
	{
		if (!panel->PanelName()[0])
			continue;
		WriteIndentedLine(text, 1, "\"%s\"\n", panel->PanelName());
		WriteIndentedLine(text, 1, "{\n");
		ForEachMap(panel->ClassKeyBindingMap(), [&text](KeyBindingClassMap &map) {
			for (const KeyAssignment &key : map.m_BoundKeys)
			{
				WriteIndentedLine(text, 2, "\"%s\"\n", key.m_pBindingName ? key.m_pBindingName : "");
				WriteIndentedLine(text, 2, "{\n");
				WriteIndentedLine(text, 3, "\"keycode\"\t\"%s\"\n", KeyNameFromCode(key.m_KeyCode));
				// Only modifiers that are set get a line; the reader takes a missing one as 0.
				// Shift with alt writes "shift" and "alt" as 1 and leaves "ctrl" out.
				if (key.m_Modifiers & MODIFIER_SHIFT)
					WriteIndentedLine(text, 3, "\"shift\"\t\"1\"\n");
				if (key.m_Modifiers & MODIFIER_CTRL)
					WriteIndentedLine(text, 3, "\"ctrl\"\t\"1\"\n");
				if (key.m_Modifiers & MODIFIER_ALT)
					WriteIndentedLine(text, 3, "\"alt\"\t\"1\"\n");
				WriteIndentedLine(text, 2, "}\n");
			}
			return false;
		});
		WriteIndentedLine(text, 1, "}\n");
	}
	WriteIndentedLine(text, 0, "}\n");

	IFileSystem *files = FileSystemService();
	if (!files)
		return;
	if (files->FileExists(fileName, pathId) && !files->IsFileWritable(fileName, pathId))
		Warning("Panel::SaveKeyBindings '%s' is read-only!!!\n", fileName);
	FileHandle_t file = files->Open(fileName, "wb", pathId);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return;
	files->Write(text.Base(), text.Count(), file);
	files->Close(file);
}
} // namespace vgui
