/*
 * Fills trace requests, records changed networked fields, spawns and removes entities, sizes them,
 * and finds players by client slot. Both removal routes set the kill flag before the entity's own
 * removal steps run, so a repeated request for the same entity returns early. Deletion at once
 * falls back to the delete list while a count of blocks is above zero or the list is being
 * released. Spawning finds the entity again through its handle afterwards, because the spawn may
 * have removed it.
 */
#include "server/core/util/serverutils.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/save/saverestore.h"
#include "server/core/util/tracefilter.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier1/mathlib.h"
#include "tier1/splines.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Trace requests and results.

void CTraceRay::InitLine(const Vector &start, const Vector &end)
{
	m_Start = start;
	m_Delta = end - start;
	m_StartOffset.Init();
	m_Extents.Init();
	m_IsRay = 1;
	// A line whose start equals its end is marked as not swept, so it tests a single point.
	m_IsSwept = DotProduct(m_Delta, m_Delta) != 0.0f ? 1 : 0;
	m_Pad[0] = m_Pad[1] = 0;
}

// The box is stored as a centre and half sizes. Mins (-16, -16, 0) and maxs (16, 16, 72) give
// extents (16, 16, 36) and move the start up by 36; the start offset (0, 0, -36) leads back to the
// caller's start.
void CTraceRay::InitBox(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs)
{
	m_Delta = end - start;
	m_IsSwept = DotProduct(m_Delta, m_Delta) != 0.0f ? 1 : 0;
	m_Extents = (maxs - mins) * 0.5f;
	// A box with a half diagonal under about 0.001 units is traced as a plain line.
	m_IsRay = DotProduct(m_Extents, m_Extents) < 1e-6f ? 1 : 0;
	Vector centre = (mins + maxs) * 0.5f;
	m_Start = start + centre;
	m_StartOffset = -centre;
	m_Pad[0] = m_Pad[1] = 0;
}

bool CTraceResult::HitWorld() const
{
	return m_pEnt == EntityFromIndex(0);
}

bool CTraceResult::HitNonWorldEntity() const
{
	return m_pEnt != nullptr && !HitWorld();
}

int CTraceResult::HitEntityIndex() const
{
	return m_pEnt ? m_pEnt->EntityIndex() : -1;
}

// ---------------------------------------------------------------------------
// Change tracking: a changed networked field is noted with its edict. Both
// limits (19 offsets a record, 100 records a frame) degrade to a full update
// of the entity, never to a lost change.

void ServerEdict::NoteChangedOffset(ServerEdict *edict, int offset)
{
	// A full update already covers every field, so single offsets no longer matter.
	if (edict->m_fStateFlags & FL_FULL_EDICT_CHANGED)
		return;
	edict->m_fStateFlags |= FL_EDICT_CHANGED;

	CEdictChangeRef *ref = engine->GetEdictChangeInfo(edict);
	CSharedEdictChangeInfo *shared = g_pSharedChangeInfo;
	// The edict's record index is valid only while its serial number equals the shared one;
	// otherwise the edict must claim a new record below.
	if (ref->m_iChangeInfoSerialNumber == shared->m_iSerialNumber)
	{
		CEdictChangeInfo *info = &shared->m_ChangeInfos[ref->m_iChangeInfo];
		for (int i = 0; i < info->m_nChangeOffsets; i++)
		{
			if (info->m_ChangeOffsets[i] == offset)
				return;
		}
		// Checked after the duplicate search: with 19 offsets stored, a repeat of one of them
		// still returns early, and only a twentieth different offset forces the full update.
		if (info->m_nChangeOffsets == MAX_CHANGE_OFFSETS)
		{
			ref->m_iChangeInfoSerialNumber = 0;
			edict->m_fStateFlags |= FL_FULL_EDICT_CHANGED;
		}
		else
		{
			info->m_ChangeOffsets[info->m_nChangeOffsets] = static_cast<uint16>(offset);
			info->m_nChangeOffsets++;
		}
	}
	else if (shared->m_nChangeInfos == MAX_EDICT_CHANGE_INFOS)
	{
		ref->m_iChangeInfoSerialNumber = 0;
		edict->m_fStateFlags |= FL_FULL_EDICT_CHANGED;
	}
	else
	{
		// Claims the next unused record and stamps it with the current serial number, so later
		// changes to this edict are added to it.
		ref->m_iChangeInfo = shared->m_nChangeInfos;
		shared->m_nChangeInfos++;
		ref->m_iChangeInfoSerialNumber = shared->m_iSerialNumber;
		CEdictChangeInfo *info = &shared->m_ChangeInfos[ref->m_iChangeInfo];
		info->m_ChangeOffsets[0] = static_cast<uint16>(offset);
		info->m_nChangeOffsets = 1;
	}
}

// ---------------------------------------------------------------------------
// Spawning, removal and the precache window.

namespace
{
// While above 0, immediate deletion queues the entity instead.
int32 g_nImmediateDeleteBlocks = 0;
bool g_bPrecacheAllowed = false;

// Kind of model data whose asynchronous loading is off while entities spawn.
const int MODEL_ASYNC_LOAD_KIND = 3;
} // namespace

void UTIL_RemoveEntity(CBaseEntity *entity)
{
	if (entity)
		UTIL_RemoveNetworkable(entity->GetNetworkObject());
}

void UTIL_RemoveNetworkable(IServerNetworkable *networkable)
{
	if (!networkable)
		return;
	CBaseEntity *entity = networkable->GetEntityObject();
	if (!entity || entity->IsMarkedForDeletion())
		return;
	// Marked before the removal steps, so that a removal requested again from within them stops at
	// the check above.
	networkable->AddEngineFlags(EFL_KILLME);
	entity->PrepareForRemoval();
	entity->m_iName = nullptr;
	gEntList.AddToDeleteList(networkable);
}

void UTIL_DeleteEntityNow(CBaseEntity *entity)
{
	if (!entity || entity->IsMarkedForDeletion())
		return;
	// While blocked, and while the delete list is being emptied (whose
	// entries must stay valid until released), the entity is queued.
	if (g_nImmediateDeleteBlocks > 0 || gEntList.IsReleasingDeleteList())
	{
		// Must happen before this function sets the flag itself, since the queueing function
		// ignores an entity that is already marked.
		UTIL_RemoveNetworkable(entity->GetNetworkObject());
		return;
	}
	entity->AddEngineFlags(EFL_KILLME);
	entity->PrepareForRemoval();
	entity->DestroyAndFree();
}

void UTIL_DisableImmediateDelete()
{
	// Two blocks followed by one unblock leave the count at 1, and deletions are still queued;
	// every block needs its own unblock.
	++g_nImmediateDeleteBlocks;
}

void UTIL_EnableImmediateDelete()
{
	--g_nImmediateDeleteBlocks;
}

int RunEntitySpawn(CBaseEntity *entity)
{
	if (!entity)
		return 0;
	CModelCacheLock lock;
	// Taken before the spawn, because the pointer may no longer be usable afterwards; the handle
	// can still be looked up.
	const CBaseHandle handle = entity->GetEntityHandle();
	// The previous setting is kept and put back after the spawn, not simply switched on.
	const bool asyncLoad = mdlcache ? mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, false) : false;
	entity->SpawnEntity();
	if (mdlcache)
		mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, asyncLoad);

	// The spawn may have removed the entity (freed at once or queued).
	if (gEntList.LookupEntity(handle) != entity || entity->IsMarkedForDeletion())
		return -1;

	// A global name seen for the first time is recorded as on, with the current map. A name
	// recorded as dead removes the entity, and one recorded for another map (compared ignoring
	// case) makes it dormant. A dormant entity still counts as spawned: it is announced below and
	// gives 0.
	if (entity->m_iGlobalname)
	{
		const char *mapName = gpGlobals ? gpGlobals->m_pszMapName : nullptr;
		const int index = GlobalState_IndexOf(entity->m_iGlobalname);
		if (index < 0)
		{
			GlobalState_Add(entity->m_iGlobalname, mapName ? mapName : "", GLOBAL_ON);
		}
		else if (GlobalState_StateAt(index) == GLOBAL_DEAD)
		{
			// Returning here skips the spawn notification, so an entity removed by its global
			// state is not announced.
			entity->RemoveMe();
			return -1;
		}
		else if (V_CompareNoCase(GlobalState_MapAt(index) ? GlobalState_MapAt(index) : "", mapName ? mapName : "") != 0)
		{
			entity->MakeDormant();
		}
	}
	gEntList.NotifyEntitySpawned(entity);
	return 0;
}

bool PrecacheAllowedNow()
{
	return g_bPrecacheAllowed;
}

void SetPrecacheAllowed(bool allowed)
{
	g_bPrecacheAllowed = allowed;
}

// ---------------------------------------------------------------------------
// Traces.

void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs)
{
	// Each axis is checked separately; equal values are accepted, so a flat or point-sized box is
	// valid.
	for (int i = 0; i < 3; i++)
	{
		if (mins[i] > maxs[i])
			Error("%s: backwards mins/maxs", entity ? CBaseEntity::GetDebugLabel(entity) : "<NULL>");
	}
	entity->SetCollisionBounds(mins, maxs);
}

void UTIL_SetModel(CBaseEntity *entity, const char *modelPath)
{
	int index = modelinfo->GetModelIndex(modelPath);
	if (index < 0)
	{
		Error("%i/%s - %s:  UTIL_SetModel:  not precached: %s\n", entity->EntityIndex(), entity->GetEntityName(),
			entity->GetClassname(), modelPath);
	}
	entity->SetModelNumber(index);
	entity->m_ModelName = MakePooledString(modelPath);
	entity->RefreshTransmitState();

	// These zero bounds stay in use when the index yields no model, giving the entity a
	// point-sized box.
	Vector mins(0.0f, 0.0f, 0.0f);
	Vector maxs(0.0f, 0.0f, 0.0f);
	const EngineModel *model = modelinfo->GetModel(index);
	if (model)
		modelinfo->GetModelRenderBounds(model, mins.Base(), maxs.Base());
	UTIL_SetEntitySize(entity, mins, maxs);
}

void *AllocZeroed(size_t size)
{
	void *memory = g_pMemAlloc->Alloc(size);
	if (memory)
		memset(memory, 0, size);
	return memory;
}

// ---------------------------------------------------------------------------
// The vehicle driver's path segment.

void DriverSplineSegment::Prepare()
{
	// The curve runs between the two middle points; the outer two only shape its bends.
	const Vector &start = m_vecPoints[1];
	const Vector &end = m_vecPoints[2];

	m_EndPlane.normal = end - start;
	VectorNormalize(m_EndPlane.normal);
	m_EndPlane.type = 5;
	// A point's dot product with the normal, minus this distance, is negative before the end and
	// positive past it. From (0, 0, 0) to (100, 0, 0) the distance is 100, and a point at x = 60
	// gives -40.
	m_EndPlane.dist = DotProduct(m_EndPlane.normal, end);
	m_EndPlane.pad[0] = m_EndPlane.pad[1] = 0;
	PlaneSignBits(m_EndPlane);

	// Adds up straight chords between samples at t = 0.1, 0.2 and so on to 1.0, so a bent curve
	// measures slightly shorter than it is.
	m_flLength = 0.0f;
	Vector previous = start;
	for (int i = 1; i <= 10; i++)
	{
		float t = static_cast<float>(i) * 0.1f;
		Vector point;
		CatmullRomSpline(m_vecPoints[0], m_vecPoints[1], m_vecPoints[2], m_vecPoints[3], t, point);
		Vector chord = point - previous;
		m_flLength += MathSqrt(DotProduct(chord, chord));
		previous = point;
	}
}

Vector DriverSplineSegment::EvaluatePoint(float t) const
{
	Vector point;
	CatmullRomSpline(m_vecPoints[0], m_vecPoints[1], m_vecPoints[2], m_vecPoints[3], t, point);
	return point;
}

// The length of the result is the speed per unit of t, not per unit of distance, so normalise it
// when only the direction is wanted.
Vector DriverSplineSegment::EvaluateTangent(float t) const
{
	Vector tangent;
	CatmullRomTangent(m_vecPoints[0], m_vecPoints[1], m_vecPoints[2], m_vecPoints[3], t, tangent);
	return tangent;
}

CBaseEntity *UTIL_PlayerAtIndex(int clientIndex)
{
	// Slots start at 1 because edict 0 is the world; with 16 clients, 1 to 16 are accepted.
	if (!engine || !gpGlobals || clientIndex < 1 || clientIndex > gpGlobals->m_nMaxClients)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(clientIndex);
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict->GetUnknown()->GetEntityObject();
}

CBasePlayer *UTIL_SinglePlayerHost()
{
	if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
		return nullptr;
	return ToBasePlayer(UTIL_PlayerAtIndex(1));
}
