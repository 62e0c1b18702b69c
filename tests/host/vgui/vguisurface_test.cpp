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
