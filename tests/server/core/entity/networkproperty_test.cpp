/*
 * Checks the object that ties an entity to its engine slot, the edict. The fixture builds one
 * entity by hand, and the tests feed the test engine visibility data, then ask the network
 * property and count what it requested. Visibility is cached: a dirty flag marks it stale and the
 * next query fetches it once. The last tests follow the entity index through detaching and
 * attaching, and the list of changed field offsets that is kept per frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/networkproperty.h"
#include "server/core/level/entitylist.h"

namespace
{
class NetworkPropertyTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Made with new and not through the test context, so the fixture owns the entity and
		// deletes it itself.
		m_pEntity = new CBaseEntity();
		m_pEntity->FinishConstruction("prop");
		m_pNetwork = m_pEntity->NetworkProp();
	}
	void TearDown() override
	{
		delete m_pEntity;
		// Must follow the delete, since the fixture's own entity would otherwise count as left
		// over.
		ExpectNoLeftovers();
	}

	static EntityVisibilityInfo Record(int clusterCount, std::initializer_list<int> clusters, int area, int area2 = 0)
	{
		EntityVisibilityInfo info;
		// Clears the whole record first, so clusters and areas that are not given read as 0.
		memset(&info, 0, sizeof(info));
		// Passed separately from the list, so a test can give a count of -1 and still list a
		// cluster. The list itself must fit m_Clusters, as the loop does not check.
		info.m_nClusterCount = clusterCount;
		int i = 0;
		for (int cluster : clusters)
			info.m_Clusters[i++] = cluster;
		info.m_nHeadNode = 17;
		info.m_nAreaNum = area;
		info.m_nAreaNum2 = area2;
		return info;
	}

	CBaseEntity *m_pEntity = nullptr;
	CServerNetworkProperty *m_pNetwork = nullptr;
};
} // namespace

TEST_F(NetworkPropertyTest, AttachedEdictAndEngineView)
{
	ServerEdict *edict = m_pNetwork->GetEdictRecord();
	ASSERT_NE(edict, nullptr);
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_FULL, FL_EDICT_FULL);
	EXPECT_EQ(m_pNetwork->GetHandleObject(), static_cast<IHandleEntity *>(m_pEntity));
	EXPECT_EQ(m_pNetwork->GetEntityObject(), m_pEntity);
	EXPECT_STREQ(m_pNetwork->GetClassnameText(), "prop");
	EXPECT_STREQ(m_pNetwork->GetPropertyName(), "CServerNetworkProperty");
	EXPECT_EQ(m_pNetwork->GetNetworkBase(), nullptr);
	EXPECT_EQ(m_pNetwork->GetNetworkClass(), m_pEntity->GetNetworkClass());
	EXPECT_EQ(m_pNetwork->EntityIndex(), m_Engine.IndexOfEdict(edict));
}

TEST_F(NetworkPropertyTest, StaleVisibilityMarksTheEdictAndIsRebuiltOnce)
{
	m_Engine.SetVisibility(m_pNetwork->EntityIndex(), Record(1, {3}, 4));
	m_pNetwork->RefreshVisibility();  // the constructor's stale record
	ServerEdict *edict = m_pNetwork->GetEdictRecord();
	// Cleared by hand so that the check below can only pass if AddEngineFlags sets it again.
	edict->m_fStateFlags &= ~FL_EDICT_DIRTY_PVS_INFORMATION;
	int rebuilds = m_Engine.ClusterListRebuilds();

	m_pNetwork->AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_DIRTY_PVS_INFORMATION, FL_EDICT_DIRTY_PVS_INFORMATION);
	EXPECT_EQ(m_pNetwork->GetAreaNumber(), 4);
	EXPECT_EQ(m_pNetwork->GetAreaNumber(), 4);
	// Bit 3 of the first byte, which is cluster 3, the one in the record.
	uint8 visible[4] = {0x08, 0, 0, 0};
	EXPECT_TRUE(m_pNetwork->IsInVisibleSet(nullptr, visible, sizeof(visible)));
	// Two area reads and one visibility query share a single rebuild; the first of them cleared
	// the stale state.
	EXPECT_EQ(m_Engine.ClusterListRebuilds(), rebuilds + 1);
}

TEST_F(NetworkPropertyTest, TransmitFlagsReEvaluateTheTransmitState)
{
	// Asks for a PVS check, but working out the state again overrides it: an entity without a
	// model is not sent.
	m_pEntity->SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
	m_pNetwork->AddEngineFlags(EFL_IN_SKYBOX);
	EXPECT_EQ(m_pNetwork->GetEdictRecord()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_DONTSEND);  // no model
	m_pEntity->m_nModelIndex = 3;
	m_pEntity->m_ModelName = MakePooledString("models/a.mdl");
	// The model was set by plain assignment, so it is this call that has the transmit state worked
	// out again.
	m_pNetwork->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	EXPECT_EQ(m_pNetwork->GetEdictRecord()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_ALWAYS);
	EXPECT_EQ(m_pNetwork->GetEngineFlags(), m_pEntity->m_iEFlags);
}

TEST_F(NetworkPropertyTest, VisibleSetByClustersOrByHeadNode)
{
	// Cluster n is bit n % 8 of byte n / 8, so bit 1 of byte 1 is 8 + 1 = 9.
	uint8 visible[2] = {0x00, 0x02};  // cluster 9
	m_Engine.SetVisibility(m_pNetwork->EntityIndex(), Record(2, {4, 9}, 1));
	m_pNetwork->RefreshVisibility();
	EXPECT_TRUE(m_pNetwork->IsInVisibleSet(nullptr, visible, sizeof(visible)));
	visible[1] = 0x01;  // cluster 8
	EXPECT_FALSE(m_pNetwork->IsInVisibleSet(nullptr, visible, sizeof(visible)));
	// When the clusters fit the record, the engine is not asked about the head node at all.
	EXPECT_EQ(m_Engine.HeadnodeChecks(), 0);

	// Too many clusters: the head node alone decides.
	m_Engine.SetVisibility(m_pNetwork->EntityIndex(), Record(-1, {9}, 1));
	// SetVisibility changes only what the engine will answer. Without this flag the entity would
	// go on using its cached record of clusters 4 and 9.
	m_pEntity->AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
	// Cluster 9 is visible again and is listed in the record, yet the next query fails. With a
	// count of -1 the list is not looked at.
	visible[1] = 0x02;
	m_Engine.SetHeadnodeVisible(false);
	EXPECT_FALSE(m_pNetwork->IsInVisibleSet(nullptr, visible, sizeof(visible)));
	m_Engine.SetHeadnodeVisible(true);
	EXPECT_TRUE(m_pNetwork->IsInVisibleSet(nullptr, visible, sizeof(visible)));
	EXPECT_EQ(m_Engine.HeadnodeChecks(), 2);
}

TEST_F(NetworkPropertyTest, ClientsSeeOnlyThroughConnectedAreas)
{
	// All eight clusters are visible, so the first refusal below can come only from the areas.
	uint8 visible[1] = {0xFF};
	m_Engine.SetVisibility(m_pNetwork->EntityIndex(), Record(1, {2}, 5, 6));
	m_pNetwork->RefreshVisibility();
	CCheckTransmitInfo info = {};
	info.m_PVS = visible;
	info.m_nPVSSize = sizeof(visible);
	info.m_AreasNetworked = 2;
	info.m_Areas[0] = 1;
	info.m_Areas[1] = 2;
	EXPECT_FALSE(m_pNetwork->IsInClientVisibleSet(&info));

	// One connection between any of the client's areas and either of the entity's is enough.
	m_Engine.ConnectAreas(2, 6);  // the entity's second area
	EXPECT_TRUE(m_pNetwork->IsInClientVisibleSet(&info));
	// 0xFB has only bit 2 clear. The areas are still connected, so this shows that both conditions
	// have to hold.
	visible[0] = 0xFB;            // not cluster 2
	EXPECT_FALSE(m_pNetwork->IsInClientVisibleSet(&info));
}

TEST_F(NetworkPropertyTest, ReleaseAndDetachGiveTheEdictBack)
{
	CBaseEntity *other = new CBaseEntity();
	other->FinishConstruction("prop");
	// The edict is fetched before the release, because the entity cannot be asked for it
	// afterwards.
	ServerEdict *edict = other->GetEdict();
	int before = m_Engine.GetEntityCount();
	CBaseHandle handle = other->GetEntityHandle();
	// This destroys the entity as well, so the test must not delete it or use the pointer again.
	// The handle taken above then resolves to null.
	other->NetworkProp()->ReleaseEntity();
	EXPECT_TRUE(edict->IsFree());
	EXPECT_EQ(m_Engine.GetEntityCount(), before - 1);
	EXPECT_EQ(CHandle<CBaseEntity>(handle).Get(), nullptr);
}

TEST_F(NetworkPropertyTest, TheIndexFollowsTheAttachedEdict)
{
	const int index = m_pNetwork->EntityIndex();
	EXPECT_GT(index, 0);
	EXPECT_EQ(m_pEntity->EntityIndex(), index);

	m_pNetwork->DetachEdict();
	// Without an edict the index is -1, and the entity gives the same answer as its network
	// property.
	EXPECT_EQ(m_pNetwork->EntityIndex(), -1);
	EXPECT_EQ(m_pEntity->EntityIndex(), -1);

	// Another slot than the one just given back.
	ServerEdict *other = m_Engine.CreateEdict(index + 5);
	ASSERT_NE(other, nullptr);
	m_pNetwork->AttachEdict(other);
	EXPECT_EQ(m_pNetwork->EntityIndex(), index + 5);
	EXPECT_EQ(m_pEntity->EntityIndex(), index + 5);
}

TEST_F(NetworkPropertyTest, AChangedOffsetIsListedOnceAndTheTwentiethMakesAFullChange)
{
	ServerEdict *edict = m_pNetwork->GetEdictRecord();
	m_Engine.BeginFrame();
	const auto listed = [&]() {
		std::vector<int> offsets;
		const CEdictChangeRef *ref = m_Engine.GetEdictChangeInfo(edict);
		// The edict's reference counts only if its serial number matches the shared one. Otherwise
		// its index belongs to an earlier frame or was let go, and the list reads as empty.
		if (ref->m_iChangeInfoSerialNumber != g_pSharedChangeInfo->m_iSerialNumber)
			return offsets;
		const CEdictChangeInfo &info = g_pSharedChangeInfo->m_ChangeInfos[ref->m_iChangeInfo];
		offsets.assign(info.m_ChangeOffsets, info.m_ChangeOffsets + info.m_nChangeOffsets);
		return offsets;
	};
	// Nineteen offsets, 0 and 65535 among them; after each, every offset
	// noted so far is noted again (the list's first, middle and last
	// places) and the list stays as it was.
	std::vector<int> expected;
	for (int i = 0; i < MAX_CHANGE_OFFSETS; i++)
	{
		// The offsets run 8, 12, 16 and so on, except that 0 replaces 28 at the sixth place and
		// 65535 replaces 56 at the thirteenth. All nineteen are different.
		const int offset = i == 0 ? 8 : (i == 5 ? 0 : (i == 12 ? 65535 : 8 + 4 * i));
		m_pNetwork->NoteFieldChanged(offset);
		expected.push_back(offset);
		for (int again : expected)
			m_pNetwork->NoteFieldChanged(again);
		ASSERT_EQ(listed(), expected) << offset;
		// Even with the list full, the entity counts as partly changed; only one offset more tips
		// it over.
		EXPECT_EQ(edict->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), FL_EDICT_CHANGED);
	}
	// The twentieth makes the whole entity changed and lets the record go.
	m_pNetwork->NoteFieldChanged(400);
	EXPECT_TRUE(listed().empty());
	EXPECT_NE(edict->m_fStateFlags & FL_FULL_EDICT_CHANGED, 0);

	// A fresh frame: an offset past 16 bits matches no entry (it is kept
	// as its low 16 bits, beside the entry it resembles).
	m_Engine.BeginFrame();
	m_pNetwork->NoteFieldChanged(4);
	// 0x10004 is 65540, and its low 16 bits are 4. The search compares the full value, finds no
	// match with the stored 4, and adds a second 4.
	m_pNetwork->NoteFieldChanged(0x10004);
	EXPECT_EQ(listed(), (std::vector<int>{4, 4}));
}
