/*
 * Exercises CHostFileSystem against real files in a temporary directory. The fixture builds two
 * search roots and names a write directory. Most text goes through ReadAll and WriteAll, which
 * open, transfer and close in one go, so a test can end by checking that the open file count is
 * back at 0. Background reads take a longer path: AsyncReadMultiple queues them,
 * CompleteAsyncReads or a waiting AsyncFinish runs them, and the NoteRead callback stores the
 * outcome in the request's ReadDone. Warnings are part of the tested behaviour, so several tests
 * wrap their calls in a CSpewCapture and compare its text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "tier0/memalloc.h"
#include "hosttest.h"
#include "spewcapture.h"

namespace
{
// Two search roots: "first" (GAME) and "second" (GAME and MOD), and a write
// directory of the test's own.
class HostFileSystem : public ::testing::Test
{
protected:
	// GoogleTest builds a new fixture object for each TEST_F, so files and search paths of one
	// test do not reach the next. Both roots hold "both.txt" with different text, so the text read
	// tells which root answered. "sub/only.txt" is in the second root alone: finding it proves
	// that the search went on past the first. The order of the two GAME calls is the search order.
	void SetUp() override
	{
		ASSERT_TRUE(WriteTextFile(m_Dir / "first/both.txt", "first"));
		ASSERT_TRUE(WriteTextFile(m_Dir / "second/both.txt", "second"));
		ASSERT_TRUE(WriteTextFile(m_Dir / "second/sub/only.txt", "only in second"));
		ASSERT_TRUE(m_FileSystem.AddSearchPath((m_Dir / "first").c_str(), "GAME"));
		ASSERT_TRUE(m_FileSystem.AddSearchPath((m_Dir / "second").c_str(), "GAME"));
		ASSERT_TRUE(m_FileSystem.AddSearchPath((m_Dir / "second").c_str(), "MOD"));
		// This setup puts no file in "write", so the call has to accept a directory that may not
		// exist yet.
		ASSERT_TRUE(m_FileSystem.SetWriteDirectory((m_Dir / "write").c_str()));
	}

	// The whole contents through the file system; "<none>" when it does not open.
	std::string ReadAll(const char *name, const char *pathID = nullptr)
	{
		// A null pathID searches without regard to path IDs, which is how "sub/only.txt" is found
		// in these tests without naming one.
		FileHandle_t file = m_FileSystem.Open(name, "rb", pathID);
		if (!file)
			return "<none>";
		std::string text(m_FileSystem.Size(file), '\0');
		const int read = m_FileSystem.Read(text.data(), static_cast<int>(text.size()), file);
		m_FileSystem.Close(file);
		// The string was sized from Size before the read. Trimming it to the count really read
		// makes a short read show up as shorter text instead of trailing zero bytes, and a
		// negative count becomes an empty string.
		text.resize(static_cast<size_t>(read < 0 ? 0 : read));
		return text;
	}

	// True only when all the bytes were accepted. A refused open gives false as well, so one
	// EXPECT_FALSE on this covers refused names and files marked read-only.
	bool WriteAll(const char *name, const char *options, const std::string &text)
	{
		FileHandle_t file = m_FileSystem.Open(name, options);
		if (!file)
			return false;
		const int written = m_FileSystem.Write(text.data(), static_cast<int>(text.size()), file);
		m_FileSystem.Close(file);
		return written == static_cast<int>(text.size());
	}

	// Declared before the file system, so it is destroyed after it: members go in reverse order of
	// declaration, and the file system closes down while its directory object still exists.
	CTempDir m_Dir;
	CHostFileSystem m_FileSystem;
};
} // namespace

TEST_F(HostFileSystem, ReadsFollowTheSearchOrderAndPathIds)
{
	EXPECT_EQ(ReadAll("both.txt"), "first");
	EXPECT_EQ(ReadAll("both.txt", "MOD"), "second");
	// Path IDs are matched without regard to letter case, like file names.
	EXPECT_EQ(ReadAll("both.txt", "mod"), "second");
	EXPECT_EQ(ReadAll("sub/only.txt", "GAME"), "only in second");
	// An unknown ID matches no search path. It does not fall back to searching everything, as a
	// null ID would.
	EXPECT_EQ(ReadAll("both.txt", "NOSUCHID"), "<none>");
	EXPECT_EQ(ReadAll("missing.txt"), "<none>");
	EXPECT_EQ(ReadAll("sub"), "<none>") << "a directory is not a file";

	ASSERT_TRUE(WriteTextFile(m_Dir / "head/both.txt", "head"));
	// Search paths otherwise go to the end, as the order in SetUp shows. The flag puts this one
	// before "first", whose copy of the file is then hidden.
	ASSERT_TRUE(m_FileSystem.AddSearchPath((m_Dir / "head").c_str(), "GAME", CHostFileSystem::PATH_ADD_TO_HEAD));
	EXPECT_EQ(ReadAll("both.txt"), "head");
	// The failed opens above count here too: a missing name, an unknown ID or a directory must
	// leave no handle behind.
	EXPECT_EQ(m_FileSystem.GetOpenFileCount(), 0);
}

TEST_F(HostFileSystem, NamesAreFoundWithoutRegardToLetterCaseAfterTheExactSpelling)
{
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/resource/UI/TeamMenu.res", "menu"));
	// The same relative name in two spellings, one in each root, to tell the exact lookup from the
	// caseless one.
	ASSERT_TRUE(WriteTextFile(m_Dir / "first/Case/a.txt", "upper"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/case/a.txt", "lower"));
	EXPECT_EQ(ReadAll("Resource/UI/TeamMenu.res"), "menu");
	EXPECT_EQ(ReadAll("RESOURCE/ui/teammenu.RES", "MOD"), "menu");
	// The exact spelling is tried in all the roots before letter case is ignored. "case/a.txt"
	// therefore skips "first/Case" and ends in the second root, while "CASE/A.TXT" has no exact
	// match anywhere and the caseless lookup takes the first root's file.
	EXPECT_EQ(ReadAll("case/a.txt"), "lower") << "an exact spelling in a later place comes first";
	EXPECT_EQ(ReadAll("CASE/A.TXT"), "upper") << "else the first place in search order";
	EXPECT_EQ(ReadAll("resource/UI/Missing.res"), "<none>");
	EXPECT_EQ(ReadAll("resource/UI/TeamMenu.res/x"), "<none>") << "a file is no directory";
	std::string disk;
	EXPECT_FALSE(m_FileSystem.FindFile("Resource/UI", nullptr, disk)) << "directories are not read";
}

// A directory's listing is kept between lookups of names in another case
// only while the directory stays unchanged: entries added, removed or renamed
// there (by the host or by anyone else) are seen by the next lookup, also when
// the directory's change time is set back to what it was.
TEST_F(HostFileSystem, NamesInAnotherCaseFollowChangesToTheirDirectory)
{
	const std::string models = m_Dir / "second/Models";
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/Models/Crate.txt", "crate"));
	// Old enough to be kept: a directory changed in the last seconds is
	// listed again on every lookup.
	const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
	// Run after each change below, so the modification time is the same before and after it. A
	// kept listing that was checked by that time alone would look current and go on giving old
	// answers.
	auto age = [&] { ASSERT_EQ(utimensat(AT_FDCWD, models.c_str(), old, 0), 0); };
	age();
	EXPECT_EQ(ReadAll("models/crate.TXT"), "crate");
	// A miss is tested as well as a hit: once "BARREL.txt" exists, an earlier "not there" must not
	// be repeated from the kept listing.
	EXPECT_EQ(ReadAll("models/barrel.txt"), "<none>");

	ASSERT_TRUE(WriteTextFile(m_Dir / "second/Models/BARREL.txt", "barrel"));
	age();
	EXPECT_EQ(ReadAll("models/barrel.txt"), "barrel") << "a file added after the listing";
	// A rename keeps the contents, so "crate" read through the new name below shows that it is the
	// same file.
	ASSERT_EQ(rename((models + "/Crate.txt").c_str(), (models + "/Box.txt").c_str()), 0);
	age();
	EXPECT_EQ(ReadAll("models/crate.TXT"), "<none>") << "a file renamed away";
	EXPECT_EQ(ReadAll("MODELS/box.txt"), "crate") << "found under its new name";
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/Models/box.TXT", "second box"));
	age();
	// Neither "Box.txt" nor "box.TXT" is the exact spelling asked for, and both match without
	// case. 'B' (0x42) sorts before 'b' (0x62), so the answer does not hang on the order in which
	// the disk lists its entries.
	EXPECT_EQ(ReadAll("models/BOX.txt"), "crate") << "the first match in byte order: \"Box.txt\" < \"box.TXT\"";
}

TEST_F(HostFileSystem, NamesAcceptBothSeparatorsAndDropEmptyAndDotElements)
{
	// Names with the form expected from NormaliseFileName. ".\sub//./only.txt" splits into ".",
	// "sub", "", "." and "only.txt"; dropping the empty and dot elements leaves "sub/only.txt".
	// Dots inside an element are ordinary characters, so "a..b/c." stays. An element that is
	// exactly ".." is refused even where resolving it would stay inside the root, as in
	// "sub\..\both.txt". A leading separator or a drive letter is refused, and so is a name with
	// no elements left, such as "./".
	struct Case
	{
		const char *name;
		const char *normalised; // null: refused
	} cases[] = {
		{"sub/only.txt", "sub/only.txt"},
		{"sub\\only.txt", "sub/only.txt"},
		{".\\sub//./only.txt", "sub/only.txt"},
		{"sub/only.txt/", "sub/only.txt"},
		{"a..b/c.", "a..b/c."},
		{"..", nullptr},
		{"../both.txt", nullptr},
		{"sub/../../both.txt", nullptr},
		{"sub\\..\\both.txt", nullptr},
		{"/etc/passwd", nullptr},
		{"\\etc\\passwd", nullptr},
		{"C:\\windows\\win.ini", nullptr},
		{"c:relative", nullptr},
		{"", nullptr},
		{"./", nullptr},
	};
	for (const Case &c : cases)
	{
		std::string out;
		const bool ok = CHostFileSystem::NormaliseFileName(c.name, out);
		EXPECT_EQ(ok, c.normalised != nullptr) << c.name;
		// The output is compared only for accepted names; after a refusal the test makes no demand
		// on what it holds.
		if (c.normalised)
		{
			EXPECT_EQ(out, c.normalised) << c.name;
		}
	}
	std::string out;
	EXPECT_FALSE(CHostFileSystem::NormaliseFileName(nullptr, out));
	// The limit is inclusive: MAX_FILE_NAME characters pass and one more is refused rather than
	// cut.
	EXPECT_TRUE(CHostFileSystem::NormaliseFileName(std::string(CHostFileSystem::MAX_FILE_NAME, 'a').c_str(), out));
	EXPECT_FALSE(CHostFileSystem::NormaliseFileName(std::string(CHostFileSystem::MAX_FILE_NAME + 1, 'a').c_str(), out));
	// The same rules must hold through Open, not just in the static helper.
	EXPECT_EQ(ReadAll(".\\sub\\\\only.txt"), "only in second");
}

TEST_F(HostFileSystem, NamesThatLeaveTheSearchPathsAreRefusedForReadAndWrite)
{
	// A file right outside the roots, reachable only by escaping them.
	ASSERT_TRUE(WriteTextFile(m_Dir / "secret.txt", "secret"));
	const std::string absolute = m_Dir / "secret.txt";
	// The escapes differ in kind: a plain "..", a ".." hidden behind a real directory, the
	// backslash form, and an absolute path to a file that exists.
	const char *names[] = {"../secret.txt", "sub/../../secret.txt", "..\\secret.txt", absolute.c_str()};
	for (const char *name : names)
	{
		// A new capture for each name, so a warning left by the name before cannot satisfy the
		// check. The warning has to quote the name as the caller gave it.
		CSpewCapture spew;
		EXPECT_EQ(ReadAll(name), "<none>") << name;
		EXPECT_FALSE(WriteAll(name, "wb", "overwritten")) << name;
		EXPECT_NE(spew.Text(SPEW_WARNING).find("Refused file name \"" + std::string(name) + "\""), std::string::npos)
			<< name;
	}
	// The old contents show that no write got out. The check after it shows that the name was not
	// stripped of its ".." and written inside the write directory instead.
	EXPECT_EQ(ReadTextFile(m_Dir / "secret.txt"), "secret");
	EXPECT_FALSE(FileExists(m_Dir / "write/secret.txt"));
	EXPECT_EQ(m_FileSystem.GetOpenFileCount(), 0);
}

TEST_F(HostFileSystem, WritesGoToTheWriteDirectoryAndShadowTheSourceFiles)
{
	// Neither "logs" nor "logs/today" exists before this; opening for writing makes the
	// directories on the way.
	ASSERT_TRUE(WriteAll("logs\\today\\stats.txt", "wb", "stats"));
	EXPECT_EQ(ReadTextFile(m_Dir / "write/logs/today/stats.txt"), "stats");
	// The write directory was never added as a search path, yet a GAME lookup finds the file
	// there.
	EXPECT_EQ(ReadAll("logs/today/stats.txt", "GAME"), "stats");

	// Rewriting a source file leaves the source alone; reads see the new copy.
	ASSERT_TRUE(WriteAll("both.txt", "w", "rewritten"));
	EXPECT_EQ(ReadTextFile(m_Dir / "first/both.txt"), "first");
	EXPECT_EQ(ReadAll("both.txt"), "rewritten");

	// Appending to a source file works on a copy of it.
	ASSERT_TRUE(WriteAll("sub/only.txt", "a", "+more"));
	EXPECT_EQ(ReadTextFile(m_Dir / "second/sub/only.txt"), "only in second");
	// The append first needs the old text in the write directory: "only in second" is copied
	// there, then "+more" goes on the end.
	EXPECT_EQ(ReadAll("sub/only.txt"), "only in second+more");

	// "r+" updates an existing file only.
	EXPECT_EQ(m_FileSystem.Open("nothing.txt", "r+b"), nullptr);
	// "r+b" keeps the contents and starts at the front, so two bytes turn "rewritten" into
	// "REwritten". A "w" mode would have left just "RE".
	FileHandle_t file = m_FileSystem.Open("both.txt", "r+b");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(m_FileSystem.Write("RE", 2, file), 2);
	m_FileSystem.Close(file);
	EXPECT_EQ(ReadAll("both.txt"), "REwritten");
}

// What a read could find changes only through the calls that add or remove
// search paths or make, write or remove files and directories of the write
// directory: each of them moves the count, and reads leave it.
TEST_F(HostFileSystem, TheFileSetSerialMovesWithEveryChangeAndNoRead)
{
	// One call to try, with whether it must move the serial.
	struct Step
	{
		const char *what;
		std::function<void()> run;
		bool moves;
	};
	// Shared by the steps through their reference captures: one step opens it, the next writes to
	// it and the one after closes it. The steps therefore depend on running in table order, and
	// removing the search paths comes last because earlier steps look files up.
	FileHandle_t open = nullptr;
	const Step steps[] = {
		{"read", [&] { EXPECT_EQ(ReadAll("both.txt"), "first"); }, false},
		{"exists", [&] { EXPECT_FALSE(m_FileSystem.FileExists("nothing.txt")); }, false},
		{"open for writing", [&] { open = m_FileSystem.Open("new.txt", "wb"); ASSERT_NE(open, nullptr); }, true},
		{"write", [&] { EXPECT_EQ(m_FileSystem.Write("x", 1, open), 1); }, true},
		{"close after writing", [&] { m_FileSystem.Close(open); }, true},
		{"async write", [&] { EXPECT_TRUE(m_FileSystem.AsyncWrite("later.txt", "y", 1, false)); }, true},
		{"remove", [&] { m_FileSystem.RemoveFile("new.txt"); }, true},
		{"make directories", [&] { m_FileSystem.CreateDirHierarchy("made/here"); }, true},
		{"add a search path", [&] { EXPECT_TRUE(m_FileSystem.AddSearchPath((m_Dir / "first").c_str(), "MOD")); },
			true},
		{"set the write directory", [&] { EXPECT_TRUE(m_FileSystem.SetWriteDirectory((m_Dir / "w2").c_str())); },
			true},
		{"remove the search paths", [&] { m_FileSystem.RemoveAllSearchPaths(); }, true},
	};
	for (const Step &step : steps)
	{
		const uint64_t before = m_FileSystem.FileSetSerial();
		step.run();
		// Only whether the serial changed is compared, not by how much, since a single call may
		// move it more than once.
		EXPECT_EQ(m_FileSystem.FileSetSerial() != before, step.moves) << step.what;
	}
}

TEST_F(HostFileSystem, WithoutASetDirectoryTheFirstWriteMakesAPrivateOneUnderTmpdir)
{
	CTempDir tmp;
	const char *oldTmp = getenv("TMPDIR");
	// Copied before setenv, because changing the environment can invalidate the pointer getenv
	// returned.
	const std::string saved = oldTmp ? oldTmp : "";
	setenv("TMPDIR", tmp.Path().c_str(), 1);

	// The fixture's file system already has a write directory, so this test needs one of its own
	// without any.
	CHostFileSystem fileSystem;
	ASSERT_TRUE(fileSystem.AddSearchPath((m_Dir / "first").c_str(), "GAME"));
	EXPECT_EQ(fileSystem.GetWriteDirectory(false), "") << "nothing is made before a write";
	FileHandle_t file;
	{
		// The capture covers just the open, since this first write is what makes the directory and
		// announces it.
		CSpewCapture spew;
		file = fileSystem.Open("out.txt", "wb");
		EXPECT_NE(spew.Text().find("Writing files to " + tmp.Path() + "/zyrhost-"), std::string::npos);
	}
	ASSERT_NE(file, nullptr);
	fileSystem.Close(file);
	const std::string directory = fileSystem.GetWriteDirectory(false);
	// rfind with position 0 can match only at the start, so this asks whether the path begins with
	// the prefix; the rest of the name is left open.
	EXPECT_EQ(directory.rfind(tmp.Path() + "/zyrhost-", 0), 0u) << directory;
	EXPECT_TRUE(FileExists(directory + "/out.txt"));
	EXPECT_FALSE(FileExists(m_Dir / "first/out.txt"));

	// Put back for the tests that run later in this process. A variable that was not set is
	// removed again, not left behind as an empty one.
	if (oldTmp)
		setenv("TMPDIR", saved.c_str(), 1);
	else
		unsetenv("TMPDIR");
}

TEST_F(HostFileSystem, HandlesReadWriteAndSizeAndRejectBadUse)
{
	FileHandle_t reading = m_FileSystem.Open("both.txt", "rt");
	ASSERT_NE(reading, nullptr);
	EXPECT_EQ(m_FileSystem.Size(reading), 5u);
	char buffer[16] = {};
	// Reads go on from where the last one stopped: 3 bytes here, then the remaining 2 of the 5.
	// The buffer starts zeroed, so it ends as a proper string for the comparison.
	EXPECT_EQ(m_FileSystem.Read(buffer, 3, reading), 3);
	EXPECT_EQ(m_FileSystem.Read(buffer + 3, 16, reading), 2) << "fewer than asked at the end";
	EXPECT_EQ(std::string(buffer), "first");
	EXPECT_EQ(m_FileSystem.Write("x", 1, reading), 0) << "a file opened for reading is not written";
	EXPECT_EQ(m_FileSystem.Read(buffer, -1, reading), 0);
	m_FileSystem.Close(reading);

	FileHandle_t writing = m_FileSystem.Open("new.bin", "wb+");
	ASSERT_NE(writing, nullptr);
	EXPECT_EQ(m_FileSystem.Write("abcdef", 6, writing), 6);
	EXPECT_EQ(m_FileSystem.Size(writing), 6u) << "the size counts unflushed writes";
	m_FileSystem.Close(writing);

	// Closed, foreign and null handles are ignored.
	int notAHandle = 0;
	// Both files are closed by now, so no open file can share the old handle's value. The handle
	// has to be recognised as unknown; following it would touch memory the file system no longer
	// owns.
	EXPECT_EQ(m_FileSystem.Read(buffer, 4, reading), 0);
	EXPECT_EQ(m_FileSystem.Size(&notAHandle), 0u);
	m_FileSystem.Close(&notAHandle);
	m_FileSystem.Close(nullptr);

	// A mode must start with its basic letter and may add only known ones: nothing at all, an
	// unknown start, an unknown addition, two basic letters and a '+' in front all fail. The file
	// exists, so the mode alone can be the reason.
	for (const char *mode : {"", "x", "rq", "wr", "+r"})
		EXPECT_EQ(m_FileSystem.Open("both.txt", mode), nullptr) << mode;
	EXPECT_EQ(m_FileSystem.Open("both.txt", nullptr), nullptr);
	EXPECT_EQ(m_FileSystem.GetOpenFileCount(), 0);
}

TEST_F(HostFileSystem, ReadBuffersAreAlignedAndFreedOnlyOnce)
{
	// A null handle asks for no particular alignment, yet the buffer handed out below is still
	// aligned to READ_BUFFER_ALIGNMENT.
	EXPECT_EQ(m_FileSystem.GetReadAlignment(nullptr), 0u);
	void *buffer = m_FileSystem.AllocAlignedReadBuffer(nullptr, 100);
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % CHostFileSystem::READ_BUFFER_ALIGNMENT, 0u);
	memset(buffer, 1, 100);
	m_FileSystem.FreeAlignedReadBuffer(buffer);
	CSpewCapture spew;
	// The second call must notice that the pointer is no longer one of its buffers, and answer
	// with a warning instead of freeing it again.
	m_FileSystem.FreeAlignedReadBuffer(buffer);
	EXPECT_NE(spew.Text(SPEW_WARNING).find("is not a read buffer of this file system"), std::string::npos);
}

TEST(HostFileSystemSetup, SearchPathsMustBeDirectories)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "file.txt", "x"));
	CHostFileSystem fileSystem;
	CSpewCapture spew;
	EXPECT_FALSE(fileSystem.AddSearchPath((dir / "file.txt").c_str(), "GAME"));
	EXPECT_FALSE(fileSystem.AddSearchPath((dir / "missing").c_str(), "GAME"));
	EXPECT_EQ(fileSystem.GetSearchPathCount(), 0);
	// The whole text is compared, so there must be exactly one warning for each refused path, in
	// the order of the calls, and nothing else.
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Search path \"" + (dir / "file.txt") + "\" is not a directory\n" +
		"Search path \"" + (dir / "missing") + "\" is not a directory\n");
}

TEST_F(HostFileSystem, FindAnswersEachMatchingNameOnceInSearchOrder)
{
	// Each file tests one rule for "weapon_*.txt". "weapon_b.txt" in the first root hides
	// "Weapon_B.txt" in the second, as names are the same without regard to case. "weapon_c.zkx"
	// and "hud.txt" do not match the pattern, and "weapon_dir.txt" matches by name but is a
	// directory.
	ASSERT_TRUE(WriteTextFile(m_Dir / "first/scripts/weapon_b.txt", "b"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/scripts/weapon_a.txt", "a"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/scripts/Weapon_B.txt", "B"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/scripts/weapon_c.zkx", "c"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/scripts/hud.txt", "h"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "second/scripts/weapon_dir.txt/inner.txt", "not a file match"));

	const auto findAll = [this](const char *wildCard, const char *pathID) {
		std::string names;
		// Starts with a value no search gave out, so FindFirstEx has to set it even when nothing
		// matches; FindClose then gets that handle in both cases.
		FileFindHandle_t handle = 12345;
		for (const char *name = m_FileSystem.FindFirstEx(wildCard, pathID, &handle); name;
			 name = m_FileSystem.FindNext(handle))
			names += std::string(name) + ";";
		m_FileSystem.FindClose(handle);
		return names;
	};
	EXPECT_EQ(findAll("scripts/weapon_*.txt", "GAME"), "weapon_b.txt;weapon_a.txt;");
	// With MOD the first root is not searched, so "Weapon_B.txt" is no longer hidden. It comes
	// before "weapon_a.txt" because upper case sorts first in byte order.
	EXPECT_EQ(findAll("scripts\\weapon_*.txt", "MOD"), "Weapon_B.txt;weapon_a.txt;");
	EXPECT_EQ(findAll("scripts/weapon_?.zkx", nullptr), "weapon_c.zkx;");
	EXPECT_EQ(findAll("scripts/none_*", nullptr), "");
	EXPECT_EQ(findAll("../*", nullptr), "") << "a search never leaves the search paths";
	EXPECT_EQ(findAll("scripts/", nullptr), "");
	// Checked after searches with and without matches, all of them closed by the helper.
	EXPECT_EQ(m_FileSystem.GetOpenFindCount(), 0);

	FileFindHandle_t handle = 7;
	EXPECT_EQ(m_FileSystem.FindFirstEx("missing/*", "GAME", &handle), nullptr);
	EXPECT_EQ(handle, FILESYSTEM_INVALID_FIND_HANDLE);
	EXPECT_EQ(m_FileSystem.FindNext(handle), nullptr);
	// Without a place for the handle the search could be neither continued nor closed, so it is
	// not begun.
	EXPECT_EQ(m_FileSystem.FindFirstEx("*", "GAME", nullptr), nullptr);
}

TEST_F(HostFileSystem, AsyncWritesGoIntoTheWriteDirectoryAndFreeTheirData)
{
	const std::string bytes = "TGA bytes";
	// Makes a copy the file system may keep. With the last argument of AsyncWrite true, the call
	// takes over the data and frees it, so the memory has to come from g_pMemAlloc.
	const auto Owned = [&] {
		void *data = g_pMemAlloc->Alloc(bytes.size());
		memcpy(data, bytes.data(), bytes.size());
		return data;
	};
	EXPECT_TRUE(m_FileSystem.AsyncWrite("//MOD/save/s1.tga", Owned(), static_cast<int>(bytes.size()), true));
	// Read back with no completing call in between: the write is finished when AsyncWrite returns,
	// unlike the queued reads further down.
	EXPECT_EQ(ReadAll("save/s1.tga"), bytes);
	EXPECT_TRUE(FileExists(m_Dir / "write/save/s1.tga"));
	// With false the data stays the caller's, so memory owned by a std::string can be passed.
	EXPECT_TRUE(m_FileSystem.AsyncWrite("plain.tga", bytes.data(), static_cast<int>(bytes.size()), false));
	EXPECT_EQ(ReadAll("plain.tga"), bytes);

	// A name that leaves the tree is refused; the data is freed all the same
	// (the sanitizer's leak check sees it).
	for (const char *name : {"//MOD/../s2.tga", "//MOD//abs.tga", "../s2.tga", "//MOD/"})
	{
		CSpewCapture spew;
		// The part after "//MOD/" is held to the usual name rules: "//MOD//abs.tga" leaves the
		// absolute "/abs.tga", and "//MOD/" leaves nothing.
		EXPECT_FALSE(m_FileSystem.AsyncWrite(name, Owned(), static_cast<int>(bytes.size()), true)) << name;
		EXPECT_NE(spew.Text().find("AsyncWrite: refused"), std::string::npos) << name;
	}
	EXPECT_EQ(m_FileSystem.GetOpenFileCount(), 0);
}

namespace
{
// The name of a file as a search path's element and a relative name, the
// way the caption display names the files it found.
std::string ElementName(CHostFileSystem &fileSystem, int element, const char *relative)
{
	char text[1024];
	fileSystem.GetSearchPath("GAME", true, text, sizeof(text));
	std::string path = text;
	// Each turn drops the text up to and including one ';'. From "/t/first/;/t/second/", element 1
	// leaves "/t/second/", and the relative name can follow directly because an element ends in
	// '/'. The index must name an element that exists: with no ';' left, npos + 1 wraps to 0 and
	// the text stays as it is.
	for (int i = 0; i < element; ++i)
		path = path.substr(path.find(';') + 1);
	return path.substr(0, path.find(';')) + relative;
}

// Where one background read reports its end. The request carries a bare pointer to it, so it must
// outlive the read. The starting values, -1 bytes and a pending status, show a callback that never
// ran.
struct ReadDone
{
	// Shared by the reads of one test, so it records the order in which their callbacks ran.
	std::vector<std::string> *order;
	std::string name;
	int bytes = -1;
	FSAsyncStatus_t status = FSASYNC_STATUS_PENDING;
};

// Completion callback. It runs for failed reads too, with the failure in status, and finds its
// ReadDone through the request's pContext.
void NoteRead(const FileAsyncRequest_t &request, int bytesRead, FSAsyncStatus_t status)
{
	ReadDone *done = static_cast<ReadDone *>(request.pContext);
	done->bytes = bytesRead;
	done->status = status;
	done->order->push_back(done->name);
}

// Fills a request that borrows its name, buffer and ReadDone. The caller keeps all three alive
// until the read is completed or released.
FileAsyncRequest_t Request(const char *name, char *buffer, int bytes, ReadDone *done, int offset = 0)
{
	FileAsyncRequest_t request{};
	request.pszFilename = name;
	request.pData = buffer;
	request.nOffset = offset;
	request.nBytes = bytes;
	request.pfnCallback = &NoteRead;
	request.pContext = done;
	request.pszPathID = "GAME";
	request.hSpecificAsyncFile = FS_INVALID_ASYNC_FILE;
	return request;
}
} // namespace

TEST_F(HostFileSystem, TheSearchPathTextNamesEachElementAndReadsThroughThatElementAlone)
{
	char text[1024];
	const int length = m_FileSystem.GetSearchPath("GAME", true, text, sizeof(text));
	char first[PATH_MAX], second[PATH_MAX];
	// The expected text is built from resolved paths, because the temporary directory may itself
	// be reached through a symbolic link.
	ASSERT_NE(realpath((m_Dir / "first").c_str(), first), nullptr);
	ASSERT_NE(realpath((m_Dir / "second").c_str(), second), nullptr);
	EXPECT_EQ(std::string(text), std::string(first) + "/;" + second + "/");
	EXPECT_EQ(length, static_cast<int>(strlen(text)));
	char small[8];
	// A buffer of 8 has room for 7 characters and the ending zero. The result is the length that
	// fitted, not the length that was needed as with snprintf.
	EXPECT_EQ(m_FileSystem.GetSearchPath("GAME", true, small, sizeof(small)), 7);

	// Each element with a name reads that element's file, '\\' or '/', any case.
	std::string upper = ElementName(m_FileSystem, 1, "BOTH.TXT");
	// Changes the whole absolute path, not just the file's name, so the element in front must be
	// recognised without regard to case and separator as well.
	for (char &c : upper)
		c = c == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
	EXPECT_EQ(ReadAll(ElementName(m_FileSystem, 0, "both.txt").c_str()), "first");
	EXPECT_EQ(ReadAll(upper.c_str()), "second");
	// Nothing else absolute, nothing outside an element, no writes.
	CSpewCapture spew;
	// That path leads to a file that exists, in another search path even; it is refused because of
	// the ".." and not because it is missing.
	EXPECT_EQ(ReadAll(ElementName(m_FileSystem, 0, "../second/both.txt").c_str()), "<none>");
	EXPECT_EQ(ReadAll("/etc/passwd"), "<none>");
	EXPECT_EQ(m_FileSystem.Open(ElementName(m_FileSystem, 0, "new.txt").c_str(), "wb"), nullptr);
}

TEST_F(HostFileSystem, BackgroundReadsCompleteInRequestOrderAtTheHostsCall)
{
	CHostJournal journal;
	m_FileSystem.SetJournal(&journal);
	std::vector<std::string> order;
	char a[16] = {}, b[16] = {}, c[16] = {};
	ReadDone doneA{&order, "a"}, doneB{&order, "b"}, doneC{&order, "c"};
	const std::string elementName = ElementName(m_FileSystem, 1, "sub\\only.txt");
	// The first read takes 4 bytes from offset 3 of "only in second", which is "y in". The second
	// asks for 16 bytes of a 5-byte file, and the third names a file that is not there.
	const FileAsyncRequest_t requests[] = {Request(elementName.c_str(), a, 4, &doneA, 3),
		Request("both.txt", b, 16, &doneB), Request("missing.txt", c, 16, &doneC)};
	FSAsyncControl_t controls[3] = {};
	// Queuing succeeds for the missing file as well; its failure is reported only when the read is
	// completed.
	EXPECT_EQ(m_FileSystem.AsyncReadMultiple(requests, 3, controls), FSASYNC_OK);
	EXPECT_EQ(m_FileSystem.PendingAsyncReads(), 3);
	EXPECT_TRUE(order.empty()) << "nothing reads before the host completes them";
	// With false, AsyncFinish just asks for the status and does not run the read.
	EXPECT_EQ(m_FileSystem.AsyncFinish(controls[0], false), FSASYNC_STATUS_PENDING);

	m_FileSystem.CompleteAsyncReads();
	EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_EQ(std::string(a, 4), "y in");
	EXPECT_EQ(doneB.bytes, 5);
	EXPECT_EQ(doneC.status, FSASYNC_ERR_FAILURE);
	// Waiting on a read that is already complete gives its result and does not run the callback
	// again.
	EXPECT_EQ(m_FileSystem.AsyncFinish(controls[1], true), FSASYNC_OK);
	const std::vector<const CHostJournal::Entry *> reads = journal.OfKind("async");
	ASSERT_EQ(reads.size(), 3u);
	// The journal names the file relative to its search path, so the entry does not hold the
	// temporary directory's path; the separator stays as the caller wrote it.
	EXPECT_EQ(reads[0]->Field("file"), "sub\\only.txt");
	EXPECT_EQ(reads[0]->Field("offset"), "3");
	EXPECT_EQ(reads[0]->Field("bytes"), "4");
	EXPECT_EQ(reads[1]->Field("file"), "both.txt");
	// A control outlives its read and stays usable until it is released, after which it is
	// unknown.
	for (FSAsyncControl_t control : controls)
		EXPECT_EQ(m_FileSystem.AsyncRelease(control), FSASYNC_OK);
	EXPECT_EQ(m_FileSystem.AsyncRelease(controls[0]), FSASYNC_ERR_FAILURE) << "released once";
}

TEST_F(HostFileSystem, AWaitCompletesOneReadAndAReleaseDropsAQueuedOne)
{
	std::vector<std::string> order;
	char a[8] = {}, b[8] = {};
	ReadDone doneA{&order, "a"}, doneB{&order, "b"};
	FSAsyncControl_t first = nullptr, second = nullptr;
	const FileAsyncRequest_t requestA = Request("both.txt", a, 5, &doneA);
	const FileAsyncRequest_t requestB = Request("both.txt", b, 5, &doneB);
	m_FileSystem.AsyncReadMultiple(&requestA, 1, &first);
	m_FileSystem.AsyncReadMultiple(&requestB, 1, &second);
	// Waits for the read queued last. Only that one runs; the earlier one stays in the queue
	// instead of being completed on the way.
	EXPECT_EQ(m_FileSystem.AsyncFinish(second, true), FSASYNC_OK);
	EXPECT_EQ(order, std::vector<std::string>{"b"});
	// Releasing a queued read takes it out before it has run, so its callback is never called and
	// its buffer is left alone.
	EXPECT_EQ(m_FileSystem.AsyncRelease(first), FSASYNC_OK);
	m_FileSystem.CompleteAsyncReads();
	EXPECT_EQ(order, std::vector<std::string>{"b"}) << "the released read never ran";
	EXPECT_EQ(m_FileSystem.PendingAsyncReads(), 0);
	EXPECT_EQ(m_FileSystem.AsyncRelease(second), FSASYNC_OK);
	EXPECT_EQ(m_FileSystem.AsyncRelease(nullptr), FSASYNC_ERR_FAILURE);
}

TEST_F(HostFileSystem, AFileMarkedReadOnlyRefusesWritesWhoeverRunsTheHost)
{
	ASSERT_TRUE(WriteAll("layout.res", "wb", "saved"));
	EXPECT_TRUE(m_FileSystem.IsFileWritable("layout.res"));
	ASSERT_TRUE(m_FileSystem.SetFileWritable("layout.res", false));
	// Also when the process's rights would open it anyway (tests run as root).
	EXPECT_FALSE(m_FileSystem.IsFileWritable("layout.res"));
	EXPECT_FALSE(WriteAll("layout.res", "wb", "again"));
	// Opening with "wb" empties a file, so the refusal has to come before the open for the old
	// text to survive.
	EXPECT_EQ(ReadAll("layout.res"), "saved");
	ASSERT_TRUE(m_FileSystem.SetFileWritable("layout.res", true));
	EXPECT_TRUE(WriteAll("layout.res", "wb", "again"));
}

TEST_F(HostFileSystem, LocalPathsAndTheirSearchPathNames)
{
	char path[512];
	ASSERT_TRUE(m_FileSystem.GetLocalPath("sub/only.txt", path, sizeof(path)));
	EXPECT_EQ(path[0], '/');
	EXPECT_EQ(ReadTextFile(path), "only in second");
	char name[64];
	// The path that GetLocalPath gave is taken back as it stands, so the two calls must agree on
	// how a search path is written.
	ASSERT_TRUE(m_FileSystem.FullPathToRelativePath(path, name, sizeof(name)));
	EXPECT_STREQ(name, "sub/only.txt");
	// Never cut: a buffer too small refuses.
	EXPECT_FALSE(m_FileSystem.GetLocalPath("sub/only.txt", path, 8));
	// "sub/only.txt" needs 12 characters and an ending zero, more than the 5 bytes offered. The
	// full path is built afresh because the refused call above had path as its output.
	EXPECT_FALSE(m_FileSystem.FullPathToRelativePath((m_Dir / "second/sub/only.txt").c_str(), name, 5));
	// Paths outside the search paths, and files that are not there, have none.
	EXPECT_FALSE(m_FileSystem.FullPathToRelativePath("/etc/hostname", name, sizeof(name)));
	EXPECT_FALSE(m_FileSystem.GetLocalPath("missing.txt", path, sizeof(path)));
}
