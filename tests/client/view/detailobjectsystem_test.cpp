// The detail object system: reading the lumps (and refusing what does not
// fit them), fading by distance, lighting, and drawing sprites in batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/view/clientleafsystem.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/iviewrender.h"
#include "client/view/viewconvars.h"
#include "convarscope.h"
#include "detailtest.h"
#include "spewcapture.h"
#include "tier1/halffloat.h"

namespace
{

CDetailLump::Object SpriteAt(float x, int leaf, uint8 type = 1)
{
	CDetailLump::Object object;
	object.m_Origin.Init(x, 0.0f, 0.0f);
	object.m_nLeaf = static_cast<uint16>(leaf);
	object.m_nType = type;
	return object;
}

CDetailLump OneSpriteLump()
{
	CDetailLump lump;
	lump.m_Sprites.push_back(DetailTestSprite());
	return lump;
}

std::pair<int, int> Range(int leaf)
{
	int first = -1, count = -1;
	ClientLeafSystem()->GetLeafDetailRange(leaf, first, count);
	return {first, count};
}

} // namespace

TEST(DetailObjectSystem, RecordsBecomeObjectsWithTheirLeafRanges)
{
	CDetailLump lump = OneSpriteLump();
	lump.m_Models.push_back("models/box.mdl");
	CDetailLump::Object model = SpriteAt(750.0f, 7, 0);
	model.m_flScale = 0.0f;
	lump.m_Objects = {model, SpriteAt(760.0f, 7), SpriteAt(950.0f, 9)};
	CDetailLump::Object flipped = SpriteAt(960.0f, 9);
	flipped.m_flScale = 2.5f;
	flipped.m_nOrientation = 2;
	lump.m_Objects.push_back(flipped);
	lump.m_Objects.push_back(SpriteAt(970.0f, 9, 6)); // type 6 keeps its low bits: 2
	CDetailTestScope scope(16, lump.Bytes());
	CDetailObjectSystem &system = scope.System();

	ASSERT_EQ(system.ObjectCount(), 5);
	EXPECT_EQ(scope.m_Engine.m_LoadedModels, std::vector<std::string>{"models/box.mdl"});
	EXPECT_EQ(Range(7), std::make_pair(0, 2));
	EXPECT_EQ(Range(9), std::make_pair(2, 3));
	// Only model objects have a renderable.
	EXPECT_EQ(system.GetDetailRenderable(0), &system.Object(0));
	EXPECT_EQ(system.GetDetailRenderable(1), nullptr);
	EXPECT_EQ(system.GetDetailRenderable(5), nullptr);
	// A sprite record's flip follows its object index: odd ones are flipped.
	EXPECT_TRUE(system.Object(1).IsFlipped());
	EXPECT_FALSE(system.Object(2).IsFlipped());
	EXPECT_TRUE(system.Object(3).IsFlipped());
	EXPECT_FALSE(system.Object(4).IsFlipped());
	EXPECT_EQ(system.Object(3).GetSpriteScale(), 2.5f);
	EXPECT_EQ(system.Object(3).GetOrientation(), 2);
	EXPECT_EQ(system.Object(4).GetType(), 2);
	EXPECT_EQ(system.Object(0).GetType(), 0);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(system.Object(i).GetAlpha(), 255);
}

TEST(DetailObjectSystem, OldVersionsAndEmptyLumpsGiveNoObjects)
{
	{
		CSpewCapture spew;
		CDetailLump lump = OneSpriteLump();
		lump.m_Objects = {SpriteAt(50.0f, 0)};
		CDetailTestScope scope(4, lump.Bytes(), CDetailLump::Lighting({{1, 2, 3, 0, 0}}), 3);
		EXPECT_TRUE(spew.Contains("Map uses old detail prop file format.. ignoring detail props\n"));
		EXPECT_EQ(scope.System().ObjectCount(), 0);
		EXPECT_EQ(scope.System().LightingRecordCount(), 0);
	}
	{
		// A version above 4 reads the models but no objects.
		CDetailLump lump = OneSpriteLump();
		lump.m_Models.push_back("models/a.mdl");
		lump.m_Objects = {SpriteAt(50.0f, 0)};
		CDetailTestScope scope(4, lump.Bytes(), {}, 5);
		EXPECT_EQ(scope.System().ModelCount(), 1);
		EXPECT_EQ(scope.System().ObjectCount(), 0);
	}
	{
		CSpewCapture spew;
		CDetailTestScope scope(4, CDetailLump().Bytes());
		EXPECT_EQ(scope.System().ObjectCount(), 0);
		EXPECT_EQ(Range(0), std::make_pair(0, 0));
		EXPECT_EQ(spew.Text(), "");
	}
}

// Each bad record is skipped (or loses only its light styles) and the good
// ones around it are kept; each kind of problem is reported.
TEST(DetailObjectSystem, BadRecordsAreSkippedAndTheRestKept)
{
	struct Case
	{
		const char *name;
		void (*spoil)(CDetailLump::Object &);
		bool kept;
		const char *warning;
	};
	const Case cases[] = {
		{"leaf beyond the level", [](CDetailLump::Object &o) { o.m_nLeaf = 8; }, false, "leaves the map does not have"},
		{"sprite index", [](CDetailLump::Object &o) { o.m_nIndex = 1; }, false, "naming no detail sprite"},
		{"model index", [](CDetailLump::Object &o) { o.m_nType = 0; o.m_nIndex = 1; }, false, "naming no detail model"},
		{"first style 2^24", [](CDetailLump::Object &o) { o.m_nFirstStyle = 1 << 24; o.m_nStyleCount = 1; }, true,
			"lose their light styles"},
		{"negative first style", [](CDetailLump::Object &o) { o.m_nFirstStyle = -1; o.m_nStyleCount = 1; }, true,
			"lose their light styles"},
		{"100 styles", [](CDetailLump::Object &o) { o.m_nStyleCount = 100; }, true, "lose their light styles"},
		{"styles beyond the records", [](CDetailLump::Object &o) { o.m_nFirstStyle = 1; o.m_nStyleCount = 2; }, true,
			"beyond the 2 lighting records"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		CSpewCapture spew;
		CDetailLump lump = OneSpriteLump();
		lump.m_Models.push_back("models/box.mdl");
		CDetailLump::Object bad = SpriteAt(250.0f, 2);
		c.spoil(bad);
		CDetailLump::Object good = SpriteAt(260.0f, 2);
		good.m_nFirstStyle = 0;
		good.m_nStyleCount = 2;
		lump.m_Objects = {SpriteAt(150.0f, 1), bad, good};
		CDetailTestScope scope(8, lump.Bytes(), CDetailLump::Lighting({{10, 0, 0, 0, 0}, {0, 10, 0, 0, 1}}));
		CDetailObjectSystem &system = scope.System();
		ASSERT_EQ(system.ObjectCount(), c.kept ? 3 : 2);
		EXPECT_EQ(Range(2), std::make_pair(1, c.kept ? 2 : 1));
		EXPECT_TRUE(spew.Contains(c.warning)) << spew.Text();
		uint32 packed = 0;
		if (c.kept)
		{
			EXPECT_FALSE(system.Object(1).HasLightStyles());
			EXPECT_FALSE(system.FindLightStyles(&system.Object(1), packed));
		}
		CDetailModel &last = system.Object(system.ObjectCount() - 1);
		EXPECT_TRUE(last.HasLightStyles());
		ASSERT_TRUE(system.FindLightStyles(&last, packed));
		EXPECT_EQ(packed, 2u << 24);
	}
}

TEST(DetailObjectSystem, CountsBeyondTheBytesReadOnlyTheWholeRecords)
{
	CSpewCapture spew;
	CDetailLump lump = OneSpriteLump();
	lump.m_Objects = {SpriteAt(50.0f, 0), SpriteAt(60.0f, 0), SpriteAt(150.0f, 1)};
	lump.m_nObjectCountOverride = 1000000;
	std::vector<uint8> bytes = lump.Bytes();
	bytes.resize(bytes.size() - 10); // the third record is cut off
	{
		CDetailTestScope scope(4, bytes);
		EXPECT_EQ(scope.System().ObjectCount(), 2);
		EXPECT_EQ(Range(0), std::make_pair(0, 2));
		EXPECT_TRUE(spew.Contains("1000000 detail objects, 2 of them in the lump"));
	}
	// A negative sprite count reads no sprites; the objects naming one go.
	lump.m_nObjectCountOverride = -1;
	lump.m_nSpriteCountOverride = -5;
	lump.m_Sprites.clear();
	CDetailTestScope scope(4, lump.Bytes());
	EXPECT_EQ(scope.System().SpriteCount(), 0);
	EXPECT_EQ(scope.System().ObjectCount(), 0);
}

TEST(DetailObjectSystem, LightStyleCountZeroNeverEntersTheMap)
{
	CDetailLump lump = OneSpriteLump();
	CDetailLump::Object object = SpriteAt(50.0f, 0);
	object.m_nFirstStyle = 7;
	lump.m_Objects = {object};
	CDetailTestScope scope(4, lump.Bytes());
	uint32 packed = 0;
	EXPECT_FALSE(scope.System().Object(0).HasLightStyles());
	EXPECT_FALSE(scope.System().FindLightStyles(&scope.System().Object(0), packed));
}

TEST(DetailObjectSystem, FadeAlphaFollowsDistance)
{
	CVarScope dist(cl_detaildist, "1200");
	CVarScope fade(cl_detailfade, "400");
	CDetailObjectSystem::FadeContext context;
	CDetailObjectSystem::BuildFadeContext(context);
	EXPECT_EQ(CDetailObjectSystem::ComputeAlpha(context, 700.0f * 700.0f), 255);
	EXPECT_EQ(CDetailObjectSystem::ComputeAlpha(context, 1000.0f * 1000.0f), 140);
	EXPECT_EQ(CDetailObjectSystem::ComputeAlpha(context, 800.0f * 800.0f), 255);
	{
		// No fade band when the fade is the whole distance.
		CVarScope wide(cl_detailfade, "1200");
		CDetailObjectSystem::BuildFadeContext(context);
		EXPECT_EQ(CDetailObjectSystem::ComputeAlpha(context, 1199.0f * 1199.0f), 255);
	}

	// A view at x = 0 over objects at 700, 1000 and 1300 units: the visited
	// leaves are marked and the object beyond the distance is transparent.
	CDetailLump lump = OneSpriteLump();
	lump.m_Objects = {SpriteAt(700.0f, 7), SpriteAt(1000.0f, 10), SpriteAt(1199.5f, 11), SpriteAt(1300.0f, 13)};
	CDetailTestScope scope(16, lump.Bytes());
	CDetailObjectSystem &system = scope.System();
	system.Object(3).SetAlpha(77); // not visited: keeps its alpha
	system.BuildDetailObjectRenderLists(Vector(0, 0, 0));
	EXPECT_EQ(system.Object(0).GetAlpha(), 255);
	EXPECT_EQ(system.Object(1).GetAlpha(), 140);
	EXPECT_EQ(system.Object(2).GetAlpha(), 0);
	EXPECT_EQ(system.Object(3).GetAlpha(), 77);
	const int build = TheViewRender ? TheViewRender->GetWorldListBuildCount() : 0;
	EXPECT_TRUE(ClientLeafSystem()->IsLeafDetailMarked(7, build));
	EXPECT_TRUE(ClientLeafSystem()->IsLeafDetailMarked(11, build));
	EXPECT_FALSE(ClientLeafSystem()->IsLeafDetailMarked(13, build));

	// With detail props off nothing is faded or marked.
	CVarScope off(r_DrawDetailProps, "0");
	int first = 0, count = 0;
	ClientLeafSystem()->MarkLeafDetailDrawn(7, -5, first, count);
	system.BuildDetailObjectRenderLists(Vector(0, 0, 0));
	EXPECT_FALSE(ClientLeafSystem()->IsLeafDetailMarked(7, build));
}

TEST(DetailObjectSystem, FacingTurnsTowardsTheViewer)
{
	CDetailLump lump = OneSpriteLump();
	lump.m_Objects = {SpriteAt(100.0f, 1), SpriteAt(110.0f, 1), SpriteAt(120.0f, 1)};
	lump.m_Objects[0].m_nOrientation = 1;
	lump.m_Objects[1].m_nOrientation = 2;
	lump.m_Objects[2].m_Angles.Init(10.0f, 20.0f, 30.0f);
	CDetailTestScope scope(4, lump.Bytes());
	CDetailObjectSystem &system = scope.System();
	const Vector eye(100.0f, 100.0f, 100.0f);
	for (int i = 0; i < 3; ++i)
		system.Object(i).UpdateFacing(eye);
	// Up and over: 45 degrees above the horizon (pitch is down-positive, kept
	// in 0..360).
	EXPECT_NEAR(system.Object(0).GetDrawAngles().x, 315.0f, 1e-3f);
	EXPECT_NEAR(system.Object(0).GetDrawAngles().y, 90.0f, 1e-3f);
	EXPECT_NEAR(system.Object(1).GetDrawAngles().x, 0.0f, 1e-3f);
	EXPECT_EQ(system.Object(2).GetDrawAngles(), QAngle(10.0f, 20.0f, 30.0f));
}

TEST(DetailObjectSystem, LightingAddsStylesAndDynamicLight)
{
	CDetailLump lump = OneSpriteLump();
	CDetailLump::Object object = SpriteAt(50.0f, 0);
	// Base light 102 / 255 x 2^1 = 0.8 red.
	object.m_Lighting[0] = 102;
	object.m_Lighting[1] = 0;
	object.m_Lighting[2] = 0;
	object.m_Lighting[3] = 1;
	object.m_nStyleCount = 2;
	lump.m_Objects = {object};
	// Style 3 adds 51/255 = 0.2 green; style 4 (value 0) is skipped.
	CDetailTestScope scope(4, lump.Bytes(), CDetailLump::Lighting({{0, 51, 0, 0, 3}, {255, 255, 255, 0, 4}}));
	scope.m_Engine.m_StyleValues = {{0, 0.5f}, {3, 2.0f}, {4, 0.0f}};
	scope.m_Engine.m_Dynamic.Init(0.0f, 0.0f, 0.25f);
	float colour[3];
	scope.System().Object(0).GetColourModulation(colour);
	EXPECT_NEAR(colour[0], 0.4f, 1e-6f);
	EXPECT_NEAR(colour[1], 0.4f, 1e-6f);
	EXPECT_NEAR(colour[2], 0.25f, 1e-6f);
	{
		CVarScope full(mat_fullbright, "1");
		scope.System().Object(0).GetColourModulation(colour);
		EXPECT_EQ(colour[0] + colour[1] + colour[2], 3.0f);
	}
	CVarScope two(mat_fullbright, "2");
	scope.System().Object(0).GetColourModulation(colour);
	EXPECT_NEAR(colour[0], 0.4f, 1e-6f);
}

TEST(DetailObjectSystem, ModelObjectsAnswerAsRenderables)
{
	CDetailLump lump;
	lump.m_Models.push_back("models/box.mdl");
	lump.m_Objects = {SpriteAt(50.0f, 0, 0)};
	CDetailTestScope scope(4, lump.Bytes());
	CDetailModel &object = scope.System().Object(0);
	EXPECT_FALSE(object.IsTranslucentModel());
	object.SetAlpha(254);
	EXPECT_TRUE(object.IsTranslucentModel());
	EXPECT_EQ(object.GetBlendAmount(), 254);
	EXPECT_EQ(object.DrawModelNow(1), 0); // no model loaded
	EXPECT_EQ(object.GetShadowKind(), 0);
	EXPECT_EQ(object.GetRenderObject(), &object);
}

// The quad of one sprite: corners from the record and scale, u swapped for a
// flipped object, colour clamped to a byte.
TEST(DetailObjectSystem, SpriteQuadCornersCoordinatesAndColour)
{
	CDetailLump lump;
	lump.m_Sprites.push_back(DetailSpriteRecord{-8.0f, 16.0f, 8.0f, 0.0f, 0.25f, 0.0f, 0.75f, 1.0f});
	CDetailLump::Object a = SpriteAt(50.0f, 0);
	a.m_flScale = 2.0f;
	CDetailLump::Object b = SpriteAt(60.0f, 0);
	for (CDetailLump::Object *o : {&a, &b})
		std::fill(o->m_Lighting, o->m_Lighting + 4, 0);
	lump.m_Objects = {a, b};
	CDetailTestScope scope(4, lump.Bytes());
	scope.m_Engine.m_Dynamic.Init(3.0f, -1.0f, 0.5f); // red far above 1, green below 0
	scope.System().BeginTranslucentDetailPass();
	const int leaf = 0;
	scope.System().RenderTranslucentDetailObjects(Vector(-100, 0, 0), Vector(1, 0, 0), 1, &leaf);
	const auto &drawn = scope.m_Materials.m_Mesh.Drawn();
	ASSERT_EQ(drawn.size(), 8u);
	// Back to front: the object at 60 (flipped, index 1) first.
	const float flippedU[4] = {0.25f, 0.25f, 0.75f, 0.75f};
	const float plainU[4] = {0.75f, 0.75f, 0.25f, 0.25f};
	const float v[4] = {0.0f, 1.0f, 1.0f, 0.0f};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(drawn[static_cast<size_t>(i)].m_TexCoord[0], flippedU[i]);
		EXPECT_EQ(drawn[static_cast<size_t>(4 + i)].m_TexCoord[0], plainU[i]);
		EXPECT_EQ(drawn[static_cast<size_t>(4 + i)].m_TexCoord[1], v[i]);
		// Blue, green, red, alpha in memory: 0.5 -> 127, -1 -> 0, 4 -> 255.
		EXPECT_EQ(drawn[static_cast<size_t>(i)].m_Color[0], 127);
		EXPECT_EQ(drawn[static_cast<size_t>(i)].m_Color[1], 0);
		EXPECT_EQ(drawn[static_cast<size_t>(i)].m_Color[2], 255);
		EXPECT_EQ(drawn[static_cast<size_t>(i)].m_Color[3], 255);
	}
	// Angles 0: right is -y, up is +z. Corner P = origin + R x (2 x -8) + U x 32.
	const float expected[4][3] = {{50, 16, 32}, {50, 16, 0}, {50, -16, 0}, {50, -16, 32}};
	for (int i = 0; i < 4; ++i)
	{
		for (int k = 0; k < 3; ++k)
			EXPECT_NEAR(drawn[static_cast<size_t>(4 + i)].m_Pos[k], expected[i][k], 1e-4f) << i << " " << k;
	}
	EXPECT_EQ(scope.m_Materials.m_pMeshMaterial, scope.m_Materials.m_Sprites);
	EXPECT_EQ(scope.m_Materials.m_nPushes, 1);
	EXPECT_EQ(scope.m_Materials.m_nPops, 1);
}

// Batches are sized by the quads left: shaped sprites (types 2 and 3) take
// 4 and 3 quads of a batch and draw nothing, and no batch is begun smaller
// than what is then written into it.
TEST(DetailObjectSystem, BatchesHoldWhatIsDrawnIntoThem)
{
	CDetailLump lump = OneSpriteLump();
	for (int i = 0; i < 12; ++i)
		lump.m_Objects.push_back(SpriteAt(10.0f + i, 0, static_cast<uint8>(i % 3 == 0 ? 2 : i % 3 == 1 ? 1 : 3)));
	CDetailTestScope scope(4, lump.Bytes());
	scope.m_Materials.m_nMaxVertices = 4 * 5; // five quads a batch
	const int leaf = 0;
	scope.System().RenderTranslucentDetailObjects(Vector(-100, 0, 0), Vector(1, 0, 0), 1, &leaf);
	const CDetailTestMesh &mesh = scope.m_Materials.m_Mesh;
	// 4 sprites of type 1 drawn; 4 x 4 + 4 x 1 + 4 x 3 = 32 quads of budget.
	EXPECT_EQ(mesh.Drawn().size(), 16u);
	ASSERT_EQ(mesh.m_Batches.size(), mesh.m_Written.size());
	int budget = 0;
	for (size_t i = 0; i < mesh.m_Batches.size(); ++i)
	{
		EXPECT_LE(mesh.m_Batches[i], 5);
		EXPECT_LE(mesh.m_Written[i], mesh.m_Batches[i]);
		budget += mesh.m_Batches[i];
	}
	EXPECT_GE(budget, 4);
}

TEST(DetailObjectSystem, ALeafDrawsAtMostItsSortLimitOfSprites)
{
	CDetailLump lump = OneSpriteLump();
	for (int i = 0; i < MAX_DETAIL_SPRITES_PER_LEAF + 500; ++i)
		lump.m_Objects.push_back(SpriteAt(10.0f + i * 0.01f, 0));
	CDetailTestScope scope(4, lump.Bytes());
	const int leaf = 0;
	scope.System().BeginTranslucentDetailPass();
	scope.System().RenderTranslucentDetailObjectsInLeaf(Vector(-100, 0, 0), Vector(1, 0, 0), leaf, nullptr);
	EXPECT_EQ(scope.m_Materials.m_Mesh.Drawn().size(), 4u * MAX_DETAIL_SPRITES_PER_LEAF);
	scope.System().RenderTranslucentDetailObjects(Vector(-100, 0, 0), Vector(1, 0, 0), 1, &leaf);
	EXPECT_EQ(scope.m_Materials.m_Mesh.Drawn().size(), 8u * MAX_DETAIL_SPRITES_PER_LEAF);
}

// The in-leaf pass draws a leaf's sprites back to front across calls: only
// those at least as far as the given point, the rest with a later call.
TEST(DetailObjectSystem, InLeafPassResumesWhereItStopped)
{
	CDetailLump lump = OneSpriteLump();
	lump.m_Objects = {SpriteAt(110.0f, 1), SpriteAt(150.0f, 1), SpriteAt(190.0f, 1)};
	CDetailTestScope scope(4, lump.Bytes());
	CDetailObjectSystem &system = scope.System();
	const CDetailTestMesh &mesh = scope.m_Materials.m_Mesh;
	const Vector eye(0, 0, 0), forward(1, 0, 0);
	system.BeginTranslucentDetailPass();
	const Vector beyondAll(500, 0, 0), middle(150, 0, 0);
	system.RenderTranslucentDetailObjectsInLeaf(eye, forward, 1, &beyondAll);
	EXPECT_TRUE(mesh.Drawn().empty());
	EXPECT_EQ(scope.m_Materials.m_nPushes, 0);
	system.RenderTranslucentDetailObjectsInLeaf(eye, forward, 1, &middle);
	ASSERT_EQ(mesh.Drawn().size(), 8u);
	EXPECT_NEAR(mesh.Drawn()[0].m_Pos[0], 190.0f, 1e-3f);
	EXPECT_NEAR(mesh.Drawn()[4].m_Pos[0], 150.0f, 1e-3f);
	system.RenderTranslucentDetailObjectsInLeaf(eye, forward, 1, nullptr);
	ASSERT_EQ(mesh.Drawn().size(), 12u);
	EXPECT_NEAR(mesh.Drawn()[8].m_Pos[0], 110.0f, 1e-3f);
	EXPECT_EQ(scope.m_Materials.m_nPushes, scope.m_Materials.m_nPops);

	// Wireframe: r_DrawDetailProps 2 draws with the wireframe material.
	CVarScope wire(r_DrawDetailProps, "2");
	system.BeginTranslucentDetailPass();
	system.RenderTranslucentDetailObjectsInLeaf(eye, forward, 1, nullptr);
	EXPECT_EQ(scope.m_Materials.m_pMeshMaterial, scope.m_Materials.m_Wireframe);
	// An empty leaf list touches nothing.
	const int pushes = scope.m_Materials.m_nPushes;
	system.RenderTranslucentDetailObjects(eye, forward, 0, nullptr);
	const int empty = 2;
	system.RenderTranslucentDetailObjects(eye, forward, 1, &empty);
	EXPECT_EQ(scope.m_Materials.m_nPushes, pushes);
}

TEST(DetailObjectSystem, SpriteScalesAreHalfFloats)
{
	struct Case
	{
		float value;
		uint16 half;
	};
	const Case cases[] = {{1.0f, 0x3C00}, {100000.0f, 0x7BFF}, {-0.0f, 0x8000}, {std::ldexp(1.0f, -20), 0x0010}};
	for (const Case &c : cases)
		EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}
