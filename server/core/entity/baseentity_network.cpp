// CBaseEntity: networked-field change reports and setters, and the transmit
// state.
#include <cmath>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "tier1/clamptoint.h"

// Setters compare the new value with the stored one, report the field to m_Network while it still
// holds the old value, and only then write it, so storing an equal value sends nothing. Several go
// through hooks such as VelocityChangedAt, which end in NoteNetworkVarChanged. The transmit half
// sorts an entity into don't send, always send or check visibility, and keeps the answer in the
// edict's state flags. While m_nTransmitStateOwnedCounter is not zero those flags are read as they
// stand instead of being worked out again. MarkForTransmit then sets the entity and its move
// parents in a client's bit sets.
int32 g_nTransmitStateRecomputeNesting = 0;
EntityCoreServices g_EntityCoreServices = {};

namespace
{
// Compares representations, not values: a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool SameFloatBits(float a, float b)
{
	return memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Change reports.

void CBaseEntity::NoteNetworkVarChanged(const void *field)
{
	// The field is identified by its byte distance from this object, so the pointer must point
	// into this very entity; the address of a local copy would give a meaningless offset.
	int offset = static_cast<int>(static_cast<const char *>(field) - reinterpret_cast<const char *>(this));
	m_Network.NoteFieldChanged(offset);
}

void CBaseEntity::MarkEdictChanged()
{
	m_Network.MarkFullyChanged();
}

void CBaseEntity::WaterLevelChangedAt(const void *field)
{
	NoteNetworkVarChanged(field);
}

void CBaseEntity::FrictionChangedAt(const void *field)
{
	NoteNetworkVarChanged(field);
}

void CBaseEntity::VelocityChangedAt(const void *field)
{
	NoteNetworkVarChanged(field);
}

void CBaseEntity::ViewOffsetChangedAt(const void *field)
{
	NoteNetworkVarChanged(field);
}

// ---------------------------------------------------------------------------
// Setters.

#define STORE_NETWORKED(field, value)    \
	do                                   \
	{                                    \
		if ((field) != (value))          \
		{                                \
			NoteNetworkVarChanged(&(field)); \
			(field) = (value);           \
		}                                \
	} while (0)

// The bitwise test keeps a stored NaN from being reported again on every call, which a plain !=
// would do. The value expression is evaluated twice when it changes, so it must have no side
// effects.
#define STORE_NETWORKED_FLOAT(field, value)  \
	do                                       \
	{                                        \
		if (!SameFloatBits((field), (value))) \
		{                                    \
			NoteNetworkVarChanged(&(field)); \
			(field) = (value);               \
		}                                    \
	} while (0)

void CBaseEntity::StoreSimulationTime(float time)
{
	STORE_NETWORKED_FLOAT(m_flSimulationTime, time);
}

void CBaseEntity::StoreAnimTime(float time)
{
	STORE_NETWORKED_FLOAT(m_flAnimTime, time);
}

void CBaseEntity::OrSpawnFlags(int bits)
{
	STORE_NETWORKED(m_spawnflags, m_spawnflags | bits);
}

// The mask names the bits to keep: flags 1101 with mask 1011 (binary) become 1001, and only bit 2
// is lost.
void CBaseEntity::AndSpawnFlags(int mask)
{
	STORE_NETWORKED(m_spawnflags, m_spawnflags & mask);
}

void CBaseEntity::AndEffects(int mask)
{
	STORE_NETWORKED(m_fEffects, m_fEffects & mask);
}

void CBaseEntity::StoreRenderColor(uint8 r, uint8 g, uint8 b)
{
	StoreRenderColor(r, g, b, m_clrRender.a);
}

// Channels are compared one by one, but each report carries the address of the whole colour, since
// that is the field being reported and not its single bytes. A call that changes two channels
// reports twice; one that changes none reports nothing.
void CBaseEntity::StoreRenderColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	const uint8 values[4] = {r, g, b, a};
	uint8 *bytes[4] = {&m_clrRender.r, &m_clrRender.g, &m_clrRender.b, &m_clrRender.a};
	for (int i = 0; i < 4; i++)
	{
		if (*bytes[i] != values[i])
		{
			NoteNetworkVarChanged(&m_clrRender);
			*bytes[i] = values[i];
		}
	}
}

void CBaseEntity::SetRenderAlpha(uint8 alpha)
{
	StoreRenderColor(m_clrRender.r, m_clrRender.g, m_clrRender.b, alpha);
}

// Red sits in the lowest byte and alpha in the highest: 0x80FF4020 gives r 0x20, g 0x40, b 0xFF, a
// 0x80.
void CBaseEntity::StoreRenderColorWord(uint32 colour)
{
	StoreRenderColor(static_cast<uint8>(colour & 0xFF), static_cast<uint8>((colour >> 8) & 0xFF),
		static_cast<uint8>((colour >> 16) & 0xFF), static_cast<uint8>(colour >> 24));
}

void CBaseEntity::StoreRenderMode(uint8 mode)
{
	STORE_NETWORKED(m_nRenderMode, mode);
}

void CBaseEntity::StoreRenderFX(uint8 fx)
{
	STORE_NETWORKED(m_nRenderFX, fx);
}

void CBaseEntity::StoreTextureFrameIndex(uint8 index)
{
	STORE_NETWORKED(m_iTextureFrameIndex, index);
}

void CBaseEntity::StoreModelIndex(int index)
{
	// Narrowed before the comparison, so that both sides are 16-bit values.
	STORE_NETWORKED(m_nModelIndex, static_cast<int16>(index));
}

void CBaseEntity::StoreMoveType(uint8 moveType)
{
	STORE_NETWORKED(m_MoveType, moveType);
}

void CBaseEntity::StoreMoveCollide(uint8 moveCollide)
{
	STORE_NETWORKED(m_MoveCollide, moveCollide);
}

void CBaseEntity::StoreParentAttachment(uint8 attachment)
{
	STORE_NETWORKED(m_iParentAttachment, attachment);
}

void CBaseEntity::StoreCollisionGroup(int group)
{
	STORE_NETWORKED(m_CollisionGroup, group);
}

void CBaseEntity::StoreTeamNumber(int team)
{
	STORE_NETWORKED(m_iTeamNum, team);
}

void CBaseEntity::StoreShadowCastDistance(float distance)
{
	STORE_NETWORKED_FLOAT(m_flShadowCastDistance, distance);
}

void CBaseEntity::StoreElasticity(float elasticity)
{
	STORE_NETWORKED_FLOAT(m_flElasticity, elasticity);
}

void CBaseEntity::StoreSimulatedEveryTick(bool value)
{
	STORE_NETWORKED(m_bSimulatedEveryTick, value);
}

void CBaseEntity::StoreAnimatedEveryTick(bool value)
{
	STORE_NETWORKED(m_bAnimatedEveryTick, value);
}

void CBaseEntity::StoreAlternateSorting(bool value)
{
	STORE_NETWORKED(m_bAlternateSorting, value);
}

void CBaseEntity::StoreLocalOriginValue(const Vector &origin)
{
	STORE_NETWORKED(m_vecOrigin, origin);
}

void CBaseEntity::AddToLocalOriginValue(const Vector &delta)
{
	StoreLocalOriginValue(m_vecOrigin + delta);
}

void CBaseEntity::StoreLocalRotationValue(const QAngle &angles)
{
	STORE_NETWORKED(m_angRotation, angles);
}

// Stores the field and nothing more. A caller that changes the local velocity has to invalidate
// what is derived from it, as AddLocalVelocityImpulse does just before calling this.
void CBaseEntity::StoreVelocityValue(const Vector &velocity)
{
	if (m_vecVelocity == velocity)
		return;
	VelocityChangedAt(&m_vecVelocity);
	m_vecVelocity = velocity;
}

void CBaseEntity::AssignViewOffset(const Vector &offset)
{
	if (m_vecViewOffset == offset)
		return;
	ViewOffsetChangedAt(&m_vecViewOffset);
	m_vecViewOffset = offset;
}

void CBaseEntity::SetWaterLevelTo(uint8 level)
{
	if (m_nWaterLevel == level)
		return;
	WaterLevelChangedAt(&m_nWaterLevel);
	m_nWaterLevel = level;
}

void CBaseEntity::StoreFriction(float friction)
{
	if (SameFloatBits(m_flFriction, friction))
		return;
	FrictionChangedAt(&m_flFriction);
	m_flFriction = friction;
}

void CBaseEntity::StoreOwnerEntity(CBaseEntity *owner)
{
	// The pointer becomes a handle first, so the comparison and the stored value are both handles
	// and a null owner goes through the same path.
	CHandle<CBaseEntity> handle(owner);
	STORE_NETWORKED(m_hOwnerEntity, handle);
}

void CBaseEntity::StoreMoveParent(CBaseEntity *parent)
{
	CHandle<CBaseEntity> handle(parent);
	STORE_NETWORKED(m_hMoveParent, handle);
}

void CBaseEntity::StoreEffectEntity(CBaseEntity *entity)
{
	CHandle<CBaseEntity> handle(entity);
	STORE_NETWORKED(m_hEffectEntity, handle);
}

// Health 100 less 10.9 becomes 90, because the fraction is dropped before subtracting; an amount
// below one changes nothing, and a negative amount adds health. The sum is done in double so that
// it cannot overflow an int before it is clamped.
void CBaseEntity::SubtractHealth(float amount)
{
	// The amount may be any float: the whole part, held to the int range.
	StoreHealth(ClampToInt(static_cast<double>(m_iHealth) - std::trunc(static_cast<double>(amount))));
}

void CBaseEntity::StoreHealth(int health)
{
	if (m_iHealth == health)
		return;
	HealthChangedAt(&m_iHealth);
	m_iHealth = health;
}

void CBaseEntity::StoreTakeDamageMode(uint8 mode)
{
	if (m_takedamage == mode)
		return;
	TakeDamageModeChangedAt(&m_takedamage);
	m_takedamage = mode;
}

#undef STORE_NETWORKED
#undef STORE_NETWORKED_FLOAT

// ---------------------------------------------------------------------------
// Transmit state.

int CBaseEntity::SetEdictTransmitFlags(int state)
{
	ServerEdict *edict = GetEdict();
	if (!edict)
		return 0;
	// Only the transmit bits are replaced; the edict's other state flags survive.
	edict->m_fStateFlags = (edict->m_fStateFlags & ~FL_EDICT_TRANSMIT_MASK) | (state & FL_EDICT_TRANSMIT_MASK);
	if (state & FL_EDICT_DONTSEND)
		engine->NotifyEdictFlagsChange(engine->IndexOfEdict(edict));
	return edict->m_fStateFlags;
}

// The cases are tried in order, so not sending wins over always sending. An EF_NODRAW entity is
// still sent while it has a move child, and EFL_FORCE_CHECK_TRANSMIT lets an entity without a
// model past the second test, though not past the EF_NODRAW one.
int CBaseEntity::RecomputeTransmitState()
{
	int state;
	if (((m_fEffects & EF_NODRAW) && !FirstMoveChild()) ||
		(!(m_iEFlags & EFL_FORCE_CHECK_TRANSMIT) && (m_nModelIndex == 0 || !m_ModelName)))
		state = FL_EDICT_DONTSEND;
	else if (m_nModelIndex == 1 || (m_iEFlags & EFL_IN_SKYBOX))
		state = FL_EDICT_ALWAYS;
	else
		state = FL_EDICT_PVSCHECK;
	return SetEdictTransmitFlags(state);
}

int CBaseEntity::RefreshTransmitState()
{
	// Someone else holds the transmit state, so the flags they set are returned untouched; without
	// an edict the answer is 0.
	if (m_nTransmitStateOwnedCounter != 0)
	{
		ServerEdict *edict = GetEdict();
		return edict ? edict->m_fStateFlags : 0;
	}
	// The counter is above zero exactly while a recompute started here is running, so the two
	// changes must stay paired around the call.
	g_nTransmitStateRecomputeNesting++;
	int result = RecomputeTransmitState();
	g_nTransmitStateRecomputeNesting--;
	return result;
}

int CBaseEntity::DecideTransmit(const CCheckTransmitInfo *info)
{
	int flags;
	if (m_nTransmitStateOwnedCounter != 0)
	{
		ServerEdict *edict = GetEdict();
		flags = edict ? edict->m_fStateFlags : 0;
	}
	else
	{
		flags = RecomputeTransmitState();
	}

	// The order decides when several bits are set: a visibility check beats always, and always
	// beats don't send. Flags with none of the three, such as the 0 of a missing edict, fall
	// through to the team's decision below.
	if (flags & FL_EDICT_PVSCHECK)
		return FL_EDICT_PVSCHECK;
	if (flags & FL_EDICT_ALWAYS)
		return FL_EDICT_ALWAYS;
	if (flags & FL_EDICT_DONTSEND)
		return FL_EDICT_DONTSEND;

	CBaseEntity *player = EntityFromEdict(info->m_pClientEnt);
	CTeam *team = player ? TeamByIndex(player->m_iTeamNum) : nullptr;
	if (team && team->ShouldTransmitToPlayer(ToBasePlayer(player), this))
		return FL_EDICT_ALWAYS;
	return FL_EDICT_PVSCHECK;
}

void CBaseEntity::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	int index = EntityIndex();
	if (index < 0 || index >= MAX_EDICTS)
		return;
	// An index already set ends the walk here, so a parent shared by many children is not climbed
	// again for each of them.
	if (info->m_pTransmitEdict->IsBitSet(index))
		return;
	info->m_pTransmitEdict->Set(index);
	// The always set is optional; without it neither branch runs and only the plain transmit bit
	// is set.
	if (info->m_pTransmitAlways)
	{
		if (always)
			info->m_pTransmitAlways->Set(index);
		else
			m_Network.RefreshVisibility();
	}
	if (m_hMoveParent.IsValid())
	{
		// Parents are marked with the same always value, recursively up to the root, so a sent
		// child is accompanied by what it is attached to.
		if (CBaseEntity *parent = MoveParentEntity())
			parent->MarkForTransmit(info, always);
	}
}
