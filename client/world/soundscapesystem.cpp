/*
 * Plays the background sound of the place the listener is in: looping waves that crossfade and
 * one-shot waves at random times. Script files are parsed into KeyValues trees, and a flat list of
 * their blocks gives each soundscape its index. ApplyAudioParams, or ForcePlay from the console,
 * leads to SwitchToSoundscape, which walks the chosen block and fills a loop list and a random
 * list. FrameUpdate then works only from those lists, fading volumes and firing due waves. The
 * scripts must stay loaded while the random list is filled, because its entries point into the
 * trees.
 */
#include "client/world/soundscapesystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/ienginesound.h"
#include "engine/ifilesystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/angles.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Seconds for a volume change of 1.0, not for each fade: at 3.0 a loop fading out from 0.5 is gone
// after 1.5 seconds.
ConVar soundscape_fadetime("soundscape_fadetime", "3.0", 0, "Time to crossfade sound effects between soundscapes");

namespace
{
const char *const kManifest = "scripts/soundscapes_manifest.txt";
// The flags of an ambient emission that starts a sound: none.
const int kAmbientStart = 0;
// The default sound level of positional loops (ambient loops play at
// SNDLVL_NORM).
const int kDefaultLoopSoundLevel = 74;
// Distance of random-position waves from the listener's eye.
const float kListenerRadius = 36.0f;
// Positions the server sends: 0 .. 31 (bits of localBits), of which eight
// are sent.
const int kMaxPositions = 32;
// The size of the localSound copies. Bits 8 to 31 of localBits can still be set, so a position has
// to be checked against both limits; see LocalSound.
const int kSentPositions = 8;

C_SoundscapeSystem s_SoundscapeSystem;

// The engine's console variables the soundscapes set; looked up once a level
// has loaded and kept for the life of the library.
ConVar *s_pSoundMixer = nullptr;
// Both pointers stay null until OnLevelLoadAfterEntities has found the variables, so every use
// tests them first.
ConVar *s_pDSPVolume = nullptr;

// The whole part of 50 + 20 / attenuation; 0 for no attenuation.
int AttenuationToSoundLevel(float attenuation)
{
	// Zero attenuation is handled apart because the formula divides by it. Otherwise a higher
	// attenuation gives a lower level: 0.5 gives 50 + 40 = 90 and 1.0 gives 50 + 20 = 70.
	if (attenuation == 0.0f)
		return 0;
	return ClampToInt(50.0f + 20.0f / attenuation);
}

// A position number a block names is in range and its bit is set.
bool PositionIsValid(int position, int localBits)
{
	// The range test must come before the shift, which is undefined for a negative or too large
	// count. With localBits 5 (binary 101), positions 0 and 2 pass and position 1 fails.
	return position >= 0 && position < kMaxPositions && (localBits & (1 << position)) != 0;
}

const Vector &LocalSound(const audioparams_t &params, int position)
{
	// Only eight positions are received; the others stay at the origin.
	static const Vector s_Origin(0.0f, 0.0f, 0.0f);
	return position < kSentPositions ? params.localSound[position] : s_Origin;
}

// Plays a wave at a fixed point for the local player, on entity 0 and CHAN_STATIC. StopLoopedWave
// names the same entity and channel to find the sound again, so the two must change together. The
// parameters hold only a pointer to the position, which therefore has to outlive the call.
void EmitPositional(const char *wave, float volume, int soundLevel, int flags, int pitch, const Vector &position)
{
	CLocalPlayerFilter filter;
	EmitSoundParams params;
	params.m_nChannel = CHAN_STATIC;
	params.m_pSoundName = wave;
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	params.m_nFlags = flags;
	params.m_nPitch = pitch;
	params.m_pOrigin = &position;
	C_BaseEntity::EmitSound(filter, 0, params);
}

void EmitAmbient(const char *wave, float volume, int pitch, int flags)
{
	if (enginesound)
		enginesound->EmitAmbientSound(wave, volume, pitch, flags, 0.0f);
}

// The name without its leading sound-prefix characters.
const char *SkipSoundPrefix(const char *name)
{
	// The terminator is tested first because strchr also finds the closing zero of its set, and
	// the loop would then run past the end of the name. "*#ambient/wind.wav" becomes
	// "ambient/wind.wav".
	while (*name && strchr("*?!#@><^)}$", *name))
		++name;
	return name;
}

// The listener's eye and view vectors: the local player's, else the view's.
void ListenerFrame(Vector &eye, Vector &forward, Vector &right)
{
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
	{
		eye = player->GetEyePoint();
		AnglesToVectors(player->GetEyeOrientation(), &forward, &right, nullptr);
		return;
	}
	eye = ActiveViewOrigin();
	forward = ActiveViewForward();
	right = ActiveViewRight();
}
} // namespace

C_SoundscapeSystem *GetSoundscapeSystem()
{
	return &s_SoundscapeSystem;
}

void Soundscape_ApplyAudioParams(const audioparams_t *params)
{
	if (params)
		s_SoundscapeSystem.ApplyAudioParams(*params);
}

void SoundscapeSystem_ResetForNewRound()
{
	s_SoundscapeSystem.ForgetCurrent();
}

// Picks a point on a circle of kListenerRadius around the eye, in the plane of the view's forward
// and right vectors, so the circle tilts when the listener looks up or down.
Vector RandomListenerPosition()
{
	// The angle is drawn in degrees and used as radians, as the scripts'
	// sounds were always placed.
	const float angle = random_stream ? random_stream->RandomFloat(-180.0f, 180.0f) : RandomFloat(-180.0f, 180.0f);
	Vector eye, forward, right;
	ListenerFrame(eye, forward, right);
	return eye + (forward * std::sin(angle) + right * std::cos(angle)) * kListenerRadius;
}

C_SoundscapeSystem::C_SoundscapeSystem()
{
	// -1 stands for no soundscape; 0 would be the first one in the list.
	m_Params.soundscapeIndex = -1;
}

float C_SoundscapeSystem::GameTime() const
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// ---------------------------------------------------------------------------
// Scripts

void C_SoundscapeSystem::AddSoundscapeFile(const char *path)
{
	// Reads one script and appends its blocks to the soundscape list. Top-level blocks of a file
	// are siblings of the root, so only the root is kept for Release to destroy. A file that can't
	// be read is dropped without a message, which is the normal case for a map with no script of
	// its own.
	KeyValues *script = new KeyValues(path);
	if (!g_pFullFileSystem || !script->ReadFromFile(g_pFullFileSystem, path, "GAME"))
	{
		script->Destroy();
		return;
	}
	m_ScriptRoots.AddToTail(script);
	// Blocks without children get no index. The position in this list is what soundscapeIndex
	// refers to, so the order of files and blocks, and this skipping, decide which soundscape a
	// received number means.
	for (KeyValues *block = script; block; block = block->NextSibling())
	{
		if (block->FirstChild())
			m_SoundscapeList.AddToTail(block);
	}
}

// Appends to the lists without clearing them, so a reload needs Release first. Files are read in
// manifest order, then the map's own file: a map named "town" adds scripts/soundscapes_town.txt.
// If the manifest can't be read, the map's file isn't tried either.
void C_SoundscapeSystem::LoadScripts()
{
	char mapFile[260] = {};
	const char *mapName = GameSystems_GetLevelName();
	if (mapName && mapName[0])
		V_FormatToBuffer(mapFile, sizeof(mapFile), "scripts/soundscapes_%s.txt", mapName);
	bool mapFileNamed = false;

	KeyValues *manifest = new KeyValues(kManifest);
	if (!g_pFullFileSystem || !manifest->ReadFromFile(g_pFullFileSystem, kManifest, "GAME"))
	{
		// A game without soundscapes plays none: the client goes on.
		manifest->Destroy();
		Warning("Unable to load manifest file '%s'\n", kManifest);
		return;
	}
	for (KeyValues *key = manifest->FirstChild(); key; key = key->NextSibling())
	{
		if (V_CompareNoCase(key->GetKeyNameText(), "file"))
		{
			Warning("C_SoundscapeSystem::Init:  Manifest '%s' with bogus file type '%s', expecting 'file'\n", kManifest,
				key->GetKeyNameText());
			continue;
		}
		const char *file = key->ReadString();
		AddSoundscapeFile(file);
		// Remembers that the manifest already listed the map's file; reading it again below would
		// put each of its soundscapes in the list twice.
		if (mapFile[0] && !V_CompareNoCase(file, mapFile))
			mapFileNamed = true;
	}
	manifest->Destroy();
	// A map without a file of its own reads nothing here.
	if (mapFile[0] && !mapFileNamed)
		AddSoundscapeFile(mapFile);
}

KeyValues *C_SoundscapeSystem::LookupSoundscape(const char *name)
{
	if (!name)
		return nullptr;
	// Searched from the end, so of several soundscapes with the same name the one loaded last
	// wins. A map's file read after the manifest can thus replace a general soundscape for lookups
	// by name, while lookups by index still reach both.
	for (int i = m_SoundscapeList.Count() - 1; i >= 0; --i)
	{
		if (!V_CompareNoCase(m_SoundscapeList[i]->GetKeyNameText(), name))
			return m_SoundscapeList[i];
	}
	return nullptr;
}

const char *C_SoundscapeSystem::SoundscapeNameAt(int index)
{
	// The null for an index past the end is also how the command completion notices that it has
	// seen the whole list.
	if (index < 0 || index >= m_SoundscapeList.Count())
		return nullptr;
	return m_SoundscapeList[index]->GetKeyNameText();
}

// ---------------------------------------------------------------------------
// Game-system hooks

bool C_SoundscapeSystem::InitSystem()
{
	m_nGeneration = 0;
	LoadScripts();
	return true;
}

// Stops the loops, empties the lists and frees the scripts, in that order: m_SoundscapeList and
// the wave pointers of the random entries lead into the trees destroyed last. The index and entity
// are reset too, so the next ApplyAudioParams with a real soundscape doesn't take it for the
// current one.
void C_SoundscapeSystem::Release()
{
	for (int i = m_LoopingSounds.Count() - 1; i >= 0; --i)
		StopLoopedWave(m_LoopingSounds[i]);
	m_LoopingSounds.RemoveAll();
	m_RandomSounds.RemoveAll();
	m_SoundscapeList.RemoveAll();
	m_Params.soundscapeIndex = -1;
	m_Params.ent = CBaseHandle();
	for (int i = 0; i < m_ScriptRoots.Count(); ++i)
		m_ScriptRoots[i]->Destroy();
	m_ScriptRoots.RemoveAll();
}

void C_SoundscapeSystem::ShutdownSystem()
{
	Release();
}

void C_SoundscapeSystem::OnLevelLoadBeforeEntities()
{
	Release();
	LoadScripts();
	if (!CommandLine_Tier0() || !CommandLine_Tier0()->FindParm("-makereslists") || !g_pFullFileSystem)
		return;
	// The resource lists record every wave the soundscapes name.
	for (int i = 0; i < m_SoundscapeList.Count(); ++i)
	{
		for (KeyValues *key = m_SoundscapeList[i]->FirstChild(); key; key = key->NextSibling())
		{
			char path[512];
			if (!V_CompareNoCase(key->GetKeyNameText(), "playlooping"))
			{
				for (KeyValues *value = key->FirstChild(); value; value = value->NextSibling())
				{
					if (V_CompareNoCase(value->GetKeyNameText(), "wave"))
						continue;
					V_FormatToBuffer(path, sizeof(path), "sound/%s", SkipSoundPrefix(value->ReadString()));
					// The result is not used; asking the file system for the path is what matters
					// here.
					g_pFullFileSystem->FileExists(path, "GAME");
				}
			}
			else if (!V_CompareNoCase(key->GetKeyNameText(), "playrandom"))
			{
				for (KeyValues *block = key->FirstChild(); block; block = block->NextSibling())
				{
					if (V_CompareNoCase(block->GetKeyNameText(), "rndwave"))
						continue;
					for (KeyValues *wave = block->FirstChild(); wave; wave = wave->NextSibling())
					{
						V_FormatToBuffer(path, sizeof(path), "sound/%s", SkipSoundPrefix(wave->ReadString()));
						g_pFullFileSystem->FileExists(path, "GAME");
					}
				}
			}
		}
	}
}

void C_SoundscapeSystem::OnLevelLoadAfterEntities()
{
	if (!g_pCVar)
		return;
	if (!s_pSoundMixer)
		s_pSoundMixer = g_pCVar->FindVar("snd_soundmixer");
	if (!s_pDSPVolume)
		s_pDSPVolume = g_pCVar->FindVar("dsp_volume");
}

void C_SoundscapeSystem::OnLevelUnloadAfterEntities()
{
	// This empties the loop list first, so the Release that follows has no loops left to stop and
	// only frees the scripts.
	ForgetCurrent();
	// The next level loads its scripts again: the last ones go with the level.
	Release();
}

void C_SoundscapeSystem::OnRestoreGame()
{
	// Blocks with "suppress_on_restore" compare this with the frame in which they are read, so
	// they are left out only when the soundscape is built in the very frame of the restore.
	m_nRestoreFrame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
}

// Drops the state without sending any stop to the engine, unlike Release, and keeps the scripts
// loaded. With the index back at -1, the next ApplyAudioParams naming a soundscape starts it even
// if it is the one that was active before.
void C_SoundscapeSystem::ForgetCurrent()
{
	m_Params.soundscapeIndex = -1;
	m_Params.ent = CBaseHandle();
	m_LoopingSounds.RemoveAll();
	m_RandomSounds.RemoveAll();
}

// ---------------------------------------------------------------------------
// Applying and switching

void C_SoundscapeSystem::ApplyAudioParams(const audioparams_t &params)
{
	C_BaseEntity *entity = ResolveClientHandle(params.ent);
	// Nothing happens while index and entity stay the same, so changed positions alone are not
	// taken over. ForcePlay leaves both values alone, which lets a forced soundscape go on until a
	// different index or entity arrives.
	if (params.soundscapeIndex == m_Params.soundscapeIndex && entity == ResolveClientHandle(m_Params.ent))
		return;
	for (int i = 0; i < kSentPositions; ++i)
		m_Params.localSound[i] = params.localSound[i];
	m_Params.soundscapeIndex = params.soundscapeIndex;
	m_Params.localBits = params.localBits;
	m_Params.ent = params.ent;
	m_bForced = false;
	if (entity && params.soundscapeIndex >= 0 && params.soundscapeIndex < m_SoundscapeList.Count())
		SwitchToSoundscape(m_SoundscapeList[params.soundscapeIndex]);
	else if (entity && params.soundscapeIndex != -1)
		DevMsg(1, "Error: Bad soundscape!\n");
}

// Starts a new generation of sounds. Null means no soundscape: the random waves are dropped and
// nothing new is built. The nesting count and the warning flags restart here, so each limit is
// counted and reported once per switch.
void C_SoundscapeSystem::SwitchToSoundscape(KeyValues *soundscape)
{
	for (int i = 0; i < m_LoopingSounds.Count(); ++i)
	{
		// Every loop is set to fade out first. When the new soundscape names the same wave,
		// StartLoopedWave raises the target again, and the sound carries on without a restart.
		m_LoopingSounds[i].targetVolume = 0.0f;
		if (!soundscape)
			m_LoopingSounds[i].currentVolume = 0.0f;
	}
	++m_nGeneration;
	m_RandomSounds.RemoveAll();
	// Makes the next TickRandomWaves scan the list. QueueRandomWave doesn't bring this time
	// forward itself, so without the reset new entries could wait for the old wake-up time, up to
	// an hour away.
	m_flNextRandomTime = GameTime();
	m_nNestedPlays = 0;
	m_bWarnedNesting = m_bWarnedLooping = m_bWarnedRandom = false;
	if (!soundscape)
		return;
	SoundscapeBuildParams params;
	BuildSoundscape(soundscape, params);
	// Values set by the previous soundscape would otherwise linger. This has to follow the build,
	// since only then is it known whether the new one set the variable itself.
	if (!params.wroteDSPVolume && s_pDSPVolume)
		s_pDSPVolume->Revert();
	if (!params.wroteSoundMixer && s_pSoundMixer)
		s_pSoundMixer->Revert();
}

// Carries out the keys of one soundscape in script order, and calls itself through ReadNestedBlock
// for "playsoundscape". Room type, player DSP, mixer and DSP volume need allowDSP, which nested
// soundscapes lose, so only the outermost one can set them.
void C_SoundscapeSystem::BuildSoundscape(KeyValues *soundscape, SoundscapeBuildParams &params)
{
	for (KeyValues *key = soundscape->FirstChild(); key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		if (!V_CompareNoCase(name, "dsp"))
		{
			if (params.allowDSP && enginesound)
			{
				CLocalPlayerFilter filter;
				enginesound->SetRoomType(filter, key->ReadInt());
			}
		}
		else if (!V_CompareNoCase(name, "dsp_player"))
		{
			if (params.allowDSP && enginesound)
			{
				CLocalPlayerFilter filter;
				enginesound->SetPlayerDSP(filter, key->ReadInt(), false);
			}
		}
		else if (!V_CompareNoCase(name, "playlooping"))
			ReadLoopedBlock(key, params);
		else if (!V_CompareNoCase(name, "playrandom"))
			ReadRandomBlock(key, params);
		else if (!V_CompareNoCase(name, "playsoundscape"))
			ReadNestedBlock(key, params);
		else if (!V_CompareNoCase(name, "Soundmixer"))
		{
			if (params.allowDSP && s_pSoundMixer)
			{
				s_pSoundMixer->SetStringValue(key->ReadString());
				params.wroteSoundMixer = true;
			}
		}
		else if (!V_CompareNoCase(name, "dsp_volume"))
		{
			if (params.allowDSP && s_pDSPVolume)
			{
				s_pDSPVolume->SetFloatValue(key->ReadFloat());
				params.wroteDSPVolume = true;
			}
		}
		else
			DevMsg(1, "Soundscape %s:Unknown command %s\n", soundscape->GetKeyNameText(), name);
	}
}

// Reads the whole block before starting anything, so the order of its keys doesn't matter. Random
// intervals are drawn once here, and the loop keeps those values. A block without a wave, or with
// the default volume of 0, starts nothing.
void C_SoundscapeSystem::ReadLoopedBlock(KeyValues *block, SoundscapeBuildParams &params)
{
	float volume = 0.0f;
	int pitch = 100;
	int soundLevel = kDefaultLoopSoundLevel;
	const char *wave = nullptr;
	int position = -1;
	bool explicitPosition = false;
	bool suppressOnRestore = false;
	for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		if (!V_CompareNoCase(name, "volume"))
			volume = RandomInInterval(ParseInterval(key->ReadString())) * params.masterVolume;
		else if (!V_CompareNoCase(name, "pitch"))
			pitch = ClampToInt(RandomInInterval(ParseInterval(key->ReadString())));
		else if (!V_CompareNoCase(name, "wave"))
			wave = key->ReadString();
		else if (!V_CompareNoCase(name, "position"))
		{
			// Numbers in a nested soundscape are relative: "position" 2 under a starting position
			// of 3 means position 5.
			position = key->ReadInt() + params.startingPosition;
			explicitPosition = true;
		}
		else if (!V_CompareNoCase(name, "attenuation"))
		{
			const interval_t attenuation = ParseInterval(key->ReadString());
			soundLevel = RandomInInterval(attenuation) == 0.0f ? 0
															   : AttenuationToSoundLevel(RandomInInterval(attenuation));
		}
		else if (!V_CompareNoCase(name, "soundlevel"))
		{
			const char *text = key->ReadString();
			if (!V_CompareNoCaseN(text, "SNDLVL_", 7))
				soundLevel = TextToSoundLevel(text);
			else
				soundLevel = ClampToInt(RandomInInterval(ParseInterval(text)));
		}
		else if (!V_CompareNoCase(name, "suppress_on_restore"))
			suppressOnRestore = key->ReadInt() != 0;
		else
			DevMsg(1, "Ambient %s:Unknown command %s\n", block->GetKeyNameText(), name);
	}
	// An override from an enclosing "playsoundscape" wins over the block's own position. Blocks
	// with no position have a separate override; if that is negative too, the loop plays as
	// ambient sound with no place. A position whose bit is not set in localBits leaves the loop
	// out.
	if (!explicitPosition)
		position = params.ambientPositionOverride;
	else if (params.positionOverride >= 0)
		position = params.positionOverride;

	const int frame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
	if ((suppressOnRestore && frame == m_nRestoreFrame) || volume == 0.0f || !wave)
		return;
	if (position < 0)
		StartLoopedWave(wave, true, volume, SNDLVL_NORM, pitch, Vector(0.0f, 0.0f, 0.0f));
	else if (PositionIsValid(position, m_Params.localBits))
		StartLoopedWave(wave, false, volume, soundLevel, pitch, LocalSound(m_Params, position));
}

void C_SoundscapeSystem::ReadRandomBlock(KeyValues *block, SoundscapeBuildParams &params)
{
	SoundscapeRandomEntry entry = {};
	entry.pitch = {0.0f, 0.0f};
	int position = -1;
	bool explicitPosition = false;
	bool suppressOnRestore = false;
	for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		if (!V_CompareNoCase(name, "volume"))
			entry.volume = ParseInterval(key->ReadString());
		else if (!V_CompareNoCase(name, "pitch"))
			entry.pitch = ParseInterval(key->ReadString());
		else if (!V_CompareNoCase(name, "attenuation"))
		{
			// Both ends of the interval are converted and the range is rebuilt from them.
			// Attenuation from 0.5 to 1.0 gives levels 90 and 70, so start is 90 and range is -20;
			// a negative range is normal here.
			const interval_t attenuation = ParseInterval(key->ReadString());
			entry.soundLevel.start = static_cast<float>(AttenuationToSoundLevel(attenuation.start));
			entry.soundLevel.range =
				static_cast<float>(AttenuationToSoundLevel(attenuation.start + attenuation.range)) -
				entry.soundLevel.start;
		}
		else if (!V_CompareNoCase(name, "soundlevel"))
		{
			const char *text = key->ReadString();
			if (!V_CompareNoCaseN(text, "SNDLVL_", 7))
			{
				entry.soundLevel.start = static_cast<float>(TextToSoundLevel(text));
				entry.soundLevel.range = 0.0f;
			}
			else
				entry.soundLevel = ParseInterval(text);
		}
		else if (!V_CompareNoCase(name, "time"))
			entry.time = ParseInterval(key->ReadString());
		else if (!V_CompareNoCase(name, "rndwave"))
		{
			// Points at the first wave inside the script tree rather than copying the list, so the
			// entry must be gone before the script is destroyed. Every child counts as a wave,
			// whatever its key is called.
			entry.waves = key->FirstChild();
			entry.waveCount = 0;
			for (KeyValues *wave = entry.waves; wave; wave = wave->NextSibling())
				++entry.waveCount;
		}
		else if (!V_CompareNoCase(name, "position"))
		{
			const char *text = key->ReadString();
			// "random" doesn't count as an explicit position, so a position override leaves such a
			// block random unless it also gives a number.
			if (!V_CompareNoCase(text, "random"))
				entry.randomPosition = true;
			else
			{
				position = key->ReadInt() + params.startingPosition;
				explicitPosition = true;
			}
		}
		else if (!V_CompareNoCase(name, "suppress_on_restore"))
			suppressOnRestore = key->ReadInt() != 0;
		else
			DevMsg(1, "Random Sound %s:Unknown command %s\n", block->GetKeyNameText(), name);
	}
	if (!explicitPosition)
		position = params.ambientPositionOverride;
	else if (params.positionOverride >= 0)
	{
		position = params.positionOverride;
		entry.randomPosition = false;
	}

	const int frame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
	if ((suppressOnRestore && frame == m_nRestoreFrame) || entry.waveCount == 0)
		return;
	if (position < 0 && !entry.randomPosition)
		entry.ambient = true;
	else if (!entry.randomPosition)
	{
		if (!PositionIsValid(position, m_Params.localBits))
			return;
		entry.position = LocalSound(m_Params, position);
	}
	entry.masterVolume = params.masterVolume;
	QueueRandomWave(entry);
}

void C_SoundscapeSystem::ReadNestedBlock(KeyValues *block, SoundscapeBuildParams &params)
{
	// The nested soundscape works on a copy, so its volume and positions don't leak into the
	// blocks that follow. Volumes multiply: 0.5 inside a soundscape played at 0.8 gives 0.4.
	SoundscapeBuildParams nested = params;
	nested.depth = params.depth + 1;
	nested.allowDSP = false;
	if (nested.depth > MAX_NESTING)
	{
		DevMsg("Error!  Soundscape recursion overrun!\n");
		return;
	}
	const char *name = nullptr;
	for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
	{
		const char *keyName = key->GetKeyNameText();
		if (!V_CompareNoCase(keyName, "volume"))
			nested.masterVolume = RandomInInterval(ParseInterval(key->ReadString())) * params.masterVolume;
		else if (!V_CompareNoCase(keyName, "position"))
			nested.startingPosition = params.startingPosition + key->ReadInt();
		else if (!V_CompareNoCase(keyName, "positionoverride"))
		{
			// Tests the enclosing parameters, not the copy, so the outermost override wins and
			// deeper ones are ignored.
			if (params.positionOverride < 0)
			{
				nested.positionOverride = key->ReadInt() + params.startingPosition;
				nested.ambientPositionOverride = nested.positionOverride;
			}
		}
		else if (!V_CompareNoCase(keyName, "ambientpositionoverride"))
		{
			if (params.ambientPositionOverride < 0)
				nested.ambientPositionOverride = key->ReadInt() + params.startingPosition;
		}
		else if (!V_CompareNoCase(keyName, "name"))
			name = key->ReadString();
		else
			DevMsg(1, "Playsoundscape %s:Unknown command %s\n", block->GetKeyNameText(), keyName);
	}
	if (!name)
		return;
	KeyValues *soundscape = LookupSoundscape(name);
	if (!soundscape)
	{
		DevMsg(1, "Trying to play unknown soundscape %s\n", name);
		return;
	}
	// The depth limit ends a soundscape that plays itself, but not the growth in width: one that
	// plays itself twice doubles the work at each level. This counter bounds the total for the
	// whole switch.
	if (m_nNestedPlays >= MAX_NESTED_PLAYS)
	{
		if (!m_bWarnedNesting)
			DevMsg(1, "Too many nested soundscapes: %s is not played\n", name);
		m_bWarnedNesting = true;
		return;
	}
	++m_nNestedPlays;
	BuildSoundscape(soundscape, nested);
	// The copy began with the flags already set so far, so copying them back can't clear one.
	params.wroteSoundMixer = nested.wroteSoundMixer;
	params.wroteDSPVolume = nested.wroteDSPVolume;
}

// ---------------------------------------------------------------------------
// Looping waves

int C_SoundscapeSystem::StartLoopedWave(const char *name, bool ambient, float volume, int soundLevel, int pitch,
	const Vector &position)
{
	int index = -1;
	for (int i = m_LoopingSounds.Count() - 1; i >= 0; --i)
	{
		const SoundscapeLoopEntry &entry = m_LoopingSounds[i];
		// Entries of the current generation are passed over, so two equal blocks in one soundscape
		// become two loops instead of sharing one.
		if (entry.generation == m_nGeneration || entry.pitch != pitch || V_CompareNoCase(entry.waveName, name))
			continue;
		// Ambient loops match wherever they are; positional ones must agree within 0.1 units on
		// each axis.
		const bool samePlace = (entry.ambient && ambient) ||
			(entry.ambient == ambient && std::fabs(entry.position.x - position.x) <= 0.1f &&
				std::fabs(entry.position.y - position.y) <= 0.1f && std::fabs(entry.position.z - position.z) <= 0.1f);
		if (samePlace)
		{
			index = i;
			break;
		}
	}
	if (index < 0)
	{
		if (m_LoopingSounds.Count() >= MAX_LOOPING_WAVES)
		{
			if (!m_bWarnedLooping)
				DevMsg(1, "Too many looping waves\n");
			m_bWarnedLooping = true;
			return -1;
		}
		index = m_LoopingSounds.AddToTail();
		SoundscapeLoopEntry &entry = m_LoopingSounds[index];
		if (ambient)
		{
			entry.currentVolume = 0.0f;
			EmitAmbient(name, 0.0f, pitch, kAmbientStart);
		}
		else
		{
			entry.currentVolume = 0.05f;
			EmitPositional(name, 0.05f, soundLevel, 0, pitch, position);
		}
	}
	SoundscapeLoopEntry &entry = m_LoopingSounds[index];
	entry.waveName = name;
	entry.pitch = pitch;
	entry.targetVolume = volume;
	entry.ambient = ambient;
	entry.generation = m_nGeneration;
	entry.position = position;
	entry.soundLevel = soundLevel;
	return index;
}

int C_SoundscapeSystem::StartAmbientLoop(const char *name, float volume, int pitch)
{
	return StartLoopedWave(name, true, volume, SNDLVL_NORM, pitch, Vector(0.0f, 0.0f, 0.0f));
}

void C_SoundscapeSystem::RefreshLoopedWave(SoundscapeLoopEntry &entry)
{
	// SND_CHANGE_VOL adjusts the sound already playing instead of starting a second one.
	if (entry.ambient)
		EmitAmbient(entry.waveName, entry.currentVolume, entry.pitch, SND_CHANGE_VOL);
	else
		EmitPositional(entry.waveName, entry.currentVolume, entry.soundLevel, SND_CHANGE_VOL, entry.pitch,
			entry.position);
}

void C_SoundscapeSystem::StopLoopedWave(SoundscapeLoopEntry &entry)
{
	if (entry.ambient)
		EmitAmbient(entry.waveName, 0.0f, 0, SND_STOP);
	else
		C_BaseEntity::StopSound(0, CHAN_STATIC, entry.waveName);
}

void C_SoundscapeSystem::FadeLoopedWaves(float frameTime)
{
	const float fadeTime = soundscape_fadetime.GetFloat();
	// The most a volume may move this frame. With a fade time of 3 and a frame of 0.03 seconds
	// that is 0.01. A fade time of zero or less would break the division, so the frame time itself
	// is used, as if the fade time were one second.
	const float step = fadeTime > 0.0f ? frameTime / fadeTime : frameTime;
	// Runs from the end because FastRemove fills the gap with the last entry, which has then
	// already been handled.
	for (int i = m_LoopingSounds.Count() - 1; i >= 0; --i)
	{
		SoundscapeLoopEntry &entry = m_LoopingSounds[i];
		if (entry.currentVolume == entry.targetVolume)
			continue;
		entry.currentVolume = ApproachValue(entry.targetVolume, entry.currentVolume, step);
		if (entry.targetVolume == 0.0f && entry.currentVolume == 0.0f)
		{
			StopLoopedWave(entry);
			m_LoopingSounds.FastRemove(i);
		}
		else
			RefreshLoopedWave(entry);
	}
}

// ---------------------------------------------------------------------------
// Random waves

void C_SoundscapeSystem::QueueRandomWave(const SoundscapeRandomEntry &entry)
{
	if (m_RandomSounds.Count() >= MAX_RANDOM_WAVES)
	{
		if (!m_bWarnedRandom)
			DevMsg(1, "Too many random waves\n");
		m_bWarnedRandom = true;
		return;
	}
	const int index = m_RandomSounds.AddToTail(entry);
	// The first play comes after half a drawn interval: a draw of 14 seconds means 7. Later waits
	// use the full interval.
	m_RandomSounds[index].nextPlayTime = GameTime() + 0.5f * RandomInInterval(entry.time);
}

void C_SoundscapeSystem::PlayRandomWave(SoundscapeRandomEntry &entry)
{
	if (entry.waveCount <= 0)
		return;
	// Picks a number from 0 to waveCount - 1 and steps over that many siblings. An empty name
	// plays nothing, but the caller still schedules the next try.
	int pick = random_stream ? random_stream->RandomInt(0, entry.waveCount - 1) : RandomInt(0, entry.waveCount - 1);
	KeyValues *wave = entry.waves;
	while (wave && pick-- > 0)
		wave = wave->NextSibling();
	const char *name = wave ? wave->ReadString() : "";
	if (!name[0])
		return;
	const float volume = RandomInInterval(entry.volume) * entry.masterVolume;
	if (entry.ambient)
	{
		EmitAmbient(name, volume, ClampToInt(RandomInInterval(entry.pitch)), kAmbientStart);
		return;
	}
	// A new place is drawn for every play, so the entry's stored position is only the last one
	// used.
	if (entry.randomPosition)
		entry.position = RandomListenerPosition();
	EmitPositional(name, volume, ClampToInt(RandomInInterval(entry.soundLevel)), 0,
		ClampToInt(RandomInInterval(entry.pitch)), entry.position);
}

void C_SoundscapeSystem::TickRandomWaves(float gameTime)
{
	if (gameTime < m_flNextRandomTime)
		return;
	// Starts an hour ahead and is lowered to the earliest entry, so calls before then return at
	// once. With entries due at 12 and 15, nothing is scanned until 12.
	m_flNextRandomTime = gameTime + 3600.0f;
	for (int i = m_RandomSounds.Count() - 1; i >= 0; --i)
	{
		SoundscapeRandomEntry &entry = m_RandomSounds[i];
		if (gameTime >= entry.nextPlayTime)
		{
			PlayRandomWave(entry);
			// Counted from the current time, not from the time it was due, so a long frame gives
			// one play and no burst to catch up.
			entry.nextPlayTime = gameTime + RandomInInterval(entry.time);
		}
		if (entry.nextPlayTime < m_flNextRandomTime)
			m_flNextRandomTime = entry.nextPlayTime;
	}
}

// ---------------------------------------------------------------------------
// The frame and the commands

void C_SoundscapeSystem::ApplyForcedPositions()
{
	if (!m_bForced || !C_BasePlayer::LocalPlayer())
		return;
	Vector eye, forward, right;
	ListenerFrame(eye, forward, right);
	const float r = m_flForcedRadius;
	// Front left, front right, back left and back right of the listener. Both directions are
	// scaled by the radius, so the default 36 puts each point about 51 units away. The values are
	// read when blocks are built; loops already playing stay where they are.
	m_Params.localSound[0] = eye + (forward - right) * r;
	m_Params.localSound[1] = eye + (forward + right) * r;
	m_Params.localSound[2] = eye + (-forward - right) * r;
	m_Params.localSound[3] = eye + (right - forward) * r;
	// Positions 0, 1 and 2 only, as the console always set them.
	m_Params.localBits = 7;
}

void C_SoundscapeSystem::FrameUpdate(float frameTime)
{
	ApplyForcedPositions();
	FadeLoopedWaves(frameTime);
	TickRandomWaves(GameTime());
}

void C_SoundscapeSystem::ForcePlay(const char *name, float radius)
{
	KeyValues *soundscape = LookupSoundscape(name);
	if (!soundscape)
	{
		DevWarning("Can't find soundscape %s\n", name ? name : "");
		return;
	}
	m_flForcedRadius = radius;
	m_bForced = true;
	SwitchToSoundscape(soundscape);
}

void C_SoundscapeSystem::DumpSoundscapeList()
{
	Msg("\n------- CLIENT SOUNDSCAPES -------\n");
	for (int i = 0; i < m_SoundscapeList.Count(); ++i)
		Msg("- %d: %s\n", i, m_SoundscapeList[i]->GetKeyNameText());
	// A soundscape started with ForcePlay is not shown here, since that doesn't change the index.
	Msg("- CURRENT SOUNDSCAPE: %d\n", m_Params.soundscapeIndex);
	Msg("----------------------------------\n\n");
}

namespace
{
void FlushSoundscapes()
{
	C_SoundscapeSystem &system = s_SoundscapeSystem;
	// Release forgets the current index and entity, so applying the copy
	// starts the soundscape that was active again.
	audioparams_t copy;
	const audioparams_t &current = system.CurrentParams();
	for (int i = 0; i < 8; ++i)
		copy.localSound[i] = current.localSound[i];
	copy.soundscapeIndex = current.soundscapeIndex;
	copy.localBits = current.localBits;
	copy.ent = current.ent;
	system.Release();
	system.LoadScripts();
	// The soundscape is found again by its number, so if the scripts on disk have changed order,
	// another one may start.
	system.ApplyAudioParams(copy);
}

void PlaySoundscape()
{
	if (!engine || engine->Cmd_Argc() < 2)
		return;
	// Cmd_Argc counts the command itself, so the name is argument 1 and the optional radius
	// argument 2.
	const float radius = engine->Cmd_Argc() > 2 ? V_ParseFloat(engine->Cmd_Argv(2)) : kListenerRadius;
	s_SoundscapeSystem.ForcePlay(engine->Cmd_Argv(1), radius);
}

int PlaySoundscapeCompletion(const char *partial,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	const char *const command = "playsoundscape";
	const char *found = partial ? strstr(partial, command) : nullptr;
	const int commandLength = static_cast<int>(strlen(command));
	// At least one character of the name is needed before anything is offered: the command is 14
	// long, so the text must be longer than 15 with the space.
	if (!found || static_cast<int>(strlen(partial)) <= commandLength + 1)
		return 0;
	const char *prefix = found + commandLength + 1;
	const int prefixLength = static_cast<int>(strlen(prefix));
	int count = 0;
	for (int i = 0; count < COMMAND_COMPLETION_MAXITEMS; ++i)
	{
		const char *name = s_SoundscapeSystem.SoundscapeNameAt(i);
		if (!name || !name[0])
			break;
		if (V_CompareNoCaseN(name, prefix, prefixLength))
			continue;
		snprintf(commands[count], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", command, name);
		++count;
	}
	return count;
}

void StopSoundscape()
{
	// The stored index and entity stay, so receiving the same ones again doesn't bring the
	// soundscape back; a change of either does.
	s_SoundscapeSystem.SwitchToSoundscape(nullptr);
}

void PrintSoundscapes()
{
	s_SoundscapeSystem.DumpSoundscapeList();
}

ConCommand cl_soundscape_flush("cl_soundscape_flush", FlushSoundscapes, "Flushes the client side soundscapes");
ConCommand playsoundscape("playsoundscape", PlaySoundscape, "Forces a soundscape to play", FCVAR_CHEAT,
	PlaySoundscapeCompletion);
ConCommand stopsoundscape("stopsoundscape", StopSoundscape,
	"Stops all soundscape processing and fades current looping sounds", FCVAR_CHEAT);
ConCommand cl_soundscape_printdebuginfo("cl_soundscape_printdebuginfo", PrintSoundscapes, "print soundscapes");
} // namespace
