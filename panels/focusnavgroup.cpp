#include "panels/focusnavgroup.h"

#include "panels/controls.h"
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
		Panel *target = child ? child->FindHotkeyTarget(character) : nullptr;
		if (target && target->IsVisibleState() && target->IsEnabledState())
			return target;
	}
	return nullptr;
}

bool FocusNavGroup::CanBeDefaultButton(EnginePanel panel)
{
	if (!panel)
		return false;
	KeyValues *request = new KeyValues("CanBeDefaultButton");
	IClientPanel *client = PanelService()->GetClientPanel(panel, ModuleNameBuffer());
	const bool can = client && client->AnswerInfoRequest(request) && request->ReadInt("result", 0) == 1;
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
