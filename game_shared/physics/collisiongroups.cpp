/*
 * Decides whether two collision groups collide, in either argument order. The pair is sorted
 * first, then the first rule that matches gives the answer, so moving a rule can change results; a
 * pair that no rule names collides.
 */
#include "game_shared/physics/collisiongroups.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/physics/breakpieces.h"

#include <utility>

namespace
{
// Collision groups the rule names.
enum
{
	kGroupDebris = 1,
	kGroupDebrisTrigger = 2,
	kGroupInteractiveDebris = 3,
	kGroupPlayer = 5,
	kGroupBreakableGlass = 6,
	kGroupVehicle = 7,
	kGroupNpc = 9,
	kGroupInVehicle = 10,
	kGroupWeapon = 11,
	kGroupVehicleClip = 12,
	kGroupProjectile = 13,
	kGroupDoorBlocker = 14,
	kGroupPassableDoor = 15,
	kGroupDissolving = 16,
};
} // namespace

bool CollisionGroupPairCollides(int groupA, int groupB)
{
	int a = groupA;
	int b = groupB;
	// From here a is the smaller number, so a rule can name a pair once: (11, 5) becomes (5, 11)
	// and the weapon rule refuses it.
	if (a > b)
		std::swap(a, b);

	if ((a == kGroupPlayer || a == COLLISION_GROUP_PLAYER_MOVEMENT) && b == COLLISION_GROUP_PUSHAWAY)
		return false;
	// Debris collides with the push-away group only; the rest of its answer
	// comes from the rules below (which refuse it).
	if (a == kGroupDebris && b == COLLISION_GROUP_PUSHAWAY)
		return true;
	if (a == kGroupInVehicle)
		return false;
	if (b == kGroupInVehicle)
		return false;
	if (b == kGroupDoorBlocker && a != kGroupNpc)
		return false;
	if (a == kGroupPlayer && b == kGroupPassableDoor)
		return false;
	if (a == kGroupDebris || a == kGroupDebrisTrigger)
		return false;
	if ((a == kGroupDissolving && b != 0) || (b == kGroupDissolving && a != 0))
		return false;
	if (a == kGroupInteractiveDebris &&
		(b == kGroupInteractiveDebris || b == kGroupPlayer || b == COLLISION_GROUP_PLAYER_MOVEMENT))
		return false;
	if (a == kGroupBreakableGlass && b == kGroupBreakableGlass)
		return false;
	// Applies only when 4 is the larger number: (0, 4) collides and (3, 4) does not, while (4, 5)
	// passes on.
	if (b == 4 && a != 0)
		return false;
	if (b == kGroupProjectile && (a == kGroupDebris || a == kGroupWeapon || a == kGroupProjectile))
		return false;
	if (b == kGroupWeapon && (a == kGroupPlayer || a == kGroupVehicle || a == kGroupNpc))
		return false;
	// Vehicle clip collides with vehicles alone: (7, 12) gives true, (0, 12) false.
	if (a == kGroupVehicleClip || b == kGroupVehicleClip)
		return a == kGroupVehicle;
	return true;
}
