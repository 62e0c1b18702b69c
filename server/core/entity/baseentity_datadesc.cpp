// CBaseEntity: its data description, its network tables and their proxies,
// and its network class record.
#include <cstddef>

#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"

// The physics-object operations for a physics interface type (the physics
// glue provides them).
ISaveRestoreOps *PhysObjSaveRestoreOpsFor(int interfaceType);


// ---------------------------------------------------------------------------
// Network proxies.

namespace
{
// Time as an 8-bit tick offset from the current hundred-tick base.
int TimeToTicks(float time)
{
	// Adding a half before the cast, which cuts towards zero, gives the nearest tick for times
	// from zero up. With a tick of 0.015 seconds, a time of 1.0 gives 66.67 + 0.5 = 67.17, so tick
	// 67. Without the half, a time that the division leaves a hair under a whole tick would come
	// out one tick early.
	return static_cast<int>(time / gpGlobals->m_flIntervalPerTick + 0.5f);
}

// Integer division drops the remainder, so tick 1234 gives 1200 and the base holds still from tick
// 1200 to 1299. An offset means something only against the base it was taken from, so whoever
// decodes the two time proxies' values has to arrive at the same number.
int TickBase()
{
	return gpGlobals->m_nTickCount / 100 * 100;
}

// A cast from void adjusts and checks nothing, so structBase must be the address of the
// CBaseEntity part itself. Null passes through as null, which is why callers that may get it test
// the result.
const CBaseEntity *EntityOf(const void *structBase)
{
	return static_cast<const CBaseEntity *>(structBase);
}

// The step-simulation record whose interpolated values the proxies send: only
// while the test flag is set, for a step mover that carries one.
StepSimulationData *SteppedRecordOf(const void *structBase)
{
	// Constness is dropped because the proxies are handed const memory while the record returned
	// here is a writable one.
	CBaseEntity *entity = const_cast<CBaseEntity *>(EntityOf(structBase));
	// The order matters: the null test has to come before the first member read. The data object
	// is looked up only once the entity is known to carry one, so a step mover without a record
	// takes the same null path as an entity that does not step.
	if (!g_bTestStepSimulation || !entity || entity->m_MoveType != MOVETYPE_STEP ||
		!entity->HasAttachedDataObject(DATAOBJECT_STEPSIMULATION))
		return nullptr;
	// The lookup result is cast without a check, so whatever is attached under
	// DATAOBJECT_STEPSIMULATION must be a StepSimulationData.
	return static_cast<StepSimulationData *>(entity->FindAttachedDataObject(DATAOBJECT_STEPSIMULATION));
}
} // namespace

// Sends the animation time as the low eight bits of its distance from the tick base, and lets that
// distance go down to -100. At tick 1234 the base is 1200: a time at tick 1230 sends 30, one at
// tick 1150 sends -50 & 255 = 206, and one at tick 1090 lies below 1100 and sends 0.
void SendProxyAnimTime(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	int ticks = TimeToTicks(*static_cast<const float *>(data));
	int base = TickBase();
	// Distances from -100 to 155 each get their own byte, because the negative ones take 156 to
	// 255. From 156 upwards the values start to repeat those of negative distances. A sent 0
	// stands both for the base tick itself and for a time too old to express.
	out->m_Int = ticks < base - 100 ? 0 : ((ticks - base) & 255);
}

// Unlike the animation time, this value has no room below the base: with a base of 1200, tick 1234
// sends 34, but tick 1199 already sends 0, where SendProxyAnimTime would send 255. All eight bits
// therefore serve distances from 0 to 255, and larger ones wrap round.
void SendProxySimulationTime(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	int ticks = TimeToTicks(*static_cast<const float *>(data));
	int base = TickBase();
	out->m_Int = ticks < base ? 0 : ((ticks - base) & 255);
}

void SendProxyStepOrigin(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	// A step mover sends the origin interpolated from its step-simulation
	// record when the record yields one; anything else its local origin.
	const Vector *originPtr = static_cast<const Vector *>(data);
	// Null here is the ordinary case, since the record is given out only under the test flag. The
	// origin behind data then goes out unchanged.
	StepSimulationData *record = SteppedRecordOf(structBase);
	// StepNetworkOrigin has to run before m_vecNetworkOrigin is used, and its result decides
	// whether that field counts. The record test comes first, so the call is never made with a
	// null record.
	if (record && const_cast<CBaseEntity *>(EntityOf(structBase))->StepNetworkOrigin(record))
		originPtr = &record->m_vecNetworkOrigin;
	const Vector &origin = *originPtr;
	// The components are copied into out, so the sent value no longer depends on the record or the
	// entity once the proxy returns.
	out->m_Vector[0] = origin.x;
	out->m_Vector[1] = origin.y;
	out->m_Vector[2] = origin.z;
}

void SendProxyStepAngles(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	// As SendProxyStepOrigin, with the local angles; each angle is quantised
	// to 16 bits.
	const QAngle *anglesPtr = static_cast<const QAngle *>(data);
	// The record is fetched anew for the angles, and StepNetworkAngles answers for itself, so an
	// entity may send an interpolated origin together with its plain local angles, or the reverse.
	StepSimulationData *record = SteppedRecordOf(structBase);
	if (record && const_cast<CBaseEntity *>(EntityOf(structBase))->StepNetworkAngles(record))
		anglesPtr = &record->m_angNetworkAngles;
	const QAngle &angles = *anglesPtr;
	// Rounding comes after the choice of source, so interpolated and local angles go through the
	// same quantising step.
	out->m_Vector[0] = SendProxyQuantizeAngle16(angles.x);
	out->m_Vector[1] = SendProxyQuantizeAngle16(angles.y);
	out->m_Vector[2] = SendProxyQuantizeAngle16(angles.z);
}

// Decides whether the animation time sub-table goes out: a null return leaves the table out for
// this entity, and returning data keeps it in. The recipients are not touched, so this proxy does
// not narrow who gets the table.
const void *SendProxyAnimTimeTable(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	// Only animated entities send their animation time, and not while their
	// clients animate them.
	CBaseEntity *entity = const_cast<CBaseEntity *>(EntityOf(structBase));
	// A null entity and an entity that is not animated both end as a null animating pointer, so
	// the one test below covers both before m_bClientSideAnimation is read.
	CBaseAnimating *animating = entity ? entity->AsAnimating() : nullptr;
	if (!animating || animating->m_bClientSideAnimation)
		return nullptr;
	// The pointer goes back unmoved because the sub-table's own offsets are already counted from
	// the start of the entity.
	return data;
}

// Sends the predictable id sub-table to one player at most: the one whose index is stored in the
// id. An entity whose id is not active leaves the table out altogether.
const void *SendProxyPredictableIdTable(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	const CBaseEntity *entity = EntityOf(structBase);
	if (!entity || !entity->m_PredictableID.IsActive())
		return nullptr;
	// Clearing must come before setting. The other way round, the owning player would be wiped out
	// again and nobody would receive the table.
	recipients->ClearAllRecipients();
	// PlayerIndex is used as the recipient number as it stands, with no offset, so the id must
	// store players in the numbering that SetRecipient expects.
	recipients->SetRecipient(entity->m_PredictableID.PlayerIndex());
	return data;
}

namespace
{
// Nothing below names this object: whatever it does, it does in its constructor, which gets the
// proxy's address during static initialisation. A name without further uses is therefore no sign
// that it can go.
RecipientProxyEntry s_AnimTimeTableProxy(SendProxyAnimTimeTable);
} // namespace

// ---------------------------------------------------------------------------
// Network tables.

BEGIN_SEND_TABLE(DT_AnimTimeMustBeFirst)
	MakeSendPropInteger("m_flAnimTime", offsetof(CBaseEntity, m_flAnimTime), 4, 8,
		SPROP_UNSIGNED | SPROP_CHANGES_OFTEN, SendProxyAnimTime),
END_SEND_TABLE(DT_AnimTimeMustBeFirst)

BEGIN_SEND_TABLE(DT_PredictableId)
	MakeSendPropPredictableId("m_PredictableID", offsetof(CBaseEntity, m_PredictableID)),
	MakeSendPropBool("m_bIsPlayerSimulated", offsetof(CBaseEntity, m_bIsPlayerSimulated), 1),
END_SEND_TABLE(DT_PredictableId)

namespace
{
// The counterpart for the proxy that narrows the recipients, again working through its constructor
// alone.
RecipientProxyEntry s_PredictableIdTableProxy(SendProxyPredictableIdTable);
} // namespace

// Sizes are written as literals beside each offset, so changing a member's type means changing its
// size here too. The bit count limits what arrives: m_fEffects with 10 unsigned bits carries 0 to
// 1023, while m_iTeamNum with 6 bits and no unsigned flag carries -32 to 31. Two sub-tables sit at
// offset 0 because their entries count from the start of the entity; m_Collision passes its own
// offset because its table counts from the collision property. The names moveparent, movetype and
// movecollide differ from their members, so renaming a member must leave the string alone.
BEGIN_SEND_TABLE(DT_BaseEntity)
	MakeSendPropTable("AnimTimeMustBeFirst", 0, &DT_AnimTimeMustBeFirst, SendProxyAnimTimeTable),
	MakeSendPropInteger("m_flSimulationTime", offsetof(CBaseEntity, m_flSimulationTime), 4, 8,
		SPROP_UNSIGNED | SPROP_CHANGES_OFTEN, SendProxySimulationTime),
	MakeSendPropVector("m_vecOrigin", offsetof(CBaseEntity, m_vecOrigin), 12, -1, SPROP_COORD | SPROP_CHANGES_OFTEN,
		0.0f, SENDPROP_DEFAULT_HIGH_VALUE, SendProxyStepOrigin),
	MakeSendPropInteger("m_nModelIndex", offsetof(CBaseEntity, m_nModelIndex), 2, 11, 0),
	MakeSendPropTable("m_Collision", offsetof(CBaseEntity, m_Collision), &DT_CollisionProperty,
		SendProxyTablePassThrough),
	MakeSendPropInteger("m_nRenderFX", offsetof(CBaseEntity, m_nRenderFX), 1, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nRenderMode", offsetof(CBaseEntity, m_nRenderMode), 1, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_fEffects", offsetof(CBaseEntity, m_fEffects), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_clrRender", offsetof(CBaseEntity, m_clrRender), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iTeamNum", offsetof(CBaseEntity, m_iTeamNum), 4, 6, 0),
	MakeSendPropInteger("m_CollisionGroup", offsetof(CBaseEntity, m_CollisionGroup), 4, 5, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flElasticity", offsetof(CBaseEntity, m_flElasticity), 4, 0, SPROP_COORD, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyFloat),
	MakeSendPropFloat("m_flShadowCastDistance", offsetof(CBaseEntity, m_flShadowCastDistance), 4, 12,
		SPROP_UNSIGNED, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, SendProxyFloat),
	MakeSendPropEntityHandle("m_hOwnerEntity", offsetof(CBaseEntity, m_hOwnerEntity), SPROP_NOSCALE, -1),
	MakeSendPropEntityHandle("m_hEffectEntity", offsetof(CBaseEntity, m_hEffectEntity), SPROP_NOSCALE, -1),
	MakeSendPropEntityHandle("moveparent", offsetof(CBaseEntity, m_hMoveParent), SPROP_NOSCALE, -1),
	MakeSendPropInteger("m_iParentAttachment", offsetof(CBaseEntity, m_iParentAttachment), 1, 6, SPROP_UNSIGNED),
	MakeSendPropInteger("movetype", offsetof(CBaseEntity, m_MoveType), 1, 4, SPROP_UNSIGNED),
	MakeSendPropInteger("movecollide", offsetof(CBaseEntity, m_MoveCollide), 1, 3, SPROP_UNSIGNED),
	MakeSendPropAngleVector("m_angRotation", offsetof(CBaseEntity, m_angRotation), 12, 13, SPROP_CHANGES_OFTEN,
		SendProxyStepAngles),
	MakeSendPropInteger("m_iTextureFrameIndex", offsetof(CBaseEntity, m_iTextureFrameIndex), 1, 8, SPROP_UNSIGNED),
	MakeSendPropTable("predictable_id", 0, &DT_PredictableId, SendProxyPredictableIdTable),
	MakeSendPropInteger("m_bSimulatedEveryTick", offsetof(CBaseEntity, m_bSimulatedEveryTick), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bAnimatedEveryTick", offsetof(CBaseEntity, m_bAnimatedEveryTick), 1, 1, SPROP_UNSIGNED),
	MakeSendPropBool("m_bAlternateSorting", offsetof(CBaseEntity, m_bAlternateSorting), 1),
END_SEND_TABLE(DT_BaseEntity)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseEntity, DT_BaseEntity)

// ---------------------------------------------------------------------------
// Data description.

BEGIN_DATADESC_NO_BASE(CBaseEntity)
	DEFINE_KEYFIELD(m_iClassname, FIELD_STRING, "classname"),
	DEFINE_GLOBAL_KEYFIELD(m_iGlobalname, FIELD_STRING, "globalname"),
	DEFINE_KEYFIELD(m_iParent, FIELD_STRING, "parentname"),
	DEFINE_KEYFIELD(m_flSpeed, FIELD_FLOAT, "speed"),
	DEFINE_KEYFIELD(m_nRenderFX, FIELD_CHARACTER, "renderfx"),
	DEFINE_KEYFIELD(m_nRenderMode, FIELD_CHARACTER, "rendermode"),
	DEFINE_FIELD(m_flPrevAnimTime, FIELD_TIME),
	DEFINE_FIELD(m_flAnimTime, FIELD_TIME),
	DEFINE_FIELD(m_flSimulationTime, FIELD_TIME),
	DEFINE_FIELD(m_nLastThinkTick, FIELD_TICK),
	DEFINE_KEYFIELD(m_nNextThinkTick, FIELD_TICK, "nextthink"),
	DEFINE_KEYFIELD(m_fEffects, FIELD_INTEGER, "effects"),
	DEFINE_KEYFIELD(m_clrRender, FIELD_COLOR32, "rendercolor"),
	DEFINE_GLOBAL_KEYFIELD(m_nModelIndex, FIELD_SHORT, "modelindex"),
	DEFINE_FIELD(touchStamp, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_aThinkFunctions, GetThinkContextsSaveDataOps()),
	DEFINE_CUSTOM_FIELD(m_ResponseContexts, GetResponseContextsSaveDataOps()),
	DEFINE_KEYFIELD(m_iszResponseContext, FIELD_STRING, "ResponseContext"),
	DEFINE_FIELD(m_pfnThink, FIELD_FUNCTION),
	DEFINE_FIELD(m_pfnTouch, FIELD_FUNCTION),
	DEFINE_FIELD(m_pfnUse, FIELD_FUNCTION),
	DEFINE_FIELD(m_pfnBlocked, FIELD_FUNCTION),
	DEFINE_FIELD(m_pfnMoveDone, FIELD_FUNCTION),
	DEFINE_FIELD(m_lifeState, FIELD_CHARACTER),
	DEFINE_FIELD(m_takedamage, FIELD_CHARACTER),
	DEFINE_KEYFIELD(m_iMaxHealth, FIELD_INTEGER, "max_health"),
	DEFINE_KEYFIELD(m_iHealth, FIELD_INTEGER, "health"),
	DEFINE_KEYFIELD(m_target, FIELD_STRING, "target"),
	DEFINE_KEYFIELD(m_iszDamageFilterName, FIELD_STRING, "damagefilter"),
	DEFINE_FIELD(m_hDamageFilter, FIELD_EHANDLE),
	DEFINE_FIELD(m_debugOverlays, FIELD_INTEGER),
	DEFINE_FIELD(m_pParent, FIELD_EHANDLE),
	DEFINE_FIELD(m_iParentAttachment, FIELD_CHARACTER),
	DEFINE_FIELD(m_hMoveParent, FIELD_EHANDLE),
	DEFINE_FIELD(m_hMoveChild, FIELD_EHANDLE),
	DEFINE_FIELD(m_hMovePeer, FIELD_EHANDLE),
	DEFINE_FIELD(m_iEFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_iName, FIELD_STRING),
	DEFINE_EMBEDDED(m_Collision),
	DEFINE_FIELD(m_MoveType, FIELD_CHARACTER),
	DEFINE_FIELD(m_MoveCollide, FIELD_CHARACTER),
	DEFINE_FIELD(m_hOwnerEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_CollisionGroup, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_pPhysicsObject, PhysObjSaveRestoreOpsFor(1)),
	DEFINE_FIELD(m_flElasticity, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flShadowCastDistance, FIELD_FLOAT, "shadowcastdist"),
	DEFINE_FIELD(m_flDesiredShadowCastDistance, FIELD_FLOAT),
	DEFINE_INPUT(m_iInitialTeamNum, FIELD_INTEGER, "TeamNum"),
	DEFINE_FIELD(m_iTeamNum, FIELD_INTEGER),
	DEFINE_FIELD(m_hGroundEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_flGroundChangeTime, FIELD_TIME),
	DEFINE_GLOBAL_KEYFIELD(m_ModelName, FIELD_MODELNAME, "model"),
	DEFINE_KEYFIELD(m_vecBaseVelocity, FIELD_VECTOR, "basevelocity"),
	DEFINE_FIELD(m_vecAbsVelocity, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_vecAngVelocity, FIELD_VECTOR, "avelocity"),
	DEFINE_ARRAY(m_rgflCoordinateFrame, FIELD_FLOAT, 12),
	DEFINE_KEYFIELD(m_nWaterLevel, FIELD_CHARACTER, "waterlevel"),
	DEFINE_FIELD(m_nWaterType, FIELD_CHARACTER),
	DEFINE_FIELD(m_pBlocker, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flGravity, FIELD_FLOAT, "gravity"),
	DEFINE_KEYFIELD(m_flFriction, FIELD_FLOAT, "friction"),
	DEFINE_KEYFIELD(m_flLocalTime, FIELD_FLOAT, "ltime"),
	DEFINE_FIELD(m_flVPhysicsUpdateLocalTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flMoveDoneTime, FIELD_FLOAT),
	DEFINE_FIELD(m_vecAbsOrigin, FIELD_POSITION_VECTOR),
	DEFINE_KEYFIELD(m_vecVelocity, FIELD_VECTOR, "velocity"),
	DEFINE_KEYFIELD(m_iTextureFrameIndex, FIELD_CHARACTER, "texframeindex"),
	DEFINE_FIELD(m_bSimulatedEveryTick, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bAnimatedEveryTick, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bAlternateSorting, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_spawnflags, FIELD_INTEGER, "spawnflags"),
	DEFINE_FIELD(m_nTransmitStateOwnedCounter, FIELD_CHARACTER),
	DEFINE_FIELD(m_angAbsRotation, FIELD_VECTOR),
	DEFINE_FIELD(m_vecOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_angRotation, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_vecViewOffset, FIELD_VECTOR, "view_ofs"),
	DEFINE_FIELD(m_fFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_nSimulationTick, FIELD_TICK),
	DEFINE_FIELD(m_flNavIgnoreUntilTime, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetTeam", InputSetTeam),
	DEFINE_INPUTFUNC(FIELD_VOID, "Kill", InputKill),
	DEFINE_INPUTFUNC(FIELD_VOID, "KillHierarchy", InputKillHierarchy),
	DEFINE_INPUTFUNC(FIELD_VOID, "Use", InputUse),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "Alpha", InputAlpha),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "AlternativeSorting", InputAlternativeSorting),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "Color", InputColor),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetParent", InputSetParent),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetParentAttachment", InputSetParentAttachment),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetParentAttachmentMaintainOffset", InputSetParentAttachmentMaintainOffset),
	DEFINE_INPUTFUNC(FIELD_VOID, "ClearParent", InputClearParent),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetDamageFilter", InputSetDamageFilter),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableDamageForces", InputEnableDamageForces),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableDamageForces", InputDisableDamageForces),
	DEFINE_INPUTFUNC(FIELD_STRING, "DispatchEffect", InputDispatchEffect),
	DEFINE_INPUTFUNC(FIELD_STRING, "DispatchResponse", InputDispatchResponse),
	DEFINE_INPUTFUNC(FIELD_STRING, "AddContext", InputAddContext),
	DEFINE_INPUTFUNC(FIELD_STRING, "RemoveContext", InputRemoveContext),
	DEFINE_INPUTFUNC(FIELD_STRING, "ClearContext", InputClearContext),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableShadow", InputDisableShadow),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableShadow", InputEnableShadow),
	DEFINE_INPUTFUNC(FIELD_STRING, "AddOutput", InputAddOutput),
	DEFINE_INPUTFUNC(FIELD_STRING, "FireUser1", InputFireUser1),
	DEFINE_INPUTFUNC(FIELD_STRING, "FireUser2", InputFireUser2),
	DEFINE_INPUTFUNC(FIELD_STRING, "FireUser3", InputFireUser3),
	DEFINE_INPUTFUNC(FIELD_STRING, "FireUser4", InputFireUser4),
	DEFINE_OUTPUT(m_OnUser1, "OnUser1"),
	DEFINE_OUTPUT(m_OnUser2, "OnUser2"),
	DEFINE_OUTPUT(m_OnUser3, "OnUser3"),
	DEFINE_OUTPUT(m_OnUser4, "OnUser4"),
	DEFINE_FUNCTION(SUB_Remove),
	DEFINE_FUNCTION(SUB_DoNothing),
	DEFINE_FUNCTION(SUB_StartFadeOut),
	DEFINE_FUNCTION(SUB_StartFadeOutInstant),
	DEFINE_FUNCTION(SUB_FadeOut),
	DEFINE_FUNCTION(SUB_Vanish),
	DEFINE_FUNCTION(SUB_CallUseToggle),
	DEFINE_FUNCTION(ShadowCastDistThink),
	DEFINE_FIELD(m_hEffectEntity, FIELD_EHANDLE),
END_DATADESC()

void BuildBaseEntitySendTable()
{
	// DT_BaseEntity points to these three tables, so they are built ahead of it and the parent
	// comes last. A new sub-table in DT_BaseEntity needs its build call above the last line as
	// well.
	DT_AnimTimeMustBeFirst_BuildSendTable();
	DT_PredictableId_BuildSendTable();
	DT_CollisionProperty_BuildSendTable();
	DT_BaseEntity_BuildSendTable();
}

// Builds the animation time table by itself. BuildBaseEntitySendTable makes the same call, so a
// caller of that function has this table already.
void BuildAnimTimeSendTable()
{
	DT_AnimTimeMustBeFirst_BuildSendTable();
}

// Does the same for the predictable id table, which BuildBaseEntitySendTable also builds.
void BuildPredictableIdSendTable()
{
	DT_PredictableId_BuildSendTable();
}

// Returns the address of the one record that the IMPLEMENT_SERVER_CLASS_RECORD line ties to
// DT_BaseEntity. Every call gives the same pointer, and the caller must not free it.
CServerClassRecord *CBaseEntity::GetNetworkClass()
{
	return &g_CBaseEntity_ServerClass;
}
