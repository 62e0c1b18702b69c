// Sounds of brush movers (buttons, rotators, linear movers): one emission of
// a sound-script entry from the mover's entity on a channel, to the players
// within earshot of the mover (audible set with the attenuation), optionally
// on the reliable stream, with volume, sound level, pitch and sound flags
// (SND_CHANGE_VOL, SND_CHANGE_PITCH to retune a playing sound).
#pragma once

class CBaseEntity;
struct Vector;

struct MoverSound
{
	int channel;
	float volume;
	int soundLevel;
	int pitch = 100;
	int flags = 0;
	float attenuation = 0.8f;
	bool reliable = false;
	// The audible set from the absolute origin rather than the sound origin.
	bool atAbsOrigin = false;
	// Where the sound plays from; none: from the mover.
	const Vector *origin = nullptr;
};

// Nothing for an empty name.
void EmitMoverSound(CBaseEntity *mover, const char *soundName, const MoverSound &sound);
