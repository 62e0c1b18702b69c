// The host's visible sets and area portals over a map's cells, and one
// client's update (visible set, then the server's transmit selection).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "game/iservergamedll.h"
#include "game_shared/util/scratchpad3d.h"
#include "host/core/engineserver.h"
#include "host/core/journal.h"
#include "memoryfilesystem.h"
#include "worldtest.h"

namespace
{
// Cells 0 and 1 see each other; cell 2 sees only itself; cell 3 is in no
// line at all. Portals: 0 joins areas 1 and 2, 1 joins areas 2 and 3.
const char *const kMap = "box -1000 -1000 -10 1000 1000 0\n"
						 "cell 0 0 0 0 100 100 100 area 1\n"
						 "cell 1 100 0 0 200 100 100 area 2\n"
						 "cell 2 500 0 0 600 100 100 area 3\n"
						 "cell 3 0 500 0 100 600 100 area 4\n"
						 "cell 4 700 0 0 800 100 100 area 3\n"
						 "cell 5 900 0 0 950 100 100 area 3\n"
						 "cell 6 -200 0 0 -150 100 100 area 3\n"
						 "cell 7 -300 0 0 -250 100 100 area 3\n"
						 "cell 8 -400 0 0 -350 100 100 area 3\n"
						 "visible 0 1\n"
						 "visible 2 8\n"
						 "portal 1 2\n"
						 "portal 2 3\n";

// Gives each test a server over kMap without a whole host around it. The server is declared last
// because members are destroyed in reverse order: it goes before the world and the globals whose
// addresses it was given.
class HostVisibility : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The server was built before SetUp runs and already has the address of these globals, so
		// they are cleared in place.
		memset(&m_Globals, 0, sizeof(m_Globals));
		ASSERT_EQ(LoadMapText(m_World, kMap), 0);
		m_Server.SetWorld(&m_World);
	}

	CEngineGlobals m_Globals;
	CHostWorld m_World;
	CEngineServer m_Server{&m_Globals, nullptr};
};

// Lists the numbers of the bits that are 1, lowest first. Bit i sits in byte i / 8 at position i %
// 8, counted from the lowest bit, so the bytes 0x04 0x01 give 2 and 8.
std::vector<int> SetBits(const uint8 *set, int bytes)
{
	std::vector<int> bits;
	for (int i = 0; i < bytes * 8; ++i)
	{
		if (set[i >> 3] & (1 << (i & 7)))
			bits.push_back(i);
	}
	return bits;
}
} // namespace

TEST_F(HostVisibility, ClustersAndTheirVisibleSets)
{
	EXPECT_EQ(m_Server.GetClusterForOrigin(Vector(50, 50, 50)), 0);
	EXPECT_EQ(m_Server.GetClusterForOrigin(Vector(150, 50, 50)), 1);
	// x 300 falls in the gap between cell 1, which ends at 200, and cell 2, which starts at 500.
	EXPECT_EQ(m_Server.GetClusterForOrigin(Vector(300, 50, 50)), -1);

	// Nine cells: two bytes a set.
	uint8 set[4];
	// All ones beforehand shows two things: that the call clears the bits of cells not seen, and
	// that it stops after the set's two bytes.
	memset(set, 0xFF, sizeof(set));
	EXPECT_EQ(m_Server.GetPVSForCluster(0, sizeof(set), set), 2);
	EXPECT_EQ(SetBits(set, 2), (std::vector<int>{0, 1}));
	EXPECT_EQ(set[2], 0xFF) << "bytes past the set are left alone";
	EXPECT_EQ(m_Server.GetPVSForCluster(2, sizeof(set), set), 2);
	// Cell 8 is the first one in the second byte, so this set covers the step from one byte to the
	// next.
	EXPECT_EQ(SetBits(set, 2), (std::vector<int>{2, 8}));
	// Cluster -1 is what GetClusterForOrigin gives for a point outside the cells, so the two calls
	// can be chained without a check.
	EXPECT_EQ(m_Server.GetPVSForCluster(-1, sizeof(set), set), 2);
	EXPECT_TRUE(SetBits(set, 2).empty()) << "no cluster sees nothing";

	// A buffer shorter than the set gets what fits.
	uint8 one = 0xFF;
	// The result is the size of the full set, not the number of bytes written, so a caller can
	// tell that its buffer was too short. Only bit 2 fits in the one byte, as 0x04; bit 8 is lost.
	EXPECT_EQ(m_Server.GetPVSForCluster(2, 1, &one), 2);
	EXPECT_EQ(one, 0x04);

	// Without a world there are no clusters.
	m_Server.SetWorld(nullptr);
	EXPECT_EQ(m_Server.GetClusterForOrigin(Vector(50, 50, 50)), -1);
	EXPECT_EQ(m_Server.GetPVSForCluster(0, sizeof(set), set), 0);
}

TEST_F(HostVisibility, AClientSetGathersTheSetsAndAreasOfItsOrigins)
{
	uint8 set[2] = {0xFF, 0xFF};
	m_Server.AddOriginToPVS(Vector(50, 50, 50));  // no set being built: nothing happens
	EXPECT_EQ(set[0], 0xFF);

	// Clears the buffer and makes it the target of the AddOriginToPVS calls that follow, which
	// name no buffer themselves. It has to come before them.
	m_Server.ResetPVS(set, sizeof(set));
	EXPECT_TRUE(SetBits(set, 2).empty());
	m_Server.AddOriginToPVS(Vector(50, 50, 50));
	m_Server.AddOriginToPVS(Vector(550, 50, 50));
	m_Server.AddOriginToPVS(Vector(150, 50, 50));
	m_Server.AddOriginToPVS(Vector(300, 50, 50));  // outside every cell: nothing
	// The origins lie in cells 0, 2 and 1 and add {0, 1}, {2, 8} and {0, 1} again; the result is
	// their union, whatever the order.
	EXPECT_EQ(SetBits(set, 2), (std::vector<int>{0, 1, 2, 8}));
}

TEST_F(HostVisibility, ClosedAreaPortalsCutTheAreasApart)
{
	// No portal joins areas 1 and 3 directly; the path runs through area 2 and needs both portals
	// open.
	EXPECT_TRUE(m_Server.CheckAreasConnected(1, 3));
	EXPECT_FALSE(m_Server.CheckAreasConnected(1, 4));
	EXPECT_TRUE(m_Server.IsAreaPortalOpen(0));
	// Portals are numbered from 0, so 2 is the first number the map does not have, and it counts
	// as closed.
	EXPECT_FALSE(m_Server.IsAreaPortalOpen(2)) << "the map has two portals";

	// The arrays run in parallel, numbers[i] taking the state open[i]. Only portal 0 exists; 7 and
	// -1 have to be passed over without harm to the rest of the batch.
	const int numbers[] = {0, 7, -1};
	const int open[] = {0, 0, 0};
	m_Server.SetAreaPortalStates(numbers, open, 3);
	EXPECT_FALSE(m_Server.IsAreaPortalOpen(0));
	EXPECT_FALSE(m_Server.CheckAreasConnected(1, 2));
	EXPECT_FALSE(m_Server.CheckAreasConnected(3, 1));
	// Portal 1 was not in the batch and stays open.
	EXPECT_TRUE(m_Server.CheckAreasConnected(2, 3));
	EXPECT_TRUE(m_Server.CheckAreasConnected(1, 1));

	const int reopen[] = {1};
	// With a count of 1 only the first number is read, so this reopens portal 0.
	m_Server.SetAreaPortalStates(numbers, reopen, 1);
	EXPECT_TRUE(m_Server.CheckAreasConnected(1, 3));

	// Closes portal 0 again so that the reset has something to undo.
	m_Server.SetAreaPortalStates(numbers, open, 1);
	m_Server.ResetEdicts();  // a new level opens every portal
	EXPECT_TRUE(m_Server.IsAreaPortalOpen(0));
	EXPECT_TRUE(m_Server.CheckAreasConnected(1, 2));
}

namespace
{
// The server side of one client's update: the visible set is built from a
// fixed point; the transmit selection keeps what it was given and marks the
// entities it is told to.
class CRecordingClients final : public IServerGameClients
{
public:
	explicit CRecordingClients(IEngineServer *engine) : m_pEngine(engine) {}

	void GetPlayerCountLimits(int &minimum, int &maximum, int &defaultCount) override {}
	bool OnClientConnecting(ServerEdict *, const char *, const char *, char *, int) override { return true; }
	void OnClientActive(ServerEdict *, bool) override {}
	void OnClientDisconnected(ServerEdict *) override {}
	void CreatePlayerForClient(ServerEdict *, const char *) override {}
	void HandleClientCommand(ServerEdict *) override {}
	void SetCommandSourceClient(int) override {}
	void OnClientSettingsChanged(ServerEdict *) override {}
	// Follows the order the engine needs: ResetPVS first, since it names the buffer, then the
	// origins, then the portal states. The arguments are recorded so that a test can check what
	// the server passed.
	void ClientSetupVisibility(ServerEdict *viewEntity, ServerEdict *client, uint8 *visibleSet, int size) override
	{
		m_pView = viewEntity;
		m_pClient = client;
		m_nSize = size;
		m_pEngine->ResetPVS(visibleSet, size);
		for (const Vector &origin : m_Origins)
			m_pEngine->AddOriginToPVS(origin);
		// Each pair is sent as a batch of one, with the addresses of its two halves serving as
		// one-element arrays.
		for (const auto &[portal, open] : m_PortalBatch)
			m_pEngine->SetAreaPortalStates(&portal, &open, 1);
	}
	float ProcessUsercmds(ServerEdict *, CBitReader *, int, int, int, bool, bool) override { return 0.0f; }
	void AfterClientMessagesSent() override {}
	CPlayerState *GetPlayerStateBlock(ServerEdict *) override { return nullptr; }
	void GetClientEarPosition(ServerEdict *, Vector *) override {}
	int GetReplayDelayTicks(ServerEdict *, int &) override { return 0; }
	void DescribeForBugReport(char *, int) override {}

	// Borrowed, not owned: the recorder is a local of a test and the server belongs to the
	// fixture.
	IEngineServer *m_pEngine;
	std::vector<Vector> m_Origins;
	// Portal states the set-up hands the engine for this client.
	std::vector<std::pair<int, int>> m_PortalBatch;
	ServerEdict *m_pView = nullptr;
	ServerEdict *m_pClient = nullptr;
	int m_nSize = 0;
};

// Plays the transmit selection. It records what the server hands over during the call and sets one
// bit for each index in m_Mark, so a test can follow those bits into the caller's set.
class CRecordingEnts final : public IServerGameEnts
{
public:
	void SetEdictArrayBase(ServerEdict *) override {}
	void MarkEntitiesTouching(ServerEdict *, ServerEdict *) override {}
	void ReleaseEdictOwner(ServerEdict *) override {}
	ServerEdict *EntityToEdict(CBaseEntity *) override { return nullptr; }
	CBaseEntity *EdictToEntity(ServerEdict *) override { return nullptr; }
	void SelectTransmitEntities(CCheckTransmitInfo *info, const uint16 *indices, int count) override
	{
		// This copies the pointers in the struct but not what they point to, so the transmit words
		// are examined here, during the call, and not later through m_Info.
		m_Info = *info;
		// Two bytes are enough for the nine cells of kMap.
		m_Visible = SetBits(info->m_PVS, 2);
		m_Indices.assign(indices, indices + count);
		// Has to be worked out before the marks are set below, or the recorder's own bits would
		// make the set look dirty.
		m_bTransmitWasEmpty = true;
		for (int i = 0; i < CEdictBitSet::WORD_COUNT; ++i)
			m_bTransmitWasEmpty = m_bTransmitWasEmpty && info->m_pTransmitEdict->m_Words[i] == 0;
		for (int index : m_Mark)
			info->m_pTransmitEdict->Set(index);
		// Asked during the call because a client's portal batch holds only for its update;
		// afterwards the answer is the level's again.
		m_bAreas12Connected = m_pEngine && m_pEngine->CheckAreasConnected(1, 2);
	}

	// Left null by tests that do not look at area connections, in which case the flag below stays
	// false.
	IEngineServer *m_pEngine = nullptr;
	bool m_bAreas12Connected = false;

	CCheckTransmitInfo m_Info;
	std::vector<int> m_Visible;
	std::vector<int> m_Indices;
	// The input of the recorder: the edict indices to mark for transmission.
	std::vector<int> m_Mark;
	bool m_bTransmitWasEmpty = false;
};
} // namespace

// An area's 32 bytes of area bits: the areas joined to it through open
// portals; outside every area nothing.
TEST_F(HostVisibility, AreaBitsHoldTheAreasJoinedThroughOpenPortals)
{
	// Not initialised, so GetAreaBits has to write all 32 bytes, zeros included, for SetBits to
	// read anything sensible.
	uint8 bits[32];
	EXPECT_EQ(m_Server.GetAreaBits(1, bits, 32), 32);
	// The area's own bit is included, and area 3 is reached through area 2.
	EXPECT_EQ(SetBits(bits, 32), (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(m_Server.GetAreaBits(4, bits, 32), 32);
	EXPECT_EQ(SetBits(bits, 32), (std::vector<int>{4}));
	// Area 0 stands for being outside, so not even its own bit is set.
	m_Server.GetAreaBits(0, bits, 32);
	EXPECT_TRUE(SetBits(bits, 32).empty());

	const int portal = 1;
	const int closed = 0;
	m_Server.SetAreaPortalStates(&portal, &closed, 1);
	m_Server.GetAreaBits(2, bits, 32);
	// With portal 1 closed, area 3 drops out, while area 1 is still joined through portal 0.
	EXPECT_EQ(SetBits(bits, 32), (std::vector<int>{1, 2}));
}

TEST_F(HostVisibility, AClientUpdateHandsTheSetAndAreasToTheTransmitSelection)
{
	CFakeEntity world(SOLID_BSP, Vector(0, 0, 0), Vector(0, 0, 0));
	CFakeEntity player(SOLID_BBOX, Vector(0, 0, 0), Vector(0, 0, 0));
	CFakeEntity crate(SOLID_BBOX, Vector(0, 0, 0), Vector(0, 0, 0));
	ServerEdict *worldEdict = m_Server.CreateEdict(0);
	ServerEdict *client = m_Server.CreateEdict(1);
	ServerEdict *crateEdict = m_Server.CreateEdict(-1);
	ServerEdict *empty = m_Server.CreateEdict(-1);  // in use, without an entity
	// An edict counts as holding an entity once m_pUnk is set. The one called empty is in use but
	// has none, so it has to be missing from the indices passed on.
	worldEdict->m_pUnk = &world;
	client->m_pUnk = &player;
	crateEdict->m_pUnk = &crate;
	ASSERT_NE(empty, nullptr);

	CRecordingClients clients(&m_Server);
	// The last two origins are both in cell 2 and so in area 3, which must be listed once: three
	// origins give the two areas 1 and 3.
	clients.m_Origins = {Vector(50, 50, 50), Vector(550, 50, 50), Vector(560, 50, 50)};
	CRecordingEnts ents;
	const int crateIndex = m_Server.IndexOfEdict(crateEdict);
	ents.m_Mark = {crateIndex};
	CEdictBitSet transmit;
	// All ones, so that m_bTransmitWasEmpty proves the server clears the caller's set before the
	// selection runs.
	memset(&transmit, 0xFF, sizeof(transmit));

	ASSERT_TRUE(m_Server.SelectClientTransmit(&clients, &ents, client, nullptr, transmit));
	EXPECT_EQ(clients.m_pClient, client);
	EXPECT_EQ(clients.m_pView, client) << "without a view entity the client sees from itself";
	EXPECT_EQ(clients.m_nSize, CEngineServer::MAX_VISIBLE_SET_BYTES);
	EXPECT_TRUE(ents.m_bTransmitWasEmpty);
	EXPECT_EQ(ents.m_Info.m_pClientEnt, client);
	EXPECT_EQ(ents.m_Info.m_nPVSSize, CEngineServer::MAX_VISIBLE_SET_BYTES);
	EXPECT_EQ(ents.m_Info.m_pTransmitAlways, nullptr);
	EXPECT_EQ(ents.m_Visible, (std::vector<int>{0, 1, 2, 8}));
	ASSERT_EQ(ents.m_Info.m_AreasNetworked, 2);
	EXPECT_EQ(ents.m_Info.m_Areas[0], 1);
	EXPECT_EQ(ents.m_Info.m_Areas[1], 3);
	EXPECT_EQ(ents.m_Indices, (std::vector<int>{0, 1, crateIndex})) << "edicts that hold an entity, in order";
	for (int i = 0; i < MAX_EDICTS; ++i)
		ASSERT_EQ(transmit.IsBitSet(i), i == crateIndex) << i;
	// The server keeps a copy of its own for each client, equal to what the caller received.
	const CEdictBitSet *kept = m_Server.GetLastClientTransmit(client);
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(memcmp(kept, &transmit, sizeof(transmit)), 0);
	// No update was made for the crate's edict, so nothing is kept for it.
	EXPECT_EQ(m_Server.GetLastClientTransmit(crateEdict), nullptr);

	// The crate's edict doubles as a view entity; it has to reach ClientSetupVisibility unchanged
	// in place of the client.
	ServerEdict *view = crateEdict;
	ASSERT_TRUE(m_Server.SelectClientTransmit(&clients, &ents, client, view, transmit));
	EXPECT_EQ(clients.m_pView, view);

	m_Server.RemoveEdict(client);
	EXPECT_FALSE(m_Server.SelectClientTransmit(&clients, &ents, client, nullptr, transmit));
	// The bit was set by the update before, so a refused update has to clear the caller's set
	// instead of leaving the old contents in it.
	EXPECT_FALSE(transmit.IsBitSet(crateIndex));
	EXPECT_FALSE(m_Server.SelectClientTransmit(nullptr, &ents, worldEdict, nullptr, transmit));
	EXPECT_NE(m_Server.GetLastClientTransmit(client), nullptr) << "a refused update keeps the last set";
	m_Server.ResetEdicts();
	EXPECT_EQ(m_Server.GetLastClientTransmit(client), nullptr);
}

TEST_F(HostVisibility, PointsAndBoxesAreTestedAgainstASet)
{
	uint8 set[2];
	// The set is built once and handed to each check below; unlike AddOriginToPVS, these calls
	// take the buffer as an argument.
	m_Server.GetPVSForCluster(0, sizeof(set), set);  // cells 0 and 1
	EXPECT_TRUE(m_Server.CheckOriginInPVS(Vector(150, 50, 50), set, sizeof(set)));
	EXPECT_FALSE(m_Server.CheckOriginInPVS(Vector(550, 50, 50), set, sizeof(set)));
	EXPECT_FALSE(m_Server.CheckOriginInPVS(Vector(300, 50, 50), set, sizeof(set)));  // in no cell
	// The point is in a visible cell, but a set of zero bytes holds no bits, so the size has to be
	// checked before the buffer is read.
	EXPECT_FALSE(m_Server.CheckOriginInPVS(Vector(150, 50, 50), set, 0));

	// A box counts when any cell it touches is in the set.
	EXPECT_TRUE(m_Server.CheckBoxInPVS(Vector(190, 40, 40), Vector(520, 60, 60), set, sizeof(set)));
	// From x 450 to 620 it touches only cell 2, which cell 0 does not see.
	EXPECT_FALSE(m_Server.CheckBoxInPVS(Vector(450, 40, 40), Vector(620, 60, 60), set, sizeof(set)));
}

TEST_F(HostVisibility, AClientsPortalBatchHoldsForItsUpdateOnlyWhileLevelWideStatesAreJournaled)
{
	CHostJournal journal;
	m_Server.SetJournal(&journal);
	CFakeEntity player(SOLID_BBOX, Vector(0, 0, 0), Vector(0, 0, 0));
	ServerEdict *client = m_Server.CreateEdict(1);
	client->m_pUnk = &player;
	CRecordingClients clients(&m_Server);
	// Closes portal 0 for this client; 9 is a number the map does not have and must change
	// nothing.
	clients.m_PortalBatch = {{0, 0}, {9, 0}};
	CRecordingEnts ents;
	ents.m_pEngine = &m_Server;
	CEdictBitSet transmit;

	ASSERT_TRUE(m_Server.SelectClientTransmit(&clients, &ents, client, nullptr, transmit));
	EXPECT_FALSE(ents.m_bAreas12Connected) << "the client's own batch closes portal 0 for its update";
	EXPECT_TRUE(m_Server.IsAreaPortalOpen(0)) << "but not for the level";
	EXPECT_TRUE(m_Server.CheckAreasConnected(1, 2));
	// A client's batch is no change to the level, so it leaves no entry.
	EXPECT_TRUE(journal.OfKind("portal").empty());

	m_Server.SetAreaPortalState(0, 0);
	// Repeats the state set just before, so it adds no entry; neither does portal 12 below, which
	// the map lacks.
	m_Server.SetAreaPortalState(0, 0);
	m_Server.SetAreaPortalState(12, 1);
	// The batch overrides the level in both directions: it closed an open portal above and opens a
	// closed one here.
	clients.m_PortalBatch = {{0, 1}};
	ASSERT_TRUE(m_Server.SelectClientTransmit(&clients, &ents, client, nullptr, transmit));
	EXPECT_TRUE(ents.m_bAreas12Connected) << "a client may see through a portal the level closed";
	EXPECT_FALSE(m_Server.CheckAreasConnected(1, 2));
	// The second real change. Together with the first closing it makes the two entries, in the
	// order they happened.
	m_Server.SetAreaPortalState(0, 1);
	const std::vector<const CHostJournal::Entry *> entries = journal.OfKind("portal");
	ASSERT_EQ(entries.size(), 2u) << "changes only, of numbers the map has";
	EXPECT_EQ(entries[0]->Field("portal"), "0");
	EXPECT_EQ(entries[0]->Field("open"), "0");
	EXPECT_EQ(entries[1]->Field("open"), "1");
}

TEST_F(HostVisibility, PortalPlanesFaceTheViewersArea)
{
	// Two rooms along x joined by a doorway at x 0..16; a second portal
	// without a box; area 3 has no cells.
	CHostWorld world;
	ASSERT_EQ(LoadMapText(world, "cell 0 -500 -100 0 8 100 100 area 1\n"
								 "cell 1 8 -100 0 500 100 100 area 2\n"
								 "portal 1 2 0 -32 0 16 32 96\n"
								 "portal 2 3\n"
								 "portal 3 1 -32 0 0 32 4 96\n"),
		0);
	// Points the fixture's server at this test's own world in place of kMap.
	m_Server.SetWorld(&world);
	// The expected plane runs through the middle of the portal's box across its thinnest side,
	// facing the viewer's area. Portal 0 spans x 0 to 16, so the plane is at x 8: from area 1 the
	// normal is -x and dist is -1 * 8 = -8, from area 2 it is +x and 8. Portal 2 spans y 0 to 4,
	// so the middle is 2, and with normal -y dist is -2.
	const struct
	{
		int portal;
		Vector viewer;
		bool given;
		Vector normal;
		float dist;
	} cases[] = {
		{0, Vector(-100, 0, 50), true, Vector(-1, 0, 0), -8.0f},
		{0, Vector(5, 0, 50), true, Vector(-1, 0, 0), -8.0f},    // area 1, past the plane
		{0, Vector(100, 0, 50), true, Vector(1, 0, 0), 8.0f},
		{0, Vector(100, 0, 500), true, Vector(1, 0, 0), 8.0f},   // no area: the viewer's side
		{1, Vector(100, 0, 50), false, Vector(), 0.0f},           // no box
		{2, Vector(0, 50, 50), true, Vector(0, -1, 0), -2.0f},   // y axis; area 1 lies on -y
		{7, Vector(0, 0, 0), false, Vector(), 0.0f},
		{-1, Vector(0, 0, 0), false, Vector(), 0.0f},
	};
	for (const auto &c : cases)
	{
		Plane plane{};
		ASSERT_EQ(m_Server.GetAreaPortalPlane(c.viewer, c.portal, &plane), c.given) << c.portal << " " << c.viewer.x;
		// Without a plane there is no normal or distance to compare.
		if (!c.given)
			continue;
		EXPECT_EQ(plane.normal, c.normal) << c.portal << " " << c.viewer.x;
		EXPECT_FLOAT_EQ(plane.dist, c.dist) << c.portal << " " << c.viewer.x;
	}
	// The local world is destroyed when this test body ends, but the server lives until the
	// fixture goes, so it must not keep pointing there.
	m_Server.SetWorld(&m_World);
}

TEST_F(HostVisibility, AClientsCrosshairAngleIsKeptUntilChanged)
{
	ServerEdict *client = m_Server.CreateEdict(1);
	// A client for which no angle has been set reads as 0.
	EXPECT_EQ(m_Server.CrosshairAngleOf(client).y, 0.0f);
	m_Server.CrosshairAngle(client, 3.0f, -4.5f);
	EXPECT_EQ(m_Server.CrosshairAngleOf(client).x, 3.0f);
	EXPECT_EQ(m_Server.CrosshairAngleOf(client).y, -4.5f);
	// One bad component refuses the whole call: the valid 1.0 is not stored either, and y stays
	// -4.5.
	m_Server.CrosshairAngle(client, NAN, 1.0f);  // refused
	EXPECT_EQ(m_Server.CrosshairAngleOf(client).y, -4.5f);
	// Zero is an ordinary value and replaces the old angle.
	m_Server.CrosshairAngle(client, 0.0f, 0.0f);
	EXPECT_EQ(m_Server.CrosshairAngleOf(client).x, 0.0f);
}

TEST(HostMapToScratchPad, EachSideOfEachWorldBrushIsOnePolygonOnItsFace)
{
	// Two world boxes and a brush model's box, which is not the world's.
	CHostWorld world;
	ASSERT_EQ(LoadMapText(world, "box 0 0 0 10 20 30\n"
								 "box 100 0 0 110 10 10\n"
								 "model *1\n"
								 "box 0 0 0 5 5 5\n"),
		0);
	CEngineGlobals globals{};
	CEngineServer server(&globals, nullptr);
	CMemoryFileSystem files;
	CScratchPad3D pad("map.pad", &files);
	// Keeps the drawn commands in the pad until ScratchPadFlush is called below.
	pad.ScratchPadSetAutoFlush(false);
	server.DrawMapToScratchPad(&pad, 0);
	EXPECT_EQ(pad.Commands().Count(), 0) << "no world, nothing drawn";

	server.SetWorld(&world);
	server.DrawMapToScratchPad(&pad, 0);
	// Two world boxes with six sides each; the box of model *1 would make it 18.
	ASSERT_EQ(pad.Commands().Count(), 12);
	for (const CScratchPad3D::CBaseCommand *command : pad.Commands())
		EXPECT_EQ(ScratchPadDescribeCommand(*command), "polygon 4");

	// The first box's polygons lie on its faces: every corner on the box.
	pad.ScratchPadFlush();
	// Reads the file back under the same name from the same in-memory file system, which is why
	// the flush has to come first.
	CScratchPad3D loaded("map.pad", &files);
	ASSERT_TRUE(loaded.ScratchPadLoad());
	// The first six commands belong to the first box, so one set of limits serves for all of them.
	for (int i = 0; i < 6; ++i)
	{
		CUtlVector<unsigned char> bytes;
		CScratchPad3D::EncodeCommand(*loaded.Commands()[i], bytes);
		for (int v = 0; v < 4; ++v)
		{
			float xyz[3];
			// The corners start after 5 leading bytes and are 28 bytes apart, each beginning with
			// its position, so corner 2 is read at 5 + 2 * 28 = 61. Such an offset is not aligned
			// for a float, hence the memcpy.
			std::memcpy(xyz, &bytes[1 + 4 + v * 28], sizeof(xyz));
			const float limits[3] = {10.0f, 20.0f, 30.0f};
			// Counts the axes on which the point lies at either end of the box. Three make a
			// corner; a point such as (10, 20, 15) would give 2 and lie only on an edge.
			int onFace = 0;
			for (int axis = 0; axis < 3; ++axis)
			{
				EXPECT_GE(xyz[axis], -0.01f);
				EXPECT_LE(xyz[axis], limits[axis] + 0.01f);
				onFace += std::fabs(xyz[axis]) < 0.01f || std::fabs(xyz[axis] - limits[axis]) < 0.01f;
			}
			EXPECT_EQ(onFace, 3) << "polygon " << i << " corner " << v << " is a corner of the box";
		}
	}
}
