// "sharedbreakpieces.h": how the shared prop data and break pieces
// (game_shared/physics/propdata, breakpieces) see the client: its entity and
// animated classes (named as the server names them), the client-side props
// its pieces become, and the client's ways of reaching an entity's health,
// model name and its owner's bones and attachments.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/physpropclientside.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "sharedphysics.h"
#include "tier1/matrix3x4.h"

#define CBaseAnimating C_BaseAnimating

// A chunk model of the prop data is looked up (the answer is not kept): the
// client loads no models of its own.
inline void PrepareChunkModel(const char *modelName)
{
	if (modelinfoclient)
		modelinfoclient->GetModelIndex(modelName);
}
inline int PropDataHealth(C_BaseEntity *entity)
{
	return entity->GetHealthValue();
}
inline void SetPropDataHealth(C_BaseEntity *entity, int health)
{
	entity->SetHealthValue(health);
}
inline const char *PropDataModelName(C_BaseEntity *entity)
{
	return entity->GetModelNameString() ? static_cast<const char *>(entity->GetModelNameString()) : "";
}

inline C_BaseAnimating *BreakOwnerAnimating(C_BaseEntity *entity)
{
	return entity ? entity->AsAnimating() : nullptr;
}
// The world position and angles of the owner's bone or attachment of that
// name; false (nothing written) when its model has none.
inline bool BreakOwnerBonePlacement(C_BaseAnimating *owner, const char *name, Vector &position, QAngle &angles)
{
	const int bone = owner->LookupBone(name);
	if (bone < 0 || bone >= MAXSTUDIOBONES)
		return false;
	Matrix3x4 bones[MAXSTUDIOBONES];
	if (!owner->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, gpGlobals ? gpGlobals->m_flCurTime : 0.0f))
		return false;
	Matrix3x4ColumnToVector(bones[bone], 3, position);
	Matrix3x4ToAngles(bones[bone], angles);
	return true;
}
inline bool BreakOwnerAttachmentPlacement(C_BaseAnimating *owner, const char *name, Vector &position, QAngle &angles)
{
	const int attachment = owner->FindAttachment(name);
	if (attachment <= 0)
		return false;
	return owner->GetAttachmentPlacement(attachment, position, angles);
}
