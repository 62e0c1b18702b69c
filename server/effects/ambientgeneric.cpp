/*
 * Plays a map sound from an entity's position and shapes its pitch and volume over time. Keys fill
 * the ramp state, spawning derives the sound level and audible distance from the radius, and
 * activation finds the source entity and starts the sound if it is active. From then on inputs
 * change the state and schedule RampThink, which moves the ramps and oscillator one step, sends
 * what changed and schedules itself again while there is work. The live step fields are used up as
 * ramps finish, so each start reloads them from their saved copies in InitModulationParms.
 */
#include "server/effects/ambientgeneric.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/checktransmitinfo.h"
#include "engine/ienginesound.h"
#include "game_shared/sound/soundvocabulary.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(ambient_generic, CAmbientGeneric);

// The ramp state is described as one block of bytes, so its layout in memory is part of what is
// stored. The source handle and index are not listed; ActivateOnLevelStart looks the source up
// again when the handle is empty.
BEGIN_DATADESC(CAmbientGeneric)
	DEFINE_KEYFIELD(m_iszSound, FIELD_SOUNDNAME, "message"),
	DEFINE_KEYFIELD(m_radius, FIELD_FLOAT, "radius"),
	DEFINE_KEYFIELD(m_sSourceEntName, FIELD_STRING, "SourceEntityName"),
	DEFINE_FIELD(m_flMaxRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_fActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fLooping, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iSoundLevel, FIELD_INTEGER),
	DEFINE_ARRAY(m_dpv, FIELD_CHARACTER, sizeof(dynpitchvol_t)),
	DEFINE_FUNCTION(RampThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "PlaySound", InputPlaySound),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopSound", InputStopSound),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleSound", InputToggleSound),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Pitch", InputPitch),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Volume", InputVolume),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "FadeIn", InputFadeIn),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "FadeOut", InputFadeOut),
END_DATADESC()

namespace
{
// Preset numbers count from 1, so preset n is row n - 1.
constexpr int kPresetCount = 27;
// Pitch run, pitch start, spin up, spin down, volume run, volume start, fade
// in, fade out, oscillator type, rate, pitch depth, volume depth, cumulative
// spin-up: as a mapper gives them (converted like the keys).
const int32 kPresets[kPresetCount][13] = {
	{255, 75, 95, 95, 10, 1, 50, 95, 0, 0, 0, 0, 0},
	{255, 85, 70, 88, 10, 1, 20, 88, 0, 0, 0, 0, 0},
	{255, 100, 50, 75, 10, 1, 10, 75, 0, 0, 0, 0, 0},
	{100, 100, 0, 0, 10, 1, 90, 90, 0, 0, 0, 0, 0},
	{100, 100, 0, 0, 10, 1, 80, 80, 0, 0, 0, 0, 0},
	{100, 100, 0, 0, 10, 1, 50, 70, 0, 0, 0, 0, 0},
	{100, 100, 0, 0, 5, 1, 40, 50, 1, 50, 0, 10, 0},
	{100, 100, 0, 0, 5, 1, 40, 50, 1, 150, 0, 10, 0},
	{100, 100, 0, 0, 5, 1, 40, 50, 1, 750, 0, 10, 0},
	{128, 100, 50, 75, 10, 1, 30, 40, 2, 8, 20, 0, 0},
	{128, 100, 50, 75, 10, 1, 30, 40, 2, 25, 20, 0, 0},
	{128, 100, 50, 75, 10, 1, 30, 40, 2, 70, 20, 0, 0},
	{50, 50, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{70, 70, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{90, 90, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{120, 120, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{180, 180, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{255, 255, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{200, 75, 90, 90, 10, 1, 50, 90, 2, 100, 20, 0, 0},
	{255, 75, 97, 90, 10, 1, 50, 90, 1, 40, 50, 0, 0},
	{100, 100, 0, 0, 10, 1, 30, 50, 3, 15, 20, 0, 0},
	{160, 160, 0, 0, 10, 1, 50, 50, 3, 500, 25, 0, 0},
	{255, 75, 88, 0, 10, 1, 40, 0, 0, 0, 0, 0, 5},
	{200, 20, 95, 70, 10, 1, 70, 70, 3, 20, 50, 0, 0},
	{180, 100, 50, 60, 10, 1, 40, 60, 2, 90, 100, 100, 0},
	{60, 60, 0, 0, 10, 1, 40, 70, 3, 80, 20, 50, 0},
	{128, 90, 10, 10, 10, 1, 20, 40, 1, 5, 10, 20, 0},
};

// A gain at or below this is inaudible.
constexpr float kAudibleGain = 0.00101f;

int32 Clamp(int32 value, int32 low, int32 high)
{
	return std::min(std::max(value, low), high);
}

// A step from a speed of 1 to 100: (101 - value) x 64, 0 for none.
int32 StepOf(int32 value)
{
	// Steps are in 1/256 units per think. A value of 1 gives 6400, or 25 units a think; 100 gives
	// 64, a quarter of a unit.
	return value > 0 ? (101 - value) * 64 : 0;
}

// A step that covers 0 to 100 in the seconds given, five steps a second.
int32 StepOfSeconds(int32 seconds)
{
	// 25600 is 100 units x 256. Ten seconds give 25600 / 50 = 512, or 2 units a think for 50
	// thinks.
	return seconds > 0 ? 25600 / (seconds * 5) : 0;
}

const char *Text(string_t text)
{
	return text ? text : "";
}
} // namespace

// The value is read once as a decimal integer, so text without a number counts as 0. Each ramp key
// sets both the live step and its saved copy, because InitModulationParms reloads the live one
// from the copy. Keys not matched here go to the base class.
bool CAmbientGeneric::ApplyKeyValue(const char *key, const char *value)
{
	const int32 number = static_cast<int32>(strtol(value ? value : "", nullptr, 10));
	if (!strcasecmp(key, "preset"))
		m_dpv.preset = number;
	else if (!strcasecmp(key, "pitch"))
		m_dpv.pitchrun = Clamp(number, 0, 255);
	else if (!strcasecmp(key, "pitchstart"))
		m_dpv.pitchstart = Clamp(number, 0, 255);
	else if (!strcasecmp(key, "spinup"))
		m_dpv.spinup = m_dpv.spinupsav = StepOf(Clamp(number, 0, 100));
	else if (!strcasecmp(key, "spindown"))
		m_dpv.spindown = m_dpv.spindownsav = StepOf(Clamp(number, 0, 100));
	else if (!strcasecmp(key, "volstart"))
		m_dpv.volstart = Clamp(number, 0, 10) * 10;
	else if (!strcasecmp(key, "fadein"))
		m_dpv.fadein = m_dpv.fadeinsav = StepOf(Clamp(number, 0, 100));
	else if (!strcasecmp(key, "fadeout"))
		m_dpv.fadeout = m_dpv.fadeoutsav = StepOf(Clamp(number, 0, 100));
	else if (!strcasecmp(key, "fadeinsecs"))
		m_dpv.fadein = m_dpv.fadeinsav = StepOfSeconds(Clamp(number, 0, 100));
	else if (!strcasecmp(key, "fadeoutsecs"))
		m_dpv.fadeout = m_dpv.fadeoutsav = StepOfSeconds(Clamp(number, 0, 100));
	else if (!strcasecmp(key, "lfotype"))
		m_dpv.lfotype = number > 4 ? 2 : number;
	else if (!strcasecmp(key, "lforate"))
		m_dpv.lforate = Clamp(number, 0, 1000) * 256;
	else if (!strcasecmp(key, "lfomodpitch"))
		m_dpv.lfomodpitch = Clamp(number, 0, 100);
	else if (!strcasecmp(key, "lfomodvol"))
		m_dpv.lfomodvol = Clamp(number, 0, 100);
	else if (!strcasecmp(key, "cspinup"))
		m_dpv.cspinup = Clamp(number, 0, 100);
	else
		return BaseClass::ApplyKeyValue(key, value);
	return true;
}

void CAmbientGeneric::SpawnEntity()
{
	// Each tenfold radius adds 20 to the level: a radius of 36 gives 40 and 360 gives 60. Level 0
	// stands for a sound without a distance limit, and must be set before the audible distance is
	// computed from it.
	if (m_radius > 0.0f && !(m_spawnflags & SF_AMBIENT_SOUND_EVERYWHERE))
		m_iSoundLevel = static_cast<int32>(20.0f * std::log10(m_radius / 36.0f) + 40.0f);
	else
		m_iSoundLevel = 0;
	ComputeMaxAudibleDistance();

	// A sound without a name is reported with its position and removed before any state is set up.
	if (!m_iszSound || !*m_iszSound)
	{
		const Vector &origin = CurrentAbsOrigin();
		Warning("Empty %s (%s) at %.2f, %.2f, %.2f\n", GetClassname(), GetDebugLabel(this), origin.x, origin.y,
			origin.z);
		UTIL_RemoveEntity(this);
		return;
	}
	CollisionProp()->SetSolidKind(SOLID_NONE);
	StoreMoveType(MOVETYPE_NONE);
	SetThinkContext(static_cast<BASEPTR>(&CAmbientGeneric::RampThink), 0.0f, nullptr);
	m_fActive = false;
	m_fLooping = !(m_spawnflags & SF_AMBIENT_SOUND_NOT_LOOPING);
	m_hSoundSource = nullptr;
	m_nSoundSourceEntIndex = -1;
	// Comes last because it may set m_fActive, and reads m_fLooping to do so; clearing the flag
	// afterwards would keep the sound from starting with the level.
	PrecacheAssets();
}

void CAmbientGeneric::PrecacheAssets()
{
	const char *sound = Text(m_iszSound);
	if (strlen(sound) > 1 && sound[0] != '!')
		PrecacheScriptSound(sound);
	// Besides precaching, this sets the starting pitch and volume and marks a looping sound active
	// unless it is flagged to start silent. Nothing is sent yet: the source is found in
	// ActivateOnLevelStart.
	InitModulationParms();
	if (!(m_spawnflags & SF_AMBIENT_SOUND_START_SILENT) && m_fLooping)
		m_fActive = true;
}

void CAmbientGeneric::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// A source that is still valid is kept.
	if (!m_hSoundSource.Get())
	{
		if (m_sSourceEntName && *m_sSourceEntName)
		{
			m_hSoundSource = gEntList.FindEntityNamed(nullptr, m_sSourceEntName);
			if (CBaseEntity *source = m_hSoundSource.Get())
				m_nSoundSourceEntIndex = source->EntityIndex();
		}
		// With no name given, or none found, the ambient plays from its own position.
		if (!m_hSoundSource.Get())
		{
			m_hSoundSource = this;
			m_nSoundSourceEntIndex = EntityIndex();
		}
		else if (!(m_spawnflags & SF_AMBIENT_SOUND_EVERYWHERE))
		{
			// The source is another entity, which a client may not otherwise receive;
			// MarkForTransmit passes it on to clients in range.
			AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
			RefreshTransmitState();
		}
	}
	if (m_fActive)
	{
		// A sound resumed by a saved game or a level transition is not announced as spawning; the
		// game rules can ask for the same.
		const bool quiet = gpGlobals->m_eLoadType == MapLoad_LoadGame ||
						   gpGlobals->m_eLoadType == MapLoad_Transition ||
						   (g_pGameRules && g_pGameRules->AmbientSoundFlagQuery());
		SendAmbientUpdate(quiet ? 0 : SND_SPAWNING);
		ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
	}
}

// Finds the distance at which the sound fades out, or -1 for no limit. The distance doubles until
// the gain is inaudible, then four halvings narrow the last span to a sixteenth. With a radius of
// 1000 and a sound that fades out at 5300, the span is 4000 to 8000, the middles tried are 6000,
// 5000, 5500 and 5250, and the result is 5500.
void CAmbientGeneric::ComputeMaxAudibleDistance()
{
	if (m_iSoundLevel == 0 || m_radius == 0.0f || !enginesound)
	{
		m_flMaxRadius = -1.0f;
		return;
	}
	if (enginesound->GetDistGainFromSoundLevel(m_iSoundLevel, m_radius) <= kAudibleGain)
	{
		m_flMaxRadius = m_radius;
		return;
	}
	float low = m_radius;
	float high = m_radius * 2.0f;
	while (enginesound->GetDistGainFromSoundLevel(m_iSoundLevel, high) > kAudibleGain)
	{
		low = high;
		// Still audible this far out: treated as unlimited, which also ends the doubling.
		if (low > 100000.0f)
		{
			m_flMaxRadius = -1.0f;
			return;
		}
		high *= 2.0f;
	}
	for (int i = 0; i < 4; ++i)
	{
		const float middle = (low + high) * 0.5f;
		if (enginesound->GetDistGainFromSoundLevel(m_iSoundLevel, middle) <= kAudibleGain)
			high = middle;
		else
			low = middle;
	}
	// The inaudible end of the span is taken, so rounding extends the range rather than cutting it
	// short.
	m_flMaxRadius = high;
}

void CAmbientGeneric::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	CBaseEntity *source = m_hSoundSource.Get();
	if (!source || source == this || !m_fActive || (m_spawnflags & SF_AMBIENT_SOUND_EVERYWHERE) || !info)
		return;
	CBaseEntity *client = EntityFromEdict(info->m_pClientEnt);
	if (!client)
		return;
	const Vector apart = client->CurrentAbsOrigin() - source->CurrentAbsOrigin();
	// Squared distances are compared to spare a square root, so the negative "no limit" value has
	// to be tested first.
	if (m_flMaxRadius < 0.0f ||
		apart.x * apart.x + apart.y * apart.y + apart.z * apart.z <= m_flMaxRadius * m_flMaxRadius)
		source->MarkForTransmit(info, false);
}

void CAmbientGeneric::PrepareForRemoval()
{
	if (m_fActive)
		SendAmbientUpdate(SND_STOP);
	BaseClass::PrepareForRemoval();
}

// Sends the stored volume and pitch, with volume scaled from 0-100 to 0-1. SND_STOP is recognised
// only when it is the sole flag. If the source entity is gone, a stop still goes out under its
// remembered index, while other updates are dropped.
void CAmbientGeneric::SendAmbientUpdate(int flags)
{
	const char *sound = Text(m_iszSound);
	if (CBaseEntity *source = m_hSoundSource.Get())
	{
		if (flags == SND_STOP)
			UTIL_EmitAmbientSound(source->EntityIndex(), source->CurrentAbsOrigin(), sound, 0.0f, SNDLVL_NONE,
				SND_STOP, 0);
		else
			UTIL_EmitAmbientSound(source->EntityIndex(), source->CurrentAbsOrigin(), sound, m_dpv.vol * 0.01f,
				m_iSoundLevel, flags, m_dpv.pitch);
	}
	else if (flags == SND_STOP && m_nSoundSourceEntIndex != -1)
	{
		UTIL_EmitAmbientSound(m_nSoundSourceEntIndex, CurrentAbsOrigin(), sound, 0.0f, SNDLVL_NONE, SND_STOP, 0);
	}
}

void CAmbientGeneric::InitModulationParms()
{
	// Ten times the map's health, in 64 bits: any health a key gives stays in range.
	const int64 volume = static_cast<int64>(m_iHealth) * 10;
	// A health of 7 gives a running volume of 70; 10 or more gives 100.
	m_dpv.volrun = volume < 0 ? 0 : (volume > 100 ? 100 : static_cast<int32>(volume));
	if (m_dpv.preset >= 1 && m_dpv.preset <= kPresetCount)
	{
		const int32 *row = kPresets[m_dpv.preset - 1];
		// A preset replaces all the ramp keys. Its number is carried over the clearing so that the
		// next start picks the same row. Preset 1, for example, spins up from 75 to 255 by
		// StepOf(95) = 384, or 1.5 pitch units a think.
		const int32 preset = m_dpv.preset;
		m_dpv = {};
		m_dpv.preset = preset;
		m_dpv.pitchrun = row[0];
		m_dpv.pitchstart = row[1];
		m_dpv.spinup = StepOf(row[2]);
		m_dpv.spindown = StepOf(row[3]);
		m_dpv.volrun = row[4] * 10;
		m_dpv.volstart = row[5] * 10;
		m_dpv.fadein = StepOf(row[6]);
		m_dpv.fadeout = StepOf(row[7]);
		m_dpv.lfotype = row[8];
		m_dpv.lforate = row[9] * 256;
		m_dpv.lfomodpitch = row[10];
		m_dpv.lfomodvol = row[11];
		m_dpv.cspinup = row[12];
		m_dpv.fadeinsav = m_dpv.fadein;
		m_dpv.fadeoutsav = m_dpv.fadeout;
		m_dpv.spinupsav = m_dpv.spinup;
		m_dpv.spindownsav = m_dpv.spindown;
	}

	// A start ramps upward: the rising steps come back from their copies, since a finished ramp
	// zeroes them, and the falling steps are cleared. Without a rising step the sound begins at
	// its running value.
	m_dpv.fadein = m_dpv.fadeinsav;
	m_dpv.fadeout = 0;
	m_dpv.vol = m_dpv.fadein ? m_dpv.volstart : m_dpv.volrun;
	m_dpv.spinup = m_dpv.spinupsav;
	m_dpv.spindown = 0;
	m_dpv.pitch = m_dpv.spinup ? m_dpv.pitchstart : m_dpv.pitchrun;
	if (m_dpv.pitch == 0)
		m_dpv.pitch = 100;
	m_dpv.pitchfrac = m_dpv.pitch << 8;
	m_dpv.volfrac = m_dpv.vol << 8;
	m_dpv.lfofrac = 0;
	// RampThink leaves the rate negative on a falling half, so a restart makes it rise again.
	m_dpv.lforate = std::abs(m_dpv.lforate);
	m_dpv.cspincount = 1;
	// The range above the starting pitch is split into cspinup parts, and the first start runs up
	// to one part. Preset 23 starts at 75 with 5 parts of 36, so it runs at 111 first.
	if (m_dpv.cspinup)
		m_dpv.pitchrun = std::min(255, m_dpv.pitchstart + (255 - m_dpv.pitchstart) / m_dpv.cspinup);
	// A pitch that is going to change starts at 101 instead of 100, as in RampThink. The
	// fractional pitch was set above and keeps the exact value.
	if ((m_dpv.spinupsav || m_dpv.spindownsav || (m_dpv.lfotype && m_dpv.lfomodpitch)) && m_dpv.pitch == 100)
		m_dpv.pitch = 101;
}

void CAmbientGeneric::ToggleSound()
{
	if (m_fActive)
	{
		// With cumulative spin-up, toggling an active sound raises its running pitch by one more
		// part instead of switching it off. Preset 23 goes from 111 to 147, 183, 219 and 255; once
		// the count has passed cspinup, a toggle does nothing.
		if (m_dpv.cspinup)
		{
			if (m_dpv.cspincount <= m_dpv.cspinup)
			{
				++m_dpv.cspincount;
				m_dpv.spinup = m_dpv.spinupsav;
				m_dpv.spindown = 0;
				m_dpv.pitchrun = std::min(255,
					m_dpv.pitchstart + ((255 - m_dpv.pitchstart) / m_dpv.cspinup) * m_dpv.cspincount);
				ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
			}
			return;
		}
		// The sound counts as inactive at once, even while it is still ramping down; RampThink
		// does not look at this flag. The start-silent flag keeps a later PrecacheAssets from
		// making it active again.
		m_fActive = false;
		OrSpawnFlags(SF_AMBIENT_SOUND_START_SILENT);
		if (m_dpv.spindownsav || m_dpv.fadeoutsav)
		{
			// Both falling ramps run together, and the first to pass its starting value stops the
			// sound.
			m_dpv.spindown = m_dpv.spindownsav;
			m_dpv.spinup = 0;
			m_dpv.fadeout = m_dpv.fadeoutsav;
			m_dpv.fadein = 0;
			ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
		}
		else
		{
			SendAmbientUpdate(SND_STOP);
		}
		return;
	}
	// A one-shot sound stays inactive, so every toggle plays it afresh after stopping the previous
	// play.
	if (m_fLooping)
		m_fActive = true;
	else
		SendAmbientUpdate(SND_STOP);
	InitModulationParms();
	SendAmbientUpdate(0);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CAmbientGeneric::InputPlaySound(inputdata_t &)
{
	if (!m_fActive)
	{
		// A sound that is still fading out is already inactive, so it is cut off here before the
		// restart.
		SendAmbientUpdate(SND_STOP);
		ToggleSound();
	}
}

void CAmbientGeneric::InputStopSound(inputdata_t &)
{
	// The test matters: toggling an inactive sound would start it.
	if (m_fActive)
		ToggleSound();
}

void CAmbientGeneric::InputToggleSound(inputdata_t &)
{
	ToggleSound();
}

void CAmbientGeneric::InputPitch(inputdata_t &data)
{
	m_dpv.pitch = static_cast<int32>(std::clamp(data.ValueAsFloat(), 0.0f, 255.0f));
	SendAmbientUpdate(SND_CHANGE_PITCH);
}

void CAmbientGeneric::InputVolume(inputdata_t &data)
{
	m_dpv.vol = static_cast<int32>(std::clamp(data.ValueAsFloat(), 0.0f, 10.0f) * 10.0f);
	// The fractional volume follows, so a running fade goes on from the new volume.
	m_dpv.volfrac = m_dpv.vol << 8;
	SendAmbientUpdate(SND_CHANGE_VOL);
}

void CAmbientGeneric::InputFadeIn(inputdata_t &data)
{
	m_dpv.fadeout = 0;
	// Limited as a float first, because converting an out-of-range float to an integer is
	// undefined. Fractions are dropped: 2.9 becomes 2 seconds, a step of 2560, and anything under
	// 1 means no fade. The saved step is left alone, so the next start uses the key's value.
	m_dpv.fadein = StepOfSeconds(Clamp(static_cast<int32>(std::clamp(data.ValueAsFloat(), -1.0f, 1000.0f)), 0, 100));
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CAmbientGeneric::InputFadeOut(inputdata_t &data)
{
	m_dpv.fadein = 0;
	m_dpv.fadeout = StepOfSeconds(Clamp(static_cast<int32>(std::clamp(data.ValueAsFloat(), -1.0f, 1000.0f)), 0, 100));
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CAmbientGeneric::RampThink()
{
	int pitch = m_dpv.pitch;
	int vol = m_dpv.vol;
	int flags = 0;
	bool changed = false;

	// Nothing left to move: returning without rescheduling ends the thinking until a toggle or
	// fade input schedules it again.
	if (!m_dpv.spinup && !m_dpv.spindown && !m_dpv.fadein && !m_dpv.fadeout && !m_dpv.lfotype)
		return;

	if (m_dpv.spinup || m_dpv.spindown)
	{
		// Steps build up in the fractional pitch, so small ones are not lost: a step of 64 moves
		// the whole pitch once in four thinks.
		const int previous = m_dpv.pitchfrac >> 8;
		if (m_dpv.spinup)
			m_dpv.pitchfrac += m_dpv.spinup;
		else
			m_dpv.pitchfrac -= m_dpv.spindown;
		pitch = m_dpv.pitchfrac >> 8;
		if (pitch > m_dpv.pitchrun)
		{
			pitch = m_dpv.pitchrun;
			m_dpv.spinup = 0;
		}
		// The spin-down has ended. The sound stops and thinking ends here, even if a fade-out is
		// unfinished.
		if (pitch < m_dpv.pitchstart)
		{
			m_dpv.spindown = 0;
			SendAmbientUpdate(SND_STOP);
			return;
		}
		pitch = std::clamp(pitch, 1, 255);
		m_dpv.pitch = pitch;
		changed |= previous != pitch;
		flags |= SND_CHANGE_PITCH;
	}

	if (m_dpv.fadein || m_dpv.fadeout)
	{
		const int previous = m_dpv.volfrac >> 8;
		if (m_dpv.fadein)
			m_dpv.volfrac += m_dpv.fadein;
		else
			m_dpv.volfrac -= m_dpv.fadeout;
		vol = m_dpv.volfrac >> 8;
		// The fade-in is complete; the fractional volume drops its overshoot so that a later
		// fade-out starts from exactly the running volume.
		if (vol > m_dpv.volrun)
		{
			vol = m_dpv.volrun;
			m_dpv.volfrac = vol << 8;
			m_dpv.fadein = 0;
		}
		// With a starting volume of 10, a fade-out ends at the first value of 9 or less.
		if (vol < m_dpv.volstart)
		{
			m_dpv.vol = m_dpv.volstart;
			m_dpv.volfrac = m_dpv.vol << 8;
			m_dpv.fadeout = 0;
			SendAmbientUpdate(SND_STOP);
			return;
		}
		if (vol > 100)
		{
			vol = 100;
			m_dpv.volfrac = vol << 8;
		}
		if (vol < 1)
		{
			vol = 1;
			m_dpv.volfrac = vol << 8;
		}
		m_dpv.vol = vol;
		changed |= previous != vol;
		flags |= SND_CHANGE_VOL;
	}

	if (m_dpv.lfotype)
	{
		// Keeps the addition below within 32 bits.
		if (m_dpv.lfofrac > 0x6fffffff)
			m_dpv.lfofrac = 0;
		m_dpv.lfofrac += m_dpv.lforate;
		// The position bounces between 0 and 255, the rate changing sign at each end. At a rate of
		// 100 it goes 100, 200, 255, 155, 55, 0 and repeats, six thinks or 1.2 seconds.
		int position = m_dpv.lfofrac >> 8;
		if (m_dpv.lfofrac < 0)
		{
			m_dpv.lfofrac = 0;
			m_dpv.lforate = std::abs(m_dpv.lforate);
			position = 0;
		}
		else if (position > 255)
		{
			position = 255;
			m_dpv.lfofrac = 255 << 8;
			m_dpv.lforate = -std::abs(m_dpv.lforate);
		}
		switch (m_dpv.lfotype)
		{
		case 1:
			m_dpv.lfomult = position < 128 ? 255 : 0;
			break;
		case 3:
			// A new random value is drawn at the top of each sweep and held until the next.
			if (position == 255)
				m_dpv.lfomult = RandomInt(0, 255);
			break;
		default:
			m_dpv.lfomult = position;
			break;
		}
		if (m_dpv.lfomodpitch)
		{
			const int previous = pitch;
			// The depth scales a swing around 128: a depth of 20 moves the pitch by at most 25
			// either way. The result stays in the local variable, so the swing is applied to the
			// ramp's pitch and does not build up from think to think.
			pitch = std::clamp(pitch + (m_dpv.lfomodpitch * (m_dpv.lfomult - 128)) / 100, 1, 255);
			flags |= SND_CHANGE_PITCH;
			changed |= previous != pitch;
		}
		if (m_dpv.lfomodvol)
		{
			const int previous = vol;
			vol = std::clamp(vol + (m_dpv.lfomodvol * (m_dpv.lfomult - 128)) / 100, 0, 100);
			flags |= SND_CHANGE_VOL;
			changed |= previous != vol;
		}
	}

	// An unchanged result is not sent, which spares the clients a message.
	if (flags && changed)
	{
		if (pitch == 100)
			pitch = 101;
		if (CBaseEntity *source = m_hSoundSource.Get())
			UTIL_EmitAmbientSound(source->EntityIndex(), source->CurrentAbsOrigin(), Text(m_iszSound), vol * 0.01f,
				m_iSoundLevel, flags, pitch);
	}
	ScheduleThink(gpGlobals->m_flCurTime + 0.2f);
}

void RestartActiveAmbientSounds()
{
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "ambient_generic"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "ambient_generic"))
	{
		auto *ambient = static_cast<CAmbientGeneric *>(entity);
		if (!ambient->m_fActive)
			continue;
		ambient->SendAmbientUpdate(SND_CHANGE_VOL);
		// The match is case-sensitive and may fall anywhere in the sound's name.
		if (ambient->m_iszSound && strstr(ambient->m_iszSound, "mp3"))
			ambient->SendAmbientUpdate(SND_CHANGE_VOL);
	}
}
