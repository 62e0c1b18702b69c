// The host's sound services: the sound-script service ("VSoundEmitter002")
// and the engine's server-side sound ("IEngineSoundServer003").
//
// Sound scripts are key-value files listed in the manifest
// "scripts/game_sounds_manifest.txt" (every "precache_file" value of its
// block, in order). Each top-level block of a script is one entry, named by
// the block:
//
//     "Door.Open"
//     {
//         "channel"     "CHAN_BODY"          // a channel name or number
//         "volume"      "0.8"                // a number, "VOL_NORM" or "low,high"
//         "pitch"       "95,105"             // a number, a PITCH_ name or "low,high"
//         "soundlevel"  "SNDLVL_80dB"        // read by TextToSoundLevel
//         "delay_msec"  "250"                // 0 .. MAX_DELAY_MSEC
//         "preload"     "1"
//         "wave"        "doors/open.wav"     // one wave, or:
//         "rndwave"     { "wave" "a.wav"  "wave" "b.wav" }
//     }
//
// A later entry of a known name (compared ignoring case) replaces it. An
// entry that is not a block, an unknown key, or a bad value is reported with
// a warning and skipped (the entry keeps its other keys); at most MAX_WAVES
// waves an entry, MAX_ENTRIES entries. Emissions pick values of a range and
// one of several waves from the engine's random stream. Wave files live
// under "sound/" of the "GAME" path.
//
// A level's overrides (AddSoundOverrides, "maps/<map>_level_sounds.txt")
// come after the game's entries: a name they give answers their entry until
// ClearSoundOverrides drops them.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "host/core/hostapi.h"

class IFileSystem;
class IUniformRandomStream;
class CHostJournal;
class KeyValues;
class CHostSentences;
class ServerEdict;
class CHostVoices;

class HOST_API CHostSoundEmitter final : public ISoundEmitterSystem
{
public:
	static constexpr const char *MANIFEST_FILE = "scripts/game_sounds_manifest.txt";
	static constexpr int MAX_ENTRIES = 16384;
	static constexpr int MAX_WAVES = 64;
	static constexpr int MAX_DELAY_MSEC = 60000;

	// Scripts are read through the file system (null: none is read).
	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }

	bool Connect(InterfaceFactory factory) override;
	bool IsConnected() const { return m_Factory != nullptr; }
	// Reads the manifest's scripts (a missing manifest leaves no entries).
	bool Init() override;
	void Shutdown() override;
	// Adds the entries of a script's text (fileName: the entries' source).
	// The number of entries read.
	int LoadScriptText(const char *fileName, const char *text);

	int GetSoundIndex(const char *name) override;
	bool IsValidIndex(int index) override;
	int GetSoundCount() override { return static_cast<int>(m_Entries.size()); }
	const char *GetSoundName(int index) override;
	const char *GetSourceFileForSound(int index) override;
	int First() override;
	int Next(int index) override;
	int InvalidIndex() override { return -1; }
	int GetEntryChannel(int index) override;
	int GetWaveCount(int index) override;
	const char *GetWaveName(int index, int wave) override;
	bool IsEntryPreloaded(int index) override;
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int gender) override;
	bool GetParametersForSoundEx(const char *name, int &handle, SoundScriptParams &params, int gender,
		bool isBeingEmitted) override;
	int GetSoundLevel(const char *name, int *handle) override;
	const char *GetWavFileForSound(const char *name, const char *actorModel) override;
	// "female" in the model's path (any case): female; "male": male.
	int GetActorGender(const char *actorModel) override;
	void AddSoundOverrides(const char *scriptFile) override;
	void ClearSoundOverrides() override;
	int CheckForMissingWavFiles(bool verbose) override;

	// A value given as one number or as "low,high".
	struct Range
	{
		float m_flLow = 0.0f;
		float m_flHigh = 0.0f;
	};

private:
	struct Entry
	{
		std::string m_Name;
		std::string m_SourceFile;
		int m_nChannel = 0;
		Range m_Volume = {1.0f, 1.0f};
		Range m_Pitch = {100.0f, 100.0f};
		int m_nSoundLevel = 75;
		int m_nDelayMsec = 0;
		bool m_bPreload = false;
		std::vector<std::string> m_Waves;
		bool m_bOverride = false;
	};
	bool ReadEntry(const char *fileName, KeyValues *block, Entry &entry);
	void AddEntry(Entry &&entry);
	void LoadScriptFile(const char *fileName);
	void Fill(const Entry &entry, SoundScriptParams &params, bool isBeingEmitted);
	const Entry *EntryAt(int index) const;

	InterfaceFactory m_Factory = nullptr;
	IFileSystem *m_pFileSystem = nullptr;
	std::vector<Entry> m_Entries;
	std::unordered_map<std::string, int> m_Index;   // lower-case name -> entry
	// What the overrides replaced: entry index, the game's entry.
	std::vector<std::pair<int, Entry>> m_Replaced;
	bool m_bLoadingOverrides = false;
};

// Wave precache table (names compared ignoring case), emptied by
// ResetPrecache when a map ends; durations from the wave files' headers;
// starts, changes and stops go into the journal (kind "sound").
class HOST_API CHostEngineSound final : public IEngineSound
{
public:
	static constexpr int MAX_PRECACHED_SOUNDS = 8192;
	// Largest wave file measured.
	static constexpr unsigned int MAX_WAVE_FILE = 32 * 1024 * 1024;

	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// The tick clock of the sound times (entries note the current time).
	void SetClock(const float *curTime) { m_pCurTime = curTime; }
	// The edicts whose entities' origins fill an emission's origin list
	// when it gives no origin of its own.
	void SetEdicts(ServerEdict *edicts) { m_pEdicts = edicts; }
	// The sentence store that names sentences by index.
	void SetSentences(const CHostSentences *sentences) { m_pSentences = sentences; }
	// Names the library whose sounds these are in their journal entries
	// (field "source", last; null: none, the server's).
	void SetSource(const char *source) { m_pSource = source; }
	// Told of every sentence played (its recipients' indices and the
	// sentence's index) after it is journaled.
	void SetSentenceListener(std::function<void(const std::vector<int> &, int)> listener)
	{
		m_SentenceListener = std::move(listener);
	}

	// The voice table the sounds the local client hears feed (starts and
	// stops; hears: whether an emission's recipients include it, none: every
	// emission is heard). ResetPrecache, the level's end, ends its voices.
	void SetVoices(CHostVoices *voices, std::function<bool(IRecipientFilter &)> hears)
	{
		m_pVoices = voices;
		m_Hears = std::move(hears);
	}

	bool PrecacheSound(const char *wave, bool preload) override;
	bool IsSoundPrecached(const char *wave) override;
	void PrefetchSound(const char *wave) override;
	// The wave file's length ("sound/<wave>"; leading stream and spatial
	// characters ignored); 0 for a missing or unreadable file and for
	// sentences.
	float GetSoundDuration(const char *wave) override;
	// The bytes of the wave file "sound/<wave>" (leading stream and spatial
	// characters skipped) through the file system; false for a sentence
	// ("!" name), a missing file or one above MAX_WAVE_FILE.
	static bool ReadWaveFile(IFileSystem *fileSystem, const char *wave, std::string &bytes);
	// 1 at the sound level's reference distance and nearer, falling with
	// distance (a level of 0 is heard everywhere).
	float GetDistGainFromSoundLevel(int soundLevel, float distance) override;
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity) override;
	void EmitSentenceByIndex(IRecipientFilter &filter, int entityIndex, int channel, int sentenceIndex,
		float volume, int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity) override;
	void StopSound(int entityIndex, int channel, const char *wave) override;
	// Noted in the journal ("sound", event "dsp", the preset).
	void SetPlayerDSP(IRecipientFilter &filter, int dspType, bool fastReset) override;
	// Journaled as "sound" with event "ambient" (flags 0), "change" (1) or
	// "stop" (4), the wave, volume, pitch, flags and time.
	void EmitAmbientSound(const char *wave, float volume, int pitch, int flags, float soundTime) override;
	// Noted in the journal ("sound", event "room", the preset).
	void SetRoomType(IRecipientFilter &filter, int roomType) override;
	// Precaches each word of every sentence of the group as a wave under
	// "sound/" (nothing for a group the loaded sentences lack).
	void PrecacheSentenceGroup(const char *groupName) override;
	void ResetPrecache();

private:
	// Appends where the sound plays from: its origin, else its entity's.
	void AddOrigin(CUtlVector<Vector> *origins, int entityIndex, const Vector *origin);
	void Journal(IRecipientFilter &filter, const char *event, int entityIndex, int channel, const char *wave,
		float volume, int soundLevel, int flags, int pitch, const Vector *origin, float soundTime);

	std::vector<std::string> m_Precached;
	IFileSystem *m_pFileSystem = nullptr;
	CHostJournal *m_pJournal = nullptr;
	const float *m_pCurTime = nullptr;
	const CHostSentences *m_pSentences = nullptr;
	ServerEdict *m_pEdicts = nullptr;
	const char *m_pSource = nullptr;
	std::function<void(const std::vector<int> &, int)> m_SentenceListener;
	CHostVoices *m_pVoices = nullptr;
	std::function<bool(IRecipientFilter &)> m_Hears;
};
