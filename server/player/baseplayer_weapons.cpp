// The player's weapon half: its view models, giving and touching weapons,
// the equip, drop and removal refinements, stripping, the suit, selection
// by name and by the command's weapon index, and the weapon steps the
// player's think runs around the movement.
#include <cmath>
#include <cstdio>

#include "engine/checktransmitinfo.h"
#include "engine/icvar.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/responsecriteria.h"
#include "game_shared/activityregistry.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/game/team.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "server/player/lagcompensation.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"


bool CBasePlayer::s_bGivingAllItems = false;

// Line-of-sight mask of a weapon that must see its taker.
static const unsigned int kWeaponSightMask = 0x200400B;

// ---------------------------------------------------------------------------
// View models.

void CBasePlayer::MakeViewModel(int index)
{
	MakeViewModelOfClass(index, "viewmodel");
}

void CBasePlayer::MakeViewModelOfClass(int index, const char *classname)
{
	if (index < 0 || index >= MAX_VIEWMODELS || m_hViewModel[index].Get())
		return;
	CBaseViewModel *viewModel = dynamic_cast<CBaseViewModel *>(
		CreateUnspawned(classname, CurrentAbsOrigin(), QAngle(0.0f, 0.0f, 0.0f)));
	if (!viewModel)
		return;
	viewModel->SetOwnerPlayer(this);
	viewModel->SetIndex(index);
	RunEntitySpawn(viewModel);
	viewModel->AttachAndFollow(this, false);
	NoteNetworkVarChanged(&m_hViewModel[index]);
	m_hViewModel[index] = viewModel;
}

CBaseViewModel *CBasePlayer::ViewModel(int index) const
{
	if (index < 0 || index >= MAX_VIEWMODELS)
		return nullptr;
	return m_hViewModel[index].Get();
}

void CBasePlayer::PrepareForRemoval()
{
	// A view model without its player would stay in the level for good; it
	// goes at once when the player does (queued while removals are).
	for (int i = 0; i < MAX_VIEWMODELS; ++i)
	{
		if (CBaseViewModel *viewModel = ViewModel(i))
			UTIL_DeleteEntityNow(viewModel);
	}
	// The team keeps its members by pointer: the player leaves it first.
	if (CTeam *team = TeamEntity())
		team->RemovePlayer(this);
	BaseClass::PrepareForRemoval();
}

// ---------------------------------------------------------------------------
// Giving and taking.

CBaseEntity *CBasePlayer::GiveNamedItem(const char *classname, int subType)
{
	if (FindWeaponByName(classname, subType))
		return nullptr;
	CBaseEntity *entity = classname ? CreateUnspawned(classname, GetLocalOrigin(), QAngle(0.0f, 0.0f, 0.0f)) : nullptr;
	if (!entity)
	{
		Msg("NULL Ent in GiveNamedItem! %s!!!\n", classname ? classname : "");
		return nullptr;
	}
	entity->OrSpawnFlags(SF_WEAPON_NO_RESPAWN);
	CBaseCombatWeapon *weapon = ToBaseCombatWeapon(entity);
	if (subType != 0 && weapon)
		weapon->SetSubType(subType);
	CHandle<CBaseEntity> handle(entity);
	RunEntitySpawn(entity);
	if (handle.Get() && !entity->IsMarkedForDeletion())
		entity->HandleTouch(this);
	return handle.Get();
}

bool CBasePlayer::TouchWeapon(CBaseCombatWeapon *weapon)
{
	if (GetEngineFlags() & EFL_NO_WEAPON_PICKUP)
		return false;
	if (weapon->OwnerCharacter() || !WeaponUseAllowed(weapon) ||
		(g_pGameRules && !g_pGameRules->CanPlayerHaveWeapon(this, weapon)))
	{
		if (s_bGivingAllItems)
			UTIL_RemoveEntity(weapon);
		return false;
	}
	if (zu2_episodic.GetInt() == 0 && !(m_fFlags & FL_NOTARGET) &&
		!weapon->CanSeeEntity(this, kWeaponSightMask, nullptr))
		return false;

	if (FindWeaponByName(weapon->GetClassname(), weapon->GetSubType()))
	{
		if (!TakeWeaponAmmoOnly(weapon) || weapon->HasPrimaryAmmo())
			return false;
		UTIL_RemoveEntity(weapon);
		return true;
	}

	// A full inventory takes no more weapons: the weapon stays where it is.
	bool room = false;
	for (int i = 0; i < MAX_WEAPONS && !room; ++i)
		room = WeaponAt(i) == nullptr;
	if (!room)
		return false;

	weapon->AttemptRespawn();
	weapon->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	weapon->AddEffectFlags(EF_NODRAW);
	EquipWeapon(weapon);
	if (VehicleInterface())
		weapon->Holster(nullptr);
	return true;
}

bool CBasePlayer::EquipWeapon(CBaseCombatWeapon *weapon)
{
	if (!BaseClass::EquipWeapon(weapon))
		return false;
	if (g_pGameRules && g_pGameRules->PrefersNewWeapon(this, weapon))
		SwitchToWeapon(weapon);
	return true;
}

void CBasePlayer::DropWeapon(CBaseCombatWeapon *weapon, const Vector *target, const Vector *velocity)
{
	if (weapon && weapon == ActiveWeapon())
		weapon->PlayViewModelActivity(ACT_VM_IDLE);
	BaseClass::DropWeapon(weapon, target, velocity);
	if (!CarriesAnyWeapon())
	{
		if (CBaseViewModel *viewModel = ViewModel(0))
			viewModel->AddEffectFlags(EF_NODRAW);
	}
}

bool CBasePlayer::RemoveInventoryItem(CBaseCombatWeapon *weapon)
{
	if (weapon == ActiveWeapon())
	{
		ResetAutoAim();
		weapon->Holster(nullptr);
		weapon->SetThinkContext(nullptr, 0.0f, nullptr);
	}
	if (m_hLastWeapon.Get() == weapon)
		m_hLastWeapon = nullptr;
	return BaseClass::RemoveInventoryItem(weapon);
}

void CBasePlayer::StripAllItems(bool removeSuit)
{
	if (CBaseCombatWeapon *active = ActiveWeapon())
	{
		ResetAutoAim();
		active->Holster(nullptr);
	}
	m_hLastWeapon = nullptr;
	RemoveAllWeapons();
	ClearAmmoCounts();
	if (removeSuit)
		TakeOffSuit();
}

void CBasePlayer::RemoveWeaponsOfAmmoType(int ammoType)
{
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon *weapon = WeaponAt(i);
		if (weapon && weapon->GetPrimaryAmmoType() == ammoType)
			DropWeapon(weapon);
	}
}

bool CBasePlayer::CarriesAnyWeapon() const
{
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		if (WeaponAt(i))
			return true;
	}
	return false;
}

bool CBasePlayer::HasAmmoOfType(int ammoType) const
{
	if (AmmoCount(ammoType) > 0)
		return true;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon *weapon = WeaponAt(i);
		if (!weapon)
			continue;
		if (weapon->GetPrimaryAmmoType() == ammoType && weapon->m_iClip1 > 0)
			return true;
		if (weapon->GetSecondaryAmmoType() == ammoType && weapon->m_iClip2 > 0)
			return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Selection and switching.

bool CBasePlayer::ShouldSelectWeapon(CBaseCombatWeapon *weapon)
{
	return weapon != ActiveWeapon();
}

void CBasePlayer::SetUseEntity(CBaseCombatWeapon *lastWeapon)
{
	m_hLastWeapon = lastWeapon;
}

void CBasePlayer::SelectWeaponByName(const char *classname, int subType)
{
	if (!classname)
		return;
	CBaseCombatWeapon *weapon = FindWeaponByName(classname, subType);
	if (!weapon || m_iObserverMode != OBS_MODE_NONE || !ShouldSelectWeapon(weapon))
		return;
	if (CBaseCombatWeapon *active = ActiveWeapon())
	{
		if (!active->CanHolster())
			return;
	}
	ResetAutoAim();
	SwitchToWeapon(weapon, 0);
}

void CBasePlayer::SelectCommandWeapon(int entityIndex, int subType)
{
	if (entityIndex == 0)
		return;
	CBaseCombatWeapon *weapon = ToBaseCombatWeapon(UTIL_EntityAtIndex(entityIndex));
	if (weapon)
		SelectWeaponByName(weapon->GetWeaponScriptName(), subType);
}

bool CBasePlayer::SwitchToWeapon(CBaseCombatWeapon *weapon, int viewModelIndex)
{
	CBaseCombatWeapon *previous = ActiveWeapon();
	if (!BaseClass::SwitchToWeapon(weapon, viewModelIndex))
		return false;
	if (previous)
		SetUseEntity(previous->GetSwitchBackWeapon());
	if (CBaseViewModel *viewModel = ViewModel(viewModelIndex))
	{
		viewModel->AndEffects(~EF_NODRAW);
		viewModel->RefreshTransmitState();
	}
	ResetAutoAim();
	return true;
}

void CBasePlayer::WeaponsPreFrame()
{
	CBaseCombatWeapon *active = ActiveWeapon();
	if (gpGlobals->m_flCurTime < m_flNextAttack || !active)
		return;
	active->PreFrameUpdate();
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon *weapon = WeaponAt(i);
		if (weapon && weapon != active)
			weapon->HolsteredFrameUpdate();
	}
}

void CBasePlayer::WeaponsPostFrame()
{
	CBaseCombatWeapon *active = ActiveWeapon();
	if (!active)
		return;
	if (gpGlobals->m_flCurTime < m_flNextAttack)
		active->BusyFrameUpdate();
	else if (!VehicleInterface() || UsesStandardWeaponsInVehicle())
		active->PostFrameUpdate();
}

// ---------------------------------------------------------------------------
// Aim and animation.

Vector CBasePlayer::AutoAimDirection(float scale)
{
	// Auto-aim is off whenever more than one client may connect, as in every
	// game of this library: the view direction with the punch.
	QAngle angles = pl.v_angle;
	angles.x += m_Local.m_vecPunchAngle.x;
	angles.y += m_Local.m_vecPunchAngle.y;
	angles.z += m_Local.m_vecPunchAngle.z;
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}

void CBasePlayer::ResetAutoAim()
{
	m_vecAutoAim = QAngle(0.0f, 0.0f, 0.0f);
	m_fOnTarget = false;
}

float CBasePlayer::MoveInputLength() const
{
	const CUserCmd &command = LastUserCmd();
	return std::sqrt(command.forwardmove * command.forwardmove + command.sidemove * command.sidemove);
}

// ---------------------------------------------------------------------------
// Lag compensation.

// The part of the choice that the game's player shares: the transmit set,
// then the reach of the other player's speed, then the view cone.
bool PlayerWithinLagReach(CBasePlayer *self, CBasePlayer *other, const CUserCmd *cmd, const CEdictBitSet *transmit,
	float reach)
{
	if (transmit && !transmit->IsBitSet(UTIL_EntityIndexOf(other)))
		return false;
	Vector direction = other->CurrentAbsOrigin() - self->CurrentAbsOrigin();
	if (direction.Length() < reach)
		return true;
	Vector forward;
	AnglesToForward(QAngle(cmd->viewangles.x, cmd->viewangles.y, 0.0f), forward);
	VectorNormalize(direction);
	return DotProduct(forward, direction) >= 0.707107f;
}

bool CBasePlayer::UsesAutoAim()
{
	if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
		return false;
	return !(g_pGameRules && g_pGameRules->SkillLevelEquals(3));
}

void CBasePlayer::SetMovementConstraint(CBaseEntity *entity, const Vector &centre, float radius, float width,
	float speedFactor)
{
	m_hConstraintEntity = entity;
	m_vecConstraintCenter = centre;
	m_flConstraintRadius = radius;
	m_flConstraintWidth = width;
	m_flConstraintSpeedFactor = speedFactor;
}

void CBasePlayer::ClearMovementConstraint()
{
	m_hConstraintEntity = nullptr;
	m_flConstraintRadius = 0.0f;
	m_vecConstraintCenter = Vector(0.0f, 0.0f, 0.0f);
}

void CBasePlayer::AddPlayerCriteria(AI_ResponseCriteria &criteria)
{
	char text[64];
	snprintf(text, sizeof(text), "%i", m_iHealth);
	criteria.SetCriterion("playerhealth", text);
	const float fraction = m_iMaxHealth >= 1 ? static_cast<float>(m_iHealth) / static_cast<float>(m_iMaxHealth) : 0.0f;
	snprintf(text, sizeof(text), "%.3f", static_cast<double>(fraction));
	criteria.SetCriterion("playerhealthfrac", text);
	CBaseCombatWeapon *weapon = ActiveWeapon();
	criteria.SetCriterion("playerweapon", weapon ? weapon->GetClassname() : "none");
	const char *activity = ActivityNameOfNumber(m_Activity);
	criteria.SetCriterion("playeractivity", activity ? activity : "");
	snprintf(text, sizeof(text), "%.3f", static_cast<double>(CurrentAbsVelocity().Length()));
	criteria.SetCriterion("playerspeed", text);
	AppendContextCriteria(criteria, "player");
}

namespace
{
struct CInstallPlayerCriteria
{
	CInstallPlayerCriteria()
	{
		g_EntityCoreServices.m_pfnAddPlayerCriteria = [](CBaseEntity *entity, AI_ResponseCriteria &criteria) {
			if (CBasePlayer *player = ToBasePlayer(entity))
				player->AddPlayerCriteria(criteria);
		};
	}
} s_InstallPlayerCriteria;
} // namespace

bool CBasePlayer::WantsLagCompensationOn(CBasePlayer *other, const CUserCmd *cmd, const CEdictBitSet *transmit)
{
	const ConVar *friendlyFire = g_pCVar ? g_pCVar->FindVar("mp_friendlyfire") : nullptr;
	if ((!friendlyFire || friendlyFire->GetInt() == 0) && other->TeamNumber() == TeamNumber())
		return false;
	const float reach = other->m_flMaxspeed * sv_maxunlag.GetFloat() * 1.5f;
	return PlayerWithinLagReach(this, other, cmd, transmit, reach);
}
