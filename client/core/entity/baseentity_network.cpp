// C_BaseEntity: the base's receive tables and proxies, the update
// notifications around each network update, dormancy and the base's network
// class record.
#include <cstddef>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "client/view/clientleafsystem.h"
#include "game_shared/core/modelcachelock.h"
#include "game/clientclass.h"
#include "tier1/bitbuf.h"
#include "vstdlib/random.h"

// The receive tables address fields by their place in the entity; the
// entity has no virtual bases, so the offsets are fixed.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

float g_flLastReceivedTimeStamp = 0.0f;

#define ENTITY_OFFSET(field) static_cast<int>(offsetof(C_BaseEntity, field))

// Turns a received tick offset into seconds. The offset is added to the client's tick rounded down
// to a hundred, then moved by multiples of 256 towards the client's tick. With clientTick 1234 and
// received 40 the tick is 1240, which at 0.015 seconds a tick gives 18.6.
float FoldReceivedTickTime(int received, int clientTick, float tickInterval)
{
	// Whole steps of 256 at once (what stepping one at a time reaches): a
	// damaged value far from the client's tick takes no longer than a near
	// one, and 64 bits hold every sum.
	long long tick = 100LL * (clientTick / 100) + received;
	const long long low = static_cast<long long>(clientTick) - 127;
	const long long high = static_cast<long long>(clientTick) + 127;
	// Adding 255 rounds the division up, so one addition reaches the window. For clientTick 1234
	// and received -200 the tick is 1000 and low is 1107: (107 + 255) / 256 is 1, giving 1256.
	if (tick < low)
		tick += (low - tick + 255) / 256 * 256;
	// This must follow the lift above. The window holds 255 ticks but a step is 256, so a tick
	// exactly 128 away, on either side, fits nowhere in it and ends at clientTick - 128.
	if (tick > high)
		tick -= (tick - high + 255) / 256 * 256;
	return static_cast<float>(tick) * tickInterval;
}

namespace
{
int ClientTick()
{
	return gpGlobals ? gpGlobals->m_nTickCount : 0;
}

float ClientTickInterval()
{
	return gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.015f;
}

C_BaseEntity *ReceivedEntityOf(void *object)
{
	// The cast holds only while the table in use sits at offset 0 of the entity, as the two nested
	// tables with proxies of this kind do.
	return static_cast<C_BaseEntity *>(object);
}

void ReceiveAnimTimeProxy(const ReceiveProxyData *data, void *object, void *out)
{
	ReceivedEntityOf(object)->m_flAnimTime = FoldReceivedTickTime(data->m_Value.m_Int, ClientTick(), ClientTickInterval());
}

void ReceiveSimulationTimeProxy(const ReceiveProxyData *data, void *object, void *out)
{
	ReceivedEntityOf(object)->m_flSimulationTime = FoldReceivedTickTime(data->m_Value.m_Int, ClientTick(), ClientTickInterval());
}

void ReceiveEffectsProxy(const ReceiveProxyData *data, void *object, void *out)
{
	// Going through the setter matters: it refreshes visibility when the flags change, which a
	// plain write to the field would not do.
	ReceivedEntityOf(object)->SetEffectFlags(data->m_Value.m_Int);
}

void ReceiveMoveTypeProxy(const ReceiveProxyData *data, void *object, void *out)
{
	C_BaseEntity *entity = ReceivedEntityOf(object);
	entity->m_MoveType = data->m_Value.m_Int;
	// A new move type drops the old collide setting. Another value remains only if movecollide is
	// received too and applied after this.
	entity->m_MoveCollide = 0;
}

void ReceiveMoveCollideProxy(const ReceiveProxyData *data, void *object, void *out)
{
	ReceivedEntityOf(object)->m_MoveCollide = data->m_Value.m_Int;
}

void ReceivePredictableIdProxy(const ReceiveProxyData *data, void *object, void *out)
{
	ReceivedEntityOf(object)->m_PredictableID.SetRaw(static_cast<uint32>(data->m_Value.m_Int));
}

// Each table's property array starts with the placeholder the engine skips.
ReceiveProp s_AnimTimeProps[2];
ReceivePropTable s_AnimTimeTable;
ReceiveProp s_PredictableIdProps[3];
ReceivePropTable s_PredictableIdTable;
// The size must match the number of entries BuildReceiveTables writes, placeholder included;
// adding a property there without growing this array writes past its end.
ReceiveProp s_BaseEntityProps[26];
ReceivePropTable s_BaseEntityTable;

void BuildReceiveTables()
{
	MakeReceivePropInteger(s_AnimTimeProps[0], "should_never_see_this", 0, 4);
	MakeReceivePropIntegerWithProxy(s_AnimTimeProps[1], "m_flAnimTime", ENTITY_OFFSET(m_flAnimTime), 4,
		ReceiveAnimTimeProxy);
	// Setup gets the array from its second element and a count without the placeholder, here 1 of
	// 2. The other two tables follow the same pattern.
	s_AnimTimeTable.Setup(s_AnimTimeProps + 1, 1, "DT_AnimTimeMustBeFirst");

	MakeReceivePropInteger(s_PredictableIdProps[0], "should_never_see_this", 0, 4);
	MakeReceivePropIntegerWithProxy(s_PredictableIdProps[1], "m_PredictableID", ENTITY_OFFSET(m_PredictableID), 4,
		ReceivePredictableIdProxy);
	MakeReceivePropIntegerWithSetter<bool>(s_PredictableIdProps[2], "m_bIsPlayerSimulated",
		ENTITY_OFFSET(m_bIsPlayerSimulated));
	s_PredictableIdTable.Setup(s_PredictableIdProps + 1, 2, "DT_PredictableId");

	ReceiveProp *p = s_BaseEntityProps;
	int n = 0;
	MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
	// Offset 0 keeps the nested table based on the entity itself, which its ENTITY_OFFSET values
	// and its proxy's cast both rely on.
	MakeReceivePropTable(p[n++], "AnimTimeMustBeFirst", 0, 0, &s_AnimTimeTable);
	MakeReceivePropIntegerWithProxy(p[n++], "m_flSimulationTime", ENTITY_OFFSET(m_flSimulationTime), 4,
		ReceiveSimulationTimeProxy);
	// The received origin goes to m_vecNetworkOrigin, not to the live m_vecOrigin. The entity
	// moves only when PostDataUpdate hands the value to SetLocalPosition; the angles below work
	// the same way.
	MakeReceivePropVector(p[n++], "m_vecOrigin", ENTITY_OFFSET(m_vecNetworkOrigin), 12, 0,
		ReceiveProxy_VectorToVector);
	MakeReceivePropVector(p[n++], "m_angRotation", ENTITY_OFFSET(m_angNetworkAngles), 12, 0,
		ReceiveProxy_VectorToVector);
	MakeReceivePropIntegerDefault(p[n++], "m_nModelIndex", ENTITY_OFFSET(m_nModelIndex), 2);
	MakeReceivePropIntegerWithProxy(p[n++], "m_fEffects", ENTITY_OFFSET(m_fEffects), 4, ReceiveEffectsProxy);
	MakeReceivePropIntegerDefault(p[n++], "m_nRenderMode", ENTITY_OFFSET(m_nRenderMode), 1);
	MakeReceivePropIntegerDefault(p[n++], "m_nRenderFX", ENTITY_OFFSET(m_nRenderFX), 1);
	MakeReceivePropIntegerDefault(p[n++], "m_clrRender", ENTITY_OFFSET(m_clrRender), 4);
	MakeReceivePropIntegerDefault(p[n++], "m_iTeamNum", ENTITY_OFFSET(m_iTeamNum), 4);
	MakeReceivePropIntegerDefault(p[n++], "m_CollisionGroup", ENTITY_OFFSET(m_CollisionGroup), 4);
	MakeReceivePropFloatDefault(p[n++], "m_flElasticity", ENTITY_OFFSET(m_flElasticity), 4);
	MakeReceivePropFloatDefault(p[n++], "m_flShadowCastDistance", ENTITY_OFFSET(m_flShadowCastDistance), 4);
	MakeReceivePropIntegerWithProxy(p[n++], "m_hOwnerEntity", ENTITY_OFFSET(m_hOwnerEntity), 4,
		ReceiveProxyEntityHandle);
	MakeReceivePropIntegerWithProxy(p[n++], "m_hEffectEntity", ENTITY_OFFSET(m_hEffectEntity), 4,
		ReceiveProxyEntityHandle);
	// Only the handle is stored here. PostDataUpdate resolves it and attaches the entity, once the
	// whole update has been read.
	MakeReceivePropIntegerWithProxy(p[n++], "moveparent", ENTITY_OFFSET(m_hNetworkMoveParent), 4,
		ReceiveProxyEntityHandle);
	MakeReceivePropIntegerDefault(p[n++], "m_iParentAttachment", ENTITY_OFFSET(m_iParentAttachment), 1);
	// The offset is 0 because this proxy and the next ignore the out pointer and write through the
	// object pointer.
	MakeReceivePropIntegerWithProxy(p[n++], "movetype", 0, 4, ReceiveMoveTypeProxy);
	MakeReceivePropIntegerWithProxy(p[n++], "movecollide", 0, 4, ReceiveMoveCollideProxy);
	MakeReceivePropIntegerDefault(p[n++], "m_iTextureFrameIndex", ENTITY_OFFSET(m_iTextureFrameIndex), 1);
	MakeReceivePropTable(p[n++], "predictable_id", 0, 0, &s_PredictableIdTable);
	MakeReceivePropIntegerWithProxy(p[n++], "m_bSimulatedEveryTick", ENTITY_OFFSET(m_bSimulatedEveryTick), 1,
		ReceiveProxyInterpolationFlag);
	MakeReceivePropIntegerWithProxy(p[n++], "m_bAnimatedEveryTick", ENTITY_OFFSET(m_bAnimatedEveryTick), 1,
		ReceiveProxyInterpolationFlag);
	MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bAlternateSorting", ENTITY_OFFSET(m_bAlternateSorting));
	// Unlike the nested tables above, this one is based on m_Collision, so its own offsets count
	// from the collision property.
	MakeReceivePropTable(p[n++], "m_Collision", ENTITY_OFFSET(m_Collision), 0, CollisionPropertyReceiveTable());
	// By now n is 26, the array's full size, and 25 real properties are passed on.
	s_BaseEntityTable.Setup(p + 1, n - 1, "DT_BaseEntity");
}

// Static objects of one source file are constructed in the order of their definitions. This one
// has to stay below the arrays and tables it fills and above the class record that points to the
// finished table.
struct ReceiveTableInitializer
{
	ReceiveTableInitializer() { BuildReceiveTables(); }
} s_ReceiveTableInitializer;

CClientClassRecord s_BaseEntityClass("CBaseEntity", C_BaseEntity::CreateNetworked, nullptr, &s_BaseEntityTable);
} // namespace

ReceivePropTable *C_BaseEntity::GetReceiveTable()
{
	return &s_BaseEntityTable;
}

CClientClassRecord *C_BaseEntity::GetNetworkClass()
{
	return &s_BaseEntityClass;
}

void C_BaseEntity::SetEffectFlags(int effects)
{
	if (effects == m_fEffects)
		return;
	m_fEffects = effects;
	RefreshVisibility();
}

// There is no test for an unchanged state here, so each call refreshes visibility, even one that
// repeats the current value.
void C_BaseEntity::SetDormantState(bool dormant)
{
	m_bDormant = dormant;
	RefreshVisibility();
}

// Runs before new values are stored: the network fields still hold the previous update, and the
// copies taken here are what PostDataUpdate compares against to see what changed.
void C_BaseEntity::BeforeDataUpdate(int updateType)
{
	if (QueueDataChangedEvent(this, updateType, &m_DataChangeEventRef))
		BeforeDataChange(updateType);
	if (updateType != DATA_UPDATE_CREATED)
		MoveToLastNetworkedPosition();
	if (updateType == DATA_UPDATE_CREATED && !WasCreatedByPrediction())
	{
		// Set before the spawn so that spawning code can already read the creation time. Entities
		// made by prediction skip this block.
		m_flCreateTime = g_flLastReceivedTimeStamp;
		// Spawning may load the entity's model.
		CModelCacheLock lock;
		SpawnEntity();
	}
	m_vecOldOrigin = m_vecNetworkOrigin;
	m_vecOldAngRotation = m_angNetworkAngles;
	m_flOldAnimTime = m_flAnimTime;
	m_flOldSimulationTime = m_flSimulationTime;
	m_nOldRenderMode = m_nRenderMode;
	if (m_hRender != INVALID_LIST_HANDLE)
		ClientLeafSystem()->SetAlternateSorting(m_hRender, m_bAlternateSorting);
}

void C_BaseEntity::BeforeDataChange(int updateType)
{
	m_iOldParentAttachment = m_iParentAttachment;
	m_hOldMoveParent = m_hNetworkMoveParent;
}

// Applies the values just received. The order counts: position and angles first, then the
// comparison with the saved values, then the parent and the model, and prediction last, because
// starting it takes snapshots of the finished state.
void C_BaseEntity::PostDataUpdate(int updateType)
{
	// The update may change the model and reads model data for the bounds.
	CModelCacheLock lock;
	// A ragdoll takes the networked position only when it is created; later updates leave it where
	// the client has put it.
	if (m_nRenderFX != kRenderFxRagdoll || updateType == DATA_UPDATE_CREATED)
	{
		SetLocalPosition(m_vecNetworkOrigin);
		SetLocalOrientation(m_angNetworkAngles);
	}
	// Entity 0 is the world. It is held at the origin with model index 1 whatever the update
	// carried, and this comes before RefreshModelFromIndex so that the index is used there.
	if (m_nEntityIndex == 0)
	{
		m_nModelIndex = 1;
		m_Collision.SetSolidKind(SOLID_BSP);
		SetAbsoluteOrigin(Vector(0, 0, 0));
		SetAbsoluteAngles(QAngle(0, 0, 0));
	}
	const bool animTimeChanged = m_flAnimTime != m_flOldAnimTime;
	// A new simulation time alone counts as a change, so an entity standing still also adds
	// samples to its history.
	const bool originChanged = m_vecOldOrigin != m_vecOrigin || m_vecOldAngRotation != m_angRotation ||
							   m_flSimulationTime != m_flOldSimulationTime;
	// A predicted entity's histories are fed by prediction, which runs its
	// commands and dates them with the predicted time; a sample latched from
	// the update would sit among them at the server's older time.
	if (!IsPredictionActive() && !WasCreatedByPrediction())
	{
		if (animTimeChanged)
			LatchHistories(LATCH_ANIMATION_VAR);
		if (originChanged)
			LatchHistories(LATCH_SIMULATION_VAR);
	}
	ApplyNetworkMoveParent(ResolveClientHandle(m_hNetworkMoveParent));
	m_flLastMessageTime = g_flLastReceivedTimeStamp;
	RefreshModelFromIndex();
	// Once position, parent and model are in place, a new entity's histories are reset, so it does
	// not blend from values it held before creation.
	if (updateType == DATA_UPDATE_CREATED)
	{
		m_flProxyRandomValue = random_stream ? random_stream->RandomFloat(0.0f, 1.0f) : 0.0f;
		ResetHistories();
	}
	// Tried here and again in OnDataChanged. A repeat does nothing once the entity has its
	// prediction slots.
	MaybeStartPrediction("PostDataUpdate");
	JoinLocalPlayerSimulation();
	MovePartitionEntry();
	if (!WasCreatedByPrediction() && (HierarchyChangedSinceUpdate() || (m_fEffects & EF_NOINTERP)))
		AddToTeleportList();
}

void C_BaseEntity::OnDataChanged(int updateType)
{
	MaybeStartPrediction("OnDataChanged");
	RefreshShadow();
	if (updateType == DATA_UPDATE_CREATED)
		RefreshVisibility();
}

void C_BaseEntity::NotifyTransmitState(int state)
{
	// A negative index belongs to an entity that exists only on the client, which has no transmit
	// state to follow.
	if (m_nEntityIndex < 0)
		return;
	if (state == SHOULDTRANSMIT_END)
	{
		UnlinkFromHierarchy();
		SetDormantState(true);
		if (partition && m_Collision.GetPartitionHandle() != PARTITION_INVALID_HANDLE)
			partition->Remove(PARTITION_ALL_CLIENT_EDICTS, m_Collision.GetPartitionHandle());
	}
	else if (state == SHOULDTRANSMIT_START)
	{
		SetDormantState(false);
		MovePartitionEntry();
		// The server's copy of an entity this client predicted: it takes
		// over, and the predicted copy goes.
		if (m_PredictableID.IsActive())
		{
			m_PredictableID.SetAcknowledged(true);
			if (C_BaseEntity *predicted = FindPredictedEntityById(m_PredictableID))
			{
				predicted->m_PredictableID.SetAcknowledged(true);
				// The call passes the server entity's handle to the predicted copy, so it has to
				// come before the release.
				if (OnPredictedEntityRemove(true, predicted))
					predicted->ReleaseObject();
			}
		}
	}
}

void C_BaseEntity::ReceiveEntityMessage(int classID, CBitReader &message)
{
	// 1: remove every decal from a studio model; anything else is ignored.
	if (message.ReadByte() == 1)
		RemoveAllModelDecals();
}
