/*
 * Answers a root-panel query by forwarding the kind to the panel system.
 */
#include "host/vgui/enginevgui.h"

#include "host/vgui/vguisystem.h"

uintp CHostEngineVGui::GetPanel(int kind)
{
	return m_System.GetRootPanel(kind);
}
