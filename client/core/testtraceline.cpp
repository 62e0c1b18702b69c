/*
 * Draws a line trace in the world as a debugging aid. Static objects first fill the receive table
 * and then register the class record that points to it, so their order in the file matters. When
 * the entity is drawn, DrawModelNow traces from its position and turns the result into a line and
 * up to two boxes. These all go through DrawPrimitive, which fills and draws one dynamic mesh per
 * call.
 */
#include "client/core/testtraceline.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game/clientclass.h"
#include "game_shared/util/tracefilter.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// One placeholder and six real properties; a property added in Tables needs this size raised too.
ReceiveProp s_Props[7];
ReceivePropTable s_Table;

#define TRACELINE_OFFSET(field) static_cast<int>(offsetof(C_TestTraceline, field))

// The constructor does the set-up during static initialisation. Its one instance is declared after
// the arrays it fills and before the class record that uses the table.
struct Tables
{
	Tables()
	{
		ReceiveProp *p = s_Props;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropIntegerDefault(p[n++], "m_clrRender", TRACELINE_OFFSET(m_clrRender), 4);
		MakeReceivePropVector(p[n++], "m_vecOrigin", TRACELINE_OFFSET(m_vecNetworkOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		// The angles are received as three separate floats, each with its own offset, rather than
		// as one vector.
		MakeReceivePropFloatDefault(p[n++], "m_angRotation[0]", TRACELINE_OFFSET(m_angNetworkAngles.x), 4);
		MakeReceivePropFloatDefault(p[n++], "m_angRotation[1]", TRACELINE_OFFSET(m_angNetworkAngles.y), 4);
		MakeReceivePropFloatDefault(p[n++], "m_angRotation[2]", TRACELINE_OFFSET(m_angNetworkAngles.z), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "moveparent", TRACELINE_OFFSET(m_hNetworkMoveParent), 4,
			ReceiveProxyEntityHandle);
		// Skips the placeholder: n is 7 here, so the table covers the 6 records from p[1] on.
		s_Table.Setup(p + 1, n - 1, "DT_TestTraceline");
	}
} s_Tables;

CClientClassRecord s_Class("CTestTraceline", CreateNetworkedEntityOf<C_TestTraceline>, nullptr, &s_Table);

// The trace's length.
constexpr float kTraceLength = 56755.84f;
// A box reaches this far from its point along each axis.
constexpr float kBoxExtent = 5.0f;

struct Colour
{
	unsigned char r, g, b;
};

// One vertex into a locked mesh: the position, and the colour as blue,
// green, red, alpha.
void WriteVertex(MeshDesc_t &desc, int index, const Vector &position, const Colour &colour)
{
	// The mesh's strides are in bytes, so the index is applied to a byte pointer before the cast
	// back to float: index 2 with a stride of 24 starts at byte 48.
	float *p = reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(desc.m_pPosition) +
		index * desc.m_VertexSize_Position);
	p[0] = position.x;
	p[1] = position.y;
	p[2] = position.z;
	unsigned char *c = desc.m_pColor + index * desc.m_VertexSize_Color;
	c[0] = colour.b;
	c[1] = colour.g;
	c[2] = colour.r;
	c[3] = 255;
}

// A primitive of the points in one colour, drawn with the material.
void DrawPrimitive(IMaterial *material, int kind, const Vector *points, int count, const Colour &colour)
{
	if (!g_pActiveMaterialSystem)
		return;
	g_pActiveMaterialSystem->Bind(material);
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	// A loop of n points has n segments with two indices each, so 4 points need 8. A line list
	// uses each point once, so 2 points need 2.
	const int indexCount = kind == MATERIAL_LINE_LOOP ? 2 * count : count;
	MeshDesc_t desc;
	mesh->SetPrimitiveType(kind);
	// Vertices and indices can be written only between the lock and the unlock, and both calls
	// must be given the same counts.
	mesh->LockMesh(count, indexCount, desc);
	for (int i = 0; i < count; ++i)
		WriteVertex(desc, i, points[i], colour);
	mesh->GenerateIndices(kind, count, desc);
	mesh->UnlockMesh(count, indexCount, desc);
	mesh->Draw();
}

// The six outlined faces of the cube around the point.
void DrawBox(IMaterial *material, const Vector &centre, const Colour &colour)
{
	const float e = kBoxExtent;
	// Each bit of the corner number picks a side on one axis: 1 for x, 2 for y, 4 for z. Corner 5
	// is +x, -y, +z.
	auto corner = [&](int i) {
		return Vector(centre.x + ((i & 1) ? e : -e), centre.y + ((i & 2) ? e : -e), centre.z + ((i & 4) ? e : -e));
	};
	// Corners of each face, in order around it.
	static const int kFaces[6][4] = {
		{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
	// Neighbouring corners in a face differ in a single bit, so the loop follows the cube's edges;
	// another order would draw diagonals.
	for (const auto &face : kFaces)
	{
		const Vector quad[4] = {corner(face[0]), corner(face[1]), corner(face[2]), corner(face[3])};
		DrawPrimitive(material, MATERIAL_LINE_LOOP, quad, 4, colour);
	}
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_TestTraceline, s_Class, s_Table)

C_TestTraceline::C_TestTraceline()
{
	// Without a material system the pointer stays null, and DrawPrimitive returns before using it
	// as long as there is still none.
	if (g_pActiveMaterialSystem)
		m_pWireframe = g_pActiveMaterialSystem->FindMaterial("shadertest/wireframevertexcolor", "Other textures", true,
			nullptr);
}

int C_TestTraceline::DrawModelNow(int flags)
{
	const Vector start = GetAbsoluteOrigin();
	Vector forward;
	AnglesToVectors(GetAbsoluteAngles(), &forward, nullptr, nullptr);
	const Vector end = start + forward * kTraceLength;

	// Zeroed so that the branch without a trace engine leaves the solid fields clear and draws no
	// red box.
	CTraceResult trace{};
	if (enginetrace)
	{
		CTraceRay ray;
		ray.InitLine(start, end);
		CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
		enginetrace->TraceRay(ray, MASK_SOLID_BRUSHONLY, &filter, &trace);
	}
	else
	{
		// Without the engine's trace the line runs its full length, and the fraction of 1
		// suppresses the green box.
		trace.m_vecEnd = end;
		trace.m_flFraction = 1.0f;
	}

	const Vector line[2] = {start, trace.m_vecEnd};
	DrawPrimitive(m_pWireframe, MATERIAL_LINES, line, 2, Colour{255, 255, 255});
	// A fraction of 1 means the trace reached its end unobstructed; 0.25 would put the box a
	// quarter of the way along.
	if (trace.m_flFraction != 1.0f)
		DrawBox(m_pWireframe, trace.m_vecEnd, Colour{0, 255, 0});
	// Holds for a trace that began in solid and came out of it; one that stayed in solid
	// throughout gets no red box.
	if (!trace.m_bAllSolid && trace.m_flFractionLeftSolid != 0.0f)
		DrawBox(m_pWireframe, start, Colour{255, 0, 0});
	return 1;
}
