#include "server/effects/soundemittersystem.h"

#include <cstring>

#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "tier1/utlsymbolpool.h"

namespace
{
CSoundEmitterSystem g_SoundEmitterSystem;

// True only while the waves of a script entry (or a raw wave named as a
// script sound) are precached: any other direct wave precache is reported.
bool g_bDirectPrecachePermitted = false;

// Script names already reported missing (never emptied).
CUtlSymbolPool &MissingSoundNames()
{
	static CUtlSymbolPool s_Names;
	return s_Names;
}
} // namespace

CSoundEmitterSystem *SoundEmitterSystem()
{
	return &g_SoundEmitterSystem;
}

int CSoundEmitterSystem::PrecacheScriptSound(const char *name)
{
	if (!name)
		return -1;
	const int index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
	if (soundemitterbase && soundemitterbase->IsValidIndex(index))
	{
		PrecacheEntryWaves(index);
		return index;
	}
	if (V_FindNoCase(name, ".wav") || strstr(name, ".mp3"))
	{
		g_bDirectPrecachePermitted = true;
		CBaseEntity::PrecacheRawSound(name);
		g_bDirectPrecachePermitted = false;
		return -1;
	}
	if (MissingSoundNames().FindSymbol(name) == UTL_INVAL_SYMBOL)
	{
		MissingSoundNames().AddString(name);
		DevMsg("PrecacheScriptSound '%s' failed, no such sound script entry\n", name);
	}
	return index;
}

void CSoundEmitterSystem::PrecacheEntryWaves(int index)
{
	if (!soundemitterbase || !soundemitterbase->IsValidIndex(index))
		return;
	const int count = soundemitterbase->GetWaveCount(index);
	if (count == 0)
	{
		DevMsg("CSoundEmitterSystem:  sounds.txt entry '%s' has no waves listed under 'wave' or 'rndwave' key!!!\n",
			soundemitterbase->GetSoundName(index));
		return;
	}
	g_bDirectPrecachePermitted = true;
	for (int i = 0; i < count; i++)
		CBaseEntity::PrecacheRawSound(soundemitterbase->GetWaveName(index, i));
	g_bDirectPrecachePermitted = false;
}

int CBaseEntity::PrecacheScriptSound(const char *name)
{
	return SoundEmitterSystem()->PrecacheScriptSound(name);
}

bool CBaseEntity::PrecacheRawSound(const char *wave)
{
	if (!wave)
		return false;
	if (!g_bDirectPrecachePermitted)
		Warning("Direct precache of %s\n", wave);
	if (!enginesound)
		return false;
	if (!PrecacheAllowedNow() && !enginesound->IsSoundPrecached(wave))
		Warning("Late precache of %s\n", wave);
	return enginesound->PrecacheSound(wave, true);
}
