// Map keys of client-only entities: each line "key value" goes to a client
// entity's ApplyKeyValue and to a client-side physics prop's, and the whole
// input, read as an entity's map text, goes to another's ParseEntityKeys and,
// as a map's entity text, to the client-side prop builder (bad entities are
// reported and skipped). Whatever the text, the entities stay
// sound: finite placement values come only from finite text, the collision
// box and the angles never hold a NaN the text did not spell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/physics/physpropclientside.h"
#include "fuzzcheck.h"
#include "fuzzlines.h"
#include "game_shared/entity/entitymapdata.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"

namespace
{

// The numbers read are decimal numbers only: never NaN or infinite.
void CheckSound(C_BaseEntity &entity)
{
	const QAngle &angles = entity.GetLocalOrientation();
	if (!IsFinite(entity.GetBoxMins()) || !IsFinite(entity.GetBoxMaxs()) || !IsFinite(entity.GetAbsoluteOrigin()) ||
		!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z))
		abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 8192)
		return 0;
	SpewOutputFunc(QuietSpew);
	CScopedTestGlobals globals(gpGlobals);
	C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
	{
		C_BaseEntity entity;
		for (const std::string &line : FuzzLines(data, size, 64))
		{
			std::string key, value;
			SplitFirstWord(line, key, value);
			entity.ApplyKeyValue(key.c_str(), value.c_str());
			CheckSound(entity);
		}
		entity.ScheduleThink(0.1f, "fuzz");
		if (entity.NextThinkTickOf("fuzz") != 7)
			abort();
	}
	{
		const std::string text(reinterpret_cast<const char *>(data), size);
		C_BaseEntity entity;
		CEntityMapData mapData(text.c_str());
		if (entity.ParseEntityKeys(&mapData))
			abort();
		CheckSound(entity);
	}
	{
		C_PhysPropClientside *prop = new C_PhysPropClientside;
		for (const std::string &line : FuzzLines(data, size, 64))
		{
			std::string key, value;
			SplitFirstWord(line, key, value);
			prop->ApplyKeyValue(key.c_str(), value.c_str());
			CheckSound(*prop);
		}
		prop->ReleaseObject();
		// Without models no prop initialises: every one made is released.
		const std::string text(reinterpret_cast<const char *>(data), size);
		MapEntity_ParseAllEntities(text.c_str());
		if (ClientSidePropList.Count() != 0)
			abort();
	}
	SpewOutputFunc(nullptr);
	return 0;
}
