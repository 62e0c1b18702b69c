/*
 * Checks the node graph's file format byte by byte, and the saving and loading of the file for a
 * level. Write turns a manager's network and editor ids into bytes, and Read feeds bytes to a
 * fresh manager, so tests can compare both sides or hand in damaged data. The layout is version,
 * node count, 61-byte nodes, link count, 14-byte links and then a 4-byte editor id per node. File
 * access goes to a memory file system that the fixture swaps in for the global one, and the map
 * name picks the path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "memoryfilesystem.h"
#include "tests/server/ai/npctest.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/utlbytebuffer.h"

namespace
{
class GraphCacheTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pManager = Make<CAI_NetworkManager>("ai_network");
		// The old pointer is kept because TearDown has to put it back: m_Files goes away with the
		// fixture, and the global must not point to it afterwards.
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		// Becomes the file name, maps/graphs/test_npc.ain.
		m_Engine.Globals().m_pszMapName = "test_npc";
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pSavedFiles;
		m_Engine.Globals().m_pszMapName = "";
		NpcTest::TearDown();
	}

	std::string Write(CAI_NetworkManager *manager)
	{
		CUtlByteBuffer buffer;
		CAI_NetworkManager::WriteGraph(*manager->GetNetwork(), *manager->GetEditOps(), buffer);
		// Built with an explicit length, as the data is full of zero bytes that would end a C
		// string.
		return std::string(static_cast<const char *>(buffer.Base()), buffer.TellPut());
	}
	// A fresh manager that read the bytes; null when it refused them.
	CAI_NetworkManager *Read(const std::string &bytes, bool expectLoaded = true)
	{
		CAI_NetworkManager *manager = Make<CAI_NetworkManager>("ai_network");
		// The buffer reads straight from the string's memory, so the string has to outlive it.
		CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
		const bool loaded =
			CAI_NetworkManager::ReadGraph(buffer, "maps/graphs/x.ain", manager->GetNetwork(), manager->GetEditOps());
		EXPECT_EQ(loaded, expectLoaded);
		return loaded ? manager : nullptr;
	}
	// The four bytes of the value as they lie in memory, again with an explicit length because of
	// zeros.
	static std::string Int(int32 value) { return std::string(reinterpret_cast<const char *>(&value), 4); }

	CAI_NetworkManager *m_pManager = nullptr;
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
};

TEST_F(GraphCacheTest, AnEmptyGraphIsTwelveBytesAndOneNodeSeventySeven)
{
	// Version 35, no nodes and no links: three ints. There are no editor ids, as these come one
	// per node.
	EXPECT_EQ(Write(m_pManager), Int(35) + Int(0) + Int(0));
	CAI_GraphNode *node = m_pManager->GetNetwork()->AddNode(Vector(1, 2, 3), 90.0f);
	node->m_eNodeInfo = static_cast<int>(0x80000021u);
	const std::string bytes = Write(m_pManager);
	// The 12 bytes of the empty graph plus 61 for the node and 4 for its editor id.
	ASSERT_EQ(bytes.size(), 77u);
	// The 8 skips the version and the node count, so 56 and up are offsets inside the node's
	// record: first the type, then the info bits.
	EXPECT_EQ(static_cast<unsigned char>(bytes[8 + 56]), NODE_GROUND);
	EXPECT_EQ(static_cast<unsigned char>(bytes[8 + 57]), 0x21);
	EXPECT_EQ(static_cast<unsigned char>(bytes[8 + 58]), 0x00);
	// 73 is 8 + 61 + 4 for the link count; a node without an editor id is stored as -1.
	EXPECT_EQ(bytes.substr(73), Int(-1));

	CAI_NetworkManager *read = Read(bytes);
	ASSERT_NE(read, nullptr);
	ASSERT_EQ(read->GetNetwork()->NumNodes(), 1);
	// The top bit of 0x80000021 does not survive the file; the low bits do.
	EXPECT_EQ(read->GetNetwork()->GetNode(0)->m_eNodeInfo, 0x21);
}

TEST_F(GraphCacheTest, AGraphReadsBackAsWritten)
{
	CAI_Network *network = m_pManager->GetNetwork();
	for (int i = 0; i < 4; ++i)
	{
		CAI_GraphNode *node = network->AddNode(Vector(100.0f * i, 5, -3), 10.0f * i);
		node->SetType(i == 3 ? NODE_CLIMB : NODE_GROUND);
		// A negative zone shows that the sign is kept.
		node->SetZone(i == 3 ? -2 : 4);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			node->SetHeight(hull, 0.5f * hull + i);
		m_pManager->GetEditOps()->SetWorldCraftID(i, 40 + i);
	}
	CAI_GraphLink *link = network->CreateLink(0, 1);
	link->m_iAcceptedMoveTypes[HUMAN_HULL] = bits_CAP_MOVE_GROUND;
	link->m_iAcceptedMoveTypes[MEDIUM_TALL_HULL] = bits_CAP_MOVE_JUMP;
	link->m_LinkInfo = bits_LINK_STALE_SUGGESTED;  // not stored
	// Made from the higher id to the lower, so links are not all stored in rising order.
	network->CreateLink(2, 1)->m_iAcceptedMoveTypes[TINY_HULL] = bits_CAP_MOVE_GROUND;
	network->CreateLink(3, 2)->m_iAcceptedMoveTypes[HUMAN_HULL] = bits_CAP_MOVE_CLIMB;
	const std::string bytes = Write(m_pManager);
	// 12 + 65 * 4 + 14 * 3 = 314, where 65 is the node's 61 bytes and its 4-byte editor id.
	EXPECT_EQ(bytes.size(), 12u + 65u * 4 + 14u * 3);

	CAI_NetworkManager *read = Read(bytes);
	ASSERT_NE(read, nullptr);
	CAI_Network *loaded = read->GetNetwork();
	ASSERT_EQ(loaded->NumNodes(), 4);
	for (int i = 0; i < 4; ++i)
	{
		const CAI_GraphNode *a = network->GetNode(i);
		const CAI_GraphNode *b = loaded->GetNode(i);
		EXPECT_EQ(b->GetOrigin(), a->GetOrigin());
		EXPECT_EQ(b->GetYaw(), a->GetYaw());
		EXPECT_EQ(b->GetType(), a->GetType());
		EXPECT_EQ(b->GetZone(), a->GetZone());
		EXPECT_EQ(b->NumLinks(), a->NumLinks());
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			EXPECT_EQ(b->GetHeight(hull), a->GetHeight(hull));
		EXPECT_EQ(read->GetEditOps()->GetWorldCraftID(i), 40 + i);
	}
	const CAI_GraphLink *first = loaded->GetNode(0)->FindLink(1);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->m_LinkInfo, 0);
	// One byte per hull, so NUM_HULLS is also the size in bytes.
	EXPECT_EQ(0, memcmp(first->m_iAcceptedMoveTypes, link->m_iAcceptedMoveTypes, NUM_HULLS));
	EXPECT_EQ(loaded->GetNode(3)->FindLink(2)->m_iAcceptedMoveTypes[HUMAN_HULL], bits_CAP_MOVE_CLIMB);
	// Written again, the same bytes.
	EXPECT_EQ(Write(read), bytes);
}

TEST_F(GraphCacheTest, OutOfDateAndDamagedFilesAreRefusedWithTheirMessage)
{
	// A record of zeros is a valid ground node once its type byte is set, so each case below goes
	// wrong in one place only.
	std::string node(61, '\0');
	node[56] = NODE_GROUND;
	std::string badType = node;
	badType[56] = 5;
	const struct
	{
		// A wrong or missing version counts as out of date. Counts outside the limits, or larger
		// than the data that follows, count as corrupt. A node type of 5 is reported as out of
		// date, not as corrupt.
		std::string bytes;
		const char *message;
	} cases[] = {
		{"Version 12\n", "AI node graph maps/graphs/x.ain is out of date\n"},
		{Int(34) + Int(0) + Int(0), "AI node graph maps/graphs/x.ain is out of date\n"},
		{"", "AI node graph maps/graphs/x.ain is out of date\n"},
		{Int(35) + Int(-1) + Int(0), "AI node graph maps/graphs/x.ain is corrupt\n"},
		{Int(35) + Int(1501) + Int(0), "AI node graph maps/graphs/x.ain is corrupt\n"},
		{Int(35) + Int(2) + node + Int(0) + Int(-1), "AI node graph maps/graphs/x.ain is corrupt\n"},
		{Int(35) + Int(1) + node + Int(1) + Int(-1), "AI node graph maps/graphs/x.ain is corrupt\n"},
		{Int(35) + Int(1) + node + Int(-1) + Int(-1), "AI node graph maps/graphs/x.ain is corrupt\n"},
		{Int(35) + Int(1) + badType + Int(0) + Int(-1), "AI node graph maps/graphs/x.ain is out of date\n"},
	};
	for (const auto &c : cases)
	{
		CSpewCapture spew;
		EXPECT_EQ(Read(c.bytes, false), nullptr);
		EXPECT_EQ(spew.Text(), c.message) << c.bytes.size();
	}
	// Every cut of a good file is refused with one message, never half read.
	m_pManager->GetNetwork()->AddNode(Vector(0, 0, 0), 0);
	m_pManager->GetNetwork()->AddNode(Vector(9, 0, 0), 0);
	m_pManager->GetNetwork()->CreateLink(0, 1);
	const std::string good = Write(m_pManager);
	// Runs from no bytes at all to one byte short of the whole file, so the data ends once inside
	// or between each of the parts.
	for (size_t cut = 0; cut < good.size(); ++cut)
	{
		CSpewCapture spew;
		EXPECT_EQ(Read(good.substr(0, cut), false), nullptr) << cut;
		EXPECT_EQ(spew.Entries().size(), 1u) << cut;
	}
}

TEST_F(GraphCacheTest, BadLinksAreSkippedWithTheirMessage)
{
	std::string node(61, '\0');
	node[56] = NODE_GROUND;
	std::string link(14, '\0');
	// The link's first node is at byte 0 and its second at byte 2, so this one runs from node 0 to
	// a node that is not there.
	link[0] = 0;
	link[2] = 7;  // no node 7
	CSpewCapture spew;
	CAI_NetworkManager *read = Read(Int(35) + Int(1) + node + Int(1) + link + Int(3));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(spew.Text(), "Attempted to create link to node that doesn't exist\n");
	EXPECT_EQ(read->GetNetwork()->GetNode(0)->NumLinks(), 0);
	// The editor id comes after the link, so reading 3 shows that the skipped link's 14 bytes were
	// still consumed.
	EXPECT_EQ(read->GetEditOps()->GetWorldCraftID(0), 3);
}

TEST_F(GraphCacheTest, DuplicateEditorIdsAreReportedOnceEach)
{
	// 7 occurs three times and 9 twice, yet each is named once. The repeated -1 means no id and is
	// not a duplicate.
	const int ids[] = {7, 9, 7, 7, 9, -1, -1};
	for (int i = 0; i < 7; ++i)
	{
		m_pManager->GetNetwork()->AddNode(Vector(10.0f * i, 0, 0), 0);
		m_pManager->GetEditOps()->SetWorldCraftID(i, ids[i]);
	}
	const std::string bytes = Write(m_pManager);
	CSpewCapture spew;
	CAI_NetworkManager *read = Read(bytes);
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(spew.Text(), "** Duplicate Dovido Node IDs: 7, 9, \n"
						   "** Should run \"Check For Problems\" on the VMF then verify dynamic links\n");
	// The warning does not stop the load; all the nodes are kept.
	EXPECT_EQ(read->GetNetwork()->NumNodes(), 7);
}

TEST_F(GraphCacheTest, TheLevelsFileIsSavedAfterABuildAndLoadedIntoTheGraph)
{
	m_pManager->GetNetwork()->AddNode(Vector(1, 2, 3), 0);
	m_pManager->GetEditOps()->SetWorldCraftID(0, 12);
	// Saved only after a build.
	m_pManager->SaveGraph();
	EXPECT_FALSE(m_Files.FileExists("maps/graphs/test_npc.ain"));
	m_pManager->m_bNeedGraphRebuild = true;
	m_pManager->SaveGraph();
	EXPECT_EQ(m_Files.FileContents("maps/graphs/test_npc.ain"), Write(m_pManager));

	CAI_NetworkManager *other = Make<CAI_NetworkManager>("ai_network");
	// Cleared first, so that the flag being true below is the work of LoadGraph.
	CAI_NetworkManager::SetNetworksLoaded(false);
	m_Files.AddFile("maps/graphs/test_npc.ain", Write(m_pManager), "game");
	EXPECT_TRUE(other->LoadGraph());
	EXPECT_TRUE(CAI_NetworkManager::NetworksLoaded());
	EXPECT_EQ(other->GetNetwork()->NumNodes(), 1);
	EXPECT_EQ(other->GetEditOps()->GetWorldCraftID(0), 12);

	CAI_NetworkManager *missing = Make<CAI_NetworkManager>("ai_network");
	// Changes the path that LoadGraph looks for to one where no file exists.
	m_Engine.Globals().m_pszMapName = "other";
	CSpewCapture spew;
	EXPECT_FALSE(missing->LoadGraph());
	EXPECT_EQ(spew.Text(), "Couldn't read maps/graphs/other.ain!\n");
}

TEST_F(GraphCacheTest, MapNamesThatLeaveTheGraphFolderAreRefused)
{
	char path[64];
	EXPECT_TRUE(CAI_NetworkManager::GraphFileName("test_npc", path, sizeof(path)));
	EXPECT_STREQ(path, "maps/graphs/test_npc.ain");
	// A parent folder at the start, a leading slash or backslash, a drive letter, and a parent
	// folder hidden in the middle are each refused with a message.
	for (const char *bad : {"../cfg/x", "/etc/x", "\\x", "c:x", "a/../../b"})
	{
		CSpewCapture spew;
		EXPECT_FALSE(CAI_NetworkManager::GraphFileName(bad, path, sizeof(path))) << bad;
		EXPECT_FALSE(spew.Text().empty());
	}
}
} // namespace
