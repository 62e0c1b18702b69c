// C_BaseEntity's sound operations: script entries are resolved by the
// sound-script service, and the waves go to the engine's client sound for
// the recipients of a filter (on the client, the local player). A filter
// without recipients (no local player, or a command predicted again under
// prediction rules) plays nothing.
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/ienginesound.h"
#include "engine/irecipientfilter.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/soundvocabulary.h"

// Returns the entry's index for a script name the service knows. A raw wave is precached and still
// gives -1, so -1 alone does not mean that nothing was precached.
int C_BaseEntity::PreloadSoundScript(const char *name)
{
	if (!name || !name[0] || !enginesound)
		return -1;
	if (IsRawWaveName(name))
	{
		enginesound->PrecacheSound(name, true);
		return -1;
	}
	// Without the service the index stays -1, so the loop below never runs on a null service.
	const int index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
	if (index < 0)
		return -1;
	// An entry may list several waves; each named one is precached, because which of them will
	// play is not known here.
	for (int wave = 0; wave < soundemitterbase->GetWaveCount(index); ++wave)
	{
		const char *waveName = soundemitterbase->GetWaveName(index, wave);
		if (waveName && waveName[0])
			enginesound->PrecacheSound(waveName, true);
	}
	return index;
}

void C_BaseEntity::EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params)
{
	if (!enginesound || filter.RecipientCount() == 0 || !params.m_pSoundName || !params.m_pSoundName[0])
		return;
	if (IsRawWaveName(params.m_pSoundName))
	{
		enginesound->EmitSound(filter, entityIndex, params.m_nChannel, params.m_pSoundName, params.m_flVolume,
			params.m_SoundLevel, params.m_nFlags, params.m_nPitch, params.m_pOrigin, nullptr,
			&params.m_UtlVecSoundOrigin, true, params.m_flSoundTime, params.m_nSpeakerEntity);
		if (params.m_pflSoundDuration)
			*params.m_pflSoundDuration = enginesound->GetSoundDuration(params.m_pSoundName);
		return;
	}
	// The engine plays wave files, not entry names, so the service first resolves the name. An
	// unknown name ends here without sound.
	SoundScriptParams script;
	if (!soundemitterbase || !soundemitterbase->GetParametersForSound(params.m_pSoundName, script, GENDER_NONE))
		return;
	enginesound->EmitSound(filter, entityIndex, params.m_nChannel, script.m_szSoundName, params.m_flVolume,
		params.m_SoundLevel, params.m_nFlags, params.m_nPitch, params.m_pOrigin, nullptr,
		&params.m_UtlVecSoundOrigin, true, params.m_flSoundTime, params.m_nSpeakerEntity);
	// The length is asked of the resolved wave. On the early returns the caller's duration is left
	// untouched, so a caller that reads it must set it beforehand.
	if (params.m_pflSoundDuration)
		*params.m_pflSoundDuration = enginesound->GetSoundDuration(script.m_szSoundName);
}

// Channel, volume, level and pitch come from the script entry; the caller chooses just the place,
// the time and who hears it.
void C_BaseEntity::EmitSound(IRecipientFilter &filter, int entityIndex, const char *soundName, const Vector *origin,
	float soundTime, float *duration)
{
	SoundScriptParams script;
	if (!enginesound || filter.RecipientCount() == 0 || !soundName || !soundName[0] || !soundemitterbase ||
		!soundemitterbase->GetParametersForSound(soundName, script, GENDER_NONE))
		return;
	enginesound->EmitSound(filter, entityIndex, script.m_nChannel, script.m_szSoundName, script.m_flVolume,
		script.m_nSoundLevel, 0, script.m_nPitch, origin, nullptr, nullptr, true, soundTime, -1);
	if (duration)
		*duration = enginesound->GetSoundDuration(script.m_szSoundName);
}
