// Breakable panes: which edge pieces a broken panel gets from its
// neighbours, the styles they keep, the restore, and how the surface is
// drawn once broken.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/world/breakablesurface.h"
#include "engine/imaterialsystem.h"
#include "engine/ivrenderview.h"
#include "particletest.h"
#include "tier1/appsystems.h"

namespace
{
// Names each mesh drawn by the material given (or bound).
class CSurfaceMaterials final : public IMaterialSystem
{
public:
	// Makes a material the first time a name is asked for and hands back the same pointer
	// afterwards. It never returns null, so code under test can look up whatever name it likes.
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		auto &slot = m_Materials[name];
		if (!slot)
			slot = std::make_unique<CParticleTestMaterial>(name, 1, 1);
		return slot.get();
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void Bind(IMaterial *material, void *) override { m_pBound = material; }
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *material) override
	{
		// A material passed with the request wins over the bound one. With neither, an empty name
		// is recorded, so the list still holds one entry for each mesh requested.
		IMaterial *used = material ? material : m_pBound;
		m_Meshes.push_back(used ? used->GetName() : "");
		return &m_Mesh;
	}
	std::map<std::string, std::unique_ptr<CParticleTestMaterial>> m_Materials;
	IMaterial *m_pBound = nullptr;
	std::vector<std::string> m_Meshes;
	CParticleTestMesh m_Mesh;
};

// Keeps the renderers in the order they were installed, nulls included, so a test can see both the
// install and the reset after it.
class CRendererRecordingView final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *, const EngineModel *, const Vector &, const QAngle &, bool) override {}
	void InstallBrushSurfaceRenderer(IBrushRenderer *renderer) override { m_Installed.push_back(renderer); }
	std::vector<IBrushRenderer *> m_Installed;
};

// A w x h glass surface, created with every panel intact.
class BreakableSurfaceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
	}
	void TearDown() override
	{
		// Deleted while the test's material system is still the active one, so the destructor runs
		// before the saved pointer returns. A test that made no surface deletes null, which does
		// nothing.
		delete m_pSurface;
		g_pActiveMaterialSystem = m_pSavedMaterials;
	}
	void Create(int wide, int high, int type = 0)
	{
		m_pSurface = new C_BreakableSurface;
		// The fields are filled in between the two update calls, in the order a received update
		// would have: before, new values, changed.
		m_pSurface->BeforeDataUpdate(DATA_UPDATE_CREATED);
		m_pSurface->m_nNumWide = wide;
		m_pSurface->m_nNumHigh = high;
		m_pSurface->m_nSurfaceType = type;
		m_pSurface->m_flPanelWidth = 8.0f;
		m_pSurface->m_flPanelHeight = 8.0f;
		m_pSurface->m_vNormal = Vector(-1, 0, 0);
		// Sets the whole array, not only the wide x high part in use. Nonzero stands for an intact
		// panel and Break writes 0.
		std::memset(m_pSurface->m_RawPanelBitVec, 1, sizeof(m_pSurface->m_RawPanelBitVec));
		m_pSurface->OnDataChanged(DATA_UPDATE_CREATED);
	}
	void Break(int w, int h)
	{
		// Panels are stored row by row: in a pane three wide, (1, 2) is entry 2 * 3 + 1 = 7. The
		// edge pieces are worked out in OnDataChanged, so the entry must be cleared before that
		// call.
		m_pSurface->m_RawPanelBitVec[h * m_pSurface->m_nNumWide + w] = 0;
		m_pSurface->m_bIsBroken = true;
		m_pSurface->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	}
	// A side without a piece gives a null record, reported here as EDGE_SHAPE_NONE so tests can
	// compare it like any other shape.
	int Shape(int w, int h, int side) const
	{
		const EdgePiece *piece = m_pSurface->FindEdgePiece(w, h, side);
		return piece ? static_cast<int>(piece->m_nShape) : static_cast<int>(EDGE_SHAPE_NONE);
	}
	// Needs a side that has a piece, since the record is read without a null check; use Shape
	// where there may be none.
	int Style(int w, int h, int side) const { return m_pSurface->FindEdgePiece(w, h, side)->m_nStyle; }

	CSurfaceMaterials m_Materials;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	C_BreakableSurface *m_pSurface = nullptr;
};

TEST_F(BreakableSurfaceTest, ABrokenMiddlePanelGetsFourPlainEdges)
{
	Create(3, 3);
	EXPECT_EQ(m_pSurface->EdgePieces().Count(), 0);
	Break(1, 1);
	EXPECT_EQ(m_pSurface->EdgePieces().Count(), 4);
	for (int side = 0; side < 4; ++side)
		EXPECT_EQ(Shape(1, 1, side), EDGE_SHAPE_PLAIN) << side;
	EXPECT_FALSE(m_pSurface->IsPanelIntact(1, 1));
	EXPECT_TRUE(m_pSurface->IsPanelIntact(0, 1));
}

TEST_F(BreakableSurfaceTest, ShapesFollowTheNeighboursAndTheOutsideCountsAsIntact)
{
	Create(3, 3);
	Break(0, 0); // a corner: the outside below and to the left is intact
	EXPECT_EQ(Shape(0, 0, EDGE_SIDE_DOWN), EDGE_SHAPE_PLAIN);
	EXPECT_EQ(Shape(0, 0, EDGE_SIDE_LEFT), EDGE_SHAPE_PLAIN);
	EXPECT_EQ(Shape(0, 0, EDGE_SIDE_UP), EDGE_SHAPE_PLAIN);
	Break(1, 0);
	// (1, 0): left is broken, above-left (0, 1) intact: its upper edge gets
	// the corner at its left end; (0, 0) loses its right side's piece.
	EXPECT_EQ(Shape(1, 0, EDGE_SIDE_UP), EDGE_SHAPE_LEFT_CORNER);
	EXPECT_EQ(Shape(1, 0, EDGE_SIDE_LEFT), EDGE_SHAPE_NONE);
	EXPECT_EQ(Shape(0, 0, EDGE_SIDE_RIGHT), EDGE_SHAPE_NONE);
	// Mirror of the case above: right of (0, 0) is broken while above-right (1, 1) is intact, so
	// the corner sits at the right end.
	EXPECT_EQ(Shape(0, 0, EDGE_SIDE_UP), EDGE_SHAPE_RIGHT_CORNER);
	Break(0, 1);
	// (0, 0)'s neighbours above and right are broken, above-right intact.
	EXPECT_EQ(Shape(0, 0, EDGE_SIDE_UP), EDGE_SHAPE_NONE);
	// Above-left (0, 1) is now broken too, so the corner at the left end goes and the edge is
	// plain again.
	EXPECT_EQ(Shape(1, 0, EDGE_SIDE_UP), EDGE_SHAPE_PLAIN);
}

TEST_F(BreakableSurfaceTest, SidesKeepTheirStylesAndARestoreUsesTheRememberedOnes)
{
	Create(3, 3);
	Break(1, 1);
	const int downStyle = Style(1, 1, EDGE_SIDE_DOWN);
	// Rows count upwards, so this is the panel above (1, 1) and their shared side loses its piece.
	Break(1, 2); // (1, 1) is recomputed: the sides that stay keep their style
	EXPECT_EQ(Style(1, 1, EDGE_SIDE_DOWN), downStyle);
	EXPECT_EQ(Shape(1, 1, EDGE_SIDE_UP), EDGE_SHAPE_NONE);
	for (unsigned short i = m_pSurface->EdgePieces().Head(); i != m_pSurface->EdgePieces().InvalidIndex();
		 i = m_pSurface->EdgePieces().Next(i))
		EXPECT_LE(m_pSurface->EdgePieces()[i].m_nStyle, 2);

	// Grouped: every record follows the first of its (shape, style) group.
	std::vector<std::pair<int, int>> seen;
	for (unsigned short i = m_pSurface->EdgePieces().Head(); i != m_pSurface->EdgePieces().InvalidIndex();
		 i = m_pSurface->EdgePieces().Next(i))
	{
		const std::pair<int, int> key(m_pSurface->EdgePieces()[i].m_nShape, m_pSurface->EdgePieces()[i].m_nStyle);
		// Only a change of key is checked, against all the keys before it: A A B passes, while A B
		// A fails at the third record.
		if (!seen.empty() && seen.back() != key)
		{
			for (const auto &earlier : seen)
				EXPECT_NE(earlier, key) << "a group split by another";
		}
		seen.push_back(key);
	}

	// After a restore every piece takes its panel's remembered style.
	const int remembered = m_pSurface->PanelStyle(1, 1);
	// Stands for the restore: the pieces are rebuilt without the styles their sides had before.
	m_pSurface->UpdatePartitionEntry();
	// The upper side is left out because (1, 2) is broken too: there is no piece there for Style
	// to read.
	for (int side : {EDGE_SIDE_DOWN, EDGE_SIDE_LEFT, EDGE_SIDE_RIGHT})
		EXPECT_EQ(Style(1, 1, side), remembered) << side;
	EXPECT_FALSE(m_pSurface->IsPanelStale(1, 1));
}

TEST_F(BreakableSurfaceTest, AnUpdateWithoutChangesRecomputesNothing)
{
	Create(3, 3);
	Break(1, 1);
	const int count = m_pSurface->EdgePieces().Count();
	// Marks the panel stale by hand and leaves m_RawPanelBitVec alone, so the update finds no
	// panel that differs.
	m_pSurface->m_nPanelBits[1][1] |= 0x2;
	m_pSurface->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_TRUE(m_pSurface->IsPanelStale(1, 1)) << "no bit changed: a stale panel is not recomputed";
	EXPECT_EQ(m_pSurface->EdgePieces().Count(), count);
}

TEST_F(BreakableSurfaceTest, AnIntactSurfaceDrawsAsABrushAndABrokenOneThroughItsRenderer)
{
	CRendererRecordingView view;
	IVRenderView *saved = render;
	// Only EXPECT checks may stand between here and the line that puts the pointer back. An ASSERT
	// would return early and leave the global pointing at a dead local.
	render = &view;
	Create(3, 3);
	m_pSurface->m_bReadyToDraw = true;
	m_pSurface->DrawModelNow(0);
	// One null and nothing else: the intact surface never installs itself as the renderer.
	EXPECT_EQ(view.m_Installed, (std::vector<IBrushRenderer *>{nullptr}));
	EXPECT_FALSE(m_pSurface->IsTranslucentModel());
	Break(1, 1);
	view.m_Installed.clear();
	m_pSurface->DrawModelNow(0);
	// The surface installs itself for its own draw, then null takes it out again so that later
	// brush models are not drawn through it.
	EXPECT_EQ(view.m_Installed, (std::vector<IBrushRenderer *>{m_pSurface, nullptr}));
	EXPECT_TRUE(m_pSurface->IsTranslucentModel());
	render = saved;
}

TEST_F(BreakableSurfaceTest, TilesDrawTheirGroutFirstAndGlassSkipsIt)
{
	const struct
	{
		int type;
		const char *firstMesh;
	} cases[] = {{1, "models/brokentile/tilebroken_"}, {0, "debug/debugempty"}};
	for (const auto &c : cases)
	{
		// Create overwrites m_pSurface, so the surface of the previous case is freed here; the
		// last one is left to TearDown.
		delete m_pSurface;
		Create(3, 3, c.type);
		Break(1, 1);
		// Drops whatever was recorded while creating and breaking, so the front entry belongs to
		// the call below.
		m_Materials.m_Meshes.clear();
		EXPECT_FALSE(m_pSurface->RenderBrushSurface(nullptr, nullptr));
		ASSERT_FALSE(m_Materials.m_Meshes.empty());
		// Searching backwards from position 0 can match only at the start, so this is a prefix
		// test; the tile's full name goes on after the prefix.
		EXPECT_EQ(m_Materials.m_Meshes.front().rfind(c.firstMesh, 0), 0u) << m_Materials.m_Meshes.front();
	}
}
} // namespace
