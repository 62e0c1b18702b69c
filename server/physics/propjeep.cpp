/*
 * Drives a rideable jeep with a mounted cannon, an ammo crate and water effects. Each think
 * updates water, the overturned clock, the gun's aim and the enter, exit and crate animations.
 * Player commands arrive through DriveFromCommand, which may eject the driver or strip the
 * throttle before the base class handles them. Firing depends on state set elsewhere: AimGunAt
 * decides whether the gun may shoot and DriverMoveStep refreshes the point shots start from.
 * Damage is turned into a push on the body and passed to the driver. The seat class at the end
 * picks where a leaving driver ends up.
 */
#include "server/physics/propjeep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/player/ammodef.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/physics/vehicleviewsettings.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/playermessages.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/utileffects.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

// The hint shows while the jeep's saved entry count is below this, so the default covers the first
// ten entries.
ConVar hud_jeephint_numentries("hud_jeephint_numentries", "10", 0);
// Highest speed, inclusive, at which MayExit lets someone leave.
ConVar g_jeepexitspeed("g_jeepexitspeed", "100", FCVAR_CHEAT);

REGISTER_ENTITY_FACTORY(prop_vehicle_jeep, CPropJeep);

namespace
{
// Any of these buttons ejects the driver of an overturned jeep.
const int kEjectButtons =
	IN_ATTACK | IN_JUMP | IN_FORWARD | IN_BACK | IN_MOVELEFT | IN_MOVERIGHT | IN_ATTACK2 | IN_SPEED;
// Cleared from the command while the throttle is cut, so steering buttons still get through.
const int kThrottleButtons = IN_FORWARD | IN_BACK | IN_SPEED;
// 3600 seconds over 63360 inches in a mile. A top speed of 1000 inches per second gives 56.8,
// which DriverMoveStep truncates to 56.
const float kMphPerInchPerSecond = 0.056818184f;
const float kJeepEnterSpeed = 10.0f;
const char kDrivingHint[] = "#Valve_Hint_JeepKeys";

// Gives the standing eye height and hull used to place a leaving driver, with built-in sizes when
// the game supplies no view vectors.
const CViewVectors &StandingView()
{
	static const CViewVectors s_Fallback(Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72),
		Vector(-16, -16, 0), Vector(16, 16, 36), Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10),
		Vector(0, 0, 14));
	const CViewVectors *view = CBasePlayer::GameViewVectors();
	return view ? *view : s_Fallback;
}
} // namespace

// The previous flags are saved beside the current ones, so the first update after a load compares
// against the real earlier state and makes no false splash.
BEGIN_SIMPLE_DATADESC(JeepWaterData_t)
	DEFINE_ARRAY(m_bWheelInWater, FIELD_BOOLEAN, 4),
	DEFINE_ARRAY(m_bWheelWasInWater, FIELD_BOOLEAN, 4),
	DEFINE_ARRAY(m_vecWheelContactPoints, FIELD_VECTOR, 4),
	DEFINE_ARRAY(m_flNextRippleTime, FIELD_TIME, 4),
	DEFINE_FIELD(m_bBodyInWater, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bBodyWasInWater, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_SEND_TABLE(DT_PropJeep)
	MakeSendPropTable("baseclass", 0, (DT_PropVehicleDriveable_BuildSendTable(), &DT_PropVehicleDriveable)),
	MakeSendPropBool("m_bHeadlightIsOn", static_cast<int>(offsetof(CPropJeep, m_bHeadlightIsOn)), 1),
END_SEND_TABLE(DT_PropJeep)

IMPLEMENT_SERVER_CLASS_RECORD(CPropJeep, DT_PropJeep)

CServerClassRecord *CPropJeep::GetNetworkClass()
{
	return &g_CPropJeep_ServerClass;
}

// The entry count is saved so that loading a game does not start the driving hints over.
BEGIN_DATADESC(CPropJeep)
	DEFINE_FIELD(m_nBulletType, FIELD_INTEGER),
	DEFINE_FIELD(m_nAmmoType, FIELD_INTEGER),
	DEFINE_FIELD(m_bCannonCharging, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flCannonTime, FIELD_TIME),
	DEFINE_SOUNDPATCH(m_sndCannonCharge),
	DEFINE_FIELD(m_vecGunOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_nSpinPos, FIELD_INTEGER),
	DEFINE_FIELD(m_aimYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_aimPitch, FIELD_FLOAT),
	DEFINE_FIELD(m_flDangerSoundTime, FIELD_TIME),
	DEFINE_FIELD(m_throttleDisableTime, FIELD_TIME),
	DEFINE_FIELD(m_bInitialHandbrake, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flOverturnedTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flAmmoCrateCloseTime, FIELD_FLOAT),
	DEFINE_FIELD(m_bHeadlightIsOn, FIELD_BOOLEAN),
	DEFINE_EMBEDDED(m_WaterData),
	DEFINE_FIELD(m_iNumberOfEntries, FIELD_INTEGER),
	DEFINE_FIELD(m_vecLastEyePos, FIELD_VECTOR),
	DEFINE_FIELD(m_vecLastEyeTarget, FIELD_VECTOR),
	DEFINE_FIELD(m_vecEyeSpeed, FIELD_VECTOR),
	DEFINE_FIELD(m_vecTargetSpeed, FIELD_VECTOR),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartRemoveTauCannon", InputStartRemoveTauCannon),
	DEFINE_INPUTFUNC(FIELD_VOID, "FinishRemoveTauCannon", InputFinishRemoveTauCannon),
END_DATADESC()

CPropJeep::CPropJeep()
{
	// The gun starts out unable to fire. FireCannon refuses until AimGunAt has run with the jeep
	// upright and found the target within its limits.
	m_bHasGun = true;
	m_bUnableToFire = true;
}

CPropJeep::~CPropJeep()
{
	// A patch handed to FadeOut by ReleaseDriver has already been dropped from this pointer, so it
	// is not destroyed a second time here.
	if (m_sndCannonCharge)
		CSoundEnvelopeController::Instance().DestroyPatch(m_sndCannonCharge);
	m_sndCannonCharge = nullptr;
}

CFourWheelServerVehicle *CPropJeep::CreateServerVehicle()
{
	CJeepFourWheelServerVehicle *vehicle = new CJeepFourWheelServerVehicle;
	// Bound before it is returned, because the seat reaches the jeep through VehicleEntity().
	vehicle->BindVehicle(this);
	return vehicle;
}

void CPropJeep::PrecacheAssets()
{
	for (const char *sound : {"PropJeep.AmmoClose", "PropJeep.FireCannon", "PropJeep.FireChargedCannon",
			 "PropJeep.AmmoOpen", "Jeep.GaussCharge"})
		PrecacheScriptSound(sound);
	BaseClass::PrecacheAssets();
}

void CPropJeep::SpawnEntity()
{
	m_nVehicleType = 1;
	BaseClass::SpawnEntity();
	// The base spawn can end with the entity marked for deletion, in which case the rest of the
	// setup is skipped.
	if (IsMarkedForDeletion())
		return;
	// Left false so that the first think applies the parking handbrake.
	m_bInitialHandbrake = false;
	m_VehiclePhysics.SetHasBrakePedal(false);
	m_flMinimumSpeedToEnterExit = kJeepEnterSpeed;
	// Used for impact effects. The cannon's shots use m_nAmmoType, which is looked up the same way
	// below.
	m_nBulletType = AmmoDefinitions()->FindAmmoIndex("GaussEnergy");
	SetBodyGroup(1, m_bHasGun ? 1 : 0);
	for (const char *pose : {"vehicle_weapon_yaw", "vehicle_weapon_pitch", "gun_spin"})
		AssignPoseParameterByName(pose, 0.0f);
	m_nSpinPos = 0;
	m_aimYaw = m_aimPitch = 0.0f;
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	m_nAmmoType = AmmoDefinitions()->FindAmmoIndex("GaussEnergy");
}

// Aims at the driver's eye attachment rather than the vehicle's middle. With noisy set, each axis
// is shifted independently by up to 8 units.
Vector CPropJeep::GetAimPointBody(const Vector &source, bool noisy)
{
	Vector eyes = CurrentAbsOrigin();
	QAngle angles;
	AttachmentOriginAnglesByName("vehicle_driver_eyes", eyes, angles);
	if (noisy)
		eyes += Vector(RandomFloat(-8.0f, 8.0f), RandomFloat(-8.0f, 8.0f), RandomFloat(-8.0f, 8.0f));
	return eyes;
}

void CPropJeep::PlayImpactEffect(CTraceResult &trace, int damageType)
{
	if (trace.m_Surface.m_nFlags & TRACE_SURF_SKY)
		return;
	UTIL_ApplyImpactAtTrace(trace, m_nBulletType);
}

void CPropJeep::PlaySequence(const char *name)
{
	// A model without the named sequence keeps playing what it has.
	const int sequence = FindSequenceByName(name);
	if (sequence < 0)
		return;
	m_flAnimTime = gpGlobals->m_flCurTime;
	StorePlaybackRate(0.0f);
	StoreCycle(0.0f);
	ResetSequence(sequence);
}

// ---------------------------------------------------------------------------
// Think

void CPropJeep::RunThink()
{
	BaseClass::RunThink();
	CBaseEntity *driver = CurrentDriver();
	// Water is tracked only with a driver aboard, since the resulting water level is written to
	// the driver.
	if (driver)
		UpdateWater(driver);
	m_flSimulationTime = gpGlobals->m_flCurTime;
	// Think again on the next tick. The aim steps, overturned clock and crate timing all rely on
	// this steady rate.
	ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
	m_bAnimatedEveryTick = true;

	// Runs once, on the first think, and holds the empty jeep in place until an enter animation
	// finishes and releases the handbrake.
	if (!m_bInitialHandbrake)
	{
		m_bInitialHandbrake = true;
		m_VehiclePhysics.SetHandbrake(true);
		m_VehiclePhysics.UpdateFrame();
	}
	// Counts seconds spent overturned without a break. Righting the jeep for a single think starts
	// the count again, and DriveFromCommand needs more than 2 seconds to eject.
	if (IsOverturned())
		m_flOverturnedTime += gpGlobals->m_flFrameTime;
	else
		m_flOverturnedTime = 0.0f;
	if (m_bCannonCharging)
	{
		m_nSpinPos += 20;
		AssignPoseParameterByName("gun_spin", static_cast<float>(m_nSpinPos));
	}

	CBasePlayer *player = m_hPlayer.Get();
	// Aiming pauses during the enter and exit animations. Otherwise the gun follows the player's
	// view, using the far end of the line when nothing is hit.
	if (player && !m_bEnterAnimOn && !m_bExitAnimOn)
	{
		Vector eye = player->GetEyePoint(), forward;
		player->EyeAxes(&forward, nullptr, nullptr);
		CTraceResult trace;
		UTIL_TraceLineIgnore(eye, eye + forward * CANNON_RANGE, MASK_SHOT, this, 0, &trace);
		AimGunAt(trace.m_flFraction < 1.0f ? trace.m_vecEnd : eye + forward * CANNON_RANGE);
	}

	// Must come before the tests below, which read m_bSequenceFinished for this frame.
	AdvanceFrame();

	if (m_bSequenceFinished && (m_bEnterAnimOn || m_bExitAnimOn))
	{
		if (m_bEnterAnimOn)
		{
			m_VehiclePhysics.ReleaseHandbrake();
			StartEngine();
			// The engine may be disabled at this point, for example when UpdateWater found it
			// under water, so the seat is told to use its disabled sounds.
			if (m_VehiclePhysics.IsEngineDisabled() && m_pServerVehicle)
				m_pServerVehicle->StartSoundsDisabled();
			if (player && m_iNumberOfEntries < hud_jeephint_numentries.GetInt())
			{
				UTIL_ShowHintText(player, kDrivingHint);
				++m_iNumberOfEntries;
			}
		}
		// The exit flag tells the seat which of the two animations has just ended.
		if (m_pServerVehicle)
			m_pServerVehicle->FinishEntryExit(m_bExitAnimOn, true);
	}
	UpdateCrate();
}

// Caches sequence and attachment numbers, and looks them up again when the model header or model
// number changes. Returns null while the model is not ready, so callers must keep a lookup by name
// as fallback.
const CPropJeep::ModelLookups *CPropJeep::Lookups()
{
	StudioModelHeader *model = StudioHeader();
	if (!IsSequenceModelReady(model))
		return nullptr;
	const int modelNumber = GetModelNumber();
	if (!m_Lookups.m_Model.Matches(model, modelNumber))
	{
		m_Lookups.m_nAmmoOpen = SequenceWithLabel(model, "ammo_open");
		m_Lookups.m_nAmmoClose = SequenceWithLabel(model, "ammo_close");
		m_Lookups.m_nEngine = FindAttachmentByName("vehicle_engine");
		m_Lookups.m_nDriverEyes = FindAttachmentByName("vehicle_driver_eyes");
		m_Lookups.m_nPassengerFeet = FindAttachmentByName("vehicle_feet_passenger0");
		m_Lookups.m_Model.Assign(model, modelNumber);
	}
	return &m_Lookups;
}

int CPropJeep::CrateSequence(bool open)
{
	const ModelLookups *lookups = Lookups();
	const int sequence = lookups ? (open ? lookups->m_nAmmoOpen : lookups->m_nAmmoClose) : -1;
	// A cached -1 also goes to the lookup by name, not just a missing cache.
	return sequence != -1 ? sequence : FindSequenceByName(open ? "ammo_open" : "ammo_close");
}

void CPropJeep::UpdateCrate()
{
	const int open = CrateSequence(true);
	const int close = CrateSequence(false);
	// The lid stays open until the time set by ReceiveUse, which moves forward each time
	// ammunition is taken.
	if (open >= 0 && m_nSequence == open && gpGlobals->m_flCurTime > m_flAmmoCrateCloseTime)
	{
		PlaySequence("ammo_close");
		// Leaves the test for a finished close to a later think, once the new sequence has had a
		// chance to advance.
		return;
	}
	// The sound marks the lid landing, so it waits for the end of the closing animation.
	if (close >= 0 && m_nSequence == close && m_bSequenceFinished)
	{
		PlaySequence("idle");
		CPASAttenuationFilter filter(this, "PropJeep.AmmoClose");
		EmitSound(filter, EntityIndex(), "PropJeep.AmmoClose");
	}
}

bool CPropJeep::ContentsAreWater(const Vector &point)
{
	return enginetrace && (enginetrace->GetPointContents(point) & MASK_WATER) != 0;
}

void CPropJeep::UpdateWater(CBaseEntity *driver)
{
	JeepWaterData_t &water = m_WaterData;
	bool anyWheel = false;
	if (IPhysicsVehicleController *controller = m_VehiclePhysics.Controller())
	{
		// The water arrays hold four wheels, so any beyond that are ignored.
		for (int i = 0; i < std::min(controller->GetWheelCount(), 4); ++i)
		{
			Vector contact;
			// A wheel without a contact point keeps its last point and wet flag.
			if (!controller->GetWheelContactPoint(i, &contact, nullptr))
				continue;
			water.m_vecWheelContactPoints[i] = contact;
			water.m_bWheelInWater[i] = ContentsAreWater(contact);
		}
	}
	for (bool wheel : water.m_bWheelInWater)
		anyWheel = anyWheel || wheel;

	const ModelLookups *lookups = Lookups();
	const int engineAttachment = lookups ? lookups->m_nEngine : FindAttachmentByName("vehicle_engine");
	Vector engine;
	if (!AttachmentOriginAxes(engineAttachment, engine))
		engine = CurrentAbsOrigin();
	water.m_bBodyInWater = ContentsAreWater(engine);
	// The engine is switched only when its state changes: off on entering water, on again after
	// leaving it. Calls in between leave the engine setting alone.
	if (water.m_bBodyInWater != water.m_bBodyWasInWater)
	{
		m_VehiclePhysics.SetDisableEngine(water.m_bBodyInWater);
		water.m_bBodyWasInWater = water.m_bBodyInWater;
	}

	if (anyWheel)
	{
		int level = 0;
		Vector eyes, up;
		if (AttachmentOriginAxes(lookups ? lookups->m_nDriverEyes : FindAttachmentByName("vehicle_driver_eyes"), eyes,
				nullptr, nullptr, &up))
			eyes += Vector(0, 0, std::max(up.z, 0.0f) * r_JeepViewZHeight.GetFloat());
		Vector feet;
		const bool haveFeet = AttachmentOriginAxes(
			lookups ? lookups->m_nPassengerFeet : FindAttachmentByName("vehicle_feet_passenger0"), feet);
		// Tested from deepest to shallowest, so the first match gives the highest level: eyes 3,
		// engine 2, feet 1, wheels alone 0.
		if (ContentsAreWater(eyes))
			level = 3;
		else if (water.m_bBodyInWater)
			level = 2;
		else if (haveFeet && ContentsAreWater(feet))
			level = 1;
		driver->SetWaterLevelTo(static_cast<uint8>(level));

		for (int i = 0; i < 4; ++i)
		{
			const bool changed = water.m_bWheelInWater[i] != water.m_bWheelWasInWater[i];
			// Entering or leaving the water ripples at once. A wheel that stays wet ripples again
			// after a random 0.1 to 0.3 seconds.
			const bool ripple = changed ||
				(water.m_bWheelInWater[i] && gpGlobals->m_flCurTime > water.m_flNextRippleTime[i]);
			CEffectParams params;
			params.m_vOrigin = water.m_vecWheelContactPoints[i];
			params.m_vNormal = Vector(0, 0, 1);
			if (changed)
			{
				params.m_flScale = 10.0f + RandomFloat(0.0f, 2.0f);
				DispatchEffectToClients("watersplash", params);
			}
			if (ripple)
			{
				params.m_flScale = 10.0f + RandomFloat(0.0f, 2.0f);
				params.m_fFlags = GetWaterContents() == CONTENTS_SLIME ? 1 : 0;
				DispatchEffectToClients("waterripple", params);
				if (!changed)
					water.m_flNextRippleTime[i] = gpGlobals->m_flCurTime + RandomFloat(0.1f, 0.3f);
			}
		}
	}
	// Done even when all wheels are dry, so that the next entry into water is seen as a change.
	for (int i = 0; i < 4; ++i)
		water.m_bWheelWasInWater[i] = water.m_bWheelInWater[i];
}

// ---------------------------------------------------------------------------
// The cannon

void CPropJeep::AimGunAt(const Vector &target)
{
	// An overturned or locked jeep shows its gun centred, but m_aimYaw and m_aimPitch are kept, so
	// aiming later resumes from them.
	if (IsOverturned() || m_bEngineLocked)
	{
		for (const char *pose : {"vehicle_weapon_yaw", "vehicle_weapon_pitch", "gun_spin"})
			AssignPoseParameterByName(pose, 0.0f);
		return;
	}
	// The clamps below alone decide whether the cannon may fire this step.
	StoreNetworked(m_bUnableToFire, false);
	Vector local = target;
	Vector gunOrigin;
	QAngle gunAngles;
	if (AttachmentOriginAnglesByName("gun_ref", gunOrigin, gunAngles))
	{
		Matrix3x4 gunToWorld;
		AnglesOriginToMatrix3x4(gunAngles, gunOrigin, gunToWorld);
		// Puts the target into the gun's own space, so the angles found below are the error left
		// from the current aim, not absolute directions.
		InverseTransformPoint3x4(target, gunToWorld, local);
	}
	QAngle localAngles;
	DirectionToAngles(local, localAngles);
	const float localYaw = NormalizeAngle180(localAngles.y);
	const float localPitch = NormalizeAngle180(localAngles.x);
	// With the aim at 80 degrees and the target 20 further round, the wanted yaw is 100. It is
	// clamped to 90, and the difference blocks firing.
	float yaw = m_aimYaw + localYaw;
	float pitch = m_aimPitch + localPitch;
	const float clampedYaw = std::clamp(std::isfinite(yaw) ? yaw : 0.0f, -90.0f, 90.0f);
	const float clampedPitch = std::clamp(std::isfinite(pitch) ? pitch : 0.0f, -20.0f, 20.0f);
	// Written as a negated comparison so that a NaN angle, replaced by 0 above, also counts as out
	// of reach.
	if (!(std::fabs(clampedYaw - yaw) <= 0.0001f) || !(std::fabs(clampedPitch - pitch) <= 0.0001f))
		StoreNetworked(m_bUnableToFire, true);
	// Turns at most 8 degrees a call. A swing from 0 to 45 goes 8, 16, 24, 32, 40, 45.
	m_aimYaw += std::clamp(clampedYaw - m_aimYaw, -8.0f, 8.0f);
	m_aimPitch += std::clamp(clampedPitch - m_aimPitch, -8.0f, 8.0f);
	AssignPoseParameterByName("vehicle_weapon_yaw", -m_aimYaw);
	AssignPoseParameterByName("vehicle_weapon_pitch", -m_aimPitch);
	// The pose has just changed, so cached bones must go before the muzzle attachment is read
	// below.
	ExpireBoneCache();
	// Reads the angles back so that the stored aim matches what the pose parameters actually hold.
	// The sign is flipped both ways.
	m_aimPitch = -PoseParameterByName("vehicle_weapon_pitch");
	m_aimYaw = -PoseParameterByName("vehicle_weapon_yaw");

	Vector muzzle, forward;
	if (AttachmentOriginAxesByName("Muzzle", muzzle, &forward))
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(muzzle, muzzle + forward * CANNON_RANGE, MASK_SHOT, this, 0, &trace);
		// The crosshair marks where the barrel points now, which lags behind the target during a
		// fast swing. With no hit it keeps its last position.
		if (trace.m_flFraction < 1.0f)
			StoreNetworked(m_vecGunCrosshair, trace.m_vecEnd);
	}
}

void CPropJeep::FireCannon()
{
	if (m_flCannonTime > gpGlobals->m_flCurTime || m_bUnableToFire)
		return;
	// Limits fire to five shots a second. ChargeCannon waits on the same time.
	m_flCannonTime = gpGlobals->m_flCurTime + 0.2f;
	m_bCannonCharging = false;
	if (m_nAmmoType < 0)
	{
		// A game without the cannon's ammunition: no shot (the table has no
		// row to read its damage from).
		DevMsg("prop_vehicle_jeep: the cannon has no \"GaussEnergy\" ammunition and does not fire\n");
		return;
	}
	Vector direction;
	Vector origin;
	// Without the attachment the shot goes straight ahead of the jeep.
	if (!AttachmentOriginAxesByName("gun_ref", origin, &direction))
		AnglesToVectors(CurrentAbsAngles(), &direction, nullptr, nullptr);
	BulletVolleyInfo info;
	info.m_iShots = 1;
	// The muzzle position stored by the latest DriverMoveStep, whereas the direction is read fresh
	// from the gun attachment.
	info.m_vecSrc = m_vecGunOrigin;
	info.m_vecDirShooting = direction;
	info.m_vecSpread = Vector(0.00873f, 0.00873f, 0.00873f);
	info.m_flDistance = CANNON_RANGE;
	info.m_iAmmoType = m_nAmmoType;
	info.m_iTracerFreq = 4;
	info.m_flDamageForceScale = 1.0f;
	info.m_nFlags = 4;
	info.m_pAttacker = m_hPlayer.Get();
	FireBulletVolley(info);
	// A driving player sees his own shot's flash for half a second.
	if (CBasePlayer *driver = ToBasePlayer(m_hPlayer.Get()))
		driver->m_flFlashTime = gpGlobals->m_flCurTime + 0.5f;
	CPASAttenuationFilter filter(this, "PropJeep.FireCannon");
	EmitSound(filter, EntityIndex(), "PropJeep.FireCannon");
	m_nSpinPos += 20;
}

void CPropJeep::ChargeCannon()
{
	if (m_flCannonTime > gpGlobals->m_flCurTime || m_bCannonCharging)
		return;
	m_bCannonCharging = true;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	// The patch is created on the first charge and reused until ReleaseDriver lets it go.
	if (!m_sndCannonCharge)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_sndCannonCharge = controller.CreatePatch(filter, EntityIndex(), CHAN_STATIC, "Jeep.GaussCharge", 0.8f);
	}
	if (m_sndCannonCharge)
	{
		controller.Play(m_sndCannonCharge, 1.0f, 50.0f);
		// The whine climbs from pitch 50 to 250 over three seconds.
		controller.ChangePitch(m_sndCannonCharge, 250.0f, 3.0f);
	}
}

// ---------------------------------------------------------------------------
// Driving

void CPropJeep::DriveVehicle(float frameTime, CUserCmd *command, int buttonsPressed, int buttonsReleased)
{
	if (!IsOverturned() && command)
	{
		// Tests held buttons, so holding attack keeps firing at the rate m_flCannonTime allows.
		// With both buttons down, firing wins unless a charge is under way.
		if ((command->buttons & IN_ATTACK) && !m_bCannonCharging)
			FireCannon();
		else if (command->buttons & IN_ATTACK2)
			ChargeCannon();
	}
	BaseClass::DriveVehicle(frameTime, command, buttonsPressed, buttonsReleased);
}

void CPropJeep::DriveFromCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record)
{
	if (!player || !command)
		return;
	// After more than two seconds overturned, an eject button becomes a request to leave. The
	// command is used up even if the exit fails, so it does not drive the jeep as well.
	if (m_flOverturnedTime > 2.0f && (command->buttons & kEjectButtons) && !m_bExitAnimOn)
	{
		if (MayExit(player) && m_pServerVehicle && !m_pServerVehicle->TryExit(player))
			player->RefuseExitHook();
		return;
	}
	if (m_throttleDisableTime > gpGlobals->m_flCurTime || IsOverturned())
	{
		StoreNetworked(m_bUnableToFire, true);
		// The buttons are cleared in a copy because the command belongs to the caller.
		CUserCmd copy = *command;
		copy.buttons &= ~kThrottleButtons;
		BaseClass::DriveFromCommand(player, &copy, helper, record);
		return;
	}
	BaseClass::DriveFromCommand(player, command, helper, record);
}

void CPropJeep::DriverMoveStep(CBasePlayer *player, CMoveRecord *record)
{
	const VehicleParams *params = m_pServerVehicle ? m_pServerVehicle->PhysicsVehicleParams() : nullptr;
	const int topSpeed = params ? static_cast<int>(params->engine.maxSpeed * kMphPerInchPerSecond) : 0;
	const float speed = static_cast<float>(m_VehiclePhysics.m_nSpeed);
	// Steering narrows with speed: 50 degrees at rest, 32.5 at half the top speed and 15 at or
	// above it. A missing or zero top speed gives 50 and avoids dividing by zero.
	const float limit = topSpeed > 0 ? std::clamp((1.0f - speed / static_cast<float>(topSpeed)) * 35.0f + 15.0f, 15.0f, 50.0f)
									 : 50.0f;
	m_VehiclePhysics.SetSteeringDegrees(limit);

	QAngle angles;
	// Kept ahead of the timed return below, so the shot origin is refreshed on every step rather
	// than ten times a second.
	AttachmentOriginAnglesByName("Muzzle", m_vecGunOrigin, angles);
	if (gpGlobals->m_flCurTime < m_flDangerSoundTime)
		return;
	const float physicsSpeed = m_VehiclePhysics.GetSpeed();
	if (std::fabs(physicsSpeed) > 120.0f)
	{
		Vector forward, right;
		GetDirectionVectors(&forward, &right, nullptr);
		const float steering = m_VehiclePhysics.GetSteering();
		if (steering != 0.0f)
		{
			// Bends the warning toward the turn: a steering value of 1 leans it about 27 degrees.
			// Reversing flips the side, since the negative speed turns the whole vector round
			// below.
			forward += right * (steering * 0.5f * (physicsSpeed > 0.0f ? 1.0f : -1.0f));
			VectorNormalize(forward);
		}
		// Warns about the spot the jeep would reach in 0.3 seconds. At a speed of 400 that is 120
		// units ahead, with a volume of 160.
		const Vector point = CurrentAbsOrigin() + forward * (physicsSpeed * 0.3f);
		const int volume = static_cast<int>(physicsSpeed * 0.4f);
		CSoundEnt::InsertSound(SOUND_DANGER, point, volume, 0.25f, this, 0);
		CSoundEnt::InsertSound(SOUND_PHYSICS_DANGER, point, volume, 0.25f, this, 1);
	}
	m_flDangerSoundTime = gpGlobals->m_flCurTime + 0.1f;
}

bool CPropJeep::MayExit(CBaseEntity *entity)
{
	// Nobody leaves in the middle of an enter or exit animation, or from a locked jeep.
	if (m_bEnterAnimOn || m_bExitAnimOn || m_bLocked)
		return false;
	return static_cast<float>(m_nSpeed) <= g_jeepexitspeed.GetFloat();
}

void CPropJeep::ReleaseDriver(int role)
{
	StoreNetworked(m_bHeadlightIsOn, false);
	BaseClass::ReleaseDriver(role);
	if (m_sndCannonCharge)
	{
		// The controller destroys the patch once the fade ends, so the pointer must be dropped
		// here.
		CSoundEnvelopeController::Instance().FadeOut(m_sndCannonCharge, 0.1f, true);
		m_sndCannonCharge = nullptr;
	}
	// DriveVehicle does not fire while this is set, so clearing it lets the next driver shoot.
	m_bCannonCharging = false;
}

// ---------------------------------------------------------------------------
// Damage and use

int CPropJeep::ApplyDamage(const CTakeDamageInfo &info)
{
	CTakeDamageInfo copy = info;
	// The enlarged damage serves the physics push alone. The original amount is restored below
	// before the driver is hurt.
	copy.ScaleDamage(25.0f);
	if (info.GetDamageType() & DMG_BLAST)
		copy.SetDamageForce(info.GetDamageForce() * 10.0f);
	PhysicsApplyDamage(copy);

	copy.SetDamage(info.GetDamage());
	// Matches pure shock damage, not shock mixed with other types. A hit of 10 costs the driver 1
	// and cuts the throttle for two seconds.
	if (info.GetDamageType() == DMG_SHOCK && info.GetDamage() <= 10.0f)
	{
		copy.ScaleDamage(0.1f);
		m_throttleDisableTime = gpGlobals->m_flCurTime + 2.0f;
	}
	CBaseEntity *driver = CurrentDriver();
	if (driver && !(info.GetDamageType() & DMG_CRUSH))
	{
		// The driver still takes the damage of an explosion, but it is no longer marked as blast.
		copy.SetDamageType(copy.GetDamageType() & ~DMG_BLAST);
		driver->TakeDamage(copy);
	}
	// No health is taken from the jeep itself here.
	return 0;
}

void CPropJeep::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	CTakeDamageInfo copy = info;
	// Bullets that miss the driver's hitbox are cut to a ten-thousandth, so 50 damage becomes
	// 0.005 and the bodywork shields the driver.
	if ((info.GetDamageType() & DMG_BULLET) && trace && trace->m_nHitbox != HITBOX_DRIVER)
		copy.ScaleDamage(0.0001f);
	BaseClass::TakeTracedHit(copy, direction, trace);
}

void CPropJeep::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	CBasePlayer *player = ToBasePlayer(activator);
	if (!player)
		return;
	Vector eye = player->GetEyePoint(), forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	CTraceResult trace;
	// What the player looks at decides the action: the ammo crate hands out ammunition, and
	// anything else goes to the base class as ordinary use.
	UTIL_TraceLineIgnore(eye, eye + forward * 1024.0f, MASK_SHOT_GRATE, player, 0, &trace);
	if (trace.m_pEnt == this && trace.m_nHitGroup == HITGROUP_AMMO_CRATE)
	{
		player->AddAmmoByName(300, "SMG1");
		const int open = FindSequenceByName("ammo_open");
		const int close = FindSequenceByName("ammo_close");
		// Using a crate that is already opening, open or closing gives ammunition without
		// restarting the lid.
		if (m_nSequence != open && m_nSequence != close)
		{
			PlaySequence("ammo_open");
			CPASAttenuationFilter filter(this, "PropJeep.AmmoOpen");
			EmitSound(filter, EntityIndex(), "PropJeep.AmmoOpen");
		}
		m_flAmmoCrateCloseTime = gpGlobals->m_flCurTime + 2.0f;
		return;
	}
	BaseClass::ReceiveUse(activator, caller, useType, value);
}

// Plays the animation only. The gun stays in place until InputFinishRemoveTauCannon hides it and
// clears m_bHasGun.
void CPropJeep::InputStartRemoveTauCannon(inputdata_t &data)
{
	PlaySequence("tau_levitate");
}

void CPropJeep::InputFinishRemoveTauCannon(inputdata_t &data)
{
	SetBodyGroup(1, 0);
	StoreNetworked(m_bHasGun, false);
}

// ---------------------------------------------------------------------------
// The jeep's seat

void CJeepFourWheelServerVehicle::NPCAimPrimary(const Vector &target)
{
	// Goes through the same turn rate and angle limits as a player's aim. Nothing happens if the
	// vehicle is not a jeep.
	if (CPropJeep *jeep = dynamic_cast<CPropJeep *>(VehicleEntity()))
		jeep->AimGunAt(target);
}

int CJeepFourWheelServerVehicle::ChooseExitSequence(Vector *eyeEndPoint, bool *allBlocked)
{
	CBaseAnimating *animating = VehicleAnimating();
	// Must run before the exit animations are counted below.
	ParseModelAnimations();
	if (!animating || !animating->StudioHeader() || !ExitAnimationCount())
		return CFourWheelServerVehicle::ChooseExitSequence(eyeEndPoint, allBlocked);
	*allBlocked = false;
	const CViewVectors &view = StandingView();
	Vector point;
	QAngle angles;
	if (!animating->AttachmentOriginAngles(ExitAnimation(0).iAttachment, point, angles))
		point = animating->CurrentAbsOrigin();
	// Treats the attachment as eye height and drops to the feet, where the hull's origin lies.
	const Vector lowered = point - view.m_vView;
	CTraceResult trace;
	// Sweeps a standing hull down to find the ground. With the attachment at height 100 and a view
	// height of 64, the feet are at 36 and the sweep runs from 100 to -28.
	UTIL_TraceHullIgnore(lowered + Vector(0, 0, 64), lowered - Vector(0, 0, 64), view.m_vHullMin, view.m_vHullMax,
		MASK_SOLID_BASE, nullptr, 0, &trace);
	m_vecCurrentExitEndPoint = trace.m_vecEnd;
	*eyeEndPoint = trace.m_vecEnd + view.m_vView;
	// Matches the exit animation whose attachment was used above.
	m_iCurrentExitAnim = 0;
	return animating->FindSequenceByName("exit_tauremoved");
}
