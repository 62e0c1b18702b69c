// The host's physics commands: "host_physics_boxes <count>" drops boxes over
// the map's player start into the level's physics environment (objects of
// the engine alone, without entities: the game sees them only as active
// objects); "host_physics_dump" prints the origin and sleep state of every
// object of the level's environment in creation order.
#pragma once

#include <string>

#include "tier1/vector.h"

void HostPhysicsBoxesCommand();
void HostPhysicsDumpCommand();
// The origin of the first entity of the class (and target name, unless
// null) in a map's entity text; false when there is none.
bool HostFindEntityOrigin(const std::string &entityText, const char *classname, const char *targetname,
	Vector &origin);
