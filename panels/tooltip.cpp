#include "panels/tooltip.h"

#include <cstring>

#include "engine/vgui/isystem.h"
#include "panels/controls.h"

namespace vgui
{
Tooltip::Tooltip(Panel *owner, const char *text)
{
	SetText(text);
}

Tooltip::~Tooltip() = default;

void Tooltip::SetText(const char *text)
{
	if (!text)
		text = "";
	const int length = static_cast<int>(strlen(text));
	m_Text.SetCount(length + 1);
	memcpy(m_Text.Base(), text, static_cast<size_t>(length) + 1);
}

void Tooltip::ResetDelay()
{
	m_nShowTime = static_cast<int>(SystemService()->GetTimeMillis()) + m_nDelay;
}

void Tooltip::ShowTooltip(Panel *hovered)
{
	m_bWantsVisible = true;
	PerformShow();
}

void Tooltip::PerformShow()
{
	// Nothing shows without the shared text panel (see the header).
}
} // namespace vgui
