// The navigation file: what each version holds, the writer's version 9,
// round trips, truncated and inconsistent files, and the per-map check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "navtest.h"
#include "server/nav/navfile.h"

namespace
{
// Little-endian bytes of a file under construction.
struct Bytes
{
	std::string data;
	// Keeps the low eight bits and returns the object, so a whole record can be written as one
	// chain in file order.
	Bytes &U8(unsigned int v)
	{
		data.push_back(static_cast<char>(v & 0xFF));
		return *this;
	}
	// The low byte goes first and U8 drops the rest: 0x401 becomes 01 04. U32 builds on this, so
	// the order doesn't depend on the machine running the test.
	Bytes &U16(unsigned int v) { return U8(v).U8(v >> 8); }
	Bytes &U32(unsigned int v) { return U16(v & 0xFFFF).U16(v >> 16); }
	Bytes &F32(float f)
	{
		// Copies the float's bit pattern instead of converting its value, since the file stores
		// the raw 32 bits.
		uint32 bits;
		memcpy(&bits, &f, 4);
		return U32(bits);
	}
	Bytes &Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
	Bytes &Str(const char *text)
	{
		// The terminating zero is written too and counts towards the length stored before a place
		// name: "Bunker" takes 7 bytes.
		data.append(text, strlen(text) + 1);
		return *this;
	}
};

// A file of the version with two areas side by side: #1 (0..100 x 0..100,
// attributes 0x81, NAV_CROUCH | NAV_AVOID in a byte; 0x401 in two bytes from
// version 9) linked east to #2 and to itself, with one hiding spot (#7) and
// one encounter path naming it; #2 (100..200) linked west to #1, in place
// "Bunker". From version 6 one ladder (#3) whose foot is #1.
std::string VersionFile(unsigned int version)
{
	// Fields are appended in the order the loader reads them, without tags or padding. A field
	// written for the wrong version would shift all that follows it.
	Bytes b;
	b.U32(0xFEEDFACE).U32(version);
	if (version >= 4)
		b.U32(19); // the map file's size
	// A directory of one name, with its length before it. Areas refer to it by position counted
	// from 1, and 0 means no place.
	if (version >= 5)
		b.U16(1).U16(7).Str("Bunker");
	b.U32(2);
	for (unsigned int id = 1; id <= 2; ++id)
	{
		const float x0 = id == 1 ? 0.0f : 100.0f;
		b.U32(id);
		// The attribute field grows from one byte to two at version 9. The value 0x401 needs the
		// second byte, so reading only one would lose a bit and shift the rest.
		if (version >= 9)
			b.U16(id == 1 ? 0x401 : 0);
		else
			b.U8(id == 1 ? 0x81 : 0);
		// The north-west and south-east corners are stored in full, followed by the heights of the
		// other two corners.
		b.Vec(x0, 0, 0).Vec(x0 + 100, 100, 0).F32(0).F32(0);
		// North, east, south, west.
		if (id == 1)
			b.U32(0).U32(2).U32(2).U32(1).U32(0).U32(0);
		else
			b.U32(0).U32(0).U32(0).U32(1).U32(1);
		if (id == 1)
		{
			// One hiding spot. Version 1 stores a bare position, while the other versions put an
			// id before it and flags after it.
			b.U8(1);
			if (version == 1)
				b.Vec(12.5f, 12.5f, 0);
			else
				b.U32(7).Vec(12.5f, 12.5f, 0).U8(HIDING_EXPOSED);
		}
		else
		{
			b.U8(0);
		}
		b.U8(0); // approach entries
		if (id == 1)
		{
			// One encounter path. Before version 3 it holds two area ids, two points, and spots
			// given by position and a float. From version 3 it holds an id and a direction byte
			// for each end, and spots given by id and one byte.
			b.U32(1);
			if (version < 3)
				b.U32(2).U32(2).Vec(0, 0, 0).Vec(1, 1, 1).U8(1).Vec(12.5f, 12.5f, 0).F32(0.5f);
			else
				b.U32(2).U8(EAST).U32(2).U8(EAST).U8(1).U32(7).U8(127);
		}
		else
		{
			b.U32(0);
		}
		if (version >= 5)
			b.U16(id == 2 ? 1 : 0);
		// Two ladder lists, up and then down, each a count followed by ids. Area #1 has ladder #3
		// in its up list.
		if (version >= 7)
		{
			if (id == 1)
				b.U32(1).U32(3).U32(0);
			else
				b.U32(0).U32(0);
		}
		if (version >= 8)
			b.F32(id == 1 ? 4.0f : 0.0f).F32(0.0f);
	}
	if (version >= 6)
	{
		b.U32(1);
		// Id, width, top, bottom, length and direction. The top is at z 100 and the bottom at z 0,
		// which agrees with the length of 100.
		b.U32(3).F32(32).Vec(150, 50, 100).Vec(150, 50, 0).F32(100).U32(SOUTH);
		if (version == 6)
			b.U8(0xAB);
		// Five area ids, of which the last is the area at the ladder's foot. The others are 0, for
		// no area.
		b.U32(0).U32(0).U32(0).U32(0).U32(1);
	}
	return b.data;
}

class NavFileTest : public NavTest
{
protected:
	// Loads the bytes as the current map's file (found on "MOD").
	int LoadBytes(const std::string &bytes, std::string *printed = nullptr)
	{
		// The same path is used for each call, so a test that loads repeatedly replaces the file
		// each time and the next Load reads the new bytes.
		m_Files.AddFile("maps/nav_fixture.nav", bytes, "MOD");
		CSpewCapture spew;
		const int result = Mesh().Load();
		if (printed)
			*printed = spew.Text();
		return result;
	}
	std::string SaveBytes()
	{
		CSpewCapture spew;
		// The spew capture above keeps the save's messages out of the test output. A failed save
		// is recorded here, and the file is still read so that the caller's comparison can run.
		EXPECT_TRUE(Mesh().Save());
		// The file written (no search path), not one a test added.
		return m_Files.FileContents("maps/nav_fixture.nav", "");
	}
	CNavArea *Area(unsigned int id) { return Mesh().GetNavAreaByID(id); }
};
} // namespace

TEST_F(NavFileTest, EveryVersionLoadsWhatItHolds)
{
	// Version 0 has the same layout as version 2 in VersionFile. The others chosen include both
	// sides of several format changes, such as 2 and 3 for encounter paths and 8 and 9 for
	// attributes.
	for (unsigned int version : {0u, 1u, 2u, 3u, 6u, 8u, 9u})
	{
		SCOPED_TRACE(version);
		std::string printed;
		ASSERT_EQ(LoadBytes(VersionFile(version), &printed), NAV_OK) << printed;
		ASSERT_EQ(g_NavAreaList.Count(), 2);
		CNavArea *a = Area(1);
		CNavArea *b = Area(2);
		ASSERT_TRUE(a && b);
		EXPECT_EQ(a->m_attributes, version >= 9 ? 0x401 : 0x81);
		// The east list in the file names #2 and #1 itself, so a count of 1 shows that the second
		// was dropped.
		EXPECT_EQ(a->AdjacentCount(EAST), 1) << "its own id is not a link";
		EXPECT_TRUE(a->IsConnectedTo(b, EAST));
		EXPECT_TRUE(b->IsConnectedTo(a, WEST));
		ASSERT_EQ(a->m_hidingSpots.Count(), 1);
		// Version 1 files store no flags, so the loader has to supply HIDING_IN_COVER.
		EXPECT_EQ(a->m_hidingSpots[0]->m_flags, version == 1 ? HIDING_IN_COVER : HIDING_EXPOSED);
		EXPECT_EQ(a->m_hidingSpots[0]->m_area, a);
		// Old encounter paths are skipped whole.
		ASSERT_EQ(a->m_encounters.Count(), version < 3 ? 0 : 1);
		if (version >= 3)
		{
			ASSERT_EQ(a->m_encounters[0]->spots.Count(), 1);
			EXPECT_EQ(a->m_encounters[0]->spots[0].spot, a->m_hidingSpots[0]);
			// The position is stored in one byte as a fraction of 255, and 127 / 255 is about
			// 0.498.
			EXPECT_NEAR(a->m_encounters[0]->spots[0].fraction, 0.498f, 0.001f);
			// From version 3 the file holds no path points, so they are worked out from the links.
			// The end lies on the edge shared with #2, at x 100, and 36 units above the floor.
			EXPECT_FLOAT_EQ(a->m_encounters[0]->pathEnd.x, 100.0f);
			EXPECT_FLOAT_EQ(a->m_encounters[0]->pathEnd.z, 36.0f);
		}
		EXPECT_EQ(b->m_place, version >= 5 ? Mesh().NameToPlace("Bunker") : 0u);
		// Ladders come from the file from version 6, else from the map's
		// "info_ladder" entities (none here).
		ASSERT_EQ(Mesh().GetLadders().Count(), version >= 6 ? 1 : 0);
		if (version >= 6)
		{
			const CNavLadder *ladder = Mesh().GetLadders()[0];
			EXPECT_EQ(ladder->m_id, 3u);
			EXPECT_EQ(ladder->m_dir, SOUTH) << "the byte after the direction is skipped in version 6 only";
			EXPECT_EQ(ladder->m_bottomArea, a);
			EXPECT_FLOAT_EQ(ladder->m_width, 32.0f);
			// A version 6 file has the ladder but no ladder lists in its areas, so the area's list
			// stays empty until version 7.
			EXPECT_EQ(a->m_ladders[CNavArea::LADDER_UP].Count(), version >= 7 ? 1 : 0);
		}
		EXPECT_FLOAT_EQ(a->m_earliestOccupyTime[0], version >= 8 ? 4.0f : 0.0f);
		EXPECT_TRUE(Mesh().IsLoaded());
	}
}

TEST_F(NavFileTest, BadMagicAndUnknownVersionsAreRefused)
{
	std::string bytes = VersionFile(9);
	bytes[0] = 'x';
	std::string printed;
	EXPECT_EQ(LoadBytes(bytes, &printed), NAV_INVALID_FILE);
	EXPECT_EQ(printed, "Invalid navigation file 'maps\\nav_fixture.nav'.\n");

	bytes = VersionFile(9);
	// Byte 4 is the low byte of the version, and 10 is one above the newest version known here.
	bytes[4] = 10;
	EXPECT_EQ(LoadBytes(bytes, &printed), NAV_BAD_FILE_VERSION);
	EXPECT_EQ(printed, "Unknown navigation file version.\n");
	EXPECT_EQ(g_NavAreaList.Count(), 0);

	// With no file at all the result differs from that for a file that can't be read as a mesh.
	m_Files.RemoveAllFiles();
	EXPECT_EQ(Mesh().Load(), NAV_CANT_ACCESS_FILE);
}

TEST_F(NavFileTest, EveryCutOfAFileIsRefusedAndLeavesTheMeshEmpty)
{
	const std::string whole = VersionFile(9);
	// The first 8 bytes are the magic number and the version, so each cut falls in the data after
	// them. The last cut lacks a single byte.
	for (size_t cut = 8; cut < whole.size(); ++cut)
	{
		std::string printed;
		ASSERT_EQ(LoadBytes(whole.substr(0, cut), &printed), NAV_INVALID_FILE) << cut;
		EXPECT_EQ(printed, "Invalid navigation file 'maps\\nav_fixture.nav'.\n") << cut;
		// A cut may come after areas, spots or ladders have been read, so each list is checked to
		// show that nothing from a half-read file stays behind.
		EXPECT_EQ(g_NavAreaList.Count(), 0) << cut;
		EXPECT_EQ(g_HidingSpotList.Count(), 0) << cut;
		EXPECT_EQ(Mesh().GetLadders().Count(), 0) << cut;
		EXPECT_FALSE(Mesh().IsLoaded()) << cut;
	}
}

TEST_F(NavFileTest, CountsBeyondTheDataAndOversizedRecordsAreRefused)
{
	// Byte offsets in VersionFile(9): the area count at 23 (after 12 bytes of
	// header and the 11-byte place directory), area #1's north connection
	// count at 23 + 4 + 4 + 2 + 24 + 8 = 65.
	std::string bytes = VersionFile(9);
	// Byte 25 is the third of the count's four bytes, so the count goes from 2 to 0xFF0002, over
	// 16 million areas.
	bytes[25] = static_cast<char>(0xFF);
	EXPECT_EQ(LoadBytes(bytes), NAV_INVALID_FILE) << "an area count beyond the data";

	bytes = VersionFile(9);
	// 127 links would need 508 bytes, but the 296-byte file has only 227 left after this count.
	bytes[65] = 0x7F;
	EXPECT_EQ(LoadBytes(bytes), NAV_INVALID_FILE) << "a connection count beyond the data";

	// Seventeen approach entries: one more than an area holds.
	Bytes approach;
	// The rest of this file is well formed and all seventeen entries are present, so the refusal
	// comes from the limit of sixteen and not from missing data.
	approach.U32(0xFEEDFACE).U32(9).U32(19).U16(0).U32(1).U32(1).U16(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0);
	approach.U32(0).U32(0).U32(0).U32(0).U8(0).U8(17);
	for (int i = 0; i < 17; ++i)
		approach.U32(0).U32(0).U8(7).U32(0).U8(7);
	approach.U32(0).U16(0).U32(0).U32(0).F32(0).F32(0).U32(0);
	EXPECT_EQ(LoadBytes(approach.data), NAV_INVALID_FILE);

	// A place name of 257 bytes.
	Bytes place;
	// 256 letters and the terminating zero make 257 bytes, matching the stored length. The name is
	// refused for its size, not for a wrong length.
	place.U32(0xFEEDFACE).U32(9).U32(19).U16(1).U16(257).Str(std::string(256, 'a').c_str()).U32(0).U32(0);
	EXPECT_EQ(LoadBytes(place.data), NAV_INVALID_FILE);
	EXPECT_EQ(g_NavAreaList.Count(), 0);
}

TEST_F(NavFileTest, SaveLoadSaveGivesTheSameBytes)
{
	ASSERT_EQ(LoadBytes(VersionFile(9)), NAV_OK);
	const std::string first = SaveBytes();
	// Only the magic number and version are compared with the hand-made file. Its self-link is
	// dropped on loading, so the bytes as a whole needn't match; the full comparison is between
	// two saves.
	EXPECT_EQ(first.substr(0, 8), VersionFile(9).substr(0, 8));
	ASSERT_EQ(LoadBytes(first), NAV_OK);
	EXPECT_EQ(SaveBytes(), first);
}

TEST_F(NavFileTest, HidingSpotListsBeyond255AreTruncatedWithOneWarning)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	// The file stores the number of spots in one byte, so 255 is the most it can hold and 45 of
	// these 300 are cut.
	for (int i = 0; i < 300; ++i)
		area->m_hidingSpots.AddToTail(Mesh().CreateHidingSpot());
	CSpewCapture spew;
	ASSERT_TRUE(Mesh().Save());
	const std::string warning = "Warning: NavArea #" + std::to_string(area->m_id) + ": Truncated hiding spot list to 255\n";
	// The first and last match are at the same place when the warning appears once, but also when
	// it is missing, since both searches then return npos. The next check rules that out.
	EXPECT_EQ(spew.Text(SPEW_WARNING).find(warning), spew.Text(SPEW_WARNING).rfind(warning));
	EXPECT_NE(spew.Text(SPEW_WARNING).find(warning), std::string::npos);
	// Loading the file again shows that the stored count and the spots written agree. A count of
	// 255 followed by 300 spots would throw off the fields after them.
	ASSERT_EQ(Mesh().Load(), NAV_OK);
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_EQ(g_NavAreaList[0]->m_hidingSpots.Count(), 255);
}

TEST_F(NavFileTest, EncounterPositionHalfIsStoredAs127)
{
	CNavArea *a = AddFlatArea(0, 0, 100, 100);
	CNavArea *b = AddFlatArea(100, 0, 200, 100);
	a->ConnectTo(b, EAST);
	HidingSpot *spot = Mesh().CreateHidingSpot();
	a->m_hidingSpots.AddToTail(spot);
	EncounterRecord *record = new EncounterRecord;
	record->from = b;
	record->fromDir = EAST;
	record->to = b;
	record->toDir = EAST;
	// 0.5 * 255 is 127.5, and the fraction is dropped, leaving 127, or 0x7f.
	record->spots.AddToTail(EncounterSpot{0.5f, spot});
	a->m_encounters.AddToTail(record);
	const std::string bytes = SaveBytes();
	// The record's last byte is the position.
	const std::string tail = std::string("\x01", 1) + std::string(reinterpret_cast<const char *>(&spot->m_id), 4) + "\x7f";
	EXPECT_NE(bytes.find(tail), std::string::npos);
}

TEST_F(NavFileTest, EncounterSpotsNameTheFirstSpotOfTheirIdAndPathsAddedLaterAreFreedWithTheFilesPaths)
{
	// #1, linked east to #2, holds spots #7, #7 again and #8, and three paths
	// from and to #2 naming #8; #7 and #8; and a missing #9.
	Bytes b;
	b.U32(0xFEEDFACE).U32(9).U32(19).U16(0).U32(2);
	b.U32(1).U16(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0).U32(0).U32(1).U32(2).U32(0).U32(0);
	// The two spots #7 differ in position and flags and are separate objects, so a path naming #7
	// can be traced to one of them by its pointer.
	b.U8(3).U32(7).Vec(10, 10, 0).U8(HIDING_IN_COVER).U32(7).Vec(20, 20, 0).U8(HIDING_EXPOSED);
	b.U32(8).Vec(30, 30, 0).U8(HIDING_IN_COVER).U8(0);
	b.U32(3);
	b.U32(2).U8(EAST).U32(2).U8(EAST).U8(1).U32(8).U8(0);
	// The spots are listed out of step with the area's own list, and 255 is the largest position,
	// read back as 255 / 255 = 1.
	b.U32(2).U8(EAST).U32(2).U8(EAST).U8(2).U32(7).U8(51).U32(8).U8(255);
	b.U32(2).U8(EAST).U32(2).U8(EAST).U8(1).U32(9).U8(0);
	b.U16(0).U32(0).U32(0).F32(0).F32(0);
	b.U32(2).U16(0).Vec(100, 0, 0).Vec(200, 100, 0).F32(0).F32(0).U32(0).U32(0).U32(0).U32(1).U32(1);
	b.U8(0).U8(0).U32(0).U16(0).U32(0).U32(0).F32(0).F32(0);
	b.U32(0);
	std::string printed;
	ASSERT_EQ(LoadBytes(b.data, &printed), NAV_OK) << printed;
	CNavArea *a = Area(1);
	ASSERT_TRUE(a);
	ASSERT_EQ(a->m_hidingSpots.Count(), 3);
	ASSERT_EQ(a->m_encounters.Count(), 3);
	ASSERT_EQ(a->m_encounters[1]->spots.Count(), 2);
	EXPECT_EQ(a->m_encounters[0]->spots[0].spot, a->m_hidingSpots[2]);
	EXPECT_EQ(a->m_encounters[1]->spots[0].spot, a->m_hidingSpots[0]) << "the first spot #7";
	EXPECT_EQ(a->m_encounters[1]->spots[1].spot, a->m_hidingSpots[2]);
	EXPECT_FLOAT_EQ(a->m_encounters[1]->spots[1].fraction, 1.0f);
	// The path that names the missing #9 is kept with a null spot, so code that walks the spots
	// must allow for null.
	EXPECT_EQ(a->m_encounters[2]->spots[0].spot, nullptr);
	EXPECT_NE(printed.find("CNavArea::PostLoad: Corrupt navigation data. Missing Hiding Spot\n"), std::string::npos);

	// Paths made after the load sit beside the file's until both are freed:
	// by clearing the derived data, and by the reset of the next load.
	EncounterRecord *added = new EncounterRecord;
	added->spots.AddToTail(EncounterSpot{0.5f, a->m_hidingSpots[0]});
	a->m_encounters.AddToTail(added);
	a->ClearDerivedData();
	EXPECT_EQ(a->m_encounters.Count(), 0);
	ASSERT_EQ(LoadBytes(b.data), NAV_OK);
	Area(1)->m_encounters.AddToTail(new EncounterRecord);
	ASSERT_EQ(LoadBytes(b.data), NAV_OK);
	// The load before added a fourth path. Finding 3 again shows that the reset removed it
	// together with the file's own.
	EXPECT_EQ(Area(1)->m_encounters.Count(), 3);
}

TEST_F(NavFileTest, AnUnknownPlaceNameLeavesItsAreasWithoutPlaceAndShiftsNothing)
{
	Bytes b;
	// "Nowhere" is entry 1 and "Bunker" entry 2. The unknown name must keep its position, or area
	// #2, which refers to entry 2, would get the wrong place or none.
	b.U32(0xFEEDFACE).U32(9).U32(19).U16(2).U16(8).Str("Nowhere").U16(7).Str("Bunker").U32(2);
	for (unsigned int id = 1; id <= 2; ++id)
	{
		b.U32(id).U16(0).Vec(100.0f * static_cast<float>(id), 0, 0).Vec(100.0f * static_cast<float>(id) + 100, 100, 0);
		// The area's id also serves as its place entry, so area #1 names "Nowhere" and area #2
		// names "Bunker".
		b.F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U8(0).U8(0).U32(0).U16(id).U32(0).U32(0).F32(0).F32(0);
	}
	b.U32(0);
	ASSERT_EQ(LoadBytes(b.data), NAV_OK);
	EXPECT_EQ(Area(1)->m_place, 0u);
	EXPECT_EQ(Area(2)->m_place, Mesh().NameToPlace("Bunker"));
}

TEST_F(NavFileTest, AFileForAnotherBuildOfTheMapIsReportedUnlessItComesFromGame)
{
	std::string bytes = VersionFile(9);
	// Byte 8 is the low byte of the stored map size, which was 19.
	bytes[8] = 20; // the map was 20 bytes when the mesh was saved
	std::string printed;
	// A size mismatch is reported but doesn't stop the load, so the result is still NAV_OK.
	ASSERT_EQ(LoadBytes(bytes, &printed), NAV_OK);
	EXPECT_NE(printed.find("The Navigation Mesh was built using a different version of this map.\n"), std::string::npos);
	EXPECT_FALSE(Mesh().IsFromCurrentMap());

	m_Files.RemoveAllFiles();
	m_Files.AddFile("maps/nav_fixture.bsp", "a map of 19 bytes.\n", "GAME");
	// The same mismatched bytes are now found on "GAME", so neither the message nor the flag may
	// appear. LoadBytes isn't used because it would put the file on "MOD".
	m_Files.AddFile("maps/nav_fixture.nav", bytes, "GAME");
	CSpewCapture spew;
	ASSERT_EQ(Mesh().Load(), NAV_OK);
	EXPECT_EQ(spew.Text().find("different version"), std::string::npos);
	EXPECT_TRUE(Mesh().IsFromCurrentMap());
}

TEST_F(NavFileTest, BrokenLinksAreReportedAndLeftEmpty)
{
	std::string bytes = VersionFile(9);
	// Area #1's first east link (at 65 + 4 + 4, see above) names #2; make it
	// #9.
	bytes[73] = 9;
	std::string printed;
	ASSERT_EQ(LoadBytes(bytes, &printed), NAV_OK);
	EXPECT_NE(printed.find("CNavArea::PostLoad: Corrupt navigation data. Cannot connect Navigation Areas.\n"),
		std::string::npos);
	// The other east entry is the area's own id, which is dropped as well, so no link is left on
	// that side.
	EXPECT_EQ(Area(1)->AdjacentCount(EAST), 0);
}

TEST_F(NavFileTest, TheConsistencyCheckGivesEachMapItsVerdict)
{
	m_Files.AddFile("maps/a_missing.bsp", "12345", "MOD");
	m_Files.AddFile("maps/b_current.bsp", "12345", "MOD");
	// These files stop after the magic number, version and map size, so the verdict has to come
	// from those 12 bytes. Here the stored size of 5 matches the map's.
	m_Files.AddFile("maps/b_current.nav", Bytes().U32(0xFEEDFACE).U32(9).U32(5).data, "MOD");
	m_Files.AddFile("maps/c_invalid.bsp", "12345", "MOD");
	m_Files.AddFile("maps/c_invalid.nav", "junk", "MOD");
	m_Files.AddFile("maps/d_old.bsp", "12345", "MOD");
	m_Files.AddFile("maps/d_old.nav", Bytes().U32(0xFEEDFACE).U32(3).U32(5).data, "MOD");
	m_Files.AddFile("maps/e_rebuilt.bsp", "123456", "MOD");
	// The mesh records a map of 5 bytes, but the map now has 6, so it was built from an earlier
	// one.
	m_Files.AddFile("maps/e_rebuilt.nav", Bytes().U32(0xFEEDFACE).U32(9).U32(5).data, "MOD");
	EXPECT_EQ(Nav({"nav_check_file_consistency"}),
		"Missing nav file for a_missing.bsp\n"
		"The nav file for b_current.bsp is up-to-date\n"
		"Invalid nav file for c_invalid.bsp\n"
		"Old nav file for d_old.bsp\n"
		"The nav file for e_rebuilt.bsp is built from an old version of the map\n");
	// The check opens several files and a search over the maps. Both must be closed on every path,
	// including those for the invalid and old files.
	EXPECT_EQ(m_Files.OpenFiles(), 0);
	EXPECT_EQ(m_Files.OpenFinds(), 0);
}

TEST_F(NavFileTest, LoadAndSaveCommandsReportTheirOutcome)
{
	// No mesh file has been added at this point, so the load fails for want of a file.
	EXPECT_EQ(Nav({"nav_load"}), "ERROR: Navigation Mesh load failed.\n");
	AddFlatArea(0, 0, 100, 100);
	EXPECT_NE(Nav({"nav_save"}).find("Navigation map '.\\maps\\nav_fixture.nav' saved.\n"), std::string::npos);
	// The same command that has just succeeded now fails, so the error comes from the file system
	// refusing the write.
	m_Files.SetReadOnly(true);
	EXPECT_NE(Nav({"nav_save"}).find("ERROR: Cannot save navigation map '.\\maps\\nav_fixture.nav'.\n"),
		std::string::npos);
}
