// CBaseCombatCharacter: the animated entity that takes part in combat.
// Players build on it. It carries rounds of each ammunition type (limited by
// the ammunition table's maximum carry), a blood kind, the time of its next
// attack, a weapon proficiency and the muzzle offset its weapons fire from,
// and answers the facing of its body, head and eyes. It carries a weapon
// inventory of 48 positions with one weapon in hand
// (basecombatcharacter_weapons.cpp): equip, switch, drop, detach and removal,
// and networks it ("DT_BaseCombatCharacter", the inventory and the next
// attack time to the owning player only). Damage and relationships come
// with the damage code; meanwhile it has no vehicle.
#pragma once

#include "game_shared/player/basecombatcharacter_shared.h"
#include "server/animation/baseflex.h"
#include "server/core/entity/ehandle.h"
#include "server/core/net/sendtable.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseCombatWeapon;
class IServerVehicle;

// Its ammunition slots and inventory positions (MAX_AMMO_SLOTS,
// MAX_WEAPONS): game_shared/player/basecombatcharacter_shared.h.

// Weapon proficiency of a character, "Poor" to "Perfect".
enum WeaponProficiency_t
{
	WEAPON_PROFICIENCY_POOR = 0,
	WEAPON_PROFICIENCY_AVERAGE,
	WEAPON_PROFICIENCY_GOOD,
	WEAPON_PROFICIENCY_VERY_GOOD,
	WEAPON_PROFICIENCY_PERFECT,
};

// The proficiency's name; "<<Invalid>>" outside the five.
const char *WeaponProficiencyName(int proficiency);

// Dispositions of one character towards another.
enum Disposition_t
{
	D_ER = 0, // undefined
	D_HT = 1, // hate
	D_FR = 2, // fear
	D_LI = 3, // like
	D_NU = 4, // neutral
};

// Priority argument of the relationship setters that leaves the priority as
// it is (0 for a new record).
#define RELATIONSHIP_PRIORITY_UNSET static_cast<int>(0x80000000u)

// One relationship record: per entity (entity set, class 0) or per
// relationship class (no entity, class set). Saved as four 32-bit fields.
struct Relationship_t
{
	CHandle<CBaseEntity> entity;
	int classType = 0;
	int disposition = D_NU;
	int priority = 0;

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();
};

// The world entity (edict 0), or none outside a level: the inflictor and
// attacker of damage the world deals.
CBaseEntity *WorldEntityOrNone();

// The next number of the library-wide interaction counter (1 first).
int NewInteractionNumber();

class CBaseCombatCharacter : public CBaseFlex
{
public:
	typedef CBaseFlex BaseClass;
	DECLARE_DATADESC();

	// Every ammunition count 0, every inventory position and the active
	// weapon empty, physics impact scale 1, server ragdolls as
	// "ai_force_serverside_ragdoll" says.
	CBaseCombatCharacter();

	const char *GetDeclaredClassName() override { return "CBaseCombatCharacter"; }
	const char *GetNetworkClassName() override { return "CBaseCombatCharacter"; }
	// Told of each push-away prop a command of it was steered away from.
	virtual void NotePushawayContact(CBaseEntity *prop) {}
	CServerClassRecord *GetNetworkClass() override;
	void PrecacheAssets() override;
	// The sounds every combat character may play (its precache; the player's
	// sounds are also precached with every level).
	static void PrecacheCharacterSounds();
	int GetBloodKind() override { return m_bloodColor; }
	CBaseCombatCharacter *AsCombatCharacter() override { return this; }
	// The character, then its weapons: all of them for its own client, the
	// active one (unless not drawn) for the others.
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	// Carried weapons are removed with the character; its owner hears of
	// its death.
	void PrepareForRemoval() override;
	// The active weapon takes the same lighting origin.
	void AssignLightingOriginRelative(CBaseEntity *entity) override;

	// Body geometry. The body's angles are the absolute angles; the 2-D
	// facing is the 3-D one flattened and normalised; head and eyes face as
	// the body does.
	virtual QAngle GetBodyAngles() { return CurrentAbsAngles(); }
	virtual Vector BodyFacing2D();
	virtual Vector BodyFacing3D();
	virtual Vector HeadFacing2D() { return BodyFacing2D(); }
	virtual Vector HeadFacing3D() { return BodyFacing2D(); }
	virtual Vector EyeFacing2D() { return HeadFacing2D(); }
	virtual Vector EyeFacing3D() { return HeadFacing3D(); }

	// Rounds taken (0 to the room under the type's maximum carry): nothing
	// for a count of at most 0, a type outside 0 to 31, or when the rules
	// refuse the type. Unless silent, plays the pickup sound.
	virtual int AddAmmo(int count, int ammoType, bool silent = false);
	// AddAmmo of the type of that name; an unknown name is reported and
	// gives nothing.
	int AddAmmoByName(int count, const char *ammoName, bool silent = false);
	// Takes rounds (never below 0); nothing for a count below 1, a type
	// outside the table or an unlimited type.
	void RemoveAmmo(int count, int ammoType);
	// Rounds held: 0 for type -1 (or any type outside 0 to 31), 999 for an
	// unlimited type.
	int AmmoCount(int ammoType) const;
	// Every count to 0, each change reported.
	void ClearAmmoCounts();
	// Told of one count about to change (players network it), or of all.
	virtual void AmmoCountsChangedAt(int ammoType) {}
	virtual void AmmoCountsChanged() {}

	// The muzzle: the absolute origin moved by m_HackedGunPos (x right,
	// y forward, z up) along the absolute angles' axes.
	virtual Vector WeaponFirePosition();
	// Proficiency the character has with a weapon (none: its active one).
	virtual int WeaponProficiencyFor(CBaseEntity *weapon) { return WEAPON_PROFICIENCY_AVERAGE; }

	// ------------------------------------------------------------------
	// Weapons (basecombatcharacter_weapons.cpp).

	virtual bool ShouldAimToMiss() { return false; }
	virtual bool ReceiveInteraction(int interaction, void *data, CBaseCombatCharacter *source) { return false; }
	virtual int MapActivityForNPC(int activity) { return activity; }
	// The active weapon's translation; unchanged (required false) without one.
	virtual int MapActivityForWeapon(int activity, bool *required);
	// Whether the model has every sequence the weapon's activity table
	// requires (false for an empty table).
	virtual bool CanWieldWeapon(CBaseCombatWeapon *weapon);
	// Records the weapon in the first free position, gives its ammunition
	// and tells it it is equipped. A full inventory refuses the weapon
	// (nothing changes); the answer is whether it was equipped.
	virtual bool EquipWeapon(CBaseCombatWeapon *weapon);
	// Takes the offered weapon's rounds when a weapon of its class is
	// carried; whether any were taken.
	virtual bool TakeWeaponAmmoOnly(CBaseCombatWeapon *weapon);
	// Places and throws the weapon (toward the target, or with the velocity
	// clamped to 400) and detaches it.
	virtual void DropWeapon(CBaseCombatWeapon *weapon, const Vector *target = nullptr, const Vector *velocity = nullptr);
	// Holsters the active weapon and takes this one out.
	virtual bool SwitchToWeapon(CBaseCombatWeapon *weapon, int viewModelIndex = 0);
	virtual bool CanSwitchToWeapon(CBaseCombatWeapon *weapon);
	virtual bool IsWeaponSlotTaken(CBaseCombatWeapon *weapon);
	// The first carried weapon in that HUD bucket.
	virtual CBaseCombatWeapon *WeaponInSlot(int slot);
	virtual bool AddInventoryItem(CBaseCombatWeapon *weapon) { return false; }
	virtual bool RemoveInventoryItem(CBaseCombatWeapon *weapon) { return false; }
	virtual bool AllowsServerRagdoll() { return true; }
	virtual void TouchedByPushAwayObject(CBaseEntity *toucher) {}
	virtual bool IsDrivingVehicle() { return false; }
	virtual IServerVehicle *VehicleInterface() { return nullptr; }
	virtual CBaseEntity *VehicleEntity() { return nullptr; }
	virtual Vector WeaponSpreadCone(CBaseCombatWeapon *weapon);
	virtual float WeaponSpreadBias(CBaseCombatWeapon *weapon);
	virtual void ShowMuzzleFlash();
	virtual void OnNPCKilled(CBaseCombatCharacter *victim) {}
	// A friend was hurt by the attacker; this character's damage calls on
	// its friends. Nothing in the base.
	virtual void OnSquadmateHurt(CBaseCombatCharacter *friendHurt, CBaseEntity *attacker) {}
	virtual void AlertFriendsOfDamage(CBaseEntity *attacker) {}
	virtual void ActiveWeaponChanged(CBaseCombatWeapon *oldWeapon, CBaseCombatWeapon *newWeapon) {}

	int WeaponSlotCount() const { return MAX_WEAPONS; }
	// The weapon in the position (0 to 47), none outside or when empty.
	CBaseCombatWeapon *WeaponAt(int position) const;
	CBaseCombatWeapon *ActiveWeapon() const;
	// Stores the handle; a change is reported to ActiveWeaponChanged.
	void SetActiveWeapon(CBaseCombatWeapon *weapon);
	CBaseCombatWeapon *FindWeaponByName(const char *classname, int subType = 0) const;
	// Clears the weapon's position, its owner and (when it was in hand) the
	// active weapon.
	void DetachWeapon(CBaseCombatWeapon *weapon);
	// Where a non-player's dropped weapon goes: its first bone that the
	// character's model shares onto that bone, else onto the character's
	// weapon bone, else ten units in front of the muzzle.
	void PlaceDroppedWeapon(CBaseCombatWeapon *weapon);
	// An entity of the class made and spawned here, owned by the character.
	CBaseEntity *CreateItemHere(const char *classname);
	// Active weapon none; every carried weapon removed 0.1 s later.
	void RemoveAllWeapons();
	bool SwitchToNextBestWeapon(CBaseCombatWeapon *current);
	// The weapon the character can pick up near it, claimed for 2 s.
	CBaseCombatWeapon *FindUsableWeapon(const Vector &halfExtents);
	// A new weapon entity of the class at the character's place, or none
	// (an entity of the class that is no weapon is removed).
	CBaseCombatWeapon *CreateWeapon(const char *classname);
	int WeaponViewModelSequence(int activity, float duration);
	void InputKilledNPC(inputdata_t &data);

	void SetBloodColor(int bloodKind) { m_bloodColor = bloodKind; }
	float NextAttackTime() const { return m_flNextAttack; }
	void SetNextAttackTime(float time) { m_flNextAttack = time; }
	int CurrentWeaponProficiency() const { return m_CurrentWeaponProficiency; }
	void SetCurrentWeaponProficiency(int proficiency) { m_CurrentWeaponProficiency = proficiency; }
	void SetHackedGunPos(const Vector &offset) { m_HackedGunPos = offset; }
	float ImpactEnergyScale() const { return m_impactEnergyScale; }
	// The stress-damage step, then the entity's own.
	void SyncFromPhysics(IPhysicsObject *object) override;
	// What presses on the physics object, other than the static world,
	// crushes the character (200 crush damage from the world) once its
	// stress per unit of mass, by the impact-energy scale, passes
	// "phys_stressbodyweights".
	void ApplyPhysicsStressDamage(IPhysicsObject *object);
	// A physics object that hits the character does impact damage by the
	// impact table, pushed by the character's own momentum times
	// "phys_impactforcescale" (a driven vehicle also lifts by
	// "phys_upimpactforcescale" and adds the vehicle bit); queued until the
	// physics step ends.
	void ShadowPhysicsCollided(int index, CGameCollisionEvent *event) override;
	// The impact table characters other than players take damage by.
	virtual const struct ImpactDamageTable &ImpactDamageTable() const;
	bool ForcesServerRagdoll() const { return m_bForceServerRagdoll; }
	void SetForceServerRagdoll(bool force) { m_bForceServerRagdoll = force; }

	// ------------------------------------------------------------------
	// Damage, death and relationships (basecombatcharacter_damage.cpp).
	~CBaseCombatCharacter() override;
	// Damage by life state: the alive, dying and dead steps, death, gibbing.
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// Dying: the weapon drops, the optional health vial, dissolving, the
	// attacker told, then a ragdoll.
	void HandleKilled(const CTakeDamageInfo &info) override;
	// Nothing for a character that takes no damage.
	int GainHealth(float amount, int damageKind) override;
	// The visibility test through the library's 0.09 s cache.
	bool CanSeeEntity(CBaseEntity *other, int mask, CBaseEntity **blocker) override;

	// The alive step: records the damage direction and takes whole points,
	// carrying the fraction in the accumulator; 1 when health was taken.
	virtual int TakeDamageWhileAlive(const CTakeDamageInfo &info);
	virtual int TakeDamageWhileDying(const CTakeDamageInfo &info) { return 1; }
	// Health loses the damage unless the damage mode is events only; 1.
	virtual int TakeDamageWhileDead(const CTakeDamageInfo &info);
	virtual bool WantsGibbing(const CTakeDamageInfo &info) { return false; }
	virtual bool HasHumanGibModels() { return false; }
	virtual bool HasAlienGibModels() { return false; }
	virtual void HandleDying(const CTakeDamageInfo &info) {}
	virtual bool HandleGibbed(const CTakeDamageInfo &info);
	virtual bool GibCorpse(const CTakeDamageInfo &info);
	virtual bool TurnIntoRagdoll(const CTakeDamageInfo &info, const Vector &force);
	// A server ragdoll twitching for the seconds given (a boogie of those
	// flags), then the body dies without a ragdoll of its own.
	bool TurnIntoShockRagdoll(CBaseEntity *killer, const Vector &force, float duration, int flags);
	// A burning body's flame moves over to its ragdoll.
	void FixBurningRagdoll(CBaseEntity *ragdoll);
	virtual void FadeCorpse();
	virtual int ChooseDeathActivity();
	// The push a death gives the body.
	Vector ComputeDeathForce(const CTakeDamageInfo &info);
	// Hidden and not solid, removed a tenth of a second later (a ragdoll
	// stands in for it).
	void RemoveShortlyUnseen();

	// The disposition toward the target (D_NU for none).
	virtual int RelationTo(CBaseEntity *target);
	int RelationPriorityTo(CBaseEntity *target);
	void AddEntityRelationship(CBaseEntity *entity, int disposition, int priority);
	void SetEntityRelationship(int classType, int disposition, int priority);
	bool DropEntityRelationship(CBaseEntity *entity);
	int RelationshipCount() const { return m_Relationship.Count(); }
	// Removes per-entity records whose entity is gone.
	void PruneLostRelationships();

	// A melee sweep of the box from start to end: the first character it
	// may hurt takes the damage (crush kind); the entity hit when it agrees
	// to be hit, else none. Forward: from the body's middle along the facing.
	CBaseEntity *HullAttackBetween(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
		int damage, float forceScale, bool damageAnyNpc);
	CBaseEntity *HullAttackForward(float distance, const Vector &mins, const Vector &maxs, int damage,
		float forceScale, bool damageAnyNpc);

	bool PointInViewCone(const Vector &point);
	bool EntityInViewCone(CBaseEntity *entity);
	virtual bool PointInAimCone(const Vector &point);
	bool EntityInAimCone(CBaseEntity *entity);
	CBaseEntity *PickMissTarget();

	// Removes the cache entries naming the character; none: every entry.
	static void PurgeVisibilityCache(CBaseCombatCharacter *character);
	static int VisibilityCacheSize();
	// The direction of the last hit a character took while alive (zero
	// without an inflictor), shared by all characters.
	static const Vector &LastDamageDirection();
	static void SetLastDamageDirection(const Vector &direction);

	int DamageCount() const { return m_iDamageCount; }
	float DamageAccumulator() const { return m_flDamageAccumulator; }
	void SetFieldOfViewCosine(float cosine) { m_flFieldOfView = cosine; }
	void SetLastHitGroup(int hitGroup) { m_LastHitGroup = hitGroup; }
	// The hull it moves as (ai_hull.h).
	int HullType() const { return m_eHull; }

protected:
	bool m_bForceServerRagdoll = false;
	float m_flNextAttack = 0.0f;
	int m_eHull = 0;
	int m_bloodColor = 0;
	float m_flFieldOfView = 0.0f;
	Vector m_HackedGunPos;
	string_t m_RelationshipString = nullptr;
	float m_impactEnergyScale = 1.0f;
	int m_LastHitGroup = 0;
	float m_flDamageAccumulator = 0.0f;
	int m_iDamageCount = 0;
	int m_CurrentWeaponProficiency = WEAPON_PROFICIENCY_POOR;
	CUtlVector<Relationship_t> m_Relationship;

private:
	// The player's local table sends the counts.
	friend void DT_LocalPlayerExclusive_BuildSendTable();
	int m_iAmmo[MAX_AMMO_SLOTS] = {};

protected:
	// Where one count lives (0 to 31), for the change notice of a character
	// that networks its counts.
	const int *AmmoCountAddress(int ammoType) const { return &m_iAmmo[ammoType]; }

	CHandle<CBaseCombatWeapon> m_hMyWeapons[MAX_WEAPONS];
	CHandle<CBaseCombatWeapon> m_hActiveWeapon;

	friend class CBaseCombatWeapon;
	friend void DT_BCCLocalPlayerExclusive_BuildSendTable();
	friend void DT_BaseCombatCharacter_BuildSendTable();

private:
	// The record that answers for a target.
	const Relationship_t *FindRelationship(CBaseEntity *target);
};

DECLARE_SEND_TABLE(DT_BaseCombatCharacter)
DECLARE_SEND_TABLE(DT_BCCLocalPlayerExclusive)
