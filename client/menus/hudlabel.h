// CHudLabel: a label whose backdrop shows whether it is selected: the scheme
// colour "HudStatusSelectedBgColor" when selected, else "HudStatusBgColor".
#pragma once

#include "panels/label.h"

class CHudLabel : public vgui::Label
{
public:
	CHudLabel(vgui::Panel *parent, const char *name, const char *text);

	static const char *StaticClassName() { return "CHudLabel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	// Takes effect with the next scheme step.
	void SetSelected(bool selected) { m_bSelected = selected; }
	bool IsSelected() const { return m_bSelected; }

	void ApplyScheme(vgui::IScheme *scheme) override;

private:
	bool m_bSelected = false;
};
