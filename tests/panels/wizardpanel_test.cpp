/*
 * Drives a wizard through a chain of scripted pages and checks page order, history, button states,
 * closing and the sizes pages ask for. The fixture links four pages 0 to 3, and tests steer them
 * through their plain fields. Next only posts a message, so a frame has to run before its effect
 * is read, while Back acts within its call.
 */
#include <gtest/gtest.h>

#include <string>

#include "panels/button.h"
#include "panels/paneltesthost.h"
#include "panels/wizardpanel.h"

namespace
{
using namespace vgui;

// A page whose chain, answers and visibility the test sets.
class CTestPage : public WizardSubPanel
{
public:
	using WizardSubPanel::WizardSubPanel;
	WizardSubPanel *NextPage() override { return m_pNext; }
	WizardSubPanel *PreviousPage() override { return m_pPrevious; }
	bool ShouldShow() override { return m_bShow; }
	bool AllowCancel() override { return m_bAllowCancel; }
	void SetWizard(WizardPanel *wizard) override
	{
		// A skipped page never becomes current, so this count is the trace that the wizard reached
		// it. The base call must stay: it is what makes Wizard() answer.
		++m_WizardSets;
		WizardSubPanel::SetWizard(wizard);
	}
	WizardSubPanel *m_pNext = nullptr;
	WizardSubPanel *m_pPrevious = nullptr;
	bool m_bShow = true;
	bool m_bAllowCancel = true;
	int m_WizardSets = 0;
};

class WizardPanelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pWizard = new WizardPanel(Root(), "wizard");
		m_pWizard->PlaceAndResize(20, 20, 400, 300);
		for (int i = 0; i < 4; ++i)
			m_Pages[i] = new CTestPage(m_pWizard, ("page" + std::to_string(i)).c_str());
		// Stops at page 2, since page 3 keeps its null m_pNext and so ends the chain.
		for (int i = 0; i < 3; ++i)
			m_Pages[i]->m_pNext = m_Pages[i + 1];
	}
	void Next()
	{
		m_pWizard->HandleNextButton();
		RunFrame();
	}
	WizardPanel *m_pWizard = nullptr;
	CTestPage *m_Pages[4] = {};
};

TEST_F(WizardPanelTest, NextChangesPageAtTheNextDispatchSkippingHiddenPages)
{
	m_Pages[1]->m_bShow = false;
	m_pWizard->StartWizard(m_Pages[0]);
	EXPECT_EQ(m_pWizard->CurrentPage(), m_Pages[0]);
	EXPECT_FALSE(m_pWizard->PrevButton()->IsEnabledState());
	m_pWizard->HandleNextButton();
	// Not during the click: the page changes when the message is delivered.
	EXPECT_EQ(m_pWizard->CurrentPage(), m_Pages[0]);
	RunFrame();
	EXPECT_EQ(m_pWizard->CurrentPage(), m_Pages[2]);
	EXPECT_TRUE(m_pWizard->PrevButton()->IsEnabledState());
	// The skipped page learnt its wizard but never entered the history.
	EXPECT_GE(m_Pages[1]->m_WizardSets, 1);
	EXPECT_EQ(m_Pages[1]->Wizard(), m_pWizard);
	ASSERT_EQ(m_pWizard->HistoryCount(), 1);
	EXPECT_EQ(m_pWizard->HistoryAt(0), m_Pages[0]);
	EXPECT_FALSE(m_Pages[0]->IsVisibleState());

	// Page 2 names no previous page, so Back uses the history, which holds only page 0. Taking
	// that entry empties it, and Back is disabled again.
	m_pWizard->HandlePrevButton();
	EXPECT_EQ(m_pWizard->CurrentPage(), m_Pages[0]);
	EXPECT_FALSE(m_pWizard->PrevButton()->IsEnabledState());
	// Next at the chain's end changes nothing.
	m_Pages[0]->m_pNext = nullptr;
	Next();
	EXPECT_EQ(m_pWizard->CurrentPage(), m_Pages[0]);
}

TEST_F(WizardPanelTest, BackToANamedPageDropsThePagesBetween)
{
	m_pWizard->StartWizard(m_Pages[0]);
	Next();
	Next();
	Next();
	ASSERT_EQ(m_pWizard->CurrentPage(), m_Pages[3]);
	ASSERT_EQ(m_pWizard->HistoryCount(), 3);
	// A named previous page unwinds the history down to that page: of the entries 0, 1, 2 none is
	// left, where an ordinary step back would leave two.
	m_Pages[3]->m_pPrevious = m_Pages[0];
	m_pWizard->HandlePrevButton();
	EXPECT_EQ(m_pWizard->CurrentPage(), m_Pages[0]);
	EXPECT_EQ(m_pWizard->HistoryCount(), 0);
	EXPECT_FALSE(m_pWizard->PrevButton()->IsEnabledState());
}

TEST_F(WizardPanelTest, FinishTakesNextsPlaceAndCancelIsNeverTheDefault)
{
	m_pWizard->StartWizard(m_Pages[0]);
	m_pWizard->EnableNextButton(false);
	m_pWizard->RequestLayout(true, false);
	EXPECT_FALSE(m_pWizard->NextButton()->IsVisibleState());
	EXPECT_TRUE(m_pWizard->FinishButton()->IsVisibleState());
	int nextX = 0, y = 0, finishX = 0;
	// With both buttons disabled Next is shown again, so its place can be read. Both reads write
	// y, but only x is compared.
	m_pWizard->EnableFinishButton(false);
	m_pWizard->RequestLayout(true, false);
	m_pWizard->NextButton()->GetPlace(nextX, y);
	EXPECT_TRUE(m_pWizard->NextButton()->IsVisibleState());
	m_pWizard->EnableFinishButton(true);
	m_pWizard->RequestLayout(true, false);
	m_pWizard->FinishButton()->GetPlace(finishX, y);
	EXPECT_EQ(finishX, nextX);

	// Only Cancel enabled: no default button at all.
	m_pWizard->EnableFinishButton(false);
	m_pWizard->EnablePrevButton(false);
	m_pWizard->ChooseDefaultButton();
	RunFrame();
	EXPECT_FALSE(m_pWizard->CancelButton()->IsDefaultButtonState());
	EXPECT_NE(m_pWizard->FocusNavigation().DefaultButton(), m_pWizard->CancelButton()->GetEnginePanel());
}

TEST_F(WizardPanelTest, ClosingGoesThroughThePagesCancelAnswer)
{
	m_pWizard->StartWizard(m_Pages[0]);
	// The page would allow the cancel here, so the refusal comes from the disabled Cancel button
	// alone.
	m_pWizard->EnableCancelButton(false);
	m_pWizard->HandleCloseFrameButtonPressed();
	RunFrame();
	EXPECT_TRUE(m_pWizard->IsVisibleState());
	m_pWizard->EnableCancelButton(true);
	m_Pages[0]->m_bAllowCancel = false;
	m_pWizard->HandleCloseFrameButtonPressed();
	RunFrame();
	EXPECT_TRUE(m_pWizard->IsVisibleState());
	// With the page's leave, the wizard closes and, deleting with its
	// parent, goes.
	m_Pages[0]->m_bAllowCancel = true;
	// The wizard is destroyed below, so it is watched through a handle, which resolves to null
	// once the panel is gone. m_pWizard dangles from then on.
	PanelHandle wizard;
	wizard.Assign(m_pWizard);
	m_pWizard->HandleCloseFrameButtonPressed();
	RunFrame();
	RunFrame();
	EXPECT_EQ(wizard.Resolve(), nullptr);
}

TEST_F(WizardPanelTest, APagesLayoutRecordSizesTheWizardOnlyWithBothKeys)
{
	KeyValues *both = new KeyValues("page1");
	both->WriteInt("WizardWide", 400);
	both->WriteInt("WizardTall", 300);
	m_Pages[1]->ApplyControlSettings(both);
	both->Destroy();
	KeyValues *one = new KeyValues("page2");
	one->WriteInt("WizardWide", 500);
	m_Pages[2]->ApplyControlSettings(one);
	one->Destroy();
	// SetUp already made the wizard 400 by 300, the very size page 1 asks for. Without this change
	// the checks would pass even if the page did nothing.
	m_pWizard->Resize(200, 200);
	m_pWizard->StartWizard(m_Pages[0]);
	Next();
	EXPECT_EQ(m_pWizard->Width(), 400);
	EXPECT_EQ(m_pWizard->Height(), 300);
	// Page 2 gave only a width of 500, so both sides must stay at 250.
	m_pWizard->Resize(250, 250);
	Next();
	EXPECT_EQ(m_pWizard->Width(), 250);
	EXPECT_TRUE(std::string(m_Pages[0]->SettingsDescription()).ends_with(", int WizardWide, int WizardTall"));
}
} // namespace
