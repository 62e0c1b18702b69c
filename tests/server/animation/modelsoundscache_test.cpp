/*
 * Exercises the cache of sounds that models play, from the bytes of its repository file to the
 * precaching built on it. Small helpers build repository bytes and a studio model image by hand,
 * so tests can feed Init exact, outdated or damaged input and compare what Shutdown writes back.
 * The fixture gives each test a temporary directory and a fake engine, and points the global
 * g_pFullFileSystem at its own file system until TearDown. A typical test writes files, calls
 * Init, then Get, and reads the dirty flag to learn whether something was added or rebuilt.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/time.h>

#include "engine/studio.h"
#include "existingfiles.h"
#include "fakeengine.h"
#include "game_shared/core/gamesystem.h"
#include "host/core/hostfilesystem.h"
#include "server/animation/modelsoundscache.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/cachedfiledata.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
// ---------------------------------------------------------------------------
// Repository bytes.

std::string Int32(int32 value)
{
	std::string bytes(4, '\0');
	// The shift is done on the unsigned value, low byte first, so negative input gives its two's
	// complement bytes: 5 becomes 05 00 00 00 and -1 becomes FF FF FF FF.
	for (int i = 0; i < 4; i++)
		bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32>(value) >> (8 * i)) & 0xFF);
	return bytes;
}

std::string Int16(int16 value)
{
	// The low half comes first, so the first two bytes are the 16-bit value: 30000 (0x7530) gives
	// 30 75. Widening keeps the sign, so -1 gives FF FF.
	return Int32(value).substr(0, 2);
}

std::string Text(const std::string &text)
{
	// The terminator becomes part of the string's length, so the record sizes computed from it
	// count it too.
	return text + '\0';
}

// One model-sounds record: file name, file information, sounds.
std::string SoundsRecord(const std::string &name, int32 fileInfo, const std::vector<std::string> &sounds)
{
	// The sound count is 16 bits wide, unlike the other numbers. For "models/npc.mdl" with the one
	// sound "Npc.Hello" the record is 15 + 4 + 2 + 10 = 31 bytes.
	std::string record = Text(name) + Int32(fileInfo) + Int16(static_cast<int16>(sounds.size()));
	for (const std::string &sound : sounds)
		record += Text(sound);
	return record;
}

std::string Header(int32 count, int32 systemVersion = 2, int32 version = 5)
{
	// Sixteen bytes: system version, version, meta checksum, entry count. The defaults match what
	// the caches in these tests accept, so a caller alters just the field it wants to be wrong.
	return Int32(systemVersion) + Int32(version) + Int32(0) + Int32(count);
}

std::string Entry(const std::string &record)
{
	// The length prefix does not count itself, so a 31-byte record takes 35 bytes. It lets a
	// reader step over a record whose contents are bad and go on with the next one.
	return Int32(static_cast<int32>(record.size())) + record;
}

// ---------------------------------------------------------------------------
// Studio model bytes: a header, the sequence records, their events, labels.

struct TestEvent
{
	int number;
	int type;
	std::string options;
};
struct TestSequence
{
	std::string label;
	std::vector<TestEvent> events;
};

// Lays out the image as header, all sequence records, all events, then the labels appended one by
// one. With two sequences of 9 and 2 events, the events start at 400 + 2 records and the labels
// follow 11 events later.
std::vector<uint8> StudioModel(const std::vector<TestSequence> &sequences)
{
	const size_t headerSize = 400;
	size_t eventsStart = headerSize + sizeof(StudioSequenceDesc) * sequences.size();
	size_t eventCount = 0;
	for (const TestSequence &sequence : sequences)
		eventCount += sequence.events.size();
	size_t labelsStart = eventsStart + sizeof(StudioEvent) * eventCount;
	std::vector<uint8> bytes(labelsStart, 0);

	const int32 count = static_cast<int32>(sequences.size());
	const int32 offset = static_cast<int32>(headerSize);
	// Just the sequence count and the offset of the first record are filled in; the rest of the
	// header stays zero.
	memcpy(&bytes[offsetof(StudioHeader, m_nLocalSeqCount)], &count, 4);
	memcpy(&bytes[offsetof(StudioHeader, m_nLocalSeqOffset)], &offset, 4);

	size_t nextEvent = eventsStart;
	for (size_t s = 0; s < sequences.size(); s++)
	{
		const size_t recordAt = headerSize + s * sizeof(StudioSequenceDesc);
		StudioSequenceDesc desc = {};
		// Offsets in a sequence record count from that record, not from the start of the image,
		// hence the subtraction of recordAt. The label offset must be taken before the label is
		// appended, while bytes.size() is still the place where it will start.
		desc.m_nLabelOffset = static_cast<int32>(bytes.size() - recordAt);
		desc.m_nEventCount = static_cast<int32>(sequences[s].events.size());
		desc.m_nEventOffset = static_cast<int32>(nextEvent - recordAt);
		for (const TestEvent &e : sequences[s].events)
		{
			StudioEvent event = {};
			event.m_nEvent = e.number;
			event.m_nType = e.type;
			// The event starts zeroed, so text shorter than the field ends in a null byte. Longer
			// text is cut to the field size and would have no terminator.
			memcpy(event.m_szOptions, e.options.data(), std::min(e.options.size(), sizeof(event.m_szOptions)));
			memcpy(&bytes[nextEvent], &event, sizeof(event));
			nextEvent += sizeof(event);
		}
		bytes.insert(bytes.end(), sequences[s].label.begin(), sequences[s].label.end());
		bytes.push_back(0);
		// The insertion above may move the vector's storage, so the record is built in a local and
		// copied in through a fresh index instead of being edited through a kept pointer.
		memcpy(&bytes[recordAt], &desc, sizeof(desc));
	}
	return bytes;
}

// ---------------------------------------------------------------------------

class ModelSoundsCacheTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/zyr_modelsounds_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Base = pattern;
		std::filesystem::create_directories(m_Base + "/game/models");
		std::filesystem::create_directories(m_Base + "/write");
		// Both path ids lead to the same game directory, while the repository and manifest go to a
		// separate write directory.
		ASSERT_TRUE(m_Files.AddSearchPath((m_Base + "/game").c_str(), "GAME"));
		ASSERT_TRUE(m_Files.AddSearchPath((m_Base + "/game").c_str(), "MOD"));
		ASSERT_TRUE(m_Files.SetWriteDirectory((m_Base + "/write").c_str()));
		// The global will point into this fixture object, so the old value is kept and must be put
		// back before the object goes away.
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;

		// These are the sounds the emitter knows; "Unknown.Sound", used by the first test, is left
		// out on purpose. Each has exactly one wave, so the number of precached waves equals the
		// number of sounds.
		for (const char *sound : {"Npc.Hello", "Npc.Bye", "Door.Open", "Gun.Fire", "Step.Sound",
				 "DID_EzeruvuD.RunFootstepLeft", "DID_EzeruvuD.FootstepRight", "Npc.RunFootstepLeft",
				 "Npc.RunFootstepRight", "Npc.FootstepLeft", "Npc.FootstepRight"})
			m_Engine.AddSoundScript(sound, {std::string(sound) + ".wav"});
	}

	void TearDown() override
	{
		g_pFullFileSystem = m_pSavedFiles;
		std::filesystem::remove_all(m_Base);
	}

	void WriteFile(const std::string &path, const std::string &bytes)
	{
		// An existing file is truncated, and the stream closes on return, so the bytes are in
		// place before a cache opens the file. Binary mode keeps them exact.
		std::ofstream out(path, std::ios::binary);
		out << bytes;
	}
	std::string ReadFile(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	std::string RepositoryPath() { return m_Base + "/write/modelsounds.cache"; }
	void WriteRepository(const std::string &bytes) { WriteFile(RepositoryPath(), bytes); }
	// A model file of the size under game/models, with studio data in the engine.
	void AddModel(const std::string &name, int size, const std::vector<uint8> *studio = nullptr)
	{
		// The contents are filler, because the caches under test compare file sizes. The sounds
		// come from the studio data given to the engine, not from this file.
		WriteFile(m_Base + "/game/" + name, std::string(static_cast<size_t>(size), 'm'));
		if (studio)
			m_Engine.SetStudioHeader(m_Engine.AddModel(name.c_str(), MODEL_TYPE_STUDIO), studio->data());
	}
	// Sets a file's or directory's modification time, in seconds from now.
	void SetAge(const std::string &path, int secondsAgo)
	{
		struct timeval now;
		gettimeofday(&now, nullptr);
		struct timeval times[2];
		// A larger value means an older file. Writing files updates these times, so tests call
		// this after their last write.
		times[0].tv_sec = times[1].tv_sec = now.tv_sec - secondsAgo;
		times[0].tv_usec = times[1].tv_usec = 0;
		ASSERT_EQ(utimes(path.c_str(), times), 0);
	}
	std::vector<std::string> SoundNames(const CModelSoundsCache *record)
	{
		// Records hold sound indices, so the engine turns them back into names, in record order. A
		// null record gives an empty list, the same as a record without sounds.
		std::vector<std::string> names;
		for (int i = 0; record && i < record->m_Sounds.Count(); i++)
			names.push_back(m_Engine.GetSoundName(record->m_Sounds[i]));
		return names;
	}

	CFakeEngine m_Engine;
	CHostFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	std::string m_Base;
};

typedef CUtlCachedFileData<CModelSoundsCache> CSoundsCache;

TEST_F(ModelSoundsCacheTest, RebuildsFromTheModelsAnimationEvents)
{
	// The first sequence contributes three sounds: events with an empty, unknown, repeated or
	// unflagged sound add nothing. The footstep events of the second add six more, which makes the
	// nine checked below.
	const std::vector<uint8> studio = StudioModel({
		{"idle",
			{
				{15, 0x10, "Npc.Hello"},       // client sound event
				{15, 0x00, "Door.Open"},       // not a client event: nothing
				{15, 0x10, ""},                // empty: reported
				{1004, 0, "Gun.Fire"},
				{1008, 0, "Npc.Hello"},        // already listed
				{5004, 0, "Unknown.Sound"},    // the emitter does not know it
				{16, 0x400, "Step.Sound"},
				{16, 0, "Npc.Bye"},            // not a named event: nothing
				{99, 0, "Npc.Bye"},            // plays nothing
			}},
		{"walk", {{6004, 0, ""}, {6005, 0, "Npc"}}},
	});
	AddModel("models/npc.mdl", 100, &studio);

	CSpewCapture spew;
	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	EXPECT_TRUE(cache.IsDirty());  // no repository yet
	CModelSoundsCache *record = cache.Get("models/npc.mdl");
	// Sounds are listed in order of first use, so the second "Npc.Hello" leaves no trace.
	EXPECT_EQ(SoundNames(record),
		(std::vector<std::string>{"Npc.Hello", "Gun.Fire", "Step.Sound", "DID_EzeruvuD.RunFootstepLeft",
			"DID_EzeruvuD.FootstepRight", "Npc.RunFootstepLeft", "Npc.RunFootstepRight", "Npc.FootstepLeft",
			"Npc.FootstepRight"}));
	// Events are numbered from 1 in the message: the empty one is third in "idle".
	EXPECT_TRUE(spew.Contains("-- Error --:  empty soundname, .qc error on AE_CL_PLAYSOUND in model "
							  "models/npc.mdl, sequence idle, animevent # 3\n"));
	// Lookup ignores case and treats both slash directions alike.
	EXPECT_TRUE(cache.EntryExists("MODELS\\npc.mdl"));

	// Precaching the list precaches each entry's waves.
	record->PrecacheSoundList();
	EXPECT_EQ(m_Engine.SoundPrecaches().front(), "Npc.Hello.wav");
	EXPECT_EQ(m_Engine.SoundPrecaches().size(), 9u);

	// Saved and read back: the same sounds, no rebuild needed (same size).
	cache.Shutdown();
	// Shutdown wrote the repository, which clears the flag.
	EXPECT_FALSE(cache.IsDirty());
	CSoundsCache again("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(again.Init());
	EXPECT_FALSE(again.IsDirty());
	EXPECT_EQ(again.EntryCount(), 1);
	m_Engine.SetStudioHeader(m_Engine.GetModelIndex("models/npc.mdl"), nullptr);  // a rebuild would find nothing
	EXPECT_EQ(SoundNames(again.Get("models/npc.mdl")).size(), 9u);
	EXPECT_FALSE(again.IsDirty());
}

TEST_F(ModelSoundsCacheTest, IncompatibleRepositoriesAreDiscardedAndDeleted)
{
	struct Case
	{
		std::string bytes;
		const char *message;
	};
	// The accepted header is system version 2, version 5, checksum 0. Each case changes one of
	// these, so each message can be tied to its own check.
	const Case cases[] = {
		{Header(0, 1), "Discarding repository 'modelsounds.cache' due to cache system version change\n"},
		{Header(0, 2, 4), "Discarding repository 'modelsounds.cache' due to version change\n"},
		{Int32(2) + Int32(5) + Int32(7) + Int32(0),
			"Discarding repository 'modelsounds.cache' due to meta checksum change\n"},
	};
	// Init deletes the rejected file, so each round has to write the repository anew.
	for (const Case &c : cases)
	{
		WriteRepository(c.bytes + Entry(SoundsRecord("models/npc.mdl", 5, {"Npc.Hello"})));
		CSpewCapture spew;
		CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
		ASSERT_TRUE(cache.Init());
		EXPECT_TRUE(spew.Contains(c.message)) << c.message;
		// The cache stays dirty after a discard, so a later save replaces the lost repository.
		EXPECT_TRUE(cache.IsDirty());
		EXPECT_EQ(cache.EntryCount(), 0);
		EXPECT_FALSE(std::filesystem::exists(RepositoryPath()));
	}
}

TEST_F(ModelSoundsCacheTest, ChangedFilesAreRebuiltAndUnchangedOnesKept)
{
	const std::vector<uint8> studio = StudioModel({{"idle", {{1004, 0, "Gun.Fire"}}}});
	AddModel("models/changed.mdl", 10, &studio);
	AddModel("models/same.mdl", 20, &studio);
	// The stored sizes are set against the disk: 123 against 10 for the changed model, 20 against
	// 20 for the same one, and -1 for a model that has no file.
	WriteRepository(Header(3) + Entry(SoundsRecord("models/changed.mdl", 123, {"Npc.Hello"})) +
					Entry(SoundsRecord("models/same.mdl", 20, {"Npc.Bye"})) +
					Entry(SoundsRecord("models/gone.mdl", -1, {"Door.Open"})));
	// The models' directory changed after the repository was written.
	SetAge(RepositoryPath(), 100);
	// The directory, 10 seconds old, is newer than the repository, 100 seconds old. That is what
	// makes the cache compare sizes at all.
	SetAge(m_Base + "/game/models", 10);

	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	// Still clean after Init: a changed size is acted on when Get asks for that entry. The changed
	// model is therefore fetched last, so the flag can be pinned on it.
	EXPECT_FALSE(cache.IsDirty());
	// A missing file's size and a stored -1 both count as 0: kept.
	EXPECT_EQ(SoundNames(cache.Get("models/gone.mdl")), (std::vector<std::string>{"Door.Open"}));
	EXPECT_EQ(SoundNames(cache.Get("models/same.mdl")), (std::vector<std::string>{"Npc.Bye"}));
	EXPECT_FALSE(cache.IsDirty());
	EXPECT_EQ(SoundNames(cache.Get("models/changed.mdl")), (std::vector<std::string>{"Gun.Fire"}));
	EXPECT_TRUE(cache.IsDirty());
}

TEST_F(ModelSoundsCacheTest, UnchangedDirectoriesAreNotExamined)
{
	const std::vector<uint8> studio = StudioModel({{"idle", {{1004, 0, "Gun.Fire"}}}});
	AddModel("models/changed.mdl", 10, &studio);
	WriteRepository(Header(1) + Entry(SoundsRecord("models/changed.mdl", 123, {"Npc.Hello"})));
	// The ages are the reverse of the previous test. With the directory older than the repository,
	// 123 is not compared with the real size of 10, and the stored "Npc.Hello" is returned instead
	// of "Gun.Fire".
	SetAge(m_Base + "/game/models", 100);
	SetAge(RepositoryPath(), 10);

	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	EXPECT_EQ(SoundNames(cache.Get("models/changed.mdl")), (std::vector<std::string>{"Npc.Hello"}));
	EXPECT_FALSE(cache.IsDirty());
}

TEST_F(ModelSoundsCacheTest, AReadOnlyCacheNeverRebuilds)
{
	const std::vector<uint8> studio = StudioModel({{"idle", {{1004, 0, "Gun.Fire"}}}});
	AddModel("models/npc.mdl", 10, &studio);
	// The outdated system version forces a discard, so the entry fetched below cannot come from
	// the repository.
	WriteRepository(Header(0, 1));

	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE, UTL_CACHED_FILE_DATA_READONLY);
	ASSERT_TRUE(cache.Init());
	// Discarded but not deleted.
	EXPECT_TRUE(std::filesystem::exists(RepositoryPath()));
	// Get still adds an entry, but leaves its list empty although the studio data holds a
	// "Gun.Fire" event.
	EXPECT_TRUE(SoundNames(cache.Get("models/npc.mdl")).empty());
	cache.Shutdown();
	// Its adopted size is what gets saved.
	EXPECT_EQ(ReadFile(RepositoryPath()), Header(1) + Entry(SoundsRecord("models/npc.mdl", 10, {})));
}

TEST_F(ModelSoundsCacheTest, DamagedRepositoriesKeepWhatWasWhole)
{
	// Size 0 matches a model file that does not exist, so this entry is kept by Get without a
	// rebuild.
	const std::string good = Entry(SoundsRecord("models/a.mdl", 0, {"Npc.Hello"}));
	struct Case
	{
		const char *what;
		std::string bytes;
		int entries;       // entries kept
		bool deleted;      // discarded as a whole
		const char *message;
	};
	// Three degrees of damage. An impossible header loses the whole file. A bad record size hides
	// where the next record starts, so reading stops and the earlier entries stay. A bad record
	// with a sound size is dropped alone, and "good" after it is still read.
	const Case cases[] = {
		{"too short for a header", Int32(2) + Int32(5), 0, true,
			"Discarding repository 'modelsounds.cache': it is too short to hold its header\n"},
		{"entry count beyond the file", Header(0x7FFFFFFF) + good, 0, true,
			"Discarding repository 'modelsounds.cache': it claims 2147483647 entries in "},
		{"negative entry count", Header(-1) + good, 0, true, "it claims -1 entries"},
		{"record size beyond the file", Header(2) + good + Int32(1 << 30) + "xx", 1, false,
			"Repository 'modelsounds.cache' is damaged at entry 2 of 2; the rest is rebuilt\n"},
		{"negative record size", Header(2) + good + Int32(-8) + std::string(8, 'x'), 1, false,
			"is damaged at entry 2 of 2"},
		{"sound count beyond the record", Header(3) + Entry(Text("models/b.mdl") + Int32(0) + Int16(30000) + "x") + good,
			1, false, "Repository 'modelsounds.cache': dropped damaged entry 1 of 3\n"},
		{"negative sound count", Header(2) + Entry(Text("models/b.mdl") + Int32(0) + Int16(-1)) + good, 1, false,
			"dropped damaged entry 1 of 2"},
		{"record cut inside its file information", Header(2) + good + Entry(Text("models/b.mdl") + "ab"), 1, false,
			"dropped damaged entry 2 of 2"},
		{"name leaving the search paths", Header(2) + Entry(SoundsRecord("../../etc/passwd", 0, {})) + good, 1, false,
			"dropped damaged entry 1 of 2"},
	};
	for (const Case &c : cases)
	{
		WriteRepository(c.bytes);
		CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
		{
			// The capture is limited to Init, so output from the later calls cannot satisfy the
			// check.
			CSpewCapture spew;
			ASSERT_TRUE(cache.Init()) << c.what;
			EXPECT_TRUE(spew.Contains(c.message)) << c.what << ": " << spew.Text();
		}
		EXPECT_EQ(cache.EntryCount(), c.entries) << c.what;
		// Partial damage marks the cache dirty as well, so that Shutdown rewrites the file.
		EXPECT_TRUE(cache.IsDirty()) << c.what;
		EXPECT_EQ(std::filesystem::exists(RepositoryPath()), !c.deleted) << c.what;
		// Get would add a new entry where none was kept, so it is skipped for those cases.
		if (c.entries)
		{
			EXPECT_EQ(SoundNames(cache.Get("models/a.mdl")), (std::vector<std::string>{"Npc.Hello"})) << c.what;
		}
		EXPECT_FALSE(cache.EntryExists("models/b.mdl")) << c.what;
		cache.Shutdown();
		// The rewritten repository is whole again.
		CSoundsCache again("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
		CSpewCapture quiet;
		ASSERT_TRUE(again.Init());
		EXPECT_FALSE(again.IsDirty()) << c.what << ": " << quiet.Text();
	}
}

TEST_F(ModelSoundsCacheTest, LargeRepositoriesAreReadRecordByRecord)
{
	// A first record padded past the one-block limit (the record's own data
	// ends before the padding, which is skipped with it).
	std::string big = SoundsRecord("models/big.mdl", 0, {"Npc.Bye"}) + std::string(1100000, 'p');
	WriteRepository(Header(2) + Entry(big) + Entry(SoundsRecord("models/a.mdl", 0, {"Npc.Hello"})));
	// Guards the premise: with less padding the file would fit the one-block limit and the test
	// would no longer reach record-by-record reading.
	ASSERT_GT(std::filesystem::file_size(RepositoryPath()), 1048576u);

	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	EXPECT_EQ(cache.EntryCount(), 2);
	EXPECT_EQ(SoundNames(cache.Get("models/big.mdl")), (std::vector<std::string>{"Npc.Bye"}));
	EXPECT_EQ(SoundNames(cache.Get("models/a.mdl")), (std::vector<std::string>{"Npc.Hello"}));

	// Damage past the limit is found the same way.
	WriteRepository(Header(3) + Entry(big) + Entry(SoundsRecord("models/a.mdl", 0, {})) + Int32(50));
	CSpewCapture spew;
	CSoundsCache damaged("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(damaged.Init());
	// The third length prefix claims 50 bytes but nothing follows it, so the two entries before it
	// are kept.
	EXPECT_EQ(damaged.EntryCount(), 2);
	EXPECT_TRUE(spew.Contains("is damaged at entry 3 of 3"));
}

TEST_F(ModelSoundsCacheTest, TheManifestListsEveryEntry)
{
	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE, UTL_CACHED_FILE_DATA_WRITEMANIFEST);
	ASSERT_TRUE(cache.Init());
	// No such model files exist; Get still creates entries, with size 0 and no sounds.
	cache.Get("models/a.mdl");
	cache.Get("models/b.mdl");
	// Adding entries does not write the manifest; Shutdown does.
	EXPECT_FALSE(cache.ManifestExists());
	cache.Shutdown();
	EXPECT_TRUE(cache.ManifestExists());
	EXPECT_EQ(ReadFile(m_Base + "/write/modelsounds.cache.manifest"), "\"models/a.mdl\"\r\n\"models/b.mdl\"\r\n");

	// Not dirty: the shutdown only writes a missing manifest.
	std::filesystem::remove(m_Base + "/write/modelsounds.cache.manifest");
	// The same object can be started again after Shutdown. It now reads the two saved entries,
	// which is why it is clean.
	ASSERT_TRUE(cache.Init());
	EXPECT_FALSE(cache.IsDirty());
	cache.Shutdown();
	EXPECT_EQ(ReadFile(m_Base + "/write/modelsounds.cache.manifest"), "\"models/a.mdl\"\r\n\"models/b.mdl\"\r\n");
}

// A file system that opens nothing for writing.
class CNoWriteFileSystem final : public CNoFiles
{
public:
	FileHandle_t Open(const char *, const char *options, const char *) override
	{
		// The mode is recorded before the open fails, so a test can see which opens were tried and
		// in what order.
		m_Opens.push_back(options);
		return FILESYSTEM_INVALID_HANDLE;
	}
	std::vector<std::string> m_Opens;
};

TEST_F(ModelSoundsCacheTest, AnUnwritableRepositoryIsReportedAndStaysDirty)
{
	CNoWriteFileSystem files;
	// Replaced before Init, so that both the read and the later write go through the failing file
	// system.
	g_pFullFileSystem = &files;
	CSoundsCache cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	ASSERT_TRUE(cache.Init());
	CSpewCapture spew;
	cache.Save();
	EXPECT_TRUE(spew.Contains("Unable to persist cache 'modelsounds.cache', check file permissions\n"));
	// A failed save must not clear the flag, or the unsaved entries would be taken as stored.
	EXPECT_TRUE(cache.IsDirty());
	// "rb" is Init looking for the repository and "wb" is Save trying to write it.
	EXPECT_EQ(files.m_Opens, (std::vector<std::string>{"rb", "wb"}));
	// The global must stop pointing at the local object before it is destroyed; TearDown runs too
	// late for that.
	g_pFullFileSystem = &m_Files;
}

TEST_F(ModelSoundsCacheTest, NoRepositoryNameIsFatal)
{
	CSoundsCache cache(nullptr, 5);
	// Constructing with a null name is allowed; the error is raised by Init.
	EXPECT_FATAL_ERROR(cache.Init(), "CUtlCachedFileData:  Can't Init, no repository file specified.");
}

TEST_F(ModelSoundsCacheTest, TheLibrarysCacheIsSavedAfterLevelLoadsWhenDirty)
{
	ASSERT_TRUE(ModelSoundsCache_Init());
	EXPECT_TRUE(ModelSoundsCache_IsInitialised());
	ModelSoundsCache().Get("models/a.mdl");
	// Without a dirty cache here, the clean flag after the level load would prove nothing.
	ASSERT_TRUE(ModelSoundsCache().IsDirty());
	CGameSystemRegistryTestScope registry;
	// Declared after the registry scope, so the saver is destroyed first.
	CModelSoundsCacheSaver saver;
	saver.OnLevelLoadAfterEntities();
	EXPECT_FALSE(ModelSoundsCache().IsDirty());
	EXPECT_EQ(ReadFile(RepositoryPath()), Header(1) + Entry(SoundsRecord("models/a.mdl", 0, {})));
	// The library's cache is not owned by the fixture, so it is shut down here, while the
	// fixture's file system is still in place.
	ModelSoundsCache_Shutdown();
	EXPECT_FALSE(ModelSoundsCache_IsInitialised());
}
} // namespace

namespace
{
TEST_F(ModelSoundsCacheTest, PrecachingAStudioModelPrecachesItsSounds)
{
	const std::vector<uint8> studio = StudioModel({{"fire", {{1004, 0, "Gun.Fire"}}}});
	AddModel("models/gun.mdl", 10, &studio);
	ASSERT_TRUE(ModelSoundsCache_Init());
	// This setting outlives the test, so it is switched off again at the end.
	SetPrecacheAllowed(true);
	{
		CSpewCapture spew;
		// The model is not yet in the cache, which triggers the message; the same call also adds
		// it, so the second round below is silent.
		EXPECT_GT(CBaseEntity::PrecacheModelFile("models/gun.mdl"), 0);
		EXPECT_TRUE(spew.Contains("Late precache of models/gun.mdl, need to rebuild modelsounds.cache using "
								  "makexvcd.exe!!!\n"));
	}
	EXPECT_EQ(m_Engine.SoundPrecaches(), (std::vector<std::string>{"Gun.Fire.wav"}));
	{
		// Now in the cache: no message, the same sounds.
		CSpewCapture spew;
		CBaseEntity::PrecacheModelFile("models/gun.mdl");
		EXPECT_FALSE(spew.Contains("Late precache"));
	}
	// The list grows by one wave for each call, even for a repeated sound, so two calls leave two
	// entries.
	EXPECT_EQ(m_Engine.SoundPrecaches().size(), 2u);
	SetPrecacheAllowed(false);
	ModelSoundsCache_Shutdown();
}
} // namespace
