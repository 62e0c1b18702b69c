// How the engine's traces and spatial queries see an entity's solid shape.
// The engine calls these by slot, so the order is fixed.
#pragma once

#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

// Forward declarations are enough here because the interface handles these types only through
// pointers and references; code that looks inside one needs its full definition.
class IHandleEntity;
struct CTraceRay;
struct CTraceResult;
struct EngineModel;
class IClientUnknown;

// Solid types.
enum SolidType_t
{
	SOLID_NONE = 0,      // not solid
	SOLID_BSP = 1,       // a brush model
	SOLID_BBOX = 2,      // an axis-aligned box
	SOLID_OBB = 3,       // box kinds defined in entity space
	SOLID_OBB_YAW = 4,
	SOLID_CUSTOM = 5,    // the game code decides
	SOLID_VPHYSICS = 6,  // the physics model
	// One past the last kind, so 7 while SOLID_VPHYSICS is 6; a new kind placed before it moves it
	// up by itself.
	SOLID_LAST,
};

// Solid flag bits.
#define FSOLID_CUSTOMRAYTEST 0x0001
#define FSOLID_CUSTOMBOXTEST 0x0002
// Each flag is a single bit, so they combine with | and are tested with &: 0x0004 | 0x0008 gives
// 0x000C, which is both not solid and a trigger.
#define FSOLID_NOT_SOLID 0x0004
#define FSOLID_TRIGGER 0x0008
#define FSOLID_NOT_STANDABLE 0x0010
#define FSOLID_VOLUME_CONTENTS 0x0020
#define FSOLID_FORCE_WORLD_ALIGNED 0x0040
#define FSOLID_USE_TRIGGER_BOUNDS 0x0080
#define FSOLID_ROOT_PARENT_ALIGNED 0x0100

// Kinds of surrounding box.
enum SurroundingBoundsType_t
{
	USE_OBB_COLLISION_BOUNDS = 0,
	USE_BEST_COLLISION_BOUNDS = 1,
	USE_HITBOXES = 2,
	USE_SPECIFIED_BOUNDS = 3,
	USE_GAME_CODE = 4,
	USE_ROTATION_EXPANDED_BOUNDS = 5,
	USE_COLLISION_BOUNDS_NEVER_VPHYSICS = 6,
};

// An implementer must override every method, as all are pure virtual. A method inserted before
// SolidKind would shift it from slot 11 to 12, where callers built against this order expect
// SolidFlagBits.
class ICollideable
{
public:
	virtual IHandleEntity *GetOwnerHandle() = 0;                                                   // 0
	// Returned by reference, as are the maxs, origin, angles and matrix below, so the implementer
	// needs storage that outlives the call; a local variable would dangle.
	virtual const Vector &BoxMins() const = 0;                                                     // 1
	virtual const Vector &BoxMaxs() const = 0;                                                     // 2
	virtual void TriggerBoundsInWorld(Vector *mins, Vector *maxs) = 0;                             // 3
	virtual bool TestRay(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) = 0; // 4
	virtual bool TestRayAgainstHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) = 0; // 5
	virtual int GetModelIndexForCollision() = 0;                                                   // 6
	virtual const EngineModel *GetModelForCollision() = 0;                                         // 7
	virtual const Vector &CollisionOrigin() const = 0;                                             // 8
	virtual const QAngle &CollisionAngles() const = 0;                                             // 9
	virtual const Matrix3x4 &CollisionToWorld() const = 0;                                         // 10
	virtual SolidType_t SolidKind() const = 0;                                                     // 11
	virtual int SolidFlagBits() const = 0;                                                         // 12
	virtual IClientUnknown *ClientSideObject() = 0;                                                // 13
	virtual int CollisionGroupOf() const = 0;                                                      // 14
	virtual void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) = 0;                         // 15
	virtual bool TouchesTriggers(int triggerSolidFlags) const = 0;                                 // 16
	virtual const Matrix3x4 *RootParentToWorld() const = 0;                                        // 17

protected:
	// Protected and non-virtual: nobody can delete an entity's shape through this interface, and
	// the destructor takes no slot, which keeps GetOwnerHandle at 0.
	~ICollideable() = default;
};
