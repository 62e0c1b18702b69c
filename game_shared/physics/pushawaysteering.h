// The steering of a player's user command around a push-away prop, which
// both libraries run alike: the server on every command of a live player
// (AvoidPushawayProps), the client for its own player (PushAwayFromProps).
// The push of one prop: p = the point of the prop's box nearest the player's
// world centre, q = the point of the player's box nearest p; the push is
// along q - p (or, when that is zero, from p, or from the prop's centre,
// towards the player's centre), of force mass factor ×
// "sv_pushaway_player_force" / max(distance, 1), at most
// "sv_pushaway_max_player_force". The mass factor is the prop's mass held
// to [10, 30] kg over 30 (1 for a prop that is no multiplayer prop). A prop
// more than 5 units from the player's box that does not reach into it, and
// a multiplayer prop that is not solid, do not push.
//
// The push-away settings live here so that both libraries register them:
// the server replicates its values to the clients.
#pragma once

#include "tier1/convar.h"
#include "tier1/vector.h"

class CCollisionProperty;
class CUserCmd;
class IMultiplayerPhysics;

extern ConVar sv_pushaway_player_force;
extern ConVar sv_pushaway_max_player_force;
extern ConVar sv_pushaway_force;
extern ConVar sv_pushaway_min_player_speed;
extern ConVar sv_pushaway_max_force;
extern ConVar sv_pushaway_clientside;

// Props in this collision group push players away instead of blocking them.
constexpr int kPushawayCollisionGroup = 17;
// At most this many props steer one command.
constexpr int kMaxPushawayEntities = 512;

// The push (direction times force) of one prop on the player; false when the
// prop does not push. The centres are the player's and the prop's world
// centres; `multiplayer` is the prop's multiplayer-physics side, or null.
bool ComputePushawayPush(const CCollisionProperty &player, const Vector &centre, const CCollisionProperty &prop,
	const Vector &propCentre, IMultiplayerPhysics *multiplayer, Vector *push);

// Adds a push to the command's forward and side moves, along the forward and
// right axes of its view angles.
void SteerCommandByPush(CUserCmd *command, const Vector &push);
