/*
 * Builds ladders out of two mount points and finds the places around them where a climber can step
 * off. A ladder's points begin as map positions; spawning orders them, settles them onto the floor
 * and then makes them relative to the ladder's origin, so code that runs later asks for world
 * positions through the two position methods. Dismount points are gathered at level start, once
 * the other entities exist to be found. A pair of end points builds its ladder in that same pass,
 * handing over world positions before the spawn, and then removes itself.
 */
#include "server/mapents/funcladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/ienginetrace.h"
#include "game_shared/movement/gamemovement.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// The end point code creates a ladder by this classname and casts the result without a check, so
// the name must stay bound to CFuncLadder.
REGISTER_ENTITY_FACTORY(func_useableladder, CFuncLadder);
REGISTER_ENTITY_FACTORY(info_ladder_dismount, CInfoLadderDismount);
REGISTER_ENTITY_FACTORY(func_ladderendpoint, CFuncLadderEndPoint);

ConVar sv_showladders("sv_showladders", "0", 0,
	"Show bbox and dismount points for all ladders (must be set before level load.)\n");

#define LADDER_OFFSET(field) static_cast<int>(offsetof(CFuncLadder, field))

// The mount points go out unscaled and, after spawn, relative to the ladder's origin, so a
// receiver has to add the origin itself.
BEGIN_SEND_TABLE(DT_FuncLadder)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropVector("m_vecPlayerMountPositionTop", LADDER_OFFSET(m_vecPlayerMountPositionTop), 12, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_vecPlayerMountPositionBottom", LADDER_OFFSET(m_vecPlayerMountPositionBottom), 12, 0,
		SPROP_NOSCALE),
	MakeSendPropVector("m_vecLadderDir", LADDER_OFFSET(m_vecLadderDir), 12, 0, SPROP_NOSCALE),
	MakeSendPropBool("m_bFakeLadder", LADDER_OFFSET(m_bFakeLadder), 1),
END_SEND_TABLE(DT_FuncLadder)

BEGIN_SEND_TABLE(DT_InfoLadderDismount)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
END_SEND_TABLE(DT_InfoLadderDismount)

IMPLEMENT_SERVER_CLASS_RECORD(CFuncLadder, DT_FuncLadder)
IMPLEMENT_SERVER_CLASS_RECORD(CInfoLadderDismount, DT_InfoLadderDismount)

BEGIN_DATADESC(CFuncLadder)
	DEFINE_KEYFIELD(m_vecPlayerMountPositionTop, FIELD_VECTOR, "point0"),
	DEFINE_KEYFIELD(m_vecPlayerMountPositionBottom, FIELD_VECTOR, "point1"),
	DEFINE_FIELD(m_vecLadderDir, FIELD_VECTOR),
	DEFINE_FIELD(m_bFakeLadder, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_OUTPUT(m_OnPlayerGotOnLadder, "OnPlayerGotOnLadder"),
	DEFINE_OUTPUT(m_OnPlayerGotOffLadder, "OnPlayerGotOffLadder"),
END_DATADESC()

namespace
{
// How far above a mount point the lift starts.
constexpr float kMountLift = 4.0f;
// Dismount points serve a ladder within this distance of a search point,
// and the search walks up the ladder in steps of this length.
constexpr float kDismountRadius = 100.0f;
// Shorter than the radius, so neighbouring search spheres overlap and leave no gap along the
// ladder. Halfway between two search points, 20 units from each, the reach sideways is still about
// 98 units.
constexpr float kDismountStep = 40.0f;
// Longer than any line across the world (coordinates within +-16384).
constexpr float kMaxLadderSearchLength = 65536.0f;
// The box a dismount point is drawn as.
const Vector kDismountMins(-16.0f, -16.0f, 0.0f);
const Vector kDismountMaxs(16.0f, 16.0f, 8.0f);

void TraceLadderHull(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	CTraceResult &trace)
{
	// The brush-only mask leaves characters out: a player standing at a mount point does not count
	// as blocking it, while a brush entity can.
	UTIL_TraceHullIgnore(start, end, mins, maxs, MASK_PLAYERSOLID_BRUSHONLY, nullptr, COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
}

// Reports a mount point whose player hull starts in solid.
bool ReportBlocked(const char *which, const Vector &point, const Vector &mins, const Vector &maxs)
{
	CTraceResult trace;
	// Start and end are the same point, so the trace moves nothing and only its start-in-solid
	// answer matters.
	TraceLadderHull(point, point, mins, maxs, trace);
	if (!trace.m_bStartSolid)
		return false;
	char stuckIn[512];
	CBaseEntity *entity = trace.m_pEnt;
	if (entity)
		snprintf(stuckIn, sizeof(stuckIn), "%s/%s", entity->GetClassname(), entity->GetEntityName());
	else
		snprintf(stuckIn, sizeof(stuckIn), "NULL");
	DevMsg(1, "Warning, funcladder with blocked %s point (%.2f %.2f %.2f) stuck in (%s)\n", which,
		static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z), stuckIn);
	return true;
}
} // namespace

// ---------------------------------------------------------------------------
// func_useableladder

CServerClassRecord *CFuncLadder::GetNetworkClass()
{
	return &g_CFuncLadder_ServerClass;
}

int CFuncLadder::RecomputeTransmitState()
{
	// The ladder is not drawn, yet clients need its mount points, so it is sent by visibility
	// instead of being dropped as an invisible entity.
	return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
}

void CFuncLadder::AssignEndPoints(const Vector &first, const Vector &second)
{
	// SpawnEntity passes the two members themselves. That works because each is first assigned to
	// itself and the swap comes afterwards.
	m_vecPlayerMountPositionTop = first;
	m_vecPlayerMountPositionBottom = second;
	if (m_vecPlayerMountPositionBottom.z > m_vecPlayerMountPositionTop.z)
		std::swap(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);

	// A point a little inside a floor ends on top of it; a free point, or
	// one deep in solid, stays where it is.
	for (Vector *point : {&m_vecPlayerMountPositionTop, &m_vecPlayerMountPositionBottom})
	{
		CTraceResult trace;
		// The sweep starts kMountLift above the point and comes down to it. A point 2 units inside
		// a floor starts 2 above the surface and ends on it; one 5 units inside starts in solid
		// and is left alone. Before SpawnEntity has set the hull, both extents are zero and this
		// is a plain line.
		TraceLadderHull(*point + Vector(0.0f, 0.0f, kMountLift), *point, m_vecHullMins, m_vecHullMaxs, trace);
		if (!trace.m_bStartSolid)
			*point = trace.m_vecEnd;
	}
	NoteNetworkVarChanged(&m_vecPlayerMountPositionTop);
	NoteNetworkVarChanged(&m_vecPlayerMountPositionBottom);
}

void CFuncLadder::SpawnEntity()
{
	BaseClass::SpawnEntity();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(0);
	SetCollisionGroupValue(0);
	m_ModelName = nullptr;

	// The transmit state is refreshed again below because the effect and engine flags set in
	// between can change its outcome.
	RefreshTransmitState();
	AddEffectFlags(EF_NODRAW);
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();

	// Without game rules or view vectors the hull stays zero: the traces become lines and the
	// bounds enclose just the two points.
	const CViewVectors *view = g_pGameRules ? g_pGameRules->PlayerViewVectors() : nullptr;
	if (view)
	{
		m_vecHullMins = view->m_vHullMin;
		m_vecHullMaxs = view->m_vHullMax;
	}

	AssignEndPoints(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);

	// The blocked test needs world positions, so it has to come before the origin is subtracted.
	const bool bottomBlocked = ReportBlocked("bottom", m_vecPlayerMountPositionBottom, m_vecHullMins, m_vecHullMaxs);
	const bool topBlocked = ReportBlocked("top", m_vecPlayerMountPositionTop, m_vecHullMins, m_vecHullMaxs);
	if ((bottomBlocked || topBlocked) && developer.GetInt() >= 2)
		m_debugOverlays |= OVERLAY_TEXT_BIT;

	// From here on the points are offsets from the ladder. AssignEndPoints expects world positions
	// and must not be called on them again after this.
	const Vector origin = CurrentAbsOrigin();
	m_vecPlayerMountPositionTop -= origin;
	m_vecPlayerMountPositionBottom -= origin;

	// The bounds start inside out, so the first point replaces both corners. With points at
	// heights 0 and 128 and a hull from (-16, -16, 0) to (16, 16, 72), the box runs from (-16,
	// -16, 0) to (16, 16, 200).
	Vector mins(16384.0f, 16384.0f, 16384.0f);
	Vector maxs(-16384.0f, -16384.0f, -16384.0f);
	for (const Vector &point : {m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom})
	{
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], point[axis]);
			maxs[axis] = std::max(maxs[axis], point[axis]);
		}
	}
	AssignSize(mins + m_vecHullMins, maxs + m_vecHullMaxs);

	// The spawn flag decides the networked value, and a change is announced only when the value
	// differs.
	const bool fake = (m_spawnflags & SF_LADDER_DONTGETON) != 0;
	if (fake != m_bFakeLadder)
	{
		NoteNetworkVarChanged(&m_bFakeLadder);
		m_bFakeLadder = fake;
	}
}

void CFuncLadder::TopPosition(Vector &out)
{
	// The offset is added in the ladder's local space and the sum converted to the world, so the
	// result is right only after SpawnEntity has made the points relative.
	ComputeAbsPosition(GetLocalOrigin() + m_vecPlayerMountPositionTop, &out);
}

void CFuncLadder::BottomPosition(Vector &out)
{
	ComputeAbsPosition(GetLocalOrigin() + m_vecPlayerMountPositionBottom, &out);
}

CInfoLadderDismount *CFuncLadder::DismountAt(int index) const
{
	// An index out of range gives null, and so does a dismount point that has been removed since
	// it was collected. The cast holds because CollectDismounts admits no other class.
	return index >= 0 && index < m_Dismounts.Count() ? static_cast<CInfoLadderDismount *>(m_Dismounts[index].Get())
	                                                 : nullptr;
}

void CFuncLadder::CollectDismounts(const Vector &origin, float radius)
{
	for (CBaseEntity *entity = gEntList.FindEntityOfClassNear(nullptr, "info_ladder_dismount", origin, radius); entity;
		 entity = gEntList.FindEntityOfClassNear(entity, "info_ladder_dismount", origin, radius))
	{
		if (!dynamic_cast<CInfoLadderDismount *>(entity))
			continue;
		// Search spheres overlap, so the same point turns up several times; the lookup keeps the
		// list free of duplicates.
		CHandle<CBaseEntity> handle(entity);
		if (m_Dismounts.Find(handle) >= 0)
			continue;
		// A dismount point tied to another ladder does not serve this one.
		if (entity->m_target && gEntList.FindEntityNamed(nullptr, entity->m_target) != this)
			continue;
		m_Dismounts.AddToTail(handle);
	}
}

void CFuncLadder::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();

	// Level start can come more than once for a ladder, so the list is emptied before it is
	// filled.
	m_Dismounts.Purge();
	Vector top;
	Vector bottom;
	TopPosition(top);
	BottomPosition(bottom);
	Vector direction = top - bottom;
	float length = direction.Length();
	VectorNormalize(direction);

	// The points come from map text: a ladder longer than the world (or of
	// no finite length) is searched along the world's size at most, instead
	// of step by step for ever.
	if (!std::isfinite(length))
		length = 0.0f;
	length = std::min(length, kMaxLadderSearchLength);
	// The walk below begins at the bottom and can stop short of the top, so the top gets a search
	// of its own.
	CollectDismounts(top, kDismountRadius);
	for (;;)
	{
		// A 100 unit ladder is searched at 0, 40 and 80 units above the bottom. A length of zero
		// still gets this one search, and the length limit keeps the loop to 1639 rounds.
		CollectDismounts(bottom, kDismountRadius);
		length -= kDismountStep;
		if (length <= 0.0f)
			break;
		bottom += direction * kDismountStep;
	}

	if (sv_showladders.GetInt() != 0)
		m_debugOverlays |= OVERLAY_TEXT_BIT;
}

void CFuncLadder::DrawDebugShapes()
{
	BaseClass::DrawDebugShapes();
	Vector top;
	Vector bottom;
	TopPosition(top);
	BottomPosition(bottom);
	DebugDraw::Box(top, m_vecHullMins, m_vecHullMaxs, 255, 0, 0, 127, 0.0f);
	DebugDraw::Box(bottom, m_vecHullMins, m_vecHullMaxs, 0, 0, 255, 127, 0.0f);
	DebugDraw::EntityBox(this, 200, 180, 63, 63, 0.0f);
	for (int i = 0; i < m_Dismounts.Count(); ++i)
	{
		// Handles are looked up afresh on each draw, so dismount points removed since level start
		// are skipped.
		if (CBaseEntity *dismount = m_Dismounts[i].Get())
			DebugDraw::Box(dismount->CurrentAbsOrigin(), kDismountMins, kDismountMaxs, 150, 0, 0, 63, 0.0f);
	}
}

void CFuncLadder::InputEnable(inputdata_t &)
{
	m_bDisabled = false;
}

void CFuncLadder::InputDisable(inputdata_t &)
{
	m_bDisabled = true;
}

// ---------------------------------------------------------------------------
// info_ladder_dismount

CServerClassRecord *CInfoLadderDismount::GetNetworkClass()
{
	return &g_CInfoLadderDismount_ServerClass;
}

void CInfoLadderDismount::DrawDebugShapes()
{
	BaseClass::DrawDebugShapes();
	if (developer.GetInt() != 0)
		DebugDraw::Box(CurrentAbsOrigin(), kDismountMins, kDismountMaxs, 127, 127, 127, 127, 0.0f);
}

// ---------------------------------------------------------------------------
// func_ladderendpoint

void CFuncLadderEndPoint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The partner may have been activated first, built the ladder and marked both for removal.
	// Going on here would build a second ladder.
	if (IsMarkedForDeletion())
		return;

	// A missing target and a target of another class both fail the cast below, and this end point
	// then stays in the map without a ladder.
	CBaseEntity *other = m_target ? gEntList.FindEntityNamed(nullptr, m_target) : nullptr;
	if (!dynamic_cast<CFuncLadderEndPoint *>(other))
	{
		DevMsg(1, "func_ladderendpoint(%s) without matching target\n", GetEntityName());
		return;
	}

	if (CFuncLadder *ladder = static_cast<CFuncLadder *>(CreateEntityByName("func_useableladder")))
	{
		// Points and origin are world positions and must both be set before the spawn, which
		// subtracts the origin from the points. The spawn also repeats the floor adjustment with
		// the real player hull.
		ladder->AssignEndPoints(CurrentAbsOrigin(), other->CurrentAbsOrigin());
		ladder->SetAbsoluteOrigin(CurrentAbsOrigin());
		ladder->SetParentByName(m_iParent);
		ladder->m_iName = m_iName;
		RunEntitySpawn(ladder);
	}
	// Both end points go even when no ladder could be created.
	UTIL_RemoveEntity(other);
	UTIL_RemoveEntity(this);
}
