/*
 * Sends the decal kinds to clients as temp entities, using one global object per kind as a
 * reusable message. The TE_ functions copy their arguments into that object, turning null pointers
 * into zero vectors or angles, and then call Create to play it back to the filter's recipients.
 * The RunTest methods put sample values into the object, mostly at a point found by tracing ahead
 * of the tester, and broadcast it without delay. Because the objects outlive each send, every
 * field has to be written before Create, or the value of an earlier send goes out again.
 */
#include "server/effects/tedecals.h"

#include <cstddef>

#include "tier1/mathlib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The projected test uses its own height and distance, closer in than the trace the other decal
// tests make. The range is how far the decal is projected, not where it starts.
constexpr float kProjectedTestHeight = 24.0f;
constexpr float kProjectedTestDistance = 24.0f;
constexpr float kProjectedTestRange = 1024.0f;
} // namespace

// Each table pairs the nested base table with the kind's own property list. The list is a macro
// that takes the property maker and the class, so offsets are computed from the class named here;
// a table built with another class would read the wrong fields.
BEGIN_SEND_TABLE(DT_TEBSPDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_BSPDECAL(TE_SEND_PROP, CTEBSPDecal)
END_SEND_TABLE_BUILDER(DT_TEBSPDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBSPDecal)

BEGIN_SEND_TABLE(DT_TEDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_DECAL(TE_SEND_PROP, CTEDecal)
END_SEND_TABLE_BUILDER(DT_TEDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEDecal)

BEGIN_SEND_TABLE(DT_TEWorldDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_WORLDDECAL(TE_SEND_PROP, CTEWorldDecal)
END_SEND_TABLE_BUILDER(DT_TEWorldDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEWorldDecal)

BEGIN_SEND_TABLE(DT_TEProjectedDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_PROJECTEDDECAL(TE_SEND_PROP, CTEProjectedDecal)
END_SEND_TABLE_BUILDER(DT_TEProjectedDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEProjectedDecal)

BEGIN_SEND_TABLE(DT_TEFootprintDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_FOOTPRINTDECAL(TE_SEND_PROP, CTEFootprintDecal)
END_SEND_TABLE_BUILDER(DT_TEFootprintDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEFootprintDecal)

// The player last on the wire, first in the kind.
BEGIN_SEND_TABLE(DT_TEPlayerDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_PLAYERDECAL(TE_SEND_PROP, CTEPlayerDecal)
END_SEND_TABLE_BUILDER(DT_TEPlayerDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEPlayerDecal)

void CTEPlayerDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nPlayer = 1;
	m_nEntity = 0;
	// The point comes from a trace against brushes only, so the decal lands on world or brush
	// geometry even when a player or prop stands in between. That agrees with entity 0, the world,
	// set above.
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryPlayer(*this);
}

void CTEBSPDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nEntity = 0;
	m_nIndex = 0;
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryPlayer(*this);
}

void CTEDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nEntity = 0;
	m_nIndex = 0;
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryPlayer(*this);
}

void CTEWorldDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nIndex = 0;
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryPlayer(*this);
}

void CTEProjectedDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_flDistance = kProjectedTestRange;
	m_nIndex = 0;
	m_angRotation = angles;
	// No trace is made here: the start point is given and the receiver projects from it. The point
	// ignores pitch while the rotation keeps it, so looking down from (0, 0, 0) at yaw 0 still
	// starts at (24, 0, 24), with only the projection tilted.
	m_vecOrigin = TempEntityTestPoint(origin, angles, kProjectedTestHeight, kProjectedTestDistance);
	SendToEveryPlayer(*this);
}

void TE_BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex, int decalIndex)
{
	g_TEBSPDecal.m_vecOrigin = VectorOrZero(position);
	g_TEBSPDecal.m_nEntity = entityIndex;
	g_TEBSPDecal.m_nIndex = decalIndex;
	g_TEBSPDecal.Create(filter, delay);
}

void TE_Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
	int hitbox, int decalIndex)
{
	g_TEDecal.m_vecOrigin = VectorOrZero(position);
	g_TEDecal.m_vecStart = VectorOrZero(start);
	g_TEDecal.m_nEntity = entityIndex;
	g_TEDecal.m_nHitbox = hitbox;
	g_TEDecal.m_nIndex = decalIndex;
	g_TEDecal.Create(filter, delay);
}

void TE_WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex)
{
	g_TEWorldDecal.m_vecOrigin = VectorOrZero(position);
	g_TEWorldDecal.m_nIndex = decalIndex;
	g_TEWorldDecal.Create(filter, delay);
}

void TE_ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	float distance, int decalIndex)
{
	g_TEProjectedDecal.m_vecOrigin = VectorOrZero(position);
	// Null angles mean zero rotation. They are handled here by hand because VectorOrZero covers
	// vectors only.
	g_TEProjectedDecal.m_angRotation = angles ? *angles : QAngle(0.0f, 0.0f, 0.0f);
	g_TEProjectedDecal.m_flDistance = distance;
	g_TEProjectedDecal.m_nIndex = decalIndex;
	g_TEProjectedDecal.Create(filter, delay);
}

// This kind has no RunTest of its own, so a tester run falls to the base one, which prints the
// name and resends whatever this function stored last.
void TE_FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction,
	int entityIndex, int decalIndex, unsigned char materialType)
{
	CTEFootprintDecal &decal = g_TEFootprintDecal;
	decal.m_vecOrigin = VectorOrZero(origin);
	decal.m_vecDirection = VectorOrZero(direction);
	decal.m_nEntity = entityIndex;
	decal.m_nIndex = decalIndex;
	// The field is a plain char, so a material code above 127 may be held as a negative number;
	// the cast keeps the same eight bits.
	decal.m_chMaterialType = static_cast<char>(materialType);
	// Normalising has to come after the copy, since the caller's vector is const, and before
	// Create, which sends the stored field. A direction of (0, 3, 4) goes out as (0, 0.6, 0.8).
	VectorNormalize(decal.m_vecDirection);
	decal.Create(filter, delay);
}

void TE_PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player, int entityIndex)
{
	g_TEPlayerDecal.m_vecOrigin = VectorOrZero(position);
	g_TEPlayerDecal.m_nPlayer = player;
	g_TEPlayerDecal.m_nEntity = entityIndex;
	g_TEPlayerDecal.Create(filter, delay);
}
