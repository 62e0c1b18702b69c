#include "host/vgui/enginevgui.h"

uintp CHostEngineVGui::GetPanel(int kind)
{
	if (kind < 0 || kind >= PANEL_KIND_COUNT)
		return 0;
	return static_cast<uintp>(kind) + 1;
}
