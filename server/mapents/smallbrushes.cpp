/*
 * Implements the server side of several small brush and point entities: keys and inputs set
 * fields, and the send tables carry those fields to the clients. Switches such as the dust flags
 * and the occluder state go through store helpers that mark the entity only on a real change.
 * Spawning attaches the brush model and holds some numbers to the range their network field can
 * carry. The dust puff and the entity blocker differ: one asks the effects system for a puff on
 * each input, the other is a box that code can create through CEntityBlocker::Create.
 */
#include "server/mapents/smallbrushes.h"

#include <cmath>
#include <cstdlib>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/effects/effectsserver.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// Both dust entities share the network class of CFunc_Dust. The clients can tell them apart by the
// DUSTFLAGS_SCALEMOTES bit, which only the constructor of CFunc_DustMotes sets.
REGISTER_ENTITY_FACTORY(func_dustmotes, CFunc_DustMotes);
REGISTER_ENTITY_FACTORY(func_dustcloud, CFunc_DustCloud);
REGISTER_ENTITY_FACTORY(env_dustpuff, CEnvDustPuff);
REGISTER_ENTITY_FACTORY(func_smokevolume, CFuncSmokeVolume);
REGISTER_ENTITY_FACTORY(func_lod, CFunc_LOD);
REGISTER_ENTITY_FACTORY(func_occluder, CFuncOccluder);
REGISTER_ENTITY_FACTORY(entity_blocker, CEntityBlocker);

namespace
{
// Holds a keyed value to what its network field carries, with a warning.
int ClampToBits(CBaseEntity *entity, const char *key, int value, int highest)
{
	// Both ends of the range are allowed. With a highest value of 15, 15 passes silently, 20
	// becomes 15 and -3 becomes 0; the last two print a warning with the class name and position,
	// so the entity can be found in the map.
	if (value >= 0 && value <= highest)
		return value;
	const int clamped = value < 0 ? 0 : highest;
	const Vector &origin = entity->CurrentAbsOrigin();
	Warning("%s at %.0f %.0f %.0f: %s %d is outside 0..%d, %d used\n", entity->GetClassname(), origin.x, origin.y,
		origin.z, key, value, highest, clamped);
	return clamped;
}
} // namespace

// ---------------------------------------------------------------------------
// Dust brushes

#define DUST_OFFSET(field) static_cast<int>(offsetof(CFunc_Dust, field))

// This table does not include the base entity's table, so the model index and the collision
// property are listed here explicitly. The bit counts set the ranges: 12 bits carry 0..4095, 16
// bits carry 0..65535, and the 3 bits of m_DustFlags just hold the three flags 1, 2 and 4. A new
// flag needs a wider field.
BEGIN_SEND_TABLE(DT_Func_Dust)
	MakeSendPropInteger("m_Color", DUST_OFFSET(m_Color), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_SpawnRate", DUST_OFFSET(m_SpawnRate), 4, 12, SPROP_UNSIGNED),
	MakeSendPropInteger("m_SpeedMax", DUST_OFFSET(m_SpeedMax), 4, 12, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flSizeMin", DUST_OFFSET(m_flSizeMin), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flSizeMax", DUST_OFFSET(m_flSizeMax), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_DistMax", DUST_OFFSET(m_DistMax), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_LifetimeMin", DUST_OFFSET(m_LifetimeMin), 4, CFunc_Dust::kLifetimeBits, SPROP_UNSIGNED),
	MakeSendPropInteger("m_LifetimeMax", DUST_OFFSET(m_LifetimeMax), 4, CFunc_Dust::kLifetimeBits, SPROP_UNSIGNED),
	MakeSendPropInteger("m_DustFlags", DUST_OFFSET(m_DustFlags), 4, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nModelIndex", static_cast<int>(offsetof(CBaseEntity, m_nModelIndex)), 2, 11, 0),
	MakeSendPropFloat("m_FallSpeed", DUST_OFFSET(m_FallSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropTable("m_Collision", static_cast<int>(offsetof(CBaseEntity, m_Collision)), &DT_CollisionProperty,
		SendProxyTablePassThrough),
END_SEND_TABLE(DT_Func_Dust)

IMPLEMENT_SERVER_CLASS_RECORD(CFunc_Dust, DT_Func_Dust)

CServerClassRecord *CFunc_Dust::GetNetworkClass()
{
	return &g_CFunc_Dust_ServerClass;
}

// m_DustFlags and m_iAlpha have no key name because ApplyKeyValue derives them from
// "StartDisabled", "Frozen" and "Alpha".
BEGIN_DATADESC(CFunc_Dust)
	DEFINE_FIELD(m_DustFlags, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_Color, FIELD_COLOR32, "Color"),
	DEFINE_KEYFIELD(m_SpawnRate, FIELD_INTEGER, "SpawnRate"),
	DEFINE_KEYFIELD(m_flSizeMin, FIELD_FLOAT, "SizeMin"),
	DEFINE_KEYFIELD(m_flSizeMax, FIELD_FLOAT, "SizeMax"),
	DEFINE_KEYFIELD(m_SpeedMax, FIELD_INTEGER, "SpeedMax"),
	DEFINE_KEYFIELD(m_LifetimeMin, FIELD_INTEGER, "LifetimeMin"),
	DEFINE_KEYFIELD(m_LifetimeMax, FIELD_INTEGER, "LifetimeMax"),
	DEFINE_KEYFIELD(m_DistMax, FIELD_INTEGER, "DistMax"),
	DEFINE_FIELD(m_iAlpha, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_FallSpeed, FIELD_FLOAT, "FallSpeed"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
END_DATADESC()

void CFunc_Dust::StoreDustFlags(int flags)
{
	// Turning on dust that is already on ends here and sends nothing.
	if (flags == m_DustFlags)
		return;
	NoteNetworkVarChanged(&m_DustFlags);
	m_DustFlags = flags;
}

bool CFunc_Dust::ApplyKeyValue(const char *key, const char *value)
{
	// The key has the opposite sense of the flag: "1" clears DUSTFLAGS_ON. Only the first
	// character is looked at, so any text that does not begin with 1, even an empty one, leaves
	// the dust on.
	if (!V_CompareNoCase(key, "StartDisabled"))
	{
		StoreDustFlags(value[0] == '1' ? (m_DustFlags & ~DUSTFLAGS_ON) : (m_DustFlags | DUSTFLAGS_ON));
		return true;
	}
	if (!V_CompareNoCase(key, "Frozen"))
	{
		StoreDustFlags(value[0] == '1' ? (m_DustFlags | DUSTFLAGS_FROZEN) : (m_DustFlags & ~DUSTFLAGS_FROZEN));
		return true;
	}
	if (!V_CompareNoCase(key, "Alpha"))
	{
		// Kept apart from m_Color until SpawnEntity, so the order of the "Alpha" and "Color" keys
		// does not matter.
		m_iAlpha = atoi(value);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CFunc_Dust::SpawnEntity()
{
	AssignModel(m_ModelName);
	CollisionProp()->AddSolidFlags(FSOLID_VOLUME_CONTENTS);
	// Replaces whatever alpha the "Color" key gave. Without an "Alpha" key m_iAlpha is still 0,
	// and so is the alpha sent.
	m_Color.a = static_cast<uint8>(m_iAlpha);
	// The clients read the lifetimes in 4 bits: 20 would arrive as 4.
	constexpr int highest = (1 << kLifetimeBits) - 1;
	m_LifetimeMin = ClampToBits(this, "LifetimeMin", m_LifetimeMin, highest);
	m_LifetimeMax = ClampToBits(this, "LifetimeMax", m_LifetimeMax, highest);
	BaseClass::SpawnEntity();
}

void CFunc_Dust::InputTurnOn(inputdata_t &data)
{
	StoreDustFlags(m_DustFlags | DUSTFLAGS_ON);
}

void CFunc_Dust::InputTurnOff(inputdata_t &data)
{
	// Clears one bit and keeps the others: frozen motes with flags 7 go to 6 and stay frozen when
	// turned on again.
	StoreDustFlags(m_DustFlags & ~DUSTFLAGS_ON);
}

// ---------------------------------------------------------------------------
// Smoke volumes

#define SMOKE_OFFSET(field) static_cast<int>(offsetof(CFuncSmokeVolume, field))

// Unlike the dust table, this one builds on the table of the base particle entity. Only the low 8
// bits of the spawn flags are sent.
BEGIN_SEND_TABLE(DT_FuncSmokeVolume)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	MakeSendPropInteger("m_Color1", SMOKE_OFFSET(m_Color1), 4, 32, SPROP_UNSIGNED, SendProxyColorToInt),
	MakeSendPropInteger("m_Color2", SMOKE_OFFSET(m_Color2), 4, 32, SPROP_UNSIGNED, SendProxyColorToInt),
	MakeSendPropString("m_MaterialName", SMOKE_OFFSET(m_MaterialName), CFuncSmokeVolume::kMaterialNameSize),
	MakeSendPropFloat("m_ParticleDrawWidth", SMOKE_OFFSET(m_ParticleDrawWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_ParticleSpacingDistance", SMOKE_OFFSET(m_ParticleSpacingDistance), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_DensityRampSpeed", SMOKE_OFFSET(m_DensityRampSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_RotationSpeed", SMOKE_OFFSET(m_RotationSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_MovementSpeed", SMOKE_OFFSET(m_MovementSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Density", SMOKE_OFFSET(m_Density), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_spawnflags", static_cast<int>(offsetof(CBaseEntity, m_spawnflags)), 4, 8, SPROP_UNSIGNED),
END_SEND_TABLE(DT_FuncSmokeVolume)

IMPLEMENT_SERVER_CLASS_RECORD(CFuncSmokeVolume, DT_FuncSmokeVolume)

CServerClassRecord *CFuncSmokeVolume::GetNetworkClass()
{
	return &g_CFuncSmokeVolume_ServerClass;
}

// The character buffer m_MaterialName is not listed, only the pooled name; ActivateOnLevelStart
// refills the buffer from it.
BEGIN_DATADESC(CFuncSmokeVolume)
	DEFINE_KEYFIELD(m_Color1, FIELD_COLOR32, "Color1"),
	DEFINE_KEYFIELD(m_Color2, FIELD_COLOR32, "Color2"),
	DEFINE_KEYFIELD(m_String_tMaterialName, FIELD_STRING, "Material"),
	DEFINE_KEYFIELD(m_ParticleDrawWidth, FIELD_FLOAT, "ParticleDrawWidth"),
	DEFINE_KEYFIELD(m_ParticleSpacingDistance, FIELD_FLOAT, "ParticleSpacingDistance"),
	DEFINE_KEYFIELD(m_DensityRampSpeed, FIELD_FLOAT, "DensityRampSpeed"),
	DEFINE_KEYFIELD(m_RotationSpeed, FIELD_FLOAT, "RotationSpeed"),
	DEFINE_KEYFIELD(m_MovementSpeed, FIELD_FLOAT, "MovementSpeed"),
	DEFINE_KEYFIELD(m_Density, FIELD_FLOAT, "Density"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetRotationSpeed", InputSetRotationSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetMovementSpeed", InputSetMovementSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetDensity", InputSetDensity),
END_DATADESC()

void CFuncSmokeVolume::SpawnEntity()
{
	// Marks the entity as a whole instead of naming a single field.
	MarkEdictChanged();
	// The networked name stays empty from here until ActivateOnLevelStart copies the pooled one.
	m_MaterialName[0] = 0;
	AssignModel(m_ModelName);
	BaseClass::SpawnEntity();
}

void CFuncSmokeVolume::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The clients read the material's name from the network table: at most
	// 254 characters of the pooled name reach them.
	V_CopyString(m_MaterialName, m_String_tMaterialName ? m_String_tMaterialName : "", sizeof(m_MaterialName));
	// The copy writes straight into the networked buffer, so the change has to be announced
	// separately.
	MarkEdictChanged();
}

void CFuncSmokeVolume::InputSetRotationSpeed(inputdata_t &data)
{
	// The smoke inputs mark their field on every call, even when the new value equals the old one.
	NoteNetworkVarChanged(&m_RotationSpeed);
	m_RotationSpeed = data.ValueAsFloat();
}

void CFuncSmokeVolume::InputSetMovementSpeed(inputdata_t &data)
{
	NoteNetworkVarChanged(&m_MovementSpeed);
	m_MovementSpeed = data.ValueAsFloat();
}

void CFuncSmokeVolume::InputSetDensity(inputdata_t &data)
{
	NoteNetworkVarChanged(&m_Density);
	m_Density = data.ValueAsFloat();
}

// ---------------------------------------------------------------------------
// env_dustpuff

BEGIN_DATADESC(CEnvDustPuff)
	DEFINE_KEYFIELD(m_flScale, FIELD_FLOAT, "scale"),
	DEFINE_KEYFIELD(m_rgbaColor, FIELD_COLOR32, "color"),
	DEFINE_INPUTFUNC(FIELD_VOID, "SpawnDust", InputSpawnDust),
END_DATADESC()

void CEnvDustPuff::InputSpawnDust(inputdata_t &data)
{
	const QAngle &angles = CurrentAbsAngles();
	// The factor is pi / 180, turning degrees into radians for the trigonometric functions.
	const float pitch = angles.x * 0.017453292f, yaw = angles.y * 0.017453292f;
	// The forward vector of the entity's angles; roll has no influence on it. Positive pitch looks
	// down, hence the minus sign: a pitch of -90 gives about (0, 0, 1), a puff going straight up.
	Vector direction(cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch));
	// The vector already has unit length by construction, so this only removes rounding error.
	VectorNormalize(direction);
	CEffectsServer::GetInstance()->Dust(CurrentAbsOrigin(), direction, m_flScale, m_flSpeed);
}

// ---------------------------------------------------------------------------
// func_lod

#define LOD_OFFSET(field) static_cast<int>(offsetof(CFunc_LOD, field))

BEGIN_SEND_TABLE(DT_Func_LOD)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_fDisappearDist", LOD_OFFSET(m_fDisappearDist), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_Func_LOD)

IMPLEMENT_SERVER_CLASS_RECORD(CFunc_LOD, DT_Func_LOD)

CServerClassRecord *CFunc_LOD::GetNetworkClass()
{
	return &g_CFunc_LOD_ServerClass;
}

BEGIN_DATADESC(CFunc_LOD)
	DEFINE_FIELD(m_fDisappearDist, FIELD_FLOAT),
END_DATADESC()

bool CFunc_LOD::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "DisappearDist"))
	{
		// Text that is not a number gives 0, the same as the field's default.
		m_fDisappearDist = static_cast<float>(atof(value));
		return true;
	}
	if (!V_CompareNoCase(key, "Solid"))
	{
		if (atoi(value) != 0)
			CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CFunc_LOD::SpawnEntity()
{
	AssignModel(m_ModelName);
	// Collision uses the brush model itself rather than a bounding box. The physics object is
	// built last, after the model and the solid kind have been set.
	CollisionProp()->SetSolidKind(SOLID_BSP);
	BaseClass::SpawnEntity();
	BuildPhysicsObject();
}

bool CFunc_LOD::BuildPhysicsObject()
{
	CreateStaticPhysicsObject();
	return true;
}

// ---------------------------------------------------------------------------
// func_occluder

#define OCCLUDER_OFFSET(field) static_cast<int>(offsetof(CFuncOccluder, field))

// Neither model nor position is sent: the clients get only the occluder's number and whether it is
// active. The 10 bits must agree with kMaxOccluderIndex, which SpawnEntity uses as its limit.
BEGIN_SEND_TABLE(DT_FuncOccluder)
	MakeSendPropBool("m_bActive", OCCLUDER_OFFSET(m_bActive), 1),
	MakeSendPropInteger("m_nOccluderIndex", OCCLUDER_OFFSET(m_nOccluderIndex), 4, 10, SPROP_UNSIGNED),
END_SEND_TABLE(DT_FuncOccluder)

IMPLEMENT_SERVER_CLASS_RECORD(CFuncOccluder, DT_FuncOccluder)

CServerClassRecord *CFuncOccluder::GetNetworkClass()
{
	return &g_CFuncOccluder_ServerClass;
}

// "StartActive" writes directly to the live state, so there is no separate starting value to apply
// at spawn. Without the key the occluder starts active.
BEGIN_DATADESC(CFuncOccluder)
	DEFINE_KEYFIELD(m_bActive, FIELD_BOOLEAN, "StartActive"),
	DEFINE_KEYFIELD(m_nOccluderIndex, FIELD_INTEGER, "occludernumber"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

int CFuncOccluder::RecomputeTransmitState()
{
	// The number refers to an occluder of the map, so its state must reach clients wherever this
	// entity is.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CFuncOccluder::SpawnEntity()
{
	PrecacheAssets();
	StoreTakeDamageMode(0);
	// The brush itself neither blocks nor moves; it only stands for the occluder.
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	AssignModel(m_ModelName);
	// The clients read the number in 10 bits: 1030 would switch occluder 6.
	m_nOccluderIndex = ClampToBits(this, "occludernumber", m_nOccluderIndex, kMaxOccluderIndex);
}

void CFuncOccluder::StoreActive(bool active)
{
	// Activating an occluder that is already active costs no network update.
	if (active == m_bActive)
		return;
	NoteNetworkVarChanged(&m_bActive);
	m_bActive = active;
}

void CFuncOccluder::InputActivate(inputdata_t &data)
{
	StoreActive(true);
}

void CFuncOccluder::InputDeactivate(inputdata_t &data)
{
	StoreActive(false);
}

void CFuncOccluder::InputToggle(inputdata_t &data)
{
	// The negated state always differs from the current one, so a toggle always passes the
	// equality check and is sent.
	StoreActive(!m_bActive);
}

// ---------------------------------------------------------------------------
// entity_blocker

void CEntityBlocker::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	// Hands ray tests to RayTestCollision, which reports no hit. Without this flag rays would be
	// tested against the box and stop at it.
	CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST);
}

// The owner may be null, as in the test command below. The result is null when the entity cannot
// be created or is not a CEntityBlocker, so callers that use it must check.
CEntityBlocker *CEntityBlocker::Create(const Vector &origin, const Vector &mins, const Vector &maxs,
	CBaseEntity *owner, bool blockPhysics)
{
	CEntityBlocker *blocker =
		dynamic_cast<CEntityBlocker *>(CBaseEntity::CreateSpawned("entity_blocker", origin, QAngle(0, 0, 0), owner));
	if (!blocker)
		return nullptr;
	// Spawning only chooses the box as solid kind; its size comes from here. It has to be set
	// before the physics object is made, so that the object gets the right bounds.
	blocker->SetCollisionBounds(mins, maxs);
	if (blockPhysics)
		blocker->CreateStaticPhysicsObject();
	return blocker;
}

namespace
{
// Sweeps a player-sized hull downwards in front of the first player and leaves a blocker of the
// same size where it comes to rest.
void TestEntityBlockerCommand()
{
	// From the server console there is no player to measure from: nothing.
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
	if (!player || !g_pGameRules)
		return;
	const CViewVectors *view = g_pGameRules->PlayerViewVectors();
	if (!view)
		return;
	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	// The eye direction includes pitch, so looking up or down brings the point nearer horizontally
	// and changes its height.
	const Vector point = player->CurrentAbsOrigin() + forward * 256.0f;
	CTraceResult trace;
	// The sweep covers 512 units, from 256 above the point to 256 below. With the player's origin
	// at height 64 and a level view it runs from 320 down to -192. If nothing is hit, the blocker
	// is placed at the lower end.
	UTIL_TraceHullIgnore(point + Vector(0, 0, 256), point - Vector(0, 0, 256), view->m_vHullMin, view->m_vHullMax,
		0x0201400B, player, COLLISION_GROUP_NONE, &trace);
	// A hull that begins inside something solid has no usable resting place, so no blocker is
	// made.
	if (trace.m_bStartSolid || trace.m_bAllSolid)
		return;
	// Uses the same hull as the sweep, so the box fits where the trace ended. Physics objects are
	// blocked too.
	CEntityBlocker::Create(trace.m_vecEnd, view->m_vHullMin, view->m_vHullMax, nullptr, true);
	// The blocker cannot be seen, so its bounds are drawn at the same spot.
	DebugDraw::Box(trace.m_vecEnd, view->m_vHullMin, view->m_vHullMax, 0, 255, 0, 64, 1000.0f);
}

// FCVAR_CHEAT keeps the command unavailable unless cheats are enabled on the server.
ConCommand test_entity_blocker("test_entity_blocker", TestEntityBlockerCommand,
	"Test command that drops an entity blocker out in front of the player.", FCVAR_CHEAT);
} // namespace
