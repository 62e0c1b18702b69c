// Area portals with any keys and typed inputs: the input's first byte picks
// func_areaportal or func_areaportalwindow (with a named target brush and
// background brush), then each line is "key value" (before a line "-") or
// "input value" (after it). Whatever the text, the portal spawns, starts the
// level, takes its inputs and uses, answers the visibility set-up of a
// client from several points with and without a portal plane, and removing
// everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "server/core/gameinterface.h"
#include "server/core/io/variant.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/areaportal.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/plane.h"

namespace
{
const char *const kClasses[] = {"func_areaportal", "func_areaportalwindow"};
const size_t kAreaPortalMaxLines = 64;

// Gives every portal the plane x = 0 facing +x while m_bPlane is set.
class CPlaneEngine : public CFakeEngine
{
public:
	bool GetAreaPortalPlane(const Vector &viewOrigin, int portalNumber, Plane *plane) override
	{
		if (!m_bPlane)
			return false;
		*plane = Plane{};
		plane->normal = Vector(1, 0, 0);
		return true;
	}
	bool m_bPlane = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context(std::make_unique<CPlaneEngine>());
		CPlaneEngine &engine = static_cast<CPlaneEngine &>(context.Engine());
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flCurTime = 5.0f;
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-1, -32, -32), Vector(1, 32, 32));
		engine.AddModel("*2", MODEL_TYPE_BRUSH, Vector(-1, -32, -32), Vector(1, 32, 32));
		CBaseEntity *pane = context.Make<CBaseEntity>("func_brush", "pane");
		pane->AssignModel("*1");
		CBaseEntity *backdrop = context.Make<CBaseEntity>("func_brush", "backdrop");
		backdrop->AssignModel("*2");
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");

		CBaseEntity *entity = CreateEntityByName(kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))]);
		if (!entity)
			abort();
		entity->ApplyKeyValue("target", "pane");
		entity->ApplyKeyValue("BackgroundBModel", "backdrop");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kAreaPortalMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
			entity->ApplyKeyValue(key.c_str(), value.c_str());
		});
		std::string word, rest;
		RunEntitySpawn(entity);
		entity->ActivateOnLevelStart();
		for (++line; line < lines.size() && !entity->IsMarkedForDeletion(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			variant_t value;
			value.AssignString(MakePooledString(rest.c_str()));
			entity->ReceiveInput(word.c_str(), player, player, value, 0);
			entity->ReceiveUse(player, player, atoi(rest.c_str()), 0.0f);
		}

		uint8 set[64];
		for (int plane = 0; plane < 2; ++plane)
		{
			engine.m_bPlane = plane != 0;
			for (float x : {-1000.0f, -79.0f, 0.0f, 505.0f, 1e30f})
			{
				player->SetAbsoluteOrigin(Vector(x, 0, 0));
				g_ServerGameClients.ClientSetupVisibility(entity->GetEdict(), player->GetEdict(), set, sizeof(set));
			}
		}

		context.RemoveListedEntities();
		if (!context.Leftovers().empty() || g_AreaPortals.Count() != 0)
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
