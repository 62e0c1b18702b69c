// Ambient emission, sentences, the player's suit speech and closed captions.
#include "game_shared/sound/soundemittersystem.h"
#include "server/effects/envmicrophone.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/icvar.h"
#include "engine/ienginerandom.h"
#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/effects/enginesounds.h"
#include "server/player/baseplayer.h"
#include "server/scenes/captionrange.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/checksum_crc.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlsymbolpool.h"

// At the default, suit speech plays at 0.25, or at 0.25 * 0.3 = 0.075 under the talk token, which
// is still above the 0.05 threshold. Below about 0.167 it falls silent whenever the token is held.
ConVar suitvolume("suitvolume", "0.25", FCVAR_ARCHIVE);

namespace
{
// Sentence names picked by the engine, with their '!'.
constexpr int kSentenceNameSize = 64;
// "!<index>" texts of sentences played as ambient sounds.
constexpr int kSentenceIndexTextSize = 32;
// Caption tokens are lower-cased in a buffer of this size.
constexpr int kCaptionTokenSize = 256;
// A caption is sent with at most this many tenths of a second.
constexpr int kMaxCaptionTenths = 255;
// A caption whose duration the token's wave cannot give lasts this long.
constexpr float kDefaultCaptionDuration = 2.0f;
// Suit speech: the share of the volume while a friendly character holds the
// talk token, and the volume it must exceed to be heard at all.
constexpr float kSuitVolumeUnderSemaphore = 0.3f;
constexpr float kSuitVolumeThreshold = 0.05f;
// An attenuation, not a sound level. It only chooses who receives a suit sound; the sound itself
// is emitted at SNDLVL_NORM.
constexpr float kSuitSoundAttenuation = 0.8f;

// Gates the sentence players below: until LoadSentenceFile has run they play nothing, and those
// with a result give -1. Nothing here clears it again.
bool g_bSentencesLoaded = false;

// Caption tokens: the token's text in a case-sensitive symbol table, and by
// CRC its symbol and whether "cc_lookup_crc" has reported it.
struct CaptionTokenEntry
{
	// A symbol of the CaptionTokenTexts pool, so it must be turned back into text through that
	// same pool.
	UtlSymId_t m_Symbol;
	bool m_bReported;
};

CUtlSymbolPool &CaptionTokenTexts()
{
	static CUtlSymbolPool s_Texts;
	return s_Texts;
}

// Keyed by CRC, one token each. Like the text pool, it is built on first use.
std::map<uint32, CaptionTokenEntry> &CaptionTokens()
{
	static std::map<uint32, CaptionTokenEntry> s_Tokens;
	return s_Tokens;
}

int RandomIntFromEngine(int low, int high)
{
	// Both ends are included. Without the engine's random stream the low end is returned, which
	// makes SuitVoice keep the normal pitch.
	return random_stream ? random_stream->RandomInt(low, high) : low;
}

// A sentence the engine picked ("!NAME"): its index, played from the entity.
int PlayPickedSentence(CBaseEntity *entity, const char *picked, float volume, int soundLevel, int flags, int pitch)
{
	if (!picked[0])
		return -1;
	// The engine picks by name but playing needs an index, so the name is looked up again. A name
	// the lookup does not know plays nothing.
	const int index = LookupSentenceIndex(picked);
	if (index < 0)
		return -1;
	PlaySentenceByIndex(entity, index, volume, soundLevel, flags, pitch);
	return index;
}

// The group's index, warning when it has none.
int GroupIndexOrWarn(const char *groupName)
{
	const int group = LookupSentenceGroupIndex(groupName);
	if (group < 0)
		Warning("No such sentence group %s\n", groupName ? groupName : "");
	return group;
}

// The suit's volume and pitch for the player; false when it is too quiet to play.
bool SuitVoice(CBasePlayer *player, float &volume, int &pitch)
{
	volume = suitvolume.GetFloat();
	pitch = PITCH_NORM;
	// About half the time the pitch varies, from 98 to 98 + 6 = 104; otherwise it stays at
	// PITCH_NORM.
	if (RandomIntFromEngine(0, 1) != 0)
		pitch = 98 + RandomIntFromEngine(0, 6);
	const CAI_TalkSemaphore &semaphore = g_AllyTalkSemaphore;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The token counts as held up to and including m_flAvailableTime: with a time of 12.0 for
	// both, the volume is still cut. An empty holder is not the player either, so it is cut in
	// that case too until the time has passed.
	if (!(now > semaphore.m_flAvailableTime) && semaphore.m_hHolder.Get() != player)
		volume *= kSuitVolumeUnderSemaphore;
	return volume > kSuitVolumeThreshold;
}

void CloseCaptionLookupCommand()
{
	if (!engine || engine->Cmd_Argc() != 2)
		return;
	// Parsed as unsigned decimal, so CRCs with the top bit set are accepted. A value printed as
	// signed works as well: -1 and 4294967295 name the same CRC.
	const uint32 crc = static_cast<uint32>(strtoul(engine->Cmd_Argv(1), nullptr, 10));
	auto found = CaptionTokens().find(crc);
	if (found == CaptionTokens().end() || found->second.m_bReported)
		return;
	// Marked before printing, so asking again for the same CRC prints nothing.
	found->second.m_bReported = true;
	Msg("Missing Close Caption Token %s\n", CaptionTokenTexts().GetString(found->second.m_Symbol));
}
} // namespace

ConCommand cc_lookup_crc("cc_lookup_crc", CloseCaptionLookupCommand, "For tracking down missing CC token strings\n");

// ---------------------------------------------------------------------------
// Ambient sounds.

int UTIL_EmitAmbientSound(int entityIndex, const Vector &origin, const char *name, float volume, int soundLevel,
	int flags, int pitch, float soundTime, float *duration)
{
	// A null name takes this path too; EmitAmbientSound ignores it and the result is still 0.
	if (!name || name[0] != '!')
	{
		GetSoundEmitterSystem()->EmitAmbientSound(entityIndex, origin, name, volume, soundLevel, flags, pitch,
			soundTime, duration);
		return 0;
	}
	const int index = LookupSentenceIndex(name);
	// The caller's duration is left untouched here, so it needs a value of its own beforehand.
	if (index < 0)
		return index;
	char text[kSentenceIndexTextSize];
	// The engine is given the index as text: index 37 becomes "!37". The same text then serves for
	// the duration. Sentences do not pass through the microphone check in
	// CSoundEmitterSystem::EmitAmbientSound.
	V_FormatToBuffer(text, sizeof(text), "!%d", index);
	if (engine)
		engine->EmitAmbientSound(entityIndex, origin, text, volume, soundLevel, flags, pitch, soundTime);
	if (duration)
		*duration = enginesound ? enginesound->GetSoundDuration(text) : 0.0f;
	GetSoundEmitterSystem()->TraceSoundCall("UTIL_EmitAmbientSound:  Sentence emitted '%s' (ent %i)\n", text,
		entityIndex);
	return index;
}

void CSoundEmitterSystem::EmitAmbientSound(int entityIndex, const Vector &origin, const char *name, float volume,
	int soundLevel, int flags, int pitch, float soundTime, float *duration)
{
	if (!name)
		return;
	// The microphones hear it first; one may keep it from playing here.
	CUtlVector<Vector> noOrigins;
	// When a microphone keeps the sound, nothing is played, no caption is sent and the duration is
	// not written.
	if (CEnvMicrophone::OnSoundPlayed(entityIndex, name, soundLevel, volume, flags, pitch, &origin, soundTime,
			noOrigins))
		return;
	if (!IsRawWaveName(name))
	{
		EmitAmbientScriptSound(entityIndex, origin, name, volume, soundLevel, flags, pitch, soundTime, duration);
		return;
	}
	if (engine)
		engine->EmitAmbientSound(entityIndex, origin, name, volume, soundLevel, flags, pitch, soundTime);
	if (duration)
		*duration = enginesound ? enginesound->GetSoundDuration(name) : 0.0f;
	TraceSoundCall("EmitAmbientSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
}

void CSoundEmitterSystem::EmitAmbientScriptSound(int entityIndex, const Vector &origin, const char *name,
	float volume, int soundLevel, int flags, int pitch, float soundTime, float *duration)
{
	// The entry decides the sound level; the caller's soundLevel is not used in this method. The
	// caller's volume and pitch count only with their change flags: with SND_CHANGE_VOL alone, a
	// volume of 0.4 and an entry pitch of 95, the sound goes out at 0.4 and 95. An unknown entry
	// returns early and leaves the duration untouched.
	SoundScriptParams script;
	if (!soundemitterbase || !soundemitterbase->GetParametersForSound(name, script, GENDER_NONE))
		return;
	if (flags & SND_CHANGE_PITCH)
		script.m_nPitch = pitch;
	if (flags & SND_CHANGE_VOL)
		script.m_flVolume = volume;
	if (engine)
		engine->EmitAmbientSound(entityIndex, origin, script.m_szSoundName, script.m_flVolume, script.m_nSoundLevel,
			flags, script.m_nPitch, soundTime);

	// A change or stop refers to a sound that is already playing, so captioning it would show the
	// same caption again.
	const bool wantsCaption = !(flags & (SND_CHANGE_VOL | SND_CHANGE_PITCH | SND_STOP));
	float length = 0.0f;
	// The engine is asked for the length only if the caller or the caption needs it.
	if ((duration || wantsCaption) && enginesound)
		length = enginesound->GetSoundDuration(script.m_szSoundName);
	if (duration)
		*duration = length;
	TraceSoundCall("EmitAmbientSound:  '%s' emitted as '%s' (ent %i)\n", name, script.m_szSoundName, entityIndex);

	if (wantsCaption)
	{
		// Starts from every player; SendCaption then drops those who want no captions or are out
		// of range. The length passed is 0 or more in the usual case, so SendCaption does not look
		// the wave up again.
		CRecipientFilter filter;
		filter.AddEveryPlayer();
		filter.UseReliableStream();
		const CUtlVector<Vector> noOrigins;
		SendCaption(filter, entityIndex, false, name, noOrigins, length, false);
	}
}

// ---------------------------------------------------------------------------
// Sentences.

void LoadSentenceFile()
{
	// Later calls return here, so the engine is given the file only once.
	if (g_bSentencesLoaded)
		return;
	g_bSentencesLoaded = true;
	if (engine)
		engine->PrecacheSentenceFile("scripts/sentences.txt");
}

bool SentencesLoaded()
{
	return g_bSentencesLoaded;
}

int PlayRandomSentenceOfGroup(CBaseEntity *entity, int groupIndex, float volume, int soundLevel, int flags,
	int pitch)
{
	if (!g_bSentencesLoaded || !engine)
		return -1;
	char picked[kSentenceNameSize];
	engine->SentenceGroupPick(groupIndex, picked, sizeof(picked));
	return PlayPickedSentence(entity, picked, volume, soundLevel, flags, pitch);
}

// Picks without playing, for callers that want to play the index themselves later. A missing group
// is warned about, and an empty pick gives -1.
int PickRandomSentenceOfGroup(const char *groupName)
{
	if (!g_bSentencesLoaded || !engine)
		return -1;
	const int group = GroupIndexOrWarn(groupName);
	if (group < 0)
		return -1;
	char picked[kSentenceNameSize];
	engine->SentenceGroupPick(group, picked, sizeof(picked));
	return picked[0] ? LookupSentenceIndex(picked) : -1;
}

void PlaySentenceByIndex(CBaseEntity *entity, int sentenceIndex, float volume, int soundLevel, int flags, int pitch)
{
	if (!g_bSentencesLoaded || sentenceIndex < 0 || !entity)
		return;
	// The filter takes the sound level so that only players who could hear a sentence that loud
	// receive it; the same level must go to the emission below.
	CPASAttenuationFilter filter(entity, soundLevel);
	EngineEmitSentence(filter, entity->EntityIndex(), CHAN_VOICE, sentenceIndex, volume, soundLevel, flags, pitch);
}

int PlayRandomSentenceByGroupName(CBaseEntity *entity, const char *groupName, float volume, int soundLevel,
	int flags, int pitch)
{
	if (!g_bSentencesLoaded)
		return -1;
	// Resolved here so that a wrong name is warned about. The engine pointer is tested by
	// PlayRandomSentenceOfGroup.
	const int group = GroupIndexOrWarn(groupName);
	if (group < 0)
		return -1;
	return PlayRandomSentenceOfGroup(entity, group, volume, soundLevel, flags, pitch);
}

int PlayNextSentenceOfGroup(CBaseEntity *entity, const char *groupName, float volume, int soundLevel, int flags,
	int pitch, int sentenceNumber, bool reset)
{
	if (!g_bSentencesLoaded || !engine)
		return -1;
	// Unlike the random players, a missing group gives -1 without a warning.
	const int group = LookupSentenceGroupIndex(groupName);
	if (group < 0)
		return -1;
	char picked[kSentenceNameSize];
	// The engine fills in the sentence to play now and returns the number for the call after it.
	// If this gives 2, the caller passes 2 as sentenceNumber next time.
	const int next = engine->SentenceGroupPickSequential(group, picked, sizeof(picked), sentenceNumber, reset);
	if (next < 0)
		return -1;
	// Callers walk a group by handing back what this returns, so it is the
	// number in the group to play next, not the sentence just played.
	return PlayPickedSentence(entity, picked, volume, soundLevel, flags, pitch) < 0 ? -1 : next;
}

// ---------------------------------------------------------------------------
// Suit speech.

int PlaySuitSentenceGroup(CBasePlayer *player, int groupIndex)
{
	float volume;
	int pitch;
	// SuitVoice fills in both volume and pitch, so they are unset until it has run. The null test
	// must stay first, as it keeps SuitVoice from being called without a player.
	if (!player || !SuitVoice(player, volume, pitch))
		return -1;
	return PlayRandomSentenceOfGroup(player, groupIndex, volume, SNDLVL_NORM, 0, pitch);
}

int PlaySuitSentenceGroupByName(CBasePlayer *player, const char *groupName)
{
	float volume;
	int pitch;
	if (!player || !SuitVoice(player, volume, pitch))
		return -1;
	return PlayRandomSentenceByGroupName(player, groupName, volume, SNDLVL_NORM, 0, pitch);
}

void PlaySuitSound(CBasePlayer *player, const char *soundName)
{
	float volume;
	int pitch;
	if (!player || !SuitVoice(player, volume, pitch))
		return;
	// Sent reliably and on CHAN_STATIC, whereas suit sentences use the voice channel, so a suit
	// sound does not take the channel a sentence is speaking on.
	CPASAttenuationFilter filter(player, kSuitSoundAttenuation);
	filter.UseReliableStream();
	EmitSoundParams params;
	params.m_nChannel = CHAN_STATIC;
	params.m_pSoundName = soundName;
	params.m_flVolume = volume;
	params.m_SoundLevel = SNDLVL_NORM;
	params.m_nPitch = pitch;
	CBaseEntity::EmitSound(filter, player->EntityIndex(), params);
}

// ---------------------------------------------------------------------------
// Captions.

void RegisterCaptionToken(uint32 crc, const char *token)
{
	if (!token)
		return;
	const UtlSymId_t symbol = CaptionTokenTexts().AddString(token);
	// emplace leaves an existing entry alone. SendCaption registers its token each time, so this
	// keeps the reported mark from being reset; if two tokens share a CRC, the first one stays.
	CaptionTokens().emplace(crc, CaptionTokenEntry{symbol, false});
}

const char *FindCaptionToken(uint32 crc)
{
	auto found = CaptionTokens().find(crc);
	// The text belongs to the symbol pool; callers must not free it.
	return found == CaptionTokens().end() ? nullptr : CaptionTokenTexts().GetString(found->second.m_Symbol);
}

void CBaseEntity::SendCloseCaption(IRecipientFilter &filter, int entityIndex, const char *token,
	const CUtlVector<Vector> &origins, float duration, bool warnIfMissing)
{
	GetSoundEmitterSystem()->SendCaptionForEntity(filter, entityIndex, token, origins, duration, warnIfMissing);
}

void CSoundEmitterSystem::SendCaption(IRecipientFilter &filter, int entityIndex, bool fromPlayer, const char *token,
	const CUtlVector<Vector> &origins, float duration, bool warnIfMissing)
{
	// Tested first, so nothing is hashed or registered while captions are off.
	if (!CaptionsEnabled() || !token)
		return;

	// A negative duration means the caller does not know it. If the token's wave lasts 1.7
	// seconds, 1.7 is used; without a usable wave it becomes 2.0. A duration of exactly 0 is kept
	// as given.
	if (duration < 0.0f)
	{
		const char *wave = soundemitterbase ? soundemitterbase->GetWavFileForSound(token, "") : "";
		duration = wave && wave[0] && enginesound ? enginesound->GetSoundDuration(wave) : 0.0f;
		if (duration <= 0.0f)
			duration = kDefaultCaptionDuration;
	}

	char text[kCaptionTokenSize];
	// The converted text is used for the CRC, the registration and the range test alike, so they
	// all speak of the same token.
	CaptionTokenText(token, text, sizeof(text));

	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
	Crc32_Final(&crc);
	// Registered before the recipients are narrowed down, so cc_lookup_crc can find the token even
	// if nobody receives this caption.
	RegisterCaptionToken(crc, text);

	CRecipientFilter recipients;
	// Works on a copy, because the removals below must not change the caller's filter, which may
	// still be needed for the sound itself.
	recipients.CopyRecipientsFrom(filter);
	CBaseEntity::RemoveNonCaptionedRecipients(recipients);
	// Runs from the last slot down, so removing a player does not shift the slots still to be
	// visited. A recipient without a player entity is left in.
	for (int slot = recipients.RecipientCount() - 1; slot >= 0; slot--)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(recipients.RecipientAt(slot));
		if (player && CaptionOutOfRange(text, player->CurrentAbsOrigin(), origins))
			recipients.RemovePlayer(player);
	}
	if (recipients.RecipientCount() == 0)
		return;

	// The bits add up: a caption that warns, spoken by a male player, gives 1 + 2 + 4 = 7. An
	// entity of any other gender sets neither gender bit.
	int flags = warnIfMissing ? 1 : 0;
	if (fromPlayer)
		flags |= 2;
	const int gender = SoundSourceGender(entityIndex);
	if (gender == GENDER_MALE)
		flags |= 4;
	else if (gender == GENDER_FEMALE)
		flags |= 8;
	// Fractions are cut off, not rounded: 3.27 seconds gives 32. A 30-second sound gives 300,
	// which is capped at 255 below.
	const int tenths = static_cast<int>(duration * 10.0f);
	UserMessageBegin(recipients, "CloseCaption");
	// The client reads the fields in this order and size: long, short, byte. Changing one here
	// means changing the reader too. The cast only changes the sign, not the bits of the CRC.
	WriteLong(static_cast<int>(crc));
	WRITE_SHORT(tenths < kMaxCaptionTenths ? tenths : kMaxCaptionTenths);
	WRITE_BYTE(flags);
	FinishUserMessage();
}

// Asks only whether someone in the filter wants captions. SendCaption also checks CaptionsEnabled
// and the distance, so true here does not promise that a message is sent. The caller's filter is
// left as it was.
bool CSoundEmitterSystem::HasEmissionCaptionRecipients(IRecipientFilter &filter) const
{
	CRecipientFilter wanting;
	wanting.CopyRecipientsFrom(filter);
	CBaseEntity::RemoveNonCaptionedRecipients(wanting);
	return wanting.RecipientCount() > 0;
}
