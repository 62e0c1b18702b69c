/*
 * Receives a drivable vehicle's state from the server and turns it into the driver's view, command
 * limits and HUD. SmoothVehicleView is the centre: it finds the eye, applies damping, blends
 * through enter and exit animations and lays the driver's look over a softened eye. What must last
 * between calls sits in ViewSmoothingData_t: the constructor sets its curves and vehicle pointer,
 * the blend updates it, and OnDataChanged rearms it when the driver leaves.
 */
#include "client/physics/propvehicledriveable.h"

#include <cmath>
#include <cstddef>

#include "client/animation/basecombatcharacter.h"
#include "client/core/clientthinklist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/core/entity/receiveproxies.h"
#include "client/hud/hud.h"
#include "client/hud/hudtexture.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "game/clientclass.h"
#include "game_shared/player/usercmd.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/remapvalue.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar r_VehicleViewClamp("r_VehicleViewClamp", "1", FCVAR_CHEAT);
ConVar r_VehicleViewDampen("r_VehicleViewDampen", "1", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
extern ConVar default_fov;

namespace
{
// The driver's pitch limits about the eye attachment.
const ViewAxisBounds kSeatPitchBounds = {-85.0f, 25.0f};

float Clamp01(float value)
{
	// NaN goes to 0 like a value below the range.
	if (!(value > 0.0f))
		return 0.0f;
	return value < 1.0f ? value : 1.0f;
}

float ReduceAngle180(float angle)
{
	return NormalizeAngle180(angle);
}

// Static because the table refers to these entries after the constructor has returned. The array
// must have room for each entry written there.
ReceiveProp s_VehicleProps[17];
ReceivePropTable s_VehicleTable;

#define VEHICLE_OFFSET(field) static_cast<int>(offsetof(C_PropVehicleDriveable, field))

// Fills the receive table during static initialisation. Objects in one source file are initialised
// in order, so standing above the class record makes the table ready first.
struct VehicleTables
{
	VehicleTables()
	{
		ReceiveProp *p = s_VehicleProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropIntegerWithProxy(p[n++], "m_hPlayer", VEHICLE_OFFSET(m_hPlayer), 4, ReceiveProxyEntityHandle);
		MakeReceivePropInteger(p[n++], "m_nSpeed", VEHICLE_OFFSET(m_nSpeed), 4);
		MakeReceivePropInteger(p[n++], "m_nRPM", VEHICLE_OFFSET(m_nRPM), 4);
		MakeReceivePropFloat(p[n++], "m_flThrottle", VEHICLE_OFFSET(m_flThrottle), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[n++], "m_nBoostTimeLeft", VEHICLE_OFFSET(m_nBoostTimeLeft), 4);
		MakeReceivePropInteger(p[n++], "m_nHasBoost", VEHICLE_OFFSET(m_nHasBoost), 4);
		MakeReceivePropInteger(p[n++], "m_nScannerDisabledWeapons", VEHICLE_OFFSET(m_nScannerDisabledWeapons), 4);
		MakeReceivePropInteger(p[n++], "m_nScannerDisabledVehicle", VEHICLE_OFFSET(m_nScannerDisabledVehicle), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEnterAnimOn", VEHICLE_OFFSET(m_bEnterAnimOn));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bExitAnimOn", VEHICLE_OFFSET(m_bExitAnimOn));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bUnableToFire", VEHICLE_OFFSET(m_bUnableToFire));
		MakeReceivePropVector(p[n++], "m_vecEyeExitEndpoint", VEHICLE_OFFSET(m_vecEyeExitEndpoint), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bHasGun", VEHICLE_OFFSET(m_bHasGun));
		MakeReceivePropVector(p[n++], "m_vecGunCrosshair", VEHICLE_OFFSET(m_vecGunCrosshair), 12, 0,
			ReceiveProxy_VectorToVector);
		// The first entry is a placeholder and is left out, hence the start at p + 1 and the count
		// n - 1.
		s_VehicleTable.Setup(p + 1, n - 1, "DT_PropVehicleDriveable");
	}
} s_VehicleTables;

CClientClassRecord s_VehicleClass("CPropVehicleDriveable", CreateNetworkedEntityOf<C_PropVehicleDriveable>, nullptr,
	&s_VehicleTable);

} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_PropVehicleDriveable, s_VehicleClass, s_VehicleTable)

// The blend's state; what the smoothing curves and the vehicle pointer are
// comes from the vehicle's constructor again.
BEGIN_SIMPLE_DATADESC(ViewSmoothingData_t)
	DEFINE_FIELD(vecAnglesSaved, FIELD_VECTOR),
	DEFINE_FIELD(vecOriginSaved, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(vecAngleDiffSaved, FIELD_VECTOR),
	DEFINE_FIELD(vecAngleDiffMin, FIELD_VECTOR),
	DEFINE_FIELD(bRunningEnterExit, FIELD_BOOLEAN),
	DEFINE_FIELD(bWasRunningAnim, FIELD_BOOLEAN),
	DEFINE_FIELD(flAnimTimeElapsed, FIELD_FLOAT),
	DEFINE_FIELD(flEnterExitDuration, FIELD_FLOAT),
END_DATADESC()

DataDescMap *C_PropVehicleDriveable::GetDataDescription()
{
	return &m_DataMap;
}

BEGIN_SIMPLE_DATADESC_WITH_BASE(C_PropVehicleDriveable, C_BaseEntity)
	DEFINE_EMBEDDED(m_ViewSmoothingData),
END_DATADESC()

// ---------------------------------------------------------------------------
// The seat view.

float RemapAngleByCurve(float zero, float linear, float angle, int *zone)
{
	// Sorts the angle by size: below zero it vanishes, up to linear it is eased in, beyond that it
	// passes unchanged. With the pitch curve of 10 and 45, an angle of 5 gives 0, 27.5 is halfway
	// through the band and gives 22.5, and 45 gives 45, so the zones meet without a jump.
	const float a = ReduceAngle180(angle);
	const float magnitude = std::fabs(a);
	if (magnitude < zero)
	{
		*zone = 0;
		return 0.0f;
	}
	// A curve whose zero meets its linear end has no band to ease across
	// (the division would be 0 / 0): the angle is beyond it.
	if (magnitude <= linear && linear > zero)
	{
		*zone = 1;
		const float t = (magnitude - zero) / (linear - zero);
		const float eased = linear * (3.0f * t * t - 2.0f * t * t * t);
		return a < 0.0f ? -eased : eased;
	}
	*zone = 2;
	return a;
}

// Keeps the unsoftened angle after a large tilt, then eases back to the softened one.
// flReleaseTime has two meanings: while holding it is the time the hold may end, afterwards the
// time the blend began, with 0 for no blend.
float ApplyAngleHold(float current, float target, ViewAngleHold &hold, int zone)
{
	// A hold time of 0 switches holding off, and the softened angle is used directly.
	if (hold.flHoldTime == 0.0f)
		return target;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	if (zone == 2)
	{
		hold.bHolding = true;
		hold.flReleaseTime = now + hold.flHoldTime;
		return current;
	}
	if (hold.bHolding)
	{
		// The easing band does not start a hold but prolongs a running one. The time can run out
		// only while the angle is in the innermost zone.
		if (zone == 1)
		{
			hold.flReleaseTime = now + hold.flHoldTime;
			return current;
		}
		if (now > hold.flReleaseTime)
		{
			hold.bHolding = false;
			hold.flReleaseTime = hold.flReleaseBlendTime > 0.0f ? now : 0.0f;
		}
	}
	if (hold.bHolding)
		return current;
	if (hold.flReleaseTime == 0.0f)
		return target;
	// With a blend time of 0.5 s, the result is halfway to the target after 0.25 s. A release
	// without a blend time stores 0 and has returned above.
	const float t = RemapValueClamped(now - hold.flReleaseTime, 0.0f, hold.flReleaseBlendTime, 0.0f, 1.0f);
	if (t >= 1.0f)
		hold.flReleaseTime = 0.0f;
	return current + (target - current) * t;
}

// Softens pitch and roll, leaving yaw alone. The roll's softening weakens as the pitch grows
// steep: with the constructor's curves, a pitch of 70 gives a weight of 0.5, so a roll of 10,
// which would soften to 0, aims for 5. From 80 on the roll is kept as it is.
void RemapSeatAngles(ViewSmoothingData_t *data, QAngle &angles)
{
	int pitchZone = 0;
	const float pitch = angles.x;
	const float remappedPitch = RemapAngleByCurve(data->flPitchCurveZero, data->flPitchCurveLinear, pitch, &pitchZone);
	angles.z = ReduceAngle180(angles.z);
	float weight = 1.0f;
	if (std::fabs(pitch) > 60.0f)
		weight = RemapValueClamped(std::fabs(remappedPitch), 60.0f, 80.0f, 1.0f, 0.0f);
	int rollZone = 0;
	const float roll = angles.z;
	const float remappedRoll = RemapAngleByCurve(data->flRollCurveZero, data->flRollCurveLinear, roll, &rollZone);
	const float targetRoll = roll + (remappedRoll - roll) * weight;
	angles.x = ApplyAngleHold(pitch, remappedPitch, data->pitchHold, pitchZone);
	angles.z = ApplyAngleHold(roll, targetRoll, data->rollHold, rollZone);
}

// The vehicle's own placement is filled in first and stands when the model has no such attachment;
// valid attachment numbers start at 1.
void VehicleEyePlacement(C_BaseAnimating *vehicle, Vector &origin, QAngle &angles)
{
	origin = vehicle->GetAbsoluteOrigin();
	angles = vehicle->GetAbsoluteAngles();
	const int eyes = vehicle->FindAttachment("vehicle_driver_eyes");
	if (eyes > 0)
		vehicle->GetAttachmentPlacement(eyes, origin, angles);
}

// Multiplies the inverse of the body's rotation by the eye's, which leaves the eye as seen from
// the vehicle. On level ground, a body yaw of 90 and an eye yaw of 100 give 10.
QAngle VehicleEyeAnglesInVehicle(C_BaseAnimating *vehicle)
{
	Vector origin;
	QAngle eyeAngles;
	VehicleEyePlacement(vehicle, origin, eyeAngles);
	Matrix3x4 eye, body, bodyInverse, local;
	AnglesToMatrix3x4(eyeAngles, eye);
	AnglesToMatrix3x4(vehicle->GetAbsoluteAngles(), body);
	InvertRigidMatrix3x4(body, bodyInverse);
	ConcatMatrix3x4(bodyInverse, eye, local);
	QAngle angles;
	Matrix3x4ToAngles(local, angles);
	return angles;
}

// Works out the view in place. Without a vehicle or driver, the origin, angles and field of view
// stay as the caller passed them. It can run several times in a frame, so any step that advances
// the blend must be guarded against repeats.
void SmoothVehicleView(C_BaseEntity *driver, Vector *origin, QAngle *angles, bool enterAnimOn, bool exitAnimOn,
	const Vector &eyeExitEndpoint, ViewSmoothingData_t *data, float *fov)
{
	C_BaseAnimating *vehicle = data->pVehicleEntity;
	if (!vehicle || !driver)
		return;

	// 1-3. The eye, the driver's own look, the vehicle's damping.
	Vector eyeOrigin;
	QAngle eyeAngles;
	VehicleEyePlacement(vehicle, eyeOrigin, eyeAngles);
	Matrix3x4 eyeRotation;
	// Taken before damping, so that the look is measured from the undamped eye and the damping
	// then shows in the final view.
	AnglesToMatrix3x4(eyeAngles, eyeRotation);
	*angles = driver->GetEyeOrientation();
	if (r_VehicleViewDampen.GetInt() && data->bDampenSeatEye)
	{
		// Damping belongs to this class; another kind of vehicle keeps its raw eye.
		if (auto *drivable = dynamic_cast<C_PropVehicleDriveable *>(vehicle))
			drivable->DampenSeatEye(eyeOrigin, eyeAngles);
	}

	// 4. A blend starts with the first call that sees an animation flag.
	const bool running = enterAnimOn || exitAnimOn;
	// Acts on the change from no animation to one and records the view last shown as the blend's
	// start. Marking the current frame as counted keeps its time from being added to the initial
	// 0.01.
	if (running && !data->bWasRunningAnim)
	{
		data->bRunningEnterExit = true;
		data->flAnimTimeElapsed = 0.01f;
		data->nAdvancedFrame = gpGlobals ? gpGlobals->m_nFrameCount : -1;
		data->flEnterExitDuration = vehicle->CurrentSequenceDuration();
		data->vecAnglesSaved = PrimaryViewAngles();
		data->vecOriginSaved = PrimaryViewOrigin();
		// AngleDelta takes the short way round: an eye at 10 and a saved view at 350 differ by 20,
		// not by -340.
		for (int i = 0; i < 3; ++i)
			data->vecAngleDiffSaved[i] = AngleDelta(eyeAngles[i], data->vecAnglesSaved[i]);
		data->vecAngleDiffMin = data->vecAngleDiffSaved;
	}
	data->bWasRunningAnim = running;

	// 5. While blending the view follows the eye.
	float fraction = 0.0f;
	float fovFraction = 0.0f;
	// The blend outlasts the animation flags if its time is not yet up, and goes on while a flag
	// stays set after it.
	const bool blending = running || data->bRunningEnterExit;
	if (blending)
	{
		*angles = eyeAngles;
		// The blend takes each frame's time once, at the frame's first ask
		// (the eye point asks as well as the renderer): every ask of a frame
		// sees the same point of the blend.
		if (gpGlobals && data->nAdvancedFrame != gpGlobals->m_nFrameCount)
		{
			data->flAnimTimeElapsed += gpGlobals->m_flFrameTime;
			data->nAdvancedFrame = gpGlobals->m_nFrameCount;
		}
		const float duration = data->flEnterExitDuration;
		// A sequence without length (or a restored record without one)
		// ends the blend at once.
		if (duration > 0.0f)
		{
			fraction = Clamp01(data->flAnimTimeElapsed / duration);
			// The field of view arrives early: for a sequence of 2 s it is done at 1.7 s, the
			// position at 2 s.
			fovFraction = Clamp01(data->flAnimTimeElapsed / (duration * 0.85f));
		}
		else
			fraction = fovFraction = 1.0f;
		if (fraction >= 1.0f)
		{
			data->bRunningEnterExit = false;
			// The driver's view angles are kept in the vehicle's frame: the
			// eye's own angles there make him look where the eye looks.
			if (!exitAnimOn && engine)
				engine->SetViewAngles(VehicleEyeAnglesInVehicle(vehicle));
		}
	}

	// 6. The look relative to the eye, the eye's pitch and roll softened.
	Matrix3x4 lookRotation;
	AnglesToMatrix3x4(*angles, lookRotation);
	Matrix3x4 eyeInverse;
	InvertRigidMatrix3x4(eyeRotation, eyeInverse);
	Matrix3x4 relative;
	// During an undamped blend the look equals the eye, so this is the identity and the view below
	// is simply the softened eye.
	ConcatMatrix3x4(eyeInverse, lookRotation, relative);
	// Must follow the relative look. Softening the angles earlier would change the base that the
	// look is measured from.
	if (data->bClampEyeAngles)
		RemapSeatAngles(data, eyeAngles);
	Matrix3x4 eyeTransform;
	AnglesOriginToMatrix3x4(eyeAngles, eyeOrigin, eyeTransform);
	Matrix3x4 view;
	ConcatMatrix3x4(eyeTransform, relative, view);
	Matrix3x4ToAngles(view, *angles);
	// Column 3 holds the translation. The look carries none, so this is the eye's position.
	Matrix3x4ColumnToVector(view, 3, *origin);

	// 7. Seated: the seat's own field of view.
	if (!blending)
	{
		if (fov)
			*fov = data->flFOV;
		return;
	}

	// 8. The remaining angular gap only shrinks, along the eased curve.
	const float eased = Clamp01(3.0f * fraction * fraction - 2.0f * fraction * fraction * fraction);
	for (int i = 0; i < 3; ++i)
	{
		// With a saved difference of 40 and eased at 0.5, up to 20 may remain. If the eye is by
		// now within 15 of the last view, 15 is kept, and a later, wider gap cannot raise it
		// again.
		const float allowed = (1.0f - eased) * data->vecAngleDiffSaved[i];
		const float gap = AngleDelta(eyeAngles[i], data->vecAnglesSaved[i]);
		if (std::fabs(data->vecAngleDiffMin[i]) > std::fabs(gap))
			data->vecAngleDiffMin[i] = gap;
		if (std::fabs(data->vecAngleDiffMin[i]) > std::fabs(allowed))
			data->vecAngleDiffMin[i] = allowed;
	}
	// Taking the remaining gap off the eye's direction starts the blend near the old view and ends
	// it on the eye.
	for (int i = 0; i < 3; ++i)
		(*angles)[i] -= data->vecAngleDiffMin[i];
	// The next call measures its gap from this result, not from the view at the blend's start.
	data->vecAnglesSaved = *angles;

	// 9. Origin and field of view.
	const Vector seat = *origin;
	const float defaultFov = default_fov.GetFloat();
	// Leaving moves from the seat to the exit point and from the seat's field of view to the
	// default. Entering runs from the saved view to the seat and the other way round. A seat value
	// of 0 leaves the caller's field of view alone.
	if (exitAnimOn)
	{
		*origin = seat + (eyeExitEndpoint - seat) * eased;
		if (data->flFOV != 0.0f && fov)
			*fov = data->flFOV + (defaultFov - data->flFOV) * fovFraction;
	}
	else
	{
		*origin = data->vecOriginSaved + (seat - data->vecOriginSaved) * eased;
		if (data->flFOV != 0.0f && fov)
			*fov = defaultFov + (data->flFOV - defaultFov) * fovFraction;
	}
}

// Steps once per call, so the pulse follows the drawing rate and not the clock. After the first
// call it falls from 255 to 65 in steps of 10 over 20 calls, then climbs from 55 to 245 over the
// next 20. The caller keeps the three state values.
int NextIconPulseBlue(int &step, bool &down, bool &started)
{
	if (!started)
	{
		started = true;
		step = 0;
		down = true;
		return 255;
	}
	const int blue = down ? 255 - 10 * step : 55 + 10 * step;
	step = (step + 1) % 20;
	if (step == 0)
		down = !down;
	return blue;
}

// ---------------------------------------------------------------------------
// The drivable vehicle.

C_PropVehicleDriveable::C_PropVehicleDriveable()
{
	m_ViewSmoothingData.pVehicleEntity = this;
	m_ViewSmoothingData.bClampEyeAngles = true;
	m_ViewSmoothingData.bDampenSeatEye = true;
	m_ViewSmoothingData.flPitchCurveZero = 10.0f;
	m_ViewSmoothingData.flPitchCurveLinear = 45.0f;
	m_ViewSmoothingData.flRollCurveZero = 20.0f;
	m_ViewSmoothingData.flRollCurveLinear = 90.0f;
	// Registers the crosshair point for interpolation between server updates. The entry refers to
	// a member, so the destructor has to drop it.
	ChangeInterpolationEntry(&m_vecGunCrosshair, &m_iv_vecGunCrosshair, LATCH_SIMULATION_VAR, true);
}

C_PropVehicleDriveable::~C_PropVehicleDriveable()
{
	DropInterpolationEntry(&m_vecGunCrosshair);
}

int C_PropVehicleDriveable::GetShadowKind()
{
	if (!StudioHeader() || (m_fEffects & (EF_NOSHADOW | EF_NODRAW)))
		return SHADOWS_NONE;
	return SHADOWS_RENDER_TO_TEXTURE;
}

// Remembers the driver before the update overwrites the handle; OnDataChanged needs both to see a
// change.
void C_PropVehicleDriveable::BeforeDataChange(int updateType)
{
	BaseClass::BeforeDataChange(updateType);
	m_hPreviousDriver = m_hPlayer;
}

// Acts when the seat goes from empty to taken or back. The think that refreshes the shadow is
// scheduled only by a driver's arrival.
void C_PropVehicleDriveable::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	C_BaseEntity *driver = ResolveClientHandle(m_hPlayer);
	C_BaseEntity *previous = ResolveClientHandle(m_hPreviousDriver);
	if (driver && !previous)
	{
		OnDriverEntered(driver);
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
	}
	else if (!driver && previous)
	{
		// Without this, a flag left over from the last animation would keep the next entry from
		// starting its own blend.
		m_ViewSmoothingData.bWasRunningAnim = false;
		ScheduleClientThink(CLIENT_THINK_NEVER);
	}
}

void C_PropVehicleDriveable::RunClientThink()
{
	// Marks the shadow's texture as out of date at each think, so it is drawn anew while the
	// vehicle is driven.
	if (CClientShadowMgr *shadows = ClientShadowMgr())
		shadows->MarkRenderToTextureShadowDirty(GetShadowHandleValue());
}

// Limits the signed distance from the eye, not the angle itself, so a wrap does no harm: with the
// eye at 350, a limit of 25 and an angle of 20, the distance 30 becomes 25 and the result is 375.
// It is not brought back into a usual range.
float ClampAngleAbout(float angle, float eye, float minimum, float maximum)
{
	float d = AngleDelta(angle, eye);
	if (d > maximum)
		d = maximum;
	else if (d < minimum)
		d = minimum;
	return eye + d;
}

// A null range leaves that axis as it was. The limits are relative to where the eye attachment
// points now, so they move with the vehicle.
void C_PropVehicleDriveable::ClampViewToSeat(const ViewAxisBounds *yaw, const ViewAxisBounds *pitch,
	const ViewAxisBounds *roll, QAngle &angles)
{
	Vector eyeOrigin;
	QAngle eyeAngles;
	VehicleEyePlacement(this, eyeOrigin, eyeAngles);
	if (yaw)
		angles.y = ClampAngleAbout(angles.y, eyeAngles.y, yaw->flMin, yaw->flMax);
	if (pitch)
		angles.x = ClampAngleAbout(angles.x, eyeAngles.x, pitch->flMin, pitch->flMax);
	if (roll)
		angles.z = ClampAngleAbout(angles.z, eyeAngles.z, roll->flMin, roll->flMax);
}

// Gives null for an empty seat and also for a driver that is not a combat character.
C_BaseCombatCharacter *SeatDriver(const CBaseHandle &driver)
{
	return dynamic_cast<C_BaseCombatCharacter *>(ResolveClientHandle(driver));
}

int SeatRoleOf(const CBaseHandle &driver, C_BaseCombatCharacter *passenger)
{
	return static_cast<C_BaseEntity *>(passenger) == ResolveClientHandle(driver) ? VEHICLE_ROLE_DRIVER : -1;
}

void C_PropVehicleDriveable::AdjustCommandAngles(C_BasePlayer *player, CUserCmd *command)
{
	if (r_VehicleViewClamp.GetInt())
		ClampViewToSeat(nullptr, &kSeatPitchBounds, nullptr, command->viewangles);
}

// Draws the crosshair at the gun's aim point and a pulsing icon for each scanner effect. The
// weapon icon needs a gun as well as its flag; the vehicle icon needs just its flag.
void C_PropVehicleDriveable::DrawVehicleHud()
{
	const int width = QueryScreenWidth();
	const int height = QueryScreenHeight();
	if (m_bHasGun)
	{
		if (const CHudTexture *crosshair = gHUD.LookupIcon("gunhair"))
		{
			Vector screen;
			WorldToScreenNormalized(m_vecGunCrosshair, screen);
			// A point behind the view lands far off the screen.
			int x = width / 2 + ScreenPixelFromFloat(0.5f * screen.x * static_cast<float>(width) + 0.5f);
			// Subtracted because screen rows count downwards while the normalised height counts
			// upwards.
			int y = height / 2 - ScreenPixelFromFloat(0.5f * screen.y * static_cast<float>(height) + 0.5f);
			// Moves from the aim point to the texture's top left corner, so that its middle sits
			// on the aim.
			x -= crosshair->Width() / 2;
			y -= crosshair->Height() / 2;
			crosshair->DrawAt(x, y, m_bUnableToFire ? gHUD.m_clrCaution : gHUD.m_clrNormal);
		}
		if (m_nScannerDisabledWeapons)
		{
			if (const CHudTexture *icon = gHUD.LookupIcon("dmg_bio"))
			{
				// Each icon has its own pulse state. Sharing one would advance it twice in a frame
				// when both are drawn.
				const int blue =
					NextIconPulseBlue(m_nWeaponIconPulseStep, m_bWeaponIconPulseDown, m_bWeaponIconPulseStarted);
				// Positions are given on a 640 by 480 grid and scaled to the screen: at 1920 wide,
				// 385 becomes 1155.
				const int x = static_cast<int>(static_cast<float>(width) / 640.0f * 385.0f);
				const int y = static_cast<int>(static_cast<float>(height) / 480.0f *
					static_cast<float>(467 - icon->Height() / 2));
				icon->DrawAt(x, y, Color(0, 0, blue, 255));
			}
		}
	}
	if (m_nScannerDisabledVehicle)
	{
		if (const CHudTexture *icon = gHUD.LookupIcon("dmg_bio"))
		{
			const int blue =
				NextIconPulseBlue(m_nVehicleIconPulseStep, m_bVehicleIconPulseDown, m_bVehicleIconPulseStarted);
			const int x = static_cast<int>(static_cast<float>(width) / 640.0f * 410.0f);
			// The icon is centred on row 467 of the grid. An icon 32 high on a screen 1080 high
			// starts at 451 on the grid, which is row 1014 once the fraction is cut off.
			const int y =
				static_cast<int>(static_cast<float>(height) / 480.0f * static_cast<float>(467 - icon->Height() / 2));
			icon->DrawAt(x, y, Color(0, 0, blue, 255));
		}
	}
}
