#include "client/input/rumble.h"

#include <gtest/gtest.h>

#include "client/player/baseplayer.h"
#include "host/input/inputsystem.h"
#include "tier1/appsystems.h"

namespace
{
// Nothing turns rumble output on: a shake while alive leaves the level at 0,
// and a level end stops the channels and the controllers' motors.
TEST(Rumble, NothingTurnsOutputOnSoAShakeDrivesNoMotor)
{
	CHostInputSystem inputSystem;
	IInputSystem *before = g_pInputSystem;
	g_pInputSystem = &inputSystem;
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);

	EXPECT_FALSE(RumbleOutputEnabled());
	RumbleShake(12.0f);
	EXPECT_EQ(RumbleShakeLevel(), 0.0f);

	StopAllRumble();
	EXPECT_EQ(inputSystem.RumbleStops(), 1);
	for (int i = 0; i < RUMBLE_CHANNEL_COUNT; ++i)
		EXPECT_EQ(GetRumbleChannel(i).in_use, 0);

	player->ReleaseObject();
	ProcessDataChangedEvents();
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	g_pInputSystem = before;
}
} // namespace
