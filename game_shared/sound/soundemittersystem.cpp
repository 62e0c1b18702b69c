// The sound-emitter system: the game system, tracing, emission and stopping,
// in both libraries. Entity forms are in soundemittersystem_entity.cpp; the
// server's precaching, precache log and console entries are in
// server/effects/soundemittersystem_precache.cpp, its ambient sounds,
// sentences, suit speech and captions in soundemittersystem_speech.cpp; the
// client's captions and commands in client/scenes/soundemittersystem_client.cpp.
#include "game_shared/sound/soundemittersystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/icvar.h"
#include "engine/ienginesound.h"
#include "engine/ifilesystem.h"
#include "engine/isoundemittersystem.h"
#include "sharedsound.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

ConVar sv_soundemitter_trace("sv_soundemitter_trace", "0", FCVAR_REPLICATED,
	"Show all EmitSound calls including their symbolic name and the actual wave file they resolved to\n");

namespace
{
CSoundEmitterSystem g_SoundEmitterSystem;

// The profiling scope of every emission and stop.
constexpr char kEmitSoundScope[] = "CBaseEntity::EmitSound";
// Trace lines are cut to this length.
constexpr int kTraceBufferSize = 256;
// Longest map-sound script name.
constexpr int kFileNameSize = 512;
#ifdef CLIENT_DLL
constexpr char kTracePrefix[] = "(cl)";
constexpr char kEmitSoundBudget[] = "CBaseEntity::EmitSound";
#else
constexpr char kTracePrefix[] = "(sv)";
constexpr char kEmitSoundBudget[] = "Sound";
#endif

// Waves already reported as direct references (never emptied).
CUtlSymbolPool &DirectWaveNames()
{
	static CUtlSymbolPool s_Names(0, 32, false);
	return s_Names;
}

// The service's entry index of a name as a 16-bit handle (-1 for none, or
// for an index a handle cannot hold).
int16 LookupHandle(const char *name)
{
	if (!soundemitterbase || !name)
		return -1;
	const int index = soundemitterbase->GetSoundIndex(name);
	return soundemitterbase->IsValidIndex(index) && index >= 0 && index <= 0x7FFF ? static_cast<int16>(index) : -1;
}

// The running map's name ("" outside a level).
const char *CurrentMapName()
{
	return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
}
} // namespace

CSoundEmitterSystem *GetSoundEmitterSystem()
{
	return &g_SoundEmitterSystem;
}

int SoundSourceGender(int entityIndex)
{
	CBaseEntity *entity = SoundSourceEntity(entityIndex);
	if (!entity || !soundemitterbase)
		return GENDER_NONE;
#ifdef CLIENT_DLL
	const char *model = entity->GetModelNameString();
#else
	const char *model = entity->GetModelPath();
#endif
	return soundemitterbase->GetActorGender(model ? model : "");
}

bool IsSoundPrefixChar(char c)
{
	return c && strchr("!#$)*<>?@^}", c) != nullptr;
}

const char *SkipSoundPrefixChars(const char *name)
{
	if (!name)
		return "";
	while (IsSoundPrefixChar(*name))
		++name;
	return name;
}

void ReportDirectWaveUse(const char *wave, const char *caller)
{
	if (!wave || DirectWaveNames().FindSymbol(wave) != UTL_INVAL_SYMBOL)
		return;
	DirectWaveNames().AddString(wave);
	DevMsg("%s directly referenced wave %s (should use game_sounds.txt system instead)\n", caller, wave);
}

// ---------------------------------------------------------------------------
// The game system.

#ifdef CLIENT_DLL
CSoundEmitterSystem::CSoundEmitterSystem() = default;
#else
CSoundEmitterSystem::CSoundEmitterSystem()
	: m_bLogPrecache(false), m_hPrecacheLog(nullptr)
{
}
#endif

CSoundEmitterSystem::~CSoundEmitterSystem() = default;

bool CSoundEmitterSystem::InitSystem()
{
#ifdef CLIENT_DLL
	m_pCloseCaption = g_pCVar ? g_pCVar->FindVar("closecaption") : nullptr;
#else
	StartService();
#endif
	return soundemitterbase ? soundemitterbase->Init() : false;
}

void CSoundEmitterSystem::ShutdownSystem()
{
#ifndef CLIENT_DLL
	ClosePrecacheLog();
	m_LoggedNames.Clear();
#endif
	if (soundemitterbase)
		soundemitterbase->Shutdown();
}

void CSoundEmitterSystem::AddLevelSounds()
{
	if (!soundemitterbase)
		return;
	char path[kFileNameSize];
	V_FormatToBuffer(path, sizeof(path), "maps/%s", CurrentMapName());
	for (char *c = path; *c; ++c)
	{
		if (*c == '/')
			*c = '\\';
	}
	V_ToLower(path);
	char script[kFileNameSize];
	V_StripExtension(path, script, sizeof(script));
	V_AppendString(script, "_level_sounds.txt", sizeof(script));
	if (g_pFullFileSystem && g_pFullFileSystem->FileExists(script, "GAME"))
		soundemitterbase->AddSoundOverrides(script);
}

void CSoundEmitterSystem::OnLevelLoadBeforeEntities()
{
#ifdef CLIENT_DLL
	AddLevelSounds();
#else
	OpenPrecacheLog();
	if (!soundemitterbase)
		return;
	AddLevelSounds();
	for (int index = soundemitterbase->First(); index != soundemitterbase->InvalidIndex();
		 index = soundemitterbase->Next(index))
	{
		if (soundemitterbase->IsEntryPreloaded(index))
			PrecacheEntryWaves(index);
	}
#endif
}

void CSoundEmitterSystem::OnLevelUnloadAfterEntities()
{
	if (soundemitterbase)
		soundemitterbase->ClearSoundOverrides();
#ifndef CLIENT_DLL
	ClosePrecacheLog();
	m_LoggedNames.Clear();
#endif
}

void CSoundEmitterSystem::TraceSoundCall(const char *format, ...)
{
	if (sv_soundemitter_trace.GetInt() == 0)
		return;
	char text[kTraceBufferSize];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s %s", kTracePrefix, text);
}

void CSoundEmitterSystem::Flush()
{
#ifdef CLIENT_DLL
	if (soundemitterbase)
		soundemitterbase->Shutdown();
	m_pCloseCaption = g_pCVar ? g_pCVar->FindVar("closecaption") : nullptr;
	if (soundemitterbase)
		soundemitterbase->Init();
#else
	ClosePrecacheLog();
	m_LoggedNames.Clear();
	if (soundemitterbase)
		soundemitterbase->Shutdown();
	StartService();
	if (soundemitterbase)
		soundemitterbase->Init();
	OnLevelLoadBeforeEntities();
	ReloadSceneCache();
	ModelSoundsCache_Reload();
#endif
}

// ---------------------------------------------------------------------------
// Emission.

void CSoundEmitterSystem::EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params)
{
	CVProfScope scope(kEmitSoundScope, 0, kEmitSoundBudget);
	const char *name = params.m_pSoundName;
	if (!name)
		return;
	if (IsRawWaveName(name) || name[0] == '!')
	{
		if (params.m_bWarnOnDirectWaveReference && V_FindNoCase(name, ".wav"))
			ReportDirectWaveUse(name, "Emitsound");
		if (!enginesound)
			return;
		enginesound->EmitSound(filter, entityIndex, params.m_nChannel, name, params.m_flVolume, params.m_SoundLevel,
			params.m_nFlags, params.m_nPitch, params.m_pOrigin, nullptr, &params.m_UtlVecSoundOrigin, true,
			params.m_flSoundTime, params.m_nSpeakerEntity);
		if (params.m_pflSoundDuration)
			*params.m_pflSoundDuration = enginesound->GetSoundDuration(name);
		TraceSoundCall("EmitSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
		return;
	}

	int16 &handle = params.m_hSoundScriptHandle;
	if (handle == -1)
	{
		handle = LookupHandle(name);
		if (handle == -1)
			return;
	}
	EmitScriptSound(filter, entityIndex, params, handle);
}

void CSoundEmitterSystem::EmitScriptSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params,
	int16 &handle)
{
	CVProfScope scope(kEmitSoundScope, 0, kEmitSoundBudget);
	if (!soundemitterbase || !enginesound)
		return;

	SoundScriptParams script;
	const int gender = SoundSourceGender(entityIndex);
	int index = handle;
	if (!soundemitterbase->GetParametersForSoundEx(params.m_pSoundName ? params.m_pSoundName : "", index, script,
			gender, true))
		return;
	handle = index >= 0 && index <= 0x7FFF ? static_cast<int16>(index) : -1;
	if (!script.m_szSoundName[0])
		return;

	if (!V_CompareNoCaseN(script.m_szSoundName, "vo", 2) && script.m_nChannel != CHAN_VOICE &&
		script.m_nChannel != CHAN_STREAM)
		DevMsg("EmitSound:  Voice wave file %s doesn't specify CHAN_VOICE or CHAN_STREAM for sound %s\n",
			script.m_szSoundName, params.m_pSoundName ? params.m_pSoundName : "");

	if (params.m_nFlags & SND_CHANGE_PITCH)
		script.m_nPitch = params.m_nPitch;
	if (params.m_nFlags & SND_CHANGE_VOL)
		script.m_flVolume = params.m_flVolume;

#ifndef CLIENT_DLL
	// The client has no microphones: every entry that resolves plays there.
	if (CEnvMicrophone::OnSoundPlayed(entityIndex, script.m_szSoundName, script.m_nSoundLevel, script.m_flVolume,
			params.m_nFlags, script.m_nPitch, params.m_pOrigin, params.m_flSoundTime, params.m_UtlVecSoundOrigin))
		return;
#endif

	float soundTime = params.m_flSoundTime;
	if (soundTime == 0.0f && script.m_nDelayMsec != 0 && gpGlobals)
		soundTime = gpGlobals->m_flCurTime + static_cast<float>(script.m_nDelayMsec) * 0.001f;

	enginesound->EmitSound(filter, entityIndex, script.m_nChannel, script.m_szSoundName, script.m_flVolume,
		script.m_nSoundLevel, params.m_nFlags, script.m_nPitch, params.m_pOrigin, nullptr,
		&params.m_UtlVecSoundOrigin, true, soundTime, params.m_nSpeakerEntity);
	if (params.m_pflSoundDuration)
		*params.m_pflSoundDuration = enginesound->GetSoundDuration(script.m_szSoundName);

	TraceSoundCall("EmitSound:  '%s' emitted as '%s' (ent %i)\n", params.m_pSoundName ? params.m_pSoundName : "",
		script.m_szSoundName, entityIndex);

	if (!(params.m_nFlags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)))
		SendEmissionCaption(filter, entityIndex, params, script.m_szSoundName);
}

void CSoundEmitterSystem::SendEmissionCaption(IRecipientFilter &filter, int entityIndex,
	const EmitSoundParams &params, const char *wave)
{
	if (!CaptionsEnabled() || !params.m_bEmitCloseCaption || !HasEmissionCaptionRecipients(filter))
		return;
	float duration = 0.0f;
	if (params.m_pflSoundDuration)
		duration = *params.m_pflSoundDuration;
	else if (enginesound)
		duration = enginesound->GetSoundDuration(wave);
	SendCaption(filter, entityIndex, IsSpokenByPlayer(entityIndex), params.m_pSoundName, params.m_UtlVecSoundOrigin,
		duration, params.m_bWarnOnMissingCloseCaption);
}

// ---------------------------------------------------------------------------
// Stopping.

void CSoundEmitterSystem::StopSound(int entityIndex, int channel, const char *name)
{
	CVProfScope scope(kEmitSoundScope, 0, kEmitSoundBudget);
	if (!name)
		return;
	if (IsRawWaveName(name) || name[0] == '!')
	{
		if (enginesound)
			enginesound->StopSound(entityIndex, channel, name);
		TraceSoundCall("StopSound:  Raw wave stopped '%s' (ent %i)\n", name, entityIndex);
		return;
	}
	int16 handle = LookupHandle(name);
	if (handle == -1)
		return;
	StopScriptSound(entityIndex, name, handle);
}

void CSoundEmitterSystem::StopScriptSound(int entityIndex, const char *name, int16 &handle)
{
	CVProfScope scope(kEmitSoundScope, 0, kEmitSoundBudget);
	if (!soundemitterbase || !name)
		return;
	if (handle == -1)
	{
		handle = LookupHandle(name);
		if (handle == -1)
			return;
	}
	// The entry's own channel: whichever of its waves plays, it plays there.
	const int channel = soundemitterbase->GetEntryChannel(handle);
	const int waves = soundemitterbase->GetWaveCount(handle);
	for (int wave = 0; wave < waves; wave++)
	{
		const char *waveName = soundemitterbase->GetWaveName(handle, wave);
		if (enginesound)
			enginesound->StopSound(entityIndex, channel, waveName);
		TraceSoundCall("StopSound:  '%s' stopped as '%s' (ent %i)\n", name, waveName, entityIndex);
	}
}

// ---------------------------------------------------------------------------
// Captions: the gate both libraries share.

bool CSoundEmitterSystem::CaptionsEnabled() const
{
	if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
		return false;
#ifdef CLIENT_DLL
	const ConVar *closeCaption = m_pCloseCaption;
#else
	const ConVar *closeCaption = g_pCVar ? g_pCVar->FindVar("closecaption") : nullptr;
#endif
	return closeCaption && closeCaption->GetInt() != 0;
}

void CaptionTokenText(const char *token, char *text, int size)
{
	V_CopyString(text, token ? token : "", size);
	V_ToLower(text);
	if (!strchr(text, '\\'))
		return;
	char *out = text;
	for (const char *in = text; *in; ++in)
	{
		if (in[0] == '\\' && in[1] == 'n')
		{
			*out++ = '\n';
			++in;
		}
		else
		{
			*out++ = *in;
		}
	}
	*out = '\0';
}

void CSoundEmitterSystem::SendCaptionForEntity(IRecipientFilter &filter, int entityIndex, const char *token,
	const CUtlVector<Vector> &origins, float duration, bool warnIfMissing)
{
	SendCaption(filter, entityIndex, IsSpokenByPlayer(entityIndex), token, origins, duration, warnIfMissing);
}
