// The client leaf system and its render lists over a level of 300 slab leaves
// (tests/support/fakeleafengine.h: leaf i holds x from 100 i to 100 i + 100).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/renderlist.h"
#include "client/view/viewrender.h"
#include "fakeleafengine.h"
#include "fakemodelinfoclient.h"
#include "game_shared/util/matrix4x4.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
// Runs a CClientLeafSystem over a fake engine whose leaves are slabs along x, so a box's extent
// tells which leaves it must enter. Registering only puts a record on the moved list; PreRender
// links it into leaves, and CollectView then walks leaves as a view does and fills the render
// list. The system writes each renderable's handle into it, and the checks go through that handle.
// Render list counts add up until ClearList, and each view of the same records takes a new frame
// number.
class ClientLeafSystemTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pOldEngine = engine;
		m_pOldRender = render;
		m_pOldModelInfo = modelinfoclient;
		m_pOldDetail = detailobjectsystem;
		engine = &m_Engine;
		render = &m_RenderView;
		modelinfoclient = &m_ModelInfo;
		// The fakes have to be in place by now, because the system learns its leaves from the
		// engine.
		m_System.OnLevelLoadBeforeEntities();
		m_pList = std::make_unique<CRenderList>();
		ClearList();
	}
	void TearDown() override
	{
		// The system goes with the fixture without touching the renderables,
		// which the tests' bodies have already destroyed.
		engine = m_pOldEngine;
		render = m_pOldRender;
		modelinfoclient = m_pOldModelInfo;
		detailobjectsystem = m_pOldDetail;
	}

	void ClearList()
	{
		// Only the counts say which entries are valid. Zeroing them empties the list, while old
		// entries stay in the arrays and must not be read.
		for (int &count : m_pList->m_RenderGroupCounts)
			count = 0;
	}
	// Registers and places the renderable at once.
	void Place(CFakeLeafRenderable &renderable, int group)
	{
		// Both steps are needed: registering alone leaves the record in no leaf, and a view would
		// not find it.
		m_System.RegisterRenderable(&renderable, group);
		m_System.PreRender();
	}
	// One view over the leaves: translucent render leaves, then each leaf
	// collected in order.
	void CollectView(const std::vector<unsigned short> &leaves, int frame, bool details = false)
	{
		// Comes before the collecting, since it settles which of its leaves a translucent record
		// is taken in for this frame.
		m_System.AssignTranslucentRenderLeaves(static_cast<int>(leaves.size()), leaves.data(), nullptr, frame);
		RenderCollectInfo info{};
		info.m_pRenderList = m_pList.get();
		info.m_nRenderFrame = frame;
		// The detail test marks its leaf with this same number; a leaf not marked for it gives no
		// detail props.
		info.m_nDetailBuildFrame = 7;
		info.m_bDrawDetailObjects = details;
		// The second argument is the leaf's position in the list, not its number, and entries
		// store it as m_WorldListLeafIndex.
		for (size_t i = 0; i < leaves.size(); ++i)
			m_System.CollectLeafRenderables(leaves[i], static_cast<int>(i), info);
	}
	int Count(int group) const { return m_pList->m_RenderGroupCounts[group]; }
	// The index must be below Count(group), so the tests assert the count first.
	const RenderListEntry &Entry(int group, int index) const { return m_pList->m_RenderGroups[group][index]; }
	// An empty result covers both -1, for a bad handle or a record in no leaf, and a count of 0.
	// No more than kMaxRenderableLeaves are reported, however many the record is in.
	std::vector<int> Leaves(ClientRenderHandle_t handle)
	{
		int leaves[kMaxRenderableLeaves];
		const int count = m_System.GetRenderableLeafList(handle, leaves);
		return count < 0 ? std::vector<int>{} : std::vector<int>(leaves, leaves + count);
	}

	CFakeLeafEngine m_Engine{300};
	CFakeLeafRenderView m_RenderView;
	CFakeModelInfoClient m_ModelInfo;
	CClientLeafSystem m_System;
	std::unique_ptr<CRenderList> m_pList;
	IEngineClient *m_pOldEngine = nullptr;
	IVRenderView *m_pOldRender = nullptr;
	IModelInfoClient *m_pOldModelInfo = nullptr;
	IDetailObjectSystem *m_pOldDetail = nullptr;
};

TEST_F(ClientLeafSystemTest, GroupsAndFlagsOfNewRecords)
{
	CFakeLeafRenderable twoPass, opaqueProp, glassProp, brush;
	// Two-pass is not kept as a group: the record is filed as translucent and a flag remembers the
	// rest.
	m_System.RegisterRenderable(&twoPass, RENDER_GROUP_TWOPASS);
	EXPECT_EQ(m_System.RenderGroupOf(twoPass.m_hRender), RENDER_GROUP_TRANSLUCENT_ENTITY);
	EXPECT_EQ(m_System.RenderFlagsOf(twoPass.m_hRender),
		CClientLeafSystem::RENDER_FLAGS_TWOPASS | CClientLeafSystem::RENDER_FLAGS_HASCHANGED);

	m_System.CreateRenderableRecord(&opaqueProp, true);
	EXPECT_EQ(m_System.RenderGroupOf(opaqueProp.m_hRender), RENDER_GROUP_OPAQUE_STATIC_PROP);
	EXPECT_EQ(m_System.RenderFlagsOf(opaqueProp.m_hRender), CClientLeafSystem::RENDER_FLAGS_STATIC_PROP);
	// Has to be set before the record is created, because a static prop's group is chosen then:
	// glass goes to the translucent entities, not to the opaque props.
	glassProp.m_bTranslucent = true;
	m_System.CreateRenderableRecord(&glassProp, true);
	EXPECT_EQ(m_System.RenderGroupOf(glassProp.m_hRender), RENDER_GROUP_TRANSLUCENT_ENTITY);

	brush.m_pModel = m_ModelInfo.GetModel(1);
	m_System.RegisterRenderable(&brush, RENDER_GROUP_OPAQUE_BRUSH);
	EXPECT_TRUE(m_System.RenderFlagsOf(brush.m_hRender) & CClientLeafSystem::RENDER_FLAGS_BRUSH_MODEL);
	// Created records are in no leaf and not on the moved list.
	EXPECT_EQ(m_System.MovedCount(), 2);
	EXPECT_EQ(m_System.GetRenderableLeafList(opaqueProp.m_hRender, nullptr), -1);
	EXPECT_EQ(m_System.AreaOf(opaqueProp.m_hRender), 0);
}

TEST_F(ClientLeafSystemTest, ARegisteredRecordEntersItsLeavesAtTheNextBeforeRender)
{
	CFakeLeafRenderable renderable(150.0f, 320.0f); // leaves 1, 2, 3
	m_System.RegisterRenderable(&renderable, RENDER_GROUP_OPAQUE_ENTITY);
	EXPECT_TRUE(Leaves(renderable.m_hRender).empty());
	// The record has been queued since it was registered, so marking it again must not list it
	// twice.
	m_System.MarkRenderableMoved(renderable.m_hRender);
	EXPECT_EQ(m_System.MovedCount(), 1);
	m_System.PreRender();
	EXPECT_EQ(Leaves(renderable.m_hRender), (std::vector<int>{3, 2, 1})); // newest link first
	EXPECT_EQ(m_System.MovedCount(), 0);
	EXPECT_FALSE(m_System.RenderFlagsOf(renderable.m_hRender) & CClientLeafSystem::RENDER_FLAGS_HASCHANGED);

	// Moved twice before a frame: on the list once, re-placed once.
	renderable.SetX(1000.0f, 1010.0f);
	m_System.MarkRenderableMoved(renderable.m_hRender);
	m_System.MarkRenderableMoved(renderable.m_hRender);
	EXPECT_EQ(m_System.MovedCount(), 1);
	// The number of box queries shows how often records were re-placed: one more means the two
	// marks cost one placing.
	const int queries = m_Engine.m_Query.m_nBoxQueries;
	m_System.PreRender();
	EXPECT_EQ(m_Engine.m_Query.m_nBoxQueries, queries + 1);
	// The links to leaves 1, 2 and 3 are gone: placing a record again drops the old links first.
	EXPECT_EQ(Leaves(renderable.m_hRender), (std::vector<int>{10}));
	EXPECT_EQ(m_System.AreaOf(renderable.m_hRender), 0);

	m_RenderView.m_VisibleLeaves = {9};
	EXPECT_FALSE(m_System.IsRenderableInVisibleLeaf(&renderable));
	m_RenderView.m_VisibleLeaves = {10};
	EXPECT_TRUE(m_System.IsRenderableInVisibleLeaf(&renderable));
}

TEST_F(ClientLeafSystemTest, ARecordInTwoHundredLeavesReports128AndIteratesAll)
{
	CFakeLeafRenderable renderable(0.0f, 19999.0f);
	// Fifty leaves to an area makes the shortened list show in the result: its lowest leaf, 72,
	// gives area 72 / 50 = 1, where leaf 0 would have given 0.
	m_Engine.m_nLeavesPerArea = 50;
	Place(renderable, RENDER_GROUP_OPAQUE_ENTITY);
	int leaves[kMaxRenderableLeaves];
	// The box touches leaves 0 to 199 but the array holds 128. Links run from the newest, so the
	// list goes from 199 down to 199 - 127 = 72.
	ASSERT_EQ(m_System.GetRenderableLeafList(renderable.m_hRender, leaves), 128);
	EXPECT_EQ(leaves[0], 199);
	EXPECT_EQ(leaves[127], 72);
	// The area comes from the first 128 leaves only (the lowest is 72).
	EXPECT_EQ(m_System.AreaOf(renderable.m_hRender), 72 / 50);

	int walked = 0;
	int leaf = -1;
	unsigned short iterator = 0xFFFF;
	// A null input iterator starts the walk at the newest link. Unlike the leaf list, the walk has
	// no limit of 128.
	bool more = m_System.IterateRenderableLeaves(renderable.m_hRender, &leaf, nullptr, &iterator);
	while (more)
	{
		EXPECT_EQ(leaf, 199 - walked);
		++walked;
		// The call reads its place from one variable and writes the next place to another, so the
		// current value is copied before it is overwritten.
		const unsigned short in = iterator;
		more = m_System.IterateRenderableLeaves(renderable.m_hRender, &leaf, &in, &iterator);
	}
	EXPECT_EQ(walked, 200);
}

TEST_F(ClientLeafSystemTest, RemovingAndRegroupingKeepTheMovedAndViewModelListsRight)
{
	CFakeLeafRenderable a, b, c;
	m_System.RegisterRenderable(&a, RENDER_GROUP_OPAQUE_ENTITY);
	m_System.RegisterRenderable(&b, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	EXPECT_EQ(m_System.ViewModelCount(), 1);
	// Kept aside because removal resets the handle inside the renderable, and the second removal
	// below needs the old number.
	const ClientRenderHandle_t handleB = b.m_hRender;
	m_System.RemoveRenderableRecord(handleB);
	EXPECT_EQ(b.m_hRender, INVALID_CLIENT_RENDER_HANDLE);
	EXPECT_EQ(m_System.MovedCount(), 1);
	EXPECT_EQ(m_System.ViewModelCount(), 0);
	m_System.RemoveRenderableRecord(handleB); // free now: ignored
	EXPECT_EQ(m_System.RenderableCount(), 1);

	m_System.RegisterRenderable(&c, RENDER_GROUP_OPAQUE_ENTITY);
	// The checked setter keeps the view-model list in step: it adds on entering one of those
	// groups, leaves the list alone between the two, and removes on leaving.
	m_System.SetRenderableGroup(c.m_hRender, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	EXPECT_EQ(m_System.ViewModelCount(), 1);
	m_System.SetRenderableGroup(c.m_hRender, RENDER_GROUP_VIEW_MODEL_TRANSLUCENT);
	EXPECT_EQ(m_System.ViewModelCount(), 1);
	// The raw setter changes the group number only, so a now has a view-model group without being
	// on the list.
	m_System.SetRenderableGroupRaw(a.m_hRender, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	EXPECT_EQ(m_System.ViewModelCount(), 1);
	// A raw change away from the view-model groups keeps the record on the
	// list: regrouping does not add it twice, and removing takes it off.
	m_System.SetRenderableGroupRaw(c.m_hRender, RENDER_GROUP_OPAQUE_ENTITY);
	m_System.SetRenderableGroup(c.m_hRender, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	EXPECT_EQ(m_System.ViewModelCount(), 1);
	m_System.SetRenderableGroupRaw(c.m_hRender, RENDER_GROUP_OPAQUE_ENTITY);
	// The removal goes by the list and not by the group, which at this point says opaque entity.
	// Otherwise the list would keep a record that is gone.
	const ClientRenderHandle_t handleC = c.m_hRender;
	m_System.RemoveRenderableRecord(handleC);
	EXPECT_EQ(m_System.ViewModelCount(), 0);
	m_System.RegisterRenderable(&c, RENDER_GROUP_OPAQUE_ENTITY);
	m_System.SetRenderableGroup(c.m_hRender, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	EXPECT_EQ(m_System.ViewModelCount(), 1);
	// Leaves the view-model groups through the checked setter, which also turns the request into
	// the translucent group and the flag, just as registering does.
	m_System.SetRenderableGroup(c.m_hRender, RENDER_GROUP_TWOPASS);
	EXPECT_EQ(m_System.ViewModelCount(), 0);
	EXPECT_EQ(m_System.RenderGroupOf(c.m_hRender), RENDER_GROUP_TRANSLUCENT_ENTITY);
	EXPECT_TRUE(m_System.RenderFlagsOf(c.m_hRender) & CClientLeafSystem::RENDER_FLAGS_TWOPASS);
	// The same stored group as before, but asked for directly, so the two-pass flag has to go.
	m_System.SetRenderableGroup(c.m_hRender, RENDER_GROUP_TRANSLUCENT_ENTITY);
	EXPECT_FALSE(m_System.RenderFlagsOf(c.m_hRender) & CClientLeafSystem::RENDER_FLAGS_TWOPASS);

	// View models are collected from the list's end: the opaque ones (groups
	// 3 and 0) apart from the rest.
	CFakeLeafRenderable v1, v2, v3;
	m_System.RegisterRenderable(&v1, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	m_System.RegisterRenderable(&v2, RENDER_GROUP_VIEW_MODEL_TRANSLUCENT);
	m_System.RegisterRenderable(&v3, RENDER_GROUP_VIEW_MODEL_OPAQUE);
	CUtlVector<IClientRenderable *> opaque, translucent;
	// Neither a nor c is on the list by now, so only v1, v2 and v3 come out, the newest first.
	// Collecting is also what computes their blend, once each.
	m_System.CollectViewModelRenderables(opaque, translucent);
	ASSERT_EQ(opaque.Count(), 2);
	EXPECT_EQ(opaque[0], &v3);
	EXPECT_EQ(opaque[1], &v1);
	ASSERT_EQ(translucent.Count(), 1);
	EXPECT_EQ(translucent[0], &v2);
	EXPECT_EQ(v1.m_nBlendComputations, 1);
}

TEST_F(ClientLeafSystemTest, UnloadClearsEveryHandleSoAReusedOneRemovesNothingElse)
{
	CFakeLeafRenderable survivor, newcomer;
	Place(survivor, RENDER_GROUP_OPAQUE_ENTITY);
	// Both renderables get handle 0, one before the unload and one after it. Had the survivor kept
	// its 0, removing by it would delete the newcomer's record.
	ASSERT_EQ(survivor.m_hRender, 0);
	// Writes the invalid handle back into the renderables still registered, so they have to be
	// alive at this point.
	m_System.OnLevelUnloadAfterEntities();
	EXPECT_EQ(survivor.m_hRender, INVALID_CLIENT_RENDER_HANDLE);
	EXPECT_EQ(m_System.LeafCount(), 0);

	m_System.OnLevelLoadBeforeEntities();
	Place(newcomer, RENDER_GROUP_OPAQUE_ENTITY);
	ASSERT_EQ(newcomer.m_hRender, 0);
	// What the survivor would do on leaving: its handle is none, so the
	// newcomer's record stays.
	m_System.RemoveRenderableRecord(survivor.m_hRender);
	EXPECT_EQ(m_System.RenderableCount(), 1);
	EXPECT_EQ(newcomer.m_hRender, 0);
}

TEST_F(ClientLeafSystemTest, OutOfRangeLeavesAndHandlesAreIgnored)
{
	CFakeLeafRenderable renderable;
	Place(renderable, RENDER_GROUP_OPAQUE_ENTITY);
	const ClientRenderHandle_t handle = renderable.m_hRender;
	// The level's leaves are 0 to 299, so 300 is the first number past them; only 5 can be taken.
	const unsigned short badLeaves[] = {300, 0xFFFF, 5};
	m_System.AssignRenderableLeaves(handle, 3, badLeaves);
	// Assigning adds to the leaves a record is in: 0 comes from Place, and 5 is the newer link.
	EXPECT_EQ(Leaves(handle), (std::vector<int>{5, 0}));
	// Two numbers that were never given out and the two reserved marks. Each call has to test the
	// handle before using it to find a record.
	for (const ClientRenderHandle_t bad : {static_cast<ClientRenderHandle_t>(1), static_cast<ClientRenderHandle_t>(77),
			 DETAIL_PROP_RENDER_HANDLE, INVALID_CLIENT_RENDER_HANDLE})
	{
		m_System.AssignRenderableLeaves(bad, 3, badLeaves);
		m_System.SetRenderableGroup(bad, RENDER_GROUP_VIEW_MODEL_OPAQUE);
		m_System.SetRenderableGroupRaw(bad, 1);
		m_System.SetAlternateSorting(bad, true);
		m_System.MarkRenderableMoved(bad);
		m_System.RemoveRenderableRecord(bad);
		int leaf = 0;
		EXPECT_EQ(m_System.GetRenderableLeafList(bad, nullptr), -1);
		EXPECT_FALSE(m_System.IterateRenderableLeaves(bad, &leaf, nullptr, nullptr));
	}
	// A visit returns true even when it links nothing, be it for an unknown handle or for a leaf
	// out of range.
	EXPECT_TRUE(m_System.VisitLeaf(12, 999));
	EXPECT_TRUE(m_System.VisitLeaf(-1, handle));
	EXPECT_TRUE(m_System.VisitLeaf(100000, handle));
	// A foreign iterator ends the walk.
	int leaf = 0;
	const unsigned short foreign = 4000;
	EXPECT_FALSE(m_System.IterateRenderableLeaves(handle, &leaf, &foreign, nullptr));
	// Both start at 1 so that the zeros below prove they were written, even for a leaf that does
	// not exist.
	int first = 1, count = 1;
	m_System.SetLeafDetailRange(300, 4, 4);
	m_System.MarkLeafDetailDrawn(-3, 7, first, count);
	EXPECT_EQ(first, 0);
	EXPECT_EQ(count, 0);
	EXPECT_FALSE(m_System.IsLeafDetailMarked(300, -1));
	// None of the refused calls has left a trace: one record, no view models, nothing queued, the
	// same two leaves.
	EXPECT_EQ(m_System.RenderableCount(), 1);
	EXPECT_EQ(m_System.ViewModelCount(), 0);
	EXPECT_EQ(m_System.MovedCount(), 0);
	EXPECT_EQ(Leaves(handle), (std::vector<int>{5, 0}));
}

TEST_F(ClientLeafSystemTest, AFullRecordPoolRefusesWithAWarningAndNeverHandsOutTheDetailMark)
{
	// Sized once and not grown afterwards, because the system keeps pointers to the elements.
	std::vector<CFakeLeafRenderable> renderables(0xFFFF);
	// 65,534 records take the handles 0 to 0xFFFD. The next number is the one entries use to mark
	// a detail prop, so the pool has to stop before it.
	for (int i = 0; i < 0xFFFE; ++i)
		m_System.RegisterRenderable(&renderables[i], RENDER_GROUP_OPAQUE_ENTITY);
	EXPECT_EQ(renderables[0xFFFD].m_hRender, 0xFFFD);
	CSpewCapture spew;
	m_System.RegisterRenderable(&renderables[0xFFFE], RENDER_GROUP_OPAQUE_ENTITY);
	EXPECT_EQ(renderables[0xFFFE].m_hRender, INVALID_CLIENT_RENDER_HANDLE);
	EXPECT_NE(spew.Text().find("no more are taken"), std::string::npos);
	// The refused renderable was not queued as moved either.
	EXPECT_EQ(m_System.MovedCount(), 0xFFFE);
	// A freed record is taken again.
	m_System.RemoveRenderableRecord(17);
	m_System.RegisterRenderable(&renderables[0xFFFE], RENDER_GROUP_OPAQUE_ENTITY);
	// The freed number 17 is used again, so a full pool recovers as soon as one record goes.
	EXPECT_EQ(renderables[0xFFFE].m_hRender, 17);
}

TEST_F(ClientLeafSystemTest, AFullLinkPoolLeavesTheRestOutWithAWarning)
{
	// 300 leaves each: 218 records fill the 65,535 links.
	std::vector<CFakeLeafRenderable> renderables(219, CFakeLeafRenderable(0.0f, 29999.0f));
	CSpewCapture spew;
	for (CFakeLeafRenderable &renderable : renderables)
		m_System.RegisterRenderable(&renderable, RENDER_GROUP_OPAQUE_ENTITY);
	// 218 * 300 = 65,400 links leave 135 free. Record 0 is placed last and takes those, which
	// leaves it out of 300 - 135 = 165 leaves, the number in the warning.
	m_System.PreRender();
	// Moved records are placed from the newest: one warning, for the first
	// record, the one that did not fit.
	EXPECT_EQ(spew.Text(), "CClientLeafSystem: no room for more renderables in leaves, renderable 0 left out of "
						   "165 leaves\n");
	// Record 0 has 135 links, but the leaf list stops at 128.
	EXPECT_EQ(Leaves(renderables.front().m_hRender).size(), 128u);
	// Removing one frees its links for the next re-placing.
	m_System.RemoveRenderableRecord(renderables[5].m_hRender);
	// Nothing is retried by itself: the record has to be marked as moved to be placed again, now
	// that 300 links have been freed.
	m_System.MarkRenderableMoved(renderables[0].m_hRender);
	m_System.PreRender();
	int leaf = 0, walked = 0;
	unsigned short iterator = 0xFFFF;
	for (bool more = m_System.IterateRenderableLeaves(renderables[0].m_hRender, &leaf, nullptr, &iterator); more;)
	{
		++walked;
		const unsigned short in = iterator;
		more = m_System.IterateRenderableLeaves(renderables[0].m_hRender, &leaf, &in, &iterator);
	}
	EXPECT_EQ(walked, 300);
}

class CShadowList final : public IClientLeafShadowEnum
{
public:
	void VisitShadow(unsigned short handle) override { m_Shadows.push_back(handle); }
	std::vector<unsigned short> m_Shadows;
};

TEST_F(ClientLeafSystemTest, ShadowsReachLeavesAndFallOnEachReceiverOnce)
{
	CFakeLeafRenderable receiver(150.0f, 250.0f), plain(150.0f, 250.0f); // leaves 1 and 2
	receiver.m_pModel = m_ModelInfo.GetModel(2);
	Place(receiver, RENDER_GROUP_OPAQUE_ENTITY);
	Place(plain, RENDER_GROUP_OPAQUE_ENTITY);
	const ClientLeafShadowHandle_t shadow = m_System.RegisterShadow(40, 0);
	const float size[2] = {20.0f, 60.0f};
	// The range reaches leaves 0, 1 and 2, so the shadow shares two leaves with the receiver.
	m_System.ProjectShadowAlongRay(shadow, Vector(120, 0, 0), Vector(1, 0, 0), size, 100.0f); // x 90..250
	// The receiver counts once for its two leaves. The renderable beside it in the same leaves was
	// given no model and takes no shadow.
	EXPECT_EQ(m_System.ShadowsOnRenderableCount(), 1);

	const int counter = m_System.ShadowEnumerationCount();
	CShadowList list;
	// With no leaves to look at, the call returns before it starts a new enumeration, which the
	// unchanged counter shows.
	m_System.VisitShadowsInLeaves(0, nullptr, &list);
	EXPECT_EQ(m_System.ShadowEnumerationCount(), counter);
	// Leaf 1 is listed twice and the shadow lies in all three leaves, yet it may be visited only
	// once.
	const unsigned short leaves[] = {2, 1, 0, 1};
	m_System.VisitShadowsInLeaves(4, leaves, &list);
	EXPECT_EQ(list.m_Shadows, (std::vector<unsigned short>{40}));

	// A flashlight over leaves 3 and 4 only.
	const ClientLeafShadowHandle_t flashlight = m_System.RegisterShadow(41, 1);
	Matrix4x4 worldToLight;
	ScaleToMatrix4x4(worldToLight, 1.0f / 150.0f, 1.0f, 1.0f);
	Matrix4x4 shift;
	TranslationToMatrix4x4(shift, -320.0f, 0.0f, 0.0f);
	Matrix4x4 product;
	// The shift is applied first and the scale second: x 320 becomes 0 and stays 0, x 470 becomes
	// 150 and then 1.
	MultiplyMatrix4x4(worldToLight, shift, product); // x 320..470 -> 0..1
	m_System.ProjectFlashlightVolume(flashlight, product);
	list.m_Shadows.clear();
	const unsigned short lit[] = {1, 3, 4};
	// 40 is found in leaf 1; 41 lies in both 3 and 4 and is reported once.
	m_System.VisitShadowsInLeaves(3, lit, &list);
	EXPECT_EQ(list.m_Shadows, (std::vector<unsigned short>{40, 41}));

	// Takes the shadow off its receiver as well as out of its leaves, while the flashlight stays
	// where it was.
	m_System.UnregisterShadow(shadow);
	EXPECT_EQ(m_System.ShadowsOnRenderableCount(), 0);
	list.m_Shadows.clear();
	m_System.VisitShadowsInLeaves(3, lit, &list);
	EXPECT_EQ(list.m_Shadows, (std::vector<unsigned short>{41}));
}

// ---------------------------------------------------------------------------
// Render lists

TEST_F(ClientLeafSystemTest, TheEntryPastAGroupsLastIsDroppedWithTheOverflowNotice)
{
	CFakeLeafRenderable renderable;
	for (int i = 0; i < CRenderList::MAX_GROUP_ENTITIES; ++i)
		AddToRenderList(*m_pList, &renderable, 0, RENDER_GROUP_OPAQUE_ENTITY, 3, false);
	EXPECT_TRUE(m_Engine.m_NotifyLines.empty());
	// The group already holds its 4096 entries, so this one is dropped. The limit counts for each
	// group by itself, and the translucent entry after it still goes in without a second notice.
	AddToRenderList(*m_pList, &renderable, 9, RENDER_GROUP_OPAQUE_ENTITY, 3, false);
	AddToRenderList(*m_pList, &renderable, 9, RENDER_GROUP_TRANSLUCENT_ENTITY, 3, true);
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 4096);
	EXPECT_EQ(Count(RENDER_GROUP_TRANSLUCENT_ENTITY), 1);
	ASSERT_EQ(m_Engine.m_NotifyLines.size(), 1u);
	EXPECT_EQ(m_Engine.m_NotifyLines[0].first, 10);
	EXPECT_EQ(m_Engine.m_NotifyLines[0].second, "Warning: overflowed CRenderList group 0");
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_TwoPass, 1);
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_WorldListLeafIndex, 9);
}

TEST_F(ClientLeafSystemTest, ARecordWithAGroupNumberPastTheListsIsCollectedIntoNone)
{
	CFakeLeafRenderable odd, plain;
	Place(odd, 9);
	Place(plain, RENDER_GROUP_OTHER);
	// The raw setter stores the number as given, so the collecting has to check it before using it
	// as an index into the lists.
	m_System.SetRenderableGroupRaw(odd.m_hRender, 200);
	CollectView({0}, 1);
	int total = 0;
	// Adding up all the groups also catches an entry that landed in a wrong list.
	for (int group = 0; group < RENDER_GROUP_COUNT; ++group)
		total += Count(group);
	EXPECT_EQ(total, 1);
	EXPECT_EQ(Count(RENDER_GROUP_OTHER), 1);
}

TEST_F(ClientLeafSystemTest, ATwoPassRecordAddsAnOpaqueHalfOnlyAtFullBlend)
{
	struct Case
	{
		int blend;
		int translucentEntries;
		int opaqueEntries;
		int twoPass;
	};
	// At 255 both halves are listed and marked two-pass. At 254 the translucent entry stands alone
	// and unmarked, as no opaque half goes with it. At 0 the renderable cannot be seen and is left
	// out altogether.
	const Case cases[] = {{255, 1, 1, 1}, {254, 1, 0, 0}, {0, 0, 0, 0}};
	int frame = 1;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.blend);
		CFakeLeafRenderable renderable;
		renderable.m_nBlend = c.blend;
		Place(renderable, RENDER_GROUP_TWOPASS);
		ClearList();
		CollectView({0}, frame++);
		ASSERT_EQ(Count(RENDER_GROUP_TRANSLUCENT_ENTITY), c.translucentEntries);
		ASSERT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), c.opaqueEntries);
		if (c.translucentEntries)
		{
			EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_TwoPass, c.twoPass);
			EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_RenderHandle, renderable.m_hRender);
		}
		if (c.opaqueEntries)
		{
			EXPECT_EQ(Entry(RENDER_GROUP_OPAQUE_ENTITY, 0).m_TwoPass, 1);
		}
		// The renderable ends with this round of the loop, so its record has to go first; the
		// system would otherwise keep a pointer to it.
		m_System.RemoveRenderableRecord(renderable.m_hRender);
	}
}

TEST_F(ClientLeafSystemTest, RecordsInSeveralVisibleLeavesAreTakenOnceInTheirLeaf)
{
	CFakeLeafRenderable opaque(150.0f, 350.0f), glass(150.0f, 350.0f), sorted(150.0f, 350.0f); // leaves 1-3
	glass.m_bTranslucent = sorted.m_bTranslucent = true;
	Place(opaque, RENDER_GROUP_OPAQUE_ENTITY);
	Place(glass, RENDER_GROUP_TRANSLUCENT_ENTITY);
	Place(sorted, RENDER_GROUP_TRANSLUCENT_ENTITY);
	// Changes which leaf a translucent record is taken in when it is in several: the last one
	// listed instead of the first.
	m_System.SetAlternateSorting(sorted.m_hRender, true);

	// The order of the list counts, not the leaf numbers: leaf 2 has position 0 and leaf 1 has
	// position 2.
	CollectView({2, 3, 1}, 1);
	ASSERT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1);
	EXPECT_EQ(Entry(RENDER_GROUP_OPAQUE_ENTITY, 0).m_WorldListLeafIndex, 0);
	ASSERT_EQ(Count(RENDER_GROUP_TRANSLUCENT_ENTITY), 2);
	// The plain one in the first listed leaf, the alternately sorted one in
	// the last.
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_pRenderable, &glass);
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_WorldListLeafIndex, 0);
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 1).m_pRenderable, &sorted);
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 1).m_WorldListLeafIndex, 2);
	// Every renderable of the visible leaves computed its blend once.
	EXPECT_EQ(opaque.m_nBlendComputations, 1);
	EXPECT_EQ(sorted.m_nBlendComputations, 1);

	// The next view takes them again.
	ClearList();
	// A new frame number is what lets records already taken be taken again.
	CollectView({1}, 2);
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1);
	EXPECT_EQ(Count(RENDER_GROUP_TRANSLUCENT_ENTITY), 2);
}

TEST_F(ClientLeafSystemTest, CullingOcclusionAndStaticPropsLeaveRecordsOut)
{
	CFakeLeafRenderable culled(10.0f, 20.0f), occludedStudio(11.0f, 20.0f), occludedPlain(12.0f, 20.0f);
	CFakeLeafRenderable prop(13.0f, 20.0f);
	occludedStudio.m_pModel = m_ModelInfo.GetModel(2);
	// The fake engine knows a box by its left edge, so each renderable here starts at its own x:
	// 10 is culled, 11 and 12 are reported as occluded.
	m_Engine.m_CulledMinX = {10.0f};
	m_Engine.m_OccludedMinX = {11.0f, 12.0f};
	Place(culled, RENDER_GROUP_OPAQUE_ENTITY);
	Place(occludedStudio, RENDER_GROUP_OPAQUE_ENTITY);
	Place(occludedPlain, RENDER_GROUP_OPAQUE_ENTITY);
	m_System.CreateRenderableRecord(&prop, true);
	const unsigned short leaf0[] = {0};
	// A created record is not on the moved list, so PreRender would not place it; its leaf is
	// assigned directly.
	m_System.AssignRenderableLeaves(prop.m_hRender, 1, leaf0);

	// Holds back static props when they are collected. The record stays in its leaf, so the second
	// view finds it without being placed again.
	m_System.SetDrawStaticProps(false);
	CollectView({0}, 1);
	ASSERT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1); // only the plain model is never occluded
	EXPECT_EQ(Entry(RENDER_GROUP_OPAQUE_ENTITY, 0).m_pRenderable, &occludedPlain);
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_STATIC_PROP), 0);
	m_System.SetDrawStaticProps(true);
	ClearList();
	CollectView({0}, 2);
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_STATIC_PROP), 1);
}

TEST_F(ClientLeafSystemTest, TheAreaTestRunsOnlyWhenPortalsAreNotAllOpen)
{
	CFakeLeafRenderable renderable;
	Place(renderable, RENDER_GROUP_OPAQUE_ENTITY);
	// The record's area is 0, so an area test, if made, would leave it out.
	m_Engine.m_AreasOutOfFrustum = {0};
	// The default console values: the frustum cull decides, whatever the area.
	CollectView({0}, 1);
	EXPECT_TRUE(m_Engine.m_AreaTests.empty());
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1);

	ConVar *openAll = &r_portalsopenall;
	// A copy of the text, because the variable's own string changes with the next line.
	const std::string old = openAll->GetString();
	openAll->SetIntValue(0);
	ClearList();
	CollectView({0}, 2);
	// The engine was asked about area 0 and answered that it is out of view, which dropped the
	// record although its box passes the frustum cull.
	EXPECT_EQ(m_Engine.m_AreaTests, (std::vector<int>{0}));
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 0);
	// Area -1 falls back to the frustum cull.
	m_Engine.m_nFixedArea = -1;
	// The area is stored when a record is placed, so the new answer counts only after the record
	// is moved and placed again.
	m_System.MarkRenderableMoved(renderable.m_hRender);
	m_System.PreRender();
	ClearList();
	CollectView({0}, 3);
	// Still the one test from the view before: area -1 is not put to the engine.
	EXPECT_EQ(m_Engine.m_AreaTests.size(), 1u);
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1);
	openAll->SetStringValue(old.c_str());
}

class CDetailRenderables final : public IDetailObjectSystem
{
public:
	// Gives null for an index outside the vector and for an empty slot alike, so the caller has a
	// single case to skip.
	IClientRenderable *GetDetailRenderable(int index) override
	{
		return index >= 0 && index < static_cast<int>(m_Renderables.size()) ? m_Renderables[index] : nullptr;
	}
	std::vector<IClientRenderable *> m_Renderables;
};

TEST_F(ClientLeafSystemTest, DetailPropsOfAMarkedLeafFollowItsRecords)
{
	CFakeLeafRenderable record, opaqueDetail, faded, seen;
	faded.m_bTranslucent = seen.m_bTranslucent = true;
	faded.m_nBlend = 0;
	seen.m_nBlend = 1;
	CDetailRenderables details;
	details.m_Renderables = {nullptr, &opaqueDetail, &faded, nullptr, &seen};
	detailobjectsystem = &details;
	Place(record, RENDER_GROUP_OPAQUE_ENTITY);
	// First index 1 and count 4 cover the slots 1 to 4; slot 0 is outside the range.
	m_System.SetLeafDetailRange(0, 1, 4);

	CollectView({0}, 1, true); // the leaf is not marked for build 7
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1);
	int first = 0, count = 0;
	// Marks the leaf for build 7, the number CollectView passes, and hands back the range that was
	// set.
	m_System.MarkLeafDetailDrawn(0, 7, first, count);
	EXPECT_EQ(first, 1);
	EXPECT_EQ(count, 4);
	ClearList();
	// The leaf is marked now, but the view does not ask for detail props.
	CollectView({0}, 2, false);
	EXPECT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 1);
	ClearList();
	CollectView({0}, 3, true);
	ASSERT_EQ(Count(RENDER_GROUP_OPAQUE_ENTITY), 2);
	EXPECT_EQ(Entry(RENDER_GROUP_OPAQUE_ENTITY, 0).m_pRenderable, &record);
	EXPECT_EQ(Entry(RENDER_GROUP_OPAQUE_ENTITY, 1).m_pRenderable, &opaqueDetail);
	// Detail props have no record in the system, so their entries carry this mark instead of a
	// handle.
	EXPECT_EQ(Entry(RENDER_GROUP_OPAQUE_ENTITY, 1).m_RenderHandle, DETAIL_PROP_RENDER_HANDLE);
	// A blend of 1 is enough to be listed. The prop with blend 0 and the empty slot 3 are passed
	// over.
	ASSERT_EQ(Count(RENDER_GROUP_TRANSLUCENT_ENTITY), 1);
	EXPECT_EQ(Entry(RENDER_GROUP_TRANSLUCENT_ENTITY, 0).m_pRenderable, &seen);
}

TEST(RenderListSort, TranslucentEntriesSortNearestFirstSoTheFarthestDrawsFirst)
{
	// The active view is shared by the process, so it is saved here and put back at the end.
	const Vector oldOrigin = ActiveViewOrigin();
	const QAngle oldAngles = ActiveViewAngles();
	const int oldId = ActiveViewId();
	SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), VIEW_ID_MAIN); // looking along +x

	// Depths 100 and 50, then a run of nine in scrambled order with a tie.
	std::vector<CFakeLeafRenderable> renderables;
	// Each box reaches 5 to either side of its depth, so the middle of the box is the depth
	// itself.
	for (float depth : {100.0f, 50.0f, 70.0f, 10.0f, 90.0f, 30.0f, 50.0f, 20.0f, 80.0f, 60.0f, 40.0f})
		renderables.emplace_back(depth - 5.0f, depth + 5.0f);
	std::vector<RenderListEntry> entries;
	// The pointers are taken only now, as the vector may move its elements while it grows.
	for (CFakeLeafRenderable &renderable : renderables)
		entries.push_back(RenderListEntry{&renderable, 0, 0, 0});

	// Sorts just the first two entries, whose depths of 100 and 50 have to change places.
	SortTranslucentByDepth(entries.data(), 2);
	// Drawn from the last entry to the first: depth 100, then 50.
	EXPECT_EQ(entries[1].m_pRenderable, &renderables[0]);
	EXPECT_EQ(entries[0].m_pRenderable, &renderables[1]);

	// Starts behind the first pair, so the two runs are sorted apart from each other.
	SortTranslucentByDepth(entries.data() + 2, 9);
	std::vector<float> depths;
	for (size_t i = 2; i < entries.size(); ++i)
	{
		Vector mins, maxs;
		entries[i].m_pRenderable->GetDrawBounds(mins, maxs);
		// The view stands at the origin looking along +x, so the middle of the box in x is its
		// distance.
		depths.push_back((mins.x + maxs.x) * 0.5f);
	}
	EXPECT_EQ(depths, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
	SetActiveView(oldOrigin, oldAngles, oldId);
}
} // namespace

namespace
{
// On the host: test_room's two cells (x below 0 in area 1, above in area 2)
// are the level's leaves.
TEST(ClientLeafSystemOnTheHost, ARenderableEntersTheCellsItsBoxTouches)
{
	CEngineHost host;
	ASSERT_TRUE(host.LoadMap("test_room"));
	IEngineClient *oldEngine = engine;
	// Only the engine interface is replaced, by the host's own, so leaves and areas come from the
	// loaded map.
	engine = static_cast<IEngineClient *>(CEngineHost::ClientFactory(VENGINE_CLIENT_INTERFACE_VERSION, nullptr));
	CClientLeafSystem system;
	system.OnLevelLoadBeforeEntities();
	EXPECT_EQ(system.LeafCount(), 2);

	CFakeLeafRenderable renderable(-50.0f, 50.0f);
	renderable.m_Mins.z = 10.0f;
	renderable.m_Maxs.z = 20.0f;
	system.RegisterRenderable(&renderable, RENDER_GROUP_OPAQUE_ENTITY);
	system.PreRender();
	int leaves[kMaxRenderableLeaves];
	// The box from -50 to 50 crosses x = 0 and so touches both cells.
	ASSERT_EQ(system.GetRenderableLeafList(renderable.m_hRender, leaves), 2);
	EXPECT_EQ(leaves[0], 1); // newest link first
	EXPECT_EQ(leaves[1], 0);
	// Leaves in different areas have no single area to report, and -1 says so.
	EXPECT_EQ(system.AreaOf(renderable.m_hRender), -1); // two areas

	renderable.SetX(100.0f, 120.0f);
	renderable.m_Mins.z = 10.0f;
	renderable.m_Maxs.z = 20.0f;
	system.MarkRenderableMoved(renderable.m_hRender);
	system.PreRender();
	ASSERT_EQ(system.GetRenderableLeafList(renderable.m_hRender, leaves), 1);
	EXPECT_EQ(leaves[0], 1);
	// All of the box is now above 0, so the record is in leaf 1 alone and has an area again.
	// Leaves count from 0 here and areas from 1, hence area 2.
	EXPECT_EQ(system.AreaOf(renderable.m_hRender), 2);

	// Unloading while the renderable is alive and the host's engine is still set lets the system
	// clear the handle.
	system.OnLevelUnloadAfterEntities();
	EXPECT_EQ(renderable.m_hRender, INVALID_CLIENT_RENDER_HANDLE);
	// Put back before the host is destroyed at the end of the body, so the global does not point
	// into a host that is gone.
	engine = oldEngine;
}
} // namespace
