// Choosing a response: every rule is scored against the criteria set, the
// best one (a random one among equals) wins, one of its groups is drawn and a
// response is picked within it under the group's repeat rules. The group
// play state that picking changes is reset at level load and saved with the
// game. rr_debugresponses and rr_debugrule trace the choice for authors.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/halffloat.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Selects one response for a criteria set by scoring rules and then drawing within the winner.
// SelectResponse opens a lookup cache for the set, BestRule sums criterion scores rule by rule,
// and the winning rule draws one of its groups, where a sequential walk or PickFromGroup chooses
// an entry; an entry that names a group sends the search one level deeper. Scoring leaves rules
// and groups unchanged, but picking moves positions, depletion counts and enabled flags, so a
// response is used up even if the caller drops it. The cache belongs to one set and one selection,
// and scoring for another set bypasses it.
ConVar rr_debugresponses("rr_debugresponses", "0", 0,
	"Show verbose matching output (1 for simple, 2 for rule scoring). If set to 3, it will only show response "
	"success/failure for npc_selected NPCs.");
ConVar rr_debugrule("rr_debugrule", "", 0,
	"If set to the name of the rule, that rule's score will be shown whenever a concept is passed into the response "
	"rules system.");

namespace
{
// The engine's uniform stream; vstdlib's generator (the same numbers) when
// the engine has not handed one over.
int DrawInt(int low, int high)
{
	// Both ends are included, so callers that draw an index pass the count minus one.
	return random_stream ? random_stream->RandomInt(low, high) : RandomInt(low, high);
}

float DrawFloat(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
}

// A rule must score above this to match.
constexpr float MIN_MATCH_SCORE = 0.001f;
} // namespace

// Text beyond the 1024-byte buffer is cut off. The finished message is printed through "%s", so a
// percent sign in a response's text is not taken as a format.
void CResponseSystem::IndentedMessage(int depth, const char *format, ...) const
{
	char message[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	for (int i = 0; i < depth; i++)
		DevMsg("   ");
	DevMsg("%s", message);
}

// Reads the number once and keeps it in the value, so several criteria on one key share the work.
// Text that does not begin with a number gives 0, and "12abc" gives 12.
float CResponseSystem::ValueNumber(CriterionValue &value) const
{
	if (!value.numberRead)
	{
		value.number = static_cast<float>(atof(value.text));
		// An enumeration name such as "[Name::Key]" takes its defined number. The 0 set first is
		// what remains if the name is unknown.
		if (value.text[0] == '[')
		{
			value.number = 0.0f;
			LookupEnumeration(value.text, value.number);
		}
		value.numberRead = true;
	}
	return value.number;
}

uint32 CResponseSystem::ValueHash(CriterionValue &value)
{
	if (!value.hashRead)
	{
		value.hash = FoldedTextHash(value.text);
		value.hashRead = true;
	}
	return value.hash;
}

bool CResponseSystem::MatchValue(const CriterionMatcher &matcher, const char *value) const
{
	CriterionValue read = {value, 0.0f, 0, false, false};
	return MatchValue(matcher, read);
}

// Tests a range first, then plain text, then a number. A range ignores NOT_EQUAL.
bool CResponseSystem::MatchValue(const CriterionMatcher &matcher, CriterionValue &value) const
{
	if (!(matcher.flags & CriterionMatcher::VALID))
		return false;

	const bool hasMin = (matcher.flags & CriterionMatcher::HAS_MIN) != 0;
	const bool hasMax = (matcher.flags & CriterionMatcher::HAS_MAX) != 0;
	if (hasMin || hasMax)
	{
		// With an exclusive minimum of 10 and an inclusive maximum of 20, 10 fails and 20 passes.
		// An absent key arrives as empty text and reads as 0, so it satisfies a lone maximum of
		// 50.
		const float number = ValueNumber(value);
		if (hasMin &&
			(number < matcher.minval || (number == matcher.minval && !(matcher.flags & CriterionMatcher::MIN_INCLUSIVE))))
			return false;
		if (hasMax &&
			(number > matcher.maxval || (number == matcher.maxval && !(matcher.flags & CriterionMatcher::MAX_INCLUSIVE))))
			return false;
		return true;
	}

	// The comparison text's number and hash were taken when the matcher was
	// built; texts of different hashes differ.
	const bool numeric = (matcher.flags & CriterionMatcher::NUMERIC) != 0;
	if (!numeric)
	{
		// The hash is a cheap first test. Equal hashes do not prove equal texts, so the comparison
		// still decides.
		const bool equal = ValueHash(value) == matcher.foldedHash &&
		                   V_CompareNoCase(value.text, ResponseRulesSymbols().GetString(matcher.token)) == 0;
		return (matcher.flags & CriterionMatcher::NOT_EQUAL) ? !equal : equal;
	}
	// An absent key reads as 0 here: it passes "not 5" but fails "not 0".
	if (matcher.flags & CriterionMatcher::NOT_EQUAL)
		return matcher.number != ValueNumber(value);
	// The check for empty text keeps an absent key from being equal to 0.
	return value.text[0] != '\0' && matcher.number == ValueNumber(value);
}

// Returns the set's value for the criterion's key, with entry at -1 and empty text when the key is
// absent. The result refers either to the cache or to scratch, so scratch must live as long as the
// result is used. Cache references hold during scoring because SelectResponse grows the cache
// before it starts.
CResponseSystem::CriterionValue &CResponseSystem::KeyValue(const AI_ResponseCriteria &set,
	const ResponseCriterion &criterion, int &entry, CriterionValue &scratch) const
{
	if (&set == m_pLookupSet && criterion.keySlot >= 0 && criterion.keySlot < m_KeyLookups.Count())
	{
		KeyLookup &lookup = m_KeyLookups[criterion.keySlot];
		// An older generation marks a slot left from an earlier selection, possibly for another
		// set, so it is filled again before use.
		if (lookup.generation != m_nLookupGeneration)
		{
			lookup.generation = m_nLookupGeneration;
			lookup.entry = set.FindCriterion(criterion.key);
			lookup.value = {lookup.entry == -1 ? "" : set.GetValue(lookup.entry), 0.0f, 0, false, false};
		}
		entry = lookup.entry;
		return lookup.value;
	}
	entry = set.FindCriterion(criterion.key);
	scratch = {entry == -1 ? "" : set.GetValue(entry), 0.0f, 0, false, false};
	return scratch;
}

// The weight multiplies the sum: parts scoring 1 and 2 under a weight of 0.5 give 1.5.
float CResponseSystem::ScoreCompound(const AI_ResponseCriteria &set, const ResponseCriterion &compound, bool verbose,
	bool &exclude) const
{
	float sum = 0.0f;
	for (int i = 0; i < compound.subcriteria.Count(); i++)
	{
		if (verbose)
			DevMsg("\n");
		// A part's own wish to exclude the rule is dropped. Only the compound's required flag
		// counts, and it excludes only when the whole sum is 0.
		bool ignored = false;
		sum += ScoreCriterion(set, compound.subcriteria[i], verbose, ignored);
	}
	exclude = compound.required && sum == 0.0f;
	return sum * HalfToFloat(compound.weight);
}

// Scores one criterion as its own weight times the weight the set gives the key. The exclude flag
// is cleared on entry, so the caller sees the outcome of this criterion alone.
float CResponseSystem::ScoreCriterion(const AI_ResponseCriteria &set, int index, bool verbose, bool &exclude) const
{
	exclude = false;
	if (!m_Criteria.IsValidIndex(index))
		return 0.0f;
	const ResponseCriterion &criterion = *m_Criteria[index];
	if (criterion.subcriteria.Count() > 0)
		return ScoreCompound(set, criterion, verbose, exclude);

	int entry = -1;
	CriterionValue scratch;
	CriterionValue &read = KeyValue(set, criterion, entry, scratch);
	const char *value = read.text;

	if (verbose)
	{
		DevMsg("  criterion '%25s':'%15s' ", m_Criteria.GetElementName(index), criterion.key ? criterion.key : "");
		DevMsg("'%20s' vs. '%20s' = ", value, criterion.value ? criterion.value : "");
	}

	if (MatchValue(criterion.matcher, read))
	{
		// An absent key can still match, for example through "not equal". It has no weight in the
		// set, so 1 is used. For a key that is present, a criterion weight of 5 and a set weight
		// of 2 give 10.
		const float setWeight = entry == -1 ? 1.0f : set.GetWeight(entry);
		const float criterionWeight = HalfToFloat(criterion.weight);
		const float score = criterionWeight * setWeight;
		if (verbose)
			DevMsg("matched, weight %4.2f (s %4.2f x c %4.2f)", static_cast<double>(score),
				static_cast<double>(setWeight), static_cast<double>(criterionWeight));
		return score;
	}
	if (criterion.required)
	{
		exclude = true;
		if (verbose)
			DevMsg("failed (+exclude rule)");
	}
	else if (verbose)
		DevMsg("failed");
	return 0.0f;
}

// Adds up the criteria. One that fails without being required adds 0 and leaves the rule in the
// running.
float CResponseSystem::ScoreRule(const AI_ResponseCriteria &set, int index, bool verbose) const
{
	const ResponseRule &rule = *m_Rules[index];
	const char *name = m_Rules.GetElementName(index);
	const char *traced = rr_debugrule.GetString();
	if (traced && traced[0] && !V_CompareNoCase(traced, name))
		verbose = true;

	if (!rule.m_bEnabled)
	{
		if (verbose)
			DevMsg("Rule '%s' is disabled.\n", name);
		return 0.0f;
	}

	if (verbose)
		DevMsg("Scoring rule '%s' (%i)\n{\n", name, index + 1);
	float score = 0.0f;
	for (int i = 0; i < rule.m_Criteria.Count(); i++)
	{
		bool exclude = false;
		score += ScoreCriterion(set, rule.m_Criteria[i], verbose, exclude);
		if (verbose)
			DevMsg(", score %4.2f\n", static_cast<double>(score));
		// A failed required criterion cancels what was gathered so far: 3 and 2 followed by such a
		// failure give 0, not 5. The remaining criteria are not looked at.
		if (exclude)
		{
			score = 0.0f;
			break;
		}
	}
	if (verbose)
		DevMsg("}\n");
	return score;
}

// Returns the index of the winning rule, or -1 if none matches. Scores of 3, 5, 5 and 4 leave the
// second and third rule tied, and one of them is drawn.
int CResponseSystem::BestRule(const AI_ResponseCriteria &set, bool verbose)
{
	float best = MIN_MATCH_SCORE;
	// The list is a member so that its memory can be reused from one selection to the next.
	CUtlVector<int> &tied = m_TiedRules;
	tied.RemoveAll();
	for (int i = m_Rules.First(); i != m_Rules.InvalidIndex(); i = m_Rules.Next(i))
	{
		const float score = ScoreRule(set, i, verbose && rr_debugresponses.GetInt() == 2);
		if (score == best)
			tied.AddToTail(i);
		else if (score > best)
		{
			best = score;
			tied.RemoveAll();
			tied.AddToTail(i);
		}
	}
	if (tied.Count() == 0)
		return -1;
	// A single winner is returned without a draw, so it takes no number from the random stream.
	if (tied.Count() == 1)
		return tied[0];
	const int slot = DrawInt(0, tied.Count() - 1);
	if (verbose)
		DevMsg("Found %i matching rules, selecting slot %i\n", tied.Count(), slot);
	return tied[slot];
}

// Returns whether a rule matched, not whether a response was found: a matching rule whose group
// yields nothing returns true with type RESPONSE_NONE and an empty text.
bool CResponseSystem::SelectResponse(const AI_ResponseCriteria &criteria, AI_Response &response,
	IResponseFilter *filter)
{
	const int level = rr_debugresponses.GetInt();
	const bool verbose = level == 1 || level == 2;

	// Each key of the rules is looked up in the set once in this selection.
	if (m_KeyLookups.Count() < m_CriterionKeys.Count())
	{
		// Slots are added for keys new since the last selection. Generation 0 is never a current
		// one, so new slots count as not yet filled.
		const int first = m_KeyLookups.AddMultipleToTail(m_CriterionKeys.Count() - m_KeyLookups.Count());
		for (int i = first; i < m_KeyLookups.Count(); i++)
			m_KeyLookups[i].generation = 0;
	}
	// When the counter wraps round to 0, old slots could carry a number that is about to be used
	// again. All are set back to 0 and counting restarts at 1.
	if (++m_nLookupGeneration == 0)
	{
		for (int i = 0; i < m_KeyLookups.Count(); i++)
			m_KeyLookups[i].generation = 0;
		m_nLookupGeneration = 1;
	}
	m_pLookupSet = &criteria;
	const int best = BestRule(criteria, verbose);

	ResponseType type = RESPONSE_NONE;
	const char *name = "";
	AI_ResponseParams params;
	const char *ruleName = "";
	const char *context = nullptr;
	bool matched = false;

	if (best != -1)
	{
		ResponseRule &rule = *m_Rules[best];
		const Response *picked = nullptr;
		const ResponseGroup *group = nullptr;
		if (PickResponseForRule(best, filter, picked, group, verbose))
		{
			name = picked->value;
			type = static_cast<ResponseType>(picked->type);
			// The options come from the group that finally gave the response, which is not the
			// group the rule drew if an entry led on to another.
			params = group->m_GroupParams;
		}
		ruleName = m_Rules.GetElementName(best);
		context = rule.m_szContext;
		// The rule is spent by matching, whether or not a response came out of its group.
		if (rule.m_bMatchOnce)
			rule.m_bEnabled = 0;
		matched = true;
	}

	// The response is filled in on every path, so without a match the caller gets an empty one and
	// not the result of an earlier call.
	response.Init(type, name, &criteria, params, ruleName, context);

	if (verbose)
	{
		if (matched)
		{
			ScoreRule(criteria, best, true);
			response.Describe();
		}
		else if (level == 2)
			response.Describe();
	}
	// The set belongs to the caller and may be gone after this call, so no pointer to it is kept.
	m_pLookupSet = nullptr;
	return matched;
}

// Listed groups are equally likely, and one listed twice has twice the chance. If the drawn group
// gives nothing, no other group is tried.
bool CResponseSystem::PickResponseForRule(int rule, IResponseFilter *filter, const Response *&picked,
	const ResponseGroup *&pickedGroup, bool verbose)
{
	const ResponseRule &record = *m_Rules[rule];
	if (record.m_Responses.Count() == 0)
		return false;
	const int slot = record.m_Responses[DrawInt(0, record.m_Responses.Count() - 1)];
	return PickFromSlot(slot, filter, picked, pickedGroup, verbose, 0);
}

bool CResponseSystem::PickFromNamedGroup(const char *name, IResponseFilter *filter, const Response *&picked,
	const ResponseGroup *&pickedGroup, bool verbose, int depth)
{
	// The name is resolved at the time of picking, so an entry may name a group that is defined
	// later in the scripts. An unknown name yields no response.
	const int slot = m_Responses.Find(name);
	if (slot == m_Responses.InvalidIndex())
		return false;
	return PickFromSlot(slot, filter, picked, pickedGroup, verbose, depth);
}

bool CResponseSystem::PickFromSlot(int slot, IResponseFilter *filter, const Response *&picked,
	const ResponseGroup *&pickedGroup, bool verbose, int depth)
{
	// Responses that name groups are followed at most this deep, so groups
	// that name each other end.
	constexpr int MAX_DEPTH = 16;
	// The rule's own group has depth 0, so a chain may pass through 17 groups before the search
	// gives up.
	if (depth > MAX_DEPTH || !m_Responses.IsValidIndex(slot))
		return false;
	ResponseGroup &group = *m_Responses[slot];
	if (!group.m_bEnabled || group.m_List.Count() == 0)
		return false;

	int index = -1;
	if (group.m_bSequential)
	{
		// A position past the end (a restored game whose group has since
		// shrunk) counts as the end, or the search below would never meet
		// its start again.
		if (group.m_nCurrentIndex > group.m_List.Count())
			group.m_nCurrentIndex = static_cast<uint8>(group.m_List.Count());
		// Takes entries in list order from the saved position, skipping those the filter refuses.
		// In a group of 3 at position 1, with entry 1 refused, entry 2 is taken and the position
		// is left at 3.
		const int start = group.m_nCurrentIndex;
		int i = start;
		while (true)
		{
			group.m_nCurrentIndex = static_cast<uint8>(i + 1);
			if (i >= group.m_List.Count())
			{
				// The end of a norepeat group shuts it, and later picks return at the enabled
				// check above. Other groups go on from the first entry.
				if (group.m_bNoRepeat)
				{
					group.m_bEnabled = 0;
					return false;
				}
				i = 0;
				group.m_nCurrentIndex = 0;
			}
			const Response &candidate = group.m_List[i];
			if (!filter || filter->AcceptsResponse(static_cast<ResponseType>(candidate.type), candidate.value))
			{
				index = i;
				break;
			}
			i = group.m_nCurrentIndex;
			// Back at the starting position, the filter has refused each entry, so the search has
			// to stop here.
			if (i == start)
				return false;
		}
	}
	else
	{
		index = PickFromGroup(group, filter);
		if (index == -1)
			return false;
	}

	if (verbose)
	{
		IndentedMessage(depth, "%s\n", m_Responses.GetElementName(slot));
		IndentedMessage(depth, "{\n");
		PrintGroup(group, index, depth);
	}

	const Response &result = group.m_List[index];
	bool found;
	// The entry was already marked or passed over in this group, so it stays used even if the
	// group it names gives nothing.
	if (result.type == RESPONSE_RESPONSE)
		found = PickFromNamedGroup(result.value, filter, picked, pickedGroup, verbose, depth + 1);
	else
	{
		// The result points into the group's own list and is valid only while the loaded rules
		// stay in place.
		picked = &result;
		pickedGroup = &group;
		found = true;
	}
	if (verbose)
		IndentedMessage(depth, "}\n");
	return found;
}

// Picks an entry for a group that is not sequential and returns its index, or -1. A response whose
// count equals the group's is used up for this cycle. Raising the group's count opens all of them
// again at once: with the group at 1 and entries at 1, 1 and 0 only the third is open, and once it
// is used the group moves to 2 and all three are open.
int CResponseSystem::PickFromGroup(ResponseGroup &group, IResponseFilter *filter)
{
	const int count = group.m_List.Count();
	if (count == 0)
		return -1;
	CUtlVector<int> refused;
	const bool deplete = group.m_bDepleteBeforeRepeat != 0;

	// Refused entries are marked as used for the length of this call, so the later steps need no
	// filter test of their own. The list remembers them so that the marks can be taken back.
	if (deplete && filter)
	{
		for (int i = 0; i < count; i++)
		{
			Response &response = group.m_List[i];
			if (response.depletioncount != group.m_nDepletionCount &&
				!filter->AcceptsResponse(static_cast<ResponseType>(response.type), response.value))
			{
				refused.AddToTail(i);
				response.depletioncount = group.m_nDepletionCount;
			}
		}
	}

	auto allUsed = [&group, count]()
	{
		for (int i = 0; i < count; i++)
		{
			if (group.m_List[i].depletioncount != group.m_nDepletionCount)
				return false;
		}
		return true;
	};

	if (deplete && allUsed())
	{
		group.m_nDepletionCount++;
		if (filter)
		{
			// The marks from the first pass carry the old cycle number and no longer count, so the
			// filter is asked again, this time about the whole list.
			refused.RemoveAll();
			for (int i = 0; i < count; i++)
			{
				Response &response = group.m_List[i];
				if (!filter->AcceptsResponse(static_cast<ResponseType>(response.type), response.value))
				{
					refused.AddToTail(i);
					response.depletioncount = group.m_nDepletionCount;
				}
			}
		}
		// Still nothing open at the start of a new cycle means that the filter refuses the whole
		// group.
		if (allUsed())
			return -1;
		// A norepeat group may not begin a second cycle, so it is disabled instead.
		if (group.m_bNoRepeat)
		{
			group.m_bEnabled = 0;
			return -1;
		}
	}

	int pick = -1;
	if (deplete)
	{
		// Open displayfirst entries go before the rest, in list order and without a draw.
		for (int i = 0; i < count && pick == -1; i++)
		{
			const Response &response = group.m_List[i];
			if (response.first && response.depletioncount != group.m_nDepletionCount)
				pick = i;
		}
		if (pick == -1)
		{
			// A displaylast entry is taken only when no other kind is open. If several are left,
			// they go in list order.
			int firstLast = -1;
			bool onlyLastLeft = true;
			for (int i = 0; i < count; i++)
			{
				const Response &response = group.m_List[i];
				if (response.depletioncount == group.m_nDepletionCount)
					continue;
				if (response.last)
				{
					if (firstLast == -1)
						firstLast = i;
				}
				else
					onlyLastLeft = false;
			}
			if (firstLast != -1 && onlyLastLeft)
				pick = firstLast;
		}
	}

	// A weighted draw in one pass: each entry replaces the current pick with a chance of its
	// weight over the total so far. With weights 1 and 3, the first is taken at once and the
	// second replaces it with chance 3/4, which leaves the first 1/4.
	if (pick == -1)
	{
		float total = 0.0f;
		for (int i = 0; i < count; i++)
		{
			const Response &response = group.m_List[i];
			if (deplete && (response.depletioncount == group.m_nDepletionCount || response.last))
				continue;
			const float weight = HalfToFloat(response.weight);
			const int previous = pick;
			bool chosen = false;
			if (total == 0.0f)
			{
				pick = i;
				chosen = true;
			}
			total += weight;
			// While the total is still 0 the latest entry is held, so a group with only zero
			// weights gives its last candidate. Once the total is positive, an entry of weight 0
			// cannot win.
			if (total == 0.0f)
			{
				pick = i;
				chosen = true;
			}
			else if (DrawFloat(0.0f, total) < weight)
			{
				pick = i;
				chosen = true;
			}
			// Without depletion nothing was marked beforehand, so the filter is asked when an
			// entry wins. A refusal restores the earlier pick and takes the weight out again, so
			// the odds of the others are as if the entry were not there.
			if (!deplete && chosen && filter &&
				!filter->AcceptsResponse(static_cast<ResponseType>(response.type), response.value))
			{
				pick = previous;
				total -= weight;
			}
		}
	}

	if (deplete && pick != -1)
		group.m_List[pick].depletioncount = group.m_nDepletionCount;
	if (filter && deplete)
	{
		// Sets the refused entries back to 0, so they are open again for a later call whose filter
		// may accept them.
		for (int i = 0; i < refused.Count(); i++)
			group.m_List[refused[i]].depletioncount = 0;
	}
	return pick;
}

void CResponseSystem::PrintGroup(const ResponseGroup &group, int picked, int depth) const
{
	for (int i = 0; i < group.m_List.Count(); i++)
	{
		const Response &response = group.m_List[i];
		IndentedMessage(depth + 1, "%s%20s : %40s %5.3f\n", i == picked ? "-> " : "   ",
			AI_Response::TypeName(response.type), response.value, static_cast<double>(HalfToFloat(response.weight)));
	}
}

// Lists the responses of all groups, disabled ones included, without changing any play state. The
// objects are made with new and handed to the caller, who has to delete them.
void CResponseSystem::CollectResponses(CUtlVector<AI_Response *> &responses)
{
	const AI_ResponseCriteria empty;
	for (int g = m_Responses.First(); g != m_Responses.InvalidIndex(); g = m_Responses.Next(g))
	{
		const ResponseGroup &group = *m_Responses[g];
		for (int i = 0; i < group.m_List.Count(); i++)
		{
			const Response &response = group.m_List[i];
			// An entry that names a group has no content of its own, and the entries of that group
			// are collected when the loop reaches it.
			if (response.type == RESPONSE_RESPONSE)
				continue;
			AI_Response *made = new AI_Response;
			made->Init(static_cast<ResponseType>(response.type), response.value, &empty, group.m_GroupParams, nullptr,
				nullptr);
			responses.AddToTail(made);
		}
	}
}
