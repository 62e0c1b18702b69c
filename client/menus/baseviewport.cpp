#include "client/menus/baseviewport.h"

#include "client/core/calljournal.h"

namespace
{
CBaseViewport *s_pViewport = nullptr;
}

void CBaseViewport::ShowPanelByName(const char *panelName, bool show)
{
	CallJournal_Record(show ? "CBaseViewport::ShowPanelByName show" : "CBaseViewport::ShowPanelByName hide");
}

CBaseViewport *GetViewport()
{
	return s_pViewport;
}

void SetViewport(CBaseViewport *viewport)
{
	s_pViewport = viewport;
}
