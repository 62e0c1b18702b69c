// The game player's abilities, run once per command before the movement:
// walk toggle, sprint and thermoptic with their energy stores, lean and aim,
// toss, vision modes, the speed limit and the turn speed; the flash counter
// of the muzzle flash, the jump energy the movement asks for, the flashlight,
// who hears whose chat, and the view and hulls after the move.
#include <cmath>

#include "game_shared/animation/playeranimstate.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrplayerspeed.h"
#include "game_shared/player/zyrweaponbase.h"
#include "server/physics/iservervehicle.h"

namespace
{
const float kSprintDrain = 5.0f;       // energy per second while sprinting
const float kReconSprintGain = 2.5f;   // the Recon's sprint never runs out
const float kSprintRecovery = 2.5f;
const float kReconSprintRecovery = 5.0f;
const float kMaxSprintEnergy = 100.0f;
// Below this horizontal speed a sprint stops.
const float kSprintMinSpeed = 2.0f;
const float kThermopticDrain = 1.0f;

const float kObserverSpeed = 900.0f;
const float kBaseSpeed = 200.0f;
const float kAimedSpeedFactor = 0.6f;
const float kWalkSpeedFactor = 0.75f;

const float kDuckedTurnSpeed = 1.0f;
const float kStandingTurnSpeed = 0.25f;

const int kMaxFlashCount = 5;
} // namespace

void CZYRPlayer::BeforeMovementThink()
{
	const float now = gpGlobals->m_flCurTime;
	// Time-based damage and its recovery (drowning, poison) every 2 s, and
	// the suit's Geiger counter and queued speech, for a seated player too
	// (the Geiger counter is louder in a vehicle). Most commands have
	// nothing of either to do: that is decided here without a call.
	if (TimeBasedDamageDue(now))
		CheckTimeBasedDamage();
	if (SuitSpeechDue(now))
		UpdateSuitSpeech();

	if (VehicleInterface() || HasControlledEntity())
	{
		// Only the base's item, client-data and observer-camera steps.
		UseButtonHandling();
		WeaponsPreFrame();
		UpdateClientData();
		if (m_iObserverMode > OBS_MODE_FIXED)
			CheckObserverSettings();
		m_flLastAbilityTime = now;
		return;
	}

	BaseClass::BeforeMovementThink();
	if (m_pCurStateInfo && m_pCurStateInfo->pfnPreThink)
		(this->*m_pCurStateInfo->pfnPreThink)();

	// A clock set back (a new level) restarts the rates instead of running
	// them backwards.
	const float elapsed = now > m_flLastAbilityTime ? now - m_flLastAbilityTime : 0.0f;
	UpdateWalkToggle();
	UpdateSprint(elapsed);
	UpdateThermoptic(elapsed);
	UpdateLeanAndAim();
	if (m_afButtonReleased & IN_TOSS)
		TossActiveWeapon();
	UpdateVision();
	UpdateMaxSpeed();
	m_fTurnSpeed = m_Local.m_bDucked ? kDuckedTurnSpeed : kStandingTurnSpeed;

	m_flLastAbilityTime = now;
	m_vecAccumulatedDamageForce.Init();
}

void CZYRPlayer::SetSprintValue(int sprint)
{
	if (m_iSprint != sprint)
	{
		NoteNetworkVarChanged(&m_iSprint);
		m_iSprint = sprint;
	}
}

void CZYRPlayer::SetThermopticValue(int thermoptic)
{
	if (m_iThermoptic != thermoptic)
	{
		NoteNetworkVarChanged(&m_iThermoptic);
		m_iThermoptic = thermoptic;
	}
}

void CZYRPlayer::SetVisionValue(int vision)
{
	if (m_iVision != vision)
	{
		NoteNetworkVarChanged(&m_iVision);
		m_iVision = vision;
	}
}

void CZYRPlayer::UpdateWalkToggle()
{
	if (HasControlledEntity())
	{
		m_bWalkToggle = false;
		return;
	}
	if (!(m_afButtonPressed & IN_WALK))
		return;
	m_bWalkToggle = !m_bWalkToggle;
	if (m_bWalkToggle)
		SetSprintValue(0);
}

void CZYRPlayer::UpdateSprint(float elapsed)
{
	if (!m_pClassParams)
		return;
	if (!m_pClassParams->m_bCanSprint || HasControlledEntity())
	{
		SetSprintValue(0);
		return;
	}

	if (m_afButtonReleased & IN_SPRINT)
	{
		SetSprintValue(0);
	}
	else if (m_afButtonPressed & IN_SPRINT)
	{
		if (m_iSprint)
		{
			SetSprintValue(0);
		}
		else
		{
			SetSprintValue(1);
			m_bWalkToggle = false;
		}
	}

	const float speed = LengthXY(CurrentAbsVelocity());
	if (speed < kSprintMinSpeed)
		SetSprintValue(0);

	const bool recon = m_iClassType == ZYR_CLASS_RECON;
	if (m_iSprint && speed > 1.0f)
	{
		m_fSprintNRG += (recon ? kReconSprintGain : -kSprintDrain) * elapsed;
		if (m_fSprintNRG <= 0.0f)
		{
			m_fSprintNRG = 0.0f;
			SetSprintValue(0);
		}
	}
	else
	{
		m_fSprintNRG += (recon ? kReconSprintRecovery : kSprintRecovery) * elapsed;
	}
	if (m_fSprintNRG > kMaxSprintEnergy)
		m_fSprintNRG = kMaxSprintEnergy;

	if (CarriesGhost())
		SetSprintValue(0);
}

void CZYRPlayer::SpendJumpEnergy()
{
	m_fSprintNRG -= kJumpEnergy;
	if (m_fSprintNRG <= 0.0f)
	{
		m_fSprintNRG = 0.0f;
		SetSprintValue(0);
	}
}

void CZYRPlayer::UpdateThermoptic(float elapsed)
{
	if (!m_pClassParams || !m_pClassParams->m_bHasThermoptic)
		return;
	if ((m_afButtonPressed & IN_THERMOPTIC) && !(m_afButtonReleased & IN_THERMOPTIC))
		SetThermopticValue(m_iThermoptic ? 0 : 1);

	if (m_iThermoptic)
	{
		m_fThermopticNRG -= kThermopticDrain * elapsed;
		if (m_fThermopticNRG <= 0.0f || HasControlledEntity())
		{
			m_fThermopticNRG = 0.0f;
			SetThermopticValue(0);
			EmitSound("ZyrPlayer.ThermOpticOff");
		}
		return;
	}
	m_fThermopticNRG += m_pClassParams->m_flThermopticRechargeRate * elapsed;
	if (m_fThermopticNRG > m_pClassParams->m_flThermopticCapacity)
		m_fThermopticNRG = m_pClassParams->m_flThermopticCapacity;
}

void CZYRPlayer::UpdateVision()
{
	if (m_lifeState != ZYR_LIFE_ALIVE || !m_pClassParams || HasControlledEntity() ||
		!(m_afButtonPressed & IN_VISION))
		return;
	if (m_pClassParams->AllowsVision(1))
	{
		if (IsFlashlightOn())
			FlashlightOff();
		else
			FlashlightOn();
		return;
	}
	int vision = m_iVision;
	do
	{
		++vision;
		if (vision > 4)
			vision = 0;
	} while (!m_pClassParams->AllowsVision(vision));
	SetVisionValue(vision);
}

void CZYRPlayer::FlashlightOn()
{
	if (m_lifeState != ZYR_LIFE_ALIVE)
		return;
	AddEffectFlags(EF_DIMLIGHT);
	EmitSound("ZU2Player.FlashlightOn");
	SetVisionValue(1);
}

void CZYRPlayer::UpdateMaxSpeed()
{
	float speed = (m_afPhysicsFlags & PFLAG_OBSERVER) ? kObserverSpeed : kBaseSpeed;
	if (CWeaponZYRBase *weapon = ZYRAnim_GetActiveWeapon())
	{
		speed *= weapon->GetSpreadMax();
		if (weapon->bAimed)
			speed *= kAimedSpeedFactor;
	}
	if (m_pClassParams)
	{
		speed *= m_pClassParams->m_flSpeedFactor;
		if (m_pClassParams->m_bCanSprint && m_iSprint)
			speed *= m_pClassParams->m_flSprintSpeedFactor;
	}
	if (m_bWalkToggle)
		speed *= kWalkSpeedFactor;
	if (m_Local.m_bDucked)
		speed *= kDuckedSpeedFactor;
	if (speed < kSpeedFloor)
		speed = kSpeedRaise;
	StoreNetworked(m_flMaxspeed, speed);
}

void CZYRPlayer::TossActiveWeapon()
{
	if (HasControlledEntity())
		return;
	CWeaponZYRBase *weapon = ZYRAnim_GetActiveWeapon();
	if (!weapon || !weapon->IsFullAuto())
		return;
	Vector target, velocity;
	DropAim(&target, &velocity);
	DropWeapon(weapon, &target, &velocity);
}

void CZYRPlayer::ShowMuzzleFlash()
{
	BaseClass::ShowMuzzleFlash();
	int flash = m_iNMFlash + 1;
	if (flash > kMaxFlashCount)
		flash = 0;
	NoteNetworkVarChanged(&m_iNMFlash);
	m_iNMFlash = flash;
}

bool CZYRPlayer::CanHearChatFrom(CBasePlayer *talker) const
{
	if (!talker)
		return false;
	if (m_lifeState == ZYR_LIFE_ALIVE && talker->TeamNumber() == TEAM_SPECTATOR)
		return false;
	return talker->m_lifeState == ZYR_LIFE_ALIVE;
}

// ---------------------------------------------------------------------------
// The physics shadow's push callback.

// Asked whether the player's controller may push a physics object: not
// while the entity owning that object has the touched-physics flag set.
class CPhysicsPlayerCallback final : public IPhysicsPlayerControllerEvent
{
public:
	int ShouldMoveTo(IPhysicsObject *object, const Vector &position) override
	{
		CBaseEntity *owner = object ? static_cast<CBaseEntity *>(object->GetGameData()) : nullptr;
		CBasePlayer *player = owner && owner->IsPlayerClass() ? static_cast<CBasePlayer *>(owner) : nullptr;
		return player && player->m_bTouchedPhysObject ? 0 : 1;
	}
};

namespace
{
CPhysicsPlayerCallback s_PhysicsPlayerCallback;
} // namespace

void CZYRPlayer::SetupPhysicsShadow()
{
	CBasePlayer::SetupPhysicsShadow();
	if (IPhysicsPlayerController *controller = GetPhysicsController())
		controller->SetEventHandler(&s_PhysicsPlayerCallback);
}

void CZYRPlayer::HandleTouch(CBaseEntity *other)
{
	if (!other || other == GroundEntity() || other->m_MoveType != MOVETYPE_VPHYSICS ||
		other->CollisionProp()->SolidKind() != SOLID_VPHYSICS)
		return;
	IPhysicsObject *object = other->PhysicsObject();
	if (object && object->IsMoveable())
		m_bTouchedPhysObject = false;
}
