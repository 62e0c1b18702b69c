// The response rules on the tick's budget (1.5 ms): choosing a response over
// a generated 1,000-rule script with a 20-entry criteria set (aim: 50 us),
// reading a 1 MiB script (aim: 20 ms), and setting and finding 30 criteria
// beside a std::map with a case-insensitive compare over the same names
// (aim: no slower). Each case checks its answer before it times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <strings.h>

#include "entitytestcontext.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "spewcapture.h"
#include "tier1/stringpool.h"

namespace
{
// Times the response system on text generated in memory, and criteria sets on their own.
// MakeScript writes the rules and MakeSet the facts that answer them; the two share one numbering,
// so a change to either can leave no rule that matches. A local CBenchRules parses the text
// through LoadFromBuffer before SelectResponse picks from it. The last two cases use no rules and
// put the same shuffled names into both containers.
class CBenchRules final : public CResponseSystem
{
public:
	// The objects here live on the stack, so this empties the rules and must not delete the
	// object.
	void ReleaseSystem() override { Clear(); }
	const char *ScriptFile() override { return "bench"; }
};

// Rules over 20 facts: each rule names its concept and three other facts.
std::string MakeScript(int rules)
{
	std::string text;
	char line[512];
	for (int i = 0; i < 20; i++)
	{
		// Fact 6 gets fact6_a, which wants 6, and fact6_b, which wants more than 3.
		snprintf(line, sizeof(line), "criterion fact%d_a fact%d \"%d\"\ncriterion fact%d_b fact%d \">%d\"\n", i, i, i,
			i, i, i / 2);
		text += line;
	}
	for (int i = 0; i < rules; i++)
	{
		// Rule 57 asks for TLK_7, fact17_a, fact4_b and fact0_a, which MakeSet's values 17, 4 and
		// 0 meet. Concepts repeat every 50 rules, so 20 of 1,000 rules name TLK_7.
		snprintf(line, sizeof(line),
			"criterion concept%d concept TLK_%d required\n"
			"response group%d\n{\n speak \"Npc.Line%d\"\n speak \"Npc.Other%d\" weight 2\n}\n"
			"rule rule%d\n{\n criteria concept%d fact%d_a fact%d_b fact%d_a\n response group%d\n}\n",
			i, i % 50, i, i, i, i, i, i % 20, (i + 7) % 20, (i + 3) % 20, i);
		text += line;
	}
	return text;
}

AI_ResponseCriteria MakeSet()
{
	AI_ResponseCriteria set;
	set.SetCriterion("concept", "TLK_7", 5.0f);
	char name[32], value[32];
	// Nineteen facts and the concept make the 20 entries; fact19 stays unset.
	for (int i = 0; i < 19; i++)
	{
		snprintf(name, sizeof(name), "fact%d", i);
		snprintf(value, sizeof(value), "%d", i);
		set.SetCriterion(name, value);
	}
	return set;
}

void BM_SelectResponse(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CEntityTestContext context;
	CBenchRules rules;
	const std::string script = MakeScript(1000);
	CStringPool files;
	rules.LoadFromBuffer("bench", script.c_str(), files);
	const AI_ResponseCriteria set = MakeSet();
	AI_Response response;
	if (rules.RuleCount() != 1000 || !rules.SelectResponse(set, response) || response.GetType() != RESPONSE_SPEAK)
	{
		state.SkipWithError("the generated script gives no answer");
		return;
	}
	for (auto _ : state)
	{
		rules.SelectResponse(set, response);
		benchmark::DoNotOptimize(response.GetResponse());
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SelectResponse)->Unit(benchmark::kMicrosecond);

void BM_LoadScript1MiB(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CEntityTestContext context;
	std::string script;
	int rules = 0;
	while (script.size() < 1024 * 1024)
	{
		// Each pass builds the whole text anew with 500 more rules, so the count matches the final
		// script.
		script = MakeScript(rules += 500);
	}
	for (auto _ : state)
	{
		// A new system and string pool for each load keep rules from adding up; making and
		// destroying them is timed too.
		CBenchRules loaded;
		CStringPool files;
		loaded.LoadFromBuffer("bench", script.c_str(), files);
		if (loaded.RuleCount() != rules)
		{
			state.SkipWithError("the script did not load whole");
			break;
		}
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_LoadScript1MiB)->Unit(benchmark::kMillisecond);

struct CaselessLess
{
	bool operator()(const std::string &a, const std::string &b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

void BM_Criteria30(benchmark::State &state)
{
	// 17 shares no factor with 30, so each number comes up once but out of order: 0, 17, 4, 21.
	char names[30][32];
	for (int i = 0; i < 30; i++)
		snprintf(names[i], sizeof(names[i]), "Criterion_%02d", (i * 17) % 30);
	for (auto _ : state)
	{
		AI_ResponseCriteria set;
		for (int i = 0; i < 30; i++)
			set.SetCriterion(names[i], "value");
		int found = 0;
		for (int i = 0; i < 30; i++)
			found += set.FindCriterion(names[i]) >= 0;
		if (found != 30)
		{
			state.SkipWithError("a criterion was lost");
			break;
		}
		benchmark::DoNotOptimize(found);
	}
}
BENCHMARK(BM_Criteria30);

void BM_Criteria30StdMap(benchmark::State &state)
{
	char names[30][32];
	for (int i = 0; i < 30; i++)
		snprintf(names[i], sizeof(names[i]), "Criterion_%02d", (i * 17) % 30);
	for (auto _ : state)
	{
		// The comparator takes std::string, so each insert and count also pays for building one
		// from the char array.
		std::map<std::string, std::pair<std::string, float>, CaselessLess> set;
		for (int i = 0; i < 30; i++)
			set[names[i]] = {"value", 1.0f};
		int found = 0;
		for (int i = 0; i < 30; i++)
			found += set.count(names[i]) ? 1 : 0;
		benchmark::DoNotOptimize(found);
	}
}
BENCHMARK(BM_Criteria30StdMap);
} // namespace
