// Squads: named groups of NPCs that share a sound gate (members do not all
// talk at once) and enemy knowledge (a member that joins learns the first
// member's enemies).
//
// A squad holds at most 16 members, in joining order, as handles; a member's
// own squad pointer (CAI_BaseNPC::StoreSquad) and its m_SquadName name this
// squad while it is listed. A member is silent when its handle no longer
// resolves, when it has neither a move type nor a solid type, or when it
// asks to be passed over (CAI_BaseNPC::SkippedBySquadSearch); leadership,
// counts and walks with the ignore-silent flag pass over silent members.
//
// CAI_SquadManager (g_AI_SquadManager) keeps every named squad in one list,
// newest first; squads are made on demand by name when an NPC joins and all
// of them are deleted when the level ends. Faults go to the developer
// console ("Error!! Squad %s is too big!!! Replacing last member\n",
// "ERROR: Attempting to remove non-existing squad membmer!\n") and the
// operation is skipped or cut short.
//
// Saved form: the description "CAI_Squad" holds the sound gate and the
// inflictor; the AI save block writes each squad's name before it, and the
// members rejoin by their saved squad names.
#pragma once

#include "game_shared/datadesc.h"
#include "server/core/entity/ehandle.h"

class CAI_BaseNPC;
class CBaseEntity;

#define MAX_SQUAD_MEMBERS 16

class CAI_Squad
{
public:
	DECLARE_DATADESC_MAP()

	CAI_Squad();
	// Next none, the name (the empty text for none), no members, a quiet
	// sound gate and no inflictor.
	void Init(const char *name);
	const char *GetName() const { return m_Name; }

	// Joining and leaving (see the header comment); leaving with the death
	// flag tells the remaining members (CAI_BaseNPC::NoteSquadChange).
	void AddMember(CAI_BaseNPC *npc);
	void RemoveMember(CAI_BaseNPC *npc, bool death = false);
	// Walks: the index is written out; null at the end.
	CAI_BaseNPC *FirstMember(int *index, bool ignoreSilent = true);
	CAI_BaseNPC *NextMember(int *index, bool ignoreSilent = true);
	int CountMembers(bool ignoreSilent = false);
	bool IsSilentMember(CAI_BaseNPC *npc);
	// The entity is an NPC whose squad is this one.
	bool IsMember(CBaseEntity *entity);
	// The first non-silent member, when at least two are non-silent.
	CAI_BaseNPC *Leader();
	bool IsLeader(CAI_BaseNPC *npc);

	// The sound gate: members stay quiet until the wait time unless they
	// speak with a higher priority.
	bool MayMembersSpeak(int priority);
	void NoteSoundSpoken(int priority, float waitUntil);
	void SetInflictor(CBaseEntity *entity);
	bool IsInflictor(CBaseEntity *entity);

	CAI_Squad *m_pNextSquad;
	string_t m_Name;
	CHandle<CBaseEntity> m_SquadMembers[MAX_SQUAD_MEMBERS];
	int m_nMembers;
	float m_flSquadSoundWaitTime;
	int m_nSquadSoundPriority;
	CHandle<CBaseEntity> m_hSquadInflictor;
	float m_flEnemyInfoCleanupTime;
};

class CAI_SquadManager
{
public:
	CAI_SquadManager() : m_pSquads(nullptr) {}
	~CAI_SquadManager() { DeleteAllSquads(); }

	// A new squad, listed (at the head) only when it has a name.
	CAI_Squad *CreateSquad(const char *name);
	// The listed squad whose name equals the text ignoring case (none and
	// "" count alike); null when none.
	CAI_Squad *FindSquad(const char *name);
	int CountSquads() const;
	CAI_Squad *FirstSquad() const { return m_pSquads; }
	void DeleteSquad(CAI_Squad *squad);
	void DeleteAllSquads();

private:
	CAI_Squad *m_pSquads;
};

extern CAI_SquadManager g_AI_SquadManager;
