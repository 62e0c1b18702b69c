// C_SoundscapeSystem: the ambient sound bed of the map on the client,
// looping waves and randomly timed one-shot waves, room DSP and mixer
// settings, described by soundscape scripts. The server decides which
// soundscape applies (its soundscape entities write the local player's audio
// parameters); the client starts that soundscape from its own copy of the
// scripts and cross-fades from the previous one over "soundscape_fadetime"
// seconds. One game system ("C_SoundScapeSystem").
//
// Scripts (key-value text, path id "GAME"):
//   - "scripts/soundscapes_manifest.txt": one "file" key per soundscape file,
//     in order (any other key is warned about and skipped); a manifest that
//     cannot be read stops the library ("Unable to load manifest file '%s'\n");
//   - "scripts/soundscapes_<map>.txt": the map's own file, when it exists and
//     the manifest does not name it already.
// Every top-level block that has sub-keys is a soundscape; its place in the
// list is the index the server sends (the server builds its list by the
// same rules). Keys of a soundscape: "dsp", "dsp_player", "Soundmixer",
// "dsp_volume" (these four not in nested soundscapes), "playlooping",
// "playrandom", "playsoundscape" (a nested soundscape, at most 8 deep).
//
// A script is outside input too, and nesting multiplies what it plays (a
// soundscape that plays itself three times, eight deep, plays 6,561): one
// switch plays at most MAX_NESTED_PLAYS nested soundscapes, the looping
// list holds at most MAX_LOOPING_WAVES waves and the random list at most
// MAX_RANDOM_WAVES sources. What goes past a bound is not played, with a
// developer message (level 1) once a switch: "Too many nested soundscapes:
// %s is not played\n", "Too many looping waves\n", "Too many random
// waves\n".
//
// Received indices and handles are outside input: an index outside the list
// names no soundscape ("Error: Bad soundscape!\n" at developer level 1, and
// the current sounds go on); a positional wave whose position is outside
// 0..31 or not flagged valid is dropped.
#pragma once

#include "game_shared/choreography/interpolatortypes.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/player/playerviewparams.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class KeyValues;

// One looping wave, playing or fading.
struct SoundscapeLoopEntry
{
	Vector position;
	const char *waveName; // points into the loaded script
	float targetVolume;
	float currentVolume;
	int soundLevel;
	int pitch;
	int generation;       // the system's generation when last claimed
	bool ambient;
};

// One source of random waves.
struct SoundscapeRandomEntry
{
	Vector position;
	float nextPlayTime;
	interval_t time;
	interval_t volume;
	interval_t pitch;
	interval_t soundLevel;
	float masterVolume;
	int waveCount;
	bool ambient;
	bool randomPosition;
	KeyValues *waves;     // the first key of the "rndwave" block
};

// What a soundscape and its nested soundscapes are read with; a copy per
// nesting level.
struct SoundscapeBuildParams
{
	int depth = 0;
	float masterVolume = 1.0f;
	int startingPosition = 0;
	int positionOverride = -1;
	int ambientPositionOverride = -1;
	bool allowDSP = true;
	bool wroteSoundMixer = false;
	bool wroteDSPVolume = false;
};

class C_SoundscapeSystem : public CBaseGameSystemPerFrame
{
public:
	// Deepest nesting of "playsoundscape" blocks.
	static constexpr int MAX_NESTING = 8;
	// Nested soundscapes one switch plays, at most.
	static constexpr int MAX_NESTED_PLAYS = 64;
	// Entries the wave lists hold, at most (fading ones included).
	static constexpr int MAX_LOOPING_WAVES = 256;
	static constexpr int MAX_RANDOM_WAVES = 256;

	C_SoundscapeSystem();
	const char *GetSystemName() override { return "C_SoundScapeSystem"; }

	bool InitSystem() override;
	void ShutdownSystem() override;
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadAfterEntities() override;
	void OnRestoreGame() override;
	// The forced positions, the fades, then the random waves.
	void FrameUpdate(float frameTime) override;

	// The local player's received parameters: applied when the index or the
	// entity changed (positions and bits alone are not).
	void ApplyAudioParams(const audioparams_t &params);
	// The soundscape of that name (letter case ignored), the last loaded of
	// that name; null when absent.
	KeyValues *LookupSoundscape(const char *name);
	// The name at the index; null outside the list.
	const char *SoundscapeNameAt(int index);
	int SoundscapeCount() const { return m_SoundscapeList.Count(); }

	// Plays the named soundscape around the listener at radius (36 from the
	// console) until the server's next change; "Can't find soundscape %s\n"
	// (developer warning) for an unknown name.
	void ForcePlay(const char *name, float radius);
	// Every looping entry fades out; with a soundscape, it is built.
	void SwitchToSoundscape(KeyValues *soundscape);
	void DumpSoundscapeList();
	// Forgets the current index and entity and empties the wave lists
	// without stopping any sound (round restarts, level ends).
	void ForgetCurrent();
	// Stops every looping wave and frees the scripts (release).
	void Release();
	// Loads the manifest, its files and the map's file.
	void LoadScripts();

	// The scripts' interpretation.
	void BuildSoundscape(KeyValues *soundscape, SoundscapeBuildParams &params);
	void ReadLoopedBlock(KeyValues *block, SoundscapeBuildParams &params);
	void ReadRandomBlock(KeyValues *block, SoundscapeBuildParams &params);
	void ReadNestedBlock(KeyValues *block, SoundscapeBuildParams &params);

	// Starts or re-claims one looping wave; its list index, -1 when the list
	// is full.
	int StartLoopedWave(const char *name, bool ambient, float volume, int soundLevel, int pitch,
		const Vector &position);
	int StartAmbientLoop(const char *name, float volume, int pitch);
	void RefreshLoopedWave(SoundscapeLoopEntry &entry);
	void StopLoopedWave(SoundscapeLoopEntry &entry);
	void FadeLoopedWaves(float frameTime);
	void QueueRandomWave(const SoundscapeRandomEntry &entry);
	void PlayRandomWave(SoundscapeRandomEntry &entry);
	void TickRandomWaves(float gameTime);

	// State, for the commands and tests.
	const audioparams_t &CurrentParams() const { return m_Params; }
	const CUtlVector<SoundscapeLoopEntry> &LoopingSounds() const { return m_LoopingSounds; }
	const CUtlVector<SoundscapeRandomEntry> &RandomSounds() const { return m_RandomSounds; }
	int Generation() const { return m_nGeneration; }
	bool IsForced() const { return m_bForced; }

private:
	void AddSoundscapeFile(const char *path);
	void ApplyForcedPositions();
	float GameTime() const;

	int m_nRestoreFrame = -1;
	CUtlVector<KeyValues *> m_ScriptRoots;
	CUtlVector<KeyValues *> m_SoundscapeList;
	audioparams_t m_Params;
	CUtlVector<SoundscapeLoopEntry> m_LoopingSounds;
	CUtlVector<SoundscapeRandomEntry> m_RandomSounds;
	float m_flNextRandomTime = 0.0f;
	int m_nGeneration = 0;
	// What the switch under way has played past the bounds above.
	int m_nNestedPlays = 0;
	bool m_bWarnedNesting = false;
	bool m_bWarnedLooping = false;
	bool m_bWarnedRandom = false;
	bool m_bForced = false;
	float m_flForcedRadius = 0.0f;
};

// The one system (for the game-system list).
C_SoundscapeSystem *GetSoundscapeSystem();
// The local player's data-change handler hands its received parameters here.
void Soundscape_ApplyAudioParams(const audioparams_t *params);
// A round restart: the current soundscape is forgotten, so that the next
// parameters start it again.
void SoundscapeSystem_ResetForNewRound();
// A point 36 units from the listener's eye at a random angle in the plane of
// its forward and right view vectors.
Vector RandomListenerPosition();
