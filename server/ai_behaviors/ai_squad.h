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
// Squad slots: numbered roles 0-31 (the two attack slots and so on) that at
// most one member holds per enemy at a time. The squad keeps one record per
// enemy (AISquadEnemyInfo_t) with a 32-bit set of the slots held against it;
// records of enemies that no member fights any more are pruned at most every
// 30 s. Freeing a slot that was not held prints "ERROR! Vacating an empty
// slot!\n" and clears it anyway.
//
// Saved form: the description "CAI_Squad" holds the sound gate, the
// inflictor, the per-enemy records (element count, then each record in the
// "uv"/"elems" form) and the pruning time; a record's slots are saved as a
// bit count (32) and one 32-bit word. The AI save block writes each squad's
// name before it, and the members rejoin by their saved squad names.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/core/entity/ehandle.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CAI_BaseNPC;
class CBaseEntity;

#define MAX_SQUAD_MEMBERS 16
// Slot ids lie in 0..31.
#define MAX_SQUADSLOTS 32

// A fixed set of BITS bits in 32-bit words.
template <int BITS>
class CFixedBitString
{
public:
	enum
	{
		kWords = (BITS + 31) / 32
	};
	CFixedBitString() { ClearAll(); }
	bool IsBitSet(int bit) const
	{
		return bit >= 0 && bit < BITS && (m_Words[bit >> 5] & (1u << (bit & 31))) != 0;
	}
	void Set(int bit)
	{
		if (bit >= 0 && bit < BITS)
			m_Words[bit >> 5] |= 1u << (bit & 31);
	}
	void Clear(int bit)
	{
		if (bit >= 0 && bit < BITS)
			m_Words[bit >> 5] &= ~(1u << (bit & 31));
	}
	void ClearAll()
	{
		for (uint32 &word : m_Words)
			word = 0;
	}
	bool IsAllClear() const
	{
		for (uint32 word : m_Words)
		{
			if (word)
				return false;
		}
		return true;
	}
	uint32 *Words() { return m_Words; }

private:
	uint32 m_Words[kWords];
};

// Save/restore of a 32-bit bit set: the bit count, then its words. A saved
// set of more bits restores its first 32 and skips the other words; a
// negative or absurd count restores none.
class CBitStringSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override;
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override;
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
};

// The slots held against one enemy (none: the invalid handle).
struct AISquadEnemyInfo_t
{
	DECLARE_DATADESC_MAP()

	CHandle<CBaseEntity> hEnemy;
	CFixedBitString<MAX_SQUADSLOTS> slots;
};

class CAI_Squad
{
public:
	DECLARE_DATADESC_MAP()

	CAI_Squad();
	// Members still listed no longer point at the squad.
	~CAI_Squad();
	CAI_Squad(const CAI_Squad &) = delete;
	CAI_Squad &operator=(const CAI_Squad &) = delete;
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

	// Enemy sharing: members without an enemy (or one they have not seen
	// for over 3 s and do not see now) take the new one; a sighting goes to
	// every other member; interactions to every other member.
	void BroadcastNewEnemy(CBaseEntity *enemy);
	void ShareEnemySighting(CAI_BaseNPC *updater, CBaseEntity *enemy, const Vector &position);
	bool BroadcastInteraction(int interaction, void *data, CBaseEntity *sender = nullptr);
	void RememberForAll(int memoryBits);

	// Spatial queries over the members' absolute origins.
	CAI_BaseNPC *MemberWithin2D(const Vector &point, float radius);
	CAI_BaseNPC *NearestOtherMember(CBaseEntity *entity);
	CAI_BaseNPC *NearestMemberToPoint(const Vector &point);
	int CountVisibleMembers(CAI_BaseNPC *npc);

	// Per-enemy slots (the enemy is the holder's current one, maybe null).
	AISquadEnemyInfo_t *EnemyInfoFor(CBaseEntity *enemy);
	AISquadEnemyInfo_t *EnemyInfoOf(CBaseEntity *enemy) { return EnemyInfoFor(enemy); }
	void OccupySlot(CBaseEntity *enemy, int slot) { EnemyInfoFor(enemy)->slots.Set(slot); }
	void VacateSlot(CBaseEntity *enemy, int slot) { EnemyInfoFor(enemy)->slots.Clear(slot); }
	bool IsSlotOccupied(CBaseEntity *enemy, int slot) { return EnemyInfoFor(enemy)->slots.IsBitSet(slot); }
	// Holds the held slot when it lies in the range, else takes the first
	// free one (freeing the old); whether a slot of the range is held.
	bool OccupySlotInRange(CBaseEntity *enemy, int first, int last, int *held);
	bool IsSlotRangeFull(CBaseEntity *enemy, int first, int last);
	void VacateHeldSlot(CBaseEntity *enemy, int slot);

	CAI_Squad *m_pNextSquad;
	string_t m_Name;
	CHandle<CBaseEntity> m_SquadMembers[MAX_SQUAD_MEMBERS];
	int m_nMembers;
	float m_flSquadSoundWaitTime;
	int m_nSquadSoundPriority;
	CHandle<CBaseEntity> m_hSquadInflictor;
	AISquadEnemyInfo_t *m_pLastFoundEnemyInfo;
	CUtlVector<AISquadEnemyInfo_t> m_EnemyInfos;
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
