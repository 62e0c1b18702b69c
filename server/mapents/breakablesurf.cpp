/*
 * Turns a flat glass or tile brush into a grid of panes on its first break, then breaks panes one
 * by one. BreakIntoPanes builds the grid once, from the quad's four vertices; traced hits, touches
 * and the "Shatter" input call it first if needed, then pick panes by grid coordinates. Each pane
 * holds a support value, -1 once broken, and a present flag that is networked. On glass, every
 * broken pane schedules BreakThink, which recomputes support and lets weak panes fall, so a hole
 * can spread over several thinks. A pane that falls may become a window_pane entity, which bursts
 * on touch.
 */
#include "server/mapents/breakablesurf.h"
#include "server/physics/physicssounds.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/imodelinfo.h"
#include "engine/imodelmaterials.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/tempentssystem.h"
#include "game_shared/util/traces.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicsimpactdamage.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(func_breakable_surf, CBreakableSurface);
REGISTER_ENTITY_FACTORY(window_pane, CWindowPane);

// The breakable-glass collision group: panes do not burst on each other.
#define COLLISION_GROUP_BREAKABLE_GLASS 6

namespace
{
int EngineRandom(int lo, int hi)
{
	// Without a random stream this yields the low bound, so coin flips come out as 0 and the code
	// stays deterministic.
	return random_stream ? random_stream->RandomInt(lo, hi) : lo;
}

// A C-library random float in lo..hi.
float LibraryRandomFloat(float lo, float hi)
{
	return lo + (hi - lo) * (static_cast<float>(rand()) / static_cast<float>(RAND_MAX));
}

Vector LibraryRandomVector(float lo, float hi)
{
	// Three separate statements fix the order of the draws; as constructor arguments their order
	// of evaluation would be unspecified.
	const float x = LibraryRandomFloat(lo, hi);
	const float y = LibraryRandomFloat(lo, hi);
	const float z = LibraryRandomFloat(lo, hi);
	return Vector(x, y, z);
}

// A float pane bound as an index inside 0..limit: clamped before the
// conversion, so that a huge or invalid value cannot overflow the integer.
int ClampedIndex(float value, int limit)
{
	// Written as a negated comparison so that NaN, for which every comparison is false, also ends
	// up as 0.
	if (!(value > 0.0f))
		return 0;
	if (value >= static_cast<float>(limit))
		return limit;
	return static_cast<int>(value);
}

const char *const kTileMaterials[] = {
	"models/brokentile/tilebroken_03a", "models/brokentile/tilebroken_03b", "models/brokentile/tilebroken_03c",
	"models/brokentile/tilebroken_03d", "models/brokentile/tilebroken_02a", "models/brokentile/tilebroken_02b",
	"models/brokentile/tilebroken_02c", "models/brokentile/tilebroken_02d", "models/brokentile/tilebroken_01a",
	"models/brokentile/tilebroken_01b", "models/brokentile/tilebroken_01c", "models/brokentile/tilebroken_01d",
};
const char *const kGlassMaterials[] = {
	"models/brokenglass/glassbroken_solid", "models/brokenglass/glassbroken_01a",
	"models/brokenglass/glassbroken_01b", "models/brokenglass/glassbroken_01c",
	"models/brokenglass/glassbroken_01d", "models/brokenglass/glassbroken_02a",
	"models/brokenglass/glassbroken_02b", "models/brokenglass/glassbroken_02c",
	"models/brokenglass/glassbroken_02d", "models/brokenglass/glassbroken_03a",
	"models/brokenglass/glassbroken_03b", "models/brokenglass/glassbroken_03c",
	"models/brokenglass/glassbroken_03d",
};
} // namespace

#define SURF_OFFSET(field) static_cast<int>(offsetof(CBreakableSurface, field))

// Clients get the grid geometry and one present bit per pane; the support values stay on the
// server. Pane counts travel in 8 unsigned bits, so the grid limits must stay below 256, and the
// surface type in 2 bits, so it must stay within 0..3.
BEGIN_SEND_TABLE(DT_BreakableSurface)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_nNumWide", SURF_OFFSET(m_nNumWide), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nNumHigh", SURF_OFFSET(m_nNumHigh), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flPanelWidth", SURF_OFFSET(m_flPanelWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flPanelHeight", SURF_OFFSET(m_flPanelHeight), 4, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_vNormal", SURF_OFFSET(m_vNormal), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vCorner", SURF_OFFSET(m_vCorner), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_bIsBroken", SURF_OFFSET(m_bIsBroken), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nSurfaceType", SURF_OFFSET(m_nSurfaceType), 4, 2, SPROP_UNSIGNED),
	MakeSendPropInteger("m_RawPanelBitVec", SURF_OFFSET(m_RawPanelBitVec), 1, 1, SPROP_UNSIGNED),
	MakeSendPropArray(BREAKSURF_MAX_PANES, 1, "m_RawPanelBitVec"),
END_SEND_TABLE(DT_BreakableSurface)

IMPLEMENT_SERVER_CLASS_RECORD(CBreakableSurface, DT_BreakableSurface)

CServerClassRecord *CBreakableSurface::GetNetworkClass()
{
	return &g_CBreakableSurface_ServerClass;
}

// Vertices, fragility and the quad error come from the map; the grid and both pane arrays are
// saved so that a half-broken surface restores as it was. The think and touch functions are listed
// because the save system stores such pointers by name.
BEGIN_DATADESC(CBreakableSurface)
	DEFINE_KEYFIELD(m_nSurfaceType, FIELD_INTEGER, "surfacetype"),
	DEFINE_KEYFIELD(m_nFragility, FIELD_INTEGER, "fragility"),
	DEFINE_KEYFIELD(m_vLLVertex, FIELD_VECTOR, "lowerleft"),
	DEFINE_KEYFIELD(m_vULVertex, FIELD_VECTOR, "upperleft"),
	DEFINE_KEYFIELD(m_vLRVertex, FIELD_VECTOR, "lowerright"),
	DEFINE_KEYFIELD(m_vURVertex, FIELD_VECTOR, "upperright"),
	DEFINE_KEYFIELD(m_nQuadError, FIELD_INTEGER, "error"),
	DEFINE_FIELD(m_nNumWide, FIELD_INTEGER),
	DEFINE_FIELD(m_nNumHigh, FIELD_INTEGER),
	DEFINE_FIELD(m_flPanelWidth, FIELD_FLOAT),
	DEFINE_FIELD(m_flPanelHeight, FIELD_FLOAT),
	DEFINE_FIELD(m_vNormal, FIELD_VECTOR),
	DEFINE_FIELD(m_vCorner, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bIsBroken, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nNumBrokenPanes, FIELD_INTEGER),
	DEFINE_ARRAY(m_flSupport, FIELD_FLOAT, BREAKSURF_MAX_PANES),
	DEFINE_ARRAY(m_RawPanelBitVec, FIELD_BOOLEAN, BREAKSURF_MAX_PANES),
	DEFINE_FUNCTION(BreakThink),
	DEFINE_ENTITYFUNC(SurfaceTouch),
	DEFINE_INPUTFUNC(FIELD_VECTOR, "Shatter", InputShatter),
END_DATADESC()

CBreakableSurface::CBreakableSurface()
{
	// Support 1 is a fully held pane. Both arrays must agree from the start: present exactly where
	// support is not negative.
	for (int i = 0; i < BREAKSURF_MAX_PANES; ++i)
	{
		m_flSupport[i] = 1.0f;
		m_RawPanelBitVec[i] = true;
	}
}

void CBreakableSurface::PrecacheAssets()
{
	// Falling panes are created while the game runs, so their class is precached here along with
	// the shard materials. The material set depends on the surface type, so the key values have to
	// be read before this runs.
	UTIL_PrecacheOther("window_pane");
	if (m_nSurfaceType == SHATTERSURFACE_TILE)
		for (const char *material : kTileMaterials)
			PrecacheMaterialFile(material);
	else
		for (const char *material : kGlassMaterials)
			PrecacheMaterialFile(material);
	BaseClass::PrecacheAssets();
}

void CBreakableSurface::SpawnEntity()
{
	BaseClass::SpawnEntity();
	StoreCollisionGroup(COLLISION_GROUP_BREAKABLE_GLASS);
	m_bIsBroken = false;

	// The "error" key reports a brush that cannot become a grid: 1 for several drawn faces, 2 for
	// a drawn face that is not a quad. Either one removes the entity.
	if (m_nQuadError == 1)
	{
		Warning("Rejecting func_breakablesurf.  Has multiple faces that aren't NODRAW.\n");
		UTIL_RemoveEntity(this);
	}
	else if (m_nQuadError == 2)
	{
		Warning("Rejecting func_breakablesurf.  Drawn face isn't a quad.\n");
		UTIL_RemoveEntity(this);
	}

	// The surface must have exactly one material. A missing model or missing material interface
	// counts as a failure too and removes the entity.
	const EngineModel *model = modelinfo ? modelinfo->GetModel(m_nModelIndex) : nullptr;
	if (!model || !modelmaterials || modelmaterials->GetModelMaterialCount(model) != 1)
	{
		Warning("Encountered func_breakablesurf that has a material applied to more than one surface!\n");
		UTIL_RemoveEntity(this);
	}
	else if (const char *material = modelmaterials->GetModelMaterialName(model, 0))
	{
		// A material may name a crack material of its own; it is precached only when the variable
		// exists and is not empty.
		char crack[256];
		if (modelmaterials->GetMaterialVarText(material, "$crackmaterial", crack, sizeof(crack)) && crack[0])
			PrecacheMaterialFile(crack);
	}

	for (int i = 0; i < BREAKSURF_MAX_PANES; ++i)
		m_RawPanelBitVec[i] = true;
	NoteNetworkVarChanged(m_RawPanelBitVec);
}

// ---------------------------------------------------------------------------
// The pane grid

void CBreakableSurface::PaneAxes(Vector &right, Vector &up) const
{
	// Right and up span the plane of the surface, and both grid directions follow them. They
	// depend on m_vNormal, so the normal has to be computed before any pane position.
	AnglesToVectors(PaneAngles(), nullptr, &right, &up);
}

QAngle CBreakableSurface::PaneAngles() const
{
	QAngle angles;
	// The angles look against the normal, into the surface. Shard effects, falling panes and the
	// grid axes share them and therefore line up.
	DirectionToAngles(-m_vNormal, angles);
	return angles;
}

bool CBreakableSurface::PaneBroken(int w, int h) const
{
	// Positions outside the grid count as broken, so callers may pass -1 or h + 2 without checking
	// bounds, and ShatterPaneAt and DropPaneAt simply do nothing there.
	if (w < 0 || w >= m_nNumWide || h < 0 || h >= m_nNumHigh)
		return true;
	// The exact float comparison works because -1 is stored as a literal, while computed supports
	// are not negative.
	return Support(w, h) == -1.0f;
}

void CBreakableSurface::PaneCoordinates(const Vector &point, float &w, float &h) const
{
	Vector right, up;
	PaneAxes(right, up);
	// The result is in panes, with a fraction: 30 units along right with panes 12.5 wide gives
	// 2.4, which is column 2, 40 percent across.
	const Vector offset = point - m_vCorner;
	// A direction without panes has a pane size of 0: nothing to divide by,
	// and no pane can be addressed there.
	w = m_flPanelWidth > 0.0f ? DotProduct(offset, right) / m_flPanelWidth : -1.0f;
	h = m_flPanelHeight > 0.0f ? DotProduct(offset, up) / m_flPanelHeight : -1.0f;
}

Vector CBreakableSurface::PanePosition(int w, int h) const
{
	Vector right, up;
	PaneAxes(right, up);
	// This is the pane's corner nearest m_vCorner, not its centre; the centre lies half a pane
	// further along both axes.
	return m_vCorner + right * (static_cast<float>(w) * m_flPanelWidth) +
		up * (static_cast<float>(h) * m_flPanelHeight);
}

// Adds up the eight neighbours by weight. Grid edges count as the frame and hold fully, while a
// broken neighbour gives 0. A fully surrounded pane gets 1.01 + 1.25 + 4 * 1 + 2 * 0.25 = 6.76,
// about 1 after BreakThink divides by 6.75. With the pane below gone it is 5.51, or about 0.82.
// The pane below weighs most and the two upper corners least.
float CBreakableSurface::ComputeSupport(int w, int h) const
{
	// The -1 of a broken pane is a marker, not a weight; unclamped it would subtract from the sum.
	auto s = [this](int x, int y) {
		const float value = Support(x, y);
		return value < 0.0f ? 0.0f : value;
	};
	const bool top = h == m_nNumHigh - 1, bottom = h == 0;
	const bool left = w == 0, right = w == m_nNumWide - 1;
	float sum = 0.0f;
	// The extra 0.01 keeps the sum above 0 even with all neighbours gone, giving about 0.0015
	// after the division.
	sum += top ? 1.01f : s(w, h + 1) + 0.01f;
	sum += bottom ? 1.25f : s(w, h - 1) * 1.25f;
	sum += left ? 1.0f : s(w - 1, h);
	sum += right ? 1.0f : s(w + 1, h);
	sum += (bottom || left) ? 1.0f : s(w - 1, h - 1);
	sum += (bottom || right) ? 1.0f : s(w + 1, h - 1);
	sum += (top || right) ? 0.25f : s(w + 1, h + 1) * 0.25f;
	sum += (top || left) ? 0.25f : s(w - 1, h + 1) * 0.25f;
	return sum;
}

void CBreakableSurface::StorePresent(int index, bool present)
{
	// Unchanged flags are not reported to the network. BreakThink stores support for all standing
	// panes on each pass, and this keeps that from marking them as changed.
	if (m_RawPanelBitVec[index] == present)
		return;
	NoteNetworkVarChanged(&m_RawPanelBitVec[index]);
	m_RawPanelBitVec[index] = present;
}

void CBreakableSurface::StoreSupport(int w, int h, float value)
{
	// The two arrays use different layouts: support is stored by column with a fixed stride, the
	// present flags by row with the actual grid width. In a grid 8 wide, pane (3, 2) has flag 3 +
	// 2 * 8 = 19. Changing m_nNumWide without resetting the flags would therefore scramble them.
	m_flSupport[w * BREAKSURF_MAX_HIGH + h] = value;
	StorePresent(w + h * m_nNumWide, value >= 0.0f);
}

void CBreakableSurface::MarkPaneBroken(int w, int h)
{
	if (w < 0 || w >= m_nNumWide || h < 0 || h >= m_nNumHigh)
		return;
	// Callers check PaneBroken first; a second call for the same pane would count it twice.
	++m_nNumBrokenPanes;
	StoreSupport(w, h, -1.0f);
	// A lost pane weakens its neighbours, so support is recomputed on a think due at once rather
	// than recursively here.
	SetThinkContext(static_cast<BASEPTR>(&CBreakableSurface::BreakThink), 0.0f, nullptr);
	ScheduleThink(Now());
}

// Returns true only if this call broke the pane, which lets the bullet code tell a fresh hit from
// one through a hole or past the grid.
bool CBreakableSurface::ShatterPaneAt(int w, int h, const Vector &force, const Vector &forcePosition)
{
	if (PaneBroken(w, h))
		return false;
	MarkPaneBroken(w, h);
	SendShards(PanePosition(w, h), PaneAngles(), force, forcePosition, m_flPanelWidth, m_flPanelHeight, 4.0f);
	PlayDamageSound();
	return true;
}

void CBreakableSurface::DropPaneAt(int w, int h)
{
	if (PaneBroken(w, h))
		return;
	MarkPaneBroken(w, h);
	const Vector position = PanePosition(w, h);
	const Vector zero(0, 0, 0);
	// The pane falls under its own weight, so its shards get no push; the piece itself goes on as
	// a window_pane.
	SendShards(position, PaneAngles(), zero, zero, 12.0f, 12.0f, 4.0f);
	PlayDamageSound();
	if (CWindowPane *pane = CWindowPane::CreateAt(position, PaneAngles()))
	{
		// This replaces the gentler spin of up to 50 that CreateAt has just assigned.
		const Vector spin = LibraryRandomVector(-120.0f, 120.0f);
		pane->AssignAngularVelocity(QAngle(spin.x, spin.y, spin.z));
	}
}

// Clears the grid without sending shards or sounds. The blast code sends its shards before this
// call, because it still has to read which panes stand.
void CBreakableSurface::MarkAllPanesBroken()
{
	for (int w = 0; w < m_nNumWide; ++w)
		for (int h = 0; h < m_nNumHigh; ++h)
		{
			StoreSupport(w, h, -1.0f);
			++m_nNumBrokenPanes;
		}
	SetThinkContext(static_cast<BASEPTR>(&CBreakableSurface::BreakThink), 0.0f, nullptr);
	ScheduleThink(Now());
	// The loop also counts panes that were already broken, so the total is set outright here.
	m_nNumBrokenPanes = m_nNumWide * m_nNumHigh;
}

// Runs once per surface, guarded by m_bIsBroken. Afterwards the grid is complete but no pane is
// missing yet; the caller chooses which ones break.
void CBreakableSurface::BreakIntoPanes(CBaseEntity *breaker)
{
	if (m_bIsBroken)
		return;
	// The break sound of the surface's material.
	PhysicsBreakSound(this, PhysicsObject(), CurrentAbsOrigin());
	m_bIsBroken = true;
	NoteNetworkVarChanged(&m_bIsBroken);
	m_iHealth = 0;
	m_OnBreak.FireWithoutValue(breaker ? breaker : this, this);

	// Both edges start from the lower left vertex's side of the subtraction: one is lower left
	// minus lower right, the other lower left minus upper left. Their cross product is the surface
	// normal.
	Vector widthEdge = m_vLLVertex - m_vLRVertex;
	Vector heightEdge = m_vLLVertex - m_vULVertex;
	VectorCrossProduct(widthEdge, heightEdge, m_vNormal);
	VectorNormalize(m_vNormal);
	NoteNetworkVarChanged(&m_vNormal);

	Vector right, up;
	PaneAxes(right, up);
	// The quad's vertices may be named a quarter turn away from the pane axes. Then the first edge
	// is perpendicular to right, and the edges trade roles so that width is measured along right.
	if (fabsf(DotProduct(right, widthEdge)) < 0.5f)
	{
		const Vector oldWidth = widthEdge;
		widthEdge = -heightEdge;
		heightEdge = -oldWidth;
	}
	// The corner is the grid's origin. With unswapped edges, if right runs from lower left to
	// lower right and up from lower left to upper left, both dot products are negative and the
	// lower left vertex is taken.
	if (DotProduct(right, widthEdge) < 0.0f)
		m_vCorner = DotProduct(up, heightEdge) < 0.0f ? m_vLLVertex : m_vULVertex;
	else
		m_vCorner = DotProduct(up, heightEdge) < 0.0f ? m_vLRVertex : m_vURVertex;
	NoteNetworkVarChanged(&m_vCorner);

	const float width = widthEdge.Length(), height = heightEdge.Length();
	// Panes are about 12 units in size, stretched to fill the surface: a width of 100 gives 8
	// columns of 12.5 each. At the grid limit the panes grow larger instead.
	m_nNumWide = ClampedIndex(width / 12.0f, BREAKSURF_MAX_WIDE);
	m_nNumHigh = ClampedIndex(height / 12.0f, BREAKSURF_MAX_HIGH);
	// A direction narrower than a pane gets no panes and a pane size of 0.
	m_flPanelWidth = m_nNumWide > 0 ? width / static_cast<float>(m_nNumWide) : 0.0f;
	m_flPanelHeight = m_nNumHigh > 0 ? height / static_cast<float>(m_nNumHigh) : 0.0f;
	NoteNetworkVarChanged(&m_nNumWide);
	NoteNetworkVarChanged(&m_nNumHigh);
	NoteNetworkVarChanged(&m_flPanelWidth);
	NoteNetworkVarChanged(&m_flPanelHeight);

	for (int i = 0; i < BREAKSURF_MAX_PANES; ++i)
	{
		m_flSupport[i] = 1.0f;
		m_RawPanelBitVec[i] = true;
	}
	NoteNetworkVarChanged(m_RawPanelBitVec);

	// The brush stops being solid here: whatever stands on it loses its ground and the physics
	// object goes. That comes after the break sound, which takes the physics object. As a
	// non-solid trigger the surface still receives touches, which go to SurfaceTouch.
	DropStandingEntities();
	ReleasePhysicsObject();
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER | FSOLID_NOT_SOLID);
	SetTouch(static_cast<ENTITYFUNCPTR>(&CBreakableSurface::SurfaceTouch));
}

void CBreakableSurface::SendShards(const Vector &position, const QAngle &angles, const Vector &force,
	const Vector &forcePosition, float width, float height, float shardSize)
{
	Vector at = position, push = force;
	int front[3] = {255, 255, 255}, back[3] = {255, 255, 255};
	// Tile shards start 8 units behind the face, fly against the given force at three quarters of
	// its strength, and have different front and back colours. Glass uses white and the values as
	// passed.
	if (m_nSurfaceType == SHATTERSURFACE_TILE)
	{
		at = position - m_vNormal * 8.0f;
		push = force * -0.75f;
		front[0] = 89, front[1] = 120, front[2] = 83;
		back[0] = 99, back[1] = 76, back[2] = 21;
	}
	if (!g_pTempEnts)
		return;
	CPASFilter filter(at);
	g_pTempEnts->ShatterSurface(filter, 0.0f, &at, &angles, &push, &forcePosition, width, height, 4.0f,
		m_nSurfaceType, front[0], front[1], front[2], back[0], back[1], back[2]);
}

void CBreakableSurface::BreakThink()
{
	// Tile panes do not depend on each other, so a hole in tile does not spread.
	if (m_nSurfaceType == SHATTERSURFACE_TILE)
		return;
	// All sums are taken from the old values before any is stored, so the result does not depend
	// on the order in which panes are visited. Only entries of standing panes are filled, and the
	// second loop reads only those.
	float sums[BREAKSURF_MAX_PANES];
	for (int w = 0; w < m_nNumWide; ++w)
		for (int h = 0; h < m_nNumHigh; ++h)
			if (!PaneBroken(w, h))
				sums[w * BREAKSURF_MAX_HIGH + h] = ComputeSupport(w, h);

	// Fragility 100 gives a threshold of 0.2. At fragility 0 nothing falls, since support is never
	// below 0.
	const float breakValue = static_cast<float>(m_nFragility) * 0.01f * 0.2f;
	for (int w = 0; w < m_nNumWide; ++w)
		for (int h = 0; h < m_nNumHigh; ++h)
		{
			if (PaneBroken(w, h))
				continue;
			const float support = sums[w * BREAKSURF_MAX_HIGH + h] / 6.75f;
			StoreSupport(w, h, support);
			if (support < breakValue)
			{
				if (EngineRandom(0, 1))
					DropPaneAt(w, h);
				else
					ShatterPaneAt(w, h, Vector(0, 0, 0), Vector(0, 0, 0));
				// A fall may weaken the next panes, so another pass follows. A pass without a fall
				// schedules none, and the collapse ends.
				ScheduleThink(Now());
			}
		}
}

// ---------------------------------------------------------------------------
// Damage, touch and "Shatter"

void CBreakableSurface::ShatterRandomNeighbours(int w, int h, const Vector &direction, const Vector &position)
{
	// The pane above goes with a chance of one half, and the one above that with one quarter.
	if (EngineRandom(0, 1) == 0)
	{
		ShatterPaneAt(w, h + 1, direction * 1000.0f, position);
		if (EngineRandom(0, 1) == 0)
			ShatterPaneAt(w, h + 2, direction * 1000.0f, position);
	}
}

void CBreakableSurface::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	const Vector end = trace ? trace->m_vecEnd : CurrentAbsOrigin();
	const float damage = info.GetDamage();
	// Converting a non-finite or huge float to int is undefined, so such damage leaves the health
	// alone. Health does not decide the break: any traced hit breaks an intact surface.
	m_iHealth -= std::isfinite(damage) && fabsf(damage) < 1e9f ? static_cast<int>(damage) : 0;
	variant_t health;
	health.AssignFloat(static_cast<float>(m_iHealth));
	m_OnHealthChanged.Fire(health, info.AttackerEntity(), this);

	if (!m_bIsBroken)
		BreakIntoPanes(info.AttackerEntity());

	const int type = info.GetDamageType();
	if (type & (DMG_BULLET | DMG_CLUB))
	{
		float fw, fh;
		PaneCoordinates(end, fw, fh);
		// The range is checked before the conversion, because -0.3 would truncate to column 0.
		// Here it becomes -1, which ShatterPaneAt ignores.
		const int w = fw >= 0.0f && fw < 16.0f ? static_cast<int>(fw) : -1;
		const int h = fh >= 0.0f && fh < 16.0f ? static_cast<int>(fh) : -1;
		if (ShatterPaneAt(w, h, direction * 500.0f, end))
		{
			CEffectParams params;
			params.m_vOrigin = end;
			params.m_vNormal = trace ? trace->m_Plane.normal : Vector(0, 0, 0);
			DispatchEffectToClients("GlassImpact", params);
			if (m_nSurfaceType == SHATTERSURFACE_TILE)
				return;
			// A hit within the outer fifth of a pane takes the neighbour on that side as well: at
			// 3.9 panes across, column 3 breaks and column 4 follows.
			const float across = fw - static_cast<float>(w);
			if (across > 0.8f && w + 1 != m_nNumWide)
				ShatterPaneAt(w + 1, h, direction * 500.0f, end);
			else if (across < 0.2f && w != 0)
				ShatterPaneAt(w - 1, h, direction * 500.0f, end);
			const float upward = fh - static_cast<float>(h);
			if (upward > 0.8f && h != m_nNumHigh - 1)
				ShatterPaneAt(w, h + 1, direction * 500.0f, end);
			else if (upward < 0.2f && h != 0)
				ShatterPaneAt(w, h - 1, direction * 500.0f, end);
			ShatterRandomNeighbours(w, h, direction, end);
		}
		return;
	}
	if (type & (DMG_BLAST | DMG_SONIC))
	{
		if (m_nSurfaceType != SHATTERSURFACE_GLASS)
			return;
		// The push follows the normal, on whichever side the blast travels towards.
		const Vector force = m_vNormal * (DotProduct(m_vNormal, direction) > 0.0f ? 3000.0f : -3000.0f);
		const int total = m_nNumWide * m_nNumHigh;
		if (m_nNumBrokenPanes >= total)
			return;
		// While less than a tenth of the panes is missing, the surface goes as one sheet in a
		// single message. With 80 panes that means up to 7 broken.
		if (static_cast<float>(m_nNumBrokenPanes) < static_cast<float>(total) * 0.1f)
		{
			SendShards(m_vCorner, PaneAngles(), force, end, static_cast<float>(m_nNumWide) * m_flPanelWidth,
				static_cast<float>(m_nNumHigh) * m_flPanelHeight, 4.0f);
		}
		else
		{
			for (int w = 0; w < m_nNumWide; ++w)
			{
				int run = 0;
				// Standing panes stacked in a column are sent as one tall strip, which saves
				// messages. The loop goes one step past the top so that a run reaching the top row
				// is sent too.
				for (int j = 0; j <= m_nNumHigh; ++j)
				{
					if (j < m_nNumHigh && !PaneBroken(w, j))
					{
						++run;
						continue;
					}
					if (run > 0)
						SendShards(PanePosition(w, j - run), PaneAngles(), force, end, m_flPanelWidth,
							static_cast<float>(run) * m_flPanelHeight, 4.0f);
					run = 0;
				}
			}
		}
		MarkAllPanesBroken();
		return;
	}

	CBaseEntity *attacker = info.AttackerEntity();
	const Vector point = attacker ? attacker->CurrentAbsOrigin() : end;
	float fw, fh;
	PaneCoordinates(point, fw, fh);
	// Far-off or non-finite coordinates are dropped before the integer conversion.
	if (!std::isfinite(fw) || !std::isfinite(fh) || fabsf(fw) > 64.0f || fabsf(fh) > 64.0f)
		return;
	const int w = static_cast<int>(fw), h = static_cast<int>(fh);
	for (int x = w - 4; x <= w + 3; ++x)
		for (int y = h - 4; y <= h + 3; ++y)
			if (abs(x - w) + abs(y - h) < EngineRandom(2, 5))
				ShatterPaneAt(x, y, direction * 500.0f, end);
}

void CBreakableSurface::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	// Only an intact surface takes impact damage here. Above 10 the damage is queued to break it;
	// a smaller impact can only leave a crack decal, if the spawn flag allows it.
	if (!m_bIsBroken)
	{
		int damageType = 0;
		const bool glass = m_nSurfaceType != SHATTERSURFACE_TILE;
		const float damage = CalculateDefaultPhysicsDamage(index, event, 1.0f, false, damageType,
			glass ? "glass" : nullptr, (m_spawnflags & SF_BREAKABLESURF_DAMAGE_FROM_HELD_OBJECTS) != 0);
		Vector point(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
		if (event->pInternalData)
		{
			event->pInternalData->GetContactPoint(point);
			event->pInternalData->GetSurfaceNormal(normal);
		}
		if (damage > 10.0f)
		{
			// The surface gives way: it stops pushing back while the damage waits
			// for the end of the step.
			if (IPhysicsObject *object = event->pObjects[index])
				object->SetMass(10.0f);
			CBaseEntity *other = event->pEntities[!index];
			// The contact normal is flipped when this surface is the first object of the pair, so
			// that the force has the same sense for either index.
			const Vector force = index == 0 ? normal * -1.0f : normal;
			CTakeDamageInfo info(other, other, force, point, damage, damageType);
			PhysicsQueueCollisionDamage(this, info, event, index);
		}
		else if (damage > 0.0f && (m_spawnflags & SF_BREAKABLESURF_CRACK_DECALS))
		{
			CTraceResult trace;
			// A short trace through the contact point finds the exact spot and surface property;
			// the decal is sent only if the trace hits this surface.
			UTIL_TraceLineIgnore(point - normal, point + normal, 0x400B, nullptr, 0, &trace);
			if (trace.m_pEnt == this)
			{
				CEffectParams data;
				data.m_vOrigin = trace.m_vecEnd;
				data.m_vStart = trace.m_vecStart;
				data.m_nSurfaceProp = trace.m_Surface.m_nSurfaceProps;
				data.m_nDamageType = 128;
				data.m_nHitBox = trace.m_nHitbox;
				data.m_nEntIndex = EntityIndex();
				DispatchEffectToClients("Impact", data);
			}
		}
	}
	BaseClass::PhysicsCollided(index, event);
}

// Breaks the surface without picking panes, and returns 0 in every case. Crush must be the sole
// damage type to count, while blast or slash may be combined with others but work on glass only.
int CBreakableSurface::ApplyDamage(const CTakeDamageInfo &info)
{
	const int type = info.GetDamageType();
	if (!m_bIsBroken && type == DMG_CRUSH)
	{
		BreakIntoPanes(info.AttackerEntity());
		return 0;
	}
	if (m_nSurfaceType != SHATTERSURFACE_GLASS)
		return 0;
	if ((type & DMG_BLAST) || (type & DMG_SLASH))
		BreakIntoPanes(info.AttackerEntity());
	return 0;
}

void CBreakableSurface::SurfaceTouch(CBaseEntity *other)
{
	if (!other)
		return;
	const Vector velocity = other->CurrentAbsVelocity();
	// Tile gives way only to something moving at 500 units per second or more; glass breaks at any
	// touch.
	if (m_nSurfaceType == SHATTERSURFACE_TILE && velocity.Length() < 500.0f)
		return;
	// The grid exists only once the surface has broken: break first, so a
	// first touch is measured against real panes rather than an empty grid.
	if (!m_bIsBroken)
		BreakIntoPanes(other);
	Vector mins, maxs;
	other->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	float w[2], h[2];
	const Vector corners[2] = {maxs, mins};
	for (int i = 0; i < 2; ++i)
	{
		const float d = DotProduct(corners[i] - m_vCorner, m_vNormal);
		PaneCoordinates(corners[i] + m_vNormal * d, w[i], h[i]);
	}
	// The touching box becomes a half-open block of panes: a span from 2.3 to 4.1 columns gives
	// first 2 and end 5, so columns 2, 3 and 4 break. A box wholly off the grid gives an empty
	// range.
	const int firstColumn = ClampedIndex(floorf(fminf(w[0], w[1])), m_nNumWide);
	const int endColumn = ClampedIndex(ceilf(fminf(static_cast<float>(m_nNumWide), fmaxf(w[0], w[1]))), m_nNumWide);
	const int firstRow = ClampedIndex(floorf(fminf(h[0], h[1])), m_nNumHigh);
	const int endRow = ClampedIndex(ceilf(fminf(static_cast<float>(m_nNumHigh), fmaxf(h[0], h[1]))), m_nNumHigh);

	const Vector force = velocity * 5.0f;
	const Vector position = other->GetLocalOrigin();
	for (int row = firstRow; row < endRow; ++row)
	{
		if (EngineRandom(0, 1))
			ShatterPaneAt(firstColumn - 1, row, force, position);
		for (int column = firstColumn; column < endColumn; ++column)
			ShatterPaneAt(column, row, force, position);
		if (EngineRandom(0, 1))
			ShatterPaneAt(endColumn + 1, row, force, position);
	}
}

// The vector's x and y are fractions of the grid's width and height, and z is a radius in world
// units. On 10 columns of 12 units, x = 0.5 and radius 24 give centre 5 and columns 3 to 7 as
// candidates.
void CBreakableSurface::InputShatter(inputdata_t &data)
{
	const Vector value = data.value.VectorValue();
	if (!m_bIsBroken)
		BreakIntoPanes(nullptr);
	const float radius = value.z;
	if (m_flPanelWidth <= 0.0f || m_flPanelHeight <= 0.0f || !std::isfinite(value.x) || !std::isfinite(value.y) ||
		!std::isfinite(radius))
		return;
	const float cx = static_cast<float>(m_nNumWide) * value.x;
	const float cy = static_cast<float>(m_nNumHigh) * value.y;
	const float r1 = radius / m_flPanelWidth, r2 = radius / m_flPanelHeight;
	// The block's bounds are clamped to the grid before they become integers.
	const int firstColumn = ClampedIndex(cx - r1, m_nNumWide);
	const int endColumn = ClampedIndex(truncf(fminf(cx + r1, 64.0f)) + 1.0f, m_nNumWide);
	const int firstRow = ClampedIndex(cy - r2, m_nNumHigh);
	const int endRow = ClampedIndex(truncf(fminf(cy + r2, 64.0f)) + 1.0f, m_nNumHigh);
	for (int w = firstColumn; w < endColumn; ++w)
		for (int h = firstRow; h < endRow; ++h)
		{
			const float dx = (static_cast<float>(w) + 0.5f) * m_flPanelWidth - cx * m_flPanelWidth;
			const float dy = (static_cast<float>(h) + 0.5f) * m_flPanelHeight - cy * m_flPanelHeight;
			// The block is cut to a circle by pane centres. In that example and on the centre's
			// height, column 3 lies 18 units away and breaks, while column 7 at 30 units stays.
			if (dx * dx + dy * dy <= radius * radius)
				ShatterPaneAt(w, h, m_vNormal * 500.0f, PanePosition(w, h));
		}
}

// ---------------------------------------------------------------------------
// window_pane

BEGIN_DATADESC(CWindowPane)
	DEFINE_FUNCTION(Die),
	DEFINE_ENTITYFUNC(PaneTouch),
END_DATADESC()

void CWindowPane::PrecacheAssets()
{
	PrecacheModelFile("models/brokenglass_piece.mdl");
}

void CWindowPane::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	SetMoveKind(MOVETYPE_FLYGRAVITY);
	StoreTakeDamageMode(2);
	StoreCollisionGroup(COLLISION_GROUP_BREAKABLE_GLASS);
	AssignModel("models/brokenglass_piece.mdl");
}

void CWindowPane::PaneTouch(CBaseEntity *other)
{
	// Panes ignore their own collision group, which the surface shares, so a pane does not burst
	// on the surface it falls from or on other panes.
	if (other && other->m_CollisionGroup != COLLISION_GROUP_BREAKABLE_GLASS)
		Die();
}

void CWindowPane::Die()
{
	// The shards take over the pane's position and velocity, so they carry on in its direction of
	// fall.
	const Vector origin = CurrentAbsOrigin();
	const QAngle angles = CurrentAbsAngles();
	const Vector force = CurrentAbsVelocity();
	if (g_pTempEnts)
	{
		CPASFilter filter(origin);
		g_pTempEnts->ShatterSurface(filter, 0.0f, &origin, &angles, &force, &origin, 12.0f, 12.0f, 4.0f,
			SHATTERSURFACE_GLASS, 255, 255, 255, 255, 255, 255);
	}
	UTIL_RemoveEntity(this);
}

CWindowPane *CWindowPane::CreateAt(const Vector &origin, const QAngle &angles)
{
	CWindowPane *pane = dynamic_cast<CWindowPane *>(CreateEntityByName("window_pane"));
	if (!pane)
	{
		Msg("NULL Ent in CreateWindowPane!\n");
		return nullptr;
	}
	// Position and angles are set before the spawn runs. The touch function comes after it, so the
	// pane can burst only once it is fully set up.
	pane->AssignLocalOrigin(origin);
	pane->AssignLocalAngles(angles);
	RunEntitySpawn(pane);
	pane->SetTouch(static_cast<ENTITYFUNCPTR>(&CWindowPane::PaneTouch));
	const Vector spin = LibraryRandomVector(-50.0f, 50.0f);
	pane->AssignAngularVelocity(QAngle(spin.x, spin.y, spin.z));
	pane->SetBodyGroup(0, EngineRandom(0, 2));
	return pane;
}
