// CHudAnimationInfo ("HudAnimationInfo"): a developer's view of one panel's
// animatable variables. "cl_animationinfo <name>" watches a HUD element (by
// its element name) or any panel under the game's root panel (by its panel
// name); while a panel is watched the element lists, every frame, the
// variables of the panel's class and of each base class with their current
// values, then the panel's position and size. Without an argument the
// command stops watching.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/convar.h"

class CHudAnimationInfo : public CHudElement, public vgui::Panel
{
public:
	explicit CHudAnimationInfo(const char *elementName);

	const char *ElementClassName() override { return "CHudAnimationInfo"; }
	static const char *StaticClassName() { return "CHudAnimationInfo"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	void SetWatchedPanel(vgui::Panel *panel) { m_Watched.Assign(panel); }
	vgui::Panel *WatchedPanel() const { return m_Watched.Resolve(); }

	// The command's work on the element: no argument (or more than one)
	// stops watching; a name watches the first element of that name, else
	// the panel of that name under the game's root panel, else prints
	// "No such element %s\n" and keeps watching what it watched.
	void WatchNamed(int argCount, const char *name);
	// The command's completion: every element whose name begins with the
	// text after "cl_animationinfo ", as "cl_animationinfo <name>".
	static int CompleteElementNames(const char *partial,
		char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);

	vgui::FontId m_LabelFont = 0;
	vgui::FontId m_ItemFont = 0;
	Color m_LabelColor;
	Color m_ItemColor;

private:
	// One line of the list: the marker in the value's colour, then the text.
	void DrawItemLine(int &x, int &y, const Color &marker, const char *text);

	vgui::PanelHandle m_Watched;
	int m_ScreenWide = 0;
	int m_ScreenTall = 0;
};
