// The choreographed vehicle: the server's view limits on each command, the
// record's clamp flag and field of view taken from the server (its curves
// kept), and the driver's eye height kept when he gets out.
#include "client/world/propvehiclechoreogeneric.h"

#include <gtest/gtest.h>

#include "client/player/baseplayer.h"
#include "game_shared/player/usercmd.h"

// Drives a vehicle directly, with no server or seat model: the tests fill in the received view
// fields and call what the client would call each command or update. The first turns a player's
// angles into limited ones, measured from the vehicle's own angles. The second brackets each set
// of field writes with BeforeDataUpdate and PostDataUpdate, the order in which a change of driver
// is noticed.
TEST(ChoreoVehicle, CommandsKeepYawAndPitchWithinTheServersLimitsAboutTheEye)
{
	C_PropVehicleChoreoGeneric vehicle;
	vehicle.SetAbsoluteAngles(QAngle(10, 90, 0));
	// The limits are offsets from the eye's pitch 10 and yaw 90. Yaw 150 is 60 off, held to 30, so
	// 120; pitch 40 is 30 off, held to 20, so 30. Yaw -250 is -340 off, which wraps to 20 and
	// passes as 110. Roll is left as it came.
	const struct
	{
		float yawMin, yawMax, pitchMin, pitchMax;
		QAngle in, out;
	} cases[] = {
		{0, 0, 0, 0, QAngle(40, 150, 7), QAngle(10, 90, 7)},          // limits 0: held on the eye
		{-30, 30, -20, 20, QAngle(40, 150, 7), QAngle(30, 120, 7)},
		{-30, 30, -20, 20, QAngle(-40, 0, 7), QAngle(-10, 60, 7)},
		{-30, 30, -20, 20, QAngle(15, 100, 7), QAngle(15, 100, 7)},  // inside: untouched
		{-30, 30, -20, 20, QAngle(15, -250, 7), QAngle(15, 110, 7)}, // the short way round
	};
	for (const auto &c : cases)
	{
		vehicle.m_vehicleView.flYawMin = c.yawMin;
		vehicle.m_vehicleView.flYawMax = c.yawMax;
		vehicle.m_vehicleView.flPitchMin = c.pitchMin;
		vehicle.m_vehicleView.flPitchMax = c.pitchMax;
		CUserCmd command;
		command.viewangles = c.in;
		vehicle.AdjustCommandAngles(nullptr, &command);
		EXPECT_NEAR(command.viewangles.x, c.out.x, 1e-3f) << c.in.x << " " << c.in.y;
		EXPECT_NEAR(command.viewangles.y, c.out.y, 1e-3f) << c.in.x << " " << c.in.y;
		EXPECT_EQ(command.viewangles.z, c.out.z);
	}
}

TEST(ChoreoVehicle, UpdatesTakeTheClampAndFieldOfViewButNotTheCurves)
{
	auto *vehiclePointer = new C_PropVehicleChoreoGeneric;
	vehiclePointer->InitNetworkedEntity(320, 1);
	auto *driverPointer = new C_BasePlayer;
	driverPointer->InitNetworkedEntity(321, 1);
	C_PropVehicleChoreoGeneric &vehicle = *vehiclePointer;
	C_BasePlayer &driver = *driverPointer;
	driver.SetLocalPosition(Vector(0, 0, 36));
	driver.m_flOldPlayerZ = 0.0f;

	vehicle.BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	vehicle.m_hPlayer = driver.GetRefEHandle();
	vehicle.m_vehicleView.bClampEyeAngles = true;
	vehicle.m_vehicleView.flFOV = 70.0f;
	// The curve values sent differ from the record's own 10, 45 and 5, so a copy of them would
	// show.
	vehicle.m_vehicleView.flPitchCurveZero = 1.0f;
	vehicle.m_vehicleView.flRollCurveLinear = 2.0f;
	vehicle.PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	// A reference, so the checks after the second update read the current record.
	const ViewSmoothingData_t &data = vehicle.m_ViewSmoothingData;
	EXPECT_TRUE(data.bClampEyeAngles);
	EXPECT_EQ(data.flFOV, 70.0f);
	EXPECT_EQ(data.flPitchCurveZero, 10.0f);
	EXPECT_EQ(data.flPitchCurveLinear, 45.0f);
	EXPECT_EQ(data.flRollCurveZero, 5.0f);
	EXPECT_EQ(data.flRollCurveLinear, 45.0f);
	EXPECT_FALSE(data.bDampenSeatEye);
	EXPECT_EQ(vehicle.PassengerInRole(0), &driver);
	EXPECT_EQ(vehicle.RoleOfPassenger(&driver), 0);
	EXPECT_EQ(driver.m_flOldPlayerZ, 0.0f);

	vehicle.m_ViewSmoothingData.bWasRunningAnim = true;
	vehicle.BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	// An invalid handle means nobody is driving; the update compares it with the driver held
	// before.
	vehicle.m_hPlayer = CBaseHandle();
	vehicle.PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_FALSE(data.bWasRunningAnim);
	EXPECT_EQ(driver.m_flOldPlayerZ, 36.0f) << "no glide down from the seat";
	EXPECT_EQ(vehicle.RoleOfPassenger(&driver), -1);
	driverPointer->ReleaseObject();
	vehiclePointer->ReleaseObject();
}
