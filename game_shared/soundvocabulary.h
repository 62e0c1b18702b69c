// The names sound scripts, map keys and the sound code's messages give
// channels, volumes, pitches and sound levels, and the numbers behind them.
// The server, the client and the engine host's sound-script service read the
// same tables.
//
// Sound names: a name that contains ".wav" or ".mp3" (any case) is a raw
// wave, a name that begins with '!' a sentence, any other name a sound-script
// entry.
#pragma once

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

// Sound levels (decibels).
#define SNDLVL_NONE 0
#define SNDLVL_IDLE 60
#define SNDLVL_STATIC 66
#define SNDLVL_NORM 75
#define SNDLVL_TALKING 80
#define SNDLVL_GUNFIRE 140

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
