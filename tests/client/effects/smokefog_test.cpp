// The smoke fog overlay: drawn only with a strength and its material, as one
// full-screen grey quad at the strength's alpha (held to 1), and with every
// matrix it changes put back.
#include "client/effects/smokefog.h"

#include <gtest/gtest.h>

#include <map>

#include "client/effects/effectprecache.h"
#include "tier1/appsystems.h"
#include "particletest.h"

namespace
{
// A material system with the fog material and one recording mesh that counts
// the matrix pushes and pops of each mode.
class CFogMaterials final : public IMaterialSystem
{
public:
	CFogMaterials() : m_Fog("particle/screenspace_fog", 16, 16), m_pSaved(g_pActiveMaterialSystem)
	{
		g_pActiveMaterialSystem = this;
	}
	~CFogMaterials() { g_pActiveMaterialSystem = m_pSaved; }
	CFogMaterials(const CFogMaterials &) = delete;
	CFogMaterials &operator=(const CFogMaterials &) = delete;

	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		return std::string(name) == "particle/screenspace_fog" ? &m_Fog : nullptr;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *) override { return &m_Mesh; }
	void MatrixMode(MaterialMatrixMode_t mode) override { m_Mode = mode; }
	void PushMatrix() override { ++m_Depth[m_Mode]; }
	void PopMatrix() override { --m_Depth[m_Mode]; }

	CParticleTestMaterial m_Fog;
	CParticleTestMesh m_Mesh;
	MaterialMatrixMode_t m_Mode = MATERIAL_VIEW;
	std::map<int, int> m_Depth;

private:
	IMaterialSystem *m_pSaved;
};
} // namespace

TEST(SmokeFogTest, TheOverlayDrawsOneGreyQuadAtItsStrengthAndRestoresTheMatrices)
{
	CFogMaterials materials;
	LoadSmokeFogMaterial();
	EXPECT_EQ(materials.m_Fog.m_nReferences, 1);
	EXPECT_EQ(GetSmokeFogStrength(), 0.0f);
	DrawSmokeFogOverlay();
	EXPECT_EQ(materials.m_Mesh.m_nDraws, 0) << "strength 0";

	const struct
	{
		float strength;
		int alpha;
	} cases[] = {{2.0f, 255}, {1.0f, 255}, {0.5f, 128}, {20.0f / 255.0f, 20}};
	for (const auto &c : cases)
	{
		materials.m_Mesh.m_Drawn.clear();
		SetSmokeFogStrength(c.strength);
		DrawSmokeFogOverlay();
		ASSERT_EQ(materials.m_Mesh.m_Drawn.size(), 4u) << c.strength;
		for (const CParticleTestMesh::Vertex &v : materials.m_Mesh.m_Drawn)
		{
			EXPECT_NEAR(v.m_Color[3], c.alpha, 1) << c.strength;
			EXPECT_NEAR(v.m_Color[0], 77, 1) << "grey 0.3";
			EXPECT_FLOAT_EQ(v.m_Pos[2], 10.0f);
		}
		for (const auto &[mode, depth] : materials.m_Depth)
			EXPECT_EQ(depth, 0) << "matrix mode " << mode;
	}
	EXPECT_EQ(materials.m_Depth.size(), 3u) << "projection, view and model were saved";

	ReleaseSmokeFogMaterial();
	EXPECT_EQ(materials.m_Fog.m_nReferences, 0);
	const int draws = materials.m_Mesh.m_nDraws;
	DrawSmokeFogOverlay();
	EXPECT_EQ(materials.m_Mesh.m_nDraws, draws) << "no material";
	SetSmokeFogStrength(0.0f);
}

// The fog's precache list references the fog material for a level, beside
// the reference the overlay itself holds.
TEST(SmokeFogTest, TheFogListHoldsTheFogMaterialForTheLevel)
{
	CFogMaterials materials;
	PrecacheSmokeFogOverlay.Cache(true);
	EXPECT_EQ(materials.m_Fog.m_nReferences, 1);
	PrecacheSmokeFogOverlay.Cache(false);
	EXPECT_EQ(materials.m_Fog.m_nReferences, 0);
}
