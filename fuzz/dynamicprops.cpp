// Dynamic props, ornaments, glass surfaces and panes, dust brushes, LOD
// brushes, occluders, entity blockers, physics prop variants, ropes, the
// ragdoll manager and the impulse entities with any keys and typed inputs:
// the input's first byte picks the class, then each line is "key value"
// (before a line "-") or "input value" (after it). A class this build does
// not know is simply not created. Then the lines, as words, are given to
// "prop_dynamic_create", "ent_rotate" and "test_entity_blocker". Whatever the
// text nothing crashes, hangs or leaks, and removing everything gives every
// entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fakemodelmaterials.h"
#include "fuzzlines.h"
#include "host/physics/physicscollision.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testmodels.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// The first byte modulo the table's 24 entries is the index, so 30 picks entry 6,
// "func_dustmotes". Adding, removing or reordering names changes which class an existing input
// reaches.
const char *const kDynamicPropClasses[] = {"prop_dynamic", "prop_dynamic_override", "dynamic_prop", "prop_dynamic_ornament",
	"func_breakable_surf", "window_pane", "func_dustmotes", "func_dustcloud", "env_dustpuff", "func_lod",
	"func_occluder", "entity_blocker", "func_smokevolume", "prop_door_rotating", "prop_sphere", "prop_physics_multiplayer",
	"prop_physics_respawnable", "func_physbox_multiplayer", "game_ragdoll_manager", "move_rope", "keyframe_rope",
	"env_physexplosion", "env_physimpact", "point_push"};
const char *const kCommands[] = {"prop_dynamic_create", "ent_rotate", "test_entity_blocker"};
const size_t kDynamicPropMaxLines = 64;

// Builds an argument list with the command name as word 0, sets it as the engine's current command
// and runs the command, whose Run() takes no arguments itself. The limit of 8 counts the name, so
// at most seven words of the line get through.
void RunCommandWords(CFakeEngine &engine, const char *command, const std::string &line)
{
	std::vector<std::string> words = {command};
	std::string word, rest = line;
	while (!rest.empty() && words.size() < 8)
	{
		// The source is a copy because the same call writes the remainder into rest.
		SplitFirstWord(std::string(rest), word, rest);
		// An empty word ends the loop even if rest still holds text, so it can't spin and no blank
		// argument is passed.
		if (word.empty())
			break;
		words.push_back(word);
	}
	engine.SetCommand(words);
	// Variables and commands share this base class, so IsExecutable() must hold before the cast to
	// ConCommand. An unregistered name is skipped.
	if (ConCommandBase *base = ConVar_FindCommandBase(command); base && base->IsExecutable())
		static_cast<ConCommand *>(base)->Run();
	engine.SetCommand({});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// At least one byte is needed: data[0] picks the class, and data[size - 1] is read later for
	// the damage.
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = static_cast<CFakeEngine &>(context.Engine());
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flCurTime = 5.0f;
		engine.Globals().m_nTickCount = 333;
		CPhysicsCollision collision;
		IPhysicsCollision *savedCollision = g_pCollisionModels;
		g_pCollisionModels = &collision;
		CStandInPhysicsEnvironment physics;
		g_pPhysicsEnvironment = &physics;
		const CPhysCollide box(Vector(-32, -32, -32), Vector(32, 32, 32));
		const CPhysCollide *parts[] = {&box};
		const PhysCollideSet collide = {1, parts, "solid { \"index\" \"0\" \"mass\" \"50\" }"};
		const int brush = engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-1, 0, 0), Vector(1, 48, 24));
		engine.SetCollisionModelSet(brush, &collide);
		CFakeModelMaterials materials;
		materials.SetModelMaterials(brush, {"glass/window"});
		CTestModels models(engine);
		MdlModel source = testmodels::AnimModel();
		source.name = "machine";
		source.keyValues = "bone_followers { \"bone\" \"root\" }";
		const int machine = models.Add("models/machine.mdl", source);
		engine.SetCollisionModelSet(machine, &collide);
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");

		CBaseEntity *entity = CreateEntityByName(kDynamicPropClasses[data[0] % (sizeof(kDynamicPropClasses) / sizeof(kDynamicPropClasses[0]))]);
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kDynamicPropMaxLines);
		if (entity)
		{
			// Set before the input's own keys, so a "model" line in the input can still replace
			// it.
			entity->ApplyKeyValue("model", dynamic_cast<CBaseAnimating *>(entity) ? "models/machine.mdl" : "*1");
			// Default corners of an upright pane at x = 0, 48 units along y and 24 high, matching
			// the extent of the brush model "*1".
			entity->ApplyKeyValue("lowerleft", "0 0 0");
			entity->ApplyKeyValue("upperleft", "0 0 24");
			entity->ApplyKeyValue("lowerright", "0 48 0");
			entity->ApplyKeyValue("upperright", "0 48 24");
			size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
				entity->ApplyKeyValue(key.c_str(), value.c_str());
			});
			std::string word, rest;
			RunEntitySpawn(entity);
			// line stands on the "-" here, and the first ++line steps past it. An input may remove
			// the entity, so the mark is tested before each one.
			for (++line; line < lines.size() && !entity->IsMarkedForDeletion(); ++line)
			{
				SplitFirstWord(lines[line], word, rest);
				variant_t value;
				value.AssignString(MakePooledString(rest.c_str()));
				entity->ReceiveInput(word.c_str(), player, player, value, 0);
			}
			if (!entity->IsMarkedForDeletion())
			{
				// Damage follows the input's length and its type bits the last byte: 20 bytes give
				// 20 damage with an upward force of 200.
				const float amount = static_cast<float>(size);
				entity->TakeDamage(CTakeDamageInfo(player, player, Vector(0, 0, amount * 10.0f), Vector(0, 0, 0),
					amount, static_cast<int>(data[size - 1])));
			}
			// A few ticks of thinks and queued outputs.
			for (int tick = 0; tick < 40 && !entity->IsMarkedForDeletion(); ++tick)
			{
				engine.Globals().m_nTickCount++;
				engine.Globals().m_flCurTime += engine.Globals().m_flIntervalPerTick;
				// Thinks run before the queue, so an output that a think fires and that is already
				// due goes out in the same tick.
				PhysicsRunDueThinks(entity, THINK_RUN_ALL);
				g_EntityEventQueue.DeliverDueEvents();
			}
		}
		for (size_t i = 0; i < lines.size() && i < 6; ++i)
			RunCommandWords(engine, kCommands[i % 3], lines[i]);

		// Pending events are dropped first, so none stays queued for an entity about to be
		// removed.
		g_EntityEventQueue.Clear();
		context.RemoveListedEntities();
		// Aborting turns leftover entity memory into a crash the fuzzer reports.
		if (!context.Leftovers().empty())
			abort();
		// Both globals point at locals of this block, so they are reset before those are
		// destroyed.
		g_pPhysicsEnvironment = nullptr;
		g_pCollisionModels = savedCollision;
	}
	// Runs after the block has closed, when the context and its entities no longer need their
	// pooled strings.
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
