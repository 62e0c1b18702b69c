/*
 * Turns a mover's sound request into one engine emission, sent to the players in the attenuated
 * audible set. The two branches differ only in how that set is centred; Send fills in the rest.
 */
#include "server/mapents/moversound.h"

#include "server/core/entity/baseentity.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/sound/soundemittersystem.h"

namespace
{
void Send(CRecipientFilter &filter, CBaseEntity *mover, const char *soundName, const MoverSound &sound)
{
	// The stream is chosen on the filter, so this has to come before the emission that uses it.
	if (sound.reliable)
		filter.UseReliableStream();
	EmitSoundParams params;
	params.m_nChannel = sound.channel;
	params.m_pSoundName = soundName;
	params.m_flVolume = sound.volume;
	params.m_SoundLevel = sound.soundLevel;
	params.m_nPitch = sound.pitch;
	params.m_nFlags = sound.flags;
	params.m_pOrigin = sound.origin;
	CBaseEntity::EmitSound(filter, mover->EntityIndex(), params);
}
} // namespace

void EmitMoverSound(CBaseEntity *mover, const char *soundName, const MoverSound &sound)
{
	if (!mover || !soundName || !soundName[0])
		return;
	if (sound.atAbsOrigin)
	{
		CPASAttenuationFilter filter(mover->CurrentAbsOrigin(), sound.attenuation);
		Send(filter, mover, soundName, sound);
	}
	else
	{
		CPASAttenuationFilter filter(mover, sound.attenuation);
		Send(filter, mover, soundName, sound);
	}
}
