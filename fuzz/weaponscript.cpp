// Weapon scripts through the reader and the record's parse. The first byte
// picks the route: the rest as a plain script, as an enciphered script read
// with the test key (both through ReadWeaponScript, so the record is parsed),
// or as the recipe of a random tree of the script's own keys (numbers, texts
// of any length, wide texts, blocks) handed to the parse directly. The
// record must come out with its texts terminated and "Bullets" in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game_shared/player/weaponinfo.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"

namespace
{
const char kTestKey[] = "t3St;kY!";

const char *const kKeys[] = {"printname", "viewmodel", "playermodel", "anim_prefix", "bucket", "bucket_position",
	"clip_size", "clip2_size", "default_clip", "default_clip2", "weight", "rumble", "item_flags",
	"ITEM_FLAG_SELECTONEMPTY", "ITEM_FLAG_LIMITINWORLD", "ITEM_FLAG_NOAMMOPICKUPS", "showusagehint",
	"autoswitchto", "MeleeWeapon", "primary_ammo", "secondary_ammo", "SoundData", "single_shot", "empty",
	"special3", "team2viewmodel", "BulletCharacter", "DrawCrosshair", "AimType", "VMFov", "Penetration",
	"Damage", "Bullets", "CycleTime", "TPMuzzleFlashScale", "None"};

void CheckWeaponRecord(const FileWeaponInfo_t &record)
{
	const auto terminated = [](const char *text, size_t size) {
		if (!memchr(text, 0, size))
			abort();
	};
	terminated(record.szClassName, sizeof(record.szClassName));
	terminated(record.szPrintName, sizeof(record.szPrintName));
	terminated(record.szAnimationPrefix, sizeof(record.szAnimationPrefix));
	terminated(record.szAmmo1, sizeof(record.szAmmo1));
	terminated(record.szTeam2ViewModel, sizeof(record.szTeam2ViewModel));
	for (const auto &sound : record.aShootSounds)
		terminated(sound, sizeof(sound));
	const CZYRWeaponInfo &game = static_cast<const CZYRWeaponInfo &>(record);
	terminated(game.m_szAnimExtension, sizeof(game.m_szAnimExtension));
	if (game.m_iBullets < 0 || game.m_iBullets > MAX_WEAPON_BULLETS)
		abort();
}

// A tree from the bytes: each step takes a key name and a value kind.
void BuildTree(KeyValues *root, const uint8_t *data, size_t size)
{
	KeyValues *block = root;
	size_t i = 0;
	while (i + 2 <= size)
	{
		const char *name = kKeys[data[i] % (sizeof(kKeys) / sizeof(kKeys[0]))];
		const uint8_t kind = data[i + 1];
		i += 2;
		const size_t length = i < size ? data[i++] : 0;
		const size_t take = length < size - i ? length : size - i;
		const std::string text(reinterpret_cast<const char *>(data + i), take);
		i += take;
		switch (kind % 5)
		{
		case 0:
			block->WriteString(name, text.c_str());
			break;
		case 1:
			block->WriteInt(name, static_cast<int>(strtol(text.c_str(), nullptr, 10)));
			break;
		case 2:
		{
			std::u16string wide(text.begin(), text.end());
			block->WriteWideString(name, wide.c_str());
			break;
		}
		case 3:
			block = block->CreateKey(name);
			break;
		default:
			block = root;
			break;
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1)
		return 0;
	SpewOutputFunc(QuietSpew);
	ResetWeaponInfoTable();

	const std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
	const uint8_t route = data[0] % 3;
	if (route == 2)
	{
		KeyValues *tree = new KeyValues("WeaponDatafile");
		BuildTree(tree, data + 1, size - 1);
		CZYRWeaponInfo record;
		record.Parse(tree, body.c_str());
		CheckWeaponRecord(record);
		tree->Destroy();
	}
	else
	{
		CMemoryFileSystem files;
		files.AddFile(route == 0 ? "scripts/weapon_fuzz.txt" : "scripts/weapon_fuzz.zkx", body);
		WEAPON_FILE_INFO_HANDLE handle = WEAPON_INFO_INVALID;
		ReadWeaponScript(&files, "weapon_fuzz", &handle, route == 0 ? nullptr : kTestKey);
		if (handle == WEAPON_INFO_INVALID)
			abort();
		CheckWeaponRecord(*WeaponInfoFromHandle(handle));
		if (files.OpenFiles() != 0)
			abort();
	}

	ResetWeaponInfoTable();
	return 0;
}
