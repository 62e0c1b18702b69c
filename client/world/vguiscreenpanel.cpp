/*
 * Builds the panel shown on an in-world screen from a screen type's keys. The registered factory
 * constructs the panel and runs Init, which loads the layout, checks the size and then links the
 * panel to its screen entity. MakeControlByClassName swaps two control classes for bitmap ones.
 * Layout trees come from one cache shared by the panels, so a file is read at most once until
 * ClearKeyValuesFileCache.
 */
#include "client/world/vguiscreenpanel.h"

#include <cstring>

#include "client/menus/bitmapbutton.h"
#include "client/menus/bitmappanel.h"
#include "client/world/vguiscreen.h"
#include "engine/ifilesystem.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/utldict.h"

namespace
{
// Cached key-values trees by file name (letter case ignored).
CUtlDict<KeyValues *, unsigned short> &KeyValuesFileCache()
{
	static CUtlDict<KeyValues *, unsigned short> s_Cache(true);
	return s_Cache;
}

CPanelFactory<CVGuiScreenPanel, VGuiScreenInitData_t> s_ScreenPanelFactory;
CPanelTypeRegistration s_ScreenPanelType("vgui_screen_panel", &s_ScreenPanelFactory);
} // namespace

KeyValues *LoadCachedKeyValues(const char *fileName)
{
	if (!fileName)
		fileName = "";
	CUtlDict<KeyValues *, unsigned short> &cache = KeyValuesFileCache();
	const unsigned short found = cache.Find(fileName);
	if (found != cache.InvalidIndex())
		return cache[found];
	KeyValues *tree = new KeyValues(fileName);
	// A failed read is cached as an empty tree, so later calls for that name get it without
	// another attempt, even if the file has appeared since.
	if (!g_pFullFileSystem || !tree->ReadFromFile(g_pFullFileSystem, fileName, nullptr))
		tree->Clear();
	cache.Insert(fileName, tree);
	return tree;
}

void ClearKeyValuesFileCache()
{
	CUtlDict<KeyValues *, unsigned short> &cache = KeyValuesFileCache();
	// Tree pointers handed out earlier are dead after this, so no caller may keep one across it.
	for (unsigned short i = cache.First(); i != cache.InvalidIndex(); i = cache.Next(i))
		cache[i]->Destroy();
	cache.RemoveAll();
}

CVGuiScreenPanel::CVGuiScreenPanel(vgui::Panel *parent, const char *panelName) : EditablePanel(parent, panelName)
{
}

CVGuiScreenPanel::CVGuiScreenPanel(vgui::Panel *parent, const char *panelName, vgui::SchemeId scheme)
	: EditablePanel(parent, panelName, scheme)
{
}

vgui::Panel *CVGuiScreenPanel::MakeControlByClassName(const char *className)
{
	// In-world screens draw their pictures and picture buttons from texture
	// files: the bitmap panel and button.
	if (className && !strcmp(className, "MaterialImage"))
		return new CBitmapPanel(nullptr, "BitmapPanel");
	if (className && !strcmp(className, "MaterialButton"))
		return new CBitmapButton(nullptr, "BitmapButton", "");
	return EditablePanel::MakeControlByClassName(className);
}

bool CVGuiScreenPanel::Init(KeyValues *keyValues, VGuiScreenInitData_t *initData)
{
	const char *resFile = keyValues ? keyValues->ReadString("resfile", "") : "";
	if (resFile[0])
		LoadLayoutFile(resFile, nullptr, LoadCachedKeyValues(resFile));
	const int wide = keyValues ? keyValues->ReadInt("pixelswide", 240) : 240;
	const int tall = keyValues ? keyValues->ReadInt("pixelshigh", 160) : 160;
	// Only absent keys get the defaults: no "pixelswide" gives 240, while one of 0 is refused
	// here, before the screen entity's input flag is touched.
	if (wide <= 0 || tall <= 0)
		return false;
	if (initData)
	{
		m_hScreenEntity = initData->m_pScreenEntity;
		// A screen type that takes no input is drawn but never looked at.
		if (auto *screen = dynamic_cast<C_VGuiScreen *>(initData->m_pScreenEntity))
			screen->SetTakesInput((keyValues ? keyValues->ReadInt("acceptsinput", 1) : 1) != 0);
	}
	// Comes after the layout file so that the type's size is the one that stands.
	PlaceAndResize(0, 0, wide, tall);
	return true;
}
