/*
 * Drives a dialog's focus navigation with typed Tab keys and checks which panel takes the focus
 * and which button becomes the current default. The fixture puts two buttons and a plain panel in
 * one dialog, and the dialog and the buttons note the messages they get before passing them on to
 * their base classes. Those messages are delivered as frames run, so a test runs frames between an
 * action and the checks on its effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panels/button.h"
#include "panels/editablepanel.h"
#include "panels/paneltesthost.h"

namespace
{
// A dialog that writes down the messages it is sent.
struct CLoggingDialog : vgui::EditablePanel
{
	using vgui::EditablePanel::EditablePanel;
	std::vector<std::string> m_Received;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		m_Received.push_back(message->GetKeyNameText());
		vgui::EditablePanel::DispatchMessage(message, sender);
	}
};

// A button that counts the "SetAsCurrentDefaultButton" messages it gets.
struct CCountingButton : vgui::Button
{
	CCountingButton(vgui::Panel *parent, const char *name) : vgui::Button(parent, name, name) {}
	int m_CurrentMessages = 0;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		if (std::string(message->GetKeyNameText()) == "SetAsCurrentDefaultButton")
			++m_CurrentMessages;
		vgui::Button::DispatchMessage(message, sender);
	}
};

class FocusGroupTest : public PanelTestHost
{
protected:
	// The tab orders are 1, 2 and 5. The gap makes Tab from the field look for the next order in
	// use, not for its own order plus one.
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pDialog = new CLoggingDialog(Root(), "dialog");
		m_pDialog->FocusNavigation().SetTopLevel(true);
		m_pOk = new CCountingButton(m_pDialog, "ok");
		m_pOk->SetTabOrder(1);
		m_pField = new vgui::Panel(m_pDialog, "field");
		m_pField->SetTabOrder(2);
		m_pCancel = new CCountingButton(m_pDialog, "cancel");
		m_pCancel->SetTabOrder(5);
		RunFrame();
	}
	void Tab(vgui::Panel *from, bool shift = false)
	{
		// The Tab message carries no modifier, so Shift has to be down in the key state while the
		// message is handled. It is let go afterwards so that the next Tab goes forward again.
		System().Services().SetKeyDown(vgui::KEY_LSHIFT, shift);
		Send(from, new KeyValues("KeyCodeTyped", "code", vgui::KEY_TAB));
		System().Services().SetKeyDown(vgui::KEY_LSHIFT, false);
		// The buttons answer the group's messages in one frame and the dialog
		// hears their answers in the next.
		RunFrame();
		RunFrame();
	}
	vgui::EnginePanel Current() { return m_pDialog->FocusNavigation().CurrentDefaultButton(); }

	CLoggingDialog *m_pDialog = nullptr;
	CCountingButton *m_pOk = nullptr, *m_pCancel = nullptr;
	vgui::Panel *m_pField = nullptr;
};

TEST_F(FocusGroupTest, TabAmongButtonsMovesTheCurrentDefaultButtonAndWraps)
{
	// The rows go from order 2 on to 5, from 5 forward past the end to 1, and with Shift from 1
	// back past the start to 5. Each target is a button, which the cast to Button in the loop
	// relies on.
	const struct
	{
		vgui::Panel *from;
		bool shift;
		vgui::Panel *to;
	} cases[] = {
		{m_pField, false, m_pCancel},
		{m_pCancel, false, m_pOk},
		{m_pOk, true, m_pCancel},
	};
	for (const auto &c : cases)
	{
		Tab(c.from, c.shift);
		EXPECT_EQ(m_pDialog->FocusNavigation().CurrentFocus(), c.to) << c.from->PanelName() << " shift " << c.shift;
		EXPECT_EQ(Current(), c.to->GetEnginePanel()) << "a button taking the focus is the current default";
		EXPECT_TRUE(static_cast<vgui::Button *>(c.to)->IsDefaultButtonState());
	}
}

TEST_F(FocusGroupTest, APanelThatCannotBeTheDefaultRestoresTheDeclaredOneOrAsksTheParent)
{
	// No declared default: the dialog's parent is asked to find one.
	auto *outer = new CLoggingDialog(Root(), "outer");
	// The new parent logs its messages, so a request that the dialog passes upwards can be seen
	// there.
	m_pDialog->AttachToParent(outer);
	Tab(m_pOk);
	EXPECT_EQ(m_pDialog->FocusNavigation().CurrentFocus(), m_pField);
	EXPECT_EQ(Current(), 0);
	EXPECT_NE(std::find(outer->m_Received.begin(), outer->m_Received.end(), "FindDefaultButton"),
		outer->m_Received.end());

	// A declared default (the layout's "default" key) comes back when the
	// focus reaches a panel that cannot be the default.
	KeyValues *record = new KeyValues("ok", "default", "1");
	m_pOk->ApplyControlSettings(record);
	record->Destroy();
	RunFrame();
	// Moves the current default from the declared button to the cancel button first, so that the
	// next Tab has something to restore.
	Tab(m_pField);
	EXPECT_EQ(Current(), m_pCancel->GetEnginePanel());
	// The first half already logged a "FindDefaultButton", which would make the last check fail.
	outer->m_Received.clear();
	Tab(m_pOk);
	EXPECT_EQ(m_pDialog->FocusNavigation().CurrentFocus(), m_pField);
	EXPECT_EQ(Current(), m_pOk->GetEnginePanel());
	EXPECT_FALSE(m_pCancel->IsDefaultButtonState());
	EXPECT_EQ(std::find(outer->m_Received.begin(), outer->m_Received.end(), "FindDefaultButton"),
		outer->m_Received.end());
}

TEST_F(FocusGroupTest, TheSameCurrentDefaultButtonSetTwiceSendsNothingTheSecondTime)
{
	vgui::FocusNavGroup &group = m_pDialog->FocusNavigation();
	group.SetCurrentDefaultButton(m_pOk->GetEnginePanel());
	RunFrame();
	EXPECT_EQ(m_pOk->m_CurrentMessages, 1);
	// The counter is not reset, so a value still at 1 after these three calls means that none of
	// them sent the button another message.
	group.SetCurrentDefaultButton(m_pOk->GetEnginePanel());
	group.SetDefaultButton(m_pOk);
	group.SetDefaultButton(m_pOk);
	RunFrame();
	EXPECT_EQ(m_pOk->m_CurrentMessages, 1);
	EXPECT_EQ(m_pCancel->m_CurrentMessages, 0);
}
} // namespace
