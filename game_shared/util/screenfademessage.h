// What the "Shake" and "Fade" user messages carry, shared by the server that
// sends them and the client's view effects that read them.
//
// "Shake": command (byte), amplitude, frequency, duration (floats): 13 bytes.
// "Fade": duration, hold time (16 bits each, seconds x 512), flags (16 bits),
// red, green, blue, alpha (bytes): 10 bytes.
#pragma once

#include "tier0/platform.h"

// Shake commands.
#define SHAKE_START 0
#define SHAKE_STOP 1
#define SHAKE_AMPLITUDE 2
#define SHAKE_FREQUENCY 3
// A shake that feeds only the game pad's rumble (it moves no view).
#define SHAKE_START_RUMBLEONLY 4
// A shake that moves the view without the game pad's rumble.
#define SHAKE_START_NORUMBLE 5

// Fade flag bits.
#define FFADE_IN 0x0001       // from the colour to clear
#define FFADE_OUT 0x0002      // from clear to the colour
#define FFADE_MODULATE 0x0004 // multiplied over the frame instead of blended
#define FFADE_STAYOUT 0x0008  // held until removed
#define FFADE_PURGE 0x0010    // earlier fades are dropped when this one arrives

// A screen fade as sent: times are seconds x 512, truncated, 0 .. 65535.
struct ScreenFadeRecord
{
	uint16 duration;
	uint16 holdTime;
	int16 fadeFlags;
	uint8 r, g, b, a;
};
