// The vehicle HUD: hidden without a local player or a vehicle it sits in,
// shown in one, and painting lets the vehicle draw its own HUD items.
#include "client/hud/hudvehicle.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/physics/propvehicledriveable.h"
#include "client/player/baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "clienttestvehicle.h"
#include "fakeengineclient.h"
#include "panels/paneltesthost.h"

namespace
{
// Puts a fake engine in place of the global one for each test and parents the vehicle HUD to the
// host's root, so that RunFrame paints it with the rest of the panel tree.
class HudVehicleTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pHud = new CHudVehicle("CHudVehicle");
		m_pHud->AttachToParent(Root());
		m_pHud->PlaceAndResize(0, 0, 640, 480);
	}
	void TearDown() override
	{
		delete m_pHud;
		// The engine pointer is global and m_Engine dies with the fixture, so the old pointer goes
		// back here.
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CHudVehicle *m_pHud = nullptr;
};

TEST_F(HudVehicleTest, ShownOnlyWhileTheLocalPlayerSitsInAVehicleWhichDrawsItsItems)
{
	EXPECT_FALSE(m_pHud->WantsToDraw()) << "no local player";
	auto *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	// Health and suit rule out other reasons to hide the HUD, which leaves the vehicle handle to
	// decide the next checks.
	player->m_iHealth = 100;
	player->m_Local.m_bWearingSuit = true;
	C_BaseEntity::SetLocalPlayerEntity(player);
	EXPECT_FALSE(m_pHud->WantsToDraw()) << "on foot";

	auto *plain = new C_BaseEntity;
	plain->InitNetworkedEntity(5, 1);
	// The handle is valid here but its entity is no vehicle, a different case from the empty
	// handle above.
	player->m_hVehicle = plain->GetRefEHandle();
	EXPECT_FALSE(m_pHud->WantsToDraw()) << "the handle names no vehicle";

	auto *vehicle = new CClientTestVehicle;
	vehicle->InitNetworkedEntity(6, 1);
	player->m_hVehicle = vehicle->GetRefEHandle();
	EXPECT_EQ(CHudVehicle::LocalPlayerVehicle(), static_cast<IClientVehicle *>(vehicle));
	EXPECT_TRUE(m_pHud->WantsToDraw());
	RunFrame();
	EXPECT_EQ(vehicle->m_HudDraws, 1);

	// A driveable vehicle hides its HUD while the driver climbs in or out.
	auto *driveable = new C_PropVehicleDriveable;
	driveable->InitNetworkedEntity(7, 1);
	player->m_hVehicle = driveable->GetRefEHandle();
	EXPECT_TRUE(m_pHud->WantsToDraw());
	driveable->m_bEnterAnimOn = true;
	EXPECT_FALSE(m_pHud->WantsToDraw()) << "climbing in";
	// One flag is cleared before the other is set, so each must hide the HUD alone.
	driveable->m_bEnterAnimOn = false;
	driveable->m_bExitAnimOn = true;
	EXPECT_FALSE(m_pHud->WantsToDraw()) << "climbing out";
	driveable->m_bExitAnimOn = false;
	EXPECT_TRUE(m_pHud->WantsToDraw());
	// The player goes back to the first vehicle before the driveable is released, so the check
	// below fails to draw because of health, not for want of a vehicle.
	player->m_hVehicle = vehicle->GetRefEHandle();
	driveable->ReleaseObject();

	player->m_iHealth = 0;
	EXPECT_FALSE(m_pHud->WantsToDraw()) << "hide bit 16: a dead driver";

	// The handle and the local player pointer are emptied before the entities they name are
	// released.
	player->m_hVehicle = CBaseHandle();
	vehicle->ReleaseObject();
	plain->ReleaseObject();
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
}
} // namespace
