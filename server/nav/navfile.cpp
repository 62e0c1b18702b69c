// The navigation file: loading, saving and checking a map's ".nav" file.
#include "server/nav/navfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/ifilesystem.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/nav/navarea.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
// The largest navigation file read (the mesh of a very large map is a few
// megabytes).
constexpr unsigned int kMaxNavFileSize = 256u << 20;

// Smallest records of a version, for bounding counts by the bytes left.
size_t MinAreaRecordSize(uint32 version)
{
	// Sums what every area record holds even when its lists are empty: id, attributes, two
	// corners, two corner heights, four connection counts, the hiding spot count, the approach
	// count and the encounter count. Version 1 gives 59 bytes and version 9, with the additions
	// below, 78. A field added to CNavArea::Save and Load has to be added here too. A figure too
	// large would refuse valid files, one too small only loosens the bound.
	size_t size = 4 + (version >= 9 ? 2 : 1) + 12 + 12 + 4 + 4 + 4 * 4 + 1 + 1 + 4;
	// The place entry, two bytes.
	if (version >= 5)
		size += 2;
	// The counts of the two ladder lists, four bytes each.
	if (version >= 7)
		size += 8;
	// The two earliest occupy times, one float each.
	if (version >= 8)
		size += 8;
	return size;
}

size_t MinLadderRecordSize(uint32 version)
{
	// Id, width, top, bottom, length and facing, then the five area ids: 60 bytes, or 61 in
	// version 6, whose records hold one extra byte that CNavLadder::Load skips.
	return 4 + 4 + 12 + 12 + 4 + 4 + (version == 6 ? 1 : 0) + 5 * 4;
}

// A count read from the file that must fit in the bytes left at the given
// size per entry.
bool ReadCount32(CNavFileReader &in, size_t entrySize, uint32 &count)
{
	if (!in.ReadU32(count))
		return false;
	// Dividing the bytes left, rather than multiplying the count, keeps a huge count from wrapping
	// around. With 10 bytes left and 4 per entry the limit is 2, so a count of 3 fails. Callers
	// size arrays by the count, so this has to run before they allocate.
	if (entrySize > 0 && count > in.Remaining() / entrySize)
	{
		in.Fail();
		return false;
	}
	return true;
}

// The spot of the table with the id, or none.
HidingSpot *FindSpot(const std::vector<NavSpotById> &table, uint32 id)
{
	// A binary search, so the table must be in ascending id order, as SpotsById leaves it.
	// lower_bound gives the first entry not below the id, which may be a larger one, hence the
	// equality test.
	const auto at = std::lower_bound(table.begin(), table.end(), id,
		[](const NavSpotById &entry, uint32 wanted) { return entry.id < wanted; });
	return at != table.end() && at->id == id ? at->spot : nullptr;
}

// g_HidingSpotList by id: each id once, with the first spot of the list
// that holds it.
std::vector<NavSpotById> SpotsById()
{
	std::vector<NavSpotById> table;
	table.reserve(static_cast<size_t>(g_HidingSpotList.Count()));
	for (HidingSpot *spot : g_HidingSpotList)
		table.push_back({spot->m_id, spot});
	// The sort has to be stable: std::unique keeps the first of each run of equal ids, and only a
	// stable sort makes that the first in list order. Spots 7(A), 3(B), 7(C) become 3(B), 7(A).
	std::stable_sort(table.begin(), table.end(),
		[](const NavSpotById &a, const NavSpotById &b) { return a.id < b.id; });
	table.erase(std::unique(table.begin(), table.end(),
					[](const NavSpotById &a, const NavSpotById &b) { return a.id == b.id; }),
		table.end());
	return table;
}

const char *MapName()
{
	// Yields an empty name instead of null, so the result can go straight to a %s.
	return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
}
} // namespace

// ---------------------------------------------------------------------------
// Bytes.

bool CNavFileReader::Read(void *out, size_t count)
{
	// Compares with the bytes left instead of adding count to the position, a sum that could wrap.
	// A failure sticks: every later Read or Skip fails as well, even one that would fit, and
	// neither the output nor the position changes.
	if (m_bFailed || count > m_nSize - m_nPos)
	{
		m_bFailed = true;
		return false;
	}
	memcpy(out, m_pData + m_nPos, count);
	m_nPos += count;
	return true;
}

bool CNavFileReader::ReadU16(uint16 &value)
{
	uint8 bytes[2];
	if (!Read(bytes, 2))
		return false;
	// Assembled low byte first, so the result doesn't depend on the byte order of the machine:
	// 0x34, 0x12 gives 0x1234.
	value = static_cast<uint16>(bytes[0] | (bytes[1] << 8));
	return true;
}

bool CNavFileReader::ReadU32(uint32 &value)
{
	uint8 bytes[4];
	if (!Read(bytes, 4))
		return false;
	// Each byte is widened to uint32 before its shift. Left as an int, a top byte of 0x80 or more
	// would be shifted into the sign bit.
	value = static_cast<uint32>(bytes[0]) | (static_cast<uint32>(bytes[1]) << 8) |
			(static_cast<uint32>(bytes[2]) << 16) | (static_cast<uint32>(bytes[3]) << 24);
	return true;
}

bool CNavFileReader::ReadFloat(float &value)
{
	uint32 bits;
	if (!ReadU32(bits))
		return false;
	// Copies the bit pattern, which a pointer cast could not do within the aliasing rules. Any
	// pattern is accepted, including infinities and NaN.
	memcpy(&value, &bits, sizeof(value));
	return true;
}

bool CNavFileReader::ReadVector(Vector &value)
{
	// Stops at the first component that fails, so after a false return the earlier components may
	// already be overwritten.
	return ReadFloat(value.x) && ReadFloat(value.y) && ReadFloat(value.z);
}

bool CNavFileReader::Skip(size_t count)
{
	// The same bound and sticky failure as Read, for bytes whose contents aren't needed.
	if (m_bFailed || count > m_nSize - m_nPos)
	{
		m_bFailed = true;
		return false;
	}
	m_nPos += count;
	return true;
}

void CNavFileWriter::Write(const void *data, size_t count)
{
	const uint8 *bytes = static_cast<const uint8 *>(data);
	// Everything gathers in memory and nothing reaches the disk here; CNavMesh::Save writes the
	// whole buffer at the end.
	m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
}

void CNavFileWriter::WriteU16(uint16 value)
{
	// Low byte first, the counterpart of ReadU16.
	const uint8 bytes[2] = {static_cast<uint8>(value), static_cast<uint8>(value >> 8)};
	Write(bytes, 2);
}

void CNavFileWriter::WriteU32(uint32 value)
{
	const uint8 bytes[4] = {static_cast<uint8>(value), static_cast<uint8>(value >> 8),
		static_cast<uint8>(value >> 16), static_cast<uint8>(value >> 24)};
	Write(bytes, 4);
}

void CNavFileWriter::WriteFloat(float value)
{
	uint32 bits;
	memcpy(&bits, &value, sizeof(bits));
	WriteU32(bits);
}

void CNavFileWriter::WriteVector(const Vector &value)
{
	WriteFloat(value.x);
	WriteFloat(value.y);
	WriteFloat(value.z);
}

// ---------------------------------------------------------------------------
// Names.

const char *CNavMesh::GetFilename() const
{
	// One buffer shared by all calls: the next call overwrites the name returned by the last, so a
	// caller that keeps it must copy it, as CNavMesh::Save does.
	static char filename[256];
	char gameDir[256] = ".";
	if (engine)
		engine->GetGameDir(gameDir, sizeof(gameDir));
	// A longer name is cut to the buffer.
	if (snprintf(filename, sizeof(filename), "%s\\maps\\%s.nav", gameDir, MapName()) >= static_cast<int>(sizeof(filename)))
		filename[sizeof(filename) - 1] = '\0';
	return filename;
}

const char *GetBspFilename()
{
	// Relative to the file system's search paths, unlike GetFilename, which puts the game
	// directory in front. This too is a single buffer that the next call overwrites.
	static char filename[256];
	if (snprintf(filename, sizeof(filename), "maps\\%s.bsp", MapName()) >= static_cast<int>(sizeof(filename)))
		filename[sizeof(filename) - 1] = '\0';
	return filename;
}

// ---------------------------------------------------------------------------
// Areas.

void CNavArea::Save(CNavFileWriter &out) const
{
	// The order and widths here are the format of the current version, and Load must read them
	// back the same way. Other areas, spots and ladders are written as ids, since pointers mean
	// nothing in a file.
	out.WriteU32(m_id);
	out.WriteU16(m_attributes);
	out.WriteVector(m_nwCorner);
	out.WriteVector(m_seCorner);
	out.WriteFloat(m_neHeight);
	out.WriteFloat(m_swHeight);
	for (const CUtlVector<CNavArea *> &list : m_connections)
	{
		out.WriteU32(static_cast<uint32>(list.Count()));
		for (const CNavArea *area : list)
			out.WriteU32(area->m_id);
	}

	int spotCount = m_hidingSpots.Count();
	// The count is stored in one byte. Without the cut, 256 spots would be written as a count of 0
	// followed by 256 records, and everything after them would be read out of place.
	if (spotCount > 255)
	{
		spotCount = 255;
		Warning("Warning: NavArea #%d: Truncated hiding spot list to 255\n", m_id);
	}
	out.WriteU8(static_cast<uint8>(spotCount));
	for (int i = 0; i < spotCount; ++i)
	{
		const HidingSpot *spot = m_hidingSpots[i];
		out.WriteU32(spot->m_id);
		out.WriteVector(spot->m_pos);
		out.WriteU8(spot->m_flags);
	}

	out.WriteU8(m_approachCount);
	for (int i = 0; i < m_approachCount; ++i)
	{
		const ApproachRecord &record = m_approach[i];
		// Id 0 is written where there is no area.
		out.WriteU32(record.here ? record.here->m_id : 0);
		out.WriteU32(record.prev ? record.prev->m_id : 0);
		out.WriteU8(static_cast<uint8>(record.prevHow));
		out.WriteU32(record.next ? record.next->m_id : 0);
		out.WriteU8(static_cast<uint8>(record.nextHow));
	}

	// Only ids and directions are stored for a path. Its end points are left out, because PostLoad
	// works them out again from the areas.
	out.WriteU32(static_cast<uint32>(m_encounters.Count()));
	for (const EncounterRecord *record : m_encounters)
	{
		out.WriteU32(record->from ? record->from->m_id : 0);
		out.WriteU8(static_cast<uint8>(record->fromDir));
		out.WriteU32(record->to ? record->to->m_id : 0);
		out.WriteU8(static_cast<uint8>(record->toDir));
		int count = record->spots.Count();
		if (count > 255)
		{
			count = 255;
			Warning("Warning: NavArea #%d: Truncated encounter spot list to 255\n", m_id);
		}
		out.WriteU8(static_cast<uint8>(count));
		for (int i = 0; i < count; ++i)
		{
			const EncounterSpot &entry = record->spots[i];
			out.WriteU32(entry.spot ? entry.spot->m_id : 0);
			// The fraction is packed into one byte, clamped to 0..255 and cut down to a whole
			// number: 0.5 gives 127.5, stored as 127 and read back as about 0.498. A NaN fails the
			// first comparison and is stored as 0.
			const float scaled = entry.fraction * 255.0f;
			out.WriteU8(static_cast<uint8>(scaled > 0.0f ? (scaled < 255.0f ? scaled : 255.0f) : 0.0f));
		}
	}

	// Entries count from one so that 0 can mean no place. A place missing from the directory is
	// written as 0 as well, so CNavMesh::Save has to complete the directory before it saves the
	// first area.
	uint16 placeEntry = 0;
	if (m_place != 0)
	{
		for (size_t i = 0; i < out.m_PlaceDirectory.size(); ++i)
		{
			if (out.m_PlaceDirectory[i] == m_place)
			{
				placeEntry = static_cast<uint16>(i + 1);
				break;
			}
		}
	}
	out.WriteU16(placeEntry);

	for (const CUtlVector<CNavLadder *> &list : m_ladders)
	{
		out.WriteU32(static_cast<uint32>(list.Count()));
		for (const CNavLadder *ladder : list)
			out.WriteU32(ladder->m_id);
	}
	out.WriteFloat(m_earliestOccupyTime[0]);
	out.WriteFloat(m_earliestOccupyTime[1]);
}

// Reads one record and leaves its references as ids in links, because the areas and ladders they
// name may not have been read yet; PostLoad turns them into pointers. Each version check must
// match what files of that version hold, since one byte too many or too few shifts all that
// follows. On false the area is only partly filled and the caller has to drop the mesh.
bool CNavArea::Load(CNavFileReader &in, unsigned int version, NavAreaFileLinks &links)
{
	uint32 id;
	if (!in.ReadU32(id))
		return false;
	m_id = id;
	LinksChanged();
	// Keeps the counter above every id read, so that areas made later don't take an id already in
	// use. After ids 5, 12 and 7 it stands at 13.
	if (id >= s_nextID)
		s_nextID = id + 1;

	// Attributes take two bytes from version 9 on and one byte before that.
	if (version >= 9)
	{
		uint16 attributes;
		if (!in.ReadU16(attributes))
			return false;
		m_attributes = attributes;
	}
	else
	{
		uint8 attributes;
		if (!in.ReadU8(attributes))
			return false;
		m_attributes = attributes;
	}

	if (!in.ReadVector(m_nwCorner) || !in.ReadVector(m_seCorner))
		return false;
	RecomputeCenter();
	if (!in.ReadFloat(m_neHeight) || !in.ReadFloat(m_swHeight))
		return false;
	UpdateUnderwater();

	// One pool of ids serves all areas. Ranges are kept as a start index and a count, since
	// pointers into the pool would go stale when it grows.
	std::vector<uint32> &ids = *links.ids;
	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		uint32 count;
		if (!ReadCount32(in, 4, count))
			return false;
		links.connections[d].first = static_cast<uint32>(ids.size());
		for (uint32 i = 0; i < count; ++i)
		{
			uint32 other;
			if (!in.ReadU32(other))
				return false;
			// An area's link to itself is dropped. The count kept below is therefore how far the
			// pool grew, not the count in the file: three ids of which one is the area's own give
			// a range of 2.
			if (other != m_id)
				ids.push_back(other);
		}
		links.connections[d].count = static_cast<uint32>(ids.size()) - links.connections[d].first;
	}

	uint8 spotCount;
	if (!in.ReadU8(spotCount))
		return false;
	// Spots the bytes left cannot hold fail the file before anything is made
	// for them.
	if (static_cast<size_t>(spotCount) * (version == 1 ? 12 : 17) > in.Remaining())
	{
		in.Fail();
		return false;
	}
	m_hidingSpots.EnsureCapacity(spotCount);
	for (int i = 0; i < spotCount; ++i)
	{
		// Version 1 stores only a position, 12 bytes against 17 later. The spot keeps the id it
		// got on creation and is taken to be in cover.
		if (version == 1)
		{
			Vector pos;
			if (!in.ReadVector(pos))
				return false;
			HidingSpot *spot = g_pNavMesh->CreateHidingSpot();
			spot->m_pos = pos;
			spot->m_flags = HIDING_IN_COVER;
			m_hidingSpots.AddToTail(spot);
			continue;
		}
		uint32 spotId;
		Vector pos;
		uint8 flags;
		if (!in.ReadU32(spotId) || !in.ReadVector(pos) || !in.ReadU8(flags))
			return false;
		// Created only once the whole record has been read, so a short file leaves no half-filled
		// spot behind.
		HidingSpot *spot = g_pNavMesh->CreateHidingSpot();
		spot->m_id = spotId;
		spot->m_pos = pos;
		spot->m_flags = flags;
		// As with area ids, the counter stays above every id the file uses.
		if (spotId >= HidingSpot::NextID())
			HidingSpot::SetNextID(spotId + 1);
		m_hidingSpots.AddToTail(spot);
	}

	uint8 approachCount;
	if (!in.ReadU8(approachCount))
		return false;
	// The records go into the fixed array m_approach, so a larger count would write past its end.
	if (approachCount > MAX_APPROACH_AREAS)
	{
		in.Fail();
		return false;
	}
	m_approachCount = approachCount;
	links.approach.first = static_cast<uint32>(ids.size());
	for (int i = 0; i < approachCount; ++i)
	{
		uint32 here;
		uint32 prev;
		uint32 next;
		uint8 prevHow;
		uint8 nextHow;
		if (!in.ReadU32(here) || !in.ReadU32(prev) || !in.ReadU8(prevHow) || !in.ReadU32(next) || !in.ReadU8(nextHow))
			return false;
		ids.push_back(here);
		ids.push_back(prev);
		ids.push_back(next);
		// This range counts records, not ids: each record puts three ids in the pool, and PostLoad
		// steps by three. The other ranges count ids.
		++links.approach.count;
		m_approach[i] = ApproachRecord();
		m_approach[i].prevHow = prevHow;
		m_approach[i].nextHow = nextHow;
	}

	uint32 encounterCount;
	// Before version 3 a path has another layout: 32 bytes, a spot count, then 16 bytes per spot.
	// These are stepped over and the area gets no encounters. Such files also end the area record
	// here, so returning leaves the reader at the next area.
	if (version < 3)
	{
		if (!ReadCount32(in, 4 + 4 + 12 + 12 + 1, encounterCount))
			return false;
		for (uint32 i = 0; i < encounterCount; ++i)
		{
			uint8 count;
			if (!in.Skip(4 + 4 + 12 + 12) || !in.ReadU8(count) || !in.Skip(static_cast<size_t>(count) * 16))
				return false;
		}
		return true;
	}
	if (!ReadCount32(in, 4 + 1 + 4 + 1 + 1, encounterCount))
		return false;
	m_encounters.EnsureCapacity(static_cast<int>(encounterCount));
	// The paths of an area and their spots come in one block each (a file
	// holds a thousand paths or more); the spots are counted ahead (a path
	// takes 11 bytes and 5 more a spot).
	EncounterRecord *block = nullptr;
	EncounterSpot *spotBlock = nullptr;
	size_t spotsLeft = 0;
	// The block is made only when the area has none yet; otherwise each record is allocated singly
	// below. Records inside the block belong to m_fileEncounters and must not be deleted one by
	// one.
	if (!m_fileEncounters && encounterCount > 0)
	{
		m_fileEncounters.reset(new EncounterRecord[encounterCount]);
		m_fileEncounterCount = encounterCount;
		block = m_fileEncounters.get();
		// A copy of the reader has its own position, so counting ahead doesn't move the real one.
		CNavFileReader ahead = in;
		for (uint32 i = 0; i < encounterCount; ++i)
		{
			uint8 count;
			// Ten bytes come before the count: two ids of four bytes and two directions of one. A
			// short file merely ends the counting, since the main loop meets the same shortage and
			// fails the load.
			if (!ahead.Skip(10) || !ahead.ReadU8(count) || !ahead.Skip(static_cast<size_t>(count) * 5))
				break;
			spotsLeft += count;
		}
		if (spotsLeft > 0)
		{
			m_fileEncounterSpots.reset(new EncounterSpot[spotsLeft]);
			spotBlock = m_fileEncounterSpots.get();
		}
	}
	links.encounters.first = static_cast<uint32>(ids.size());
	for (uint32 i = 0; i < encounterCount; ++i)
	{
		EncounterRecord *record = block ? block + i : new EncounterRecord;
		// Added before its bytes are read, so the area still holds the record if the read below
		// fails.
		m_encounters.AddToTail(record);
		uint32 from;
		uint32 to;
		uint8 fromDir;
		uint8 toDir;
		uint8 count;
		// A direction names one of the four sides: anything else makes the
		// file invalid.
		if (!in.ReadU32(from) || !in.ReadU8(fromDir) || !in.ReadU32(to) || !in.ReadU8(toDir) || !in.ReadU8(count) ||
			fromDir >= NUM_DIRECTIONS || toDir >= NUM_DIRECTIONS)
			return false;
		record->fromDir = fromDir;
		record->toDir = toDir;
		// The spot count goes into the pool among the ids because PostLoad needs it to find where
		// the next path starts. Two paths with 3 and 0 spots take 3 + 3 + 3 + 0 = 9 entries.
		ids.push_back(from);
		ids.push_back(to);
		ids.push_back(count);
		if (static_cast<size_t>(count) * 5 > in.Remaining())
		{
			in.Fail();
			return false;
		}
		// The test against spotsLeft keeps each slice inside the block. Paths without spots, and
		// areas for which no block was made, use a list with memory of its own.
		if (count > 0 && count <= spotsLeft)
		{
			// The path's list over its share of the block.
			CUtlVector<EncounterSpot> spots(spotBlock, count, count);
			record->spots.Swap(spots);
			spotBlock += count;
			spotsLeft -= count;
		}
		else
		{
			record->spots.EnsureCapacity(count);
			record->spots.SetCount(count);
		}
		for (int s = 0; s < count; ++s)
		{
			uint32 spotId;
			uint8 parameter;
			if (!in.ReadU32(spotId) || !in.ReadU8(parameter))
				return false;
			ids.push_back(spotId);
			// The factor is 1/255, so the stored byte 255 gives 1 and 0 gives 0.
			record->spots[s].fraction = static_cast<float>(parameter) * 0.003921569f;
		}
	}
	links.encounters.count = static_cast<uint32>(ids.size()) - links.encounters.first;

	if (version < 5)
		return true;
	uint16 placeEntry;
	if (!in.ReadU16(placeEntry))
		return false;
	const std::vector<unsigned int> *directory = links.placeDirectory;
	// Turns the one-based entry back into a place: entry 1 is the first name of the directory. 0
	// or an entry past its end leaves the area without a place.
	m_place = (directory && placeEntry >= 1 && placeEntry <= directory->size()) ? (*directory)[placeEntry - 1u] : 0;

	if (version < 7)
		return true;
	for (int list = 0; list < 2; ++list)
	{
		uint32 count;
		if (!ReadCount32(in, 4, count))
			return false;
		const size_t first = ids.size();
		for (uint32 i = 0; i < count; ++i)
		{
			uint32 ladderId;
			if (!in.ReadU32(ladderId))
				return false;
			// Drops an id already held in this same list: 4, 9, 4 is kept as 4, 9. The scan starts
			// at first, so the other list may name the same ladder.
			bool held = false;
			for (size_t k = first; k < ids.size(); ++k)
				held = held || ids[k] == ladderId;
			if (!held)
				ids.push_back(ladderId);
		}
		links.ladders[list].first = static_cast<uint32>(first);
		links.ladders[list].count = static_cast<uint32>(ids.size() - first);
	}

	if (version < 8)
		return true;
	return in.ReadFloat(m_earliestOccupyTime[0]) && in.ReadFloat(m_earliestOccupyTime[1]);
}

// Second step of loading: turns the ids gathered by Load into pointers. All areas, ladders and
// hiding spots must have been read and the areas added to the grid beforehand. An id that can't be
// resolved is reported and turns the result into NAV_CORRUPT_DATA, but the work goes on with the
// remaining links.
int CNavArea::PostLoad(const NavAreaFileLinks &links)
{
	int result = NAV_OK;
	LinksChanged();
	// A raw pointer is good enough by now, since the pool no longer grows once the areas are read.
	const uint32 *ids = links.ids ? links.ids->data() : nullptr;
	for (int list = 0; list < 2; ++list)
	{
		m_ladders[list].RemoveAll();
		const NavIdRange range = links.ladders[list];
		m_ladders[list].EnsureCapacity(static_cast<int>(range.count));
		for (uint32 k = 0; k < range.count; ++k)
		{
			const uint32 id = ids[range.first + k];
			CNavLadder *ladder = g_pNavMesh->GetLadderByID(id);
			if (ladder)
			{
				if (!m_ladders[list].HasElement(ladder))
					m_ladders[list].AddToTail(ladder);
			}
			else if (id != 0)
			{
				Msg("CNavArea::PostLoad: Corrupt navigation ladder data. Cannot connect Navigation Areas.\n");
				result = NAV_CORRUPT_DATA;
			}
		}
	}

	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		m_connections[d].RemoveAll();
		const NavIdRange range = links.connections[d];
		m_connections[d].EnsureCapacity(static_cast<int>(range.count));
		for (uint32 k = 0; k < range.count; ++k)
		{
			const uint32 id = ids[range.first + k];
			CNavArea *area = g_pNavMesh->GetNavAreaByID(id);
			if (area)
			{
				m_connections[d].AddToTail(area);
			}
			else if (id != 0)
			{
				Msg("CNavArea::PostLoad: Corrupt navigation data. Cannot connect Navigation Areas.\n");
				result = NAV_CORRUPT_DATA;
			}
		}
	}

	// Bounded by both counts, so links without approach data leave the records as they are. With
	// the range starting at 10, record 2 uses entries 16, 17 and 18.
	for (int i = 0; i < m_approachCount && static_cast<uint32>(i) < links.approach.count; ++i)
	{
		const uint32 *entry = ids + links.approach.first + 3 * static_cast<uint32>(i);
		m_approach[i].here = g_pNavMesh->GetNavAreaByID(entry[0]);
		m_approach[i].prev = g_pNavMesh->GetNavAreaByID(entry[1]);
		m_approach[i].next = g_pNavMesh->GetNavAreaByID(entry[2]);
	}

	// Each path's ids: from, to, the spot count, the spot ids.
	const uint32 *entry = links.encounters.count ? ids + links.encounters.first : nullptr;
	// Entries differ in length, so they can't be indexed; the loop walks them and stops when fewer
	// than the three leading values remain.
	const uint32 *const entriesEnd = entry ? entry + links.encounters.count : nullptr;
	for (int i = 0; i < m_encounters.Count() && entry && entry + 3 <= entriesEnd; ++i)
	{
		EncounterRecord *record = m_encounters[i];
		const uint32 spotCount = entry[2];
		const uint32 *spotIds = entry + 3;
		record->from = g_pNavMesh->GetNavAreaByID(entry[0]);
		if (!record->from)
		{
			Msg("CNavArea::PostLoad: Corrupt navigation data. Missing \"from\" Navigation Area for Encounter "
				"Spot.\n");
			result = NAV_CORRUPT_DATA;
		}
		record->to = g_pNavMesh->GetNavAreaByID(entry[1]);
		if (!record->to)
		{
			Msg("CNavArea::PostLoad: Corrupt navigation data. Missing \"to\" Navigation Area for Encounter Spot.\n");
			result = NAV_CORRUPT_DATA;
		}
		// The end points aren't in the file. Each is taken at the portal to the neighbouring area
		// on the recorded side, then raised to that area's height there plus HalfHumanHeight. If
		// either area is missing, both points stay as they were.
		if (record->from && record->to)
		{
			Vector end = m_center;
			PortalTo(record->to, static_cast<NavDirection>(record->toDir), &end, nullptr);
			end.z = record->to->HeightAt(end) + HalfHumanHeight;
			Vector start = m_center;
			PortalTo(record->from, static_cast<NavDirection>(record->fromDir), &start, nullptr);
			start.z = record->from->HeightAt(start) + HalfHumanHeight;
			record->pathEnd = end;
			record->pathStart = start;
		}
		for (int s = 0; s < record->spots.Count() && static_cast<uint32>(s) < spotCount; ++s)
		{
			const uint32 id = spotIds[s];
			// The sorted table spares a search of the whole spot list for each entry; a caller
			// that supplies no table gets the lookup by id.
			record->spots[s].spot = links.spotsById ? FindSpot(*links.spotsById, id) : GetHidingSpotByID(id);
			if (!record->spots[s].spot)
			{
				Msg("CNavArea::PostLoad: Corrupt navigation data. Missing Hiding Spot\n");
				result = NAV_CORRUPT_DATA;
			}
		}
		// Moves on by the count stored in the pool, not by the number of spots resolved, so the
		// next path starts at the right place.
		entry = spotIds + spotCount;
	}

	// The areas overlapping this one share a grid cell with it.
	m_overlapping.RemoveAll();
	// A negative first cell means the area isn't in the grid, so there are no cells to search. The
	// four values are the low x, low y, high x and high y cells, the high ones included.
	if (g_pNavMesh->HasGrid() && m_gridCells[0] >= 0)
	{
		NewSearchMarker();
		// Marked before the search so that the area doesn't list itself. The marks also keep an
		// area spanning several of the cells from being tested and added more than once.
		MarkVisited();
		for (int y = m_gridCells[1]; y <= m_gridCells[3]; ++y)
		{
			for (int x = m_gridCells[0]; x <= m_gridCells[2]; ++x)
			{
				for (CNavArea *area : g_pNavMesh->GridCell(x, y))
				{
					if (area->IsVisited())
						continue;
					area->MarkVisited();
					if (IsOverlappingArea(area))
						m_overlapping.AddToTail(area);
				}
			}
		}
	}
	return result;
}

// ---------------------------------------------------------------------------
// Ladders.

void CNavLadder::Save(CNavFileWriter &out) const
{
	// The links go out in slot order, which Load and the resolving loop in LoadFromBuffer both
	// rely on.
	out.WriteU32(m_id);
	out.WriteFloat(m_width);
	out.WriteVector(m_top);
	out.WriteVector(m_bottom);
	out.WriteFloat(m_length);
	out.WriteU32(static_cast<uint32>(m_dir));
	for (int slot = 0; slot < NUM_LINKS; ++slot)
		out.WriteU32(LinkSlot(slot) ? LinkSlot(slot)->m_id : 0);
}

// Fills areaIds instead of the link slots; LoadFromBuffer looks the areas up after everything is
// read. The array must have room for NUM_LINKS ids.
bool CNavLadder::Load(CNavFileReader &in, unsigned int version, unsigned int areaIds[5])
{
	uint32 id;
	uint32 dir;
	if (!in.ReadU32(id))
		return false;
	m_id = id;
	// Keeps ids of ladders made later clear of those in the file.
	if (id >= s_nextID)
		s_nextID = id + 1;
	if (!in.ReadFloat(m_width) || !in.ReadVector(m_top) || !in.ReadVector(m_bottom) || !in.ReadFloat(m_length) ||
		!in.ReadU32(dir))
		return false;
	// A facing outside the four sides reads as north.
	SetDir(dir < NUM_DIRECTIONS ? static_cast<NavDirection>(dir) : NORTH);
	// The extra byte exists in version 6 alone; its value isn't used.
	if (version == 6 && !in.Skip(1))
		return false;
	for (int slot = 0; slot < NUM_LINKS; ++slot)
	{
		if (!in.ReadU32(areaIds[slot]))
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// The mesh.

void WarnIfMeshNeedsAnalysis()
{
	// The two kinds of data may come from different areas: one area with approach data and another
	// with encounters are enough to stay silent. A mesh without areas always warns.
	bool haveApproach = false;
	bool haveEncounter = false;
	for (const CNavArea *area : g_NavAreaList)
	{
		haveApproach = haveApproach || area->m_approachCount > 0;
		haveEncounter = haveEncounter || area->m_encounters.Count() > 0;
		if (haveApproach && haveEncounter)
			return;
	}
	Warning("The nav mesh needs a full nav_analyze\n");
}

int CNavMesh::Load()
{
	// Done before the file is looked for, so a map without one doesn't go on with the mesh of the
	// previous map.
	Reset();
	CNavArea::SetNextID(1);

	char path[256];
	snprintf(path, sizeof(path), "maps\\%s.nav", MapName());
	if (!g_pFullFileSystem)
		return NAV_CANT_ACCESS_FILE;
	bool onGamePath = false;
	// The mod's own path is tried first. A file found only on the wider game path is remembered as
	// such, since LoadFromBuffer then doesn't complain about a differing map size.
	FileHandle_t file = g_pFullFileSystem->Open(path, "rb", "MOD");
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		file = g_pFullFileSystem->Open(path, "rb", "GAME");
		onGamePath = true;
	}
	if (file == FILESYSTEM_INVALID_HANDLE)
		return NAV_CANT_ACCESS_FILE;

	std::vector<uint8> bytes;
	const unsigned int size = g_pFullFileSystem->Size(file);
	// Caps the buffer at 256 MB, which also fits the int that Read takes. Anything beyond the cap
	// is not read.
	bytes.resize(size < kMaxNavFileSize ? size : kMaxNavFileSize);
	const int read = bytes.empty() ? 0 : g_pFullFileSystem->Read(bytes.data(), static_cast<int>(bytes.size()), file);
	g_pFullFileSystem->Close(file);
	// Shrinks to what was really read. A failed read leaves an empty buffer, which LoadFromBuffer
	// turns down at the magic number.
	bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
	return LoadFromBuffer(bytes.data(), bytes.size(), path, onGamePath);
}

int CNavMesh::LoadFromBuffer(const uint8 *data, size_t size, const char *path, bool foundOnGamePath)
{
	// Repeated here because this method can also be called without Load; the loops below need the
	// lists to start out empty.
	Reset();
	CNavArea::SetNextID(1);
	CNavFileReader in(data, size);

	// The common way out for malformed data. Areas and ladders join their lists before they are
	// read, so a failure midway leaves partial ones there, and the reset comes before the return
	// for that reason.
	auto invalid = [this, path]() {
		Msg("Invalid navigation file '%s'.\n", path);
		Reset();
		return NAV_INVALID_FILE;
	};

	uint32 magic;
	if (!in.ReadU32(magic) || magic != NAV_MAGIC_NUMBER)
		return invalid();
	uint32 version;
	// Newer versions are refused outright, since their layout can't be known here.
	if (!in.ReadU32(version) || version > NAV_CURRENT_VERSION)
	{
		Msg("Unknown navigation file version.\n");
		return NAV_BAD_FILE_VERSION;
	}

	// Files before version 4 don't record the size of the map, so nothing can be compared for
	// them.
	if (version >= 4)
	{
		uint32 savedSize;
		if (!in.ReadU32(savedSize))
			return invalid();
		const int32 mapSize = g_pFullFileSystem ? g_pFullFileSystem->GetFileSize(GetBspFilename(), nullptr) : -1;
		// A mismatch doesn't stop the load: the mesh is used, but isFromCurrentMap is cleared.
		// When there is no file system the size is -1, which compares as 0xFFFFFFFF.
		if (static_cast<uint32>(mapSize) != savedSize && !foundOnGamePath)
		{
			if (engine && engine->IsDedicatedServer())
				Msg("The Navigation Mesh was built using a different version of this map.\n");
			else
				Warning("The Navigation Mesh was built using a different version of this map.\n");
			isFromCurrentMap = false;
		}
	}

	std::vector<unsigned int> directory;
	if (version >= 5)
	{
		uint16 count;
		// Each name takes at least the two bytes of its length, which bounds the count before
		// memory is reserved.
		if (!in.ReadU16(count) || count > in.Remaining() / 2)
			return invalid();
		directory.reserve(count);
		for (int i = 0; i < count; ++i)
		{
			uint16 length;
			// The limit leaves one byte of the buffer for the terminator set below, as a name in
			// the file need not end in one.
			if (!in.ReadU16(length) || length > NAV_MAX_PLACE_NAME)
				return invalid();
			char name[NAV_MAX_PLACE_NAME + 1];
			if (!in.Read(name, length))
				return invalid();
			name[length] = '\0';
			// Added whatever NameToPlace returns: areas refer to places by position, so leaving
			// one out would shift all later entries.
			directory.push_back(NameToPlace(name));
		}
	}

	uint32 areaCount;
	if (!ReadCount32(in, MinAreaRecordSize(version), areaCount))
		return invalid();
	// Runs parallel to g_NavAreaList: links[i] belongs to the i-th area. The list must not be
	// reordered until PostLoad has run for all of them.
	std::vector<NavAreaFileLinks> links(areaCount);
	// Ids take four bytes of the file each: the pool rarely grows.
	std::vector<uint32> linkIds;
	linkIds.reserve(in.Remaining() / 4);
	// Starts inside out, so the first area replaces all four bounds.
	float extent[4] = {1e10f, -1e10f, 1e10f, -1e10f}; // low x, high x, low y, high y
	for (uint32 i = 0; i < areaCount; ++i)
	{
		CNavArea *area = new CNavArea;
		g_NavAreaList.AddToTail(area);
		links[i].ids = &linkIds;
		links[i].placeDirectory = &directory;
		if (!area->Load(in, version, links[i]))
			return invalid();
		if (area->IsDegenerate())
			Warning("WARNING: Degenerate Navigation Area #%d at ( %g, %g, %g )\n", area->m_id, area->m_center.x,
				area->m_center.y, area->m_center.z);
		extent[0] = area->m_nwCorner.x < extent[0] ? area->m_nwCorner.x : extent[0];
		extent[1] = area->m_seCorner.x > extent[1] ? area->m_seCorner.x : extent[1];
		extent[2] = area->m_nwCorner.y < extent[2] ? area->m_nwCorner.y : extent[2];
		extent[3] = area->m_seCorner.y > extent[3] ? area->m_seCorner.y : extent[3];
	}

	std::vector<std::array<unsigned int, 5>> ladderLinks;
	if (version >= 6)
	{
		uint32 ladderCount;
		if (!ReadCount32(in, MinLadderRecordSize(version), ladderCount))
			return invalid();
		// Holds each ladder's area ids, in the order of ladderList, until the areas can be looked
		// up.
		ladderLinks.resize(ladderCount);
		for (uint32 i = 0; i < ladderCount; ++i)
		{
			CNavLadder *ladder = new CNavLadder;
			ladderList.AddToTail(ladder);
			if (!ladder->Load(in, version, ladderLinks[i].data()))
				return invalid();
		}
	}

	// Everything is read: the areas enter the grid and the links resolve.
	AllocateGrid(extent[0], extent[1], extent[2], extent[3]);
	// Every area has to be in the grid before the first PostLoad, which searches the cells for
	// overlapping areas. Adding and resolving in one loop would miss the areas that come later.
	for (CNavArea *area : g_NavAreaList)
		AddNavArea(area);
	// Files before version 6 hold no ladders, so they are built from the map instead.
	if (version < 6)
	{
		BuildLadders();
	}
	else
	{
		for (int i = 0; i < ladderList.Count(); ++i)
		{
			CNavLadder *ladder = ladderList[i];
			for (int slot = 0; slot < CNavLadder::NUM_LINKS; ++slot)
				ladder->LinkSlot(slot) = GetNavAreaByID(ladderLinks[static_cast<size_t>(i)][static_cast<size_t>(slot)]);
			if (!ladder->m_bottomArea)
				DevMsg("ERROR: Unconnected ladder #%d bottom at ( %g, %g, %g )\n", ladder->m_id, ladder->m_bottom.x,
					ladder->m_bottom.y, ladder->m_bottom.z);
			if (!ladder->m_topForwardArea && !ladder->m_topLeftArea && !ladder->m_topRightArea)
				DevMsg("ERROR: Unconnected ladder #%d top at ( %g, %g, %g )\n", ladder->m_id, ladder->m_top.x,
					ladder->m_top.y, ladder->m_top.z);
		}
	}

	// Encounter paths name spots by id, often a thousand or more in a file.
	const std::vector<NavSpotById> spotsById = SpotsById();
	for (int i = 0; i < g_NavAreaList.Count(); ++i)
	{
		links[static_cast<size_t>(i)].spotsById = &spotsById;
		g_NavAreaList[i]->PostLoad(links[static_cast<size_t>(i)]);
	}
	for (HidingSpot *spot : g_HidingSpotList)
		spot->PostLoad();
	// Older files carry no occupy times, so they get cleared instead of loaded.
	if (version < 8)
	{
		for (CNavArea *area : g_NavAreaList)
			area->ClearEarliestOccupyTimes();
	}

	isLoaded = true;
	WarnIfMeshNeedsAnalysis();
	return NAV_OK;
}

bool CNavMesh::Save()
{
	WarnIfMeshNeedsAnalysis();

	char path[256];
	// Copied because GetFilename returns a shared buffer, and the loop below alters the text.
	snprintf(path, sizeof(path), "%s", GetFilename());
	for (char *c = path; *c; ++c)
	{
		if (*c == '/')
			*c = '\\';
	}
	if (!g_pFullFileSystem)
		return false;
	// Written where the file system writes (no search path named), never
	// forced writable.
	FileHandle_t file = g_pFullFileSystem->Open(path, "wb", nullptr);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;

	// The whole file is put together in memory and written in one call, so success comes down to
	// comparing a single byte count.
	CNavFileWriter out;
	out.WriteU32(NAV_MAGIC_NUMBER);
	out.WriteU32(NAV_CURRENT_VERSION);
	// Recorded so that LoadFromBuffer and CheckNavFile can tell whether the mesh was made for the
	// map file at hand.
	const int32 mapSize = g_pFullFileSystem->GetFileSize(GetBspFilename(), nullptr);
	out.WriteU32(static_cast<uint32>(mapSize));
	DevMsg("Size of bsp file '%s' is %u bytes.\n", GetBspFilename(), static_cast<unsigned int>(mapSize));

	// Gathers each place once, in the order in which the areas first use it. This must be complete
	// before any area is saved, because area records store positions in this directory.
	for (const CNavArea *area : g_NavAreaList)
	{
		if (area->m_place == 0)
			continue;
		bool held = false;
		for (unsigned int place : out.m_PlaceDirectory)
			held = held || place == area->m_place;
		if (!held)
			out.m_PlaceDirectory.push_back(area->m_place);
	}
	out.WriteU16(static_cast<uint16>(out.m_PlaceDirectory.size()));
	for (unsigned int place : out.m_PlaceDirectory)
	{
		const char *name = PlaceToName(place);
		if (!name)
			name = "";
		// The stored length includes the terminator: a three-letter name is written as 4, and a
		// place without a name as 1.
		const size_t length = strlen(name) + 1;
		out.WriteU16(static_cast<uint16>(length));
		out.Write(name, length);
	}

	// Areas go before ladders, the order in which LoadFromBuffer reads them.
	out.WriteU32(static_cast<uint32>(g_NavAreaList.Count()));
	for (const CNavArea *area : g_NavAreaList)
		area->Save(out);
	out.WriteU32(static_cast<uint32>(ladderList.Count()));
	for (const CNavLadder *ladder : ladderList)
		ladder->Save(out);

	const std::vector<uint8> &bytes = out.Bytes();
	const int written = g_pFullFileSystem->Write(bytes.data(), static_cast<int>(bytes.size()), file);
	g_pFullFileSystem->Close(file);
	// A partial write counts as a failure too. The file is closed by then on either path.
	if (written != static_cast<int>(bytes.size()))
	{
		Msg("ERROR: Writing navigation map '%s' failed.\n", path);
		return false;
	}
	DevMsg("Size of nav file '%s' is %u bytes.\n", path, static_cast<unsigned int>(bytes.size()));
	return true;
}

// ---------------------------------------------------------------------------
// Checking the maps' files.

int CheckNavFile(const char *bspFileName)
{
	// Judges a file by its first 12 bytes without loading the mesh, so an up-to-date result says
	// nothing about the areas and ladders behind them.
	if (!bspFileName || !*bspFileName || !g_pFullFileSystem)
		return NAV_FILE_MISSING;
	std::string mapPath = std::string("maps/") + bspFileName;
	std::string navPath = mapPath;
	const size_t dot = navPath.rfind('.');
	const size_t slash = navPath.rfind('/');
	// Cuts the extension only if the dot lies in the last part of the path: "maps/dock.bsp"
	// becomes "maps/dock", while the dot in "maps/v1.2/dock" stays.
	if (dot != std::string::npos && dot > slash)
		navPath.resize(dot);
	navPath += ".nav";

	bool onGamePath = false;
	FileHandle_t file = g_pFullFileSystem->Open(navPath.c_str(), "rb", "MOD");
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		file = g_pFullFileSystem->Open(navPath.c_str(), "rb", "GAME");
		onGamePath = true;
	}
	if (file == FILESYSTEM_INVALID_HANDLE)
		return NAV_FILE_MISSING;

	// Magic number, version and map size, four bytes each.
	uint8 header[12];
	const int read = g_pFullFileSystem->Read(header, sizeof(header), file);
	g_pFullFileSystem->Close(file);
	// Given only the bytes really read, so a file shorter than the header fails in one of the
	// reads below instead of using unset bytes.
	CNavFileReader in(header, read > 0 ? static_cast<size_t>(read) : 0);
	uint32 magic;
	if (!in.ReadU32(magic) || magic != NAV_MAGIC_NUMBER)
		return NAV_FILE_INVALID;
	uint32 version;
	// Below version 4 there is no map size to compare. A version above the current one is reported
	// with the same result.
	if (!in.ReadU32(version) || version < 4 || version > NAV_CURRENT_VERSION)
		return NAV_FILE_OLD;
	uint32 savedSize;
	if (!in.ReadU32(savedSize))
		return NAV_FILE_OLD;
	const int32 mapSize = g_pFullFileSystem->GetFileSize(mapPath.c_str(), nullptr);
	// A file found only on the game path passes whatever its size field says, the same leniency
	// that LoadFromBuffer shows.
	if (static_cast<uint32>(mapSize) == savedSize || onGamePath)
		return NAV_FILE_UP_TO_DATE;
	return NAV_FILE_OTHER_MAP;
}

void CheckNavFileConsistency()
{
	if (!g_pFullFileSystem)
		return;
	FileFindHandle_t find = FILESYSTEM_INVALID_FIND_HANDLE;
	// Goes through the maps on the mod path alone; CheckNavFile puts the maps directory in front
	// of each name itself.
	for (const char *name = g_pFullFileSystem->FindFirstEx("maps/*.bsp", "MOD", &find); name;
		 name = g_pFullFileSystem->FindNext(find))
	{
		switch (CheckNavFile(name))
		{
		case NAV_FILE_UP_TO_DATE:
			Msg("The nav file for %s is up-to-date\n", name);
			break;
		case NAV_FILE_MISSING:
			Warning("Missing nav file for %s\n", name);
			break;
		case NAV_FILE_INVALID:
			Msg("Invalid nav file for %s\n", name);
			break;
		case NAV_FILE_OLD:
			Msg("Old nav file for %s\n", name);
			break;
		// What remains is NAV_FILE_OTHER_MAP, where the saved size differs from that of the map.
		default:
			Msg("The nav file for %s is built from an old version of the map\n", name);
			break;
		}
	}
	g_pFullFileSystem->FindClose(find);
}
