// The game player's view: the death view from its ragdoll's eyes, held out
// of the floor and ended after 10 s, the mobile armour's driver view with
// its field of view and the armour's limits on each command, and the seat's
// view and field of view in a vehicle.
#include "client/game/zyrplayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/physics/propvehicledriveable.h"
#include "game_shared/player/zyrmobilearmor.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/player/usercmd.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "tests/client/animation/animationfixture.h"
#include "fakeengineclient.h"
#include "tracedworld.h"

namespace
{
class ZYRPlayerViewTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		// The body: one bone, its "eyes" 6 units above the origin.
		MdlModel model = testmodels::OneBoneModel("client_body.mdl");
		MdlAttachment eyes;
		eyes.name = "eyes";
		eyes.origin = Vector(0.0f, 0.0f, 6.0f);
		model.attachments.push_back(eyes);
		MdlSequence lie;
		lie.label = "lie";
		model.sequences.push_back(lie);
		std::vector<uint8> bytes;
		std::string error;
		ASSERT_TRUE(WriteStudioModel(model, bytes, &error)) << error;
		m_Host.GetModelInfo().GetStudioModels().Add("models/client_body.mdl", bytes);
		m_pPlayer = Make<C_ZYRPlayer>("models/player.mdl");
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		m_pPlayer->m_vecViewOffset = Vector(0.0f, 0.0f, 64.0f);
	}

	// The player's view as the renderer asks for it.
	void View(Vector &origin, QAngle &angles, float &fov)
	{
		float zNear = 7.0f;
		float zFar = 1000.0f;
		m_pPlayer->ComputeView(origin, angles, zNear, zFar, fov);
		EXPECT_EQ(zNear, 7.0f);
		EXPECT_EQ(zFar, 1000.0f);
	}

	C_ZYRPlayer *m_pPlayer = nullptr;
	CTracedWorld m_World{"box -2048 -2048 -64 2048 2048 0\n"};
};
} // namespace

// The dead local player looks out of its ragdoll's eyes, turned as the body
// lies; a box dropped 64 units onto the eyes keeps the camera 12 units off
// a floor the eyes lie close to. After 10 s the player's own (observer)
// view returns.
TEST_F(ZYRPlayerViewTest, TheDeathViewLooksFromTheRagdollsEyesForTenSeconds)
{
	ASSERT_TRUE(m_World.m_bLoaded);
	const struct
	{
		float bodyHeight;
		float viewHeight;
	} cases[] = {
		{4.0f, 12.0f},  // eyes at 10, 2 units too close to the floor
		{40.0f, 46.0f}, // eyes at 46, nothing in the way
	};
	for (const auto &c : cases)
	{
		C_BaseAnimating *body = Make("models/client_body.mdl");
		body->AssignSequence(0);
		body->SetAbsoluteOrigin(Vector(100.0f, 0.0f, c.bodyHeight));
		body->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
		m_pPlayer->m_hRagdoll = body->GetRefEHandle();
		m_pPlayer->m_lifeState = 2;
		m_pPlayer->m_bDeathView = true;
		m_pPlayer->m_flDeathViewStart = Now();

		Vector origin;
		QAngle angles;
		float fov = 90.0f;
		View(origin, angles, fov);
		EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
		EXPECT_NEAR(origin.y, 0.0f, 1e-3f);
		EXPECT_NEAR(origin.z, c.viewHeight, 0.05f) << "body at " << c.bodyHeight;
		EXPECT_NEAR(angles.y, 90.0f, 1e-3f);
		EXPECT_TRUE(m_pPlayer->m_bDeathView);
	}

	// Still the ragdoll's view just before 10 s; at 10 s the last one, and
	// the death view ends.
	Vector origin;
	QAngle angles;
	float fov = 90.0f;
	gpGlobals->m_flCurTime = m_pPlayer->m_flDeathViewStart + 9.9f;
	View(origin, angles, fov);
	EXPECT_NEAR(origin.z, 46.0f, 0.05f);
	EXPECT_TRUE(m_pPlayer->m_bDeathView);
	gpGlobals->m_flCurTime = m_pPlayer->m_flDeathViewStart + 10.0f;
	View(origin, angles, fov);
	EXPECT_NEAR(origin.z, 46.0f, 0.05f);
	EXPECT_FALSE(m_pPlayer->m_bDeathView);
	View(origin, angles, fov);
	EXPECT_EQ(origin, Vector(0.0f, 0.0f, 64.0f));
	EXPECT_EQ(fov, ZYR_DEFAULT_FOV);
}

// No death view for a living player, or without a ragdoll that resolves.
TEST_F(ZYRPlayerViewTest, WithoutADeadPlayersRagdollTheViewIsThePlayersOwn)
{
	C_BaseAnimating *body = Make("models/client_body.mdl");
	body->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 40.0f));
	const struct
	{
		bool dead;
		bool ragdoll;
	} cases[] = {{false, true}, {true, false}};
	for (const auto &c : cases)
	{
		m_pPlayer->m_lifeState = c.dead ? 2 : 0;
		m_pPlayer->m_hRagdoll = c.ragdoll ? body->GetRefEHandle() : CBaseHandle();
		m_pPlayer->m_bDeathView = true;
		m_pPlayer->m_flDeathViewStart = Now();
		Vector origin;
		QAngle angles;
		float fov = 90.0f;
		View(origin, angles, fov);
		EXPECT_EQ(origin, Vector(0.0f, 0.0f, 64.0f)) << "dead " << c.dead << ", ragdoll " << c.ragdoll;
	}
}

// Inside a mobile armour the player sees from the driver's camera at its
// own view angles with the armour's field of view; its eye is there too,
// and each command it builds is held to the armour's limits.
TEST_F(ZYRPlayerViewTest, TheArmoursDriverSeesFromTheArmourWithinItsLimits)
{
	C_ZyrMobileArmorBase *armour = Make<C_ZyrMobileArmorBase>("models/box.mdl");
	armour->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	armour->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	m_pPlayer->m_MobileArmor = armour->GetRefEHandle();
	m_pPlayer->pl.v_angle = QAngle(10.0f, 120.0f, 0.0f);

	Vector origin;
	QAngle angles;
	float fov = 90.0f;
	View(origin, angles, fov);
	EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
	EXPECT_NEAR(origin.y, -140.0f, 1e-3f);
	EXPECT_NEAR(origin.z, 80.0f, 1e-3f);
	EXPECT_EQ(angles, QAngle(10.0f, 120.0f, 0.0f));
	EXPECT_EQ(fov, 100.0f);
	const Vector eye = m_pPlayer->GetEyePoint();
	EXPECT_NEAR((eye - origin).Length(), 0.0f, 1e-3f);
	Vector forward;
	m_pPlayer->EyeAxes(&forward, nullptr, nullptr);
	Vector expected;
	AnglesToVectors(m_pPlayer->pl.v_angle, &expected, nullptr, nullptr);
	EXPECT_NEAR((forward - expected).Length(), 0.0f, 1e-5f);

	// 30 degrees either side of the armour's yaw (90) and pitch (0).
	const struct
	{
		QAngle in, out;
	} cases[] = {
		{QAngle(0.0f, 150.0f, 0.0f), QAngle(0.0f, 120.0f, 0.0f)},
		{QAngle(-50.0f, 80.0f, 7.0f), QAngle(-30.0f, 80.0f, 0.0f)},
	};
	// The limited angles are handed to the engine as its view angles.
	CFakeEngineClient fakeEngine;
	IEngineClient *engineBefore = engine;
	engine = &fakeEngine;
	for (const auto &c : cases)
	{
		CUserCmd command;
		command.viewangles = c.in;
		m_pPlayer->AdjustUserCommand(0.01f, &command);
		for (int axis = 0; axis < 3; ++axis)
		{
			EXPECT_NEAR(command.viewangles[axis], c.out[axis], 1e-4f) << "axis " << axis << " of yaw " << c.in.y;
			EXPECT_NEAR(fakeEngine.m_ViewAngles[axis], c.out[axis], 1e-4f) << "axis " << axis << " of yaw " << c.in.y;
		}
	}
	engine = engineBefore;

	// Out of the armour: the player's own view and commands.
	m_pPlayer->m_MobileArmor = CBaseHandle();
	View(origin, angles, fov);
	EXPECT_EQ(origin, Vector(0.0f, 0.0f, 64.0f));
	CUserCmd command;
	command.viewangles = QAngle(0.0f, 150.0f, 0.0f);
	m_pPlayer->AdjustUserCommand(0.01f, &command);
	EXPECT_EQ(command.viewangles, QAngle(0.0f, 150.0f, 0.0f));
}

// Seated, the player sees from the seat (a vehicle without an eye
// attachment: its own origin, the player's look kept relative to its
// heading) with the seat's field of view; its eye point and axes are the
// seat's too. A seat without a field of view leaves the weapon's (the
// default without one); out of the vehicle the player's own view returns.
TEST_F(ZYRPlayerViewTest, ASeatedPlayerSeesFromTheSeatWithTheSeatsFieldOfView)
{
	C_PropVehicleDriveable *vehicle = Make<C_PropVehicleDriveable>("models/box.mdl");
	vehicle->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 30.0f));
	vehicle->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	vehicle->m_ViewSmoothingData.bClampEyeAngles = false;
	vehicle->m_hPlayer = m_pPlayer->GetRefEHandle();
	m_pPlayer->m_hVehicle = vehicle->GetRefEHandle();
	m_pPlayer->SetAbsoluteAngles(QAngle(0.0f, 120.0f, 0.0f));

	const struct
	{
		float seatFov, viewFov;
	} cases[] = {{70.0f, 70.0f}, {0.0f, ZYR_DEFAULT_FOV}};
	for (const auto &c : cases)
	{
		vehicle->m_ViewSmoothingData.flFOV = c.seatFov;
		Vector origin;
		QAngle angles;
		float fov = 90.0f;
		float zNear = 7.0f;
		float zFar = 1000.0f;
		m_pPlayer->ComputeView(origin, angles, zNear, zFar, fov);
		EXPECT_EQ(fov, c.viewFov) << "seat " << c.seatFov;
		EXPECT_EQ(m_pPlayer->CurrentFOV(), c.viewFov) << "seat " << c.seatFov;
		EXPECT_EQ(zNear, 6.0f);
		EXPECT_NEAR((origin - Vector(100.0f, 0.0f, 30.0f)).Length(), 0.0f, 1e-3f);
		EXPECT_NEAR(angles.y, 120.0f, 1e-3f);

		EXPECT_NEAR((m_pPlayer->GetEyePoint() - origin).Length(), 0.0f, 1e-3f);
		Vector forward, expected;
		m_pPlayer->EyeAxes(&forward, nullptr, nullptr);
		AnglesToVectors(QAngle(0.0f, 120.0f, 0.0f), &expected, nullptr, nullptr);
		EXPECT_NEAR((forward - expected).Length(), 0.0f, 1e-4f);
		Vector position;
		m_pPlayer->EyePositionAndAxes(position, &forward, nullptr, nullptr);
		EXPECT_NEAR((position - origin).Length(), 0.0f, 1e-3f);
		EXPECT_NEAR((forward - expected).Length(), 0.0f, 1e-4f);
	}

	m_pPlayer->m_hVehicle = CBaseHandle();
	EXPECT_EQ(m_pPlayer->GetEyePoint(), Vector(0.0f, 0.0f, 64.0f));
	EXPECT_EQ(m_pPlayer->CurrentFOV(), ZYR_DEFAULT_FOV);
}
