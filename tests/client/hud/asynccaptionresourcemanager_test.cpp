// The caption block cache: one read per block, blocks dropped and read
// again, "cc_flush", the block states and reads that fail.
#include "client/hud/asynccaptionresourcemanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convarscope.h"
#include "hud/captiontest.h"
#include "tier1/convar.h"

// Drives the global caption block manager through polls and compares its answers with what the
// host cache and the file system fake count. A test writes a caption file, makes the display,
// which loads it, and polls a block to start its read. The read then stays open until
// CompleteAsyncReads, and a further poll is needed to take the data and give up the lock. The
// manager is global state, so the block helpers look only at caption file 0 of whatever display
// the test made last.
extern ConVar closecaption;

namespace
{
class CaptionBlockTest : public CaptionTest
{
protected:
	struct State
	{
		bool requested, pending, loaded;
		bool operator==(const State &other) const
		{
			return requested == other.requested && pending == other.pending && loaded == other.loaded;
		}
	};
	static State BlockState(int block)
	{
		// Zero-filled, so a flag that the call leaves alone reads as false and not as garbage.
		State state{};
		g_AsyncCaptionResourceManager.GetBlockState(0, block, state.requested, state.pending, state.loaded);
		return state;
	}
	static DataCacheHandle_t Handle(int block)
	{
		const CaptionFileRecord::RequestTree &requests = g_AsyncCaptionResourceManager.CaptionFiles()[0].m_RequestedBlocks;
		// The invalid handle only fills the key: the entry is found by file and block, whatever
		// handle it holds by now.
		const unsigned int found = requests.Find(CaptionBlockRequest{0, block, DC_INVALID_HANDLE});
		return found == CaptionFileRecord::RequestTree::InvalidIndex() ? DC_INVALID_HANDLE : requests[found].handle;
	}
	// The name must belong to a command, since a match is cast without a check. A name that is not
	// registered runs nothing and reports nothing.
	static void RunCommand(const char *name)
	{
		for (ConCommandBase *walk = ConCommandBase::GetRegistrationListHead(); walk; walk = walk->GetNext())
		{
			if (strcmp(walk->GetCommandName(), name) == 0)
				static_cast<ConCommand *>(walk)->Run();
		}
	}
	IDataCacheSection *Section() { return m_Cache.FindSection("Captions"); }
};

TEST_F(CaptionBlockTest, TheSectionIsMadeAtStartUpWithItsByteLimit)
{
	IDataCacheSection *section = Section();
	ASSERT_NE(section, nullptr);
	EXPECT_STREQ(section->GetName(), "Captions");
	// 16384 bytes hold one block of 8192 (counted with 24 more), not two.
	WriteFile("resource/closecaption_english.dat",
		RawCaptionFile({{"A", u"a", 0, 0}, {"B", u"b", 1, 0}, {"C", u"c", 2, 0}}, 8192, 3));
	MakeElement();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 1);
	// Two blocks count 2 * (8192 + 24) = 16432 bytes, 48 over the limit, yet neither is dropped
	// while locked.
	EXPECT_EQ(CHostDataCache::ItemCount(section), 2) << "both locked while their reads run";
	m_Files.CompleteAsyncReads();
	// These two polls take the finished reads and unlock blocks 0 and 1. Only then can the poll of
	// block 2 push them out.
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 1);
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 2);
	EXPECT_EQ(CHostDataCache::ByteCount(section), 8192u + 24u) << "only the newest stays once unlocked";
}

TEST_F(CaptionBlockTest, PollingABlockTwiceDuringItsReadIssuesOneRead)
{
	WriteCaptions({{"Hi", "Hello"}});
	MakeElement();
	EXPECT_EQ(BlockState(0), (State{false, false, false}));
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	EXPECT_EQ(m_Files.PendingAsyncReads(), 1);
	EXPECT_EQ(BlockState(0), (State{true, true, false}));
	EXPECT_EQ(CHostDataCache::LockCount(Section(), Handle(0)), 1) << "one lock while the read runs";

	// A finished read that was not polled since still reports pending.
	m_Files.CompleteAsyncReads();
	EXPECT_EQ(BlockState(0), (State{true, true, false}));
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	EXPECT_EQ(BlockState(0), (State{true, false, true}));
	EXPECT_EQ(CHostDataCache::LockCount(Section(), Handle(0)), 0);
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	EXPECT_EQ(m_Files.PendingAsyncReads(), 0) << "a loaded block is not read again";
}

TEST_F(CaptionBlockTest, ADroppedBlockIsReadAgainUnderANewHandleInTheSameEntry)
{
	WriteCaptions({{"Hi", "Hello"}});
	MakeElement();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	m_Files.CompleteAsyncReads();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	// Kept by value, because the entry's own handle is replaced when the block is read again.
	const DataCacheHandle_t first = Handle(0);
	Section()->Flush(true, true);
	EXPECT_EQ(CHostDataCache::ItemCount(Section()), 0);
	EXPECT_EQ(BlockState(0), (State{true, false, false})) << "asked for once, not in the cache";

	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	EXPECT_EQ(m_Files.PendingAsyncReads(), 1);
	EXPECT_NE(Handle(0), first);
	// The new handle went into the existing entry; a second entry for the same block would make
	// this 2.
	EXPECT_EQ(g_AsyncCaptionResourceManager.CaptionFiles()[0].m_RequestedBlocks.Count(), 1);
}

TEST_F(CaptionBlockTest, FlushDropsTheUnlockedBlocksOnlyAndOnlyWithTheDisplay)
{
	// Two blocks of 2048: both fit the section.
	WriteCaptions({{"A", std::string(600, 'a')}, {"B", std::string(600, 'b')}}, 2048);
	// Each text needs about 1200 bytes as 16-bit characters, so the second does not fit beside the
	// first and lands in block 1.
	MakeElement();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	m_Files.CompleteAsyncReads();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0); // loaded, unlocked
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 1); // its read runs, locked
	ASSERT_EQ(CHostDataCache::ItemCount(Section()), 2);

	RunCommand("cc_flush");
	EXPECT_EQ(BlockState(0), (State{true, false, false}));
	EXPECT_EQ(BlockState(1), (State{true, true, false}));
	EXPECT_EQ(CHostDataCache::ItemCount(Section()), 1);
	m_Files.CompleteAsyncReads();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 1);
	EXPECT_EQ(BlockState(1), (State{true, false, true}));

	// Without the display "cc_flush" does nothing.
	Root()->ChildAt(0)->QueueForDeletion();
	// The deletion is only queued above; the frame carries it out, so the command must run after
	// it.
	RunFrame();
	RunCommand("cc_flush");
	// Block 1 is loaded and unlocked by now, so a working flush would have left 0 here.
	EXPECT_EQ(CHostDataCache::ItemCount(Section()), 1);
}

TEST_F(CaptionBlockTest, LoadingOtherFilesReleasesEveryBlockThroughTheCache)
{
	WriteCaptions({{"Hi", "Hello"}});
	auto *element = MakeElement();
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	ASSERT_EQ(m_Files.PendingAsyncReads(), 1);
	// The block's read still runs: its release waits for it (under the
	// address sanitizer a read into freed memory would show).
	element->LoadCaptionFiles("resource/closecaption_french.dat");
	EXPECT_EQ(CHostDataCache::ItemCount(Section()), 0);
	EXPECT_EQ(m_Files.PendingAsyncReads(), 0);
	// No French file was written, so the list ends empty.
	EXPECT_EQ(element->CaptionFiles().Count(), 0);
}

TEST_F(CaptionBlockTest, ABlockTheFileDoesNotHoldGivesEmptyTextsAndNoCaption)
{
	// The directory names block 0, but the file ends before it: the read
	// finds nothing and the zero-filled block gives an empty text.
	std::string bytes = CompileCaptions({{"Hi", "Hello"}});
	// The header and the single entry take 24 + 12 = 36 bytes, so the cut at 512 leaves the
	// directory whole and the file still loads.
	bytes.resize(512);
	WriteFile("resource/closecaption_english.dat", bytes);
	// The token gets a text here too, so the zero items below also show that it does not stand in
	// for the empty caption.
	System().Services().AddToken("Hi", u"(token)");
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	element->QueueCaptionToken("Hi", 1.0f, false, false);
	Tick(element, 2);
	EXPECT_EQ(element->PendingCaptionCount(), 0);
	EXPECT_EQ(element->Items().Count(), 0);
	// A read that finds nothing still ends as loaded, not as pending, so the block does not stay
	// locked waiting for data.
	EXPECT_EQ(BlockState(0), (State{true, false, true}));
}
} // namespace
