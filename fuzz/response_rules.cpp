// Response rules script text through the reader, then queries. The input is
// up to three parts split by zero bytes: the script, the text served for
// every "#include" (as scripts/inc.txt, scripts/talker/inc.txt), and query
// lines "key value" that make criteria sets (one set per blank-line block;
// each line is also split as a context list). Whatever the text, the load
// ends without a fatal error, every answer is a type the records know with a
// name that fits its buffer, an answer without a matching rule says nothing,
// and the rules can be freed and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "memoryfilesystem.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/stringpool.h"

namespace
{
class CFuzzRules final : public CResponseSystem
{
public:
	void ReleaseSystem() override { Clear(); }
	const char *ScriptFile() override { return "scripts/fuzz.txt"; }
};

// A filter that refuses every other question, to walk the refusal paths.
class CAlternatingFilter final : public IResponseFilter
{
public:
	bool AcceptsResponse(ResponseType, const char *) override { return (++m_nAsked & 1) != 0; }
	int m_nAsked = 0;
};

std::vector<std::string> SplitParts(const std::string &input)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (parts.size() < 2)
	{
		const size_t zero = input.find('\0', start);
		if (zero == std::string::npos)
			break;
		parts.push_back(input.substr(start, zero - start));
		start = zero + 1;
	}
	parts.push_back(input.substr(start));
	while (parts.size() < 3)
		parts.emplace_back();
	return parts;
}

void CheckResponse(const AI_Response &response, bool matched)
{
	if (response.GetType() < RESPONSE_NONE || response.GetType() >= NUM_RESPONSES)
		abort();
	if (strlen(response.GetResponse()) > static_cast<size_t>(AI_Response::MAX_NAME_LENGTH) ||
		strlen(response.GetMatchingRule()) > static_cast<size_t>(AI_Response::MAX_NAME_LENGTH))
		abort();
	// Without a matching rule the answer says nothing.
	if (!matched && (response.GetType() != RESPONSE_NONE || response.GetResponse()[0] != '\0'))
		abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 16384)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		static CEntityTestContext context;
		static CMemoryFileSystem files;
		IFileSystem *saved = g_pFullFileSystem;
		g_pFullFileSystem = &files;

		const std::vector<std::string> parts = SplitParts(std::string(reinterpret_cast<const char *>(data), size));
		files.RemoveAllFiles();
		files.AddFile("scripts/inc.txt", parts[1]);
		files.AddFile("scripts/talker/inc.txt", parts[1]);

		CFuzzRules rules;
		CFatalErrorTrap trap;
		for (int load = 0; load < 2; load++)
		{
			CStringPool filesRead;
			rules.LoadFromBuffer("scripts/fuzz.txt", parts[0].c_str(), filesRead);

			std::istringstream queries(parts[2]);
			std::string line;
			AI_ResponseCriteria set;
			CAlternatingFilter filter;
			int asked = 0;
			auto ask = [&]()
			{
				AI_Response response;
				const bool matched = rules.SelectResponse(set, response, (asked & 1) ? &filter : nullptr);
				CheckResponse(response, matched);
				asked++;
			};
			while (std::getline(queries, line) && asked < 64)
			{
				if (line.empty())
				{
					ask();
					set = AI_ResponseCriteria();
					continue;
				}
				const size_t space = line.find(' ');
				set.SetCriterion(line.substr(0, space).c_str(),
					space == std::string::npos ? "" : line.substr(space + 1).c_str(), 1.0f);
				char key[128];
				char value[128];
				const char *rest = line.c_str();
				for (int items = 0; rest && items < 64; items++)
					rest = SplitContext(rest, key, sizeof(key), value, sizeof(value), nullptr);
			}
			ask();

			CUtlVector<AI_Response *> all;
			rules.CollectResponses(all);
			for (AI_Response *response : all)
			{
				CheckResponse(*response, true);
				delete response;
			}
			rules.ResetGroups();
			rules.Clear();
			if (rules.RuleCount() || rules.CriteriaCount() || rules.GroupCount())
				abort();
		}
		g_pFullFileSystem = saved;
	}
	SpewOutputFunc(nullptr);
	return 0;
}
