// The game menus' look (the game frame, its buttons, the layout names it
// maps to them) and the team menu: its team labels, the commands it sends,
// its keys and what showing it does to the viewport.
#include "client/menus/zyrteammenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrteam.h"
#include "client/world/team.h"
#include "engine/igameuifuncs.h"
#include "engine/vgui/keycode.h"
#include "gamemenutest.h"
#include "panels/label.h"

namespace
{
// Labels start as "old" so that a test can tell an untouched label from a written one. Those
// starting with j show team 2 and those starting with n team 3.
const char kTeamMenuLayout[] = R"("Resource/UI/TeamMenu.res"
{
	"team" { "ControlName" "CZyrTeamMenu" "fieldName" "team" "xpos" "0" "ypos" "0" "wide" "300" "tall" "200" }
	"jplayercountlabel" { "ControlName" "Label" "fieldName" "jplayercountlabel" "labelText" "old" }
	"jscorelabel" { "ControlName" "Label" "fieldName" "jscorelabel" "labelText" "old" }
	"nplayercountlabel" { "ControlName" "Label" "fieldName" "nplayercountlabel" "labelText" "old" }
	"nscorelabel" { "ControlName" "Label" "fieldName" "nscorelabel" "labelText" "old" }
	"JoinButton" { "ControlName" "Button" "fieldName" "JoinButton" "command" "jointeam 2" }
	"CancelButton" { "ControlName" "Button" "fieldName" "CancelButton" "command" "vguicancel" }
})";

class ZyrMenusTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_FileSystem.AddFile("Resource/UI/TeamMenu.res", kTeamMenuLayout);
	}
	void TearDown() override
	{
		// The fixture owns the teams that Team() makes, so a test must not delete the pointer it
		// gets back.
		for (C_Team *team : m_Teams)
			delete team;
		GameMenuTest::TearDown();
	}
	// Making a team is enough for the menu to find it by number; the tests hand it over nowhere
	// else.
	C_Team *Team(int number, int players, int score)
	{
		C_Team *team = new C_ZYRTeam;
		team->m_iTeamNum = number;
		team->m_iScore = score;
		// Fills the list with the indices 1 to players; the menu's label shows how many there are,
		// so 12 players read "PLAYERS: 12".
		for (int i = 0; i < players; ++i)
			team->m_PlayerIndices.AddToTail(i + 1);
		m_Teams.push_back(team);
		return team;
	}
	std::string LabelText(vgui::Panel *menu, const char *name)
	{
		// "(none)" differs from every text the tests expect, so a missing label fails the
		// comparison instead of crashing.
		auto *label = dynamic_cast<vgui::Label *>(menu->FindChildNamed(name));
		if (!label)
			return "(none)";
		char text[64];
		label->CopyText(text, sizeof(text));
		return text;
	}
	// The texture rectangles the last frame drew, as "name x0 y0 x1 y1".
	std::vector<std::string> Textures()
	{
		std::vector<std::string> out;
		// Records are kept in drawing order, so comparing the whole list also checks which part is
		// painted first. Call RunFrame() before this, or the list doesn't reflect the latest
		// changes.
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE)
				out.push_back(rec.m_Texture + " " + std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
							  std::to_string(rec.m_X1) + " " + std::to_string(rec.m_Y1));
		}
		return out;
	}

	std::vector<C_Team *> m_Teams;
};
} // namespace

TEST_F(ZyrMenusTest, TheFrameDrawsCornerTitleBarBodyAndItsBlackEdge)
{
	auto *frame = new vgui::CZyrFrame(Root(), "frame");
	// Below the frame's own minimum size, to show the parts follow the size.
	frame->SetMinimumSize(0, 0);
	frame->PlaceAndResize(0, 0, 100, 50);
	frame->SetVisibleState(true);
	RunFrame();
	// At 100 by 50 the corner takes 16 by 16, the title bar the remaining width from x = 16 to
	// 100, and the body everything from y = 16 down to 50.
	EXPECT_EQ(Textures(), (std::vector<std::string>{"vgui/zgui_corner 0 0 16 16", "vgui/zgui_titlebar 16 0 100 16",
							  "vgui/zgui_body 0 16 100 50"}));
	std::vector<std::string> edges;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		// Only opaque black fills count as edges; fills in other colours are passed over.
		if (rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_Color == Color(0, 0, 0, 255))
			edges.push_back(std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
							std::to_string(rec.m_X1) + " " + std::to_string(rec.m_Y1));
	}
	// The second corner is exclusive: "0 49 100 50" is the one-pixel bottom row and "99 0 100 50"
	// the one-pixel right column.
	EXPECT_EQ(edges, (std::vector<std::string>{"0 49 100 50", "99 0 100 50"}));
	EXPECT_FALSE(frame->IsSizable());
	EXPECT_FALSE(frame->IsMovable());

	// Layout names inside a game frame.
	vgui::Panel *button = frame->MakeControlByClassName("Button");
	vgui::Panel *imageButton = frame->MakeControlByClassName("ZImageButton");
	vgui::Panel *icon = frame->MakeControlByClassName("IconPanel");
	vgui::Panel *label = frame->MakeControlByClassName("Label");
	EXPECT_NE(dynamic_cast<vgui::CZButton *>(button), nullptr);
	EXPECT_NE(dynamic_cast<vgui::CZImageButton *>(imageButton), nullptr);
	EXPECT_NE(dynamic_cast<vgui::IconPanel *>(icon), nullptr);
	EXPECT_EQ(icon->ParentPanel(), frame);
	EXPECT_NE(dynamic_cast<vgui::Label *>(label), nullptr);
	// In VGUI a button is itself a label, so the check above would pass for a button too; this one
	// rules that out.
	EXPECT_EQ(dynamic_cast<vgui::CZButton *>(label), nullptr);
	vgui::Panel *lowerCase = frame->MakeControlByClassName("button");
	// This also holds if nothing was made, since a cast of null gives null, and the delete below
	// accepts null.
	EXPECT_EQ(dynamic_cast<vgui::CZButton *>(lowerCase), nullptr) << "names compare case-sensitively";
	// The icon, already a child of the frame, is left out; the other four are released here.
	for (vgui::Panel *made : {button, imageButton, label, lowerCase})
		delete made;
}

TEST_F(ZyrMenusTest, ButtonsDrawTheirStatesTextureAndImagesTheirPicture)
{
	auto *enabled = new vgui::CZButton(Root(), "enabled", "");
	auto *disabled = new vgui::CZButton(Root(), "disabled", "");
	auto *image = new vgui::CZImageButton(Root(), "image", "");
	auto *icon = new vgui::IconPanel(Root(), "icon");
	enabled->PlaceAndResize(0, 0, 40, 20);
	disabled->PlaceAndResize(0, 30, 40, 20);
	disabled->SetEnabledState(false);
	image->PlaceAndResize(100, 0, 40, 20);
	icon->PlaceAndResize(200, 0, 10, 10);
	KeyValues *settings = new KeyValues("settings");
	// The empty key has to come before the real picture: afterwards the icon would have a texture,
	// and the check for 0 could not show that the key was ignored.
	settings->WriteString("image", "");
	icon->ApplyControlSettings(settings);
	EXPECT_EQ(icon->ImageTexture(), 0) << "an empty image key leaves it unset";
	settings->WriteString("image", "vgui/icons/star");
	icon->ApplyControlSettings(settings);
	image->ApplyControlSettings(settings);
	// The settings are gone before the frame is drawn, so the panels must paint from what they
	// took out of them.
	settings->Destroy();
	RunFrame();
	// Panels are placed by position and size but recorded by corners: 100, 0, 40, 20 becomes "100
	// 0 140 20". An enabled button at rest uses the "button_armed" texture, and the image button
	// draws its picture without a button texture behind it.
	EXPECT_EQ(Textures(), (std::vector<std::string>{"vgui/buttons/button_armed 0 0 40 20",
							  "vgui/buttons/button_disabled 0 30 40 50", "vgui/icons/star 100 0 140 20",
							  "vgui/icons/star 200 0 210 10"}));

	// Pressed (armed and depressed): the pressed texture; an image button
	// draws its outline only while hovered, not pressed.
	enabled->SetArmedState(true);
	enabled->SetForcedDepressed(true);
	image->SetArmedState(true);
	image->SetForcedDepressed(true);
	RunFrame();
	bool outline = false;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		outline = outline || rec.m_Kind == CHostVGuiSurface::RECORD_OUTLINE;
	EXPECT_FALSE(outline);
	// The first record belongs to the enabled button, which was made first and is drawn first.
	EXPECT_EQ(Textures()[0], "vgui/buttons/button_pressed 0 0 40 20");
	// The image button is still armed from above, so releasing the press alone leaves it hovered.
	image->SetForcedDepressed(false);
	RunFrame();
	std::vector<std::string> outlines;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		if (rec.m_Kind == CHostVGuiSurface::RECORD_OUTLINE)
			outlines.push_back(std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
							   std::to_string(rec.m_X1) + " " + std::to_string(rec.m_Y1));
	}
	// The outline sits 2 pixels inside the button: 100 0 140 20 shrinks to 102 2 138 18. There is
	// just one, although the plain button is still armed and pressed, so plain buttons draw none.
	EXPECT_EQ(outlines, (std::vector<std::string>{"102 2 138 18"}));
}

TEST_F(ZyrMenusTest, TheTeamMenuShowsCountsAndScoresAtLeastZero)
{
	auto *menu = new CZyrTeamMenu(&m_Viewport);
	EXPECT_STREQ(menu->ViewportPanelName(), "team");
	// No team exists yet, so this update must leave the layout's texts alone.
	menu->UpdateContents();
	EXPECT_EQ(LabelText(menu, "jplayercountlabel"), "old") << "without team 2 nothing changes";

	// The negative score checks the lower limit: -3 is shown as 0.
	Team(2, 0, -3);
	menu->UpdateContents();
	EXPECT_EQ(LabelText(menu, "jplayercountlabel"), "PLAYERS: 0");
	EXPECT_EQ(LabelText(menu, "jscorelabel"), "SCORE: 0");
	EXPECT_EQ(LabelText(menu, "nscorelabel"), "old") << "without team 3 its labels keep their texts";

	Team(3, 12, 1234567);
	menu->UpdateContents();
	EXPECT_EQ(LabelText(menu, "nplayercountlabel"), "PLAYERS: 12");
	EXPECT_EQ(LabelText(menu, "nscorelabel"), "SCORE: 12345") << "the number keeps 5 characters";
	delete menu;
}

TEST_F(ZyrMenusTest, TheTeamMenuSendsButtonCommandsAndTheJumpKeyButNotCancel)
{
	auto *menu = new CZyrTeamMenu(&m_Viewport);
	menu->ShowOrHide(true);
	EXPECT_TRUE(menu->IsShown());
	EXPECT_EQ(m_Viewport.m_Calls, (std::vector<std::string>{"hide scores", "background on"}));
	EXPECT_EQ(menu->JumpKey(), vgui::KEY_SPACE);
	EXPECT_EQ(menu->ScoreKey(), vgui::KEY_TAB);
	vgui::Panel *cancel = menu->FindChildNamed("CancelButton");
	ASSERT_NE(cancel, nullptr);
	EXPECT_FALSE(cancel->IsEnabledState()) << "no local player: no cancel";

	menu->HandleKeyCodePressed(vgui::KEY_TAB);
	menu->HandleKeyCodePressed(vgui::KEY_SPACE);
	// Tab, the score key, sends no client command; the one entry comes from Space, the jump key.
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"jointeam 0"}));
	EXPECT_TRUE(menu->IsShown()) << "the jump key keeps the menu";

	for (const char *command : {"CLOSE", "VGUICancel", "jointeam 2"})
	{
		// Shown again on each pass so that every command meets an open menu, whatever the one
		// before it did.
		menu->ShowOrHide(true);
		menu->HandleCommand(command);
	}
	// Only "jointeam 2" is added: "CLOSE" and "VGUICancel" are recognised in any case and never
	// reach the engine.
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"jointeam 0", "jointeam 2"}));
	EXPECT_EQ(m_Viewport.m_Calls.back(), "background off");
	// A frame runs before the check, so a hide that finishes only during a frame is counted too.
	RunFrame();
	EXPECT_FALSE(menu->IsShown());
	delete menu;
}
