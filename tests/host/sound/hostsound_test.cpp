// The host's sound services: sound scripts from the manifest (values,
// ranges, bad keys, replacement and level overrides), wave durations from
// the files' headers, the sentence store's groups and picks, the journal's
// entries of what is sent, and the voices that move the speakers' mouths
// with their waves' sentences.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/irecipientfilter.h"
#include "game/mouthinfo.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/sound/speechsentence.h"
#include "host/core/clientservices.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "host/sound/hostsound.h"
#include "host/sound/sentences.h"
#include "host/sound/voices.h"
#include "host/sound/wavefile.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "vstdlib/random.h"

namespace
{
// A recipient list fixed at construction and sent unreliably. The order given is the order
// RecipientAt returns, which matters to HostVoices: its hearing test looks at slot 0 alone.
class CTestFilter final : public IRecipientFilter
{
public:
	explicit CTestFilter(std::vector<int> players) : m_Players(std::move(players)) {}
	bool SendsReliably() const override { return false; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return static_cast<int>(m_Players.size()); }
	// There is no range check here, so a caller must keep slot between 0 and RecipientCount() - 1;
	// a negative slot would turn into a huge index.
	int RecipientAt(int slot) const override { return m_Players[static_cast<size_t>(slot)]; }

private:
	std::vector<int> m_Players;
};

// A wave of the given length with a sentence chunk of the given text after
// its data.
std::string SpeakingWave(float seconds, const std::string &sentence)
{
	std::string bytes = WaveFileBytes(seconds);
	// The chunk's size field counts the text alone, so it is taken before any padding is added.
	const uint32_t size = static_cast<uint32_t>(sentence.size());
	// The size is copied as it lies in memory, which matches the file format on a little-endian
	// host. Giving the id's length as 4 keeps a terminator out of the chunk header.
	bytes += std::string(kWaveSentenceChunk, 4) + std::string(reinterpret_cast<const char *>(&size), 4) + sentence;
	// RIFF chunks are padded to an even length by a byte their size does not count. A text of 11
	// bytes keeps the size 11 and takes 12 bytes in the file.
	if (size & 1)
		bytes += '\0';
	// The RIFF size at offset 4 covers everything after the first eight bytes, so it has to be
	// written again once the chunk is in. The 11-byte text above raises it by 8 + 11 + 1 = 20.
	const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
	memcpy(&bytes[4], &riff, 4);
	return bytes;
}

// Three phonemes, with codes 4, 5 and 6, ending at 0.2, 0.4 and 0.9 s, and an emphasis that rises
// from 0.5 at 0 s to 0.8 at 1 s. The wave and voice tests below expect these numbers, so a change
// here must be followed there.
const char *const kSentence = "VERSION 1.0\nPLAINTEXT\n{\nhi you\n}\nWORDS\n{\n"
							  "WORD hi 0.1 0.4\n{\n4 eh 0.1 0.2 1\n5 iy 0.2 0.4 1\n}\n"
							  "WORD you 0.5 0.9\n{\n6 uw 0.5 0.9 1\n}\n}\n"
							  "EMPHASIS\n{\n0.0 0.5\n1.0 0.8\n}\nOPTIONS\n{\nvoice_duck 1\n}\n";

// Builds a small game folder on disk and points the emitter at it, but does not call Init. Each
// test decides whether the manifest is loaded or a script text is given directly.
class HostSound : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The order in the manifest matters: b.txt comes after a.txt, so its entry of the same
		// name is the one that stays.
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/game_sounds_manifest.txt",
			"\"game_sounds_manifest\" { \"precache_file\" \"scripts/a.txt\" \"precache_file\" \"scripts/b.txt\" }\n"));
		// Bad.Keys has a volume, a pitch range (low above high), a channel and a key that are all
		// refused, next to one good wave. That shows a bad value costs only itself and not the
		// whole entry.
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/a.txt",
			"\"Door.Open\" { \"channel\" \"CHAN_BODY\" \"volume\" \"0.5,0.7\" \"pitch\" \"PITCH_LOW,PITCH_HIGH\"\n"
			"  \"soundlevel\" \"SNDLVL_80dB\" \"delay_msec\" \"250\" \"preload\" \"1\"\n"
			"  \"rndwave\" { \"wave\" \"doors/a.wav\" \"wave\" \"doors/b.wav\" } }\n"
			"\"Bad.Keys\" { \"volume\" \"2\" \"pitch\" \"9,1\" \"channel\" \"CHAN_NOPE\" \"colour\" \"red\" \"wave\" \"ok.wav\" }\n"));
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/b.txt",
			"\"door.open\" { \"channel\" \"CHAN_ITEM\" \"wave\" \"doors/c.wav\" }\n"));
		// The manifest does not name this file, so Init leaves it out and only AddSoundOverrides
		// brings it in.
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/maps/x_level_sounds.txt",
			"\"Door.Open\" { \"wave\" \"doors/level.wav\" }\n\"Level.Only\" { \"wave\" \"l.wav\" }\n"));
		// Of the waves the scripts name, this is the only one that exists, which is what the
		// missing-file count relies on.
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/sound/doors/c.wav", WaveFileBytes(1.5f)));
		ASSERT_TRUE(m_Files.AddSearchPath((m_Dir / "game").c_str(), "GAME"));
		m_Sounds.SetFileSystem(&m_Files);
	}
	// Members are destroyed in reverse order: the emitter goes before the file system it was given
	// a pointer to, and the folder goes last.
	CTempDir m_Dir;
	CHostFileSystem m_Files;
	CHostSoundEmitter m_Sounds;
};
} // namespace

TEST_F(HostSound, ScriptsFromTheManifest)
{
	// The capture has to exist before Init runs, since the warnings checked below are printed
	// while the scripts load.
	CSpewCapture spew;
	ASSERT_TRUE(m_Sounds.Init());
	// The two files hold three entries but only two names, as Door.Open and door.open are one
	// sound.
	EXPECT_EQ(m_Sounds.GetSoundCount(), 2);
	// b.txt's entry of the same name (any case) replaced a.txt's.
	const int door = m_Sounds.GetSoundIndex("DOOR.OPEN");
	ASSERT_GE(door, 0);
	// The channel is b.txt's CHAN_ITEM and not a.txt's CHAN_BODY: the later entry replaces the
	// earlier one whole.
	EXPECT_EQ(m_Sounds.GetEntryChannel(door), 3);
	EXPECT_STREQ(m_Sounds.GetWaveName(door, 0), "doors/c.wav");
	EXPECT_STREQ(m_Sounds.GetSourceFileForSound(door), "scripts/b.txt");
	// The bad values were reported and left at their defaults.
	const int bad = m_Sounds.GetSoundIndex("Bad.Keys");
	SoundScriptParams params;
	ASSERT_TRUE(m_Sounds.GetParametersForSound("Bad.Keys", params, GENDER_NONE));
	EXPECT_EQ(params.m_flVolume, 1.0f);
	EXPECT_EQ(params.m_nPitch, 100);
	EXPECT_EQ(params.m_nChannel, 0);
	EXPECT_STREQ(params.m_szSoundName, "ok.wav");
	EXPECT_EQ(m_Sounds.GetWaveCount(bad), 1);
	for (const char *key : {"\"volume\"", "\"pitch\"", "\"channel\"", "\"colour\""})
		EXPECT_NE(spew.Text(SPEW_WARNING).find(std::string("entry Bad.Keys: bad ") + key), std::string::npos) << key;
	// Only the entries that stayed are counted. The a.wav and b.wav of a.txt's Door.Open have no
	// files either, but that entry was replaced by one whose c.wav exists.
	EXPECT_EQ(m_Sounds.CheckForMissingWavFiles(false), 1) << "ok.wav has no file";
}

TEST_F(HostSound, RangesAndWavesAsAnEmission)
{
	// Loading the text directly keeps b.txt out, so the entry with ranges and two waves is not
	// replaced and gets index 0.
	m_Sounds.LoadScriptText("scripts/a.txt",
		"\"Door.Open\" { \"channel\" \"CHAN_BODY\" \"volume\" \"0.5,0.7\" \"pitch\" \"PITCH_LOW,PITCH_HIGH\"\n"
		"  \"soundlevel\" \"SNDLVL_80dB\" \"delay_msec\" \"250\" \"preload\" \"1\"\n"
		"  \"rndwave\" { \"wave\" \"doors/a.wav\" \"wave\" \"doors/b.wav\" } }\n");
	// Without an emission the answer is fixed: the middle of each range and the first wave. Volume
	// is (0.5 + 0.7) / 2 = 0.6, and pitch is (95 + 120) / 2 = 107.5, cut to 107.
	SoundScriptParams middle;
	ASSERT_TRUE(m_Sounds.GetParametersForSound("Door.Open", middle, GENDER_NONE));
	EXPECT_FLOAT_EQ(middle.m_flVolume, 0.6f);
	EXPECT_EQ(middle.m_nPitch, 107);
	EXPECT_EQ(middle.m_nPitchLow, 95);
	EXPECT_EQ(middle.m_nPitchHigh, 120);
	EXPECT_EQ(middle.m_nSoundLevel, 80);
	EXPECT_EQ(middle.m_nDelayMsec, 250);
	EXPECT_EQ(middle.m_nCount, 2);
	EXPECT_STREQ(middle.m_szSoundName, "doors/a.wav");
	EXPECT_TRUE(m_Sounds.IsEntryPreloaded(0));

	// An emission draws its values at random, so the test checks bounds and not exact numbers. If
	// both waves are equally likely on each draw, 200 draws make missing one of them practically
	// impossible.
	bool pickedA = false, pickedB = false;
	for (int i = 0; i < 200; i++)
	{
		SoundScriptParams params;
		// The handle starts at -1, so the entry is looked up by name and its index is handed back
		// through the same variable.
		int handle = -1;
		ASSERT_TRUE(m_Sounds.GetParametersForSoundEx("Door.Open", handle, params, GENDER_NONE, true));
		EXPECT_EQ(handle, 0);
		EXPECT_GE(params.m_flVolume, 0.5f);
		EXPECT_LE(params.m_flVolume, 0.7f);
		EXPECT_GE(params.m_nPitch, 95);
		EXPECT_LE(params.m_nPitch, 120);
		pickedA |= !strcmp(params.m_szSoundName, "doors/a.wav");
		pickedB |= !strcmp(params.m_szSoundName, "doors/b.wav");
	}
	EXPECT_TRUE(pickedA && pickedB);
	int handle = -1;
	SoundScriptParams none;
	EXPECT_FALSE(m_Sounds.GetParametersForSoundEx("No.Such", handle, none, GENDER_NONE, true));
	// An unknown sound still gets a usable level, 75, and not an error.
	EXPECT_EQ(m_Sounds.GetSoundLevel("No.Such", nullptr), 75);
	// A name that is no script entry comes back as it was given, so plain wave names can pass
	// through the same call.
	EXPECT_STREQ(m_Sounds.GetWavFileForSound("x.wav", ""), "x.wav");
	// "Female" contains the letters "male", so a search for the male name alone would match both
	// models; the female answer has to win.
	EXPECT_EQ(m_Sounds.GetActorGender("models/Female_03.mdl"), GENDER_FEMALE);
	EXPECT_EQ(m_Sounds.GetActorGender("models/male_01.mdl"), GENDER_MALE);
}

TEST_F(HostSound, LevelOverridesComeAndGo)
{
	ASSERT_TRUE(m_Sounds.Init());
	// The index is taken before the overrides and used after them. Replacing an entry must
	// therefore happen in place, or indices held by callers would point at other sounds.
	const int door = m_Sounds.GetSoundIndex("Door.Open");
	m_Sounds.AddSoundOverrides("maps/x_level_sounds.txt");
	EXPECT_STREQ(m_Sounds.GetWaveName(door, 0), "doors/level.wav");
	EXPECT_GE(m_Sounds.GetSoundIndex("Level.Only"), 0);
	// Clearing has to do two things: put back the entry that was replaced and remove the one that
	// was only added, which brings the count back to 2.
	m_Sounds.ClearSoundOverrides();
	EXPECT_STREQ(m_Sounds.GetWaveName(door, 0), "doors/c.wav");
	EXPECT_EQ(m_Sounds.GetSoundIndex("Level.Only"), -1);
	EXPECT_EQ(m_Sounds.GetSoundCount(), 2);
}

TEST_F(HostSound, DurationsFromWaveHeaders)
{
	CHostEngineSound sound;
	sound.SetFileSystem(&m_Files);
	// Names are given relative to the sound folder: this one is the file game/sound/doors/c.wav.
	EXPECT_FLOAT_EQ(sound.GetSoundDuration("doors/c.wav"), 1.5f);
	EXPECT_FLOAT_EQ(sound.GetSoundDuration(")doors/c.wav"), 1.5f) << "spatial marks are not part of the name";
	EXPECT_EQ(sound.GetSoundDuration("doors/missing.wav"), 0.0f);
	// A leading ! marks a sentence and not a wave file, so there is no header to read and the
	// duration is 0.
	EXPECT_EQ(sound.GetSoundDuration("!SENTENCE"), 0.0f);

	const std::string good = WaveFileBytes(0.5f);
	float duration = -1.0f;
	EXPECT_TRUE(ReadWaveDuration(reinterpret_cast<const uint8 *>(good.data()), good.size(), duration));
	EXPECT_FLOAT_EQ(duration, 0.5f);
	// Cut short, the data chunk runs past the end.
	EXPECT_FALSE(ReadWaveDuration(reinterpret_cast<const uint8 *>(good.data()), good.size() - 1, duration));
	// A failed read also sets the result to 0, so the 0.5 from the good read before it does not
	// linger.
	EXPECT_EQ(duration, 0.0f);
	std::string noRate = good;
	// Offset 28 holds the bytes per second in a plain wave header. The length is the data size
	// divided by it, so a zero there must be refused before the division.
	memset(&noRate[28], 0, 4);
	EXPECT_FALSE(ReadWaveDuration(reinterpret_cast<const uint8 *>(noRate.data()), noRate.size(), duration));
}

TEST_F(HostSound, SoundsGoIntoTheJournal)
{
	CHostJournal journal;
	// The journal and the sound service keep pointers to these clocks, so both variables must
	// outlive their use. The tick stamps the entry and the time becomes a field of it.
	int tick = 7;
	float now = 2.0f;
	journal.SetClock(&tick);
	CHostSentences sentences;
	const char text[] = "HEV_DMG0 vo/a.wav\nHEV_DMG1 vo/b.wav\n";
	// The length leaves out the array's closing zero. The two lines become sentences 0 and 1.
	sentences.Load("s", text, sizeof(text) - 1);
	CHostEngineSound sound;
	sound.SetJournal(&journal);
	sound.SetClock(&now);
	sound.SetSentences(&sentences);
	CTestFilter filter({1, 3});
	const Vector origin(1, 2, 3);
	CUtlVector<Vector> origins;
	// The sound time is 0 here, so the entry takes the clock's time, 2. The next call gives 3.0,
	// which is written in place of the clock's.
	sound.EmitSound(filter, 5, 1, "gun.wav", 0.5f, 80, 0, 100, &origin, nullptr, &origins, true, 0.0f, -1);
	ASSERT_EQ(origins.Count(), 1) << "the sound's origin fills the list";
	EXPECT_EQ(origins[0], origin);
	sound.EmitSound(filter, 5, 1, "gun.wav", 0.5f, 80, 4, 100, nullptr, nullptr, nullptr, true, 3.0f, -1);
	// Index 1 is the second sentence, which the journal names with its mark as !HEV_DMG1.
	sound.EmitSentenceByIndex(filter, 5, 2, 1, 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	sound.StopSound(5, 6, "music.wav");
	const auto sounds = journal.OfKind("sound");
	ASSERT_EQ(sounds.size(), 4u);
	EXPECT_EQ(sounds[0]->m_nTick, 7);
	EXPECT_EQ(sounds[0]->m_Recipients, (std::vector<int>{1, 3}));
	EXPECT_EQ(sounds[0]->Field("event"), "start");
	EXPECT_EQ(sounds[0]->Field("origin"), "1 2 3");
	EXPECT_EQ(sounds[0]->Field("time"), "2");
	EXPECT_EQ(sounds[1]->Field("event"), "stop");
	EXPECT_EQ(sounds[1]->Field("time"), "3");
	EXPECT_EQ(sounds[2]->Field("event"), "sentence");
	EXPECT_EQ(sounds[2]->Field("wave"), "!HEV_DMG1");
	EXPECT_EQ(sounds[3]->Field("channel"), "6");
	// The limit of 1 keeps the newest entry, not the first. StopSound takes no filter, so the line
	// has no recipients after its kind.
	EXPECT_EQ(journal.Describe("sound", 1), "1 journal entries\n[7] sound: event=stop entity=5 channel=6 wave=music.wav\n");
}

TEST_F(HostSound, AnEmissionRecordKeepsEveryOriginPastItsRoom)
{
	// One emission record played more times than it has room for in
	// itself: the host turns the room into a growing list and every origin
	// is kept, in order. A copy (and an assigned record) holds its own.
	CHostEngineSound sound;
	CTestFilter filter({1});
	EmitSoundParams params;
	// Enough plays to fill the record's own room and make the list grow well past it.
	const int plays = 3 * CSoundOriginList::ROOM + 1;
	for (int i = 0; i < plays; i++)
	{
		const Vector origin(static_cast<float>(i), 0.0f, 1.0f);
		sound.EmitSound(filter, 5, 1, "gun.wav", 1.0f, 80, 0, 100, &origin, nullptr, &params.m_UtlVecSoundOrigin,
			true, 0.0f, -1);
		// At this point the list holds (0,0,1) and (1,0,1). Changing the original's first origin
		// shows whether the copy shares its storage; it is put back afterwards because the final
		// loop checks every origin.
		if (i == 1)
		{
			const EmitSoundParams copy = params;
			params.m_UtlVecSoundOrigin[0] = Vector(-1.0f, -1.0f, -1.0f);
			ASSERT_EQ(copy.m_UtlVecSoundOrigin.Count(), 2);
			EXPECT_EQ(copy.m_UtlVecSoundOrigin[0], Vector(0.0f, 0.0f, 1.0f)) << "the copy has its own room";
			params.m_UtlVecSoundOrigin[0] = Vector(0.0f, 0.0f, 1.0f);
		}
	}
	ASSERT_EQ(params.m_UtlVecSoundOrigin.Count(), plays);
	for (int i = 0; i < plays; i++)
		ASSERT_EQ(params.m_UtlVecSoundOrigin[i], Vector(static_cast<float>(i), 0.0f, 1.0f)) << i;

	EmitSoundParams assigned;
	assigned = params;
	ASSERT_EQ(assigned.m_UtlVecSoundOrigin.Count(), plays) << "a longer list than the room is copied whole";
	EXPECT_EQ(assigned.m_UtlVecSoundOrigin[plays - 1], Vector(static_cast<float>(plays - 1), 0.0f, 1.0f));
	// Emptying the source proves that the assigned record owns its list and does not point into
	// the old one.
	params.m_UtlVecSoundOrigin.RemoveAll();
	EXPECT_EQ(assigned.m_UtlVecSoundOrigin.Count(), plays);
}

// A voice wave's sentence chunk is read into runtime phonemes; anything
// else leaves no sentence.
TEST(WaveSentence, TheSentenceChunkGivesTheRuntimePhonemes)
{
	CSpeechSentence sentence;
	const std::string good = SpeakingWave(1.0f, kSentence);
	const uint8 *bytes = reinterpret_cast<const uint8 *>(good.data());
	ASSERT_TRUE(ReadWaveSentence(bytes, good.size(), sentence));
	ASSERT_EQ(sentence.RuntimePhonemeCount(), 3);
	EXPECT_EQ(sentence.RuntimePhonemeAt(1)->m_nPhonemeCode, 5);
	EXPECT_FLOAT_EQ(sentence.RuntimePhonemeAt(2)->m_flEndTime, 0.9f);
	EXPECT_EQ(sentence.m_Words.Count(), 0) << "the engine keeps the phonemes that play";
	// Half a second into a one-second wave lies midway between the two emphasis points: (0.5 +
	// 0.8) / 2 = 0.65. The tolerance leaves room for a curve that is not a straight line.
	EXPECT_NEAR(sentence.EmphasisAt(0.5f, 1.0f), 0.65f, 0.05f);
	float duration = 0.0f;
	EXPECT_TRUE(ReadWaveDuration(bytes, good.size(), duration)) << "the chunk after the data leaves the length";
	EXPECT_FLOAT_EQ(duration, 1.0f);

	std::string badVersion = SpeakingWave(1.0f, "VERSION 2.0\nWORDS\n{\n}\n");
	// Dropping the last 20 bytes leaves the chunk's header whole, but its size now runs past the
	// end of the file.
	std::string cut = good.substr(0, good.size() - 20);
	const struct
	{
		const char *name;
		std::string bytes;
	} refused[] = {{"no chunk", WaveFileBytes(1.0f)}, {"not a sentence", badVersion}, {"chunk cut short", cut},
		{"not a wave", std::string(kSentence)}};
	// The same sentence object is used throughout. It enters the first case with three phonemes,
	// so a refusal has to clear it and not just return false.
	for (const auto &bad : refused)
	{
		EXPECT_FALSE(ReadWaveSentence(reinterpret_cast<const uint8 *>(bad.bytes.data()), bad.bytes.size(), sentence))
			<< bad.name;
		EXPECT_EQ(sentence.RuntimePhonemeCount(), 0) << bad.name;
	}
}

// The voices client 1 hears, with a speaking wave ("vo/hi.wav", 1 s, the
// sentence above) and a plain one ("vo/plain.wav", 0.5 s).
class HostVoices : public HostSound
{
protected:
	void SetUp() override
	{
		// The base comes first: it makes the folder and search path through which the waves below
		// are found.
		HostSound::SetUp();
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/sound/vo/hi.wav", SpeakingWave(1.0f, kSentence)));
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/sound/vo/plain.wav", WaveFileBytes(0.5f)));
		m_Voices.SetFileSystem(&m_Files);
		m_Voices.SetEngineClient(&m_Engine);
		m_Voices.SetClock(&m_flNow);
		m_Sound.SetFileSystem(&m_Files);
		// This decides whether the local client, number 1, hears a sound. The count is tested
		// first because RecipientAt(0) on an empty list would read past its end.
		m_Sound.SetVoices(&m_Voices, [](IRecipientFilter &filter) {
			return filter.RecipientCount() > 0 && filter.RecipientAt(0) == 1;
		});
	}
	// The voices read this through a pointer, so a test moves time on by assigning to it.
	float m_flNow = 0.0f;
	CHostEngineClient m_Engine;
	CHostVoices m_Voices;
	CHostEngineSound m_Sound;
};

// The voices the local client hears: a voice-channel wave speaks for its
// length from the client time it started, as its entity's mouth source with
// its sentence; a later start on the channel, a stop and the level's end
// end it; other channels and sentences do not speak.
TEST_F(HostVoices, VoicesSpeakTheirWavesSentencesForTheirLength)
{
	m_flNow = 10.0f;
	CTestFilter local({1}), other({2});

	// Each of these four emissions has one reason not to become a voice: the recipient, the
	// channel, a sentence name, and a wave with no file.
	m_Sound.EmitSound(other, 7, CHAN_VOICE, "vo/hi.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	m_Sound.EmitSound(local, 7, CHAN_BODY, "vo/hi.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	m_Sound.EmitSound(local, 7, CHAN_VOICE, "!HEV0", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	m_Sound.EmitSound(local, 7, CHAN_VOICE, "vo/missing.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	EXPECT_EQ(m_Voices.Count(), 0) << "not heard, not a voice, a sentence, no wave";

	m_Sound.EmitSound(local, 7, CHAN_VOICE, ")vo/hi.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	ASSERT_EQ(m_Voices.Count(), 1);
	m_flNow = 10.25f;
	CMouthInfo mouth;
	m_Voices.Update(m_flNow, nullptr);
	m_Voices.FillMouth(7, m_flNow, mouth);
	ASSERT_EQ(mouth.m_nVoiceSources, 1);
	EXPECT_FLOAT_EQ(mouth.m_VoiceSources[0].m_flElapsed, 0.25f);
	// The source number ties the two sides together: the mouth lists it, and the engine client
	// gives the sentence and length that belong to it.
	const int source = mouth.m_VoiceSources[0].m_nSource;
	ASSERT_NE(m_Engine.GetSentence(source), nullptr);
	EXPECT_EQ(m_Engine.GetSentence(source)->RuntimePhonemeCount(), 3);
	EXPECT_FLOAT_EQ(m_Engine.GetSentenceLength(source), 1.0f);
	// A change of volume goes on with the voice.
	m_Sound.EmitSound(local, 7, CHAN_VOICE, "vo/hi.wav", 0.5f, 75, SND_CHANGE_VOL, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	// An unchanged source number shows that the voice was not started again.
	m_Voices.FillMouth(7, m_flNow, mouth);
	EXPECT_EQ(mouth.m_VoiceSources[0].m_nSource, source);
	// The mouth still holds entity 7's source from the call before, so FillMouth must reset it and
	// not add to it.
	m_Voices.FillMouth(8, m_flNow, mouth);
	EXPECT_EQ(mouth.m_nVoiceSources, 0) << "another entity does not speak";

	// At its length the voice has ended, and its sentence with it.
	m_flNow = 11.0f;
	// The voice began at 10.0 and lasts 1.0 s. It is over once the time reaches 11.0 exactly, not
	// only after it.
	m_Voices.Update(m_flNow, nullptr);
	EXPECT_EQ(m_Voices.Count(), 0);
	EXPECT_EQ(m_Engine.GetSentence(source), nullptr);

	// A wave without a sentence speaks without one; a new start on the
	// channel replaces the voice; a stop ends it; so does the level's end.
	m_Sound.EmitSound(local, 7, CHAN_VOICE, "vo/plain.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	m_Voices.FillMouth(7, m_flNow, mouth);
	ASSERT_EQ(mouth.m_nVoiceSources, 1);
	EXPECT_EQ(m_Engine.GetSentence(mouth.m_VoiceSources[0].m_nSource), nullptr);
	m_Sound.EmitSound(local, 7, CHAN_VOICE, "vo/hi.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	EXPECT_EQ(m_Voices.Count(), 1);
	m_Sound.StopSound(7, CHAN_VOICE, "vo/hi.wav");
	EXPECT_EQ(m_Voices.Count(), 0);
	m_Sound.EmitSound(local, 7, CHAN_VOICE, "vo/hi.wav", 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	m_Voices.FillMouth(7, m_flNow, mouth);
	// The number has to be read before the reset, as afterwards no mouth source is left to take it
	// from.
	const int last = mouth.m_VoiceSources[0].m_nSource;
	EXPECT_NE(m_Engine.GetSentence(last), nullptr);
	m_Sound.ResetPrecache();
	EXPECT_EQ(m_Voices.Count(), 0);
	EXPECT_EQ(m_Engine.GetSentence(last), nullptr);
}

// A sentence speaks its words' waves in turn: the second wave's source
// comes when the first ends; a word without a wave is passed over.
TEST_F(HostVoices, ASentencesWavesSpeakInTurn)
{
	CHostSentences sentences;
	const char text[] = "TWO0 vo/plain.wav vo/none.wav vo/hi.wav\n";
	sentences.Load("s", text, sizeof(text) - 1);
	m_flNow = 3.0f;
	m_Sound.SetSentences(&sentences);
	CTestFilter local({1});
	m_Sound.EmitSentenceByIndex(local, 4, CHAN_VOICE, 0, 1.0f, 75, 0, 100, nullptr, nullptr, nullptr, true, 0.0f, -1);
	// Both waves that exist are queued at once, though only one at a time is a mouth source.
	EXPECT_EQ(m_Voices.Count(), 2);

	CMouthInfo mouth;
	// Started at 3.0, plain.wav speaks until 3.5 and hi.wav from 3.5 to 4.5. At 3.75 the elapsed
	// time is therefore 0.25, counted from the second wave's own start, and at 4.5 nothing is
	// left.
	const struct
	{
		float time;
		int sources;
		bool sentence;
		float elapsed;
	} steps[] = {{3.25f, 1, false, 0.25f}, {3.75f, 1, true, 0.25f}, {4.4f, 1, true, 0.9f}, {4.5f, 0, false, 0.0f}};
	for (const auto &step : steps)
	{
		m_flNow = step.time;
		m_Voices.Update(m_flNow, nullptr);
		m_Voices.FillMouth(4, m_flNow, mouth);
		ASSERT_EQ(mouth.m_nVoiceSources, step.sources) << step.time;
		if (!step.sources)
			continue;
		EXPECT_EQ(m_Engine.GetSentence(mouth.m_VoiceSources[0].m_nSource) != nullptr, step.sentence) << step.time;
		EXPECT_NEAR(mouth.m_VoiceSources[0].m_flElapsed, step.elapsed, 1e-4f) << step.time;
	}
	EXPECT_EQ(m_Voices.Count(), 0);
}

TEST(HostSentences, GroupsAndPicks)
{
	const char text[] = "// comment\nTST_A0 one two\nTST_A1 three\n\nTST_B0 four\nTST_A0 again\nNOWORDS0\n"
						"TST_C0_NAME_THAT_IS_FAR_TOO_LONG_FOR_THE_SERVERS_SIXTY_FOUR_BYTE_BUFFER x\n";
	CHostSentences sentences;
	CSpewCapture spew;
	EXPECT_EQ(sentences.Load("scripts/sentences.txt", text, sizeof(text) - 1), 3);
	EXPECT_EQ(spew.Text(SPEW_WARNING),
		"scripts/sentences.txt(6): sentence TST_A0 given twice; skipped\n"
		"scripts/sentences.txt(7): sentence NOWORDS0 has no words; skipped\n"
		"scripts/sentences.txt(8): bad sentence name; skipped\n");
	// A group is formed by names that differ only in their closing number: TST_A0 and TST_A1 make
	// TST_A, and TST_B0 makes TST_B.
	EXPECT_EQ(sentences.GroupCount(), 2);
	EXPECT_EQ(sentences.IndexFromName("tst_a1"), 1);
	EXPECT_STREQ(sentences.Text(0), "one two");
	const int groupA = sentences.GroupIndexFromName("TST_A");
	ASSERT_EQ(groupA, 0);

	char name[64];
	// The name written is the sentence at the given position, and the value returned is the
	// position for the next call: 0 writes !TST_A0 and returns 1.
	EXPECT_EQ(sentences.PickSequential(groupA, name, sizeof(name), 0, false), 1);
	EXPECT_STREQ(name, "!TST_A0");
	EXPECT_EQ(sentences.PickSequential(groupA, name, sizeof(name), 1, false), 0) << "wraps after the last";
	EXPECT_STREQ(name, "!TST_A1");
	EXPECT_EQ(sentences.PickSequential(groupA, name, sizeof(name), 1, true), 1) << "reset starts again";
	EXPECT_STREQ(name, "!TST_A0");
	CUniformRandomStream random;
	random.SetSeed(3);
	const int picked = sentences.PickRandom(groupA, &random, name, sizeof(name));
	EXPECT_TRUE(picked == 0 || picked == 1);
	EXPECT_EQ(sentences.PickRandom(5, &random, name, sizeof(name)), -1);
	EXPECT_STREQ(name, "");
	// "!TST_A0" needs eight bytes with its terminator. The pick fails and empties the buffer, so
	// no shortened name can be taken for a real one.
	char small[4];
	EXPECT_EQ(sentences.PickRandom(groupA, &random, small, sizeof(small)), -1) << "a name that does not fit";
	EXPECT_STREQ(small, "");
}

TEST(HostJournal, PrintsAndWritesJsonLines)
{
	CHostJournal journal;
	journal.Add("lightstyle").Set("style", 0).Set("text", "m");
	journal.Add("te", {2}).Set("class", "CTEDecal").Set("note", "a \"quoted\" text");
	// A null kind and a limit of -1 select everything. Only a value that needs quotes gets them,
	// and with no clock set the tick is 0.
	EXPECT_EQ(journal.Describe(nullptr, -1), "2 journal entries\n[0] lightstyle: style=0 text=m\n"
											 "[0] te to 2: class=CTEDecal note=\"a \\\"quoted\\\" text\"\n");
	EXPECT_EQ(journal.Describe("te", 5), "1 journal entries\n[0] te to 2: class=CTEDecal note=\"a \\\"quoted\\\" text\"\n");
	EXPECT_EQ(journal.ToJsonLines(),
		"{\"tick\":0,\"kind\":\"lightstyle\",\"recipients\":[],\"fields\":{\"style\":\"0\",\"text\":\"m\"}}\n"
		"{\"tick\":0,\"kind\":\"te\",\"recipients\":[2],\"fields\":{\"class\":\"CTEDecal\",\"note\":\"a \\\"quoted\\\" "
		"text\"}}\n");

	CTempDir dir;
	CHostFileSystem files;
	ASSERT_TRUE(files.SetWriteDirectory(dir.Path().c_str()));
	EXPECT_TRUE(journal.WriteFile(&files, "out.jsonl"));
	EXPECT_EQ(ReadTextFile(dir / "out.jsonl"), journal.ToJsonLines());
	// The name must be a plain file name: a path upwards, a subfolder, an empty name, a bare ".."
	// and a space are all refused.
	for (const char *name : {"../out.jsonl", "sub/out.jsonl", "", "..", "a b"})
		EXPECT_FALSE(journal.WriteFile(&files, name)) << name;
}
