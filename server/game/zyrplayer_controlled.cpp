// The game's player in a controlled entity (the mobile armour): climbing
// in and out; and the levelled view after leaving a vehicle seat.
#include "game_shared/entity/movekinds.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "server/game/gamerules.h"
#include "game_shared/player/zyrmobilearmor.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"

namespace
{
// HUD parts hidden while driving: weapon selection and the in-vehicle bit.
const int kHideInControlledEntity = 0x1 | 0x400;
const int kCollisionGroupInVehicle = 10;
} // namespace

// Every refusal comes before the first store below, so a refused player keeps his movement, HUD
// and parent as they were.
bool CZYRPlayer::EnterControlledEntity(CBaseEntity *entity)
{
	CZyrMobileArmorBase *armour = dynamic_cast<CZyrMobileArmorBase *>(entity);
	if (!armour || FindWeaponByName("weapon_ghost"))
		return false;
	// With no active weapon there is nothing to put away and entry goes on; a weapon that will not
	// holster keeps the player out.
	if (CWeaponZYRBase *weapon = ToZYRWeapon(ActiveWeapon()))
	{
		if (!weapon->Holster(nullptr))
			return false;
	}
	// Or-ing keeps bits hidden for other reasons: 0x8 becomes 0x409, and leaving masks it back to
	// 0x8.
	StoreNetworked(m_Local.m_iHideHUD, m_Local.m_iHideHUD | kHideInControlledEntity);
	AddEffectFlags(EF_NODRAW);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_NOCLIP);
	SetCollisionGroupValue(kCollisionGroupInVehicle);
	SetAbsoluteOrigin(armour->CurrentAbsOrigin());
	SetAbsoluteAngles(armour->CurrentAbsAngles());
	AttachToParent(armour, armour->GetDriverAttachment());
	ResetViewPunch(0.0f);
	// A player may climb in while ducked or halfway down, so the flag, the view offset and the
	// duck fields are reset together; resetting only some would leave them disagreeing.
	RemoveEntityFlags(FL_DUCKING);
	if (g_pGameRules)
		AssignViewOffset(g_pGameRules->PlayerViewVectors()->m_vView);
	StoreNetworked(m_Local.m_bDucked, false);
	StoreNetworked(m_Local.m_bDucking, false);
	StoreNetworked(m_Local.m_bInDuckJump, false);
	StoreNetworked(m_Local.m_flDucktime, 0.0f);
	// The link runs both ways, and LeaveControlledEntity has to clear both ends.
	armour->SetDriver(this);
	m_MobileArmor = armour;
	return true;
}

void CZYRPlayer::LeaveControlledEntity()
{
	CZyrMobileArmorBase *armour = dynamic_cast<CZyrMobileArmorBase *>(m_MobileArmor.Get());
	if (!armour)
		return;
	armour->SetDriver(nullptr);
	// Detached before the exit placement, so the player no longer follows the armour when he is
	// put there.
	AttachToParent(nullptr, -1);
	Vector origin;
	QAngle angles;
	armour->GetExitPosition(origin, angles);
	SetAbsoluteOrigin(origin);
	SetAbsoluteAngles(angles);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	ForceViewAngles(angles);
	StoreNetworked(m_Local.m_iHideHUD, m_Local.m_iHideHUD & ~kHideInControlledEntity);
	AndEffects(~EF_NODRAW);
	SetMoveKind(MOVETYPE_WALK);
	SetCollisionGroupValue(COLLISION_GROUP_PLAYER);
	m_MobileArmor = nullptr;
	CWeaponZYRBase *weapon = ToZYRWeapon(ActiveWeapon());
	// Undoes the holstering on entry, but only for a living player whose weapon is not already
	// out.
	if (m_lifeState == ZYR_LIFE_ALIVE && weapon && !weapon->IsWeaponShown())
		weapon->TakeOut();
}

// zNear and zFar are left untouched on both paths, so the caller's values stand.
void CZYRPlayer::ComputeViewFromControlledEntity(Vector &origin, QAngle &angles, float &zNear, float &zFar, float &fov)
{
	CZyrMobileArmorBase *armour = dynamic_cast<CZyrMobileArmorBase *>(m_MobileArmor.Get());
	if (!armour)
	{
		CBasePlayer::ComputeView(origin, angles, fov);
		return;
	}
	armour->GetDriverView(origin, angles);
	fov = static_cast<float>(CurrentFOV());
}

void CZYRPlayer::LeaveCurrentVehicle(const Vector &exitPosition, const QAngle &exitAngles)
{
	BaseClass::LeaveCurrentVehicle(exitPosition, exitAngles);
	// Read after the base call, so these are the angles it left; only roll is dropped: (10, 90,
	// 15) becomes (10, 90, 0).
	QAngle level = CurrentAbsAngles();
	level.z = 0.0f;
	ForceViewAngles(level);
	const Vector origin = CurrentAbsOrigin();
	const Vector still(0.0f, 0.0f, 0.0f);
	// The origin is the player's own, so this changes just the angles and stops him.
	TeleportTo(&origin, &level, &still);
}
