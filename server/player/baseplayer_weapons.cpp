// The player's weapon half: its view models, giving and touching weapons,
// the equip, drop and removal refinements, stripping, the suit, selection
// by name and by the command's weapon index, and the weapon steps the
// player's think runs around the movement.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/checktransmitinfo.h"
#include "engine/contents.h"
#include "engine/icvar.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/responsecriteria.h"
#include "game_shared/animation/activityregistry.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/game/gamerules.h"
#include "server/game/team.h"
#include "server/mapents/items.h"
#include "server/physics/iservervehicle.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "server/player/lagcompensation.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"


// While this is set, TouchWeapon deletes a weapon the player may not take instead of leaving it in
// the level.
bool CBasePlayer::s_bGivingAllItems = false;

// Range that AutoAimDirection hands to the search; callers of AutoAimDirectionWithRange bring
// their own. The search measures it horizontally.
ConVar autoaim_max_dist("autoaim_max_dist", "2160", 0);
// Registered for the console; nothing reads it.
ConVar autoaim_max_deflect("autoaim_max_deflect", "0.99", 0);

// ---------------------------------------------------------------------------
// View models.

void CBasePlayer::MakeViewModel(int index)
{
	MakeViewModelOfClass(index, "viewmodel");
}

// Does nothing for an index out of range or a slot that is already filled, so asking again for an
// existing view model is harmless.
void CBasePlayer::MakeViewModelOfClass(int index, const char *classname)
{
	if (index < 0 || index >= MAX_VIEWMODELS || m_hViewModel[index].Get())
		return;
	CBaseViewModel *viewModel = dynamic_cast<CBaseViewModel *>(
		CreateUnspawned(classname, CurrentAbsOrigin(), QAngle(0.0f, 0.0f, 0.0f)));
	if (!viewModel)
		return;
	// Owner and index are set before the spawn, so the model's spawn code can already rely on
	// both.
	viewModel->SetOwnerPlayer(this);
	viewModel->SetIndex(index);
	RunEntitySpawn(viewModel);
	viewModel->AttachAndFollow(this, false);
	// The change is noted before the handle is written. The slot is filled last, so
	// ViewModel(index) returns null while the model is still spawning.
	NoteNetworkVarChanged(&m_hViewModel[index]);
	m_hViewModel[index] = viewModel;
}

CBaseViewModel *CBasePlayer::ViewModel(int index) const
{
	if (index < 0 || index >= MAX_VIEWMODELS)
		return nullptr;
	return m_hViewModel[index].Get();
}

// Undoes the player's ties to other entities first and leaves the base class's own removal work
// for last.
void CBasePlayer::PrepareForRemoval()
{
	// A view model without its player would stay in the level for good; it
	// goes at once when the player does (queued while removals are).
	for (int i = 0; i < MAX_VIEWMODELS; ++i)
	{
		if (CBaseViewModel *viewModel = ViewModel(i))
			UTIL_DeleteEntityNow(viewModel);
	}
	// What the player simulated goes back to its own simulation.
	ClearOwnedSimulations();
	// The team keeps its members by pointer: the player leaves it first.
	if (CTeam *team = TeamEntity())
		team->RemovePlayer(this);
	BaseClass::PrepareForRemoval();
}

// ---------------------------------------------------------------------------
// Giving and taking.

CBaseEntity *CBasePlayer::GiveNamedItem(const char *classname, int subType)
{
	// A player who already carries this weapon and subtype gets nothing, and the null return comes
	// without the console message below.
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
	// The subtype has to be in place before the spawn and before the touch, since TouchWeapon
	// looks for duplicates by class name and subtype.
	if (subType != 0 && weapon)
		weapon->SetSubType(subType);
	// Spawning or touching may delete the entity, for example when its ammo is taken and the
	// weapon is used up. The handle notices that where the raw pointer would dangle, so it is
	// tested before the pointer is used again.
	CHandle<CBaseEntity> handle(entity);
	RunEntitySpawn(entity);
	if (handle.Get() && !entity->IsMarkedForDeletion())
		entity->HandleTouch(this);
	// Null if the entity did not survive. A non-null result does not prove that the player took
	// it: a refused weapon may still lie in the level.
	return handle.Get();
}

// Decides what happens when the player touches a weapon. True means the weapon was taken up or
// used up for its ammo; false means the player did not get it. The tests run from permission
// through reach and duplicates to free slots, and nothing about the weapon is changed for pickup
// until all have passed.
bool CBasePlayer::TouchWeapon(CBaseCombatWeapon *weapon)
{
	if (GetEngineFlags() & EFL_NO_WEAPON_PICKUP)
		return false;
	// A weapon that already has an owner is refused here, so it cannot be taken out of another
	// character's hands.
	if (weapon->OwnerCharacter() || !WeaponUseAllowed(weapon) ||
		(g_pGameRules && !g_pGameRules->CanPlayerHaveWeapon(this, weapon)))
	{
		if (s_bGivingAllItems)
			UTIL_RemoveEntity(weapon);
		return false;
	}
	// The episodic rule is the items' reach test; otherwise the weapon must
	// see its taker unless the player is no one's target.
	if (zu2_episodic.GetInt() != 0)
	{
		if (!UTIL_ItemReachableByPlayer(weapon, this))
			return false;
	}
	else if (!(m_fFlags & FL_NOTARGET) && !weapon->CanSeeEntity(this, MASK_SOLID_BASE, nullptr))
		return false;

	// A second copy of a carried weapon only serves as ammo. It is removed once its primary ammo
	// is gone; if some is left because the player could not take it all, the weapon stays and the
	// result is false.
	if (FindWeaponByName(weapon->GetClassname(), weapon->GetSubType()))
	{
		if (!TakeWeaponAmmoOnly(weapon) || weapon->HasPrimaryAmmo())
			return false;
		UTIL_RemoveEntity(weapon);
		return true;
	}

	// A full inventory takes no more weapons: the weapon stays where it is.
	bool room = false;
	// The loop ends at the first empty slot, so room is false only when all MAX_WEAPONS slots are
	// filled.
	for (int i = 0; i < MAX_WEAPONS && !room; ++i)
		room = WeaponAt(i) == nullptr;
	if (!room)
		return false;

	// The respawn is arranged before the weapon is made non-solid and invisible, while it still
	// lies in the level as it was found.
	weapon->AttemptRespawn();
	weapon->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	weapon->AddEffectFlags(EF_NODRAW);
	EquipWeapon(weapon);
	// EquipWeapon may just have made this the active weapon; someone sitting in a vehicle has it
	// put away again at once.
	if (VehicleInterface())
		weapon->Holster(nullptr);
	return true;
}

// Adds the switch decision to the base class's equipping. Without game rules a new weapon is
// carried but never switched to here.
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
	// The idle activity is played before the base class lets go of the weapon, while it is still
	// the active one.
	if (weapon && weapon == ActiveWeapon())
		weapon->PlayViewModelActivity(ACT_VM_IDLE);
	BaseClass::DropWeapon(weapon, target, velocity);
	// Asked after the drop, so the dropped weapon no longer counts. With empty hands the first
	// view model is hidden; SwitchToWeapon shows it again.
	if (!CarriesAnyWeapon())
	{
		if (CBaseViewModel *viewModel = ViewModel(0))
			viewModel->AddEffectFlags(EF_NODRAW);
	}
}

bool CBasePlayer::RemoveInventoryItem(CBaseCombatWeapon *weapon)
{
	// The weapon is put away and its think cleared before the base class takes it out of the
	// inventory, because afterwards it could no longer be recognised as the active one.
	if (weapon == ActiveWeapon())
	{
		ResetAutoAim();
		weapon->Holster(nullptr);
		weapon->SetThinkContext(nullptr, 0.0f, nullptr);
	}
	// Forgetting it here keeps the switch back to the last weapon from naming one the player no
	// longer has.
	if (m_hLastWeapon.Get() == weapon)
		StoreNetworkedHandle<CBaseCombatWeapon>(m_hLastWeapon, nullptr);
	return BaseClass::RemoveInventoryItem(weapon);
}

void CBasePlayer::StripAllItems(bool removeSuit)
{
	// The active weapon is holstered while it still exists; RemoveAllWeapons comes only after
	// that.
	if (CBaseCombatWeapon *active = ActiveWeapon())
	{
		ResetAutoAim();
		active->Holster(nullptr);
	}
	StoreNetworkedHandle<CBaseCombatWeapon>(m_hLastWeapon, nullptr);
	RemoveAllWeapons();
	ClearAmmoCounts();
	if (removeSuit)
		TakeOffSuit();
	// Comes last so that the client is told of the state after weapons, ammo and suit have been
	// dealt with.
	UpdateClientData();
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

// Counts the reserve first and then what is loaded. With no reserve but 5 rounds in the first clip
// of a weapon that uses this type as primary ammo, the answer is still true.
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
	// Selecting the weapon already in hand is refused, so it does not go through a needless
	// switch.
	return weapon != ActiveWeapon();
}

void CBasePlayer::SetUseEntity(CBaseCombatWeapon *lastWeapon)
{
	// Despite the method's name, this records the weapon to switch back to; m_hUseEntity is not
	// touched.
	StoreNetworkedHandle(m_hLastWeapon, lastWeapon);
}

// Switches back to the weapon in m_hLastWeapon. It goes through SelectWeaponByName, so the
// observer and already-active tests apply as well. Nothing happens when no last weapon is known or
// the active one cannot be holstered.
void CBasePlayer::ClearUseEntity()
{
	CBaseCombatWeapon *last = m_hLastWeapon.Get();
	if (!last)
		return;
	CBaseCombatWeapon *active = ActiveWeapon();
	if (active && !active->CanHolster())
		return;
	SelectWeaponByName(last->GetClassname(), last->GetSubType());
}

// The common gate for selection by name: the weapon must be carried, the player must not be
// observing, and the active weapon must agree to be holstered. Any refusal is silent and leaves
// the current weapon in place.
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
	// Index 0 means that the command asks for no weapon change.
	if (entityIndex == 0)
		return;
	// The index only supplies a name. The switch itself looks that name up among the player's own
	// weapons, so an index that points at someone else's weapon cannot put that weapon in this
	// player's hands.
	CBaseCombatWeapon *weapon = ToBaseCombatWeapon(UTIL_EntityAtIndex(entityIndex));
	if (weapon)
		SelectWeaponByName(weapon->GetWeaponScriptName(), subType);
}

bool CBasePlayer::SwitchToWeapon(CBaseCombatWeapon *weapon, int viewModelIndex)
{
	// Read before the base class call, which replaces the active weapon.
	CBaseCombatWeapon *previous = ActiveWeapon();
	if (!BaseClass::SwitchToWeapon(weapon, viewModelIndex))
		return false;
	// The weapon left behind names what to return to, which need not be itself. This is recorded
	// only after a successful switch.
	if (previous)
		SetUseEntity(previous->GetSwitchBackWeapon());
	if (CBaseViewModel *viewModel = ViewModel(viewModelIndex))
	{
		// Undoes the hiding that DropWeapon does when the last weapon goes.
		viewModel->AndEffects(~EF_NODRAW);
		viewModel->RefreshTransmitState();
	}
	ResetAutoAim();
	return true;
}

void CBasePlayer::WeaponsPreFrame()
{
	CBaseCombatWeapon *active = ActiveWeapon();
	// Until m_flNextAttack is reached, or with no weapon in hand, the whole step is skipped,
	// including the updates of the holstered weapons.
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
	// View models are placed before any of the early returns below, so they follow the eyes in
	// vehicles too.
	const Vector eyes = GetEyePoint();
	const QAngle eyeAngles = GetEyeOrientation();
	for (int i = 0; i < MAX_VIEWMODELS; ++i)
	{
		if (CBaseViewModel *viewModel = m_hViewModel[i].Get())
			viewModel->PositionForOwner(this, eyes, eyeAngles);
	}
	// A seat runs its own item step (its use button leaves the vehicle);
	// the weapon's step follows only in a seat that uses the player's
	// weapons, and only while the player still sits in it.
	if (IServerVehicle *vehicle = VehicleInterface())
	{
		// Read before the seat's step, since that step may take the player out of the vehicle and
		// change the answer.
		const bool standardWeapons = UsesStandardWeaponsInVehicle();
		vehicle->PassengerPostFrame(this);
		// This return also skips HandleImpulse at the end.
		if (!standardWeapons || !HasVehicle())
			return;
	}
	// A player using something (a mounted gun, a lever) runs no weapon.
	if (!m_hUseEntity.Get())
	{
		CBaseCombatWeapon *active = ActiveWeapon();
		// Before m_flNextAttack the weapon gets only its busy update; from that time on it gets
		// the full one, in which it can act. One frame never runs both.
		if (gpGlobals->m_flCurTime < m_flNextAttack)
		{
			if (active)
				active->BusyFrameUpdate();
		}
		else if (active && (!VehicleInterface() || UsesStandardWeaponsInVehicle()))
		{
			active->PostFrameUpdate();
		}
	}
	// Reached on foot even with no weapon, during the attack delay or while using something.
	HandleImpulse();
}

// ---------------------------------------------------------------------------
// Aim and animation.

namespace
{
// Adds component by component without wrapping: 350 and 20 give 370. ComputeAutoAim therefore
// normalises what the search returns before limiting it.
QAngle Sum(const QAngle &a, const QAngle &b)
{
	return QAngle(a.x + b.x, a.y + b.y, a.z + b.z);
}

QAngle Difference(const QAngle &a, const QAngle &b)
{
	return QAngle(a.x - b.x, a.y - b.y, a.z - b.z);
}
} // namespace

Vector CBasePlayer::AutoAimDirection(float scale)
{
	return AutoAimDirectionWithRange(scale, autoaim_max_dist.GetFloat());
}

Vector CBasePlayer::AutoAimDirectionWithRange(float scale, float maxDistance)
{
	AutoAimRecord record;
	record.m_flScale = scale;
	record.m_flMaxDistance = maxDistance;
	ComputeAutoAim(record);
	return record.m_vecDirection;
}

// Fills the record with the direction to shoot in. Without autoaim, or at scale 0, that is the
// view including its punch, with no target. Otherwise AutoAimSearch supplies a deflection, which
// is limited, damped and added to the view.
void CBasePlayer::ComputeAutoAim(AutoAimRecord &record)
{
	const QAngle view = Sum(pl.v_angle, m_Local.m_vecPunchAngle);
	if (!UsesAutoAim() || record.m_flScale == 0.0f)
	{
		AnglesToForward(view, record.m_vecDirection);
		record.m_angAngles = view;
		record.m_iEntityIndex = -1;
		record.m_bOnTarget = false;
		return;
	}
	// Cleared before the search, because AutoAimSearch adds this angle to the view. Otherwise the
	// last deflection would feed into the next.
	m_vecAutoAim = QAngle(0.0f, 0.0f, 0.0f);
	QAngle angles = AutoAimSearch(GetEyePoint(), record);
	// The rules can suppress the on-target mark while the deflection below still applies.
	if (g_pGameRules && !g_pGameRules->AllowsAutoCrosshair())
		m_fOnTarget = false;
	// Wrapped before it is clamped: a pitch of 350 counts as -10 and stays, where clamping first
	// would make it 25. The limits are 25 degrees in pitch and 12 in yaw.
	angles.x = std::clamp(NormalizeAngle180(angles.x), -25.0f, 25.0f);
	angles.y = std::clamp(NormalizeAngle180(angles.y), -12.0f, 12.0f);
	angles.z = NormalizeAngle180(angles.z);
	// Only nine tenths of the deflection are used: a pitch of 30 is limited to 25 and becomes
	// 22.5.
	m_vecAutoAim = QAngle(angles.x * 0.9f, angles.y * 0.9f, angles.z * 0.9f);
	record.m_angAngles = Sum(view, m_vecAutoAim);
	// Replaces the direction the search stored, which pointed straight at the target, with the
	// limited one.
	AnglesToForward(record.m_angAngles, record.m_vecDirection);
	CBaseEntity *target = record.m_hTarget.Get();
	record.m_iEntityIndex = target ? UTIL_EntityIndexOf(target) : -1;
	record.m_bOnTarget = m_fOnTarget;
}

namespace
{
const float kAutoAimTraceLength = 16384.0f;
const float kAutoAimLineLength = 8192.0f;
const int kFlagIgnoresAimDeflection = 0x400;

// Whether the viewer may aim at the target across the water surface: with
// its eyes under water only at a target in water, else only at one whose
// eyes are above it.
bool OnViewersSideOfWater(CBaseEntity *viewer, CBaseEntity *target)
{
	if (viewer->m_nWaterLevel == 3)
		return target->m_nWaterLevel > 0;
	return target->m_nWaterLevel < 3;
}
} // namespace

// Returns the angles by which the aim should turn, or zero angles when it should stay. A direct
// hit on something that can be hurt ends the search at once; otherwise the aim targets are scored
// by their closeness to the view line and the best visible one wins. m_fOnTarget and the record
// are set along the way.
QAngle CBasePlayer::AutoAimSearch(const Vector &source, AutoAimRecord &record)
{
	const QAngle none(0.0f, 0.0f, 0.0f);
	if (!UsesAutoAim())
	{
		m_fOnTarget = false;
		return none;
	}
	Vector forward;
	AnglesToForward(Sum(Sum(pl.v_angle, m_Local.m_vecPunchAngle), m_vecAutoAim), forward);
	m_fOnTarget = false;
	record.m_bHitDirectly = false;

	CBaseEntity *vehicle = m_hVehicle.Get();
	// The player and the vehicle are both skipped, so a seated player's own vehicle does not block
	// the line.
	CTraceFilterSkipTwoEntities filter(this, vehicle, 0);
	CTraceResult trace;
	UTIL_TraceLineFilter(source, source + forward * kAutoAimTraceLength, MASK_SHOT, &filter, &trace);
	CBaseEntity *hit = trace.m_pEnt;
	if (hit && hit->m_takedamage && hit->m_iHealth > 0 && OnViewersSideOfWater(this, hit))
	{
		// The view already rests on something that can be hurt.
		if (hit->m_fFlags & FL_AIMTARGET)
		{
			m_fOnTarget = true;
			record.m_hTarget = hit;
			record.m_vecDirection = forward;
			record.m_vecAimPoint = trace.m_vecEnd;
			record.m_bFoundBySearch = false;
			record.m_bHitDirectly = true;
		}
		// No turn is needed here, whether or not the thing hit carries FL_AIMTARGET. Without that
		// flag m_fOnTarget stays false, and no other target is sought.
		return none;
	}

	CBaseEntity *targets[2048];
	const int count = AimTargetList_Copy(targets, 2048);
	CBaseCombatWeapon *weapon = ActiveWeapon();
	float bestScore = 0.0f;
	CBaseEntity *best = nullptr;
	Vector bestDirection(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *candidate = targets[i];
		if (!candidate || candidate == this || candidate->m_lifeState != 0 || !candidate->GetEdict())
			continue;
		if (g_pGameRules && !g_pGameRules->AllowsAimAssistAt(this, candidate))
			continue;
		if (!OnViewersSideOfWater(this, candidate))
			continue;
		if (candidate->AsNonPlayerCharacter())
		{
			// A non-player character is passed over only if all four tests fail; passing any one
			// of them, such as attracting autoaim itself, keeps it in the running.
			const bool deathmatch = g_pGameRules && g_pGameRules->IsDeathmatchGame();
			if (RelationTo(candidate) != 1 && !candidate->AttractsAutoAim(this) && !candidate->IsPlayerClass() &&
				!deathmatch)
				continue;
		}
		Vector direction = candidate->GetWorldCentre() - source;
		// Height is left out of the distance, so a target far above or below is not ruled out by
		// range.
		if (std::sqrt(direction.x * direction.x + direction.y * direction.y) > record.m_flMaxDistance)
			continue;
		VectorNormalize(direction);
		const float dot = DotProduct(direction, forward);
		// A negative dot product means that the candidate lies behind the view plane.
		if (dot < 0.0f)
			continue;
		// The limit is compared with a cosine, so a larger value is stricter: 0.99 admits about 8
		// degrees off the view line. Without an active weapon there is no such limit.
		if (!(candidate->m_fFlags & kFlagIgnoresAimDeflection) && weapon && weapon->GetAutoAimMaxDeflection() > dot)
			continue;

		// How close the candidate's aim centre lies to the view line, within
		// its aim radius.
		const Vector centre = candidate->AutoAimCentre();
		const Vector lineEnd = source + forward * kAutoAimLineLength;
		const Vector line = lineEnd - source;
		// Fraction along the line at which it passes closest to the centre. The clamp keeps that
		// point between the eyes and the line's end.
		const float along = std::clamp(DotProduct(centre - source, line) / DotProduct(line, line), 0.0f, 1.0f);
		const Vector foot = source + line * along;
		const Vector off = centre - foot;
		const float offSqr = DotProduct(off, off);
		const float radius = candidate->AutoAimRadius() * record.m_flScale;
		// The score is 1 on the view line and falls to 0 at the edge of the scaled radius. With
		// radius 20 and a centre 10 away it is 1 - 100/400 = 0.75. The radius test also keeps a
		// zero radius out of the division.
		const float score = offSqr <= radius * radius && radius > 0.0f ? 1.0f - offSqr / (radius * radius) : 0.0f;
		// As bestScore starts at 0, candidates outside their radius drop out here, and on a tie
		// the earlier one stays.
		if (score <= bestScore)
			continue;

		// The trace comes last, so it is spent only on a candidate that would beat the best so
		// far. A blocked one leaves bestScore alone, and a lower-scoring visible one can still
		// win.
		UTIL_TraceLineFilter(source, candidate->GetWorldCentre(), MASK_SHOT, &filter, &trace);
		if (trace.m_flFraction >= 1.0f || trace.m_pEnt == candidate)
		{
			bestScore = score;
			best = candidate;
			bestDirection = direction;
		}
	}
	if (!best)
		return none;

	QAngle angles;
	DirectionToAngles(bestDirection, angles);
	const QAngle deflection = VehicleInterface() ? Difference(angles, pl.v_angle)
												 : Difference(angles, Difference(pl.v_angle, m_Local.m_vecPunchAngle));
	m_fOnTarget = true;
	record.m_hTarget = best;
	record.m_vecDirection = bestDirection;
	record.m_vecAimPoint = best->GetAimPointBody(source, false);
	record.m_bFoundBySearch = true;
	return deflection;
}

// A seated player moves with the vehicle, so the vehicle's velocity is reported instead of the
// player's own.
Vector CBasePlayer::GetSmoothVelocity()
{
	if (CBaseEntity *vehicle = m_hVehicle.Get())
		return vehicle->GetSmoothVelocity();
	return m_vecSmoothedVelocity;
}

// As with the impact effect and the tracer below, the active weapon decides and the base class
// answers only for empty hands.
const char *CBasePlayer::GetTracerEffectName()
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	return weapon ? weapon->GetTracerEffectName() : BaseClass::GetTracerEffectName();
}

void CBasePlayer::PlayImpactEffect(CTraceResult &trace, int damageType)
{
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->PlayImpactEffect(trace, damageType);
	else
		BaseClass::PlayImpactEffect(trace, damageType);
}

void CBasePlayer::EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType)
{
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->EmitTracer(start, trace, tracerType);
	else
		BaseClass::EmitTracer(start, trace, tracerType);
}

void CBasePlayer::ShowMuzzleFlash()
{
	for (CHandle<CBaseViewModel> &handle : m_hViewModel)
	{
		if (CBaseViewModel *viewModel = handle.Get())
			viewModel->TriggerMuzzleFlash();
	}
	BaseClass::ShowMuzzleFlash();
}

void CBasePlayer::ResetAutoAim()
{
	// The crosshair message goes out only when there was a deflection to undo, so the frequent
	// calls from switching and holstering do not repeat it. The on-target mark is cleared either
	// way.
	if (m_vecAutoAim.x != 0.0f || m_vecAutoAim.y != 0.0f || m_vecAutoAim.z != 0.0f)
	{
		m_vecAutoAim = QAngle(0.0f, 0.0f, 0.0f);
		if (engine && GetEdict())
			engine->CrosshairAngle(GetEdict(), 0.0f, 0.0f);
	}
	m_fOnTarget = false;
}

// Length of the wanted movement in the last command: 300 forward and 400 sideways give 500.
// Vertical movement is not counted.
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
	// Without a transmit set no player is ruled out here; with one, a player absent from it is
	// refused however near.
	if (transmit && !transmit->IsBitSet(UTIL_EntityIndexOf(other)))
		return false;
	Vector direction = other->CurrentAbsOrigin() - self->CurrentAbsOrigin();
	// Someone this near counts in any direction, even behind the viewer. The length is needed as
	// it is, so the test comes before the normalising.
	if (direction.Length() < reach)
		return true;
	Vector forward;
	AnglesToForward(QAngle(cmd->viewangles.x, cmd->viewangles.y, 0.0f), forward);
	VectorNormalize(direction);
	// 0.707107 is the cosine of 45 degrees, so a more distant player must lie within 45 degrees of
	// the command's view direction, pitch included.
	return DotProduct(forward, direction) >= 0.707107f;
}

// Autoaim works only with exactly one client slot, and skill level 3 turns it off even there.
bool CBasePlayer::UsesAutoAim()
{
	if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
		return false;
	return !(g_pGameRules && g_pGameRules->SkillLevelEquals(3));
}

// Every value goes through the networked store, so that the change is noted for sending along with
// the value.
void CBasePlayer::SetMovementConstraint(CBaseEntity *entity, const Vector &centre, float radius, float width,
	float speedFactor)
{
	StoreNetworkedHandle(m_hConstraintEntity, entity);
	StoreNetworked(m_vecConstraintCenter, centre);
	StoreNetworked(m_flConstraintRadius, radius);
	StoreNetworked(m_flConstraintWidth, width);
	StoreNetworked(m_flConstraintSpeedFactor, speedFactor);
}

void CBasePlayer::ClearMovementConstraint()
{
	// Width and speed factor keep their last values; the entity, radius and centre are what is
	// reset.
	StoreNetworkedHandle<CBaseEntity>(m_hConstraintEntity, nullptr);
	StoreNetworked(m_flConstraintRadius, 0.0f);
	StoreNetworked(m_vecConstraintCenter, Vector(0.0f, 0.0f, 0.0f));
}

void CBasePlayer::AddPlayerCriteria(AI_ResponseCriteria &criteria)
{
	char text[64];
	snprintf(text, sizeof(text), "%i", m_iHealth);
	criteria.SetCriterion("playerhealth", text);
	// A maximum below 1 gives the fraction 0 and avoids a division by zero. Health 75 of 200 is
	// written as "0.375".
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
// The constructor of the one static object below installs the callback while static objects are
// being set up, so no explicit call is needed. Through it, code that knows only CBaseEntity can
// reach AddPlayerCriteria; an entity that is not a player adds nothing.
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
	// Teammates are left out unless friendly fire is on. A convar that cannot be found counts as
	// friendly fire being off.
	if ((!friendlyFire || friendlyFire->GetInt() == 0) && other->TeamNumber() == TeamNumber())
		return false;
	// The distance the other player could cover at full speed within the longest unlag time, plus
	// half as much again: speed 320 and a sv_maxunlag of 1 give 480.
	const float reach = other->m_flMaxspeed * sv_maxunlag.GetFloat() * 1.5f;
	return PlayerWithinLagReach(this, other, cmd, transmit, reach);
}
