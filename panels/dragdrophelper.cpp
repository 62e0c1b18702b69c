/*
 * A list of weak handles records which panels are being dragged, and each paint walks it to draw
 * one frame per live source. Adding a source also raises the popups, while the paint pass itself
 * clears out sources that have died. The helper ends its own life from that pass once the list is
 * empty.
 */
#include "panels/dragdrophelper.h"

#include "panels/controls.h"
#include "panels/menu.h"

using namespace vgui;

CDragDropHelperPanel::CDragDropHelperPanel() : Panel(nullptr, "DragDropHelper")
{
	// A function-local static, so the message map is chained once per process however many helpers
	// are made.
	static bool s_bChained = ChainPanelMessageMap("CDragDropHelperPanel", "Panel", &StaticClassName);
	(void)s_bChained;
	TurnIntoPopup(false, false);
	SetMouseInputAllowed(false);
	SetKeyboardInputAllowed(false);
	SetDrawOrder(1000);
	int wide = 0, tall = 0;
	// The surface is used without a null check, so the controls library must be connected before a
	// helper is constructed.
	SurfaceService()->GetScreenSize(wide, tall);
	PlaceAndResize(0, 0, wide, tall);
	SetPaintBackgroundFlag(false);
	SetPaintBorderFlag(false);
	SetPaintFlag(false);
	SetPostChildPaintFlag(true);
}

PanelMessageMap *CDragDropHelperPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CDragDropHelperPanel");
	return s_pMap;
}

void CDragDropHelperPanel::AddSource(Panel *source)
{
	if (!source)
		return;
	// Comes before the duplicate check, so adding a known source again still restores the
	// stacking. The menu is raised second and so ends up above the helper.
	BringToFront();
	if (Panel *menu = source->DragDropStateOf()->m_DropMenu.Resolve())
	{
		if (menu->IsPopupPanel())
			menu->BringToFront();
	}
	for (const PanelHandle &handle : m_Sources)
	{
		if (handle.Resolve() == source)
			return;
	}
	PanelHandle handle;
	handle.Assign(source);
	m_Sources.AddToTail(handle);
}

void CDragDropHelperPanel::RemoveSource(Panel *source)
{
	// Walks backwards because a removal shifts the later entries down; going forwards would skip
	// the one that moves into the freed slot.
	for (int i = m_Sources.Count() - 1; i >= 0; --i)
	{
		if (m_Sources[i].Resolve() == source)
			m_Sources.Remove(i);
	}
}

void CDragDropHelperPanel::PaintOverChildren()
{
	// Tested before the dead handles are dropped below, so when the last source dies the list
	// empties in one paint and the helper is queued for deletion in the next.
	if (m_Sources.Count() == 0)
	{
		QueueForDeletion();
		return;
	}
	for (int i = m_Sources.Count() - 1; i >= 0; --i)
	{
		Panel *source = m_Sources[i].Resolve();
		if (!source)
		{
			m_Sources.Remove(i);
			continue;
		}
		DragDropState *state = source->DragDropStateOf();
		if (Panel *target = state->m_CurrentTarget.Resolve())
		{
			// Dragged panels that have since been deleted are left out, so the target may be given
			// an empty list.
			CUtlVector<Panel *> dragged;
			for (const PanelHandle &handle : state->m_DraggedPanels)
			{
				if (Panel *panel = handle.Resolve())
					dragged.AddToTail(panel);
			}
			target->PaintDropFrame(state->m_DragData, dragged);
		}
		else
			source->PaintDragFrame();
	}
}
