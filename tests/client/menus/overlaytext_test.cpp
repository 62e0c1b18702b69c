// The text overlays: the centre print's timing, placement and loading-image
// rule; the message characters' pool; the text messages' per-frame list.
#include "client/menus/overlaytext.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/engineinterfaces.h"
#include "fakeengineclient.h"
#include "engine/vgui/ischeme.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "panels/paneltesthost.h"
#include "testglobals.h"
#include "tier1/interface.h"
#include "tier1/convar.h"

namespace
{
// The test face: each character is half its font's height wide.
class OverlayTextTest : public PanelTestHost
{
protected:
	// A frame once the core's 100 ms overlay tick interval has passed.
	void RunFrame()
	{
		AdvanceMs(100);
		PanelTestHost::RunFrame();
	}
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// The host loads the client scheme's file as the default scheme too.
		const char *scheme = R"("Scheme"
{
	"Fonts"
	{
		"BOOT" { "1" { "tall" "20" } }
		"Default" { "1" { "tall" "10" } }
		"CenterPrintText" { "1" { "tall" "16" } }
	}
})";
		ASSERT_NE(System().Services().LoadScheme("Default", scheme), 0u);
		ASSERT_NE(System().Services().LoadScheme("ClientScheme", scheme), 0u);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		g_pCenterPrint->CreateLabel(Root()->GetEnginePanel());
		g_pMessageChars->Create(Root()->GetEnginePanel());
		g_pTextMessage->Create(Root()->GetEnginePanel());
		RunFrame();
	}
	void TearDown() override
	{
		g_pTextMessage->Destroy();
		g_pMessageChars->Destroy();
		g_pCenterPrint->DestroyLabel();
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// The characters drawn in the last frame, as text.
	std::string DrawnText()
	{
		std::string out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out += static_cast<char>(rec.m_Character);
		}
		return out;
	}
	bool CentreShown() { return g_pCenterPrint->OverlayPanel()->IsVisibleState(); }

	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 8};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
};
} // namespace

// Each overlay decides whether it shows on a tick every tenth of a second.
TEST_F(OverlayTextTest, EachOverlayTicksEvery100Milliseconds)
{
	for (IOverlayPanelOwner *owner :
		{static_cast<IOverlayPanelOwner *>(g_pCenterPrint), static_cast<IOverlayPanelOwner *>(g_pMessageChars),
			static_cast<IOverlayPanelOwner *>(g_pTextMessage)})
	{
		ASSERT_NE(owner->OverlayPanel(), nullptr);
		EXPECT_EQ(System().TickSignalIntervalOf(owner->OverlayPanel()->GetEnginePanel()), 100);
	}
}

TEST_F(OverlayTextTest, TheCentrePrintShowsForItsTimeAndNotOverTheLoadingImage)
{
	vgui::Panel *label = g_pCenterPrint->OverlayPanel();
	ASSERT_NE(label, nullptr);
	int x, y, wide, tall;
	label->GetPlacement(x, y, wide, tall);
	// 30 % of 480 high, centred on 35 % of it, across the whole width.
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 96);
	EXPECT_EQ(wide, 640);
	EXPECT_EQ(tall, 144);
	EXPECT_FALSE(CentreShown());

	g_pCenterPrint->Print("- GO! GO! GO! -");
	RunFrame();
	EXPECT_TRUE(CentreShown());
	// Its scheme (and font) reach it once it is shown: drawn from the next frame.
	RunFrame();
	EXPECT_EQ(DrawnText(), "-GO!GO!GO!-") << "spaces draw nothing";

	// Printing again restarts the two seconds.
	gpGlobals->m_flCurTime = 101.5f;
	g_pCenterPrint->Print("again");
	gpGlobals->m_flCurTime = 103.0f;
	RunFrame();
	EXPECT_TRUE(CentreShown());

	m_Engine.m_bLoadingImage = true;
	RunFrame();
	EXPECT_FALSE(CentreShown());
	m_Engine.m_bLoadingImage = false;
	RunFrame();
	EXPECT_TRUE(CentreShown()) << "back once the loading image is gone, its time not yet up";

	gpGlobals->m_flCurTime = 103.5f;
	RunFrame();
	EXPECT_FALSE(CentreShown());

	g_pCenterPrint->Print("cleared");
	g_pCenterPrint->Clear();
	RunFrame();
	EXPECT_FALSE(CentreShown());

	// The engine reaches the same owner by name.
	EXPECT_EQ(CreateInterface(VCENTERPRINT_INTERFACE_VERSION, nullptr), static_cast<void *>(g_pCenterPrint));
}

TEST_F(OverlayTextTest, MessageCharactersComeFromAPoolOf1024AndLiveTheirSpan)
{
	// 4 characters of the 10-tall default font: 20 pixels.
	EXPECT_EQ(g_pMessageChars->DrawText(7, 9, "%s", "once"), 27);
	EXPECT_EQ(g_pMessageChars->DrawTextForTime(1.0f, 0, 0, 20, 255, 0, 0, 255, 42, "%d%%", 5), 10)
		<< "the id is a parameter; the format's arguments stay the format's";
	RunFrame();
	EXPECT_EQ(DrawnText(), "5%once") << "newest first";
	RunFrame();
	EXPECT_EQ(DrawnText(), "5%") << "span 0: drawn exactly once";

	g_pMessageChars->RemoveMessagesWithId(42);
	RunFrame();
	EXPECT_EQ(DrawnText(), "5%") << "drawn once more, then gone";
	RunFrame();
	EXPECT_EQ(DrawnText(), "");
	EXPECT_FALSE(g_pMessageChars->OverlayPanel()->IsVisibleState());

	for (int i = 0; i < 1024; ++i)
		g_pMessageChars->DrawTextForTime(5.0f, 0, i, 0, 1, 1, 1, 255, 0, "x");
	EXPECT_EQ(g_pMessageChars->DrawTextForTime(5.0f, 0, 33, 0, 1, 1, 1, 255, 0, "x"), 33) << "the 1025th is refused";
	g_pMessageChars->RemoveAllMessages();
	EXPECT_EQ(g_pMessageChars->DrawText(33, 0, "x"), 38) << "the pool is whole again";

	int wide = 0, tall = 0;
	g_pMessageChars->MeasureString(0, wide, tall, "%s", "abcd");
	EXPECT_EQ(wide, 20);
	EXPECT_EQ(tall, 10);
}

TEST_F(OverlayTextTest, TextMessagesHold2048EntriesAFrameAndSpacesOnlyAdvance)
{
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	const vgui::FontId font = schemes->GetIScheme(schemes->GetScheme("ClientScheme"))->GetFont("CenterPrintText", false);
	g_pTextMessage->SetFont(font);
	g_pTextMessage->SetPosition(100, 50);
	const char16_t text[] = u"a b";
	for (char16_t c : std::u16string(text))
		g_pTextMessage->AddCharacter(255, 255, 255, 255, c);
	RunFrame();
	std::vector<int> xs;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
			xs.push_back(rec.m_FullX0);
	}
	// The 16-tall centre-print font: 8 a character, the space included.
	EXPECT_EQ(xs, (std::vector<int>{100, 116}));
	EXPECT_FALSE(g_pTextMessage->OverlayPanel()->IsVisibleState()) << "emptied and hidden after its paint";
	RunFrame();
	EXPECT_EQ(DrawnText(), "");

	// 2048 entries: a position, 2045 spaces, a position, "y"; then "z".
	g_pTextMessage->SetPosition(0, 0);
	for (int i = 0; i < 2045; ++i)
		g_pTextMessage->AddCharacter(255, 255, 255, 255, u' ');
	g_pTextMessage->SetPosition(0, 100);
	g_pTextMessage->AddCharacter(255, 255, 255, 255, u'y');
	g_pTextMessage->AddCharacter(255, 255, 255, 255, u'z');
	RunFrame();
	EXPECT_EQ(DrawnText(), "y") << "the 2049th entry is dropped";
}
