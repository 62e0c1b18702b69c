/*
 * Sets up a combat character, takes in its ammunition and works out where its body faces and its
 * weapons fire from. Ammunition given by name is first turned into a type index and then goes
 * through AddAmmo, where each refusal comes before the sound, the change notice and the write to
 * m_iAmmo. Both facings start from GetBodyAngles, so a class that overrides it turns them
 * together, while the muzzle follows the absolute angles instead.
 */
#include "server/player/basecombatcharacter.h"

#include "game_shared/player/ammodef.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

ConVar ai_force_serverside_ragdoll("ai_force_serverside_ragdoll", "0");

const char *WeaponProficiencyName(int proficiency)
{
	static const char *const names[] = {"Poor", "Average", "Good", "Very Good", "Perfect"};
	if (proficiency < WEAPON_PROFICIENCY_POOR || proficiency > WEAPON_PROFICIENCY_PERFECT)
		return "<<Invalid>>";
	return names[proficiency];
}

CBaseCombatCharacter::CBaseCombatCharacter()
{
	ClearAmmoCounts();
	m_bForceServerRagdoll = ai_force_serverside_ragdoll.GetInt() != 0;
}

void CBaseCombatCharacter::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	PrecacheCharacterSounds();
	// A saved game or a level transition precaches again: relationships
	// with entities that are gone are dropped then.
	PruneLostRelationships();
}

void CBaseCombatCharacter::PrecacheCharacterSounds()
{
	PrecacheScriptSound("BaseCombatCharacter.CorpseGib");
	PrecacheScriptSound("BaseCombatCharacter.StopWeaponSounds");
	PrecacheScriptSound("BaseCombatCharacter.AmmoPickup");
}

Vector CBaseCombatCharacter::BodyFacing3D()
{
	Vector forward;
	AnglesToForward(GetBodyAngles(), forward);
	return forward;
}

Vector CBaseCombatCharacter::BodyFacing2D()
{
	Vector facing = BodyFacing3D();
	facing.z = 0.0f;
	VectorNormalize(facing);
	return facing;
}

int CBaseCombatCharacter::AddAmmo(int count, int ammoType, bool silent)
{
	if (count <= 0 || ammoType < 0 || ammoType >= MAX_AMMO_SLOTS)
		return 0;
	if (g_pGameRules && !g_pGameRules->CanPlayerHaveAmmo(this, ammoType))
		return 0;
	// With a maximum of 250, 240 held and 30 offered, room is 10, so 10 are taken and returned. A
	// count already at or above the maximum leaves no positive room and takes nothing.
	int room = AmmoDefinitions()->MaxCarryOf(ammoType) - m_iAmmo[ammoType];
	int taken = count < room ? count : room;
	if (taken <= 0)
		return 0;
	if (!silent)
		EmitSound("BaseCombatCharacter.AmmoPickup");
	// The notice goes out before the count is written, so an override still finds the old value.
	AmmoCountsChangedAt(ammoType);
	m_iAmmo[ammoType] += taken;
	return taken;
}

int CBaseCombatCharacter::AddAmmoByName(int count, const char *ammoName, bool silent)
{
	int ammoType = AmmoDefinitions()->FindAmmoIndex(ammoName);
	if (ammoType == -1)
	{
		Msg("ERROR: Attempting to give unknown ammo type (%s)\n", ammoName ? ammoName : "");
		return 0;
	}
	return AddAmmo(count, ammoType, silent);
}

Vector CBaseCombatCharacter::WeaponFirePosition()
{
	Vector forward, right, up;
	AnglesToVectors(CurrentAbsAngles(), &forward, &right, &up);
	return CurrentAbsOrigin() + forward * m_HackedGunPos.y + right * m_HackedGunPos.x + up * m_HackedGunPos.z;
}
