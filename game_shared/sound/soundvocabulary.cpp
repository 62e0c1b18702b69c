/*
 * Translates channel and sound-level names to numbers and back by searching two constant tables,
 * and tells raw wave names from other sound names. A level text that fails both the table and the
 * numeric form still yields a usable level, while an unknown channel yields -1 without a message.
 * The functions keep no state between calls.
 */
#include "game_shared/sound/soundvocabulary.h"

#include <cctype>

#include "tier0/dbg.h"
#include "tier1/strtools.h"

// Each entry's index must equal its channel value, because ChannelName indexes this table directly
// instead of searching it.
const SoundVocabularyEntry g_SoundChannelNames[7] = {
	{"CHAN_AUTO", CHAN_AUTO},
	{"CHAN_WEAPON", CHAN_WEAPON},
	{"CHAN_VOICE", CHAN_VOICE},
	{"CHAN_ITEM", CHAN_ITEM},
	{"CHAN_BODY", CHAN_BODY},
	{"CHAN_STREAM", CHAN_STREAM},
	{"CHAN_STATIC", CHAN_STATIC},
};

const SoundVocabularyEntry g_SoundLevelNames[30] = {
	{"SNDLVL_NONE", 0},
	{"SNDLVL_20dB", 20},
	{"SNDLVL_25dB", 25},
	{"SNDLVL_30dB", 30},
	{"SNDLVL_35dB", 35},
	{"SNDLVL_40dB", 40},
	{"SNDLVL_45dB", 45},
	{"SNDLVL_50dB", 50},
	{"SNDLVL_55dB", 55},
	{"SNDLVL_IDLE", 60},
	{"SNDLVL_TALKING", 80},
	{"SNDLVL_60dB", 60},
	{"SNDLVL_65dB", 65},
	{"SNDLVL_STATIC", 66},
	{"SNDLVL_70dB", 70},
	{"SNDLVL_NORM", 75},
	{"SNDLVL_75dB", 75},
	{"SNDLVL_80dB", 80},
	{"SNDLVL_85dB", 85},
	{"SNDLVL_90dB", 90},
	{"SNDLVL_95dB", 95},
	{"SNDLVL_100dB", 100},
	{"SNDLVL_105dB", 105},
	{"SNDLVL_110dB", 110},
	{"SNDLVL_120dB", 120},
	{"SNDLVL_130dB", 130},
	{"SNDLVL_GUNFIRE", 140},
	{"SNDLVL_140dB", 140},
	{"SNDLVL_150dB", 150},
	{"SNDLVL_180dB", 180},
};

namespace
{
constexpr char kSoundLevelPrefix[] = "SNDLVL_";
// Counts the prefix's characters without the terminator; the digit scan starts at this offset, so
// it must change with the prefix.
constexpr int kSoundLevelPrefixLength = 7;
// Numbered levels must lie strictly between these.
constexpr int kLowestNumberedLevel = 0;
constexpr int kHighestNumberedLevel = 181;
} // namespace

int TextToSoundLevel(const char *text)
{
	if (!text)
		return SNDLVL_NORM;
	for (const SoundVocabularyEntry &entry : g_SoundLevelNames)
	{
		if (!V_CompareNoCase(text, entry.m_pName))
			return entry.m_nValue;
	}
	if (!V_CompareNoCaseN(text, kSoundLevelPrefix, kSoundLevelPrefixLength))
	{
		// Leading digits only: "77dB" reads 77. Digits past the highest
		// level only keep the value out of range, so a long run of digits
		// cannot overflow.
		int value = 0;
		for (const char *digit = text + kSoundLevelPrefixLength; isdigit(static_cast<unsigned char>(*digit)); ++digit)
		{
			// "SNDLVL_1805" goes 1, 18, 180, 1805; from there further digits are skipped, so the
			// value never exceeds 1809.
			if (value < kHighestNumberedLevel)
				value = value * 10 + (*digit - '0');
		}
		// A prefix with no digits after it leaves 0, so it is rejected here just like "SNDLVL_0".
		if (value > kLowestNumberedLevel && value < kHighestNumberedLevel)
			return value;
	}
	DevMsg("CSoundEmitterSystem:  Unknown sound level %s\n", text);
	return SNDLVL_NORM;
}

int TextToChannel(const char *text)
{
	if (!text)
		return -1;
	for (const SoundVocabularyEntry &entry : g_SoundChannelNames)
	{
		if (!V_CompareNoCase(text, entry.m_pName))
			return entry.m_nValue;
	}
	return -1;
}

const char *SoundLevelName(int soundLevel)
{
	for (const SoundVocabularyEntry &entry : g_SoundLevelNames)
	{
		if (entry.m_nValue == soundLevel)
			return entry.m_pName;
	}
	return nullptr;
}

const char *ChannelName(int channel)
{
	// The range test must come first, since the channel is used as an array index.
	return channel >= 0 && channel < static_cast<int>(ARRAYSIZE(g_SoundChannelNames))
		? g_SoundChannelNames[channel].m_pName
		: nullptr;
}

bool IsRawWaveName(const char *name)
{
	return name && (V_FindNoCase(name, ".wav") || V_FindNoCase(name, ".mp3"));
}
