// Which entities a client receives (CServerGameEnts::SelectTransmitEntities)
// and the entity bridge, over the host's visible sets: a small map whose
// cells see each other or not, run by the host's engine server.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "game_shared/entity/entitydataobjects.h"
#include "host/core/engineserver.h"
#include "host/world/tmap.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientvisibility.h"
#include "server/core/net/sendtable.h"
#include "server/player/baseplayer.h"
#include "testworld.h"

namespace
{
// Cells 0 and 1 (area 1) see each other; cell 2 (area 2) and cell 3 (area 3,
// the sky box of the tests) see only themselves.
const char *const kMap = "box -1000 -1000 -10 3000 1000 0\n"
						 "cell 0 0 0 0 100 100 100 area 1\n"
						 "cell 1 100 0 0 200 100 100 area 1\n"
						 "cell 2 1000 0 0 1100 100 100 area 2\n"
						 "cell 3 2000 0 0 2100 100 100 area 3\n"
						 "visible 0 1\n";

const Vector kHere(50, 50, 10);        // cell 0
const Vector kNearby(150, 50, 10);     // cell 1, visible from cell 0
const Vector kElsewhere(1050, 50, 10); // cell 2, not visible
const Vector kSkyBox(2050, 50, 10);    // cell 3, not visible

// An entity that decides its transmit state each time with a set answer.
class CDecidingEntity : public CBaseEntity
{
public:
	int DecideTransmit(const CCheckTransmitInfo *info) override
	{
		++m_nDecisions;
		return m_nAnswer;
	}
	int m_nAnswer = FL_EDICT_DONTSEND;
	int m_nDecisions = 0;
};

// The host's engine server stands in as the server's engine over a world of
// cells; the rest of the engine is the fake's.
class Transmit : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_SavedVisibilityServices = g_PlayerVisibilityServices;
		ASSERT_EQ(m_World.Problems(), 0);
		m_Host.SetWorld(&m_World.World());
		m_pPrevEngine = engine;
		engine = &m_Host;
		g_ServerGameEnts.SetEdictArrayBase(m_Host.PEntityOfEntIndex(0));
		m_pClient = Make(kHere, FL_EDICT_DONTSEND);
	}
	void TearDown() override
	{
		for (int i = static_cast<int>(m_Entities.size()) - 1; i >= 0; --i)
			delete m_Entities[static_cast<size_t>(i)];
		EXPECT_EQ(m_Host.GetLiveEntityMemoryBlocks(), 0);
		// The player code installed its own: they stay for later tests.
		g_PlayerVisibilityServices = m_SavedVisibilityServices;
		g_ServerGameEnts.SetEdictArrayBase(nullptr);
		engine = m_pPrevEngine;
	}
	PlayerVisibilityServices m_SavedVisibilityServices = {};

	template <typename T = CBaseEntity>
	T *Make(const Vector &origin, int transmitState, CBaseEntity *parent = nullptr)
	{
		T *entity = new T();
		entity->FinishConstruction("prop");
		entity->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
		if (parent)
			AttachChild(parent, entity);
		entity->SetAbsoluteOrigin(origin);
		entity->SetEdictTransmitFlags(transmitState);
		m_Entities.push_back(entity);
		return entity;
	}

	// The entities the client at m_pClient receives this update.
	CEdictBitSet Update()
	{
		CEdictBitSet transmit;
		EXPECT_TRUE(
			m_Host.SelectClientTransmit(&g_ServerGameClients, &g_ServerGameEnts, m_pClient->GetEdict(), nullptr, transmit));
		return transmit;
	}

	static bool Sent(const CEdictBitSet &transmit, CBaseEntity *entity)
	{
		return transmit.IsBitSet(entity->EntityIndex());
	}

	CFakeEngine m_Engine;
	CTestWorld m_World{kMap};
	CEngineServer m_Host{&m_Engine.Globals(), nullptr};
	IEngineServer *m_pPrevEngine = nullptr;
	std::vector<CBaseEntity *> m_Entities;
	CBaseEntity *m_pClient = nullptr;
};
} // namespace

TEST_F(Transmit, EachTransmitStateAgainstTheClientsVisibleSet)
{
	struct Case
	{
		const char *what;
		Vector origin;
		int state;
		bool sent;
	};
	const Case cases[] = {
		{"visible, sent when visible", kNearby, FL_EDICT_PVSCHECK, true},
		{"in the client's own cell", kHere, FL_EDICT_PVSCHECK, true},
		{"in a cell the client does not see", kElsewhere, FL_EDICT_PVSCHECK, false},
		{"always sent, out of sight", kElsewhere, FL_EDICT_ALWAYS, true},
		{"never sent, in sight", kNearby, FL_EDICT_DONTSEND, false},
	};
	std::vector<CBaseEntity *> entities;
	for (const Case &c : cases)
		entities.push_back(Make(c.origin, c.state));

	const CEdictBitSet transmit = Update();
	for (size_t i = 0; i < entities.size(); ++i)
		EXPECT_EQ(Sent(transmit, entities[i]), cases[i].sent) << cases[i].what;
	EXPECT_FALSE(Sent(transmit, m_pClient)) << "the client entity is never-send here";

	// Moving the hidden entity into sight sends it on the next update.
	entities[2]->SetAbsoluteOrigin(kNearby);
	EXPECT_TRUE(Sent(Update(), entities[2]));
}

TEST_F(Transmit, AreasCutOffByAClosedPortalHideWhatTheSetWouldShow)
{
	// Cells 1 and 2 see each other, but their areas are joined only by portal 0.
	const std::string map = "tmap 1\n"
							"box -1000 -1000 -10 3000 1000 0\n"
							"cell 0 0 0 0 100 100 100 area 1\n"
							"cell 1 1000 0 0 1100 100 100 area 2\n"
							"visible 0 1\n"
							"portal 1 2\n";
	CHostWorld world;
	ASSERT_EQ(CTmapLoader::Load(map.data(), map.size(), "portal.tmap", "portal", world), 0);
	m_Host.SetWorld(&world);
	m_Host.ResetVisibilityState();
	CBaseEntity *far = Make(kElsewhere, FL_EDICT_PVSCHECK);
	EXPECT_TRUE(Sent(Update(), far));

	const int portal = 0;
	const int closed = 0;
	m_Host.SetAreaPortalStates(&portal, &closed, 1);
	EXPECT_FALSE(Sent(Update(), far));
	m_Host.SetWorld(&m_World.World());
}

TEST_F(Transmit, FullCheckEntitiesDecideOnceEvenWhenListedTwice)
{
	auto *always = Make<CDecidingEntity>(kElsewhere, 0);
	always->m_nAnswer = FL_EDICT_ALWAYS;
	auto *visible = Make<CDecidingEntity>(kNearby, 0);
	visible->m_nAnswer = FL_EDICT_PVSCHECK;
	auto *hidden = Make<CDecidingEntity>(kElsewhere, 0);
	hidden->m_nAnswer = FL_EDICT_PVSCHECK;
	auto *never = Make<CDecidingEntity>(kNearby, 0);
	never->m_nAnswer = FL_EDICT_DONTSEND;

	CEdictBitSet transmit;
	transmit.ClearAll();
	uint8 visibleSet[CEngineServer::MAX_VISIBLE_SET_BYTES];
	g_ServerGameClients.ClientSetupVisibility(m_pClient->GetEdict(), m_pClient->GetEdict(), visibleSet,
		sizeof(visibleSet));
	CCheckTransmitInfo info;
	memset(&info, 0, sizeof(info));
	info.m_pClientEnt = m_pClient->GetEdict();
	info.m_PVS = visibleSet;
	info.m_nPVSSize = sizeof(visibleSet);
	info.m_pTransmitEdict = &transmit;
	info.m_AreasNetworked = 1;
	info.m_Areas[0] = 1;
	std::vector<uint16> indices;
	for (CBaseEntity *entity : {static_cast<CBaseEntity *>(always), static_cast<CBaseEntity *>(visible),
			 static_cast<CBaseEntity *>(hidden), static_cast<CBaseEntity *>(never)})
	{
		indices.push_back(static_cast<uint16>(entity->EntityIndex()));
		indices.push_back(static_cast<uint16>(entity->EntityIndex()));
	}
	g_ServerGameEnts.SelectTransmitEntities(&info, indices.data(), static_cast<int>(indices.size()));

	EXPECT_TRUE(Sent(transmit, always));
	EXPECT_TRUE(Sent(transmit, visible));
	EXPECT_FALSE(Sent(transmit, hidden));
	EXPECT_FALSE(Sent(transmit, never));
	EXPECT_EQ(always->m_nDecisions, 1) << "a marked entity is not examined again";
	EXPECT_EQ(visible->m_nDecisions, 1);
	EXPECT_EQ(hidden->m_nDecisions, 2) << "not sent: asked again";
}

TEST_F(Transmit, AnAlwaysSentChildBringsEveryParentAlong)
{
	CBaseEntity *top = Make(kElsewhere, FL_EDICT_DONTSEND);
	CBaseEntity *middle = Make(kElsewhere, FL_EDICT_PVSCHECK, top);
	CBaseEntity *child = Make(kElsewhere, FL_EDICT_ALWAYS, middle);
	CBaseEntity *sibling = Make(kElsewhere, FL_EDICT_PVSCHECK, middle);

	const CEdictBitSet transmit = Update();
	EXPECT_TRUE(Sent(transmit, child));
	EXPECT_TRUE(Sent(transmit, middle)) << "out of sight, still brought along";
	EXPECT_TRUE(Sent(transmit, top)) << "whatever its own state";
	EXPECT_TRUE(Sent(transmit, sibling)) << "an ancestor is already being sent";
}

TEST_F(Transmit, AHiddenChildFollowsItsAncestors)
{
	struct Case
	{
		const char *what;
		Vector parentOrigin;
		int parentState;      // 0: decides each time
		int parentDecides;
		bool childSent;      // the child alone, listed first
		bool childSentInUpdate;
		bool parentSent;
	};
	const Case cases[] = {
		{"parent always sent", kElsewhere, FL_EDICT_ALWAYS, 0, true, true, true},
		{"parent visible", kNearby, FL_EDICT_PVSCHECK, 0, true, true, true},
		{"parent never sent", kNearby, FL_EDICT_DONTSEND, 0, false, false, false},
		{"parent decides always", kElsewhere, 0, FL_EDICT_ALWAYS, true, true, true},
		// Alone the walk stops at the deciding parent; in a whole update the
		// parent, listed before the child, is sent by itself and takes the child.
		{"parent decides visibility", kNearby, 0, FL_EDICT_PVSCHECK, false, true, true},
	};
	for (const Case &c : cases)
	{
		auto *grandparent = Make(kNearby, FL_EDICT_PVSCHECK);
		auto *parent = Make<CDecidingEntity>(c.parentOrigin, c.parentState, grandparent);
		parent->m_nAnswer = c.parentDecides;
		CBaseEntity *child = Make(kElsewhere, FL_EDICT_PVSCHECK, parent);

		CEdictBitSet transmit;
		transmit.ClearAll();
		uint8 visibleSet[CEngineServer::MAX_VISIBLE_SET_BYTES];
		g_ServerGameClients.ClientSetupVisibility(m_pClient->GetEdict(), m_pClient->GetEdict(), visibleSet,
			sizeof(visibleSet));
		CCheckTransmitInfo info;
		memset(&info, 0, sizeof(info));
		info.m_pClientEnt = m_pClient->GetEdict();
		info.m_PVS = visibleSet;
		info.m_nPVSSize = sizeof(visibleSet);
		info.m_pTransmitEdict = &transmit;
		info.m_AreasNetworked = 1;
		info.m_Areas[0] = 1;
		// The child first, so that only the walk up its chain can send it.
		const uint16 index = static_cast<uint16>(child->EntityIndex());
		g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
		EXPECT_EQ(Sent(transmit, child), c.childSent) << c.what;
		EXPECT_EQ(Sent(transmit, parent) || Sent(transmit, grandparent), c.childSent) << c.what;
		if (c.childSent)
		{
			EXPECT_TRUE(Sent(transmit, parent) && Sent(transmit, grandparent)) << "a sent child brings its parents";
		}

		// In a whole update the parent is looked at by itself as well.
		const CEdictBitSet full = Update();
		EXPECT_EQ(Sent(full, child), c.childSentInUpdate) << c.what;
		EXPECT_EQ(Sent(full, parent), c.parentSent) << c.what;
	}
}

TEST_F(Transmit, AnAncestorAlreadySentSendsAHiddenChild)
{
	CBaseEntity *parent = Make(kElsewhere, FL_EDICT_PVSCHECK);
	CBaseEntity *child = Make(kElsewhere, FL_EDICT_PVSCHECK, parent);
	CEdictBitSet transmit;
	transmit.ClearAll();
	transmit.Set(parent->EntityIndex());
	CCheckTransmitInfo info;
	memset(&info, 0, sizeof(info));
	info.m_pClientEnt = m_pClient->GetEdict();
	info.m_pTransmitEdict = &transmit;
	const uint16 index = static_cast<uint16>(child->EntityIndex());
	g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
	EXPECT_TRUE(Sent(transmit, child));
}

// The walk up a hidden child's chain finds an ancestor marked earlier in the
// same update by another child, even when the chain's middle was walked
// before that and found nothing; and a long hidden chain follows its head.
TEST_F(Transmit, HiddenChainsSeeWhatTheUpdateMarkedBefore)
{
	CBaseEntity *top = Make(kElsewhere, FL_EDICT_PVSCHECK);
	CBaseEntity *middle = Make(kElsewhere, FL_EDICT_PVSCHECK, top);     // walked: nothing above yet
	CBaseEntity *seen = Make(kNearby, FL_EDICT_PVSCHECK, top);          // sent, and marks the top
	CBaseEntity *child = Make(kElsewhere, FL_EDICT_PVSCHECK, middle);   // finds the top through the middle
	CBaseEntity *loneTop = Make(kElsewhere, FL_EDICT_PVSCHECK);
	CBaseEntity *lone1 = Make(kElsewhere, FL_EDICT_PVSCHECK, loneTop);
	CBaseEntity *lone2 = Make(kElsewhere, FL_EDICT_PVSCHECK, lone1);
	CBaseEntity *lone3 = Make(kElsewhere, FL_EDICT_PVSCHECK, lone2);

	CEdictBitSet transmit = Update();
	EXPECT_TRUE(Sent(transmit, seen));
	EXPECT_TRUE(Sent(transmit, top));
	EXPECT_TRUE(Sent(transmit, child)) << "the top was marked after the middle's walk";
	EXPECT_TRUE(Sent(transmit, middle)) << "brought along by the child";
	for (CBaseEntity *entity : {loneTop, lone1, lone2, lone3})
		EXPECT_FALSE(Sent(transmit, entity)) << "nothing in the chain is visible";

	// With the head in sight every member follows, however deep.
	CBaseEntity *seenTop = Make(kNearby, FL_EDICT_PVSCHECK);
	CBaseEntity *seen1 = Make(kElsewhere, FL_EDICT_PVSCHECK, seenTop);
	CBaseEntity *seen2 = Make(kElsewhere, FL_EDICT_PVSCHECK, seen1);
	CBaseEntity *seen3 = Make(kElsewhere, FL_EDICT_PVSCHECK, seen2);
	transmit = Update();
	for (CBaseEntity *entity : {seenTop, seen1, seen2, seen3})
		EXPECT_TRUE(Sent(transmit, entity));
	for (CBaseEntity *entity : {loneTop, lone1, lone2, lone3})
		EXPECT_FALSE(Sent(transmit, entity));
}

// An entity that moves another one when asked to decide.
class CMovingDecider : public CBaseEntity
{
public:
	int DecideTransmit(const CCheckTransmitInfo *) override
	{
		m_pMoved->SetAbsoluteOrigin(kNearby);
		return FL_EDICT_DONTSEND;
	}
	CBaseEntity *m_pMoved = nullptr;
};

// A parent looked at before it moved (during the same update) is looked at
// again where it stands when a hidden child walks up to it.
TEST_F(Transmit, AParentMovedDuringTheUpdateIsSeenWhereItIsNow)
{
	CBaseEntity *parent = Make(kElsewhere, FL_EDICT_PVSCHECK);
	auto *mover = Make<CMovingDecider>(kElsewhere, 0);
	mover->m_pMoved = parent;
	// 1000 units beside its parent: out of every cell once the parent moved.
	CBaseEntity *child = Make(kSkyBox, FL_EDICT_PVSCHECK, parent);

	const CEdictBitSet transmit = Update();
	EXPECT_TRUE(Sent(transmit, child)) << "its parent is in sight by then";
	EXPECT_TRUE(Sent(transmit, parent)) << "brought along by the child";
}

TEST_F(Transmit, SkyBoxAreaAndBroadcastRelayClients)
{
	// A player client whose sky camera stands in area 3.
	for (CBaseEntity *entity : m_Entities)
		delete entity;
	m_Entities.clear();
	m_pClient = Make<CBasePlayer>(kHere, FL_EDICT_DONTSEND);
	CBasePlayer *player = ToBasePlayer(m_pClient);
	ASSERT_NE(player, nullptr);
	player->m_Local.m_skybox3d.area = 3;

	CBaseEntity *sky = Make(kSkyBox, FL_EDICT_PVSCHECK);
	CBaseEntity *hidden = Make(kElsewhere, FL_EDICT_PVSCHECK);
	CBaseEntity *visible = Make(kNearby, FL_EDICT_PVSCHECK);
	CBaseEntity *always = Make(kElsewhere, FL_EDICT_ALWAYS);
	CBaseEntity *never = Make(kNearby, FL_EDICT_DONTSEND);

	CEdictBitSet transmit = Update();
	EXPECT_TRUE(Sent(transmit, sky)) << "the sky box is seen from everywhere";
	EXPECT_FALSE(Sent(transmit, hidden));
	EXPECT_TRUE(Sent(transmit, visible));

	// The relay's own client: send-when-visible entities go without a test;
	// the sky box's and the always-sent ones also go to the always set.
	player->GetPlayerState()->hltv = true;
	CEdictBitSet alwaysSet;
	alwaysSet.ClearAll();
	transmit.ClearAll();
	CCheckTransmitInfo info;
	memset(&info, 0, sizeof(info));
	info.m_pClientEnt = player->GetEdict();
	info.m_pTransmitEdict = &transmit;
	info.m_pTransmitAlways = &alwaysSet;
	std::vector<uint16> indices;
	for (CBaseEntity *entity : {sky, hidden, visible, always, never})
		indices.push_back(static_cast<uint16>(entity->EntityIndex()));
	g_ServerGameEnts.SelectTransmitEntities(&info, indices.data(), static_cast<int>(indices.size()));
	EXPECT_TRUE(Sent(transmit, sky));
	EXPECT_TRUE(Sent(transmit, hidden));
	EXPECT_TRUE(Sent(transmit, visible));
	EXPECT_TRUE(Sent(transmit, always));
	EXPECT_FALSE(Sent(transmit, never));
	EXPECT_TRUE(Sent(alwaysSet, sky));
	EXPECT_TRUE(Sent(alwaysSet, always));
	EXPECT_FALSE(Sent(alwaysSet, hidden));
	EXPECT_FALSE(Sent(alwaysSet, visible));
}

TEST_F(Transmit, WithoutARecipientNothingIsSelected)
{
	CBaseEntity *always = Make(kNearby, FL_EDICT_ALWAYS);
	CEdictBitSet transmit;
	transmit.ClearAll();
	CCheckTransmitInfo info;
	memset(&info, 0, sizeof(info));
	info.m_pTransmitEdict = &transmit;  // no client edict: the world's, which holds no entity here
	const uint16 index = static_cast<uint16>(always->EntityIndex());
	g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
	EXPECT_FALSE(Sent(transmit, always));

	info.m_pClientEnt = m_pClient->GetEdict();
	g_ServerGameEnts.SelectTransmitEntities(&info, &index, 1);
	EXPECT_TRUE(Sent(transmit, always));
}

// The selection answers per area number once per call; it must agree with
// the network property's own test for every record: first or second area,
// areas shared by several entities, numbers beyond the usual range, stale
// records rebuilt first, and answers that change between calls.
TEST(TransmitAreas, TheSelectionSeesThroughTheSameAreasAsTheNetworkProperty)
{
	CFakeEngine engine;
	g_ServerGameEnts.SetEdictArrayBase(engine.PEntityOfEntIndex(0));
	engine.ConnectAreas(2, 6);
	engine.ConnectAreas(1, 300);

	struct Case
	{
		const char *what;
		int area;
		int area2;
		int cluster;  // cluster 9 is in the client's set, 8 is not
		bool sent;
	};
	const Case cases[] = {
		{"area not connected", 5, 0, 9, false},
		{"second area connected", 5, 6, 9, true},
		{"first area connected", 6, 0, 9, true},
		{"connected, not in the set", 6, 0, 8, false},
		{"the client's own area", 2, 0, 9, true},
		{"a large area number, connected", 300, 0, 9, true},
		{"a large area number, not in the set", 300, 0, 8, false},
		{"a negative area number", -7, 0, 9, false},
		{"another unconnected area", 7, 0, 9, false},
	};
	// In entity memory (zero-filled), as every entity is.
	auto client = std::make_unique<CBaseEntity>();
	client->FinishConstruction("client");
	client->SetEdictTransmitFlags(FL_EDICT_DONTSEND);
	std::vector<std::unique_ptr<CBaseEntity>> entities;
	std::vector<uint16> indices;
	for (const Case &c : cases)
	{
		entities.push_back(std::make_unique<CBaseEntity>());
		CBaseEntity *entity = entities.back().get();
		entity->FinishConstruction("prop");
		entity->SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
		EntityVisibilityInfo record;
		memset(&record, 0, sizeof(record));
		record.m_nClusterCount = 1;
		record.m_Clusters[0] = c.cluster;
		record.m_nAreaNum = c.area;
		record.m_nAreaNum2 = c.area2;
		engine.SetVisibility(entity->EntityIndex(), record);
		entity->AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
		indices.push_back(static_cast<uint16>(entity->EntityIndex()));
	}

	const uint8 visibleSet[2] = {0x00, 0x02};  // cluster 9
	CEdictBitSet transmit;
	CCheckTransmitInfo info;
	memset(&info, 0, sizeof(info));
	info.m_pClientEnt = client->GetEdict();
	info.m_PVS = visibleSet;
	info.m_nPVSSize = sizeof(visibleSet);
	info.m_pTransmitEdict = &transmit;
	info.m_AreasNetworked = 2;
	info.m_Areas[0] = 1;
	info.m_Areas[1] = 2;
	auto select = [&]() {
		transmit.ClearAll();
		g_ServerGameEnts.SelectTransmitEntities(&info, indices.data(), static_cast<int>(indices.size()));
	};

	const int rebuilds = engine.ClusterListRebuilds();
	select();
	EXPECT_EQ(engine.ClusterListRebuilds() - rebuilds, static_cast<int>(std::size(cases)))
		<< "every stale record is rebuilt before it is tested";
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		CBaseEntity *entity = entities[i].get();
		EXPECT_EQ(transmit.IsBitSet(entity->EntityIndex()), cases[i].sent) << cases[i].what;
		EXPECT_EQ(transmit.IsBitSet(entity->EntityIndex()), entity->NetworkProp()->IsInClientVisibleSet(&info)) << cases[i].what;
	}

	// The next call asks the engine again: area 5 is now joined to area 1.
	engine.ConnectAreas(1, 5);
	select();
	EXPECT_TRUE(transmit.IsBitSet(entities[0]->EntityIndex()));
	EXPECT_FALSE(transmit.IsBitSet(entities[8]->EntityIndex()));

	entities.clear();
	g_ServerGameEnts.SetEdictArrayBase(nullptr);
}

TEST_F(Transmit, TheEntityBridge)
{
	CBaseEntity *entity = Make(kHere, FL_EDICT_PVSCHECK);
	ServerEdict *edict = entity->GetEdict();
	EXPECT_EQ(g_ServerGameEnts.EntityToEdict(entity), edict);
	EXPECT_EQ(g_ServerGameEnts.EntityToEdict(nullptr), nullptr);
	EXPECT_EQ(g_ServerGameEnts.EdictToEntity(edict), entity);
	EXPECT_EQ(g_ServerGameEnts.EdictToEntity(nullptr), nullptr);
	EXPECT_EQ(g_ServerGameEnts.EdictToEntity(m_Host.PEntityOfEntIndex(MAX_EDICTS - 1)), nullptr);

	// Touching: both sides are linked, the trace ending half-way between them.
	g_DataObjectAccessSystem.InitSystem();  // the link stores, made at library start-up
	CBaseEntity *other = Make(Vector(60, 50, 10), FL_EDICT_PVSCHECK);
	g_ServerGameEnts.MarkEntitiesTouching(edict, m_Host.PEntityOfEntIndex(MAX_EDICTS - 1));
	EXPECT_FALSE(entity->HasTouchLinks());
	g_ServerGameEnts.MarkEntitiesTouching(edict, other->GetEdict());
	EXPECT_TRUE(entity->HasTouchLinks());
	EXPECT_TRUE(other->HasTouchLinks());
	EXPECT_EQ(CurrentTouchTrace().m_vecEnd, Vector(55, 50, 10));

	// Releasing the edict's owner deletes the entity at once.
	const int blocks = m_Host.GetLiveEntityMemoryBlocks();
	m_Entities.erase(m_Entities.begin() + 1);  // entity
	g_ServerGameEnts.ReleaseEdictOwner(edict);
	EXPECT_EQ(m_Host.GetLiveEntityMemoryBlocks(), blocks - 1);
	EXPECT_TRUE(edict->IsFree());
	EXPECT_EQ(g_ServerGameEnts.EdictToEntity(edict), nullptr);
	g_ServerGameEnts.ReleaseEdictOwner(edict);  // nothing left to release
	EXPECT_EQ(m_Host.GetLiveEntityMemoryBlocks(), blocks - 1);
}

namespace
{
class CHandleOnly : public IHandleEntity
{
public:
	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }
	CBaseHandle m_Handle;
};
} // namespace

// Handles on the wire carry an 11-bit edict index: an entity without an
// edict (entry 2049 or above) would otherwise run into the serial bits and
// name another entity on the client.
TEST(TransmitHandles, AnEntityWithoutAnEdictIsSentAsNoEntity)
{
	auto list = std::make_unique<CBaseEntityList>();
	CHandleOnly serverOnly;
	const CBaseHandle handle = list->AddNonNetworkableEntity(&serverOnly);
	ASSERT_TRUE(handle.IsValid());
	ASSERT_GT(handle.GetEntryIndex(), MAX_EDICTS);
	EXPECT_EQ(SendPropEntityHandleValue(*list, handle), SENDPROP_INVALID_EHANDLE);
	list->RemoveEntity(handle);
}
