// The client half of the server's drivable vehicle ("CPropVehicleDriveable",
// "DT_PropVehicleDriveable") and the seat view every client vehicle shares.
//
// The vehicle receives its driver, speed, throttle, the gun's aim point and
// the enter and exit animation flags, and answers the player's view code
// through IClientVehicle: the driver sees from the model's attachment
// "vehicle_driver_eyes" (the vehicle's own origin and angles when the model
// has none). SmoothVehicleView keeps the driver's free look relative to that
// eye, softens the eye's pitch and roll through curves (RemapSeatAngles),
// and while an enter or exit animation plays blends the view from where the
// player looked before into the seat (or from the seat to the exit point),
// the field of view finishing its blend at 85 % of the animation and the
// position and angles at 100 %. The blend takes each frame's time once,
// however often the seat's view is asked for in that frame (the player's
// eye point asks too). It keeps all of its state in the vehicle's
// ViewSmoothingData_t and allocates nothing.
//
// DrawVehicleHud draws the gun's crosshair (HUD icon "gunhair", in the
// scheme's "Caution" colour while the gun cannot fire) and the pulsing
// "dmg_bio" icons of disabled weapons and a disabled vehicle.
//
//   ViewSmoothingData_t data;          // a test's own record
//   SmoothVehicleView(driver, &origin, &angles, false, false, exitPoint, &data, &fov);
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/interpolatedvar.h"
#include "client/player/iclientvehicle.h"
#include "game_shared/save/datadesc.h"
#include "tier1/vector.h"

// The hold of one view axis beyond its curve (holding is off while
// flHoldTime is 0).
struct ViewAngleHold
{
	float flHoldTime = 0.0f;        // seconds; 0 switches holding off
	bool bHolding = false;
	float flReleaseTime = 0.0f;     // a time; 0 when no release blend runs
	float flReleaseBlendTime = 0.0f; // seconds
};

// The state of SmoothVehicleView for one vehicle.
struct ViewSmoothingData_t
{
	DECLARE_DATADESC_MAP()

	C_BaseAnimating *pVehicleEntity = nullptr; // whose eye attachment is used
	bool bClampEyeAngles = false;              // remap the eye's pitch and roll
	float flPitchCurveZero = 0.0f;             // degrees
	float flPitchCurveLinear = 0.0f;           // degrees
	float flRollCurveZero = 0.0f;              // degrees
	float flRollCurveLinear = 0.0f;            // degrees
	float flFOV = 0.0f;                        // the seat's field of view; 0: the caller's own
	ViewAngleHold pitchHold;
	ViewAngleHold rollHold;
	bool bDampenSeatEye = false;     // call the vehicle's DampenSeatEye
	bool bRunningEnterExit = false;  // an enter or exit blend runs
	bool bWasRunningAnim = false;    // an animation flag was on at the last call
	float flAnimTimeElapsed = 0.0f;  // seconds since the blend started
	float flEnterExitDuration = 0.0f; // seconds: the sequence's length at the blend start
	QAngle vecAnglesSaved{0.0f, 0.0f, 0.0f};     // angles at the blend start, then the last output
	Vector vecOriginSaved{0.0f, 0.0f, 0.0f};     // view origin at the blend start
	QAngle vecAngleDiffSaved{0.0f, 0.0f, 0.0f};  // eye minus start angles at the blend start
	QAngle vecAngleDiffMin{0.0f, 0.0f, 0.0f};    // the smallest remaining gap per axis
	int nAdvancedFrame = -1; // the frame whose time the blend last took (not saved)
};

// The angle (reduced to -180..180) through a curve: 0 below zero (zone 0),
// eased from 0 to linear between zero and linear (zone 1), unchanged beyond
// (zone 2). Zero equal to linear has no easing band: |a| at zero is zone 2.
float RemapAngleByCurve(float zero, float linear, float angle, int *zone);
// The eye's pitch through the pitch curve and its roll through the roll
// curve, the roll curve fading out between 60 and 80 degrees of pitch.
void RemapSeatAngles(ViewSmoothingData_t *data, QAngle &angles);
// The target, or the current value while the axis is held beyond its curve
// (then blended back over the release time).
float ApplyAngleHold(float current, float target, ViewAngleHold &hold, int zone);

// The seat view of the driver in the vehicle of the record (origin and
// angles out; the field of view out when given). Call it only with a
// driver.
void SmoothVehicleView(C_BaseEntity *driver, Vector *origin, QAngle *angles, bool enterAnimOn, bool exitAnimOn,
	const Vector &eyeExitEndpoint, ViewSmoothingData_t *data, float *fov);

// The origin and angles of the vehicle's "vehicle_driver_eyes" attachment;
// the entity's own origin and angles when the model has none.
void VehicleEyePlacement(C_BaseAnimating *vehicle, Vector &origin, QAngle &angles);
// The eye attachment's angles in the vehicle's own frame. A seated driver's
// view angles are kept in that frame (his eye turns them through the
// vehicle's transform), so this is what they are set to or drawn toward to
// look where the eye looks.
QAngle VehicleEyeAnglesInVehicle(C_BaseAnimating *vehicle);

// The angle held within (minimum, maximum) degrees about the eye's angle:
// the eye's angle plus their difference (the short way round), limited to
// the maximum when above it, else to the minimum when below it.
float ClampAngleAbout(float angle, float eye, float minimum, float maximum);

// Optional (minimum, maximum) bounds of one view axis, in degrees.
struct ViewAxisBounds
{
	float flMin;
	float flMax;
};

// The character a vehicle's received driver handle names (none when it
// does not resolve), and the role of a passenger: the driver's (0) when it
// is that driver (also when both are none), else -1.
C_BaseCombatCharacter *SeatDriver(const CBaseHandle &driver);
int SeatRoleOf(const CBaseHandle &driver, C_BaseCombatCharacter *passenger);

// The seat operations every client vehicle with one seat answers alike,
// over the fields of Vehicle (the class deriving from it): its received
// driver m_hPlayer, animation flags m_bEnterAnimOn and m_bExitAnimOn, exit
// point m_vecEyeExitEndpoint, seat record m_ViewSmoothingData and field of
// view m_flVehicleFOV. The driver sees through SmoothVehicleView; the
// movement hooks do nothing and the seat never uses the player's weapons.
template <class Vehicle>
class CClientSeatVehicle : public IClientVehicle
{
public:
	C_BaseCombatCharacter *PassengerInRole(int role) override
	{
		return role == VEHICLE_ROLE_DRIVER ? SeatDriver(Self().m_hPlayer) : nullptr;
	}
	int RoleOfPassenger(C_BaseCombatCharacter *passenger) override { return SeatRoleOf(Self().m_hPlayer, passenger); }
	void PassengerView(int role, Vector *origin, QAngle *angles) override
	{
		Vehicle &vehicle = Self();
		if (C_BaseEntity *driver = ResolveClientHandle(vehicle.m_hPlayer))
			SmoothVehicleView(driver, origin, angles, vehicle.m_bEnterAnimOn, vehicle.m_bExitAnimOn,
				vehicle.m_vecEyeExitEndpoint, &vehicle.m_ViewSmoothingData, &vehicle.m_flVehicleFOV);
	}
	bool PassengerUsesOwnWeapons(int role) override { return false; }
	void PrepareMove(C_BasePlayer *, CUserCmd *, IMoveHelper *, CMoveRecord *) override {}
	void RunMove(C_BasePlayer *, CMoveRecord *) override {}
	void FinishMove(C_BasePlayer *, CUserCmd *, CMoveRecord *) override {}
	void PassengerPostFrame(C_BasePlayer *) override {}
	void GetSeatFOV(float &fov) override { fov = Self().m_flVehicleFOV; }
	bool IsVehiclePredicted() override { return false; }
	C_BaseEntity *GetVehicleEntity() override { return &Self(); }

protected:
	~CClientSeatVehicle() = default;

private:
	Vehicle &Self() { return static_cast<Vehicle &>(*this); }
};

class C_PropVehicleDriveable : public C_BaseAnimating, public CClientSeatVehicle<C_PropVehicleDriveable>
{
public:
	typedef C_BaseAnimating BaseClass;

	C_PropVehicleDriveable();
	~C_PropVehicleDriveable() override;

	const char *GetDeclaredClassName() override { return "C_PropVehicleDriveable"; }
	const char *GetNetworkClassName() override { return "C_PropVehicleDriveable"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	DECLARE_DATADESC_MAP()
	DataDescMap *GetDataDescription() override;

	IClientVehicle *GetVehicleInterface() override { return this; }
	// The vehicle's animation comes from the server.
	bool AnimatesItself() override { return false; }
	// No shadow without a studio model or when hidden; otherwise a
	// render-to-texture shadow.
	int GetShadowKind() override;
	void BeforeDataChange(int updateType) override;
	// A driver getting in starts the every-frame think; one getting out
	// stops it and lets the next entry start a fresh blend.
	void OnDataChanged(int updateType) override;
	// The shadow follows the driven vehicle.
	void RunClientThink() override;

	// Hook to damp the eye attachment's motion (nothing here).
	virtual void DampenSeatEye(Vector &eyeOrigin, QAngle &eyeAngles) {}
	virtual void OnDriverEntered(C_BaseEntity *driver) {}
	// Each axis with bounds is held within them about the eye's angle.
	virtual void ClampViewToSeat(const ViewAxisBounds *yaw, const ViewAxisBounds *pitch, const ViewAxisBounds *roll,
		QAngle &angles);
	virtual void AssignVehicleFOV(float fov) { m_flVehicleFOV = fov; }

	// IClientVehicle (the seat's common operations come from
	// CClientSeatVehicle). The driver's pitch held to -85..25 about the eye
	// while r_VehicleViewClamp is on.
	void AdjustCommandAngles(C_BasePlayer *player, CUserCmd *command) override;
	void DrawVehicleHud() override;
	void GetSeatClipPlanes(float &zNear, float &zFar) override { zNear = 6.0f; }

	C_BaseEntity *Driver() const { return ResolveClientHandle(m_hPlayer); }
	// The driver is climbing in or out (the vehicle HUD stays hidden).
	bool IsPlayingEntryOrExit() const { return m_bEnterAnimOn || m_bExitAnimOn; }

	CBaseHandle m_hPlayer;
	int m_nSpeed = 0;
	int m_nRPM = 0;
	float m_flThrottle = 0.0f;
	int m_nBoostTimeLeft = 0;
	int m_nHasBoost = 0;
	int m_nScannerDisabledWeapons = 0;
	int m_nScannerDisabledVehicle = 0;
	int m_nWeaponIconPulseStep = 0;
	bool m_bWeaponIconPulseDown = false;
	bool m_bWeaponIconPulseStarted = false;
	int m_nVehicleIconPulseStep = 0;
	bool m_bVehicleIconPulseDown = false;
	bool m_bVehicleIconPulseStarted = false;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	float m_flVehicleFOV = 0.0f;
	Vector m_vecGunCrosshair{0.0f, 0.0f, 0.0f};
	CInterpolatedVar<Vector> m_iv_vecGunCrosshair{"C_PropVehicleDriveable::m_iv_vecGunCrosshair"};
	Vector m_vecEyeExitEndpoint{0.0f, 0.0f, 0.0f};
	bool m_bHasGun = false;
	bool m_bUnableToFire = false;
	CBaseHandle m_hPreviousDriver;
	ViewSmoothingData_t m_ViewSmoothingData;
};

// One step of a disabled icon's pulse: the blue value of this draw (255 at
// the first), then the step and direction moved on (twenty draws each way).
int NextIconPulseBlue(int &step, bool &down, bool &started);
