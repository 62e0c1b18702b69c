// CTakeDamageInfo: the record of one hit, handed to CBaseEntity::TakeDamage:
// who dealt it (the inflictor: the weapon, projectile or trigger) and who is
// responsible (the attacker; the inflictor when none is given), how much, of
// which kinds (bit set), and with which push (force) at which point.
//
// Both libraries build it from this source: the client gathers the hits of
// the bullets it predicts (multidamage.h) and deals no damage; the scaling by
// the game rules and the name of what dealt the hit are the server's.
#pragma once

#include "game_shared/save/datadesc.h"
#include "sharedehandle.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
class CBasePlayer;
#endif

// Damage-type bits of CTakeDamageInfo, one definition for both libraries.
#define DMG_GENERIC 0
#define DMG_CRUSH 0x1
#define DMG_BULLET 0x2
#define DMG_SLASH 0x4
#define DMG_BURN 0x8
// Hit by a vehicle: NPCs struck this way are pushed as ragdolls.
#define DMG_VEHICLE 0x10
#define DMG_FALL 0x20
#define DMG_BLAST 0x40
#define DMG_CLUB 0x80
#define DMG_SHOCK 0x100
#define DMG_SONIC 0x200
#define DMG_ENERGYBEAM 0x400
// A kill by something that holds its victim (a magnet, an interaction
// partner's move): the victim takes no death pose.
#define DMG_HELD_KILL 0x800
// A hit that leaves its victim whole, or one that always breaks it apart.
#define DMG_NEVERGIB 0x1000
#define DMG_ALWAYSGIB 0x2000
#define DMG_DROWN 0x4000
// The eight time-based kinds run from DMG_PARALYZE up: counter i of a
// player's time-based damage belongs to bit DMG_PARALYZE << i.
#define DMG_PARALYZE 0x8000
#define DMG_NERVEGAS 0x10000
#define DMG_POISON 0x20000
#define DMG_RADIATION 0x40000
// Set on a player that surfaced after drowning damage: the health lost
// under water comes back over time.
#define DMG_DROWNRECOVER 0x80000
#define DMG_ACID 0x100000
#define DMG_TIMEBASED 0x7F8000
// The victim leaves no ragdoll: it is removed instead.
#define DMG_REMOVENORAGDOLL 0x400000
// Dealt by the physics gun's punt or hold.
#define DMG_PHYSGUN 0x800000
#define DMG_PLASMA 0x1000000
// Heavy gunfire: its blood sprays farther, and a killing hit on an NPC gets
// at least a set push.
#define DMG_AIRBOAT 0x2000000
#define DMG_DISSOLVE 0x4000000
#define DMG_DIRECT 0x10000000
#define DMG_BUCKSHOT 0x20000000
// The kinds of damage that carry no push: they need no force or position.
#define DMG_NO_PHYSICS_FORCE_MASK 0x01BFC829

// The base damage's value while it is not set: the largest float.
#define BASEDAMAGE_NOT_SPECIFIED 3.4028235e38f

// Saved with the description "CTakeDamageInfo": the three vectors, the two
// handles, the three amounts, the kinds, the kill type and the ammunition
// type (the head-hit, hit-location and auxiliary flags are not saved).
class CTakeDamageInfo
{
public:
	DECLARE_DATADESC_MAP()

	// No entities, zero vectors and damage, no kinds, ammo type -1.
	CTakeDamageInfo();
	// Zero force, position and reported position.
	CTakeDamageInfo(CBaseEntity *inflictor, CBaseEntity *attacker, float damage, int damageType,
		int customKillType = 0);
	CTakeDamageInfo(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force, const Vector &position,
		float damage, int damageType, int customKillType = 0, const Vector *reportedPosition = nullptr);
	CTakeDamageInfo(const CTakeDamageInfo &other) = default;
	CTakeDamageInfo &operator=(const CTakeDamageInfo &other);
	virtual ~CTakeDamageInfo() = default;

	virtual const char *GetDeclaredClassName() const { return "CTakeDamageInfo"; }

	// Re-initialise an existing record as the constructors do (the head-hit,
	// hit-location and auxiliary flags stay).
	void Assign(CBaseEntity *inflictor, CBaseEntity *attacker, float damage, int damageType, int customKillType = 0);
	void AssignWithVectors(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force, const Vector &position,
		float damage, int damageType, int customKillType = 0, const Vector *reportedPosition = nullptr);

	// Base damage = damage.
	void CopyDamageToBase() { m_flBaseDamage = m_flDamage; }
#ifndef CLIENT_DLL
	// Base damage = damage, then the game rules scale the damage a player
	// deals, or adjust the damage the player takes.
	void ScaleForDealingPlayer();
	void ScaleForReceivingPlayer(CBasePlayer *player);
	// What dealt the damage: the ammunition type's name, else "Unknown"
	// without an inflictor, else its classname ("prop_physics": its model path).
	const char *WeaponOrInflictorName() const;
#endif

	CBaseEntity *InflictorEntity() const { return m_hInflictor.Get(); }
	// The entity of the attacker handle, or none.
	CBaseEntity *AttackerEntity() const { return m_hAttacker.Get(); }
	void SetInflictor(CBaseEntity *inflictor) { m_hInflictor = inflictor; }
	void SetAttacker(CBaseEntity *attacker) { m_hAttacker = attacker; }

	float GetDamage() const { return m_flDamage; }
	void SetDamage(float damage) { m_flDamage = damage; }
	void ScaleDamage(float scale) { m_flDamage *= scale; }
	float GetMaxDamage() const { return m_flMaxDamage; }
	float GetBaseDamage() const { return m_flBaseDamage; }
	void SetBaseDamage(float damage) { m_flBaseDamage = damage; }
	void SetMaxDamage(float damage) { m_flMaxDamage = damage; }
	// The base damage when it is set, else the damage.
	float BaseOrDamage() const { return m_flBaseDamage != BASEDAMAGE_NOT_SPECIFIED ? m_flBaseDamage : m_flDamage; }
	int GetDamageType() const { return m_bitsDamageType; }
	void SetDamageType(int bits) { m_bitsDamageType = bits; }
	int GetCustomKillType() const { return m_iCustomKillType; }
	void SetCustomKillType(int killType) { m_iCustomKillType = killType; }
	int GetAmmoType() const { return m_iAmmoType; }
	void SetAmmoType(int ammoType) { m_iAmmoType = ammoType; }
	const Vector &GetDamageForce() const { return m_vecDamageForce; }
	void SetDamageForce(const Vector &force) { m_vecDamageForce = force; }
	const Vector &GetDamagePosition() const { return m_vecDamagePosition; }
	void SetDamagePosition(const Vector &position) { m_vecDamagePosition = position; }
	const Vector &GetReportedPosition() const { return m_vecReportedPosition; }
	void SetReportedPosition(const Vector &position) { m_vecReportedPosition = position; }

	// Fields, in this order.
	bool m_bHeadHit;
	int32 m_iHitLocation;
	bool m_bAuxFlag;
	Vector m_vecDamageForce;
	Vector m_vecDamagePosition;
	Vector m_vecReportedPosition;
	CHandle<CBaseEntity> m_hInflictor;
	CHandle<CBaseEntity> m_hAttacker;
	float m_flDamage;
	float m_flMaxDamage;
	float m_flBaseDamage;
	int32 m_bitsDamageType;
	int32 m_iCustomKillType;
	int32 m_iAmmoType;

private:
	void Init(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force, const Vector &position,
		const Vector &reportedPosition, float damage, int damageType, int customKillType);
};
