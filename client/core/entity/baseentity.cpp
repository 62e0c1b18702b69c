// C_BaseEntity: construction, state clearing, lifetime and the frame's
// data-changed queue.
#include "client/core/entity/baseentity.h"

#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/clienttools.h"
#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/predictablelist.h"
#include "client/core/toolframework.h"
#include "client/effects/beams.h"
#include "client/world/team.h"
#include "game_shared/core/allocation.h"
#include "game_shared/physics/physicsglue.h"
#include "engine/imodelinfo.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/vprof.h"
#include "tier1/keyvalues.h"
#include "tier1/utllinkedlist.h"

C_BaseEntity *ResolveClientHandle(const CBaseHandle &handle)
{
	if (!cl_entitylist || !handle.IsValid())
		return nullptr;
	return cl_entitylist->GetEntityFromHandle(handle);
}

void *C_BaseEntity::operator new(size_t size)
{
	return AllocZeroedOrError(size);
}

void *C_BaseEntity::operator new(size_t size, const std::nothrow_t &) noexcept
{
	return AllocZeroed(size);
}

// Both forms of new are paired with this free, so an entity must not be placed in memory from
// another allocator.
void C_BaseEntity::operator delete(void *memory)
{
	g_pMemAlloc->Free(memory);
}

// The language calls this form only when a constructor throws inside the nothrow new.
void C_BaseEntity::operator delete(void *memory, const std::nothrow_t &) noexcept
{
	g_pMemAlloc->Free(memory);
}

C_BaseEntity::C_BaseEntity()
	: m_nAutoInterpolated(0), m_nEntityIndex(-1), m_nRenderFX(0), m_nRenderFXBlend(255), m_nRenderOptions(0),
	  m_clrRender(0xFFFFFFFFu), m_flAnimTime(0), m_flOldAnimTime(0), m_flSimulationTime(0),
	  m_flOldSimulationTime(0), m_fEffects(0), m_nRenderMode(0), m_nOldRenderMode(0), m_bReadyToDraw(true),
	  m_nCreationTick(0), m_nModelIndex(0), m_lifeState(0), m_takedamage(0), m_iHealth(0), m_iTeamNum(0),
	  m_flCreateTime(0), m_flLastMessageTime(0), m_vecViewOffset(0, 0, 0), m_vecVelocity(0, 0, 0),
	  m_vecAbsVelocity(0, 0, 0), m_vecAngVelocity(0, 0, 0), m_flProxyRandomValue(0),
	  m_ThinkListHandle(INVALID_LIST_HANDLE), m_iEFlags(0), m_MoveType(0), m_MoveCollide(0),
	  m_iParentAttachment(0), m_iOldParentAttachment(0), m_bDormant(true), m_pModel(nullptr),
	  m_pPhysicsObject(nullptr), m_hRender(INVALID_LIST_HANDLE), m_ShadowHandle(INVALID_LIST_HANDLE),
	  m_bDrawingAllowed(true), m_ModelInstance(MODEL_INSTANCE_INVALID),
	  m_fDataObjectTypes(0), m_flElasticity(0),
	  m_flShadowCastDistance(0), m_vecAbsOrigin(0, 0, 0), m_angAbsRotation(0, 0, 0), m_vecOldOrigin(0, 0, 0),
	  m_vecOldAngRotation(0, 0, 0), m_vecOrigin(0, 0, 0), m_iv_vecOrigin("C_BaseEntity::m_iv_vecOrigin"),
	  m_angRotation(0, 0, 0), m_iv_angRotation("C_BaseEntity::m_iv_angRotation"), m_vecNetworkOrigin(0, 0, 0),
	  m_angNetworkAngles(0, 0, 0), m_fFlags(0), m_CollisionGroup(0), m_bIsPlayerSimulated(false),
	  m_bSimulatedEveryTick(false), m_bAnimatedEveryTick(false), m_bAlternateSorting(false),
	  m_iTextureFrameIndex(0), m_DebugBoxFlags(0), m_DataChangeEventRef(-1), m_ParentedListIndex(-1), m_fClipPlane{}, m_bEnableClipPlane(false),
	  m_InterpolationListHandle(INVALID_LIST_HANDLE), m_TeleportListHandle(INVALID_LIST_HANDLE), m_flFriction(0),
	  m_flGravity(0), m_vecBaseVelocity(0, 0, 0), m_nWaterLevel(0), m_nWaterType(0), m_nNextThinkTick(-1),
	  m_nTouchStamp(0), m_nSimulationTick(-1),
	  m_bPredictionEligible(false), m_bIsPredictionActive(false), m_pOriginalData(nullptr), m_pIntermediateData{},
	  m_pPredictionContext(nullptr), m_bRemovalPending(false), m_nRemovalPacket(0)
{
	SetIdentityMatrix3x4(m_rgflCoordinateFrame);
	ChangeInterpolationEntry(&m_vecOrigin, &m_iv_vecOrigin, LATCH_SIMULATION_VAR, false);
	ChangeInterpolationEntry(&m_angRotation, &m_iv_angRotation, LATCH_SIMULATION_VAR, false);
	// During construction virtual calls reach C_BaseEntity's own versions, so derived classes must
	// set up their own state. The handles above already hold their invalid values, because this
	// call releases and refreshes through them.
	ClearState();
}

// The order matters: m_RefEHandle must stay valid until its Term below, since the predictable
// list, the tool recording list, the think list and the entity list are all left by that handle.
C_BaseEntity::~C_BaseEntity()
{
	// Nothing may go on naming the entity: its standers leave it, it leaves
	// its ground, and its data objects go.
	RemoveAllTouchLinks(this);
	RemoveAllGroundLinks(this);
	AssignGroundEntity(nullptr);
	DestroyAllDataObjects();
	// A predicted entity leaves the predictable list with its snapshots.
	if (HasPredictionSlots() || m_pPredictionContext)
		PredictableList()->RemoveFromPredictablesList(m_RefEHandle);
	FreePredictionSlots();
	delete m_pPredictionContext;
	m_pPredictionContext = nullptr;
	LeaveLocalPlayerSimulation();
	// Removal looks the entity up by handle; after Term the recording list would keep a stale
	// entry.
	if (m_bToolRecording)
		EnableToolRecording(false);
	// Beams attached to the entity go while its handle still names it.
	if (m_nEntityIndex != -1 && g_pViewRenderBeams)
		g_pViewRenderBeams->ReleaseEntityBeams(this);
	if (m_RefEHandle.IsValid())
	{
		if (m_ThinkListHandle != INVALID_LIST_HANDLE)
			ClientThinkList()->RemoveThinkable(m_RefEHandle);
		if (cl_entitylist)
			cl_entitylist->RemoveEntity(m_RefEHandle);
		m_RefEHandle.Term();
	}
	m_Collision.DestroyPartitionHandle();
	DestroyModelInstance();
	LeaveLeafSystem();
	// A queued record holds this entity's address and that of m_DataChangeEventRef; left in the
	// queue, it would make ProcessDataChangedEvents write to and call through freed memory.
	CancelDataChangedEvent(&m_DataChangeEventRef);
	RemoveFromInterpolationList();
	RemoveFromTeleportList();
	// An entity destroyed without release still leaves its parent's list of
	// children and the parented-entities list. The histories of its derived
	// classes are already gone: leaving the parent must not refresh them.
	m_VarMap.RemoveAll();
	UnlinkFromHierarchy();
}

// Resets the think-list handle and entity index without leaving those lists, so it suits an entity
// that is not yet in either.
void C_BaseEntity::ClearState()
{
	m_bDormant = true;
	m_ThinkListHandle = INVALID_LIST_HANDLE;
	m_nEntityIndex = -1;
	m_Collision.Attach(this);
	SetLocalPosition(Vector(0, 0, 0));
	SetLocalOrientation(QAngle(0, 0, 0));
	m_vecAbsOrigin.Init();
	m_angAbsRotation.Init();
	m_vecVelocity.Init();
	m_fFlags = 0;
	m_vecViewOffset.Init();
	m_nModelIndex = 0;
	DestroyModelInstance();
	m_pModel = nullptr;
	m_flAnimTime = 0;
	m_flSimulationTime = 0;
	m_Collision.SetSolidKind(SOLID_NONE);
	m_Collision.SetSolidFlagBits(0);
	m_MoveType = 0;
	m_MoveCollide = 0;
	m_fEffects = 0;
	RefreshVisibility();
	m_iEFlags = 0;
	m_nRenderMode = 0;
	m_nOldRenderMode = 0;
	m_clrRender = 0xFFFFFFFFu;
	m_nRenderFX = 0;
	m_flFriction = 0;
	m_flGravity = 0;
	AssignGroundEntity(nullptr);
	m_ShadowDirUseOtherEntity.Term();
	m_nCreationTick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	// Refreshed again now that render mode, colour and effects hold their reset values.
	RefreshVisibility();
}

bool C_BaseEntity::InitNetworkedEntity(int entityIndex, int serialNumber)
{
	// Replaces the -1 from ClearState, which the destructor reads as having no beams to release.
	m_nEntityIndex = entityIndex;
	if (cl_entitylist)
		cl_entitylist->AddNetworkableEntity(this, entityIndex, serialNumber);
	m_Collision.CreatePartitionHandle();
	SetupHistories();
	return true;
}

IClientNetworkable *C_BaseEntity::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseEntity *entity = new C_BaseEntity;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

// Ends in delete, so the caller must not use the entity afterwards. Every push of bone access
// rights needs its pop before that.
void C_BaseEntity::ReleaseObject()
{
	// Leaving the hierarchy may ask children for their attachments.
	C_BaseAnimating::PushBoneAccessRights(true, true);
	UnlinkFromHierarchy();
	C_BaseAnimating::PopBoneAccessRights();
	// Done before delete, while the derived parts still exist and virtual calls still reach them.
	PrepareForRemoval();
	delete this;
}

void C_BaseEntity::PrepareForRemoval()
{
	ReleasePhysicsObject();
	// Already done when ReleaseObject is the caller; it counts for callers that come here
	// directly.
	UnlinkFromHierarchy();
	AssignGroundEntity(nullptr);
}

void C_BaseEntity::ReleasePhysicsObject()
{
	IPhysicsObject *object = m_pPhysicsObject;
	if (!object)
		return;
	// Cleared before the destruction, so that code reached from it finds no object instead of a
	// dying one.
	m_pPhysicsObject = nullptr;
	PhysDestroyObject(object, this);
}

// The base class creates nothing: it drops any object it has and reports success.
bool C_BaseEntity::PreparePhysicsObject()
{
	ReleasePhysicsObject();
	return true;
}

void C_BaseEntity::SUB_Remove()
{
	if (m_iHealth > 0)
	{
		m_iHealth = 0;
		DevMsg(2, "SUB_Remove called on entity with health > 0\n");
	}
	RemoveNow();
}

void C_BaseEntity::RemoveNow()
{
	// A predicted entity may still be named by the predictable list until
	// the next frame: it is made harmless first.
	if (IsPredictionActive() || WasCreatedByPrediction())
	{
		CollisionProp()->AddSolidFlags(0x4);
		m_iEFlags |= EFL_KILLME;
		m_MoveType = 0;
		m_MoveCollide = 0;
	}
	// The entity is gone after this call, so neither this method nor SUB_Remove may touch a member
	// after it.
	ReleaseObject();
}

void C_BaseEntity::ScheduleClientThink(float time)
{
	ClientThinkList()->SetNextThink(m_RefEHandle, time);
}

C_Team *C_BaseEntity::GetTeamObject()
{
	return FindTeamByNumber(GetTeamNumberValue());
}

// Compares the team objects, not the numbers; two entities without a team object therefore count
// as being on the same team.
bool C_BaseEntity::InSameTeamAs(C_BaseEntity *other)
{
	return other && other->GetTeamObject() == GetTeamObject();
}

bool C_BaseEntity::IsOnLocalTeam()
{
	return GetTeamObject() == FindLocalPlayerTeam();
}

bool C_BaseEntity::UsesBrushModel()
{
	if (!m_pModel || !modelinfoclient || modelinfoclient->GetModelType(m_pModel) != MODEL_TYPE_BRUSH)
		return false;
	// Brush models inside a map are named "*1", "*2" and so on; the world's own model is a brush
	// model too, but carries the map's file name and gives false.
	const char *name = modelinfoclient->GetModelName(m_pModel);
	return name && name[0] == '*';
}

int C_BaseEntity::ListPhysicsObjects(IPhysicsObject **list, int capacity)
{
	if (m_pPhysicsObject && capacity >= 1)
	{
		list[0] = m_pPhysicsObject;
		return 1;
	}
	return 0;
}

// ---------------------------------------------------------------------------
// The data-changed queue.

namespace
{
struct DataChangedRecord
{
	IClientNetworkable *m_pEntity;
	int m_UpdateType;
	// Points at the entity's own field, which holds this record's index while queued and -1
	// otherwise. Queue and field must change together.
	int *m_pStoredEvent;
};

CUtlLinkedList<DataChangedRecord, unsigned short> &DataChangedQueue()
{
	// Built on first use, so it does not depend on the order in which static objects are
	// constructed.
	static CUtlLinkedList<DataChangedRecord, unsigned short> s_Queue;
	return s_Queue;
}
} // namespace

// An entity has at most one record. If an ordinary update waits at index 3 and a creation arrives,
// record 3 is raised to a creation and false is returned; a later ordinary update never lowers it.
bool QueueDataChangedEvent(IClientNetworkable *entity, int updateType, int *storedEvent)
{
	CUtlLinkedList<DataChangedRecord, unsigned short> &queue = DataChangedQueue();
	if (*storedEvent >= 0)
	{
		if (updateType == DATA_UPDATE_CREATED)
			queue[static_cast<unsigned short>(*storedEvent)].m_UpdateType = DATA_UPDATE_CREATED;
		return false;
	}
	*storedEvent = queue.AddToTail(DataChangedRecord{entity, updateType, storedEvent});
	return true;
}

void CancelDataChangedEvent(int *storedEvent)
{
	if (*storedEvent == -1)
		return;
	// Removal from a linked list leaves the other elements' indices unchanged, so those stored in
	// other entities stay valid.
	DataChangedQueue().Remove(static_cast<unsigned short>(*storedEvent));
	*storedEvent = -1;
}

void ProcessDataChangedEvents()
{
	CUtlLinkedList<DataChangedRecord, unsigned short> &queue = DataChangedQueue();
	for (unsigned short i = queue.Head(); i != queue.InvalidIndex(); i = queue.Next(i))
	{
		DataChangedRecord &record = queue[i];
		*record.m_pStoredEvent = -1;
		// The stored index is already -1 here. A handler that queues its entity again gets a new
		// record at the tail, which this loop still reaches, and one that destroys its entity does
		// not remove the record being walked.
		record.m_pEntity->OnDataChanged(record.m_UpdateType);
	}
	// Emptied with its room kept: the next update queues as many again.
	queue.RemoveAll();
}

void C_BaseEntity::UpdateFrameEffects()
{
	// Index 0 is the world; client-only entities with index -1 do pass.
	if (m_nEntityIndex != 0)
		EmitLightEffects();
}

namespace
{
// The entities that record their state for the tools, by handle.
CUtlVector<CBaseHandle> &ToolRecordingList()
{
	static CUtlVector<CBaseHandle> s_List;
	return s_List;
}
} // namespace

// The lookup keeps each handle in the list once, however often recording is enabled.
void C_BaseEntity::EnableToolRecording(bool enable)
{
	m_bToolRecording = enable;
	CUtlVector<CBaseHandle> &list = ToolRecordingList();
	const int at = list.Find(m_RefEHandle);
	if (enable && at == -1)
		list.AddToTail(m_RefEHandle);
	else if (!enable && at != -1)
		list.Remove(at);
}

void C_BaseEntity::RecordToolState()
{
	const int frame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
	// Limits an entity to one message per frame, even if it is asked again.
	if (!m_bToolRecording || m_nLastRecordedFrame == frame)
		return;
	KeyValues *message = new KeyValues("entity_state");
	GetToolRecordingState(message);
	ToolFrameworkClient_PostMessage(static_cast<int>(m_ToolHandle), message);
	// The message belongs to this method: the state put into it is cleared while it still exists,
	// and only then is it destroyed. A receiver must not keep the pointer after the post.
	ClearToolRecordingState(message);
	message->Destroy();
	m_nLastRecordedFrame = frame;
}

void C_BaseEntity::ToolRecordEnties()
{
	CallJournal_RecordFrame("C_BaseEntity::ToolRecordEnties");
	CVProfScope scope("C_BaseEntity::ToolRecordEnties", 0, "Tools");
	CClientTools *tools = ClientTools();
	if (!tools || !tools->IsRecordingMode())
		return;
	const CUtlVector<CBaseHandle> &list = ToolRecordingList();
	for (int i = 0; i < list.Count(); ++i)
	{
		// A handle whose entity is gone resolves to null and is skipped.
		if (C_BaseEntity *entity = ResolveClientHandle(list[i]))
			entity->RecordToolState();
	}
}

void C_BaseEntity::AddVisibleEntities()
{
	CallJournal_RecordFrame("C_BaseEntity::AddVisibleEntities");
	CVProfScope scope("C_BaseEntity::AddVisibleEntities", 0, "World Rendering");
	// Entities prediction made that the server has not yet confirmed are not
	// in any packet: their visibility is refreshed here, each frame.
	CPredictableList *list = PredictableList();
	for (int i = 0; i < list->GetPredictableCount(); ++i)
	{
		C_BaseEntity *entity = list->GetPredictable(i);
		// Only entities with a prediction context that are neither acknowledged nor waiting for
		// removal go on to the refresh; the list may also yield null.
		if (!entity || !entity->GetPredictionContext() || entity->m_PredictableID.IsAcknowledged() ||
			entity->IsRemovalPending())
			continue;
		entity->RefreshVisibility();
	}
}
