// How an entity comes into being and goes away: construction, the step that
// gives it its classname and its place in the entity list, creation by
// classname at a place, the steps before removal and destruction; model
// precaching; dormancy; the think functions that fade, vanish or remove an
// entity; and the delayed shadow-distance change.
#include "server/core/entity/baseentity.h"

#include <cstring>

#include "engine/icollideable.h"
#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "server/animation/modelsoundscache.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "server/physics/physcollisionevents.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

namespace
{
// The edict the next constructed entity attaches to (set while
// CreateEntityByName creates at a given index).
ServerEdict *g_pReservedEdict = nullptr;

// Render mode used while fading.
const uint8 RENDER_MODE_FADING = 2;

// A vanishing entity stays while a player is nearer than 256 units, or
// nearer than 1500 units and looking its way.
const float VANISH_STAY_DISTANCE_SQUARED = 65536.0f;
const float VANISH_IGNORE_DISTANCE_SQUARED = 2250000.0f;

// Coordinates and speeds inside the world.
const float WORLD_COORD_LIMIT = 16384.0f;
const float WORLD_SPEED_LIMIT = 2000.0f;

const char SHADOW_CAST_DIST_CONTEXT[] = "ShadowCastDistThink";

// The longest extension kept from a model path.
const int MODEL_EXTENSION_LENGTH = 7;
} // namespace

void ReserveEdictForNextEntity(ServerEdict *edict)
{
	g_pReservedEdict = edict;
}

ServerEdict *ReservedEdictForNextEntity()
{
	return g_pReservedEdict;
}

// ---------------------------------------------------------------------------
// Memory, construction and destruction.

void *CBaseEntity::operator new(size_t size)
{
	return engine->AllocEntityMemory(size);
}

void CBaseEntity::operator delete(void *memory)
{
	engine->FreeEntityMemory(memory);
}

CBaseEntity::CBaseEntity(bool serverOnly)
{
	// The handles and contexts start empty (-1 and no elements) by their own
	// constructors; m_flGravity keeps what the engine's entity memory holds.
	m_PredictableID.Clear();
	m_Collision.Attach(this);
	m_Network.Init(this);

	StoreAlternateSorting(false);
	StoreCollisionGroup(COLLISION_GROUP_NONE);
	StoreParentAttachment(0);
	StoreElasticity(1.0f);
	StoreShadowCastDistance(0.0f);
	m_flDesiredShadowCastDistance = 0.0f;
	StoreRenderColor(255, 255, 255, 255);
	StoreTeamNumber(0);
	m_iInitialTeamNum = 0;
	StoreModelIndex(0);
	StoreFriction(1.0f);

	m_iEFlags |= EFL_CONSTRUCTED | EFL_NO_THINK_FUNCTION | EFL_NO_SIMULATION;
	m_debugOverlays = 0;
	m_pMessageLog = nullptr;
	m_pPhysicsObject = nullptr;
	m_nLastThinkTick = gpGlobals->m_nTickCount;
	m_nSimulationTick = -1;
	SetIdentityMatrix3x4(m_rgflCoordinateFrame);
	m_nWaterTouch = 0;
	m_nSlimeTouch = 0;
	m_Collision.SetSolidKind(SOLID_NONE);
	m_Collision.SetSolidFlagBits(0);
	SetMoveKind(MOVETYPE_NONE, 0);
	AssignOwner(nullptr);
	m_iEFlags &= ~EFL_CHECK_UNTOUCH;
	m_ModelName = nullptr;
	if (m_nTransmitStateOwnedCounter == 0)
		RecomputeTransmitState();
	m_nTransmitStateOwnedCounter = 0;
	SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	if (m_fFlags != 0)
		EntityFlagsChangedAt(&m_fFlags);
	m_fFlags = 0;

	if (serverOnly)
		m_iEFlags |= EFL_SERVER_ONLY;
	AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
	m_iEFlags |= EFL_CONSTRUCTED;
}

bool g_bInDestructor = false;

void ReportHandleAccessInDestructor(IHandleEntity *entity)
{
	CBaseEntity *target = static_cast<CBaseEntity *>(entity);
	Warning("Access of EHANDLE/CHandle for class %s:%p in destructor!\n", target->GetClassname(),
		static_cast<void *>(target));
}

void CBaseEntity::DestroyAndFree()
{
	// A destructor that deletes another entity finds the flag as it left it.
	const bool outer = g_bInDestructor;
	g_bInDestructor = true;
	delete this;
	g_bInDestructor = outer;
}

CBaseEntity::~CBaseEntity()
{
	// Touches, damage and sounds the physics step queued for it must not
	// reach it after it is gone.
	g_CollisionEvents.RemoveEntityRecords(this);
	ReleasePhysicsObject();
	// The entities it touches end their touches with it; what stands on it
	// loses its link (its own step clears its on-ground flag). Unlinking
	// resolves the partners' handles, which is expected here: the flag is
	// off meanwhile and back as it was afterwards (an entity destroyed
	// without DestroyAndFree never had it set).
	const bool deleting = g_bInDestructor;
	g_bInDestructor = false;
	RemoveAllTouchLinks(this);
	RemoveAllGroundLinks(this);
	DestroyAllAttachedDataObjects();
	g_bInDestructor = deleting;
	if (m_RefEHandle.IsValid())
		gEntList.RemoveEntity(m_RefEHandle);
	m_OnUser1.FreeActions();
	m_OnUser2.FreeActions();
	m_OnUser3.FreeActions();
	m_OnUser4.FreeActions();
	FreeMessageLog();
}

void CBaseEntity::FinishConstruction(const char *classname)
{
	if (classname)
		SetClassnameText(classname);

	if (m_iEFlags & EFL_SERVER_ONLY)
	{
		// When the list is full the entity gets no handle: its creator sees
		// that and refuses it.
		gEntList.AddNonNetworkableEntity(this);
	}
	else
	{
		if (!(m_iEFlags & EFL_NO_AUTO_EDICT_ATTACH))
		{
			ServerEdict *reserved = g_pReservedEdict;
			g_pReservedEdict = nullptr;
			m_Network.AttachEdict(reserved);
		}
		ServerEdict *edict = GetEdict();
		if (edict)
		{
			gEntList.AddNetworkableEntity(this, engine->IndexOfEdict(edict));
			edict->m_pNetworkable = &m_Network;
		}
	}
	CheckGamePhysicsSimulation();
	UpdateNoThinkFlag(false);
}

// ---------------------------------------------------------------------------
// Creation at a place.

CBaseEntity *CBaseEntity::CreateUnspawned(const char *classname, const Vector &origin, const QAngle &angles,
	CBaseEntity *owner)
{
	CBaseEntity *entity = CreateEntityByName(classname, -1);
	if (!entity)
		return nullptr;
	entity->AssignLocalOrigin(origin);
	if (entity->GetLocalAngles() != angles)
	{
		entity->AssignLocalAngles(angles);
		entity->StoreSimulationTime(gpGlobals->m_flCurTime);
	}
	entity->AssignOwner(owner);
	gEntList.NotifyEntityCreated(entity);
	return entity;
}

CBaseEntity *CBaseEntity::CreateSpawned(const char *classname, const Vector &origin, const QAngle &angles,
	CBaseEntity *owner)
{
	CBaseEntity *entity = CreateUnspawned(classname, origin, angles, owner);
	if (entity)
		RunEntitySpawn(entity);
	return entity;
}

// ---------------------------------------------------------------------------
// Removal and dormancy.

namespace
{
// Whether the entity is in the parent's list of children. The walk is
// bounded: the links come from a saved game.
bool IsInChildChainOf(CBaseEntity *parent, CBaseEntity *entity)
{
	int steps = 0;
	for (CBaseEntity *child = parent->FirstMoveChild(); child && steps < NUM_ENT_ENTRIES;
		 child = child->NextMovePeer(), ++steps)
	{
		if (child == entity)
			return true;
	}
	return false;
}
} // namespace

void CBaseEntity::AfterRestore()
{
	// m_fFlags bits of animated bodies: handed to a client ragdoll, being
	// dissolved, burning.
	const int kHandedToClientRagdoll = 0x20000000;
	const int kDissolvingOrBurning = 0x18000000;

	SimThinkList_Update(this);

	// The saved touch links are checked again on the next frame; the
	// triggers the entity stands in now link silently (their starts were
	// fired before the save).
	if (m_iEFlags & EFL_CHECK_UNTOUCH)
	{
		touchStamp++;
		TouchCheckList_Add(this);
	}
	g_bTouchingAfterRestore = true;
	TouchTriggersHere(nullptr);
	g_bTouchingAfterRestore = false;

	if (m_fFlags & kHandedToClientRagdoll)
	{
		StoreRenderFX(0);
		AddEffectFlags(EF_NODRAW);
		RemoveEntityFlags(kDissolvingOrBurning);
	}

	// A parent that was not restored with its child (a level transition
	// brought only the child) has no link to it: attach again.
	CBaseEntity *moveParent = MoveParentEntity();
	if (moveParent && !IsInChildChainOf(moveParent, this))
	{
		CBaseEntity *namedParent = m_pParent.Get();
		DetachFromParentKeepPlace(this);
		m_pParent = nullptr;
		StoreMoveParent(nullptr);
		AttachToParent(namedParent, m_iParentAttachment);
	}
}

void CBaseEntity::PrepareForRemoval()
{
	g_bRemovalHookCalled = true;
	StopLoopedSounds();
	gEntList.NotifyEntityRemoved(m_RefEHandle);
	if (GetEdict() && !(m_fFlags & FL_KILLME))
	{
		EntityFlagsChangedAt(&m_fFlags);
		m_fFlags |= FL_KILLME;
	}
	// Global entities that are removed stay removed in later levels.
	if (m_iGlobalname)
	{
		const int index = GlobalState_IndexOf(m_iGlobalname);
		if (index >= 0)
			GlobalState_SetState(index, GLOBAL_DEAD);
	}
	ReleasePhysicsObject();
	AndEffects(~EF_BONEMERGE);
	RefreshTransmitState();
	SetMoveKind(MOVETYPE_NONE, 0);

	// Children go with their parent, last found first.
	DetachFromParentKeepPlace(this);
	CUtlVector<CBaseEntity *> descendants;
	CollectDescendants(this, descendants);
	if (descendants.Count())
	{
		DevMsg(2, "Warning: Deleting orphaned children of %s\n", GetClassname());
		for (int i = descendants.Count() - 1; i >= 0; i--)
			UTIL_RemoveEntity(descendants[i]);
	}
	AssignGroundEntity(nullptr);
}

void CBaseEntity::MakeDormant()
{
	AddEngineFlags(EFL_DORMANT);
	SetThinkContext(nullptr, 0.0f, nullptr);
	if (!GetEdict())
		return;
	AddEngineFlags(EFL_DORMANT);
	m_Collision.AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE, 0);
	AddEffectFlags(EF_NODRAW);
	ScheduleThink(-1.0f, nullptr);
}

void CBaseEntity::HideAndScheduleRemoval()
{
	SetThinkContext(&CBaseEntity::SUB_Remove, 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f, nullptr);
	AddEffectFlags(EF_NODRAW);
	m_Collision.AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE, 0);
}

bool CBaseEntity::InsideWorldBounds()
{
	if (!GetEdict())
		return true;
	const Vector &origin = CurrentAbsOrigin();
	const Vector &velocity = CurrentAbsVelocity();
	for (int i = 0; i < 3; i++)
	{
		if (origin[i] >= WORLD_COORD_LIMIT || origin[i] <= -WORLD_COORD_LIMIT)
			return false;
		if (velocity[i] >= WORLD_SPEED_LIMIT || velocity[i] <= -WORLD_SPEED_LIMIT)
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Model precache.

int CBaseEntity::PrecacheModelFile(const char *path)
{
	if (!path || !path[0])
	{
		Msg("Attempting to precache model, but model name is NULL\n");
		return -1;
	}
	if (!PrecacheAllowedNow() && !engine->IsModelPrecached(path))
		Warning("Late precache of %s\n", path);

	const int index = engine->PrecacheModel(path, true);
	if (index == -1)
		return -1;

	const EngineModel *model = modelinfo ? modelinfo->GetModel(index) : nullptr;
	if (model && modelinfo->GetModelType(model) == MODEL_TYPE_STUDIO)
	{
		// The sounds its animation events play come from the model-sounds
		// cache (built now when the model is not in it, rebuilt when stale).
		if (!ModelSoundsCache().EntryExists(path))
		{
			char extension[MODEL_EXTENSION_LENGTH + 1];
			V_CopyExtension(path, extension, sizeof(extension));
			if (!extension[0])
			{
				Warning("Precache of %s ambigious (no extension specified)\n", path);
				return index;
			}
			if (V_CompareNoCase(extension, "mdl") != 0)
			{
				Warning("Late precache of %s (file missing?)\n", path);
				return index;
			}
			DevMsg(2, "Late precache of %s, need to rebuild modelsounds.cache using makexvcd.exe!!!\n", path);
		}
		CModelSoundsCache *sounds = ModelSoundsCache().Get(path);
		if (sounds)
			sounds->PrecacheSoundList();
	}
	return index;
}

// ---------------------------------------------------------------------------
// Fading and vanishing.

void CBaseEntity::BeginFadeOut(float delay, bool makeNotSolid)
{
	SetThinkContext(&CBaseEntity::SUB_FadeOut, 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + delay, nullptr);
	SetRenderAlpha(255);
	StoreRenderMode(0);
	if (makeNotSolid)
	{
		m_Collision.AddSolidFlags(FSOLID_NOT_SOLID);
		AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	}
}

void CBaseEntity::SUB_StartFadeOut()
{
	BeginFadeOut(0.0f, true);
}

void CBaseEntity::SUB_StartFadeOutInstant()
{
	BeginFadeOut(0.0f, true);
}

void CBaseEntity::SUB_FadeOut()
{
	if (!MayFadeOut())
	{
		ScheduleThink(gpGlobals->m_flCurTime + 1.0f, nullptr);
		SetRenderAlpha(255);
		return;
	}
	StoreRenderMode(RENDER_MODE_FADING);
	const float step = gpGlobals->m_flFrameTime < 0.1f ? gpGlobals->m_flFrameTime : 0.1f;
	int amount = static_cast<int>(step * 256.0f);
	if (amount < 1)
		amount = 1;
	const int alpha = m_clrRender.a > amount ? m_clrRender.a - amount : 0;
	SetRenderAlpha(static_cast<uint8>(alpha));
	if (alpha > 0)
		ScheduleThink(gpGlobals->m_flCurTime, nullptr);
	else
		UTIL_RemoveEntity(this);
}

void CBaseEntity::SUB_Vanish()
{
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f, nullptr);
	const Vector &origin = CurrentAbsOrigin();
	for (int i = 1; i <= gpGlobals->m_nMaxClients; i++)
	{
		ServerEdict *edict = engine->PEntityOfEntIndex(i);
		CBaseEntity *player = edict ? EntityFromEdict(edict) : nullptr;
		if (!player || !player->IsPlayerClass())
			continue;
		Vector toEntity = origin - player->GetWorldCentre();
		const float distanceSquared = DotProduct(toEntity, toEntity);
		if (distanceSquared < VANISH_STAY_DISTANCE_SQUARED)
			return;
		if (distanceSquared >= VANISH_IGNORE_DISTANCE_SQUARED)
			continue;
		Vector forward;
		AnglesToVectors(player->GetEyeOrientation(), &forward, nullptr, nullptr);
		VectorNormalize(toEntity);
		if (DotProduct(forward, toEntity) > 0.0f)
			return;
	}
	StoreHealth(0);
	SetThinkContext(&CBaseEntity::SUB_Remove, 0.0f, nullptr);
}

// ---------------------------------------------------------------------------
// Shadow distance.

void CBaseEntity::SetShadowCastDistance(float distance, float delay)
{
	m_flDesiredShadowCastDistance = distance;
	if (m_flDesiredShadowCastDistance != m_flShadowCastDistance)
		SetThinkContext(&CBaseEntity::ShadowCastDistThink, gpGlobals->m_flCurTime + delay, SHADOW_CAST_DIST_CONTEXT);
}

void CBaseEntity::ShadowCastDistThink()
{
	StoreShadowCastDistance(m_flDesiredShadowCastDistance);
	SetThinkContext(nullptr, 0.0f, SHADOW_CAST_DIST_CONTEXT);
}

void CBaseEntity::RelinkChildren(float timeStep)
{
	for (CBaseEntity *child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		const CCollisionProperty *collision = child->CollisionProp();
		if (collision->IsSolid() || (collision->SolidFlagBits() & FSOLID_TRIGGER))
			child->TouchTriggersHere(nullptr);
		if (child->m_MoveType != MOVETYPE_VPHYSICS)
			child->MoveShadowToCurrent(gpGlobals->m_flFrameTime);
		child->RelinkChildren(timeStep);
	}
}
