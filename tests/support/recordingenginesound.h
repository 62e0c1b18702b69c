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

	std::vector<Played> m_Played;
	std::vector<Stopped> m_Stopped;
	std::vector<std::string> m_Precached;
	std::map<std::string, float> m_Durations;
};
