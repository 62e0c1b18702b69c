// The loading and pause plaques: made on first showing, centred, the pause
// plaque captioned "#gameui_paused", and the pre-render step's rules.
#include "client/menus/loadingdiscpanel.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/menus/panelsystem.h"
#include "fakeengineclient.h"
#include "panels/label.h"
#include "panels/paneltesthost.h"
#include "tier1/convar.h"

namespace
{
// Runs the pre-render step against a fake engine whose flags say whether the game is loading,
// paused, taking a screenshot or playing a demo. After each step the test counts the visible
// plaques among the root's children. The panels are destroyed before the real engine pointer
// returns.
class LoadingDiscTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_FileSystem.AddFile("resource/UI/LoadingDiscPanel.res",
			R"("x" { "CLoadingDiscPanel" { "wide" "200" "tall" "40" } })");
		m_pEngineBefore = engine;
		engine = &m_Engine;
		g_pLoadingDisc->CreatePanels(Root()->GetEnginePanel());
	}
	void TearDown() override
	{
		g_pLoadingDisc->DestroyPanels();
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// The visible plaques under the root, with the caption of the last one.
	int VisiblePlaques(std::string *caption = nullptr)
	{
		int count = 0;
		for (int i = 0; i < Root()->ChildCount(); ++i)
		{
			// Children of other types give null here and are skipped.
			auto *plaque = dynamic_cast<CLoadingDiscPanel *>(Root()->ChildAt(i));
			if (!plaque || !plaque->IsVisibleState())
				continue;
			++count;
			if (caption)
			{
				char text[64];
				plaque->Caption()->CopyText(text, sizeof(text));
				*caption = text;
			}
		}
		return count;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
};
} // namespace

TEST_F(LoadingDiscTest, PlaquesFollowLoadingAndPauseButNotScreenshotsOrPlayback)
{
	PreRenderOverlays();
	EXPECT_EQ(Root()->ChildCount(), 0) << "no plaque before the first showing";

	m_Engine.m_bLoadingImage = true;
	PreRenderOverlays();
	EXPECT_EQ(VisiblePlaques(), 1);
	int x, y, wide, tall;
	Root()->ChildAt(0)->GetPlacement(x, y, wide, tall);
	// The screen is 640 by 480, so a plaque of 200 by 40 would sit at 220, 220.
	EXPECT_EQ(x, (640 - wide) / 2);
	EXPECT_EQ(y, (480 - tall) / 2);

	m_Engine.m_bLoadingImage = false;
	m_Engine.m_bPaused = true;
	std::string caption;
	PreRenderOverlays();
	// A count of one also proves that the loading plaque was hidden when the pause plaque
	// appeared.
	EXPECT_EQ(VisiblePlaques(&caption), 1);
	EXPECT_EQ(caption, "#gameui_paused");

	struct Case
	{
		bool screenshot, playback;
		const char *showImage;
	};
	// The engine stays paused throughout, and each case adds a single reason to hide the plaque: a
	// screenshot, demo playback, or the variable at 0.
	const Case hidden[] = {{true, false, "1"}, {false, true, "1"}, {false, false, "0"}};
	ConVar *showImage = static_cast<ConVar *>(ConVar_FindCommandBase("cl_showpausedimage"));
	for (const Case &c : hidden)
	{
		m_Engine.m_bTakingScreenshot = c.screenshot;
		m_Engine.m_bPlayingDemo = c.playback;
		showImage->SetStringValue(c.showImage);
		PreRenderOverlays();
		EXPECT_EQ(VisiblePlaques(), 0) << c.screenshot << c.playback << c.showImage;
	}
	// The variable is global, so it is set back to 1 for later tests; the engine flags go away
	// with the fixture.
	showImage->SetStringValue("1");
}
