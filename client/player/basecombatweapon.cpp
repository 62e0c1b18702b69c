/*
 * Implements the client's base weapon entity: what it receives from the server, how it is carried,
 * deployed and holstered, and when it is drawn. Much of it turns on m_hOwner, which is resolved at
 * each use, and on m_iState, which tells loose, carried, active and on-target weapons apart.
 * SpawnEntity starts a weapon as not carried, OnEquipped ties it to an owner, and DeployWithModels
 * and Holster set the times from which attacks may follow. OnDataChanged compares the state with
 * that of the update before to announce a pickup, and the prediction table names the fields that
 * prediction copies and compares.
 */
#include "client/core/entity/receiveproxies.h"
#include "client/player/basecombatweapon.h"

#include <cstddef>

#include "client/animation/basecombatcharacter.h"
#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/game/gamerules.h"
#include "client/input/input.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "client/hud/hud.h"
#include "client/hud/hudcrosshair.h"
#include "client/hud/hudweaponselection.h"
#include "client/core/clientmode.h"
#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "engine/ifilesystem.h"
#include "game/clientclass.h"
#include "engine/imodelinfo.h"
#include "game_shared/player/ammodef.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "game_shared/core/modelcachelock.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier0/vprof.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define WEAPON_OFFSET(field) static_cast<int>(offsetof(C_BaseCombatWeapon, field))

// Slot 0 of each array is a placeholder that Setup is not given, so the tables hold four, five and
// seven entries.
ReceiveProp s_LocalActiveProps[5];
ReceivePropTable s_LocalActiveTable;
ReceiveProp s_LocalProps[6];
ReceivePropTable s_LocalTable;
ReceiveProp s_WeaponProps[8];
ReceivePropTable s_WeaponTable;

// The two local tables are filled before the weapon table that nests them, and all three before
// s_WeaponClass below is constructed, since objects in one file are constructed in the order of
// their definition.
struct WeaponTables
{
	WeaponTables()
	{
		ReceiveProp *p = s_LocalActiveProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(p[1], "m_flNextPrimaryAttack", WEAPON_OFFSET(m_flNextPrimaryAttack), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[2], "m_flNextSecondaryAttack", WEAPON_OFFSET(m_flNextSecondaryAttack), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[3], "m_nNextThinkTick", WEAPON_OFFSET(m_nNextThinkTick), 4);
		MakeReceivePropFloat(p[4], "m_flTimeWeaponIdle", WEAPON_OFFSET(m_flTimeWeaponIdle), 4, 0,
			ReceiveProxy_FloatToFloat);
		s_LocalActiveTable.Setup(p + 1, 4, "DT_LocalActiveWeaponData");

		p = s_LocalProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		// Clips travel as value + 1, so that -1 (no clip) is sent as 0.
		MakeReceivePropIntegerWithProxy(p[1], "m_iClip1", WEAPON_OFFSET(m_iClip1), 4, ReceiveProxyMinusOne);
		MakeReceivePropIntegerWithProxy(p[2], "m_iClip2", WEAPON_OFFSET(m_iClip2), 4, ReceiveProxyMinusOne);
		MakeReceivePropInteger(p[3], "m_iPrimaryAmmoType", WEAPON_OFFSET(m_iPrimaryAmmoType), 4);
		MakeReceivePropInteger(p[4], "m_iSecondaryAmmoType", WEAPON_OFFSET(m_iSecondaryAmmoType), 4);
		MakeReceivePropInteger(p[5], "m_nViewModelIndex", WEAPON_OFFSET(m_nViewModelIndex), 4);
		s_LocalTable.Setup(p + 1, 5, "DT_LocalWeaponData");

		p = s_WeaponProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropTable(p[2], "LocalWeaponData", 0, 0, &s_LocalTable);
		MakeReceivePropTable(p[3], "LocalActiveWeaponData", 0, 0, &s_LocalActiveTable);
		// This is the number of a model, unlike m_nViewModelIndex in the local table, which
		// OwnerViewModel uses to pick one of the player's view models.
		MakeReceivePropInteger(p[4], "m_iViewModelIndex", WEAPON_OFFSET(m_iViewModelIndex), 4);
		MakeReceivePropInteger(p[5], "m_iWorldModelIndex", WEAPON_OFFSET(m_iWorldModelIndex), 4);
		MakeReceivePropInteger(p[6], "m_iState", WEAPON_OFFSET(m_iState), 4);
		MakeReceivePropIntegerWithProxy(p[7], "m_hOwner", WEAPON_OFFSET(m_hOwner), 4, ReceiveProxyEntityHandle);
		s_WeaponTable.Setup(p + 1, 7, "DT_BaseCombatWeapon");
	}
} s_WeaponTables;

CClientClassRecord s_WeaponClass("CBaseCombatWeapon", CreateNetworkedEntityOf<C_BaseCombatWeapon>, nullptr,
	&s_WeaponTable);
CClassMapRegistration<CGameWeaponManager> s_WeaponManagerFactory("game_weapon_manager", "CGameWeaponManager");

// The trigger bloat of a loose weapon's pickup box.
const float kPickupBloat = 36.0f;

// Gives -1 for a null or empty path and while the model interface is not there; callers then leave
// the current model in place.
int ModelIndexOf(const char *path)
{
	return modelinfoclient && path && path[0] ? modelinfoclient->GetModelIndex(path) : -1;
}

// The local player's own model is drawn in this view (third person, the
// player's camera or a tool's).
bool LocalPlayerDrawnInView()
{
	return C_BasePlayer::ShouldDrawLocalPlayer();
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseCombatWeapon, s_WeaponClass, s_WeaponTable)

// m_flTimeWeaponIdle is listed twice, the second time without the tolerance:
// both entries copy the same field, and a difference is reported by each.
BEGIN_PREDICTION_DESC(C_BaseCombatWeapon)
	DEFINE_PRED_FIELD(m_nNextThinkTick, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_hOwner, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iState, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iViewModelIndex, FIELD_INTEGER, FTYPEDESC_INSENDTABLE | FTYPEDESC_MODELINDEX),
	DEFINE_PRED_FIELD(m_iWorldModelIndex, FIELD_INTEGER, FTYPEDESC_INSENDTABLE | FTYPEDESC_MODELINDEX),
	DEFINE_PRED_FIELD_TOL(m_flNextPrimaryAttack, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.001f),
	DEFINE_PRED_FIELD_TOL(m_flNextSecondaryAttack, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.001f),
	DEFINE_PRED_FIELD_TOL(m_flTimeWeaponIdle, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.001f),
	DEFINE_PRED_FIELD(m_iPrimaryAmmoType, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iSecondaryAmmoType, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iClip1, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iClip2, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nViewModelIndex, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flTimeWeaponIdle, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bInReload, FIELD_BOOLEAN, 0),
	DEFINE_PRED_FIELD(m_bFireOnEmpty, FIELD_BOOLEAN, 0),
	DEFINE_PRED_FIELD(m_flNextEmptySoundTime, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_Activity, FIELD_INTEGER, 0),
	DEFINE_PRED_FIELD(m_fFireDuration, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_iszName, FIELD_INTEGER, 0),
	DEFINE_PRED_FIELD(m_bFiresUnderwater, FIELD_BOOLEAN, 0),
	DEFINE_PRED_FIELD(m_bAltFiresUnderwater, FIELD_BOOLEAN, 0),
	DEFINE_PRED_FIELD(m_fMinRange1, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_fMinRange2, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_fMaxRange1, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_fMaxRange2, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_bReloadsSingly, FIELD_BOOLEAN, 0),
	DEFINE_PRED_FIELD(m_bRemoveable, FIELD_BOOLEAN, 0),
	DEFINE_PRED_FIELD(m_iPrimaryAmmoCount, FIELD_INTEGER, 0),
	DEFINE_PRED_FIELD(m_iSecondaryAmmoCount, FIELD_INTEGER, 0),
END_PREDICTION_DESC()

C_BaseCombatWeapon::C_BaseCombatWeapon()
{
	m_hOwner.Term();
	m_hLocker.Term();
}

// Null gives null, as does an entity of another class.
C_BaseCombatWeapon *ToBaseCombatWeapon(C_BaseEntity *entity)
{
	return dynamic_cast<C_BaseCombatWeapon *>(entity);
}

C_BaseCombatWeapon *GetLocalActiveWeapon()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	return local ? local->ActiveWeapon() : nullptr;
}

// Here -1 stands for no owner, and also for an owner that is not a combat character.
int C_BaseCombatWeapon::OwnerTeam() const
{
	C_BaseCombatCharacter *owner = OwnerCharacter();
	return owner ? owner->GetTeamNumberValue() : -1;
}

C_BaseCombatCharacter *C_BaseCombatWeapon::OwnerCharacter() const
{
	return dynamic_cast<C_BaseCombatCharacter *>(ResolveClientHandle(m_hOwner));
}

C_BasePlayer *C_BaseCombatWeapon::OwnerPlayer() const
{
	// Only players answer IsPlayerClass: the answer of the cast without the
	// type walk it costs on every weapon step.
	C_BaseEntity *owner = ResolveClientHandle(m_hOwner);
	return owner && owner->IsPlayerClass() ? static_cast<C_BasePlayer *>(owner) : nullptr;
}

// Null for a loose weapon, for an owner who is not a player and for a player without a view model
// at that index, so each caller has to test the result.
C_BaseViewModel *C_BaseCombatWeapon::OwnerViewModel() const
{
	C_BasePlayer *player = OwnerPlayer();
	return player ? dynamic_cast<C_BaseViewModel *>(player->ViewModel(m_nViewModelIndex)) : nullptr;
}

// ---------------------------------------------------------------------------
// The script.

const char *C_BaseCombatWeapon::GetWeaponScriptKey()
{
	return WeaponScriptKeySetting();
}

void C_BaseCombatWeapon::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	SetEngineFlags(GetEngineFlags() & ~EFL_KEEP_PARTITION_CURRENT);
	m_flNextEmptySoundTime = 0.0f;
	m_iState = WEAPON_NOT_CARRIED;
	m_nViewModelIndex = 0;
	// A weapon with a clip starts with its default rounds in it. One without a clip keeps that
	// number in m_iPrimaryAmmoCount instead, and its clip becomes -1, the mark for no clip. The
	// secondary ammo follows the same rule.
	if (UsesPrimaryClip())
	{
		m_iClip1 = GetDefaultClip();
	}
	else
	{
		m_iPrimaryAmmoCount = GetDefaultClip();
		m_iClip1 = -1;
	}
	if (UsesSecondaryClip())
	{
		m_iClip2 = GetDefaultClip2();
	}
	else
	{
		m_iSecondaryAmmoCount = GetDefaultClip2();
		m_iClip2 = -1;
	}
	const int model = ModelIndexOf(GetWorldModel());
	// A world model without an index leaves the entity's model as it is.
	if (model != -1)
		SetModelByNumber(model);
	CollisionProp()->SetTriggerBloat(true, kPickupBloat);
	AddEffectFlags(EF_BONEMERGE_FASTCULL);
	m_iHudHintCount = 0;
}

// ---------------------------------------------------------------------------
// Carrying, deploying and holstering.

void C_BaseCombatWeapon::OnEquipped(C_BaseCombatCharacter *owner)
{
	// A carried weapon must neither keep its own motion nor act as a trigger, so both end before
	// it is attached to its owner.
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	CollisionProp()->RemoveSolidFlags(FSOLID_TRIGGER);
	AttachAndFollow(owner, true);
	// Set before the visibility refresh because WantsToBeDrawn decides by this handle. A null
	// owner leaves an empty handle here and in m_hOwnerEntity.
	m_hOwner = owner ? owner->GetRefEHandle() : CBaseHandle();
	RefreshVisibility();
	m_hOwnerEntity = owner ? owner->GetRefEHandle() : CBaseHandle();
	SetEffectFlags(m_fEffects & ~EF_ITEM_BLINK);
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// Both attacks are free from this moment; a later deploy moves them past its animation.
	m_flNextPrimaryAttack = now;
	m_flNextSecondaryAttack = now;
	// Drops a think still pending from before the pickup.
	SetThinkContext(nullptr, 0.0f, nullptr);
	// In a player's hands the weapon takes the view model, with anyone else the world model. A
	// null owner fails the cast and so also ends in the second branch.
	if (dynamic_cast<C_BasePlayer *>(owner))
	{
		const int model = ModelIndexOf(GetViewModel(0));
		if (model != -1)
			SetModelByNumber(model);
	}
	else
	{
		const int model = ModelIndexOf(GetWorldModel());
		if (model != -1)
			SetModelByNumber(model);
	}
}

// The result is WEAPON_IS_CARRIED whatever happens; the finer state goes into m_iState. That field
// changes only when the owner is a player, so a loose weapon or one held by another character
// keeps the state it had.
int C_BaseCombatWeapon::UpdateCarriedState()
{
	if (C_BasePlayer *player = OwnerPlayer())
	{
		int state = WEAPON_IS_CARRIED;
		if (player->ActiveWeapon() == this)
			state = player->m_fOnTarget ? WEAPON_IS_ON_TARGET : WEAPON_IS_ACTIVE;
		m_iState = state;
	}
	return WEAPON_IS_CARRIED;
}

bool C_BaseCombatWeapon::ShouldShowAltFireHint()
{
	// An ammo type of 0 or more means the alternate fire has ammo of its own. With a negative type
	// the hint depends on the primary ammo instead.
	if (m_iSecondaryAmmoType >= 0)
		return HasSecondaryAmmo();
	return HasPrimaryAmmo();
}

bool C_BaseCombatWeapon::HasIdleTimeElapsed()
{
	// The comparison is strict: at exactly m_flTimeWeaponIdle the time has not yet elapsed.
	// Without globals the answer is false.
	return gpGlobals && gpGlobals->m_flCurTime > m_flTimeWeaponIdle;
}

bool C_BaseCombatWeapon::TakeOut()
{
	// Held until the function returns, so the lock covers the model queries and the whole deploy.
	CModelCacheLock lock;
	return DeployWithModels(GetViewModel(0), GetWorldModel(), GetDeployActivity(), GetAnimPrefix());
}

// Leaves both model paths unused. Each refusal comes before anything is changed, so a false result
// means the player and the weapon are as they were.
bool C_BaseCombatWeapon::DeployWithModels(const char *, const char *, int activity, const char *prefix)
{
	// An empty weapon is refused only if it also allows automatic switching away from it; one that
	// does not can be taken out without ammo.
	if (!HasAnyAmmo() && AllowsAutoSwitchFrom())
		return false;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	if (C_BasePlayer *player = OwnerPlayer())
	{
		if (!player->IsAlive())
			return false;
		V_CopyString(player->m_szAnimExtension, prefix ? prefix : "", sizeof(player->m_szAnimExtension));
		ApplyViewModel();
		// The activity has to start before the durations are read, because CurrentSequenceDuration
		// goes by the sequence now playing. At time 50.0 with a sequence of 1.2 s, the player's
		// next attack and both of the weapon's fall at 51.2.
		PlayViewModelActivity(activity);
		player->m_flNextAttack = now + CurrentSequenceDuration();
	}
	m_flNextPrimaryAttack = now + CurrentSequenceDuration();
	m_flNextSecondaryAttack = now + CurrentSequenceDuration();
	// A hint counted at least once is taken as displayed and gets no new poll time. Otherwise
	// polling is set for 5 s after the deploy.
	if (m_iHudHintCount >= 1)
	{
		m_bHudHintDisplayed = true;
	}
	else
	{
		m_bHudHintDisplayed = false;
		m_flHudHintPollTime = now + 5.0f;
	}
	ShowWeapon(true);
	return true;
}

// Pays no attention to the weapon that comes next and always succeeds. A running reload and any
// pending think end here, so neither carries on while the weapon is put away.
bool C_BaseCombatWeapon::Holster(C_BaseCombatWeapon *)
{
	m_bInReload = false;
	SetThinkContext(nullptr, 0.0f, nullptr);
	PlayViewModelActivity(ACT_VM_HOLSTER);
	// If m_Activity is anything else after the call, no holster animation is running and the owner
	// does not have to wait. With one of 0.5 s begun at time 20.0, the owner's next attack is at
	// 20.5.
	const float delay = m_Activity == ACT_VM_HOLSTER ? CurrentSequenceDuration() : 0.0f;
	// The wait is put on the owner and not on this weapon, whose own attack times stay as they
	// are.
	if (C_BaseCombatCharacter *owner = OwnerCharacter())
		owner->m_flNextAttack = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + delay;
	return true;
}

// Keeps the weapon and its owner's view model in step: both lose EF_NODRAW or both gain it.
// Without a view model only the weapon's own flag changes.
void C_BaseCombatWeapon::ShowWeapon(bool visible)
{
	C_BaseViewModel *viewModel = OwnerViewModel();
	if (visible)
	{
		SetEffectFlags(m_fEffects & ~EF_NODRAW);
		RefreshVisibility();
		if (viewModel)
		{
			viewModel->SetEffectFlags(viewModel->GetEffectFlags() & ~EF_NODRAW);
			viewModel->RefreshVisibility();
		}
	}
	else
	{
		AddEffectFlags(EF_NODRAW);
		if (viewModel)
			viewModel->AddEffectFlags(EF_NODRAW);
	}
}

// Judged by the view model alone, so the answer is false for a weapon whose owner is not a player,
// even when it can be seen in the world.
bool C_BaseCombatWeapon::IsWeaponShown()
{
	C_BaseViewModel *viewModel = OwnerViewModel();
	return viewModel && !(viewModel->GetEffectFlags() & EF_NODRAW);
}

// Ends only the sound and the flag; clips, ammo and attack times are not touched.
void C_BaseCombatWeapon::CancelReload()
{
	StopWeaponSoundType(RELOAD);
	m_bInReload = false;
}

// ---------------------------------------------------------------------------
// Drawing and updates.

bool C_BaseCombatWeapon::IsCarriedByLocalPlayer()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	// The local player is tested first because a handle that resolves to null would otherwise
	// equal a missing local player.
	return local && ResolveClientHandle(m_hOwner) == local;
}

bool C_BaseCombatWeapon::IsActiveForLocalPlayer()
{
	return IsCarriedByLocalPlayer() && m_iState == WEAPON_IS_ACTIVE;
}

int C_BaseCombatWeapon::DrawModel(int flags)
{
	CVProfScope scope("C_BaseCombatWeapon::DrawModel", 0, "Other Model Rendering");
	// A result of 0 says that nothing was drawn.
	if (!m_bReadyToDraw || m_hRender == INVALID_LIST_HANDLE)
		return 0;
	// A spectator in first person does not see the watched player's world
	// model: he sees the view model.
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (local && local->GetObserverModeValue() == OBS_MODE_IN_EYE && local->GetSpectatedTarget() &&
		local->GetSpectatedTarget() == ResolveClientHandle(m_hOwner))
		return 0;
	return BaseClass::DrawModel(flags);
}

bool C_BaseCombatWeapon::WantsToBeDrawn()
{
	if (m_iWorldModelIndex == 0 || (m_fEffects & EF_NODRAW))
		return false;
	C_BaseEntity *owner = ResolveClientHandle(m_hOwner);
	// A loose weapon is drawn whatever its state. Another player's weapon has to be active, while
	// one held by a character who is not a player is drawn in any state. The local player's own
	// must be active and he must be visible in this view.
	if (!owner)
		return true;
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (owner != local)
		return m_iState == WEAPON_IS_ACTIVE || !dynamic_cast<C_BasePlayer *>(owner);
	return m_iState == WEAPON_IS_ACTIVE && LocalPlayerDrawnInView();
}

int C_BaseCombatWeapon::GetShadowKind()
{
	// The owner has to resolve first, so a loose weapon gets 2 even if its state still says
	// carried.
	if (ResolveClientHandle(m_hOwner) && (IsCarriedByLocalPlayer() || m_iState == WEAPON_IS_CARRIED))
		return 0;
	return 2;
}

void C_BaseCombatWeapon::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	const bool ownedByLocal = local && ResolveClientHandle(m_hOwner) == local;
	// In first person the local player's weapon keeps the model it has, such as the view model
	// OnEquipped gave it. Other weapons, and his own when he is seen from outside, are set to the
	// world model at each update.
	if (!ownedByLocal || LocalPlayerDrawnInView())
		SetModelByNumber(GetWorldModelIndex());
	// Just picked up by the local player, seen in first person: the
	// selection is told and the player hears it.
	if (ownedByLocal && !LocalPlayerDrawnInView() && m_iState != WEAPON_NOT_CARRIED &&
		m_iOldState == WEAPON_NOT_CARRIED && ShouldNotifyPickup())
	{
		if (g_pWeaponSelection)
			g_pWeaponSelection->NotifyWeaponPickup(this);
		local->EmitSound("Player.PickupWeapon");
	}
	RefreshVisibility();
	// Renewed only after the pickup test. A change from not carried to carried passes that test
	// once; the next update compares carried with carried and stays silent.
	m_iOldState = m_iState;
	m_bJustRestored = false;
}

void C_BaseCombatWeapon::NotifyTransmitState(int state)
{
	BaseClass::NotifyTransmitState(state);
	// Out of the server's sending, a weapon in hand counts as carried; sent
	// again, it is in hand when it is still its owner's active weapon.
	if (state == SHOULDTRANSMIT_END)
	{
		if (m_iState == WEAPON_IS_ACTIVE)
			m_iState = WEAPON_IS_CARRIED;
	}
	else if (m_iState == WEAPON_IS_CARRIED)
	{
		C_BaseCombatCharacter *owner = OwnerCharacter();
		if (owner && owner->ActiveWeapon() == this)
			m_iState = WEAPON_IS_ACTIVE;
	}
}

void C_BaseCombatWeapon::SetDormantState(bool dormant)
{
	// Runs only on the change from awake to dormant, so the question is asked before the base
	// class stores the new state. The local player's own weapon is not holstered by this.
	if (dormant && !IsDormantNow() && !IsCarriedByLocalPlayer())
		Holster(nullptr);
	BaseClass::SetDormantState(dormant);
}

void C_BaseCombatWeapon::UpdatePartitionEntry()
{
	BaseClass::UpdatePartitionEntry();
	// The mark lasts until the next OnDataChanged clears it.
	if (IsCarriedByLocalPlayer())
		m_bJustRestored = true;
}

// Widens the bounds passed in, in place, and ignores the box. The lower x and z stay: (-10, -5,
// -5) to (10, 5, 5) becomes (-10, -25, -5) to (30, 25, 20).
void C_BaseCombatWeapon::ComputeBoundsFromBox(Vector &mins, Vector &maxs, const Vector &, const Vector &)
{
	maxs.x += 20.0f;
	mins.y -= 20.0f;
	maxs.y += 20.0f;
	maxs.z += 15.0f;
}

void C_BaseCombatWeapon::GetToolRecordingState(KeyValues *message)
{
	const int model = GetModelNumber();
	// The world model stands in while the recording is made, and the number kept in model is put
	// back at the end. A return added between the two would leave the entity with the wrong model.
	const bool swapped = m_iWorldModelIndex != model;
	if (swapped)
		SetModelByNumber(m_iWorldModelIndex);
	BaseClass::GetToolRecordingState(message);
	if (BaseEntityRecordingState *state = static_cast<BaseEntityRecordingState *>(message->ReadPointer("baseentity")))
	{
		// An active weapon is recorded as visible even where WantsToBeDrawn hides it, as for the
		// local player in first person.
		if (m_iState == WEAPON_IS_ACTIVE)
			state->m_bVisible = true;
		if (m_iState == WEAPON_NOT_CARRIED)
			state->m_pModelName = nullptr;
	}
	if (swapped)
		SetModelByNumber(model);
}

void C_BaseCombatWeapon::DrawHud()
{
	if (ActiveClientMode && ActiveClientMode->AllowsCrosshairDraw())
		DrawCrosshair();
}

void C_BaseCombatWeapon::DrawCrosshair()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	// A static_cast keeps null as null, so a HUD without this element is caught by the test below.
	auto *crosshair = static_cast<CHudCrosshair *>(gHUD.FindHudElement("CHudCrosshair"));
	if (!local || !crosshair)
		return;
	const Color normal = gHUD.m_clrNormal;
	// Using a screen takes precedence over the weapon's crosshair: either the arrow or nothing is
	// shown, whatever the weapon's state.
	if (local->IsUsingVGuiScreen())
	{
		if (CHudTexture *arrow = gHUD.LookupIcon("arrow"))
			crosshair->SetCrosshair(arrow, normal);
		else
			crosshair->ResetCrosshair();
		return;
	}
	const bool onTarget = m_iState == WEAPON_IS_ON_TARGET;
	CHudTexture *icon = nullptr;
	// Takes the HUD's colour but always full alpha; the zoomed branch replaces it with white.
	Color colour(normal.r(), normal.g(), normal.b(), 255);
	// A view of exactly 90 degrees still counts as unzoomed, while 75 takes the zoomed icons. On a
	// target, a weapon without an auto-aim icon falls back to its plain crosshair.
	if (local->CurrentFOV() >= 90.0f)
		icon = onTarget && GetAutoAimIcon() ? GetAutoAimIcon() : GetCrosshairIcon();
	else
	{
		icon = onTarget && GetZoomedAutoAimIcon() ? GetZoomedAutoAimIcon() : GetZoomedCrosshairIcon();
		colour = Color(255, 255, 255, 255);
	}
	// With no icon to show, the reset clears a crosshair set earlier, which would otherwise
	// remain.
	if (icon)
		crosshair->SetCrosshair(icon, colour);
	else
		crosshair->ResetCrosshair();
}
