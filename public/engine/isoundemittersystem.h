// Sound-script lookups ("VSoundEmitter002"): the engine's service that reads
// the game's sound scripts and resolves a script name into one wave with its
// channel, volume, pitch, sound level and delay.
//
// An entry index (a "handle" when a caller keeps it) names one script entry;
// -1 names none. Indices run from First() through Next() to InvalidIndex().
#pragma once

#include "tier1/interface.h"

#define SOUNDEMITTERSYSTEM_INTERFACE_VERSION "VSoundEmitter002"

// Sound levels (decibels): what the sound scripts, the game's emissions and
// the engine's sound calls give as a sound's level.
#define SNDLVL_NONE 0
#define SNDLVL_IDLE 60
#define SNDLVL_STATIC 66
#define SNDLVL_NORM 75      // an ordinary sound
#define SNDLVL_TALKING 80
#define SNDLVL_GUNFIRE 140

// The gender of an actor model, by which a script may pick its waves.
enum
{
	GENDER_NONE = 0,
	GENDER_MALE = 1,
	GENDER_FEMALE = 2,
};

// What the service resolves a script sound to for one emission; the
// constructor gives the values before any lookup.
struct SoundScriptParams
{
	static constexpr int MAX_SOUND_NAME = 128;

	SoundScriptParams()
		: m_nChannel(0), m_flVolume(1.0f), m_nPitch(100), m_nPitchLow(100), m_nPitchHigh(100), m_nSoundLevel(75),
		  m_bPlayToOwnerOnly(false), m_nCount(0), m_szSoundName(), m_nDelayMsec(0)
	{
	}

	int m_nChannel;
	float m_flVolume;               // 0 .. 1
	int m_nPitch;                   // percent
	int m_nPitchLow;
	int m_nPitchHigh;
	int m_nSoundLevel;              // decibels
	bool m_bPlayToOwnerOnly;
	int m_nCount;                   // waves the entry lists
	char m_szSoundName[MAX_SOUND_NAME]; // the wave picked (empty when none)
	int m_nDelayMsec;               // milliseconds before the sound plays
};

class ISoundEmitterSystem
{
public:
	// The system connects itself to the engine's interfaces; false ends start-up.
	virtual bool Connect(InterfaceFactory factory) = 0;
	// Starts the service (it reads the scripts); false ends start-up. Stops it.
	virtual bool Init() { return true; }
	virtual void Shutdown() {}

	// Entries. The bodies here answer as a service without scripts does.
	// The entry index of a name; -1 when there is no such entry.
	virtual int GetSoundIndex(const char *name) { return -1; }
	// Whether an index names an entry.
	virtual bool IsValidIndex(int index) { return false; }
	virtual int GetSoundCount() { return 0; }
	// The name of an entry, and the script file it came from; "" for an
	// invalid index.
	virtual const char *GetSoundName(int index) { return ""; }
	virtual const char *GetSourceFileForSound(int index) { return ""; }
	// Walking the entries.
	virtual int First() { return -1; }
	virtual int Next(int index) { return -1; }
	virtual int InvalidIndex() { return -1; }

	// The stored record of an entry: its channel, the waves it lists (one of
	// them by position; "" outside the list) and whether it is preloaded.
	virtual int GetEntryChannel(int index) { return 0; }
	virtual int GetWaveCount(int index) { return 0; }
	virtual const char *GetWaveName(int index, int wave) { return ""; }
	virtual bool IsEntryPreloaded(int index) { return false; }

	// The entry's parameters for a gender, not as an emission: the values of
	// a range are its middle, the wave the entry's first. False when the name
	// has no entry.
	virtual bool GetParametersForSound(const char *name, SoundScriptParams &params, int gender) { return false; }
	// As an emission: a range gives a random value and the wave is picked at
	// random among the entry's waves. A handle of -1 is first looked up from
	// the name and written back. False when the entry does not exist.
	virtual bool GetParametersForSoundEx(const char *name, int &handle, SoundScriptParams &params, int gender,
		bool isBeingEmitted)
	{
		return false;
	}
	// The sound level of the entry of a name; SNDLVL_NORM for a name without
	// an entry. A handle, when given, keeps the entry's index between calls
	// (-1: not looked up yet).
	virtual int GetSoundLevel(const char *name, int *handle) { return SNDLVL_NORM; }
	// The wave the service picks for a name played by the actor model: a raw
	// wave comes back unchanged, an entry gives one of its waves (the name
	// itself when it has no entry).
	virtual const char *GetWavFileForSound(const char *name, const char *actorModel) { return name ? name : ""; }
	// The gender of an actor model.
	virtual int GetActorGender(const char *actorModel) { return GENDER_NONE; }
	// The text with its gender token expanded for the actor model.
	virtual void GenderExpandString(const char *actorModel, const char *in, char *out, int size);

	// A level's own entries: the entries of a script file replace (or add to)
	// the game's until they are cleared.
	virtual void AddSoundOverrides(const char *scriptFile) {}
	virtual void ClearSoundOverrides() {}
	// Counts the waves the entries name that no file holds (verbose: lists
	// them).
	virtual int CheckForMissingWavFiles(bool verbose) { return 0; }

protected:
	~ISoundEmitterSystem() = default;
};

inline void ISoundEmitterSystem::GenderExpandString(const char *actorModel, const char *in, char *out, int size)
{
	if (!out || size <= 0)
		return;
	int i = 0;
	for (; in && in[i] && i < size - 1; i++)
		out[i] = in[i];
	out[i] = '\0';
}
