/*
 * Builds, stores and looks up the per-scene records that give a scene's length and speech sounds
 * without parsing it again. Rebuild fills a record from the scene file, while Save and Restore
 * carry it through the repository; the free functions at the end ask the repository by file name.
 * In memory sounds are sound-script indices, on disk they are names, and the sound emitter
 * translates both ways. The saver system writes the repository out once a level's entities are
 * loaded or unloaded.
 */
#include "server/scenes/scenecache.h"

#include "engine/inetworkstringtable.h"
#include "engine/iscenefilecache.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/levellifecycle.h"
#include "server/core/util/entityutils.h"
#include "server/scenes/sceneentity.h"
#include "tier0/dbg.h"
#include "tier1/utlbytebuffer.h"

// Declared in this order: the saver runs before the resource manager.
CUtlCachedFileData<CSceneCache> SceneCacheRepository("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE, 0);

namespace
{
CSceneCacheSaver g_SceneCacheSaver;
CInstancedSceneResourceManager g_InstancedSceneResourceManager;

// Longest sound name read back, without its terminator.
const int kMaxSavedSoundName = 511;

// The sound-script index of a name, or -1 when the emitter does not know it
// or it does not fit the record's 16 bits.
int SoundIndexOf(const char *name)
{
	if (!soundemitterbase || !name || !name[0])
		return -1;
	// The index is checked against 16 bits because callers cast it to uint16; a larger one would
	// silently become another sound's index.
	const int index = soundemitterbase->GetSoundIndex(name);
	if (!soundemitterbase->IsValidIndex(index) || index < 0 || index > 0xFFFF)
		return -1;
	return index;
}

// Marks the buffer as read past its end: the record is inconsistent.
void MarkDamaged(CUtlByteBuffer &buffer)
{
	buffer.SeekRead(CUtlByteBuffer::SEEK_HEAD, buffer.TellMaxPut() + 1);
}
} // namespace

void CSceneCache::Save(CUtlByteBuffer &buffer)
{
	// Without the limit a scene of 40000 ms would turn into -25536 as a signed 16-bit number, and
	// Restore would read that as 0.
	const uint32 duration = m_nDurationMs < MAX_STORED_DURATION_MS ? m_nDurationMs : MAX_STORED_DURATION_MS;
	buffer.WriteInt16(static_cast<int16>(duration));
	buffer.WriteInt16(static_cast<int16>(static_cast<uint16>(m_SoundIndices.Count())));
	for (int i = 0; i < m_SoundIndices.Count(); i++)
		buffer.PutText(soundemitterbase ? soundemitterbase->GetSoundName(m_SoundIndices[i]) : "");
}

void CSceneCache::Restore(CUtlByteBuffer &buffer)
{
	m_SoundIndices.RemoveAll();
	const int16 duration = buffer.ReadInt16();
	m_nDurationMs = duration > 0 ? static_cast<uint32>(duration) : 0;
	// Going through uint16 undoes the signed read, so a count above 32767 does not come out
	// negative.
	const int count = static_cast<uint16>(buffer.ReadInt16());
	// Every name takes at least its terminator.
	if (!buffer.IsValid() || count > buffer.TellMaxPut() - buffer.TellGet())
	{
		MarkDamaged(buffer);
		return;
	}
	char name[kMaxSavedSoundName + 1];
	for (int i = 0; i < count && buffer.IsValid(); i++)
	{
		buffer.ReadString(name, sizeof(name));
		if (!buffer.IsValid())
			break;
		const int index = SoundIndexOf(name);
		if (index >= 0 && m_SoundIndices.Find(static_cast<uint16>(index)) == -1)
			m_SoundIndices.AddToTail(static_cast<uint16>(index));
	}
}

void CSceneCache::AddEventSounds(const CChoreoEvent *event, CSceneCache &record)
{
	if (!event || event->EventType() != CChoreoEvent::SPEAK)
		return;
	const int sound = SoundIndexOf(event->Parameters());
	if (sound >= 0)
		record.m_SoundIndices.AddToTail(static_cast<uint16>(sound));

	char token[64];
	if (event->CaptionType() == CChoreoEvent::CC_MASTER && event->PlaybackCaptionToken(token, sizeof(token)))
	{
		// The caption token is itself looked up as a sound-script name, so a token the emitter
		// does not know adds nothing.
		const int tokenIndex = SoundIndexOf(token);
		if (tokenIndex >= 0 && record.m_SoundIndices.Find(static_cast<uint16>(tokenIndex)) == -1)
			record.m_SoundIndices.AddToTail(static_cast<uint16>(tokenIndex));
	}
}

void CSceneCache::Rebuild(const char *fileName)
{
	// Cleared before the load, so a failed load leaves no values from an earlier build.
	m_nDurationMs = 0;
	m_SoundIndices.RemoveAll();
	CChoreoScene *scene = CSceneEntity::LoadSceneBlocking(fileName);
	if (!scene)
		return;
	for (int i = 0; i < scene->EventCount(); i++)
		AddEventSounds(scene->EventAt(i), *this);
	// Adding 0.5 rounds to the nearest millisecond: 1.2346 seconds gives 1235.1, stored as 1235.
	// The range is tested before the cast because converting a float that does not fit uint32 is
	// undefined; 4294967040 is the largest float below 2^32.
	const float milliseconds = scene->Duration() * 1000.0f + 0.5f;
	// A scene's length cannot be negative; anything beyond 32 bits is kept as the largest.
	if (milliseconds <= 0.0f)
		m_nDurationMs = 0;
	else if (milliseconds >= 4294967040.0f)
		m_nDurationMs = 0xFFFFFF00u;
	else
		m_nDurationMs = static_cast<uint32>(milliseconds);
	delete scene;
}

bool InitSceneCache()
{
	CChoreoScene::SetCacheDurations(true);
	return SceneCacheRepository.Init();
}

void ShutdownSceneCache()
{
	SceneCacheRepository.Shutdown();
}

void ReloadSceneCache()
{
	SceneCacheRepository.Reload();
}

float SceneDurationFromCache(const char *fileName)
{
	const CSceneCache *record = SceneCacheRepository.Get(fileName);
	return record ? static_cast<float>(record->m_nDurationMs) * 0.001f : 0.0f;
}

int PrecacheSceneFile(const char *fileName)
{
	if (!fileName)
		return -1;
	// Must be asked before Get, which builds a missing record and would hide that the file is new.
	if (!SceneCacheRepository.EntryExists(fileName) && !PrecacheAllowedNow())
		DevMsg(2, "Late precache of %s\n", fileName);
	const CSceneCache *record = SceneCacheRepository.Get(fileName);
	if (scenefilecache)
		scenefilecache->FindOrLoadScene(fileName);
	// A null record ends the loop at once; the name still goes into the string table below.
	for (int i = 0; record && soundemitterbase && i < record->m_SoundIndices.Count(); i++)
		CBaseEntity::PrecacheScriptSound(soundemitterbase->GetSoundName(record->m_SoundIndices[i]));
	return g_pStringTableClientSideChoreoScenes ? g_pStringTableClientSideChoreoScenes->AddString(fileName) : -1;
}

void CSceneCacheSaver::OnLevelLoadAfterEntities()
{
	if (SceneCacheRepository.IsDirty())
		SceneCacheRepository.Save();
}

void CSceneCacheSaver::OnLevelUnloadAfterEntities()
{
	// Catches records built during play, after the save at level load.
	if (SceneCacheRepository.IsDirty())
		SceneCacheRepository.Save();
}

void CInstancedSceneResourceManager::OnLevelLoadAfterEntities()
{
	if (scenefilecache)
		scenefilecache->OutputStatus();
}
