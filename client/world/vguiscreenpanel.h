// CVGuiScreenPanel: the panel an in-world screen shows, made by the panel
// meta-class manager from a screen type's keys. Its keys:
//
//   "resfile"     a layout file for its children (read once per name, letter
//                 case ignored, and kept until ClearKeyValuesFileCache);
//   "pixelswide"  its width in pixels (240 when absent);
//   "pixelshigh"  its height in pixels (160 when absent);
//
// a size of 0 or below refuses the panel. The panel type "vgui_screen_panel"
// makes it; CPanelFactory makes any screen panel class the same way.
#pragma once

#include "client/core/entity/ehandle.h"
#include "client/hud/panelmetaclassmgr.h"
#include "panels/editablepanel.h"

class KeyValues;

// What a screen's panel is made for.
struct VGuiScreenInitData_t
{
	C_BaseEntity *m_pScreenEntity = nullptr;
};

class CVGuiScreenPanel : public vgui::EditablePanel
{
public:
	CVGuiScreenPanel(vgui::Panel *parent, const char *panelName);
	CVGuiScreenPanel(vgui::Panel *parent, const char *panelName, vgui::SchemeId scheme);
	~CVGuiScreenPanel() override = default;

	vgui::Panel *MakeControlByClassName(const char *className) override;
	virtual const char *GetDeclaredClassName() { return "CVGuiScreenPanel"; }
	// Lays the panel out from the screen type's keys and takes the screen
	// entity from the init record (when given); false refuses the panel.
	virtual bool Init(KeyValues *keyValues, VGuiScreenInitData_t *initData);

	C_BaseEntity *ScreenEntity() const { return m_hScreenEntity.Get(); }

protected:
	CHandle<C_BaseEntity> m_hScreenEntity;
};

// Makes a PanelClass under the parent, named after the meta class, and runs its
// Init with the keys and the init record; a refused panel is deleted and
// none is returned.
template <class PanelClass, class InitData>
class CPanelFactory final : public IPanelFactory
{
public:
	vgui::Panel *CreatePanel(const char *metaClassName, KeyValues *keyValues, void *initData,
		vgui::Panel *parent) override
	{
		PanelClass *panel = new PanelClass(parent, metaClassName);
		if (!panel->Init(keyValues, static_cast<InitData *>(initData)))
		{
			delete panel;
			return nullptr;
		}
		return panel;
	}
};

// The tree of a key-values file, read on the first call for its name (a
// file that cannot be read gives an empty tree, kept too); names compare
// without regard to letter case. The cache owns the trees.
KeyValues *LoadCachedKeyValues(const char *fileName);
// Deletes every cached tree.
void ClearKeyValuesFileCache();
