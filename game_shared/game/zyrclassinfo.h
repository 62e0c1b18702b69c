// The game's classes, ranks and per-class names: the class parameter record
// (speed, damage, thermoptic, sprint and vision of a class), the frag
// thresholds of the ranks, the player, class-menu image, dead-body and gib
// models, and the loadout lists with their lookups.
//
// Indices used by every table: team 2 (Vodadi) and 3 (DIZ); class 0 none,
// 1 Recon, 2 Assault, 3 Support, 4 Operator, 5 VIP; variant 0..2; body part
// 0 intact body, 1 head, 2 right leg, 3 left leg, 4 right arm, 5 left arm,
// 6 all parts; rank 0..5. The tables are fixed, filled once on first use.
//
// Every lookup takes any value: an index outside its table gives the
// table's fallback (never a read outside it). Class, variant and part
// comparisons are unsigned, so a negative value falls back too. The
// returned texts live as long as the library.
#pragma once

#include "game_shared/player/viewvectors.h"

// Classes.
#define ZYR_CLASS_NONE 0
#define ZYR_CLASS_RECON 1
#define ZYR_CLASS_ASSAULT 2
#define ZYR_CLASS_SUPPORT 3
#define ZYR_CLASS_OPERATOR 4
#define ZYR_CLASS_VIP 5
#define ZYR_CLASS_COUNT 6

#define ZYR_VARIANT_COUNT 3
#define ZYR_BODYPART_COUNT 7
#define ZYR_RANK_COUNT 6
// Vision modes: 0 off, 1 flashlight, 2 night, 3 thermal, 4 motion.
#define ZYR_VISION_THERMAL 3
#define ZYR_VISION_MOTION 4
#define ZYR_VISION_COUNT 5

// The parameters of one class; one record per player, made when its class
// changes.
class CZYRClassParams
{
public:
	// The record of the class; a class outside 0..5 gets the record of 0.
	explicit CZYRClassParams(int classType);

	// Mode 0 always; modes 1..4 by the class; any other mode never.
	bool AllowsVision(int mode) const;

	int m_iClassType;
	float m_flSpeedFactor;
	float m_flDamageFactor;
	bool m_bHasThermoptic;
	float m_flThermopticCapacity;
	float m_flThermopticRechargeRate; // energy per second
	bool m_bCanSprint;
	float m_flSprintSpeedFactor;
	bool m_bAllowedVision[ZYR_VISION_COUNT]; // index 0 unused (always allowed)
};

// Eye heights and hulls of a class: standing and ducked eye and hull, the
// observer hull (-10..10 on every axis) and the dead eye (z 14). Class 4
// (Operator) has no set of its own and uses the set of class 0, as does any
// class outside 0..5. The player's per-class table and the movement read it.
CViewVectors ZyrClassViewVectors(int classType);

// The frags at which a rank begins (rank 0: -100000, 5: 1000000); a rank
// outside 0..5 is clamped into it.
int ZyrRankThreshold(int rank);

// Model and image names (fallbacks in the comments).
// Class-menu image; "vgui/cm/none".
const char *GetClassImage(int team, int classType, int variant);
// Player model; "models/player/terror2.mdl".
const char *GetPlayerModel(int team, int classType, int variant);
// Dead-body model showing the part; a part above 6 gives part 0 of the cell;
// "models/player/terror2.mdl" for classes 4 and above or a bad team/variant.
const char *GetDeadPartModel(int team, int classType, int variant, int part);
// Gib model of a part; "" outside the table (classes 4 and above included).
const char *GetGibModel(int team, int classType, int variant, int part);

// The models every player precaches first (31 entries).
#define ZYR_PLAYER_PRECACHE_MODEL_COUNT 31
const char *PlayerPrecacheModel(int index);

// Loadouts. A list is chosen by (class, developer flag): the developer list
// when the flag is set, else the list of class 1, 2 or 3; other classes
// have none. An index counts only the entries available at the rank; the
// lists are sorted by minimum rank, so it is the list's position too.
// One entry of a list: the rank it needs, its display name, loadout image,
// weapon classname, ammunition type name and amount. Each list is sorted by
// rank and ends with an entry of rank -1 (empty texts, "AMMO_PRI", 0).
struct LoadoutEntry
{
	int minRank; // -1 ends the list
	const char *name;
	const char *image;
	const char *weapon;
	const char *ammo;
	int amount;
};
// The list of (class, developer flag); none for the other classes.
const LoadoutEntry *LoadoutList(int classType, bool developer);
// Entries available at the rank; 0 without a list.
int LoadoutEntryCount(int classType, int rank, bool developer);
// Fields of an entry; an index that is negative, not below the count, or
// whose entry needs a higher rank gives 0, "AMMO_PRI" or "".
int LoadoutAmmoAmount(int classType, int rank, int index, bool developer);
const char *LoadoutDisplayName(int classType, int rank, int index, bool developer);
const char *LoadoutImage(int classType, int rank, int index, bool developer);
const char *LoadoutWeaponName(int classType, int rank, int index, bool developer);
const char *LoadoutAmmoName(int classType, int rank, int index, bool developer);
