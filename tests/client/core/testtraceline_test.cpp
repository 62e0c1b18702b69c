// The trace-line test entity draws its trace: a white line to where it
// ended, a green box there on a hit, a red box at its origin inside solid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/testtraceline.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game/receivetable.h"
#include "host/render/materialsystem.h"
#include "tier1/appsystems.h"

namespace
{
// A wall across +x at a distance, and a solid start when asked.
class CWallTrace final : public IEngineTrace
{
public:
	// Meets the wall by the x component alone; y, z and the filter do not change the result. From
	// x = 10 with a delta of 200 the gap is 90, so the fraction is 90 / 200 = 0.45 and the end
	// lies at x = 100. A ray that stops short of the wall keeps a fraction of 1, and its length is
	// not divided by.
	void TraceRay(const CTraceRay &ray, uint32 mask, ITraceFilter *, CTraceResult *trace) override
	{
		m_nMask = mask;
		const float length = ray.m_Delta.x;
		trace->m_vecStart = ray.m_Start;
		trace->m_flFraction = length > m_flWallX - ray.m_Start.x ? (m_flWallX - ray.m_Start.x) / length : 1.0f;
		trace->m_vecEnd = ray.m_Start + ray.m_Delta * trace->m_flFraction;
		trace->m_bAllSolid = false;
		trace->m_bStartSolid = m_bStartSolid;
		// A solid start is reported as left after a hundredth of the ray while all-solid stays
		// false, so the rest of the trace still has a meaningful end.
		trace->m_flFractionLeftSolid = m_bStartSolid ? 0.01f : 0.0f;
	}
	int GetPointContents(const Vector &, IHandleEntity **) override { return 0; }
	float m_flWallX = 100.0f;
	bool m_bStartSolid = false;
	uint32 m_nMask = 0;
};

// A copy of what one Draw call showed. The points are copied because the next LockMesh overwrites
// the mesh's buffers.
struct DrawRecord
{
	int kind;
	std::vector<Vector> points;
	unsigned char colour[4]; // blue, green, red, alpha of the first vertex
};

// A mesh that keeps each draw's vertices.
class CKeptMesh final : public IMesh
{
public:
	void SetPrimitiveType(int kind) override { m_nKind = kind; }
	// Hands out pointers into the mesh's own vectors. The next lock may reallocate them, so a
	// descriptor is good until then and no longer. The zero fill makes a vertex that was locked
	// but not written show up as a point at the origin.
	void LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override
	{
		m_Positions.assign(static_cast<size_t>(vertexCount) * 3, 0.0f);
		m_Colours.assign(static_cast<size_t>(vertexCount) * 4, 0);
		// The extra index keeps the vector from being empty, so data() gives a real address even
		// for an index count of 0.
		m_Indices.assign(static_cast<size_t>(indexCount) + 1, 0);
		desc = MeshDesc_t{};
		desc.m_VertexSize_Position = 3 * sizeof(float);
		desc.m_pPosition = m_Positions.data();
		desc.m_VertexSize_Color = 4;
		desc.m_pColor = m_Colours.data();
		desc.m_pIndices = m_Indices.data();
		desc.m_nIndexSize = 1;
		m_nVertices = vertexCount;
	}
	void UnlockMesh(int, int, MeshDesc_t &) override {}
	void GenerateIndices(int, int, MeshDesc_t &) override {}
	// Ignores the index range and records the whole of the last lock. That lock must have had at
	// least one vertex, since the colour is read from the first one.
	void Draw(int, int) override
	{
		DrawRecord made{m_nKind, {}, {m_Colours[0], m_Colours[1], m_Colours[2], m_Colours[3]}};
		for (int i = 0; i < m_nVertices; ++i)
			made.points.emplace_back(m_Positions[3 * i], m_Positions[3 * i + 1], m_Positions[3 * i + 2]);
		m_Draws.push_back(made);
	}
	std::vector<DrawRecord> m_Draws;

private:
	int m_nKind = 0;
	int m_nVertices = 0;
	std::vector<float> m_Positions;
	std::vector<unsigned char> m_Colours;
	std::vector<uint16> m_Indices;
};

// Gives the same mesh to whoever asks, so the draws of one test gather in a single list in call
// order.
class CMeshMaterials final : public IMaterialSystem
{
public:
	// Answers with the wireframe material whatever the name, so a wrong name shows in m_Found and
	// not in the pointer returned.
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		m_Found = name;
		return &m_Wireframe;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *material) override
	{
		m_pDrawnWith = material;
		return &m_Mesh;
	}
	CHostMaterial m_Wireframe{"shadertest/wireframevertexcolor", "Other textures", "Wireframe", false};
	std::string m_Found;
	IMaterial *m_pDrawnWith = nullptr;
	CKeptMesh m_Mesh;
};

// Puts the fakes behind the engine's global pointers for one test. The fakes are members of the
// fixture, so TearDown has to restore the pointers before they are destroyed.
class TestTracelineTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pTraceBefore = enginetrace;
		m_pMaterialsBefore = g_pActiveMaterialSystem;
		enginetrace = &m_Trace;
		g_pActiveMaterialSystem = &m_Materials;
	}
	void TearDown() override
	{
		enginetrace = m_pTraceBefore;
		g_pActiveMaterialSystem = m_pMaterialsBefore;
	}
	// The kinds and colours (red, green, blue) of the draws.
	std::vector<std::vector<int>> Summary() const
	{
		std::vector<std::vector<int>> out;
		// Colour bytes are stored blue first, so reading indices 2, 1, 0 gives red, green, blue.
		// The last number is the vertex count.
		for (const DrawRecord &d : m_Materials.m_Mesh.m_Draws)
			out.push_back({d.kind, d.colour[2], d.colour[1], d.colour[0], static_cast<int>(d.points.size())});
		return out;
	}

	CWallTrace m_Trace;
	CMeshMaterials m_Materials;
	IEngineTrace *m_pTraceBefore = nullptr;
	IMaterialSystem *m_pMaterialsBefore = nullptr;
};

TEST_F(TestTracelineTest, PointingAtAWallDrawsAWhiteLineToItAndAGreenBoxThere)
{
	C_TestTraceline entity;
	// The lookup is done by the end of the constructor, so the fake material system must be in
	// place before an entity is made.
	EXPECT_EQ(m_Materials.m_Found, "shadertest/wireframevertexcolor");
	entity.SetAbsoluteOrigin(Vector(10, 0, 0));
	EXPECT_EQ(entity.DrawModelNow(0), 1);
	EXPECT_EQ(m_Trace.m_nMask, 0x400Bu);
	EXPECT_EQ(m_Materials.m_pDrawnWith, &m_Materials.m_Wireframe);

	const std::vector<int> line = {MATERIAL_LINES, 255, 255, 255, 2};
	const std::vector<int> green = {MATERIAL_LINE_LOOP, 0, 255, 0, 4};
	// The order counts: first the line, then six loops of four vertices, one for each face of the
	// box.
	EXPECT_EQ(Summary(), (std::vector<std::vector<int>>{line, green, green, green, green, green, green}));
	const DrawRecord &drawn = m_Materials.m_Mesh.m_Draws[0];
	EXPECT_EQ(drawn.points[0], Vector(10, 0, 0));
	// The end comes from a rounded fraction times a long delta, so it is compared with a
	// tolerance, while the start is passed through and compared exactly.
	EXPECT_NEAR(drawn.points[1].x, 100.0f, 0.01f);
	// Every corner of the box is 5 units from the end along each axis.
	for (size_t i = 1; i < m_Materials.m_Mesh.m_Draws.size(); ++i)
		for (const Vector &p : m_Materials.m_Mesh.m_Draws[i].points)
		{
			EXPECT_NEAR(std::fabs(p.x - 100.0f), 5.0f, 0.01f);
			EXPECT_EQ(std::fabs(p.y), 5.0f);
			EXPECT_EQ(std::fabs(p.z), 5.0f);
		}
}

TEST_F(TestTracelineTest, InsideSolidItAlsoDrawsARedBoxAtItsOrigin)
{
	m_Trace.m_bStartSolid = true;
	// Puts the wall out of the trace's reach. The fraction stays 1, so the solid start is the sole
	// reason for a box.
	m_Trace.m_flWallX = 1.0e6f;
	C_TestTraceline entity;
	entity.DrawModelNow(0);
	const std::vector<int> line = {MATERIAL_LINES, 255, 255, 255, 2};
	const std::vector<int> red = {MATERIAL_LINE_LOOP, 255, 0, 0, 4};
	EXPECT_EQ(Summary(), (std::vector<std::vector<int>>{line, red, red, red, red, red, red})) << "no hit: no green box";
	// Without a hit the second point shows the full length traced. Floats of this size are about
	// 0.004 apart, so the tolerance leaves room for rounding.
	EXPECT_NEAR(m_Materials.m_Mesh.m_Draws[0].points[1].x, 56755.84f, 0.1f);
}

TEST_F(TestTracelineTest, ReceivesItsOwnSixPropertiesWithoutTheBaseTable)
{
	ReceivePropTable *table = C_TestTraceline::GetReceiveTable();
	// Stops the test on a wrong count, so the loop below does not index past the table. The loop
	// also fixes the order of the properties.
	ASSERT_EQ(table->GetNumProps(), 6);
	EXPECT_STREQ(table->GetName(), "DT_TestTraceline");
	const char *names[] = {"m_clrRender", "m_vecOrigin", "m_angRotation[0]", "m_angRotation[1]", "m_angRotation[2]",
		"moveparent"};
	for (int i = 0; i < 6; ++i)
		EXPECT_STREQ(table->GetProp(i)->GetName(), names[i]);
}
} // namespace
