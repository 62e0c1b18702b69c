/*
 * Keeps an NPC's memory of other entities as an ordered map from a key built from the entity's
 * handle to a pool-allocated record that the map owns. Sightings create or update records, and a
 * refresh pass drops stale ones and lets recent ones follow the live entity. Key 0 is reserved for
 * the danger memory, a record without an entity, which many queries fall back on. Times are
 * compared with the current game time. The save operations at the end write the records out and
 * rebuild the map on load.
 */
#include "server/ai/ai_memory.h"

#include <new>

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "game_shared/save/saverestore.h"
#include "tier1/mempool.h"

namespace
{
// The largest float: the default positions hold it on every axis.
const float kInvalidCoordinate = 3.4028235e38f;

CFixedBlockPool &EnemyInfoPool()
{
	// Built on first use. Each block has exactly the size of one record, so nothing else can be
	// allocated from this pool.
	static CFixedBlockPool pool(sizeof(AI_EnemyInfo_t), 64, CFixedBlockPool::GROW_FAST, "AI_EnemyInfo_t pool");
	return pool;
}

// Constructs the record inside a pool block and returns null if the pool gives none. Release it
// through FreeEnemyInfo, never with delete, because the memory belongs to the pool.
AI_EnemyInfo_t *NewEnemyInfo()
{
	void *block = EnemyInfoPool().Alloc(sizeof(AI_EnemyInfo_t));
	return block ? new (block) AI_EnemyInfo_t() : nullptr;
}

void FreeEnemyInfo(AI_EnemyInfo_t *info)
{
	if (!info)
		return;
	// The pool handles raw memory only, so the destructor has to be run by hand before the block
	// goes back.
	info->~AI_EnemyInfo_t();
	EnemyInfoPool().Free(info);
}

bool KeyLess(const CAI_Enemies::Key_t &a, const CAI_Enemies::Key_t &b)
{
	return a < b;
}

// The marker addresses the danger memory.
CBaseEntity *Unmarked(CBaseEntity *enemy)
{
	return enemy == AI_UNKNOWN_ENEMY ? nullptr : enemy;
}

// Left squared to save the root; thresholds compared with it must be squared too.
float DistanceSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

AI_EnemyInfo_t::AI_EnemyInfo_t()
	: vLastKnownLocation(0.0f, 0.0f, 0.0f), vLastSeenLocation(0.0f, 0.0f, 0.0f), timeLastSeen(0.0f),
	  timeFirstSeen(0.0f), timeLastReacquired(0.0f), timeValidEnemy(0.0f), timeLastReceivedDamageFrom(0.0f),
	  timeAtFirstHand(AI_INVALID_TIME), bDangerMemory(false), bEludedMe(false), bUnforgettable(false),
	  bMobbedMe(false)
{
}

CAI_Enemies::CAI_Enemies()
	: m_Map(KeyLess), m_flFreeKnowledgeDuration(1.75f), m_flEnemyDiscardTime(60.0f),
	  m_vecDefaultLKP(kInvalidCoordinate, kInvalidCoordinate, kInvalidCoordinate),
	  m_vecDefaultLSP(kInvalidCoordinate, kInvalidCoordinate, kInvalidCoordinate), m_serial(0)
{
}

// The map holds bare pointers, so the records must be freed before its nodes are purged.
CAI_Enemies::~CAI_Enemies()
{
	RemoveAll();
	m_Map.Purge();
}

// Packs the handle's entry index plus one into the high 32 bits and its serial number into the low
// 32. Entry 5 with serial 9 gives (6 << 32) | 9 = 25769803785. Adding one keeps entry 0 with
// serial 0 away from key 0, the danger memory's, and the serial tells apart entities that reuse an
// entry.
CAI_Enemies::Key_t CAI_Enemies::KeyOf(CBaseEntity *enemy)
{
	if (!enemy)
		return 0;
	const CBaseHandle &handle = enemy->GetEntityHandle();
	return (static_cast<Key_t>(handle.GetEntryIndex() + 1) << 32) | static_cast<Key_t>(handle.GetSerialNumber());
}

// Null and the marker both lead to key 0. With dangerFallback, an entity without a record of its
// own gets the danger memory's index, if there is one.
unsigned char CAI_Enemies::Find(CBaseEntity *enemy, bool dangerFallback)
{
	unsigned char index = m_Map.Find(KeyOf(Unmarked(enemy)));
	if (index == m_Map.InvalidIndex() && dangerFallback)
		index = m_Map.Find(0);
	return index;
}

// The map still owns the returned record; the pointer dies when Forget, RefreshAll or RemoveAll
// frees it.
AI_EnemyInfo_t *CAI_Enemies::Lookup(CBaseEntity *enemy, bool dangerFallback)
{
	const unsigned char index = Find(enemy, dangerFallback);
	return index == m_Map.InvalidIndex() ? nullptr : m_Map[index];
}

AI_EnemyInfo_t *CAI_Enemies::DangerEntry()
{
	const unsigned char index = m_Map.Find(0);
	return index == m_Map.InvalidIndex() ? nullptr : m_Map[index];
}

bool CAI_Enemies::HoldsMemoryOf(CBaseEntity *enemy)
{
	return Lookup(enemy) != nullptr;
}

bool CAI_Enemies::WasEluded(CBaseEntity *enemy)
{
	AI_EnemyInfo_t *info = Lookup(enemy);
	return info && info->bEludedMe;
}

// Returns true only when a new record was added; an update, a full memory and a failed allocation
// all give false. An existing record ignores reactionDelay.
bool CAI_Enemies::NoteSighting(CBaseEntity *enemy, const Vector &position, float reactionDelay, bool firstHand)
{
	enemy = Unmarked(enemy);
	const float now = Now();
	if (AI_EnemyInfo_t *info = Lookup(enemy))
	{
		if (firstHand)
			info->timeLastSeen = now;
		info->bEludedMe = false;
		// The limits are squares: 57600 is 240 units, 2304 is 48 and 144 is 12. A told position
		// 100 units off (10000) moves the stored location, but renews timeLastReacquired only if
		// timeLastSeen is more than 4 seconds old.
		const float distanceSqr = DistanceSqr(info->vLastKnownLocation, position);
		if (distanceSqr > 57600.0f)
			info->timeLastReacquired = now;
		else if (distanceSqr > 2304.0f && now - info->timeLastSeen > 4.0f)
			info->timeLastReacquired = now;
		// Smaller moves leave the stored location alone. Since the next comparison is still made
		// against that old location, slow drift adds up until it passes 12 units.
		if (distanceSqr > 144.0f)
			info->vLastKnownLocation = position;
		// Set once per record, so one that began as a told report gets it at its first real
		// sighting.
		if (firstHand && info->timeAtFirstHand == AI_INVALID_TIME)
			info->timeAtFirstHand = now;
		return false;
	}

	// The map's indices are 8 bits wide: a full memory takes no new entity.
	if (m_Map.Count() >= MAX_ENEMIES)
	{
		DevMsg("Enemy memory full (%d entries): not remembering %s\n", MAX_ENEMIES,
			CBaseEntity::GetDebugLabel(enemy));
		return false;
	}
	AI_EnemyInfo_t *info = NewEnemyInfo();
	if (!info)
		return false;
	info->vLastKnownLocation = position;
	if (firstHand)
	{
		info->timeAtFirstHand = info->timeLastSeen = info->timeFirstSeen = info->timeLastReacquired = now;
	}
	else
	{
		// Told, not seen: no free knowledge of where the entity is.
		info->timeLastSeen = info->timeFirstSeen = info->timeLastReacquired =
			now - (m_flFreeKnowledgeDuration + 0.01f);
	}
	// Without a positive delay, timeValidEnemy keeps its initial 0.
	if (reactionDelay > 0.0f)
		info->timeValidEnemy = now + reactionDelay;
	info->bEludedMe = false;
	info->hEnemy = enemy;
	// Tells the danger memory from a record whose entity has since been removed; both have a null
	// handle.
	info->bDangerMemory = enemy == nullptr;
	m_Map.Insert(KeyOf(enemy), info);
	// Counts additions only; updates and removals leave it unchanged.
	++m_serial;
	return true;
}

// The order of the tests matters: a removed entity or a dead NPC is dropped even if unforgettable,
// which protects against age alone. With the default 60 seconds, a record last seen at 100 expires
// once the time passes 160.
bool CAI_Enemies::IsDisposable(AI_EnemyInfo_t *info)
{
	CBaseEntity *entity = info->hEnemy.Get();
	if (!entity)
	{
		if (!info->bDangerMemory)
			return true;
	}
	else if (CAI_BaseNPC *npc = ToNPC(entity))
	{
		if (npc->m_NPCState == NPC_STATE_DEAD)
			return true;
	}
	if (info->bUnforgettable)
		return false;
	return info->timeLastSeen + m_flEnemyDiscardTime < Now();
}

void CAI_Enemies::RefreshAll()
{
	const float now = Now();
	unsigned char index = m_Map.FirstInorder();
	while (index != m_Map.InvalidIndex())
	{
		// Fetched first, because the current node may be removed below.
		const unsigned char next = m_Map.NextInorder(index);
		AI_EnemyInfo_t *info = m_Map[index];
		if (IsDisposable(info))
		{
			FreeEnemyInfo(info);
			m_Map.RemoveAt(index);
		}
		else if (CBaseEntity *entity = info->hEnemy.Get())
		{
			// For a short while after a sighting the NPC keeps knowing where the entity really is:
			// last seen at 100 with the default 1.75, the location follows it up to 101.75.
			// FL_NOTARGET stops this.
			if (!(info->timeLastSeen + m_flFreeKnowledgeDuration < now) && !(entity->m_fFlags & FL_NOTARGET))
				info->vLastKnownLocation = entity->CurrentAbsOrigin();
			// True only while the last sighting is not older than the current time, so this pass
			// must run at the same game time as a first-hand sighting to record where the entity
			// was seen. NoteSighting itself does not set vLastSeenLocation.
			if (!(now > info->timeLastSeen))
				info->vLastSeenLocation = entity->CurrentAbsOrigin();
		}
		index = next;
	}
}

void CAI_Enemies::Forget(CBaseEntity *enemy)
{
	// The marker names no entry of its own.
	if (enemy == AI_UNKNOWN_ENEMY)
		return;
	// Null gives key 0, so Forget(nullptr) erases the danger memory.
	const unsigned char index = m_Map.Find(KeyOf(enemy));
	if (index == m_Map.InvalidIndex())
		return;
	FreeEnemyInfo(m_Map[index]);
	m_Map.RemoveAt(index);
}

// Damage from an entity without its own record is credited to the danger memory, or dropped if
// that is absent too.
void CAI_Enemies::NoteDamageFrom(CBaseEntity *enemy)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy, true))
		info->timeLastReceivedDamageFrom = Now();
}

// Lasts until the next NoteSighting for this entity, which clears the flag.
void CAI_Enemies::MarkEluded(CBaseEntity *enemy)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy))
		info->bEludedMe = true;
}

// Replaces whatever time the reaction delay had set.
void CAI_Enemies::SetValidEnemyTime(CBaseEntity *enemy, float time)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy))
		info->timeValidEnemy = time;
}

void CAI_Enemies::MarkUnforgettable(CBaseEntity *enemy, bool unforgettable)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy))
		info->bUnforgettable = unforgettable;
}

void CAI_Enemies::MarkMobbed(CBaseEntity *enemy, bool mobbed)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy))
		info->bMobbedMe = mobbed;
}

// Skips records whose handle no longer resolves, and with them the danger memory. The iterator
// stays on the returned record, which must not be removed before NextLive steps on from it.
AI_EnemyInfo_t *CAI_Enemies::FirstLive(Iterator_t *iterator)
{
	*iterator = m_Map.FirstInorder();
	while (*iterator != m_Map.InvalidIndex())
	{
		if (m_Map[*iterator]->hEnemy.Get())
			return m_Map[*iterator];
		*iterator = m_Map.NextInorder(*iterator);
	}
	return nullptr;
}

AI_EnemyInfo_t *CAI_Enemies::NextLive(Iterator_t *iterator)
{
	// A finished iteration stays finished, however often it is called again.
	if (*iterator == m_Map.InvalidIndex())
		return nullptr;
	*iterator = m_Map.NextInorder(*iterator);
	while (*iterator != m_Map.InvalidIndex())
	{
		if (m_Map[*iterator]->hEnemy.Get())
			return m_Map[*iterator];
		*iterator = m_Map.NextInorder(*iterator);
	}
	return nullptr;
}

// Copies the answer into a member and returns a reference to that, so it outlives the record but
// changes with the next successful call; copy it before asking about a second enemy. A miss leaves
// the member as it was.
const Vector &CAI_Enemies::LastKnownPosition(CBaseEntity *enemy)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy, true))
		m_vecDefaultLKP = info->vLastKnownLocation;
	else
		DevWarning(2, "Asking LastKnownPosition for enemy that's not in my memory!!\n");
	return m_vecDefaultLKP;
}

// Works like LastKnownPosition but with its own member, so the two results do not overwrite each
// other.
const Vector &CAI_Enemies::LastSeenPosition(CBaseEntity *enemy)
{
	if (AI_EnemyInfo_t *info = Lookup(enemy, true))
		m_vecDefaultLSP = info->vLastSeenLocation;
	else
		DevWarning(2, "Asking LastSeenPosition for enemy that's not in my memory!!\n");
	return m_vecDefaultLSP;
}

namespace
{
// A time query: 0 for null, the record's field, or never with the warning
// (not for the marker).
template <typename Field>
float TimeQuery(CAI_Enemies *memory, CBaseEntity *enemy, bool dangerFallback, Field field, const char *warning)
{
	// Null is answered before any lookup, so callers reach the danger memory's times through the
	// marker instead.
	if (!enemy)
		return 0.0f;
	// The member pointer picks the time, letting one body serve all the time queries.
	if (AI_EnemyInfo_t *info = memory->Lookup(enemy, dangerFallback))
		return info->*field;
	if (enemy != AI_UNKNOWN_ENEMY)
		DevWarning(2, "%s", warning);
	return AI_INVALID_TIME;
}
} // namespace

float CAI_Enemies::TimeLastReacquired(CBaseEntity *enemy)
{
	return TimeQuery(this, enemy, true, &AI_EnemyInfo_t::timeLastReacquired,
		"Asking TimeLastReacquired for enemy that's not in my memory!!\n");
}

// Unlike the other time queries, this one lets the caller decide whether the danger memory may
// answer.
float CAI_Enemies::LastTimeSeen(CBaseEntity *enemy, bool dangerFallback)
{
	return TimeQuery(this, enemy, dangerFallback, &AI_EnemyInfo_t::timeLastSeen,
		"Asking LastTimeSeen for enemy that's not in my memory!!\n");
}

float CAI_Enemies::FirstTimeSeen(CBaseEntity *enemy)
{
	return TimeQuery(this, enemy, true, &AI_EnemyInfo_t::timeFirstSeen,
		"Asking FirstTimeSeen for enemy that's not in my memory!!\n");
}

float CAI_Enemies::LastTimeTookDamageFrom(CBaseEntity *enemy)
{
	return TimeQuery(this, enemy, true, &AI_EnemyInfo_t::timeLastReceivedDamageFrom,
		"Asking LastTimeTookDamageFrom for enemy that's not in my memory!!\n");
}

float CAI_Enemies::TimeAtFirstHand(CBaseEntity *enemy)
{
	return TimeQuery(this, enemy, true, &AI_EnemyInfo_t::timeAtFirstHand,
		"Asking TimeAtFirstHand for enemy that's not in my memory!!\n");
}

bool CAI_Enemies::HasFreeKnowledgeOf(CBaseEntity *enemy)
{
	if (!enemy)
		return false;
	// A record created from a told report at time 100 has timeLastSeen 98.24 by default; 98.24 +
	// 1.75 = 99.99 is not past 100, so it grants no free knowledge.
	if (AI_EnemyInfo_t *info = Lookup(enemy, true))
		return info->timeLastSeen + m_flFreeKnowledgeDuration > Now();
	if (enemy != AI_UNKNOWN_ENEMY)
		DevWarning(2, "Asking HasFreeKnowledgeOf for enemy that's not in my memory!!\n");
	return true;
}

// Frees each record while the map can still be walked, then empties the map.
void CAI_Enemies::RemoveAll()
{
	for (unsigned char i = m_Map.FirstInorder(); i != m_Map.InvalidIndex(); i = m_Map.NextInorder(i))
		FreeEnemyInfo(m_Map[i]);
	m_Map.RemoveAll();
}

// ---------------------------------------------------------------------------
// Saved form.

BEGIN_SIMPLE_DATADESC(AI_EnemyInfo_t)
	DEFINE_FIELD(vLastKnownLocation, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(vLastSeenLocation, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(hEnemy, FIELD_EHANDLE),
	DEFINE_FIELD(timeLastSeen, FIELD_TIME),
	DEFINE_FIELD(timeFirstSeen, FIELD_TIME),
	DEFINE_FIELD(timeLastReacquired, FIELD_TIME),
	DEFINE_FIELD(timeValidEnemy, FIELD_TIME),
	DEFINE_FIELD(timeLastReceivedDamageFrom, FIELD_TIME),
	DEFINE_FIELD(timeAtFirstHand, FIELD_TIME),
	DEFINE_FIELD(bDangerMemory, FIELD_BOOLEAN),
	DEFINE_FIELD(bEludedMe, FIELD_BOOLEAN),
	DEFINE_FIELD(bUnforgettable, FIELD_BOOLEAN),
	DEFINE_FIELD(bMobbedMe, FIELD_BOOLEAN),
END_DATADESC()

// The records of an enemy memory: the count, then each record.
class CAI_EnemiesListSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	// Restore reads in this same order, so the two must change together. Keys are not written, as
	// they can be derived from the handles.
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		CAI_Enemies *memory = static_cast<CAI_Enemies *>(fieldInfo.pOwner);
		const int32 count = memory->m_Map.Count();
		save->WriteInt(&count);
		for (unsigned char i = memory->m_Map.FirstInorder(); i != memory->m_Map.InvalidIndex();
			 i = memory->m_Map.NextInorder(i))
			save->WriteAll(memory->m_Map[i], AI_EnemyInfo_t::BuildDataDescMap());
	}
	// Adds the saved records to the map under keys recomputed from their restored handles. A
	// failed allocation or read ends the loop, keeping the records already inserted.
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		CAI_Enemies *memory = static_cast<CAI_Enemies *>(fieldInfo.pOwner);
		const int32 count = restore->ReadInt();
		for (int32 i = 0; i < count; ++i)
		{
			AI_EnemyInfo_t *info = NewEnemyInfo();
			if (!info)
				return;
			if (!restore->ReadAll(info, AI_EnemyInfo_t::BuildDataDescMap()))
			{
				FreeEnemyInfo(info);
				return;
			}
			// Checked only after the whole record is read, so a dropped one does not shift the
			// reading of the next. Records without a live entity, the danger memory among them,
			// and those beyond MAX_ENEMIES are freed.
			CBaseEntity *entity = info->hEnemy.Get();
			if (entity && memory->m_Map.Count() < CAI_Enemies::MAX_ENEMIES)
				memory->m_Map.Insert(CAI_Enemies::KeyOf(entity), info);
			else
				FreeEnemyInfo(info);
		}
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CAI_Enemies *>(fieldInfo.pOwner)->m_Map.Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CAI_Enemies *>(fieldInfo.pOwner)->RemoveAll();
	}
};

namespace
{
// Has static lifetime because the field table below keeps its address.
CAI_EnemiesListSaveRestoreOps s_EnemiesListSaveRestoreOps;
} // namespace

// The map goes through the custom operations since its nodes hold pointers; the durations are
// saved as well, so values changed from the constructor's defaults survive a load.
BEGIN_SIMPLE_DATADESC(CAI_Enemies)
	DEFINE_CUSTOM_FIELD(m_Map, &s_EnemiesListSaveRestoreOps),
	DEFINE_FIELD(m_flFreeKnowledgeDuration, FIELD_FLOAT),
	DEFINE_FIELD(m_flEnemyDiscardTime, FIELD_FLOAT),
	DEFINE_FIELD(m_vecDefaultLKP, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecDefaultLSP, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_serial, FIELD_INTEGER),
END_DATADESC()
