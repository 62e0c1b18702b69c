/*
 * Checks how link entities and their controllers switch the links of the node graph. Each test
 * spawns entities over a small network, runs InitDynamicLinks to bind them to graph links, and
 * then reads the flags on those links or searches for a route across them. The radial controller
 * is the exception: it is polled directly and marks links by its distance to them. The network is
 * global, so the fixture builds it before each test and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/util/entityutils.h"
#include "nullphysicsobject.h"
#include "spewcapture.h"
#include "tests/server/ai/npctest.h"

namespace
{
// Nodes 0, 1 and 2 stand at x 0, 100 and 200. Node 2 starts without a link, which leaves it in a
// zone of its own.
class DynamicLinkTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		CAI_NetworkManager::CreateLevelNetwork();
		m_Context.Track(g_pNetworkManager);
		// Nodes 0, 1, 2 along x with editor ids 10, 11, 12; 0 and 1 linked.
		for (int i = 0; i < 3; ++i)
		{
			g_pLevelNetwork->AddNode(Vector(100.0f * i, 0, 0), 0.0f);
			g_pNetworkManager->GetEditOps()->SetWorldCraftID(i, 10 + i);
		}
		CAI_GraphLink *link = g_pLevelNetwork->CreateLink(0, 1);
		link->m_iAcceptedMoveTypes[HUMAN_HULL] = bits_CAP_MOVE_GROUND;
		// Zones are derived from the links, so they are computed after the link is made.
		g_pLevelNetwork->ComputeZones();
	}
	void TearDown() override
	{
		CAI_NetworkManager::ResetLevelNetwork();
		NpcTest::TearDown();
	}
	// Applies the keys before the spawn, so that the entity already has its node ids and state
	// when its spawn code runs.
	CAI_DynamicLink *Spawn(std::initializer_list<std::pair<const char *, const char *>> keys)
	{
		CAI_DynamicLink *entity = m_Context.Make<CAI_DynamicLink>("info_node_link");
		for (const auto &key : keys)
			entity->ApplyKeyValue(key.first, key.second);
		RunEntitySpawn(entity);
		return entity;
	}
};

TEST_F(DynamicLinkTest, ALinkIsSwitchedByItsStateAndInputs)
{
	// The ends are given in reverse, 11 to 10, and the link between nodes 0 and 1 must still be
	// found.
	CAI_DynamicLink *entity = Spawn({{"startnode", "11"}, {"endnode", "10"}, {"initialstate", "0"}});
	CAI_DynamicLink::InitDynamicLinks();
	CAI_GraphLink *link = g_pLevelNetwork->GetNode(0)->FindLink(1);
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_OFF);
	EXPECT_EQ(link->m_pDynamicLink, entity);
	entity->ReceiveInput("TurnOn", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(link->m_LinkInfo, 0);
	// The stale bit serves as a marker. A repeated TurnOn must leave the link alone, and TurnOff
	// must add its own bit without clearing the others.
	link->m_LinkInfo = bits_LINK_STALE_SUGGESTED;
	entity->ReceiveInput("TurnOn", nullptr, nullptr, variant_t(), 0);  // already on
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_STALE_SUGGESTED);
	entity->ReceiveInput("TurnOff", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_STALE_SUGGESTED | bits_LINK_OFF);
	// Once per graph.
	entity->m_nLinkState = 1;
	// A second pass that did its work again would see state 1 and clear the off bit. The bit
	// stays, so the pass did nothing.
	CAI_DynamicLink::InitDynamicLinks();
	EXPECT_TRUE(link->m_LinkInfo & bits_LINK_OFF);
}

TEST_F(DynamicLinkTest, ALinkTheBuilderDidNotMakeIsMadeForTheSelectedHulls)
{
	// Hulls 0 and 9 (spawn flags 0x201) get the jump bit; zones join up.
	Spawn({{"startnode", "11"}, {"endnode", "12"}, {"initialstate", "1"}, {"spawnflags", "513"}, {"linktype", "2"}});
	// Nodes 0 and 2 are in different zones until the new link joins 1 to 2; then 0 reaches 2
	// through 1.
	EXPECT_FALSE(g_pLevelNetwork->IsConnected(0, 2));
	CAI_DynamicLink::InitDynamicLinks();
	CAI_GraphLink *link = g_pLevelNetwork->GetNode(1)->FindLink(2);
	ASSERT_NE(link, nullptr);
	EXPECT_EQ(link->m_iAcceptedMoveTypes[HUMAN_HULL], bits_CAP_MOVE_JUMP);
	EXPECT_EQ(link->m_iAcceptedMoveTypes[MEDIUM_TALL_HULL], bits_CAP_MOVE_JUMP);
	EXPECT_EQ(link->m_iAcceptedMoveTypes[TINY_HULL], 0);
	EXPECT_EQ(link->m_LinkInfo, 0);
	EXPECT_TRUE(g_pLevelNetwork->IsConnected(0, 2));
}

TEST_F(DynamicLinkTest, ALinkNamingAMissingNodeRemovesItself)
{
	CAI_DynamicLink *entity = Spawn({{"startnode", "10"}, {"endnode", "77"}});
	// The capture has to exist before the initialization that prints the error.
	CSpewCapture spew;
	CAI_DynamicLink::InitDynamicLinks();
	EXPECT_EQ(spew.Text(), "ERROR: Dynamic link dest WC node 77 not found\n");
	EXPECT_TRUE(entity->IsMarkedForDeletion());
}

TEST_F(DynamicLinkTest, OnlyTheAllowedUsersCrossALinkSwitchedOff)
{
	// AllowUse is compared with the NPC's name, so the two NPCs below differ in nothing but that.
	Spawn({{"startnode", "10"}, {"endnode", "11"}, {"initialstate", "0"}, {"AllowUse", "scout"}});
	CAI_DynamicLink::InitDynamicLinks();
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	npc->m_afCapability = bits_CAP_MOVE_GROUND;
	npc->GetPathfinder()->Init(g_pLevelNetwork);
	// The one link between the nodes is off, so the guard gets no route at all.
	EXPECT_EQ(npc->GetPathfinder()->SearchNodeGraph(0, 1), nullptr);
	CAI_BaseNPC *scout = MakeNpc(Vector(0, 0, 0), 0.0f, "scout");
	scout->m_afCapability = bits_CAP_MOVE_GROUND;
	scout->GetPathfinder()->Init(g_pLevelNetwork);
	AI_Waypoint_t *route = scout->GetPathfinder()->SearchNodeGraph(0, 1);
	ASSERT_NE(route, nullptr);
	EXPECT_EQ(LastWaypoint(route)->iNodeID, 1);
	// The search hands its waypoints over to the caller, which must delete them.
	DeleteWaypointsFrom(route);
}

TEST_F(DynamicLinkTest, AControllerMakesALinkForEachGraphLinkCrossingItsBox)
{
	// A box that meets no link makes nothing.
	CAI_DynamicLinkController *far = m_Context.Make<CAI_DynamicLinkController>("info_node_link_controller", "far");
	// This box covers y 292 to 308, far from the link along y 0. The near box covers x 42 to 58 on
	// that line and meets it.
	far->SetAbsoluteOrigin(Vector(50, 300, 0));
	far->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
	CAI_DynamicLinkController *near = m_Context.Make<CAI_DynamicLinkController>("info_node_link_controller", "near");
	near->SetAbsoluteOrigin(Vector(50, 0, 0));
	near->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
	// Set before the initialization, so that the link made by the controller starts switched off.
	near->m_nLinkState = 0;
	CAI_DynamicLink::InitDynamicLinks();
	EXPECT_EQ(far->m_ControlledLinks.Count(), 0);
	ASSERT_EQ(near->m_ControlledLinks.Count(), 1);
	CAI_DynamicLink *made = near->m_ControlledLinks[0].Get();
	ASSERT_NE(made, nullptr);
	// The controller made this entity, not the test context, so it is handed over for cleanup
	// here.
	m_Context.Track(made);
	EXPECT_EQ(made->m_nSrcEditID, 10);
	EXPECT_EQ(made->m_nDestEditID, 11);
	EXPECT_TRUE(made->GetCapabilityFlags() & FCAP_DONT_SAVE) << "made again by the controller, never saved";
	CAI_GraphLink *link = g_pLevelNetwork->GetNode(0)->FindLink(1);
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_OFF);
	// One input to the controller must reach the graph link through the link entity it made.
	near->ReceiveInput("TurnOn", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(link->m_LinkInfo, 0);
	EXPECT_EQ(near->m_nLinkState, 1);
}

// A physics object that sleeps when told to.
class CRestingObject : public CNullPhysicsObject
{
public:
	bool IsAsleep() const override { return m_bAsleep; }
	bool m_bAsleep = false;
};

TEST_F(DynamicLinkTest, ARadialControllerBlocksTheLinksNearItsRestingParent)
{
	CBaseEntity *crate = Make("info_target", "crate");
	crate->SetAbsoluteOrigin(Vector(50, 10, 0));
	CRestingObject object;
	crate->AssignPhysicsObject(&object);
	CAI_RadialLinkController *controller =
		m_Context.Make<CAI_RadialLinkController>("info_radial_link_controller", "radial");
	// The link passes 10 units from the controller, inside the radius of 20.
	controller->m_flRadius = 20.0f;
	controller->SetAbsoluteOrigin(Vector(50, 10, 0));
	controller->StoreMoveParent(crate);
	CAI_GraphLink *link = g_pLevelNetwork->GetNode(0)->FindLink(1);

	object.m_bAsleep = true;
	controller->PollMotionThink();
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_STALE_SUGGESTED);
	// Woken and settled 10 units from where it rested: still blocked.
	object.m_bAsleep = false;
	controller->SetAbsoluteOrigin(Vector(60, 10, 0));
	// The poll while awake lets the controller notice the motion; the next one finds the parent at
	// rest again. At (60, 10) the link is still 10 units away.
	controller->PollMotionThink();
	object.m_bAsleep = true;
	controller->PollMotionThink();
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_STALE_SUGGESTED);
	// Moved away: unblocked.
	object.m_bAsleep = false;
	controller->SetAbsoluteOrigin(Vector(50, 200, 0));
	controller->PollMotionThink();
	EXPECT_EQ(link->m_LinkInfo, 0);
	// The crate outlives this function but the physics object is a local, so the crate must let go
	// of it before returning.
	controller->StoreMoveParent(nullptr);
	crate->AssignPhysicsObject(nullptr);
}
} // namespace
