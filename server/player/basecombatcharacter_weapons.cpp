// The combat character's weapon inventory: 48 positions and the weapon in
// hand; equip, switch, drop, detach and removal; its network tables and
// saved fields.
#include "engine/ienginerandom.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "server/core/net/serverclass.h"

#include <cmath>
#include <cstring>
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/core/modelcachelock.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/mapents/tossvelocity.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// Keeps a character's weapons as handles in a fixed array, with a separate handle for the one in
// hand, and notes a change to either before writing it, so that networking picks up the new value.
// EquipWeapon fills the first free position, sorts out the starting rounds and, for non-players,
// deploys the weapon at once. DropWeapon places and throws a weapon, then DetachWeapon empties its
// position and, if needed, the hand. FindUsableWeapon and CreateWeapon hand back a weapon without
// adding it to the inventory. The proficiency computed at equip time is what the spread methods
// use later.
ConVar weapon_showproficiency("weapon_showproficiency", "0");

// A thrown weapon flies at most this fast.
static const float kMaxDropSpeed = 400.0f;
// Spawn flag of characters whose dropped weapons are removed.
#define SF_CHARACTER_NO_WEAPON_DROP 0x2000
// Spawn flag of characters whose weapons reach any distance.
#define SF_CHARACTER_LONG_RANGE 0x100

// ---------------------------------------------------------------------------
// Tables.

BEGIN_SIMPLE_DATADESC(Relationship_t)
	DEFINE_FIELD(entity, FIELD_EHANDLE),
	DEFINE_FIELD(classType, FIELD_INTEGER),
	DEFINE_FIELD(disposition, FIELD_INTEGER),
	DEFINE_FIELD(priority, FIELD_INTEGER),
END_DATADESC()

namespace
{
CUtlVectorDataOps<Relationship_t> s_RelationshipSaveOps;

// Only the owning player receives the inventory: the character's own client
// when it is a player, else the driver in seat 0 of a character that is a
// vehicle; nobody otherwise.
const void *SendProxyCombatCharacterOwnerOnly(const SendProp *, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int)
{
	CBaseCombatCharacter *character =
		static_cast<CBaseCombatCharacter *>(const_cast<void *>(structBase));
	// Clearing first means that a character failing the test below is sent to nobody.
	recipients->ClearAllRecipients();
	// Player entities start at index 1 while recipients count from 0, so entity 1 sets recipient
	// 0. The index test keeps an entity without a valid index from setting recipient -1.
	if (character->IsPlayerClass() && character->EntityIndex() > 0)
		recipients->SetRecipient(character->EntityIndex() - 1);
	return data;
}
RecipientProxyEntry s_CombatCharacterOwnerOnlyProxy(SendProxyCombatCharacterOwnerOnly);
} // namespace

#define BCC_OFFSET(field) static_cast<int>(offsetof(CBaseCombatCharacter, field))

BEGIN_SEND_TABLE(DT_BCCLocalPlayerExclusive)
	MakeSendPropFloat("m_flNextAttack", BCC_OFFSET(m_flNextAttack), 4, 32, SPROP_NOSCALE),
	// One property per inventory position ("000" ... "047"), as the client's
	// indexed table receives them.
	MakeSendPropIndexedTable("m_hMyWeapons", BCC_OFFSET(m_hMyWeapons),
		static_cast<int>(sizeof(CHandle<CBaseCombatWeapon>)), MAX_WEAPONS, MakeSendPropEntityHandle("m_hMyWeapons", 0)),
END_SEND_TABLE(DT_BCCLocalPlayerExclusive)

BEGIN_SEND_TABLE(DT_BaseCombatCharacter)
	MakeSendPropTable("baseclass", 0, &DT_BaseFlex),
	MakeSendPropTable("bcc_localdata", 0, &DT_BCCLocalPlayerExclusive, SendProxyCombatCharacterOwnerOnly),
	MakeSendPropEntityHandle("m_hActiveWeapon", BCC_OFFSET(m_hActiveWeapon)),
END_SEND_TABLE(DT_BaseCombatCharacter)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseCombatCharacter, DT_BaseCombatCharacter)

CServerClassRecord *CBaseCombatCharacter::GetNetworkClass()
{
	return &g_CBaseCombatCharacter_ServerClass;
}

// The inventory and ammo are saved as whole arrays, so changing MAX_WEAPONS or MAX_AMMO_SLOTS
// changes the size of the saved fields. The "physdamagescale" input writes its field directly,
// while "KilledNPC" goes through a handler.
BEGIN_DATADESC(CBaseCombatCharacter)
	DEFINE_FIELD(m_bForceServerRagdoll, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flNextAttack, FIELD_TIME),
	DEFINE_FIELD(m_eHull, FIELD_INTEGER),
	DEFINE_FIELD(m_bloodColor, FIELD_INTEGER),
	DEFINE_FIELD(m_flFieldOfView, FIELD_FLOAT),
	DEFINE_FIELD(m_HackedGunPos, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_RelationshipString, FIELD_STRING, "Relationship"),
	DEFINE_INPUT(m_impactEnergyScale, FIELD_FLOAT, "physdamagescale"),
	DEFINE_FIELD(m_LastHitGroup, FIELD_INTEGER),
	DEFINE_FIELD(m_flDamageAccumulator, FIELD_FLOAT),
	DEFINE_FIELD(m_CurrentWeaponProficiency, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_Relationship, &s_RelationshipSaveOps),
	DEFINE_ARRAY(m_iAmmo, FIELD_INTEGER, MAX_AMMO_SLOTS),
	DEFINE_ARRAY(m_hMyWeapons, FIELD_EHANDLE, MAX_WEAPONS),
	DEFINE_FIELD(m_hActiveWeapon, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_VOID, "KilledNPC", InputKilledNPC),
END_DATADESC()

void CBaseCombatCharacter::InputKilledNPC(inputdata_t &data)
{
	// A missing activator, or one that is no combat character, is passed on as null, so
	// OnNPCKilled has to accept null.
	OnNPCKilled(data.pActivator ? data.pActivator->AsCombatCharacter() : nullptr);
}

// ---------------------------------------------------------------------------
// Inventory access.

void CBaseCombatCharacter::SetActiveWeapon(CBaseCombatWeapon *weapon)
{
	CBaseCombatWeapon *old = m_hActiveWeapon.Get();
	// Get() yields null for an empty handle and for one whose weapon is gone. Comparing the
	// handles too lets SetActiveWeapon(nullptr) overwrite such a stale handle and note the change;
	// ActiveWeaponChanged is then not called, since both pointers are null.
	if (old == weapon && m_hActiveWeapon == CHandle<CBaseCombatWeapon>(weapon))
		return;
	NoteNetworkVarChanged(&m_hActiveWeapon);
	m_hActiveWeapon = weapon;
	if (old != weapon)
		ActiveWeaponChanged(old, weapon);
}

// The slot is a weapon's bucket, not its inventory position. When two carried weapons share a
// bucket, the one at the lower position is returned.
CBaseCombatWeapon *CBaseCombatCharacter::WeaponInSlot(int slot)
{
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon *weapon = WeaponAt(i);
		if (weapon && weapon->GetBucket() == slot)
			return weapon;
	}
	return nullptr;
}

bool CBaseCombatCharacter::IsWeaponSlotTaken(CBaseCombatWeapon *weapon)
{
	// A weapon that is already carried finds itself or a bucket mate, so its own slot counts as
	// taken.
	return weapon && WeaponInSlot(weapon->GetBucket()) != nullptr;
}

CBaseEntity *CBaseCombatCharacter::CreateItemHere(const char *classname)
{
	return CreateSpawned(classname, GetLocalOrigin(), GetLocalAngles(), this);
}

// Starts the activity on the weapon in hand and then reads back the sequence, so the order of the
// two steps matters. With empty hands the result is -1.
int CBaseCombatCharacter::WeaponViewModelSequence(int activity, float duration)
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	if (!weapon)
		return -1;
	weapon->SelectViewModelActivity(activity, duration);
	return weapon->m_nSequence;
}

// The weapon in hand may replace the activity with its own. Unarmed, the activity comes back
// unchanged and is reported as not required; callers that don't need the flag may pass null.
int CBaseCombatCharacter::MapActivityForWeapon(int activity, bool *required)
{
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		return weapon->TranslateActivity(activity, required);
	if (required)
		*required = false;
	return activity;
}

// A weapon is wieldable when the character's model has a sequence for each required entry of its
// activity table; optional entries are not checked. A weapon without a table is refused. The
// weapon must not be null.
bool CBaseCombatCharacter::CanWieldWeapon(CBaseCombatWeapon *weapon)
{
	const acttable_t *table = weapon->GetActivityTable();
	const int count = weapon->GetActivityTableCount();
	if (!table || count <= 0)
		return false;
	for (int i = 0; i < count; ++i)
	{
		// The activity is mapped through MapActivityForNPC first, so a character that plays a
		// substitute animation still passes.
		if (table[i].required && SelectWeightedSequence(MapActivityForNPC(table[i].weaponAct)) == -1)
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Equip, switch, drop.

bool CBaseCombatCharacter::EquipWeapon(CBaseCombatWeapon *weapon)
{
	if (!weapon)
		return false;
	int position = -1;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		// Get() is also null for a weapon that no longer exists, so such a position is reused like
		// an empty one.
		if (!m_hMyWeapons[i].Get())
		{
			position = i;
			break;
		}
	}
	// A full inventory cannot record the weapon: it is refused rather than
	// owned and deployed without a position.
	if (position == -1)
		return false;
	NoteNetworkVarChanged(&m_hMyWeapons[position]);
	m_hMyWeapons[position] = weapon;

	weapon->ChangeTeam(TeamNumber());

	// A clip size of -1 means the weapon has no clip, so its default rounds go straight to the
	// character's reserve.
	if (weapon->GetClipSize() == -1)
		AddAmmo(weapon->GetDefaultClip(), weapon->m_iPrimaryAmmoType);
	else if (weapon->GetDefaultClip() > weapon->GetClipSize())
		weapon->SetClip1(weapon->GetClipSize());

	if (weapon->GetClip2Size() == -1)
	{
		AddAmmo(weapon->GetDefaultClip2(), weapon->m_iSecondaryAmmoType);
	}
	else if (weapon->GetDefaultClip2() > weapon->GetClip2Size())
	{
		// The clip is filled and the surplus goes to the reserve: with a default of 5 and a clip
		// size of 3, the clip gets 3 and the reserve 2.
		weapon->SetClip2(weapon->GetClip2Size());
		AddAmmo(weapon->GetDefaultClip2() - weapon->GetClip2Size(), weapon->m_iSecondaryAmmoType);
	}

	// Runs once the position, team and rounds are set, so the weapon's own handler sees a finished
	// pickup.
	weapon->OnEquipped(this);

	if (!IsPlayerClass())
	{
		// A non-player takes the new weapon in hand immediately; for a player the choice of active
		// weapon is left alone here. The old weapon is holstered and hidden before the handle
		// changes, as MarkForTransmit uses EF_NODRAW to decide whether others are sent the active
		// weapon.
		CBaseCombatWeapon *old = ActiveWeapon();
		if (old)
		{
			old->Holster(nullptr);
			old->AddEffectFlags(EF_NODRAW);
		}
		NoteNetworkVarChanged(&m_hActiveWeapon);
		m_hActiveWeapon = weapon;
		if (old != weapon)
			ActiveWeaponChanged(old, weapon);
		weapon->AndEffects(~EF_NODRAW);
		// The weapon may have been hidden until now, so its spatial and visibility data are marked
		// for recomputing and its transmit state is refreshed along with the cleared EF_NODRAW.
		weapon->AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
		if (ServerEdict *edict = weapon->GetEdict())
			edict->m_fStateFlags |= FL_EDICT_DIRTY_PVS_INFORMATION;
		weapon->RefreshTransmitState();
		if (m_spawnflags & SF_CHARACTER_LONG_RANGE)
		{
			weapon->m_fMaxRange1 = 1e9f;
			weapon->m_fMaxRange2 = 1e9f;
		}
	}

	// Stored for the weapon just equipped. SetActiveWeapon does not recompute it, so the spread
	// methods keep using this value after a plain switch.
	m_CurrentWeaponProficiency = WeaponProficiencyFor(weapon);
	if (weapon_showproficiency.GetInt() != 0)
		Msg("%s equipped with %s, proficiency is %s\n", GetClassname(), weapon->GetClassname(),
			WeaponProficiencyName(m_CurrentWeaponProficiency));

	// AssignLightingOriginRelative passes later changes to the weapon in hand alone, so a new
	// weapon has to be given the current entity here.
	weapon->AssignLightingOriginRelative(m_hLightingOriginRelative.Get());
	return true;
}

// Takes rounds from a weapon of a class the character already carries, leaving the weapon itself
// outside the inventory. Returns true if at least one round was accepted, and false for null or a
// class not carried.
bool CBaseCombatCharacter::TakeWeaponAmmoOnly(CBaseCombatWeapon *weapon)
{
	if (!weapon)
		return false;
	bool carried = false;
	for (int i = 0; i < MAX_WEAPONS && !carried; ++i)
	{
		CBaseCombatWeapon *own = WeaponAt(i);
		carried = own && !strcmp(own->GetClassname(), weapon->GetClassname());
	}
	if (!carried)
		return false;

	// Weapons without a clip hold their rounds in a separate count, so both the amount offered and
	// the later deduction depend on UsesPrimaryClip and UsesSecondaryClip.
	const int primary = weapon->UsesPrimaryClip() ? weapon->m_iClip1 : weapon->m_iPrimaryAmmoCount;
	const int secondary = weapon->UsesSecondaryClip() ? weapon->m_iClip2 : weapon->m_iSecondaryAmmoCount;
	const int primaryTaken = AddAmmo(primary, weapon->m_iPrimaryAmmoType);
	const int secondaryTaken = AddAmmo(secondary, weapon->m_iSecondaryAmmoType);
	// Only what AddAmmo accepted is deducted: if the clip holds 30 and 12 are accepted, 18 stay in
	// the weapon for a later pickup.
	if (weapon->UsesPrimaryClip())
		weapon->SetClip1(weapon->m_iClip1 - primaryTaken);
	else
		weapon->m_iPrimaryAmmoCount -= primaryTaken;
	if (weapon->UsesSecondaryClip())
		weapon->SetClip2(weapon->m_iClip2 - secondaryTaken);
	else
		weapon->m_iSecondaryAmmoCount -= secondaryTaken;
	return primaryTaken > 0 || secondaryTaken > 0;
}

void CBaseCombatCharacter::DropWeapon(CBaseCombatWeapon *weapon, const Vector *target, const Vector *velocity)
{
	if (!weapon)
		return;

	if (m_fFlags & FL_NPC)
	{
		// An NPC's weapon falls with its default clips, whatever was left in them.
		if (weapon->UsesPrimaryClip())
			weapon->SetClip1(weapon->GetDefaultClip());
		if (!strcmp(weapon->GetClassname(), "weapon_smg1"))
		{
			// Rules that give the type no damage would divide by zero: the
			// weapon keeps its default clip then.
			const float damage =
				g_pGameRules ? g_pGameRules->AmmoTypeDamage(UTIL_PlayerAtIndex(1), this, weapon->m_iPrimaryAmmoType) : 0.0f;
			// Loads enough rounds for twice the character's maximum health, rounded down: health
			// 100 and damage 12 give 200 / 12, so 16 rounds.
			if (damage > 0.0f)
				weapon->SetClip1(static_cast<int>(2.0f * static_cast<float>(m_iMaxHealth) / damage));
		}
		if (weapon->UsesSecondaryClip())
			weapon->SetClip2(weapon->GetDefaultClip2());
	}

	if (IsPlayerClass())
	{
		Vector origin = WeaponFirePosition();
		origin.z -= 12.0f;
		// A solid spot is reported but does not stop the drop.
		if (enginetrace && (enginetrace->GetPointContents(origin) & CONTENTS_SOLID))
			Msg("Weapon spawning in solid!\n");
		QAngle angles;
		DirectionToAngles(BodyFacing2D(), angles);
		weapon->SetAbsoluteOrigin(origin);
		weapon->SetAbsoluteAngles(angles);
	}
	else
	{
		PlaceDroppedWeapon(weapon);
	}

	Vector throwVelocity;
	if (target)
	{
		// A target takes precedence over a given velocity, and the speed limit below is not
		// applied to the computed toss.
		throwVelocity = TossVelocity(this, weapon->CurrentAbsOrigin(), *target, 0.2f, 1.0f, false);
	}
	else if (velocity)
	{
		throwVelocity = *velocity;
		const float speed = VectorLength(throwVelocity);
		// Scales the vector without turning it: at speed 1000 it is multiplied by 0.4. A zero
		// velocity fails the test, so there is no division by zero.
		if (speed > kMaxDropSpeed)
			throwVelocity = throwVelocity * (kMaxDropSpeed / speed);
	}
	else
	{
		// With neither target nor velocity, a player throws at 400 along the facing direction and
		// others at a random 64 to 128, or 64 without a random stream.
		const float speed = IsPlayerClass()
			? kMaxDropSpeed
			: static_cast<float>(random_stream ? random_stream->RandomInt(64, 128) : 64);
		throwVelocity = BodyFacing3D() * speed;
	}

	// The weapon is released while it still has its owner and position; DetachWeapon clears both
	// afterwards.
	weapon->DropFromOwner(throwVelocity);
	DetachWeapon(weapon);

	// Removal comes last, when the inventory and the hand no longer refer to the weapon.
	if (m_spawnflags & SF_CHARACTER_NO_WEAPON_DROP)
		UTIL_RemoveEntity(weapon);
}

void CBaseCombatCharacter::PlaceDroppedWeapon(CBaseCombatWeapon *weapon)
{
	// The first bone of the weapon's model that the character's model has
	// too: the weapon moves so that its bone lies where the character's is.
	CModelCacheLock lock;
	StudioModelHeader *weaponModel = weapon->StudioHeader();
	const int weaponBones = weaponModel ? weaponModel->BoneCount() : 0;
	for (int i = 0; i < weaponBones; ++i)
	{
		// The weapon's bone order decides: the first name that both models share is used, even if
		// later bones match too.
		const int ownBone = FindBoneByName(weaponModel->BoneAt(i)->Name());
		if (ownBone == -1)
			continue;
		Matrix3x4 characterBone, weaponBone, weaponToWorld, worldToWeaponBone, entityInBone, placed;
		CopyBoneToWorld(ownBone, characterBone);
		weapon->CopyBoneToWorld(i, weaponBone);
		AnglesOriginToMatrix3x4(weapon->CurrentAbsAngles(), weapon->CurrentAbsOrigin(), weaponToWorld);
		// Expresses the weapon's origin relative to its bone, then applies that offset to the
		// character's bone. Ignoring rotation, a weapon at x 10 with its bone at 13 has an offset
		// of -3; a character bone at 50 puts the weapon at 47 and its bone at 50. The inverse
		// holds only for a matrix without scale.
		InvertRigidMatrix3x4(weaponBone, worldToWeaponBone);
		ConcatMatrix3x4(worldToWeaponBone, weaponToWorld, entityInBone);
		ConcatMatrix3x4(characterBone, entityInBone, placed);
		Vector origin;
		QAngle angles;
		Matrix3x4ColumnToVector(placed, 3, origin);
		Matrix3x4ToAngles(placed, angles);
		weapon->SetAbsoluteOrigin(origin);
		weapon->SetAbsoluteAngles(angles);
		return;
	}

	// Else the character's weapon bone; else in front of the muzzle.
	const int weaponBone = FindBoneByName("RodivBiped.Weapon_bone");
	if (weaponBone != -1)
	{
		Vector origin;
		QAngle angles;
		BonePositionAngles(weaponBone, origin, angles);
		weapon->SetAbsoluteOrigin(origin);
		weapon->SetAbsoluteAngles(angles);
		return;
	}
	// Sets the position alone, 10 units ahead; the weapon keeps its angles.
	weapon->SetAbsoluteOrigin(WeaponFirePosition() + BodyFacing2D() * 10.0f);
}

// Clears the position holding the weapon and the weapon's owner. A weapon that is not in the
// inventory is left untouched, owner included.
void CBaseCombatCharacter::DetachWeapon(CBaseCombatWeapon *weapon)
{
	if (!weapon)
		return;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		if (m_hMyWeapons[i].Get() != weapon)
			continue;
		NoteNetworkVarChanged(&m_hMyWeapons[i]);
		m_hMyWeapons[i] = nullptr;
		weapon->m_hOwner = nullptr;
		weapon->NoteNetworkVarChanged(&weapon->m_hOwner);
		// The position is already empty here, so ActiveWeaponChanged runs against an inventory
		// without this weapon.
		if (ActiveWeapon() == weapon)
			SetActiveWeapon(nullptr);
		return;
	}
}

void CBaseCombatCharacter::RemoveAllWeapons()
{
	// The hand is emptied first, while the positions still hold their weapons, so the change
	// handler runs before any of them is let go.
	SetActiveWeapon(nullptr);
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon *weapon = m_hMyWeapons[i].Get();
		if (!weapon)
			continue;
		weapon->ScheduleMaterialize();
		NoteNetworkVarChanged(&m_hMyWeapons[i]);
		m_hMyWeapons[i] = nullptr;
	}
}

// Spawns a weapon at the character but does not equip it; the caller must pass it to EquipWeapon.
// Returns null for an empty name or a failed spawn.
CBaseCombatWeapon *CBaseCombatCharacter::CreateWeapon(const char *classname)
{
	if (!classname || !classname[0])
		return nullptr;
	CBaseEntity *created = CBaseEntity::CreateSpawned(classname, CurrentAbsOrigin(), CurrentAbsAngles(), this);
	CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(created);
	// The name may belong to an entity that is no weapon; it is removed so that it does not stay
	// in the world unused.
	if (!weapon && created)
		UTIL_RemoveEntity(created);
	return weapon;
}

// A loose weapon at the character's feet can be picked up only where the
// character's hull fits over it: the hull, placed at the weapon and moved
// one unit up, must neither start in solid nor stop short.
static bool RoomToStandOver(CBaseCombatCharacter *character, CBaseCombatWeapon *weapon)
{
	// Only weapons within 12 units of the character's origin height count as lying at its feet;
	// one higher up, such as on a table, or further below needs no hull test.
	if (std::fabs(weapon->CollisionProp()->WorldCentre().z - character->CurrentAbsOrigin().z) >= 12.0f)
		return true;
	const Vector &start = weapon->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceHullIgnore(start, start + Vector(0.0f, 0.0f, 1.0f), character->CollisionProp()->BoxMins(),
		character->CollisionProp()->BoxMaxs(), 0x200400B, weapon, COLLISION_GROUP_NONE, &trace);
	return !trace.m_bStartSolid && trace.m_flFraction >= 1.0f;
}

// Picks the nearest suitable loose weapon in a box around the character, after weighting, and
// locks it. Returns null if none passes. At most 64 candidates are examined.
CBaseCombatWeapon *CBaseCombatCharacter::FindUsableWeapon(const Vector &halfExtents)
{
	CBaseCombatWeapon *candidates[64];
	const Vector &origin = CurrentAbsOrigin();
	const int count = CollectLooseWeaponsInBox(candidates, 64, origin - halfExtents, origin + halfExtents);
	CBaseCombatWeapon *active = ActiveWeapon();
	CBaseCombatWeapon *best = nullptr;
	float bestDistance = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		CBaseCombatWeapon *weapon = candidates[i];
		// Skips weapons still moving, as their resting place is not known yet.
		if (VectorLength(weapon->CurrentAbsVelocity()) > 1.0f)
			continue;
		if (!weapon->CanBePickedUpByAI() || !CanWieldWeapon(weapon) || weapon->IsLockedAgainst(this))
			continue;
		// An armed character ignores its own weapon's class and pistols; an unarmed one accepts
		// either.
		if (active && (weapon->m_iClassname == active->m_iClassname || !strcmp(weapon->GetClassname(), "weapon_pistol")))
			continue;
		float distance = VectorLength(GetLocalOrigin() - weapon->GetLocalOrigin());
		// Spawn flag 2 makes a weapon count as half as far away: at 200 units it competes as if at
		// 100.
		if (weapon->m_spawnflags & 2)
			distance *= 0.5f;
		if (best)
		{
			// This test applies once a candidate has been chosen, so a weapon without these
			// capability bits can be the first pick but cannot replace one.
			if ((weapon->GetAICapabilities() & 0x6000) == 0)
				continue;
			const float compared = !strcmp(weapon->GetClassname(), "weapon_ar2") ? distance * 0.5f : distance;
			if (compared >= bestDistance)
				continue;
		}
		// Room and sight are checked before the candidate becomes the best, so a near weapon that
		// cannot be reached or seen does not displace a usable one. A weapon held by a constraint
		// skips the room test.
		if (!weapon->m_pConstraint && !RoomToStandOver(this, weapon))
			continue;
		if (!CanSeeEntity(weapon, 0x4081, nullptr))
			continue;
		best = weapon;
		bestDistance = distance;
	}
	if (best)
		best->LockFor(2.0f, this);
	return best;
}

// ---------------------------------------------------------------------------
// Geometry, effects and lifecycle.

Vector CBaseCombatCharacter::WeaponSpreadCone(CBaseCombatWeapon *weapon)
{
	// Without a weapon there is nothing to ask for a cone, so a fixed one is returned.
	if (!weapon)
		return Vector(0.13053f, 0.13053f, 0.13053f);
	Vector cone;
	weapon->GetSpreadConeFor(cone, m_CurrentWeaponProficiency);
	return cone;
}

float CBaseCombatCharacter::WeaponSpreadBias(CBaseCombatWeapon *weapon)
{
	return weapon ? weapon->GetSpreadBiasForProficiency(m_CurrentWeaponProficiency) : 1.0f;
}

void CBaseCombatCharacter::ShowMuzzleFlash()
{
	// Unarmed characters show the flash on themselves.
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->TriggerMuzzleFlash();
	else
		TriggerMuzzleFlash();
}

void CBaseCombatCharacter::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	// A character already marked for this client returns early, so its weapons are not walked
	// again.
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);

	// The character's own client gets every carried weapon, holstered ones included, matching the
	// inventory handles it receives.
	if (info->m_pClientEnt && info->m_pClientEnt == GetEdict())
	{
		for (int i = 0; i < MAX_WEAPONS; ++i)
		{
			if (CBaseCombatWeapon *weapon = WeaponAt(i))
				weapon->MarkForTransmit(info, always);
		}
		return;
	}
	// Other clients get just the weapon in hand, and not while it is hidden.
	CBaseCombatWeapon *active = ActiveWeapon();
	if (active && !(active->m_fEffects & EF_NODRAW))
		active->MarkForTransmit(info, always);
}

void CBaseCombatCharacter::PrepareForRemoval()
{
	// Carried weapons are removed with the character. To keep one in the world, drop or detach it
	// before this call.
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		if (CBaseCombatWeapon *weapon = WeaponAt(i))
			UTIL_RemoveEntity(weapon);
	}
	if (CBaseEntity *owner = OwnerEntity())
	{
		// The owner is told while the link still exists; the link is cut before the base class
		// goes on with the removal.
		owner->NoticeEntityDeath(this);
		AssignOwner(nullptr);
	}
	BaseClass::PrepareForRemoval();
}

void CBaseCombatCharacter::AssignLightingOriginRelative(CBaseEntity *entity)
{
	BaseClass::AssignLightingOriginRelative(entity);
	// Passed on so that the weapon in hand is lit from the same place as the character; holstered
	// weapons are not updated.
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->AssignLightingOriginRelative(entity);
}
