// The entity sound calls (CBaseEntity's emission, stopping and lookup forms)
// and the name lookups of the sound code, in both libraries (the client's
// C_BaseEntity has the forms its sound code uses).
#include "game_shared/sound/soundemittersystem.h"

#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/util/recipientfilter.h"
#include "sharedsound.h"
#include "tier0/vprof.h"
#include "tier1/strtools.h"
#ifndef CLIENT_DLL
#include "engine/iengineserver.h"
#endif

namespace
{
// The record the name forms build: the defaults, warning on a direct wave.
EmitSoundParams NamedEmission(const char *soundName, const Vector *origin, float soundTime, float *duration)
{
	EmitSoundParams params;
	params.m_pSoundName = soundName;
	params.m_pOrigin = origin;
	params.m_flSoundTime = soundTime;
	params.m_pflSoundDuration = duration;
	params.m_bWarnOnDirectWaveReference = true;
	return params;
}

// A null model counts as an empty path, and without the script service the answer is GENDER_NONE.
// The lookups below can therefore pass their actorModel argument on unchecked.
int GenderOfModel(const char *actorModel)
{
	return soundemitterbase ? soundemitterbase->GetActorGender(actorModel ? actorModel : "") : GENDER_NONE;
}

// Owner chains are walked at most this far (an owner loop ends the walk).
constexpr int kMaxOwnerChain = 4096;
} // namespace

#ifdef CLIENT_DLL
CBaseEntity *SoundSourceEntity(int entityIndex)
{
	return cl_entitylist ? cl_entitylist->GetEntityAtIndex(entityIndex) : nullptr;
}
#endif

// Tests the entity itself before its owners, so a player counts, and so does a weapon whose owner
// is a player. An index without an entity gives false, as does a chain with no player within the
// step limit.
bool IsSpokenByPlayer(int entityIndex)
{
	CBaseEntity *entity = SoundSourceEntity(entityIndex);
	for (int steps = 0; entity && steps < kMaxOwnerChain; steps++)
	{
		if (entity->IsPlayerClass())
			return true;
		entity = entity->OwnerEntity();
	}
	return false;
}

// The record may name a raw wave, a sentence or a script entry, so this form goes through
// EmitSound, which tells them apart.
void CBaseEntity::EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params)
{
	GetSoundEmitterSystem()->EmitSound(filter, entityIndex, params);
}

#ifndef CLIENT_DLL
void CBaseEntity::EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params, int16 &handle)
{
	GetSoundEmitterSystem()->EmitScriptSound(filter, entityIndex, params, handle);
}
#endif

// Works with a throwaway handle, so the entry is looked up by name on each call. Code that repeats
// a sound can use the form below and keep the handle. The record only points at the caller's name,
// origin and duration, which must stay valid during the call.
void CBaseEntity::EmitSound(IRecipientFilter &filter, int entityIndex, const char *soundName, const Vector *origin,
	float soundTime, float *duration)
{
	const EmitSoundParams params = NamedEmission(soundName, origin, soundTime, duration);
	int16 handle = -1;
	GetSoundEmitterSystem()->EmitScriptSound(filter, entityIndex, params, handle);
}

void CBaseEntity::EmitSound(IRecipientFilter &filter, int entityIndex, const char *soundName, int16 &handle,
	const Vector *origin, float soundTime, float *duration)
{
	const EmitSoundParams params = NamedEmission(soundName, origin, soundTime, duration);
	GetSoundEmitterSystem()->EmitScriptSound(filter, entityIndex, params, handle);
}

#ifdef CLIENT_DLL
// The players hearing the entity's origin: on the client, the local player.
void C_BaseEntity::EmitSound(const char *soundName, float soundTime, float *duration)
{
	CVProfScope scope("CBaseEntity::EmitSound", 0, "CBaseEntity::EmitSound");
	CPASFilter filter(GetAbsoluteOrigin());
	const EmitSoundParams params = NamedEmission(soundName, nullptr, soundTime, duration);
	GetSoundEmitterSystem()->EmitSound(filter, GetEntityIndex(), params);
}

// A client-only entity (no networked index) stops on the index its own
// handle carries.
void C_BaseEntity::StopSound(const char *soundName)
{
	const int index = GetEntityIndex() != -1 ? GetEntityIndex() : GetEntityHandle().GetEntryIndex();
	int16 handle = -1;
	GetSoundEmitterSystem()->StopScriptSound(index, soundName, handle);
}

// The client loads nothing: the entry's index, -1 for none.
int C_BaseEntity::PrecacheScriptSound(const char *name)
{
	return soundemitterbase && name ? soundemitterbase->GetSoundIndex(name) : -1;
}
#else
void CBaseEntity::EmitSound(const char *soundName, float soundTime, float *duration)
{
	CPASAttenuationFilter filter(this, soundName);
	const EmitSoundParams params = NamedEmission(soundName, nullptr, soundTime, duration);
	GetSoundEmitterSystem()->EmitSound(filter, EntityIndex(), params);
}

void CBaseEntity::EmitSound(const char *soundName, int16 &handle, float soundTime, float *duration)
{
	// The filter resolves the name into an int, while callers keep an int16. The index is written
	// back only when the caller had none and it fits: 40000 would turn into -25536. If it is not
	// written back, the handle stays -1 and EmitScriptSound looks the name up itself.
	int filterHandle = handle;
	CPASAttenuationFilter filter(this, soundName, filterHandle);
	if (handle == -1 && filterHandle >= 0 && filterHandle <= 0x7FFF)
		handle = static_cast<int16>(filterHandle);
	const EmitSoundParams params = NamedEmission(soundName, nullptr, soundTime, duration);
	GetSoundEmitterSystem()->EmitScriptSound(filter, EntityIndex(), params, handle);
}

void CBaseEntity::StopSound(const char *soundName)
{
	int16 handle = -1;
	GetSoundEmitterSystem()->StopScriptSound(EntityIndex(), soundName, handle);
}

void CBaseEntity::StopSound(const char *soundName, int16 &handle)
{
	GetSoundEmitterSystem()->StopScriptSound(EntityIndex(), soundName, handle);
}
#endif

// Stops on the channel of the script entry. A sound started on a channel the caller chose needs
// the form with a channel, as CSoundPatch::Shutdown uses.
void CBaseEntity::StopSound(int entityIndex, const char *soundName)
{
	int16 handle = -1;
	GetSoundEmitterSystem()->StopScriptSound(entityIndex, soundName, handle);
}

void CBaseEntity::StopSound(int entityIndex, int channel, const char *soundName)
{
	GetSoundEmitterSystem()->StopSound(entityIndex, channel, soundName);
}

// False without the service or a name, and params is then left as the caller passed it.
bool CBaseEntity::LookupSoundParameters(const char *soundName, SoundScriptParams &params, const char *actorModel)
{
	if (!soundemitterbase || !soundName)
		return false;
	return soundemitterbase->GetParametersForSound(soundName, params, GenderOfModel(actorModel));
}

bool CBaseEntity::LookupSoundParameters(const char *soundName, int16 handle, SoundScriptParams &params,
	const char *actorModel)
{
	if (!soundemitterbase || !soundName)
		return false;
	// The service takes the index as an int of its own, so whatever it stores there does not reach
	// the caller's handle, which was passed by value.
	int index = handle;
	return soundemitterbase->GetParametersForSoundEx(soundName, index, params, GenderOfModel(actorModel), false);
}

#ifndef CLIENT_DLL
float CBaseEntity::LookupSoundDuration(const char *soundName, const char *actorModel)
{
	if (!enginesound)
		return 0.0f;
	// The name is first turned into a wave, then its prefix characters are skipped, because they
	// are not part of the file's name. Without the engine's sound service the length is 0.
	return enginesound->GetSoundDuration(SkipSoundPrefixChars(UTIL_TranslateSoundName(soundName, actorModel)));
}

// Picks the gender from this entity's own model. Without the service the text is copied
// unexpanded, and a null input becomes an empty string.
void CBaseEntity::ExpandGenderToken(const char *in, char *out, int size)
{
	if (!soundemitterbase)
	{
		V_CopyString(out, in ? in : "", size);
		return;
	}
	const char *model = GetModelPath();
	soundemitterbase->GenderExpandString(model ? model : "", in, out, size);
}

// The result can be the caller's own pointer, so it must not be kept longer than name. Null gives
// an empty string, and without the service a script name comes back as it is.
const char *UTIL_TranslateSoundName(const char *name, const char *actorModel)
{
	if (!name)
		return "";
	if (IsRawWaveName(name))
	{
		// Only ".wav" names are reported; an ".mp3" is returned without a message.
		if (V_FindNoCase(name, ".wav"))
			ReportDirectWaveUse(name, "UTIL_TranslateSoundName");
		return name;
	}
	return soundemitterbase ? soundemitterbase->GetWavFileForSound(name, actorModel ? actorModel : "") : name;
}

int LookupSentenceIndex(const char *sentenceName)
{
	if (!engine || !sentenceName)
		return -1;
	// The engine knows sentences without the mark, so "!ALERT" is looked up as "ALERT".
	return engine->SentenceIndexFromName(sentenceName[0] == '!' ? sentenceName + 1 : sentenceName);
}

int LookupSentenceGroupIndex(const char *groupName)
{
	return engine && groupName ? engine->SentenceGroupIndexFromName(groupName) : -1;
}
#endif
