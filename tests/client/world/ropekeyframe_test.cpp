// The client rope: its link length and node count from the received values,
// the material pair, layout, the node forces and world collision, the
// resting test, the impulse message and its attachments.
#include "client/world/ropekeyframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "client/world/ropemanager.h"
#include "convarscope.h"
#include "fakemodelinfoclient.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "particletest.h"
#include "scriptedtrace.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"

// Covers a rope from received fields to moving nodes. Hang ties a rope to two entities,
// SetupMaterialsAndNodes fixes its node count, EnsureRopeReady lays the nodes out, and after that
// IsRopeResting and StepRopeSimulation take turns each frame. The physics delegate is also called
// by hand, to look at collision and acceleration apart from the rest. Entity list, materials,
// frame time and view are globals that the fixture replaces, so a rope finds its ends and its wind
// through them.
extern ConVar rope_collide;
extern ConVar rope_wind_dist;
extern ConVar r_ropetranslucent;

namespace
{
// A wall whose face is the plane x = 100, facing -x: a swept 4-unit box
// reaching past it stops there; one starting inside it is all solid.
class CWallTrace final : public CScriptedTraceBase
{
public:
	// Declaring a wall is all a test does to put it in place: the rope's traces then reach this
	// object.
	CWallTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, unsigned int mask, ITraceFilter *, CTraceResult *trace) override
	{
		m_nMask = mask;
		++m_nTraces;
		const Vector start = ray.m_Start + ray.m_StartOffset;
		// The leading face of the box, not its centre, meets the wall. A box with half-size 2
		// swept from 90 to 104 reaches 106, past 100.
		const float reach = start.x + ray.m_Delta.x + ray.m_Extents.x;
		float fraction = 1.0f;
		// The travel left before contact over the whole travel: (100 - 2 - 90) / 14 = 0.571 for a
		// sweep from 90 to 104. The test for positive movement also keeps the divisor from being
		// zero, and the floor of 0 covers a box that begins past the face.
		if (reach > 100.0f && ray.m_Delta.x > 0.0f)
			fraction = std::max(0.0f, (100.0f - ray.m_Extents.x - start.x) / ray.m_Delta.x);
		FillScriptedTrace(ray, fraction, nullptr, trace);
		// For a normal of -x, each point of the plane x = 100 has the dot product -100, hence the
		// negative distance.
		trace->m_Plane.dist = -100.0f;
		// Judged at the start alone, whatever the movement: a box centred at 101 is in the wall,
		// one at 90 ends at 92 and is clear.
		trace->m_bStartSolid = start.x + ray.m_Extents.x > 100.0f;
		trace->m_bAllSolid = trace->m_bStartSolid;
	}
	unsigned int m_nMask = 0;
	int m_nTraces = 0;
};

class RopeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
		// Fifty frames make a simulated second.
		m_Globals->m_flFrameTime = 0.02f;
		// Far from every rope: no wind.
		SetPrimaryView(Vector(0, 0, 100000), QAngle(0, 0, 0));
	}
	void TearDown() override
	{
		// The entities are released while the global still points at the list they were set up
		// under; the list is put back last.
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
		g_pActiveMaterialSystem = m_pSavedMaterials;
		cl_entitylist = m_pSavedList;
	}
	C_BaseEntity *Networked(int index, const Vector &origin)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->SetAbsoluteOrigin(origin);
		// The fixture owns each entity from here until TearDown, so tests must not release one
		// themselves.
		m_Entities.push_back(entity);
		return entity;
	}
	// An active rope of the nodes hung between two entities at a and b.
	void Hang(C_RopeKeyframe &rope, const Vector &a, const Vector &b, int nodes, int flags = ROPE_SIMULATE)
	{
		// The index comes from the number of entities made so far, so the first rope gets 5 and 6
		// and a second rope 7 and 8. The start entity is made first, which lets tests take it as
		// m_Entities[0].
		rope.m_hStartPoint = Networked(static_cast<int>(m_Entities.size()) + 5, a)->GetRefEHandle();
		rope.m_hEndPoint = Networked(static_cast<int>(m_Entities.size()) + 5, b)->GetRefEHandle();
		rope.m_fLockedPoints = ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT;
		rope.m_RopeFlags = flags;
		rope.m_nSegments = nodes;
		// With a slack of 100 the link formula gives back the plain distance: 90 + 100 - 100 over
		// three links is 30, the spacing of the nodes. The rope is therefore neither stretched nor
		// loose when laid out.
		rope.m_RopeLength = static_cast<int>((b - a).Length());
		rope.m_Slack = 100;
		rope.SetupMaterialsAndNodes("cable/cable");
	}
	// Lays the rope out and steps it a frame at a time until it rests (at
	// most the frames given); answers the frames stepped.
	int ThinkUntilResting(C_RopeKeyframe &rope, int frames)
	{
		// Answering the full count makes a rope that cannot be laid out fail the callers' "fewer
		// than frames" check.
		if (!rope.EnsureRopeReady())
			return frames;
		for (int i = 0; i < frames; ++i)
		{
			bool windy = false;
			// Asked before the step, so the number answered is the number of steps really made, 0
			// for a rope already at rest.
			if (rope.IsRopeResting(windy))
				return i;
			rope.StepRopeSimulation(0.02f);
			// New data belongs to a single frame; the flag is cleared so that it does not count
			// against the next one.
			rope.m_bNewDataThisFrame = false;
		}
		return frames;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	CClientEntityList m_List;
	CParticleTestMaterials m_Materials;
	std::vector<C_BaseEntity *> m_Entities;
	CClientEntityList *m_pSavedList = nullptr;
	IMaterialSystem *m_pSavedMaterials = nullptr;
};
} // namespace

TEST_F(RopeTest, TheLinkLengthIsTheWholeLengthLessOneHundredOverTheLinks)
{
	// The first case is (250 + 50 - 100) / 4 = 50, since five nodes have four links. The last
	// needs a sum wider than 32 bits; as a float it rounds to 4294967296, so it is checked to
	// float precision.
	struct Case
	{
		int length, slack, nodes;
		float link;
	} const cases[] = {{250, 50, 5, 50.0f}, {100, 0, 5, 0.0f}, {50, 0, 3, 0.0f} /* negative: 0 */,
		{107, 0, 3, 3.0f} /* 7 / 2 truncated */, {2147483647, 2147483647, 2, 4294967196.0f} /* no overflow */};
	for (const Case &c : cases)
	{
		C_RopeKeyframe rope;
		rope.m_nSegments = c.nodes;
		rope.SetupMaterialsAndNodes("cable/cable");
		rope.m_RopeLength = c.length;
		rope.m_Slack = c.slack;
		// Writing the fields directly bypasses the receive proxies, so the link length has to be
		// asked for here.
		rope.ComputeSpringLength();
		EXPECT_FLOAT_EQ(rope.LinkLength(), c.link) << c.length << " " << c.slack << " " << c.nodes;
	}
}

TEST_F(RopeTest, TheReceivedLengthsRecomputeTheLinkAndTheNodeCountIsHeldToTwoToTen)
{
	const ReceivePropTable *table = C_RopeKeyframe::GetReceiveTable();
	ASSERT_STREQ(table->GetName(), "DT_RopeKeyframe");
	EXPECT_EQ(table->GetNumProps(), 17);
	C_RopeKeyframe rope;
	rope.m_nSegments = 5;
	rope.SetupMaterialsAndNodes("cable/cable");
	// Finds the two fields by name and calls their proxies as the network code would, with the
	// rope as the object and the field's address from its offset. The explicit ComputeSpringLength
	// call is absent on purpose: the link of 50 must come from the proxies, whichever field
	// arrives last.
	for (int i = 0; i < table->GetNumProps(); ++i)
	{
		const ReceiveProp *prop = table->GetProp(i);
		const char *name = prop->GetName();
		if (strcmp(name, "m_RopeLength") != 0 && strcmp(name, "m_Slack") != 0)
			continue;
		ReceiveProxyData data{};
		data.m_Value.m_Int = strcmp(name, "m_RopeLength") == 0 ? 250 : 50;
		prop->GetProxyFn()(&data, &rope, reinterpret_cast<char *>(&rope) + prop->GetOffset());
	}
	EXPECT_EQ(rope.m_RopeLength, 250);
	EXPECT_EQ(rope.m_Slack, 50);
	EXPECT_FLOAT_EQ(rope.LinkLength(), 50.0f);

	// The limit is written back to the field, so m_nSegments and NodeCount agree afterwards. One
	// node would leave no link to divide the length by.
	for (auto [received, nodes] : {std::pair{1, 2}, {25, 10}, {-4, 2}, {7, 7}})
	{
		C_RopeKeyframe other;
		other.m_nSegments = received;
		other.SetupMaterialsAndNodes("cable/cable");
		EXPECT_EQ(other.m_nSegments, nodes);
		EXPECT_EQ(other.NodeCount(), nodes);
	}
}

TEST_F(RopeTest, TheMaterialNameComesFromTheModelCutAtItsEndingAndFindsItsBackPair)
{
	CFakeModelInfoClient models;
	IModelInfoClient *saved = modelinfoclient;
	modelinfoclient = &models;
	IMaterial *main = m_Materials.Add("cable/rope", 32, 64);
	IMaterial *back = m_Materials.Add("cable/rope_back", 32, 64);
	// The upper-case ending must be recognised too; what is left is "cable/rope", and adding
	// "_back" to that finds the pair.
	models.m_pModelName = "cable/rope.VMT";
	C_RopeKeyframe rope;
	rope.m_iRopeMaterialModel = 2;
	rope.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(rope.GetRopeMaterial(), main);
	EXPECT_EQ(rope.GetBackMaterial(), back);
	EXPECT_EQ(rope.m_iTextureHeight, 64);
	EXPECT_TRUE(rope.m_bNewDataThisFrame);

	// No such model: "asdf", which has no material here (height 1).
	C_RopeKeyframe unnamed;
	unnamed.m_iRopeMaterialModel = 4000;
	unnamed.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(unnamed.GetRopeMaterial(), nullptr);
	// The height divides the texture step when strips are built, so a rope without a material
	// still needs a value other than 0.
	EXPECT_EQ(unnamed.m_iTextureHeight, 1);
	// The checks above are all EXPECT, which carry on after a failure, so the global is put back
	// either way.
	modelinfoclient = saved;
}

TEST_F(RopeTest, LayoutPutsTheNodesOnTheLineAndOnlyAnActiveRopeIsLaidOut)
{
	C_RopeKeyframe rope;
	Hang(rope, Vector(0, 0, 0), Vector(90, 0, 0), 4, 0);
	EXPECT_FALSE(rope.EnsureRopeReady());
	EXPECT_FALSE(rope.WantsToBeDrawn()) << "an inactive rope is never drawn";
	// Forced on so that the refusal to draw comes from the rope being inactive and not from its
	// readiness.
	rope.m_bReadyToDraw = true;
	EXPECT_EQ(rope.DrawModelNow(0), 0);

	rope.m_RopeFlags = ROPE_SIMULATE;
	ASSERT_TRUE(rope.EnsureRopeReady());
	for (int k = 0; k < 4; ++k)
	{
		EXPECT_EQ(rope.Nodes()[k].m_vecPos, Vector(30.0f * k, 0, 0));
		// Equal previous and current positions mean no starting speed, as the step takes a node's
		// motion from the difference of the two.
		EXPECT_EQ(rope.Nodes()[k].m_vecPrevPos, rope.Nodes()[k].m_vecPos);
	}
	EXPECT_GE(rope.m_flTimeToNextGust, 1.0f);
	EXPECT_LE(rope.m_flTimeToNextGust, 3.0f);
	EXPECT_TRUE(rope.WantsToBeDrawn());
	{
		CVarScope hidden(r_ropetranslucent, "0");
		EXPECT_FALSE(rope.WantsToBeDrawn());
	}
}

TEST_F(RopeTest, GravityHangsTheRopeAndWithoutItTheNodesStayPut)
{
	C_RopeKeyframe hanging;
	Hang(hanging, Vector(0, 0, 0), Vector(200, 0, 0), 5, ROPE_SIMULATE | ROPE_INITIAL_HANG);
	// By the link formula a slack of 200 asks for 200 + 200 - 100 = 300 units of rope across a
	// span of 200, leaving plenty to sag.
	hanging.m_Slack = 200;
	ASSERT_TRUE(hanging.EnsureRopeReady());
	EXPECT_LT(hanging.Nodes()[2].m_vecPos.z, -20.0f) << "five simulated seconds of sag";
	// Locked ends stay exactly on their entities however long the hang runs.
	EXPECT_EQ(hanging.Nodes()[0].m_vecPos, Vector(0, 0, 0));
	EXPECT_EQ(hanging.Nodes()[4].m_vecPos, Vector(200, 0, 0));

	C_RopeKeyframe weightless;
	// Nodes 50 apart with links of 50 and no gravity or wind: nothing pulls on them, so even the
	// initial hang must leave them exactly in place.
	Hang(weightless, Vector(0, 0, 0), Vector(200, 0, 0), 5, ROPE_SIMULATE | ROPE_INITIAL_HANG | ROPE_NO_GRAVITY);
	ASSERT_TRUE(weightless.EnsureRopeReady());
	for (int k = 0; k < 5; ++k)
		EXPECT_EQ(weightless.Nodes()[k].m_vecPos, Vector(50.0f * k, 0, 0));
}

TEST_F(RopeTest, ANodeSweptIntoAWallStopsInFrontOfItAndOneInsideGoesBack)
{
	CWallTrace wall;
	CVarScope collide(rope_collide, "1");
	C_RopeKeyframe rope;
	Hang(rope, Vector(0, 0, 0), Vector(90, 0, 0), 4, ROPE_SIMULATE | ROPE_COLLIDE | ROPE_NO_GRAVITY);
	// With the ends free, node 0 is not put back on its entity, and the result shows the collision
	// alone.
	rope.m_fLockedPoints = 0;
	ASSERT_TRUE(rope.EnsureRopeReady());

	// Node 0 crosses the face from outside, 90 to 110; node 1 both starts and ends inside, which
	// tests the other branch.
	SimplePhysicsNode nodes[2] = {};
	nodes[0].m_vecPrevPos.Init(90, 0, 0);
	nodes[0].m_vecPos.Init(110, 0, 0);
	nodes[1].m_vecPrevPos.Init(101, 5, 0);
	nodes[1].m_vecPos.Init(103, 5, 0);
	rope.m_PhysicsDelegate.SatisfyConstraints(nodes, 2);
	EXPECT_EQ(wall.m_nMask, 0x400Bu);
	// Pulled 30 % back (to 104), then 2.2 in front of the plane.
	EXPECT_FLOAT_EQ(nodes[0].m_vecPos.x, 97.8f);
	EXPECT_EQ(nodes[1].m_vecPos, Vector(101, 5, 0)) << "started in solid: back to where it was";
	// One bit per node: bit 0 for the node stopped at the face, bit 1 for the one that began
	// inside.
	EXPECT_EQ(rope.m_TouchingNodeBits, 0x3u);

	// Without the flag only "rope_collide" 2 collides.
	rope.m_RopeFlags &= ~ROPE_COLLIDE;
	// The count of traces shows whether collision ran at all, even where the positions would not
	// change.
	const int before = wall.m_nTraces;
	rope.m_PhysicsDelegate.SatisfyConstraints(nodes, 2);
	EXPECT_EQ(wall.m_nTraces, before);
	// Declared after the first scope and so undone before it; the value 1 returns first, then the
	// original.
	CVarScope always(rope_collide, "2");
	rope.m_PhysicsDelegate.SatisfyConstraints(nodes, 2);
	EXPECT_GT(wall.m_nTraces, before);
}

TEST_F(RopeTest, ARestingRopeIgnoresTinyEndpointMovesButNotLargerOnes)
{
	C_RopeKeyframe rope;
	C_BaseEntity *start = nullptr;
	Hang(rope, Vector(0, 0, 0), Vector(100, 0, 0), 4, ROPE_SIMULATE | ROPE_NO_WIND);
	start = m_Entities[0];
	rope.m_bNewDataThisFrame = false;
	ASSERT_LT(ThinkUntilResting(rope, 2000), 2000) << "the rope comes to rest";
	const Vector node0 = rope.Nodes()[0].m_vecPos;

	start->SetAbsoluteOrigin(Vector(0.05f, 0.05f, 0.05f));
	// End positions are cached, so a move of the entity goes unseen until the cache is marked
	// stale.
	rope.m_bEndpointCacheDirty = true;
	// Starts true to prove that the call writes the answer and does not merely leave it alone.
	bool windy = true;
	EXPECT_TRUE(rope.IsRopeResting(windy));
	EXPECT_FALSE(windy);
	EXPECT_EQ(rope.Nodes()[0].m_vecPos, node0) << "node 0 does not follow a resting rope";

	// Node 0 is still at the origin, having ignored the first move, so this offset of 0.2 on x is
	// how far the entity is from the node.
	start->SetAbsoluteOrigin(Vector(0.2f, 0.05f, 0.05f));
	rope.m_bEndpointCacheDirty = true;
	EXPECT_FALSE(rope.IsRopeResting(windy));
}

TEST_F(RopeTest, AChangeOfLockedPointsKeepsAStillRopeMovingTenFrames)
{
	C_RopeKeyframe rope;
	Hang(rope, Vector(0, 0, 0), Vector(100, 0, 0), 4, ROPE_SIMULATE | ROPE_NO_WIND);
	rope.m_bNewDataThisFrame = false;
	ASSERT_LT(ThinkUntilResting(rope, 2000), 2000);
	bool windy = false;
	rope.m_fLockedPoints = ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT | ROPE_LOCK_START_DIRECTION;
	EXPECT_FALSE(rope.IsRopeResting(windy));
	int moving = 0;
	// No step is made between the calls, so the nodes are still and only the countdown keeps the
	// rope moving. The call itself counts down, which means asking twice in a frame would shorten
	// the wait. The bound of 20 ends the loop if the rope stays awake.
	while (moving < 20 && !rope.IsRopeResting(windy))
		++moving;
	EXPECT_EQ(moving, 9) << "ten frames in all, the change's frame counted";
}

TEST_F(RopeTest, WindActsOnlyNearTheViewWithoutTheNoWindFlag)
{
	C_RopeKeyframe rope;
	Hang(rope, Vector(0, 0, 0), Vector(100, 0, 0), 4, ROPE_SIMULATE);
	ASSERT_TRUE(rope.EnsureRopeReady());
	rope.m_bNewDataThisFrame = false;
	bool windy = false;
	rope.IsRopeResting(windy);  // takes in the locked points
	// Beside the rope's middle: 900 units is near enough for wind, while 1100 below is too far.
	SetPrimaryView(Vector(50, 900, 0), QAngle(0, 0, 0));
	rope.IsRopeResting(windy);
	EXPECT_TRUE(windy);
	SetPrimaryView(Vector(50, 1100, 0), QAngle(0, 0, 0));
	rope.IsRopeResting(windy);
	EXPECT_FALSE(windy);
	rope.m_RopeFlags |= ROPE_NO_WIND;
	// The view now sits on the rope, so distance cannot be what stops the wind.
	SetPrimaryView(Vector(50, 0, 0), QAngle(0, 0, 0));
	rope.IsRopeResting(windy);
	EXPECT_FALSE(windy);
}

TEST_F(RopeTest, TheImpulseMessageSetsTheImpulseWhichDecaysPerNodeAndStep)
{
	C_RopeKeyframe rope;
	rope.m_nSegments = 2;
	rope.SetupMaterialsAndNodes("cable/cable");
	auto send = [&rope](float x, float y, float z, int bytes) {
		uint8 buffer[16] = {};
		CBitWriter writer(buffer, sizeof(buffer));
		writer.WriteFloat(x);
		writer.WriteFloat(y);
		writer.WriteFloat(z);
		// The reader is given the byte count, not the buffer's size: 8 bytes hold two floats, and
		// reading the third overruns. A message must be wholly read and finite before it replaces
		// the impulse.
		CBitReader reader(buffer, bytes);
		rope.ReceiveEntityMessage(rope.GetNetworkClass()->m_ClassID, reader);
	};
	send(1, 2, 3, 12);
	EXPECT_EQ(rope.m_vImpulse, Vector(1, 2, 3));
	send(NAN, 0, 0, 12);
	EXPECT_EQ(rope.m_vImpulse, Vector(1, 2, 3)) << "not finite: dropped";
	send(9, 9, 9, 8);
	EXPECT_EQ(rope.m_vImpulse, Vector(1, 2, 3)) << "cut short: dropped";

	rope.m_RopeFlags = ROPE_NO_GRAVITY;
	Vector acceleration;
	// With gravity off the result is the impulse times 20. The call then shrinks the stored
	// impulse to 0.95 of itself, so the order in which nodes are computed matters.
	rope.m_PhysicsDelegate.ComputeNodeAcceleration(rope.Nodes(), 0, acceleration);
	EXPECT_EQ(acceleration, Vector(20, 40, 60));
	EXPECT_FLOAT_EQ(rope.m_vImpulse.z, 3.0f * 0.95f);
	rope.m_RopeFlags = 0;
	rope.m_PhysicsDelegate.ComputeNodeAcceleration(rope.Nodes(), 1, acceleration);
	// Gravity gives -1500 and the impulse, now 2.85, adds 57, which makes -1443.
	EXPECT_FLOAT_EQ(acceleration.z, -1500.0f + 60.0f * 0.95f);
}

TEST_F(RopeTest, TheAttachmentsAreTheEndNodesFacingOutward)
{
	C_RopeKeyframe rope;
	Hang(rope, Vector(0, 0, 0), Vector(0, 90, 0), 4, ROPE_SIMULATE);
	ASSERT_TRUE(rope.EnsureRopeReady());
	Vector origin;
	QAngle angles;
	// Attachments are numbered from 1: 1 is the start and 2 the end, and other numbers are
	// refused.
	EXPECT_FALSE(rope.GetAttachmentPlacement(3, origin, angles));
	EXPECT_FALSE(rope.GetAttachmentPlacement(0, origin, angles));
	ASSERT_TRUE(rope.GetAttachmentPlacement(1, origin, angles));
	EXPECT_EQ(origin, Vector(0, 0, 0));
	EXPECT_FLOAT_EQ(angles.y, 270.0f) << "from node 1 toward node 0: along -y";
	ASSERT_TRUE(rope.GetAttachmentPlacement(2, origin, angles));
	EXPECT_EQ(origin, Vector(0, 90, 0));
	EXPECT_FLOAT_EQ(angles.y, 90.0f);
}

TEST_F(RopeTest, DormantModelledEndpointsHideTheRope)
{
	CRopeManager *manager = GetRopeManager();
	C_RopeKeyframe rope;
	Hang(rope, Vector(0, 0, 0), Vector(100, 0, 0), 2, ROPE_SIMULATE);
	m_Materials.Add("cable/cable", 16, 16);
	// Hang ran the setup before the material existed, so it is run again to pick the material up.
	rope.SetupMaterialsAndNodes("cable/cable");
	rope.m_bReadyToDraw = true;
	for (C_BaseEntity *end : m_Entities)
	{
		end->SetDormantState(true);
		end->m_nModelIndex = 1;
	}
	manager->ClearRenderCache();
	EXPECT_EQ(rope.DrawModelNow(0), 0);
	// One end awake is enough to draw the rope, even with the start still dormant.
	m_Entities[1]->SetDormantState(false);
	EXPECT_EQ(rope.DrawModelNow(0), 1);
	// The manager outlives the test, so it must not keep a pointer to a rope on this stack.
	manager->ClearRenderCache();
}
