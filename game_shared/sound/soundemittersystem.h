// The sound-emitter system: every sound a game library starts or stops for
// an entity passes through here. One source for both libraries: the server
// adds ambient sounds, sentences, the player's suit speech, precaching and
// captions sent as user messages (server/effects/soundemittersystem_*.cpp);
// the client shows its captions on its own HUD and adds "playgamesound"
// (client/scenes/soundemittersystem_client.cpp).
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
// CSoundEmitterSystem is a plain game system (the server's fifth, the
// client's second): it starts and stops the script service and loads a
// map's own sound overrides ("maps/<map>_level_sounds.txt") at each level
// start, dropping them when the level's entities are gone. The server also
// precaches the preloaded entries and can log the script names a level
// precaches ("-makereslists": "reslists\<map>.snd"); the client loads
// nothing.
//
// Tracing: with "sv_soundemitter_trace" on, every emission and stop prints
// a line that begins "(sv) " on the server and "(cl) " on the client.
//
// Server closed captions: every script sound emitted (unless it only changes a
// playing sound), and every ambient script sound that is not a change or a
// stop, sends the user message "CloseCaption" (the CRC-32 of the lower-case
// token, the duration in tenths of a second up to 255, flags 1 warn when the
// client lacks the token, 2 spoken by a player, 4 male, 8 female) to the
// recipients that want captions and are within the caption radius of one of
// the sound's origins. Only in a game with one client slot and the engine's
// "closecaption" on; with two or more slots nothing is ever sent.
//
// Client closed captions: the same gate (one client slot, "closecaption"
// on, the record's caption flag); the caption token (the entry's name,
// lower case, each backslash-n a line break) goes to the HUD's
// "CHudCloseCaption" element for the wave's duration.
//
// The engine's main thread of each library only.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "tier0/platform.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
class C_BaseEntity;
#else
class CBaseEntity;
class CBasePlayer;
class CRecipientFilter;
#endif
class ConVar;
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
	// Starts the script service (its answer; false fails start-up). The
	// server reads "-makereslists" first.
	bool InitSystem() override;
	// Stops the script service (the server closes its log first).
	void ShutdownSystem() override;
	// Adds the map's sound overrides; the server opens its precache log first
	// and precaches the waves of every preloaded entry after.
	void OnLevelLoadBeforeEntities() override;
	// Clears the overrides (the server closes its log).
	void OnLevelUnloadAfterEntities() override;
	// With "sv_soundemitter_trace" on, prints "(sv) " ("(cl) " on the
	// client) and the formatted text, cut to 255 characters.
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

	// Sends the caption of the token to the recipients (see above).
	void SendCaption(IRecipientFilter &filter, int entityIndex, bool fromPlayer, const char *token,
		const CUtlVector<Vector> &origins, float duration, bool warnIfMissing);
	// The caption of a looping sound (a sound patch's start) on an entity:
	// spoken by a player when the entity or one of its owners is one.
	void SendCaptionForEntity(IRecipientFilter &filter, int entityIndex, const char *token,
		const CUtlVector<Vector> &origins, float duration, bool warnIfMissing);
	// Whether captions can be shown at all: one client slot and
	// "closecaption" on. The variable is the client library's: the client
	// looks it up at start-up and on every flush; the server looks it up
	// through the engine's console each time (a pointer kept would find
	// nothing, as the client starts after the server, or outlive the
	// variable).
	bool CaptionsEnabled() const;

	// The server's "sv_soundemitter_flush": a fresh start of the service and
	// the level's sounds, then the scene and model-sound caches refresh.
	// The client's "cl_soundemitter_flush": a fresh start of the service
	// only (the level's own sounds come back with the next level).
	void Flush();

#ifndef CLIENT_DLL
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

	// The precache log (only with "-makereslists").
	void OpenPrecacheLog();
	void ClosePrecacheLog();
	void RecordPrecachedName(const char *name);
	bool IsLoggingPrecache() const { return m_bLogPrecache; }
#endif

private:
	// The caption of a script emission (unless the record asks for none),
	// lasting the record's duration, else the wave's length.
	void SendEmissionCaption(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params,
		const char *wave);
	// Whether any recipient of the filter would see a caption (each library
	// knows its own: the server asks every player's setting, the client
	// shows it on its own HUD).
	bool HasEmissionCaptionRecipients(IRecipientFilter &filter) const;
	// Adds "maps/<map>_level_sounds.txt" when the "GAME" path has it.
	void AddLevelSounds();
#ifdef CLIENT_DLL
	const ConVar *m_pCloseCaption = nullptr;
#else
	void EmitAmbientScriptSound(int entityIndex, const Vector &origin, const char *name, float volume,
		int soundLevel, int flags, int pitch, float soundTime, float *duration);
	void StartService();

	bool m_bLogPrecache;
	void *m_hPrecacheLog;           // FileHandle_t; none when closed
	CUtlSymbolPool m_LoggedNames;
#endif
};

// The library's one sound-emitter system.
CSoundEmitterSystem *GetSoundEmitterSystem();

#ifdef CLIENT_DLL
// The client entity of an entity index (none when the index names none), and
// its model's gender.
C_BaseEntity *SoundSourceEntity(int entityIndex);
#else
// The entity a sound of that entity index comes from (the world when the
// index has no edict; none without an entity there), and its model's gender.
CBaseEntity *SoundSourceEntity(int entityIndex);
#endif
int SoundSourceGender(int entityIndex);
// Whether the entity of the index, or one of its owners (m_hOwnerEntity,
// followed while it resolves), is a player.
bool IsSpokenByPlayer(int entityIndex);

// A caption token as the captions use it: lower case, each backslash
// followed by "n" made one line break (other backslashes stay), cut to size.
void CaptionTokenText(const char *token, char *text, int size);

// The sound-prefix characters ("!#$)*<>?@^}") and the text after a run of them.
bool IsSoundPrefixChar(char c);
const char *SkipSoundPrefixChars(const char *name);
// The first time a wave is reported: "%s directly referenced wave %s (should
// use game_sounds.txt system instead)\n" (developer message).
void ReportDirectWaveUse(const char *wave, const char *caller);
#ifndef CLIENT_DLL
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
#endif
