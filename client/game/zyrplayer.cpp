/*
 * Connects the game's player to networking, prediction, movement, animation and drawing. Static
 * initialisation fills the receive tables, and the class record then leads to CreateNetworked,
 * which builds and initialises each player. In each update BeforeMovementThink first adjusts the
 * speed limit to the duck state, then steps the abilities, and stamps the time last. The animation
 * state made by the constructor serves the events, the client-side animation and the drawn angles
 * until the destructor releases it, and those users test it for null.
 */
#include "client/game/zyrplayer.h"

#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "client/game/zyrgamerules.h"
#include "client/input/input.h"
#include "client/player/basecombatweapon.h"
#include "game/clientclass.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/zyrweaponbase.h"
#include "tier0/dbg.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Accepts nested members too, such as m_angEyeAngles.x, so a single component can be a property of
// its own.
#define ZYR_PLAYER_OFFSET(field) static_cast<int>(offsetof(C_ZYRPlayer, field))

ReceiveProp s_ExclusiveProps[7];
ReceivePropTable s_ExclusiveTable;
ReceiveProp s_PlayerProps[18];
ReceivePropTable s_PlayerTable;

void Int(ReceiveProp &prop, const char *name, int offset, int size = 4)
{
	MakeReceivePropInteger(prop, name, offset, size);
}
void Float(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropFloat(prop, name, offset, 4, 0, ReceiveProxy_FloatToFloat);
}
// For fields that hold an entity handle: the received integer goes through the handle proxy
// instead of being stored as a plain number.
void Handle(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropIntegerWithProxy(prop, name, offset, 4, ReceiveProxyEntityHandle);
}

// As with the objectives, the constructor does the work at load and must run before the class
// record below is used. The owner-only table is set up first because the player's table nests it.
struct ZYRPlayerTables
{
	ZYRPlayerTables()
	{
		ReceiveProp *p = s_ExclusiveProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		Int(p[n++], "m_iShotsFired", ZYR_PLAYER_OFFSET(m_iShotsFired));
		Float(p[n++], "m_fSprintNRG", ZYR_PLAYER_OFFSET(m_fSprintNRG));
		Float(p[n++], "m_fThermopticNRG", ZYR_PLAYER_OFFSET(m_fThermopticNRG));
		Int(p[n++], "m_iReinforceTimer", ZYR_PLAYER_OFFSET(m_iReinforceTimer));
		Int(p[n++], "m_iSprint", ZYR_PLAYER_OFFSET(m_iSprint));
		Float(p[n++], "m_fTurnSpeed", ZYR_PLAYER_OFFSET(m_fTurnSpeed));
		s_ExclusiveTable.Setup(p + 1, n - 1, "DT_ZYRLocalPlayerExclusive");

		p = s_PlayerProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BasePlayer::GetReceiveTable());
		// The nested table has offset 0 because its fields lie in the same object: their offsets
		// already count from the start of C_ZYRPlayer.
		MakeReceivePropTable(p[n++], "zyrlocaldata", 0, 0, &s_ExclusiveTable);
		// Only pitch (x) and yaw (y) are received; the roll keeps its initial 0 as far as this
		// table goes.
		Float(p[n++], "m_angEyeAngles[0]", ZYR_PLAYER_OFFSET(m_angEyeAngles.x));
		Float(p[n++], "m_angEyeAngles[1]", ZYR_PLAYER_OFFSET(m_angEyeAngles.y));
		Int(p[n++], "m_iThrowGrenadeCounter", ZYR_PLAYER_OFFSET(m_iThrowGrenadeCounter));
		Handle(p[n++], "m_hRagdoll", ZYR_PLAYER_OFFSET(m_hRagdoll));
		Int(p[n++], "m_iClassType", ZYR_PLAYER_OFFSET(m_iClassType));
		Int(p[n++], "m_iLives", ZYR_PLAYER_OFFSET(m_iLives));
		Int(p[n++], "m_iRank", ZYR_PLAYER_OFFSET(m_iRank));
		Int(p[n++], "m_iStar", ZYR_PLAYER_OFFSET(m_iStar));
		Int(p[n++], "m_iLean", ZYR_PLAYER_OFFSET(m_iLean));
		Int(p[n++], "m_iThermoptic", ZYR_PLAYER_OFFSET(m_iThermoptic));
		Int(p[n++], "m_iNMFlash", ZYR_PLAYER_OFFSET(m_iNMFlash));
		Int(p[n++], "m_iVision", ZYR_PLAYER_OFFSET(m_iVision));
		// The field is a bool, so it gets a setter of that type; a four-byte store would run over
		// the members after it.
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bIsVIP", ZYR_PLAYER_OFFSET(m_bIsVIP));
		Handle(p[n++], "m_MobileArmor", ZYR_PLAYER_OFFSET(m_MobileArmor));
		s_PlayerTable.Setup(p + 1, n - 1, "DT_ZYRPlayer");
	}
} s_ZYRPlayerTables;

CClientClassRecord s_ZYRPlayerClass("CZYRPlayer", C_ZYRPlayer::CreateNetworked, nullptr, &s_PlayerTable);
} // namespace

// The cycle is the player's own (its animation state runs on each client)
// and is never compared; the shots fired, the armour, and the sprint state
// and energy a leap spends are predicted with the movement; the duck state
// of the speed limit, the lean and the thermoptic distortion with the time
// of the last update go with each command (they step in every predicted
// movement step, so a repeated command must start from what its first
// prediction started from: else every repetition would step them again).
BEGIN_PREDICTION_DESC(C_ZYRPlayer)
	DEFINE_PRED_FIELD(m_flCycle, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_PRIVATE | FTYPEDESC_NOERRORCHECK),
	DEFINE_PRED_FIELD(m_iShotsFired, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_MobileArmor, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iSprint, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_fSprintNRG, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.5f),
	DEFINE_PRED_FIELD(m_bSpeedLimitDucked, FIELD_BOOLEAN, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_Lean.m_iState, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_Lean.m_flFraction, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_Lean.m_flTransitionEnd, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flThermopticDistortion, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flLastPreThink, FIELD_FLOAT, FDESC_SAVE),
END_PREDICTION_DESC()

C_ZYRPlayer::C_ZYRPlayer()
{
	m_flLastFireTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The player is passed twice, as the entity to animate and as the helper interface the
	// animation state asks about weapon and movement.
	m_pPlayerAnimState = CreatePlayerAnimState(this, this, PLAYER_MOVEMENT_XY, true);
	// Registers addresses inside this object, so the destructor has to drop the entry again.
	ChangeInterpolationEntry(&m_angEyeAngles, &m_iv_angEyeAngles, LATCH_SIMULATION_VAR, true);
}

C_ZYRPlayer::~C_ZYRPlayer()
{
	ReleaseFlashlightBeam();
	if (m_pPlayerAnimState)
		m_pPlayerAnimState->Release();
	// Cleared so that anything still called during the rest of the destruction finds no animation
	// state.
	m_pPlayerAnimState = nullptr;
	DropInterpolationEntry(&m_angEyeAngles);
}

ReceivePropTable *C_ZYRPlayer::GetReceiveTable()
{
	return &s_PlayerTable;
}

CClientClassRecord *C_ZYRPlayer::GetNetworkClass()
{
	return &s_ZYRPlayerClass;
}

IClientNetworkable *C_ZYRPlayer::CreateNetworked(int entityIndex, int serialNumber)
{
	C_ZYRPlayer *player = new C_ZYRPlayer;
	player->InitNetworkedEntity(entityIndex, serialNumber);
	return player;
}

C_ZYRPlayer *C_ZYRPlayer::LocalZYRPlayer()
{
	return ToZYRPlayer(LocalPlayer());
}

C_ZYRPlayer *ToZYRPlayer(C_BaseEntity *entity)
{
	// The cast yields null for a null entity as well as for another class, which is why
	// LocalZYRPlayer can pass its result on untested.
	return dynamic_cast<C_ZYRPlayer *>(entity);
}

void C_ZYRPlayer::BeforeMovementThink()
{
	BaseClass::BeforeMovementThink();
	FollowDuckInSpeedLimit();
	UpdateLean();
	UpdateThermoptic();
	UpdateRankSound();
	if (IsLocalPlayer())
	{
		UpdateVision();
		UpdateFriendlyTarget();
	}
	// Stamped last, so the steps above still see the time of the previous update.
	m_flLastPreThink = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

C_WeaponZYRBase *C_ZYRPlayer::ZYRAnim_GetActiveWeapon()
{
	return ToZYRWeapon(ActiveWeapon());
}

bool C_ZYRPlayer::HasGhost()
{
	for (const CHandle<C_BaseCombatWeapon> &handle : m_hMyWeapons)
	{
		// A slot may be empty or its weapon gone; the handle then gives null and the slot is
		// skipped.
		C_BaseCombatWeapon *weapon = handle.Get();
		if (weapon && strcmp(weapon->GetClassname(), "weapon_ghost") == 0)
			return true;
	}
	return false;
}

void C_ZYRPlayer::DoAnimationEvent(int event)
{
	if (event == PLAYERANIMEVENT_FIRE_GUN_PRIMARY || event == PLAYERANIMEVENT_FIRE_GUN_SECONDARY ||
		event == PLAYERANIMEVENT_THROW_GRENADE)
	{
		DevMsg("FIRE!\n");
		m_flLastFireTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
		// The throw has updated the fire time like a shot, but it must not reach the animation
		// state from here.
		if (event == PLAYERANIMEVENT_THROW_GRENADE)
			return;
	}
	if (m_pPlayerAnimState)
		m_pPlayerAnimState->DoAnimationEvent(event);
}

void C_ZYRPlayer::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
	// Repeated on every update because WantsToBeDrawn depends on received values, such as the team
	// and the mobile-armour handle, that can change at any time.
	RefreshVisibility();
}

void C_ZYRPlayer::PostDataUpdate(int updateType)
{
	// Copied ahead of the base's update, so whatever that reads from m_angNetworkAngles is already
	// the local orientation.
	m_angNetworkAngles = GetLocalOrientation();
	BaseClass::PostDataUpdate(updateType);
}

void C_ZYRPlayer::RunClientSideAnimation()
{
	if (m_pPlayerAnimState)
	{
		// The local player's yaw comes from its own current view, another player's from the
		// interpolated received angles. Others also have 5 degrees taken off the pitch: a received
		// 10 is animated as 5.
		if (IsLocalPlayer())
			m_pPlayerAnimState->Update(GetEyeOrientation().y, m_angEyeAngles.x);
		else
			m_pPlayerAnimState->Update(m_angEyeAngles.y, m_angEyeAngles.x - 5.0f);
	}
	BaseClass::RunClientSideAnimation();
}

const QAngle &C_ZYRPlayer::GetDrawAngles()
{
	// Static because the method returns a reference, which must outlive the call.
	static const QAngle s_Upright(0.0f, 0.0f, 0.0f);
	if (m_nRenderFX == kRenderFxRagdoll || !m_pPlayerAnimState)
		return s_Upright;
	return m_pPlayerAnimState->RenderAngles();
}

bool C_ZYRPlayer::WantsToBeDrawn()
{
	// These tests come before the ragdoll case below, so a dead local player is not drawn even
	// with the ragdoll effect set. Only a living player of a playing team gets past them.
	if (HasControlledEntity() || !IsAlive())
		return false;
	const int team = GetTeamNumberValue();
	if (team != TEAM_VODADI && team != TEAM_DIZ)
		return false;
	if (IsLocalPlayer() && m_nRenderFX == kRenderFxRagdoll)
		return true;
	return BaseClass::WantsToBeDrawn();
}

void C_ZYRPlayer::TriggerMuzzleFlash()
{
	BaseClass::TriggerMuzzleFlash();
	m_bMuzzleFlashLightPending = true;
}

void C_ZYRPlayer::CheckMuzzleFlashCount()
{
	// Compared for inequality, so a counter that wraps or restarts still counts as a change. A
	// jump from 3 to 6 shows one flash, not three.
	if (m_iNMFlash == m_iOldNMFlash)
		return;
	m_iOldNMFlash = m_iNMFlash;
	// Names the base explicitly to pass by this class's override, so m_bMuzzleFlashLightPending is
	// not set here.
	C_BaseAnimating::TriggerMuzzleFlash();
}

void C_ZYRPlayer::FollowDuckInSpeedLimit()
{
	const bool ducked = m_Local.m_bDucked;
	// Without this exit each command would scale again: at a factor of three quarters, 200 would
	// become 150, then 112.5. With it, ducking gives 150 and standing up gives 200 back.
	if (ducked == m_bSpeedLimitDucked)
		return;
	// Recorded before the exit for a raised limit, so the flag follows the duck state even when
	// the limit stays as it is.
	m_bSpeedLimitDucked = ducked;
	// A raised limit stays: what it was raised from is not known (and a
	// ducked limit under the floor is raised again).
	if (m_flMaxspeed == kSpeedRaise)
		return;
	float speed = ducked ? m_flMaxspeed * kDuckedSpeedFactor : m_flMaxspeed / kDuckedSpeedFactor;
	// Once replaced by kSpeedRaise, the limit is no longer rescaled by later duck changes until
	// m_flMaxspeed takes another value.
	if (speed < kSpeedFloor)
		speed = kSpeedRaise;
	m_flMaxspeed = speed;
}

bool C_ZYRPlayer::MayMove()
{
	if (m_iObserverMode != 0)
		return true;
	// No rules object counts as no freeze period.
	return !(ZYRGameRules() && ZYRGameRules()->m_bFreezePeriod);
}

bool C_ZYRPlayer::MayUseWeapons()
{
	if (m_iObserverMode != 0)
		return false;
	if (!(ZYRGameRules() && ZYRGameRules()->m_bFreezePeriod))
		return true;
	// This makes the method more than a query: each refusal during a freeze also marks the attack
	// button for clearing.
	if (input)
		input->MarkButtonsForClearing(IN_ATTACK);
	return false;
}

void C_ZYRPlayer::SpendJumpEnergy()
{
	// Does not check HasJumpEnergy itself. From 50 the leap leaves 5 and the sprint goes on; from
	// 45 it leaves 0 and the sprint stops; from 30 the result of -15 is raised to 0.
	m_fSprintNRG -= kJumpEnergy;
	if (m_fSprintNRG <= 0.0f)
	{
		m_fSprintNRG = 0.0f;
		m_iSprint = 0;
	}
}

bool C_ZYRPlayer::HasControlledEntity() const
{
	// Looked up afresh on each call, so a handle whose entity is gone answers false, as does a
	// missing entity list. Any entity counts here, whereas ControlledArmour wants a mobile armour.
	return cl_entitylist && cl_entitylist->GetEntityFromHandle(m_MobileArmor) != nullptr;
}
