// The model-sounds cache ("modelsounds.cache"): for every studio model the
// sound-script entries its animation events play, so that precaching a model
// can precache its sounds without walking the model. Each record is rebuilt
// when the model file's size changed. Started at library start-up after the
// scene cache, saved by CModelSoundsCacheSaver after each level load and
// unload when it changed, and shut down (saved) at library shutdown.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "server/core/util/cachedfiledata.h"
#include "tier1/utlvector.h"

// One model's sounds: sound-emitter entry indices, without duplicates.
class CModelSoundsCache : public IBaseCacheInfo
{
public:
	// The count as a 16-bit integer, then each entry's script name.
	void Save(CUtlByteBuffer &buffer) override;
	// Reads what Save wrote, keeping the names the sound emitter knows.
	void Restore(CUtlByteBuffer &buffer) override;
	// Walks every animation event of the model for the sounds it plays.
	void Rebuild(const char *fileName) override;

	// Precaches every listed sound by its script name.
	void PrecacheSoundList();
	// Lists the sound-script entry of that name, unless the emitter does not
	// know it or it is listed already.
	void AddSound(const char *name);

	CUtlVector<uint16> m_Sounds;
};

// The library's one model-sounds cache: version 5, sizes tell changes.
CUtlCachedFileData<CModelSoundsCache> &ModelSoundsCache();

// Saves the model-sounds cache after each level load and unload when dirty.
class CModelSoundsCacheSaver : public CAutoGameSystem
{
public:
	CModelSoundsCacheSaver() : CAutoGameSystem("CModelSoundsCacheSaver") {}
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadAfterEntities() override;
};

// Start-up (false fails library start-up), shutdown, and the reload after
// the sound scripts were reloaded.
bool ModelSoundsCache_Init();
void ModelSoundsCache_Shutdown();
void ModelSoundsCache_Reload();
// Between ModelSoundsCache_Init and ModelSoundsCache_Shutdown.
bool ModelSoundsCache_IsInitialised();
