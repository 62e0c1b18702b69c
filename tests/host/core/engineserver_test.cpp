/*
 * Tests the engine interface given to the game, on a host with no world: edict slots, entity
 * memory, change tracking, decals, terrain modifications and scratch pad files. Calls go in
 * through the IEngineServer pointer, and results are read back through it, the shared globals or
 * the concrete CEngineServer. The globals are input as well, since the client count and current
 * time decide which slot CreateEdict picks. Every fixture test has a host of its own, so no edict,
 * decal or memory block carries over to the next.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>

#include "game_shared/util/scratchpad3d.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"

namespace
{
class HostEngineServer : public ::testing::Test
{
protected:
	// Returns the interface; members that only CEngineServer has are reached through
	// m_Host.GetEngineServer() instead.
	IEngineServer *Engine() { return &m_Host.GetEngineServer(); }
	CEngineGlobals &Globals() { return m_Host.GetGlobals(); }

	CEngineHost m_Host;
};
} // namespace

TEST_F(HostEngineServer, EdictArrayIsOneFixedBlockOfFreeSlots)
{
	ServerEdict *base = Engine()->PEntityOfEntIndex(0);
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(base, m_Host.GetEngineServer().GetEdictArray());
	EXPECT_EQ(Engine()->PEntityOfEntIndex(MAX_EDICTS - 1), base + MAX_EDICTS - 1);
	// The last valid index is MAX_EDICTS - 1; one past it and -1 give null, not an address beyond
	// the array.
	EXPECT_EQ(Engine()->PEntityOfEntIndex(MAX_EDICTS), nullptr);
	EXPECT_EQ(Engine()->PEntityOfEntIndex(-1), nullptr);
	EXPECT_EQ(Engine()->GetEntityCount(), 0);
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		ASSERT_TRUE(base[i].IsFree()) << i;
		ASSERT_EQ(Engine()->IndexOfEdict(base + i), i);
	}

	ServerEdict outside[2];
	EXPECT_EQ(Engine()->IndexOfEdict(nullptr), -1);
	EXPECT_EQ(Engine()->IndexOfEdict(base + MAX_EDICTS), -1);
	EXPECT_EQ(Engine()->IndexOfEdict(outside), -1);
	// Four bytes into slot 3 is inside the array but not at the start of a slot. Dividing the byte
	// offset by the slot size would round down to 3, so the remainder has to count too.
	const ServerEdict *misaligned = reinterpret_cast<const ServerEdict *>(reinterpret_cast<const char *>(base + 3) + 4);
	EXPECT_EQ(Engine()->IndexOfEdict(misaligned), -1);

	EXPECT_EQ(Globals().m_nMaxEntities, MAX_EDICTS);
	EXPECT_STREQ(Globals().m_pszMapName, "");
}

TEST_F(HostEngineServer, CreateEdictHandsOutSlotsAboveTheClientsAndHonoursForcedIndices)
{
	// With four clients, slots 1 to 4 are held back for them and slot 0 for the world, so the
	// first slot handed out for -1 is 5.
	Globals().m_nMaxClients = 4;
	ServerEdict *base = Engine()->PEntityOfEntIndex(0);

	ServerEdict *world = Engine()->CreateEdict(0);
	EXPECT_EQ(world, base);
	EXPECT_FALSE(world->IsFree());
	EXPECT_EQ(Engine()->CreateEdict(0), nullptr) << "a slot in use is not handed out again";
	EXPECT_EQ(Engine()->CreateEdict(MAX_EDICTS), nullptr);
	EXPECT_EQ(Engine()->CreateEdict(-2), nullptr);
	EXPECT_EQ(Engine()->CreateEdict(2), base + 2) << "client slots can be asked for by index";

	EXPECT_EQ(Engine()->CreateEdict(-1), base + 5);
	EXPECT_EQ(Engine()->CreateEdict(-1), base + 6);
	// The count is of slots in use, not the highest index: 0, 2, 5 and 6 make 4.
	EXPECT_EQ(Engine()->GetEntityCount(), 4);
	EXPECT_EQ(Engine()->PEntityOfEntIndex(0), base) << "the array never moves";

	// A freed slot rests for a second of game time before it is reused.
	Globals().m_flCurTime = 10.0f;
	Engine()->RemoveEdict(base + 5);
	EXPECT_TRUE(base[5].IsFree());
	EXPECT_EQ(base[5].m_flFreeTime, 10.0f);
	EXPECT_EQ(Engine()->GetEntityCount(), 3);
	Engine()->RemoveEdict(base + 5);
	EXPECT_EQ(Engine()->GetEntityCount(), 3) << "removing a free edict changes nothing";
	Globals().m_flCurTime = 10.5f;
	// Slot 5 was freed at 10.0 and has rested only half a second, so the search passes over it to
	// 7. At 11.0 the full second is over and 5 is the lowest usable slot again.
	EXPECT_EQ(Engine()->CreateEdict(-1), base + 7);
	Globals().m_flCurTime = 11.0f;
	EXPECT_EQ(Engine()->CreateEdict(-1), base + 5);
}

TEST_F(HostEngineServer, CreateEdictFallsBackToRestingSlotsAndThenFails)
{
	Globals().m_nMaxClients = 1;
	// Slots 0 and 1 are never given out for -1 here, so MAX_EDICTS - 2 calls use up all the
	// others.
	for (int i = 2; i < MAX_EDICTS; ++i)
		ASSERT_NE(Engine()->CreateEdict(-1), nullptr) << i;
	EXPECT_EQ(Engine()->CreateEdict(-1), nullptr);
	ServerEdict *slot = Engine()->PEntityOfEntIndex(100);
	// The clock does not move between this removal and the next request, so the slot is still
	// resting when it is handed out.
	Engine()->RemoveEdict(slot);
	EXPECT_EQ(Engine()->CreateEdict(-1), slot) << "a resting slot is better than none";
	EXPECT_EQ(Engine()->GetEntityCount(), MAX_EDICTS - 2);
}

TEST_F(HostEngineServer, EntityMemoryIsZeroFilledAndOwnedByTheHost)
{
	CEngineServer &server = m_Host.GetEngineServer();
	unsigned char *block = static_cast<unsigned char *>(Engine()->AllocEntityMemory(4096));
	ASSERT_NE(block, nullptr);
	for (int i = 0; i < 4096; ++i)
		ASSERT_EQ(block[i], 0) << i;
	// A request for zero bytes still yields a block that counts as live.
	void *empty = Engine()->AllocEntityMemory(0);
	EXPECT_NE(empty, nullptr);
	EXPECT_EQ(server.GetLiveEntityMemoryBlocks(), 2);
	Engine()->FreeEntityMemory(block);
	// Freeing null leaves the count alone: two blocks less the one freed above make 1.
	Engine()->FreeEntityMemory(nullptr);
	EXPECT_EQ(server.GetLiveEntityMemoryBlocks(), 1);
	// A block made after one was freed is tracked in the freed one's place,
	// by its own address.
	unsigned char *again = static_cast<unsigned char *>(Engine()->AllocEntityMemory(64));
	EXPECT_EQ(server.GetLiveEntityMemoryBlocks(), 2);
	// The last byte is checked because memory handed out after a free must be zero-filled as well.
	EXPECT_EQ(again[63], 0);
	{
		CSpewCapture quiet;
		Engine()->FreeEntityMemory(again);
		EXPECT_EQ(quiet.Text(SPEW_WARNING), "");
	}
	EXPECT_EQ(server.GetLiveEntityMemoryBlocks(), 1);

	CSpewCapture spew;
	// The address of a local variable was never handed out by AllocEntityMemory, so freeing it
	// must be reported.
	int notEntityMemory = 0;
	Engine()->FreeEntityMemory(&notEntityMemory);
	EXPECT_NE(spew.Text(SPEW_WARNING).find("is not entity memory of the engine"), std::string::npos);
	// The block left over is freed with the host.
}

TEST_F(HostEngineServer, ChangeTrackingStartsEachFrameWithANewSerialAndNoRecords)
{
	CSharedEdictChangeInfo *shared = Engine()->GetSharedEdictChangeInfo();
	ASSERT_NE(shared, nullptr);
	EXPECT_NE(shared->m_iSerialNumber, 0) << "a zeroed edict reference must never be current";
	EXPECT_EQ(shared->m_nChangeInfos, 0);

	// Copied by value, because the shared record is live and BeginFrame changes it in place.
	const uint16 serial = shared->m_iSerialNumber;
	shared->m_nChangeInfos = 7;
	m_Host.BeginFrame();
	EXPECT_EQ(shared->m_iSerialNumber, static_cast<uint16>(serial + 1));
	EXPECT_EQ(shared->m_nChangeInfos, 0);

	// One more than 0xFFFF is 0 in 16 bits, which is also the serial of a cleared reference.
	// Without the skip to 1, every cleared edict would seem to have current change records.
	shared->m_iSerialNumber = 0xFFFF;
	m_Host.BeginFrame();
	EXPECT_EQ(shared->m_iSerialNumber, 1) << "the serial skips 0 when it wraps";

	// Each edict has its reference; a new or freed edict's is cleared.
	ServerEdict *edict = Engine()->CreateEdict(-1);
	CEdictChangeRef *ref = Engine()->GetEdictChangeInfo(edict);
	ASSERT_NE(ref, nullptr);
	// The references form an array parallel to the edicts, so neighbouring edicts have
	// neighbouring references.
	EXPECT_EQ(Engine()->GetEdictChangeInfo(edict + 1), ref + 1);
	EXPECT_EQ(Engine()->GetEdictChangeInfo(nullptr), nullptr);
	// Makes the reference look current, so that the clearing done by RemoveEdict can be seen.
	ref->m_iChangeInfo = 3;
	ref->m_iChangeInfoSerialNumber = shared->m_iSerialNumber;
	Engine()->RemoveEdict(edict);
	EXPECT_EQ(ref->m_iChangeInfo, 0);
	EXPECT_EQ(ref->m_iChangeInfoSerialNumber, 0);

	// Flag notices last for the frame.
	Engine()->NotifyEdictFlagsChange(5);
	// An index one past the last slot has to be tolerated.
	Engine()->NotifyEdictFlagsChange(MAX_EDICTS);
	EXPECT_TRUE(m_Host.GetEngineServer().EdictFlagsChanged(5));
	m_Host.BeginFrame();
	EXPECT_FALSE(m_Host.GetEngineServer().EdictFlagsChanged(5));
}

TEST_F(HostEngineServer, ResetFreesEveryEdict)
{
	ServerEdict *edict = Engine()->CreateEdict(-1);
	// The edict's own address serves as a non-null marker with no entity behind it; the test only
	// looks for the pointer being cleared.
	edict->m_pUnk = reinterpret_cast<IServerUnknown *>(edict);
	Engine()->GetEdictChangeInfo(edict)->m_iChangeInfo = 9;
	m_Host.GetEngineServer().ResetEdicts();
	EXPECT_TRUE(edict->IsFree());
	EXPECT_EQ(edict->m_pUnk, nullptr);
	EXPECT_EQ(Engine()->GetEdictChangeInfo(edict)->m_iChangeInfo, 0);
	EXPECT_EQ(Engine()->GetEntityCount(), 0);
}

TEST_F(HostEngineServer, WithoutAWorldNothingIsVisibleOrAudible)
{
	EntityVisibilityInfo info;
	// The filler matches none of the values expected below, so each of the three fields has to be
	// written by the call even though there is no world.
	memset(&info, 0x5A, sizeof(info));
	Engine()->BuildEntityClusterList(Engine()->PEntityOfEntIndex(1), &info);
	EXPECT_EQ(info.m_nClusterCount, 0);
	EXPECT_EQ(info.m_nHeadNode, -1);
	EXPECT_EQ(info.m_nAreaNum, 0);
	const uint8 all[32] = {0xFF, 0xFF, 0xFF, 0xFF};
	EXPECT_FALSE(Engine()->CheckHeadnodeVisible(0, all, sizeof(all)));
	// An area is connected to itself even without a world; two different areas are not.
	EXPECT_TRUE(Engine()->CheckAreasConnected(3, 3));
	EXPECT_FALSE(Engine()->CheckAreasConnected(1, 2));
	uint32 hearing[8];
	// Starting from all ones shows that the call clears the whole set, not just that it adds
	// nobody.
	memset(hearing, 0xFF, sizeof(hearing));
	Engine()->GetClientsInSet(true, Vector(0, 0, 0), hearing);
	for (uint32 word : hearing)
		EXPECT_EQ(word, 0u);
}

TEST_F(HostEngineServer, DecalsKnownToTheContentArePrecachedOthersAreUnknown)
{
	// Making names known precaches nothing. Indices follow the order of the PrecacheDecal calls,
	// not this list, so "Scorch" becomes 1 although it stands second.
	m_Host.GetEngineServer().SetKnownDecals({"Blood", "Scorch"});
	EXPECT_FALSE(Engine()->IsDecalPrecached("Scorch"));
	EXPECT_EQ(Engine()->PrecacheDecal("Scorch", true), 1);
	EXPECT_EQ(Engine()->PrecacheDecal("blood", false), 2);
	// Names match without regard to case, so a repeat returns the index already given instead of a
	// third one.
	EXPECT_EQ(Engine()->PrecacheDecal("SCORCH", false), 1);
	EXPECT_TRUE(Engine()->IsDecalPrecached("Scorch"));
	EXPECT_EQ(Engine()->PrecacheDecal("NoSuchDecal", false), -1);
	EXPECT_EQ(Engine()->PrecacheDecal("", false), -1);
	EXPECT_FALSE(Engine()->IsDecalPrecached("NoSuchDecal"));

	// The client's decal list numbers them as the server precached them and
	// adds none.
	CHostEngineClient &client = m_Host.GetEngineClient();
	EXPECT_EQ(client.DecalIndexByName("scorch"), 1);
	EXPECT_EQ(client.DecalIndexByName("Blood"), 2);
	EXPECT_EQ(client.DecalIndexByName("NoSuchDecal"), -1);
	EXPECT_EQ(client.DecalIndexByName(nullptr), -1);
	// "Later" is now known but not precached, so the client gets -1, and the last check shows that
	// its lookup did not precache the name either.
	m_Host.GetEngineServer().SetKnownDecals({"Blood", "Scorch", "Later"});
	EXPECT_EQ(client.DecalIndexByName("Later"), -1);
	EXPECT_FALSE(Engine()->IsDecalPrecached("Later"));
}

TEST_F(HostEngineServer, TerrainModificationsAreKept)
{
	TerrainModParams params = {};
	params.m_flRadius = 48.0f;
	// Two more than the limit push out types 0 and 1, leaving type 2 as the oldest.
	for (int i = 0; i < CEngineServer::MAX_TERRAIN_MODS + 2; ++i)
		Engine()->ApplyTerrainMod(i, params);
	const auto &mods = m_Host.GetEngineServer().TerrainMods();
	ASSERT_EQ(mods.size(), static_cast<size_t>(CEngineServer::MAX_TERRAIN_MODS));
	EXPECT_EQ(mods.front().type, 2);
	EXPECT_EQ(mods.back().params.m_flRadius, 48.0f);
	// Pins the struct's layout: adding or moving a member so that either field shifts fails here.
	EXPECT_EQ(offsetof(TerrainModParams, m_flRadius), 28u);
	EXPECT_EQ(offsetof(TerrainModParams, m_flStrength), 56u);

	// Each is journaled too: the host deforms no terrain.
	CHostJournal &journal = m_Host.GetJournal();
	// Drops the entries made by the loop above, so that the next call's entry is the only one of
	// its kind.
	journal.Clear();
	params.m_vCenter.Init(1, 2, 3);
	params.m_vNormal.Init(0, 0, 1);
	params.m_Flags = TMOD_FLAG_SUCKTONORMAL;
	params.m_flStrength = 4.0f;
	Engine()->ApplyTerrainMod(TMOD_SUCKTONORMAL, params);
	const std::vector<const CHostJournal::Entry *> journaled = journal.OfKind("terrainmod");
	ASSERT_EQ(journaled.size(), 1u);
	EXPECT_EQ(journaled[0]->Field("type"), "1");
	EXPECT_EQ(journaled[0]->Field("centre"), "1 2 3");
	EXPECT_EQ(journaled[0]->Field("normal"), "0 0 1");
	EXPECT_EQ(journaled[0]->Field("flags"), "1");
	EXPECT_EQ(journaled[0]->Field("radius"), "48");
	EXPECT_EQ(journaled[0]->Field("strength"), "4");
}

TEST_F(HostEngineServer, TheFileSystemModuleIsTheHostsOwnSoScratchPadsLandInTheWriteDirectory)
{
	// No file system is passed here, so the pad has to find one itself. Reading the file back
	// through the host's file system shows that both are the same.
	IScratchPad3D *pad = CreateScratchPad("lines.pad");
	ASSERT_NE(pad, nullptr);
	pad->ScratchPadDrawLine(ScratchPadVertex(), ScratchPadVertex(Vector(1, 2, 3), ScratchPadColor(1, 1, 1)));
	// The pad is released before the second one loads the file, and the pointer is not used again.
	pad->ScratchPadRelease();

	CScratchPad3D loaded("lines.pad", &m_Host.GetFileSystem());
	ASSERT_TRUE(loaded.ScratchPadLoad());
	ASSERT_EQ(loaded.Commands().Count(), 1);
	EXPECT_EQ(ScratchPadDescribeCommand(*loaded.Commands()[0]), "line");
}
