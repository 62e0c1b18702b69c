/*
 * Draws a brush surface divided into a grid of panels that break one by one, with jagged edge
 * pieces around the holes. Network updates fill m_RawPanelBitVec; UpdatePanels turns it into state
 * bits per panel, and ComputeEdges and PlaceEdgePiece rebuild m_EdgeList for the broken panels
 * whose surroundings changed. Once the surface is broken, DrawModelNow installs it as the brush
 * renderer and RenderBrushSurface draws grout, intact panels and edge pieces. Panels and edges
 * share one surface material: the draw code sets m_pCurrentTexture before each bind, and the
 * material proxy at the end puts that texture into the material.
 */
#include "client/world/breakablesurface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/resultproxy.h"
#include "client/world/meshbuilder.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imesh.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
constexpr int kSide = BREAKABLE_SURFACE_MAX_SIDE;
// A panel's state byte: bit 0 intact, bit 1 edges need rebuilding, bits 2 and 3 the edge style. A
// byte of 0x8 is a broken panel of style 2 with its edges up to date.
constexpr unsigned char kIntactBit = 0x1;
constexpr unsigned char kStaleBit = 0x2;
constexpr unsigned char kStyleMask = 0xC;
constexpr const char *kEdgeGroup = "ClientEffect textures";

// Edge-piece materials by surface, entry shape * 3 + style.
const char *EdgeMaterialName(bool tile, int shape, int style)
{
	// The shape picks the letter and the style the number, which runs backwards: style 0 is an 03
	// file and style 2 an 01 file. The indices aren't checked, so shape must be 0 to 3 and style 0
	// to 2.
	static const char *const kGlass[4][3] = {
		{"models/brokenglass/glassbroken_03a", "models/brokenglass/glassbroken_02a",
			"models/brokenglass/glassbroken_01a"},
		{"models/brokenglass/glassbroken_03b", "models/brokenglass/glassbroken_02b",
			"models/brokenglass/glassbroken_01b"},
		{"models/brokenglass/glassbroken_03c", "models/brokenglass/glassbroken_02c",
			"models/brokenglass/glassbroken_01c"},
		{"models/brokenglass/glassbroken_03d", "models/brokenglass/glassbroken_02d",
			"models/brokenglass/glassbroken_01d"},
	};
	static const char *const kTile[4][3] = {
		{"models/brokentile/tilebroken_03a", "models/brokentile/tilebroken_02a", "models/brokentile/tilebroken_01a"},
		{"models/brokentile/tilebroken_03b", "models/brokentile/tilebroken_02b", "models/brokentile/tilebroken_01b"},
		{"models/brokentile/tilebroken_03c", "models/brokentile/tilebroken_02c", "models/brokentile/tilebroken_01c"},
		{"models/brokentile/tilebroken_03d", "models/brokentile/tilebroken_02d", "models/brokentile/tilebroken_01d"},
	};
	return tile ? kTile[shape][style] : kGlass[shape][style];
}

// Texture coordinate 0 of A to D, rotated by side.
const float kSideTexCoords[4][4][2] = {
	{{1, 1}, {0, 1}, {0, 0}, {1, 0}},
	{{1, 0}, {1, 1}, {0, 1}, {0, 0}},
	{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
	{{0, 1}, {0, 0}, {1, 0}, {1, 1}},
};
// The same corners as the last row of kSideTexCoords.
const float kUnrotatedTexCoords[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

ITexture *BaseTextureOf(IMaterial *material)
{
	if (!material)
		return nullptr;
	bool found = false;
	IMaterialVar *var = material->FindVar("$basetexture", &found, false);
	return found && var ? var->GetTextureValue() : nullptr;
}

// m_TexCoord0 points at two floats the vertex doesn't own; the callers here point it into the
// static tables above.
struct QuadVertex
{
	Vector m_Position;
	const float *m_TexCoord0;
};

// One quad of four vertices and six indices, drawn at once.
void DrawQuad(IMesh *mesh, const QuadVertex (&vertices)[4], const Vector &normal, const float *colour,
	IBrushSurface *surface, bool withTexture2)
{
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginIndexedMesh(mesh, MATERIAL_TRIANGLES, 4, 6);
	for (const QuadVertex &vertex : vertices)
	{
		builder.SetPosition(vertex.m_Position);
		builder.SetNormal(normal);
		builder.SetColor4f(colour[0], colour[1], colour[2], colour[3]);
		builder.SetTexCoord2f(0, vertex.m_TexCoord0[0], vertex.m_TexCoord0[1]);
		float uv[2] = {0.0f, 0.0f};
		if (surface)
			surface->ComputeLightmapCoordinate(vertex.m_Position, uv);
		// Coordinate 1 is the lightmap position, left at zero when there is no surface to ask.
		builder.SetTexCoord2f(1, uv[0], uv[1]);
		if (withTexture2)
		{
			// Reset first, so that without a surface the coordinate is zero.
			uv[0] = uv[1] = 0.0f;
			if (surface)
				surface->ComputeTextureCoordinate(vertex.m_Position, uv);
			builder.SetTexCoord2f(2, uv[0], uv[1]);
		}
		builder.NextVertex();
	}
	// Two triangles, A B C and A C D, which need the corners passed in order around the quad.
	for (int index : {0, 1, 2, 0, 2, 3})
		builder.AddIndex(index);
	builder.FinishMesh(true);
}

ReceiveProp s_SurfaceProps[13];
ReceivePropTable s_SurfaceTable;

#define SURFACE_OFFSET(field) static_cast<int>(offsetof(C_BreakableSurface, field))

// Fills the receive table from its constructor during static initialisation. It is defined ahead
// of the class record, so the table is filled before the record is built with its address.
struct SurfaceTables
{
	SurfaceTables()
	{
		ReceiveProp *p = s_SurfaceProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_nNumWide", SURFACE_OFFSET(m_nNumWide), 4);
		MakeReceivePropInteger(p[n++], "m_nNumHigh", SURFACE_OFFSET(m_nNumHigh), 4);
		MakeReceivePropFloat(p[n++], "m_flPanelWidth", SURFACE_OFFSET(m_flPanelWidth), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_flPanelHeight", SURFACE_OFFSET(m_flPanelHeight), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropVector(p[n++], "m_vNormal", SURFACE_OFFSET(m_vNormal), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vCorner", SURFACE_OFFSET(m_vCorner), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bIsBroken", SURFACE_OFFSET(m_bIsBroken));
		MakeReceivePropInteger(p[n++], "m_nSurfaceType", SURFACE_OFFSET(m_nSurfaceType), 4);
		// Describes a single panel byte; the array entry after it covers the whole grid with a
		// stride of 1.
		MakeReceivePropInteger(p[n++], "m_RawPanelBitVec[ 0 ]", SURFACE_OFFSET(m_RawPanelBitVec), 1);
		MakeReceivePropArray(p[n++], BREAKABLE_SURFACE_MAX_PANELS, 1, "m_RawPanelBitVec");
		// The placeholder in entry 0 is left out, hence p + 1 and n - 1.
		s_SurfaceTable.Setup(p + 1, n - 1, "DT_BreakableSurface");
	}
} s_SurfaceTables;

CClientClassRecord s_SurfaceClass("CBreakableSurface", CreateNetworkedEntityOf<C_BreakableSurface>, nullptr,
	&s_SurfaceTable);
REGISTER_MATERIAL_PROXY(CBreakableSurfaceProxy, "BreakableSurface");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BreakableSurface, s_SurfaceClass, s_SurfaceTable)

BEGIN_DATADESC(C_BreakableSurface)
	DEFINE_FIELD_FULL(m_nPanelBits, FIELD_CHARACTER, BREAKABLE_SURFACE_MAX_PANELS, FDESC_SAVE, nullptr, nullptr,
		nullptr, DATADESC_SIZE(m_nPanelBits)),
END_DATADESC()

C_BreakableSurface::C_BreakableSurface()
{
	std::memset(m_RawPanelBitVec, 0, sizeof(m_RawPanelBitVec));
	std::memset(m_nPanelBits, 0, sizeof(m_nPanelBits));
	// Every panel changes at the first update.
	std::memset(m_PreviousBits, 0xFF, sizeof(m_PreviousBits));
}

C_BreakableSurface::~C_BreakableSurface()
{
	m_EdgeList.Purge();
}

// The count comes from the network, so it is clamped before it bounds a loop or an index into the
// fixed arrays.
int C_BreakableSurface::Wide() const
{
	return std::clamp(m_nNumWide, 0, kSide);
}

int C_BreakableSurface::High() const
{
	return std::clamp(m_nNumHigh, 0, kSide);
}

bool C_BreakableSurface::IsPanelIntact(int w, int h) const
{
	return InGrid(w, h) && (m_nPanelBits[w][h] & kIntactBit) != 0;
}

bool C_BreakableSurface::IsPanelStale(int w, int h) const
{
	return InGrid(w, h) && (m_nPanelBits[w][h] & kStaleBit) != 0;
}

int C_BreakableSurface::PanelStyle(int w, int h) const
{
	// Shifts the style down from bits 2 and 3: 0x8 gives 2. Outside the grid the answer is 0.
	return InGrid(w, h) ? (m_nPanelBits[w][h] & kStyleMask) >> 2 : 0;
}

// Unlike IsPanelIntact, a place outside the grid counts as intact. The surrounding frame therefore
// holds glass, and a broken panel on the border gets edge pieces along it.
bool C_BreakableSurface::CountsAsIntact(int w, int h) const
{
	return !InGrid(w, h) || (m_nPanelBits[w][h] & kIntactBit) != 0;
}

// A linear search, null when that side has no piece. Don't keep the pointer across PlaceEdgePiece,
// which may remove that very piece.
const EdgePiece *C_BreakableSurface::FindEdgePiece(int w, int h, int side) const
{
	for (unsigned short i = m_EdgeList.Head(); i != m_EdgeList.InvalidIndex(); i = m_EdgeList.Next(i))
	{
		const EdgePiece &piece = m_EdgeList[i];
		if (piece.m_nWidth == w && piece.m_nHeight == h && piece.m_nSide == side)
			return &piece;
	}
	return nullptr;
}

void C_BreakableSurface::BeforeDataUpdate(int updateType)
{
	BaseClass::BeforeDataUpdate(updateType);
	// On creation only: the grid starts at full size with its panels intact, before the first
	// values are received. Later updates must keep the state, since the style bits live in the
	// same bytes.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	m_nNumWide = kSide;
	m_nNumHigh = kSide;
	for (int w = 0; w < kSide; ++w)
	{
		for (int h = 0; h < kSide; ++h)
			m_nPanelBits[w][h] = kIntactBit;
	}
	std::memset(m_RawPanelBitVec, 1, sizeof(m_RawPanelBitVec));
}

void C_BreakableSurface::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// Waits for the received data because LoadMaterials picks glass or tile by m_nSurfaceType, and
	// comes before UpdatePanels so the materials exist once there are edges to draw.
	if (updateType == DATA_UPDATE_CREATED)
		LoadMaterials();
	UpdatePanels();
}

void C_BreakableSurface::LoadMaterials()
{
	const EngineModel *model = GetModelPointer();
	const int count = model && modelinfoclient ? modelinfoclient->GetModelMaterialCount(model) : 0;
	// A missing model counts as 0 materials and takes this branch as well.
	if (count != 1)
	{
		Warning("Encountered func_breakablesurf that has a material applied to more than one surface!\n");
		m_SurfaceMaterial.Acquire("debug/debugempty", "Other textures");
	}
	else
	{
		IMaterial *brushMaterial = nullptr;
		modelinfoclient->GetModelMaterials(model, 1, &brushMaterial);
		bool found = false;
		IMaterialVar *crack = brushMaterial ? brushMaterial->FindVar("$crackmaterial", &found, false) : nullptr;
		// A brush material that names a "$crackmaterial" hands over to it; otherwise the brush's
		// own material is used.
		if (found && crack)
			m_SurfaceMaterial.Acquire(crack->GetStringValue(), kEdgeGroup);
		else
			m_SurfaceMaterial.Assign(brushMaterial);
	}
	m_IntactMaterial.Acquire("models/brokenglass/glassbroken_solid", "Model textures");
	m_IntactTexture.Assign(BaseTextureOf(m_IntactMaterial));
	const bool tile = m_nSurfaceType == 1;
	for (int style = 0; style < 3; ++style)
	{
		for (int shape = 0; shape < 4; ++shape)
		{
			// DrawGrout and DrawEdgePieces compute the same index. Shape 2 with style 1 is entry
			// 7, and the last entry is 3 * 3 + 2 = 11.
			EdgeMaterial &entry = m_EdgeMaterials[shape * 3 + style];
			entry.m_nStyle = style;
			entry.m_Material.Acquire(EdgeMaterialName(tile, shape, style), kEdgeGroup);
			entry.m_Texture.Assign(BaseTextureOf(entry.m_Material));
		}
	}
}

// Works in two passes: the first brings the intact bits up to date and marks broken panels and
// their neighbours stale, the second rebuilds edges. They can't be merged, because ComputeEdges
// reads all eight neighbours and some of those would still hold their old state.
void C_BreakableSurface::UpdatePanels()
{
	const int wide = Wide();
	const int high = High();
	bool changed = false;
	for (int h = 0; h < high; ++h)
	{
		for (int w = 0; w < wide; ++w)
		{
			// The received bytes run row by row at the clamped width, while m_nPanelBits is
			// indexed by column first. With 5 panels across, column 2 of row 3 is byte 17.
			const int index = h * wide + w;
			const unsigned char raw = m_RawPanelBitVec[index];
			if (raw != m_PreviousBits[index])
				changed = true;
			unsigned char &state = m_nPanelBits[w][h];
			state = raw ? (state | kIntactBit) : (state & ~kIntactBit);
			// changed is not reset between panels, so broken panels scanned after the first
			// difference mark their surroundings too. The whole 3 by 3 block is marked because
			// edge shapes depend on diagonal neighbours.
			if (raw == 0 && changed)
			{
				for (int dw = -1; dw <= 1; ++dw)
				{
					for (int dh = -1; dh <= 1; ++dh)
					{
						if (InGrid(w + dw, h + dh))
							m_nPanelBits[w + dw][h + dh] |= kStaleBit;
					}
				}
			}
		}
	}
	if (changed)
	{
		for (int w = 0; w < wide; ++w)
		{
			for (int h = 0; h < high; ++h)
			{
				// A style of -1 forces nothing: existing pieces keep theirs and new ones draw one
				// at random.
				if (m_nPanelBits[w][h] & kStaleBit)
					ComputeEdges(w, h, -1);
			}
		}
	}
	std::memcpy(m_PreviousBits, m_RawPanelBitVec, sizeof(m_PreviousBits));
}

// Rebuilds the four sides of one broken panel. An intact panel returns early and keeps its stale
// bit. A side gets a piece only where the neighbour across it is intact, since that is what the
// shards hang from.
void C_BreakableSurface::ComputeEdges(int w, int h, int forcedStyle)
{
	if (!InGrid(w, h) || (m_nPanelBits[w][h] & kIntactBit))
		return;
	m_nPanelBits[w][h] &= ~kStaleBit;
	const bool above = CountsAsIntact(w, h + 1);
	const bool below = CountsAsIntact(w, h - 1);
	const bool left = CountsAsIntact(w - 1, h);
	const bool right = CountsAsIntact(w + 1, h);
	const bool aboveLeft = CountsAsIntact(w - 1, h + 1);
	const bool aboveRight = CountsAsIntact(w + 1, h + 1);
	const bool belowLeft = CountsAsIntact(w - 1, h - 1);
	const bool belowRight = CountsAsIntact(w + 1, h - 1);

	// shape(a, b): both corners, the corner named first, the other, plain.
	auto shape = [](bool a, bool b, int onlyA, int onlyB) {
		// A corner counts when the diagonal panel is intact but the one beside this panel is
		// broken. For the upper side, with the panels above and above left intact and the left one
		// broken, a is true; if b is false the shape is the left corner.
		if (a && b)
			return static_cast<int>(EDGE_SHAPE_BOTH_CORNERS);
		if (a)
			return onlyA;
		if (b)
			return onlyB;
		return static_cast<int>(EDGE_SHAPE_PLAIN);
	};
	PlaceEdgePiece(w, h, EDGE_SIDE_UP,
		above ? shape(!left && aboveLeft, !right && aboveRight, EDGE_SHAPE_LEFT_CORNER, EDGE_SHAPE_RIGHT_CORNER)
			  : EDGE_SHAPE_NONE,
		forcedStyle);
	// Left and right corners are named as seen when facing the side from the panel's middle.
	// Facing down, the panel's left is on the right hand, so the names swap here and likewise for
	// the left side.
	PlaceEdgePiece(w, h, EDGE_SIDE_DOWN,
		below ? shape(!left && belowLeft, !right && belowRight, EDGE_SHAPE_RIGHT_CORNER, EDGE_SHAPE_LEFT_CORNER)
			  : EDGE_SHAPE_NONE,
		forcedStyle);
	PlaceEdgePiece(w, h, EDGE_SIDE_LEFT,
		left ? shape(!above && aboveLeft, !below && belowLeft, EDGE_SHAPE_RIGHT_CORNER, EDGE_SHAPE_LEFT_CORNER)
			 : EDGE_SHAPE_NONE,
		forcedStyle);
	PlaceEdgePiece(w, h, EDGE_SIDE_RIGHT,
		right ? shape(!above && aboveRight, !below && belowRight, EDGE_SHAPE_LEFT_CORNER, EDGE_SHAPE_RIGHT_CORNER)
			  : EDGE_SHAPE_NONE,
		forcedStyle);
}

// Keeps at most one piece per panel side by removing the old one before adding the new. The old
// style is carried over, so a piece doesn't change its look when only its shape changes.
void C_BreakableSurface::PlaceEdgePiece(int w, int h, int side, int shape, int forcedStyle)
{
	int style = -1;
	for (unsigned short i = m_EdgeList.Head(); i != m_EdgeList.InvalidIndex(); i = m_EdgeList.Next(i))
	{
		const EdgePiece &piece = m_EdgeList[i];
		if (piece.m_nWidth == w && piece.m_nHeight == h && piece.m_nSide == side)
		{
			style = piece.m_nStyle;
			m_EdgeList.Remove(i);
			break;
		}
	}
	// A side without an old piece draws a style even if it is then forced or the shape is none, so
	// moving this below those checks would change the sequence of random numbers.
	if (style < 0)
		style = random_stream ? random_stream->RandomInt(0, 2) : RandomInt(0, 2);
	if (forcedStyle != -1)
		style = forcedStyle;
	// By now the old piece is gone, so a side that lost its neighbour ends with no piece, and the
	// panel's style bits stay as they were.
	if (shape == EDGE_SHAPE_NONE)
		return;
	const EdgePiece piece{static_cast<unsigned char>(w), static_cast<unsigned char>(h),
		static_cast<unsigned char>(side), static_cast<unsigned char>(shape), static_cast<unsigned char>(style)};
	unsigned short group = m_EdgeList.InvalidIndex();
	// Puts the piece next to one of the same shape and style. The draw loops change material or
	// texture only when shape or style differs from the previous piece, so a scattered list would
	// still draw right but with more changes.
	for (unsigned short i = m_EdgeList.Head(); i != m_EdgeList.InvalidIndex(); i = m_EdgeList.Next(i))
	{
		if (m_EdgeList[i].m_nShape == shape && m_EdgeList[i].m_nStyle == style)
		{
			group = i;
			break;
		}
	}
	if (group != m_EdgeList.InvalidIndex())
		m_EdgeList.InsertAfter(group, piece);
	else
		m_EdgeList.AddToTail(piece);
	// Stores the style in bits 2 and 3 (style 2 becomes 0x8), keeps the upper four bits and clears
	// the intact and stale bits. The byte holds one style per panel, so the side placed last
	// decides it.
	m_nPanelBits[w][h] = static_cast<unsigned char>((m_nPanelBits[w][h] & 0xF0) | (style * 4));
}

void C_BreakableSurface::UpdatePartitionEntry()
{
	BaseClass::UpdatePartitionEntry();
	for (int w = 0; w < kSide; ++w)
	{
		for (int h = 0; h < kSide; ++h)
		{
			m_nPanelBits[w][h] |= kStaleBit;
			// Passes the panel's stored style, which gives the pieces of a broken panel one common
			// style in place of separate random ones. Intact panels are turned away inside
			// ComputeEdges.
			ComputeEdges(w, h, PanelStyle(w, h));
		}
	}
}

bool C_BreakableSurface::IsTranslucentModel()
{
	return m_bIsBroken ? true : BaseClass::IsTranslucentModel();
}

// While broken, the surface is installed as the brush renderer around the base class's draw, so
// that drawing comes back through RenderBrushSurface. The renderer is taken out again afterwards,
// or later brush models would be handed to this entity.
int C_BreakableSurface::DrawModelNow(int flags)
{
	if (!m_bReadyToDraw)
		return 0;
	if (m_bIsBroken)
	{
		if (render)
			render->InstallBrushSurfaceRenderer(this);
		BaseClass::DrawModelNow(flags | 0x80000000);
	}
	else
	{
		BaseClass::DrawModelNow(flags);
	}
	if (render)
		render->InstallBrushSurfaceRenderer(nullptr);
	return 0;
}

// Takes the axes of a viewer looking straight at the face, against its normal, and scales them to
// one panel. Adding widthStep moves one panel to that viewer's right, heightStep one panel up.
void C_BreakableSurface::FaceAxes(Vector &widthStep, Vector &heightStep) const
{
	QAngle angles;
	DirectionToAngles(-m_vNormal, angles);
	Vector right, up;
	AnglesToVectors(angles, nullptr, &right, &up);
	widthStep = right * m_flPanelWidth;
	heightStep = up * m_flPanelHeight;
}

bool C_BreakableSurface::RenderBrushSurface(IClientEntity *, IBrushSurface *surface)
{
	Vector widthStep, heightStep;
	FaceAxes(widthStep, heightStep);
	// Only tile has grout, and it goes first so that the panels and edge pieces are drawn after
	// it.
	if (m_nSurfaceType == 1)
		DrawGrout(surface, widthStep, heightStep);
	DrawIntactPanels(surface, widthStep, heightStep);
	DrawEdgePieces(surface, widthStep, heightStep);
	return false;
}

void C_BreakableSurface::DrawGrout(IBrushSurface *surface, const Vector &widthStep, const Vector &heightStep)
{
	if (!g_pActiveMaterialSystem)
		return;
	static const float kGroutColour[4] = {0.41f, 0.35f, 0.24f, 1.0f};
	IMesh *mesh = nullptr;
	int lastStyle = -1, lastShape = -1;
	for (unsigned short i = m_EdgeList.Head(); i != m_EdgeList.InvalidIndex(); i = m_EdgeList.Next(i))
	{
		const EdgePiece &piece = m_EdgeList[i];
		// Starting at -1 matches no stored piece, so the first one always fetches a mesh. The edge
		// material is handed to GetDynamicMesh directly instead of being bound with this entity.
		if (piece.m_nStyle != lastStyle || piece.m_nShape != lastShape)
		{
			lastStyle = piece.m_nStyle;
			lastShape = piece.m_nShape;
			mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr,
				m_EdgeMaterials[piece.m_nShape * 3 + piece.m_nStyle].m_Material);
		}
		// A is the panel's lower left corner, moved 0.3 units out along the normal; B, C and D
		// follow by way of lower right, upper right and upper left.
		const Vector a = m_vCorner + widthStep * piece.m_nWidth + heightStep * piece.m_nHeight + m_vNormal * 0.3f;
		const Vector b = a + widthStep;
		const Vector c = b + heightStep;
		const Vector d = c - widthStep;
		const float(&uv)[4][2] = kSideTexCoords[piece.m_nSide];
		const QuadVertex vertices[4] = {{a, uv[0]}, {b, uv[1]}, {c, uv[2]}, {d, uv[3]}};
		DrawQuad(mesh, vertices, m_vNormal, kGroutColour, surface, false);
	}
}

// Merges each column's unbroken runs into single quads to save draws. In a column of 5 with panel
// 2 broken, the runs are 0 to 1 and 3 to 4, so two quads are drawn. Texture coordinate 0 spans a
// run once, whatever its height.
void C_BreakableSurface::DrawIntactPanels(IBrushSurface *surface, const Vector &widthStep, const Vector &heightStep)
{
	if (!g_pActiveMaterialSystem)
		return;
	static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	// Must be set before the Bind below, because binding with this entity is when the proxy reads
	// the current texture.
	m_pCurrentTexture = m_IntactTexture;
	g_pActiveMaterialSystem->Bind(m_SurfaceMaterial, static_cast<IClientRenderable *>(this));
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh();
	const int wide = Wide();
	const int high = High();
	for (int w = 0; w < wide; ++w)
	{
		int h = 0;
		while (h < high)
		{
			if (!(m_nPanelBits[w][h] & kIntactBit))
			{
				++h;
				continue;
			}
			const int start = h;
			while (h < high && (m_nPanelBits[w][h] & kIntactBit))
				++h;
			const Vector a = m_vCorner + widthStep * static_cast<float>(w) + heightStep * static_cast<float>(start);
			const Vector b = a + widthStep;
			const Vector c = b + heightStep * static_cast<float>(h - start);
			const Vector d = c - widthStep;
			const QuadVertex vertices[4] = {{a, kUnrotatedTexCoords[0]}, {b, kUnrotatedTexCoords[1]},
				{c, kUnrotatedTexCoords[2]}, {d, kUnrotatedTexCoords[3]}};
			DrawQuad(mesh, vertices, m_vNormal, kWhite, surface, true);
		}
	}
}

void C_BreakableSurface::DrawEdgePieces(IBrushSurface *surface, const Vector &widthStep, const Vector &heightStep)
{
	if (!g_pActiveMaterialSystem)
		return;
	static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	IMesh *mesh = nullptr;
	int lastStyle = -1, lastShape = -1;
	for (unsigned short i = m_EdgeList.Head(); i != m_EdgeList.InvalidIndex(); i = m_EdgeList.Next(i))
	{
		const EdgePiece &piece = m_EdgeList[i];
		if (piece.m_nStyle != lastStyle || piece.m_nShape != lastShape)
		{
			lastStyle = piece.m_nStyle;
			lastShape = piece.m_nShape;
			m_pCurrentTexture = m_EdgeMaterials[piece.m_nShape * 3 + piece.m_nStyle].m_Texture;
			// The material is the same for each group, but it has to be bound again for the proxy
			// to swap in the new texture. The mesh is fetched afterwards so that it draws with
			// that binding.
			g_pActiveMaterialSystem->Bind(m_SurfaceMaterial, static_cast<IClientRenderable *>(this));
			mesh = g_pActiveMaterialSystem->GetDynamicMesh();
		}
		const Vector a = m_vCorner + widthStep * piece.m_nWidth + heightStep * piece.m_nHeight;
		const Vector b = a + widthStep;
		const Vector c = b + heightStep;
		const Vector d = c - widthStep;
		// One texture serves the four sides: the row turns it by quarter turns to match the side
		// the piece hangs from.
		const float(&uv)[4][2] = kSideTexCoords[piece.m_nSide];
		const QuadVertex vertices[4] = {{a, uv[0]}, {b, uv[1]}, {c, uv[2]}, {d, uv[3]}};
		DrawQuad(mesh, vertices, m_vNormal, kWhite, surface, true);
	}
}

// ---------------------------------------------------------------------------
// The proxy.

bool CBreakableSurfaceProxy::Init(IMaterial *material, KeyValues *)
{
	m_pBaseTexture = material ? FindQuietVar(material, "$basetexture") : nullptr;
	// Without a "$basetexture" there is nothing to swap, and Init reports failure.
	return m_pBaseTexture != nullptr;
}

void CBreakableSurfaceProxy::OnBindEntity(C_BaseEntity *entity)
{
	// A null entity or one of another class casts to null, and the material keeps the texture it
	// had.
	auto *surface = dynamic_cast<C_BreakableSurface *>(entity);
	if (surface && m_pBaseTexture)
		m_pBaseTexture->SetTextureValue(surface->CurrentTexture());
}
