// The parts of the entity hierarchy both libraries share: the root of an
// entity's parent chain and following another entity's bones. Each library
// keeps its own links, attachment rules and transforms (the server's
// server/core/entity/baseentity_hierarchy.cpp, the client's
// client/core/entity/baseentity_hierarchy.cpp); these read them through the
// library's entity class ("sharedentity.h").
#include "sharedentity.h"

#include "engine/basehandle.h"
#include "game_shared/entity/movekinds.h"

CBaseEntity *CBaseEntity::RootOfParentChain()
{
	// Linking refuses a loop, but a saved game or a received chain may carry
	// one: no chain is longer than the number of entity entries, so a walk
	// that goes further stops.
	CBaseEntity *root = this;
	for (int steps = 0; steps < NUM_ENT_ENTRIES; ++steps)
	{
#ifdef CLIENT_DLL
		CBaseEntity *parent = root->GetMoveParentEntity();
#else
		CBaseEntity *parent = root->MoveParentEntity();
#endif
		if (!parent)
			break;
		root = parent;
	}
	return root;
}

void CBaseEntity::AttachAndFollow(CBaseEntity *parent, bool boneMerge)
{
	if (!parent)
	{
#ifdef CLIENT_DLL
		StopFollowingEntity();
#else
		StopFollowing();
#endif
		return;
	}
#ifdef CLIENT_DLL
	AttachToParent(parent, 0);
	m_MoveType = MOVETYPE_NONE;
#else
	// Attachment -1 keeps the one the entity had.
	AttachToParent(parent, -1);
	SetMoveKind(MOVETYPE_NONE, 0);
#endif
	if (boneMerge)
		AddEffectFlags(EF_BONEMERGE);
	m_Collision.AddSolidFlags(FSOLID_NOT_SOLID);
#ifdef CLIENT_DLL
	SetLocalPosition(Vector(0.0f, 0.0f, 0.0f));
#else
	AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
#endif
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
}
