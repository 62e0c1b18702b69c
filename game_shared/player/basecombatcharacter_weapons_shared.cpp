// The combat character's weapons, for both libraries: the inventory positions,
// the weapon in hand, finding a carried weapon by classname, and switching
// weapons with its permission test. The server also marks the changed
// handles for the network and tells the old weapon it left the hand; the
// client runs these for the local player during prediction and for the HUD.
#include <cstring>

#include "sharedcombatweapon.h"

#ifdef CLIENT_DLL
#define CBaseCombatCharacter C_BaseCombatCharacter
#define CBaseCombatWeapon C_BaseCombatWeapon
#endif

CBaseCombatWeapon *CBaseCombatCharacter::WeaponAt(int position) const
{
	if (position < 0 || position >= MAX_WEAPONS)
		return nullptr;
	return m_hMyWeapons[position].Get();
}

CBaseCombatWeapon *CBaseCombatCharacter::ActiveWeapon() const
{
	return m_hActiveWeapon.Get();
}

CBaseCombatWeapon *CBaseCombatCharacter::FindWeaponByName(const char *classname, int subType) const
{
	if (!classname)
		return nullptr;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon *weapon = WeaponAt(i);
		if (!weapon)
			continue;
#ifdef CLIENT_DLL
		const bool named = !strcmp(weapon->GetClassname(), classname);
#else
		const bool named = weapon->m_iClassname == classname || !strcmp(weapon->GetClassname(), classname);
#endif
		if (named && weapon->GetSubType() == subType)
			return weapon;
	}
	return nullptr;
}

bool CBaseCombatCharacter::CanSwitchToWeapon(CBaseCombatWeapon *weapon)
{
	// A seat whose passenger uses no weapons of its own keeps them away.
	if (IsPlayerClass() && !static_cast<CBasePlayer *>(this)->UsesStandardWeaponsInVehicle())
		return false;
	if (!weapon->CanDeploy())
		return false;
	CBaseCombatWeapon *active = ActiveWeapon();
	return !active || active->CanHolster();
}

bool CBaseCombatCharacter::SwitchToWeapon(CBaseCombatWeapon *weapon, int)
{
	if (!weapon)
		return false;
	CBaseCombatWeapon *active = ActiveWeapon();
	if (weapon == active)
		return !weapon->IsWeaponShown() ? weapon->TakeOut() : false;
	if (!CanSwitchToWeapon(weapon))
		return false;
	if (active && !active->Holster(weapon))
		return false;
#ifdef CLIENT_DLL
	m_hActiveWeapon = weapon;
#else
	NoteNetworkVarChanged(&m_hActiveWeapon);
	m_hActiveWeapon = weapon;
	if (active)
		active->UpdateCarriedState();
#endif
	return weapon->TakeOut();
}

bool CBaseCombatCharacter::SwitchToNextBestWeapon(CBaseCombatWeapon *current)
{
	CBaseCombatWeapon *best = g_pGameRules ? g_pGameRules->FindBestOtherWeapon(this, current) : nullptr;
	if (best && best != current)
		return SwitchToWeapon(best);
	return false;
}
