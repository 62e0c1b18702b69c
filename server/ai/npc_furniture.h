// "npc_furniture" (and "monster_furniture"): an indestructible actor that
// only waits for scripts. It stands (it never turns), never dies (a hit that
// would kill it raises its health first), and chooses the wait-for-script
// schedule in every state but the scripted one, where its script drives it.
// It is an actor: with the model's "eyes" and "forward" it looks around.
#pragma once

#include "server/ai/ai_baseactor.h"

class CNPC_Furniture : public CAI_BaseActor
{
public:
	typedef CAI_BaseActor BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CNPC_Furniture"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetCapabilityFlags() override;
	int GetRelationshipClass() override { return 0; }
	// A hit that would kill raises the health to the damage + 1000 first
	// (the damage counted at most to what leaves that within an int).
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void DrawDebugShapes() override;
	void AfterRestore() override;
	bool BuildPhysicsObject() override { return false; }
	int SelectSchedule() override;
	void UpdatePlayerAvoidance() override {}
	void DecideThinkEfficiency(bool inPVS) override;
	float DefaultYawSpeed() override { return 0.0f; }
	int GetSoundInterests() override { return 0; }

	void InputDisablePlayerCollision(inputdata_t &data);
	void InputEnablePlayerCollision(inputdata_t &data);
};
