/*
 * Turns definition files into a table of meta classes, builds panels from that table, and reads
 * colours, points and rectangles out of key values. LoadDefinitionFile keeps a file's tree in
 * m_DefinitionFiles, and ParseMetaClass adds records that point into that tree and hold the index
 * of an entry in m_PanelTypes. CreatePanel follows a record to its factory and hands it the tree's
 * keys. The trees own those keys, so a record must not be used once its tree is destroyed. A panel
 * type has to be installed before a file that names it is loaded.
 */
#include "client/hud/panelmetaclassmgr.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "client/core/clientutil.h"
#include "engine/ifilesystem.h"
#include "panels/panel.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "vstdlib/ikeyvaluessystem.h"

namespace
{
// Both dictionaries of definitions grow by 32 entries from room for 32.
constexpr int kDictionaryGrowth = 32;

// Lets every key of the tree that has a sub-key of the chain's name fall
// back on that sub-key, down through every key that has sub-keys.
void ChainKeys(KeyValues *keys, const char *chainName)
{
	if (KeyValues *chain = keys->LookupKey(chainName))
	{
		// A key is never made its own fallback.
		if (chain != keys)
			keys->SetChainedKey(chain);
	}
	for (KeyValues *child = keys->FirstBlockChild(); child; child = child->NextBlockSibling())
	{
		// Plain values are skipped, since they have no sub-keys to chain.
		if (child->FirstChild())
			ChainKeys(child, chainName);
	}
}

// The key's text, or the default when the key is missing.
const char *SettingText(KeyValues *keyValues, const char *keyName, const char *defaultText)
{
	return keyValues ? keyValues->ReadString(keyName, defaultText) : defaultText;
}
} // namespace

CPanelMetaClassMgrImp::CPanelMetaClassMgrImp()
	: m_PanelTypes(true, kDictionaryGrowth, kDictionaryGrowth), m_MetaClasses(true), m_DefinitionFiles(true)
{
	// The key-value system the definition trees come from is made before
	// the manager, so that it is still there when the manager frees them.
	KeyValuesSystem();
}

CPanelMetaClassMgrImp::~CPanelMetaClassMgrImp()
{
	// Only the trees need freeing here: the meta-class records merely point into them, and the
	// factories belong to whoever installed them.
	for (unsigned short i = m_DefinitionFiles.First(); i != m_DefinitionFiles.InvalidIndex();
		 i = m_DefinitionFiles.Next(i))
		m_DefinitionFiles[i]->Destroy();
}

IPanelMetaClassMgr *GetPanelMetaClassManager()
{
	return PanelMetaClassManagerInstance();
}

CPanelMetaClassMgrImp *PanelMetaClassManagerInstance()
{
	// Being local to the function, the manager is built on the first call, so a
	// CPanelTypeRegistration that runs during static initialisation finds it ready whatever the
	// order of the source files.
	static CPanelMetaClassMgrImp s_Manager;
	return &s_Manager;
}

void CPanelMetaClassMgrImp::InstallPanelType(const char *typeName, IPanelFactory *factory)
{
	// A null name is stored as an empty one, and a name longer than 255 characters is cut to fit.
	char lowered[256];
	snprintf(lowered, sizeof(lowered), "%s", typeName ? typeName : "");
	// The cast to unsigned char matters because tolower is undefined for negative values other
	// than EOF.
	for (char *c = lowered; *c; ++c)
		*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	m_PanelTypes.Insert(lowered, factory);
}

bool CPanelMetaClassMgrImp::HasPanelType(const char *typeName) const
{
	return m_PanelTypes.Find(typeName) != m_PanelTypes.InvalidIndex();
}

bool CPanelMetaClassMgrImp::HasMetaClass(const char *metaClassName) const
{
	return m_MetaClasses.Find(metaClassName) != m_MetaClasses.InvalidIndex();
}

void CPanelMetaClassMgrImp::RemoveMetaClassesOf(unsigned short fileIndex)
{
	unsigned short i = m_MetaClasses.First();
	while (i != m_MetaClasses.InvalidIndex())
	{
		// The successor is fetched before the removal, because entry i can no longer be stepped
		// from once it is gone.
		const unsigned short next = m_MetaClasses.Next(i);
		if (m_MetaClasses[i].m_FileIndex == fileIndex)
			m_MetaClasses.RemoveAt(i);
		i = next;
	}
}

void CPanelMetaClassMgrImp::LoadDefinitionFile(const char *fileName)
{
	if (!fileName)
		return;
	// On a reload the old records go first, since they point into the tree destroyed next. Their
	// names are then free again, so the new definitions don't count as duplicates of the old ones.
	const unsigned short previous = m_DefinitionFiles.Find(fileName);
	if (previous != m_DefinitionFiles.InvalidIndex())
	{
		RemoveMetaClassesOf(previous);
		m_DefinitionFiles[previous]->Destroy();
		m_DefinitionFiles.RemoveAt(previous);
	}

	KeyValues *tree = new KeyValues(fileName);
	// The tree is entered before it is read because the records need its index; a failed read
	// takes the entry out again. After a failed reload the file's earlier meta classes are
	// therefore gone as well.
	const unsigned short fileIndex = m_DefinitionFiles.Insert(fileName, tree);
	if (!g_pFullFileSystem || !tree->ReadFromFile(g_pFullFileSystem, fileName))
	{
		Warning("Couldn't find metaclass definition file %s\n", fileName);
		tree->Destroy();
		m_DefinitionFiles.RemoveAt(fileIndex);
		return;
	}
	for (KeyValues *metaClass = tree->FirstChild(); metaClass; metaClass = metaClass->NextSibling())
	{
		const char *name = metaClass->GetKeyNameText();
		if (!ParseMetaClass(fileName, name, metaClass, fileIndex))
			Warning("MetaClass missing for %s\n", name);
	}
}

bool CPanelMetaClassMgrImp::ParseMetaClass(const char *fileName, const char *metaClassName, KeyValues *keyValues,
	unsigned short fileIndex)
{
	// This test comes first so that the existing record stays untouched. A false return also makes
	// LoadDefinitionFile print its own warning and go on with the next definition.
	if (HasMetaClass(metaClassName))
	{
		Warning("Meta class %s duplicately defined (file %s)\n", metaClassName, fileName);
		return false;
	}
	// A definition that is a plain value has no "type" key.
	const char *type = keyValues->FirstChild() ? keyValues->ReadString("type", "") : "";
	if (!type[0])
	{
		Warning("Unable to find type of meta class %s in file %s\n", metaClassName, fileName);
		return false;
	}
	// The index is resolved now and not at creation, so a type installed later doesn't rescue a
	// definition already rejected; its file would have to be loaded again.
	const unsigned short typeIndex = m_PanelTypes.Find(type);
	if (typeIndex == m_PanelTypes.InvalidIndex())
	{
		Warning("Type %s of meta class %s undefined!\n", type, metaClassName);
		return false;
	}
	m_MetaClasses.Insert(metaClassName, MetaClassRecord{fileIndex, typeIndex, keyValues});
	return true;
}

vgui::Panel *CPanelMetaClassMgrImp::CreatePanel(const char *metaClassName, int sortOrder, void *initData,
	vgui::Panel *parent, const char *chainName)
{
	const unsigned short index = m_MetaClasses.Find(metaClassName);
	if (index == m_MetaClasses.InvalidIndex())
		return nullptr;
	const MetaClassRecord &record = m_MetaClasses[index];
	IPanelFactory *factory = m_PanelTypes[record.m_TypeIndex];
	// The chaining alters the stored tree, not a copy, so later panels of this meta class see it
	// too, even when they are created without a chain name.
	if (chainName && chainName[0])
		ChainKeys(record.m_pKeyValues, chainName);
	vgui::Panel *panel = factory ? factory->CreatePanel(metaClassName, record.m_pKeyValues, initData, parent) : nullptr;
	if (panel)
		panel->SetDrawOrder(sortOrder);
	return panel;
}

void CPanelMetaClassMgrImp::DestroyPanel(vgui::Panel *panel)
{
	delete panel;
}

void CMetaClassPanelHolder::Activate(const char *metaClassName, vgui::Panel *parent, int sortOrder, void *initData)
{
	// The old panel goes before the new one is made, so the two never exist together. If creation
	// fails, the holder is left empty.
	Deactivate();
	m_pPanel = GetPanelMetaClassManager()->CreatePanel(metaClassName, sortOrder, initData, parent, nullptr);
}

void CMetaClassPanelHolder::Deactivate()
{
	if (!m_pPanel)
		return;
	GetPanelMetaClassManager()->DestroyPanel(m_pPanel);
	// Clearing the pointer lets Deactivate run again harmlessly, as it does when the destructor
	// follows an explicit call.
	m_pPanel = nullptr;
}

bool ReadColorQuad(KeyValues *keyValues, const char *keyName, int &r, int &g, int &b, int &a)
{
	// Presetting all four means a short text leaves the rest at 255: "10 20" gives 10, 20, 255,
	// 255 and returns false. With %i, a leading 0 means octal and 0x means hexadecimal.
	r = g = b = a = 255;
	const char *text = SettingText(keyValues, keyName, "255 255 255 255");
	if (!text[0])
		return false;
	if (sscanf(text, "%i %i %i %i", &r, &g, &b, &a) != 4)
	{
		Warning("Couldn't scan four color values from %s\n", text);
		return false;
	}
	return true;
}

bool ReadColorQuad(KeyValues *keyValues, const char *keyName, Color &color)
{
	int r, g, b, a;
	const bool read = ReadColorQuad(keyValues, keyName, r, g, b, a);
	// The colour is set even when the read fails, from whatever values the other overload left.
	color = Color(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
		static_cast<unsigned char>(a));
	return read;
}

namespace
{
// A value on the 640 × 480 reference screen in the screen's pixels.
int ScaledToScreen(int value, int screenSize, float reference)
{
	// The cast drops the fraction: 3 on a screen 1024 wide is 4.8 and becomes 4.
	return static_cast<int>(static_cast<float>(value) * static_cast<float>(screenSize) * (1.0f / reference));
}
} // namespace

void ReadScreenCoord(KeyValues *keyValues, const char *keyName, int &x, int &y)
{
	x = y = 0;
	const char *text = SettingText(keyValues, keyName, "0 0");
	if (!text[0])
		return;
	// Scanning into locals keeps x and y at 0 when only the first number can be read.
	int readX = 0;
	int readY = 0;
	if (sscanf(text, "%i %i", &readX, &readY) != 2)
	{
		Warning("Couldn't scan 2d coordinate values from %s\n", text);
		return;
	}
	x = ScaledToScreen(readX, QueryScreenWidth(), 640.0f);
	y = ScaledToScreen(readY, QueryScreenHeight(), 480.0f);
}

bool ReadScreenRect(KeyValues *keyValues, const char *keyName, int &x, int &y, int &wide, int &tall)
{
	x = y = wide = tall = 0;
	const char *text = SettingText(keyValues, keyName, "0 0 0 0");
	if (!text[0])
		return false;
	int read[4] = {0, 0, 0, 0};
	if (sscanf(text, "%i %i %i %i", &read[0], &read[1], &read[2], &read[3]) != 4)
	{
		Warning("Couldn't scan rectangle values from %s\n", text);
		return false;
	}
	// Horizontal and vertical values scale separately, so a square on the reference screen is
	// stretched on a screen that isn't 4:3.
	const int width = QueryScreenWidth();
	const int height = QueryScreenHeight();
	x = ScaledToScreen(read[0], width, 640.0f);
	y = ScaledToScreen(read[1], height, 480.0f);
	wide = ScaledToScreen(read[2], width, 640.0f);
	tall = ScaledToScreen(read[3], height, 480.0f);
	return true;
}
