// The debug-overlay text panel: shown while the engine holds text items,
// each drawn at its screen place lowered 13 pixels a line, off-screen ones
// skipped, dead ones dropped after each paint.
#include "client/menus/debugoverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/menus/panelsystem.h"
#include "engine/idebugoverlay.h"
#include "panels/paneltesthost.h"

namespace
{
// Text items at fixed screen places; an item at x < 0 is off the screen.
class CTextItemOverlay final : public IDebugOverlay
{
public:
	struct Text
	{
		float x, y;
		int lineOffset;
		std::string text;
	};
	int TextItemSlots() override { return static_cast<int>(m_Texts.size()) + 1; }
	bool GetTextItem(int index, DebugOverlayTextItem &item) override
	{
		// The last slot holds another kind of overlay.
		if (index < 0 || index >= static_cast<int>(m_Texts.size()))
			return false;
		const Text &text = m_Texts[static_cast<size_t>(index)];
		item = DebugOverlayTextItem{false, Vector(0, 0, 0), text.x, text.y, text.lineOffset, 255, 255, 0, 255,
			text.text.c_str()};
		return true;
	}
	bool TextItemScreenPosition(const DebugOverlayTextItem &item, float &x, float &y) override
	{
		x = item.m_flXPos, y = item.m_flYPos;
		return x >= 0.0f;
	}
	void ClearDeadTextItems() override { ++m_nClears; }
	std::vector<Text> m_Texts;
	int m_nClears = 0;
};

class DebugOverlayTest : public PanelTestHost
{
protected:
	// A frame once the core's 250 ms overlay tick interval has passed.
	void RunFrame()
	{
		AdvanceMs(250);
		PanelTestHost::RunFrame();
	}
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// The panel reads the client's scheme file as "Client".
		m_FileSystem.AddFile("resource/ClientScheme.res",
			R"("Scheme" { "Fonts" { "DebugOverlay" { "1" { "tall" "10" } } } })");
		m_pOverlayBefore = debugoverlay;
		debugoverlay = &m_Overlay;
		g_pDebugOverlayPanel->Create(Root()->GetEnginePanel());
	}
	void TearDown() override
	{
		g_pDebugOverlayPanel->Destroy();
		debugoverlay = m_pOverlayBefore;
		PanelTestHost::TearDown();
	}
	// Each character drawn and the top of its cell, in drawing order.
	std::vector<std::pair<char, int>> DrawnCharacters()
	{
		std::vector<std::pair<char, int>> out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out.emplace_back(static_cast<char>(rec.m_Character), rec.m_FullY0);
		}
		return out;
	}

	CTextItemOverlay m_Overlay;
	IDebugOverlay *m_pOverlayBefore = nullptr;
};
} // namespace

TEST_F(DebugOverlayTest, ShownOnlyWithTextsAndEachLineOffsetIsThirteenPixels)
{
	vgui::Panel *panel = g_pDebugOverlayPanel->OverlayPanel();
	ASSERT_NE(panel, nullptr);
	RunFrame();
	EXPECT_FALSE(panel->IsVisibleState()) << "no text: hidden";
	EXPECT_EQ(m_Overlay.m_nClears, 0);

	m_Overlay.m_Texts = {{20.0f, 50.0f, 0, "a"}, {20.0f, 50.0f, 2, "b"}, {-5.0f, 50.0f, 0, "c"}};
	RunFrame(); // the think shows it
	RunFrame();
	EXPECT_TRUE(panel->IsVisibleState());
	const std::vector<std::pair<char, int>> drawn = DrawnCharacters();
	ASSERT_EQ(drawn.size(), 2u) << "the off-screen text is skipped";
	EXPECT_EQ(drawn[0].first, 'a');
	EXPECT_EQ(drawn[1].first, 'b');
	EXPECT_EQ(drawn[1].second - drawn[0].second, 26);
	EXPECT_GE(m_Overlay.m_nClears, 1) << "dead texts are dropped after each paint";
}
