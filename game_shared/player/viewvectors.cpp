/*
 * Defines the game's single constant set of standing, ducked, observer and dead-view positions.
 */
#include "game_shared/player/viewvectors.h"

const CViewVectors g_ZYRViewVectors(Vector(0, 0, 60), Vector(-16, -16, 0), Vector(16, 16, 70), Vector(-16, -16, 0),
	Vector(16, 16, 59), Vector(0, 0, 50), Vector(-10, -10, -10), Vector(10, 10, 10), Vector(0, 0, 14));
