// Entity filters: invisible server-only entities that other entities name to
// decide whom they react to ("filtername" of clips and triggers) or which
// hits reach them (an entity's damage filter).
//
// Each filter answers two questions, each through its class's own test with
// the filter's "Negated" applied on top:
// - EntityPasses(caller, entity): does the entity pass?
// - DamageAllowed(damage record): does the hit pass? (also the filter's
//   answer as a damage filter, DamageFilterAllows).
// The input "TestActivator" asks the entity question of the input's activator
// and fires "OnPass" or "OnFail".
//
// "filter_multi" combines up to five other filters, found by name at level
// start. A combination that names itself ignores that name (with a warning),
// and combinations nested more than kMaxFilterNesting deep (a cycle of them)
// stop there with a warning: the too-deep combination answers as one without
// members, so a question always ends.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

class CTakeDamageInfo;

// filter_multi: members that may be filled.
#define MAX_FILTERS 5
// How deep combinations may nest inside one question.
constexpr int kMaxFilterNesting = 8;

// filter_multi "FilterType".
enum filter_t
{
	FILTER_AND = 0,
	FILTER_OR = 1,
};

// filter_enemy spawn flag: an enemy the caller already has always passes.
#define SF_FILTER_ENEMY_NO_LOSE_AQUIRED 0x1

// "filter_base": passes everything.
class CBaseFilter : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseFilter"; }
	// DamageAllowed.
	bool DamageFilterAllows(const CTakeDamageInfo &info) override;

	// The class's own tests, before negation. Entity: true. Damage: the
	// entity test of the attacker (none for an empty handle), no caller.
	virtual bool TestEntity(CBaseEntity *caller, CBaseEntity *entity);
	virtual bool TestDamage(const CTakeDamageInfo &info);

	bool EntityPasses(CBaseEntity *caller, CBaseEntity *entity);
	bool DamageAllowed(const CTakeDamageInfo &info);

	void InputTestActivator(inputdata_t &data);

	bool m_bNegated = false;
	CBaseEntityOutput m_OnPass;
	CBaseEntityOutput m_OnFail;
};

// "filter_multi": all members pass (type 0; true without members) or any
// member passes (other types; false without members).
class CFilterMultiple : public CBaseFilter
{
public:
	typedef CBaseFilter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFilterMultiple"; }
	// Finds the members by name: only filters other than itself are kept.
	void ActivateOnLevelStart() override;
	bool TestEntity(CBaseEntity *caller, CBaseEntity *entity) override;
	bool TestDamage(const CTakeDamageInfo &info) override;

	int32 m_nFilterType = FILTER_AND;
	string_t m_iFilterName[MAX_FILTERS] = {};
	CHandle<CBaseEntity> m_hFilter[MAX_FILTERS];

private:
	// The combination over the members' answers; ask(member) gives one.
	template <class Ask>
	bool Combine(Ask ask);
};

// "filter_activator_name": the entity's name ("!player": a player on foot).
class CFilterName : public CBaseFilter
{
public:
	typedef CBaseFilter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFilterName"; }
	bool TestEntity(CBaseEntity *caller, CBaseEntity *entity) override;

	string_t m_iFilterName = nullptr;
};

// "filter_activator_class": the entity's classname (a trailing '*' matches
// any rest).
class CFilterClass : public CBaseFilter
{
public:
	typedef CBaseFilter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFilterClass"; }
	bool TestEntity(CBaseEntity *caller, CBaseEntity *entity) override;

	string_t m_iFilterClass = nullptr;
};

// "filter_activator_team": the entity's team number.
class FilterTeam : public CBaseFilter
{
public:
	typedef CBaseFilter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "FilterTeam"; }
	bool TestEntity(CBaseEntity *caller, CBaseEntity *entity) override;

	int32 m_iFilterTeam = 0;
};

// "filter_damage_type": every entity passes; a hit passes when its damage
// bits equal the filter's exactly.
class FilterDamageType : public CBaseFilter
{
public:
	typedef CBaseFilter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "FilterDamageType"; }
	bool TestEntity(CBaseEntity *caller, CBaseEntity *entity) override { return true; }
	bool TestDamage(const CTakeDamageInfo &info) override;

	int32 m_iDamageType = 0;
};

// "filter_enemy": which candidates an enemy-choosing caller may take: by name
// (or "!player"), by distance, and by how many squad mates already hold it.
// Hits never pass.
class CFilterEnemy : public CBaseFilter
{
public:
	typedef CBaseFilter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFilterEnemy"; }
	bool TestEntity(CBaseEntity *caller, CBaseEntity *entity) override;
	bool TestDamage(const CTakeDamageInfo &info) override { return false; }

	string_t m_iszEnemyName = nullptr;
	float m_flRadius = 0.0f;
	float m_flOuterRadius = 0.0f;
	int32 m_nMaxSquadmatesPerEnemy = 0;
	// "!player" in the pool, once looked up (none until it is pooled).
	string_t m_iszPlayerName = nullptr;
};
