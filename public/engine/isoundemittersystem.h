// Sound-script lookups.
#pragma once

#include "tier1/interface.h"

#define SOUNDEMITTERSYSTEM_INTERFACE_VERSION "VSoundEmitter002"

// The sound level of an ordinary sound (decibels).
#define SNDLVL_NORM 75

class ISoundEmitterSystem
{
public:
	// The system connects itself to the engine's interfaces; false ends start-up.
	virtual bool Connect(InterfaceFactory factory) = 0;
	// Sound-script entries. The bodies here answer as a service without
	// scripts does.
	// The entry index of a sound-script name; -1 when there is no such entry.
	virtual int GetSoundIndex(const char *name) { return -1; }
	// Whether an entry index names an entry.
	virtual bool IsValidIndex(int index) { return false; }
	// The name of an entry; "" for an invalid index.
	virtual const char *GetSoundName(int index) { return ""; }
	// The waves an entry lists, and one of them by position ("" outside the list).
	virtual int GetWaveCount(int index) { return 0; }
	virtual const char *GetWaveName(int index, int wave) { return ""; }
	// The sound level of the entry of a name; SNDLVL_NORM for a name
	// without an entry. A handle, when given, keeps the entry's index
	// between calls (-1: not looked up yet).
	virtual int GetSoundLevel(const char *name, int *handle) { return SNDLVL_NORM; }

protected:
	~ISoundEmitterSystem() = default;
};
