#include "server/ai/npc_furniture.h"

#include <climits>

#include "server/ai_nav/ai_navigator.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(npc_furniture, CNPC_Furniture);
REGISTER_ENTITY_FACTORY(monster_furniture, CNPC_Furniture);

namespace
{
// Furniture's capabilities: moves by animation, flies, turns its head.
const int kFurnitureCapabilities = 0x801004;
// The health a furniture starts with, and keeps above any hit.
const int kFurnitureHealth = 1000;
// The entity's internal flag that keeps furniture out of the way of others.
const int kFurnitureEngineFlag = 0x10000000;
// The collision group the input that lets players pass through sets.
const int kCollisionGroupNoPlayers = 18;
} // namespace

BEGIN_DATADESC(CNPC_Furniture)
	DEFINE_INPUTFUNC(FIELD_VOID, "DisablePlayerCollision", InputDisablePlayerCollision),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnablePlayerCollision", InputEnablePlayerCollision),
END_DATADESC()

void CNPC_Furniture::PrecacheAssets()
{
	if (m_ModelName && m_ModelName[0])
		PrecacheModelFile(m_ModelName);
}

void CNPC_Furniture::SpawnEntity()
{
	PrecacheAssets();
	if (IsMarkedForDeletion())
		return;
	if (m_ModelName && m_ModelName[0])
		AssignModel(m_ModelName);
	SetMoveKind(MOVETYPE_STEP);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetBloodColor(-1);
	StoreHealth(kFurnitureHealth);
	StoreTakeDamageMode(3);
	StoreCycle(0.0f);
	AssignSequence(0);
	RefreshSequenceInfo();
	StoreCycle(0.0f);
	if (m_pNavigator)
		m_pNavigator->SetNavType(NAVTYPE_FLY);
	AddEntityFlags(FL_FLY);
	m_afCapability = kFurnitureCapabilities;
	m_iEFlags |= kFurnitureEngineFlag;
	InitializeNPC();
	if (m_pNavigator)
		m_pNavigator->SetNavType(NAVTYPE_FLY);
	ClearOrSetEngineFlagBit25(true);
}

int CNPC_Furniture::GetCapabilityFlags()
{
	return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | 0x8;
}

int CNPC_Furniture::ApplyDamage(const CTakeDamageInfo &info)
{
	// Health is an int: a hit beyond what the raised health can hold counts
	// as the largest that can, so the furniture still ends with 1000.
	const float largest = static_cast<float>(INT_MAX - kFurnitureHealth - 127);
	if (info.GetDamage() > largest)
	{
		CTakeDamageInfo capped = info;
		capped.SetDamage(largest);
		return ApplyDamage(capped);
	}
	if (m_iHealth <= info.GetDamage())
		StoreHealth(static_cast<int>(info.GetDamage()) + kFurnitureHealth);
	return BaseClass::ApplyDamage(info);
}

void CNPC_Furniture::DrawDebugShapes()
{
	m_debugOverlays &= ~OVERLAY_NPC_ZAP_BIT;
	BaseClass::DrawDebugShapes();
}

void CNPC_Furniture::AfterRestore()
{
	BuildPhysicsObject();
	BaseClass::AfterRestore();
}

int CNPC_Furniture::SelectSchedule()
{
	switch (m_NPCState)
	{
	case NPC_STATE_NONE:
	case NPC_STATE_IDLE:
	case NPC_STATE_ALERT:
	case NPC_STATE_COMBAT:
	case NPC_STATE_PRONE:
	case NPC_STATE_DEAD:
		return SCHED_WAIT_FOR_SCRIPT;
	case NPC_STATE_SCRIPT:
		return BaseClass::SelectSchedule();
	default:
		DevWarning(2, "Invalid State for SelectSchedule!\n");
		return SCHED_FAIL;
	}
}

void CNPC_Furniture::DecideThinkEfficiency(bool inPVS)
{
	m_Efficiency = m_SleepState != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

void CNPC_Furniture::InputDisablePlayerCollision(inputdata_t &data)
{
	SetCollisionGroupValue(kCollisionGroupNoPlayers);
}

void CNPC_Furniture::InputEnablePlayerCollision(inputdata_t &data)
{
	SetCollisionGroupValue(COLLISION_GROUP_NPC);
}
