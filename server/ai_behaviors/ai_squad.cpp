/*
 * Keeps groups of NPCs in step: who belongs, who leads, who may speak, which enemies are shared
 * and which slots are taken. The manager owns the named squads in a linked list, while a squad
 * lists its members as handles and a member points back at its squad, so joining, leaving and
 * destruction must change both sides together. Slot calls go through EnemyInfoFor, which finds or
 * creates an enemy's record and at intervals prunes old ones. The save operations at the top store
 * a record's slot bits.
 */
#include "server/ai_behaviors/ai_squad.h"

#include <cstdint>
#include <set>

#include "engine/contents.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/utlvectordataops.h"
#include "game_shared/util/gametime.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

CAI_SquadManager g_AI_SquadManager;

namespace
{
// The squared length of a vector.
inline float SquadLengthSqr(const Vector &v)
{
	return DotProduct(v, v);
}

CBitStringSaveRestoreOps g_BitStringOps;
CUtlVectorDataOps<AISquadEnemyInfo_t> g_EnemyInfoVectorOps;
} // namespace

BEGIN_SIMPLE_DATADESC(AISquadEnemyInfo_t)
	DEFINE_FIELD(hEnemy, FIELD_EHANDLE),
	DEFINE_CUSTOM_FIELD(slots, &g_BitStringOps),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CAI_Squad)
	DEFINE_FIELD(m_flSquadSoundWaitTime, FIELD_TIME),
	DEFINE_FIELD(m_nSquadSoundPriority, FIELD_INTEGER),
	DEFINE_FIELD(m_hSquadInflictor, FIELD_EHANDLE),
	DEFINE_CUSTOM_FIELD(m_EnemyInfos, &g_EnemyInfoVectorOps),
	DEFINE_FIELD(m_flEnemyInfoCleanupTime, FIELD_TIME),
END_DATADESC()

// ---------------------------------------------------------------------------
// The bit set's saved form.

namespace
{
// A field record holds at most 65535 bytes: no saved set has more words.
const int kMaxSavedBitWords = 65535 / 4;
} // namespace

void CBitStringSaveRestoreOps::Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save)
{
	CFixedBitString<MAX_SQUADSLOTS> *bits = static_cast<CFixedBitString<MAX_SQUADSLOTS> *>(fieldInfo.pField);
	const int32 count = MAX_SQUADSLOTS;
	save->WriteInt(&count);
	save->WriteInt(reinterpret_cast<const int32 *>(bits->Words()), CFixedBitString<MAX_SQUADSLOTS>::kWords);
}

void CBitStringSaveRestoreOps::Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore)
{
	CFixedBitString<MAX_SQUADSLOTS> *bits = static_cast<CFixedBitString<MAX_SQUADSLOTS> *>(fieldInfo.pField);
	bits->ClearAll();
	const int32 count = restore->ReadInt();
	if (count <= 0)
		return;
	// Rounds up to whole words in 64 bits, so that a count near the int limit cannot overflow. A
	// saved count of 70 gives (70 + 31) / 32 = 3 words: one is kept and two are read and dropped.
	int words = static_cast<int>((static_cast<int64>(count) + 31) / 32);
	if (words > kMaxSavedBitWords)
		words = kMaxSavedBitWords;
	const int kept = words < CFixedBitString<MAX_SQUADSLOTS>::kWords ? words : CFixedBitString<MAX_SQUADSLOTS>::kWords;
	restore->ReadInt(reinterpret_cast<int32 *>(bits->Words()), kept);
	// The surplus words must still be consumed, or the next read would start in the middle of this
	// set.
	for (int i = kept; i < words; ++i)
		restore->ReadInt();
	// Bits past the saved count were never set.
	for (int bit = count; bit < MAX_SQUADSLOTS; ++bit)
		bits->Clear(bit);
}

bool CBitStringSaveRestoreOps::IsEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	return static_cast<CFixedBitString<MAX_SQUADSLOTS> *>(fieldInfo.pField)->IsAllClear();
}

void CBitStringSaveRestoreOps::MakeEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	static_cast<CFixedBitString<MAX_SQUADSLOTS> *>(fieldInfo.pField)->ClearAll();
}

namespace
{
} // namespace

// ---------------------------------------------------------------------------
// The manager.

CAI_Squad *CAI_SquadManager::CreateSquad(const char *name)
{
	CAI_Squad *squad = new CAI_Squad();
	squad->Init(name);
	// A squad without a name stays off the list, so DeleteAllSquads does not reach it and it lives
	// until DeleteSquad gets it. Duplicate names are not refused; FindSquad then returns the
	// newest.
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
	// link points at the pointer that leads to the squad, so the head and a later entry are
	// unlinked the same way. For an unlisted squad it ends at the null tail and the squad is only
	// deleted.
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

CAI_Squad::~CAI_Squad()
{
	// A member that outlives its squad (squads go when the level ends, and
	// may go before their members) must not reach it again.
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (member && member->m_pSquad == this)
			member->StoreSquad(nullptr);
	}
}

// Clears the member list without telling the members, unlike the destructor, so it belongs on a
// squad that has none, as in the constructor and CreateSquad.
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
	m_pLastFoundEnemyInfo = nullptr;
	m_EnemyInfos.Purge();
	m_flEnemyInfoCleanupTime = 0.0f;
}

void CAI_Squad::AddMember(CAI_BaseNPC *npc)
{
	if (!npc || npc->m_lifeState != LIFE_ALIVE || npc->m_pSquad == this)
		return;
	// Leaving the old squad comes first because RemoveMember clears the NPC's squad pointer and
	// squad name, which are set again further down.
	if (npc->m_pSquad)
		npc->m_pSquad->RemoveMember(npc, false);

	// A 17th joiner takes the place of the 16th: the count drops to 15 and index 15 is written
	// again.
	if (m_nMembers >= MAX_SQUAD_MEMBERS)
	{
		DevMsg("Error!! Squad %s is too big!!! Replacing last member\n", GetName());
		--m_nMembers;
		// The dropped member is in no squad now: left pointing at this one it
		// would reach the squad after the squad is gone.
		CAI_BaseNPC *dropped = ToNPC(m_SquadMembers[m_nMembers].Get());
		if (dropped && dropped->m_pSquad == this)
			dropped->StoreSquad(nullptr);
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
	// Closes the gap by shifting, which keeps the joining order: A B C D without B becomes A C D.
	// Leader and AddMember depend on that order, as they look for the first member.
	for (int i = found; i + 1 < m_nMembers; ++i)
		m_SquadMembers[i] = m_SquadMembers[i + 1];
	m_SquadMembers[--m_nMembers] = nullptr;

	// The dead NPC is off the list by now, so only the members that remain are told.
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
	// The index moves on before the test, so a call resumes after the member last returned.
	// Removing that member during a walk shifts its successor into the same index, and the next
	// call passes it by.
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
	// A lone non-silent member leads nobody: with one silent and one non-silent member the result
	// is null.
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
	// The gate is closed up to and including the wait time for equal and lower priorities. With
	// priority 2 until 12.0, a call at 11.0 with 2 is refused and one with 3 passes; after 12.0
	// both pass.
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
	// Without an inflictor the handle gives null, so asking about null returns true.
	return m_hSquadInflictor.Get() == entity;
}

// ---------------------------------------------------------------------------
// Enemy sharing.

void CAI_Squad::BroadcastNewEnemy(CBaseEntity *enemy)
{
	if (!enemy)
	{
		DevMsg("ERROR: SquadNewEnemy() - pEnemy is NULL!\n");
		return;
	}
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (!member)
			continue;
		const CBaseEntity *current = member->GetTargetEnemyConst();
		// A member switches when it has no enemy, or when its other enemy is out of sight and was
		// last seen over 3 s ago: 4 s makes it switch, 2 s does not.
		bool takes = !current;
		if (!takes && current != enemy && !member->HasConditionBit(COND_SEE_ENEMY) &&
			Now() - member->EnemyLastTimeSeen() > 3.0f)
			takes = true;
		if (takes && zu2_episodic.GetInt() != 0 && !member->AcceptableAsEnemy(enemy))
			takes = false;
		if (takes)
			member->ChangeEnemy(enemy, true);
	}
}

void CAI_Squad::ShareEnemySighting(CAI_BaseNPC *updater, CBaseEntity *enemy, const Vector &position)
{
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (member && member != updater)
			member->RecordEnemySighting(enemy, position, updater);
	}
}

bool CAI_Squad::BroadcastInteraction(int interaction, void *data, CBaseEntity *sender)
{
	if (m_nMembers == 0)
		return false;
	CBaseCombatCharacter *source = sender ? sender->AsCombatCharacter() : nullptr;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		// Interaction numbers of zero or less reach nobody, yet the result is true, since it
		// reports only that the squad has members.
		if (member && member != sender && interaction > 0)
			member->ReceiveInteraction(interaction, data, source);
	}
	return true;
}

void CAI_Squad::RememberForAll(int memoryBits)
{
	for (int i = 0; i < m_nMembers; ++i)
	{
		if (CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get()))
			member->m_afMemory |= memoryBits;
	}
}

// ---------------------------------------------------------------------------
// Spatial queries.

CAI_BaseNPC *CAI_Squad::MemberWithin2D(const Vector &point, float radius)
{
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (!member)
			continue;
		const Vector &origin = member->CurrentAbsOrigin();
		const float dx = origin.x - point.x;
		const float dy = origin.y - point.y;
		// Compares squares and ignores height; the edge counts. An offset of (60, 80) gives 3600 +
		// 6400 = 10000 and is within a radius of 100. The first match in joining order is
		// returned, not the nearest.
		if (dx * dx + dy * dy <= radius * radius)
			return member;
	}
	return nullptr;
}

CAI_BaseNPC *CAI_Squad::NearestOtherMember(CBaseEntity *entity)
{
	if (!entity)
		return nullptr;
	const Vector from = entity->CurrentAbsOrigin();
	CAI_BaseNPC *nearest = nullptr;
	// Members 16384 units away or farther are never chosen, unlike in NearestMemberToPoint, which
	// has no limit.
	float best = 16384.0f;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (!member || member == entity)
			continue;
		const float distance = (member->CurrentAbsOrigin() - from).Length();
		if (distance < best)
		{
			best = distance;
			nearest = member;
		}
	}
	return nearest;
}

CAI_BaseNPC *CAI_Squad::NearestMemberToPoint(const Vector &point)
{
	CAI_BaseNPC *nearest = nullptr;
	float best = 0.0f;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (!member)
			continue;
		const float distanceSqr = SquadLengthSqr(member->CurrentAbsOrigin() - point);
		if (!nearest || distanceSqr < best)
		{
			best = distanceSqr;
			nearest = member;
		}
	}
	return nearest;
}

int CAI_Squad::CountVisibleMembers(CAI_BaseNPC *npc)
{
	if (!npc)
		return 0;
	int count = 0;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
		if (member && member != npc && npc->CanSeeEntity(member, MASK_BLOCKLOS, nullptr))
			++count;
	}
	return count;
}

// ---------------------------------------------------------------------------
// Per-enemy slots.

AISquadEnemyInfo_t *CAI_Squad::EnemyInfoFor(CBaseEntity *enemy)
{
	// Pruning keeps the records whose enemy is the current enemy of some member. It runs only from
	// this call, so a check at time 100 puts the next one after 130 at the earliest.
	if (Now() > m_flEnemyInfoCleanupTime)
	{
		if (m_EnemyInfos.Count())
		{
			m_pLastFoundEnemyInfo = nullptr;
			std::set<CBaseEntity *> fought;
			for (int i = 0; i < m_nMembers; ++i)
			{
				CAI_BaseNPC *member = ToNPC(m_SquadMembers[i].Get());
				if (member && member->GetEnemy())
					fought.insert(member->GetEnemy());
			}
			// FastRemove fills the hole with the last record; going backwards, that one has been
			// checked already.
			for (int i = m_EnemyInfos.Count() - 1; i >= 0; --i)
			{
				CBaseEntity *recorded = m_EnemyInfos[i].hEnemy.Get();
				if (!recorded || !fought.count(recorded))
					m_EnemyInfos.FastRemove(i);
			}
		}
		m_flEnemyInfoCleanupTime = Now() + 30.0f;
	}
	// A restore may have moved the records: the cache counts only while it
	// still points into them.
	const uintptr_t cached = reinterpret_cast<uintptr_t>(m_pLastFoundEnemyInfo);
	const uintptr_t base = reinterpret_cast<uintptr_t>(m_EnemyInfos.Base());
	if (m_pLastFoundEnemyInfo && cached >= base &&
		cached < base + sizeof(AISquadEnemyInfo_t) * static_cast<uintptr_t>(m_EnemyInfos.Count()) &&
		m_pLastFoundEnemyInfo->hEnemy.Get() == enemy)
		return m_pLastFoundEnemyInfo;
	for (int i = 0; i < m_EnemyInfos.Count(); ++i)
	{
		if (m_EnemyInfos[i].hEnemy.Get() == enemy)
		{
			m_pLastFoundEnemyInfo = &m_EnemyInfos[i];
			return m_pLastFoundEnemyInfo;
		}
	}
	// Appending may move the records: the cache is taken afterwards.
	const int index = m_EnemyInfos.AddToTail();
	// A new record starts with no slots held, so callers never get null, and even a plain query
	// adds a record. The returned pointer is good only until the next call, which may prune or
	// append.
	m_EnemyInfos[index].hEnemy = enemy;
	m_pLastFoundEnemyInfo = &m_EnemyInfos[index];
	return m_pLastFoundEnemyInfo;
}

bool CAI_Squad::OccupySlotInRange(CBaseEntity *enemy, int first, int last, int *held)
{
	// A held slot inside the range counts as success without a look at the record; -1 stands for
	// no slot and matches no range that starts at 0 or above.
	if (*held >= first && *held <= last)
		return true;
	AISquadEnemyInfo_t *info = EnemyInfoFor(enemy);
	for (int slot = first; slot <= last; ++slot)
	{
		if (info->slots.IsBitSet(slot))
			continue;
		// The old slot is freed only once a free one is found, so a failed call leaves the caller
		// with what it had. It must have been taken against this same enemy, as it is cleared in
		// this enemy's record. For range 0 to 1 with 0 taken, a holder of slot 5 frees 5 and gets
		// 1.
		if (*held != -1)
		{
			if (!info->slots.IsBitSet(*held))
				DevMsg("ERROR! Vacating an empty slot!\n");
			info->slots.Clear(*held);
		}
		info->slots.Set(slot);
		*held = slot;
		return true;
	}
	return false;
}

bool CAI_Squad::IsSlotRangeFull(CBaseEntity *enemy, int first, int last)
{
	AISquadEnemyInfo_t *info = EnemyInfoFor(enemy);
	// An empty range, with first above last, counts as full. Ids must lie in 0..31: IsBitSet gives
	// false for others, so a range that contains one is never full.
	for (int slot = first; slot <= last; ++slot)
	{
		if (!info->slots.IsBitSet(slot))
			return false;
	}
	return true;
}

void CAI_Squad::VacateHeldSlot(CBaseEntity *enemy, int slot)
{
	if (slot == -1)
		return;
	AISquadEnemyInfo_t *info = EnemyInfoFor(enemy);
	if (!info->slots.IsBitSet(slot))
		DevMsg("ERROR! Vacating an empty slot!\n");
	info->slots.Clear(slot);
}
