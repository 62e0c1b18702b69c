#include "server/ai_nav/ai_hull.h"

namespace
{
struct HullBox
{
	Vector mins;
	Vector maxs;
};

const HullBox kHulls[NUM_HULLS] = {
	{Vector(-13.0f, -13.0f, 0.0f), Vector(13.0f, 13.0f, 72.0f)},
	{Vector(-20.0f, -20.0f, -20.0f), Vector(20.0f, 20.0f, 20.0f)},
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
