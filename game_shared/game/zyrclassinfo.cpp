/*
 * Holds the fixed data of the player classes and answers questions about it: movement and vision
 * parameters, view heights, rank thresholds, model and image names, and weapon loadouts. Model and
 * image names are built once, on first use, into tables indexed by team row, class, variant and
 * body part, and the getters check each index before reading. Loadout queries pick a list by class
 * or developer mode, limit it by rank, and then read one field of the chosen entry. Bad arguments
 * lead to a fallback value or a clamped index, not to an error.
 */
#include "game_shared/game/zyrclassinfo.h"

#include <cstdio>
#include <type_traits>

#include "game_shared/game/zyrteams.h"

namespace
{
// Counts the terminator; snprintf cuts anything longer. The longest path built below, the gsf3
// right-arm gib, has 45 characters.
#define ZYR_NAME_LENGTH 64

// Factors and capacities are filled in independently of the flags, so a number other than 0 does
// not mean that the class has the ability; the flag decides.
struct ClassRecord
{
	float speed;
	float damage;
	bool thermoptic;
	float thermopticCapacity;
	float thermopticRate;
	bool sprint;
	float sprintFactor;
	int visionMode; // the one mode besides 0, or 0 for none
};

// Indexed by class type, so the rows must stay in the order of the class constants. A class added
// without a row would be zero-filled and get a speed factor of 0.
const ClassRecord kClassRecords[ZYR_CLASS_COUNT] = {
	{1.0f, 1.0f, false, 0.0f, 0.0f, true, 1.35f, 0},    // none
	{1.0f, 2.97f, true, 13.0f, 0.55f, true, 1.35f, 2},  // Recon: night vision
	{0.8f, 2.475f, true, 8.0f, 0.25f, true, 1.6f, 4},   // Assault: motion vision
	{0.8f, 1.32f, false, 0.0f, 0.0f, false, 1.35f, 3},  // Support: thermal vision
	{1.0f, 2.2f, false, 15.0f, 0.15f, false, 1.35f, 0}, // Operator
	{1.0f, 2.97f, false, 0.0f, 0.0f, false, 1.35f, 0},  // VIP
};

const int kRankThresholds[ZYR_RANK_COUNT] = {-100000, 0, 4, 10, 20, 1000000};

// Variants count from 0 while the file names count from 1, and the first has no suffix: variant 1
// gives "vodadi_msf2".
const char *const kVariantSuffix[ZYR_VARIANT_COUNT] = {"", "2", "3"};

// The two playing teams, TEAM_VODADI and TEAM_DIZ, are rows 0 and 1 of every
// name table.
struct NameTables
{
	// The text lives in the tables themselves, so the getters can return pointers into them that
	// stay valid while the program runs.
	char playerModel[2][ZYR_CLASS_COUNT][ZYR_VARIANT_COUNT][ZYR_NAME_LENGTH];
	char classImage[2][ZYR_CLASS_COUNT][ZYR_VARIANT_COUNT][ZYR_NAME_LENGTH];
	char deadPart[2][ZYR_CLASS_COUNT][ZYR_VARIANT_COUNT][ZYR_BODYPART_COUNT][ZYR_NAME_LENGTH];
	char gib[2][ZYR_CLASS_COUNT][ZYR_VARIANT_COUNT][ZYR_BODYPART_COUNT][ZYR_NAME_LENGTH];

	NameTables();
};

NameTables::NameTables()
{
	// The tables with four columns are read for classes 1 to 3 only; column 0 just keeps the class
	// number usable as the index.
	static const char *const kModelPrefix[2][4] = {
		{"", "vodadi_msf", "vodadi_mam", "vodadi_mhm"},
		{"", "diz_gsf", "diz_gam", "diz_ghm"},
	};
	static const char *const kTeamWord[2] = {"vodadi", "diz"};
	static const char *const kClassWord[4] = {"", "scout", "assault", "heavy"};
	static const char *const kDeadShort[2][4] = {{"", "msf", "mam", "mhm"}, {"", "gsf", "gam", "ghm"}};
	static const char *const kDeadPartWord[ZYR_BODYPART_COUNT] = {"", "head", "rleg", "lleg", "rarm", "larm", "all"};
	// Five columns, for classes 0 to 4. Class 5 must be sorted out before this is read.
	static const char *const kGibShort[2][5] = {{"msf", "msf", "mam", "mhm", "msf"}, {"msf", "gsf", "gam", "ghm", "msf"}};
	// Part 0 and the last part, "all" in the table of dead parts, have no gib of their own and use
	// the head.
	static const char *const kGibPartWord[ZYR_BODYPART_COUNT] = {
		"head", "head", "rightleg", "leftleg", "rightarm", "leftarm", "head"};

	for (int row = 0; row < 2; ++row)
	{
		for (int cls = 0; cls < ZYR_CLASS_COUNT; ++cls)
		{
			for (int variant = 0; variant < ZYR_VARIANT_COUNT; ++variant)
			{
				// Also guards the four-column tables: classes 0, 4 and 5 would otherwise read the
				// empty column or run past the end. For row 1, class 2, variant 1 the model is
				// "models/player/diz_gam2.mdl" and the image "vgui/cm/diz_assault02".
				const bool playable = cls >= 1 && cls <= 3;
				char *model = playerModel[row][cls][variant];
				if (playable)
					snprintf(model, ZYR_NAME_LENGTH, "models/player/%s%s.mdl", kModelPrefix[row][cls],
						kVariantSuffix[variant]);
				else
					snprintf(model, ZYR_NAME_LENGTH, "models/player/vip.mdl");

				char *image = classImage[row][cls][variant];
				if (playable)
					snprintf(image, ZYR_NAME_LENGTH, "vgui/cm/%s_%s0%d", kTeamWord[row], kClassWord[cls], variant + 1);
				else
					snprintf(image, ZYR_NAME_LENGTH, "vgui/cm/none");

				for (int part = 0; part < ZYR_BODYPART_COUNT; ++part)
				{
					char *dead = deadPart[row][cls][variant][part];
					// The classes without dead parts are handled first, because kDeadShort ends at
					// class 3. Part 0 repeats the whole living model, so model has to be filled
					// before this loop. Row 1, class 2, variant 1, part 2 gives
					// "models/player/gam2_dead_rleg.mdl".
					if (cls == 0 || cls == 4)
						snprintf(dead, ZYR_NAME_LENGTH, "models/player/vip.mdl");
					else if (cls == 5)
						dead[0] = '\0';
					else if (part == 0)
						snprintf(dead, ZYR_NAME_LENGTH, "%s", model);
					else
						snprintf(dead, ZYR_NAME_LENGTH, "models/player/%s%s_dead_%s.mdl", kDeadShort[row][cls],
							kVariantSuffix[variant], kDeadPartWord[part]);

					char *gibModel = gib[row][cls][variant][part];
					if (cls == 5)
					{
						// Leaving here keeps class 5 away from kGibShort, which has no column for
						// it.
						gibModel[0] = '\0';
						continue;
					}
					// One short per team and class; DIZ's Recon has its own
					// gibs for the third variant.
					const char *shortName = (row == 1 && cls == 1 && variant == 2) ? "gsf3" : kGibShort[row][cls];
					// The variant is not part of the name: row 0, class 3, part 3 gives
					// "mhm_leftleg_gib.mdl" for all variants.
					snprintf(gibModel, ZYR_NAME_LENGTH, "models/player/playergib/%s_%s_gib.mdl", shortName,
						kGibPartWord[part]);
				}
			}
		}
	}
}

const NameTables &Names()
{
	// A local static is constructed on the first call and only once, even if several threads
	// arrive together. Later calls just return it.
	static const NameTables s_Tables;
	return s_Tables;
}

// A playing team as a row, or -1.
int TeamRow(int team)
{
	// The subtraction relies on TEAM_DIZ being TEAM_VODADI plus 1; other values would index
	// outside the two rows.
	return (team == TEAM_VODADI || team == TEAM_DIZ) ? team - TEAM_VODADI : -1;
}

bool Below(int value, int limit)
{
	// One comparison covers both ends: a negative value turns into a huge unsigned one, so -1
	// fails against any limit that is not negative.
	return static_cast<unsigned>(value) < static_cast<unsigned>(limit);
}

// Ends a list through its rank of -1, which is why a real entry needs a rank of 0 or more. Loops
// over a list depend on it, as no length is stored.
#define LOADOUT_END {-1, "", "", "", "AMMO_PRI", 0}

// Entries must stay in ascending rank order, because an index is checked against the number of
// entries unlocked at that rank. At rank 2 five entries are open, indexes 0 to 4. Inserting an
// entry shifts the indexes of those after it.
const LoadoutEntry kReconLoadout[] = {
	{0, "VAV45", "vgui/loadout/loadout_mpn", "weapon_mpn", "AMMO_PRI", 120},
	{1, "SRM", "vgui/loadout/loadout_srm", "weapon_srm", "AMMO_PRI", 150},
	{1, "Dodoz", "vgui/loadout/loadout_dodoz", "weapon_dodoz", "AMMO_PRI", 120},
	{2, "SRM (silenced)", "vgui/loadout/loadout_srms", "weapon_srm_s", "AMMO_PRI", 150},
	{2, "Dodoz (with scope)", "vgui/loadout/loadout_jittes", "weapon_jittescoped", "AMMO_PRI", 120},
	{3, "RU68-L (accurized)", "vgui/loadout/loadout_ru68l", "weapon_ru68l", "AMMO_PRI", 30},
	{3, "RU68C", "vgui/loadout/loadout_ru68c", "weapon_ru68c", "AMMO_PRI", 90},
	{4, "Redidu Ziva-7", "vgui/loadout/loadout_supa7", "weapon_supa7", "AMMO_10G_SHELL", 21},
	{4, "Vazez (with scope)", "vgui/loadout/loadout_mosokl", "weapon_m41l", "AMMO_PRI", 30},
	LOADOUT_END,
};

// Ranks 0 to 4 open 1, 6, 7, 10 and 12 entries. Ranks and amounts belong to the list, not to the
// weapon: weapon_m41l needs rank 3 here but rank 4 for Recon.
const LoadoutEntry kAssaultLoadout[] = {
	{0, "VAV45", "vgui/loadout/loadout_mpn", "weapon_mpn", "AMMO_PRI", 150},
	{1, "SRM", "vgui/loadout/loadout_srm", "weapon_srm", "AMMO_PRI", 200},
	{1, "Dodoz", "vgui/loadout/loadout_dodoz", "weapon_dodoz", "AMMO_PRI", 150},
	{1, "RU68-C (compact)", "vgui/loadout/loadout_ru68c", "weapon_ru68c", "AMMO_PRI", 120},
	{1, "RU68-S (silenced)", "vgui/loadout/loadout_ru68s", "weapon_ru68s", "AMMO_PRI", 120},
	{1, "Redidu Ziva-7", "vgui/loadout/loadout_supa7", "weapon_supa7", "AMMO_10G_SHELL", 28},
	{2, "Vazez", "vgui/loadout/loadout_vazez", "weapon_m41", "AMMO_PRI", 60},
	{3, "Vazez (with scope)", "vgui/loadout/loadout_mosokl", "weapon_m41l", "AMMO_PRI", 30},
	{3, "MX", "vgui/loadout/loadout_mx", "weapon_mx", "AMMO_PRI", 120},
	{3, "MX Silenced", "vgui/loadout/loadout_mxs", "weapon_mx_silenced", "AMMO_PRI", 120},
	{4, "AA13", "vgui/loadout/loadout_aa13", "weapon_aa13", "AMMO_10G_SHELL", 64},
	{4, "SRS", "vgui/loadout/loadout_srs", "weapon_srs", "AMMO_PRI", 18},
	LOADOUT_END,
};

// Ranks 0 to 4 open 1, 5, 6, 7 and 8 entries.
const LoadoutEntry kSupportLoadout[] = {
	{0, "VAV45", "vgui/loadout/loadout_mpn", "weapon_mpn", "AMMO_PRI", 150},
	{1, "SRM", "vgui/loadout/loadout_srm", "weapon_srm", "AMMO_PRI", 200},
	{1, "RU68-C (compact)", "vgui/loadout/loadout_ru68c", "weapon_ru68c", "AMMO_PRI", 150},
	{1, "Vazez", "vgui/loadout/loadout_vazez", "weapon_m41", "AMMO_PRI", 60},
	{1, "Redidu Ziva-7", "vgui/loadout/loadout_supa7", "weapon_supa7", "AMMO_10G_SHELL", 28},
	{2, "MX", "vgui/loadout/loadout_mx", "weapon_mx", "AMMO_PRI", 120},
	{3, "MX Silenced", "vgui/loadout/loadout_mxs", "weapon_mx_silenced", "AMMO_PRI", 120},
	{4, "RA252", "vgui/loadout/loadout_pz", "weapon_pz", "AMMO_5_7MM", 200},
	LOADOUT_END,
};

// Every entry has rank 0, so all 13 are open from the lowest rank up, and each has the amount 0.
const LoadoutEntry kDeveloperLoadout[] = {
	{0, "VAV45", "vgui/loadout/loadout_mpn", "weapon_mpn", "AMMO_PRI", 0},
	{0, "SRM", "vgui/loadout/loadout_srm", "weapon_srm", "AMMO_PRI", 0},
	{0, "SRM (silenced)", "vgui/loadout/loadout_srms", "weapon_srm_s", "AMMO_PRI", 0},
	{0, "Dodoz", "vgui/loadout/loadout_dodoz", "weapon_dodoz", "AMMO_PRI", 0},
	{0, "Dodoz (with scope)", "vgui/loadout/loadout_jittes", "weapon_jittescoped", "AMMO_PRI", 0},
	{0, "RU68-C (compact)", "vgui/loadout/loadout_ru68c", "weapon_ru68c", "AMMO_PRI", 0},
	{0, "RU68-S (silenced)", "vgui/loadout/loadout_ru68s", "weapon_ru68s", "AMMO_PRI", 0},
	{0, "RU68-L (accurized)", "vgui/loadout/loadout_ru68l", "weapon_ru68l", "AMMO_PRI", 0},
	{0, "MX", "vgui/loadout/loadout_mx", "weapon_mx", "AMMO_PRI", 0},
	{0, "RA252", "vgui/loadout/loadout_pz", "weapon_pz", "AMMO_PRI", 0},
	{0, "Redidu Ziva-7", "vgui/loadout/loadout_supa7", "weapon_supa7", "AMMO_PRI", 0},
	{0, "Vazez", "vgui/loadout/loadout_vazez", "weapon_m41", "AMMO_PRI", 0},
	{0, "Vazez (with scope)", "vgui/loadout/loadout_mosokl", "weapon_m41l", "AMMO_PRI", 0},
	LOADOUT_END,
};

// The entry an index names at a rank, or none.
const LoadoutEntry *LoadoutEntryAt(int classType, int rank, int index, bool developer)
{
	// The count is checked before the list is indexed, so the end marker is never returned as an
	// entry.
	const LoadoutEntry *list = LoadoutList(classType, developer);
	if (!list || index < 0 || index >= LoadoutEntryCount(classType, rank, developer))
		return nullptr;
	// In an ascending list the count already ensures this. The test keeps an entry placed out of
	// order from being handed out below its rank.
	return rank >= list[index].minRank ? &list[index] : nullptr;
}

// One field of the entry an index names, or the fallback.
template <class T>
T LoadoutField(int classType, int rank, int index, bool developer, T LoadoutEntry::*field, std::type_identity_t<T> fallback)
{
	// T is deduced from the member pointer alone, since type_identity_t keeps the fallback out of
	// deduction; the fallback is merely converted to the field's type.
	const LoadoutEntry *entry = LoadoutEntryAt(classType, rank, index, developer);
	return entry ? entry->*field : fallback;
}
} // namespace

CZYRClassParams::CZYRClassParams(int classType)
{
	// A bad class number becomes the none class, and the corrected number is what gets stored, so
	// the object always describes an existing row.
	if (!Below(classType, ZYR_CLASS_COUNT))
		classType = ZYR_CLASS_NONE;
	const ClassRecord &record = kClassRecords[classType];
	m_iClassType = classType;
	m_flSpeedFactor = record.speed;
	m_flDamageFactor = record.damage;
	m_bHasThermoptic = record.thermoptic;
	m_flThermopticCapacity = record.thermopticCapacity;
	m_flThermopticRechargeRate = record.thermopticRate;
	m_bCanSprint = record.sprint;
	m_flSprintSpeedFactor = record.sprintFactor;
	// At most one slot becomes true, and slot 0 never does: for Recon only slot 2 is set.
	// AllowsVision accounts for mode 0 itself.
	for (int mode = 0; mode < ZYR_VISION_COUNT; ++mode)
		m_bAllowedVision[mode] = record.visionMode != 0 && mode == record.visionMode;
}

bool CZYRClassParams::AllowsVision(int mode) const
{
	// Has to come before the array is read, because slot 0 holds false although mode 0 is allowed
	// to every class.
	if (mode == 0)
		return true;
	// The range test must stay on the left, so that a bad mode is refused before it is used as an
	// index.
	return Below(mode, ZYR_VISION_COUNT) && m_bAllowedVision[mode];
}

namespace
{
// Heights above the entity's origin, for standing and ducking. In every row the eye lies below the
// top of its hull; a changed row should keep that.
struct ClassViewValues
{
	float viewZ;
	float hullZ;
	float duckHullZ;
	float duckViewZ;
};

// Indexed by class type like kClassRecords, so both tables need the same row order.
const ClassViewValues kClassViews[ZYR_CLASS_COUNT] = {
	{64.0f, 72.0f, 36.0f, 28.0f},
	{57.0f, 64.0f, 46.0f, 41.0f},
	{57.5f, 65.0f, 48.0f, 41.0f},
	{60.0f, 70.0f, 59.0f, 50.0f},
	{64.0f, 72.0f, 36.0f, 28.0f},
	{57.5f, 65.0f, 48.0f, 41.0f},
};
} // namespace

CViewVectors ZyrClassViewVectors(int classType)
{
	// A class number outside the table, negative ones included, takes the none row.
	const ClassViewValues &values =
		kClassViews[static_cast<unsigned>(classType) < ZYR_CLASS_COUNT ? classType : ZYR_CLASS_NONE];
	// Only the four heights depend on the class; the hull is 32 units wide for all. Recon stands
	// 64 high with the eye at 57, and ducks to 46 with the eye at 41.
	return CViewVectors(Vector(0, 0, values.viewZ), Vector(-16, -16, 0), Vector(16, 16, values.hullZ),
		Vector(-16, -16, 0), Vector(16, 16, values.duckHullZ), Vector(0, 0, values.duckViewZ), Vector(-10, -10, -10),
		Vector(10, 10, 10), Vector(0, 0, 14));
}

int ZyrRankThreshold(int rank)
{
	// Ranks are clamped, not refused: -3 answers the threshold of rank 0, -100000, and a rank past
	// the end answers the last one, 1000000.
	if (rank < 0)
		rank = 0;
	if (rank >= ZYR_RANK_COUNT)
		rank = ZYR_RANK_COUNT - 1;
	return kRankThresholds[rank];
}

const char *GetClassImage(int team, int classType, int variant)
{
	const int row = TeamRow(team);
	// All three indexes are checked before the table is touched; a team that is not playing has no
	// row and ends here too.
	if (row < 0 || !Below(classType, ZYR_CLASS_COUNT) || !Below(variant, ZYR_VARIANT_COUNT))
		return "vgui/cm/none";
	return Names().classImage[row][classType][variant];
}

const char *GetPlayerModel(int team, int classType, int variant)
{
	const int row = TeamRow(team);
	// This fallback differs from the "vip.mdl" that the table holds for valid classes without
	// models of their own, so the two cases can be told apart.
	if (row < 0 || !Below(classType, ZYR_CLASS_COUNT) || !Below(variant, ZYR_VARIANT_COUNT))
		return "models/player/terror2.mdl";
	return Names().playerModel[row][classType][variant];
}

const char *GetDeadPartModel(int team, int classType, int variant, int part)
{
	const int row = TeamRow(team);
	// The limit is 4, not the class count: classes 4 and 5 get the fallback, while class 0 passes
	// and gets "vip.mdl".
	if (row < 0 || !Below(classType, 4) || !Below(variant, ZYR_VARIANT_COUNT))
		return "models/player/terror2.mdl";
	// An unknown part is treated as part 0, which for classes 1 to 3 is the whole living model.
	if (!Below(part, ZYR_BODYPART_COUNT))
		part = 0;
	return Names().deadPart[row][classType][variant][part];
}

const char *GetGibModel(int team, int classType, int variant, int part)
{
	const int row = TeamRow(team);
	// Unlike GetDeadPartModel, a bad part is not replaced here: any index out of range gives an
	// empty name, which callers have to expect.
	if (row < 0 || !Below(classType, 4) || !Below(variant, ZYR_VARIANT_COUNT) || !Below(part, ZYR_BODYPART_COUNT))
		return "";
	return Names().gib[row][classType][variant][part];
}

const char *PlayerPrecacheModel(int index)
{
	// Written out by hand and separate from NameTables, so a name changed in one does not reach
	// the other.
	static const char *const kModels[ZYR_PLAYER_PRECACHE_MODEL_COUNT] = {
		"models/player/vip.mdl",
		"models/player/vip_dead.mdl",
		"models/player/diz_gsf.mdl",
		"models/player/diz_gam.mdl",
		"models/player/diz_ghm.mdl",
		"models/player/diz_gsf2.mdl",
		"models/player/diz_gam2.mdl",
		"models/player/diz_ghm2.mdl",
		"models/player/diz_gsf3.mdl",
		"models/player/diz_gam3.mdl",
		"models/player/diz_ghm3.mdl",
		"models/player/vodadi_msf.mdl",
		"models/player/vodadi_mam.mdl",
		"models/player/vodadi_mhm.mdl",
		"models/player/vodadi_msf2.mdl",
		"models/player/vodadi_mam2.mdl",
		"models/player/vodadi_mhm2.mdl",
		"models/player/vodadi_msf3.mdl",
		"models/player/vodadi_mam3.mdl",
		"models/player/vodadi_mhm3.mdl",
		"models/player/msf_dead_all.mdl",
		"models/player/msf_dead_head.mdl",
		"models/player/msf_dead_rleg.mdl",
		"models/player/msf_dead_lleg.mdl",
		"models/player/msf_dead_rarm.mdl",
		"models/player/msf_dead_larm.mdl",
		"models/player/playergib/msf_head_gib.mdl",
		"models/player/playergib/msf_rightleg_gib.mdl",
		"models/player/playergib/msf_leftleg_gib.mdl",
		"models/player/playergib/msf_rightarm_gib.mdl",
		"models/player/playergib/msf_leftarm_gib.mdl",
	};
	return Below(index, ZYR_PLAYER_PRECACHE_MODEL_COUNT) ? kModels[index] : "";
}

const LoadoutEntry *LoadoutList(int classType, bool developer)
{
	// Developer mode is tested first and ignores the class, so even a class without a loadout gets
	// a list.
	if (developer)
		return kDeveloperLoadout;
	switch (classType)
	{
	case ZYR_CLASS_RECON:
		return kReconLoadout;
	case ZYR_CLASS_ASSAULT:
		return kAssaultLoadout;
	case ZYR_CLASS_SUPPORT:
		return kSupportLoadout;
	default:
		// The remaining classes have no loadout. Callers must test for null before walking the
		// list.
		return nullptr;
	}
}

int LoadoutEntryCount(int classType, int rank, bool developer)
{
	const LoadoutEntry *list = LoadoutList(classType, developer);
	if (!list)
		return 0;
	int count = 0;
	// Walks to the end marker and does not stop at the first locked entry. For Recon at rank 3 it
	// counts 7 of the 9 entries.
	for (const LoadoutEntry *entry = list; entry->minRank >= 0; ++entry)
	{
		if (entry->minRank <= rank)
			++count;
	}
	return count;
}

int LoadoutAmmoAmount(int classType, int rank, int index, bool developer)
{
	// For Recon at rank 1, index 2 gives 120 and index 3 gives 0, since only three entries are
	// open. A 0 can also come from a valid developer entry.
	return LoadoutField(classType, rank, index, developer, &LoadoutEntry::amount, 0);
}

const char *LoadoutDisplayName(int classType, int rank, int index, bool developer)
{
	return LoadoutField(classType, rank, index, developer, &LoadoutEntry::name, "");
}

const char *LoadoutImage(int classType, int rank, int index, bool developer)
{
	return LoadoutField(classType, rank, index, developer, &LoadoutEntry::image, "");
}

const char *LoadoutWeaponName(int classType, int rank, int index, bool developer)
{
	return LoadoutField(classType, rank, index, developer, &LoadoutEntry::weapon, "");
}

const char *LoadoutAmmoName(int classType, int rank, int index, bool developer)
{
	// The fallback is a real ammunition name, so this result does not show whether the index was
	// valid; an empty weapon name does.
	return LoadoutField(classType, rank, index, developer, &LoadoutEntry::ammo, "AMMO_PRI");
}
