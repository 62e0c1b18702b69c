#include "client/menus/panelsystem.h"

#include <cstring>

#include "client/core/engineinterfaces.h"
#include "engine/imatsystemsurface.h"

namespace
{
class CMatSystemSurface final : public IMatSystemSurface
{
};
CMatSystemSurface s_MatSystemSurface;
vgui::SurfaceService s_SurfaceService;
} // namespace

bool StartPanelSystem(InterfaceFactory appSystemFactory)
{
	CallJournal_Record(g_bTextMode ? "StartPanelSystem (text mode)" : "StartPanelSystem");
	return true;
}

void CreateGlobalPanels()
{
	CallJournal_Record("CreateGlobalPanels");
}

void DestroyGlobalPanels()
{
	CallJournal_Record("DestroyGlobalPanels");
}

void *vgui::SurfaceService::QueryInterface(const char *name)
{
	if (name && strcmp(name, MAT_SYSTEM_SURFACE_INTERFACE_VERSION) == 0)
		return static_cast<IMatSystemSurface *>(&s_MatSystemSurface);
	return nullptr;
}

vgui::SurfaceService *vgui::surface()
{
	return &s_SurfaceService;
}

CViewportClientSystem::CViewportClientSystem()
	: CJournaledGameSystem("CViewportClientSystem", "CViewportClientSystem::InitSystem",
		  "CViewportClientSystem::ShutdownSystem")
{
}

CViewportClientSystem *ViewportClientSystem()
{
	static CViewportClientSystem s_System;
	return &s_System;
}

void ClearCenterPrint()
{
	CallJournal_Record("CCenterPrint::Clear");
}

void ClearMessageChars()
{
	CallJournal_Record("CMessageChars::Clear");
}

void UpdatePanelAnimations(float time)
{
	CallJournal_RecordFrame("UpdatePanelAnimations");
}
