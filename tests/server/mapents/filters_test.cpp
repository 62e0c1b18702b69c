// Entity filters: the combination's empty and negated answers, members found
// by name (itself and non-filters ignored), cycles of combinations that end,
// name, class, team, damage-type and enemy tests, and "TestActivator".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movertest.h"
#include "savedlevelbuffer.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/mapents/filters.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
class FiltersTest : public MoverTest
{
protected:
	template <class T>
	T *Filter(const char *classname, const char *name, const std::vector<std::pair<std::string, std::string>> &keys)
	{
		T *filter = Spawn<T>(classname, name, keys);
		return filter;
	}
	// Combinations look up their members by name at this point, so it has to run after all the
	// filters are spawned. That matters most for combinations naming each other, where neither
	// order of spawning would do.
	void ActivateAll(const std::vector<CBaseEntity *> &filters)
	{
		for (CBaseEntity *filter : filters)
			filter->ActivateOnLevelStart();
	}
	// The attacker matters as well as the type: filters without a damage test of their own judge
	// the attacker, and leaving it out gives them no entity.
	CTakeDamageInfo Hit(int damageType, CBaseEntity *attacker = nullptr)
	{
		CTakeDamageInfo info;
		info.SetDamageType(damageType);
		info.SetAttacker(attacker);
		return info;
	}
};

// An entity that reports a current enemy.
class CEnemyHolder final : public CBaseEntity
{
public:
	// The enemy filter asks its caller through this method whether the tested entity is already
	// its enemy, so a test switches between "new" and "held" by setting m_pEnemy.
	const CBaseEntity *GetTargetEnemyConst() const override { return m_pEnemy; }
	CBaseEntity *m_pEnemy = nullptr;
};
} // namespace

TEST_F(FiltersTest, CombinationWithoutMembersPassesForAllAndFailsForAnyNegationInvertsBoth)
{
	struct Case
	{
		const char *type, *negated;
		bool passes;
	} cases[] = {{"0", "0", true}, {"1", "0", false}, {"0", "1", false}, {"1", "1", true}, {"7", "0", false}};
	// "All" of nothing is true and "any" of nothing is false; negation then turns each round. The
	// unknown type 7 answers like "any".
	for (const Case &c : cases)
	{
		CFilterMultiple *multi =
			Filter<CFilterMultiple>("filter_multi", "multi", {{"FilterType", c.type}, {"Negated", c.negated}});
		multi->ActivateOnLevelStart();
		EXPECT_EQ(multi->EntityPasses(nullptr, m_pProbe), c.passes) << c.type << " " << c.negated;
		// The damage question goes through the same combination and negation as the entity
		// question.
		EXPECT_EQ(multi->DamageAllowed(Hit(2)), c.passes) << c.type << " " << c.negated;
	}
}

TEST_F(FiltersTest, CombinationAsksItsFilterMembersWithTheirOwnNegation)
{
	CFilterName *isProbe = Filter<CFilterName>("filter_activator_name", "is_probe", {{"filtername", "probe"}});
	CFilterName *notProbe =
		Filter<CFilterName>("filter_activator_name", "not_probe", {{"filtername", "probe"}, {"Negated", "1"}});
	// Of the three names only the first is a filter: the second finds the probe and the third
	// finds nothing. Neither may count as a failed member, or "all" could not pass.
	CFilterMultiple *all = Filter<CFilterMultiple>("filter_multi", "all",
		{{"FilterType", "0"}, {"Filter01", "is_probe"}, {"Filter02", "probe"}, {"Filter03", "nobody"}});
	// Slots 2 to 4 stay empty between the two members, so the search must not stop at the first
	// gap.
	CFilterMultiple *any =
		Filter<CFilterMultiple>("filter_multi", "any", {{"FilterType", "1"}, {"Filter01", "not_probe"}, {"Filter05", "is_probe"}});
	ActivateAll({isProbe, notProbe, all, any});

	// The array counts from 0, so index 1 is the key Filter02.
	EXPECT_EQ(all->m_hFilter[1].Get(), nullptr) << "the probe is no filter";
	EXPECT_TRUE(all->EntityPasses(nullptr, m_pProbe));
	EXPECT_FALSE(all->EntityPasses(nullptr, nullptr)) << "a name test without an entity fails";
	EXPECT_TRUE(any->EntityPasses(nullptr, m_pProbe)) << "the fifth member passes";
	CBaseEntity *other = Make<CBaseEntity>("info_target", "other");
	// The other entity is not called "probe", so not_probe turns its failed name test into a pass,
	// and one pass is enough.
	EXPECT_TRUE(any->EntityPasses(nullptr, other)) << "the negated member passes it";
	EXPECT_FALSE(all->EntityPasses(nullptr, other));
}

TEST_F(FiltersTest, CombinationNamingItselfOrInACycleStillAnswers)
{
	// Must exist before the filters are activated, because the warning about the self-reference
	// comes then.
	CSpewCapture spew;
	CFilterMultiple *self = Filter<CFilterMultiple>("filter_multi", "self", {{"FilterType", "1"}, {"Filter01", "self"}});
	CFilterMultiple *a = Filter<CFilterMultiple>("filter_multi", "a", {{"FilterType", "0"}, {"Filter01", "b"}});
	CFilterMultiple *b = Filter<CFilterMultiple>("filter_multi", "b", {{"FilterType", "0"}, {"Filter01", "a"}});
	ActivateAll({self, a, b});

	EXPECT_EQ(self->m_hFilter[0].Get(), nullptr);
	EXPECT_NE(spew.Text(SPEW_WARNING).find("filter_multi (self) names itself as a member; ignored\n"), std::string::npos);
	EXPECT_FALSE(self->EntityPasses(nullptr, m_pProbe)) << "an 'any' combination without members";

	// Filter a asks b, b asks a, and so on down. At the limit the deepest one answers without
	// asking its members, which is true for "all", and that answer is handed back up unchanged.
	EXPECT_TRUE(a->EntityPasses(nullptr, m_pProbe)) << "the cycle stops at the nesting limit, as 'all' without members";
	EXPECT_TRUE(a->DamageAllowed(Hit(1)));
	EXPECT_NE(spew.Text(SPEW_WARNING).find("filters nested more than 8 deep"), std::string::npos);
}

TEST_F(FiltersTest, NameClassAndTeamTests)
{
	CBasePlayer *player = Make<CBasePlayer>("player", "alice");
	CBaseEntity *npc = Make<CBaseEntity>("npc_guard", "guard");
	npc->m_iTeamNum = 3;

	// The special name is matched without regard to case.
	CFilterName *players = Filter<CFilterName>("filter_activator_name", "f1", {{"filtername", "!PLAYER"}});
	// The star matches any ending, so "gua*" takes in "guard".
	CFilterName *prefix = Filter<CFilterName>("filter_activator_name", "f2", {{"filtername", "gua*"}});
	CFilterName *unset = Filter<CFilterName>("filter_activator_name", "f3", {});
	CFilterClass *npcs = Filter<CFilterClass>("filter_activator_class", "f4", {{"filterclass", "npc_*"}});
	FilterTeam *team3 = Filter<FilterTeam>("filter_activator_team", "f5", {{"filterteam", "3"}});

	EXPECT_TRUE(players->EntityPasses(nullptr, player));
	EXPECT_FALSE(players->EntityPasses(nullptr, npc));
	EXPECT_TRUE(prefix->EntityPasses(nullptr, npc));
	EXPECT_FALSE(prefix->EntityPasses(nullptr, player));
	EXPECT_FALSE(unset->EntityPasses(nullptr, player)) << "an unset name is the empty text";
	EXPECT_TRUE(npcs->EntityPasses(nullptr, npc));
	EXPECT_FALSE(npcs->EntityPasses(nullptr, player));
	EXPECT_TRUE(team3->EntityPasses(nullptr, npc));
	EXPECT_FALSE(team3->EntityPasses(nullptr, player));
	EXPECT_FALSE(team3->EntityPasses(nullptr, nullptr));
	// The class filter has no damage test of its own, so the guard as attacker passes by its class
	// and a hit without an attacker fails.
	EXPECT_TRUE(npcs->DamageAllowed(Hit(1, npc))) << "the base damage test asks about the attacker";
	EXPECT_FALSE(npcs->DamageAllowed(Hit(1))) << "no attacker";
}

TEST_F(FiltersTest, ThePlayerNamePassesOnlyAPlayerOnFoot)
{
	CZYRPlayer *player = Make<CZYRPlayer>("player", "alice");
	CBaseEntity *jeep = Make<CBaseEntity>("prop_vehicle_jeep", "jeep");
	CBaseEntity *armour = Make<CBaseEntity>("zyr_mobilearmor", "armour");
	CFilterName *players = Filter<CFilterName>("filter_activator_name", "on_foot", {{"filtername", "!player"}});
	CFilterName *negated =
		Filter<CFilterName>("filter_activator_name", "not_on_foot", {{"filtername", "!player"}, {"Negated", "1"}});
	// On foot, in a vehicle, and controlling the armour without sitting in it: either link alone
	// is enough to fail the name.
	const struct
	{
		CBaseEntity *vehicle;
		CBaseEntity *controlled;
		bool passes;
	} cases[] = {{nullptr, nullptr, true}, {jeep, nullptr, false}, {nullptr, armour, false}};
	for (const auto &c : cases)
	{
		player->m_hVehicle = c.vehicle;
		player->m_MobileArmor = c.controlled;
		EXPECT_EQ(players->EntityPasses(nullptr, player), c.passes) << (c.vehicle ? "in the jeep" : "on foot");
		// Negation applies to the whole answer, so the negated filter passes the player exactly
		// when there is a vehicle or armour.
		EXPECT_EQ(negated->EntityPasses(nullptr, player), !c.passes);
	}
	// Both links are cut before teardown, so the player does not refer to entities that are being
	// removed.
	player->m_hVehicle = nullptr;
	player->m_MobileArmor = nullptr;
}

TEST_F(FiltersTest, DamageTypeFilterWantsTheExactBitsAndServesAsDamageFilter)
{
	FilterDamageType *filter = Filter<FilterDamageType>("filter_damage_type", "dmg", {{"damagetype", "2"}});
	EXPECT_TRUE(filter->DamageAllowed(Hit(2)));
	// 2 | 64 contains the wanted bit but is not equal to 2. The comparison is of the whole value,
	// as Hit(3), which is 1 | 2, shows again below.
	EXPECT_FALSE(filter->DamageAllowed(Hit(2 | 64)));
	EXPECT_FALSE(filter->DamageAllowed(Hit(1)));
	// Without damage to look at there is nothing to refuse, so even a missing entity passes.
	EXPECT_TRUE(filter->EntityPasses(nullptr, nullptr));

	CBaseEntity *victim = Make<CBaseEntity>("info_target", "victim");
	victim->m_hDamageFilter = filter;
	EXPECT_TRUE(victim->DamageFilterAllows(Hit(2)));
	EXPECT_FALSE(victim->DamageFilterAllows(Hit(3)));
}

TEST_F(FiltersTest, EnemyFilterByNameDistanceAndHeldEnemy)
{
	CEnemyHolder *caller = Make<CEnemyHolder>("npc_guard", "guard");
	CIoTestEntity *player = Make<CIoTestEntity>("player", "alice");
	player->m_bPlayer = true;
	// 600 lies between the filter's radius of 500 and its double, so the same distance gives both
	// answers, depending only on whether the player is already the enemy.
	player->SetAbsoluteOrigin(Vector(600, 0, 0));
	CBaseEntity *other = Make<CBaseEntity>("info_target", "other");
	other->SetAbsoluteOrigin(Vector(5000, 0, 0));
	MakePooledString("!player");
	CFilterEnemy *filter = Filter<CFilterEnemy>("filter_enemy", "enemy", {{"filtername", "!player"}, {"filter_radius", "500"}});

	EXPECT_FALSE(filter->EntityPasses(caller, player)) << "600 units, not yet held: radius 500";
	caller->m_pEnemy = player;
	EXPECT_TRUE(filter->EntityPasses(caller, player)) << "held: outer radius 1000";
	// This entity is 5000 units away, but the distance is asked only of an entity that fits the
	// name.
	EXPECT_TRUE(filter->EntityPasses(caller, other)) << "not named: no condition";
	// The distance is measured from the caller, and without one the filter refuses.
	EXPECT_FALSE(filter->EntityPasses(nullptr, player));
	EXPECT_FALSE(filter->DamageAllowed(Hit(1, player)));
}

TEST_F(FiltersTest, AnEnemyFilterLetsAtMostItsNumberOfSquadmatesFightOneEnemy)
{
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("reds");
	CAI_BaseNPC *reds[3];
	for (CAI_BaseNPC *&red : reds)
	{
		red = Make<CAI_BaseNPC>("npc_red");
		red->StoreMoveType(MOVETYPE_STEP);  // a walking member
		squad->AddMember(red);
	}
	CBaseEntity *alice = Make<CBaseEntity>("info_target", "alice");
	CFilterEnemy *filter = Filter<CFilterEnemy>("filter_enemy", "crowd", {{"filter_max_per_enemy", "2"}});
	CFilterEnemy *negated =
		Filter<CFilterEnemy>("filter_enemy", "negated", {{"filter_max_per_enemy", "2"}, {"Negated", "1"}});
	reds[0]->ChangeEnemy(alice, true);
	reds[1]->ChangeEnemy(alice, true);

	// The asking NPC does not count itself: the first red sees one other, below the limit of 2,
	// while the third sees two and is refused.
	EXPECT_TRUE(filter->EntityPasses(reds[0], alice)) << "one other fights her";
	EXPECT_FALSE(filter->EntityPasses(reds[2], alice)) << "two others do";
	// The limit is applied outside the negation. Were it inverted too, a negated filter would send
	// NPCs to exactly those enemies that are already crowded.
	EXPECT_FALSE(negated->EntityPasses(reds[2], alice)) << "the crowd refuses either way";
	EXPECT_TRUE(filter->EntityPasses(m_pProbe, alice)) << "no NPC";
	reds[1]->m_lifeState = LIFE_DEAD;
	EXPECT_TRUE(filter->EntityPasses(reds[2], alice)) << "the dead do not count";
	// Alive again, so two squadmates fight her once more and the next pass can only come from
	// having left the squad.
	reds[1]->m_lifeState = LIFE_ALIVE;
	squad->RemoveMember(reds[2]);
	EXPECT_TRUE(filter->EntityPasses(reds[2], alice)) << "no squad";
	// The squad manager is global, so the squad would outlive this test and its members.
	g_AI_SquadManager.DeleteAllSquads();
}

TEST_F(FiltersTest, TestActivatorFiresPassOrFailWithTheActivator)
{
	CFilterName *plain =
		Filter<CFilterName>("filter_activator_name", "plain", {{"filtername", "probe"}, {"OnPass", "probe,TakeString,pass,0,-1"},
																	 {"OnFail", "probe,TakeString,fail,0,-1"}});
	CFilterName *negated = Filter<CFilterName>("filter_activator_name", "negated",
		{{"filtername", "probe"}, {"Negated", "1"}, {"OnPass", "probe,TakeString,npass,0,-1"},
			{"OnFail", "probe,TakeString,nfail,0,-1"}});

	// Each input gets time of its own, so the outputs arrive in the order asked. No activator
	// fails the name test and the probe passes it; the negated filter turns both round, giving
	// "npass" and then "nfail".
	for (CFilterName *filter : {plain, negated})
	{
		filter->ReceiveInput("TestActivator", nullptr, nullptr, variant_t(), 0);
		RunFor(0.015f);
		filter->ReceiveInput("TestActivator", m_pProbe, nullptr, variant_t(), 0);
		RunFor(0.015f);
	}
	EXPECT_EQ(Received(), (std::vector<std::string>{"fail", "pass", "npass", "nfail"}));
}

TEST_F(FiltersTest, SavedCombinationKeepsItsNamesTypeAndNegation)
{
	CFilterName *member = Filter<CFilterName>("filter_activator_name", "member", {{"filtername", "probe"}});
	CFilterMultiple *multi =
		Filter<CFilterMultiple>("filter_multi", "multi", {{"FilterType", "1"}, {"Filter03", "member"}, {"Negated", "1"}});
	ActivateAll({member, multi});
	// Made without any keys, so whatever it holds afterwards came out of the save.
	CFilterMultiple *copy = Make<CFilterMultiple>("filter_multi");
	ASSERT_TRUE(SaveAndRestoreEntity(multi, copy));
	// Index 2 is the key Filter03; the name must come back in its own slot, not moved up to the
	// first free one.
	EXPECT_STREQ(copy->m_iFilterName[2], "member");
	EXPECT_EQ(copy->m_nFilterType, 1);
	EXPECT_TRUE(copy->m_bNegated);
}
