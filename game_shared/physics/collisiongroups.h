// The standard collision-group pair table of the game rules: whether
// entities of two collision groups collide at all (the order of the two does
// not matter). The server's game rules and the client's answer by it, so
// that both libraries' traces and movement skip the same pairs.
#pragma once

bool CollisionGroupPairCollides(int groupA, int groupB);
