// The hint display: pieces of a hint's text as labels in two columns, the
// key bound to a command in place of its name, the panel around them, and
// the "HintText" message.
#include "client/hud/hudhintdisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "fakeengineclient.h"
#include "game_shared/core/usermessages.h"
#include "panels/label.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"

namespace
{
// The test face: a character is half its font's height wide.
const char *const kScheme = R"("Scheme"
{
	"Colors" { "FgColor" "200 180 60 255" }
	"BaseSettings" { "Panel.FgColor" "FgColor" }
	"Fonts"
	{
		"Default" { "1" { "tall" "10" } }
		"HudHintTextSmall" { "1" { "tall" "10" } }
		"HudHintTextLarge" { "1" { "tall" "20" } }
	}
})";

class HintDisplayTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_NE(System().Services().LoadScheme("Default", kScheme), 0u);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Engine.m_KeyBindings = {{"jump", "space"}};
		System().Services().AddToken("Hint_Jump", u"Press %+jump% to jump");
		m_pHint = new CHudHintDisplay("CHudHintDisplay");
		m_pHint->AttachToParent(Root());
		m_pHint->PlaceAndResize(100, 100, 200, 50);
		gHUD.AppendElement(m_pHint);
		m_pHint->InitElement();
		RunFrame();
	}
	void TearDown() override
	{
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	struct Piece
	{
		std::string text;
		int x, y, wide, tall;
	};
	std::vector<Piece> Pieces()
	{
		std::vector<Piece> pieces;
		for (vgui::Label *label : m_pHint->Labels())
		{
			char text[128];
			label->CopyText(text, sizeof(text));
			Piece piece{text, 0, 0, 0, 0};
			label->GetPlacement(piece.x, piece.y, piece.wide, piece.tall);
			pieces.push_back(piece);
		}
		return pieces;
	}
	void SendHint(int count, const char *token)
	{
		uint8 data[256];
		CBitWriter writer(data, sizeof(data));
		writer.WriteByte(count);
		writer.WriteText(token);
		CBitReader reader(data, (writer.m_iCurBit + 7) / 8);
		const int type = g_pUserMessageRegistry->FindUserMessageIndex("HintText");
		ASSERT_GE(type, 0);
		g_pUserMessageRegistry->DispatchUserMessage(type, reader);
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CHudHintDisplay *m_pHint = nullptr;
};

TEST_F(HintDisplayTest, ACommandBetweenPercentSignsBecomesItsKeyInTwoColumns)
{
	SendHint(1, "#Hint_Jump");
	const std::vector<Piece> pieces = Pieces();
	ASSERT_EQ(pieces.size(), 3u);
	EXPECT_EQ(pieces[0].text, "Press ");
	EXPECT_EQ(pieces[1].text, "SPACE");
	EXPECT_EQ(pieces[2].text, " to jump");
	// The key's label is in the large font, the others in the small one.
	EXPECT_EQ(pieces[1].tall, 2 * pieces[0].tall);
	// "Press" and the key share a row, centred on it; the rest starts the
	// next row at the text's x.
	EXPECT_EQ(pieces[0].x, 8);
	EXPECT_EQ(pieces[2].x, 8);
	EXPECT_EQ(pieces[0].y + pieces[0].tall / 2, pieces[1].y + pieces[1].tall / 2);
	EXPECT_EQ(pieces[1].x, std::max(pieces[0].wide, pieces[2].wide) + 8 + 8);
	EXPECT_EQ(pieces[2].y, pieces[0].y + pieces[1].tall + 8);
	// The panel holds every label, the last one too.
	int x, y, wide, tall;
	m_pHint->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(wide, pieces[1].x + pieces[1].wide + 8);
	EXPECT_EQ(tall, pieces[2].y + pieces[1].tall + 8);
	EXPECT_TRUE(m_pHint->IsVisibleState());
	// Shown, the panel takes its scheme, and its labels its colour.
	RunFrame();
	EXPECT_EQ(m_pHint->Labels()[1]->ForegroundColor(), Color(200, 180, 60, 255));
}

TEST_F(HintDisplayTest, AKeyWithATranslationShowsItInWhiteAndAnUnboundCommandSaysSo)
{
	System().Services().AddToken("SPACE", u"Space bar");
	System().Services().AddToken("Hint_Use", u"%+use%");
	ASSERT_TRUE(m_pHint->SetHintText("Hint_Jump"));
	EXPECT_EQ(Pieces()[1].text, "Space bar");
	EXPECT_EQ(m_pHint->Labels()[1]->ForegroundColor(), Color(255, 255, 255, 255));
	ASSERT_TRUE(m_pHint->SetHintText("Hint_Use"));
	ASSERT_EQ(Pieces().size(), 1u);
	EXPECT_EQ(Pieces()[0].text, "< NOT BOUND >");
}

TEST_F(HintDisplayTest, AMessageOfAnotherCountOrAnUnknownTokenShowsNoHint)
{
	CSpewCapture spew;
	SendHint(2, "#Hint_Jump");
	EXPECT_NE(spew.Text().find("CHudHintDisplay::MsgFunc_HintText: string count != 1.\n"), std::string::npos);
	EXPECT_TRUE(m_pHint->Labels().IsEmpty());
	SendHint(1, "#No_Such_Hint");
	EXPECT_TRUE(m_pHint->Labels().IsEmpty());
	EXPECT_FALSE(m_pHint->SetHintText(nullptr));
}

TEST_F(HintDisplayTest, AResetRemovesTheHint)
{
	ASSERT_TRUE(m_pHint->SetHintText("Hint_Jump"));
	m_pHint->ResetElement();
	EXPECT_TRUE(m_pHint->Labels().IsEmpty());
	EXPECT_FALSE(m_pHint->WantsToDraw());
	EXPECT_EQ(m_pHint->Opacity(), 0);
}

TEST_F(HintDisplayTest, APanelPlacedFromTheRightKeepsItsRightEdge)
{
	KeyValues *settings = new KeyValues("HudHintDisplay");
	settings->WriteString("xpos", "r300");
	settings->WriteString("ypos", "r100");
	settings->WriteString("wide", "200");
	settings->WriteString("tall", "50");
	m_pHint->ApplyControlSettings(settings);
	settings->Destroy();
	int x, y, wide, tall;
	m_pHint->GetPlacement(x, y, wide, tall);
	const int right = x + wide, bottom = y + tall;
	// Before any hint the frames keep the panel where its layout put it.
	m_pHint->HandleThink();
	int keptX, keptY;
	m_pHint->GetPlace(keptX, keptY);
	EXPECT_EQ(keptY, y);
	ASSERT_TRUE(m_pHint->SetHintText("Hint_Jump"));
	m_pHint->GetPlacement(x, y, wide, tall);
	EXPECT_NE(wide, 200);
	EXPECT_EQ(x + wide, right);
	EXPECT_EQ(y + tall, bottom);
	// Each frame keeps the panel at its laid-out y plus the animated offset.
	m_pHint->m_iYOffset = 40.0f;
	m_pHint->HandleThink();
	int x2, y2;
	m_pHint->GetPlace(x2, y2);
	EXPECT_EQ(y2, y + 40);
	// The next hint lays out from the base, not from the offset place.
	ASSERT_TRUE(m_pHint->SetHintText("Hint_Jump"));
	m_pHint->HandleThink();
	m_pHint->GetPlace(x2, y2);
	EXPECT_EQ(y2, y + 40);
}
} // namespace
