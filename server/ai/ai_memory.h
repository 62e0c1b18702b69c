// An NPC's enemy memory: one record per entity it has sensed as an enemy or
// threat (where it was last known and last seen, when it was first and last
// seen, reacquired and hurt the NPC, and the eluded, unforgettable and
// mobbed marks), and at most one danger memory, the record of a null entity
// for threats whose source cannot be named.
//
// The records live in an ordered map keyed by the entity's handle (entry
// index, then serial; the null key first), so walks and the choice among
// equally good enemies are the same on every run. The map's indices are 8
// bits (255 the invalid index): at most 255 records; a sighting of a new
// entity beyond that is refused with a developer message. Records come from
// the library-wide pool "AI_EnemyInfo_t pool".
//
// Saved form ("CAI_Enemies", written by the AI save block): the records in
// key order through "AI_EnemyInfo_t" (CAI_EnemiesListSaveRestoreOps); keys
// are rebuilt from the records' handles, so records of entities that did not
// come back (the danger memory among them) are dropped on restore. A count
// the data do not back stops at the first record that is not there.
//
// Times are the engine's current time. A query about an entity that is not
// remembered never fails: it prints a level-2 developer warning (not for
// the unnamed-attacker marker) and answers a default (0 for a null entity,
// the most negative float for times, true for HasFreeKnowledgeOf, the last
// answered position for positions).
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/core/entity/ehandle.h"
#include "tier1/utlmap.h"
#include "tier1/vector.h"

class CBaseEntity;

// "Never" in a time field.
#define AI_INVALID_TIME (-3.4028235e38f)

struct AI_EnemyInfo_t
{
	DECLARE_DATADESC_MAP()

	AI_EnemyInfo_t();

	CHandle<CBaseEntity> hEnemy;
	Vector vLastKnownLocation;
	Vector vLastSeenLocation;
	float timeLastSeen;
	float timeFirstSeen;
	float timeLastReacquired;
	float timeValidEnemy;
	float timeLastReceivedDamageFrom;
	float timeAtFirstHand;
	bool bDangerMemory;
	bool bEludedMe;
	bool bUnforgettable;
	bool bMobbedMe;
};

// The reserved entity reference of an attacker that cannot be named: it
// addresses the danger memory.
#define AI_UNKNOWN_ENEMY (reinterpret_cast<CBaseEntity *>(1))

class CAI_Enemies
{
public:
	DECLARE_DATADESC_MAP()

	typedef unsigned char Iterator_t;
	enum
	{
		// The most records one memory holds.
		MAX_ENEMIES = 255,
	};

	CAI_Enemies();
	~CAI_Enemies();
	CAI_Enemies(const CAI_Enemies &) = delete;
	CAI_Enemies &operator=(const CAI_Enemies &) = delete;

	// A sighting at the position: true when a new record was made. First
	// hand stamps the last-seen time; a report of another keeps the NPC
	// without free knowledge of the entity.
	bool NoteSighting(CBaseEntity *enemy, const Vector &position, float reactionDelay, bool firstHand);
	// The per-think pass: disposes of records of gone entities, dead NPCs
	// and old sightings; tracks entities seen within the free-knowledge time.
	void RefreshAll();
	void Forget(CBaseEntity *enemy);
	void NoteDamageFrom(CBaseEntity *enemy);
	void MarkEluded(CBaseEntity *enemy);
	void SetValidEnemyTime(CBaseEntity *enemy, float time);
	void MarkUnforgettable(CBaseEntity *enemy, bool unforgettable);
	void MarkMobbed(CBaseEntity *enemy, bool mobbed);
	void SetEnemyDiscardTime(float seconds) { m_flEnemyDiscardTime = seconds; }
	float EnemyDiscardTime() const { return m_flEnemyDiscardTime; }

	AI_EnemyInfo_t *Lookup(CBaseEntity *enemy, bool dangerFallback = false);
	AI_EnemyInfo_t *DangerEntry();
	bool HoldsMemoryOf(CBaseEntity *enemy);
	bool WasEluded(CBaseEntity *enemy);
	// The records whose entity still exists, in key order.
	AI_EnemyInfo_t *FirstLive(Iterator_t *iterator);
	AI_EnemyInfo_t *NextLive(Iterator_t *iterator);
	const Vector &LastKnownPosition(CBaseEntity *enemy);
	const Vector &LastSeenPosition(CBaseEntity *enemy);
	float TimeLastReacquired(CBaseEntity *enemy);
	float LastTimeSeen(CBaseEntity *enemy, bool dangerFallback = true);
	float FirstTimeSeen(CBaseEntity *enemy);
	float LastTimeTookDamageFrom(CBaseEntity *enemy);
	float TimeAtFirstHand(CBaseEntity *enemy);
	bool HasFreeKnowledgeOf(CBaseEntity *enemy);

	int NumEnemies() const { return m_Map.Count(); }
	int GetSerialNumber() const { return m_serial; }
	// Every record back to the pool; the map's storage stays.
	void RemoveAll();

	// The map key of an entity: 0 for null, else its handle's entry index
	// + 1 above its serial number.
	typedef unsigned long long Key_t;
	static Key_t KeyOf(CBaseEntity *enemy);

	CUtlMap<Key_t, AI_EnemyInfo_t *, unsigned char> m_Map;
	float m_flFreeKnowledgeDuration;
	float m_flEnemyDiscardTime;
	Vector m_vecDefaultLKP;
	Vector m_vecDefaultLSP;
	int m_serial;

private:
	bool IsDisposable(AI_EnemyInfo_t *info);
	unsigned char Find(CBaseEntity *enemy, bool dangerFallback);
};
