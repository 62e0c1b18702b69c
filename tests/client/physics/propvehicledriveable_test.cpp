// The drivable vehicle's seat view: the angle curves, the seated view, the
// enter and exit blends (field of view done at 85 %, position at 100 %),
// the seat's pitch limit, the driver's arrival and departure, and the pulse
// of the disabled icons.
#include "client/physics/propvehicledriveable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtexture.h"
#include "client/view/viewrender.h"
#include "fakeengineclient.h"
#include "game_shared/player/usercmd.h"
#include "testglobals.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

extern ConVar r_VehicleViewClamp;

namespace
{
// A vehicle without a model: its eye is its own origin and angles, and its
// sequence lasts 0.1 s.
class CTestVehicle final : public C_PropVehicleDriveable
{
public:
	void OnDriverEntered(C_BaseEntity *driver) override { m_Entered.push_back(driver); }
	std::vector<C_BaseEntity *> m_Entered;
};

class VehicleViewTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Globals.emplace(gpGlobals, 10.0f);
		gpGlobals->m_flFrameTime = 0.02f;
		m_pVehicle = new CTestVehicle;
		m_pVehicle->InitNetworkedEntity(300, 1);
		m_pDriver = new C_BaseEntity;
		m_pDriver->InitNetworkedEntity(301, 1);
		SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
		SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
	}
	void TearDown() override
	{
		m_pDriver->ReleaseObject();
		m_pVehicle->ReleaseObject();
		m_Globals.reset();
		engine = m_pEngineBefore;
	}

	// One seat view of the vehicle's record with its flags, each in a frame
	// of its own unless sameFrame.
	void View(bool enter, bool exit, Vector &origin, QAngle &angles, float &fov, bool sameFrame = false)
	{
		if (!sameFrame)
			++gpGlobals->m_nFrameCount;
		SmoothVehicleView(m_pDriver, &origin, &angles, enter, exit, m_ExitPoint, &m_pVehicle->m_ViewSmoothingData,
			&fov);
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	std::optional<CScopedTestGlobals> m_Globals;
	CTestVehicle *m_pVehicle = nullptr;
	C_BaseEntity *m_pDriver = nullptr;
	Vector m_ExitPoint{0.0f, 200.0f, 0.0f};
};
} // namespace

TEST(VehicleViewCurves, RemapAngleByCurveEasesBetweenZeroAndLinear)
{
	const struct
	{
		float zero, linear, angle, result;
		int zone;
	} cases[] = {
		{10, 45, 5, 0, 0}, {10, 45, -9.9f, 0, 0}, {10, 45, 10, 0, 1}, {10, 45, 27.5f, 22.5f, 1},
		{10, 45, -27.5f, -22.5f, 1}, {10, 45, 45, 45, 1}, {10, 45, 60, 60, 2}, {10, 45, 370, 0, 1},
		{10, 45, 190, -170, 2},
		// No band between zero and linear: beyond the curve, not 0 / 0.
		{20, 20, 20, 20, 2}, {20, 20, -25, -25, 2}, {20, 20, 19, 0, 0},
	};
	for (const auto &c : cases)
	{
		int zone = -1;
		const float result = RemapAngleByCurve(c.zero, c.linear, c.angle, &zone);
		EXPECT_NEAR(result, c.result, 1e-4f) << c.zero << " " << c.linear << " " << c.angle;
		EXPECT_EQ(zone, c.zone) << c.angle;
	}
}

// Up to 60 degrees of pitch the roll follows its curve; from 80 degrees of
// remapped pitch on the eye's own roll passes; between, it fades.
TEST(VehicleViewCurves, TheRollCurveFadesOutWithSteepPitch)
{
	const struct
	{
		float pitch, roll, pitchOut, rollOut;
	} cases[] = {
		{5, 15, 0, 0},       // both under their curves' zeros
		{60, 15, 60, 0},     // pitch beyond its curve, roll fully remapped
		{85, 15, 85, 15},    // steep: the roll passes unchanged
		{70, 15, 70, 7.5f},  // half way between 60 and 80: half the curve
		{0, 370, 0, 0},      // the roll reduced to -180..180 first
	};
	for (const auto &c : cases)
	{
		ViewSmoothingData_t data;
		data.flPitchCurveZero = 10;
		data.flPitchCurveLinear = 45;
		data.flRollCurveZero = 20;
		data.flRollCurveLinear = 90;
		QAngle angles(c.pitch, 33, c.roll);
		RemapSeatAngles(&data, angles);
		EXPECT_NEAR(angles.x, c.pitchOut, 1e-4f) << c.pitch << " " << c.roll;
		EXPECT_FLOAT_EQ(angles.y, 33.0f);
		EXPECT_NEAR(angles.z, c.rollOut, 1e-4f) << c.pitch << " " << c.roll;
	}
}

TEST(VehicleViewCurves, AHeldAxisKeepsItsValueBeyondTheCurveAndBlendsBackAfterRelease)
{
	CScopedTestGlobals scope(gpGlobals, 10.0f);
	ViewAngleHold hold;
	EXPECT_EQ(ApplyAngleHold(50, 20, hold, 2), 20) << "no hold time: the target";
	hold.flHoldTime = 1.0f;
	hold.flReleaseBlendTime = 2.0f;
	EXPECT_EQ(ApplyAngleHold(50, 20, hold, 2), 50);
	EXPECT_TRUE(hold.bHolding);
	EXPECT_FLOAT_EQ(hold.flReleaseTime, 11.0f);
	gpGlobals->m_flCurTime = 10.5f;
	EXPECT_EQ(ApplyAngleHold(50, 20, hold, 0), 50) << "still held";
	gpGlobals->m_flCurTime = 11.5f;
	EXPECT_EQ(ApplyAngleHold(50, 20, hold, 0), 50) << "released now: the blend starts at 0";
	EXPECT_FALSE(hold.bHolding);
	gpGlobals->m_flCurTime = 12.5f;
	EXPECT_FLOAT_EQ(ApplyAngleHold(50, 20, hold, 0), 35.0f);
	gpGlobals->m_flCurTime = 13.5f;
	EXPECT_FLOAT_EQ(ApplyAngleHold(50, 20, hold, 0), 20.0f);
	EXPECT_EQ(hold.flReleaseTime, 0.0f);
}

// Seated, the field of view is the record's own, also when it is 0; the
// free look stays relative to the eye, whose small pitch is flattened; the
// vehicle's origin serves as the eye of a model without one.
TEST_F(VehicleViewTest, SeatedTheViewFollowsTheEyeWithTheSeatsFieldOfView)
{
	m_pVehicle->SetAbsoluteOrigin(Vector(100, 50, 20));
	m_pVehicle->SetAbsoluteAngles(QAngle(5, 90, 0));
	m_pDriver->SetAbsoluteAngles(QAngle(5, 90, 0));
	for (float seatFov : {75.0f, 0.0f})
	{
		m_pVehicle->m_ViewSmoothingData.flFOV = seatFov;
		Vector origin;
		QAngle angles;
		float fov = -1.0f;
		View(false, false, origin, angles, fov);
		EXPECT_EQ(fov, seatFov);
		EXPECT_NEAR(origin.x, 100, 1e-3f);
		EXPECT_NEAR(origin.y, 50, 1e-3f);
		EXPECT_NEAR(origin.z, 20, 1e-3f);
		EXPECT_NEAR(angles.x, 0, 1e-3f) << "5 degrees of pitch lie under the curve";
		EXPECT_NEAR(angles.y, 90, 1e-3f);
	}

	// Looking 30 degrees left of the eye stays 30 degrees left of it.
	m_pDriver->SetAbsoluteAngles(QAngle(5, 120, 0));
	m_pVehicle->m_ViewSmoothingData.bClampEyeAngles = false;
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	View(false, false, origin, angles, fov);
	EXPECT_NEAR(angles.y, 120, 1e-3f);
	EXPECT_NEAR(angles.x, 5, 1e-3f);
}

// Entering from the previous view at the world origin into a seat at
// (100, 0, 0): the field of view reaches the seat's at 85 % of the 0.1 s
// sequence, the position at 100 %; then the engine's angles snap to the eye,
// in the vehicle's own frame (where a seated driver's view angles are kept:
// straight ahead, not the vehicle's world yaw 30).
TEST_F(VehicleViewTest, TheEnterBlendEndsTheFieldOfViewBeforeThePosition)
{
	m_pVehicle->SetAbsoluteOrigin(Vector(100, 0, 0));
	m_pVehicle->SetAbsoluteAngles(QAngle(0, 30, 0));
	m_pVehicle->m_ViewSmoothingData.flFOV = 60.0f;
	m_Engine.m_ViewAngles.Init(0, 0, 0);
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	// Elapsed 0.01, 0.03, 0.05, 0.07: both still blending.
	float lastX = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		View(true, false, origin, angles, fov);
		EXPECT_GT(fov, 60.0f) << i;
		EXPECT_LT(fov, 90.0f) << i;
		EXPECT_GT(origin.x, lastX) << i;
		lastX = origin.x;
	}
	// 0.09: the field of view is done, the position is not.
	View(true, false, origin, angles, fov);
	EXPECT_FLOAT_EQ(fov, 60.0f);
	EXPECT_NEAR(origin.x, 97.2f, 1e-3f);
	EXPECT_TRUE(m_pVehicle->m_ViewSmoothingData.bRunningEnterExit);
	// 0.11, the animation flag already off: the blend ends at the seat and
	// the engine's angles are the eye's.
	View(false, false, origin, angles, fov);
	EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
	EXPECT_NEAR(angles.y, 30.0f, 1e-3f);
	EXPECT_FALSE(m_pVehicle->m_ViewSmoothingData.bRunningEnterExit);
	EXPECT_NEAR(m_Engine.m_ViewAngles.y, 0.0f, 1e-3f);
	// Seated.
	View(false, false, origin, angles, fov);
	EXPECT_FLOAT_EQ(fov, 60.0f);
}

// The eye point asks for the seat's view as well as the renderer: asked
// three times in a frame, the blend still takes that frame's time once.
TEST_F(VehicleViewTest, TheBlendTakesEachFramesTimeOnceHoweverOftenItIsAsked)
{
	m_pVehicle->SetAbsoluteOrigin(Vector(100, 0, 0));
	const ViewSmoothingData_t &data = m_pVehicle->m_ViewSmoothingData;
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	View(true, false, origin, angles, fov);
	EXPECT_FLOAT_EQ(data.flAnimTimeElapsed, 0.01f);
	const Vector first = origin;
	for (int i = 0; i < 2; ++i)
	{
		View(true, false, origin, angles, fov, true);
		EXPECT_FLOAT_EQ(data.flAnimTimeElapsed, 0.01f);
		EXPECT_NEAR((origin - first).Length(), 0.0f, 1e-4f) << "ask " << i + 2;
	}
	View(true, false, origin, angles, fov);
	EXPECT_FLOAT_EQ(data.flAnimTimeElapsed, 0.03f);
	EXPECT_GT(origin.x, first.x);
}

// Leaving: from the seat to the exit point, the field of view back to the
// default; the engine's angles are left alone.
TEST_F(VehicleViewTest, TheExitBlendRunsFromTheSeatToTheExitPoint)
{
	m_pVehicle->SetAbsoluteOrigin(Vector(0, 0, 0));
	m_pVehicle->m_ViewSmoothingData.flFOV = 60.0f;
	m_Engine.m_ViewAngles.Init(1, 2, 3);
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	View(false, true, origin, angles, fov);
	EXPECT_NEAR(origin.y, 5.6f, 1e-3f);
	EXPECT_GT(fov, 60.0f);
	EXPECT_LT(fov, 64.0f);
	for (int i = 0; i < 5; ++i)
		View(false, true, origin, angles, fov);
	EXPECT_NEAR(origin.y, 200.0f, 1e-3f);
	EXPECT_FLOAT_EQ(fov, 90.0f);
	EXPECT_EQ(m_Engine.m_ViewAngles, QAngle(1, 2, 3));
}

// A record restored mid-blend with a sequence of no length ends the blend
// at once, at the seat (no division by 0).
TEST_F(VehicleViewTest, ABlendOfNoLengthEndsAtOnce)
{
	m_pVehicle->SetAbsoluteOrigin(Vector(40, 0, 0));
	ViewSmoothingData_t &data = m_pVehicle->m_ViewSmoothingData;
	data.bRunningEnterExit = true;
	data.flEnterExitDuration = 0.0f;
	data.flAnimTimeElapsed = 0.0f;
	data.flFOV = 70.0f;
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	View(false, false, origin, angles, fov);
	EXPECT_NEAR(origin.x, 40.0f, 1e-3f);
	EXPECT_FLOAT_EQ(fov, 70.0f);
	EXPECT_FALSE(data.bRunningEnterExit);
}

TEST_F(VehicleViewTest, TheDriversPitchIsHeldWithinTheSeatsLimitsWhileTheClampIsOn)
{
	m_pVehicle->SetAbsoluteAngles(QAngle(10, 0, 0));
	const struct
	{
		int clamp;
		float pitch, result;
	} cases[] = {{1, 40, 35}, {1, -89, -75}, {1, 0, 0}, {1, 200, -75}, {0, 40, 40}};
	for (const auto &c : cases)
	{
		r_VehicleViewClamp.SetStringValue(c.clamp ? "1" : "0");
		CUserCmd command;
		command.viewangles.Init(c.pitch, 70, 5);
		m_pVehicle->AdjustCommandAngles(nullptr, &command);
		EXPECT_NEAR(command.viewangles.x, c.result, 1e-3f) << c.pitch;
		EXPECT_EQ(command.viewangles.y, 70.0f);
		EXPECT_EQ(command.viewangles.z, 5.0f);
	}
	r_VehicleViewClamp.SetStringValue("1");
}

TEST_F(VehicleViewTest, TheDriversArrivalAndDepartureFollowTheReceivedHandle)
{
	CTestVehicle *vehicle = m_pVehicle;
	EXPECT_EQ(vehicle->PassengerInRole(0), nullptr);
	EXPECT_EQ(vehicle->RoleOfPassenger(nullptr), 0) << "no driver and none asked";

	vehicle->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	vehicle->m_hPlayer = m_pDriver->GetRefEHandle();
	vehicle->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	ASSERT_EQ(vehicle->m_Entered.size(), 1u);
	EXPECT_EQ(vehicle->m_Entered[0], m_pDriver);

	vehicle->m_ViewSmoothingData.bWasRunningAnim = true;
	vehicle->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	vehicle->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(vehicle->m_Entered.size(), 1u) << "the same driver does not enter twice";
	EXPECT_TRUE(vehicle->m_ViewSmoothingData.bWasRunningAnim);

	vehicle->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	vehicle->m_hPlayer = CBaseHandle();
	vehicle->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_FALSE(vehicle->m_ViewSmoothingData.bWasRunningAnim) << "the next entry starts a fresh blend";
	EXPECT_EQ(vehicle->RoleOfPassenger(nullptr), 0);

	float zNear = 1.0f, zFar = 500.0f;
	vehicle->GetSeatClipPlanes(zNear, zFar);
	EXPECT_EQ(zNear, 6.0f);
	EXPECT_EQ(zFar, 500.0f);
}

// The blue channel: 255 at the first draw, then down in steps of 10 to 65,
// then up from 55 to 245, and round again.
TEST(VehicleHudIcons, ThePulseSweepsTheBlueChannelTwentyDrawsEachWay)
{
	int step = 0;
	bool down = false, started = false;
	std::vector<int> blues;
	for (int i = 0; i < 42; ++i)
		blues.push_back(NextIconPulseBlue(step, down, started));
	EXPECT_EQ(blues[0], 255);
	EXPECT_EQ(blues[1], 255);
	EXPECT_EQ(blues[20], 65);
	EXPECT_EQ(blues[21], 55);
	EXPECT_EQ(blues[40], 245);
	EXPECT_EQ(blues[41], 255);
}

TEST_F(VehicleViewTest, TheWeaponsIconNeedsAGunTheVehicleIconDoesNot)
{
	CHudTexture record;
	V_CopyString(record.m_szShortName, "dmg_bio", sizeof(record.m_szShortName));
	V_CopyString(record.m_szTextureFile, "dmg_bio", sizeof(record.m_szTextureFile));
	record.m_bRenderUsingFont = false;
	record.m_Rect = {0, 32, 0, 32};
	gHUD.AddNamedIcon(record);

	m_pVehicle->m_nScannerDisabledWeapons = 1;
	m_pVehicle->m_nScannerDisabledVehicle = 1;
	m_pVehicle->DrawVehicleHud();
	EXPECT_FALSE(m_pVehicle->m_bWeaponIconPulseStarted);
	EXPECT_TRUE(m_pVehicle->m_bVehicleIconPulseStarted);
	m_pVehicle->m_bHasGun = true;
	m_pVehicle->DrawVehicleHud();
	EXPECT_TRUE(m_pVehicle->m_bWeaponIconPulseStarted);
	EXPECT_EQ(m_pVehicle->m_nVehicleIconPulseStep, 1);
}
