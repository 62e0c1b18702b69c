// The owner of one overlay panel (centre print, message characters, text
// messages, debug overlay, frame-rate and network-graph read-outs): makes the
// panel under the parent the engine hands it, detaches and deletes it again,
// and hands it out for drawing.
#pragma once

#include "panels/panel.h"

// What a second Create does while the panel exists: the text overlays start
// over under the new parent, the read-outs keep the panel they have.
enum class EOverlayCreate
{
	KeepExisting,
	Replace,
};

template <class Interface, class PanelType, EOverlayCreate Mode> class COverlayPanelOwner : public Interface
{
public:
	void Create(vgui::EnginePanel parent) override
	{
		if (Mode == EOverlayCreate::Replace)
			Destroy();
		if (!m_pPanel)
			m_pPanel = new PanelType(parent);
	}
	void Destroy() override
	{
		if (!m_pPanel)
			return;
		m_pPanel->AttachToParent(nullptr);
		delete m_pPanel;
		m_pPanel = nullptr;
	}
	vgui::Panel *OverlayPanel() override { return m_pPanel; }

protected:
	PanelType *m_pPanel = nullptr;
};
