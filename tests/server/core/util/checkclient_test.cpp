// The check client: the rotating choice of one client, its eye cluster's set,
// the extra part of its own set, and the queries over them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entitytest.h"
#include "server/core/util/checkclient.h"
#include "server/player/baseplayer.h"

namespace
{
// A cluster per 100 units of x; the set of cluster c holds c and c + 1; a
// point is in a set when its cluster's bit is; a box by its two corners.
class CClusterEngine : public CFakeEngine
{
public:
	int GetClusterForOrigin(const Vector &origin) override { return static_cast<int>(origin.x / 100.0f); }
	int GetPVSForCluster(int cluster, int size, uint8 *set) override
	{
		memset(set, 0, static_cast<size_t>(size));
		for (int c : {cluster, cluster + 1})
		{
			if (c >= 0 && (c >> 3) < size)
				set[c >> 3] |= static_cast<uint8>(1 << (c & 7));
		}
		++m_nSetsFilled;
		return size;
	}
	bool CheckOriginInPVS(const Vector &origin, const uint8 *set, int size) override
	{
		const int c = GetClusterForOrigin(origin);
		return c >= 0 && (c >> 3) < size && (set[c >> 3] & (1 << (c & 7)));
	}
	bool CheckBoxInPVS(const Vector &mins, const Vector &maxs, const uint8 *set, int size) override
	{
		return CheckOriginInPVS(mins, set, size) || CheckOriginInPVS(maxs, set, size);
	}
	int m_nSetsFilled = 0;
};
} // namespace

class CheckClientTest : public EntityTest<CClusterEngine>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 4;
		m_Engine.Globals().m_flCurTime = 10.0f;
		g_CheckClient.OnLevelLoadBeforeEntities();
	}
	void TearDown() override
	{
		sv_strict_notarget.SetIntValue(0);
		EntityTest::TearDown();
	}
	CBasePlayer *Player(int slot, float x)
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(Vector(x, 0, 0));
		return player;
	}
	int Current() { return m_Engine.IndexOfEdict(UTIL_CurrentCheckClient()); }
};

TEST_F(CheckClientTest, TheCheckClientTurnsAtMostEveryTenthOfASecond)
{
	Player(1, 50);
	CBasePlayer *hidden = Player(2, 150);
	hidden->m_fFlags |= FL_NOTARGET;
	Player(4, 350);

	// From slot 1 the walk starts at 2: notarget 2 and empty 3 are passed over.
	EXPECT_EQ(Current(), 4);
	EXPECT_EQ(g_CheckClient.m_iCheckedCluster, 3);
	m_Engine.Globals().m_flCurTime = 10.05f;
	EXPECT_EQ(Current(), 4);
	m_Engine.Globals().m_flCurTime = 10.1f;
	EXPECT_EQ(Current(), 1);
	EXPECT_EQ(g_CheckClient.m_iCheckedCluster, 0);
	m_Engine.Globals().m_flCurTime = 5.0f;  // time went backwards: choose again
	EXPECT_EQ(Current(), 4);
	const int filled = m_Engine.m_nSetsFilled;
	m_Engine.Globals().m_flCurTime = 5.2f;
	EXPECT_EQ(Current(), 1);
	m_Engine.Globals().m_flCurTime = 5.4f;
	EXPECT_EQ(Current(), 4);
	EXPECT_EQ(m_Engine.m_nSetsFilled, filled + 2) << "a new cluster fills the set again";
}

TEST_F(CheckClientTest, QueriesAnswerTheCheckClientWhenItsSetHoldsTheViewer)
{
	CBasePlayer *client = Player(2, 250);  // cluster 2: sees 2 and 3
	CBaseEntity *near = Make("npc_near");
	near->SetAbsoluteOrigin(Vector(350, 0, 0));
	CBaseEntity *far = Make("npc_far");
	far->SetAbsoluteOrigin(Vector(650, 0, 0));

	EXPECT_EQ(UTIL_ClientVisibleFrom(near->GetEdict()), client->GetEdict());
	EXPECT_EQ(UTIL_ClientVisibleFrom(far->GetEdict()), nullptr);
	EXPECT_EQ(UTIL_ClientVisibleFrom(nullptr), client->GetEdict());
	EXPECT_EQ(UTIL_FindClientInBox(Vector(340, 0, 0), Vector(360, 0, 0)), client);
	EXPECT_EQ(UTIL_FindClientInBox(Vector(640, 0, 0), Vector(660, 0, 0)), nullptr);

	// The client's own set reaches cluster 6: that part is the extra set.
	uint8 own[CHECK_CLIENT_SET_BYTES] = {};
	own[0] = 0x4C;  // clusters 2, 3 and 6
	UTIL_SetClientExtraVisibleSet(client->GetEdict(), own, 5);
	EXPECT_TRUE(UTIL_ClientVisibleSetExtended());
	EXPECT_EQ(g_CheckClient.m_ExtraVisibleSet[0], 0x40);
	EXPECT_EQ(UTIL_ClientVisibleFromExtended(far->GetEdict()), client->GetEdict());
	EXPECT_EQ(UTIL_ClientVisibleFromExtended(near->GetEdict()), nullptr);
	// Another client's set changes nothing.
	UTIL_SetClientExtraVisibleSet(m_Engine.Edict(1), own, 1);
	EXPECT_EQ(g_CheckClient.m_ExtraVisibleSet[0], 0x40);

	// In notarget mode the client is seen unless "sv_strict_notarget" is on.
	client->m_fFlags |= FL_NOTARGET;
	EXPECT_EQ(UTIL_ClientVisibleFrom(near->GetEdict()), client->GetEdict());
	sv_strict_notarget.SetIntValue(1);
	EXPECT_EQ(UTIL_ClientVisibleFrom(near->GetEdict()), nullptr);
}

TEST_F(CheckClientTest, EntitiesInAViewersSetAreWalkedInListOrder)
{
	CBaseEntity *viewer = Make("npc_viewer");
	viewer->SetAbsoluteOrigin(Vector(150, 0, 0));  // cluster 1: sees 1 and 2
	CBaseEntity *inside = Make("prop_a");
	inside->SetAbsoluteOrigin(Vector(250, 0, 0));
	CBaseEntity *outside = Make("prop_b");
	outside->SetAbsoluteOrigin(Vector(850, 0, 0));
	CBaseEntity *child = Make("prop_child");  // follows its parent's place
	AttachChild(inside, child);

	std::vector<CBaseEntity *> seen;
	for (CBaseEntity *entity = UTIL_NextEntityInVisibleSet(viewer, nullptr); entity;
		 entity = UTIL_NextEntityInVisibleSet(viewer, entity))
		seen.push_back(entity);
	EXPECT_EQ(seen, (std::vector<CBaseEntity *>{viewer, inside, child}));
	EXPECT_EQ(UTIL_NextEntityInVisibleSet(nullptr, nullptr), nullptr);
}
