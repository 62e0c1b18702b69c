/*
 * Turns a nearby prop into sideways pressure on a player's movement command. ComputePushawayPush
 * works out a direction and a capped force from the two boxes, and SteerCommandByPush projects
 * that vector onto the command's view axes. Neither keeps state between calls; what they share is
 * the vector and the console settings.
 */
#include "game_shared/physics/pushawaysteering.h"

#include <algorithm>
#include <cmath>

#include "game_shared/entity/collisionproperty.h"
#include "game_shared/physics/propdata.h"
#include "game_shared/player/usercmd.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

ConVar sv_pushaway_player_force("sv_pushaway_player_force", "200000", FCVAR_REPLICATED | FCVAR_CHEAT,
	"How hard the player is pushed away from physics objects (falls off with inverse square of distance).");
ConVar sv_pushaway_max_player_force("sv_pushaway_max_player_force", "10000", FCVAR_REPLICATED | FCVAR_CHEAT,
	"Maximum of how hard the player is pushed away from physics objects.");
ConVar sv_pushaway_force("sv_pushaway_force", "30000", FCVAR_REPLICATED,
	"How hard physics objects are pushed away from the players on the server.");
ConVar sv_pushaway_min_player_speed("sv_pushaway_min_player_speed", "75", FCVAR_REPLICATED,
	"If a player is moving slower than this, don't push away physics objects (enables ducking behind things).");
ConVar sv_pushaway_max_force("sv_pushaway_max_force", "1000", FCVAR_REPLICATED,
	"Maximum amount of force applied to physics objects by players.");
ConVar sv_pushaway_clientside("sv_pushaway_clientside", "0", FCVAR_REPLICATED,
	"Clientside physics push away (0=off, 1=only localplayer, 1=all players)");

namespace
{
// Mass is weighed between these (kg), as a share of the heaviest.
const float kMinPushawayMass = 10.0f;
const float kMaxPushawayMass = 30.0f;
// A prop pushes only within this distance of the player's box.
const float kPushawayReach = 5.0f;

bool IsNearlyZero(const Vector &v)
{
	return std::fabs(v.x) <= 0.01f && std::fabs(v.y) <= 0.01f && std::fabs(v.z) <= 0.01f;
}
} // namespace

bool ComputePushawayPush(const CCollisionProperty &player, const Vector &centre, const CCollisionProperty &prop,
	const Vector &propCentre, IMultiplayerPhysics *multiplayer, Vector *push)
{
	// Mode 1 alone passes: a mode still at 0 (automatic) is turned away like 2 and 3.
	if (multiplayer && multiplayer->GetMultiplayerPhysicsMode() != PHYSICS_MULTIPLAYER_SOLID)
		return false;
	float mass = kMaxPushawayMass;
	if (multiplayer)
		mass = std::max(std::clamp(multiplayer->GetMass(), kMinPushawayMass, kMaxPushawayMass), 0.0f);
	const float factor = mass * (1.0f / kMaxPushawayMass);

	Vector nearProp, nearPlayer;
	prop.NearestPointOnBox(centre, &nearProp);
	player.NearestPointOnBox(nearProp, &nearPlayer);
	Vector away = nearPlayer - nearProp;
	float distance = VectorNormalize(away);
	if (distance > kPushawayReach && !player.ContainsPoint(nearProp))
		return false;
	// After normalising, a real direction has a component of at least 0.57, so this test catches
	// just the zero vector, which arises when the prop's nearest point lies inside the player's
	// box. The distance is then measured from the player's centre.
	if (IsNearlyZero(away))
	{
		away = centre - nearProp;
		distance = VectorNormalize(away);
		if (IsNearlyZero(away))
		{
			away = centre - propCentre;
			distance = VectorNormalize(away);
		}
	}
	// With the default settings, 15 kg gives factor 0.5, and at 4 units 0.5 * 200000 / 4 = 25000,
	// which the cap cuts to 10000. The floor of 1 avoids dividing by zero.
	float force = factor * sv_pushaway_player_force.GetFloat() / std::max(distance, 1.0f);
	force = std::min(force, sv_pushaway_max_player_force.GetFloat());
	*push = away * force;
	return true;
}

void SteerCommandByPush(CUserCmd *command, const Vector &push)
{
	Vector forward, right;
	AnglesToVectors(command->viewangles, &forward, &right, nullptr);
	// Added to the player's own input, so pushes from several props accumulate in one command.
	command->forwardmove += DotProduct(push, forward);
	command->sidemove += DotProduct(push, right);
}
