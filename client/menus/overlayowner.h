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
	vgui::Panel *OverlayPanel() override { return m_pPanel; }

protected:
	// What the interface's create and destroy operations do.
	void MakePanel(vgui::EnginePanel parent)
	{
		if (Mode == EOverlayCreate::Replace)
			FreePanel();
		if (!m_pPanel)
			m_pPanel = new PanelType(parent);
	}
	void FreePanel()
	{
		if (!m_pPanel)
			return;
		m_pPanel->AttachToParent(nullptr);
		delete m_pPanel;
		m_pPanel = nullptr;
	}

	PanelType *m_pPanel = nullptr;
};

// An owner whose interface calls its two operations Create and Destroy.
template <class Interface, class PanelType, EOverlayCreate Mode>
class CPlainOverlayOwner : public COverlayPanelOwner<Interface, PanelType, Mode>
{
public:
	void Create(vgui::EnginePanel parent) override { this->MakePanel(parent); }
	void Destroy() override { this->FreePanel(); }
};
