// The client's controller rumble state: three channels, the output switch and
// the shake rumble level. Nothing turns the output switch on, so no motor is
// ever driven: a level end stops every channel and the controllers' motors,
// and a screen shake sets the shake level only while the switch is on.
#pragma once

struct RumbleChannel
{
	float starttime;
	int effect;
	int priority;
	unsigned char in_use;
	unsigned char rumbleFlags;
	float scale;
};

constexpr int RUMBLE_CHANNEL_COUNT = 3;

// Marks the channels unused, the shake level 0, and has the engine's input
// system stop every controller motor (level unload).
void StopAllRumble();
// With a living local player: the shake level becomes the amplitude while
// the output switch is on, else 0. Without one nothing changes.
void RumbleShake(float amplitude);

// The state, for tests.
const RumbleChannel &GetRumbleChannel(int index);
bool RumbleOutputEnabled();
float RumbleShakeLevel();
