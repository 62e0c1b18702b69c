// Output connection texts, as map keys and through the "AddOutput" input:
// each line of the input is handed first to the connection parser directly,
// then to an entity's "AddOutput" input, and the entity's outputs are fired
// into the event queue. Whatever the text, a connection's fields are the
// comma-separated pieces of the text cut to 255 characters, "AddOutput"
// connects exactly the output its first word names (when the text has a
// blank), and every connection and queued event goes back to its pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/io/eventqueue.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/mapkeys.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// A server-only entity with two outputs whose keys are the only keys it
// takes, so that "AddOutput" can change nothing but its outputs.
class CFuzzEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC()

	CFuzzEntity() : CBaseEntity(true) {}

	bool ApplyKeyValue(const char *key, const char *value) override
	{
		const DataDescMap *map = GetDataDescription();
		return ParseKeyIntoFields(this, map->fields, map->fieldCount, key, value);
	}

	CBaseEntityOutput m_OnA;
	CBaseEntityOutput m_OnB;
};
} // namespace

BEGIN_DATADESC(CFuzzEntity)
	DEFINE_OUTPUT(m_OnA, "OnA"),
	DEFINE_OUTPUT(m_OnB, "OnB"),
END_DATADESC()

namespace
{
// The fields of a connection text by the rules of the format.
std::vector<std::string> SplitConnection(const std::string &text)
{
	std::vector<std::string> fields;
	size_t start = 0;
	while (fields.size() < 5)
	{
		const size_t comma = text.find(',', start);
		const std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
		fields.push_back(field.substr(0, 255));
		if (comma == std::string::npos)
			break;
		start = comma + 1;
	}
	fields.resize(5);
	return fields;
}

bool SameText(string_t pooled, const std::string &expected)
{
	if (expected.empty())
		return pooled == nullptr;
	return pooled && V_CompareNoCase(pooled, expected.c_str()) == 0;
}

void CheckAction(const CEventAction &action, const std::string &text)
{
	if (text.empty())
	{
		if (action.m_iTarget || action.m_iTargetInput || action.m_iParameter || action.m_flDelay != 0.0f ||
			action.m_nTimesToFire != -1)
			abort();
		return;
	}
	const std::vector<std::string> fields = SplitConnection(text);
	if (!SameText(action.m_iTarget, fields[0]) || !SameText(action.m_iTargetInput, fields[1].empty() ? "Use" : fields[1]) ||
		!SameText(action.m_iParameter, fields[2]))
		abort();
	if (action.m_nTimesToFire == 0)
		abort();
}

alignas(16) unsigned char s_EntityMemory[sizeof(CFuzzEntity)];
CEngineGlobals s_Globals;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	gpGlobals = &s_Globals;
	s_Globals.m_flCurTime = 5.0f;

	const int actionsBefore = EntityListPoolCount();
	const int eventsBefore = EventQueuePoolCount();

	memset(s_EntityMemory, 0, sizeof(s_EntityMemory));
	CFuzzEntity *entity = ::new (s_EntityMemory) CFuzzEntity;
	entity->FinishConstruction("fuzz_entity");

	const std::string input(reinterpret_cast<const char *>(data), size);
	size_t start = 0;
	int lines = 0;
	while (start <= input.size() && lines++ < 512)
	{
		size_t end = input.find('\n', start);
		if (end == std::string::npos)
			end = input.size();
		const std::string line = input.substr(start, end - start).c_str();
		start = end + 1;

		{
			CEventAction action(line.c_str());
			CheckAction(action, line);
		}

		const int countA = entity->m_OnA.ActionCount();
		const int countB = entity->m_OnB.ActionCount();
		variant_t value;
		value.AssignString(MakePooledString(line.c_str()));
		entity->ReceiveInput("AddOutput", entity, entity, value, 0);

		// What "AddOutput" sees: the first 259 characters; the key before
		// the first blank.
		const std::string kept = line.substr(0, 259);
		const size_t blank = kept.find(' ');
		const std::string key = blank == std::string::npos ? std::string() : kept.substr(0, blank);
		const bool toA = blank != std::string::npos && V_CompareNoCase(key.c_str(), "OnA") == 0;
		const bool toB = blank != std::string::npos && V_CompareNoCase(key.c_str(), "OnB") == 0;
		if (entity->m_OnA.ActionCount() != countA + (toA ? 1 : 0) ||
			entity->m_OnB.ActionCount() != countB + (toB ? 1 : 0))
			abort();
		if (toA || toB)
		{
			std::string connection = kept.substr(blank + 1);
			for (char &c : connection)
			{
				if (c == ':')
					c = ',';
			}
			CEventAction *added = toA ? entity->m_OnA.m_ActionList : entity->m_OnB.m_ActionList;
			CheckAction(*added, connection);
		}

		// Fire both outputs: connections that run out remove themselves.
		entity->m_OnA.FireWithoutValue(entity, entity, 0.5f);
		value.AssignFloat(1.0f);
		entity->m_OnB.Fire(value, nullptr, entity, 0.0f);
		g_EntityEventQueue.Clear();
	}

	g_EntityEventQueue.Clear();
	entity->~CFuzzEntity();
	if (EntityListPoolCount() != actionsBefore || EventQueuePoolCount() != eventsBefore)
		abort();
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
