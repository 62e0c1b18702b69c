// CDragDropHelperPanel: the full-screen popup that paints the drag and drop
// frames. It is made on the first drag ("DragDropHelper", no parent, input
// off, z 1000, the screen's size), paints only over its children, answers no
// hit test (it never takes the mouse) and keeps the handles of the sources
// whose drags it paints: a source with a live target has the target paint
// its drop frame, one without paints its drag frame at the cursor. A paint
// that begins with no source left queues the helper for deletion.
#pragma once

#include "panels/panel.h"

class CDragDropHelperPanel : public vgui::Panel
{
public:
	CDragDropHelperPanel();

	static const char *StaticClassName() { return "CDragDropHelperPanel"; }

	// Adds the source unless it is there; brings the helper (and the
	// source's open drop menu after it) to the front of the popups.
	void AddSource(vgui::Panel *source);
	void RemoveSource(vgui::Panel *source);
	int SourceCount() const { return m_Sources.Count(); }

	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::EnginePanel FindPanelAt(int x, int y, bool includePopups) override { return 0; }
	void PaintOverChildren() override;

private:
	CUtlVector<vgui::PanelHandle> m_Sources;
};
