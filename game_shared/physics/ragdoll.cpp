/*
 * Builds a jointed physics body from the key text of a model's collision data and looks after it
 * until it is destroyed. BuildRagdollElements fills a RagdollRecord block by block, and
 * BuildRagdollFromModel adds the starting force and the velocity of the animation;
 * ActivateRagdollElements then sets the collision rules, turns collisions on and starts the
 * constraint group. Elements are numbered in the order they are made, and joints, collision pairs
 * and the bone table all use that number. The remaining functions read the pose back, repair
 * stretched joints, measure bounds and free the objects.
 */
#include "game_shared/physics/ragdoll.h"

#include <algorithm>

#include "engine/contents.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/sequencemetrics.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/util/traces.h"
#include "game_shared/physics/physgametrace.h"
#include "sharedphysics.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

#include <cstring>

namespace
{
// The longest token of a "collisionpair" value.
constexpr int kPairTokenSize = 256;

// Calls the handler for every block of the text named blockName, skipping
// the others.
void ParseBlocks(const char *keyText, const char *blockName, IVPhysicsKeyHandler *handler)
{
	if (!SharedCollisionModels() || !keyText)
		return;
	IVPhysicsKeyParser *parser = SharedCollisionModels()->VPhysicsKeyParserCreate(keyText);
	if (!parser)
		return;
	// Each pass has to consume the current block, through the handler or SkipBlock, or the parser
	// would never reach its end.
	while (!parser->Finished())
	{
		if (!V_CompareNoCase(parser->GetCurrentBlockName(), blockName))
			parser->ParseCustom(nullptr, handler);
		else
			parser->SkipBlock();
	}
	SharedCollisionModels()->VPhysicsKeyParserDestroy(parser);
}

// Lets a caller tell a text without such a block from one whose block sets nothing. The scan ends
// at the first match.
bool HasBlock(const char *keyText, const char *blockName)
{
	if (!SharedCollisionModels() || !keyText)
		return false;
	IVPhysicsKeyParser *parser = SharedCollisionModels()->VPhysicsKeyParserCreate(keyText);
	if (!parser)
		return false;
	bool found = false;
	while (!parser->Finished() && !found)
	{
		found = !V_CompareNoCase(parser->GetCurrentBlockName(), blockName);
		parser->SkipBlock();
	}
	SharedCollisionModels()->VPhysicsKeyParserDestroy(parser);
	return found;
}


// A handler that records nothing: "solid" blocks are read for their names.
class CNoDefaults : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void *, const char *, const char *) override {}
	void SetDefaults(void *) override {}
};
}  // namespace

namespace
{
// The solid count lives in the low 15 bits of the collision data's count.
constexpr int kSolidCountMask = 0x7fff;

// "ragdollconstraint" keys into a joint description.
class CRagdollJointKeys final : public IVPhysicsKeyHandler
{
public:
	// Clearing the whole struct makes the limits and friction of an axis the text leaves out zero.
	// The indices start at -1 instead, because 0 is a valid element; AddRagdollJoint drops a joint
	// that still has a -1.
	void SetDefaults(void *data) override
	{
		RagdollJointParams *joint = static_cast<RagdollJointParams *>(data);
		memset(static_cast<void *>(joint), 0, sizeof(*joint));
		joint->parentIndex = -1;
		joint->childIndex = -1;
		joint->isActive = true;
		SetIdentityMatrix3x4(joint->constraintToReference);
		SetIdentityMatrix3x4(joint->constraintToAttached);
	}
	void ParseKeyValue(void *data, const char *key, const char *value) override
	{
		RagdollJointParams *joint = static_cast<RagdollJointParams *>(data);
		if (!key || !value)
			return;
		if (!V_CompareNoCase(key, "parent"))
			joint->parentIndex = V_ParseInt(value);
		else if (!V_CompareNoCase(key, "child"))
			joint->childIndex = V_ParseInt(value);
		else if ((key[0] == 'x' || key[0] == 'y' || key[0] == 'z' || key[0] == 'X' || key[0] == 'Y' || key[0] == 'Z'))
		{
			// Setting bit 0x20 turns an upper-case letter into lower case, so "Ymax" gives 'y' -
			// 'x' = 1 and sets axes[1].maxRotation. The rest of the key picks the field.
			RagdollJointAxis &axis = joint->axes[(key[0] | 0x20) - 'x'];
			if (!V_CompareNoCase(key + 1, "min"))
				axis.minRotation = V_ParseFloat(value);
			else if (!V_CompareNoCase(key + 1, "max"))
				axis.maxRotation = V_ParseFloat(value);
			else if (!V_CompareNoCase(key + 1, "friction"))
				axis.torque = V_ParseFloat(value);
		}
	}
};

// Makes one element from one "solid" block. The count goes up only at the very end, so a solid
// that fails leaves no gap and the next one takes its number.
void AddRagdollElement(IPhysicsEnvironment *environment, RagdollRecord &ragdoll, const RagdollParams &params,
	PhysSolid &solid, int solidCount)
{
	if (solid.index < 0 || solid.index >= solidCount || !params.pCollide->solids)
		return;
	// Repeated solid blocks cannot make more elements than the record holds.
	if (ragdoll.listCount >= RAGDOLL_MAX_ELEMENTS)
		return;
	const int bone = params.pStudioHdr ? StudioBoneIndexByName(params.pStudioHdr, solid.name) : -1;
	// Written before the checks: the slot at listCount is not part of the list yet, and a later
	// solid overwrites it if this one fails.
	ragdoll.boneIndex[ragdoll.listCount] = bone;
	if (bone < 0)
	{
		Msg("CRagdollProp::CreateObjects:  Couldn't Lookup Bone %s\n", solid.name);
		return;
	}
	solid.params.rotInertiaLimit = 0.1f;
	solid.params.pGameData = params.pGameData;
	// The model header cannot be null here, since without one the bone would be -1 and the
	// function would have returned.
	solid.params.pName = params.pStudioHdr->Name();
	// An unknown surface name gives a negative index; "default" is tried next, and index 0 is the
	// last resort.
	int surface = SharedSurfaceProps() ? SharedSurfaceProps()->GetSurfaceIndex(solid.surfaceprop) : 0;
	if (surface < 0 && SharedSurfaceProps())
		surface = SharedSurfaceProps()->GetSurfaceIndex("default");
	if (surface < 0)
		surface = 0;
	IPhysicsObject *object = environment ? environment->CreatePolyObject(params.pCollide->solids[solid.index], surface,
												 Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &solid.params)
										 : nullptr;
	if (!object)
		return;
	// The object was created at the world origin with no rotation, so it is moved to its bone's
	// current pose. Without current bones it stays at the origin.
	if (params.pCurrentBones)
	{
		Vector origin;
		QAngle angles;
		Matrix3x4ColumnToVector(params.pCurrentBones[bone], 3, origin);
		Matrix3x4ToAngles(params.pCurrentBones[bone], angles);
		object->SetPosition(origin, angles, true);
	}
	RagdollElement &element = ragdoll.list[ragdoll.listCount];
	element.pObject = object;
	element.pConstraint = nullptr;
	element.parentIndex = -1;
	object->SetGameIndex(static_cast<uint16>(ragdoll.listCount));
	ragdoll.listCount++;
}

// Links two existing elements. It records the parent and the child's rest offset even when there
// is no environment to make a constraint in; FixRagdollSeparation and ReadRagdollBoneMatrix depend
// on both. An element that is no joint's child keeps parent -1.
void AddRagdollJoint(IPhysicsEnvironment *environment, RagdollRecord &ragdoll, const RagdollParams &params,
	RagdollJointParams &joint)
{
	const char *modelName = params.pStudioHdr ? params.pStudioHdr->Name() : "";
	// Also true when the block named neither end, as both are then still -1. Both are set to -1 so
	// that the next test rejects the joint.
	if (joint.childIndex == joint.parentIndex)
	{
		DevMsg(1, "Bogus constraint on ragdoll %s\n", modelName);
		joint.childIndex = joint.parentIndex = -1;
	}
	if (joint.childIndex < 0 || joint.parentIndex < 0)
		return;
	// Both ends must be elements that were made (a solid whose bone is
	// missing makes none, so the list can be shorter than the solids).
	if (joint.childIndex >= ragdoll.listCount || joint.parentIndex >= ragdoll.listCount)
	{
		DevMsg(1, "Ragdoll %s: constraint %d-%d names an element that was not created; ignored\n", modelName,
			joint.parentIndex, joint.childIndex);
		return;
	}
	RagdollElement &child = ragdoll.list[joint.childIndex];
	child.parentIndex = joint.parentIndex;
	// A scale of zero or less does not remove friction; the torques then stay as the file gives
	// them.
	if (params.jointFrictionScale > 0.0f)
	{
		for (RagdollJointAxis &axis : joint.axes)
			axis.torque *= params.jointFrictionScale;
	}
	// Identity stays in place when the header or either bone is missing, which puts the child's
	// rest offset at the parent's origin.
	Matrix3x4 childToParent;
	SetIdentityMatrix3x4(childToParent);
	const int childBone = ragdoll.boneIndex[joint.childIndex];
	const int parentBone = ragdoll.boneIndex[joint.parentIndex];
	if (params.pStudioHdr && childBone >= 0 && parentBone >= 0)
		BoneRestTransformBetween(params.pStudioHdr, childBone, parentBone, childToParent);
	Matrix3x4ColumnToVector(childToParent, 3, child.originParentSpace);
	joint.constraintToAttached = childToParent;
	SetIdentityMatrix3x4(joint.constraintToReference);
	if (environment)
	{
		child.pConstraint = environment->CreateRagdollConstraint(
			child.pObject, ragdoll.list[joint.parentIndex].pObject, ragdoll.pGroup, joint);
	}
}
}  // namespace

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

void BuildRagdollElements(IPhysicsEnvironment *environment, RagdollRecord &ragdoll, const RagdollParams &params)
{
	// Overwrites any pointers in the record without freeing what they point to, so a record in use
	// must go through DestroyRagdollElements first.
	memset(static_cast<void *>(&ragdoll), 0, sizeof(ragdoll));
	const PhysCollideSet *collide = params.pCollide;
	if (!collide)
		return;
	// A raw count of 0x8005 gives 5 solids. A model with more solids than the record can hold is
	// refused whole, leaving an empty record.
	const int solidCount = collide->solidCount & kSolidCountMask;
	if (solidCount > RAGDOLL_MAX_ELEMENTS)
		return;
	// Made before the text is read, because each joint is handed the group as its constraint is
	// created.
	if (environment)
		ragdoll.pGroup = environment->CreateConstraintGroup(ConstraintGroupParams{0, 15, 3.0f});
	if (!SharedCollisionModels() || !collide->keyText)
		return;
	IVPhysicsKeyParser *parser = SharedCollisionModels()->VPhysicsKeyParserCreate(collide->keyText);
	if (!parser)
		return;
	CRagdollJointKeys jointKeys;
	// Blocks take effect in file order. A joint is accepted only if both its elements exist by
	// then, so the solids must come before the constraints that name them, and a collision set is
	// created with the number of elements made so far.
	while (!parser->Finished())
	{
		const char *block = parser->GetCurrentBlockName();
		if (!V_CompareNoCase(block, "solid"))
		{
			PhysSolid solid;
			parser->ParseSolid(&solid, &g_SolidSetup);
			AddRagdollElement(environment, ragdoll, params, solid, solidCount);
		}
		else if (!V_CompareNoCase(block, "ragdollconstraint"))
		{
			RagdollJointParams joint;
			parser->ParseCustom(&joint, &jointKeys);
			AddRagdollJoint(environment, ragdoll, params, joint);
		}
		else if (!V_CompareNoCase(block, "collisionrules"))
		{
			// The set is filed under the model index, so ApplyRagdollCollisionRules later finds it
			// and leaves it as it is. With no physics engine the set is null and the handler
			// ignores the pairs.
			IPhysicsCollisionSet *set = SharedPhysicsEngine() ? SharedPhysicsEngine()->FindOrCreateCollisionSet(
														   static_cast<unsigned int>(params.modelIndex), ragdoll.listCount)
														 : nullptr;
			CRagdollCollisionRules rules(set);
			parser->ParseCustom(nullptr, &rules);
		}
		else if (!V_CompareNoCase(block, "animatedfriction"))
		{
			CRagdollAnimatedFriction friction(&ragdoll);
			parser->ParseCustom(nullptr, &friction);
		}
		else
		{
			parser->SkipBlock();
		}
	}
	SharedCollisionModels()->VPhysicsKeyParserDestroy(parser);
}

// Returns false when no element was made. Forces are applied before the pose velocity, and both
// act on objects whose collisions ActivateRagdollElements has yet to enable.
bool BuildRagdollFromModel(RagdollRecord &ragdoll, const RagdollParams &params, IPhysicsEnvironment *environment)
{
	BuildRagdollElements(environment, ragdoll, params);
	if (ragdoll.listCount == 0)
		return false;

	float totalMass = 0.0f;
	for (int i = 0; i < ragdoll.listCount; ++i)
		totalMass += ragdoll.list[i].pObject->GetMass();
	// The total divides below, so it is held to at least 1.
	if (totalMass <= 1.0f)
		totalMass = 1.0f;

	Vector forcePosition = params.forcePosition;
	const int forceElement = params.forceBoneIndex;
	// The struck element takes the whole force at its centre, and its position replaces the given
	// point as the place where the force acts on the others.
	if (forceElement >= 0 && forceElement < ragdoll.listCount)
	{
		IPhysicsObject *object = ragdoll.list[forceElement].pObject;
		object->ApplyForceCenter(params.forceVector);
		object->GetPosition(&forcePosition, nullptr);
	}
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll.list[i].pObject;
		object->SetGameFlags(static_cast<uint16>(object->GetGameFlags() | FVPHYSICS_PART_OF_RAGDOLL));
	}
	// A zero vector counts as no point given, and the other elements then get no force. Otherwise
	// each takes a share by mass: a 10 kg element of a 50 kg ragdoll gets a fifth of the force,
	// applied at the point so that it can also spin.
	if (forcePosition != Vector(0.0f, 0.0f, 0.0f))
	{
		for (int i = 0; i < ragdoll.listCount; ++i)
		{
			if (i == forceElement)
				continue;
			IPhysicsObject *object = ragdoll.list[i].pObject;
			object->ApplyForceOffset(params.forceVector * (object->GetMass() / totalMass), forcePosition);
		}
	}
	if (params.pPrevBones && params.pCurrentBones)
		ApplyPoseChangeAsVelocity(ragdoll, params.pPrevBones, params.pCurrentBones, params.boneDt);
	return true;
}

// Gives each element the velocity its bone had between two poses dt seconds apart. Both arrays are
// indexed by bone, not by element, and the velocity is added to what the object already has.
void ApplyPoseChangeAsVelocity(RagdollRecord &ragdoll, const Matrix3x4 *previousBones, const Matrix3x4 *currentBones,
	float dt)
{
	// Two samples at the same time give no velocity.
	if (!previousBones || !currentBones || !(dt > 0.0f))
		return;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		const int bone = ragdoll.boneIndex[i];
		IPhysicsObject *object = ragdoll.list[i].pObject;
		if (bone < 0 || !object)
			continue;
		Vector linear, angular;
		BoneVelocityBetweenMatrices(linear, angular, previousBones[bone], currentBones[bone], dt);
		Vector localLinear, localAngular;
		// The velocity goes into the bone's own frame and out again through the object's. The two
		// steps cancel when the object stands in the bone's current pose; otherwise the motion
		// turns with the object.
		InverseRotateVector3x4(linear, currentBones[bone], localLinear);
		InverseRotateVector3x4(angular, currentBones[bone], localAngular);
		Vector worldLinear, worldAngular;
		object->LocalToWorldVector(&worldLinear, localLinear);
		object->LocalToWorldVector(&worldAngular, localAngular);
		object->AddVelocity(&worldLinear, &worldAngular);
	}
}

// Here the array is indexed by element, not by bone. There is no time step: the translation and
// rotation of each inverted transform are used directly as speeds, so an offset of 10 units adds a
// speed of 10.
void ApplyPoseChangeAsVelocity(RagdollRecord &ragdoll, const Matrix3x4 *changeTransforms)
{
	if (!changeTransforms)
		return;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll.list[i].pObject;
		if (!object)
			continue;
		Matrix3x4 inverse;
		InvertRigidMatrix3x4(changeTransforms[i], inverse);
		// The inverse's translation, and its rotation's axis times its angle.
		Vector translation, rotation;
		MatrixToPositionAndRotationVector(QAngle(0.0f, 0.0f, 0.0f), translation, rotation, inverse);
		Vector worldLinear, worldAngular;
		object->LocalToWorldVector(&worldLinear, translation);
		object->LocalToWorldVector(&worldAngular, rotation);
		object->AddVelocity(&worldLinear, &worldAngular);
	}
}

// The order matters: the pair rules are in place before collisions are enabled, and the constraint
// group starts last, when all the objects are ready.
void ActivateRagdollElements(RagdollRecord &ragdoll, const PhysCollideSet *collide, int modelIndex, bool forceWake)
{
	ApplyRagdollCollisionRules(ragdoll, collide, modelIndex);
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll.list[i].pObject;
		if (!object)
			continue;
		object->SetGameIndex(static_cast<uint16>(i));
		object->SetGameFlags(static_cast<uint16>(object->GetGameFlags() | FVPHYSICS_MULTIOBJECT_ENTITY));
		object->EnableCollisions(true);
		if (forceWake)
			object->Wake();
	}
	if (ragdoll.pGroup)
		ragdoll.pGroup->Activate();
}

// Puts back elements that have come away from their joint and are caught behind something. The
// flags go to the debug message: 1 is always set, 2 means a jointed element was examined, 4 that a
// trace was made, 8 that an element was moved. A value of 0007 means traced but nothing moved.
void FixRagdollSeparation(RagdollRecord &ragdoll, CBaseEntity *owner)
{
	long flags = 1;
	if (ragdoll.listCount == 0)
	{
		if (ragdoll.pGroup)
			ragdoll.pGroup->ClearErrorState();
	}
	else
	{
		bool moved = false;
		for (int i = 0; i < ragdoll.listCount; ++i)
		{
			RagdollElement &element = ragdoll.list[i];
			const int parent = element.parentIndex;
			if (!element.pConstraint || parent < 0 || parent >= ragdoll.listCount || !element.pObject ||
				!ragdoll.list[parent].pObject)
				continue;
			flags |= 2;
			Vector start;
			QAngle angles;
			element.pObject->GetPosition(&start, &angles);
			Vector parentOrigin;
			QAngle parentAngles;
			ragdoll.list[parent].pObject->GetPosition(&parentOrigin, &parentAngles);
			Matrix3x4 parentToWorld;
			AnglesOriginToMatrix3x4(parentAngles, parentOrigin, parentToWorld);
			Vector target;
			// The target is where the element's origin would be if the joint had not stretched.
			// Positions are read live, so a parent moved earlier in this loop already gives its
			// children a new target.
			TransformPoint3x4(element.originParentSpace, parentToWorld, target);
			const Vector apart = target - start;
			// Compares squared lengths, so a gap of up to 1 unit is tolerated. A larger one counts
			// only if the element has a contact in the direction of its target.
			if (DotProduct(apart, apart) <= 1.0f || !PhysHasContactInDirection(element.pObject, apart))
				continue;
			CTraceResult trace;
			UTIL_TraceLineIgnore(target, start, MASK_SOLID_BASE, owner, COLLISION_GROUP_NONE, &trace);
			flags |= 4;
			// The trace runs from the target back to the element, so a hit means something stands
			// between them. The element is then placed at the target with its angles kept; on a
			// clear path it is left to the joint.
			if (trace.m_flFraction < 1.0f || trace.m_bStartSolid || trace.m_bAllSolid)
			{
				element.pObject->SetPosition(target, angles, true);
				flags |= 8;
				moved = true;
			}
		}
		// The group's error state is cleared only in a pass that moved nothing.
		if (!moved && ragdoll.pGroup)
			ragdoll.pGroup->ClearErrorState();
	}
	DevMsg(2, "Ragdoll separation flags: %04lx (%d)\n", flags, gpGlobals ? gpGlobals->m_nTickCount : 0);
}

// ---------------------------------------------------------------------------
// Key handlers
// ---------------------------------------------------------------------------

void CRagdollCollisionRules::ParseKeyValue(void *, const char *key, const char *value)
{
	if (!key || !value)
		return;
	// The key alone turns self-collision off; its value is not read. Pairs listed after it are
	// ignored, while those enabled earlier stay.
	if (!V_CompareNoCase(key, "selfcollisions"))
	{
		m_bSelfCollisions = false;
		return;
	}
	if (V_CompareNoCase(key, "collisionpair") || !m_bSelfCollisions || !m_pSet)
		return;
	// "i,j": split at the first comma, each side at most 255 characters.
	char first[kPairTokenSize];
	char second[kPairTokenSize];
	const char *comma = V_Find(value, ",");
	if (comma)
	{
		// For "3,12" the comma is at offset 1, so a size of 2 copies "3" and its terminator, and
		// the rest gives "12".
		int length = static_cast<int>(comma - value);
		if (length > kPairTokenSize - 1)
			length = kPairTokenSize - 1;
		V_CopyString(first, value, length + 1);
		V_CopyString(second, comma + 1, sizeof(second));
	}
	else
	{
		V_CopyString(first, value, sizeof(first));
		second[0] = 0;
	}
	m_pSet->EnableCollisions(V_ParseInt(first), V_ParseInt(second));
}

void CRagdollAnimatedFriction::ParseKeyValue(void *, const char *key, const char *value)
{
	if (!key || !value || !m_pRagdoll)
		return;
	RagdollAnimatedFriction &friction = m_pRagdoll->animfriction;
	if (!V_CompareNoCase(key, "animfrictionmin"))
		friction.iMinAnimatedFriction = V_ParseInt(value);
	else if (!V_CompareNoCase(key, "animfrictionmax"))
		friction.iMaxAnimatedFriction = V_ParseInt(value);
	else if (!V_CompareNoCase(key, "animfrictiontimein"))
		friction.flFrictionTimeIn = V_ParseFloat(value);
	else if (!V_CompareNoCase(key, "animfrictiontimeout"))
		friction.flFrictionTimeOut = V_ParseFloat(value);
	else if (!V_CompareNoCase(key, "animfrictiontimehold"))
		friction.flFrictionTimeHold = V_ParseFloat(value);
}

// ---------------------------------------------------------------------------
// Collision rules and animated friction
// ---------------------------------------------------------------------------

void ApplyRagdollCollisionRules(RagdollRecord &ragdoll, const PhysCollideSet *collide, int modelIndex)
{
	if (!collide || !SharedPhysicsEngine())
		return;
	const unsigned int id = static_cast<unsigned int>(modelIndex);
	// The set belongs to the model index, not to one ragdoll, so the first ragdoll of a model
	// defines the rules and later ones reuse them.
	if (SharedPhysicsEngine()->FindCollisionSet(id))
		return;
	IPhysicsCollisionSet *set = SharedPhysicsEngine()->FindOrCreateCollisionSet(id, ragdoll.listCount);
	if (!set)
		return;
	if (HasBlock(collide->keyText, "collisionrules"))
	{
		CRagdollCollisionRules rules(set);
		ParseBlocks(collide->keyText, "collisionrules", &rules);
		return;
	}
	// Without rules in the text, everything collides except an element with its own parent. For a
	// chain 0-1-2, the pairs 0-1, 0-2 and 1-2 are enabled, then 0-1 and 1-2 disabled, leaving 0-2.
	// Disabling has to come second or it would be undone.
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		for (int j = i + 1; j < ragdoll.listCount; ++j)
			set->EnableCollisions(i, j);
	}
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		const int parent = ragdoll.list[i].parentIndex;
		if (parent >= 0)
			set->DisableCollisions(i, parent);
	}
}

// Reads just the friction keys of the model again into an existing record; its elements and joints
// are not touched.
void SetupRagdollAnimatedFriction(RagdollRecord &ragdoll, int modelIndex)
{
	const PhysCollideSet *collide = SharedModelInfo() ? SharedModelInfo()->GetCollisionModelSet(modelIndex) : nullptr;
	if (!collide)
		return;
	CRagdollAnimatedFriction friction(&ragdoll);
	ParseBlocks(collide->keyText, "animatedfriction", &friction);
}

// ---------------------------------------------------------------------------
// Queries and destruction
// ---------------------------------------------------------------------------

void DestroyRagdollElements(RagdollRecord &ragdoll)
{
	if (ragdoll.listCount == 0)
		return;
	// A count read from a damaged saved game may reach here before the
	// restore's checks ran: only the elements the record holds are walked.
	const int count = std::clamp(ragdoll.listCount, 0, static_cast<int>(RAGDOLL_MAX_ELEMENTS));
	// Constraints go before the objects they join, and the group goes last. Each pointer is
	// cleared and the count set to zero, so a second call does nothing.
	for (int i = 0; i < count; ++i)
	{
		if (ragdoll.list[i].pConstraint && SharedPhysicsEnvironment())
			SharedPhysicsEnvironment()->DestroyConstraint(ragdoll.list[i].pConstraint);
		ragdoll.list[i].pConstraint = nullptr;
	}
	for (int i = 0; i < count; ++i)
	{
		if (ragdoll.list[i].pObject)
			PhysDestroyObject(ragdoll.list[i].pObject, nullptr);
		ragdoll.list[i].pObject = nullptr;
	}
	if (ragdoll.pGroup && SharedPhysicsEnvironment())
		SharedPhysicsEnvironment()->DestroyConstraintGroup(ragdoll.pGroup);
	ragdoll.pGroup = nullptr;
	ragdoll.listCount = 0;
}

// An element without an object does not keep the ragdoll awake, and an empty ragdoll counts as
// asleep.
bool AreRagdollElementsAsleep(const RagdollRecord &ragdoll)
{
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].pObject && !ragdoll.list[i].pObject->IsAsleep())
			return false;
	}
	return true;
}

// Writes the matrix of this element's bone only, and returns false without writing if there is no
// such element, bone or object. The parent's matrix must already be in the array, so parents have
// to be read before their children.
bool ReadRagdollBoneMatrix(const RagdollRecord &ragdoll, Matrix3x4 *bones, int element)
{
	if (element < 0 || element >= ragdoll.listCount)
		return false;
	const int bone = ragdoll.boneIndex[element];
	const RagdollElement &item = ragdoll.list[element];
	if (bone < 0 || !item.pObject)
		return false;
	Vector origin;
	QAngle angles;
	item.pObject->GetPosition(&origin, &angles);
	AnglesOriginToMatrix3x4(angles, origin, bones[bone]);
	const int parent = item.parentIndex;
	if (parent >= 0 && parent < ragdoll.listCount && ragdoll.boneIndex[parent] >= 0)
	{
		// Children stay rigidly at their parent's frame offset, however far
		// the joint has stretched.
		Vector attached;
		// Only the position is replaced; the rotation still comes from the physics object.
		TransformPoint3x4(item.originParentSpace, bones[ragdoll.boneIndex[parent]], attached);
		VectorToMatrix3x4Column(attached, 3, bones[bone]);
	}
	return true;
}

// Lists one bone per "solid" block, with -1 for a name the model lacks. AddRagdollElement skips
// such solids, so positions here match element numbers only when every solid made an element. The
// array needs room for RAGDOLL_MAX_ELEMENTS entries.
int ListRagdollBoneIndices(int *boneIndices, StudioModelHeader *studioModel, const PhysCollideSet *collide)
{
	if (!collide || !collide->keyText || !SharedCollisionModels())
		return 0;
	IVPhysicsKeyParser *parser = SharedCollisionModels()->VPhysicsKeyParserCreate(collide->keyText);
	if (!parser)
		return 0;
	int count = 0;
	CNoDefaults noDefaults;
	while (!parser->Finished() && count < RAGDOLL_MAX_ELEMENTS)
	{
		if (!V_CompareNoCase(parser->GetCurrentBlockName(), "solid"))
		{
			PhysSolid solid{};
			parser->ParseSolid(&solid, &noDefaults);
			boneIndices[count++] = studioModel ? StudioBoneIndexByName(studioModel, solid.name) : -1;
		}
		else
		{
			parser->SkipBlock();
		}
	}
	SharedCollisionModels()->VPhysicsKeyParserDestroy(parser);
	return count;
}

void ComputeRagdollBounds(const RagdollRecord &ragdoll, const Vector &origin, Vector &mins, Vector &maxs)
{
	// The box starts as a point at the origin and only grows, so it always contains the origin,
	// and for an empty ragdoll it is that point.
	mins = maxs = origin;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll.list[i].pObject;
		if (!object || !SharedCollisionModels() || !object->GetCollisionModel())
			continue;
		Vector position;
		QAngle angles;
		object->GetPosition(&position, &angles);
		Vector low, high;
		SharedCollisionModels()->CollisionModelBounds(object->GetCollisionModel(), position, angles, &low, &high);
		for (int k = 0; k < 3; ++k)
		{
			if (low[k] < mins[k])
				mins[k] = low[k];
			if (high[k] > maxs[k])
				maxs[k] = high[k];
		}
	}
}
