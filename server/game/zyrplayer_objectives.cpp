// What the game's player does for the objectives: making room for the
// ghost, and showing the ghost's carrier the enemies near him.
#include "engine/edict.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/engineinterfaces.h"
#include "server/game/zyrgamerules.h"
#include "game_shared/player/zyrghost.h"
#include "server/game/zyrplayer.h"

namespace
{
// Enemies within this distance of the ghost's carrier are shown to him.
const float kGhostSenseRange = 1800.0f;
} // namespace

void CZYRPlayer::DropPrimaryWeapons()
{
	if (HasControlledEntity())
		return;
	Vector target, velocity;
	DropAim(&target, &velocity);
	for (int slot = 0; slot < WeaponSlotCount(); ++slot)
	{
		CWeaponZYRBase *weapon = ToZYRWeapon(WeaponAt(slot));
		if (weapon && weapon->GetBucket() == 0)
			DropWeapon(weapon, &target, &velocity);
	}
}

bool CZYRPlayer::ShownToGhostCarrier(CZYRPlayer *receiver)
{
	// Asked for every pair of players at every update: the cheap tests come
	// first, the search of the receiver's weapons last (none of them changes
	// anything, so their order does not change the answer).
	if (IsDeadState() || TeamNumber() <= TEAM_SPECTATOR || TeamNumber() == receiver->TeamNumber())
		return false;
	CBaseCombatWeapon *active = receiver->ActiveWeapon();
	if (!active)
		return false;
	CWeaponZYRBase *held = ToZYRWeapon(active);
	if (!held || held->GetWeaponId() != CWeaponGhost::ZYR_WEAPON_GHOST || !receiver->CarriesGhost())
		return false;
	const float distance = (CurrentAbsOrigin() - receiver->CurrentAbsOrigin()).Length();
	if (distance > kGhostSenseRange)
		return false;
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->ReportGhostEnemyDistance(distance);
	return true;
}
