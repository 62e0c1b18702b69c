// A vehicle's sounds (vehiclesounds_t) and the reader of a vehicle script's
// "vehicle_sounds" block (CVehicleSoundsParser), e.g.
//
//   "vehicle_sounds"
//   {
//       "gear" { "max_speed" "0.3" "speed_approach_factor" "1.0" }
//       "state" { "name" "SS_IDLE" "sound" "Jeep.Idle" "min_time" "0.5" }
//       "crashsound" { "min_speed" "350" "min_speed_change" "250" "sound" "Jeep.Crash" "gear_limit" "1" }
//       "skid_lowfriction" "Jeep.Skid"
//   }
//
// The physics key parser hands a nested block on as its name (with an empty
// value) followed by its keys, so "gear", "state" and "crashsound" open a
// record that the following keys fill. Keys are compared without regard to
// case. Unknown keys and unknown state names are ignored; numbers that do
// not read, or are not finite, keep the value they replace. Gears and crash
// sounds are bounded (a larger script keeps the first ones).
#pragma once

#include "engine/iphysicscollision.h"
#include "game_shared/save/datadesc.h"
#include "tier1/utlvector.h"

// Vehicle sound numbers: the script's key names, in this order.
enum
{
	VS_SKID_FRICTION_LOW = 0,
	VS_SKID_FRICTION_NORMAL,
	VS_SKID_FRICTION_HIGH,
	VS_ENGINE2_START,
	VS_ENGINE2_STOP,
	VS_MISC1,
	VS_MISC2,
	VS_MISC3,
	VS_MISC4,
	VS_NUM_SOUNDS,
};

// Engine sound states (their names are the script's and the debug output's).
enum vehiclesound_state
{
	SS_NONE = 0,
	SS_SHUTDOWN,
	SS_SHUTDOWN_WATER,
	SS_START_WATER,
	SS_START_IDLE,
	SS_IDLE,
	SS_GEAR_0,
	SS_GEAR_1,
	SS_GEAR_2,
	SS_GEAR_3,
	SS_GEAR_4,
	SS_SLOWDOWN,
	SS_SLOWDOWN_HIGHSPEED,
	SS_GEAR_0_RESUME,
	SS_GEAR_1_RESUME,
	SS_GEAR_2_RESUME,
	SS_GEAR_3_RESUME,
	SS_GEAR_4_RESUME,
	SS_TURBO,
	SS_REVERSE,
	SS_NUM_STATES,
};

// The name of a state; numbers outside the range name its nearest end.
const char *SoundStateName(int state);
// The state of a name (any case), -1 for none.
int SoundStateFromName(const char *name);
// The key name of a vehicle sound number.
const char *VehicleSoundName(int sound);

struct vehicle_gear_t
{
	DECLARE_DATADESC_MAP()
	float flMinSpeed;
	float flMaxSpeed;
	float flSpeedApproachFactor;
};

struct vehicle_crashsound_t
{
	DECLARE_DATADESC_MAP()
	float flMinSpeed;
	float flMinDeltaSpeed;
	int32 gearLimit;
	string_t iszCrashSound;
};

struct vehiclesounds_t
{
	DECLARE_DATADESC_MAP()
	void Init();

	CUtlVector<vehicle_gear_t> pGears;
	CUtlVector<vehicle_crashsound_t> crashSounds;
	string_t iszSound[VS_NUM_SOUNDS];
	string_t iszStateSounds[SS_NUM_STATES];
	float minStateTime[SS_NUM_STATES];
};

class CVehicleSoundsParser : public IVPhysicsKeyHandler
{
public:
	// A script may name at most this many gears and crash sounds.
	static constexpr int MAX_GEARS = 64;
	static constexpr int MAX_CRASH_SOUNDS = 64;

	CVehicleSoundsParser() = default;
	// data: the vehiclesounds_t to fill.
	void ParseKeyValue(void *data, const char *key, const char *value) override;
	// Clears the nine vehicle sounds and the gear list.
	void SetDefaults(void *data) override;

private:
	int m_iCurrentGear = -1;
	int m_iCurrentState = -1;
	int m_iCurrentCrashSound = -1;
};
