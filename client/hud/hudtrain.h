// CHudTrain ("HudTrain", hide bits 0x40): the control position of the train
// the local player drives, as the server's "Train" message last gave it
// (0: no train). It paints nothing; it is drawable only while a position
// other than 0 is held.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"

class CBitReader;

class CHudTrain : public CHudElement, public vgui::Panel
{
public:
	explicit CHudTrain(const char *elementName);

	const char *ElementClassName() override { return "CHudTrain"; }
	static const char *StaticClassName() { return "CHudTrain"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void InitElement() override;
	void InitForVideoMode() override {}
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override {}

	int TrainPosition() const { return m_nTrainPosition; }

private:
	static void HandleTrainMessage(CBitReader &message);

	int m_nTrainPosition = 0;
};
