// The game's client commands: the menus each open their viewport panel for
// the players allowed to, and the developer listings of ghosts and ghost
// retrieval points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/game/zyrobjectives.h"
#include "client/game/zyrplayer.h"
#include "client/menus/iviewport.h"
#include "game_shared/player/zyrghost.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
// The panels asked for, as "name on".
class CRecordingViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	// The one call that is recorded. The other overrides do nothing, so a command that opened its
	// panel another way would leave m_Shown empty and fail the test.
	void ShowPanelByName(const char *name, bool state) override
	{
		m_Shown.push_back(std::string(name) + (state ? " on" : " off"));
	}
	void ShowBackground(bool) override {}
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return nullptr; }
	std::vector<std::string> m_Shown;
};

// A failed ASSERT in here ends only this helper: the failure is recorded and the calling test goes
// on.
void RunCommand(const char *name)
{
	ConCommandBase *command = ConVar_FindCommandBase(name);
	ASSERT_NE(command, nullptr) << name;
	// The lookup returns the base shared by variables and commands, so the cast is right only for
	// names registered as commands.
	static_cast<ConCommand *>(command)->Run();
}

class ZYRCommandsTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		// Kept so that TearDown can put it back; g_pViewPort must not point at m_Viewport once the
		// fixture is gone.
		m_pViewportBefore = g_pViewPort;
		g_pViewPort = &m_Viewport;
	}
	void TearDown() override
	{
		g_pViewPort = m_pViewportBefore;
		// Cleared before the base fixture is taken down, so the next test starts without a local
		// player.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		ClientAnimationTest::TearDown();
	}
	CRecordingViewport m_Viewport;
	IViewPort *m_pViewportBefore = nullptr;
};
} // namespace

TEST_F(ZYRCommandsTest, TheMenusOpenOnlyForThoseAllowed)
{
	// Without a local player nothing opens.
	for (const char *command : {"teammenu", "classmenu", "loadoutmenu"})
		RunCommand(command);
	EXPECT_TRUE(m_Viewport.m_Shown.empty());

	C_ZYRPlayer *local = Make<C_ZYRPlayer>("models/player.mdl");
	C_BaseEntity::SetLocalPlayerEntity(local);
	// Teams 0 and 1 may open only the team menu, and teams 2 and 3 get all three. The lists are
	// compared whole, so a panel too many, or one out of order, fails too.
	const struct
	{
		int team;
		std::vector<std::string> shown;
	} cases[] = {
		{0, {"team on"}},
		{1, {"team on"}},
		{2, {"team on", "class on", "loadout on"}},
		{3, {"team on", "class on", "loadout on"}},
	};
	for (const auto &c : cases)
	{
		// One viewport serves all cases, so what the previous team opened has to go first.
		m_Viewport.m_Shown.clear();
		local->m_iTeamNum = c.team;
		for (const char *command : {"teammenu", "classmenu", "loadoutmenu"})
			RunCommand(command);
		EXPECT_EQ(m_Viewport.m_Shown, c.shown) << "team " << c.team;
	}
}

TEST_F(ZYRCommandsTest, TheListingsPrintEachObjectiveWithItsOrigin)
{
	// Constructing the ghost and the point is enough to put them on their global lists, at the
	// end, so Count() - 1 is the index printed for each.
	auto *ghost = new C_WeaponGhost;
	// These coordinates are exact in binary, so the six printed decimals carry no rounding.
	ghost->SetAbsoluteOrigin(Vector(-4.0f, 0.5f, 8.0f));
	auto *point = new C_ZyrGhostRetrievalPoint;
	point->SetAbsoluteOrigin(Vector(1.0f, 2.0f, 3.0f));
	// Entries of the lists other tests left precede these.
	const std::string ghostLine =
		"Ghost " + std::to_string(g_Ghosts.Count() - 1) + " -4.000000/0.500000/8.000000 \n";
	// Retrieval points are also printed with the word "Ghost"; only the heading tells the two
	// listings apart.
	const std::string pointLine =
		"Ghost " + std::to_string(g_GhostRetrievalPoints.Count() - 1) + " 1.000000/2.000000/3.000000 \n";
	std::string ghosts, points;
	{
		CSpewCapture spew;
		RunCommand("cl_listghosts");
		ghosts = spew.Text();
	}
	{
		CSpewCapture spew;
		RunCommand("cl_listghostretrievalpoints");
		points = spew.Text();
	}
	// The text is already copied, so both can go before the checks and leave the global lists
	// without them.
	delete point;
	delete ghost;
	// Searching backwards from position 0 can match only at the start, so this tests for the
	// heading as a prefix.
	EXPECT_EQ(ghosts.rfind("Client list of ghosts:\n", 0), 0u) << ghosts;
	// Only the tail is compared, because entries left by other tests may stand between the heading
	// and this line.
	EXPECT_EQ(ghosts.substr(ghosts.size() - ghostLine.size()), ghostLine) << ghosts;
	EXPECT_EQ(points.rfind("Client list of ghost retrieval points:\n", 0), 0u) << points;
	EXPECT_EQ(points.substr(points.size() - pointLine.size()), pointLine) << points;
	const ConCommandBase *listing = ConVar_FindCommandBase("cl_listghosts");
	EXPECT_TRUE(listing->HasFlags(FCVAR_CHEAT));
}
