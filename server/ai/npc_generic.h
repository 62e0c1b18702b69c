// "monster_generic": a plain NPC without AI of its own beyond the NPC
// base's, which can fire a scripted gun shot (animation event 1).
//
// Its spawn takes the map's model, the player hull for "models/player.mdl"
// and "models/holo.mdl" (the human hull otherwise), a solid bounding box,
// step movement, 8 health and a 0.5 field of view. Placed inside
// something it reports "Placed npc_generic in solid!!! (%s)\n" and, like
// one with spawn flag 0x10000, becomes non-solid and takes no damage.
#pragma once

#include "server/ai/ai_basenpc.h"

// Spawn flag of "monster_generic": not solid, takes no damage.
#define SF_GENERICNPC_NOTSOLID 0x10000

class CGenericNPC : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;

	const char *GetDeclaredClassName() override { return "CGenericNPC"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetRelationshipClass() override { return 0; }
	void OnAnimEvent(AnimEvent *event) override;
	int GetSoundInterests() override { return 0; }
	float DefaultYawSpeed() override { return 90.0f; }
};
