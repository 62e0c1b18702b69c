/*
 * Gives an NPC its sight and hearing: it fills three lists of seen entities (players, NPCs,
 * flagged objects), each on its own timer, and links the sounds it can hear into a chain. A look
 * pass filters candidates by range, eligibility, view cone and line of sight, gathers the
 * survivors in one shared scratch list and stores them as handles. The results are then walked
 * through iterators. A separate global manager follows entity spawns and deletions to keep the
 * list of flagged objects that feeds the third scan.
 */
#include "game_shared/util/gametime.h"
#include "server/core/save/datadesc.h"
#include "server/ai/ai_senses.h"

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/effects/soundent.h"
#include "vstdlib/random.h"

CAI_SensedObjectsManager g_AI_SensedObjectsManager;

namespace
{
// The intervals at which the lists are rebuilt.
const float kPlayerLookInterval = 0.15f;
const float kNpcLookInterval = 0.25f;
const float kNpcLookIntervalEfficient = 0.35f;
const float kMiscLookInterval = 0.45f;
// The entities noted in one look pass, newest first when stored (one pass
// at a time: NPCs never look at once).
CUtlVector<CBaseEntity *> &LookChain()
{
	// One list serves all CAI_Senses objects, so a pass must store or clear it before another pass
	// begins.
	static CUtlVector<CBaseEntity *> chain;
	return chain;
}

float SensesDistanceSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Whether the looker has a clear line from its eyes to a random point
// inside the target's bounds (up to 5 tries), unless exactly one of them
// has its eyes under water.
bool RandomPointVisible(CBaseEntity *looker, CBaseEntity *target, float tolerance)
{
	// Level 3 against 2 fails at once, while 3 against 3 or 0 against 2 goes on to the traces.
	if ((looker->m_nWaterLevel == 3) != (target->m_nWaterLevel == 3))
		return false;
	const Vector eyes = looker->GetEyePoint();
	Vector mins = target->CollisionProp()->BoxMins() + target->CurrentAbsOrigin();
	Vector maxs = target->CollisionProp()->BoxMaxs() + target->CurrentAbsOrigin();
	// A positive tolerance shrinks the box on all sides; 0 samples the whole box.
	mins = mins + Vector(tolerance, tolerance, tolerance);
	maxs = maxs - Vector(tolerance, tolerance, tolerance);
	for (int i = 0; i < 5; ++i)
	{
		const Vector point(RandomFloat(mins.x, maxs.x), RandomFloat(mins.y, maxs.y), RandomFloat(mins.z, maxs.z));
		CTraceResult trace;
		UTIL_TraceLineIgnore(eyes, point, MASK_BLOCKLOS, looker, 0, &trace);
		if (trace.m_flFraction == 1.0f)
			return true;
	}
	// Five blocked random points don't prove the target hidden; a later call may pick a visible
	// one.
	return false;
}
} // namespace

// The times of -1 make the first scans run at once: even at time 0 the difference of 1 exceeds the
// longest interval, 0.45. The order of m_SeenLists fixes the list numbers 0, 1 and 2 that the
// sight iterators carry.
CAI_Senses::CAI_Senses(CAI_BaseNPC *outer)
	: CAI_Component(outer), m_LookDist(2048.0f), m_LastLookDist(-1.0f), m_TimeLastLook(-1.0f),
	  m_iFirstAudible(-1), m_SeenLists{&m_SeenHighPriority, &m_SeenNPCs, &m_SeenMisc},
	  m_TimeLastLookHighPriority(-1.0f), m_TimeLastLookNPCs(-1.0f), m_TimeLastLookMisc(-1.0f)
{
}

void CAI_Senses::RunSensing()
{
	LookAround(static_cast<int>(m_LookDist));
	ListenAround();
}

void CAI_Senses::LookAround(int range)
{
	const float now = Now();
	// Repeated calls at the same time and range reuse the lists. A changed range gets past this
	// test, but the scans still obey their own timers, so it doesn't force a rebuild. The
	// assessment below runs either way.
	if (m_TimeLastLook != now || m_LastLookDist != static_cast<float>(range))
	{
		const float rangeSqr = static_cast<float>(range * range);
		ScanPlayers(rangeSqr);
		ScanNpcs(rangeSqr, range);
		ScanSensedObjects(rangeSqr);
		m_LastLookDist = static_cast<float>(range);
		m_TimeLastLook = now;
	}
	GetOuter()->AssessSeenEntities(range);
}

bool CAI_Senses::InRange(CBaseEntity *entity, float rangeSqr)
{
	return SensesDistanceSqr(entity->CurrentAbsOrigin(), GetOuter()->CurrentAbsOrigin()) < rangeSqr;
}

void CAI_Senses::RemoveGoneHandles(CUtlVector<CHandle<CBaseEntity>> &list)
{
	// Runs backwards because FastRemove fills the hole with the last element, which this order has
	// already checked.
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		if (!list[i].Get())
			list.FastRemove(i);
	}
}

// Copies the scratch list in reverse, so A, B, C is stored as C, B, A, and empties it for the next
// scan.
void CAI_Senses::StoreSeenList(CUtlVector<CHandle<CBaseEntity>> &list)
{
	CUtlVector<CBaseEntity *> &chain = LookChain();
	list.SetCount(chain.Count());
	for (int i = 0; i < chain.Count(); ++i)
		list[i] = chain[chain.Count() - 1 - i];
	chain.RemoveAll();
}

void CAI_Senses::ScanPlayers(float rangeSqr)
{
	const float now = Now();
	// Between rebuilds the old list stands, so a player who has stepped out of view stays in it
	// until the interval has passed.
	if (now - m_TimeLastLookHighPriority > kPlayerLookInterval)
	{
		m_TimeLastLookHighPriority = now;
		LookChain().RemoveAll();
		const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
		for (int i = 1; i <= maxClients; ++i)
		{
			CBaseEntity *player = UTIL_PlayerAtIndex(i);
			if (!player || !InRange(player, rangeSqr))
				continue;
			TryToSee(player);
		}
		StoreSeenList(m_SeenHighPriority);
	}
	else
	{
		RemoveGoneHandles(m_SeenHighPriority);
	}
}

// Has three outcomes. When the interval has passed, an NPC below AIE_SUPER_EFFICIENT rebuilds the
// list from all NPCs; at that level or above it only rechecks those already listed, so it notices
// no new ones. Before the interval has passed, just the gone handles are dropped.
void CAI_Senses::ScanNpcs(float rangeSqr, int range)
{
	CAI_BaseNPC *outer = GetOuter();
	const float now = Now();
	const float interval = outer->m_Efficiency < AIE_VERY_EFFICIENT ? kNpcLookInterval : kNpcLookIntervalEfficient;
	bool recheck = false;
	if (now - m_TimeLastLookNPCs > interval)
	{
		m_TimeLastLookNPCs = now;
		if (outer->m_Efficiency < AIE_SUPER_EFFICIENT)
		{
			LookChain().RemoveAll();
			for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
			{
				CAI_BaseNPC *npc = g_AI_Manager.AccessAIs()[i];
				if (npc == outer)
					continue;
				// Being visible at any distance waives the range test only; TryToSee still demands
				// view cone and line of sight.
				if (!npc->VisibleAtAnyDistance() && !InRange(npc, rangeSqr))
					continue;
				TryToSee(npc);
			}
			StoreSeenList(m_SeenNPCs);
			return;
		}
		recheck = true;
	}
	for (int i = m_SeenNPCs.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *entity = m_SeenNPCs[i].Get();
		bool keep = entity != nullptr;
		if (keep && recheck)
		{
			CAI_BaseNPC *npc = ToNPC(entity);
			const bool near = !(SensesDistanceSqr(entity->CurrentAbsOrigin(), outer->CurrentAbsOrigin()) >
								  static_cast<float>(range) * static_cast<float>(range));
			keep = ((npc && npc->VisibleAtAnyDistance()) || near) && TryToSee(entity);
			// TryToSee has put the entity on the scratch list, but this branch edits m_SeenNPCs in
			// place, so the entry is discarded.
			LookChain().RemoveAll();
		}
		if (!keep)
			m_SeenNPCs.FastRemove(i);
	}
}

void CAI_Senses::ScanSensedObjects(float rangeSqr)
{
	const float now = Now();
	if (now - m_TimeLastLookMisc > kMiscLookInterval)
	{
		m_TimeLastLookMisc = now;
		LookChain().RemoveAll();
		for (int i = 0; i < g_AI_SensedObjectsManager.Count(); ++i)
		{
			CBaseEntity *entity = g_AI_SensedObjectsManager.At(i);
			if (!entity)
				continue;
			// The flag is tested again because an entity may have lost it since it was listed.
			if ((entity->m_fFlags & FL_OBJECT) && InRange(entity, rangeSqr))
				TryToSee(entity);
		}
		StoreSeenList(m_SeenMisc);
	}
	else
	{
		RemoveGoneHandles(m_SeenMisc);
	}
}

// While the wait flag is set, this NPC sees nothing until a player sees it: the player must have
// the NPC in its view cone and a clear line to some point of the NPC's box. The roles are reversed
// here, with the player as the looker.
bool CAI_Senses::StillWaitingToBeSeen(CBaseEntity *entity)
{
	CAI_BaseNPC *outer = GetOuter();
	if (!(outer->m_spawnflags & SF_NPC_WAIT_TILL_SEEN))
		return false;
	if (!entity->IsPlayerClass())
		return true;
	CBaseCombatCharacter *player = entity->AsCombatCharacter();
	if (!player || !player->EntityInViewCone(outer) || !RandomPointVisible(entity, outer, 0.0f))
		return true;
	// Clears just this bit. Players are scanned first, so the NPC and object scans of the same
	// look can already succeed.
	outer->AndSpawnFlags(~SF_NPC_WAIT_TILL_SEEN);
	return false;
}

bool CAI_Senses::IsSightCandidate(CBaseEntity *entity)
{
	CAI_BaseNPC *outer = GetOuter();
	if (entity == outer)
		return false;
	if (entity->m_lifeState != 0)
		return false;
	if (entity->IsPlayerClass() && (entity->m_fFlags & FL_NOTARGET))
		return false;
	if (entity->m_spawnflags & SF_NPC_WAIT_TILL_SEEN)
		return false;
	if (!entity->VisibleToNpc(outer))
		return false;
	return outer->IsValidEnemyCandidate(entity, true);
}

bool CAI_Senses::InViewAndClear(CBaseEntity *entity)
{
	CAI_BaseNPC *outer = GetOuter();
	// The view cone is tested first, so entities outside it cost no line-of-sight check.
	return outer->EntityInViewCone(entity) && outer->CanSeeEntity(entity, MASK_BLOCKLOS, nullptr);
}

bool CAI_Senses::NoteSeen(CBaseEntity *entity)
{
	GetOuter()->NoteEntitySeen(entity);
	LookChain().AddToTail(entity);
	return true;
}

// The order matters: the waiting test may clear the wait flag, even for a player the next test
// rejects, and the sight check comes last, for the few that remain.
bool CAI_Senses::TryToSee(CBaseEntity *entity)
{
	if (StillWaitingToBeSeen(entity))
		return false;
	if (!IsSightCandidate(entity))
		return false;
	if (!InViewAndClear(entity))
		return false;
	return NoteSeen(entity);
}

// A firstList of 0xFF walks all three lists; 0, 1 or 2 stays within that one. The iterator packs
// the position: starting in list 1 of a full walk gives 0xFF000101. It can't collide with the end
// mark -1, since the list byte stays below 3.
CBaseEntity *CAI_Senses::FirstSeen(AISightIter_t *iterator, int firstList)
{
	const int startList = firstList == 0xFF ? 0 : firstList;
	for (int list = startList; list < 3; ++list)
	{
		if (m_SeenLists[list]->Count() > 0)
		{
			// list (8 bits), next element 1 (16 bits), first list (8 bits).
			*iterator = list | (1 << 8) | ((firstList & 0xFF) << 24);
			CBaseEntity *entity = (*m_SeenLists[list])[0].Get();
			if (!entity)
				*iterator = -1;
			return entity;
		}
		if (firstList != 0xFF)
			break;
	}
	*iterator = -1;
	return nullptr;
}

CBaseEntity *CAI_Senses::NextSeen(AISightIter_t *iterator)
{
	if (*iterator == -1)
		return nullptr;
	int list = *iterator & 0xFF;
	int element = (*iterator >> 8) & 0xFFFF;
	// The mask is needed because 0xFF in the top byte makes a 32-bit iterator negative, and the
	// shift then brings in sign bits.
	const int firstList = (*iterator >> 24) & 0xFF;
	for (; list < 3; ++list, element = 0)
	{
		const CUtlVector<CHandle<CBaseEntity>> &seen = *m_SeenLists[list];
		for (; element < seen.Count(); ++element)
		{
			if (CBaseEntity *entity = seen[element].Get())
			{
				*iterator = list | ((element + 1) << 8) | (firstList << 24);
				return entity;
			}
		}
		if (firstList != 0xFF)
			break;
	}
	*iterator = -1;
	return nullptr;
}

// Searches the stored lists without a new sight check, so the answer is as old as the last scan.
bool CAI_Senses::HasSeen(CBaseEntity *entity)
{
	AISightIter_t iterator;
	for (CBaseEntity *seen = FirstSeen(&iterator); seen; seen = NextSeen(&iterator))
	{
		if (seen == entity)
			return true;
	}
	return false;
}

// Gives the time of the last scan for this kind of entity, whether or not the entity was seen in
// it.
float CAI_Senses::LastLookTimeFor(CBaseEntity *entity)
{
	if (!entity)
		return 0.0f;
	if (entity->IsPlayerClass())
		return m_TimeLastLookHighPriority;
	if (entity->IsNonPlayerCharacter())
		return m_TimeLastLookNPCs;
	return m_TimeLastLookMisc;
}

// Builds the chain by pushing to the front: active sounds 3, 7, 9 are heard as 9, 7, 3. The links
// live in the shared CSound objects, so the next NPC that listens overwrites them; walk the chain
// before that.
void CAI_Senses::ListenAround()
{
	CAI_BaseNPC *outer = GetOuter();
	m_iFirstAudible = -1;
	const int interests = outer->GetSoundInterests();
	if (interests && !(outer->m_spawnflags & SF_NPC_WAIT_TILL_SEEN))
	{
		int index = CSoundEnt::ActiveListHead();
		// Bounds the walk, so a list linked into a loop can't hang the game.
		int guard = 0;
		while (index != -1 && guard++ < MAX_WORLD_SOUNDS)
		{
			CSound *sound = CSoundEnt::SoundPointerForIndex(index);
			if (!sound)
				break;
			if ((sound->m_iType & interests) && CanHear(sound))
			{
				sound->m_iNextAudible = m_iFirstAudible;
				m_iFirstAudible = index;
			}
			index = sound->m_iNext;
		}
	}
	outer->AssessHeardSounds();
}

bool CAI_Senses::CanHear(CSound *sound)
{
	CAI_BaseNPC *outer = GetOuter();
	if (sound->m_hOwner.Get() == outer)
		return false;
	if (outer->m_NPCState == NPC_STATE_SCRIPT && (sound->m_iType & SOUND_DANGER))
		return false;
	if (outer->m_bInAScript)
		return false;
	// The volume acts as a radius: volume 500 at sensitivity 2 carries 1000 units, and a sound at
	// exactly that distance still passes.
	const float range = outer->HearingSensitivity() * static_cast<float>(sound->m_iVolume);
	if (SensesDistanceSqr(outer->GetHearingPoint(), sound->m_vecOrigin) > range * range)
		return false;
	return outer->QuerySoundInterest(sound);
}

CSound *CAI_Senses::FirstHeardSound(AISoundIter_t *iterator)
{
	*iterator = m_iFirstAudible;
	return NextHeardSound(iterator);
}

// The iterator already points at the following sound when this one is returned.
CSound *CAI_Senses::NextHeardSound(AISoundIter_t *iterator)
{
	if (*iterator == -1)
		return nullptr;
	CSound *sound = CSoundEnt::SoundPointerForIndex(*iterator);
	*iterator = sound ? sound->m_iNextAudible : -1;
	return sound;
}

CSound *CAI_Senses::NearestHeardSound(bool scents, int typeMask, bool usePriority)
{
	CAI_BaseNPC *outer = GetOuter();
	CSound *best = nullptr;
	// This is 16384 squared, so a sound that far away or farther isn't picked.
	float bestDistanceSqr = 268435456.0f;
	int bestPriority = -2;
	const Vector ear = outer->GetHearingPoint();
	AISoundIter_t iterator;
	int guard = 0;
	for (CSound *sound = FirstHeardSound(&iterator); sound && guard++ < MAX_WORLD_SOUNDS;
		 sound = NextHeardSound(&iterator))
	{
		const bool isScent = sound->IsScentKind();
		const bool isSound = sound->IsSoundKind();
		if (scents ? !isScent : !isSound)
			continue;
		if (!(sound->m_iType & typeMask))
			continue;
		if (outer->ShouldIgnoreSound(sound))
			continue;
		const int priority = outer->SoundPriority(sound);
		// Priority only rules sounds out; among the others the nearer one wins.
		if (usePriority && priority < bestPriority)
			continue;
		const float distanceSqr = SensesDistanceSqr(sound->m_vecOrigin, ear);
		if (distanceSqr < bestDistanceSqr)
		{
			best = sound;
			bestDistanceSqr = distanceSqr;
			bestPriority = priority;
		}
	}
	return best;
}

// ---------------------------------------------------------------------------
// CAI_SensedObjectsManager

namespace
{
// Players and NPCs are left out because they have scans of their own.
bool IsSensedObject(CBaseEntity *entity)
{
	return (entity->m_fFlags & FL_OBJECT) && !entity->IsPlayerClass() && !entity->IsNonPlayerCharacter();
}
} // namespace

void CAI_SensedObjectsManager::OnEntitySpawned(CBaseEntity *entity)
{
	if (IsSensedObject(entity))
		m_SensedObjects.AddToTail(entity);
}

void CAI_SensedObjectsManager::OnEntityDeleted(CBaseEntity *entity)
{
	if (!IsSensedObject(entity))
		return;
	for (int i = 0; i < m_SensedObjects.Count(); ++i)
	{
		if (m_SensedObjects[i].Get() == entity)
		{
			m_SensedObjects.FastRemove(i);
			return;
		}
	}
}

// Returns the existing index for an entity already listed. The flag makes the object scan accept
// the entity. An index holds only until a removal, as FastRemove moves the last entry.
int CAI_SensedObjectsManager::AddObject(CBaseEntity *entity)
{
	for (int i = 0; i < m_SensedObjects.Count(); ++i)
	{
		if (m_SensedObjects[i].Get() == entity)
			return i;
	}
	entity->AddEntityFlags(FL_OBJECT);
	return m_SensedObjects.AddToTail(entity);
}

// Expects the list empty, as Stop leaves it, because OnEntitySpawned adds without looking for
// duplicates. Entities that already exist are added by hand; later ones arrive through the
// listener.
void CAI_SensedObjectsManager::Start()
{
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		OnEntitySpawned(entity);
	if (!m_bListening)
	{
		gEntList.AddEntityListener(this);
		m_bListening = true;
	}
}

void CAI_SensedObjectsManager::Stop()
{
	if (m_bListening)
	{
		gEntList.RemoveEntityListener(this);
		m_bListening = false;
	}
	m_SensedObjects.RemoveAll();
}

// The head of the heard chain isn't saved: ListenAround resets and rebuilds it on each call.
BEGIN_SIMPLE_DATADESC(CAI_Senses)
	DEFINE_FIELD(m_LookDist, FIELD_FLOAT),
	DEFINE_FIELD(m_LastLookDist, FIELD_FLOAT),
	DEFINE_FIELD(m_TimeLastLook, FIELD_TIME),
	DEFINE_CUSTOM_FIELD(m_SeenHighPriority, GetHandleVectorSaveDataOps()),
	DEFINE_CUSTOM_FIELD(m_SeenNPCs, GetHandleVectorSaveDataOps()),
	DEFINE_CUSTOM_FIELD(m_SeenMisc, GetHandleVectorSaveDataOps()),
	DEFINE_FIELD(m_TimeLastLookHighPriority, FIELD_TIME),
	DEFINE_FIELD(m_TimeLastLookNPCs, FIELD_TIME),
	DEFINE_FIELD(m_TimeLastLookMisc, FIELD_TIME),
END_DATADESC()
