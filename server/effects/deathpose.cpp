/*
 * Compares the damage force with the entity's facing to pick one of four side activities, then
 * maps the hit group to a frame; both results go back through the reference parameters.
 */
#include "server/effects/deathpose.h"

#include <cmath>

#include "server/animation/baseanimating.h"
#include "game_shared/entity/takedamageinfo.h"
#include "tier1/mathlib.h"

void SelectDeathPose(CBaseAnimating *entity, const CTakeDamageInfo &info, int hitGroup, int &activity, int &frame)
{
	activity = -1;
	frame = 0;
	if (!entity || !entity->StudioHeader())
		return;

	Vector toward = info.GetDamageForce();
	// The force points away from its source, so it is reversed. An entity facing +x and hit by
	// force (-5, 0, 0) gets front 1 and side 0, the front pose.
	toward = Vector(-toward.x, -toward.y, -toward.z);
	VectorNormalize(toward);
	Vector forward, right;
	entity->GetDirectionVectors(&forward, &right, nullptr);
	const float front = DotProduct(forward, toward);
	const float side = DotProduct(right, toward);
	if (fabsf(front) < fabsf(side))
		activity = side < 0.0f ? ACT_DIE_LEFTSIDE : ACT_DIE_RIGHTSIDE;
	else
		activity = front < 0.0f ? ACT_DIE_BACKSIDE : ACT_DIE_FRONTSIDE;

	// Head 1, chest and stomach 2, left arm 3, right arm 4, left leg 5,
	// right leg 6, anything else 1.
	switch (hitGroup)
	{
	case 1: frame = 1; break;
	case 2:
	case 3: frame = 2; break;
	case 4: frame = 3; break;
	case 5: frame = 4; break;
	case 6: frame = 5; break;
	case 7: frame = 6; break;
	default: frame = 1; break;
	}
}
