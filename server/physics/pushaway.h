// Push-away of players from physics props: small props in the push-away
// collision group (17), and rotating doors while they move, do not block a
// player solidly; instead each of the player's commands is steered away from
// them, harder the closer and the heavier the prop (AvoidPushawayProps, run
// by the player's command processing for live players outside move types
// 0, 8 and 10). The sv_pushaway_* settings are replicated for the clients'
// own push-away.
#pragma once

#include "engine/ispatialpartition.h"

class CBaseEntity;
class CBasePlayer;
class CUserCmd;

// Gathers push-away entities found by the partition into the caller's array.
class CPushAwayEnumerator : public IPartitionEnumerator
{
public:
	CPushAwayEnumerator(CBaseEntity **entities, int capacity) : m_pEntities(entities), m_nCapacity(capacity) {}
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;

	CBaseEntity **m_pEntities;
	int m_nCount = 0;
	int m_nCapacity;
};

bool IsPushAwayEntity(CBaseEntity *entity);
// The push-away entities touching the pushing entity's box grown by the
// expansion on every side (by the given enumerator, or one over the array).
int GetPushawayEntities(CBaseEntity *pusher, CBaseEntity **entities, int capacity, float boxExpansion,
	int partitionMask, CPushAwayEnumerator *enumerator = nullptr);
void AvoidPushawayProps(CBasePlayer *player, CUserCmd *command);
