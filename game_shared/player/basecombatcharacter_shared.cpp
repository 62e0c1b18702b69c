// The combat character's ammunition counts, for both libraries: rounds held
// per ammunition type, taking rounds and clearing every count. The server
// reports each changed count (players network them); the client's counts
// arrive from the server and change only while prediction runs the local
// player's commands.
#include "game_shared/player/ammodef.h"
#include "sharedcombat.h"

#ifdef CLIENT_DLL
#define CBaseCombatCharacter C_BaseCombatCharacter
#endif

namespace
{
// What AmmoCount answers for a type of unlimited carry.
const int kUnlimitedAmmoCount = 999;
} // namespace

void CBaseCombatCharacter::RemoveAmmo(int count, int ammoType)
{
	// Types outside the table would write outside the counts.
	const CAmmoDef *ammo = AmmoDefinitions();
	if (count < 1 || ammoType < 1 || ammoType >= ammo->Count())
		return;
	if (ammo->MaxCarryOf(ammoType) == AMMO_MAX_CARRY_INFINITE)
		return;
	int remaining = m_iAmmo[ammoType] - count;
	if (remaining < 1)
		remaining = 0;
	if (remaining == m_iAmmo[ammoType])
		return;
#ifndef CLIENT_DLL
	AmmoCountsChangedAt(ammoType);
#endif
	m_iAmmo[ammoType] = remaining;
}

int CBaseCombatCharacter::AmmoCount(int ammoType) const
{
	if (ammoType < 0 || ammoType >= MAX_AMMO_SLOTS)
		return 0;
	if (AmmoDefinitions()->MaxCarryOf(ammoType) == AMMO_MAX_CARRY_INFINITE)
		return kUnlimitedAmmoCount;
	return m_iAmmo[ammoType];
}

void CBaseCombatCharacter::ClearAmmoCounts()
{
	for (int i = 0; i < MAX_AMMO_SLOTS; ++i)
	{
		if (m_iAmmo[i] == 0)
			continue;
#ifndef CLIENT_DLL
		AmmoCountsChangedAt(i);
#endif
		m_iAmmo[i] = 0;
	}
}
