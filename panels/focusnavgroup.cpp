/*
 * Works out where keyboard focus goes among the main panel's direct children and which button
 * Enter acts on. FocusNext and FocusPrevious turn the starting panel into a tab position, ask
 * FindCandidate for the neighbour and give it to TakeFocus; with no neighbour they ask the parent,
 * then wrap with a second pass. Changes of the current default button run through
 * SetCurrentDefaultButton, which notifies the old button before the new one.
 */
#include "panels/focusnavgroup.h"

#include "panels/controls.h"
#include "engine/vgui/isurface.h"
#include "tier1/keyvalues.h"

namespace vgui
{
Panel *FocusNavGroup::DefaultPanel()
{
	for (int i = 0; i < m_pMainPanel->ChildCount(); ++i)
	{
		Panel *child = m_pMainPanel->ChildAt(i);
		if (child && child->TabPosition() == 1)
			return child;
	}
	return nullptr;
}

void FocusNavGroup::SetDefaultButton(Panel *button)
{
	// A null button becomes handle 0, which clears both the declared and the current default.
	// Declaring the same button again returns early, so a current default that has followed the
	// focus is not reset.
	const EnginePanel handle = button ? button->GetEnginePanel() : 0;
	if (handle == m_DefaultButton.EnginePanel())
		return;
	m_DefaultButton.AssignEnginePanel(handle);
	SetCurrentDefaultButton(handle, true);
}

Panel *FocusNavGroup::FindHotkeyTarget(wchar character)
{
	for (int i = 0; i < m_pMainPanel->ChildCount(); ++i)
	{
		Panel *child = m_pMainPanel->ChildAt(i);
		// The child may answer with another panel, so the state of the answer is tested, not that
		// of the child. A hidden or disabled target does not end the search.
		Panel *target = child ? child->FindHotkeyTarget(character) : nullptr;
		if (target && target->IsVisibleState() && target->IsEnabledState())
			return target;
	}
	return nullptr;
}

namespace
{
// Calls of FocusNext in progress, through nested groups and parents: the
// hand-on chain stops at 15.
int s_nFocusNextDepth = 0;

// Lowers the counter on whichever return FocusNext takes. Copying is deleted because a copy would
// lower it without having raised it.
struct FocusNextDepth
{
	FocusNextDepth() { ++s_nFocusNextDepth; }
	~FocusNextDepth() { --s_nFocusNextDepth; }
	FocusNextDepth(const FocusNextDepth &) = delete;
	FocusNextDepth &operator=(const FocusNextDepth &) = delete;
};

bool IsCandidate(Panel *child)
{
	return child && child->IsVisibleState() && child->IsEnabledState() && child->TabPosition() != 0;
}

// Gives 0 for handle 0 or when the service finds no client panel, so FocusNext then starts looking
// at position 1.
int TabPositionOf(EnginePanel panel)
{
	IClientPanel *client = panel ? PanelService()->GetClientPanel(panel, ModuleNameBuffer()) : nullptr;
	return client ? client->TabPosition() : 0;
}
} // namespace

Panel *FocusNavGroup::FindCandidate(int position, bool after)
{
	// Backward, nothing lies before position 1.
	if (!after && position <= 0)
		return nullptr;
	Panel *best = nullptr;
	int bestPosition = after ? 999999 : 0;
	for (int i = 0; i < m_pMainPanel->ChildCount(); ++i)
	{
		Panel *child = m_pMainPanel->ChildAt(i);
		if (!IsCandidate(child))
			continue;
		const int tab = child->TabPosition();
		// An exact match ends the search; among equal positions the first child wins. With
		// children at 2, 5 and 9, position 3 gives 5 forward and 2 backward.
		if (tab == position)
			return child;
		const bool nearer = after ? (tab > position && tab < bestPosition) : (tab < position && tab > bestPosition);
		if (nearer)
		{
			best = child;
			bestPosition = tab;
		}
	}
	return best;
}

bool FocusNavGroup::FocusNext(EnginePanel from)
{
	FocusNextDepth depth;
	m_CurrentFocus.AssignEnginePanel(0);
	int position = TabPositionOf(from);
	// The second pass wraps. With positions 1, 2 and 5 and the focus on 5, the first pass asks for
	// 6 and finds none; if the parent does not take over, the second asks for 1.
	for (int pass = 0; pass < 2; ++pass)
	{
		if (Panel *candidate = FindCandidate(position + 1, true))
		{
			TakeFocus(candidate, 1);
			return true;
		}
		if (pass == 1)
			return false;
		const EnginePanel parent = m_pMainPanel->ParentHandle();
		if (!m_bTopLevel && parent && parent != SurfaceService()->GetEmbeddedPanel() && s_nFocusNextDepth < 15 &&
			PanelService()->RequestFocusNext(parent, m_pMainPanel->GetEnginePanel()))
		{
			// The focus has left this group, so its default button is told to stop being current.
			SetCurrentDefaultButton(0, true);
			return true;
		}
		position = 0;
	}
	return false;
}

bool FocusNavGroup::FocusPrevious(EnginePanel from)
{
	if (!from)
		return false;
	m_CurrentFocus.AssignEnginePanel(0);
	int position = TabPositionOf(from);
	for (int pass = 0; pass < 2; ++pass)
	{
		if (Panel *candidate = FindCandidate(position - 1, false))
		{
			TakeFocus(candidate, -1);
			return true;
		}
		if (pass == 1)
			return false;
		const EnginePanel parent = m_pMainPanel->ParentHandle();
		if (!m_bTopLevel && parent && parent != SurfaceService()->GetEmbeddedPanel() &&
			PanelService()->RequestFocusPrev(parent, m_pMainPanel->GetEnginePanel()))
		{
			SetCurrentDefaultButton(0, true);
			return true;
		}
		// Restarts above the usual positions, so the second pass finds the highest one: from 1
		// among 1, 2 and 5 it reaches 5.
		position = 9999999;
	}
	return false;
}

void FocusNavGroup::TakeFocus(Panel *candidate, int direction)
{
	const EnginePanel handle = candidate->GetEnginePanel();
	m_CurrentFocus.AssignEnginePanel(handle);
	candidate->RequestFocusHere(direction);
	if (CanBeDefaultButton(handle))
		SetCurrentDefaultButton(handle, true);
	else if (EnginePanel declared = m_DefaultButton.EnginePanel())
		SetCurrentDefaultButton(declared, true);
	else
	{
		SetCurrentDefaultButton(0, true);
		if (EnginePanel parent = m_pMainPanel->ParentHandle())
			CoreService()->PostMessage(parent, new KeyValues("FindDefaultButton"), 0, 0.0f);
	}
}

bool FocusNavGroup::CanBeDefaultButton(EnginePanel panel)
{
	if (!panel)
		return false;
	KeyValues *request = new KeyValues("CanBeDefaultButton");
	IClientPanel *client = PanelService()->GetClientPanel(panel, ModuleNameBuffer());
	const bool can = client && client->AnswerInfoRequest(request) && request->ReadInt("result", 0) == 1;
	// The request belongs to this method and carries the answer back, so it is destroyed after the
	// result is read, whatever the outcome.
	request->Destroy();
	return can;
}

void FocusNavGroup::SetCurrentDefaultButton(EnginePanel button, bool sendMessages)
{
	const EnginePanel current = m_CurrentDefaultButton.EnginePanel();
	if (button == current)
		return;
	if (sendMessages && current)
		CoreService()->PostMessage(current, new KeyValues("SetAsCurrentDefaultButton", "state", 0), 0, 0.0f);
	m_CurrentDefaultButton.AssignEnginePanel(button);
	if (sendMessages && button)
		CoreService()->PostMessage(button, new KeyValues("SetAsCurrentDefaultButton", "state", 1), 0, 0.0f);
}

// An explicit defaultPanel wins, then the focused panel if it can be a default button, then the
// declared default. With none of these, handle 0 clears the current default.
EnginePanel FocusNavGroup::SetCurrentFocus(EnginePanel focus, EnginePanel defaultPanel)
{
	m_CurrentFocus.AssignEnginePanel(focus);
	if (!defaultPanel)
	{
		if (CanBeDefaultButton(focus))
		{
			SetCurrentDefaultButton(focus, true);
			return focus;
		}
		if (EnginePanel declared = m_DefaultButton.EnginePanel())
			defaultPanel = declared;
	}
	SetCurrentDefaultButton(defaultPanel, true);
	return defaultPanel;
}
} // namespace vgui
