/*
 * Runs a weapon entity on the server through spawn, fall, pickup, deploy, holster, drop and
 * respawn, and lists its fields for the network and for saved games. A loose weapon is driven by
 * its touch and think functions: SpawnEntity leads to InitFallToGround, FallThink waits for it to
 * rest, and DefaultTouch or ReceiveUse offers it to a player. OnEquipped turns all of that off and
 * DropFromOwner builds it up again, so the two must undo each other's work. There is one think
 * slot in use here, so whichever SetThinkContext call comes last decides what happens next.
 * Holstering hides the weapon through a delayed input on the event queue, which a new deploy has
 * to cancel.
 */
#include "server/player/basecombatweapon.h"

#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/util/traces.h"
#include "game_shared/util/tracefilter.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/util/debugdraw.h"

#include "engine/ienginerandom.h"
#include "engine/iengineserver.h"
#include "engine/ivphysics.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/core/net/serverclass.h"
#include "game_shared/core/modelcachelock.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/utileffects.h"
#include "game_shared/player/ammodef.h"
#include "server/game/gamerules.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "server/player/gameweaponmanager.h"
#include "server/physics/physicshook.h"
#include "server/core/level/entitylist.h"
#include "vstdlib/random.h"
#include "game_shared/player/weaponscriptkey.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

#include <cstdlib>
#include <cstring>


// Seconds before a dropped weapon can be picked up, and before a dropped
// weapon that does not respawn is removed in a game of several clients.
static const float kDropPickupDelay = 1.0f;
static const float kDroppedWeaponLifetime = 30.0f;
// Think interval of a falling weapon.
static const float kFallThinkInterval = 0.1f;
// The input that hides a holstered weapon.
static const char *const kHideWeaponInput = "HideWeapon";
// The effect bit every spawned weapon gets (a pickup or an equip clears it
// and EF_ITEM_BLINK).
#define EF_WEAPON_SPAWNED 0x80

// ---------------------------------------------------------------------------
// The weapon list.

CWeaponList g_WeaponList;

// Null and weapons already listed are ignored, so a repeated call can't make
// CollectLooseWeaponsInBox report a weapon twice.
void WeaponList_Add(CBaseCombatWeapon *weapon)
{
	if (weapon && g_WeaponList.m_Weapons.Find(weapon) == -1)
		g_WeaponList.m_Weapons.AddToTail(weapon);
}

void WeaponList_Remove(CBaseCombatWeapon *weapon)
{
	g_WeaponList.m_Weapons.FindAndRemove(weapon);
}

// Results come in list order, not by distance, and the search stops without notice once the
// capacity is reached. A weapon exactly on a face of the box counts as inside.
int CollectLooseWeaponsInBox(CBaseCombatWeapon **list, int capacity, const Vector &mins, const Vector &maxs)
{
	int count = 0;
	CUtlVector<CBaseCombatWeapon *> &weapons = g_WeaponList.m_Weapons;
	for (int i = 0; i < weapons.Count() && count < capacity; ++i)
	{
		CBaseCombatWeapon *weapon = weapons[i];
		// An owner that is gone or is not a combat character resolves to null here, so such a
		// weapon counts as loose.
		if (weapon->OwnerCharacter())
			continue;
		const Vector &origin = weapon->CurrentAbsOrigin();
		if (origin.x < mins.x || origin.y < mins.y || origin.z < mins.z || origin.x > maxs.x || origin.y > maxs.y ||
			origin.z > maxs.z)
			continue;
		list[count++] = weapon;
	}
	return count;
}

// Gives null both for null and for an entity of another kind; RespawnCopy relies on this by
// casting before it checks its new entity.
CBaseCombatWeapon *ToBaseCombatWeapon(CBaseEntity *entity)
{
	return dynamic_cast<CBaseCombatWeapon *>(entity);
}

// ---------------------------------------------------------------------------
// Tables.

namespace
{
// Clips travel as value + 1 so that -1 (no clip) is sent as 0.
void SendProxyClipPlusOne(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	// For example, -1 goes out as 0, an empty clip as 1 and 30 rounds as 31. The field has 8
	// unsigned bits, so 254 rounds is the largest count that fits.
	out->m_Int = *static_cast<const int32 *>(data) + 1;
}

// Both local tables go to the owning player alone, and to nobody while the
// weapon has no player owner.
const void *SendProxyWeaponOwnerOnly(const SendProp *, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int)
{
	// The cast holds only for tables entered at offset 0 of the weapon, as both owner-only tables
	// are in DT_BaseCombatWeapon.
	const CBaseCombatWeapon *weapon = static_cast<const CBaseCombatWeapon *>(structBase);
	recipients->ClearAllRecipients();
	CBasePlayer *owner = weapon->OwnerPlayer();
	// Recipients are client slots counted from 0 while player entities count from 1, so the player
	// with entity index 1 is slot 0.
	if (owner && owner->EntityIndex() > 0)
		recipients->SetRecipient(owner->EntityIndex() - 1);
	return data;
}
RecipientProxyEntry s_WeaponOwnerOnlyProxy(SendProxyWeaponOwnerOnly);

// The fixed constraint of a weapon placed constrained gives way only to
// this force and torque (kilograms).
const float kWeaponConstraintLimit = 4545.4546f;
} // namespace

// Touch functions in the function table, named as think functions are.
static BASEPTR TouchFuncToBasePtr(ENTITYFUNCPTR function)
{
	// The two pointer types take different parameters, so static_cast can't turn one into the
	// other and the bytes are copied instead. That is sound only while both have one size, which
	// this checks at compile time.
	static_assert(sizeof(ENTITYFUNCPTR) == sizeof(BASEPTR), "member-function pointers share one size");
	BASEPTR out;
	memcpy(static_cast<void *>(&out), static_cast<const void *>(&function), sizeof(out));
	return out;
}
#define DEFINE_TOUCHFUNC(function)                                                                         \
	{FIELD_VOID, s_NameHolder.MakeName(#function), 0, 0, 1, FDESC_FUNCTIONTABLE, nullptr, nullptr,         \
	 TouchFuncToBasePtr(static_cast<ENTITYFUNCPTR>(&DataDescClass::function)), nullptr, 0, nullptr, 0, 0.0f}

#define WEAPON_OFFSET(field) static_cast<int>(offsetof(CBaseCombatWeapon, field))

// Widths here limit the values: m_nViewModelIndex has a single bit, so only 0 and 1 reach the
// client, and the ammo types are signed so that -1 survives the trip.
BEGIN_SEND_TABLE(DT_LocalWeaponData)
	MakeSendPropInteger("m_iClip1", WEAPON_OFFSET(m_iClip1), 4, 8, SPROP_UNSIGNED, SendProxyClipPlusOne),
	MakeSendPropInteger("m_iClip2", WEAPON_OFFSET(m_iClip2), 4, 8, SPROP_UNSIGNED, SendProxyClipPlusOne),
	MakeSendPropInteger("m_iPrimaryAmmoType", WEAPON_OFFSET(m_iPrimaryAmmoType), 4, 8),
	MakeSendPropInteger("m_iSecondaryAmmoType", WEAPON_OFFSET(m_iSecondaryAmmoType), 4, 8),
	MakeSendPropInteger("m_nViewModelIndex", WEAPON_OFFSET(m_nViewModelIndex), 4, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_LocalWeaponData)

BEGIN_SEND_TABLE(DT_LocalActiveWeaponData)
	MakeSendPropFloat("m_flNextPrimaryAttack", WEAPON_OFFSET(m_flNextPrimaryAttack), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_flNextSecondaryAttack", WEAPON_OFFSET(m_flNextSecondaryAttack), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_nNextThinkTick", WEAPON_OFFSET(m_nNextThinkTick), 4, 32),
	MakeSendPropFloat("m_flTimeWeaponIdle", WEAPON_OFFSET(m_flTimeWeaponIdle), 4, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_LocalActiveWeaponData)

BEGIN_SEND_TABLE(DT_BaseCombatWeapon)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimating),
	MakeSendPropTable("LocalWeaponData", 0, &DT_LocalWeaponData, SendProxyWeaponOwnerOnly),
	MakeSendPropTable("LocalActiveWeaponData", 0, &DT_LocalActiveWeaponData, SendProxyWeaponOwnerOnly),
	MakeSendPropInteger("m_iViewModelIndex", WEAPON_OFFSET(m_iViewModelIndex), 4, 11),
	MakeSendPropInteger("m_iWorldModelIndex", WEAPON_OFFSET(m_iWorldModelIndex), 4, 11),
	MakeSendPropInteger("m_iState", WEAPON_OFFSET(m_iState), 4, 8, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_hOwner", WEAPON_OFFSET(m_hOwner)),
END_SEND_TABLE(DT_BaseCombatWeapon)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseCombatWeapon, DT_BaseCombatWeapon)

CServerClassRecord *CBaseCombatWeapon::GetNetworkClass()
{
	return &g_CBaseCombatWeapon_ServerClass;
}

// Functions used as touch or think must be listed here, because a saved game stores them by name
// and finds them again through this table. The constraint is a physics object, so it needs its own
// save operations in place of a plain field type.
BEGIN_DATADESC(CBaseCombatWeapon)
	DEFINE_FIELD(m_hOwner, FIELD_EHANDLE),
	DEFINE_FIELD(m_nViewModelIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_flNextPrimaryAttack, FIELD_TIME),
	DEFINE_FIELD(m_flNextSecondaryAttack, FIELD_TIME),
	DEFINE_FIELD(m_flTimeWeaponIdle, FIELD_TIME),
	DEFINE_FIELD(m_bInReload, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bFireOnEmpty, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nIdealSequence, FIELD_INTEGER),
	DEFINE_FIELD(m_IdealActivity, FIELD_INTEGER),
	DEFINE_FIELD(m_bRemoveable, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iPrimaryAmmoCount, FIELD_INTEGER),
	DEFINE_FIELD(m_iSecondaryAmmoCount, FIELD_INTEGER),
	DEFINE_FIELD(m_iState, FIELD_INTEGER),
	DEFINE_FIELD(m_iszName, FIELD_STRING),
	DEFINE_FIELD(m_iPrimaryAmmoType, FIELD_INTEGER),
	DEFINE_FIELD(m_iSecondaryAmmoType, FIELD_INTEGER),
	DEFINE_FIELD(m_iClip1, FIELD_INTEGER),
	DEFINE_FIELD(m_iClip2, FIELD_INTEGER),
	DEFINE_FIELD(m_bFiresUnderwater, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bAltFiresUnderwater, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fMinRange1, FIELD_FLOAT),
	DEFINE_FIELD(m_fMinRange2, FIELD_FLOAT),
	DEFINE_FIELD(m_fMaxRange1, FIELD_FLOAT),
	DEFINE_FIELD(m_fMaxRange2, FIELD_FLOAT),
	DEFINE_FIELD(m_bReloadsSingly, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fFireDuration, FIELD_FLOAT),
	DEFINE_FIELD(m_iSubType, FIELD_INTEGER),
	DEFINE_FIELD(m_flUnlockTime, FIELD_TIME),
	DEFINE_FIELD(m_hLocker, FIELD_EHANDLE),
	DEFINE_CUSTOM_FIELD(m_pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_iHudHintCount, FIELD_INTEGER),
	DEFINE_FIELD(m_bHudHintDisplayed, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flHudHintPollTime, FIELD_TIME),
	DEFINE_TOUCHFUNC(DefaultTouch),
	DEFINE_FUNCTION(FallThink),
	DEFINE_FUNCTION(Materialize),
	DEFINE_FUNCTION(AttemptToMaterialize),
	DEFINE_FUNCTION(DestroyItem),
	DEFINE_FUNCTION(SetPickupTouch),
	DEFINE_INPUTFUNC(FIELD_VOID, "HideWeapon", InputHideWeapon),
	DEFINE_OUTPUT(m_OnPlayerUse, "OnPlayerUse"),
	DEFINE_OUTPUT(m_OnPlayerPickup, "OnPlayerPickup"),
	DEFINE_OUTPUT(m_OnNPCPickup, "OnNPCPickup"),
END_DATADESC()

// ---------------------------------------------------------------------------
// Construction.

CBaseCombatWeapon::CBaseCombatWeapon()
{
	// Listing starts at construction, so the list can hold weapons that have not yet gone through
	// SpawnEntity.
	WeaponList_Add(this);
}

CBaseCombatWeapon::~CBaseCombatWeapon()
{
	DestroyConstraint();
	WeaponList_Remove(this);
	m_OnPlayerUse.FreeActions();
	m_OnPlayerPickup.FreeActions();
	m_OnNPCPickup.FreeActions();
}

// Can be called repeatedly, since the pointer is cleared each time. Without a physics environment
// the pointer is only forgotten.
void CBaseCombatWeapon::DestroyConstraint()
{
	if (m_pConstraint && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraint(m_pConstraint);
	m_pConstraint = nullptr;
}

// The owner is held by handle, so the result is null once the owner entity is gone, as well as for
// an owner that is no combat character.
CBaseCombatCharacter *CBaseCombatWeapon::OwnerCharacter() const
{
	CBaseEntity *owner = m_hOwner.Get();
	return owner ? owner->AsCombatCharacter() : nullptr;
}

CBasePlayer *CBaseCombatWeapon::OwnerPlayer() const
{
	return ToBasePlayer(m_hOwner.Get());
}

CBaseViewModel *CBaseCombatWeapon::OwnerViewModel() const
{
	CBasePlayer *player = OwnerPlayer();
	return player ? player->ViewModel(m_nViewModelIndex) : nullptr;
}

// ---------------------------------------------------------------------------
// Networked setters.

void CBaseCombatWeapon::SetNextPrimaryAttack(float time)
{
	// As in the setters below, an equal value returns early so that the field is not marked for
	// sending when nothing changed. Writing the field directly would bypass NoteNetworkVarChanged.
	if (m_flNextPrimaryAttack == time)
		return;
	NoteNetworkVarChanged(&m_flNextPrimaryAttack);
	m_flNextPrimaryAttack = time;
}

void CBaseCombatWeapon::SetNextSecondaryAttack(float time)
{
	if (m_flNextSecondaryAttack == time)
		return;
	NoteNetworkVarChanged(&m_flNextSecondaryAttack);
	m_flNextSecondaryAttack = time;
}

void CBaseCombatWeapon::SetIdleTime(float time)
{
	if (m_flTimeWeaponIdle == time)
		return;
	NoteNetworkVarChanged(&m_flTimeWeaponIdle);
	m_flTimeWeaponIdle = time;
}

void CBaseCombatWeapon::SetClip1(int rounds)
{
	if (m_iClip1 == rounds)
		return;
	NoteNetworkVarChanged(&m_iClip1);
	m_iClip1 = rounds;
}

void CBaseCombatWeapon::SetClip2(int rounds)
{
	if (m_iClip2 == rounds)
		return;
	NoteNetworkVarChanged(&m_iClip2);
	m_iClip2 = rounds;
}

void CBaseCombatWeapon::SetState(int state)
{
	if (m_iState == state)
		return;
	NoteNetworkVarChanged(&m_iState);
	m_iState = state;
}

void CBaseCombatWeapon::SetViewModelIndex(int index)
{
	if (m_nViewModelIndex == index)
		return;
	NoteNetworkVarChanged(&m_nViewModelIndex);
	m_nViewModelIndex = index;
}

// The next think tick is part of the owner's active weapon table, so a change to it has to be
// noted like the other networked fields, whichever of these two hooks reports it.
void CBaseCombatWeapon::NextThinkTickChangedAt(const void *)
{
	NoteNetworkVarChanged(&m_nNextThinkTick);
}

void CBaseCombatWeapon::NextThinkTickChanged()
{
	NoteNetworkVarChanged(&m_nNextThinkTick);
}

// Strictly later: at exactly the idle time the answer is still false.
bool CBaseCombatWeapon::HasIdleTimeElapsed()
{
	return gpGlobals->m_flCurTime > m_flTimeWeaponIdle;
}

void CBaseCombatWeapon::LockFor(float seconds, CBaseCombatCharacter *locker)
{
	m_flUnlockTime = gpGlobals->m_flCurTime + seconds;
	m_hLocker = locker;
}

// Shuts out everyone but the locker until the time runs out. A lock of 2 seconds set at time 10
// refuses others up to 12 and is open at exactly 12. If the locker has been removed its handle
// gives null, so every real character stays shut out until then.
bool CBaseCombatWeapon::IsLockedAgainst(CBaseCombatCharacter *character) const
{
	if (m_flUnlockTime <= gpGlobals->m_flCurTime)
		return false;
	CBaseEntity *locker = m_hLocker.Get();
	return locker != character;
}

// ---------------------------------------------------------------------------
// The death notice.


const char *CBaseCombatWeapon::GetDeathNoticeName()
{
	return m_iszName ? m_iszName : "";
}

// ---------------------------------------------------------------------------
// Precache, spawn and falling.

const char *CBaseCombatWeapon::GetWeaponScriptKey()
{
	return WeaponScriptKeySetting();
}

void CBaseCombatWeapon::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	RemoveEngineFlags(EFL_CONSTRUCTED);
	m_flNextEmptySoundTime = 0.0f;
	SetState(WEAPON_NOT_CARRIED);
	SetViewModelIndex(0);

	// A weapon with a clip starts with its default rounds loaded. One without keeps them in the
	// ammo count instead, and its clip is set to -1, the mark for "no clip" that the send proxy
	// turns into 0.
	if (UsesPrimaryClip())
	{
		SetClip1(GetDefaultClip());
	}
	else
	{
		m_iPrimaryAmmoCount = GetDefaultClip();
		SetClip1(-1);
	}
	if (UsesSecondaryClip())
	{
		SetClip2(GetDefaultClip2());
	}
	else
	{
		m_iSecondaryAmmoCount = GetDefaultClip2();
		SetClip2(-1);
	}

	AssignModel(GetWorldModel());
	// Needs the world model assigned, since the physics object is made from the model. It also
	// installs the pickup touch and the fall think.
	InitFallToGround();
	SetCollisionGroupValue(COLLISION_GROUP_WEAPON);
	StoreTakeDamageMode(1);
	ClearOrSetEngineFlagBit25(false);
	m_bRemoveable = false;
	// Enlarges the trigger bounds by 36 units, so a player can touch the weapon without walking
	// right over it.
	CollisionProp()->SetTriggerBloat(true, 36.0f);
	AddEffectFlags(EF_WEAPON_SPAWNED);
	m_iHudHintCount = 0;
}

// Makes the weapon a loose object in the world, both at spawn and when dropped: new physics
// object, pickup touch and a FallThink every tenth of a second until it rests.
void CBaseCombatWeapon::InitFallToGround()
{
	AssignModel(GetWorldModel());
	// A constraint left from before would hold the object released here.
	DestroyConstraint();
	ReleasePhysicsObject();
	IPhysicsObject *object =
		CreatePhysicsFromModel(SOLID_BBOX, CollisionProp()->SolidFlagBits() | FSOLID_TRIGGER, false);
	// Without a physics object the weapon falls by simple gravity movement as a box trigger, and
	// FallThink then tests the ground flag instead of the object's sleep.
	if (!object)
	{
		SetMoveKind(MOVETYPE_FLYGRAVITY);
		CollisionProp()->SetSolidKind(SOLID_BBOX);
		CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	}
	// A weapon placed constrained hangs where it is, welded to the world,
	// until it is picked up.
	if (object && (m_spawnflags & SF_WEAPON_START_CONSTRAINED) && g_pWorldPhysicsObject && g_pPhysicsEnvironment)
	{
		FixedParams fixed = {};
		Matrix3x4 worldToReference;
		// The constraint wants the weapon's pose as seen from the world object: the inverse of the
		// world object's matrix times the weapon's matrix. With the world object unmoved and
		// unrotated this is just the weapon's own matrix.
		InvertRigidMatrix3x4(PhysicsObjectToWorld(g_pWorldPhysicsObject), worldToReference);
		ConcatMatrix3x4(worldToReference, PhysicsObjectToWorld(object), fixed.attachedRefXform);
		fixed.constraint.strength = 1.0f;
		fixed.constraint.forceLimit = kWeaponConstraintLimit;
		fixed.constraint.torqueLimit = kWeaponConstraintLimit;
		fixed.constraint.bodyMassScale[0] = 1.0f;
		fixed.constraint.bodyMassScale[1] = 1.0f;
		fixed.constraint.isActive = true;
		m_pConstraint = g_pPhysicsEnvironment->CreateFixedConstraint(g_pWorldPhysicsObject, object, nullptr, fixed);
		if (m_pConstraint)
			m_pConstraint->SetGameData(this);
	}
	// Must come before FallThink is set: SetPickupTouch may install a removal think, which would
	// otherwise replace the fall check.
	SetPickupTouch();
	SetThinkContext(static_cast<BASEPTR>(&CBaseCombatWeapon::FallThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kFallThinkInterval);
}

void CBaseCombatWeapon::FallThink()
{
	// Rescheduled before the test, so polling goes on for as long as the weapon moves; Materialize
	// ends it by clearing the think.
	ScheduleThink(gpGlobals->m_flCurTime + kFallThinkInterval);
	IPhysicsObject *object = PhysicsObject();
	const bool resting = object ? object->IsAsleep() : (m_fFlags & FL_ONGROUND) != 0;
	if (!resting)
		return;
	if (OwnerEntity())
		EmitSound("BaseCombatWeapon.WeaponDrop");
	Materialize();
}

// Makes the weapon visible and ready for pickup, either from FallThink once it rests or from
// AttemptToMaterialize when a respawn is due.
void CBaseCombatWeapon::Materialize()
{
	// Only a hidden weapon, such as the copy made by RespawnCopy, gets the sound and flash; one
	// that simply came to rest was visible all along.
	if (m_fEffects & EF_NODRAW)
	{
		EmitSound("BaseCombatWeapon.WeaponMaterialize");
		AndEffects(~EF_NODRAW);
		RefreshTransmitState();
		TriggerMuzzleFlash();
	}
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	SetPickupTouch();
	// Comes last on purpose of order: it ends the FallThink polling and also clears a removal
	// think that SetPickupTouch may just have set.
	SetThinkContext(nullptr, 0.0f, nullptr);
}

// Called directly while a weapon is set up, and also run as a think function one second after a
// drop. In that second case the removal timer starts here, so a weapon dropped at time 100 in a
// game of several clients becomes pickable at 101 and is removed at 131 if nobody takes it.
void CBaseCombatWeapon::SetPickupTouch()
{
	SetTouch(static_cast<ENTITYFUNCPTR>(&CBaseCombatWeapon::DefaultTouch));
	if (gpGlobals->m_nMaxClients > 1 && (m_spawnflags & SF_WEAPON_NO_RESPAWN))
	{
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kDroppedWeaponLifetime);
	}
}

void CBaseCombatWeapon::DefaultTouch(CBaseEntity *other)
{
	if ((m_fFlags & FL_DISSOLVING) || (m_spawnflags & SF_WEAPON_NO_PLAYER_PICKUP))
		return;
	CBasePlayer *player = ToBasePlayer(other);
	if (!player)
		return;
	// TouchWeapon decides whether the player takes the weapon; the pickup effects follow only when
	// it says yes.
	if (player->TouchWeapon(this))
		OnPickedUpBy(player);
}

// The use output fires even when TouchWeapon then refuses the weapon. GetCapabilityFlags withholds
// FCAP_IMPULSE_USE from weapons flagged against player pickup, and that flag is not tested again
// here.
void CBaseCombatWeapon::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int, float)
{
	CBasePlayer *player = ToBasePlayer(activator);
	if (!player)
		return;
	m_OnPlayerUse.FireWithoutValue(activator, caller);
	if (player->TouchWeapon(this))
		OnPickedUpBy(player);
}

// Fires the pickup output and sounds; the ownership itself is set in OnEquipped. The new owner
// must not be null.
void CBaseCombatWeapon::OnPickedUpBy(CBaseCombatCharacter *newOwner)
{
	AndEffects(~EF_ITEM_BLINK);
	RefreshTransmitState();
	if (newOwner->IsPlayerClass())
	{
		m_OnPlayerPickup.FireWithoutValue(newOwner, this);
		// Dead players watching in first person hear the pickup; the owner
		// predicts its own.
		CRecipientFilter filter;
		for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
		{
			CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
			if (player && player->m_lifeState != 0 && player->GetObserverModeValue() == OBS_MODE_IN_EYE)
				filter.AddPlayer(player);
		}
		if (filter.RecipientCount() > 0)
			EmitSound(filter, newOwner->EntityIndex(), "Player.PickupWeapon");
		// Once a player has the weapon, map logic can no longer find it by its name. This is done
		// after the output has fired.
		m_iName = nullptr;
	}
	else
	{
		m_OnNPCPickup.FireWithoutValue(newOwner, this);
	}
	m_bRemoveable = false;
}

// Turns a loose weapon into a carried one: it stops moving, follows the owner, and loses its
// trigger, touch, think, constraint and physics object.
void CBaseCombatWeapon::OnEquipped(CBaseCombatCharacter *owner)
{
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	CollisionProp()->RemoveSolidFlags(FSOLID_TRIGGER);
	AttachAndFollow(owner, true);
	m_hOwner = owner;
	NoteNetworkVarChanged(&m_hOwner);
	RefreshTransmitState();
	AssignOwner(owner);
	AndEffects(~EF_ITEM_BLINK);
	RefreshTransmitState();
	// The constraint holds the physics object, so it goes before that object is released below.
	// The spawn flag goes with it; otherwise InitFallToGround would weld the weapon to the world
	// again at the next drop.
	if (m_pConstraint)
	{
		AndSpawnFlags(~SF_WEAPON_START_CONSTRAINED);
		DestroyConstraint();
	}
	SetNextPrimaryAttack(gpGlobals->m_flCurTime);
	SetNextSecondaryAttack(gpGlobals->m_flCurTime);
	// Without these two lines a carried weapon could still be picked up by touch, or a leftover
	// FallThink or removal think could run on it.
	SetTouch(nullptr);
	SetThinkContext(nullptr, 0.0f, nullptr);
	ReleasePhysicsObject();
	if (owner->IsPlayerClass())
	{
		// A player's weapon carries the view model as its own model, an NPC's the world model.
		// InitFallToGround assigns the world model again on a drop.
		AssignModel(GetViewModel(0));
		UpdateCarriedState();
	}
	else
	{
		SetNextPrimaryAttack(gpGlobals->m_flCurTime);
		SetNextSecondaryAttack(gpGlobals->m_flCurTime);
		AssignModel(GetWorldModel());
	}
}

void CBaseCombatWeapon::DropFromOwner(const Vector &velocity)
{
	// Read now because the owner is cleared further down, while the last check still needs to know
	// who dropped the weapon.
	CBaseCombatCharacter *formerOwner = OwnerCharacter();
	ApplyWeaponManagerAmmoModifier();
	// Marks the weapon as one that will not respawn, which makes SetPickupTouch start the removal
	// timer in a game of several clients.
	OrSpawnFlags(SF_WEAPON_NO_RESPAWN);
	m_flPlaybackRate = 0.0f;
	AttachAndFollow(nullptr, false);
	SetMoveKind(MOVETYPE_FLYGRAVITY, 0);
	m_flGravity = 1.0f;
	SetState(WEAPON_NOT_CARRIED);
	// A holstered weapon was hidden by ShowWeapon, so it has to be shown again before it lies in
	// the world.
	AndEffects(~EF_NODRAW);
	RefreshTransmitState();
	// Comes before the throw below, because it creates the physics object that takes the velocity.
	// It also sets the pickup touch and FallThink, which the next lines replace.
	InitFallToGround();
	AssignGroundEntity(nullptr);
	// Not pickable until the think one second from now gives the touch back.
	SetThinkContext(static_cast<BASEPTR>(&CBaseCombatWeapon::SetPickupTouch), 0.0f, nullptr);
	SetTouch(nullptr);
	if (zu2_episodic.GetInt() != 0)
		AndSpawnFlags(~SF_WEAPON_NO_PLAYER_PICKUP);
	if (IPhysicsObject *object = PhysicsObject())
	{
		const Vector spin(200.0f, 200.0f, 200.0f);
		object->SetVelocity(&velocity, &spin);
	}
	else
	{
		SetAbsoluteVelocity(velocity);
	}
	ScheduleThink(gpGlobals->m_flCurTime + kDropPickupDelay);
	AssignOwner(nullptr);
	m_hOwner = nullptr;
	NoteNetworkVarChanged(&m_hOwner);
	RefreshTransmitState();

	// Only a drop by a character that is not a player is checked against the game rules. The test
	// comes at the end, when the weapon is fully detached and can be removed.
	if (formerOwner && !formerOwner->IsPlayerClass() && g_pGameRules && !g_pGameRules->AllowsEntitySpawn(this))
		UTIL_RemoveEntity(this);
}

void CBaseCombatWeapon::ApplyWeaponManagerAmmoModifier()
{
	// Every manager of this weapon's class (the same pooled classname)
	// scales the clip, with a random -2 .. 2 rounds; at least 1 round, at
	// most a full clip.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "game_weapon_manager"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "game_weapon_manager"))
	{
		CGameWeaponManager *manager = dynamic_cast<CGameWeaponManager *>(entity);
		if (!manager || manager->m_iszWeaponName != m_iClassname)
			continue;
		const int jitter = RandomInt(-2, 2);
		// The product is cut to a whole number before the limits apply: 15 rounds at a factor of
		// 0.5 give 7, and a jitter of -2 leaves 5. Several matching managers work one after
		// another, each on the result of the last.
		int rounds = jitter + static_cast<int>(static_cast<float>(m_iClip1) * manager->m_flAmmoMod);
		if (rounds > GetClipSize())
			rounds = GetClipSize();
		else if (rounds < 1)
			rounds = 1;
		SetClip1(rounds);
	}
}

// Returns WEAPON_IS_CARRIED whatever state it set; the real state is in m_iState. A weapon without
// a player owner keeps the state it had.
int CBaseCombatWeapon::UpdateCarriedState()
{
	// The state of a player's weapon: in hand (on target while the owner
	// is), else carried.
	CBasePlayer *player = OwnerPlayer();
	if (player)
	{
		int state = WEAPON_IS_CARRIED;
		if (player->ActiveWeapon() == this)
			state = player->m_fOnTarget ? WEAPON_IS_ON_TARGET : WEAPON_IS_ACTIVE;
		SetState(state);
	}
	return WEAPON_IS_CARRIED;
}

// The first failed test decides: ammo, then distance, then facing. With a range of 100 to 1000, a
// distance of 50 gives 38 and 1200 gives 39, while exactly 100 or 1000 passes. A negative ammo
// type means the weapon uses no ammo, so the first test is skipped.
int CBaseCombatWeapon::GetAIConditions(float facingDot, float distance)
{
	if (m_iPrimaryAmmoType >= 0 && !HasPrimaryAmmo())
		return 4;   // COND_NO_PRIMARY_AMMO
	if (distance < m_fMinRange1)
		return 38;  // COND_TOO_CLOSE_TO_ATTACK
	if (distance > m_fMaxRange1)
		return 39;  // COND_TOO_FAR_TO_ATTACK
	if (facingDot < 0.5f)
		return 40;  // COND_NOT_FACING_ATTACK
	return 21;      // COND_CAN_RANGE_ATTACK1
}

namespace
{
// The line-of-fire test runs as breakable glass.
const int kCollisionGroupBreakableGlass = 6;

// The AI's line of fire: passes over two entities and never hits weapons.
class CWeaponLOSFilter : public CTraceFilterSkipTwoEntities
{
public:
	CWeaponLOSFilter(const IHandleEntity *pass, const IHandleEntity *pass2, int collisionGroup)
		: CTraceFilterSkipTwoEntities(pass, pass2, collisionGroup)
	{
	}
	bool AcceptsEntity(IHandleEntity *handle, int contentsMask) override
	{
		// Weapons are turned down before the base filter is asked, so neither a carried nor a
		// loose weapon can block the line of fire.
		CBaseEntity *entity = EntityFromHandle(handle);
		if (entity && entity->m_CollisionGroup == COLLISION_GROUP_WEAPON)
			return false;
		return CTraceFilterSkipTwoEntities::AcceptsEntity(handle, contentsMask);
	}
};

} // namespace

// Tells whether the NPC could hit the target from the given position, which need not be where it
// stands. With setConditions false its conditions and enemy occluder stay untouched, so positions
// can be tried out freely.
bool CBaseCombatWeapon::FireForAI(const Vector &ownerPosition, const Vector &target, bool setConditions)
{
	CAI_BaseNPC *owner = ToNPC(OwnerCharacter());
	if (!owner)
		return false;
	// Shifts the present firing point by the offset between the asked position and the real one.
	// An NPC at the origin firing from (0, 0, 60) and asked about (100, 0, 0) is tested from (100,
	// 0, 60).
	const Vector barrel = owner->WeaponFirePosition() + (ownerPosition - owner->CurrentAbsOrigin());
	CBaseEntity *enemy = owner->GetEnemy();
	// Both the NPC and its enemy are passed over, so a trace that meets nothing else runs its full
	// length and counts as clear.
	CWeaponLOSFilter filter(owner, enemy, kCollisionGroupBreakableGlass);
	CTraceResult trace;
	UTIL_TraceLineFilter(barrel, target, 0x4600400B, &filter, &trace);
	if (ai_debug_shoot_positions.GetInt() != 0)
	{
		const bool clear = trace.m_flFraction == 1.0f;
		// Green for a clear line, red for a blocked one, shown for one second.
		DebugDraw::Line(barrel, target, clear ? 0 : 255, clear ? 255 : 0, 0, false, 1.0f);
	}
	if (trace.m_flFraction == 1.0f)
		return true;
	CBaseEntity *hit = trace.m_pEnt;
	if (hit && hit == enemy)
		return true;
	// A player enemy inside a vehicle is shielded by it, so hitting the vehicle, or an entity it
	// owns, counts as hitting the enemy.
	if (hit && enemy && enemy->IsPlayerClass())
	{
		CBaseEntity *vehicle = enemy->AsCombatCharacter() ? enemy->AsCombatCharacter()->VehicleEntity() : nullptr;
		if (vehicle && (hit == vehicle || hit->OwnerEntity() == vehicle))
			return true;
	}
	CBaseCombatCharacter *character = hit ? hit->AsCombatCharacter() : nullptr;
	if (character)
	{
		// Another character the NPC hates is as good a target as the enemy; any other character in
		// the way blocks the shot.
		if (owner->RelationTo(character) == D_HT)
			return true;
		if (setConditions)
			owner->SetConditionBit(COND_WEAPON_BLOCKED_BY_FRIEND);
		return false;
	}
	if (setConditions)
	{
		// What is left is an obstacle that is no character, such as a wall; it is remembered as
		// the thing hiding the enemy.
		owner->SetConditionBit(COND_WEAPON_SIGHT_OCCLUDED);
		owner->SetEnemyOccluder(hit);
	}
	return false;
}

// ---------------------------------------------------------------------------
// Deploy, holster and visibility.

bool CBaseCombatWeapon::TakeOut()
{
	// Held until DeployWithModels has returned, so it covers the whole deploy.
	CModelCacheLock lock;
	return DeployWithModels(GetViewModel(0), GetWorldModel(), GetDeployActivity(), GetAnimPrefix());
}

bool CBaseCombatWeapon::DeployWithModels(const char *, const char *, int activity, const char *prefix)
{
	// An empty weapon is refused only if it also allows switching away from it; one that doesn't
	// can be drawn without ammo.
	if (!HasAnyAmmo() && AllowsAutoSwitchFrom())
		return false;

	const float now = gpGlobals->m_flCurTime;
	CBasePlayer *player = OwnerPlayer();
	if (player)
	{
		// Tested before anything is changed, so a refused deploy leaves player and weapon as they
		// were.
		if (player->m_lifeState != 0)
			return false;
		player->StoreAnimationPrefix(prefix);
		ApplyViewModel();
		PlayViewModelActivity(activity);
		// The duration is read after the deploy activity has started, so attacks wait for that
		// animation. Reading it earlier would give the length of the previous sequence.
		player->SetNextAttackTime(now + CurrentSequenceDuration());
	}
	SetNextPrimaryAttack(now + CurrentSequenceDuration());
	SetNextSecondaryAttack(now + CurrentSequenceDuration());

	// A hint that was shown before counts as displayed; otherwise the first look at whether to
	// show one is put off for 5 seconds.
	if (m_iHudHintCount > 0)
	{
		m_bHudHintDisplayed = true;
	}
	else
	{
		m_bHudHintDisplayed = false;
		m_flHudHintPollTime = now + 5.0f;
	}

	ShowWeapon(true);
	// Drops the hide that Holster may have queued. If a holster at time 10 queued it for 10.5 and
	// the weapon is drawn again at 10.2, it would otherwise vanish from the player's hands at
	// 10.5.
	g_EntityEventQueue.CancelInputOn(this, kHideWeaponInput);
	UpdateCarriedState();
	return true;
}

// Cancels a reload, plays the holster animation and hides the weapon when it ends, blocking the
// owner's attacks for that time.
bool CBaseCombatWeapon::Holster(CBaseCombatWeapon *)
{
	m_bInReload = false;
	SetThinkContext(nullptr, 0.0f, nullptr);
	PlayViewModelActivity(ACT_VM_HOLSTER);
	// The activity is checked because it may not have taken effect, for instance without a
	// matching sequence; the delay is then 0 and the weapon is hidden at once.
	const float delay = m_Activity == ACT_VM_HOLSTER ? CurrentSequenceDuration() : 0.0f;
	if (CBaseCombatCharacter *owner = OwnerCharacter())
		owner->SetNextAttackTime(gpGlobals->m_flCurTime + delay);
	if (delay != 0.0f)
		g_EntityEventQueue.QueueInput(this, kHideWeaponInput, delay, nullptr, nullptr, 0);
	else
		ShowWeapon(false);
	return true;
}

void CBaseCombatWeapon::InputHideWeapon(inputdata_t &)
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	// ShowWeapon also hides the owner's view model. If the owner has switched by the time this
	// input arrives, that would hide the new weapon, so only the active weapon obeys.
	if (owner && owner->ActiveWeapon() == this)
		ShowWeapon(false);
}

void CBaseCombatWeapon::ShowWeapon(bool visible)
{
	CBaseViewModel *viewModel = OwnerViewModel();
	if (visible)
	{
		if (viewModel)
		{
			viewModel->AndEffects(~EF_NODRAW);
			viewModel->RefreshTransmitState();
		}
		AndEffects(~EF_NODRAW);
		RefreshTransmitState();
	}
	else
	{
		if (viewModel)
			viewModel->AddEffectFlags(EF_NODRAW);
		AddEffectFlags(EF_NODRAW);
	}
}

// Goes by the view model and not by the weapon's own effects, so it is false for a weapon that no
// player owns.
bool CBaseCombatWeapon::IsWeaponShown()
{
	CBaseViewModel *viewModel = OwnerViewModel();
	return viewModel && !(viewModel->m_fEffects & EF_NODRAW);
}

// ---------------------------------------------------------------------------
// Respawn and removal.

void CBaseCombatWeapon::AttemptRespawn()
{
	if (g_pGameRules && g_pGameRules->WeaponRespawnMode(this) == 1)
		RespawnCopy();
}

// Creates a second weapon of the same class at the place the game rules choose; the copy stays
// hidden until the rules let it appear.
CBaseEntity *CBaseCombatWeapon::RespawnCopy()
{
	const Vector origin = g_pGameRules ? g_pGameRules->WeaponRespawnOrigin(this) : CurrentAbsOrigin();
	CBaseEntity *copy = CreateSpawned(GetClassname(), origin, GetLocalAngles(), OwnerEntity());
	CBaseCombatWeapon *weapon = ToBaseCombatWeapon(copy);
	if (!copy)
	{
		Warning("Respawn failed to create %s!\n", GetClassname());
		return nullptr;
	}
	// Hidden and without touch, the copy can't be seen or taken early. Its think is replaced
	// below, so the FallThink set by its spawn doesn't show it ahead of time.
	copy->AddEffectFlags(EF_NODRAW);
	copy->SetTouch(nullptr);
	if (weapon)
	{
		weapon->SetThinkContext(static_cast<BASEPTR>(&CBaseCombatWeapon::AttemptToMaterialize), 0.0f, nullptr);
		weapon->ScheduleThink(g_pGameRules ? g_pGameRules->WeaponRespawnTime(this) : gpGlobals->m_flCurTime);
	}
	UTIL_SettleOnFloor(this, 0x0200400B);
	return copy;
}

// The game rules answer with a wait in seconds: 0 lets the weapon appear now, while 2.5 makes it
// ask again 2.5 seconds later. Without game rules it appears at once.
void CBaseCombatWeapon::AttemptToMaterialize()
{
	const float retry = g_pGameRules ? g_pGameRules->WeaponRespawnRetryTime(this) : 0.0f;
	if (retry == 0.0f)
	{
		Materialize();
		return;
	}
	ScheduleThink(gpGlobals->m_flCurTime + retry);
}

// Takes the weapon out of the world: it can't be touched any more and SUB_Remove deletes it a
// tenth of a second later, so the caller can still finish using it.
void CBaseCombatWeapon::ScheduleMaterialize()
{
	SetTouch(nullptr);
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CBaseCombatWeapon::ScheduleRespawnThink()
{
	ScheduleMaterialize();
}

void CBaseCombatWeapon::DestroyItem()
{
	// The owner gives the weapon up first, so that its inventory doesn't keep an entity about to
	// be removed.
	if (CBaseCombatCharacter *owner = OwnerCharacter())
		owner->RemoveInventoryItem(this);
	ScheduleRespawnThink();
}

void CBaseCombatWeapon::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Removes loose weapons the game rules don't allow on this level; a weapon already carried by
	// a character is left alone.
	if (!OwnerCharacter() && g_pGameRules && !g_pGameRules->AllowsEntitySpawn(this))
		UTIL_RemoveEntity(this);
}

int CBaseCombatWeapon::RecomputeTransmitState()
{
	// An owned weapon is sent only to clients whose visible set it is in; one without an owner
	// follows the base class.
	if (m_hOwner.Get())
		return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
	return BaseClass::RecomputeTransmitState();
}

int CBaseCombatWeapon::GetCapabilityFlags()
{
	int flags = BaseClass::GetCapabilityFlags();
	// A carried weapon follows its owner, so this keeps players from using it out of someone's
	// hands.
	if (!IsFollowingEntity() && !(m_spawnflags & SF_WEAPON_NO_PLAYER_PICKUP))
		flags |= FCAP_IMPULSE_USE;
	return flags;
}

// ---------------------------------------------------------------------------
// Operator animation.

void CBaseCombatWeapon::OnAnimEvent(AnimEvent *event)
{
	if (CBasePlayer *player = OwnerPlayer())
		HandleAnimEvent(event, player);
}

void CBaseCombatWeapon::HandleAnimEvent(AnimEvent *event, CBaseCombatCharacter *operatorCharacter)
{
	if ((event->m_nType & 0x400) && (event->m_nType & 1) && event->m_nEvent == 14)
	{
		// The option text is read as a number: "1" passes true, while "0", text that is no number
		// or no text at all passes false.
		OnAIWeaponDropped(operatorCharacter, event->m_pOptions && atoi(event->m_pOptions) != 0);
		return;
	}
	DevMsg(2, "Unhandled animation event %d from %s --> %s\n", event->m_nEvent,
		operatorCharacter ? operatorCharacter->GetClassname() : "", GetClassname());
}

void CBaseCombatWeapon::HandleAIAnimEvent(CBaseCombatCharacter *operatorCharacter)
{
	AdvanceFrame();
	// When a looping sequence has run through, a new one is drawn for the same activity, so
	// activities with several sequences vary. If none is found (-1) the present one goes on.
	if (m_bSequenceFinished && m_bSequenceLoops)
	{
		const int sequence = SelectWeightedSequence(m_Activity);
		if (sequence != -1)
		{
			AssignSequence(sequence);
			m_flCycle = 0.0f;
			RefreshSequenceInfo();
		}
	}
	FireSequenceEvents(operatorCharacter);
	if (CBasePlayer *player = OwnerPlayer())
	{
		// A player's view model runs its own animation, so it is advanced here too and its events
		// are sent to this weapon.
		if (CBaseViewModel *viewModel = player->ViewModel(0))
		{
			viewModel->AdvanceFrame();
			viewModel->FireSequenceEvents(this);
		}
	}
}

// ---------------------------------------------------------------------------
// Alternate-fire hint.

bool CBaseCombatWeapon::ShouldShowAltFireHint()
{
	// A negative secondary ammo type means alternate fire has no ammo of its own, so the hint then
	// depends on the primary ammo.
	if (m_iSecondaryAmmoType >= 0)
		return HasSecondaryAmmo();
	return HasPrimaryAmmo();
}

// Builds the hint's name from the class name, so a class "weapon_x" shows
// "#rodiv_hint_alt_weapon_x". Raising the count makes later deploys treat the hint as already
// shown.
bool CBaseCombatWeapon::ShowAltFireHint()
{
	char hint[256];
	V_FormatToBuffer(hint, sizeof(hint), "#rodiv_hint_alt_%s", GetClassname());
	UTIL_ShowHintText(OwnerEntity(), hint);
	++m_iHudHintCount;
	m_bHudHintDisplayed = true;
	return true;
}
