/*
 * Holds the box table for the NPC hull types and answers lookups into it by hull type or by name.
 * The box accessors return references into the constant table, while the extents are worked out
 * from the normal box's corners at each call. A name lookup yields a hull type that the other
 * functions take as their index.
 */
#include "server/ai_nav/ai_hull.h"

#include <strings.h>

namespace
{
// Rows must stand in Hull_t order, because the accessors use the hull type directly as the row
// index; a misplaced row would give one hull another's box and bit.
const HullEntry kHulls[NUM_HULLS] = {
	{1 << HUMAN_HULL, "HUMAN_HULL", Vector(-13, -13, 0), Vector(13, 13, 72), Vector(-8, -8, 0), Vector(8, 8, 72)},
	{1 << SMALL_CENTERED_HULL, "SMALL_CENTERED_HULL", Vector(-20, -20, -20), Vector(20, 20, 20),
		Vector(-12, -12, -12), Vector(12, 12, 12)},
	{1 << WIDE_HUMAN_HULL, "WIDE_HUMAN_HULL", Vector(-15, -15, 0), Vector(15, 15, 72), Vector(-10, -10, 0),
		Vector(10, 10, 72)},
	{1 << TINY_HULL, "TINY_HULL", Vector(-12, -12, 0), Vector(12, 12, 24), Vector(-12, -12, 0), Vector(12, 12, 24)},
	{1 << WIDE_SHORT_HULL, "WIDE_SHORT_HULL", Vector(-35, -35, 0), Vector(35, 35, 32), Vector(-20, -20, 0),
		Vector(20, 20, 32)},
	{1 << MEDIUM_HULL, "MEDIUM_HULL", Vector(-16, -16, 0), Vector(16, 16, 64), Vector(-8, -8, 0), Vector(8, 8, 64)},
	{1 << TINY_CENTERED_HULL, "TINY_CENTERED_HULL", Vector(-8, -8, -4), Vector(8, 8, 4), Vector(-8, -8, -4),
		Vector(8, 8, 4)},
	{1 << LARGE_HULL, "LARGE_HULL", Vector(-40, -40, 0), Vector(40, 40, 100), Vector(-40, -40, 0),
		Vector(40, 40, 100)},
	{1 << LARGE_CENTERED_HULL, "LARGE_CENTERED_HULL", Vector(-38, -38, -38), Vector(38, 38, 38),
		Vector(-30, -30, -30), Vector(30, 30, 30)},
	{1 << MEDIUM_TALL_HULL, "MEDIUM_TALL_HULL", Vector(-16, -16, 0), Vector(16, 16, 100), Vector(-8, -8, 0),
		Vector(8, 8, 100)},
};
} // namespace

const Vector &AI_HullMins(int hull)
{
	return kHulls[hull].mins;
}

const Vector &AI_HullMaxs(int hull)
{
	return kHulls[hull].maxs;
}

const Vector &AI_HullSmallMins(int hull)
{
	return kHulls[hull].smallMins;
}

const Vector &AI_HullSmallMaxs(int hull)
{
	return kHulls[hull].smallMaxs;
}

// For HUMAN_HULL this is 13 - (-13) = 26.
float AI_HullLength(int hull)
{
	return kHulls[hull].maxs.x - kHulls[hull].mins.x;
}

float AI_HullWidth(int hull)
{
	return kHulls[hull].maxs.y - kHulls[hull].mins.y;
}

float AI_HullHeight(int hull)
{
	return kHulls[hull].maxs.z - kHulls[hull].mins.z;
}

int AI_HullBits(int hull)
{
	return kHulls[hull].bit;
}

const char *AI_HullName(int hull)
{
	return kHulls[hull].name;
}

// A failed lookup looks the same as a real HUMAN_HULL, so a caller that must notice a misspelt
// name has to compare it with AI_HullName of the result.
int AI_HullFromName(const char *name)
{
	if (!name)
		return HUMAN_HULL;
	for (int hull = 0; hull < NUM_HULLS; ++hull)
	{
		if (strcasecmp(name, kHulls[hull].name) == 0)
			return hull;
	}
	return HUMAN_HULL;
}
