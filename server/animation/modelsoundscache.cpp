/*
 * Collects the sounds a model's animation events play and keeps them, model by model, in a cache
 * file. Rebuild reads the events of a studio model and hands their names to AddSound, which turns
 * them into sound-emitter indices; Save and Restore carry the list to and from the file as names.
 * The single global cache does the file handling, and the functions at the end pass start-up,
 * shutdown and reload on to it. Both AddSound and PrecacheSoundList need the sound emitter and do
 * nothing without it.
 */
#include "server/animation/modelsoundscache.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "tier1/utlbytebuffer.h"

namespace
{
CUtlCachedFileData<CModelSoundsCache> g_ModelSoundsCache("modelsounds.cache", 5, nullptr,
	UTL_CACHED_FILE_USE_FILESIZE, 0);
CModelSoundsCacheSaver g_ModelSoundsCacheSaver;

// Longest sound name read back, without its terminator.
const int kMaxSavedSoundName = 511;

// Animation events that play sounds.
enum
{
	AE_SOUND_PLAY = 15,               // with the client-event type bit
	AE_SOUND_NAMED = 16,              // with the named-event type bit
	AE_SOUND_SCRIPT_A = 1004,
	AE_SOUND_SCRIPT_B = 1008,
	AE_SOUND_SCRIPT_C = 5004,
	AE_FOOTSTEP_LEFT = 6004,
	AE_FOOTSTEP_RIGHT = 6005,
};

// Precaches the model (preloaded) and wraps its studio header; none when the
// engine has no model record or no studio header for it.
StudioModelHeader *PrepareModelForSoundCache(const char *modelPath)
{
	if (!engine || !modelinfo)
		return nullptr;
	const int index = engine->PrecacheModel(modelPath, true);
	const EngineModel *model = index >= 0 ? modelinfo->GetModel(index) : nullptr;
	if (!model)
		return nullptr;
	const StudioHeader *header = modelinfo->GetStudiomodel(model);
	if (!header)
		return nullptr;
	// The caller owns the wrapper and must delete it, as Rebuild does.
	return new StudioModelHeader(header, mdlcache);
}

// Marks the buffer as read past its end: the record is inconsistent.
void MarkDamaged(CUtlByteBuffer &buffer)
{
	buffer.SeekRead(CUtlByteBuffer::SEEK_HEAD, buffer.TellMaxPut() + 1);
}
} // namespace

CUtlCachedFileData<CModelSoundsCache> &ModelSoundsCache()
{
	return g_ModelSoundsCache;
}

void CModelSoundsCache::Save(CUtlByteBuffer &buffer)
{
	buffer.WriteInt16(static_cast<int16>(m_Sounds.Count()));
	// Names are written because an index holds only for the scripts now loaded. Without an emitter
	// an empty string stands for each sound, so the number of strings still matches the count.
	for (int i = 0; i < m_Sounds.Count(); i++)
		buffer.PutText(soundemitterbase ? soundemitterbase->GetSoundName(m_Sounds[i]) : "");
}

void CModelSoundsCache::Restore(CUtlByteBuffer &buffer)
{
	m_Sounds.RemoveAll();
	const int count = buffer.ReadInt16();
	// Every name takes at least its terminator.
	if (!buffer.IsValid() || count < 0 || count > buffer.TellMaxPut() - buffer.TellGet())
	{
		MarkDamaged(buffer);
		return;
	}
	char name[kMaxSavedSoundName + 1];
	for (int i = 0; i < count && buffer.IsValid(); i++)
	{
		buffer.ReadString(name, sizeof(name));
		// A read that runs past the end makes the buffer invalid; its name is dropped and the loop
		// ends. Names the emitter no longer knows are dropped by AddSound, so the list can end up
		// shorter than the count.
		if (buffer.IsValid())
			AddSound(name);
	}
}

void CModelSoundsCache::AddSound(const char *name)
{
	if (!soundemitterbase || !name)
		return;
	const int index = soundemitterbase->GetSoundIndex(name);
	// Indices are kept in 16 bits.
	if (!soundemitterbase->IsValidIndex(index) || index < 0 || index > 0xFFFF)
		return;
	const uint16 sound = static_cast<uint16>(index);
	if (m_Sounds.Find(sound) == -1)
		m_Sounds.AddToTail(sound);
}

void CModelSoundsCache::Rebuild(const char *fileName)
{
	// Emptied before the model is looked up, so a model that cannot be prepared ends with an empty
	// list and not with its old one.
	m_Sounds.RemoveAll();
	StudioModelHeader *model = PrepareModelForSoundCache(fileName);
	if (!model)
		return;

	const int sequenceCount = model->SequenceCount();
	for (int s = 0; s < sequenceCount; s++)
	{
		const StudioSequenceDesc &sequence = model->SequenceDescAt(s);
		for (int e = 0; e < sequence.m_nEventCount; e++)
		{
			const StudioEvent *event = sequence.EventAt(e);
			// The options may fill their whole array without a terminator; the copy has one byte
			// more and is terminated in every case.
			char options[sizeof(event->m_szOptions) + 1];
			memcpy(options, event->m_szOptions, sizeof(event->m_szOptions));
			options[sizeof(event->m_szOptions)] = '\0';

			switch (event->m_nEvent)
			{
			case AE_SOUND_PLAY:
				// The number counts as a sound event only together with the type bit. Without it
				// the event is skipped and the walk goes on.
				if (!(event->m_nType & AE_TYPE_CLIENT))
					break;
				if (!options[0])
				{
					Warning("-- Error --:  empty soundname, .qc error on AE_CL_PLAYSOUND in model %s, sequence %s, "
							"animevent # %i\n",
						fileName, sequence.Label(), e + 1);
					break;
				}
				AddSound(options);
				break;
			case AE_SOUND_SCRIPT_A:
			case AE_SOUND_SCRIPT_B:
			case AE_SOUND_SCRIPT_C:
				AddSound(options);
				break;
			case AE_FOOTSTEP_LEFT:
			case AE_FOOTSTEP_RIGHT:
			{
				const char *base = options[0] ? options : "DID_EzeruvuD";
				static const char *const s_Formats[] = {"%s.RunFootstepLeft", "%s.RunFootstepRight",
					"%s.FootstepLeft", "%s.FootstepRight"};
				// Either foot's event lists all four names, walking and running, left and right:
				// options "Foo" give "Foo.RunFootstepLeft" to "Foo.FootstepRight". The other
				// foot's event then adds nothing new, as AddSound drops duplicates.
				for (const char *format : s_Formats)
				{
					char name[256];
					V_FormatToBuffer(name, sizeof(name), format, base);
					AddSound(name);
				}
				break;
			}
			case AE_SOUND_NAMED:
				if (event->m_nType & AE_TYPE_NAMED)
					AddSound(options);
				break;
			default:
				break;
			}
		}
	}
	delete model;
}

void CModelSoundsCache::PrecacheSoundList()
{
	if (!soundemitterbase)
		return;
	for (int i = 0; i < m_Sounds.Count(); i++)
		CBaseEntity::PrecacheScriptSound(soundemitterbase->GetSoundName(m_Sounds[i]));
}

void CModelSoundsCacheSaver::OnLevelLoadAfterEntities()
{
	if (g_ModelSoundsCache.IsDirty())
		g_ModelSoundsCache.Save();
}

void CModelSoundsCacheSaver::OnLevelUnloadAfterEntities()
{
	// Writes what changed after the save at level load.
	if (g_ModelSoundsCache.IsDirty())
		g_ModelSoundsCache.Save();
}

bool ModelSoundsCache_Init()
{
	return g_ModelSoundsCache.Init();
}

void ModelSoundsCache_Shutdown()
{
	g_ModelSoundsCache.Shutdown();
}

void ModelSoundsCache_Reload()
{
	g_ModelSoundsCache.Reload();
}

bool ModelSoundsCache_IsInitialised()
{
	return g_ModelSoundsCache.IsInitialised();
}
