// The sound-emitter system: every sound the server starts or stops for an
// entity passes through here, and so do ambient sounds, sentences, the
// player's suit speech and closed captions.
//
// A sound name is a raw wave (".wav" or ".mp3" anywhere, any case), a
// sentence ('!' first) or a sound-script entry (anything else). Raw waves
// and sentences go to the engine's sound service unchanged; a script entry
// is resolved by the sound-script service ("VSoundEmitter002") into one wave
// with the entry's channel, volume, pitch, sound level and delay, then handed
// to the engine ("IEngineSoundServer003") for the clients of a recipient
// filter. For precaching and prefetching ".mp3" is matched in lower case
// only: "x.MP3" is a script name there.
//
// CSoundEmitterSystem is a plain game system that start-up adds as the fifth
// of its five systems: it starts and stops the script service, loads a map's
// own sound overrides ("maps/<map>_level_sounds.txt") at each level start
// and precaches the preloaded entries, and can log the script names a level
// precaches ("-makereslists": "reslists\<map>.snd").
//
// Closed captions: every script sound emitted (unless it only changes a
// playing sound), and every ambient script sound that is not a change or a
// stop, sends the user message "CloseCaption" (the CRC-32 of the lower-case
// token, the duration in tenths of a second up to 255, flags 1 warn when the
// client lacks the token, 2 spoken by a player, 4 male, 8 female) to the
// recipients that want captions and are within the caption radius of one of
// the sound's origins. Only in a game with one client slot and the engine's
// "closecaption" on; with two or more slots nothing is ever sent.
//
// Engine server thread only.
#pragma once

#include "game_shared/gamesystem.h"
#include "game_shared/soundvocabulary.h"
#include "tier0/platform.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;
class CRecipientFilter;
class IRecipientFilter;
struct SoundScriptParams;

class CSoundEmitterSystem : public CBaseGameSystem
{
public:
	CSoundEmitterSystem();
	~CSoundEmitterSystem() override;
	CSoundEmitterSystem(const CSoundEmitterSystem &) = delete;
	CSoundEmitterSystem &operator=(const CSoundEmitterSystem &) = delete;

	const char *GetSystemName() override { return "CSoundEmitterSystem"; }
	// Reads "-makereslists" and starts the script service (its answer).
	bool InitSystem() override;
	// Closes the log and stops the script service.
	void ShutdownSystem() override;
	// Opens the precache log, adds the map's sound overrides and precaches
	// the waves of every preloaded entry.
	void OnLevelLoadBeforeEntities() override;
	// Clears the overrides and closes the log.
	void OnLevelUnloadAfterEntities() override;
	// With "sv_soundemitter_trace" on, prints "(sv) " and the formatted text.
	virtual void TraceSoundCall(const char *format, ...) __attribute__((format(printf, 2, 3)));

	// Emission: a raw wave or sentence straight to the engine, a script
	// sound through its entry (looked up when the record has no handle;
	// nothing for a name without an entry).
	void EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params);
	// A script sound through the handle (looked up from the record's name
	// and written back when -1).
	void EmitScriptSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params, int16 &handle);
	// Stops a raw wave or sentence on the channel, a script sound on its
	// entry's own channel (every wave it lists).
	void StopSound(int entityIndex, int channel, const char *name);
	void StopScriptSound(int entityIndex, const char *name, int16 &handle);

	// The entry's handle with every wave of it precached; a raw wave is
	// precached directly and gives -1; a name without an entry is reported
	// once ("PrecacheScriptSound '%s' failed, no such sound script entry\n")
	// and gives -1.
	int PrecacheScriptSound(const char *name);
	void PrecacheEntryWaves(int index);
	void PrefetchEntryWaves(int index);

	// Ambient sounds (no channel): a raw wave to the engine, a script entry
	// through its parameters, with its caption.
	void EmitAmbientSound(int entityIndex, const Vector &origin, const char *name, float volume, int soundLevel,
		int flags, int pitch, float soundTime, float *duration);

	// Sends the caption of the token to the recipients (see above).
	void SendCaption(IRecipientFilter &filter, int entityIndex, bool fromPlayer, const char *token,
		const CUtlVector<Vector> &origins, float duration, bool warnIfMissing);
	// Whether captions can be sent at all: one client slot and
	// "closecaption" on. The variable is the client library's, which starts
	// after this library and stops before it: it is looked up through the
	// engine's console each time rather than kept from start-up (a pointer
	// kept would find nothing, or outlive the variable).
	bool CaptionsEnabled() const;

	// "sv_soundemitter_flush": a fresh start of the service and the level's
	// sounds, then the scene and model-sound caches refresh.
	void Flush();

	// The precache log (only with "-makereslists").
	void OpenPrecacheLog();
	void ClosePrecacheLog();
	void RecordPrecachedName(const char *name);
	bool IsLoggingPrecache() const { return m_bLogPrecache; }

private:
	void EmitAmbientScriptSound(int entityIndex, const Vector &origin, const char *name, float volume,
		int soundLevel, int flags, int pitch, float soundTime, float *duration);
	// The caption of a script emission (unless the record asks for none).
	void SendEmissionCaption(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params,
		const char *wave);
	void StartService();

	bool m_bLogPrecache;
	void *m_hPrecacheLog;           // FileHandle_t; none when closed
	CUtlSymbolPool m_LoggedNames;
};

// The library's one sound-emitter system.
CSoundEmitterSystem *GetSoundEmitterSystem();

// The entity a sound of that entity index comes from (the world when the
// index has no edict; none without an entity there), and its model's gender.
CBaseEntity *SoundSourceEntity(int entityIndex);
int SoundSourceGender(int entityIndex);

// The sound-prefix characters ("!#$)*<>?@^}") and the text after a run of them.
bool IsSoundPrefixChar(char c);
const char *SkipSoundPrefixChars(const char *name);
// The first time a wave is reported: "%s directly referenced wave %s (should
// use game_sounds.txt system instead)\n" (developer message).
void ReportDirectWaveUse(const char *wave, const char *caller);
// A raw wave unchanged (".wav" reported as a direct reference); anything else
// the wave the script service picks for the actor model.
const char *UTIL_TranslateSoundName(const char *name, const char *actorModel);
// The engine's sentence index of "!NAME" (NAME's index; a name without the
// '!' is looked up as it is), negative when none.
int LookupSentenceIndex(const char *sentenceName);
int LookupSentenceGroupIndex(const char *groupName);

// Ambient emission: a sentence ("!NAME") as "!<index>" through the engine,
// anything else through the system. A sentence without an index gives that
// index (negative) and plays nothing; otherwise the result is 0.
int UTIL_EmitAmbientSound(int entityIndex, const Vector &origin, const char *name, float volume, int soundLevel,
	int flags, int pitch, float soundTime = 0.0f, float *duration = nullptr);

// Sentences (the engine's "scripts/sentences.txt", loaded once by the world).
void LoadSentenceFile();
bool SentencesLoaded();
// Each plays on the entity's voice channel to the players within earshot of
// the sound level; the sentence index played, or -1.
int PlayRandomSentenceOfGroup(CBaseEntity *entity, int groupIndex, float volume, int soundLevel, int flags,
	int pitch);
int PickRandomSentenceOfGroup(const char *groupName);
void PlaySentenceByIndex(CBaseEntity *entity, int sentenceIndex, float volume, int soundLevel, int flags,
	int pitch);
int PlayRandomSentenceByGroupName(CBaseEntity *entity, const char *groupName, float volume, int soundLevel,
	int flags, int pitch);
// Plays the group's sentence number sentenceNumber (reset: its first) and
// answers the number to hand back for the next one (0 after the last), or -1.
int PlayNextSentenceOfGroup(CBaseEntity *entity, const char *groupName, float volume, int soundLevel, int flags,
	int pitch, int sentenceNumber, bool reset);
// Suit speech at "suitvolume" (0.3 of it while a friendly character holds
// the talk token and the player is not its holder); only above 0.05 plays.
int PlaySuitSentenceGroup(CBasePlayer *player, int groupIndex);
int PlaySuitSentenceGroupByName(CBasePlayer *player, const char *groupName);
void PlaySuitSound(CBasePlayer *player, const char *soundName);

// Caption tokens by the CRC-32 of their lower-case text ("cc_lookup_crc"
// finds a token by its CRC).
void RegisterCaptionToken(uint32 crc, const char *token);
// The token registered for a CRC; null when none.
const char *FindCaptionToken(uint32 crc);
