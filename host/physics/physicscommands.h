// The host's physics commands: "host_physics_boxes <count>" drops boxes over
// the map's player start into the level's physics environment (objects of
// the engine alone, without entities: the game sees them only as active
// objects); "host_physics_dump" prints the origin and sleep state of every
// object of the level's environment in creation order and, when the game
// gave the environment its debug drawing, draws each movable object's world
// box for 10 s (green awake, grey asleep).
#pragma once

class CCommandArgs;
class CHostWorld;
class CPhysics;
class CPhysicsSurfaceProps;
class IFileSystem;

// Registers the commands, which act on these objects (the surface
// properties read from the file system on first use) and read their words
// from args(); all outlive the registration.
void RegisterHostPhysicsCommands(CPhysics *physics, CPhysicsSurfaceProps *surfaceProps, IFileSystem *fileSystem,
	const CHostWorld *world, const CCommandArgs *(*args)());
void UnregisterHostPhysicsCommands();
