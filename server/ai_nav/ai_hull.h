// The ten collision boxes (hulls) NPCs move as, indexed by hull type: the
// box an NPC stands in, the reduced box it switches to while squeezing
// through, a mask bit per hull (for sets of hulls kept as bit fields) and a
// name for messages. The table is fixed when the library loads.
//
// The accessors do no range check: callers pass a hull type 0..NUM_HULLS-1.
#pragma once

#include "tier1/vector.h"

enum Hull_t
{
	HUMAN_HULL = 0,           // (-13, -13, 0) .. (13, 13, 72)
	SMALL_CENTERED_HULL,      // (-20, -20, -20) .. (20, 20, 20)
	WIDE_HUMAN_HULL,          // (-15, -15, 0) .. (15, 15, 72)
	TINY_HULL,                // (-12, -12, 0) .. (12, 12, 24)
	WIDE_SHORT_HULL,          // (-35, -35, 0) .. (35, 35, 32)
	MEDIUM_HULL,              // (-16, -16, 0) .. (16, 16, 64)
	TINY_CENTERED_HULL,       // (-8, -8, -4) .. (8, 8, 4)
	LARGE_HULL,               // (-40, -40, 0) .. (40, 40, 100)
	LARGE_CENTERED_HULL,      // (-38, -38, -38) .. (38, 38, 38)
	MEDIUM_TALL_HULL,         // (-16, -16, 0) .. (16, 16, 100)
	NUM_HULLS,
};

// One hull: its mask bit (1 << hull type), name, normal and small box.
struct HullEntry
{
	int bit;
	const char *name;
	Vector mins;
	Vector maxs;
	Vector smallMins;
	Vector smallMaxs;
};

// The corners of a hull's normal box, relative to the origin.
const Vector &AI_HullMins(int hull);
const Vector &AI_HullMaxs(int hull);
// The corners of its small box.
const Vector &AI_HullSmallMins(int hull);
const Vector &AI_HullSmallMaxs(int hull);
// The normal box's x, y and z extents.
float AI_HullLength(int hull);
float AI_HullWidth(int hull);
float AI_HullHeight(int hull);
// 1 << hull.
int AI_HullBits(int hull);
const char *AI_HullName(int hull);
// The hull whose name equals the text, ignoring case; HUMAN_HULL for no
// text and for a name that matches none.
int AI_HullFromName(const char *name);
