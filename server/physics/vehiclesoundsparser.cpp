/*
 * Fills a vehiclesounds_t from a flat stream of script keys and maps sound states to and from
 * their names. ParseKeyValue keeps its place between calls in three indices, of which at most one
 * is not -1: the gear, state or crash sound that is open. A key therefore depends on those before
 * it, and "sound" means a state's sound or a crash sound according to the open record.
 */
#include "server/physics/vehiclesoundsparser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/utlvectordataops.h"

namespace
{
// Indexed by vehiclesound_state, so the order must match the enum. A name too few would still
// compile and leave a null entry for strcasecmp to read.
const char *const kStateNames[SS_NUM_STATES] = {
	"SS_NONE", "SS_SHUTDOWN", "SS_SHUTDOWN_WATER", "SS_START_WATER", "SS_START_IDLE", "SS_IDLE", "SS_GEAR_0",
	"SS_GEAR_1", "SS_GEAR_2", "SS_GEAR_3", "SS_GEAR_4", "SS_SLOWDOWN", "SS_SLOWDOWN_HIGHSPEED", "SS_GEAR_0_RESUME",
	"SS_GEAR_1_RESUME", "SS_GEAR_2_RESUME", "SS_GEAR_3_RESUME", "SS_GEAR_4_RESUME", "SS_TURBO", "SS_REVERSE",
};

const char *const kSoundNames[VS_NUM_SOUNDS] = {
	"skid_lowfriction", "skid_normalfriction", "skid_highfriction", "engine2_start", "engine2_stop",
	"misc1", "misc2", "misc3", "misc4",
};

// A finite number, else the value kept.
float ReadFloat(const char *text, float keep)
{
	char *end = nullptr;
	const double value = strtod(text, &end);
	// Text that starts with no number leaves end at text. The 1e30 bound lies within float's
	// range, so the cast below stays finite.
	if (end == text || !std::isfinite(value) || std::fabs(value) > 1e30)
		return keep;
	return static_cast<float>(value);
}

// The vehiclesounds_t table uses these for its two vectors, whose varying length a fixed
// DEFINE_ARRAY cannot describe.
CUtlVectorDataOps<vehicle_gear_t> g_GearListOps;
CUtlVectorDataOps<vehicle_crashsound_t> g_CrashSoundListOps;
} // namespace

const char *SoundStateName(int state)
{
	return kStateNames[std::clamp(state, 0, SS_NUM_STATES - 1)];
}

int SoundStateFromName(const char *name)
{
	for (int i = 0; i < SS_NUM_STATES; ++i)
	{
		if (!strcasecmp(name, kStateNames[i]))
			return i;
	}
	return -1;
}

const char *VehicleSoundName(int sound)
{
	return kSoundNames[std::clamp(sound, 0, VS_NUM_SOUNDS - 1)];
}

BEGIN_SIMPLE_DATADESC(vehicle_gear_t)
	DEFINE_FIELD(flMinSpeed, FIELD_FLOAT),
	DEFINE_FIELD(flMaxSpeed, FIELD_FLOAT),
	DEFINE_FIELD(flSpeedApproachFactor, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(vehicle_crashsound_t)
	DEFINE_FIELD(flMinSpeed, FIELD_FLOAT),
	DEFINE_FIELD(flMinDeltaSpeed, FIELD_FLOAT),
	DEFINE_FIELD(gearLimit, FIELD_INTEGER),
	DEFINE_FIELD(iszCrashSound, FIELD_STRING),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(vehiclesounds_t)
	DEFINE_CUSTOM_FIELD(pGears, &g_GearListOps),
	DEFINE_CUSTOM_FIELD(crashSounds, &g_CrashSoundListOps),
	DEFINE_ARRAY(iszSound, FIELD_STRING, VS_NUM_SOUNDS),
	DEFINE_ARRAY(iszStateSounds, FIELD_STRING, SS_NUM_STATES),
	DEFINE_ARRAY(minStateTime, FIELD_FLOAT, SS_NUM_STATES),
END_DATADESC()

void vehiclesounds_t::Init()
{
	pGears.Purge();
	crashSounds.Purge();
	for (string_t &sound : iszSound)
		sound = nullptr;
	for (int i = 0; i < SS_NUM_STATES; ++i)
	{
		iszStateSounds[i] = nullptr;
		minStateTime[i] = 0.0f;
	}
}

void CVehicleSoundsParser::SetDefaults(void *data)
{
	// State sounds, state times and crash sounds keep their contents here; Init is what clears
	// those as well.
	vehiclesounds_t *sounds = static_cast<vehiclesounds_t *>(data);
	for (string_t &sound : sounds->iszSound)
		sound = nullptr;
	sounds->pGears.Purge();
}

void CVehicleSoundsParser::ParseKeyValue(void *data, const char *key, const char *value)
{
	vehiclesounds_t *sounds = static_cast<vehiclesounds_t *>(data);
	if (!sounds || !key || !value)
		return;

	// No key marks the end of a block, so the record names are tested first and each one closes
	// whatever record was open.
	if (!strcasecmp(key, "gear"))
	{
		m_iCurrentState = -1;
		m_iCurrentCrashSound = -1;
		if (sounds->pGears.Count() >= MAX_GEARS)
		{
			// With no record open, the keys of a surplus gear are dropped instead of overwriting
			// the last gear kept.
			m_iCurrentGear = -1;
			return;
		}
		vehicle_gear_t gear = {};
		// Gears join up in script order: after a gear with "max_speed" 0.3, the next one starts at
		// 0.3. The first starts at 0.
		gear.flMinSpeed = sounds->pGears.Count() ? sounds->pGears.Tail().flMaxSpeed : 0.0f;
		gear.flMaxSpeed = 0.0f;
		gear.flSpeedApproachFactor = 1.0f;
		m_iCurrentGear = sounds->pGears.AddToTail(gear);
		return;
	}
	if (!strcasecmp(key, "state"))
	{
		m_iCurrentGear = -1;
		m_iCurrentCrashSound = -1;
		// Until "name" arrives, the keys of the block apply to state 0, SS_NONE.
		m_iCurrentState = 0;
		return;
	}
	if (!strcasecmp(key, "crashsound"))
	{
		m_iCurrentGear = -1;
		m_iCurrentState = -1;
		if (sounds->crashSounds.Count() >= MAX_CRASH_SOUNDS)
		{
			m_iCurrentCrashSound = -1;
			return;
		}
		vehicle_crashsound_t crash = {};
		crash.iszCrashSound = nullptr;
		m_iCurrentCrashSound = sounds->crashSounds.AddToTail(crash);
		return;
	}

	if (m_iCurrentGear >= 0)
	{
		vehicle_gear_t &gear = sounds->pGears[m_iCurrentGear];
		if (!strcasecmp(key, "max_speed"))
		{
			gear.flMaxSpeed = ReadFloat(value, gear.flMaxSpeed);
			return;
		}
		if (!strcasecmp(key, "speed_approach_factor"))
		{
			gear.flSpeedApproachFactor = ReadFloat(value, gear.flSpeedApproachFactor);
			return;
		}
		// A key the gear does not know ends the record and goes on to the checks below; states and
		// crash sounds do the same.
		m_iCurrentGear = -1;
	}

	if (m_iCurrentState >= 0)
	{
		if (!strcasecmp(key, "name"))
		{
			m_iCurrentState = SoundStateFromName(value);
			// Naming a state wipes its earlier entry, so a repeated block replaces the first. An
			// unknown name gives -1, which closes the record, and its "sound" and "min_time" then
			// match nothing.
			if (m_iCurrentState >= 0)
			{
				sounds->iszStateSounds[m_iCurrentState] = nullptr;
				sounds->minStateTime[m_iCurrentState] = 0.0f;
			}
			return;
		}
		if (!strcasecmp(key, "sound"))
		{
			sounds->iszStateSounds[m_iCurrentState] = MakePooledString(value);
			return;
		}
		if (!strcasecmp(key, "min_time"))
		{
			sounds->minStateTime[m_iCurrentState] = ReadFloat(value, sounds->minStateTime[m_iCurrentState]);
			return;
		}
		m_iCurrentState = -1;
	}

	if (m_iCurrentCrashSound >= 0)
	{
		vehicle_crashsound_t &crash = sounds->crashSounds[m_iCurrentCrashSound];
		if (!strcasecmp(key, "min_speed"))
		{
			crash.flMinSpeed = ReadFloat(value, crash.flMinSpeed);
			return;
		}
		if (!strcasecmp(key, "sound"))
		{
			crash.iszCrashSound = MakePooledString(value);
			return;
		}
		if (!strcasecmp(key, "min_speed_change"))
		{
			crash.flMinDeltaSpeed = ReadFloat(value, crash.flMinDeltaSpeed);
			return;
		}
		if (!strcasecmp(key, "gear_limit"))
		{
			// Where long has 64 bits, 4294967296 would cast to 0; the clamp makes it 2147483647.
			crash.gearLimit = static_cast<int32>(std::clamp(strtol(value, nullptr, 10), -2147483647L - 1, 2147483647L));
			return;
		}
		m_iCurrentCrashSound = -1;
	}

	// Reached with no record open: "skid_lowfriction" after a crash sound's keys closes that
	// record above and is stored in iszSound[0].
	for (int i = 0; i < VS_NUM_SOUNDS; ++i)
	{
		if (!strcasecmp(key, kSoundNames[i]))
		{
			sounds->iszSound[i] = MakePooledString(value);
			return;
		}
	}
}
