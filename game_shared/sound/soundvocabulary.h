// The names sound scripts, map keys and the sound code's messages give
// channels, volumes, pitches and sound levels, and the numbers behind them.
// The server, the client and the engine host's sound-script service read the
// same tables.
//
// Sound names: a name that contains ".wav" or ".mp3" (any case) is a raw
// wave, a name that begins with '!' a sentence, any other name a sound-script
// entry. EmitSoundParams is the record of one emission, in both libraries.
#pragma once

#include "engine/isoundemittersystem.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

// Entity sound channels.
enum
{
	CHAN_AUTO = 0,
	CHAN_WEAPON = 1,
	CHAN_VOICE = 2,
	CHAN_ITEM = 3,
	CHAN_BODY = 4,
	CHAN_STREAM = 5,
	CHAN_STATIC = 6,
};

// Bits of an emission's flags; other bits pass through unchanged.
#define SND_CHANGE_VOL 0x1       // change the volume of a playing sound
#define SND_CHANGE_PITCH 0x2     // change its pitch
#define SND_STOP 0x4             // stop it
#define SND_SPAWNING 0x8         // the ambient sound entity starts at level activation
#define SND_SPEAKER 0x40         // a microphone's speaker replays it

// Volume and pitches.
#define VOL_NORM 1.0f
#define PITCH_NORM 100
#define PITCH_LOW 95
#define PITCH_HIGH 120

// Sound levels (SNDLVL_*, decibels): engine/isoundemittersystem.h.

// One name of a table, with its value.
struct SoundVocabularyEntry
{
	const char *m_pName;
	int m_nValue;
};

// "CHAN_AUTO" .. "CHAN_STATIC", in channel order.
extern const SoundVocabularyEntry g_SoundChannelNames[7];
// The 30 sound-level names in table order: where several share a value, the
// first gives that value its name ("SNDLVL_IDLE" for 60, "SNDLVL_NORM" for
// 75, "SNDLVL_TALKING" for 80, "SNDLVL_GUNFIRE" for 140).
extern const SoundVocabularyEntry g_SoundLevelNames[30];

// A sound-level text: no text gives 75; a name of the table (any case) its
// value; "SNDLVL_" (any case) followed by a number (leading digits only) above
// 0 and below 181 that number; anything else prints the developer message
// "CSoundEmitterSystem:  Unknown sound level %s\n" and gives 75.
int TextToSoundLevel(const char *text);
// The channel of a channel name (any case); -1 for none.
int TextToChannel(const char *text);
// The first name of the sound level (null for a value the table lacks), and
// of the channel (null outside 0..6).
const char *SoundLevelName(int soundLevel);
const char *ChannelName(int channel);

// Whether the name is a raw wave (".wav" or ".mp3" anywhere, any case).
bool IsRawWaveName(const char *name);

// The points an emission plays from, as the engine fills them: a list with
// room for a few in itself, so that a record of one emission allocates
// nothing (the engine adds one point each time the record is played). The
// engine turns the room into a growing block before it adds past it; a copy
// has its own room.
class CSoundOriginList : public CUtlVector<Vector>
{
public:
	static constexpr int ROOM = 4;

	CSoundOriginList() : CUtlVector<Vector>(m_Room, ROOM) {}
	CSoundOriginList(const CSoundOriginList &other) : CSoundOriginList() { Assign(other); }
	CSoundOriginList &operator=(const CSoundOriginList &other)
	{
		if (this != &other)
			Assign(other);
		return *this;
	}

private:
	void Assign(const CUtlVector<Vector> &other)
	{
		RemoveAll();
		if (other.Count() > NumAllocated())
			Memory().ConvertToGrowableMemory(0);
		AddVectorToTail(other);
	}

	Vector m_Room[ROOM];
};

// The record of one emission. The constructor's defaults: channel 0, no
// name, volume 1.0, sound level 0, flags 0, pitch 100, no origin, sound time
// 0, no duration out-pointer, captions on, no warnings, no speaker, no
// origins, no handle.
struct EmitSoundParams
{
	EmitSoundParams()
		: m_nChannel(CHAN_AUTO), m_pSoundName(nullptr), m_flVolume(VOL_NORM), m_SoundLevel(SNDLVL_NONE), m_nFlags(0),
		  m_nPitch(PITCH_NORM), m_pOrigin(nullptr), m_flSoundTime(0.0f), m_pflSoundDuration(nullptr),
		  m_bEmitCloseCaption(true), m_bWarnOnMissingCloseCaption(false), m_bWarnOnDirectWaveReference(false),
		  m_nSpeakerEntity(-1), m_hSoundScriptHandle(-1)
	{
	}

	int m_nChannel;
	const char *m_pSoundName;
	float m_flVolume;
	int m_SoundLevel;
	int m_nFlags;
	int m_nPitch;
	const Vector *m_pOrigin;         // none: from the entity
	float m_flSoundTime;             // game time it plays at; 0: now (or the entry's delay)
	float *m_pflSoundDuration;       // receives the wave's length in seconds when given
	bool m_bEmitCloseCaption;
	bool m_bWarnOnMissingCloseCaption;
	bool m_bWarnOnDirectWaveReference;
	int m_nSpeakerEntity;            // the microphone speaker that replays it; -1 none
	// The points the sound plays from, filled by the engine.
	mutable CSoundOriginList m_UtlVecSoundOrigin;
	// The entry's index once looked up (-1 none); the emission stores it.
	mutable int16 m_hSoundScriptHandle;
};
