// The rope manager: groups by material pair and their limit, the strips a
// rope builds (subdivision, colours, texture steps, the back pass's widths),
// what one pass draws, and the "ShakeRopes" effect.
#include "client/world/ropemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/view/viewrender.h"
#include "client/world/ropekeyframe.h"
#include "convarscope.h"
#include "fakeengineclient.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/appsystems.h"

// Follows ropes from their nodes to what reaches the mesh. Lay places the nodes by hand,
// BuildRenderSegments turns them into a list of points with width, colour and texture position,
// AddToRenderCache files the rope under its materials, and DrawRenderCache draws group by group
// into a fake mesh that counts draws and vertices. The manager is a single shared object holding
// plain rope pointers, so it is cleared around each test and a rope has to live until its group is
// drawn or cleared.
extern ConVar rope_subdiv;
extern ConVar rope_smooth;
extern ConVar rope_solid_minalpha;
extern ConVar r_drawropes;

namespace
{
class RopeManagerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
		m_pSavedEngine = engine;
		engine = &m_Engine;
		// The cable has a back material and the rope material has none, so the tests can choose
		// between the two-pass and the one-pass path by name.
		m_pCable = m_Materials.Add("cable/cable", 16, 8);
		m_pCableBack = m_Materials.Add("cable/cable_back", 16, 8);
		m_pRope = m_Materials.Add("cable/rope", 16, 8);
		GetRopeManager()->ClearRenderCache();
		// Looks along +x from 100 units away; ropes laid in the plane x = 0 are thus 100 deep, the
		// figure the pixel widths rest on.
		SetActiveView(Vector(-100, 0, 0), QAngle(0, 0, 0), 0);
	}
	void TearDown() override
	{
		// Done first, while the fixture's materials and engine are still in place and the test's
		// ropes are out of use.
		GetRopeManager()->ClearRenderCache();
		engine = m_pSavedEngine;
		g_pActiveMaterialSystem = m_pSavedMaterials;
	}
	// A laid-out rope of the nodes along +y from the origin, 10 units apart.
	void Lay(C_RopeKeyframe &rope, const char *material, int nodes, int subdiv)
	{
		rope.m_nSegments = nodes;
		rope.m_Subdiv = static_cast<unsigned char>(subdiv);
		rope.m_RopeFlags = ROPE_SIMULATE;
		rope.m_Width = 2.0f;
		// Comes after the node count is set, because it prepares the nodes that are written below.
		rope.SetupMaterialsAndNodes(material);
		SimplePhysicsNode *n = rope.Nodes();
		for (int k = 0; k < nodes; ++k)
			n[k].m_vecPos = n[k].m_vecPrevPos = n[k].m_vecSmoothPos = Vector(0, 10.0f * k, 0);
	}

	CScopedTestGlobals m_Globals{gpGlobals, 1.0f};
	CParticleTestMaterials m_Materials;
	CFakeEngineClient m_Engine;
	CParticleTestMaterial *m_pCable = nullptr;
	CParticleTestMaterial *m_pCableBack = nullptr;
	CParticleTestMaterial *m_pRope = nullptr;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
};
} // namespace

TEST_F(RopeManagerTest, RopesGroupByTheirMaterialPairAndTheHundredTwentyNinthIsDropped)
{
	CRopeManager *manager = GetRopeManager();
	// Held by pointer, so each rope keeps its address while the vector grows and the cache refers
	// to it.
	std::vector<std::unique_ptr<C_RopeKeyframe>> ropes;
	for (int i = 0; i < 129; ++i)
	{
		ropes.push_back(std::make_unique<C_RopeKeyframe>());
		Lay(*ropes.back(), "cable/cable", 2, 0);
	}
	C_RopeKeyframe unpaired;
	Lay(unpaired, "cable/cable", 2, 0);
	// Cleared after the setup, which would have found the pair: the rope keeps the same main
	// material but lacks a back.
	unpaired.m_pBackMaterial = nullptr;
	C_RopeKeyframe unknown;
	Lay(unknown, "cable/none", 2, 0);

	CSpewCapture spew;
	for (int i = 0; i < 128; ++i)
		manager->AddToRenderCache(ropes[static_cast<size_t>(i)].get());
	EXPECT_EQ(spew.Text(), "");
	manager->AddToRenderCache(ropes[128].get());
	EXPECT_EQ(spew.Text(), "CRopeManager::AddToRenderCache count to large for cache!\n");
	manager->AddToRenderCache(&unpaired);
	manager->AddToRenderCache(&unknown);

	auto countOf = [manager](IMaterial *main, IMaterial *back) {
		for (const RopeRenderGroup &group : manager->Groups())
			if (group.m_pMaterial == main && group.m_pBackMaterial == back)
				return group.m_nCount;
		// Here -1 means no such group, as distinct from 0, a group that exists but is empty.
		return -1;
	};
	EXPECT_EQ(countOf(m_pCable, m_pCableBack), 128);
	EXPECT_EQ(countOf(m_pCable, nullptr), 1) << "same main, another back: its own group";
	for (const RopeRenderGroup &group : manager->Groups())
		EXPECT_NE(group.m_pMaterial, nullptr) << "a rope without a material is never registered";

	// One draw per group: no back pass at DirectX level 0.
	m_Materials.m_Mesh.m_nDraws = 0;
	manager->DrawRenderCache();
	EXPECT_EQ(m_Materials.m_Mesh.m_nDraws, 2);
	// A two-node rope makes four vertices, two for each point. The 129 ropes are the 128 that
	// fitted and the unpaired one; the dropped rope and the one without a material add nothing.
	EXPECT_EQ(m_Materials.m_Mesh.m_nDrawnVertices, 129 * 4);
	manager->ClearRenderCache();
	// Clearing empties the group but keeps it, hence 0 and not -1.
	EXPECT_EQ(countOf(m_pCable, m_pCableBack), 0);
}

TEST_F(RopeManagerTest, WithDrawingOffNothingIsDrawnAndTheRopesStayRegistered)
{
	CRopeManager *manager = GetRopeManager();
	C_RopeKeyframe rope;
	Lay(rope, "cable/rope", 2, 0);
	manager->AddToRenderCache(&rope);
	m_Materials.m_Mesh.m_nDraws = 0;
	{
		CVarScope off(r_drawropes, "0");
		manager->DrawRenderCache();
	}
	EXPECT_EQ(m_Materials.m_Mesh.m_nDraws, 0);
	manager->DrawRenderCache();
	EXPECT_EQ(m_Materials.m_Mesh.m_nDraws, 1);
}

TEST_F(RopeManagerTest, TheStripHasTheNodesAndTheirSplinePointsWithBlendedColours)
{
	// The count is nodes + (nodes - 1) x inserted points: 10 + 9 x 8 = 82. A subdivision of 255
	// takes "rope_subdiv" instead, so 3 + 2 x 2 = 7; its 20 is cut to 8, giving 3 + 2 x 8 = 19. A
	// barbed rope gets 3 per span whatever its own value, so 4 + 3 x 3 = 13.
	struct Case
	{
		int nodes, subdiv;
		const char *rope_subdiv;
		int flags;
		int segments;
	} const cases[] = {{2, 0, "2", 0, 2}, {10, 8, "2", 0, 82}, {3, 255, "2", 0, 7}, {3, 255, "20", 0, 19},
		{4, 0, "2", ROPE_BARBED, 13}};
	for (const Case &c : cases)
	{
		CVarScope subdiv(rope_subdiv, c.rope_subdiv);
		C_RopeKeyframe rope;
		Lay(rope, "cable/rope", c.nodes, c.subdiv);
		rope.m_RopeFlags |= c.flags;
		RopeSegmentList list;
		rope.BuildRenderSegments(&list);
		EXPECT_EQ(list.m_nSegments, c.segments) << c.nodes << " " << c.subdiv << " " << c.rope_subdiv;
	}

	// Two inserted points on the spline at 1/3 and 2/3 of a straight span
	// (bunched toward its middle: the ends' tangents come from the ends
	// themselves), colours a third of the way each.
	C_RopeKeyframe rope;
	Lay(rope, "cable/rope", 2, 2);
	rope.m_NodeLight[0].Init(0.0f, 0.0f, 0.0f);
	rope.m_NodeLight[1].Init(0.9f, 0.3f, 0.6f);
	rope.m_vColourTint.Init(1.0f, 1.0f, 0.5f);
	rope.m_RopeLength = 130;
	rope.m_TextureScale = 2.0f;
	RopeSegmentList list;
	rope.BuildRenderSegments(&list);
	ASSERT_EQ(list.m_nSegments, 4);
	// With each end node repeated as its own neighbour, the spline over this span is 5t + 15t² -
	// 10t³. At t = 1/3 that is 80/27, about 2.96, and at 2/3 it is 190/27, about 7.04.
	EXPECT_NEAR(list.m_Segments[1].m_vPos.y, 80.0f / 27.0f, 1e-4f);
	EXPECT_NEAR(list.m_Segments[2].m_vPos.y, 190.0f / 27.0f, 1e-4f);
	EXPECT_EQ(list.m_Segments[1].m_vPos.x, 0.0f);
	EXPECT_NEAR(list.m_Segments[1].m_vColor.x, 0.3f, 1e-6f);
	// The last point is node 1 itself: blue 0.6 times the tint's 0.5.
	EXPECT_NEAR(list.m_Segments[3].m_vColor.z, 0.3f, 1e-6f) << "tinted";
	// (130 - 100) x (4 / 2) / (1 x 2 + 1) / height 8 = 2.5 per segment.
	EXPECT_FLOAT_EQ(list.m_Segments[3].m_flTexCoord, 7.5f);
	// No back pass: full width, alpha 0.3, no back width.
	EXPECT_FLOAT_EQ(list.m_Segments[0].m_flWidth, 2.0f);
	EXPECT_FLOAT_EQ(list.m_Segments[0].m_flAlpha, 0.3f);
	EXPECT_FLOAT_EQ(list.m_BackWidths[0], -1.0f);
	{
		CVarScope bright(mat_fullbright, "1");
		rope.BuildRenderSegments(&list);
		// Node 0 has black light, so a red of 1 shows that full brightness replaces the node's
		// light.
		EXPECT_FLOAT_EQ(list.m_Segments[0].m_vColor.x, 1.0f);
	}
}

TEST_F(RopeManagerTest, AThinRopeIsDrawnAtTheMinimumWidthByTheBackPassAlone)
{
	// The back pass needs all of a high enough support level, a back material and "rope_smooth";
	// the checks below take away the last two in turn.
	m_Engine.m_nDXSupportLevel = 90;
	ASSERT_TRUE(UsesRopeFakeAntialiasing(m_pCableBack));
	EXPECT_FALSE(UsesRopeFakeAntialiasing(nullptr));
	{
		CVarScope smooth(rope_smooth, "0");
		EXPECT_FALSE(UsesRopeFakeAntialiasing(m_pCableBack));
	}
	// Without a screen the width counts as one pixel.
	const int screenWidth = std::max(QueryScreenWidth(), 1);
	// 0.2 pixels wide at the depth of the rope (100 units ahead).
	C_RopeKeyframe rope;
	Lay(rope, "cable/cable", 2, 0);
	// The pixel formula turned round: pixels = width x (half the screen width) / depth, with depth
	// 100, solved for 0.2 pixels.
	rope.m_Width = 0.2f * 100.0f / (static_cast<float>(screenWidth) / 2.0f);
	RopeSegmentList list;
	rope.BuildRenderSegments(&list);
	// The strip is widened to 0.3 pixels and its alpha carries the true 0.2, so a thin rope fades
	// instead of flickering out. A back width of 0 leaves the solid pass nothing, where -1 meant
	// no back pass at all.
	EXPECT_FLOAT_EQ(list.m_Segments[0].m_flAlpha, 0.2f);
	EXPECT_FLOAT_EQ(list.m_BackWidths[0], 0.0f);
	EXPECT_FLOAT_EQ(list.m_Segments[0].m_flWidth, 0.3f * 100.0f / (static_cast<float>(screenWidth) / 2.0f));

	CRopeManager *manager = GetRopeManager();
	manager->AddToRenderCache(&rope);
	m_Materials.m_Mesh.m_nDraws = 0;
	manager->DrawRenderCache();
	EXPECT_EQ(m_Materials.m_Mesh.m_nDraws, 2) << "back pass, then a solid pass with nothing in it";
	EXPECT_EQ(m_Materials.m_Mesh.m_nDrawnVertices, 4);
}

TEST_F(RopeManagerTest, ShakeRopesPushesEachNodeInRangeUpByItsShareOfTheMagnitude)
{
	C_RopeKeyframe rope;
	Lay(rope, "cable/rope", 3, 0);
	CEffectParams params;
	params.m_vOrigin.Init(0, -40, 30);  // nodes 50, ~58 and ~64 units away
	params.m_flRadius = 100.0f;
	params.m_flMagnitude = 50.0f;
	// The rope was not added to the render cache; the effect finds it as a living rope.
	DispatchEffect("ShakeRopes", params);
	// The shares are summed, not averaged. The distances 50, 58.3 and 67.1 give 25 + 20.8 + 16.5,
	// about 62.3.
	const float expected = 25.0f + (1.0f - Vector(0, 50, 30).Length() / 100.0f) * 50.0f +
		(1.0f - Vector(0, 60, 30).Length() / 100.0f) * 50.0f;
	EXPECT_NEAR(rope.m_vImpulse.z, expected, 1e-4f);
	EXPECT_EQ(rope.m_vImpulse.x, 0.0f);

	C_RopeKeyframe far;
	Lay(far, "cable/rope", 2, 0);
	far.ApplyShake(Vector(0, 1000, 0), 100.0f, 50.0f);
	EXPECT_EQ(far.m_vImpulse.z, 0.0f);
	// The centre lies right on node 0, so a usable radius would have pushed it; a radius that is
	// not a number must not reach the impulse.
	far.ApplyShake(Vector(0, 0, 0), NAN, 50.0f);
	EXPECT_EQ(far.m_vImpulse.z, 0.0f);
}
