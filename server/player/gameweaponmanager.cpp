/*
 * Counts the removable weapons of one class at a fixed interval and removes those above a limit,
 * preferring ones out of sight. Think reschedules itself, so the inputs only store values; a new
 * limit takes effect at the next think.
 */
#include "server/player/gameweaponmanager.h"

#include <cmath>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(game_weapon_manager, CGameWeaponManager);

BEGIN_DATADESC(CGameWeaponManager)
	DEFINE_KEYFIELD(m_iszWeaponName, FIELD_STRING, "weaponname"),
	DEFINE_KEYFIELD(m_iMaxPieces, FIELD_INTEGER, "maxpieces"),
	DEFINE_KEYFIELD(m_flAmmoMod, FIELD_FLOAT, "ammomod"),
	DEFINE_FUNCTION(Think),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetMaxPieces", InputSetMaxPieces),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetAmmoModifier", InputSetAmmoModifier),
END_DATADESC()

namespace
{
const float kThinkInterval = 2.0f;
// A weapon further than this from the host (the sum of the axis
// distances) is out of its sight.
const float kHostSightDistance = 360.0f;

const char *ManagedClassname(string_t name)
{
	return name ? name : "";
}

bool IsRemovable(CBaseEntity *entity)
{
	CBaseCombatWeapon *weapon = ToBaseCombatWeapon(entity);
	return weapon && weapon->IsRemoveable();
}
} // namespace

void CGameWeaponManager::SpawnEntity()
{
	SetThinkContext(static_cast<BASEPTR>(&CGameWeaponManager::Think), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CGameWeaponManager::Think()
{
	// Rescheduled first, so that the early return below does not end the cycle.
	ScheduleThink(gpGlobals->m_flCurTime + kThinkInterval);
	const char *classname = ManagedClassname(m_iszWeaponName);

	// Counting starts at minus the limit: with a limit of 3 and 5 removable weapons, the surplus
	// ends at 2.
	int surplus = -m_iMaxPieces;
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, classname); entity;
		 entity = gEntList.FindEntityOfClass(entity, classname))
	{
		if (IsRemovable(entity))
			++surplus;
	}
	if (surplus <= 0)
		return;

	CBasePlayer *host = UTIL_SinglePlayerHost();
	bool removed = true;
	// Once a pass has removed one weapon, the later ones in that pass go without a sight check. A
	// pass that removes nothing ends the loop, and the remaining surplus waits for the next think.
	while (removed && surplus > 0)
	{
		removed = false;
		for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, classname); entity && surplus > 0;
			 entity = gEntList.FindEntityOfClass(entity, classname))
		{
			// The hidden flag is also set at removal below, so a later pass does not take the same
			// weapon off the surplus twice.
			if ((entity->m_fEffects & EF_NODRAW) || !IsRemovable(entity))
				continue;
			bool remove = removed || !UTIL_ClientVisibleFrom(entity->GetEdict());
			if (!remove && host)
			{
				// Offsets of 200, 100 and 80 sum to 380 and count as out of sight, although the
				// straight distance is about 237.
				const Vector delta = host->CurrentAbsOrigin() - entity->CurrentAbsOrigin();
				remove = !host->EntityInViewCone(entity) ||
					std::fabs(delta.x) + std::fabs(delta.y) + std::fabs(delta.z) > kHostSightDistance;
			}
			// A weapon some client can see, with no host to ask, stays.
			if (!remove)
				continue;
			entity->AddEffectFlags(EF_NODRAW);
			UTIL_RemoveEntity(entity);
			DevMsg(2, "Surplus %s removed\n", classname);
			removed = true;
			--surplus;
		}
	}
}

void CGameWeaponManager::InputSetMaxPieces(inputdata_t &data)
{
	m_iMaxPieces = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
}

void CGameWeaponManager::InputSetAmmoModifier(inputdata_t &data)
{
	m_flAmmoMod = data.ValueAsFloat();
}
