// Map entity text of the world and its neighbours ("worldspawn", "infodecal",
// "ai_sound") through the map parser into the real entities' keys: every
// block is read and its keys applied, whatever they hold. The world's bounds
// take only three decimal numbers: whatever the text, they stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fuzzcheck.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/mapentities.h"
#include "server/effects/soundent.h"
#include "server/mapents/mapdecals.h"
#include "server/mapents/world.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
// Creates only the three classes (the rest of the text is skipped).
class CWorldKeysFilter final : public IMapEntityFilter
{
public:
	bool ShouldCreateEntity(const char *classname) override
	{
		return !strcmp(classname, "worldspawn") || !strcmp(classname, "infodecal") || !strcmp(classname, "ai_sound");
	}
	CBaseEntity *CreateEntity(const char *classname) override { return CreateEntityByName(classname); }
};

} // namespace

// Reads every block of the text, checks the world's bounds, and removes
// what was made; false when entity memory is left.
bool ParseBlocks(const char *text)
{
	CEntityTestContext context;
	CWorldKeysFilter filter;
	const char *position = text;
	for (int blocks = 0; position && *position && blocks < 256; blocks++)
	{
		CBaseEntity *entity = nullptr;
		const char *next = MapEntity_ParseEntity(entity, position, &filter);
		if (entity)
		{
			context.Track(entity);
			CWorld *world = dynamic_cast<CWorld *>(entity);
			if (world && (!IsFinite(world->m_WorldMins) || !IsFinite(world->m_WorldMaxs)))
				abort();
		}
		if (!next || next <= position)
			break;
		position = next;
	}
	context.RemoveEntities();
	return context.Leftovers().empty();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 16384)
		return 0;
	SpewOutputFunc(QuietSpew);
	if (!ParseBlocks(std::string(reinterpret_cast<const char *>(data), size).c_str()))
		abort();
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
