// Weapon-script records: the tuning of each weapon class (models, clips,
// ammunition, sounds, HUD slot and the game's own view values), read from
// "scripts/<classname>.txt" by the weapon-script reader, and the library-wide
// table that hands them out by 16-bit handle.
//
// Records are made on first lookup of a name (names compared ignoring case)
// and live until the library unloads. A handle that is WEAPON_INFO_INVALID
// or not below the table's count resolves to one shared empty record (the
// defaults below, parsed flag false), so a weapon without a script reads
// no models, clip sizes 0 and no sounds rather than failing.
//
// Compiled into both libraries; engine thread only. The library supplies
// what the reader needs of it (the ammunition table, the block decipher)
// through its "sharedweaponinfo.h".
#pragma once

#include "tier0/platform.h"

class IFileSystem;
class KeyValues;

typedef uint16 WEAPON_FILE_INFO_HANDLE;
#define WEAPON_INFO_INVALID static_cast<WEAPON_FILE_INFO_HANDLE>(0xFFFF)

// Most bullets one shot of a script may fire ("Bullets" is kept within 0 and this).
#define MAX_WEAPON_BULLETS 64
// Largest enciphered script read (a weapon script is a few kilobytes).
#define MAX_WEAPON_SCRIPT_FILE_BYTES (1 << 20)

// Text sizes of the record, terminator included.
#define MAX_WEAPON_STRING 80
#define MAX_WEAPON_PREFIX 16
#define MAX_WEAPON_AMMO_NAME 32

// Shoot-sound types: indices into the record's sound names.
enum WeaponSound_t
{
	EMPTY = 0,
	SINGLE,
	SINGLE_NPC,
	WPN_DOUBLE,
	DOUBLE_NPC,
	BURST,
	RELOAD,
	RELOAD_NPC,
	MELEE_MISS,
	MELEE_HIT,
	MELEE_HIT_WORLD,
	SPECIAL1,
	SPECIAL2,
	SPECIAL3,
	NUM_SHOOT_SOUND_TYPES,
};

// Item flags of a weapon script.
#define ITEM_FLAG_SELECTONEMPTY 0x1      // selectable with no ammunition
#define ITEM_FLAG_NOAUTORELOAD 0x2       // an empty clip does not reload by itself
#define ITEM_FLAG_NOAUTOSWITCHEMPTY 0x4  // an empty weapon is not switched away from
#define ITEM_FLAG_LIMITINWORLD 0x8
#define ITEM_FLAG_EXHAUSTIBLE 0x10
#define ITEM_FLAG_DOHITLOCATIONDMG 0x20
#define ITEM_FLAG_NOAMMOPICKUPS 0x40

// The HUD's icon record; the client's HUD code fills the pointers.
class CHudTexture;

// The base weapon-script record, in its declaration order.
class FileWeaponInfo_t
{
public:
	virtual ~FileWeaponInfo_t() = default;
	// Fills the record from a script's tree; name is the weapon's classname.
	// Missing keys take their defaults; texts too long for their fields are cut.
	virtual void Parse(KeyValues *keyValues, const char *name);

	bool bParsedScript = false;
	bool bLoadedHudElements = false;
	char szClassName[MAX_WEAPON_STRING] = {};
	char szPrintName[MAX_WEAPON_STRING] = {};
	char szViewModel[MAX_WEAPON_STRING] = {};
	char szWorldModel[MAX_WEAPON_STRING] = {};
	char szAnimationPrefix[MAX_WEAPON_PREFIX] = {};
	int iSlot = 0;            // HUD bucket
	int iPosition = 0;        // position in the bucket
	int iMaxClip1 = 0;        // -1: no clip
	int iMaxClip2 = 0;
	int iDefaultClip1 = 0;
	int iDefaultClip2 = 0;
	int iWeight = 0;          // automatic switching prefers heavier weapons
	int iRumbleEffect = -1;
	bool bAutoSwitchTo = false;
	bool bAutoSwitchFrom = false;
	int iFlags = 0;           // ITEM_FLAG_*
	char szAmmo1[MAX_WEAPON_AMMO_NAME] = {};
	char szAmmo2[MAX_WEAPON_AMMO_NAME] = {};
	char aShootSounds[NUM_SHOOT_SOUND_TYPES][MAX_WEAPON_STRING] = {};
	int iAmmoType = 0;
	int iAmmo2Type = 0;
	bool m_bMeleeWeapon = false;
	bool m_bBuiltRightHanded = true;
	bool m_bAllowFlipping = true;
	int iSpriteCount = 0;
	CHudTexture *iconActive = nullptr;
	CHudTexture *iconInactive = nullptr;
	CHudTexture *iconAmmo = nullptr;
	CHudTexture *iconAmmo2 = nullptr;
	CHudTexture *iconCrosshair = nullptr;
	CHudTexture *iconAutoaim = nullptr;
	CHudTexture *iconZoomedCrosshair = nullptr;
	CHudTexture *iconZoomedAutoaim = nullptr;
	bool bShowUsageHint = false;
	// The game's block.
	uint16 m_wcBulletCharacter = 0;
	char szTeam2ViewModel[MAX_WEAPON_STRING] = {};
	bool m_bDrawCrosshair = false;
	int m_iAimType = 0;
	int m_iScopeStyle = 0;
	float m_fAimFOV = 0.0f;
	float m_fPenetration = 0.0f;
	float m_fVMFov = 0.0f;
	float m_fVMAimFov = 0.0f;
	float m_fVMOffsetUp = 0.0f, m_fVMOffsetForward = 0.0f, m_fVMOffsetRight = 0.0f;
	float m_fVMAimOffsetUp = 0.0f, m_fVMAimOffsetForward = 0.0f, m_fVMAimOffsetRight = 0.0f;
	float m_fVMAngleYaw = 0.0f, m_fVMAnglePitch = 0.0f, m_fVMAngleRoll = 0.0f;
	float m_fVMAimAngleYaw = 0.0f, m_fVMAimAnglePitch = 0.0f, m_fVMAimAngleRoll = 0.0f;
};

// The game's record: every record the table makes is one.
class CZYRWeaponInfo : public FileWeaponInfo_t
{
public:
	void Parse(KeyValues *keyValues, const char *name) override;
	virtual const char *GetRecordClassName() const { return "CZYRWeaponInfo"; }

	char m_szAnimExtension[MAX_WEAPON_PREFIX] = {};
	int m_iDamage = 0;
	int m_iBullets = 0;
	float m_flCycleTime = 0.0f;
	float m_flTPMuzzleFlashScale = 0.0f;
};

// The handle of the record of that name; a new unparsed record is added
// under a copy of the name when there is none. The invalid handle for a null
// name or a full table.
WEAPON_FILE_INFO_HANDLE AcquireWeaponInfoSlot(const char *name);
// The handle of the record of that name, or the invalid handle for a null
// or unknown name; adds nothing.
WEAPON_FILE_INFO_HANDLE LookupWeaponInfoSlot(const char *name);
// The record, or the shared empty record for an invalid or unknown handle.
FileWeaponInfo_t *WeaponInfoFromHandle(WEAPON_FILE_INFO_HANDLE handle);
// The shared empty record.
FileWeaponInfo_t *EmptyWeaponInfo();
// Records in the table.
int WeaponInfoCount();
// Deletes every record (tests, library unload).
void ResetWeaponInfoTable();

// Loads the script "scripts/<name>" once (through its record's parsed flag)
// and stores the record's handle in *handle, also when loading fails. False
// without an out handle or when the script cannot be read.
bool ReadWeaponScript(IFileSystem *fileSystem, const char *name, WEAPON_FILE_INFO_HANDLE *handle,
	const char *key);
// Loads every plain "scripts/weapon_*.txt" on the "GAME" path; nothing once
// the table holds any record (the first level of the library's lifetime).
void PrecacheAllWeaponScripts(IFileSystem *fileSystem, const char *key);
// The tree of "<path>.txt", or, when that is missing and a key is given,
// of "<path>.zkx" deciphered with the key; null when neither loads. An
// empty key counts as none. The caller destroys the tree.
KeyValues *ReadWeaponScriptFile(IFileSystem *fileSystem, const char *path, const char *key);
