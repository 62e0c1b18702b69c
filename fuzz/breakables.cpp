// Breakable brushes, pushables, physics boxes, converters, mass-centre
// points, physics props and gib managers with any keys and typed inputs: the
// input's first byte picks the class, then each line is "key value" (before
// a line "-") or "input value" (after it), applied to an entity of that
// class on a brush model with collision data (props: a studio model whose
// collision text has "break" blocks) in a running level with physics. Whatever the text, the
// entity spawns, takes its inputs, a hit, a player's touch and a physics
// contact without crashing, and removing everything gives every entity's
// memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "host/physics/physicscollision.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/variant.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/explosion.h"
#include "server/mapents/breakable.h"
#include "server/physics/physbox.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testmodels.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
const char *const kBreakableClasses[] = {"func_breakable", "func_pushable", "func_physbox", "phys_convert",
	"info_mass_center", "prop_physics_override", "game_gib_manager"};
const size_t kMaxLines = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = static_cast<CFakeEngine &>(context.Engine());
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flCurTime = 5.0f;
		CPhysicsCollision collision;
		IPhysicsCollision *savedCollision = g_pCollisionModels;
		g_pCollisionModels = &collision;
		CStandInPhysicsEnvironment physics;
		g_pPhysicsEnvironment = &physics;
		const CPhysCollide box(Vector(-32, -32, -32), Vector(32, 32, 32));
		const CPhysCollide *parts[] = {&box};
		const PhysCollideSet collide = {1, parts, "solid { \"index\" \"0\" \"mass\" \"50\" }"};
		const int model = engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-32, -32, -32), Vector(32, 32, 32));
		engine.SetCollisionModelSet(model, &collide);
		CTestModels models(engine);
		MdlModel crateSource = testmodels::OneBoneModel("crate");
		crateSource.boxMin = Vector(-16, -16, -16);
		crateSource.boxMax = Vector(16, 16, 16);
		crateSource.keyValues = "prop_data { health 20 }";
		const int crate = models.Add("models/crate.mdl", crateSource);
		models.Add("models/board.mdl", testmodels::OneBoneModel("board"));
		const PhysCollideSet crateCollide = {1, parts,
			"solid { \"index\" \"0\" \"mass\" \"20\" }\n"
			"break { \"model\" \"board\" \"burst\" \"50\" }\nbreak { \"model\" \"crate\" \"fadetime\" \"0\" }"};
		engine.SetCollisionModelSet(crate, &crateCollide);
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		player->AssignLocalVelocity(Vector(400.0f, 0.0f, 0.0f));

		CBaseEntity *entity = CreateEntityByName(kBreakableClasses[data[0] % (sizeof(kBreakableClasses) / sizeof(kBreakableClasses[0]))]);
		if (!entity)
			abort();
		entity->ApplyKeyValue("model", dynamic_cast<CBaseAnimating *>(entity) ? "models/crate.mdl" : "*1");
		entity->ApplyKeyValue("targetname", "crate");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
			entity->ApplyKeyValue(key.c_str(), value.c_str());
		});
		std::string word, rest;
		RunEntitySpawn(entity);
		for (++line; line < lines.size() && !entity->IsMarkedForDeletion(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			variant_t value;
			value.AssignString(MakePooledString(rest.c_str()));
			entity->ReceiveInput(word.c_str(), player, player, value, 0);
		}
		if (!entity->IsMarkedForDeletion())
		{
			const float amount = static_cast<float>(size);
			entity->TakeDamage(CTakeDamageInfo(player, player, Vector(0, 0, amount * 10.0f), Vector(0, 0, 0),
				amount, static_cast<int>(data[size - 1])));
		}
		if (CBreakable *breakable = dynamic_cast<CBreakable *>(entity); breakable && !entity->IsMarkedForDeletion())
		{
			breakable->BreakTouch(player);
			CGameCollisionEvent event{};
			event.pObjects[0] = entity->PhysicsObject();
			event.pObjects[1] = player->PhysicsObject();
			event.pEntities[0] = entity;
			event.pEntities[1] = player;
			event.preVelocity[1] = Vector(600.0f, 0.0f, 0.0f);
			event.collisionSpeed = 600.0f;
			if (event.pObjects[0])
				entity->PhysicsCollided(0, &event);
			g_CollisionEvents.ApplyQueuedDamage();
		}

		context.RemoveListedEntities();
		if (!context.Leftovers().empty())
			abort();
		g_pPhysicsEnvironment = nullptr;
		g_pCollisionModels = savedCollision;
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
