// What a HUD test reads back from a frame: the texts the surface drew, each
// with the place and colour of its first character (a text starts where the
// pen jumps back or changes rows), and the engine's panel interface that
// answers the host's root panels (for code that hangs panels under the
// engine's client panel).
#pragma once

#include <string>
#include <vector>

#include "engine/ienginevgui.h"
#include "panels/paneltesthost.h"

struct DrawnText
{
	std::string text;
	int x, y;
	Color colour;
};

inline std::vector<DrawnText> DrawnTexts(const std::vector<CHostVGuiSurface::DrawRecord> &journal)
{
	std::vector<DrawnText> texts;
	int lastX = -1000, lastY = -1000;
	for (const CHostVGuiSurface::DrawRecord &rec : journal)
	{
		if (rec.m_Kind != CHostVGuiSurface::RECORD_CHAR)
			continue;
		if (rec.m_FullY0 != lastY || rec.m_FullX0 < lastX)
			texts.push_back({std::string(), rec.m_FullX0, rec.m_FullY0, rec.m_Color});
		lastX = rec.m_FullX0;
		lastY = rec.m_FullY0;
		texts.back().text += static_cast<char>(rec.m_Character);
	}
	return texts;
}

class CClientPanelVGui final : public IEngineVGui
{
public:
	explicit CClientPanelVGui(CHostVGui &system) : m_System(system) {}
	uintp GetPanel(int kind) override { return m_System.GetRootPanel(kind); }

private:
	CHostVGui &m_System;
};
