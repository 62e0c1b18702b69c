// The collision-group rule, asked once for every pair a trace or the
// physics meets: the rules' chain of tests beside a table of all 18 x 18
// answers computed once from the same chain. Both ways run over the same
// shuffled pairs; before timing, the table is checked against the chain
// for every pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "server/game/gamerules.h"

namespace
{
constexpr int kGroups = 18;
constexpr int kPairs = 4096;

class CBenchRules : public CGameRules
{
public:
	bool IsMultiplayerGame() override { return true; }
	float FallDamageAmount(CBasePlayer *) override { return 0.0f; }
	void OnPlayerThink(CBasePlayer *) override {}
};

struct Fixture
{
	CBenchRules rules;
	bool table[kGroups][kGroups] = {};
	std::vector<std::pair<int, int>> pairs;

	Fixture()
	{
		for (int a = 0; a < kGroups; ++a)
		{
			for (int b = 0; b < kGroups; ++b)
				table[a][b] = rules.CollisionGroupsCollide(a, b);
		}
		std::mt19937 random(5);
		std::uniform_int_distribution<int> group(0, kGroups - 1);
		for (int i = 0; i < kPairs; ++i)
			pairs.emplace_back(group(random), group(random));
		for (const auto &pair : pairs)
		{
			if (table[pair.first][pair.second] != rules.CollisionGroupsCollide(pair.first, pair.second))
			{
				fprintf(stderr, "table and chain differ for %d %d\n", pair.first, pair.second);
				abort();
			}
		}
	}
};

Fixture &TheFixture()
{
	static Fixture fixture;
	return fixture;
}

void BM_CollisionRuleChain(benchmark::State &state)
{
	Fixture &fixture = TheFixture();
	CGameRules *rules = &fixture.rules;
	benchmark::DoNotOptimize(rules);
	for (auto _ : state)
	{
		int collide = 0;
		for (const auto &pair : fixture.pairs)
			collide += rules->CollisionGroupsCollide(pair.first, pair.second) ? 1 : 0;
		benchmark::DoNotOptimize(collide);
	}
	state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_CollisionRuleChain);

void BM_CollisionRuleTable(benchmark::State &state)
{
	Fixture &fixture = TheFixture();
	for (auto _ : state)
	{
		int collide = 0;
		for (const auto &pair : fixture.pairs)
			collide += fixture.table[pair.first][pair.second] ? 1 : 0;
		benchmark::DoNotOptimize(collide);
	}
	state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_CollisionRuleTable);
} // namespace

