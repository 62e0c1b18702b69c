/*
 * Runs two separate listening paths for one entity. The think function polls the CSoundEnt list
 * and turns the loudest match into an output value, while the static OnSoundPlayed offers an
 * engine sound to the microphones held in one shared list of handles. Spawning fixes the settings
 * and sets the think; names are resolved at level start, after which ActivateSpeaker puts a
 * microphone with a speaker name into the list. From there a routed sound passes CanHearSoundFrom,
 * goes out again at the speaker, and a result code tells the walk whether to swallow the sound or
 * drop the microphone.
 */
#include "server/effects/envmicrophone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/icvar.h"
#include "engine/ienginesound.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/effects/soundent.h"
#include "server/mapents/filters.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(env_microphone, CEnvMicrophone);

BEGIN_DATADESC(CEnvMicrophone)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_FIELD(m_hMeasureTarget, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_nSoundMask, FIELD_INTEGER, "SoundMask"),
	DEFINE_KEYFIELD(m_flSensitivity, FIELD_FLOAT, "Sensitivity"),
	DEFINE_KEYFIELD(m_flSmoothFactor, FIELD_FLOAT, "SmoothFactor"),
	DEFINE_KEYFIELD(m_iszSpeakerName, FIELD_STRING, "SpeakerName"),
	DEFINE_KEYFIELD(m_iszListenFilter, FIELD_STRING, "ListenFilter"),
	DEFINE_FIELD(m_hListenFilter, FIELD_EHANDLE),
	DEFINE_FIELD(m_hSpeaker, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_iSpeakerDSPPreset, FIELD_INTEGER, "speaker_dsp_preset"),
	DEFINE_KEYFIELD(m_flMaxRange, FIELD_FLOAT, "MaxRange"),
	DEFINE_ARRAY(m_szLastSound, FIELD_CHARACTER, 256),
	DEFINE_FUNCTION(MicrophoneThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetSpeakerName", InputSetSpeakerName),
	DEFINE_OUTPUT(m_SoundLevel, "SoundLevel"),
	DEFINE_OUTPUT(m_OnRoutedSound, "OnRoutedSound"),
	DEFINE_OUTPUT(m_OnHeardSound, "OnHeardSound"),
END_DATADESC()

namespace
{
constexpr float kMicrophoneThinkInterval = 0.1f;
// The level moves to a new value through the smoothing until it is this
// close, then jumps.
constexpr float kSmoothJump = 0.005f;

CUtlVector<CHandle<CBaseEntity>> &ActiveMicrophones()
{
	// Built on the first call, so it exists whatever the order in which static objects are set up.
	// The list belongs to the process and not to an entity, so no save data covers it.
	static CUtlVector<CHandle<CBaseEntity>> list;
	return list;
}

// A microphone's entry is found by its handle's value, not by resolving the
// entries: the destructor takes its own out while the entity is being freed.
void RemoveFromActive(CBaseEntity *microphone)
{
	CUtlVector<CHandle<CBaseEntity>> &list = ActiveMicrophones();
	const CBaseHandle &own = microphone->GetEntityHandle();
	for (int i = 0; i < list.Count(); ++i)
	{
		// An invalid handle must match nothing, or a microphone without one could take out an
		// entry that is itself invalid.
		if (own.IsValid() && list[i] == own)
		{
			// Moves the last entry into the gap, so the order of the list means nothing. One
			// removal is enough because ActivateSpeaker never adds a microphone twice.
			list.FastRemove(i);
			return;
		}
	}
}

// Keeps entries unique: ActivateSpeaker runs at level start, after a restore and from two inputs,
// and a second entry would replay each sound twice.
bool IsActive(CBaseEntity *microphone)
{
	const CUtlVector<CHandle<CBaseEntity>> &list = ActiveMicrophones();
	const CBaseHandle &own = microphone->GetEntityHandle();
	for (int i = 0; i < list.Count(); ++i)
	{
		if (own.IsValid() && list[i] == own)
			return true;
	}
	return false;
}
} // namespace

CEnvMicrophone::~CEnvMicrophone()
{
	RemoveFromActive(this);
}

int CEnvMicrophone::ActiveCount()
{
	// Counts entries, not audible microphones: a disabled one with a speaker name can be in the
	// list, where the m_bDisabled test in CanHearSoundFrom keeps it silent.
	return ActiveMicrophones().Count();
}

void CEnvMicrophone::SpawnEntity()
{
	static const int kFlagTypes[][2] = {
		{SF_MICROPHONE_SOUND_COMBAT, SOUND_COMBAT},
		{SF_MICROPHONE_SOUND_WORLD, SOUND_WORLD},
		{SF_MICROPHONE_SOUND_PLAYER, SOUND_PLAYER},
		{SF_MICROPHONE_SOUND_BULLET_IMPACT, SOUND_BULLET_IMPACT},
		{SF_MICROPHONE_SOUND_EXPLOSION, SOUND_CONTEXT_EXPLOSION},
	};
	// The flags add to the mask given by the "SoundMask" key and never clear bits of it. Spawn
	// flags 0x05, for example, add SOUND_COMBAT and SOUND_PLAYER. Flag 0x10 is missing from the
	// table because it is about routing and not about a sound type.
	for (const auto &pair : kFlagTypes)
	{
		if (m_spawnflags & pair[0])
			m_nSoundMask |= pair[1];
	}
	// A sensitivity of 0 counts as not set and becomes 1; otherwise the hearing radius of every AI
	// sound would be 0.
	if (m_flSensitivity == 0.0f)
		m_flSensitivity = 1.0f;
	else if (m_flSensitivity > 10.0f)
		m_flSensitivity = 10.0f;
	// The cap stays below 1 because at 1 the smoothing in MicrophoneThink would keep the old level
	// in full and move only by the final jump.
	m_flSmoothFactor = std::clamp(m_flSmoothFactor, 0.0f, 0.9f);
	// Set even for a microphone that starts disabled, so that InputEnable only has to schedule a
	// time.
	SetThinkContext(static_cast<BASEPTR>(&CEnvMicrophone::MicrophoneThink), 0.0f, nullptr);
	if (!m_bDisabled)
		ScheduleThink(gpGlobals->m_flCurTime + kMicrophoneThinkInterval);
	BaseClass::SpawnEntity();
}

void CEnvMicrophone::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (m_iszListenFilter && *m_iszListenFilter)
	{
		CBaseEntity *filter = gEntList.FindEntityNamed(nullptr, m_iszListenFilter);
		// Only a real CBaseFilter is kept. The static casts in both hearing tests rely on this
		// check; a name that leads to some other entity counts as no filter.
		m_hListenFilter = dynamic_cast<CBaseFilter *>(filter) ? filter : nullptr;
	}
	CBaseEntity *target = nullptr;
	if (m_target && *m_target)
	{
		target = gEntList.FindEntityNamed(nullptr, m_target);
		if (target && !target->GetEdict())
			target = nullptr;
	}
	// Without a usable target the microphone measures from its own position. A target that has no
	// edict is treated as not found.
	m_hMeasureTarget = target ? target : this;
	ActivateSpeaker();
}

void CEnvMicrophone::AfterRestore()
{
	BaseClass::AfterRestore();
	// The filter and target handles come back with the save, but the place in the active list does
	// not, and neither does this path run the level start step. Joining again here keeps routing
	// alive after a load.
	ActivateSpeaker();
}

// Sets the speaker effect and joins the active list. The console variable is shared by the whole
// server, so the enabled microphone activated last decides its value. Joining depends on the
// speaker name alone and not on m_bDisabled.
void CEnvMicrophone::ActivateSpeaker()
{
	ConVar *speakerDsp = g_pCVar ? g_pCVar->FindVar("dsp_speaker") : nullptr;
	if (!m_bDisabled && speakerDsp)
	{
		int preset = m_iSpeakerDSPPreset;
		// Preset 0 means the variable's own default, parsed as a decimal number; a missing default
		// gives 0.
		if (preset == 0)
			preset = static_cast<int>(strtol(speakerDsp->GetDefault() ? speakerDsp->GetDefault() : "0", nullptr, 10));
		DevMsg(2, "Microphone %s set dsp_speaker to %d.\n", GetEntityName(), preset);
		speakerDsp->SetIntValue(preset);
	}
	if (m_iszSpeakerName && *m_iszSpeakerName && !IsActive(this))
		ActiveMicrophones().AddToTail(CHandle<CBaseEntity>(this));
}

void CEnvMicrophone::InputEnable(inputdata_t &)
{
	if (!m_bDisabled)
		return;
	m_bDisabled = false;
	ScheduleThink(gpGlobals->m_flCurTime + kMicrophoneThinkInterval);
	ActivateSpeaker();
}

void CEnvMicrophone::InputDisable(inputdata_t &)
{
	m_bDisabled = true;
	if (CBaseEntity *speaker = m_hSpeaker.Get())
	{
		// Stopping needs the same entity, channel and name that SoundPlayed used to start the
		// sound, which is why the name is stored. Only the last routed sound is known here. The
		// handle is empty until a first sound has been routed, and then there is nothing to stop.
		CBaseEntity::StopSound(speaker->EntityIndex(), CHAN_STATIC, m_szLastSound);
		m_szLastSound[0] = '\0';
		RemoveFromActive(this);
	}
	ScheduleThink(-1.0f);
}

void CEnvMicrophone::InputSetSpeakerName(inputdata_t &data)
{
	m_iszSpeakerName = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	// Clearing the handle makes the next routed sound look up the new name. ActivateSpeaker then
	// puts back a microphone that was dropped for having no speaker.
	m_hSpeaker = nullptr;
	ActivateSpeaker();
}

// Falls off in a straight line from 1 at the sound to 0 at its radius, which is the sound's volume
// times the sensitivity. With volume 200 and sensitivity 2 the radius is 400, so a sound 100 units
// away gives 0.75. With a filter set, a sound without an owner is not heard.
bool CEnvMicrophone::CanHearSound(CSound *sound, float &volume)
{
	volume = 0.0f;
	if (m_bDisabled || !sound)
		return false;
	if (auto *filter = static_cast<CBaseFilter *>(m_hListenFilter.Get()))
	{
		CBaseEntity *owner = sound->m_hOwner.Get();
		if (!owner || !filter->EntityPasses(this, owner))
			return false;
	}
	CBaseEntity *target = m_hMeasureTarget.Get();
	const Vector listener = target ? target->CurrentAbsOrigin() : CurrentAbsOrigin();
	const float distance = (sound->m_vecOrigin - listener).Length();
	// Answered before the range and radius tests, so a sound at the very spot is heard in full
	// even with a radius of 0, where the division below would be 0 by 0.
	if (distance == 0.0f)
	{
		volume = 1.0f;
		return true;
	}
	if (m_flMaxRange != 0.0f && distance > m_flMaxRange)
		return false;
	const float radius = static_cast<float>(sound->m_iVolume) * m_flSensitivity;
	if (distance > radius)
		return false;
	volume = std::clamp(1.0f - distance / radius, 0.0f, 1.0f);
	return true;
}

namespace
{
// The entity of an edict index: the world for an index without an entity.
CBaseEntity *SoundSource(int entityIndex)
{
	if (!engine)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(entityIndex);
	return EntityFromEdict(edict ? edict : engine->PEntityOfEntIndex(0));
}

// Where a sound is heard from: its origin when it has one, else the centre of
// its source (kept in centre); none without either.
const Vector *SoundPosition(CBaseEntity *source, const Vector *origin, Vector &centre)
{
	if (origin || !source)
		return origin;
	centre = source->GetWorldCentre();
	return &centre;
}
} // namespace

bool CEnvMicrophone::CanHearSound(int entityIndex, int soundLevel, float &volume, const Vector *origin)
{
	if (m_bDisabled)
	{
		volume = 0.0f;
		return false;
	}
	CBaseEntity *source = SoundSource(entityIndex);
	Vector centre;
	// The position may point at the local centre, so it is good only until this method returns.
	return CanHearSoundFrom(source, SoundPosition(source, origin, centre), soundLevel, volume);
}

// The volume is both input and result: it arrives as the volume played and leaves multiplied by
// the distance gain, so 0.8 with a gain of 0.5 becomes 0.4. Use it only when the result is true,
// since the range test returns without touching it.
bool CEnvMicrophone::CanHearSoundFrom(CBaseEntity *source, const Vector *position, int soundLevel, float &volume)
{
	if (m_bDisabled)
	{
		volume = 0.0f;
		return false;
	}
	if (auto *filter = static_cast<CBaseFilter *>(m_hListenFilter.Get()))
	{
		if (!source || !filter->EntityPasses(this, source))
		{
			volume = 0.0f;
			return false;
		}
	}
	CBaseEntity *target = m_hMeasureTarget.Get();
	const Vector listener = target ? target->CurrentAbsOrigin() : CurrentAbsOrigin();
	// A sound with neither origin nor source is taken to be at the listener, at distance 0.
	const Vector delta = position ? *position - listener : Vector(0.0f, 0.0f, 0.0f);
	const float distanceSqr = DotProduct(delta, delta);
	// Out of range by the squared distance (no root for the sounds most
	// microphones do not hear); a negative range hears nothing.
	if (m_flMaxRange != 0.0f && (m_flMaxRange < 0.0f || distanceSqr > m_flMaxRange * m_flMaxRange))
		return false;
	const float distance = std::sqrt(distanceSqr);
	volume *= enginesound ? enginesound->GetDistGainFromSoundLevel(soundLevel, distance) : 0.0f;
	return volume > 0.0f;
}

void CEnvMicrophone::MicrophoneThink()
{
	float loudest = 0.0f;
	bool heard = false;
	for (int index = CSoundEnt::ActiveListHead(); index != -1;)
	{
		CSound *sound = CSoundEnt::SoundPointerForIndex(index);
		if (!sound)
			break;
		float volume = 0.0f;
		// The strict comparison starts from 0, so a sound exactly at its radius, with volume 0,
		// does not count as heard.
		if ((sound->m_iType & m_nSoundMask) && CanHearSound(sound, volume) && volume > loudest)
		{
			loudest = volume;
			heard = true;
		}
		index = sound->m_iNext;
	}
	if (heard)
		m_OnHeardSound.FireWithoutValue(this, this);
	const float current = m_SoundLevel.Get();
	if (loudest != current)
	{
		// With a smooth factor of 0.5 and a steady sound of 1, the level goes 0.5, 0.75, 0.875 and
		// so on. Without the jump it would creep towards the target and set a new value on every
		// think.
		const float level = std::fabs(loudest - current) >= kSmoothJump
			? loudest * (1.0f - m_flSmoothFactor) + current * m_flSmoothFactor
			: loudest;
		m_SoundLevel.Set(level, this, this);
	}
	ScheduleThink(gpGlobals->m_flCurTime + kMicrophoneThinkInterval);
}

int CEnvMicrophone::SoundPlayed(CBaseEntity *source, const Vector *position, int entityIndex, const char *soundName,
	int soundLevel, float volume, int flags, int pitch, const Vector *origin, float soundTime,
	CUtlVector<Vector> &soundOrigins)
{
	// Two guards against loops: the member stops this microphone from hearing its own replay, and
	// the flag stops all microphones from picking up what another one replays.
	if (m_bAvoidFeedback || (flags & SND_SPEAKER))
		return 0;
	float heardVolume = volume;
	if (!CanHearSoundFrom(source, position, soundLevel, heardVolume))
		return 0;
	if (!m_hSpeaker.Get() && m_iszSpeakerName && *m_iszSpeakerName)
	{
		m_hSpeaker = gEntList.FindEntityNamed(nullptr, m_iszSpeakerName);
		if (!m_hSpeaker.Get())
		{
			Warning("EnvMicrophone %s specifies a non-existent speaker name: %s\n", GetEntityName(),
				m_iszSpeakerName);
			// With the name gone the warning is not repeated, and ActivateSpeaker will not add the
			// microphone again until an input supplies a new name.
			m_iszSpeakerName = nullptr;
		}
	}
	CBaseEntity *speaker = m_hSpeaker.Get();
	// The caller is walking the list by index, so the removal is left to it.
	if (!speaker)
		return 2;

	m_bAvoidFeedback = true;
	CPASAttenuationFilter filter(speaker, 0.8f);
	EmitSoundParams params;
	params.m_nChannel = CHAN_STATIC;
	params.m_pSoundName = soundName;
	params.m_flVolume = heardVolume;
	params.m_SoundLevel = soundLevel;
	params.m_nFlags = flags | SND_SPEAKER;
	params.m_nPitch = pitch;
	// A local copy, because the parameters hold only its address and it must last through
	// EmitSound.
	const Vector speakerOrigin = speaker->CurrentAbsOrigin();
	params.m_pOrigin = &speakerOrigin;
	params.m_flSoundTime = soundTime;
	params.m_nSpeakerEntity = entityIndex;
	CBaseEntity::EmitSound(filter, speaker->EntityIndex(), params);
	V_CopyString(m_szLastSound, soundName ? soundName : "", sizeof(m_szLastSound));
	m_OnRoutedSound.FireWithoutValue(this, this);
	m_bAvoidFeedback = false;
	// Hands the origins gathered by the replay back to the caller of OnSoundPlayed.
	soundOrigins.AddVectorToTail(params.m_UtlVecSoundOrigin);
	return (m_spawnflags & SF_MICROPHONE_SWALLOW_ROUTED_SOUNDS) ? 1 : 0;
}

bool CEnvMicrophone::OnSoundPlayed(int entityIndex, const char *soundName, int soundLevel, float volume, int flags,
	int pitch, const Vector *origin, float soundTime, CUtlVector<Vector> &soundOrigins)
{
	bool swallowed = false;
	CUtlVector<CHandle<CBaseEntity>> &list = ActiveMicrophones();
	if (list.Count() == 0)
		return false;
	// The source and where the sound is heard from, found once for all the
	// microphones.
	CBaseEntity *source = SoundSource(entityIndex);
	Vector centre;
	const Vector *position = SoundPosition(source, origin, centre);
	// Runs from the end so that dropping an entry is harmless: with three entries, dropping number
	// 1 moves number 2 into its place, and number 2 has already had its turn. A swallowed sound is
	// still offered to the remaining microphones.
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		auto *microphone = static_cast<CEnvMicrophone *>(list[i].Get());
		if (!microphone)
			continue;
		switch (microphone->SoundPlayed(source, position, entityIndex, soundName, soundLevel, volume, flags, pitch,
			origin, soundTime, soundOrigins))
		{
		case 1:
			swallowed = true;
			break;
		case 2:
			list.FastRemove(i);
			break;
		default:
			break;
		}
	}
	return swallowed;
}
