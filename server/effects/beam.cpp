/*
 * Keeps a beam's ends, looks and bounds in networked fields and deals damage along traces handed
 * to it. A caller makes a beam with BeamCreate, which fills in defaults, then calls one shape
 * function; the two-ended shapes run through InitEnds, which sets the type and the end count
 * before the ends because both decide where an end is stored and read. Setters write through
 * StoreNetworked, which reports a change only when the value differs. Slot 0 of m_hAttachEntity
 * holds the start entity and the last used slot the end. Moving an end with SetStartPos or
 * SetEndPos leaves the bounds alone until RelinkBeam runs.
 */
#include "server/effects/beam.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/iengineserver.h"
#include "engine/ienginerandom.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "game/sendtable.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "server/core/entity/pointentity.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectsserver.h"
#include "server/effects/utileffects.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

// BeamCreate asks the factory for this class name, so the name here and the string there must stay
// the same.
REGISTER_ENTITY_FACTORY(beam, CBeam);
REGISTER_ENTITY_FACTORY(info_target, CPointEntity);

namespace
{
const CBeam *BeamOf(const void *structBase)
{
	// The pointer is read as a CBaseEntity and then cast down, which lets the compiler apply any
	// offset between the two classes; a cast straight from void could not.
	return static_cast<const CBeam *>(static_cast<const CBaseEntity *>(structBase));
}

// The predictable-id sub-table goes only to the player who owns a beam that
// player created as a predicted entity (the id names the creator's slot).
const void *SendProxyBeamPredictableIdTable(const SendProp *, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int)
{
	const CBeam *beam = BeamOf(structBase);
	// A null return withholds the sub-table from all clients.
	if (!beam || !beam->m_PredictableID.IsActive())
		return nullptr;
	CBaseEntity *owner = beam->OwnerEntity();
	// Player entities count from 1 and player slots from 0, so an owner with entity index 3
	// matches only an id made by slot 2.
	if (!owner || !owner->IsPlayerClass() || beam->m_PredictableID.PlayerIndex() != owner->EntityIndex() - 1)
		return nullptr;
	// Clearing comes first, so that the owner's slot is the only one left in the list.
	recipients->ClearAllRecipients();
	recipients->SetRecipient(owner->EntityIndex() - 1);
	return data;
}

RecipientProxyEntry s_BeamPredictableIdProxy(SendProxyBeamPredictableIdTable);

// Damage types by dissolve type: energy beam, dissolve, dissolve and shock.
} // namespace

// Serves inherited fields such as m_vecOrigin too: the offset counts from the start of the CBeam
// object, whichever class declares the field.
#define BEAM_OFFSET(field) static_cast<int>(offsetof(CBeam, field))

// These fields have a table of their own so that a single proxy can withhold them together.
BEGIN_SEND_TABLE(DT_BeamPredictableId)
	MakeSendPropPredictableId("m_PredictableID", BEAM_OFFSET(m_PredictableID)),
	MakeSendPropBool("m_bIsPlayerSimulated", BEAM_OFFSET(m_bIsPlayerSimulated), 1),
END_SEND_TABLE(DT_BeamPredictableId)

BEGIN_SEND_TABLE(DT_Beam)
	MakeSendPropInteger("m_nBeamType", BEAM_OFFSET(m_nBeamType), 4, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nBeamFlags", BEAM_OFFSET(m_nBeamFlags), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nNumBeamEnts", BEAM_OFFSET(m_nNumBeamEnts), 4, 5, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_hAttachEntity", BEAM_OFFSET(m_hAttachEntity), SPROP_NOSCALE),
	MakeSendPropArray(MAX_BEAM_ENTS, static_cast<int>(sizeof(CHandle<CBaseEntity>)), "m_hAttachEntity"),
	MakeSendPropInteger("m_nAttachIndex", BEAM_OFFSET(m_nAttachIndex), 4, 5, SPROP_UNSIGNED),
	MakeSendPropArray(MAX_BEAM_ENTS, static_cast<int>(sizeof(int32)), "m_nAttachIndex"),
	MakeSendPropInteger("m_nHaloIndex", BEAM_OFFSET(m_nHaloIndex), 4, 16, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fHaloScale", BEAM_OFFSET(m_fHaloScale), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_fWidth", BEAM_OFFSET(m_fWidth), 4, 10, SPROP_ROUNDUP, 0.0f, MAX_BEAM_WIDTH),
	MakeSendPropFloat("m_fEndWidth", BEAM_OFFSET(m_fEndWidth), 4, 10, SPROP_ROUNDUP, 0.0f, MAX_BEAM_WIDTH),
	MakeSendPropFloat("m_fFadeLength", BEAM_OFFSET(m_fFadeLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_fAmplitude", BEAM_OFFSET(m_fAmplitude), 4, 8, SPROP_ROUNDDOWN, 0.0f, 64.0f),
	MakeSendPropFloat("m_fStartFrame", BEAM_OFFSET(m_fStartFrame), 4, 8, SPROP_ROUNDDOWN, 0.0f, 256.0f),
	MakeSendPropFloat("m_fSpeed", BEAM_OFFSET(m_fSpeed), 4, 8, SPROP_NOSCALE, 0.0f, 100.0f),
	MakeSendPropInteger("m_nRenderFX", BEAM_OFFSET(m_nRenderFX), 1, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nRenderMode", BEAM_OFFSET(m_nRenderMode), 1, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flFrameRate", BEAM_OFFSET(m_flFrameRate), 4, 10, SPROP_ROUNDUP, -25.0f, 25.0f),
	MakeSendPropFloat("m_flHDRColorScale", BEAM_OFFSET(m_flHDRColorScale), 4, 0, SPROP_NOSCALE, 0.0f, 100.0f),
	MakeSendPropFloat("m_flFrame", BEAM_OFFSET(m_flFrame), 4, 20, SPROP_ROUNDDOWN, 0.0f, 256.0f),
	MakeSendPropInteger("m_clrRender", BEAM_OFFSET(m_clrRender), 4, 32, SPROP_UNSIGNED),
	MakeSendPropVector("m_vecEndPos", BEAM_OFFSET(m_vecEndPos), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_nModelIndex", BEAM_OFFSET(m_nModelIndex), 2, 11, 0),
	MakeSendPropVector("m_vecOrigin", BEAM_OFFSET(m_vecOrigin), 12, 19, 0, -16384.0f, 16384.0f),
	MakeSendPropEntityHandle("moveparent", BEAM_OFFSET(m_hMoveParent), SPROP_NOSCALE),
	MakeSendPropTable("beampredictable_id", 0, &DT_BeamPredictableId, SendProxyBeamPredictableIdTable),
END_SEND_TABLE(DT_Beam)

IMPLEMENT_SERVER_CLASS_RECORD(CBeam, DT_Beam)

BEGIN_DATADESC(CBeam)
	DEFINE_FIELD(m_flFrameRate, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flHDRColorScale, FIELD_FLOAT, "HDRColorScale"),
	DEFINE_FIELD(m_flFireTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_flDamage, FIELD_FLOAT, "damage"),
	DEFINE_FIELD(m_nNumBeamEnts, FIELD_INTEGER),
	DEFINE_FIELD(m_nHaloIndex, FIELD_MODELINDEX),
	DEFINE_FIELD(m_nBeamType, FIELD_INTEGER),
	DEFINE_FIELD(m_nBeamFlags, FIELD_INTEGER),
	DEFINE_ARRAY(m_hAttachEntity, FIELD_EHANDLE, MAX_BEAM_ENTS),
	DEFINE_ARRAY(m_nAttachIndex, FIELD_INTEGER, MAX_BEAM_ENTS),
	DEFINE_FIELD(m_fWidth, FIELD_FLOAT),
	DEFINE_FIELD(m_fEndWidth, FIELD_FLOAT),
	DEFINE_FIELD(m_fFadeLength, FIELD_FLOAT),
	DEFINE_FIELD(m_fHaloScale, FIELD_FLOAT),
	DEFINE_FIELD(m_fAmplitude, FIELD_FLOAT),
	DEFINE_FIELD(m_fStartFrame, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_fSpeed, FIELD_FLOAT, "ScrollSpeed"),
	DEFINE_INPUT(m_fSpeed, FIELD_FLOAT, "ScrollSpeed"),
	DEFINE_FIELD(m_flFrame, FIELD_FLOAT),
	DEFINE_FIELD(m_vecEndPos, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_hEndEntity, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_nDissolveType, FIELD_INTEGER, "dissolvetype"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Width", InputWidth),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Noise", InputNoise),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ColorRedValue", InputColorRedValue),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ColorGreenValue", InputColorGreenValue),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ColorBlueValue", InputColorBlueValue),
END_DATADESC()

CBeam::CBeam()
{
	for (CHandle<CBaseEntity> &handle : m_hAttachEntity)
		handle = nullptr;
	m_hEndEntity = nullptr;
}

CServerClassRecord *CBeam::GetNetworkClass()
{
	return &g_CBeam_ServerClass;
}

// ---------------------------------------------------------------------------
// Creation and shapes.

CBeam *CBeam::BeamCreate(const char *spriteName, float width)
{
	CBaseEntity *entity = CreateEntityByName("beam");
	// The cast gives null both when nothing was made and when another class was made; only in the
	// second case is there an entity to remove.
	CBeam *beam = dynamic_cast<CBeam *>(entity);
	if (!beam)
	{
		Warning("classname %s used to create wrong class type\n", "beam");
		if (entity)
			UTIL_RemoveEntity(entity);
		return nullptr;
	}
	beam->BeamInit(spriteName, width);
	return beam;
}

// Sets the defaults that a shape function builds on: white, full brightness, no noise, scrolling
// or fade, equal widths at both ends, empty attach slots and a halo scale of 10. The end count,
// the end position and m_hEndEntity are not touched here, so a shape call has to follow.
void CBeam::BeamInit(const char *spriteName, float width)
{
	StoreRenderColor(255, 255, 255);
	SetBrightness(255);
	SetNoise(0.0f);
	SetStartFrame(0.0f);
	SetScrollRate(0);
	// A null or empty name is kept as a null model name, so no empty string is pooled.
	m_ModelName = spriteName && *spriteName ? MakePooledString(spriteName) : nullptr;
	RefreshTransmitState();
	StoreRenderMode(2);
	StoreModelIndex(PrecacheModelFile(spriteName));
	SetWidth(width);
	StoreEndWidth(width);
	SetFadeLength(0.0f);
	for (int i = 0; i < MAX_BEAM_ENTS; ++i)
	{
		SetAttachEntity(i, nullptr);
		StoreNetworked(m_nAttachIndex[i], 0);
	}
	SetHaloTexture(0);
	StoreNetworked(m_fHaloScale, 10.0f);
	SetType(BEAM_POINTS);
	SetFlags(0);
}

void CBeam::SetAttachEntity(int slot, CBaseEntity *entity)
{
	// Get() returns null both for an empty handle and for one whose entity is gone. Storing null
	// over such a stale handle must still go through, so for null the early return also requires
	// that the handle was never set or has been cleared. The slot must lie within 0 to
	// MAX_BEAM_ENTS - 1; callers loop or clamp to that range.
	if (m_hAttachEntity[slot].Get() == entity && (entity || !m_hAttachEntity[slot].IsValid()))
		return;
	NoteNetworkVarChanged(&m_hAttachEntity[slot]);
	m_hAttachEntity[slot] = entity;
}

void CBeam::InitEnds(int type, const Vector *startPoint, CBaseEntity *startEntity, const Vector *endPoint,
	CBaseEntity *endEntity)
{
	// The type goes first because GetStartPos and GetEndPos, which RelinkBeam reads, choose their
	// source by it.
	SetType(type);
	// Must precede the end setters, which derive their slot from the count: 2 gives slot 1, while
	// a count of 5 left by a spline would put the end in slot 4.
	StoreNetworked(m_nNumBeamEnts, 2);
	if (startPoint)
		SetStartPos(*startPoint);
	else
		SetStartEntity(startEntity);
	if (endPoint)
		SetEndPos(*endPoint);
	else
		SetEndEntity(endEntity);
	SetStartAttachment(0);
	SetEndAttachment(0);
	// SetStartPos and SetEndPos do not relink, so a beam between two points gets its bounds from
	// this call.
	RelinkBeam();
}

void CBeam::PointsInit(const Vector &start, const Vector &end)
{
	InitEnds(BEAM_POINTS, &start, nullptr, &end, nullptr);
}

void CBeam::HoseInit(const Vector &start, const Vector &end)
{
	// Differs from PointsInit in the type alone; GetEndPos treats both as ending at a stored
	// point.
	InitEnds(BEAM_HOSE, &start, nullptr, &end, nullptr);
}

void CBeam::PointEntInit(const Vector &start, CBaseEntity *endEntity)
{
	// The start is the beam's own origin, while the end is read from the entity each time, so it
	// follows that entity as it moves.
	InitEnds(BEAM_ENTPOINT, &start, nullptr, nullptr, endEntity);
}

void CBeam::EntsInit(CBaseEntity *startEntity, CBaseEntity *endEntity)
{
	// This is the one type for which GetStartPos follows the start entity.
	InitEnds(BEAM_ENTS, nullptr, startEntity, nullptr, endEntity);
}

void CBeam::LaserInit(CBaseEntity *startEntity, CBaseEntity *endEntity)
{
	// Stores its ends as EntsInit does, but for this type GetStartPos answers with the beam's own
	// origin, so moving the start entity alone does not move the start of the bounds.
	InitEnds(BEAM_LASER, nullptr, startEntity, nullptr, endEntity);
}

void CBeam::SplineInit(int count, CBaseEntity **entities, int *attachments)
{
	if (count < 2)
		Msg("ERROR: Min of 2 ents required for spline beam.\n");
	if (count > MAX_BEAM_ENTS)
	{
		// The arrays hold ten: the first ten make the beam.
		Msg("ERROR: Max of %i ents allowed for spline beam.\n", MAX_BEAM_ENTS);
		count = MAX_BEAM_ENTS;
	}
	// The count is sent as five unsigned bits, which cannot carry a negative number.
	if (count < 0)
		count = 0;
	SetType(BEAM_SPLINE);
	for (int i = 0; i < count; ++i)
	{
		// Either array may be null: the slots then hold no entity, or attachment 0.
		SetAttachEntity(i, entities ? entities[i] : nullptr);
		StoreNetworked(m_nAttachIndex[i], attachments ? attachments[i] : 0);
	}
	StoreNetworked(m_nNumBeamEnts, count);
	RelinkBeam();
}

void CBeam::SetStartEntity(CBaseEntity *entity)
{
	SetAttachEntity(0, entity);
	// The start entity also becomes the owner, and that is where PrecacheAssets finds it when it
	// links the beam again. A null start clears the owner as well.
	AssignOwner(entity);
	RelinkBeam();
	if (entity)
	{
		// The client draws the beam from this entity and so needs it too. The flag goes on before
		// the refresh, so that the recomputed transmit state takes it into account.
		entity->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
		entity->RefreshTransmitState();
	}
}

void CBeam::SetEndEntity(CBaseEntity *entity)
{
	// The last used slot is the end: a count of 2 gives slot 1. Before any shape call the count is
	// 0, and the clamp turns -1 into slot 0 so that the index stays inside the array.
	const int slot = std::clamp(m_nNumBeamEnts - 1, 0, MAX_BEAM_ENTS - 1);
	SetAttachEntity(slot, entity);
	// Kept beside the slot because GetEndPos and PrecacheAssets read this handle. It has to be set
	// before RelinkBeam, which would otherwise measure to the previous end.
	m_hEndEntity = entity;
	RelinkBeam();
	if (entity)
	{
		entity->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
		entity->RefreshTransmitState();
	}
}

Vector CBeam::ParentSpacePoint(const Vector &position)
{
	if (!MoveParentEntity())
		return position;
	Matrix3x4 parentToWorld;
	GetParentToWorldTransform(parentToWorld);
	Vector local;
	// GetEndPos applies the opposite transform, so a stored end moves and turns with the parent.
	// With an unrotated parent at (100, 0, 0), the world point (150, 0, 0) is kept as (50, 0, 0).
	InverseTransformPoint3x4(position, parentToWorld, local);
	return local;
}

void CBeam::SetStartPos(const Vector &position)
{
	AssignLocalOrigin(ParentSpacePoint(position));
}

void CBeam::SetEndPos(const Vector &position)
{
	StoreNetworked(m_vecEndPos, ParentSpacePoint(position));
}

Vector CBeam::GetStartPos()
{
	// If the start entity is gone, the beam falls back to its own origin, as the other types do.
	if (m_nBeamType == BEAM_ENTS)
	{
		if (CBaseEntity *start = m_hAttachEntity[0].Get())
			return start->CurrentAbsOrigin();
	}
	return CurrentAbsOrigin();
}

Vector CBeam::GetEndPos()
{
	// The two point-ended types skip m_hEndEntity because it may still name an entity from an
	// earlier shape. For the rest, a missing end entity means the stored end position is used.
	if (m_nBeamType != BEAM_POINTS && m_nBeamType != BEAM_HOSE)
	{
		if (CBaseEntity *end = m_hEndEntity.Get())
			return end->CurrentAbsOrigin();
	}
	if (!MoveParentEntity())
		return m_vecEndPos;
	Matrix3x4 parentToWorld;
	GetParentToWorldTransform(parentToWorld);
	Vector end;
	TransformPoint3x4(m_vecEndPos, parentToWorld, end);
	return end;
}

// ---------------------------------------------------------------------------
// Setters.

void CBeam::SetWidth(float width)
{
	// A width of 150 is stored as 102.3, the top of the range in DT_Beam. Ten bits over that range
	// give steps of 0.1 (102.3 / 1023).
	StoreNetworked(m_fWidth, std::min(width, MAX_BEAM_WIDTH));
}

void CBeam::StoreEndWidth(float width)
{
	// Capped like the start width, since both are sent with the same range.
	StoreNetworked(m_fEndWidth, std::min(width, MAX_BEAM_WIDTH));
}

void CBeam::SetFadeLength(float length)
{
	StoreNetworked(m_fFadeLength, length);
}

void CBeam::SetHaloTexture(int index)
{
	StoreNetworked(m_nHaloIndex, index);
}

void CBeam::SetHaloScale(int scale)
{
	StoreNetworked(m_fHaloScale, static_cast<float>(scale));
}

void CBeam::SetNoise(float amplitude)
{
	// Sent in 8 bits over 0 to 64, so clients see steps of about 0.25 (64 / 255), rounded down.
	StoreNetworked(m_fAmplitude, amplitude);
}

void CBeam::SetStartFrame(float frame)
{
	StoreNetworked(m_fStartFrame, frame);
}

void CBeam::SetScrollRate(int speed)
{
	StoreNetworked(m_fSpeed, static_cast<float>(speed));
}

void CBeam::SetFrameRate(float rate)
{
	StoreNetworked(m_flFrameRate, rate);
}

void CBeam::SetBrightness(int brightness)
{
	// Callers keep to 0..255: the cast takes the low eight bits, so 256 would come out as 0.
	SetRenderAlpha(static_cast<uint8>(brightness));
}

void CBeam::SetColor(int r, int g, int b)
{
	// The same 0..255 range holds for each channel.
	StoreRenderColor(static_cast<uint8>(r), static_cast<uint8>(g), static_cast<uint8>(b));
}

void CBeam::SetType(int type)
{
	StoreNetworked(m_nBeamType, type);
}

void CBeam::SetFlags(int flags)
{
	StoreNetworked(m_nBeamFlags, flags);
}

void CBeam::AddFlags(int flags)
{
	// Bits can only be added here; SetFlags replaces the whole set and is the way to clear one.
	StoreNetworked(m_nBeamFlags, m_nBeamFlags | flags);
}

void CBeam::SetStartAttachment(int attachment)
{
	StoreNetworked(m_nAttachIndex[0], attachment);
}

void CBeam::SetEndAttachment(int attachment)
{
	// The slot follows m_nNumBeamEnts, so the count must be set first; otherwise the attachment
	// lands at the end of the old shape.
	StoreNetworked(m_nAttachIndex[std::clamp(m_nNumBeamEnts - 1, 0, MAX_BEAM_ENTS - 1)], attachment);
}

void CBeam::SetFrame(float frame)
{
	StoreNetworked(m_flFrame, frame);
}

void CBeam::TurnOn()
{
	AndEffects(~EF_NODRAW);
	// Runs after the flag is cleared, so the state is worked out for a visible beam.
	RefreshTransmitState();
}

void CBeam::TurnOff()
{
	AddEffectFlags(EF_NODRAW);
}

// ---------------------------------------------------------------------------
// Bounds, damage and sparks.

void CBeam::RelinkBeam()
{
	const Vector start = GetStartPos();
	const Vector end = GetEndPos();
	const Vector origin = CurrentAbsOrigin();
	Vector lo, hi;
	for (int i = 0; i < 3; ++i)
	{
		// Sorted axis by axis, since either end may hold the smaller value. Start and origin (10,
		// 50, 0) with end (30, 20, 0) give lo (0, -30, 0) and hi (20, 0, 0).
		lo[i] = std::min(start[i], end[i]) - origin[i];
		hi[i] = std::max(start[i], end[i]) - origin[i];
	}
	SetCollisionBounds(lo, hi);
}

void CBeam::BeamDamage(CTraceResult *trace)
{
	// The end entities may have moved since the last call, so the bounds are brought up to date
	// even when the trace hit nothing.
	RelinkBeam();
	const float now = gpGlobals->m_flCurTime;
	CBaseEntity *hit = trace ? trace->m_pEnt : nullptr;
	// A fraction of 1 means the trace ran its full length without a hit.
	if (trace && trace->m_flFraction != 1.0f && hit)
	{
		// Clearing first keeps damage gathered for another hit out of this one;
		// ApplyPendingMultiDamage below then delivers what the traced hit gathered.
		ResetMultiDamage();
		const int damageType = m_nDissolveType < 0 ? DMG_ENERGYBEAM
			: m_nDissolveType == 0				   ? DMG_DISSOLVE
												   : DMG_DISSOLVE | DMG_SHOCK;
		// m_flDamage is a rate per second: 20 with calls 0.1 s apart deals 2 each time.
		// m_flFireTime starts at 0, so a caller sets it when the beam begins to fire, or the first
		// hit is charged for the whole level time.
		CTakeDamageInfo info(this, this, (now - m_flFireTime) * m_flDamage, damageType);
		Vector direction = trace->m_vecEnd - CurrentAbsOrigin();
		VectorNormalize(direction);
		ComputeDamageForceAlong(&info, direction, trace->m_vecEnd, 1.0f);
		hit->FilteredTracedHit(info, direction, trace);
		ApplyPendingMultiDamage();
		if ((m_spawnflags & SF_BEAM_DECALS) && hit->IsBrushModel())
			UTIL_ApplyDecalAtTrace(*trace, GetDecalName());
	}
	// Updated on a miss as well, so that time spent off target is not added to the next hit.
	m_flFireTime = now;
}

void CBeam::BeamDamageInstant(CTraceResult *trace, float damage)
{
	m_flDamage = damage;
	// One second back makes the interval in BeamDamage exactly 1, so the product is the damage
	// given. The amount stays in m_flDamage as the rate for later BeamDamage calls.
	m_flFireTime = gpGlobals->m_flCurTime - 1.0f;
	BeamDamage(trace);
}

void CBeam::DoSparks(const Vector &start, const Vector &end)
{
	if (m_spawnflags & SF_BEAM_SPARKSTART)
		CEffectsServer::GetInstance()->Sparks(start, 1, 1, nullptr);
	if (m_spawnflags & SF_BEAM_SPARKEND)
		CEffectsServer::GetInstance()->Sparks(end, 1, 1, nullptr);
}

CBaseEntity *CBeam::RandomTargetname(const char *name)
{
	CBaseEntity *choice = nullptr;
	int count = 0;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		++count;
		// The nth match replaces the choice with a chance of 1 in n, which gives an even pick in
		// one pass without counting first: of three, the first survives with 1/2 x 2/3 = 1/3. With
		// no random stream the draw counts as 0 and the last match wins.
		if ((random_stream ? random_stream->RandomInt(0, count - 1) : 0) == 0)
			choice = entity;
	}
	return choice;
}

bool CBeam::IsStaticPointEntity(CBaseEntity *entity)
{
	if (!entity || entity->MoveParentEntity())
		return false;
	if (entity->m_nModelIndex == 0)
		return true;
	const char *classname = entity->GetClassname();
	return !strcmp(classname, "info_target") || !strcmp(classname, "info_landmark") ||
		!strcmp(classname, "path_corner");
}

// ---------------------------------------------------------------------------
// Transmission and the base entity's operations.

int CBeam::RecomputeTransmitState()
{
	// Zero sets none of the fixed answers, so the question goes to DecideTransmit for each client,
	// where the parent decides.
	if (MoveParentEntity())
		return SetEdictTransmitFlags(0);
	return BaseClass::RecomputeTransmitState();
}

int CBeam::DecideTransmit(const CCheckTransmitInfo *info)
{
	// Comes before the parent test, or a hidden beam would be sent along with a visible parent.
	if (m_fEffects & EF_NODRAW)
		return FL_EDICT_DONTSEND;
	if (CBaseEntity *parent = MoveParentEntity())
		return parent->DecideTransmit(info);
	return BaseClass::DecideTransmit(info);
}

void CBeam::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	// The range test guards the bit lookup. Stopping at a beam already marked saves repeated work
	// and ends the recursion should an attached entity lead back here.
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	// The client needs the entities the beam is drawn between.
	for (const CHandle<CBaseEntity> &handle : m_hAttachEntity)
	{
		if (CBaseEntity *entity = handle.Get())
			entity->MarkForTransmit(info, always);
	}
}

void CBeam::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	StoreRenderMode(2);
	AddEffectFlags(0x50);
	PrecacheAssets();
}

void CBeam::PrecacheAssets()
{
	// SetStartEntity and SetEndEntity also restore the forced transmit check on the entities and
	// recompute the bounds, which filling the handles alone would not do. Without an owner, slot 0
	// is left as it is.
	if (CBaseEntity *owner = OwnerEntity())
		SetStartEntity(owner);
	if (CBaseEntity *end = m_hEndEntity.Get())
		SetEndEntity(end);
}

void CBeam::AssignModel(const char *modelPath)
{
	const int index = modelinfo && modelPath ? modelinfo->GetModelIndex(modelPath) : -1;
	const EngineModel *model = index >= 0 ? modelinfo->GetModel(index) : nullptr;
	// This is a notice only: the model is assigned below whatever its type. A path with no model
	// index skips the check.
	if (model && modelinfo->GetModelType(model) != MODEL_TYPE_SPRITE)
		Msg("Setting CBeam to non-sprite model %s\n", modelPath);
	BaseClass::AssignModel(modelPath);
}

int CBeam::GetCapabilityFlags()
{
	// Beams are taken out of level transitions whatever the base class allows; temporary ones are
	// kept out of saves too.
	int caps = BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
	if (m_spawnflags & SF_BEAM_TEMPORARY)
		caps |= FCAP_DONT_SAVE;
	return caps;
}

Vector CBeam::GetWorldCentre()
{
	const Vector start = GetStartPos();
	const Vector end = GetEndPos();
	// The entity's origin is at best one end of the beam, so the midpoint is used: ends at x = 0
	// and x = 100 give 50.
	return (start + end) * 0.5f;
}

int CBeam::DrawDebugText()
{
	// The base class returns the next free text line; this one continues from there and returns
	// the new one for a derived class.
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		const Vector &origin = CurrentAbsOrigin();
		snprintf(text, sizeof(text), "start: (%.2f,%.2f,%.2f)", static_cast<double>(origin.x),
			static_cast<double>(origin.y), static_cast<double>(origin.z));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		// The end is printed as stored: relative to the parent if there is one, and without
		// following an end entity.
		snprintf(text, sizeof(text), "end  : (%.2f,%.2f,%.2f)", static_cast<double>(m_vecEndPos.x),
			static_cast<double>(m_vecEndPos.y), static_cast<double>(m_vecEndPos.z));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

// ---------------------------------------------------------------------------
// Inputs.

void CBeam::InputWidth(inputdata_t &data)
{
	// Both ends take the same value, so this input removes any taper set earlier.
	SetWidth(data.ValueAsFloat());
	StoreEndWidth(data.ValueAsFloat());
}

void CBeam::InputNoise(inputdata_t &data)
{
	SetNoise(data.ValueAsFloat());
}

void CBeam::InputColorRedValue(inputdata_t &data)
{
	// The channel number selects the colour: 0 red, and 1 and 2 for green and blue in the next
	// inputs.
	UTIL_SetRenderColorChannel(this, 0, data.ValueAsFloat());
}

void CBeam::InputColorGreenValue(inputdata_t &data)
{
	UTIL_SetRenderColorChannel(this, 1, data.ValueAsFloat());
}

void CBeam::InputColorBlueValue(inputdata_t &data)
{
	UTIL_SetRenderColorChannel(this, 2, data.ValueAsFloat());
}
