// Doors in the real server library on the host: in test_doors alice walks
// east into the shut door1 and stops; her use opens it (its outputs printed
// with "developer 2"), which opens area portal 0 that tick; the door closes
// by itself after its wait and the portal follows 0.5 s after the door is
// shut. Only while the portal is open is the marker in the far room sent to
// her.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/icollideable.h"
#include "game/iserverentity.h"
#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
const char *const kOpened = "(func_door,door1) -> (door_log,Trigger)(OnOpen)";
const char *const kFullyOpen = "(func_door,door1) -> (door_log,Trigger)(OnFullyOpen)";
const char *const kFullyClosed = "(func_door,door1) -> (door_log,Trigger)(OnFullyClosed)";

class DoorsMap : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrdoors");
		if (HasFatalFailure())
			return;
		Run("developer 2\nmap test_doors\nclient_connect alice\nclient_activate 1\n");
		ASSERT_TRUE(m_pHost->IsLevelActive());
		// Alice joins a team, standing, until the rules make her active.
		Run("exec join_team\nclient_usercmd 1 forward 0 count 150\n");
		m_pHost->RunTicks(150);
	}

	NO_DYNAMIC_TYPE_CHECK Vector AliceOrigin()
	{
		ServerEdict *edict = m_pHost->GetEngineServer().PEntityOfEntIndex(1);
		return edict->GetUnknown()->GetCollisionObject()->CollisionOrigin();
	}
	// Runs ticks one by one until the text is printed (at most limit ticks);
	// the tick it was printed in, -1 when it never was.
	int RunUntilPrinted(const char *text, int limit)
	{
		for (int i = 0; i < limit; ++i)
		{
			CSpewCapture spew;
			m_pHost->RunTicks(1);
			if (spew.Text().find(text) != std::string::npos)
				return m_pHost->GetGlobals().m_nTickCount;
		}
		return -1;
	}
	// The ticks and states of portal 0's journal entries.
	std::vector<std::pair<int, std::string>> PortalEntries()
	{
		std::vector<std::pair<int, std::string>> entries;
		for (const CHostJournal::Entry *entry : m_pHost->GetJournal().OfKind("portal"))
		{
			if (entry->Field("portal") == "0")
				entries.emplace_back(entry->m_nTick, entry->Field("open"));
		}
		return entries;
	}
	// The turning door's yaw, from its collideable.
	NO_DYNAMIC_TYPE_CHECK float RotDoorYaw()
	{
		CEngineServer &server = m_pHost->GetEngineServer();
		for (int i = 0; i < MAX_EDICTS; ++i)
		{
			ServerEdict *edict = server.PEntityOfEntIndex(i);
			if (!edict || edict->IsFree() || !edict->GetNetworkable())
				continue;
			const char *classname = edict->GetNetworkable()->GetClassnameText();
			if (classname && std::string(classname) == "func_door_rotating")
				return edict->GetUnknown()->GetCollisionObject()->CollisionAngles().y;
		}
		return -1.0f;
	}
	bool FarMarkerSent() { return Run("client_transmit 1\n").find("far_marker") != std::string::npos; }
};
} // namespace

TEST_F(DoorsMap, AliceOpensTheDoorAndThePortalFollowsIt)
{
	// Walking east she stops at the shut door, with the far room hidden.
	Run("client_usercmd 1 forward 200 count 150\n");
	m_pHost->RunTicks(160);
	const Vector stopped = AliceOrigin();
	EXPECT_NEAR(stopped.x, -16.0f, 0.5f) << "the door's west face is at x 0";
	ASSERT_EQ(PortalEntries().size(), 1u);
	EXPECT_EQ(PortalEntries()[0].second, "0") << "the shut door closed its portal at level start";
	EXPECT_FALSE(FarMarkerSent());

	// Her use opens it: OnOpen, and the portal opens that very tick.
	Run("client_usercmd 1 buttons 32\n");
	const int opened = RunUntilPrinted(kOpened, 5);
	ASSERT_GT(opened, 0);
	ASSERT_EQ(PortalEntries().size(), 2u);
	EXPECT_EQ(PortalEntries()[1], std::make_pair(opened, std::string("1")));
	const int fullyOpen = RunUntilPrinted(kFullyOpen, 200);
	ASSERT_GT(fullyOpen, opened);
	m_pHost->RunTicks(1);
	EXPECT_TRUE(FarMarkerSent());

	// After "wait" 3 it closes by itself; the portal shuts 0.5 s later.
	const int fullyClosed = RunUntilPrinted(kFullyClosed, 600);
	ASSERT_GT(fullyClosed, fullyOpen);
	m_pHost->RunTicks(1);
	EXPECT_TRUE(FarMarkerSent()) << "still open just after the door shut";
	const float interval = m_pHost->GetGlobals().m_flIntervalPerTick;
	m_pHost->RunTicks(static_cast<int>(0.5f / interval) + 2);
	ASSERT_EQ(PortalEntries().size(), 3u);
	EXPECT_EQ(PortalEntries()[2].second, "0");
	EXPECT_NEAR((PortalEntries()[2].first - fullyClosed) * interval, 0.5f, 1.5f * interval);
	EXPECT_FALSE(FarMarkerSent());
	EXPECT_NEAR(AliceOrigin().x, stopped.x, 0.5f) << "she waited at the doorway";
}

TEST_F(DoorsMap, TheButtonOpensTheTurningDoor)
{
	Run("sv_cheats 1\nclient_command 1 ent_fire rot_button Press\n");
	std::string printed;
	{
		CSpewCapture spew;
		m_pHost->RunTicks(5);
		printed = spew.Text();
	}
	EXPECT_NE(printed.find("(func_button,rot_button) -> (rot_door,Open)"), std::string::npos) << printed;
	m_pHost->RunTicks(100);
	EXPECT_FLOAT_EQ(RotDoorYaw(), 90.0f) << "a turn of \"distance\" 90 at 90 degrees a second";
}
