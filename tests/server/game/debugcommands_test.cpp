// Debug commands of players: noclip on and off (the search for free space
// from inside solid ground, in its order), "killtarget" behind its gates,
// and the server command a point_servercommand input makes from map text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entitytest.h"
#include "game_shared/entity/movekinds.h"
#include "movementplayer.h"
#include "server/core/gameinterface.h"
#include "server/game/debugcommands.h"
#include "server/game/pointservercommand.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
const float kTick = 0.015f;

class NoclipTest : public EntityTest<>
{
protected:
	// The floor, and a slab of ground the player ends up inside.
	explicit NoclipTest(const char *slab = "box -1000 -1000 0 1000 1000 40\n")
		: m_World((std::string("box -2048 -2048 -64 2048 2048 0\n") + slab).c_str())
	{
	}
	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_pPlayer = MakeMovementTestPlayer(m_Context, kTick);
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 1.0f));
		m_pPlayer->AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
		m_pPlayer->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
	}
	CTestWorld m_World;
	CTestGameRules m_Rules;
	CBasePlayer *m_pPlayer = nullptr;
};

class NoclipInTallGroundTest : public NoclipTest
{
protected:
	NoclipInTallGroundTest() : NoclipTest("box -1000 -1000 0 1000 1000 200\n") {}
};

TEST_F(NoclipTest, OffInsideGroundSteppingThroughTheDirectionsInOrderKeepingFailedSteps)
{
	ASSERT_TRUE(IsPlayerStuck(m_pPlayer));
	ToggleNoclip(m_pPlayer);
	EXPECT_EQ(m_pPlayer->m_MoveType, MOVETYPE_NOCLIP);
	EXPECT_NE(m_pPlayer->GetEngineFlags() & EFL_NOCLIP_ACTIVE, 0);

	ToggleNoclip(m_pPlayer);
	EXPECT_EQ(m_pPlayer->m_MoveType, MOVETYPE_WALK);
	EXPECT_EQ(m_pPlayer->GetEngineFlags() & EFL_NOCLIP_ACTIVE, 0);
	// Forward 100 (still inside), right 100 and left 100 (back to y 0),
	// then up until the hull clears the slab's top at 40.
	EXPECT_FALSE(IsPlayerStuck(m_pPlayer));
	const Vector &origin = m_pPlayer->CurrentAbsOrigin();
	EXPECT_NEAR(origin.x, 100.0f, 0.01f);
	EXPECT_NEAR(origin.y, 0.0f, 0.01f);
	EXPECT_NEAR(origin.z, 41.0f, 0.01f);
}

TEST_F(NoclipInTallGroundTest, WhenEveryDirectionFailsThePlayerGoesBackToWhereItWas)
{
	ToggleNoclip(m_pPlayer);
	CSpewCapture spew;
	ToggleNoclip(m_pPlayer);
	EXPECT_EQ(m_pPlayer->CurrentAbsOrigin(), Vector(0.0f, 0.0f, 1.0f));
	EXPECT_TRUE(spew.Contains("Can't find the world\n"));
}

class KillTargetTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 1;
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_Cvars.Add(&m_Developer);
		m_pSavedCheats = g_pSvCheats;
		g_pSvCheats = &m_Cheats;
	}
	void TearDown() override
	{
		g_pSvCheats = m_pSavedCheats;
		EntityTest::TearDown();
	}
	CBasePlayer *m_pPlayer = nullptr;
	ConVar m_Developer{"developer", "0", FCVAR_UNLINKED};
	ConVar m_Cheats{"sv_cheats", "0", FCVAR_UNLINKED};
	CTestCvar m_Cvars;
	CCvarScope m_CvarScope{&m_Cvars};
	ConVar *m_pSavedCheats = nullptr;
};

TEST_F(KillTargetTest, TheNamedTargetsGoOnlyWithDeveloperAndCheats)
{
	struct Case
	{
		int developer, cheats;
		bool kills;
	};
	const Case cases[] = {{0, 1, false}, {1, 0, false}, {0, 0, false}, {1, 1, true}};
	CBaseEntity *other = Make("info_target", "other");
	for (const Case &c : cases)
	{
		const std::string name = "crate" + std::to_string(&c - cases);
		CBaseEntity *crate = Make("info_target", name.c_str());
		m_Developer.SetIntValue(c.developer);
		m_Cheats.SetIntValue(c.cheats);
		KillTargetClientCommand(m_pPlayer, name.c_str());
		EXPECT_EQ(crate->IsMarkedForDeletion(), c.kills) << c.developer << " " << c.cheats;
		EXPECT_FALSE(other->IsMarkedForDeletion());
	}
}

TEST(PointServerCommand, OneCommandAnInputAndNeverOneThatEndsTheServerOrRunsFiles)
{
	struct Case
	{
		const char *text;
		const char *line;  // none: refused
	};
	const Case cases[] = {
		{"mp_timelimit 20", "mp_timelimit 20\n"},
		{"say hi; quit", "say hi\n"},     // one command: up to the separator
		{"say hi\nexit", "say hi\n"},
		{"quit", nullptr},
		{"  EXIT now", nullptr},           // any case, after spaces
		{"\"exec\" server.cfg", nullptr},  // quoted
		{"exec autoexec", nullptr},
		{"rcon_password secret", nullptr},
		{";quit", nullptr},                // an empty first command runs nothing
		{"", nullptr},
		{"quitter", "quitter\n"},          // only the whole word is refused
	};
	for (const Case &c : cases)
	{
		char line[64];
		const bool made = PointServerCommandLine(c.text, line, sizeof(line));
		EXPECT_EQ(made, c.line != nullptr) << c.text;
		if (made && c.line)
		{
			EXPECT_STREQ(line, c.line) << c.text;
		}
	}
	// A protected variable is refused; an ordinary one is not.
	ConVar secret("zyr_test_protected_password", "", FCVAR_UNLINKED | FCVAR_PROTECTED);
	ConVar plain("zyr_test_plain", "", FCVAR_UNLINKED);
	CTestCvar cvars;
	cvars.Add(&secret);
	cvars.Add(&plain);
	CCvarScope scope(&cvars);
	char line[64];
	EXPECT_FALSE(PointServerCommandLine("zyr_test_protected_password x", line, sizeof(line)));
	EXPECT_TRUE(PointServerCommandLine("zyr_test_plain x", line, sizeof(line)));
	// A text longer than the buffer is not cut into another command.
	const std::string longText(100, 'a');
	EXPECT_FALSE(PointServerCommandLine(longText.c_str(), line, sizeof(line)));
}
} // namespace
