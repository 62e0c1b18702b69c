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

void CBaseViewport::StartViewport(IGameUIFuncs *gameUIFuncs, IGameEventManager *gameEvents)
{
	CallJournal_Record("CBaseViewport::StartViewport");
}

void CBaseViewport::ShowPanel(IViewPortPanel *panel, bool show)
{
	CallJournal_Record(show ? "CBaseViewport::ShowPanel show" : "CBaseViewport::ShowPanel hide");
}

void CBaseViewport::LoadControlSettings(const char *fileName)
{
	CallJournal_Record("CBaseViewport::LoadControlSettings");
}

void CBaseViewport::ReloadSchemeFromFile(const char *fileName)
{
	CallJournal_Record("CBaseViewport::ReloadSchemeFromFile");
}

void CBaseViewport::PlaySequence(const char *sequenceName)
{
	CallJournal_Record("CBaseViewport::PlaySequence");
}

void CBaseViewport::SetBounds(int x, int y, int width, int height)
{
	m_Bounds[0] = x;
	m_Bounds[1] = y;
	m_Bounds[2] = width;
	m_Bounds[3] = height;
}

void CBaseViewport::GetBounds(int &x, int &y, int &width, int &height) const
{
	x = m_Bounds[0];
	y = m_Bounds[1];
	width = m_Bounds[2];
	height = m_Bounds[3];
}

CBaseViewport *GetViewport()
{
	return s_pViewport;
}

void SetViewport(CBaseViewport *viewport)
{
	s_pViewport = viewport;
}
