// The game's viewport makes its own panels for the game's names, in the
// order its standard panels are registered.
#include "client/menus/zyrviewport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/menus/teammenu.h"
#include "client/menus/textwindow.h"
#include "client/menus/zyrclassmenu.h"
#include "client/menus/zyrclientscoreboard.h"
#include "client/menus/zyrloadoutmenu.h"
#include "client/menus/zyrteammenu.h"
#include "gamemenutest.h"
#include "panels/animvars.h"
#include "panels/keybindings.h"
#include "panels/messagemap.h"

namespace
{
class ZyrViewportTest : public GameMenuTest
{
protected:
	// The names of the viewport's registered panels, in registration order.
	static std::vector<std::string> RegisteredNames(CBaseViewport &viewport)
	{
		std::vector<std::string> names;
		for (int i = 0; i < viewport.PanelCount(); ++i)
			names.push_back(viewport.PanelAt(i)->ViewportPanelName());
		return names;
	}
};
} // namespace

TEST_F(ZyrViewportTest, TheGamesPanelsAreMadeAndRegisteredInOrder)
{
	auto *viewport = new ZYRViewport;
	viewport->StartViewport(nullptr, nullptr);
	EXPECT_EQ(RegisteredNames(*viewport), (std::vector<std::string>{"scores", "info", "specgui", "specmenu", "nav_progress", "team", "class", "loadout_dev", "loadout"}));
	EXPECT_NE(dynamic_cast<CZYRClientScoreBoardDialog *>(viewport->FindPanelByName("scores")), nullptr);
	EXPECT_NE(dynamic_cast<CTextWindow *>(viewport->FindPanelByName("info")), nullptr);
	EXPECT_NE(dynamic_cast<CZyrTeamMenu *>(viewport->FindPanelByName("team")), nullptr);
	EXPECT_NE(dynamic_cast<CZyrClassMenu *>(viewport->FindPanelByName("class")), nullptr);
	EXPECT_NE(dynamic_cast<CZyrLoadoutMenu_Dev *>(viewport->FindPanelByName("loadout_dev")), nullptr);
	EXPECT_NE(dynamic_cast<CZyrLoadoutMenu *>(viewport->FindPanelByName("loadout")), nullptr);

	// Names compare exactly; unknown names make nothing.
	for (const char *name : {"Scores", "Info", ""})
		EXPECT_EQ(viewport->MakeViewportPanel(name), nullptr) << name;
	delete viewport;
}

TEST_F(ZyrViewportTest, TheBaseViewportRegistersOnlyItsOwnFivePanels)
{
	// The general team menu is made on request but is no standard panel of
	// the base viewport; the game's viewport registers its own.
	auto *viewport = new CBaseViewport;
	viewport->StartViewport(nullptr, nullptr);
	EXPECT_EQ(RegisteredNames(*viewport), (std::vector<std::string>{"scores", "info", "specgui", "specmenu", "nav_progress"}));
	IViewPortPanel *team = viewport->MakeViewportPanel("team");
	EXPECT_NE(dynamic_cast<CTeamMenu *>(team), nullptr);
	delete team;
	for (const char *name : {"class", "loadout", "loadout_dev"})
		EXPECT_EQ(viewport->MakeViewportPanel(name), nullptr) << name;
	delete viewport;
}

// The game's viewport names its own class and chains its message,
// animation and key-binding maps to the base viewport's, which chain to the
// editable panel's.
TEST_F(ZyrViewportTest, TheViewportsMapsChainToTheBaseViewports)
{
	auto *viewport = new ZYRViewport;
	EXPECT_STREQ(viewport->ClassNameOf(), "ZYRViewport");
	EXPECT_EQ(viewport->ClassMessageMap(), vgui::FindOrAddPanelMessageMap("ZYRViewport"));
	EXPECT_EQ(viewport->ClassMessageMap()->m_pBaseMap, viewport->CBaseViewport::ClassMessageMap());
	EXPECT_EQ(viewport->ClassAnimationMap(), vgui::FindOrAddPanelAnimationMap("ZYRViewport"));
	EXPECT_EQ(viewport->ClassAnimationMap()->m_pBaseMap, viewport->CBaseViewport::ClassAnimationMap());
	vgui::KeyBindingClassMap *bindings = viewport->ClassKeyBindingMap();
	ASSERT_EQ(bindings, vgui::FindOrAddPanelKeyBindingMap("ZYRViewport"));
	ASSERT_EQ(bindings->m_pBaseMap, viewport->CBaseViewport::ClassKeyBindingMap());
	EXPECT_EQ(bindings->m_pBaseMap->m_pBaseMap, vgui::FindOrAddPanelKeyBindingMap("EditablePanel"));
	delete viewport;
}
