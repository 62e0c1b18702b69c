// Constraint and force entities with any keys and typed inputs over the
// host's physics: the input's first byte picks the class, then each line is
// "key value" (before a line "-") or "input value" (after it). Two boxes
// ("a", with an anchor "hook", and "b") and the world stand ready to be
// attached. Whatever the text, the entity spawns, starts the level, takes
// its inputs with a physics step after each (breaks included), and removing
// everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "game_shared/entity/movekinds.h"
#include "host/physics/physics.h"
#include "iotestentity.h"
#include "server/core/io/variant.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physconstraint.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
// The input's first byte, modulo the 12 entries, is the index: byte 13 gives 1, "phys_ballsocket".
// Reordering or inserting names changes which class a stored input exercises.
const char *const kConstraintClasses[] = {"phys_hinge", "phys_ballsocket", "phys_slideconstraint", "phys_constraint",
	"phys_pulleyconstraint", "phys_lengthconstraint", "phys_ragdollconstraint", "phys_thruster", "phys_torque",
	"phys_motor", "phys_keepupright", "physics_cannister"};
const size_t kMaxLines = 64;

// Entity and physics object point at each other, through pGameData and m_pPhysicsObject, and both
// get the same origin so that they start in agreement. The object comes from the environment
// passed in, which therefore has to outlive the entity's use of it.
CBaseEntity *MakeBox(CEntityTestContext &context, IPhysicsEnvironment &environment, const CPhysCollide &box,
	const char *name, const Vector &origin)
{
	CBaseEntity *entity = context.Make<CIoTestEntity>("prop_test", name);
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.pGameData = entity;
	entity->m_pPhysicsObject = environment.CreatePolyObject(&box, 0, origin, QAngle(0, 0, 0), &params);
	entity->m_pPhysicsObject->Wake();
	entity->SetMoveKind(MOVETYPE_VPHYSICS);
	entity->SetAbsoluteOrigin(origin);
	return entity;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// At least one byte is needed: data[0] picks the class, and size - 1 would wrap around for an
	// empty input.
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		// Declared outside the context's block, so it is destroyed after the context and the
		// entities' physics objects never outlast their environment.
		CPhysicsEnvironment environment;
		environment.SetGravity(Vector(0, 0, -600));
		environment.SetConstraintEventHandler(PhysConstraintEvents());
		// The globals will point at objects local to this call, so the previous values are kept to
		// be put back before those objects go.
		IPhysicsEnvironment *savedEnvironment = g_pPhysicsEnvironment;
		IPhysicsObject *savedWorld = g_pWorldPhysicsObject;
		g_pPhysicsEnvironment = &environment;
		const CPhysCollide ground(Vector(-512, -512, -16), Vector(512, 512, 0));
		const CPhysCollide box(Vector(-4, -4, -4), Vector(4, 4, 4));
		PhysObjectParams params = {};
		params.mass = 1.0f;
		g_pWorldPhysicsObject = environment.CreatePolyObjectStatic(&ground, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		{
			CEntityTestContext context;
			CFakeEngine &engine = context.Engine();
			engine.Globals().m_nMaxClients = 1;
			// The clock starts consistent: 1000 ticks of 0.015 seconds are 15 seconds.
			engine.Globals().m_nTickCount = 1000;
			engine.Globals().m_flCurTime = 15.0f;
			engine.Globals().m_flIntervalPerTick = 0.015f;
			CBaseEntity *a = MakeBox(context, environment, box, "a", Vector(0, 0, 64));
			MakeBox(context, environment, box, "b", Vector(32, 0, 64));
			CBaseEntity *anchor = context.Make<CConstraintAnchor>("info_constraint_anchor", "hook");
			anchor->StoreMoveParent(a);
			RunEntitySpawn(anchor);

			const char *classname = kConstraintClasses[data[0] % (sizeof(kConstraintClasses) / sizeof(kConstraintClasses[0]))];
			CBaseEntity *entity = CreateEntityByName(classname);
			if (entity)
			{
				context.Track(entity);
				entity->SetAbsoluteOrigin(Vector(16, 0, 64));
				const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxLines);
				size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
					entity->ApplyKeyValue(key.c_str(), value.c_str());
				});
				RunEntitySpawn(entity);
				// Spawning can already mark the entity for deletion; it is then neither activated
				// nor given inputs.
				if (!entity->IsMarkedForDeletion())
					entity->ActivateOnLevelStart();
				std::string word, rest;
				// The first ++line steps over the "-" line. The deletion mark is tested again each
				// round because an input or a think may set it.
				for (++line; line < lines.size() && !entity->IsMarkedForDeletion(); ++line)
				{
					SplitFirstWord(lines[line], word, rest);
					variant_t value;
					// Every input arrives as a float; text that is no number becomes 0.
					value.AssignFloat(static_cast<float>(atof(rest.c_str())));
					entity->ReceiveInput(word.c_str(), a, a, value, 0);
					// Game time runs far ahead of the simulation so that delayed thinks come due:
					// after two lines it is 16.0, while physics has advanced only 0.03 seconds.
					engine.Globals().m_flCurTime += 0.5f;
					engine.Globals().m_nTickCount += 33;
					entity->RunThink();
					PhysicsStep(0.015f);
				}
			}
			// Removal comes first, then the delete list is emptied, and only then can leftovers be
			// counted. All of it happens while the physics globals are still set.
			context.RemoveListedEntities();
			gEntList.CleanupDeleteList();
			ConstraintAnchorList()->OnLevelUnloadAfterEntities();
			if (!context.Leftovers().empty())
				abort();
		}
		g_pPhysicsEnvironment = savedEnvironment;
		g_pWorldPhysicsObject = savedWorld;
	}
	// Pooled strings are freed last, after the entities that may refer to them.
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
