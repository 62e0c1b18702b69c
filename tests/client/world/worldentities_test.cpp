// The world entity the client keeps across levels.
#include <gtest/gtest.h>

#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/vieweffects.h"
#include "client/view/viewrender.h"
#include "client/world/clientworld.h"
#include "client/world/worldentities.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "game/clientclass.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/util/screenfademessage.h"
#include "game_shared/util/worldsprites.h"
#include "spewcapture.h"

namespace
{
// Follows one world object through start-up, two levels and shutdown, checking that the factory
// hands back the same pointer each time.
TEST(ClientWorld, EachLevelSetsUpTheSameWorldAndItsReleaseKeepsIt)
{
	// The first check needs a state without a world, because the factory sets up an existing world
	// and does not make one.
	ASSERT_EQ(GetClientWorldEntity(), nullptr);
	{
		CSpewCapture spew;
		EXPECT_EQ(ClientWorldNetworkFactory(0, 1), nullptr) << "no world before start-up";
		EXPECT_EQ(spew.Text(), "CWorld: no client world entity to set up (entity 0)\n");
	}

	CreateClientWorldEntity();
	C_World *world = GetClientWorldEntity();
	ASSERT_NE(world, nullptr);
	// The network class points at the factory, so creating the world by class reuses the kept
	// object.
	EXPECT_EQ(world->GetNetworkClass()->m_pCreateFn, &ClientWorldNetworkFactory);

	// Both fields are dirtied here because they are cleared at different moments: the wave height
	// is checked after set-up, the dark flag after release.
	world->m_flWaveHeight = 3.0f;
	world->m_bStartDark = true;
	IClientNetworkable *first = ClientWorldNetworkFactory(0, 1);
	EXPECT_EQ(first, static_cast<IClientNetworkable *>(world));
	EXPECT_EQ(world->m_flWaveHeight, 0.0f) << "set to 0 whenever set up";
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(0), world);

	// Release empties slot 0 of the entity list but leaves the object alive, so the world pointer
	// may still be read below.
	first->ReleaseObject();
	EXPECT_EQ(GetClientWorldEntity(), world) << "not freed";
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(0), nullptr);
	EXPECT_FALSE(world->m_bStartDark) << "torn down to a fresh world";

	// Index 0 is used again with serial 2, so the handle tells this level's world from the last
	// one although the address is the same.
	IClientNetworkable *second = ClientWorldNetworkFactory(0, 2);
	EXPECT_EQ(second, static_cast<IClientNetworkable *>(world));
	EXPECT_EQ(world->GetRefEHandle().GetSerialNumber(), 2);
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(0), world);
	second->ReleaseObject();

	DestroyClientWorldEntity();
	EXPECT_EQ(GetClientWorldEntity(), nullptr);
}

// Keeps the fades the world starts.
class CRecordingViewEffects : public CViewEffects
{
public:
	// Stores a copy and does not call the base class, so a test can count the fades and read their
	// fields afterwards.
	void HandleFade(const ScreenFadeRecord &fade) override { m_Fades.push_back(fade); }
	std::vector<ScreenFadeRecord> m_Fades;
};

// Puts fakes behind the three engine globals before the world is created, and destroys the world
// before the old pointers return. Whatever the world calls in its lifetime therefore reaches the
// fakes.
class ClientWorldLevelTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		m_pModelsBefore = modelinfoclient;
		m_pEffectsBefore = vieweffects;
		engine = &m_Engine;
		modelinfoclient = &m_Models;
		vieweffects = &m_Effects;
		CreateClientWorldEntity();
		m_pWorld = GetClientWorldEntity();
	}
	void TearDown() override
	{
		DestroyClientWorldEntity();
		engine = m_pEngineBefore;
		modelinfoclient = m_pModelsBefore;
		vieweffects = m_pEffectsBefore;
	}
	// One level's world: set up under the index and serial, its settings
	// received, then its first update and spawn.
	void Level(int index, int serial, bool startDark)
	{
		// Set-up must come before the assignments, since it resets fields such as the wave height.
		// The assignments in turn must come before the update and the spawn, which act on them.
		ClientWorldNetworkFactory(index, serial);
		m_pWorld->m_bStartDark = startDark;
		m_pWorld->m_flMaxOccludeeArea = 0.4f;
		m_pWorld->m_flMinOccluderArea = 0.01f;
		m_pWorld->m_flMinPropScreenSpaceWidth = 2.0f;
		m_pWorld->m_flMaxPropScreenSpaceWidth = 30.0f;
		m_pWorld->OnDataChanged(DATA_UPDATE_CREATED);
		m_pWorld->SpawnEntity();
	}
	CFakeEngineClient m_Engine;
	CFakeModelInfoClient m_Models;
	CRecordingViewEffects m_Effects;
	IEngineClient *m_pEngineBefore = nullptr;
	IModelInfoClient *m_pModelsBefore = nullptr;
	IViewEffects *m_pEffectsBefore = nullptr;
	C_World *m_pWorld = nullptr;
};

TEST_F(ClientWorldLevelTest, AStartDarkLevelHoldsBlackThenClearsAndHandsOnItsLimits)
{
	Level(0, 1, true);
	// The size is asserted first because the reference below indexes element 0.
	ASSERT_EQ(m_Effects.m_Fades.size(), 1u);
	const ScreenFadeRecord &fade = m_Effects.m_Fades[0];
	EXPECT_EQ(fade.duration, 2560);
	EXPECT_EQ(fade.holdTime, 512);
	EXPECT_EQ(fade.fadeFlags, 0x11);
	EXPECT_EQ(fade.r + fade.g + fade.b, 0);
	EXPECT_EQ(fade.a, 255);
	// The occludee maximum goes out as the first value and the occluder minimum as the second; the
	// unequal numbers 0.4 and 0.01 would expose a swap.
	ASSERT_EQ(m_Engine.m_OcclusionCalls.size(), 1u);
	EXPECT_FLOAT_EQ(m_Engine.m_OcclusionCalls[0].first, 0.4f);
	EXPECT_FLOAT_EQ(m_Engine.m_OcclusionCalls[0].second, 0.01f);
	ASSERT_EQ(m_Models.m_FadeRanges.size(), 1u);
	EXPECT_FLOAT_EQ(m_Models.m_FadeRanges[0].minSize, 2.0f);
	EXPECT_FLOAT_EQ(m_Models.m_FadeRanges[0].maxSize, 30.0f);

	// A later update of the same level changes nothing of that.
	m_pWorld->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	// The recorder appends on each call, so a count still at 1 shows that the fade was not started
	// again.
	EXPECT_EQ(m_Effects.m_Fades.size(), 1u);
	EXPECT_EQ(m_Engine.m_OcclusionCalls.size(), 1u);
	EXPECT_EQ(m_Models.m_FadeRanges.size(), 1u);
	m_pWorld->ReleaseObject();
}

TEST_F(ClientWorldLevelTest, ASecondLevelReusesTheWorldWithItsNewIndexAndFreshRegistries)
{
	Level(0, 1, false);
	EXPECT_TRUE(m_Effects.m_Fades.empty()) << "no fade without start dark";
	EXPECT_EQ(m_Engine.m_OcclusionCalls.size(), 1u) << "the limits are set all the same";
	// Read after the spawn has registered the activities, so that the difference checked below
	// comes from the release alone.
	const int versionAfterFirst = ActivityListVersion();
	// A leftover value for the second set-up to clear; without it the later check for 0 would
	// prove little.
	m_pWorld->m_flWaveHeight = 5.0f;
	m_pWorld->ReleaseObject();
	EXPECT_NE(ActivityListVersion(), versionAfterFirst) << "the release frees the registry";

	// An index other than 0 shows that the world takes its index from the factory's argument and
	// has no fixed slot.
	Level(7, 3, false);
	EXPECT_EQ(GetClientWorldEntity(), m_pWorld);
	EXPECT_EQ(m_pWorld->GetEntityIndex(), 7);
	EXPECT_EQ(m_pWorld->GetRefEHandle().GetSerialNumber(), 3);
	EXPECT_EQ(m_pWorld->m_flWaveHeight, 0.0f);
	// The release emptied the registry, so this lookup would give -1 if the spawn had not filled
	// it again.
	EXPECT_NE(ActivityNumberOfName(SharedActivityName(1)), -1) << "the spawn registered the shared activities again";
	EXPECT_EQ(g_sModelIndexSmoke, -1) << "the fake model table knows no sprite";
	m_pWorld->ReleaseObject();
}

TEST(ClientWaterLODControl, EveryUpdateHandsBothDistancesToTheView)
{
	CViewRender renderer;
	IViewRender *before = TheViewRender;
	// The global points at a local object from here on, so it has to be restored before the test
	// returns.
	TheViewRender = &renderer;
	C_WaterLODControl control;
	EXPECT_FALSE(control.WantsToBeDrawn());
	control.m_flCheapWaterStartDistance = 1000.0f;
	control.m_flCheapWaterEndDistance = 2000.0f;
	for (int update : {DATA_UPDATE_CREATED, DATA_UPDATE_DATATABLE_CHANGED})
	{
		// Zeroed before each update, so the second pass cannot succeed on the distances the first
		// one left.
		renderer.SetCheapWaterStartDistance(0.0f);
		renderer.SetCheapWaterEndDistance(0.0f);
		control.OnDataChanged(update);
		float start, end;
		renderer.GetCheapWaterDistances(start, end);
		EXPECT_EQ(start, 1000.0f) << update;
		EXPECT_EQ(end, 2000.0f) << update;
	}
	TheViewRender = before;
}
} // namespace

// The magnet's shadow falls straight down for every shadow kind, not along
// the level's shadow direction.
TEST(ClientPhysMagnet, ItsShadowFallsStraightDownForEveryKind)
{
	C_PhysMagnet magnet;
	for (const int kind : {0, 1, 2, 3})
	{
		// Starts as a vector that is not the answer, so a call that returned true without writing
		// its output would fail.
		Vector direction(1, 2, 3);
		EXPECT_TRUE(static_cast<C_BaseEntity &>(magnet).GetShadowDirection(&direction, kind)) << kind;
		EXPECT_EQ(direction, Vector(0, 0, -1)) << kind;
	}
}
