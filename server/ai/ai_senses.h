// An NPC's sight and hearing (CAI_Senses), and the library's registry of
// the ordinary entities NPCs may see besides players and NPCs
// (CAI_SensedObjectsManager).
//
// Once per think, when the NPC's condition gathering senses, RunSensing
// looks (into three lists: players, NPCs, sensed objects) and listens (a
// chain of the AI sounds it hears), handing each result to the NPC
// (AssessSeenEntities, AssessHeardSounds). A list is rebuilt at most once
// per interval (players 0.15 s, NPCs 0.25 s, 0.35 s from "very efficient"
// on, objects 0.45 s) and otherwise only cleaned of gone entities; a second
// look in the same tick with the same range rebuilds nothing. An entity is
// seen only when strictly nearer than the range, a sight candidate, in the
// view cone and in clear sight (mask 0x4081). An NPC waiting until seen
// (spawn flag 1) sees only players and hears nothing until a player has it
// in view.
#pragma once

#include "game_shared/save/datadesc.h"

#include "server/ai/ai_component.h"
#include "server/core/entity/ehandle.h"
#include "server/core/level/entitylist.h"
#include "tier1/utlvector.h"

class CBaseEntity;
class CSound;

// The iterator of the seen lists: list number (8 bits), next element (16
// bits), the first list (8 bits, 0xFF: all lists); -1 when ended.
typedef int AISightIter_t;
// The iterator of the heard chain: the next sound's index, -1 at the end.
typedef int AISoundIter_t;

class CAI_Senses : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_Senses(CAI_BaseNPC *outer = nullptr);
	const char *GetComponentClassName() override { return "CAI_Senses"; }

	float GetLookDist() const { return m_LookDist; }
	void SetLookDist(float distance) { m_LookDist = distance; }

	// Looks around with the look distance, then listens.
	void RunSensing();
	void LookAround(int range);
	void ListenAround();

	bool StillWaitingToBeSeen(CBaseEntity *entity);
	bool IsSightCandidate(CBaseEntity *entity);
	bool InViewAndClear(CBaseEntity *entity);
	bool NoteSeen(CBaseEntity *entity);
	bool TryToSee(CBaseEntity *entity);
	bool CanHear(CSound *sound);

	// The seen entities: players, then NPCs, then sensed objects.
	CBaseEntity *FirstSeen(AISightIter_t *iterator, int firstList = 0xFF);
	CBaseEntity *NextSeen(AISightIter_t *iterator);
	bool HasSeen(CBaseEntity *entity);
	float LastLookTimeFor(CBaseEntity *entity);

	CSound *FirstHeardSound(AISoundIter_t *iterator);
	CSound *NextHeardSound(AISoundIter_t *iterator);
	// The nearest heard sound (or scent) of the mask the NPC does not ignore;
	// with usePriority only those at least as important as the best so far.
	CSound *NearestHeardSound(bool scents, int typeMask, bool usePriority);

	float m_LookDist;
	float m_LastLookDist;
	float m_TimeLastLook;
	int m_iFirstAudible;
	CUtlVector<CHandle<CBaseEntity>> m_SeenHighPriority;
	CUtlVector<CHandle<CBaseEntity>> m_SeenNPCs;
	CUtlVector<CHandle<CBaseEntity>> m_SeenMisc;
	CUtlVector<CHandle<CBaseEntity>> *m_SeenLists[3];
	float m_TimeLastLookHighPriority;
	float m_TimeLastLookNPCs;
	float m_TimeLastLookMisc;

private:
	void ScanPlayers(float rangeSqr);
	void ScanNpcs(float rangeSqr, int range);
	void ScanSensedObjects(float rangeSqr);
	// The list rebuilt from the entities noted in this pass (newest first).
	void StoreSeenList(CUtlVector<CHandle<CBaseEntity>> &list);
	static void RemoveGoneHandles(CUtlVector<CHandle<CBaseEntity>> &list);
	bool InRange(CBaseEntity *entity, float rangeSqr);
};

// The ordinary entities NPCs may see: every spawned entity with the
// sensed-object flag (0x2000000 of m_fFlags) that is neither a player nor
// an NPC. It follows the entity list from a level's start (after its
// entities spawned) to its end.
class CAI_SensedObjectsManager : public IEntityListener
{
public:
	void OnEntityCreated(CBaseEntity *entity) override {}
	void OnEntitySpawned(CBaseEntity *entity) override;
	void OnEntityDeleted(CBaseEntity *entity) override;
	// Sets the flag on the entity and lists it (once); its index.
	int AddObject(CBaseEntity *entity);

	// Lists every existing entity with the flag, then follows the list.
	void Start();
	// Stops following and empties the list.
	void Stop();

	int Count() const { return m_SensedObjects.Count(); }
	CBaseEntity *At(int index) const { return m_SensedObjects[index].Get(); }

private:
	CUtlVector<CHandle<CBaseEntity>> m_SensedObjects;
	bool m_bListening = false;
};

extern CAI_SensedObjectsManager g_AI_SensedObjectsManager;

// The sensed-object flag of m_fFlags.
#define FL_OBJECT 0x02000000
