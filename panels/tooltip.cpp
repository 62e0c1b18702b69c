#include "panels/tooltip.h"

#include <cstring>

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
} // namespace vgui
