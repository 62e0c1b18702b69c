/*
 * Keeps the weapon records in a table that grows on demand and hands out positions in it as
 * handles. Acquiring a name looks it up first and appends a record only when none matches, so a
 * name has one handle whatever its case. Reading by an invalid handle gives a shared empty record,
 * not null. Entries are not removed singly, so a handle holds until the whole table is reset.
 */
#include "game_shared/weaponinfo.h"

#include <memory>
#include <string>
#include <vector>

#include "tier1/strtools.h"

namespace
{
// The table: records in the order made; handles are their positions. The
// lookup walks the names (a few dozen weapons at most).
struct WeaponInfoEntry
{
	std::string name;
	// Held by pointer so that a record keeps its address when the vector grows; a pointer handed
	// out lasts until ResetWeaponInfoTable.
	std::unique_ptr<CZYRWeaponInfo> record;
};

std::vector<WeaponInfoEntry> &Table()
{
	static std::vector<WeaponInfoEntry> s_Table;
	return s_Table;
}
} // namespace

WEAPON_FILE_INFO_HANDLE LookupWeaponInfoSlot(const char *name)
{
	if (!name)
		return WEAPON_INFO_INVALID;
	const std::vector<WeaponInfoEntry> &table = Table();
	for (size_t i = 0; i < table.size(); ++i)
	{
		if (!V_CompareNoCase(table[i].name.c_str(), name))
			return static_cast<WEAPON_FILE_INFO_HANDLE>(i);
	}
	return WEAPON_INFO_INVALID;
}

WEAPON_FILE_INFO_HANDLE AcquireWeaponInfoSlot(const char *name)
{
	if (!name)
		return WEAPON_INFO_INVALID;
	WEAPON_FILE_INFO_HANDLE handle = LookupWeaponInfoSlot(name);
	if (handle != WEAPON_INFO_INVALID)
		return handle;
	std::vector<WeaponInfoEntry> &table = Table();
	// The last valid handle is 0xFFFE.
	if (table.size() >= WEAPON_INFO_INVALID)
		return WEAPON_INFO_INVALID;
	table.push_back({name, std::make_unique<CZYRWeaponInfo>()});
	return static_cast<WEAPON_FILE_INFO_HANDLE>(table.size() - 1);
}

FileWeaponInfo_t *EmptyWeaponInfo()
{
	static FileWeaponInfo_t s_Empty;
	return &s_Empty;
}

FileWeaponInfo_t *WeaponInfoFromHandle(WEAPON_FILE_INFO_HANDLE handle)
{
	const std::vector<WeaponInfoEntry> &table = Table();
	if (handle == WEAPON_INFO_INVALID || handle >= table.size())
		return EmptyWeaponInfo();
	return table[handle].record.get();
}

int WeaponInfoCount()
{
	return static_cast<int>(Table().size());
}

void ResetWeaponInfoTable()
{
	Table().clear();
}
