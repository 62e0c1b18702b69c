// CBaseCombatCharacter: the animated entity that takes part in combat.
// Players build on it. It carries rounds of each ammunition type (limited by
// the ammunition table's maximum carry), a blood kind, the time of its next
// attack, a weapon proficiency and the muzzle offset its weapons fire from,
// and answers the facing of its body, head and eyes. Weapons, damage and
// relationships come with the weapon code; meanwhile it has no vehicle.
#pragma once

#include "server/animation/baseanimatingoverlay.h"
#include "tier1/vector.h"

// The most ammunition types a character counts rounds of.
#define MAX_CHARACTER_AMMO_SLOTS 32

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

class CBaseCombatCharacter : public CBaseAnimatingOverlay
{
public:
	typedef CBaseAnimatingOverlay BaseClass;

	// Every ammunition count 0, physics impact scale 1, server ragdolls as
	// "ai_force_serverside_ragdoll" says.
	CBaseCombatCharacter();

	const char *GetDeclaredClassName() override { return "CBaseCombatCharacter"; }
	void PrecacheAssets() override;
	int GetBloodKind() override { return m_bloodColor; }
	CBaseCombatCharacter *AsCombatCharacter() override { return this; }

	// Whether the character sits in a vehicle (none yet).
	bool HasVehicle() const { return false; }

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

	void SetBloodColor(int bloodKind) { m_bloodColor = bloodKind; }
	float NextAttackTime() const { return m_flNextAttack; }
	void SetNextAttackTime(float time) { m_flNextAttack = time; }
	int CurrentWeaponProficiency() const { return m_CurrentWeaponProficiency; }
	void SetCurrentWeaponProficiency(int proficiency) { m_CurrentWeaponProficiency = proficiency; }
	void SetHackedGunPos(const Vector &offset) { m_HackedGunPos = offset; }
	float ImpactEnergyScale() const { return m_impactEnergyScale; }
	bool ForcesServerRagdoll() const { return m_bForceServerRagdoll; }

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

private:
	int m_iAmmo[MAX_CHARACTER_AMMO_SLOTS] = {};
};
