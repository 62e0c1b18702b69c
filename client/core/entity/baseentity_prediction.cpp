// C_BaseEntity: prediction support. The prediction description, the
// snapshots of predicted fields, when an entity starts and stops being
// predicted, the packet hooks, the predictable list and the entities that
// prediction creates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/predictablelist.h"
#include "client/input/prediction.h"
#include "client/input/predictioncopy.h"
#include "engine/imodelinfo.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/player/usercmd.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// "cl_predict" (the prediction switch) is read here; the client mode turns
// it off for a single player.
ConVar cl_predict("cl_predict", "1", FCVAR_USERINFO, "Perform client side prediction.");

// The root description's accessor is written out below (the macro's form
// would define it a second time).
PREDDESC_BODY_BEGIN(C_BaseEntity, nullptr)
	DEFINE_PRED_FIELD_FULL(m_Collision, FIELD_EMBEDDED, 1, FDESC_SAVE, CCollisionProperty::BuildPredictionDescMap(), 0.0f),
	DEFINE_PRED_FIELD(m_MoveType, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_MoveCollide, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_vecAbsVelocity, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD_TOL(m_vecVelocity, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.5f),
	DEFINE_PRED_FIELD(m_nRenderMode, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nRenderFX, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fFlags, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_vecViewOffset, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.25f),
	DEFINE_PRED_FIELD(m_nModelIndex, FIELD_SHORT, FTYPEDESC_INSENDTABLE | FTYPEDESC_MODELINDEX),
	DEFINE_PRED_FIELD(m_flFriction, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iTeamNum, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_hOwnerEntity, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_hNetworkMoveParent, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_vecNetworkOrigin, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.125f),
	DEFINE_PRED_FIELD(m_angNetworkAngles, FIELD_VECTOR, FTYPEDESC_INSENDTABLE | FTYPEDESC_NOERRORCHECK),
	DEFINE_PRED_FIELD(m_vecAbsOrigin, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_angAbsRotation, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_vecOrigin, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_angRotation, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_nWaterLevel, FIELD_CHARACTER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_nWaterType, FIELD_CHARACTER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_vecAngVelocity, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_bDormant, FIELD_BOOLEAN, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_vecBaseVelocity, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_iEFlags, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flGravity, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flProxyRandomValue, FIELD_FLOAT, FDESC_SAVE),
END_PREDICTION_DESC()

namespace
{
// Holds handles rather than pointers, so an entry whose entity is gone resolves to null instead of
// dangling.
CPredictableList s_PredictableList;
C_BaseEntity *s_pPredictionPlayer = nullptr;
// -1 means that no command is being run; SetPredictionSeedFromCommand puts it back when given
// null.
int s_nPredictionSeed = -1;
int s_nPredictionCommandNumber = 0;
C_BaseEntity *s_pLocalPlayer = nullptr;

// The label of a snapshot copy: "%s <what>" cut at 63 characters. Only a
// watched entity's transfers print it; for the others it stays empty, saving
// the formatting on every predicted command.
void FormLabel(char (&label)[64], int entityIndex, const char *context, const char *what, int slot)
{
	label[0] = '\0';
	if (!PredictionWatchesEntity(entityIndex))
		return;
	if (slot == -1)
		snprintf(label, sizeof(label), "%s %s(original)", context ? context : "", what);
	else
		snprintf(label, sizeof(label), "%s %s(slot %02i)", context ? context : "", what, slot);
}

// The slots form a ring: number n and n + MULTIPLAYER_BACKUP share one slot, so a later save
// overwrites the older one. A negative number would give a negative index; GetPredictionSlot
// rejects it first.
int SlotOf(int number)
{
	return number % MULTIPLAYER_BACKUP;
}
} // namespace

CPredictableList *PredictableList()
{
	return &s_PredictableList;
}

// Null can come back for an index within the count too, when the handle there is stale, so loops
// over the list must test each result.
C_BaseEntity *CPredictableList::GetPredictable(int index) const
{
	if (index < 0 || index >= m_Predictables.Count())
		return nullptr;
	return ResolveClientHandle(m_Predictables[index]);
}

// Returns the handle's place in the sorted list. A handle already present is not added again.
// Since each addition may reorder the list, an index kept from an earlier call can name another
// entity afterwards.
int CPredictableList::AddToPredictableList(const CBaseHandle &handle)
{
	for (int i = 0; i < m_Predictables.Count(); ++i)
	{
		if (m_Predictables[i] == handle)
			return i;
	}
	m_Predictables.AddToTail(handle);
	// Networked entities by ascending index, then those without one; a
	// stale handle sorts with the client-only entities.
	auto key = [](const CBaseHandle &h) {
		C_BaseEntity *entity = ResolveClientHandle(h);
		const int index = entity ? entity->GetEntityIndex() : -1;
		return index < 0 ? 0x7FFFFFFF : index;
	};
	// Entities with indices 5, -1 and 2 end up as 2, 5, -1, because the key turns -1 into the
	// largest int. The stable sort keeps client-only entities in the order they were added.
	std::stable_sort(m_Predictables.Base(), m_Predictables.Base() + m_Predictables.Count(),
		[&](const CBaseHandle &a, const CBaseHandle &b) { return key(a) < key(b); });
	for (int i = 0; i < m_Predictables.Count(); ++i)
	{
		if (m_Predictables[i] == handle)
			return i;
	}
	return -1;
}

void CPredictableList::RemoveFromPredictablesList(const CBaseHandle &handle)
{
	for (int i = 0; i < m_Predictables.Count(); ++i)
	{
		if (m_Predictables[i] == handle)
		{
			// Stopping at the first match is enough, because adding keeps each handle unique.
			m_Predictables.Remove(i);
			return;
		}
	}
}

C_BaseEntity *C_BaseEntity::GetPredictionPlayer()
{
	return s_pPredictionPlayer;
}

int C_BaseEntity::GetPredictionCommandNumber()
{
	return s_nPredictionCommandNumber;
}

void C_BaseEntity::SetPredictionPlayer(C_BaseEntity *player, int commandNumber)
{
	s_pPredictionPlayer = player;
	// Clearing the player also clears the command number, so a stale number does not outlive its
	// command.
	s_nPredictionCommandNumber = player ? commandNumber : 0;
}

int C_BaseEntity::PredictionSeed()
{
	return s_nPredictionSeed;
}

void C_BaseEntity::SetPredictionSeed(int seed)
{
	s_nPredictionSeed = seed;
}

void SetPredictionSeedFromCommand(const CUserCmd *command)
{
	C_BaseEntity::SetPredictionSeed(command ? command->random_seed : -1);
}

C_BaseEntity *C_BaseEntity::GetLocalPlayerEntity()
{
	return s_pLocalPlayer;
}

void C_BaseEntity::SetLocalPlayerEntity(C_BaseEntity *player)
{
	s_pLocalPlayer = player;
}

DataDescMap *C_BaseEntity::GetPredictionDescription()
{
	return &m_PredMap;
}

void C_BaseEntity::SetPredictionActive(bool active)
{
	if (m_bIsPredictionActive == active)
		return;
	m_bIsPredictionActive = active;
	// Predicted entities are drawn where prediction puts them: their
	// interpolation delays change.
	RefreshInterpolationAmounts();
}

// The original buffer and the ring are allocated and freed together, so the test of
// m_pOriginalData stands for all of them.
void *C_BaseEntity::GetPredictionSlot(int commandNumber)
{
	// A negative number names no frame (the modulo would be negative).
	if (!m_pOriginalData || commandNumber < 0)
		return nullptr;
	return m_pIntermediateData[SlotOf(commandNumber)];
}

// One buffer holds the last state received from the server, and the ring holds the predicted
// results. They share one packed layout, so two can be compared directly. The minimum of 4 bytes
// avoids a zero-sized request for an empty description.
void C_BaseEntity::AllocatePredictionSlots()
{
	if (m_pOriginalData)
		return;
	const int size = std::max(4, ComputePackedSize(GetPredictionDescription()));
	m_pOriginalData = calloc(1, static_cast<size_t>(size));
	for (void *&slot : m_pIntermediateData)
		slot = calloc(1, static_cast<size_t>(size));
}

void C_BaseEntity::FreePredictionSlots()
{
	free(m_pOriginalData);
	// The other methods take a null here to mean that the entity has no snapshots.
	m_pOriginalData = nullptr;
	for (void *&slot : m_pIntermediateData)
	{
		free(slot);
		slot = nullptr;
	}
}

// Copies the described fields from the entity into a snapshot: slot -1 is the original buffer, any
// other number goes through the ring. Without buffers, or for another negative slot, it does
// nothing and returns 0.
int C_BaseEntity::SaveData(const char *context, int slot, int copyType)
{
	if (!m_pOriginalData)
		return 0;
	char label[64];
	FormLabel(label, m_nEntityIndex, context, "SaveData", slot);
	void *dest = slot == -1 ? m_pOriginalData : GetPredictionSlot(slot);
	if (!dest)
		return 0;
	// The 1 after dest marks a packed buffer and the 0 after this marks the entity's own layout.
	// RestoreData passes the same pairs the other way round.
	PredictionDataCopy copy(copyType, dest, 1, this, 0, false, false, true, false, nullptr);
	return copy.TransferData(label, m_nEntityIndex, GetPredictionDescription());
}

int C_BaseEntity::RestoreData(const char *context, int slot, int copyType)
{
	if (!m_pOriginalData)
		return 0;
	char label[64];
	FormLabel(label, m_nEntityIndex, context, "RestoreData", slot);
	const void *src = slot == -1 ? m_pOriginalData : GetPredictionSlot(slot);
	if (!src)
		return 0;
	// The shadow-stale bit is the renderer's, not a predicted value.
	const int shadowStale = m_iEFlags & EFL_DIRTY_SHADOWUPDATE;
	PredictionDataCopy copy(copyType, this, 0, src, 1, false, false, true, false, nullptr);
	const int errors = copy.TransferData(label, m_nEntityIndex, GetPredictionDescription());
	// m_iEFlags is itself a restored field, so the copy may have changed the bit. The value from
	// before the restore is put back and the other flags keep what the snapshot held.
	m_iEFlags = (m_iEFlags & ~EFL_DIRTY_SHADOWUPDATE) | shadowStale;
	AfterPredictionRestore();
	return errors;
}

// A restore writes fields directly, past their setters, so state derived from them has to be
// brought up to date here: cached absolute values, the parented list and the model.
void C_BaseEntity::AfterPredictionRestore()
{
	InvalidateHierarchy(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	if (GetMoveParentEntity() && m_ParentedListIndex < 0)
		AddToParentedList();
	const EngineModel *model = modelinfoclient ? modelinfoclient->GetModel(m_nModelIndex) : nullptr;
	// The snapshot holds the model index but not the model pointer, so the two can disagree after
	// a restore.
	if (model != m_pModel)
	{
		CModelCacheLock lock;
		SetModelByNumber(m_nModelIndex);
	}
}

// Puts the entity into the state the next packet is applied to. With 3 commands acknowledged,
// fields that are not networked come from slot 2, the result of the last acknowledged command, and
// networked fields come from the last server state. With none acknowledged, everything comes from
// the server state.
void C_BaseEntity::PreEntityPacketReceived(int commandsAcknowledged)
{
	if (commandsAcknowledged <= 0)
	{
		RestoreData("PreEntityPacketReceived(no commands ack)", -1, PC_EVERYTHING);
		return;
	}
	RestoreData("PreEntityPacketReceived", commandsAcknowledged - 1, PC_NON_NETWORKED_ONLY);
	RestoreData("PreEntityPacketReceived", -1, PC_NETWORKED_ONLY);
}

void C_BaseEntity::PostEntityPacketReceived()
{
	QueueDataChangedEvent(this, DATA_UPDATE_DATATABLE_CHANGED, &m_DataChangeEventRef);
	SaveData("PostEntityPacketReceived", -1, PC_NETWORKED_ONLY);
}

// Stores the state after the update as the new original, then compares it with the prediction for
// the last acknowledged command. True means that at least one networked field differs beyond what
// its description allows, such as 0.125 for m_vecNetworkOrigin.
bool C_BaseEntity::PostNetworkDataReceived(int commandsAcknowledged)
{
	SaveData("PostNetworkDataReceived", -1, PC_EVERYTHING);
	if (commandsAcknowledged <= 0 || !m_pOriginalData)
		return false;
	void *predicted = GetPredictionSlot(commandsAcknowledged - 1);
	if (!predicted)
		return false;
	const int showError = cl_showerror.GetInt();
	// A value of 2 or more reports differences for all entities, and -5 reports them for entity 5
	// only. At 0 or 1 they are still counted but not reported.
	const bool report = showError > 1 || (showError < 0 && m_nEntityIndex == -showError);
	// Both sides are packed snapshots. This object counts differences and copies nothing, so
	// neither buffer changes.
	PredictionDataCopy compare(PC_NETWORKED_ONLY, predicted, 1, m_pOriginalData, 1, true, report, false, false,
		nullptr);
	return compare.TransferData("", -1, GetPredictionDescription()) > 0;
}

void C_BaseEntity::MaybeStartPrediction(const char *context)
{
	C_BaseEntity *local = GetLocalPlayerEntity();
	if (cl_predict.GetInt() == 0 || !local)
		return;
	if (!m_bPredictionEligible)
	{
		// Player indices in the id start at 0 while player entities start at 1: with the local
		// player as entity 1, only ids of player 0 pass. Eligibility then stays set for later
		// calls.
		if (!m_PredictableID.IsActive() || m_PredictableID.PlayerIndex() != local->GetEntityIndex() - 1)
			return;
		m_bPredictionEligible = true;
	}
	// The slot test makes repeated calls harmless, which the several callers during one update
	// depend on.
	if (WasCreatedByPrediction() || !WantsPrediction() || HasPredictionSlots())
		return;
	InitPredictable();
}

// The buffers must exist before the saves, which otherwise do nothing. Passing 0 commands stores
// the original without comparing. Every ring slot then gets the current state, so a restore from a
// slot not yet predicted brings back real values instead of zeros.
void C_BaseEntity::InitPredictable()
{
	SetPredictionActive(true);
	AllocatePredictionSlots();
	PredictableList()->AddToPredictableList(m_RefEHandle);
	PostNetworkDataReceived(0);
	for (int i = 0; i < MULTIPLAYER_BACKUP; ++i)
		SaveData("InitPredictable", i, PC_EVERYTHING);
}

void C_BaseEntity::ReleasePredictedEntity()
{
	PredictableList()->RemoveFromPredictablesList(m_RefEHandle);
	FreePredictionSlots();
	SetPredictionActive(false);
}

C_BaseEntity *C_BaseEntity::FindPredictedEntityById(const CPredictableEntityId &id)
{
	CPredictableList *list = PredictableList();
	for (int i = 0; i < list->GetPredictableCount(); ++i)
	{
		C_BaseEntity *entity = list->GetPredictable(i);
		if (entity && entity->WasCreatedByPrediction() && entity->m_PredictableID.Matches(id))
			return entity;
	}
	return nullptr;
}

// Prediction may run the same command again, so creation must not repeat. The id is built from the
// player, command, class name and calling place; the same call in a repeated run therefore forms
// the same id and can find the entity made the first time.
C_BaseEntity *C_BaseEntity::CreatePredictedEntity(const char *classname, const char *module, int line, bool persist)
{
	C_BaseEntity *player = GetPredictionPlayer();
	const int playerIndex = player ? player->GetEntityIndex() - 1 : 0;
	const int command = GetPredictionCommandNumber();
	CPredictableEntityId id;
	id.Init(playerIndex, command, classname, module, line);

	// On a repeated run nothing is created: a persisting caller gets the earlier entity, or null
	// if it is gone, and other callers get null.
	if (!prediction || !prediction->IsFirstPredictionOfCommand())
		return persist ? FindPredictedEntityById(id) : nullptr;

	C_BaseEntity *entity = CreateClientEntityByName(classname);
	if (!entity)
		return nullptr;
	entity->m_bPredictionEligible = true;
	entity->m_PredictableID = id;
	entity->m_pPredictionContext = new PredictionCreationRecord{true, command, module, line, CBaseHandle()};
	// The entity list comes first because the predictable list stores and sorts by the entity's
	// handle.
	if (cl_entitylist)
		cl_entitylist->AddNonNetworkableEntity(entity);
	PredictableList()->AddToPredictableList(entity->m_RefEHandle);
	entity->m_Collision.CreatePartitionHandle();
	// Without a networked index the entity is ignored by NotifyTransmitState.
	entity->m_nEntityIndex = -1;
	if (QueueDataChangedEvent(entity, DATA_UPDATE_CREATED, &entity->m_DataChangeEventRef))
		entity->BeforeDataChange(DATA_UPDATE_CREATED);
	entity->RefreshInterpolationAmounts();
	return entity;
}

// Called on the server's entity, with the predicted copy as the argument. The copy records which
// entity replaces it and the packet at which its removal was asked for, while this entity becomes
// eligible and may start prediction at once.
bool C_BaseEntity::OnPredictedEntityRemove(bool removing, C_BaseEntity *predicted)
{
	if (predicted && predicted->m_pPredictionContext)
		predicted->m_pPredictionContext->m_hServerEntity = m_RefEHandle;
	// Set before the call so that MaybeStartPrediction skips its test of the id's player.
	m_bPredictionEligible = true;
	MaybeStartPrediction("OnPredictedEntityRemove");
	if (predicted)
	{
		predicted->m_bRemovalPending = true;
		predicted->m_nRemovalPacket = prediction ? prediction->GetIncomingPacket() : 0;
	}
	InvalidateHierarchy(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	return true;
}
