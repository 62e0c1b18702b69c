// "sharedbreakpieces.h": how the shared prop data and break pieces
// (game_shared/physics/propdata, breakpieces) see the server: its entity and
// animated classes, the props and ragdolls its pieces become, the entity
// factory and removal, and the server's ways of reaching an entity's health,
// model name and its owner's bones and attachments.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicsprop.h"
#include "server/physics/ragdollprop.h"
#include "sharedphysics.h"

// A chunk model of the prop data is precached.
inline void PrepareChunkModel(const char *modelName)
{
	CBaseEntity::PrecacheModelFile(modelName);
}
inline int PropDataHealth(CBaseEntity *entity)
{
	return entity->m_iHealth;
}
// Prop data's health; a breakable that has health no longer waits for a
// trigger to break (spawn flag 2 cleared).
inline void SetPropDataHealth(CBaseEntity *entity, int health)
{
	entity->StoreHealth(health);
	if (entity->m_iHealth != 0)
		entity->AndSpawnFlags(~2);
}
inline const char *PropDataModelName(CBaseEntity *entity)
{
	return entity->GetModelPath() ? entity->GetModelPath() : "";
}

inline CBaseAnimating *BreakOwnerAnimating(CBaseEntity *entity)
{
	return entity ? entity->AsAnimating() : nullptr;
}
// The world position and angles of the owner's bone or attachment of that
// name; false (nothing written) when its model has none.
inline bool BreakOwnerBonePlacement(CBaseAnimating *owner, const char *name, Vector &position, QAngle &angles)
{
	const int bone = owner->FindBoneByName(name);
	if (bone < 0)
		return false;
	owner->BonePositionAngles(bone, position, angles);
	return true;
}
inline bool BreakOwnerAttachmentPlacement(CBaseAnimating *owner, const char *name, Vector &position, QAngle &angles)
{
	const int attachment = owner->FindAttachmentByName(name);
	if (attachment < 0)
		return false;
	owner->AttachmentOriginAngles(attachment, position, angles);
	return true;
}
