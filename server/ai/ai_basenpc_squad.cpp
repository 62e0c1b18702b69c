// Squads, orders and player allies, the NPC's side: joining the squad its
// map key names, changing squads by input, the player's squad, the leader's
// warnings about members that dislike each other, and commanded moves.
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// True means the NPC is in a squad, including one it already had, which is kept whatever
// m_SquadName says. The squad is created when its first member asks for it.
bool CAI_BaseNPC::JoinNamedSquad()
{
	if (m_pSquad)
		return true;
	if (!(CapabilityBits() & bits_CAP_SQUAD))
		return false;
	if (!m_SquadName || !m_SquadName[0])
	{
		DevMsg(2, "Found %s that isn't in a squad\n", GetClassname());
		return false;
	}
	CAI_Squad *squad = g_AI_SquadManager.FindSquad(m_SquadName);
	if (!squad)
		squad = g_AI_SquadManager.CreateSquad(m_SquadName);
	squad->AddMember(this);
	// The answer is read from the NPC, not assumed from the call, so an add that left m_pSquad
	// null reports false.
	return m_pSquad != nullptr;
}

void CAI_BaseNPC::InputSetSquad(inputdata_t &data)
{
	if (!(CapabilityBits() & bits_CAP_SQUAD))
	{
		Warning("SetSquad Input received for NPC %s, but that NPC can't use squads.\n", GetDebugLabel(this));
		return;
	}
	// Any value that isn't a string counts as no name, and an empty name means leaving the current
	// squad.
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	m_SquadName = MakePooledString(name);
	if (m_SquadName)
	{
		CAI_Squad *squad = g_AI_SquadManager.FindSquad(m_SquadName);
		if (!squad)
			squad = g_AI_SquadManager.CreateSquad(m_SquadName);
		squad->AddMember(this);
		return;
	}
	if (m_pSquad)
	{
		m_pSquad->RemoveMember(this);
		m_pSquad = nullptr;
	}
}

bool CAI_BaseNPC::IsInPlayerSquad()
{
	// Pooled strings are compared by pointer. A silent member doesn't count as being in the
	// player's squad.
	return m_pSquad && m_pSquad->GetName() == FindPooledString("player_squad") && !m_pSquad->IsSilentMember(this);
}

// Only the leader checks, and only its own feelings towards the members. Two other members that
// dislike each other go unreported.
void CAI_BaseNPC::ValidateSquad()
{
	if (!m_pSquad || !m_pSquad->IsLeader(this))
		return;
	int index;
	for (CAI_BaseNPC *member = m_pSquad->FirstMember(&index); member; member = m_pSquad->NextMember(&index))
	{
		if (RelationTo(member) >= D_LI)
			continue;
		if (zu2_episodic.GetInt() != 0 && (!V_CompareNoCaseCrt(member->GetClassname(), "npc_zuderidivo") ||
											  !V_CompareNoCaseCrt(member->GetClassname(), "npc_vaziduv")))
			continue;
		Warning("ERROR: Squad '%s' has enemies in it!\n", m_pSquad->GetName());
		Warning("%s doesn't like %s\n\n", GetDebugLabel(this), GetDebugLabel(member));
	}
}

void CAI_BaseNPC::ReceiveMoveOrder(const Vector &goal, CAI_BaseNPC **allies, int allyCount)
{
	// The goal is stored before the condition is raised, so whatever reacts to the order already
	// finds it.
	SetCommandGoal(goal);
	SetConditionBit(COND_RECEIVED_ORDERS);
	AfterMoveOrder();
}

bool CAI_BaseNPC::IsFreeForOrders()
{
	return !IsCurrentSchedule(SCHED_FORCED_GO) && !IsCurrentSchedule(SCHED_FORCED_GO_RUN);
}
