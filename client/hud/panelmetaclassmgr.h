// The panel meta-class manager: data files define named kinds of panels
// (meta classes), each naming a registered panel type and carrying the key
// values a panel of that kind is built with; code creates a panel by
// meta-class name and the type's factory builds it from those keys.
//
//   "VGUI_Screens"
//   {
//       "zyr_control_screen" { "type" "zyr_control_panel"  "pixelswide" "480" }
//   }
//
// Panel types are stored lower-cased; types and meta-class names are looked
// up without regard to letter case. Loading a file again replaces exactly
// the meta classes that came from it; a name already defined (by any file)
// is reported as a duplicate and keeps its first definition. Each bad
// definition is reported with a warning and skipped; loading goes on.
//
// The same file holds the three readers of screen settings used by the
// bitmap panels: a colour quadruple, a point and a rectangle given on a
// 640 × 480 reference screen.
#pragma once

#include "tier1/color.h"
#include "tier1/utldict.h"

class KeyValues;
namespace vgui
{
class Panel;
}

// Builds a panel for a meta class from its key values.
class IPanelFactory
{
public:
	virtual vgui::Panel *CreatePanel(const char *metaClassName, KeyValues *keyValues, void *initData,
		vgui::Panel *parent) = 0;

protected:
	~IPanelFactory() = default;
};

class IPanelMetaClassMgr
{
public:
	virtual void LoadDefinitionFile(const char *fileName) = 0;
	virtual void InstallPanelType(const char *typeName, IPanelFactory *factory) = 0;
	// The meta class's panel at the drawing order, or none (an unknown name,
	// a type without a factory or a factory that made none). With a chain
	// section name, each key of the definition that has a sub-key of that
	// name falls back on it (recursively; the chaining stays).
	virtual vgui::Panel *CreatePanel(const char *metaClassName, int sortOrder, void *initData, vgui::Panel *parent,
		const char *chainName) = 0;
	virtual void DestroyPanel(vgui::Panel *panel) = 0;
	virtual ~IPanelMetaClassMgr() = default;
};

class CPanelMetaClassMgrImp final : public IPanelMetaClassMgr
{
public:
	CPanelMetaClassMgrImp();
	~CPanelMetaClassMgrImp() override;

	void LoadDefinitionFile(const char *fileName) override;
	void InstallPanelType(const char *typeName, IPanelFactory *factory) override;
	vgui::Panel *CreatePanel(const char *metaClassName, int sortOrder, void *initData, vgui::Panel *parent,
		const char *chainName) override;
	void DestroyPanel(vgui::Panel *panel) override;

	bool HasPanelType(const char *typeName) const;
	bool HasMetaClass(const char *metaClassName) const;
	int MetaClassCount() const { return m_MetaClasses.Count(); }

private:
	struct MetaClassRecord
	{
		unsigned short m_FileIndex;
		unsigned short m_TypeIndex;
		KeyValues *m_pKeyValues;
	};
	bool ParseMetaClass(const char *fileName, const char *metaClassName, KeyValues *keyValues,
		unsigned short fileIndex);
	void RemoveMetaClassesOf(unsigned short fileIndex);

	CUtlDict<IPanelFactory *, unsigned short> m_PanelTypes;
	CUtlDict<MetaClassRecord, unsigned short> m_MetaClasses;
	CUtlDict<KeyValues *, unsigned short> m_DefinitionFiles;
};

// The one manager, made on first use.
IPanelMetaClassMgr *GetPanelMetaClassManager();
CPanelMetaClassMgrImp *PanelMetaClassManagerInstance();

// Installs a panel type at load.
class CPanelTypeRegistration
{
public:
	CPanelTypeRegistration(const char *typeName, IPanelFactory *factory)
	{
		GetPanelMetaClassManager()->InstallPanelType(typeName, factory);
	}
};

// Holds the panel of one meta class at a time.
class CMetaClassPanelHolder
{
public:
	CMetaClassPanelHolder() = default;
	~CMetaClassPanelHolder() { Deactivate(); }
	CMetaClassPanelHolder(const CMetaClassPanelHolder &) = delete;
	CMetaClassPanelHolder &operator=(const CMetaClassPanelHolder &) = delete;

	// Releases the panel held, then holds a new one of the meta class.
	void Activate(const char *metaClassName, vgui::Panel *parent, int sortOrder, void *initData);
	void Deactivate();
	vgui::Panel *HeldPanel() const { return m_pPanel; }

private:
	vgui::Panel *m_pPanel = nullptr;
};

// The colour "r g b a" under the key (default "255 255 255 255"); each value
// starts at 255. False for empty text, or with the warning "Couldn't scan
// four color values from %s\n" when four numbers are not there (those read
// stay).
bool ReadColorQuad(KeyValues *keyValues, const char *keyName, int &r, int &g, int &b, int &a);
bool ReadColorQuad(KeyValues *keyValues, const char *keyName, Color &color);
// The point "x y" on the reference screen, scaled to the screen (both 0 for
// empty text or, with the warning "Couldn't scan 2d coordinate values from
// %s\n", bad text).
void ReadScreenCoord(KeyValues *keyValues, const char *keyName, int &x, int &y);
// The rectangle "x y wide tall" scaled the same way; false for empty or
// (with the warning "Couldn't scan rectangle values from %s\n") bad text.
bool ReadScreenRect(KeyValues *keyValues, const char *keyName, int &x, int &y, int &wide, int &tall);
