// The client's visibility set-up (CServerGameClients::ClientSetupVisibility):
// what it asks of the engine and of the map's area portals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/net/clientvisibility.h"
#include "server/core/util/checkclient.h"
#include "server/mapents/areaportal.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// Records the visibility calls the set-up makes.
class CVisibilityEngine : public CFakeEngine
{
public:
	void ResetPVS(uint8 *visibleSet, int size) override
	{
		m_Calls.push_back("reset");
		m_pSet = visibleSet;
		m_nSize = size;
		memset(visibleSet, 0, static_cast<size_t>(size));
	}
	void AddOriginToPVS(const Vector &origin) override
	{
		m_Calls.push_back("add");
		m_Origins.push_back(origin);
		m_pSet[0] |= 1;
	}
	void SetAreaPortalStates(const int *portalNumbers, const int *isOpen, int count) override
	{
		m_Calls.push_back("portals");
		m_Batches.emplace_back();
		for (int i = 0; i < count; ++i)
			m_Batches.back().push_back({portalNumbers[i], isOpen[i]});
	}

	std::vector<std::string> m_Calls;
	uint8 *m_pSet = nullptr;
	int m_nSize = 0;
	std::vector<Vector> m_Origins;
	std::vector<std::vector<std::pair<int, int>>> m_Batches;
};

// The map's portals for the tests: number, version, whether open for the
// viewer and whether it stays open on the client.
struct TestPortal
{
	int number;
	int version;
	bool open;
	bool openOnClient;
};
Vector g_LastPortalOrigin;
float g_flLastDistanceFactor = 0.0f;

// A portal in the map's list that answers as it is told.
class CTestPortal : public CFuncAreaPortalBase
{
public:
	explicit CTestPortal(const TestPortal &portal) : m_Answer(portal)
	{
		m_portalNumber = portal.number;
		m_iPortalVersion = portal.version;
	}
	bool UpdateVisibility(const Vector &origin, float factor, bool &openOnClient) override
	{
		g_LastPortalOrigin = origin;
		g_flLastDistanceFactor = factor;
		if (!m_Answer.openOnClient)
			openOnClient = false;
		return m_Answer.open;
	}
	TestPortal m_Answer;
};
std::vector<CBaseEntity *> g_PortalEntities;

std::vector<uint8> g_AreaBits;
CBaseEntity *g_pViewSeen = nullptr;

class ClientVisibility : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_SavedVisibilityServices = g_PlayerVisibilityServices;
		m_pPlayer = new CBasePlayer();
		m_pPlayer->FinishConstruction("player");
		m_pPlayer->SetAbsoluteOrigin(Vector(10, 20, 30));
		m_pPlayer->AssignViewOffset(Vector(0, 0, 64));
		g_PlayerVisibilityServices.m_pfnFOVDistanceFactor = [](CBasePlayer *) { return 0.5f; };
		g_PlayerVisibilityServices.m_pfnUpdateAreaBits = [](CBasePlayer *, const uint8 *bits) {
			g_AreaBits.assign(bits, bits + AREA_PORTAL_BITS_BYTES);
		};
		g_PlayerVisibilityServices.m_pfnSetupVisibility = [](CBasePlayer *, CBaseEntity *view, uint8 *set, int) {
			g_pViewSeen = view;
			set[1] |= 2;
		};
	}
	void TearDown() override
	{
		for (CBaseEntity *portal : g_PortalEntities)
			delete portal;
		g_PortalEntities.clear();
		g_AreaBits.clear();
		g_pViewSeen = nullptr;
		// The player code installed its own: they stay for later tests.
		g_PlayerVisibilityServices = m_SavedVisibilityServices;
		// The check client's sets are level state: leave none behind.
		g_CheckClient.OnLevelLoadBeforeEntities();
		delete m_pPlayer;
	}
	PlayerVisibilityServices m_SavedVisibilityServices = {};

	void AddPortal(const TestPortal &portal)
	{
		CBaseEntity *entity = new CTestPortal(portal);
		entity->FinishConstruction("func_areaportal");
		g_PortalEntities.push_back(entity);
	}

	bool PortalBit(int number) const { return (g_AreaBits[static_cast<size_t>(number >> 3)] >> (number & 7)) & 1; }

	void SetUp(ServerEdict *view)
	{
		memset(m_Set, 0xEE, sizeof(m_Set));
		g_ServerGameClients.ClientSetupVisibility(view, m_pPlayer->GetEdict(), m_Set, sizeof(m_Set));
	}

	CVisibilityEngine m_Engine;
	CBasePlayer *m_pPlayer = nullptr;
	uint8 m_Set[8];
};
} // namespace

TEST_F(ClientVisibility, ThePlayerSeesFromItsViewEntityAndItsOwnView)
{
	CBaseEntity *camera = new CBaseEntity();
	camera->FinishConstruction("point_camera");
	camera->SetAbsoluteOrigin(Vector(100, 0, 0));
	// The player is the check client, whose eye cluster sees cluster 1 only.
	g_CheckClient.m_iCheckedClient = m_pPlayer->EntityIndex();
	memset(g_CheckClient.m_ClientVisibleSet, 0, sizeof(g_CheckClient.m_ClientVisibleSet));
	g_CheckClient.m_ClientVisibleSet[0] = 2;

	SetUp(camera->GetEdict());
	EXPECT_EQ(m_Engine.m_Calls, (std::vector<std::string>{"reset", "add"})) << "no portals, no batch";
	EXPECT_EQ(m_Engine.m_pSet, m_Set);
	EXPECT_EQ(m_Engine.m_nSize, static_cast<int>(sizeof(m_Set)));
	ASSERT_EQ(m_Engine.m_Origins.size(), 1u);
	EXPECT_EQ(m_Engine.m_Origins[0], Vector(100, 0, 0)) << "the view entity's eye point";
	EXPECT_EQ(g_pViewSeen, camera);
	EXPECT_EQ(m_Set[0], 1);
	EXPECT_EQ(m_Set[1], 2) << "the player added its own view";

	// The check client keeps the part of its set its eye cluster does not see.
	EXPECT_TRUE(UTIL_ClientVisibleSetExtended());
	EXPECT_EQ(g_CheckClient.m_ExtraVisibleSet[0], 1);
	EXPECT_EQ(g_CheckClient.m_ExtraVisibleSet[1], 2);
	g_CheckClient.m_iCheckedClient = 1;
	memset(g_CheckClient.m_ClientVisibleSet, 0, sizeof(g_CheckClient.m_ClientVisibleSet));

	// Without a view entity only the player's own view is added; a client
	// that is not a player adds nothing of its own.
	m_Engine.m_Calls.clear();
	m_Engine.m_Origins.clear();
	SetUp(nullptr);
	EXPECT_EQ(m_Engine.m_Calls, (std::vector<std::string>{"reset"}));
	EXPECT_EQ(g_pViewSeen, nullptr);
	g_pViewSeen = camera;
	g_ServerGameClients.ClientSetupVisibility(nullptr, camera->GetEdict(), m_Set, sizeof(m_Set));
	EXPECT_EQ(g_pViewSeen, camera) << "not a player: no player view";
	delete camera;
}

TEST_F(ClientVisibility, PortalStatesGoToTheEngineInBatchesAndOpenOnesSetTheClientsBits)
{
	AddPortal({0, 1, true, true});     // open
	AddPortal({5, 1, false, false});   // closed for the client
	AddPortal({6, 0, false, false});   // version 0: open on the client whatever it says
	AddPortal({191, 1, true, true});   // the last bit
	AddPortal({-1, 1, true, true});    // no portal: no bit
	for (int i = 0; i < 509; ++i)
		AddPortal({7, 1, true, false});
	AddPortal({8, 1, true, true});     // the 515th: the second batch

	SetUp(m_pPlayer->GetEdict());
	ASSERT_EQ(m_Engine.m_Batches.size(), 2u);
	EXPECT_EQ(m_Engine.m_Batches[0].size(), 512u);
	ASSERT_EQ(m_Engine.m_Batches[1].size(), 3u);
	EXPECT_EQ(m_Engine.m_Batches[0][0], (std::pair<int, int>{0, 1}));
	EXPECT_EQ(m_Engine.m_Batches[0][1], (std::pair<int, int>{5, 0}));
	EXPECT_EQ(m_Engine.m_Batches[0][2], (std::pair<int, int>{6, 0}));
	EXPECT_EQ(m_Engine.m_Batches[0][4], (std::pair<int, int>{-1, 1}));
	EXPECT_EQ(m_Engine.m_Batches[1][2], (std::pair<int, int>{8, 1}));
	EXPECT_EQ(g_LastPortalOrigin, Vector(10, 20, 94)) << "the player's eye point";
	EXPECT_EQ(g_flLastDistanceFactor, 0.5f);

	ASSERT_EQ(g_AreaBits.size(), static_cast<size_t>(AREA_PORTAL_BITS_BYTES));
	std::vector<int> set;
	for (int i = 0; i < MAX_AREA_PORTAL_BITS; ++i)
	{
		if (PortalBit(i))
			set.push_back(i);
	}
	EXPECT_EQ(set, (std::vector<int>{0, 6, 8, 191}));
}

TEST_F(ClientVisibility, APortalNumberBeyondTheBitsIsReportedAndSkipped)
{
	AddPortal({192, 1, true, true});
	AddPortal({3, 1, true, true});
	CSpewCapture spew;
	SetUp(m_pPlayer->GetEdict());
	EXPECT_EQ(spew.Text(), "ClientSetupVisibility: portal number (192) too large\n");
	ASSERT_EQ(m_Engine.m_Batches.size(), 1u);
	EXPECT_EQ(m_Engine.m_Batches[0].size(), 2u) << "its state still goes to the engine";
	EXPECT_TRUE(PortalBit(3));
	for (int i = 0; i < MAX_AREA_PORTAL_BITS; ++i)
		EXPECT_EQ(PortalBit(i), i == 3) << i;
}
