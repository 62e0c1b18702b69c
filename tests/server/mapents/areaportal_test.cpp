// Area portals: the on/off portal's keys, inputs and use, the visibility
// rules of both kinds, the window's level-start look-ups, and the portal
// list the client visibility set-up walks.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "entitytest.h"
#include "host/core/engineserver.h"
#include "server/core/gameinterface.h"
#include "server/core/io/variant.h"
#include "server/core/net/clientvisibility.h"
#include "server/mapents/areaportal.h"
#include "server/player/baseplayer.h"
#include "testworld.h"
#include "tier1/plane.h"

namespace
{
// Records the portal states the server sets and gives every portal the
// same plane (or none).
class CPortalEngine : public CFakeEngine
{
public:
	// Single calls and batched calls go into separate lists, so a test can tell a portal reporting
	// its own state from the visibility set-up sending all states at once.
	void SetAreaPortalState(int portalNumber, int isOpen) override { m_States.push_back({portalNumber, isOpen}); }
	void SetAreaPortalStates(const int *portalNumbers, const int *isOpen, int count) override
	{
		for (int i = 0; i < count; ++i)
			m_Batch.push_back({portalNumbers[i], isOpen[i]});
	}
	bool GetAreaPortalPlane(const Vector &viewOrigin, int portalNumber, Plane *plane) override
	{
		// With no plane set the answer is false and *plane is left unwritten, so callers may read
		// it only after true.
		if (!m_Plane)
			return false;
		*plane = *m_Plane;
		return true;
	}

	std::vector<std::pair<int, int>> m_States;
	std::vector<std::pair<int, int>> m_Batch;
	// Empty by default, so a test that needs the plane rule has to set it first.
	std::optional<Plane> m_Plane;
};

// The plane x = 100 facing +x: in front is x > 100.
Plane PlaneAtX100()
{
	// The empty braces zero the fields not set below. The signed distance of a point is
	// normal·point - dist, so x = 500 gives 400 in front and x = 20 gives 80 behind.
	Plane plane{};
	plane.normal = Vector(1, 0, 0);
	plane.dist = 100.0f;
	return plane;
}

class AreaPortalTest : public EntityTest<CPortalEngine>
{
protected:
	// Makes and spawns a numbered portal. The keys go in before SpawnEntity because spawning
	// already reports number and state to the engine. A null startOpen leaves that key out
	// altogether, which differs from giving it an empty value.
	CAreaPortal *MakePortal(int number, const char *startOpen = nullptr)
	{
		CAreaPortal *portal = Make<CAreaPortal>("func_areaportal");
		portal->ApplyKeyValue("portalnumber", std::to_string(number).c_str());
		if (startOpen)
			portal->ApplyKeyValue("StartOpen", startOpen);
		portal->SpawnEntity();
		return portal;
	}
	void Input(CBaseEntity *target, const char *input)
	{
		target->ReceiveInput(input, nullptr, nullptr, variant_t(), 0);
	}
	// The answer and the open-on-client flag for a viewer.
	std::pair<bool, bool> Visible(CFuncAreaPortalBase *portal, const Vector &origin, float factor = 1.0f)
	{
		// Starts as true, so a false in the returned pair was written by UpdateVisibility, while a
		// true may simply be untouched.
		bool openOnClient = true;
		const bool open = portal->UpdateVisibility(origin, factor, openOnClient);
		return {open, openOnClient};
	}
};
} // namespace

TEST_F(AreaPortalTest, KeysSpawnInputsAndUseSetTheStateAndTellTheEngine)
{
	CAreaPortal *portal = MakePortal(3);
	EXPECT_EQ(portal->m_state, 1) << "open by default";
	// Comparing with both bits, not with non-zero, fails if either one is missing.
	EXPECT_EQ(portal->m_fEffects & (EF_NOSHADOW | EF_NORECEIVESHADOW), EF_NOSHADOW | EF_NORECEIVESHADOW);
	EXPECT_EQ(m_Engine.m_States, (std::vector<std::pair<int, int>>{{3, 1}})) << "spawn tells the engine";
	EXPECT_EQ(portal->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
	EXPECT_NE(portal->RecomputeTransmitState() & FL_EDICT_DONTSEND, 0) << "never sent";

	// Text that doesn't start with a number reads as 0 and so closes the portal. Any other number,
	// such as the 7 below, is stored as 1.
	for (const char *closed : {"0", "", "zero"})
		EXPECT_EQ(MakePortal(4, closed)->m_state, 0) << closed;
	EXPECT_EQ(MakePortal(4, "7")->m_state, 1);

	struct Step
	{
		const char *input;
		int state;
	};
	// The steps run in order on one portal, each starting from the state the last one left.
	// TurnOff is expected to end open and TurnOn to end closed, and the second Open expects a
	// report although the state stays 1.
	const Step steps[] = {
		{"Close", 0}, {"Toggle", 1}, {"Toggle", 0}, {"TurnOff", 1}, {"TurnOn", 0}, {"Open", 1}, {"Open", 1},
	};
	for (const Step &step : steps)
	{
		// Also drops the reports that the extra portals numbered 4 made when they spawned.
		m_Engine.m_States.clear();
		Input(portal, step.input);
		EXPECT_EQ(portal->m_state, step.state) << step.input;
		EXPECT_EQ(m_Engine.m_States, (std::vector<std::pair<int, int>>{{3, step.state}})) << step.input;
	}

	// Use: on opens, off closes, any other type changes and tells nothing.
	m_Engine.m_States.clear();
	// The last step left the portal open, so this use makes a real change.
	portal->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	EXPECT_EQ(portal->m_state, 0);
	// Sent while the portal is closed, so a type wrongly treated as a toggle or as on would show
	// up as state 1.
	for (int type : {2, 3, -1, 99})
		portal->ReceiveUse(nullptr, nullptr, type, 0.0f);
	EXPECT_EQ(portal->m_state, 0);
	portal->ReceiveUse(nullptr, nullptr, USE_ON, 0.0f);
	EXPECT_EQ(portal->m_state, 1);
	// Two reports for six uses: the four ignored types sent none, not even a repeat of the old
	// state.
	EXPECT_EQ(m_Engine.m_States, (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}}));
}

TEST_F(AreaPortalTest, OpenPortalsAreSeenFromTheFrontAndUpTo80UnitsBehindClosedOnesFromNowhere)
{
	CAreaPortal *portal = MakePortal(0);
	m_Engine.m_Plane = PlaneAtX100();
	struct Case
	{
		float x;
		bool open;
	};
	// Both sides of the limit are covered: x = 21 is 79 behind the plane and seen, x = 20 is
	// exactly 80 behind and not. The client flag stays true in every row, even where the answer is
	// false.
	const Case cases[] = {{500, true}, {100, true}, {21, true}, {20, false}, {-300, false}};
	for (const Case &c : cases)
		EXPECT_EQ(Visible(portal, Vector(c.x, 0, 0)), std::make_pair(c.open, true)) << c.x;

	Input(portal, "Close");
	// A closed portal clears the client flag as well, even for the viewer 400 units in front.
	for (float x : {500.0f, 21.0f, -300.0f})
		EXPECT_EQ(Visible(portal, Vector(x, 0, 0)), std::make_pair(false, false)) << x;

	// Without a plane from the engine an open portal counts as open; without
	// a portal number it never does.
	Input(portal, "Open");
	m_Engine.m_Plane.reset();
	// The same viewer at x = -300 was refused while there was a plane, so it is the missing plane
	// that lets it through.
	EXPECT_EQ(Visible(portal, Vector(-300, 0, 0)), std::make_pair(true, true));
	// Neither keyed nor spawned, so the portal number keeps its initial -1.
	CAreaPortal *unnumbered = Make<CAreaPortal>("func_areaportal");
	EXPECT_EQ(unnumbered->m_portalNumber, -1);
	EXPECT_EQ(Visible(unnumbered, Vector(500, 0, 0)), std::make_pair(false, true));
}

TEST_F(AreaPortalTest, WindowClosesForViewersBeyondItsFadeDistance)
{
	CFuncAreaPortalWindow *window = Make<CFuncAreaPortalWindow>("func_areaportalwindow");
	window->ApplyKeyValue("portalnumber", "2");
	window->ApplyKeyValue("FadeDist", "500");
	// Sets the box that the fade distance is measured from. Its near face for a viewer on the -x
	// side is x = -1, so x = -506 is 505 units away.
	window->SetCollisionBounds(Vector(-1, -64, -64), Vector(1, 64, 64));
	window->SpawnEntity();
	EXPECT_EQ(m_Engine.m_States, (std::vector<std::pair<int, int>>{{2, 1}})) << "always open in the engine";
	EXPECT_EQ(window->m_iBackgroundModelIndex, -1);

	// The plane x = 0 facing -x: the viewers at +x stand behind it.
	Plane plane{};
	plane.normal = Vector(-1, 0, 0);
	m_Engine.m_Plane = plane;
	// 505 still passes with a FadeDist of 500 and 511 does not, so the cut-off lies a little
	// beyond the key's value.
	EXPECT_EQ(Visible(window, Vector(-506, 0, 0)), std::make_pair(true, true)) << "505 from the box: the plane rule";
	// The client flag tells the two refusals apart: the plane rule leaves it true, the fade
	// distance sets it to false.
	EXPECT_EQ(Visible(window, Vector(506, 0, 0)), std::make_pair(false, true)) << "505 behind: the plane rule";
	EXPECT_EQ(Visible(window, Vector(-512, 0, 0)), std::make_pair(false, false)) << "511 from the box";
	// 1000 units from the box at factor 0.5 still counts as within the fade distance, though 511
	// at factor 1 is too far.
	EXPECT_EQ(Visible(window, Vector(-1001, 0, 0), 0.5f), std::make_pair(true, true)) << "a zoomed view sees farther";
	EXPECT_EQ(Visible(window, Vector(0, 0, 0)), std::make_pair(true, true)) << "inside the box";
}

TEST_F(AreaPortalTest, WindowTakesItsTargetsModelAndItsBackgroundsIndexAtLevelStart)
{
	const int glass = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH);
	const int backdrop = m_Engine.AddModel("*2", MODEL_TYPE_BRUSH);
	CBaseEntity *pane = Make<CBaseEntity>("func_brush", "pane");
	pane->AssignModel("*1");
	pane->SetAbsoluteOrigin(Vector(10, 20, 30));
	CBaseEntity *background = Make<CBaseEntity>("func_brush", "backdrop");
	background->AssignModel("*2");

	CFuncAreaPortalWindow *window = Make<CFuncAreaPortalWindow>("func_areaportalwindow");
	window->ApplyKeyValue("target", "pane");
	window->ApplyKeyValue("BackgroundBModel", "backdrop");
	// Both named entities must exist by now, since this call looks them up by name.
	window->ActivateOnLevelStart();
	EXPECT_EQ(window->m_iBackgroundModelIndex, backdrop);
	// The window takes over the pane's model and origin. The pane and the background are then
	// hidden with EF_NODRAW, and the background gives only its model index.
	EXPECT_EQ(window->m_nModelIndex, glass);
	EXPECT_EQ(window->CurrentAbsOrigin(), Vector(10, 20, 30));
	EXPECT_NE(pane->m_fEffects & EF_NODRAW, 0);
	EXPECT_NE(background->m_fEffects & EF_NODRAW, 0);

	// Names that find nothing leave the window as it was.
	CFuncAreaPortalWindow *lonely = Make<CFuncAreaPortalWindow>("func_areaportalwindow");
	lonely->ApplyKeyValue("target", "nobody");
	lonely->ApplyKeyValue("BackgroundBModel", "nothing");
	lonely->ActivateOnLevelStart();
	EXPECT_EQ(lonely->m_iBackgroundModelIndex, -1);
	EXPECT_EQ(lonely->m_nModelIndex, 0);
}

TEST_F(AreaPortalTest, TheVisibilitySetUpWalksThePortalsInConstructionOrder)
{
	m_Engine.m_Plane = PlaneAtX100();
	CAreaPortal *closed = MakePortal(4, "0");
	CAreaPortal *open = MakePortal(1);
	// Never spawned, yet counted in the list below, so a portal joins the list without
	// SpawnEntity.
	CFuncAreaPortalWindow *window = Make<CFuncAreaPortalWindow>("func_areaportalwindow");
	window->ApplyKeyValue("portalnumber", "7");
	window->ApplyKeyValue("FadeDist", "10");
	window->ApplyKeyValue("PortalVersion", "1");
	CAreaPortal *removed = MakePortal(9);
	m_Context.Forget(removed);
	delete removed;

	// Four portals were made and one deleted, so deletion has to take a portal out of the list.
	ASSERT_EQ(g_AreaPortals.Count(), 3);
	EXPECT_EQ(g_AreaPortals[g_AreaPortals.Head()], closed);

	CBasePlayer *player = Make<CBasePlayer>("player");
	player->SetAbsoluteOrigin(Vector(500, 0, 0));
	uint8 set[8];
	g_ServerGameClients.ClientSetupVisibility(nullptr, player->GetEdict(), set, sizeof(set));
	// Numbers 4, 1, 7 are in the order of making, not sorted. Portal 4 is closed, portal 1 is open
	// with the player 400 units in front, and the window is refused because 500 units is far
	// beyond its FadeDist of 10.
	EXPECT_EQ(m_Engine.m_Batch, (std::vector<std::pair<int, int>>{{4, 0}, {1, 1}, {7, 0}}));
	(void)open;
}

namespace
{
// Planes from the host's engine server over a map: rooms in areas 1 (x up
// to 100) and 2, parted at the doorway box x 0..16 (portal 0, plane x = 8)
// and a window box beside it (portal 1).
const char *const kDoorwayMap = "cell 0 -1000 -500 -500 100 500 500 area 1\n"
								"cell 1 100 -500 -500 1000 500 500 area 2\n"
								"portal 1 2 0 -32 0 16 32 96\n"
								"portal 1 2 0 100 0 16 228 128\n";

// Passes the plane question to a real engine server. While m_pHost is null it reports no plane.
class CHostPlaneEngine : public CFakeEngine
{
public:
	bool GetAreaPortalPlane(const Vector &viewOrigin, int portalNumber, Plane *plane) override
	{
		return m_pHost && m_pHost->GetAreaPortalPlane(viewOrigin, portalNumber, plane);
	}
	CEngineServer *m_pHost = nullptr;
};

class AreaPortalHostPlaneTest : public EntityTest<CHostPlaneEngine>
{
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp keeps the test body from running, so a mistake in the map text
		// shows up here and not as odd visibility results.
		ASSERT_EQ(m_World.Problems(), 0);
		m_Host.SetWorld(&m_World.World());
		m_Engine.m_pHost = &m_Host;
	}
	void TearDown() override
	{
		// m_Host belongs to this class and is destroyed before the base class and its m_Engine,
		// which would otherwise be left holding a dangling pointer.
		m_Engine.m_pHost = nullptr;
		EntityTest::TearDown();
	}
	bool Visible(CFuncAreaPortalBase *portal, float x)
	{
		bool openOnClient = true;
		// y 0 and z 48 are the middle of the doorway, which spans y -32 to 32 and z 0 to 96. Only
		// x varies between cases.
		return portal->UpdateVisibility(Vector(x, 0, 48), 1.0f, openOnClient);
	}

	CTestWorld m_World{kDoorwayMap};
	// Declared before m_Host because members are built in order and m_Host takes its address.
	CEngineGlobals m_HostGlobals{};
	CEngineServer m_Host{&m_HostGlobals, nullptr};
};
} // namespace

TEST_F(AreaPortalHostPlaneTest, DoorwayPortalFollowsTheHostsPlaneFromBothRooms)
{
	CAreaPortal *portal = Make<CAreaPortal>("func_areaportal");
	portal->ApplyKeyValue("portalnumber", "0");
	portal->SpawnEntity();
	// Area 1 sees the plane facing -x, area 2 facing +x; area 1 reaches 92
	// units past the plane.
	const struct
	{
		float x;
		// With the plane at x = 8, x = 87 is 79 behind it and x = 89 is 81 behind, both still in
		// area 1. x = 300 passes because area 2 gets the plane turned round and is 292 in front.
		bool open;
	} cases[] = {{-300, true}, {300, true}, {87, true}, {89, false}, {8, true}};
	for (const auto &c : cases)
		EXPECT_EQ(Visible(portal, c.x), c.open) << c.x;
	for (int type : {2, 3, -1})
		portal->ReceiveUse(nullptr, nullptr, type, 0.0f);
	EXPECT_TRUE(Visible(portal, -300)) << "use types other than 0 and 1 change nothing";
	portal->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	for (float x : {-300.0f, 300.0f, 87.0f})
		EXPECT_FALSE(Visible(portal, x)) << "closed is invisible from both sides: " << x;
}

TEST_F(AreaPortalHostPlaneTest, WindowFollowsThePlaneWithinItsFadeDistanceOnly)
{
	CFuncAreaPortalWindow *window = Make<CFuncAreaPortalWindow>("func_areaportalwindow");
	window->ApplyKeyValue("portalnumber", "1");
	window->ApplyKeyValue("FadeDist", "500");
	window->SetCollisionBounds(Vector(-1, -64, -64), Vector(1, 64, 64));
	// Puts the box at x 7 to 9, so x = -498 and x = 514 are both 505 units from it.
	window->SetAbsoluteOrigin(Vector(8, 0, 48));
	window->SpawnEntity();
	// 505 units from the box: in front open, behind the plane (area 1 past
	// x 88) closed; 511 units: closed whatever the plane says.
	EXPECT_TRUE(Visible(window, -498.0f));
	EXPECT_TRUE(Visible(window, 514.0f)) << "area 2 sees the plane from its own side";
	// 86 units from the box, but 87 behind the plane, so only the plane rule can refuse it.
	EXPECT_FALSE(Visible(window, 95.0f)) << "within reach but more than 80 behind";
	EXPECT_FALSE(Visible(window, -504.0f)) << "511 from the box";
	EXPECT_FALSE(Visible(window, 520.0f));
}
