#include "host/vgui/vguisurface.h"

#include <gtest/gtest.h>

#include "host/vgui/vguisystem.h"

namespace
{
class HostSurfaceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Panel = m_System.AllocPanel();
		m_System.SetParent(m_Panel, m_System.GetRootPanel(2));
		m_System.SetPos(m_Panel, 100, 50);
		m_System.SetSize(m_Panel, 40, 30);
		m_System.SetInset(m_Panel, 5, 5, 5, 5);
		m_Surface.BeginFrame();
	}
	CHostVGui m_System;
	CHostVGuiSurface &m_Surface = m_System.Surface();
	vgui::EnginePanel m_Panel = 0;
};

TEST_F(HostSurfaceTest, DrawsAreJournaledInScreenSpaceClippedAndWithTheAlphaMultiplier)
{
	m_Surface.DefineTexture("vgui/white", 16, 8);
	vgui::TextureId white = m_Surface.TextureByName("vgui/white");
	int wide, tall;
	m_Surface.DrawGetTextureSize(white, wide, tall);
	EXPECT_EQ(wide, 16);
	EXPECT_EQ(tall, 8);
	m_Surface.DrawGetTextureSize(m_Surface.TextureByName("unknown"), wide, tall);
	EXPECT_EQ(wide, 0);

	m_Surface.BeginPaint(m_Panel, false);
	m_Surface.SetAlphaMultiplier(0.5f);
	m_Surface.DrawSetColor(1, 2, 3, 255);
	m_Surface.DrawFilledRect(-10, -10, 20, 20);   // clipped to the panel
	m_Surface.DrawFilledRect(30, 10, 20, 20);     // inverted: nothing
	m_Surface.DrawFilledRect(50, 0, 60, 10);      // outside: nothing
	m_Surface.DrawOutlinedRect(0, 0, 40, 30);
	m_Surface.DrawLine(-20, 5, 100, 5);
	m_Surface.DrawSetTexture(white);
	m_Surface.DrawTexturedRect(0, 0, 10, 10);
	m_Surface.EndPaint(m_Panel);
	m_Surface.BeginPaint(m_Panel, true);
	m_Surface.SetAlphaMultiplier(1.0f);
	m_Surface.DrawFilledRect(0, 0, 100, 100); // inside the insets
	m_Surface.EndPaint(m_Panel);
	m_Surface.DrawFilledRect(0, 0, 10, 10); // outside any painting: nothing
	m_Surface.EndFrame();
	EXPECT_EQ(m_Surface.FormatJournal(), "6 draw records\n"
										 "fill 100 50 120 70 1 2 3 127\n"
										 "outline 100 50 140 80 1 2 3 127\n"
										 "line 100 55 139 55 1 2 3 127\n"
										 "texture vgui/white 100 50 110 60 1 2 3 127\n"
										 "fill 105 55 135 75 1 2 3 255\n"
										 "cursor 0 0 2\n");
}

TEST_F(HostSurfaceTest, TheMatSystemSurfaceIsTheSameObject)
{
	EXPECT_EQ(m_Surface.QueryInterface("MatSystemSurface005"), static_cast<IMatSystemSurface *>(&m_Surface));
	EXPECT_EQ(m_Surface.QueryInterface("MatSystemSurface004"), nullptr);
	EXPECT_EQ(m_Surface.QueryInterface(nullptr), nullptr);
}
} // namespace

namespace
{
TEST_F(HostSurfaceTest, TextureFilesBindToIdsAndTextIsJournaledPerCharacter)
{
	m_Surface.DefineTexture("vgui/a", 4, 2);
	vgui::TextureId fresh = m_Surface.CreateNewTextureID(false);
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/b"), -1);
	char file[8];
	EXPECT_FALSE(m_Surface.DrawGetTextureFile(fresh, file, sizeof(file)));
	m_Surface.DrawSetTextureFile(fresh, "vgui/a", false, true);
	int wide, tall;
	m_Surface.DrawGetTextureSize(fresh, wide, tall);
	EXPECT_EQ(wide, 4) << "a rebound id shares the file's size";
	EXPECT_TRUE(m_Surface.DrawGetTextureFile(fresh, file, 4));
	EXPECT_STREQ(file, "vgu") << "cut to the buffer";

	ASSERT_EQ(m_System.Services().LoadScheme("S", R"("Scheme" { "Fonts" { "Small" { "tall" "8" } } })"), 2u);
	vgui::FontId font = m_System.Services().GetIScheme(2)->GetFont("small", false);
	EXPECT_STREQ(m_System.Services().GetIScheme(2)->GetFontName(font), "Small");
	EXPECT_EQ(m_Surface.GetFontTall(font), 8);
	EXPECT_EQ(m_Surface.GetCharacterWidth(font, 'W'), 4);
	m_Surface.BeginPaint(m_Panel, false);
	m_Surface.SetAlphaMultiplier(0.5f);
	m_Surface.DrawSetTextFont(font);
	m_Surface.DrawSetTextColor(10, 20, 30, 200);
	m_Surface.DrawSetTextPos(37, 0);
	m_Surface.DrawPrintText(u"ab\u00e9", 3);
	m_Surface.EndPaint(m_Panel);
	// The panel is 40 wide: "a" is cut at its edge, the others start past it.
	EXPECT_EQ(m_Surface.FormatJournal(), "1 draw records\nchar 137 50 140 58 10 20 30 100 a\n");
	int x, y;
	m_Surface.DrawGetTextPos(x, y);
	EXPECT_EQ(x, 49) << "every character advances the text position";
}
} // namespace
