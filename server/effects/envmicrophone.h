// env_microphone: listens at a point. Ten times a second it measures the
// loudest AI sound of its chosen types that it hears and reports a smoothed
// level ("SoundLevel"); and every script or ambient sound about to play is
// first offered to the active microphones, which replay what they hear from
// their speaker entity and may keep it from playing at its source.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class CSound;

#define SF_MICROPHONE_SOUND_COMBAT 0x01
#define SF_MICROPHONE_SOUND_WORLD 0x02
#define SF_MICROPHONE_SOUND_PLAYER 0x04
#define SF_MICROPHONE_SOUND_BULLET_IMPACT 0x08
#define SF_MICROPHONE_SWALLOW_ROUTED_SOUNDS 0x10
#define SF_MICROPHONE_SOUND_EXPLOSION 0x20

class CEnvMicrophone : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	~CEnvMicrophone() override;
	const char *GetDeclaredClassName() override { return "CEnvMicrophone"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void AfterRestore() override;

	void MicrophoneThink();
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputSetSpeakerName(inputdata_t &data);

	// The level of the AI sound as heard here (0 to 1); false when not heard.
	bool CanHearSound(CSound *sound, float &volume);
	// The volume of an engine sound as heard here; false when not heard.
	bool CanHearSound(int entityIndex, int soundLevel, float &volume, const Vector *origin);

	// Offers a sound about to play to every active microphone; true when one
	// of them keeps it from playing at its source.
	static bool OnSoundPlayed(int entityIndex, const char *soundName, int soundLevel, float volume, int flags,
		int pitch, const Vector *origin, float soundTime, CUtlVector<Vector> &soundOrigins);
	// Microphones routing sounds now.
	static int ActiveCount();

	bool m_bDisabled = false;
	CHandle<CBaseEntity> m_hMeasureTarget;
	int32 m_nSoundMask = 0;
	float m_flSensitivity = 0.0f;
	float m_flSmoothFactor = 0.0f;
	string_t m_iszSpeakerName = nullptr;
	string_t m_iszListenFilter = nullptr;
	CHandle<CBaseEntity> m_hListenFilter;
	CHandle<CBaseEntity> m_hSpeaker;
	int32 m_iSpeakerDSPPreset = 0;
	float m_flMaxRange = 0.0f;
	char m_szLastSound[256] = {};
	FloatEntityOutput m_SoundLevel;
	CBaseEntityOutput m_OnRoutedSound;
	CBaseEntityOutput m_OnHeardSound;
	bool m_bAvoidFeedback = false;

private:
	// 0 nothing, 1 swallowed at the source, 2 drop from the active list.
	// source and position: the sound's entity and where it is heard from.
	int SoundPlayed(CBaseEntity *source, const Vector *position, int entityIndex, const char *soundName,
		int soundLevel, float volume, int flags, int pitch, const Vector *origin, float soundTime,
		CUtlVector<Vector> &soundOrigins);
	// CanHearSound with the source and its position already found.
	bool CanHearSoundFrom(CBaseEntity *source, const Vector *position, int soundLevel, float &volume);
	void ActivateSpeaker();
};
