/*
 * Keeps the table of weapon-script records and fills it from script files. ReadWeaponScript makes
 * or finds a record by name, has ReadWeaponScriptFile load a key-value tree, and lets the record's
 * Parse copy the values out before the tree is destroyed. The record's parsed flag ties these
 * together: a parsed record is not read again, while a failed load leaves the flag clear, so a
 * later call tries the files once more. PrecacheAllWeaponScripts has to come before other code
 * adds a record, since it does nothing on a table that is not empty.
 */
#include "game_shared/player/weaponinfo.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/ifilesystem.h"
#include "sharedweaponinfo.h"
#include "tier0/memalloc.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
// The table: records in the order made; handles are their positions, so a
// handle a weapon holds stays valid when later records are made (handles by
// name order would shift). The lookup compares the names case-insensitively
// and walks them (a few dozen weapons at most).
struct WeaponInfoEntry
{
	std::string name;
	// Held by pointer so that the record keeps its address when the vector grows and moves its
	// entries; a pointer from WeaponInfoFromHandle stays good until ResetWeaponInfoTable.
	std::unique_ptr<CZYRWeaponInfo> record;
};

// Built on the first call, so static initializers of other files can use the table whatever order
// the files are initialized in.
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
	// Reached only when the lookup found nothing, so no two entries differ by case alone. With
	// three records present the new one gets handle 3.
	table.push_back({name, std::make_unique<CZYRWeaponInfo>()});
	return static_cast<WEAPON_FILE_INFO_HANDLE>(table.size() - 1);
}

FileWeaponInfo_t *EmptyWeaponInfo()
{
	// Shared by every bad handle and not const: a write through it would show up for all of them.
	static FileWeaponInfo_t s_Empty;
	return &s_Empty;
}

// After a reset an old handle gives the empty record until the table grows past its position; then
// it names whichever record took that place.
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

namespace
{
// Indexed by WeaponSound_t, so the order must follow the enum: BURST is 5 and reads "burst". A
// name missing from the list would leave a null pointer at the end.
const char *const s_ShootSoundNames[NUM_SHOOT_SOUND_TYPES] = {"empty", "single_shot", "single_shot_npc",
	"double_shot", "double_shot_npc", "burst", "reload", "reload_npc", "melee_miss", "melee_hit", "melee_hit_world",
	"special1", "special2", "special3"};

struct ItemFlagKey
{
	const char *key;
	int bit;
};
const ItemFlagKey s_ItemFlagKeys[] = {{"ITEM_FLAG_SELECTONEMPTY", ITEM_FLAG_SELECTONEMPTY},
	{"ITEM_FLAG_NOAUTORELOAD", ITEM_FLAG_NOAUTORELOAD}, {"ITEM_FLAG_NOAUTOSWITCHEMPTY", ITEM_FLAG_NOAUTOSWITCHEMPTY},
	{"ITEM_FLAG_LIMITINWORLD", ITEM_FLAG_LIMITINWORLD}, {"ITEM_FLAG_EXHAUSTIBLE", ITEM_FLAG_EXHAUSTIBLE},
	{"ITEM_FLAG_DOHITLOCATIONDMG", ITEM_FLAG_DOHITLOCATIONDMG}, {"ITEM_FLAG_NOAMMOPICKUPS", ITEM_FLAG_NOAMMOPICKUPS}};

// An ammunition key: "None" (exactly) is no ammunition.
void ReadAmmo(KeyValues *keyValues, const char *key, char *name, int size, int &type)
{
	const char *text = keyValues->ReadString(key, "None");
	if (!strcmp(text, "None"))
		name[0] = '\0';
	else
		V_CopyString(name, text, size);
	// Looked up from the stored name, after any cut to the field's size, so a name of 32 or more
	// characters is searched for by its first 31.
	type = WeaponScriptAmmoIndex(name);
}
} // namespace

void FileWeaponInfo_t::Parse(KeyValues *keyValues, const char *name)
{
	bParsedScript = true;

	V_CopyString(szTeam2ViewModel, keyValues->ReadString("team2viewmodel", ""), sizeof(szTeam2ViewModel));
	m_wcBulletCharacter = static_cast<uint16>(keyValues->ReadWideString("BulletCharacter", u"")[0]);
	m_bDrawCrosshair = keyValues->ReadInt("DrawCrosshair", 1) != 0;
	m_iAimType = keyValues->ReadInt("AimType", 1);
	m_iScopeStyle = keyValues->ReadInt("ScopeStyle", 0);
	m_fVMFov = keyValues->ReadFloat("VMFov", 54.0f);
	m_fVMAimFov = keyValues->ReadFloat("VMAimFov", 54.0f);
	m_fAimFOV = keyValues->ReadFloat("AimFov", 54.0f);
	m_fVMOffsetUp = keyValues->ReadFloat("VMOffsetUp", 0.0f);
	m_fVMOffsetForward = keyValues->ReadFloat("VMOffsetForward", 0.0f);
	m_fVMOffsetRight = keyValues->ReadFloat("VMOffsetRight", 0.0f);
	m_fVMAimOffsetUp = keyValues->ReadFloat("VMAimOffsetUp", 0.0f);
	m_fVMAimOffsetForward = keyValues->ReadFloat("VMAimOffsetForward", 0.0f);
	m_fVMAimOffsetRight = keyValues->ReadFloat("VMAimOffsetRight", 0.0f);
	m_fVMAngleYaw = keyValues->ReadFloat("VMAngleYaw", 0.0f);
	m_fVMAnglePitch = keyValues->ReadFloat("VMAnglePitch", 0.0f);
	m_fVMAngleRoll = keyValues->ReadFloat("VMAngleRoll", 0.0f);
	m_fVMAimAngleYaw = keyValues->ReadFloat("VMAimAngleYaw", 0.0f);
	m_fVMAimAnglePitch = keyValues->ReadFloat("VMAimAnglePitch", 0.0f);
	m_fVMAimAngleRoll = keyValues->ReadFloat("VMAimAngleRoll", 0.0f);
	m_fPenetration = keyValues->ReadFloat("Penetration", 1.0f);

	V_CopyString(szClassName, name ? name : "", sizeof(szClassName));
	V_CopyString(szPrintName, keyValues->ReadString("printname", "!!! Missing printname on weapon"),
		sizeof(szPrintName));
	V_CopyString(szViewModel, keyValues->ReadString("viewmodel", ""), sizeof(szViewModel));
	V_CopyString(szWorldModel, keyValues->ReadString("playermodel", ""), sizeof(szWorldModel));
	V_CopyString(szAnimationPrefix, keyValues->ReadString("anim_prefix", ""), sizeof(szAnimationPrefix));

	iSlot = keyValues->ReadInt("bucket", 0);
	iPosition = keyValues->ReadInt("bucket_position", 0);
	iMaxClip1 = keyValues->ReadInt("clip_size", -1);
	iMaxClip2 = keyValues->ReadInt("clip2_size", -1);
	// Falls back on the clip size just read, so the clip sizes must come first: clip_size 30
	// without default_clip gives 30, and with neither key both are -1.
	iDefaultClip1 = keyValues->ReadInt("default_clip", iMaxClip1);
	iDefaultClip2 = keyValues->ReadInt("default_clip2", iMaxClip2);
	iWeight = keyValues->ReadInt("weight", 0);
	iRumbleEffect = keyValues->ReadInt("rumble", -1);

	iFlags = keyValues->ReadInt("item_flags", ITEM_FLAG_LIMITINWORLD);
	// Single keys override the combined value bit by bit; -1 stands for a missing key, and values
	// other than 0 and 1 change nothing. Without item_flags the start is 0x8;
	// ITEM_FLAG_NOAUTORELOAD 1 makes it 0xA, and ITEM_FLAG_LIMITINWORLD 0 then leaves 0x2.
	for (const ItemFlagKey &flag : s_ItemFlagKeys)
	{
		const int value = keyValues->ReadInt(flag.key, -1);
		if (value == 0)
			iFlags &= ~flag.bit;
		else if (value == 1)
			iFlags |= flag.bit;
	}

	bShowUsageHint = keyValues->ReadInt("showusagehint", 0) != 0;
	bAutoSwitchTo = keyValues->ReadInt("autoswitchto", 1) != 0;
	bAutoSwitchFrom = keyValues->ReadInt("autoswitchfrom", 1) != 0;
	m_bBuiltRightHanded = keyValues->ReadInt("BuiltRightHanded", 1) != 0;
	m_bAllowFlipping = keyValues->ReadInt("AllowFlipping", 1) != 0;
	m_bMeleeWeapon = keyValues->ReadInt("MeleeWeapon", 0) != 0;

	ReadAmmo(keyValues, "primary_ammo", szAmmo1, sizeof(szAmmo1), iAmmoType);
	ReadAmmo(keyValues, "secondary_ammo", szAmmo2, sizeof(szAmmo2), iAmmo2Type);

	// Cleared first, so that a sound the script does not name stays an empty text instead of
	// keeping one from an earlier parse.
	memset(aShootSounds, 0, sizeof(aShootSounds));
	if (KeyValues *sounds = keyValues->LookupKey("SoundData"))
	{
		for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
		{
			const char *sound = sounds->ReadString(s_ShootSoundNames[i], "");
			if (sound[0])
				V_CopyString(aShootSounds[i], sound, sizeof(aShootSounds[i]));
		}
	}
}

void CZYRWeaponInfo::Parse(KeyValues *keyValues, const char *name)
{
	FileWeaponInfo_t::Parse(keyValues, name);
	V_CopyString(m_szAnimExtension, keyValues->ReadString("anim_prefix", ""), sizeof(m_szAnimExtension));
	m_iDamage = keyValues->ReadInt("Damage", 42);
	// The bullet count drives the firing loop: a script cannot ask for a
	// negative count or an unbounded one.
	const int bullets = keyValues->ReadInt("Bullets", 1);
	// 100 becomes 64 and -3 becomes 0.
	m_iBullets = bullets < 0 ? 0 : (bullets > MAX_WEAPON_BULLETS ? MAX_WEAPON_BULLETS : bullets);
	m_flCycleTime = keyValues->ReadFloat("CycleTime", 0.15f);
	m_flTPMuzzleFlashScale = keyValues->ReadFloat("TPMuzzleFlashScale", 1.0f);
}

namespace
{
// The deciphered text of an enciphered script, in scratch memory; false when
// the file cannot be opened, is empty or too big, or reads short.
bool LoadEncipheredScript(KeyValues *tree, IFileSystem *fileSystem, const char *fileName, const char *pathID,
	const char *key)
{
	FileHandle_t file = fileSystem->Open(fileName, "rb", pathID);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const unsigned int size = fileSystem->Size(file);
	// The limit of 1048576 bytes also keeps the cast to int and length + 1 from overflowing.
	if (size == 0 || size > MAX_WEAPON_SCRIPT_FILE_BYTES)
	{
		fileSystem->Close(file);
		return false;
	}
	const int length = static_cast<int>(size);
	// One byte more than the file, for the terminator: LoadFromText is given no length.
	uint8 *buffer = static_cast<uint8 *>(MemAllocScratch(length + 1));
	if (!buffer)
	{
		fileSystem->Close(file);
		return false;
	}
	const int read = fileSystem->Read(buffer, length, file);
	fileSystem->Close(file);
	bool loaded = false;
	if (read == length)
	{
		buffer[length] = 0;
		UTIL_DecryptBuffer(buffer, length, key);
		loaded = tree->LoadFromText(fileName, reinterpret_cast<const char *>(buffer), fileSystem);
	}
	// Freed only after the parse, which reads the text from this buffer.
	MemFreeScratch();
	return loaded;
}
} // namespace

KeyValues *ReadWeaponScriptFile(IFileSystem *fileSystem, const char *path, const char *key)
{
	if (!fileSystem || !path)
		return nullptr;
	// An empty key is no key: it would decipher with a key of zeros.
	if (key && !key[0])
		key = nullptr;
	// The key picks the search path for both files, the plain one included.
	const char *pathID = key ? "MOD" : "GAME";
	KeyValues *tree = new KeyValues("WeaponDatafile");
	char fileName[512];
	V_FormatToBuffer(fileName, sizeof(fileName), "%s.txt", path);
	// A plain script wins even when a key is given.
	if (tree->ReadFromFile(fileSystem, fileName, pathID))
		return tree;
	// A plain file that failed to parse may have left keys behind.
	tree->Destroy();
	if (!key)
		return nullptr;

	tree = new KeyValues("WeaponDatafile");
	V_FormatToBuffer(fileName, sizeof(fileName), "%s.zkx", path);
	if (LoadEncipheredScript(tree, fileSystem, fileName, pathID, key))
		return tree;
	tree->Destroy();
	return nullptr;
}

bool ReadWeaponScript(IFileSystem *fileSystem, const char *name, WEAPON_FILE_INFO_HANDLE *handle, const char *key)
{
	if (!handle)
		return false;
	*handle = AcquireWeaponInfoSlot(name);
	// A null name ends here, before it is formatted into the path.
	if (*handle == WEAPON_INFO_INVALID)
		return false;
	FileWeaponInfo_t *record = WeaponInfoFromHandle(*handle);
	if (record->bParsedScript)
		return true;
	char path[128];
	V_FormatToBuffer(path, sizeof(path), "scripts/%s", name);
	KeyValues *tree = ReadWeaponScriptFile(fileSystem, path, key);
	if (!tree)
		return false;
	// Virtual: the table makes CZYRWeaponInfo records, so the derived Parse runs through the base
	// pointer.
	record->Parse(tree, name);
	tree->Destroy();
	return true;
}

void PrecacheAllWeaponScripts(IFileSystem *fileSystem, const char *key)
{
	if (!fileSystem || WeaponInfoCount() > 0)
		return;
	FileFindHandle_t find = FILESYSTEM_INVALID_FIND_HANDLE;
	for (const char *fileName = fileSystem->FindFirstEx("scripts/weapon_*.txt", "GAME", &find); fileName;
		 fileName = fileSystem->FindNext(find))
	{
		char name[512];
		V_StripExtension(fileName, name, sizeof(name));
		WEAPON_FILE_INFO_HANDLE handle;
		// The result is ignored so that one script that fails to load does not stop the rest; its
		// record stays in the table unparsed.
		ReadWeaponScript(fileSystem, name, &handle, key);
	}
	fileSystem->FindClose(find);
}
