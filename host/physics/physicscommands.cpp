/*
 * Two console commands for loading and inspecting the physics simulation of the running level.
 * Registration stores borrowed pointers in the statics below and then makes the commands known;
 * the handlers read their state from those statics and act on the newest environment. One handler
 * stacks boxes over the player start; the other prints objects, constraints and vehicles and draws
 * the movable objects' bounds. Unregistration withdraws the commands before it clears the
 * pointers, so a command that can still be called finds them set.
 */
#include "host/physics/physicscommands.h"

#include <cstdlib>

#include "engine/icvar.h"
#include "engine/idebugoverlay.h"
#include "host/core/hostconsole.h"
#include "host/physics/constraints.h"
#include "host/physics/physics.h"
#include "host/physics/physicsconstraint.h"
#include "host/physics/physicssurfaceprops.h"
#include "host/physics/vehicle.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The boxes: 16 inches on a side, 400 kg of flesh-like stuff, in layers of
// a 5 x 5 grid 24 inches apart, the first layer 64 inches over the start.
const float kBoxHalf = 8.0f;
// Measured from centre to centre: 16-inch boxes 24 inches apart leave 8 inches between
// neighbouring faces before they are turned.
const float kBoxSpacing = 24.0f;
const float kFirstLayer = 64.0f;
const int kGrid = 5;
const int kMaxBoxes = 4096;
// How long host_physics_dump's boxes stay drawn.
const float kDumpBoxSeconds = 10.0f;

// What the commands act on while they are registered.
CPhysics *s_pPhysics = nullptr;
// Borrowed, not owned. The box command uses these without a null check, so registration must
// supply them.
CPhysicsSurfaceProps *s_pSurfaceProps = nullptr;
IFileSystem *s_pFileSystem = nullptr;
const CHostWorld *s_pWorld = nullptr;
const CCommandArgs *(*s_pfnArgs)() = nullptr;

// The level's environment: the last one the engine made.
CPhysicsEnvironment *LevelEnvironment()
{
	if (!s_pPhysics)
		return nullptr;
	const int count = s_pPhysics->GetEnvironmentCount();
	// An environment count of 0 means no level is running; callers must handle the null.
	return count > 0 ? s_pPhysics->GetEnvironment(count - 1) : nullptr;
}

void HostPhysicsBoxesCommand()
{
	const CCommandArgs *args = s_pfnArgs ? s_pfnArgs() : nullptr;
	if (!args || !s_pPhysics)
		return;
	// atoi gives 0 for text that is not a number, so a missing, extra or unreadable argument ends
	// in the usage message below.
	const int count = args->ArgC() == 2 ? atoi(args->Arg(1)) : 0;
	if (count <= 0 || count > kMaxBoxes)
	{
		Msg("Usage: host_physics_boxes <count> (1 to %d)\n", kMaxBoxes);
		return;
	}
	CPhysicsEnvironment *environment = LevelEnvironment();
	if (!environment)
	{
		Msg("host_physics_boxes: no level is running\n");
		return;
	}
	Vector start(0.0f, 0.0f, 0.0f);
	s_pWorld->FindEntityOrigin("info_player_start", nullptr, start);
	// The model may be a local: objects copy the model they are made from and share its shape, so
	// they outlive this one.
	const CPhysCollide box(Vector(-kBoxHalf, -kBoxHalf, -kBoxHalf), Vector(kBoxHalf, kBoxHalf, kBoxHalf));
	PhysObjectParams params = {};
	params.mass = 400.0f;
	params.inertia = 1.0f;
	params.damping = 0.1f;
	params.rotdamping = 0.1f;
	params.pName = "host_physics_box";
	params.dragCoefficient = 1.0f;
	params.enableCollisions = true;
	s_pSurfaceProps->LoadManifestOnce(s_pFileSystem);
	const int material = s_pSurfaceProps->GetSurfaceIndex("default");
	for (int i = 0; i < count; ++i)
	{
		// Boxes fill a layer cell by cell before the next one starts. Box 31 is in layer 1, cell
		// 6, which is column 1 and row 1, so its offset from the start is (-24, -24, 88).
		// Subtracting 2 centres the five columns and rows on the start.
		const int layer = i / (kGrid * kGrid);
		const int cell = i % (kGrid * kGrid);
		const Vector origin = start + Vector((static_cast<float>(cell % kGrid) - 2.0f) * kBoxSpacing,
										  (static_cast<float>(cell / kGrid) - 2.0f) * kBoxSpacing,
										  kFirstLayer + static_cast<float>(layer) * kBoxSpacing);
		// Each box gets a yaw from 0 to 89 degrees that depends only on its number (box 3: 111 %
		// 90 = 21), so the same count gives the same arrangement on every run. A negative surface
		// index, for a name not found, becomes 0.
		IPhysicsObject *object = environment->CreatePolyObject(&box, material < 0 ? 0 : material, origin,
			QAngle(0.0f, static_cast<float>((i * 37) % 90), 0.0f), &params);
		if (object)
			object->Wake();
	}
	Msg("host_physics_boxes: %d boxes over (%.0f %.0f %.0f)\n", count, start.x, start.y, start.z);
}

void HostPhysicsDumpCommand()
{
	CPhysicsEnvironment *environment = LevelEnvironment();
	if (!environment)
	{
		Msg("host_physics_dump: no level is running\n");
		return;
	}
	for (int i = 0; i < environment->GetObjectCount(); ++i)
	{
		const CPhysicsObject *object = environment->GetObject(i);
		Vector origin;
		QAngle angles;
		object->GetPosition(&origin, &angles);
		// The number printed first is the object's place in the environment's list; the constraint
		// and vehicle lines below refer to objects by it.
		Msg("%4d %-20s (%10.3f %10.3f %10.3f) (%8.3f %8.3f %8.3f) %s\n", i, object->GetName(), origin.x, origin.y,
			origin.z, angles.x, angles.y, angles.z,
			object->IsStatic() ? "static" : (object->IsAsleep() ? "asleep" : "awake"));
		// The movable objects' world boxes, through the debug drawing the
		// game gave the environment: green awake, grey asleep.
		if (IDebugOverlay *overlay = environment->DebugOverlay(); overlay && !object->IsStatic())
		{
			Vector mins, maxs;
			object->WorldBounds(&mins, &maxs);
			const bool asleep = object->IsAsleep();
			// WorldBounds already gives world coordinates, so the overlay gets a zero origin and
			// no turn; passing the object's own would move the box twice.
			overlay->AddBoxOverlay(Vector(0.0f, 0.0f, 0.0f), mins, maxs, QAngle(0.0f, 0.0f, 0.0f), asleep ? 128 : 0,
				asleep ? 128 : 255, asleep ? 128 : 0, 0, kDumpBoxSeconds);
		}
	}
	// Constraints: kind, the numbers (in the list above) of the objects they
	// join, on or off.
	auto indexOf = [environment](const IPhysicsObject *object) {
		// A linear search, good enough for a command typed by hand. An end that matches no object,
		// such as the null ends of an orphaned ragdoll joint, prints as -1.
		for (int i = 0; i < environment->GetObjectCount(); ++i)
		{
			if (environment->GetObject(i) == object)
				return i;
		}
		return -1;
	};
	for (int i = 0; i < environment->GetConstraintCount(); ++i)
	{
		const CPhysicsRagdollConstraint *joint = environment->GetRagdollConstraint(i);
		Msg("constraint ragdoll %d %d %s\n", indexOf(joint->Reference()), indexOf(joint->Attached()),
			joint->m_bInWorld ? "on" : "off");
	}
	const CPhysicsJointSet &joints = environment->Joints();
	for (int i = 0; i < joints.JointCount(); ++i)
	{
		const CPhysicsJoint *joint = joints.Joint(i);
		Msg("constraint %s %d %d %s\n", CPhysicsJoint::KindName(joint->GetKind()), indexOf(joint->Reference()),
			indexOf(joint->Attached()), joint->m_bInWorld ? "on" : "off");
	}
	// Vehicles: the body's number, the wheels' numbers, speed (inches per
	// second), gear and wheels on the ground.
	for (int i = 0; i < environment->GetVehicleCount(); ++i)
	{
		auto *vehicle = const_cast<CPhysicsVehicleController *>(environment->GetVehicle(i));
		const VehicleOperatingParams &operating = vehicle->GetOperatingParams();
		Msg("vehicle %d wheels", indexOf(vehicle->Body()));
		for (int w = 0; w < vehicle->GetWheelCount(); ++w)
			Msg(" %d", indexOf(vehicle->Wheel(w)));
		Msg(" speed %.1f gear %d contact %d\n", operating.speed, operating.gear, operating.wheelsInContact);
	}
}

ConCommand host_physics_boxes_command("host_physics_boxes", HostPhysicsBoxesCommand,
	"Drop boxes over the player start: host_physics_boxes <count>", FCVAR_UNLINKED);
ConCommand host_physics_dump_command("host_physics_dump", HostPhysicsDumpCommand,
	"Print the origin and sleep state of every physics object of the level", FCVAR_UNLINKED);
} // namespace

void RegisterHostPhysicsCommands(CPhysics *physics, CPhysicsSurfaceProps *surfaceProps, IFileSystem *fileSystem,
	const CHostWorld *world, const CCommandArgs *(*args)())
{
	// The pointers are set before the commands are registered, so no command can run with them
	// still null.
	s_pPhysics = physics;
	s_pSurfaceProps = surfaceProps;
	s_pFileSystem = fileSystem;
	s_pWorld = world;
	s_pfnArgs = args;
	GetCVarIF()->RegisterConCommandBase(&host_physics_boxes_command);
	GetCVarIF()->RegisterConCommandBase(&host_physics_dump_command);
}

void UnregisterHostPhysicsCommands()
{
	// The reverse of registration: the commands go first, then the pointers they use.
	GetCVarIF()->UnregisterConCommandBase(&host_physics_boxes_command);
	GetCVarIF()->UnregisterConCommandBase(&host_physics_dump_command);
	s_pPhysics = nullptr;
	s_pSurfaceProps = nullptr;
	s_pFileSystem = nullptr;
	s_pWorld = nullptr;
	s_pfnArgs = nullptr;
}
