/*
 * Checks the cache that keeps each scene's duration and sounds, using real files in a temporary
 * directory. Small helpers spell out the repository's bytes, so a test can write one by hand for
 * the cache to read, or compare what the cache wrote. A cache reads its repository in Init, reuses
 * or rebuilds a record in Get, and writes in Shutdown if something changed, so the tests keep to
 * that order. The last tests go through the module's own functions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/time.h>

#include "fakeengine.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "server/core/engineinterfaces.h"
#include "server/core/levellifecycle.h"
#include "server/core/util/entityutils.h"
#include "game_shared/choreography/choreoscene.h"
#include "server/scenes/scenecache.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
// Writes the low byte first whatever the host's byte order: 5 becomes 05 00 00 00. The unsigned
// cast lets negative values through bit by bit, so -1 becomes four FF bytes.
std::string Int32(int32 value)
{
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; i++)
		bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32>(value) >> (8 * i)) & 0xFF);
	return bytes;
}

// Keeps the two low bytes, which come first: 4250 (0x109A) becomes 9A 10.
std::string Int16(int16 value)
{
	return Int32(value).substr(0, 2);
}

// The 5 has to match the version the tests pass to the cache's constructor. A system version of 2
// is accepted, and one test passes 1 to have the repository discarded.
std::string Header(int32 count, int32 systemVersion = 2)
{
	return Int32(systemVersion) + Int32(5) + Int32(0) + Int32(count);
}

// One repository entry: its size, file name, stored size, duration, sounds.
std::string Entry(const std::string &name, int32 stamp, int16 durationMs, const std::vector<std::string> &sounds)
{
	// Adding '\0' to a std::string stores the terminator as a byte of the record. The stamp is the
	// scene file's size, because the caches here are made with UTL_CACHED_FILE_USE_FILESIZE.
	std::string record = name + '\0' + Int32(stamp) + Int16(durationMs) + Int16(static_cast<int16>(sounds.size()));
	for (const std::string &sound : sounds)
		record += sound + '\0';
	// The leading size doesn't count its own four bytes: "scenes/a.vcd" without sounds gives 12 +
	// 1 + 4 + 2 + 2 = 21.
	return Int32(static_cast<int32>(record.size())) + record;
}

// One actor and channel holding the given event blocks.
std::string SceneText(const std::string &events)
{
	return "actor \"walker\"\n{\n  channel \"audio\"\n  {\n" + events + "  }\n}\n";
}

// The caption keys are pasted in as they are, so they must bring their own indentation and line
// ends.
std::string Speak(const char *sound, float start, float end, const char *captionKeys = "")
{
	return std::string("    event speak \"line\"\n    {\n      time ") + std::to_string(start) + " " +
		   std::to_string(end) + "\n      param \"" + sound + "\"\n" + captionKeys + "    }\n";
}

// The scene cache over a temporary game directory: scene files under
// game/scenes, the repository written under write/.
class SceneCacheTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A writable array, because mkdtemp puts the name it chose in place of the X's.
		char pattern[] = "/tmp/zyr_scenecache_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Base = pattern;
		std::filesystem::create_directories(m_Base + "/game/scenes");
		std::filesystem::create_directories(m_Base + "/write");
		ASSERT_TRUE(m_Files.AddSearchPath((m_Base + "/game").c_str(), "GAME"));
		ASSERT_TRUE(m_Files.AddSearchPath((m_Base + "/game").c_str(), "MOD"));
		ASSERT_TRUE(m_Files.SetWriteDirectory((m_Base + "/write").c_str()));
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		// Only these names get a sound index; a scene that speaks another name has nothing to
		// store for it.
		for (const char *sound : {"Walker.Greet", "Walker.Bye", "#Walker_Greet"})
			m_Engine.AddSoundScript(sound, {std::string(sound) + ".wav"});
		// Records other tests left are keyed by their file systems' handles.
		SceneCacheRepository.Init();
		// Closing may write a repository of its own, so the file is removed afterwards and each
		// test starts without one.
		SceneCacheRepository.Shutdown();
		std::filesystem::remove(m_Base + "/write/scene.cache");
	}

	void TearDown() override
	{
		// Closing may write through m_Files, so it comes before the old file system is put back
		// and the directory is removed.
		SceneCacheRepository.Shutdown();
		g_pFullFileSystem = m_pSavedFiles;
		std::filesystem::remove_all(m_Base);
	}

	void WriteFile(const std::string &path, const std::string &bytes)
	{
		std::ofstream out(m_Base + "/" + path, std::ios::binary);
		out << bytes;
	}
	std::string ReadFile(const std::string &path)
	{
		std::ifstream in(m_Base + "/" + path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	void WriteScene(const std::string &name, const std::string &events)
	{
		WriteFile("game/scenes/" + name, SceneText(events));
	}
	// A file's or directory's modification time, in seconds before now.
	void SetAge(const std::string &path, int secondsAgo)
	{
		struct timeval now;
		gettimeofday(&now, nullptr);
		struct timeval times[2];
		times[0].tv_sec = times[1].tv_sec = now.tv_sec - secondsAgo;
		times[0].tv_usec = times[1].tv_usec = 0;
		ASSERT_EQ(utimes((m_Base + "/" + path).c_str(), times), 0);
	}
	int SceneSize(const std::string &name)
	{
		return static_cast<int>(std::filesystem::file_size(m_Base + "/game/scenes/" + name));
	}
	// Turns the record's sound indices back into names through the engine that issued them; a null
	// record gives an empty list.
	std::vector<std::string> SoundNames(const CSceneCache *record)
	{
		std::vector<std::string> names;
		for (int i = 0; record && i < record->m_SoundIndices.Count(); i++)
			names.push_back(m_Engine.GetSoundName(record->m_SoundIndices[i]));
		return names;
	}

	CFakeEngine m_Engine;
	CHostFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	std::string m_Base;
};

// Lets a test open, close and reopen a cache of its own, apart from the global
// SceneCacheRepository.
typedef CUtlCachedFileData<CSceneCache> CTestSceneCache;

TEST_F(SceneCacheTest, RebuildsSpeechSoundsAndDurationFromTheSceneAndReadsThemBack)
{
	// The same sound twice, a caption master with its token, a sound the
	// emitter does not know.
	WriteScene("greet.vcd", Speak("Walker.Greet", 0.5f, 2.0f, "      cctype \"cc_master\"\n      cctoken \"#Walker_Greet\"\n") +
								 Speak("Walker.Greet", 2.0f, 3.0f) + Speak("Nobody.Knows", 3.0f, 4.25f));
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	const CSceneCache *record = cache.Get("scenes/greet.vcd");
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->m_nDurationMs, 4250u);  // the scene ends at 4.25 s
	// The caption token follows the sound it belongs to, and the repeat is kept. "Nobody.Knows"
	// has no index and is left out, though its event still sets the scene's end.
	EXPECT_EQ(SoundNames(record), (std::vector<std::string>{"Walker.Greet", "#Walker_Greet", "Walker.Greet"}));
	EXPECT_TRUE(cache.IsDirty());
	cache.Shutdown();

	// The file is compared byte for byte. It still holds the repeated sound, which is dropped only
	// when the record is read back.
	EXPECT_EQ(ReadFile("write/scene.cache"),
		Header(1) + Entry("scenes/greet.vcd", SceneSize("greet.vcd"), 4250, {"Walker.Greet", "#Walker_Greet", "Walker.Greet"}));

	// Read back: the repeated sound once; the unchanged size needs no rebuild.
	CTestSceneCache again("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(again.Init());
	const CSceneCache *restored = again.Get("scenes/greet.vcd");
	EXPECT_EQ(restored->m_nDurationMs, 4250u);
	EXPECT_EQ(SoundNames(restored), (std::vector<std::string>{"Walker.Greet", "#Walker_Greet"}));
	EXPECT_FALSE(again.IsDirty());
}

TEST_F(SceneCacheTest, AFileOfAnotherSizeIsRebuiltAndOneOfTheSameSizeIsNot)
{
	WriteScene("grown.vcd", Speak("Walker.Greet", 0.0f, 1.0f));
	WriteScene("same.vcd", Speak("Walker.Greet", 0.0f, 1.0f));
	// Both stored records say 500 ms and "Walker.Bye", while the scenes say 1000 ms and
	// "Walker.Greet", so the values returned show whether a record was rebuilt. Only grown.vcd has
	// a stored size that differs from its file, by one byte.
	WriteFile("write/scene.cache", Header(2) + Entry("scenes/grown.vcd", SceneSize("grown.vcd") - 1, 500, {"Walker.Bye"}) +
									   Entry("scenes/same.vcd", SceneSize("same.vcd"), 500, {"Walker.Bye"}));
	// The scenes' directory changed after the repository was written, so its
	// files are examined.
	SetAge("write/scene.cache", 100);
	SetAge("game/scenes", 10);
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	// The content changed, the size did not: the stored record stands.
	EXPECT_EQ(cache.Get("scenes/same.vcd")->m_nDurationMs, 500u);
	// Asked before grown.vcd is fetched, because that rebuild marks the whole cache as changed.
	EXPECT_FALSE(cache.IsDirty());
	const CSceneCache *grown = cache.Get("scenes/grown.vcd");
	EXPECT_EQ(grown->m_nDurationMs, 1000u);
	EXPECT_EQ(SoundNames(grown), (std::vector<std::string>{"Walker.Greet"}));
	EXPECT_TRUE(cache.IsDirty());
}

TEST_F(SceneCacheTest, AnOldCacheSystemVersionIsDiscardedAndDeleted)
{
	// The entry itself is well formed; the system version of 1 alone gets the repository thrown
	// away.
	WriteFile("write/scene.cache", Header(1, 1) + Entry("scenes/a.vcd", 10, 500, {}));
	CSpewCapture spew;
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	EXPECT_TRUE(spew.Contains("Discarding repository 'scene.cache' due to cache system version change\n"));
	EXPECT_EQ(cache.EntryCount(), 0);
	EXPECT_TRUE(cache.IsDirty());
	// The old file is already gone after Init, before anything is written in its place.
	EXPECT_FALSE(std::filesystem::exists(m_Base + "/write/scene.cache"));
}

TEST_F(SceneCacheTest, DurationsBeyondSixteenBitsAreStoredAsTheLargestValue)
{
	WriteScene("long.vcd", Speak("Walker.Greet", 0.0f, 40.0f));
	WriteScene("edge.vcd", Speak("Walker.Greet", 0.0f, 32.767f));
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	// In memory the duration keeps its full value; the limit of 32767 applies only when the record
	// is written.
	EXPECT_EQ(cache.Get("scenes/long.vcd")->m_nDurationMs, 40000u);
	EXPECT_EQ(cache.Get("scenes/edge.vcd")->m_nDurationMs, 32767u);
	cache.Shutdown();
	const std::string bytes = ReadFile("write/scene.cache");
	// Each entry is searched for on its own, so the check doesn't depend on which of the two was
	// written first.
	EXPECT_NE(bytes.find(Entry("scenes/long.vcd", SceneSize("long.vcd"), 32767, {"Walker.Greet"})), std::string::npos);
	EXPECT_NE(bytes.find(Entry("scenes/edge.vcd", SceneSize("edge.vcd"), 32767, {"Walker.Greet"})), std::string::npos);

	// A wrapped (negative) duration of an older writer reads as 0.
	WriteFile("write/scene.cache", Header(1) + Entry("scenes/long.vcd", SceneSize("long.vcd"), -25536, {}));
	// -25536 is 40000 - 65536, which is what 40000 ms becomes when cut to 16 bits. The stored size
	// matches the file, so the record is used and not rebuilt to 40000.
	CTestSceneCache again("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(again.Init());
	EXPECT_EQ(again.Get("scenes/long.vcd")->m_nDurationMs, 0u);
}

TEST_F(SceneCacheTest, ASoundCountBeyondTheRecordsBytesDropsTheEntry)
{
	WriteScene("a.vcd", Speak("Walker.Greet", 0.0f, 1.0f));
	// Put together by hand because Entry would write the true count. The count here is -1 with one
	// name behind it, while the record's size is right. The terminator is a std::string since
	// adding '\0' to a plain literal would only move the pointer.
	std::string entry = "scenes/a.vcd" + std::string(1, '\0') + Int32(SceneSize("a.vcd")) + Int16(500) + Int16(-1) + "Walker.Bye" + '\0';
	CSpewCapture spew;
	WriteFile("write/scene.cache", Header(1) + Int32(static_cast<int32>(entry.size())) + entry);
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	EXPECT_TRUE(spew.Contains("Repository 'scene.cache': dropped damaged entry 1 of 1\n"));
	// Rebuilt from the file instead.
	EXPECT_EQ(cache.Get("scenes/a.vcd")->m_nDurationMs, 1000u);
}

TEST_F(SceneCacheTest, EntriesInAnyOrderRepeatedOrDroppedAreKeptOncePerFileInNameOrder)
{
	for (const char *name : {"b.vcd", "c.vcd", "d.vcd"})
		WriteScene(name, Speak("Walker.Greet", 0.0f, 1.0f));
	// b's name is known before the repository is read: its handle is lower
	// than the others', which are met in the repository's order.
	m_Files.FindOrAddFileName("scenes/b.vcd");
	// This entry claims sounds but ends right after the count. It stands before d.vcd in the
	// repository, so finding d.vcd shows that reading goes on after a dropped entry.
	std::string damaged = "scenes/e.vcd" + std::string(1, '\0') + Int32(7) + Int16(500) + Int16(-1);
	WriteFile("write/scene.cache",
		Header(5) + Entry("scenes/c.vcd", SceneSize("c.vcd"), 300, {}) +
			Entry("scenes/b.vcd", SceneSize("b.vcd"), 400, {}) + Entry("scenes/c.vcd", SceneSize("c.vcd"), 700, {}) +
			Int32(static_cast<int32>(damaged.size())) + damaged + Entry("scenes/d.vcd", SceneSize("d.vcd"), 900, {}));
	CSpewCapture spew;
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	EXPECT_TRUE(spew.Contains("Repository 'scene.cache': dropped damaged entry 4 of 5\n"));
	// Five entries, less the damaged one and the repeat of c.vcd, leave three.
	EXPECT_EQ(cache.EntryCount(), 3);
	EXPECT_FALSE(cache.EntryExists("scenes/e.vcd"));
	// Read back, not rebuilt (a rebuild would give 1000 ms); a repeated
	// entry's later record wins.
	EXPECT_EQ(cache.Get("scenes/b.vcd")->m_nDurationMs, 400u);
	EXPECT_EQ(cache.Get("scenes/c.vcd")->m_nDurationMs, 700u);
	EXPECT_EQ(cache.Get("scenes/d.vcd")->m_nDurationMs, 900u);
	EXPECT_EQ(cache.EntryCount(), 3);

	// Written in the order the file system numbered the names.
	cache.Shutdown();
	const std::string written = ReadFile("write/scene.cache");
	const size_t b = written.find("scenes/b.vcd"), c = written.find("scenes/c.vcd"), d = written.find("scenes/d.vcd");
	// Only d needs this check. npos is the largest value, so a missing b or c would fail the
	// comparisons below, but a missing d would pass them.
	ASSERT_NE(d, std::string::npos);
	EXPECT_LT(b, c);
	EXPECT_LT(c, d);
	EXPECT_EQ(written.find("scenes/e.vcd"), std::string::npos);
}

TEST_F(SceneCacheTest, ClosingTwiceWritesAtMostOnce)
{
	WriteScene("a.vcd", Speak("Walker.Greet", 0.0f, 1.0f));
	CTestSceneCache cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	cache.Get("scenes/a.vcd");
	cache.Shutdown();
	ASSERT_TRUE(std::filesystem::exists(m_Base + "/write/scene.cache"));
	// With the first file out of the way, a file found after the second close could only have been
	// written by it.
	std::filesystem::remove(m_Base + "/write/scene.cache");
	cache.Shutdown();
	EXPECT_FALSE(std::filesystem::exists(m_Base + "/write/scene.cache"));

	// Opened again with nothing changed: closing writes nothing.
	cache.Shutdown();
	CTestSceneCache again("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	// Written before Init, which reads it, and with the scene's real size, so the record counts as
	// current and Get changes nothing.
	WriteFile("write/scene.cache", Header(1) + Entry("scenes/a.vcd", SceneSize("a.vcd"), 1000, {"Walker.Greet"}));
	ASSERT_TRUE(again.Init());
	again.Get("scenes/a.vcd");
	std::filesystem::remove(m_Base + "/write/scene.cache");
	again.Shutdown();
	EXPECT_FALSE(std::filesystem::exists(m_Base + "/write/scene.cache"));
}

TEST_F(SceneCacheTest, AMissingSceneHasAnEmptyRecordAndANewOneIsBuiltOnFirstUse)
{
	ASSERT_TRUE(InitSceneCache());
	EXPECT_TRUE(CChoreoScene::CacheDurations());
	// A missing file's size counts as 0, the stamp of a new record.
	EXPECT_EQ(SceneDurationFromCache("scenes/nothere.vcd"), 0.0f);
	// The scene appears only after the cache was opened, so its record can't come from a
	// repository and is built when the duration is asked for.
	WriteScene("new.vcd", Speak("Walker.Greet", 0.0f, 2.5f));
	EXPECT_FLOAT_EQ(SceneDurationFromCache("scenes/new.vcd"), 2.5f);
	ShutdownSceneCache();
	// Opening the scene cache switched this setting on, and it outlives the test, so it is
	// switched off by hand.
	CChoreoScene::SetCacheDurations(false);
}

TEST_F(SceneCacheTest, PrecachingASceneBuildsItsRecordPrecachesItsSoundsAndNamesItsTableIndex)
{
	WriteScene("greet.vcd", Speak("Walker.Greet", 0.0f, 1.5f) + Speak("Walker.Bye", 1.5f, 2.0f));
	INetworkStringTable *scenes = m_Engine.CreateStringTable(SCENES_TABLE, SCENES_TABLE_SIZE);
	INetworkStringTable *savedTable = g_pStringTableClientSideChoreoScenes;
	g_pStringTableClientSideChoreoScenes = scenes;
	// Takes index 0, so the 1 expected for greet.vcd is a real position in the table and not just
	// the first or a default one.
	scenes->AddString("scenes/other.vcd");
	CHostSceneFileCache files;
	ISceneFileCache *savedFiles = scenefilecache;
	// The precache reaches the scene files through this global; it points at a local until the end
	// of the test.
	scenefilecache = &files;

	ASSERT_TRUE(InitSceneCache());
	EXPECT_EQ(PrecacheSceneFile("scenes/greet.vcd"), 1);
	// Precaching again gives the same index, and the scene's name is still listed just once below.
	EXPECT_EQ(PrecacheSceneFile("scenes/greet.vcd"), 1);
	// A lower bound, since only the first two sounds and their order matter here, not whether the
	// second call precached them again.
	ASSERT_GE(m_Engine.SoundPrecaches().size(), 2u);
	EXPECT_EQ(m_Engine.SoundPrecaches()[0], "Walker.Greet.wav");
	EXPECT_EQ(m_Engine.SoundPrecaches()[1], "Walker.Bye.wav");
	EXPECT_EQ(files.SceneNames(), (std::vector<std::string>{"scenes/greet.vcd"}));
	EXPECT_FLOAT_EQ(SceneDurationFromCache("scenes/greet.vcd"), 2.0f);

	// After the precache window a new scene is reported as a late precache.
	WriteScene("late.vcd", Speak("Walker.Greet", 0.0f, 1.0f));
	const bool allowed = PrecacheAllowedNow();
	SetPrecacheAllowed(false);
	CSpewCapture spew;
	// A late scene is reported but still gets the next table index, 2.
	EXPECT_EQ(PrecacheSceneFile("scenes/late.vcd"), 2);
	EXPECT_TRUE(spew.Contains("Late precache of scenes/late.vcd\n"));
	// The permission is shared state, so it goes back to what it was before the test changed it.
	SetPrecacheAllowed(allowed);

	ShutdownSceneCache();
	CChoreoScene::SetCacheDurations(false);
	scenefilecache = savedFiles;
	g_pStringTableClientSideChoreoScenes = savedTable;
}
} // namespace
