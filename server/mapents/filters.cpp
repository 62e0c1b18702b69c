/*
 * Filters answer yes or no about an entity or about damage, in two layers: EntityPasses and
 * DamageAllowed are what callers ask, and they apply the negation to what the virtual TestEntity
 * or TestDamage finds. A damage question falls back to testing the attacker unless a filter has
 * its own damage test. The combining filter looks its members up by name at level start and then
 * puts the question to them through the same outer layer, so a member's own negation counts. Its
 * nesting depth is kept in one counter shared by all filters, which ends cycles.
 */
#include "server/mapents/filters.h"

#include "game_shared/entity/takedamageinfo.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(filter_base, CBaseFilter);
REGISTER_ENTITY_FACTORY(filter_multi, CFilterMultiple);
REGISTER_ENTITY_FACTORY(filter_activator_name, CFilterName);
REGISTER_ENTITY_FACTORY(filter_activator_class, CFilterClass);
REGISTER_ENTITY_FACTORY(filter_activator_team, FilterTeam);
REGISTER_ENTITY_FACTORY(filter_damage_type, FilterDamageType);
REGISTER_ENTITY_FACTORY(filter_enemy, CFilterEnemy);

namespace
{
// How many combinations the question being answered is inside.
int g_nFilterNesting = 0;

// Counts one level of combination for the life of a question.
class CNestingLevel
{
public:
	// Tied to scope so that the early returns inside a combination also bring the shared count
	// back down.
	CNestingLevel() { ++g_nFilterNesting; }
	~CNestingLevel() { --g_nFilterNesting; }
	CNestingLevel(const CNestingLevel &) = delete;
	CNestingLevel &operator=(const CNestingLevel &) = delete;
};

const char kPlayerName[] = "!player";
} // namespace

// ---------------------------------------------------------------------------
// filter_base

BEGIN_DATADESC(CBaseFilter)
	DEFINE_KEYFIELD(m_bNegated, FIELD_BOOLEAN, "Negated"),
	DEFINE_INPUTFUNC(FIELD_INPUT, "TestActivator", InputTestActivator),
	DEFINE_OUTPUT(m_OnPass, "OnPass"),
	DEFINE_OUTPUT(m_OnFail, "OnFail"),
END_DATADESC()

bool CBaseFilter::DamageFilterAllows(const CTakeDamageInfo &info)
{
	return DamageAllowed(info);
}

bool CBaseFilter::TestEntity(CBaseEntity *caller, CBaseEntity *entity)
{
	(void)caller;
	(void)entity;
	return true;
}

bool CBaseFilter::TestDamage(const CTakeDamageInfo &info)
{
	// There is no caller in a damage question, so an override of TestEntity has to cope with a
	// null one, and with a null attacker.
	return TestEntity(nullptr, info.AttackerEntity());
}

bool CBaseFilter::EntityPasses(CBaseEntity *caller, CBaseEntity *entity)
{
	// Comparing with the flag inverts the answer when it is set: a test that fails, even for want
	// of an entity, then passes.
	return TestEntity(caller, entity) != m_bNegated;
}

bool CBaseFilter::DamageAllowed(const CTakeDamageInfo &info)
{
	return TestDamage(info) != m_bNegated;
}

void CBaseFilter::InputTestActivator(inputdata_t &data)
{
	if (EntityPasses(data.pCaller, data.pActivator))
		m_OnPass.FireWithoutValue(data.pActivator, this);
	else
		m_OnFail.FireWithoutValue(data.pActivator, this);
}

// ---------------------------------------------------------------------------
// filter_multi

BEGIN_DATADESC(CFilterMultiple)
	DEFINE_KEYFIELD(m_nFilterType, FIELD_INTEGER, "FilterType"),
	DEFINE_KEYFIELD(m_iFilterName[0], FIELD_STRING, "Filter01"),
	DEFINE_KEYFIELD(m_iFilterName[1], FIELD_STRING, "Filter02"),
	DEFINE_KEYFIELD(m_iFilterName[2], FIELD_STRING, "Filter03"),
	DEFINE_KEYFIELD(m_iFilterName[3], FIELD_STRING, "Filter04"),
	DEFINE_KEYFIELD(m_iFilterName[4], FIELD_STRING, "Filter05"),
	DEFINE_ARRAY(m_hFilter, FIELD_EHANDLE, MAX_FILTERS),
END_DATADESC()

void CFilterMultiple::ActivateOnLevelStart()
{
	// Names are resolved at activation rather than at spawn, when a member might not exist yet.
	// The first entity of that name is taken.
	BaseClass::ActivateOnLevelStart();
	for (int i = 0; i < MAX_FILTERS; ++i)
	{
		m_hFilter[i] = nullptr;
		if (!m_iFilterName[i])
			continue;
		CBaseEntity *member = gEntList.FindEntityNamed(nullptr, m_iFilterName[i]);
		if (member == this)
		{
			// Asking itself would never end.
			Warning("filter_multi (%s) names itself as a member; ignored\n", GetDebugLabel(this));
			continue;
		}
		// The cast yields null for a missing entity as well as for one that is not a filter, and
		// the slot then stays empty.
		if (dynamic_cast<CBaseFilter *>(member))
			m_hFilter[i] = member;
	}
}

// Asks members in slot order and stops at the first answer that decides: a failure for AND, a pass
// for the other mode. If nothing decides, the result is the mode itself, so with no usable members
// AND passes and the other mode fails.
template <class Ask>
bool CFilterMultiple::Combine(Ask ask)
{
	const bool all = m_nFilterType == FILTER_AND;
	// Two combinations that name each other would recurse without end. At the limit the innermost
	// one gives the answer it would give with no members, and the outer ones carry on with that.
	if (g_nFilterNesting >= kMaxFilterNesting)
	{
		Warning("filter_multi (%s): filters nested more than %d deep (a cycle?); its members are ignored\n",
			GetDebugLabel(this), kMaxFilterNesting);
		return all;
	}
	CNestingLevel level;
	for (int i = 0; i < MAX_FILTERS; ++i)
	{
		// A handle from a saved game may name anything: only filters count.
		CBaseFilter *member = dynamic_cast<CBaseFilter *>(m_hFilter[i].Get());
		if (!member || member->IsMarkedForDeletion())
			continue;
		const bool passes = ask(member);
		if (all && !passes)
			return false;
		if (!all && passes)
			return true;
	}
	return all;
}

bool CFilterMultiple::TestEntity(CBaseEntity *caller, CBaseEntity *entity)
{
	// EntityPasses rather than TestEntity, or the member's Negated setting would be lost.
	return Combine([caller, entity](CBaseFilter *member) { return member->EntityPasses(caller, entity); });
}

bool CFilterMultiple::TestDamage(const CTakeDamageInfo &info)
{
	return Combine([&info](CBaseFilter *member) { return member->DamageAllowed(info); });
}

// ---------------------------------------------------------------------------
// filter_activator_name, filter_activator_class, filter_activator_team,
// filter_damage_type

BEGIN_DATADESC(CFilterName)
	DEFINE_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername"),
END_DATADESC()

bool CFilterName::TestEntity(CBaseEntity *caller, CBaseEntity *entity)
{
	(void)caller;
	if (!entity)
		return false;
	const char *name = m_iFilterName ? m_iFilterName : "";
	// This special name selects by kind of entity instead of comparing names, whatever its letter
	// case.
	if (!V_CompareNoCase(name, kPlayerName))
	{
		// A player on foot: not in a vehicle and controlling no other entity.
		auto *player = dynamic_cast<CBasePlayer *>(entity);
		if (!player || player->HasVehicle())
			return false;
		CZYRPlayer *zyrPlayer = ToZYRPlayer(player);
		return !zyrPlayer || !zyrPlayer->HasControlledEntity();
	}
	// Equal pooled strings share a pointer, so the quick comparison settles the plain case before
	// the fuller match. The null check keeps an unset filter name from equalling an entity without
	// a name.
	return (m_iFilterName && entity->m_iName == m_iFilterName) || entity->TargetNameMatches(name);
}

BEGIN_DATADESC(CFilterClass)
	DEFINE_KEYFIELD(m_iFilterClass, FIELD_STRING, "filterclass"),
END_DATADESC()

bool CFilterClass::TestEntity(CBaseEntity *caller, CBaseEntity *entity)
{
	(void)caller;
	if (!entity)
		return false;
	// Same two steps as for names, applied to the classname.
	return (m_iFilterClass && entity->m_iClassname == m_iFilterClass) ||
		   entity->ClassnameMatches(m_iFilterClass ? m_iFilterClass : "");
}

BEGIN_DATADESC(FilterTeam)
	DEFINE_KEYFIELD(m_iFilterTeam, FIELD_INTEGER, "filterteam"),
END_DATADESC()

bool FilterTeam::TestEntity(CBaseEntity *caller, CBaseEntity *entity)
{
	(void)caller;
	return entity && entity->TeamNumber() == m_iFilterTeam;
}

BEGIN_DATADESC(FilterDamageType)
	DEFINE_KEYFIELD(m_iDamageType, FIELD_INTEGER, "damagetype"),
END_DATADESC()

bool FilterDamageType::TestDamage(const CTakeDamageInfo &info)
{
	// Whole values are compared, not shared bits: a filter for 2 does not match damage of type 6,
	// although 6 contains that bit.
	return info.GetDamageType() == m_iDamageType;
}

// ---------------------------------------------------------------------------
// filter_enemy

BEGIN_DATADESC(CFilterEnemy)
	DEFINE_KEYFIELD(m_iszEnemyName, FIELD_STRING, "filtername"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "filter_radius"),
	DEFINE_KEYFIELD(m_flOuterRadius, FIELD_FLOAT, "filter_outer_radius"),
	DEFINE_KEYFIELD(m_nMaxSquadmatesPerEnemy, FIELD_INTEGER, "filter_max_per_enemy"),
END_DATADESC()

bool CFilterEnemy::TestEntity(CBaseEntity *caller, CBaseEntity *entity)
{
	if (!caller || !entity)
		return false;
	const bool alreadyEnemy = caller->GetTargetEnemyConst() == entity;
	// With this spawn flag an enemy already held is accepted before the name, distance and crowd
	// tests can drop it.
	if ((m_spawnflags & SF_FILTER_ENEMY_NO_LOSE_AQUIRED) && alreadyEnemy)
		return true;

	// Name: the filter puts no condition on entities it does not name.
	if (m_iszEnemyName)
	{
		// Pooled strings can be compared by pointer, so the player name is looked up and
		// remembered. While the lookup finds nothing it is tried again on the next question.
		if (!m_iszPlayerName)
			m_iszPlayerName = FindPooledString(kPlayerName);
		bool named;
		if (m_iszPlayerName && m_iszEnemyName == m_iszPlayerName && entity->IsPlayerClass())
			named = !m_bNegated;
		else
			named = (entity->m_iName == m_iszEnemyName || entity->m_iClassname == m_iszEnemyName) != m_bNegated;
		// Passing here skips the distance and crowd tests as well. Negation turns the choice
		// round, so the entities that do match the name are then the ones let through early.
		if (!named)
			return true;
	}

	// Distance: a held enemy (or a negated filter) gets the other radius.
	if (m_flRadius > 0.0f)
	{
		float outer = m_flOuterRadius;
		// An outer radius of 0 means a derived one: a radius of 100 gives 200, or 50 when negated.
		if (outer == 0.0f)
			outer = m_bNegated ? m_flRadius * 0.5f : m_flRadius * 2.0f;
		// Two radii stop an enemy at the border from being gained and lost repeatedly. With 100
		// and 200, one at 150 is kept if held but not newly taken. Negated, with 100 and 50, a new
		// enemy is refused within 100, a held one only within 50.
		const bool larger = alreadyEnemy != m_bNegated;
		const float radius = larger ? (m_flRadius > outer ? m_flRadius : outer) : (m_flRadius < outer ? m_flRadius : outer);
		const Vector delta = entity->CurrentAbsOrigin() - caller->CurrentAbsOrigin();
		// Squared lengths are compared, which saves the square root.
		const bool near = DotProduct(delta, delta) <= radius * radius;
		if (near == m_bNegated)
			return false;
	}

	// Crowd: a squad member refuses an entity that enough of its living
	// squadmates already fight.
	CAI_BaseNPC *npc = ToNPC(caller);
	CAI_Squad *squad = npc ? npc->m_pSquad : nullptr;
	if (!squad || m_nMaxSquadmatesPerEnemy <= 0)
		return true;
	int fighting = 0;
	int index;
	for (CAI_BaseNPC *member = squad->FirstMember(&index); member; member = squad->NextMember(&index))
	{
		// The asking NPC is left out, so the limit counts the others: with a limit of 2, two
		// living squadmates on the entity make a third refuse it. Negated, the entity passes only
		// once that limit is reached.
		if (member == npc || member->m_lifeState != LIFE_ALIVE || member->GetEnemy() != entity)
			continue;
		if (++fighting >= m_nMaxSquadmatesPerEnemy)
			return m_bNegated;
	}
	return !m_bNegated;
}
