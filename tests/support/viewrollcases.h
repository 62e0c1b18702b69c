// The view roll of a player's view, case by case, as both players compute it
// (the server's and the client's view tests share the table): "sv_rollangle"
// 2, "sv_rollspeed" 200, the player facing +x (its right is -y), and a view
// punch whose roll of 0.5 comes on top.
//
//   for (const ViewRollCase &c : kViewRollCases) { ...set move type and velocity...;
//       EXPECT_NEAR(angles.z, c.roll + 0.5f, 1e-4f); }
#pragma once

#include "game_shared/entity/movekinds.h"
#include "tier1/vector.h"

struct ViewRollCase
{
	int moveType;
	Vector velocity;
	float roll; // before the punch's 0.5
};

inline const ViewRollCase kViewRollCases[] = {
	{MOVETYPE_WALK, Vector(0, -100, 0), 1.0f},   // to the right at half of "sv_rollspeed" 200
	{MOVETYPE_WALK, Vector(0, 400, 0), -2.0f},   // to the left faster than it: the whole angle
	{MOVETYPE_WALK, Vector(300, 0, 0), 0.0f},    // straight ahead
	{MOVETYPE_NOCLIP, Vector(0, -100, 0), 0.0f}, // noclip never rolls
};
