// CBaseEntity: the setters of the flag and effect words, the engine-flag
// switches, water contents, the simulation bookkeeping, player simulation,
// and restoring the entity's own state from a saved game.
#include "engine/contents.h"
#include "engine/imodelinfo.h"
#include "game_shared/entity/watertype.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylistsystems.h"
#include "game_shared/save/saverestore.h"
#include "server/player/baseplayer.h"

// ---------------------------------------------------------------------------
// m_fFlags

namespace
{
void StoreEntityFlags(CBaseEntity *entity, int flags)
{
	const int old = entity->m_fFlags;
	if (old != flags)
	{
		entity->EntityFlagsChangedAt(&entity->m_fFlags);
		entity->m_fFlags = flags;
	}
	AimTargetList_OnFlagsChanged(entity, old, flags);
}
} // namespace

void CBaseEntity::AddEntityFlags(int bits)
{
	StoreEntityFlags(this, m_fFlags | bits);
}

void CBaseEntity::RemoveEntityFlags(int bits)
{
	StoreEntityFlags(this, m_fFlags & ~bits);
}

void CBaseEntity::ClearEntityFlags()
{
	StoreEntityFlags(this, 0);
}

void CBaseEntity::ToggleEntityFlags(int bits)
{
	StoreEntityFlags(this, m_fFlags ^ bits);
}

// ---------------------------------------------------------------------------
// m_fEffects

void CBaseEntity::AddEffectFlags(int bits)
{
	const int word = m_fEffects | bits;
	if (m_fEffects != word)
	{
		NoteNetworkVarChanged(&m_fEffects);
		m_fEffects = word;
	}
	if (bits & EF_NOINTERP)
		NoInterpList_Add(this);
	if (bits & EF_NODRAW)
		RefreshTransmitState();
}

void CBaseEntity::SetEffectFlags(int word)
{
	if (m_fEffects == word)
		return;
	NoteNetworkVarChanged(&m_fEffects);
	m_fEffects = word;
	if (word & EF_NOINTERP)
		NoInterpList_Add(this);
	RefreshTransmitState();
}

// ---------------------------------------------------------------------------
// Engine-flag switches and water

void CBaseEntity::ClearOrSetEngineFlagBit25(bool blocksSight)
{
	if (blocksSight)
		m_iEFlags &= ~EFL_DONTBLOCKLOS;
	else
		m_iEFlags |= EFL_DONTBLOCKLOS;
}

void CBaseEntity::SetWalkableByCharacters(bool walkable)
{
	if (walkable)
		m_iEFlags &= ~EFL_DONTWALKON;
	else
		m_iEFlags |= EFL_DONTWALKON;
}

int CBaseEntity::GetWaterContents() const
{
	return WaterTypeContents(m_nWaterType);
}

void CBaseEntity::SetWaterContents(int contents)
{
	m_nWaterType = ContentsWaterType(contents);
}

// ---------------------------------------------------------------------------
// Simulation bookkeeping

void CBaseEntity::CheckGamePhysicsSimulation()
{
	bool simulates;
	if (IsPlayerClass())
		simulates = true;
	else if (m_MoveType == MOVETYPE_NONE || m_MoveType == MOVETYPE_VPHYSICS)
		simulates = false;
	else if (m_MoveType == MOVETYPE_PUSH)
		simulates = m_flMoveDoneTime > 0.0f;
	else
		simulates = true;

	const bool flaggedAsNot = (m_iEFlags & EFL_NO_SIMULATION) != 0;
	if (simulates != flaggedAsNot)
		return;
	m_iEFlags ^= EFL_NO_SIMULATION;
	SimThinkList_Update(this);
}

// ---------------------------------------------------------------------------
// Saving and restoring

int CBaseEntity::SaveState(ISave &save)
{
	return save.WriteAll(this, GetDataDescription()) ? 1 : 0;
}

int CBaseEntity::RestoreState(IRestore &restore)
{
	m_Collision.DestroyPartitionHandle();
	// Flags that tell this object's own state (its removal, the notify list,
	// its construction and class) stay as they are: saved data never sets them.
	constexpr int kLiveFlags = EFL_KILLME | EFL_SETTING_UP_BONES | EFL_IS_BEING_WATCHED | EFL_SERVER_ONLY |
							   EFL_NO_AUTO_EDICT_ATTACH | EFL_CONSTRUCTED;
	const int liveFlags = m_iEFlags & kLiveFlags;
	const int status = restore.ReadAll(this, GetDataDescription()) ? 1 : 0;
	m_iEFlags = (m_iEFlags & ~kLiveFlags) | liveFlags;
	// The parent handles now name restored entities: one that makes the
	// entity its own ancestor is dropped before anything climbs the chain
	// (the restore asks the capability flags next).
	BreakRestoredParentLoop(this);
	// The restored flags say whether the entity thinks or moves: the
	// simulation and think list follows them (a restored thinker thinks on).
	SimThinkList_Update(this);

	// Positions come back relative to the level they were saved in: move the
	// entity by the saved game's model-space offset, and (unless it hangs on
	// a parent, whose own move carries it) by the landmark offset.
	Vector offset(0.0f, 0.0f, 0.0f);
	if (const SaveRestoreGameInfo *info = restore.GetGameSaveRestoreInfo())
	{
		offset = info->modelSpaceOffset;
		if (!MoveParentEntity())
			offset += info->GetLandmark();
	}
	VectorToMatrix3x4Column(m_vecAbsOrigin, 3, m_rgflCoordinateFrame);
	AddToLocalOriginValue(offset);

	m_iEFlags &= ~EFL_DIRTY_PARTITION;
	m_Collision.MarkPartitionDirty();

	if (GetEdict() && m_nModelIndex != 0 && m_ModelName && m_ModelName[0] && restore.GetPrecacheMode())
	{
		PrecacheModelFile(m_ModelName);
		if (modelinfo)
			StoreModelIndex(modelinfo->GetModelIndex(m_ModelName));
	}

	if (CBaseEntity *ground = m_hGroundEntity.Get())
		LinkGround(ground, this);

	if (m_fEffects & EF_NOINTERP)
		AddEffectFlags(EF_NOINTERP);
	return status;
}

// ---------------------------------------------------------------------------
// Small functions

Vector LerpVector(const Vector &a, const Vector &b, float t)
{
	return Vector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

QAngle AngularImpulseToAngles(const Vector &impulse)
{
	return QAngle(impulse.y, impulse.z, impulse.x);
}
