/*
 * Sets up a ragdoll's self-collision rules and animated friction from its model's key text, reads
 * its physics state back, tears it down, and holds a low-violence switch. The text is a series of
 * named blocks: ParseBlocks walks them and hands those of one name to a handler, whose
 * ParseKeyValue receives the keys. The functions work on a RagdollRecord owned by the caller,
 * where element i of the list has its bone in boneIndex[i]. The switch is separate state,
 * recomputed through a hook that a static object installs at start-up.
 */
#include "server/physics/ragdoll.h"

#include "engine/imodelinfo.h"
#include "game_shared/animation/sequencemetrics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/levellifecycle.h"
#include "server/core/entity/baseentity.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "server/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
bool s_bRagdollLowViolence = false;

// The longest token of a "collisionpair" value.
constexpr int kPairTokenSize = 256;

// The maps on which ragdolls stay whatever the violence settings.
const char *const kEpisodicKeepRagdollMaps[] = {"ep1_citadel_02", "ep1_citadel_02b", "ep1_citadel_03"};
const char *const kKeepRagdollMaps[] = {"d3_citadel_03", "d3_citadel_04", "d3_citadel_05", "d3_breen_01"};

// Calls the handler for every block of the text named blockName, skipping
// the others.
void ParseBlocks(const char *keyText, const char *blockName, IVPhysicsKeyHandler *handler)
{
	if (!g_pCollisionModels || !keyText)
		return;
	IVPhysicsKeyParser *parser = g_pCollisionModels->VPhysicsKeyParserCreate(keyText);
	if (!parser)
		return;
	// Each turn has to consume a block, through ParseCustom or SkipBlock, or the loop would not
	// end.
	while (!parser->Finished())
	{
		if (!V_CompareNoCase(parser->GetCurrentBlockName(), blockName))
			parser->ParseCustom(nullptr, handler);
		else
			parser->SkipBlock();
	}
	g_pCollisionModels->VPhysicsKeyParserDestroy(parser);
}

// Lets the caller tell a missing block from one that is there but sets nothing, a difference
// ParseBlocks does not report.
bool HasBlock(const char *keyText, const char *blockName)
{
	if (!g_pCollisionModels || !keyText)
		return false;
	IVPhysicsKeyParser *parser = g_pCollisionModels->VPhysicsKeyParserCreate(keyText);
	if (!parser)
		return false;
	bool found = false;
	while (!parser->Finished() && !found)
	{
		found = !V_CompareNoCase(parser->GetCurrentBlockName(), blockName);
		parser->SkipBlock();
	}
	g_pCollisionModels->VPhysicsKeyParserDestroy(parser);
	return found;
}

bool InList(const char *mapName, const char *const *names, int count)
{
	for (int i = 0; i < count; ++i)
	{
		if (!V_CompareNoCase(mapName, names[i]))
			return true;
	}
	return false;
}

// Level load recomputes the switch with the new map's name.
struct CRagdollLevelSetupInstaller
{
	CRagdollLevelSetupInstaller() { g_LevelLifecycleServices.m_pfnRagdollLevelSetup = &UpdateRagdollLowViolence; }
} s_RagdollLevelSetupInstaller;

// A handler that records nothing: "solid" blocks are read for their names.
class CNoDefaults : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void *, const char *, const char *) override {}
	void SetDefaults(void *) override {}
};
}  // namespace

// ---------------------------------------------------------------------------
// Key handlers
// ---------------------------------------------------------------------------

void CRagdollCollisionRules::ParseKeyValue(void *, const char *key, const char *value)
{
	if (!key || !value)
		return;
	// The key alone turns self-collision off, whatever its value. Pairs after it are ignored,
	// while pairs already enabled stay enabled.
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
		int length = static_cast<int>(comma - value);
		// Leaves room for the terminator: for "3,12" the length is 1, so 2 bytes are asked for,
		// and first becomes "3" and second "12".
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
	if (!collide || !g_pPhysicsEngine)
		return;
	const unsigned int id = static_cast<unsigned int>(modelIndex);
	// The set belongs to the model index, so the first ragdoll of a model fills it and later ones
	// leave it as it is.
	if (g_pPhysicsEngine->FindCollisionSet(id))
		return;
	IPhysicsCollisionSet *set = g_pPhysicsEngine->FindOrCreateCollisionSet(id, ragdoll.listCount);
	if (!set)
		return;
	// An explicit block replaces the defaults altogether: even one that enables no pair keeps the
	// loops below from running.
	if (HasBlock(collide->keyText, "collisionrules"))
	{
		CRagdollCollisionRules rules(set);
		ParseBlocks(collide->keyText, "collisionrules", &rules);
		return;
	}
	// By default every pair collides except an element and its parent, which meet at the joint. In
	// a chain 0-1-2 the first loop enables 0-1, 0-2 and 1-2, the second disables 1-0 and 2-1, and
	// 0-2 remains.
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

void SetupRagdollAnimatedFriction(RagdollRecord &ragdoll, int modelIndex)
{
	const PhysCollideSet *collide = modelinfo ? modelinfo->GetCollisionModelSet(modelIndex) : nullptr;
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
	// Constraints go before the objects they join, and the group goes last, after its constraints.
	// Clearing the pointers and the count makes a second call do nothing.
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].pConstraint && g_pPhysicsEnvironment)
			g_pPhysicsEnvironment->DestroyConstraint(ragdoll.list[i].pConstraint);
		ragdoll.list[i].pConstraint = nullptr;
	}
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].pObject)
			PhysDestroyObject(ragdoll.list[i].pObject, nullptr);
		ragdoll.list[i].pObject = nullptr;
	}
	if (ragdoll.pGroup && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraintGroup(ragdoll.pGroup);
	ragdoll.pGroup = nullptr;
	ragdoll.listCount = 0;
}

bool AreRagdollElementsAsleep(const RagdollRecord &ragdoll)
{
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		// Elements without an object do not count as awake, so a ragdoll with no elements gives
		// true.
		if (ragdoll.list[i].pObject && !ragdoll.list[i].pObject->IsAsleep())
			return false;
	}
	return true;
}

// Writes one bone's world matrix: the rotation comes from the physics object, and so does the
// position of a root, while a child is placed from its parent's matrix in bones. Parents must
// therefore be read before their children, or a child is placed from a stale matrix. When the
// result is false, bones is untouched.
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
		// With an offset of (10, 0, 0) and an unrotated parent at (100, 0, 0), the bone lands at
		// (110, 0, 0) even if its object has drifted to 112. Column 3 is the translation, so the
		// rotation set above is kept.
		TransformPoint3x4(item.originParentSpace, bones[ragdoll.boneIndex[parent]], attached);
		VectorToMatrix3x4Column(attached, 3, bones[bone]);
	}
	return true;
}

int ListRagdollBoneIndices(int *boneIndices, StudioModelHeader *studioModel, const PhysCollideSet *collide)
{
	if (!collide || !collide->keyText || !g_pCollisionModels)
		return 0;
	IVPhysicsKeyParser *parser = g_pCollisionModels->VPhysicsKeyParserCreate(collide->keyText);
	if (!parser)
		return 0;
	int count = 0;
	CNoDefaults noDefaults;
	// The caller's array needs room for RAGDOLL_MAX_ELEMENTS entries; solids beyond that number
	// are not read.
	while (!parser->Finished() && count < RAGDOLL_MAX_ELEMENTS)
	{
		if (!V_CompareNoCase(parser->GetCurrentBlockName(), "solid"))
		{
			PhysSolid solid{};
			parser->ParseSolid(&solid, &noDefaults);
			// Every solid takes a slot, with -1 when there is no studio model, so an index here
			// stays the solid's position in the text.
			boneIndices[count++] = studioModel ? StudioBoneIndexByName(studioModel, solid.name) : -1;
		}
		else
		{
			parser->SkipBlock();
		}
	}
	g_pCollisionModels->VPhysicsKeyParserDestroy(parser);
	return count;
}

void ComputeRagdollBounds(const RagdollRecord &ragdoll, const Vector &origin, Vector &mins, Vector &maxs)
{
	// Starting from the origin means the box always contains it, and shrinks to that point when no
	// element has a collision model.
	mins = maxs = origin;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll.list[i].pObject;
		if (!object || !g_pCollisionModels || !object->GetCollisionModel())
			continue;
		Vector position;
		QAngle angles;
		object->GetPosition(&position, &angles);
		Vector low, high;
		g_pCollisionModels->CollisionModelBounds(object->GetCollisionModel(), position, angles, &low, &high);
		for (int k = 0; k < 3; ++k)
		{
			if (low[k] < mins[k])
				mins[k] = low[k];
			if (high[k] > maxs[k])
				maxs[k] = high[k];
		}
	}
}

// ---------------------------------------------------------------------------
// Low violence
// ---------------------------------------------------------------------------

bool RagdollLowViolenceState()
{
	return s_bRagdollLowViolence;
}

void SetRagdollLowViolenceState(bool lowViolence)
{
	s_bRagdollLowViolence = lowViolence;
}

void UpdateRagdollLowViolence(const char *mapName)
{
	// Any one of the four settings at 0 turns the switch on; the checks below can only turn it off
	// again.
	s_bRagdollLowViolence = !violence_hblood.GetInt() || !violence_hgibs.GetInt() ||
							!(violence_ablood.GetInt() && violence_agibs.GetInt());
	if (g_pGameRules && g_pGameRules->IsMultiplayerGame())
		s_bRagdollLowViolence = false;
	if (!mapName)
		return;
	// The counts 3 and 4 are the lengths of the two arrays and must follow them when a map is
	// added.
	const bool keep = zu2_episodic.GetInt() != 0
						  ? InList(mapName, kEpisodicKeepRagdollMaps, 3)
						  : InList(mapName, kKeepRagdollMaps, 4);
	if (keep)
		s_bRagdollLowViolence = false;
}
