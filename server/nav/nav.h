// What the whole navigation mesh shares: the direction and corner numbering,
// the ways one area is reached from another, the area attribute bits, the
// hiding-spot flags, the generation constants and the trace masks.
//
// Coordinates are world units; x grows towards the east, y towards the south
// (north is -y), z upwards.
#pragma once

#include "tier1/vector.h"

// A side of an area, and the direction of a neighbour across it.
enum NavDirection
{
	NORTH = 0, // towards smaller y
	EAST = 1,  // towards larger x
	SOUTH = 2, // towards larger y
	WEST = 3,  // towards smaller x
	NUM_DIRECTIONS = 4
};

// The corners of an area. 4 means all four where a corner is changed, and
// no corner where one is remembered.
enum NavCorner
{
	NORTH_WEST = 0, // smallest x, smallest y
	NORTH_EAST = 1, // largest x, smallest y
	SOUTH_EAST = 2, // largest x, largest y
	SOUTH_WEST = 3, // smallest x, largest y
	NUM_CORNERS = 4
};

// How one area is reached from another: 0 to 3 walking across that side,
// then a ladder up or down; 7 is no way (the root of a search).
enum NavTraverse
{
	GO_NORTH = 0,
	GO_EAST = 1,
	GO_SOUTH = 2,
	GO_WEST = 3,
	GO_LADDER_UP = 4,
	GO_LADDER_DOWN = 5,
	NO_TRAVERSE = 7
};

// Area attribute bits (16 bits in the area and the file).
enum NavAttribute
{
	NAV_CROUCH = 0x0001,       // must crouch in this area
	NAV_JUMP = 0x0002,         // traverse this area by jumping
	NAV_PRECISE = 0x0004,      // do not avoid obstacles
	NAV_NO_JUMP = 0x0008,      // do not jump in this area
	NAV_STOP = 0x0010,         // must stop when entering
	NAV_RUN = 0x0020,          // traverse by running
	NAV_WALK = 0x0040,         // traverse by walking
	NAV_AVOID = 0x0080,        // avoid when possible
	NAV_TRANSIENT = 0x0100,    // may become blocked
	NAV_DONT_HIDE = 0x0200,    // not suitable for hiding spots
	NAV_STAND = 0x0400,        // stand while hiding
	NAV_NO_HOSTAGES = 0x0800   // hostages cannot use this area
};

// Hiding-spot flag bits (8 bits).
enum HidingSpotFlags
{
	HIDING_IN_COVER = 0x01,
	HIDING_GOOD_SNIPER = 0x02,
	HIDING_IDEAL_SNIPER = 0x04,
	HIDING_EXPOSED = 0x08
};

// Walk-through flags of the walkable-entity test.
enum WalkThroughFlags
{
	WALKABLE_DOORS = 0x1,
	WALKABLE_BREAKABLES = 0x2,
	WALKABLE_TOGGLE_BRUSHES = 0x4,
	WALKABLE_ALL = 0x7
};

// Trace masks of the navigation probes: solid, window, grate, player clip
// and movable contents; without window and grate; the line of sight of the
// approach search; and the water contents.
constexpr unsigned int NAV_MASK_WALK = 0x1400B;
constexpr unsigned int NAV_MASK_SNIPER = 0x14001;
constexpr unsigned int NAV_MASK_WALKABLE_ENTITIES = 0x201400B;
constexpr unsigned int NAV_MASK_VISIBLE = 0x2004081;
constexpr int NAV_CONTENTS_WATER = 0x4030;
// The ladder contents bit.
constexpr int NAV_CONTENTS_LADDER = 0x20000000;

// Generation: the sampling grid, how close two samples must be to be the same
// node, and the largest rise and drop of one step.
constexpr float GenerationStepSize = 25.0f;
constexpr float HalfGenerationStepSize = 12.5f;
constexpr float StepHeight = 58.1f;
constexpr float DeathDrop = 200.0f;
// Eye heights of the analysis: a standing and a crouching half-height, and the
// eye above a standing spot.
constexpr float HalfHumanHeight = 36.0f;
constexpr float HumanHeight = 72.0f;

inline NavDirection OppositeDirection(NavDirection dir)
{
	return static_cast<NavDirection>((static_cast<int>(dir) + 2) & 3);
}
// The direction to the left (north -> west) and to the right (north -> east)
// of a direction.
inline NavDirection DirectionLeft(NavDirection dir)
{
	return static_cast<NavDirection>((static_cast<int>(dir) + 3) & 3);
}
inline NavDirection DirectionRight(NavDirection dir)
{
	return static_cast<NavDirection>((static_cast<int>(dir) + 1) & 3);
}
// Moves a position amount units in a direction (x and y only).
inline void AddDirectionVector(Vector &pos, NavDirection dir, float amount)
{
	switch (dir)
	{
	case NORTH:
		pos.y -= amount;
		break;
	case SOUTH:
		pos.y += amount;
		break;
	case EAST:
		pos.x += amount;
		break;
	case WEST:
	default:
		pos.x -= amount;
		break;
	}
}
// The unit vector of a direction.
inline Vector DirectionToVector(NavDirection dir)
{
	switch (dir)
	{
	case NORTH:
		return Vector(0.0f, -1.0f, 0.0f);
	case EAST:
		return Vector(1.0f, 0.0f, 0.0f);
	case SOUTH:
		return Vector(0.0f, 1.0f, 0.0f);
	case WEST:
	default:
		return Vector(-1.0f, 0.0f, 0.0f);
	}
}

// Rounds a value to the nearest multiple of a unit, halves away from zero
// (the unit taken as a whole number; 0 leaves the value unchanged).
inline float SnapToUnits(float value, float unit)
{
	const int whole = static_cast<int>(unit);
	if (whole == 0)
		return value;
	const float shifted = value >= 0.0f ? value + unit / 2.0f : value - unit / 2.0f;
	// Beyond the range of an int the value is left as it is.
	if (!(shifted > -2.0e9f && shifted < 2.0e9f))
		return value;
	return unit * static_cast<float>(static_cast<int>(shifted) / whole);
}
