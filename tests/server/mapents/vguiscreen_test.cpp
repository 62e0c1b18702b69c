// The in-world screen: its size box, spawn state and flags, the inputs, who
// sees a teammates-only screen, and the game's screen classname.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/mapentities.h"
#include "server/core/levellifecycle.h"
#include "server/mapents/vguiscreen.h"
#include "engine/inetworkstringtable.h"

namespace
{
class VGuiScreenTest : public EntityTest<>
{
};

TEST_F(VGuiScreenTest, SpawnsActiveNotSolidWithTheBoxOfItsSize)
{
	// The overlay check comes before any key or spawn, so it sees the value the screen was made
	// with.
	CVGuiScreen *screen = Make<CVGuiScreen>("vgui_screen");
	EXPECT_EQ(screen->m_nOverlayMaterial, VGUI_SCREEN_NO_OVERLAY);
	screen->ApplyKeyValue("width", "64");
	screen->ApplyKeyValue("height#1", "-32");  // the key is cut at '#'
	screen->SpawnEntity();
	EXPECT_FLOAT_EQ(screen->m_flWidth, 64.0f);
	EXPECT_FLOAT_EQ(screen->m_flHeight, -32.0f);
	EXPECT_EQ(screen->m_fScreenFlags, VGUI_SCREEN_ACTIVE);
	EXPECT_FALSE(screen->CollisionProp()->IsSolid());
	// The box runs from 0 to the signed size on each axis, so the smaller end goes to the minimum:
	// width 64 gives x 0 to 64, height -32 gives y -32 to 0. The screen is flat, and 0.1 either
	// way along z keeps the box from having no thickness.
	EXPECT_EQ(screen->CollisionProp()->BoxMins(), Vector(0.0f, -32.0f, -0.1f));
	EXPECT_EQ(screen->CollisionProp()->BoxMaxs(), Vector(64.0f, 0.0f, 0.1f));

	inputdata_t data{};
	screen->InputSetInactive(data);
	EXPECT_FALSE(screen->IsActive());
	screen->SetAttachedToViewModel(true);
	// The attached flag is set while the screen is inactive, so the final comparison shows that
	// activating adds its own bit and keeps the other one.
	screen->InputSetActive(data);
	EXPECT_EQ(screen->m_fScreenFlags, VGUI_SCREEN_ACTIVE | VGUI_SCREEN_ATTACHED_TO_VIEWMODEL);
}

TEST_F(VGuiScreenTest, ATeammatesOnlyScreenIsHiddenFromTheOwnersOpponents)
{
	CVGuiScreen *screen = Make<CVGuiScreen>("vgui_screen_team");
	CBaseEntity *owner = Make("info_target");
	owner->m_iTeamNum = 2;
	screen->m_hOwnerEntity = owner;
	EXPECT_TRUE(screen->IsVisibleToTeam(3)) << "not marked: everyone";
	screen->SetVisibleOnlyToTeammates(true);
	EXPECT_TRUE(screen->IsVisibleToTeam(2));
	EXPECT_FALSE(screen->IsVisibleToTeam(3));
	// Team 0 is neither the owner's team nor its opponent, and still sees a screen marked for
	// teammates only.
	EXPECT_TRUE(screen->IsVisibleToTeam(0));

	// This entity is created by classname through the factory and not by Make, so it is handed to
	// the context explicitly.
	CBaseEntity *made = CreateEntityByName("zyr_vguiscreen");
	ASSERT_NE(made, nullptr);
	m_Context.Track(made);
	CVGuiScreen *game = dynamic_cast<CVGuiScreen *>(made);
	ASSERT_NE(game, nullptr);
	// The two names differ on purpose: the class declared on the server is the game's own, while
	// the name used for networking stays that of the base screen.
	EXPECT_STREQ(game->GetDeclaredClassName(), "CZYRVGuiScreen");
	EXPECT_STREQ(game->GetNetworkClassName(), "CVGuiScreen");
}
TEST_F(VGuiScreenTest, ThePanelNameIsKeptInTheLevelsScreenTable)
{
	// The table is a global shared with the other tests, so the old pointer is kept and put back
	// at the end.
	INetworkStringTable *saved = g_pStringTableVguiScreen;
	g_pStringTableVguiScreen = m_Engine.CreateStringTable("VguiScreen", 256);
	ASSERT_NE(g_pStringTableVguiScreen, nullptr);
	// The first string takes the first slot, so the panel under test cannot land on index 0.
	// Without it, an index that was never set would look the same as a correct one.
	g_pStringTableVguiScreen->AddString("first_panel");
	CVGuiScreen *screen = Make<CVGuiScreen>("vgui_screen");
	EXPECT_TRUE(screen->ApplyKeyValue("PanelName", "ammo_display"));
	EXPECT_EQ(screen->m_nPanelName, g_pStringTableVguiScreen->FindStringIndex("ammo_display"));
	EXPECT_NE(screen->m_nPanelName, 0);
	EXPECT_STREQ(screen->GetPanelName(), "ammo_display");
	g_pStringTableVguiScreen = saved;
}

TEST_F(VGuiScreenTest, ACreatedScreenRidesOnItsEntityAtTheAttachmentUntilDestroyed)
{
	INetworkStringTable *saved = g_pStringTableVguiScreen;
	g_pStringTableVguiScreen = m_Engine.CreateStringTable("VguiScreen", 256);
	CBaseEntity *gun = Make<CBaseEntity>("info_target", "gun");
	gun->SetAbsoluteOrigin(Vector(10, 20, 30));
	CBaseEntity *holder = Make<CBaseEntity>("info_target", "holder");
	// The third argument is the entity the screen rides on and the fourth is its owner; two
	// different entities are used so that a mix-up would show.
	CVGuiScreen *screen = CreateVGuiScreen("vgui_screen", "ammo_display", gun, holder, 3);
	ASSERT_NE(screen, nullptr);
	EXPECT_STREQ(screen->GetPanelName(), "ammo_display");
	EXPECT_EQ(screen->MoveParentEntity(), gun);
	EXPECT_NE(screen->m_fEffects & EF_BONEMERGE, 0) << "merged onto the gun's bones";
	EXPECT_EQ(screen->OwnerEntity(), holder) << "the owner replaces the entity it was made for";
	EXPECT_EQ(screen->m_nAttachmentIndex, 3) << "set after the spawn cleared it";
	EXPECT_TRUE(screen->IsActive());
	EXPECT_EQ(CreateVGuiScreen("info_target", "ammo_display", gun, holder, 3), nullptr) << "not a screen class";

	DestroyVGuiScreen(screen);
	// Destroying only marks the entity, so the pointer can still be read here.
	EXPECT_TRUE(screen->IsMarkedForDeletion());
	// A null screen must be accepted and do nothing.
	DestroyVGuiScreen(nullptr);
	g_pStringTableVguiScreen = saved;
}
} // namespace
