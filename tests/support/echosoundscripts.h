// Sound scripts for tests in which every entry exists and plays the wave of
// its own name ("Bullet.Concrete" plays "Bullet.Concrete.wav"), so that a
// recording engine sound shows which entries were played.
#pragma once

#include <cstdio>

#include "engine/isoundemittersystem.h"

class CEchoSoundScripts final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int) override
	{
		snprintf(params.m_szSoundName, sizeof(params.m_szSoundName), "%s.wav", name);
		return true;
	}
	bool GetParametersForSoundEx(const char *name, int &, SoundScriptParams &params, int gender, bool) override
	{
		return GetParametersForSound(name, params, gender);
	}
};
