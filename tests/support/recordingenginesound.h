// The engine's sound service for tests: keeps every emission and stop it is
// asked for, with the recipients of the emission's filter, and answers each
// wave's duration from a table (0 for a wave it does not list).
//
//   CRecordingEngineSound sound;  sound.m_Durations["a.wav"] = 1.5f;
//   enginesound = &sound;  ...  EXPECT_EQ(sound.m_Played[0].m_Wave, "a.wav");
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/ienginesound.h"
#include "engine/irecipientfilter.h"
#include "engine/isoundemittersystem.h"

class CRecordingEngineSound final : public IEngineSound
{
public:
	struct Played
	{
		std::vector<int> m_Recipients;
		int m_nEntity;
		int m_nChannel;
		std::string m_Wave;
		float m_flVolume;
		int m_nLevel;
		int m_nFlags;
		int m_nPitch;
		bool m_bHasOrigin;
		Vector m_Origin;
		float m_flSoundTime;
	};
	struct Stopped
	{
		int m_nEntity;
		int m_nChannel;
		std::string m_Wave;
	};

	bool PrecacheSound(const char *wave, bool) override
	{
		m_Precached.push_back(wave);
		return true;
	}
	bool IsSoundPrecached(const char *) override { return true; }
	float GetSoundDuration(const char *wave) override
	{
		auto found = m_Durations.find(wave ? wave : "");
		return found == m_Durations.end() ? 0.0f : found->second;
	}
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *, CUtlVector<Vector> *, bool,
		float soundTime, int) override
	{
		Played played{{}, entityIndex, channel, wave ? wave : "", volume, soundLevel, flags, pitch, origin != nullptr,
			origin ? *origin : Vector(0.0f, 0.0f, 0.0f), soundTime};
		for (int i = 0; i < filter.RecipientCount(); ++i)
			played.m_Recipients.push_back(filter.RecipientAt(i));
		m_Played.push_back(played);
	}
	void StopSound(int entityIndex, int channel, const char *wave) override
	{
		m_Stopped.push_back(Stopped{entityIndex, channel, wave ? wave : ""});
	}
	// Ambient emissions (wave, volume, pitch, flags) and room presets.
	struct Ambient
	{
		std::string m_Wave;
		float m_flVolume;
		int m_nPitch;
		int m_nFlags;
	};
	void EmitAmbientSound(const char *wave, float volume, int pitch, int flags, float) override
	{
		m_Ambient.push_back(Ambient{wave ? wave : "", volume, pitch, flags});
	}
	void SetRoomType(IRecipientFilter &, int roomType) override { m_RoomTypes.push_back(roomType); }
	void SetPlayerDSP(IRecipientFilter &, int dspType, bool) override { m_PlayerDSPs.push_back(dspType); }
	std::vector<Ambient> m_Ambient;
	std::vector<int> m_RoomTypes;
	std::vector<int> m_PlayerDSPs;

	std::vector<Played> m_Played;
	std::vector<Stopped> m_Stopped;
	std::vector<std::string> m_Precached;
	std::map<std::string, float> m_Durations;
};

// Installs a library's engine pointers for the scope (the engine, its sound
// and the sound-script service) and puts the previous ones back after.
//
//   CScopedSoundServices services(engine, &fakeEngine, enginesound, &sound, soundemitterbase, &scripts);
template <typename Engine> class CScopedSoundServices
{
public:
	CScopedSoundServices(Engine *&engine, Engine *fakeEngine, IEngineSound *&sound, IEngineSound *fakeSound,
		ISoundEmitterSystem *&scripts, ISoundEmitterSystem *fakeScripts)
		: m_rEngine(engine), m_rSound(sound), m_rScripts(scripts), m_pEngine(engine), m_pSound(sound),
		  m_pScripts(scripts)
	{
		engine = fakeEngine;
		sound = fakeSound;
		scripts = fakeScripts;
	}
	~CScopedSoundServices()
	{
		m_rEngine = m_pEngine;
		m_rSound = m_pSound;
		m_rScripts = m_pScripts;
	}
	CScopedSoundServices(const CScopedSoundServices &) = delete;
	CScopedSoundServices &operator=(const CScopedSoundServices &) = delete;

private:
	Engine *&m_rEngine;
	IEngineSound *&m_rSound;
	ISoundEmitterSystem *&m_rScripts;
	Engine *m_pEngine;
	IEngineSound *m_pSound;
	ISoundEmitterSystem *m_pScripts;
};
