// ambient_generic: the mapper's sound source. A point that plays a looping
// or one-shot sound at a radius, optionally from another entity's position,
// with pitch and volume ramps (spin up and down, fade in and out) and a
// low-frequency oscillator on pitch or volume. The ramps run here in integer
// arithmetic five times a second and go to the clients as ambient-sound
// changes.
#pragma once

#include "server/core/entity/pointentity.h"

// The ramp and oscillator state. Pitches 1 to 255 (100 normal), volumes 0 to
// 100; steps and fractional values in 1/256 units.
struct dynpitchvol_t
{
	int32 preset;
	int32 pitchrun;    // pitch when running
	int32 pitchstart;  // pitch at the start of a spin-up
	int32 spinup;      // spin-up step
	int32 spindown;    // spin-down step
	int32 volrun;      // volume when running
	int32 volstart;    // volume at the start of a fade-in
	int32 fadein;      // fade-in step
	int32 fadeout;     // fade-out step
	int32 lfotype;     // 0 none, 1 square, 2 triangle, 3 random
	int32 lforate;
	int32 lfomodpitch; // pitch depth, percent
	int32 lfomodvol;   // volume depth, percent
	int32 cspinup;     // toggles that raise the running pitch stepwise
	int32 cspincount;
	int32 pitch;
	int32 spinupsav;
	int32 spindownsav;
	int32 pitchfrac;   // pitch x 256
	int32 vol;
	int32 fadeinsav;
	int32 fadeoutsav;
	int32 volfrac;     // volume x 256
	int32 lfofrac;     // oscillator phase x 256
	int32 lfomult;     // oscillator output, 0 to 255
};

#define SF_AMBIENT_SOUND_EVERYWHERE 1
#define SF_AMBIENT_SOUND_START_SILENT 16
#define SF_AMBIENT_SOUND_NOT_LOOPING 32

class CAmbientGeneric : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAmbientGeneric"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	// Marks the sound's source for the client within audible distance; the
	// ambient itself is never sent.
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	void PrepareForRemoval() override;

	void ToggleSound();
	void SendAmbientUpdate(int flags);
	void RampThink();
	void InitModulationParms();
	void ComputeMaxAudibleDistance();

	void InputPlaySound(inputdata_t &data);
	void InputStopSound(inputdata_t &data);
	void InputToggleSound(inputdata_t &data);
	void InputPitch(inputdata_t &data);
	void InputVolume(inputdata_t &data);
	void InputFadeIn(inputdata_t &data);
	void InputFadeOut(inputdata_t &data);

	string_t m_iszSound = nullptr;
	float m_radius = 0.0f;
	string_t m_sSourceEntName = nullptr;
	float m_flMaxRadius = 0.0f;
	bool m_fActive = false;
	bool m_fLooping = false;
	int32 m_iSoundLevel = 0;
	dynpitchvol_t m_dpv = {};
	CHandle<CBaseEntity> m_hSoundSource;
	int m_nSoundSourceEntIndex = -1;
};

// Every active ambient re-sends its volume (an "mp3" twice): a player's full
// client update asks for it.
void RestartActiveAmbientSounds();
