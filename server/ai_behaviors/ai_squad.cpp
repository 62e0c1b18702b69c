#include "server/ai_behaviors/ai_squad.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

CAI_SquadManager g_AI_SquadManager;

BEGIN_SIMPLE_DATADESC(CAI_Squad)
	DEFINE_FIELD(m_flSquadSoundWaitTime, FIELD_TIME),
	DEFINE_FIELD(m_nSquadSoundPriority, FIELD_INTEGER),
	DEFINE_FIELD(m_hSquadInflictor, FIELD_EHANDLE),
	DEFINE_FIELD(m_flEnemyInfoCleanupTime, FIELD_TIME),
END_DATADESC()

namespace
{
float Now()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// The manager.

CAI_Squad *CAI_SquadManager::CreateSquad(const char *name)
{
	CAI_Squad *squad = new CAI_Squad();
	squad->Init(name);
	if (name)
	{
		squad->m_pNextSquad = m_pSquads;
		m_pSquads = squad;
	}
	return squad;
}

CAI_Squad *CAI_SquadManager::FindSquad(const char *name)
{
	const char *wanted = name ? name : "";
	for (CAI_Squad *squad = m_pSquads; squad; squad = squad->m_pNextSquad)
	{
		if (!V_CompareNoCaseCrt(squad->GetName(), wanted))
			return squad;
	}
	return nullptr;
}

int CAI_SquadManager::CountSquads() const
{
	int count = 0;
	for (CAI_Squad *squad = m_pSquads; squad; squad = squad->m_pNextSquad)
		++count;
	return count;
}

void CAI_SquadManager::DeleteSquad(CAI_Squad *squad)
{
	if (!squad)
		return;
	CAI_Squad **link = &m_pSquads;
	while (*link && *link != squad)
		link = &(*link)->m_pNextSquad;
	if (*link)
		*link = squad->m_pNextSquad;
	delete squad;
}

void CAI_SquadManager::DeleteAllSquads()
{
	while (m_pSquads)
	{
		CAI_Squad *next = m_pSquads->m_pNextSquad;
		delete m_pSquads;
		m_pSquads = next;
	}
}

// ---------------------------------------------------------------------------
// One squad.

CAI_Squad::CAI_Squad()
{
	Init(nullptr);
}

void CAI_Squad::Init(const char *name)
{
	m_pNextSquad = nullptr;
	m_Name = MakePooledString(name);
	for (CHandle<CBaseEntity> &member : m_SquadMembers)
		member = nullptr;
	m_nMembers = 0;
	m_flSquadSoundWaitTime = 0.0f;
	m_nSquadSoundPriority = 0;
	m_hSquadInflictor = nullptr;
	m_flEnemyInfoCleanupTime = 0.0f;
}

void CAI_Squad::AddMember(CAI_BaseNPC *npc)
{
	if (!npc || npc->m_lifeState != LIFE_ALIVE || npc->m_pSquad == this)
		return;
	if (npc->m_pSquad)
		npc->m_pSquad->RemoveMember(npc, false);

	if (m_nMembers >= MAX_SQUAD_MEMBERS)
	{
		DevMsg("Error!! Squad %s is too big!!! Replacing last member\n", GetName());
		--m_nMembers;
	}
	m_SquadMembers[m_nMembers++] = npc;
	npc->StoreSquad(this);
	npc->m_SquadName = m_Name;

	if (m_nMembers < 2)
		return;
	// The newcomer learns what the first member knows of its enemies.
	CAI_BaseNPC *first = ToNPC(m_SquadMembers[0].Get());
	CAI_Enemies *memory = first ? first->GetEnemyMemory() : nullptr;
	if (!memory || first == npc)
		return;
	CAI_Enemies::Iterator_t iterator;
	for (AI_EnemyInfo_t *info = memory->FirstLive(&iterator); info; info = memory->NextLive(&iterator))
		npc->RecordEnemySighting(info->hEnemy.Get(), info->vLastKnownLocation, first);
}

void CAI_Squad::RemoveMember(CAI_BaseNPC *npc, bool death)
{
	if (!npc)
		return;
	int found = -1;
	for (int i = 0; i < m_nMembers; ++i)
	{
		if (m_SquadMembers[i].Get() == npc)
		{
			found = i;
			break;
		}
	}
	if (found == -1)
	{
		DevMsg("ERROR: Attempting to remove non-existing squad membmer!\n");
		return;
	}
	for (int i = found; i + 1 < m_nMembers; ++i)
		m_SquadMembers[i] = m_SquadMembers[i + 1];
	m_SquadMembers[--m_nMembers] = nullptr;

	if (death)
	{
		for (int i = 0; i < m_nMembers; ++i)
		{
			if (CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get()))
				member->NoteSquadChange(npc);
		}
	}
	npc->StoreSquad(nullptr);
	npc->m_SquadName = nullptr;
}

bool CAI_Squad::IsSilentMember(CAI_BaseNPC *npc)
{
	if (!npc)
		return true;
	if (npc->m_MoveType == MOVETYPE_NONE && npc->CollisionProp()->SolidKind() == SOLID_NONE)
		return true;
	return npc->SkippedBySquadSearch();
}

CAI_BaseNPC *CAI_Squad::FirstMember(int *index, bool ignoreSilent)
{
	*index = -1;
	return NextMember(index, ignoreSilent);
}

CAI_BaseNPC *CAI_Squad::NextMember(int *index, bool ignoreSilent)
{
	for (++*index; *index < m_nMembers; ++*index)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[*index].Get());
		if (!member)
			return nullptr;
		if (!ignoreSilent || !IsSilentMember(member))
			return member;
	}
	return nullptr;
}

int CAI_Squad::CountMembers(bool ignoreSilent)
{
	if (!ignoreSilent)
		return m_nMembers;
	int count = 0;
	for (int i = 0; i < m_nMembers; ++i)
	{
		if (!IsSilentMember(ToNPC(m_SquadMembers[i].Get())))
			++count;
	}
	return count;
}

bool CAI_Squad::IsMember(CBaseEntity *entity)
{
	CAI_BaseNPC *npc = ToNPC(entity);
	return npc && npc->m_pSquad == this;
}

CAI_BaseNPC *CAI_Squad::Leader()
{
	CAI_BaseNPC *leader = nullptr;
	int loud = 0;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (IsSilentMember(member))
			continue;
		if (!leader)
			leader = member;
		++loud;
	}
	return loud >= 2 ? leader : nullptr;
}

bool CAI_Squad::IsLeader(CAI_BaseNPC *npc)
{
	if (!npc)
		return false;
	if (npc->m_MoveType == MOVETYPE_NONE && npc->CollisionProp()->SolidKind() == SOLID_NONE)
		return false;
	if (npc->SkippedBySquadSearch())
		return false;
	return Leader() == npc;
}

bool CAI_Squad::MayMembersSpeak(int priority)
{
	return !(Now() <= m_flSquadSoundWaitTime && m_nSquadSoundPriority >= priority);
}

void CAI_Squad::NoteSoundSpoken(int priority, float waitUntil)
{
	m_nSquadSoundPriority = priority;
	m_flSquadSoundWaitTime = waitUntil;
}

void CAI_Squad::SetInflictor(CBaseEntity *entity)
{
	m_hSquadInflictor = entity;
}

bool CAI_Squad::IsInflictor(CBaseEntity *entity)
{
	return m_hSquadInflictor.Get() == entity;
}
