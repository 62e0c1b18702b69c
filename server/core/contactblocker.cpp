// Which entity stops a physics-driven pusher.
#include "server/core/contactblocker.h"

#include "engine/ivphysics.h"
#include "server/core/baseentity.h"
#include "server/core/entitydataobjects.h"

namespace
{
// Whether the push list names the entity (by handle).
bool ListNames(const physicspushlist_t &list, const CBaseEntity *entity)
{
	int count = list.pushedCount;
	// The walk stops at the array's capacity even if pushedCount is larger, so it cannot read past
	// pushedEnts.
	if (count > MAX_PHYSICSPUSHLIST_ENTITIES)
		count = MAX_PHYSICSPUSHLIST_ENTITIES;
	for (int i = 0; i < count; ++i)
	{
		if (list.pushedEnts[i].Get() == entity)
			return true;
	}
	return false;
}
} // namespace

CBaseEntity *FindPhysicsContactBlocker(IPhysicsObject *object, const physicspushlist_t &list, const Vector &direction)
{
	if (!object)
		return nullptr;
	IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot();
	if (!snapshot)
		return nullptr;
	CBaseEntity *choice = nullptr;
	float bestDot = 0.0f;
	for (; snapshot->IsValid(); snapshot->NextContact())
	{
		IPhysicsObject *other = snapshot->GetOtherObject();
		CBaseEntity *entity = other ? static_cast<CBaseEntity *>(other->GetGameData()) : nullptr;
		if (!entity)
		{
			continue;
		}
		const bool listed = ListNames(list, entity);
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		const float dot = DotProduct(normal * snapshot->GetNormalForce(), direction);
		if (!choice)
		{
			// A listed first entity leaves bestDot at 0: an unlisted one at 5 then replaces it,
			// one at -2 does not. An unlisted first entity at -3 lowers the bar to -3, so a later
			// unlisted one at -1 wins.
			choice = entity;
			if (!listed)
				bestDot = dot;
		}
		else if (!listed && dot > bestDot)
		{
			choice = entity;
			bestDot = dot;
		}
	}
	// The loop skips contacts with continue and never returns, so every snapshot created above is
	// destroyed here.
	object->DestroyContactSnapshot(snapshot);
	return choice;
}
