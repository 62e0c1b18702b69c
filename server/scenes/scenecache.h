// The scene cache ("scene.cache"): for every scene file asked about, its
// duration in milliseconds and the sound-script entries its speech uses, so
// that speech can be scheduled and precached before the scene is loaded.
// A record is rebuilt (the scene loaded and parsed) when its file's size on
// disk differs from the size it was built from.
//
// Record bytes in the repository (after the generic entry head of
// server/core/util/cachedfiledata.h): the duration in milliseconds as a
// signed 16-bit number (longer scenes are stored as 32767; a negative value
// reads as 0), the unsigned 16-bit sound count, then each sound's script
// name, zero-terminated. Names the sound emitter no longer knows are dropped
// when read; a count larger than the bytes left marks the record damaged.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "server/core/util/cachedfiledata.h"
#include "tier1/utlvector.h"

class CChoreoEvent;

class CSceneCache : public IBaseCacheInfo
{
public:
	// The largest duration the repository holds.
	static constexpr uint32 MAX_STORED_DURATION_MS = 32767;

	void Save(CUtlByteBuffer &buffer) override;
	// Reads what Save wrote; a sound named twice is kept once.
	void Restore(CUtlByteBuffer &buffer) override;
	// Loads the scene (blocking): its speech sounds and its duration; a scene
	// that cannot be loaded leaves the record empty.
	void Rebuild(const char *fileName) override;

	// A speech event's sound (a repeat is listed again), and the caption
	// token of a caption master (once).
	static void AddEventSounds(const CChoreoEvent *event, CSceneCache &record);

	uint32 m_nDurationMs = 0;
	CUtlVector<uint16> m_SoundIndices;
};

// The library's one scene cache: version 5, sizes tell changes.
extern CUtlCachedFileData<CSceneCache> SceneCacheRepository;

// Library start (turns on the scenes' duration cache; false fails the
// start), shutdown (saves when dirty) and the reload after the sound scripts
// were reloaded (their indices may have moved).
bool InitSceneCache();
void ShutdownSceneCache();
void ReloadSceneCache();

// The scene's duration in seconds from its record (built when missing); 0
// for a file that cannot be loaded.
float SceneDurationFromCache(const char *fileName);
// Builds the scene's record when needed ("Late precache of %s\n" at
// developer level 2 when precaching is over), has the engine's scene file
// cache load the file, precaches the record's sounds and answers the name's
// index in the "Scenes" table (added when absent; -1 without the table).
int PrecacheSceneFile(const char *fileName);

// Saves the scene cache after each level load and unload when it changed.
class CSceneCacheSaver : public CAutoGameSystem
{
public:
	CSceneCacheSaver() : CAutoGameSystem("CSceneCacheSaver") {}
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadAfterEntities() override;
};

// Asks the engine's scene file cache for its report after each level load.
class CInstancedSceneResourceManager : public CAutoGameSystem
{
public:
	CInstancedSceneResourceManager() : CAutoGameSystem("CInstancedSceneResourceManager") {}
	void OnLevelLoadAfterEntities() override;
};
