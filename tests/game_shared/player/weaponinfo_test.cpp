// The weapon-script reader: the record's parse with its defaults, cut texts
// and flag keys; plain and enciphered files through an in-memory file
// system; the once-only load and the precache of every plain script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_shared/player/weaponinfo.h"
#include "icefixture.h"
#include "memoryfilesystem.h"
#include "game_shared/player/ammodef.h"
#include "tier1/keyvalues.h"

namespace
{
// The tests' own key: the game's default never appears in a test.
const char kKey[] = "t3St;kY!";

std::string Encipher(const std::string &plain, const char *key = kKey)
{
	return EncipherWithIce(plain, key);
}

// Used both for the field checks and for comparing a plain load with an enciphered one. The
// primary_ammo name has to match the type that SetUp registers, or the ammo lookups give -1.
const char kRifleScript[] = R"("WeaponData"
{
	"printname" "Rifle"
	"viewmodel" "models/weapons/v_rifle.mdl"
	"playermodel" "models/weapons/w_rifle.mdl"
	"anim_prefix" "rifle"
	"bucket" "2"
	"bucket_position" "1"
	"clip_size" "30"
	"primary_ammo" "ZyrScriptRounds"
	"weight" "20"
	"item_flags" "0"
	"Damage" "33"
	"Bullets" "1"
	"CycleTime" "0.1"
	"Penetration" "2.5"
	"VMFov" "60"
	"SoundData"
	{
		"single_shot" "Weapon_Rifle.Single"
		"reload" "Weapon_Rifle.Reload"
	}
}
)";

// The weapon table and the ammo definitions are shared by the whole process, so the table is
// emptied before and after each test. Without that, a weapon name read by one test would be
// answered from the table in the next.
class WeaponScriptTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ResetWeaponInfoTable();
		// SetUp runs once per test while the ammo definitions stay, so the type is added only when
		// the lookup does not find it.
		if (AmmoDefinitions()->FindAmmoIndex("ZyrScriptRounds") == -1)
			AmmoDefinitions()->AddAmmoTypeByValues("ZyrScriptRounds", 0, 0, 10, 10, 90, 1.0f, 0);
	}
	void TearDown() override { ResetWeaponInfoTable(); }

	// A record parsed from text.
	static CZYRWeaponInfo Parsed(const char *text, const char *name = "weapon_test")
	{
		KeyValues *tree = new KeyValues("WeaponDatafile");
		// An ASSERT macro returns without a value and would not compile in a function that returns
		// a record, hence EXPECT here.
		EXPECT_TRUE(tree->LoadFromText("test", text));
		CZYRWeaponInfo info;
		info.Parse(tree, name);
		// The tree is released before the record is returned, so the checks on the record also
		// show that its texts do not depend on the tree.
		tree->Destroy();
		return info;
	}

	const CZYRWeaponInfo &Record(WEAPON_FILE_INFO_HANDLE handle)
	{
		// The cast is unchecked and relies on the table's records being CZYRWeaponInfo objects.
		// The result refers to the table's own record, so use it before the table is reset.
		return *static_cast<CZYRWeaponInfo *>(WeaponInfoFromHandle(handle));
	}

	// Googletest builds a new fixture object for each test, so files added by one test are not
	// seen by another.
	CMemoryFileSystem m_Files;
};

TEST_F(WeaponScriptTest, EmptyScriptGivesEveryDefault)
{
	const CZYRWeaponInfo info = Parsed("\"WeaponData\" { }", "weapon_empty");
	EXPECT_TRUE(info.bParsedScript);
	EXPECT_STREQ(info.szClassName, "weapon_empty");
	EXPECT_STREQ(info.szPrintName, "!!! Missing printname on weapon");
	EXPECT_EQ(info.iMaxClip1, -1);
	EXPECT_EQ(info.iDefaultClip1, -1) << "default_clip missing takes clip_size";
	EXPECT_EQ(info.iMaxClip2, -1);
	EXPECT_EQ(info.iDefaultClip2, -1);
	EXPECT_EQ(info.iRumbleEffect, -1);
	EXPECT_EQ(info.iFlags, ITEM_FLAG_LIMITINWORLD);
	EXPECT_TRUE(info.bAutoSwitchTo);
	EXPECT_TRUE(info.bAutoSwitchFrom);
	EXPECT_TRUE(info.m_bBuiltRightHanded);
	EXPECT_TRUE(info.m_bAllowFlipping);
	EXPECT_FALSE(info.m_bMeleeWeapon);
	EXPECT_TRUE(info.m_bDrawCrosshair);
	EXPECT_EQ(info.m_iAimType, 1);
	EXPECT_FLOAT_EQ(info.m_fVMFov, 54.0f);
	EXPECT_FLOAT_EQ(info.m_fAimFOV, 54.0f);
	EXPECT_FLOAT_EQ(info.m_fPenetration, 1.0f);
	EXPECT_STREQ(info.szAmmo1, "");
	EXPECT_EQ(info.iAmmoType, -1);
	EXPECT_EQ(info.m_iDamage, 42);
	EXPECT_EQ(info.m_iBullets, 1);
	EXPECT_FLOAT_EQ(info.m_flCycleTime, 0.15f);
	EXPECT_FLOAT_EQ(info.m_flTPMuzzleFlashScale, 1.0f);
	// With no SoundData block every sound entry is an empty text.
	for (const auto &sound : info.aShootSounds)
		EXPECT_STREQ(sound, "");
}

TEST_F(WeaponScriptTest, KeysFillTheRecord)
{
	const CZYRWeaponInfo info = Parsed(kRifleScript, "weapon_rifle");
	EXPECT_STREQ(info.szPrintName, "Rifle");
	EXPECT_STREQ(info.szViewModel, "models/weapons/v_rifle.mdl");
	EXPECT_STREQ(info.szAnimationPrefix, "rifle");
	// The single key anim_prefix fills both this field and szAnimationPrefix.
	EXPECT_STREQ(info.m_szAnimExtension, "rifle");
	EXPECT_EQ(info.iSlot, 2);
	EXPECT_EQ(info.iMaxClip1, 30);
	// The script has no default_clip, so the value follows clip_size, 30 here and -1 in the empty
	// script.
	EXPECT_EQ(info.iDefaultClip1, 30);
	EXPECT_EQ(info.iAmmoType, AmmoDefinitions()->FindAmmoIndex("ZyrScriptRounds"));
	// Guards the line above, which would also pass if both lookups had failed with -1.
	EXPECT_GT(info.iAmmoType, 0);
	EXPECT_EQ(info.m_iDamage, 33);
	EXPECT_FLOAT_EQ(info.m_fPenetration, 2.5f);
	EXPECT_STREQ(info.aShootSounds[SINGLE], "Weapon_Rifle.Single");
	EXPECT_STREQ(info.aShootSounds[RELOAD], "Weapon_Rifle.Reload");
	EXPECT_STREQ(info.aShootSounds[EMPTY], "");
}

TEST_F(WeaponScriptTest, ItemFlagKeysSetClearOrLeaveBits)
{
	// A flag key of 0 clears its bit, 1 sets it, and another number leaves it alone. In the second
	// case 8 loses the bit 8 and gains 1, giving 1. The fourth has no item_flags, so it starts
	// from the default 8 and gains 0x40, while the "2" changes nothing: 0x48.
	const struct
	{
		const char *text;
		int flags;
	} cases[] = {
		{"\"W\" { \"item_flags\" \"8\" \"ITEM_FLAG_LIMITINWORLD\" \"0\" }", 0},
		{"\"W\" { \"item_flags\" \"8\" \"ITEM_FLAG_LIMITINWORLD\" \"0\" \"ITEM_FLAG_SELECTONEMPTY\" \"1\" }", 1},
		{"\"W\" { \"item_flags\" \"8\" \"ITEM_FLAG_SELECTONEMPTY\" \"1\" }", 9},
		{"\"W\" { \"ITEM_FLAG_NOAMMOPICKUPS\" \"1\" \"ITEM_FLAG_EXHAUSTIBLE\" \"2\" }", 0x48},
		{"\"W\" { \"item_flags\" \"3\" \"ITEM_FLAG_NOAUTORELOAD\" \"7\" }", 3},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Parsed(c.text).iFlags, c.flags) << c.text;
}

TEST_F(WeaponScriptTest, LongTextsAreCutAndBulletsBounded)
{
	// Longer than every text field tested here, so each must be cut with room left for its
	// terminator: 79 characters in a field of 80, 31 in one of 32, 15 in one of 16.
	const std::string longText(200, 'x');
	const std::string text = "\"W\" { \"printname\" \"" + longText + "\" \"anim_prefix\" \"" + longText +
		"\" \"primary_ammo\" \"" + longText + "\" \"team2viewmodel\" \"" + longText +
		"\" \"SoundData\" { \"empty\" \"" + longText + "\" } }";
	// The class name comes from the argument and not from a key, and it is cut in the same way.
	const CZYRWeaponInfo info = Parsed(text.c_str(), longText.c_str());
	EXPECT_EQ(strlen(info.szPrintName), 79u);
	EXPECT_EQ(strlen(info.szClassName), 79u);
	EXPECT_EQ(strlen(info.szTeam2ViewModel), 79u);
	EXPECT_EQ(strlen(info.aShootSounds[EMPTY]), 79u);
	EXPECT_EQ(strlen(info.szAmmo1), 31u);
	EXPECT_EQ(info.iAmmoType, -1);
	EXPECT_EQ(strlen(info.szAnimationPrefix), 15u);
	EXPECT_EQ(strlen(info.m_szAnimExtension), 15u);

	const struct
	{
		const char *text;
		// Counts are clamped to the range 0 to MAX_WEAPON_BULLETS, so -5 becomes 0 and 12 stays.
		int bullets;
	} bullets[] = {
		{"\"W\" { \"Bullets\" \"0\" }", 0},
		{"\"W\" { \"Bullets\" \"-5\" }", 0},
		{"\"W\" { \"Bullets\" \"12\" }", 12},
		{"\"W\" { \"Bullets\" \"2000000000\" }", MAX_WEAPON_BULLETS},
	};
	for (const auto &c : bullets)
		EXPECT_EQ(Parsed(c.text).m_iBullets, c.bullets) << c.text;
}

TEST_F(WeaponScriptTest, AmmoNoneIsExactAndLowerCaseIsLookedUp)
{
	EXPECT_STREQ(Parsed("\"W\" { \"primary_ammo\" \"None\" }").szAmmo1, "");
	// Only the exact spelling "None" means no ammo. "none" is kept as a name and looked up, which
	// finds nothing, while the lookup itself ignores case, so "zyrscriptrounds" finds the
	// registered type.
	const CZYRWeaponInfo lower = Parsed("\"W\" { \"primary_ammo\" \"none\" \"secondary_ammo\" \"zyrscriptrounds\" }");
	EXPECT_STREQ(lower.szAmmo1, "none");
	EXPECT_EQ(lower.iAmmoType, -1);
	EXPECT_EQ(lower.iAmmo2Type, AmmoDefinitions()->FindAmmoIndex("ZyrScriptRounds"));
}

TEST_F(WeaponScriptTest, PlainFileWinsOverEnciphered)
{
	// Both files share the path without its extension, which is what the reader is given; the
	// different damage values tell which one was read.
	m_Files.AddFile("scripts/weapon_rifle.txt", "\"W\" { \"Damage\" \"11\" }", "MOD");
	m_Files.AddFile("scripts/weapon_rifle.zkx", Encipher("\"W\" { \"Damage\" \"22\" }"), "MOD");
	KeyValues *tree = ReadWeaponScriptFile(&m_Files, "scripts/weapon_rifle", kKey);
	ASSERT_NE(tree, nullptr);
	EXPECT_EQ(tree->ReadInt("Damage"), 11);
	// The caller owns the returned tree and has to destroy it.
	tree->Destroy();
	EXPECT_EQ(m_Files.OpenFiles(), 0);
}

TEST_F(WeaponScriptTest, EncipheredFixtureLoadsToTheRecordOfItsPlainForm)
{
	m_Files.AddFile("scripts/weapon_plain.txt", kRifleScript, "GAME");
	m_Files.AddFile("scripts/weapon_ciphered.zkx", Encipher(kRifleScript), "MOD");
	WEAPON_FILE_INFO_HANDLE plain = WEAPON_INFO_INVALID, ciphered = WEAPON_INFO_INVALID;
	ASSERT_TRUE(ReadWeaponScript(&m_Files, "weapon_plain", &plain, nullptr));
	ASSERT_TRUE(ReadWeaponScript(&m_Files, "weapon_ciphered", &ciphered, kKey));
	const CZYRWeaponInfo &a = Record(plain);
	const CZYRWeaponInfo &b = Record(ciphered);
	EXPECT_TRUE(b.bParsedScript);
	// The class name is the name asked for, so it is the one text here that must differ between
	// the two records.
	EXPECT_STREQ(b.szClassName, "weapon_ciphered");
	EXPECT_STREQ(a.szPrintName, b.szPrintName);
	EXPECT_STREQ(a.szViewModel, b.szViewModel);
	EXPECT_STREQ(a.szWorldModel, b.szWorldModel);
	EXPECT_EQ(a.iMaxClip1, b.iMaxClip1);
	EXPECT_EQ(a.iAmmoType, b.iAmmoType);
	EXPECT_EQ(a.iFlags, b.iFlags);
	EXPECT_EQ(a.m_iDamage, b.m_iDamage);
	EXPECT_FLOAT_EQ(a.m_flCycleTime, b.m_flCycleTime);
	EXPECT_FLOAT_EQ(a.m_fVMFov, b.m_fVMFov);
	// Compares whole arrays, including the bytes after each terminator, so the unused space must
	// be filled alike in both records.
	EXPECT_EQ(memcmp(a.aShootSounds, b.aShootSounds, sizeof(a.aShootSounds)), 0);

	// Without a key, or with another, the enciphered script does not load.
	ResetWeaponInfoTable();
	// This needs the reset above: a script already read is answered from the table, and the call
	// would succeed without opening the file.
	EXPECT_FALSE(ReadWeaponScript(&m_Files, "weapon_ciphered", &ciphered, nullptr));
	EXPECT_NE(ciphered, WEAPON_INFO_INVALID) << "the handle is stored also when loading fails";
	EXPECT_FALSE(Record(ciphered).bParsedScript);
	// Parsing gives 42 when Damage is missing, so 0 shows that not even the defaults were filled
	// in.
	EXPECT_EQ(Record(ciphered).m_iDamage, 0);
	EXPECT_EQ(ReadWeaponScriptFile(&m_Files, "scripts/weapon_ciphered", "wrongKey"), nullptr);
	EXPECT_EQ(m_Files.OpenFiles(), 0);
}

TEST_F(WeaponScriptTest, EmptyKeyReadsNoEncipheredScript)
{
	// Enciphered with a key of zeros, which is what an empty key text would
	// decipher with.
	m_Files.AddFile("scripts/weapon_zeros.zkx", Encipher(kRifleScript, ""), "MOD");
	m_Files.AddFile("scripts/weapon_plain.txt", kRifleScript);
	EXPECT_EQ(ReadWeaponScriptFile(&m_Files, "scripts/weapon_zeros", ""), nullptr);
	WEAPON_FILE_INFO_HANDLE handle = WEAPON_INFO_INVALID;
	EXPECT_FALSE(ReadWeaponScript(&m_Files, "weapon_zeros", &handle, ""));
	EXPECT_FALSE(Record(handle).bParsedScript);
	// A plain script still loads.
	ASSERT_TRUE(ReadWeaponScript(&m_Files, "weapon_plain", &handle, ""));
	EXPECT_EQ(Record(handle).m_iDamage, 33);
	EXPECT_EQ(m_Files.OpenFiles(), 0);
}

TEST_F(WeaponScriptTest, ThirteenByteFileDeciphersOneBlockAndKeepsTheTail)
{
	// The cipher works on blocks of 8 bytes, so 13 bytes make one block and a tail of 5. The split
	// falls inside the word Damage, and the value 7 lies in the tail, so reading it back needs
	// both parts joined correctly.
	const std::string plain = "x{\"Damage\" 7}";
	ASSERT_EQ(plain.size(), 13u);
	std::string stored = Encipher(plain);
	EXPECT_EQ(stored.substr(8), plain.substr(8)) << "the tail is stored as it is";
	EXPECT_NE(stored.substr(0, 8), plain.substr(0, 8));
	m_Files.AddFile("scripts/short.zkx", stored, "MOD");
	KeyValues *tree = ReadWeaponScriptFile(&m_Files, "scripts/short", kKey);
	ASSERT_NE(tree, nullptr);
	EXPECT_EQ(tree->ReadInt("Damage"), 7);
	tree->Destroy();
}

TEST_F(WeaponScriptTest, UnusableEncipheredFilesFailTheLoad)
{
	m_Files.AddFile("scripts/empty.zkx", "", "MOD");
	// One byte over the size limit.
	m_Files.AddFile("scripts/huge.zkx", std::string(MAX_WEAPON_SCRIPT_FILE_BYTES + 1, ' '), "MOD");
	// Deciphers correctly, but the text ends before the value and the closing brace, so it is the
	// parse that fails.
	m_Files.AddFile("scripts/garbage.zkx", Encipher("\"W\" { \"Damage\" "), "MOD");
	for (const char *path : {"scripts/missing", "scripts/empty", "scripts/huge", "scripts/garbage"})
		EXPECT_EQ(ReadWeaponScriptFile(&m_Files, path, kKey), nullptr) << path;
	EXPECT_EQ(ReadWeaponScriptFile(nullptr, "scripts/empty", kKey), nullptr);
	// The failing paths must close what they opened as well.
	EXPECT_EQ(m_Files.OpenFiles(), 0);
}

TEST_F(WeaponScriptTest, ScriptIsReadOnceUnderAnyCase)
{
	m_Files.AddFile("scripts/weapon_mp5.txt", "\"W\" { \"Damage\" \"15\" }", "GAME");
	WEAPON_FILE_INFO_HANDLE first, second;
	// Without a place to store the handle the call fails, yet the same name can still be loaded by
	// the next call.
	EXPECT_FALSE(ReadWeaponScript(&m_Files, "weapon_mp5", nullptr, nullptr));
	ASSERT_TRUE(ReadWeaponScript(&m_Files, "weapon_mp5", &first, nullptr));
	m_Files.AddFile("scripts/weapon_mp5.txt", "\"W\" { \"Damage\" \"99\" }", "GAME");
	// The other spelling must lead to the same record; a second read would bring in the damage of
	// 99.
	ASSERT_TRUE(ReadWeaponScript(&m_Files, "weapon_MP5", &second, nullptr));
	EXPECT_EQ(first, second);
	EXPECT_EQ(Record(first).m_iDamage, 15) << "a changed file has no effect once read";
	EXPECT_EQ(WeaponInfoCount(), 1);
}

TEST_F(WeaponScriptTest, PrecacheReadsEveryPlainWeaponScriptOnce)
{
	// The game's folder is on both paths: enumerated on "GAME", read on "MOD".
	m_Files.AddFile("scripts/weapon_a.txt", "\"W\" { \"Damage\" \"1\" }");
	m_Files.AddFile("scripts/weapon_b.txt", "\"W\" { \"Damage\" \"2\" }");
	m_Files.AddFile("scripts/weapon_c.zkx", Encipher("\"W\" { \"Damage\" \"3\" }"), "MOD");
	m_Files.AddFile("scripts/hud_layout.txt", "\"H\" { }");
	// Relies on the empty table that SetUp leaves, since a table with records in it is not filled
	// again.
	PrecacheAllWeaponScripts(&m_Files, kKey);
	EXPECT_EQ(WeaponInfoCount(), 2) << "only plain weapon scripts are enumerated";
	EXPECT_EQ(Record(LookupWeaponInfoSlot("weapon_a")).m_iDamage, 1);
	EXPECT_EQ(Record(LookupWeaponInfoSlot("weapon_b")).m_iDamage, 2);
	// The lookup only searches the table and loads nothing, so the enciphered script stays unknown
	// although its key was passed to the precache.
	EXPECT_EQ(LookupWeaponInfoSlot("weapon_c"), WEAPON_INFO_INVALID);
	EXPECT_EQ(m_Files.OpenFinds(), 0);

	// A table that holds records is not enumerated again.
	m_Files.AddFile("scripts/weapon_d.txt", "\"W\" { }");
	PrecacheAllWeaponScripts(&m_Files, kKey);
	EXPECT_EQ(WeaponInfoCount(), 2);
}
} // namespace
