// Enemy choice: whether to look again, the best candidate of the enemy
// memory, the change of enemy, and the entities the NPC recently found no
// route to.
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/filters.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

ConVar ai_debug_enemies("ai_debug_enemies", "0", 0);

namespace
{
bool DebugEnemies()
{
	return ai_debug_enemies.GetInt() != 0;
}

// A fact about the best candidate or a challenger: not yet asked, false, true.
enum Tristate
{
	TRI_FALSE = 0,
	TRI_TRUE = 1,
	TRI_UNKNOWN = 2,
};

// Works from origins, unlike EnemyDistance, which uses world centres and discounts height.
// BestEnemy only ranks these values against each other, so no root is taken.
float DistanceSqrBetween(CBaseEntity *a, CBaseEntity *b)
{
	const Vector d = a->CurrentAbsOrigin() - b->CurrentAbsOrigin();
	return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

// Measures between world centres but forgives height: the vertical gap shrinks by half the sum of
// the two box heights and counts as zero within it. With two boxes 72 high, h is 72, so a centre
// 100 above leaves a z of 28 and one 60 above leaves 0.
float CAI_BaseNPC::EnemyDistance(CBaseEntity *enemy)
{
	Vector delta = enemy->GetWorldCentre() - GetWorldCentre();
	const float ownHeight = CollisionProp()->BoxMaxs().z - CollisionProp()->BoxMins().z;
	const float otherHeight = enemy->CollisionProp()->BoxMaxs().z - enemy->CollisionProp()->BoxMins().z;
	const float h = (ownHeight + otherHeight) * 0.5f;
	if (delta.z > h)
		delta.z -= h;
	else if (delta.z < -h)
		delta.z += h;
	else
		delta.z = 0.0f;
	return delta.Length();
}

// Asks the senses' record first, which spares the line test. Without senses the look distance is
// 0, no distance is below that, and the answer is false.
bool CAI_BaseNPC::EnemyVisibleForChoice(CBaseEntity *entity)
{
	if (m_pSenses && m_pSenses->HasSeen(entity))
		return true;
	const float lookDist = m_pSenses ? m_pSenses->GetLookDist() : 0.0f;
	return EnemyDistance(entity) < lookDist && CanSeeEntity(entity, 0x4081, nullptr);
}

const Vector &CAI_BaseNPC::EnemyLastKnownPosition()
{
	// Static because the method returns a reference, which has to outlive the call when there is
	// no enemy memory.
	static Vector none(0.0f, 0.0f, 0.0f);
	return m_pEnemies ? m_pEnemies->LastKnownPosition(GetEnemy()) : none;
}

float CAI_BaseNPC::EnemyLastTimeSeen()
{
	return m_pEnemies ? m_pEnemies->LastTimeSeen(GetEnemy(), true) : AI_INVALID_TIME;
}

bool CAI_BaseNPC::IsValidEnemyCandidate(CBaseEntity *entity, bool strict)
{
	// Only a strict question about an NPC looks at the relation; players and other entities pass
	// either way.
	if (strict && entity->IsNonPlayerCharacter())
	{
		const int disposition = RelationTo(entity);
		return disposition == D_HT || disposition == D_FR;
	}
	return true;
}

// Two parties can veto: a candidate that is an NPC, through CanBeEnemyOf, and the filter entity.
// An empty handle, or one to something that is no filter, casts to null and vetoes nobody.
bool CAI_BaseNPC::AcceptableAsEnemy(CBaseEntity *entity)
{
	if (CAI_BaseNPC *npc = ToNPC(entity))
	{
		if (!npc->CanBeEnemyOf(this))
			return false;
	}
	if (CBaseFilter *filter = dynamic_cast<CBaseFilter *>(m_hEnemyFilter.Get()))
	{
		if (!filter->EntityPasses(this, entity))
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// The choice.

bool CAI_BaseNPC::ChooseEnemy()
{
	// The result tells whether the NPC has an enemy afterwards, not whether the enemy changed.
	const bool debug = DebugEnemies();
	if (debug)
		PrintDebugLine(this, "ChooseEnemy() {\n");

	CBaseEntity *enemy = GetEnemy();
	// Kept in a local because the bits are cleared further down, while the slot, the announcement
	// and the lost outputs still depend on what they were.
	const int hadEnemy = m_afMemory & (bits_MEMORY_HAD_ENEMY | bits_MEMORY_HAD_PLAYER);
	// The memory bits outlast the handle: a bit set with no enemy means the enemy vanished without
	// this method having dealt with it.
	const bool wentNull = hadEnemy != 0 && !enemy;
	const bool eluded = wentNull || (enemy && m_pEnemies && m_pEnemies->WasEluded(enemy));

	// An NPC with no schedule, or one past its last task, has nothing to interrupt and so chooses
	// freely.
	bool wantsNew = true;
	bool wantsLost = true;
	if (m_pSchedule && m_ScheduleState.iCurTask < m_pSchedule->NumTasks())
	{
		const int newBit = ConditionBit(COND_NEW_ENEMY);
		const int lostBit = ConditionBit(COND_LOST_ENEMY);
		wantsNew = m_pSchedule->HasInterrupt(newBit) || HasCustomInterruptCondition(COND_NEW_ENEMY);
		wantsLost = m_pSchedule->HasInterrupt(lostBit) || HasCustomInterruptCondition(COND_LOST_ENEMY);
	}

	if (wentNull && !wantsNew && !wantsLost)
		DevWarning(2, "WARNING: AI enemy went NULL but schedule (%s) is not interested\n",
			m_pSchedule ? m_pSchedule->GetName() : "");

	// A schedule that ignores new enemies but cares about lost ones gets past this only when the
	// enemy has eluded the NPC. An enemy that went null always gets past, since its loss still has
	// to be handled.
	if (!wentNull && !wantsNew && (!wantsLost || !eluded))
	{
		m_bSkippedChooseEnemy = true;
		if (debug)
		{
			PrintDebugLine(this, "Skipped enemy selection due to schedule restriction\n");
			PrintDebugLine(this, "}\n");
		}
		return enemy != nullptr;
	}

	m_bSkippedChooseEnemy = false;
	CBaseEntity *chosen = ShouldChooseNewEnemy() ? BestEnemy() : enemy;
	// With wentNull both pointers may be null and equal, yet the code must go on so that the
	// memory bits are cleared and the loss is reported.
	if (chosen == enemy && !wentNull)
	{
		if (debug)
			PrintDebugLine(this, "}\n");
		return enemy != nullptr;
	}

	if (debug)
		PrintDebugLine(this, "Enemy changed from %s to %s\n", GetDebugLabel(enemy), GetDebugLabel(chosen));
	m_afMemory &= ~(bits_MEMORY_HAD_ENEMY | bits_MEMORY_HAD_PLAYER);
	// Set before the loss is reported below, where it keeps COND_ENEMY_WENT_NULL from being set
	// for an enemy that simply died.
	if (enemy && enemy->m_lifeState != LIFE_ALIVE)
		SetConditionBit(COND_ENEMY_DEAD);
	ChangeEnemy(chosen, true);
	if (hadEnemy)
	{
		// ChangeEnemy gives up the slot only when the enemy differs. After a null enemy is
		// replaced by null it does nothing there, so the slot is released here. Clearing the
		// announced bit lets the next sighting fire the found outputs again.
		VacateSquadSlot();
		m_afMemory &= ~bits_MEMORY_ANNOUNCED_SIGHT;
	}

	if (chosen)
	{
		m_afMemory |= chosen->IsPlayerClass() ? bits_MEMORY_HAD_PLAYER : bits_MEMORY_HAD_ENEMY;
		if (debug)
			PrintDebugLine(this, "}\n");
		return true;
	}

	if (!HasConditionBit(COND_ENEMY_DEAD))
		SetConditionBit(COND_ENEMY_WENT_NULL);
	if (eluded)
	{
		SetConditionBit(COND_LOST_ENEMY);
		PlayLostEnemySound();
	}
	// A lost player fires both outputs, this one first. The enemy passed along is null when it had
	// vanished.
	if (hadEnemy & bits_MEMORY_HAD_PLAYER)
		m_OnLostPlayer.FireWithoutValue(enemy, this);
	m_OnLostEnemy.FireWithoutValue(enemy, this);
	if (debug)
		PrintDebugLine(this, "}\n");
	return false;
}

bool CAI_BaseNPC::ShouldChooseNewEnemy()
{
	const bool debug = DebugEnemies();
	// The number only tells the debug output which check decided; the answer is true for each of
	// them.
	auto answer = [this, debug](int number) {
		if (debug)
			PrintDebugLine(this, "ShouldChooseNewEnemy() --> true (%d)\n", number);
		return true;
	};

	CBaseEntity *enemy = GetEnemy();
	if (!enemy)
	{
		// The choice that follows scans the whole memory, so its present state counts as looked
		// at.
		if (m_pEnemies)
			m_EnemiesSerialNumber = m_pEnemies->GetSerialNumber();
		return answer(4);
	}

	// The memory gained an entity: look again, every step until a later
	// answer stores the new serial number.
	if (m_pEnemies && m_pEnemies->GetSerialNumber() != m_EnemiesSerialNumber)
		return true;

	// The current enemy no longer qualifies: it eluded the NPC, is neither hated nor feared any
	// more, or is vetoed by AcceptableAsEnemy.
	const int disposition = RelationTo(enemy);
	if ((m_pEnemies && m_pEnemies->WasEluded(enemy)) || (disposition != D_HT && disposition != D_FR) ||
		!AcceptableAsEnemy(enemy))
		return answer(1);

	if (HasConditionBit(COND_SEE_HATE) || HasConditionBit(COND_SEE_DISLIKE) || HasConditionBit(COND_SEE_NEMESIS) ||
		HasConditionBit(COND_SEE_FEAR))
		return answer(2);

	const float now = Now();
	if (enemy->m_lifeState != LIFE_ALIVE)
	{
		// The first look at a dead enemy starts the timer and later ones wait for it, so the
		// corpse can stay the enemy for a while. ChangeEnemy stops the timer, so the next dead
		// enemy gets a full wait.
		if (!m_GiveUpOnDeadEnemyTimer.IsRunning())
			m_GiveUpOnDeadEnemyTimer.Start(now);
		else if (m_GiveUpOnDeadEnemyTimer.Expired(now))
			return answer(3);
	}

	AI_EnemyInfo_t *info = m_pEnemies ? m_pEnemies->Lookup(enemy) : nullptr;
	if (m_FailChooseEnemyTimer.Expired(now))
	{
		// Restarted before the checks, so a failed task or a stale enemy prompts a new choice at
		// most once per 1.5 seconds. An enemy last seen at 20.0 is stale at 30.5, as 10.5 is over
		// 10.
		m_FailChooseEnemyTimer.Set(now, 1.5f);
		if (HasConditionBit(COND_TASK_FAILED))
			return true;
		if (info && (info->timeAtFirstHand == AI_INVALID_TIME || now - info->timeLastSeen > 10.0f))
			return true;
	}

	// A memory entry whose valid time has passed keeps the current enemy. Without an entry, or
	// with one not yet valid, the code falls through to a new choice.
	if (info && info->timeValidEnemy < now)
	{
		if (debug)
			PrintDebugLine(this, "ShouldChooseNewEnemy() --> false\n");
		return false;
	}

	if (m_pEnemies)
		m_EnemiesSerialNumber = m_pEnemies->GetSerialNumber();
	return answer(4);
}

// One pass over the enemy memory that keeps the best so far. Reachable beats unreachable, then
// higher priority wins, and only a tie in both goes to distance and visibility. Returns null when
// there is no memory or every candidate is rejected.
CBaseEntity *CAI_BaseNPC::BestEnemy()
{
	const bool debug = DebugEnemies();
	if (debug)
		PrintDebugLine(this, "BestEnemy() {\n");

	CBaseEntity *best = nullptr;
	// This is 16384 squared, as the distances compared here are squared too.
	int bestDistanceSqr = 268435456;
	int bestPriority = -1000;
	bool bestUnreachable = true;
	int bestSeen = TRI_UNKNOWN;
	int bestInLOS = TRI_UNKNOWN;
	const float now = Now();

	if (m_pEnemies)
	{
		CAI_Enemies::Iterator_t iterator;
		for (AI_EnemyInfo_t *info = m_pEnemies->FirstLive(&iterator); info; info = m_pEnemies->NextLive(&iterator))
		{
			CBaseEntity *candidate = info->hEnemy.Get();
			if (!candidate)
				continue;
			const char *label = GetDebugLabel(candidate);
			const int disposition = RelationTo(candidate);
			auto reject = [&](const char *why) {
				if (debug)
					PrintDebugLine(this, "    %s rejected: %s\n", label, why);
			};

			if (candidate->m_lifeState != LIFE_ALIVE)
			{
				reject("dead");
				continue;
			}
			if (candidate->m_fFlags & FL_NOTARGET)
			{
				reject("no target");
				continue;
			}
			if (disposition != D_HT && disposition != D_FR)
			{
				reject("no hate/fear");
				continue;
			}
			// A limit of 0 turns this test off; otherwise anything last seen before that time is
			// out.
			if (m_flAcceptableTimeSeenEnemy > 0.0f && m_flAcceptableTimeSeenEnemy > info->timeLastSeen)
			{
				reject("old");
				continue;
			}
			if (info->timeValidEnemy > now)
			{
				reject("not yet valid");
				continue;
			}
			if (info->bEludedMe)
			{
				reject("eluded");
				continue;
			}
			// A feared entity counts only once it has been seen, unless it is unforgettable. A
			// hated one passes even if the NPC merely knows of it.
			if (disposition == D_FR && !info->bUnforgettable && info->timeFirstSeen == AI_INVALID_TIME)
			{
				reject("feared, but never seen");
				continue;
			}
			if (!AcceptableAsEnemy(candidate))
			{
				reject("not valid");
				continue;
			}

			const bool unreachable = IsMarkedUnreachable(candidate);
			// Being reachable outranks priority: a reachable candidate of priority 0 displaces an
			// unreachable one of priority 10.
			if (bestUnreachable && !unreachable)
			{
				if (debug)
				{
					PrintDebugLine(this, "    %s accepted (1)\n", label);
					if (best)
						PrintDebugLine(this, "    (%s displaced)\n", GetDebugLabel(best));
				}
				best = candidate;
				bestPriority = RelationPriorityTo(candidate);
				bestDistanceSqr = static_cast<int>(DistanceSqrBetween(candidate, this));
				bestUnreachable = false;
				// These facts described the displaced candidate, so they must go back to unknown;
				// a later challenger would otherwise be judged by them.
				bestSeen = bestInLOS = TRI_UNKNOWN;
				continue;
			}
			if (!bestUnreachable && unreachable)
			{
				reject("unreachable");
				continue;
			}

			const int priority = RelationPriorityTo(candidate);
			if (priority > bestPriority)
			{
				if (debug)
				{
					PrintDebugLine(this, "    %s accepted\n", label);
					if (best)
						PrintDebugLine(this, "    (%s displaced due to priority, %d > %d )\n", GetDebugLabel(best),
							priority, bestPriority);
				}
				best = candidate;
				bestPriority = priority;
				bestDistanceSqr = static_cast<int>(DistanceSqrBetween(candidate, this));
				bestUnreachable = unreachable;
				bestSeen = bestInLOS = TRI_UNKNOWN;
				continue;
			}
			if (priority < bestPriority)
			{
				reject("lower priority");
				continue;
			}

			// Equal priority: distance, then what each is known to see. Each
			// fact is found out at most once.
			const int distanceSqr = static_cast<int>(DistanceSqrBetween(candidate, this));
			// An equal distance does not count as closer, so a tie leaves the current best the
			// advantage.
			const bool closer = distanceSqr < bestDistanceSqr;
			int seen = TRI_UNKNOWN, inLOS = TRI_UNKNOWN;
			// These four lambdas store their answers in the variables they capture. Those of the
			// best last across the loop until it is displaced, those of the candidate for this
			// round.
			auto bestSeenNow = [&]() {
				if (bestSeen == TRI_UNKNOWN)
					bestSeen = m_pSenses && m_pSenses->HasSeen(best) ? TRI_TRUE : TRI_FALSE;
				return bestSeen == TRI_TRUE;
			};
			auto bestInLOSNow = [&]() {
				if (bestInLOS == TRI_UNKNOWN)
				{
					const float lookDist = m_pSenses ? m_pSenses->GetLookDist() : 0.0f;
					bestInLOS = EnemyDistance(best) < lookDist && CanSeeEntity(best, 0x4081, nullptr) ? TRI_TRUE
																									 : TRI_FALSE;
				}
				return bestInLOS == TRI_TRUE;
			};
			auto seenNow = [&]() {
				if (seen == TRI_UNKNOWN)
					seen = m_pSenses && m_pSenses->HasSeen(candidate) ? TRI_TRUE : TRI_FALSE;
				return seen == TRI_TRUE;
			};
			auto inLOSNow = [&]() {
				if (inLOS == TRI_UNKNOWN)
				{
					const float lookDist = m_pSenses ? m_pSenses->GetLookDist() : 0.0f;
					inLOS = EnemyDistance(candidate) < lookDist && CanSeeEntity(candidate, 0x4081, nullptr)
								? TRI_TRUE
								: TRI_FALSE;
				}
				return inLOS == TRI_TRUE;
			};

			bool accept = false;
			if (closer)
			{
				// Shortcuts that settle the matter without asking about the current best. Together
				// with the fallback below, a closer candidate loses only when it is not visible
				// and the current best is.
				if ((bestSeen == TRI_FALSE && bestInLOS == TRI_FALSE) || seenNow() ||
					(bestInLOS == TRI_UNKNOWN && inLOSNow()))
				{
					accept = true;
				}
				else
				{
					const bool candidateVisible = seenNow() || inLOSNow();
					const bool bestVisible = bestSeenNow() || bestInLOSNow();
					if (candidateVisible || !bestVisible)
						accept = true;
					else
						reject("current is father but seen");
				}
			}
			else
			{
				// A farther candidate wins only when it is visible and the current best is not: a
				// seen one at 800 units displaces a hidden one at 500. Answers already stored and
				// the senses come before the costlier line test.
				if (bestSeen == TRI_TRUE || bestInLOS == TRI_TRUE || bestSeenNow())
				{
					reject("current is closer and seen");
				}
				else if (bestInLOSNow())
				{
					reject("current is closer and seen");
				}
				else if (seenNow() || inLOSNow())
				{
					accept = true;
				}
				else
				{
					reject("current is closer and neither is seen");
				}
			}

			if (accept)
			{
				if (debug)
				{
					PrintDebugLine(this, "    %s accepted\n", label);
					PrintDebugLine(this, "    (%s displaced due to distance/visibility)\n", GetDebugLabel(best));
				}
				best = candidate;
				bestDistanceSqr = distanceSqr;
				bestPriority = priority;
				bestUnreachable = unreachable;
				// What was found out about the candidate moves along with it, so the next
				// challenger need not ask again.
				bestSeen = seen;
				bestInLOS = inLOS;
			}
		}
	}

	if (debug)
		PrintDebugLine(this, "} == %s\n", GetDebugLabel(best));
	return best;
}

// Setting the same enemy again still restarts the acquired time, accuracy and shot counts, but
// leaves conditions, squad slot and the dead-enemy timer alone. The comparison has to come before
// m_hEnemy is overwritten.
void CAI_BaseNPC::ChangeEnemy(CBaseEntity *enemy, bool announceNew)
{
	if (enemy != GetEnemy())
	{
		ClearAttackConditions();
		VacateSquadSlot();
		m_GiveUpOnDeadEnemyTimer.Stop();
		if (enemy && announceNew)
			SetConditionBit(COND_NEW_ENEMY);
	}
	m_hEnemy = enemy;
	m_flTimeEnemyAcquired = Now();
	m_flCurrentAccuracy = -1.0f;
	m_nShots = 0;
	m_nHits = 0;
	// The condition may still be set from an earlier change and would announce an enemy that is no
	// longer there.
	if (!enemy)
		ClearConditionBit(COND_NEW_ENEMY);
}

// ---------------------------------------------------------------------------
// Unreachable entities.

bool CAI_BaseNPC::IsMarkedUnreachable(CBaseEntity *entity)
{
	const float now = Now();
	// Runs backward because FastRemove fills the gap with the last entry, which this loop has
	// already looked at.
	for (int i = m_UnreachableEnts.Count() - 1; i >= 0; --i)
	{
		UnreachableEnt_t &entry = m_UnreachableEnts[i];
		CBaseEntity *marked = entry.hUnreachableEnt.Get();
		if (!marked)
		{
			m_UnreachableEnts.FastRemove(i);
			continue;
		}
		if (marked != entity)
			continue;
		const Vector d = entity->CurrentAbsOrigin() - entry.vLocationWhenUnreachable;
		// A mark holds until its time is up and while the entity stays within 120 units (14400
		// squared) of where it was marked. One that moved 130 units may be reachable again, so the
		// mark is dropped at once.
		if (!(now > entry.fExpireTime) && d.x * d.x + d.y * d.y + d.z * d.z < 14400.0f)
			return true;
		m_UnreachableEnts.FastRemove(i);
		return false;
	}
	return false;
}

void CAI_BaseNPC::RememberUnreachable(CBaseEntity *entity)
{
	if (!entity)
		return;
	// Makes the serial number comparison in ShouldChooseNewEnemy fail, so the NPC looks again and
	// can prefer an enemy it can reach.
	if (entity == GetEnemy())
		m_EnemiesSerialNumber = -1;
	const float expire = Now() + 3.0f;
	for (int i = m_UnreachableEnts.Count() - 1; i >= 0; --i)
	{
		// Renews the mark in place, which keeps one entry per entity; IsMarkedUnreachable stops at
		// the first match and relies on that.
		if (m_UnreachableEnts[i].hUnreachableEnt.Get() == entity)
		{
			m_UnreachableEnts[i].fExpireTime = expire;
			m_UnreachableEnts[i].vLocationWhenUnreachable = entity->CurrentAbsOrigin();
			return;
		}
	}
	UnreachableEnt_t entry;
	entry.hUnreachableEnt = entity;
	entry.fExpireTime = expire;
	entry.vLocationWhenUnreachable = entity->CurrentAbsOrigin();
	m_UnreachableEnts.AddToTail(entry);
}
