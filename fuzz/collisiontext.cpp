// Collision text through the host's key parser: blocks read as solids,
// fluids, material tables or skipped, in turn, until the text ends. Nothing may crash, hang or overrun;
// every block read must advance, and a solid's strings stay terminated.
// The same text then goes through the server's break-list reader: every
// entry's names stay terminated model paths and its collision group is the
// default, debris or pushaway.
// Then the ragdoll readers: the "collisionrules" blocks build a 24-element
// collision set that stays symmetric, and the "animatedfriction" blocks and
// the bone listing stay within their record.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "host/physics/physics.h"
#include "game_shared/physics/breakpieces.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/ragdoll.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
class CCountingKeys final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void *data, const char *key, const char *value) override
	{
		if (!key || !value)
			abort();
		++m_nKeys;
	}
	void SetDefaults(void *data) override {}
	int m_nKeys = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	static CPhysicsCollision *s_pCollision = new CPhysicsCollision;
	IVPhysicsKeyParser *parser = s_pCollision->VPhysicsKeyParserCreate(text.c_str());
	CCountingKeys keys;
	// Every block takes at least its name: no more blocks than bytes.
	for (size_t blocks = 0; !parser->Finished(); ++blocks)
	{
		if (blocks > size)
			abort();
		switch (blocks % 4)
		{
		case 0:
		{
			PhysSolid solid = {};
			parser->ParseSolid(&solid, &keys);
			if (memchr(solid.name, 0, sizeof(solid.name)) == nullptr ||
				memchr(solid.surfaceprop, 0, sizeof(solid.surfaceprop)) == nullptr ||
				memchr(solid.parent, 0, sizeof(solid.parent)) == nullptr || solid.index < 0)
				abort();
			break;
		}
		case 1:
		{
			PhysFluid fluid;
			parser->ParseFluid(&fluid, &keys);
			const Vector &n = fluid.params.surfaceNormal;
			// The plane stays a finite unit normal.
			if (memchr(fluid.surfaceprop, 0, sizeof(fluid.surfaceprop)) == nullptr || fluid.index < 0 ||
				!std::isfinite(fluid.params.surfaceDist) || std::fabs(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) - 1.0f) > 1e-3f)
				abort();
			break;
		}
		case 2:
		{
			// Room for the table and a guard past it.
			int table[PHYS_MATERIAL_TABLE_SIZE + 1] = {};
			table[PHYS_MATERIAL_TABLE_SIZE] = 0x5a5a;
			parser->ParseSurfaceTable(table, &keys);
			if (table[PHYS_MATERIAL_TABLE_SIZE] != 0x5a5a)
				abort();
			break;
		}
		default:
			parser->SkipBlock();
			break;
		}
	}
	s_pCollision->VPhysicsKeyParserDestroy(parser);

	g_pCollisionModels = s_pCollision;
	CUtlVector<BreakModelEntry> list;
	BuildBreakModelListFromText(list, text.c_str(), 0.0f, 9);
	for (int i = 0; i < list.Count(); ++i)
	{
		const BreakModelEntry &entry = list[i];
		const size_t length = strnlen(entry.modelName, sizeof(entry.modelName));
		if (length == sizeof(entry.modelName) || memchr(entry.placementName, 0, sizeof(entry.placementName)) == nullptr)
			abort();
		if (length != 0 && (length < 4 || strncasecmp(entry.modelName + length - 4, ".mdl", 4) != 0))
			abort();
		if (entry.collisionGroup != 9 && entry.collisionGroup != COLLISION_GROUP_DEBRIS &&
			entry.collisionGroup != COLLISION_GROUP_INTERACTIVE)
			abort();
	}

	// A fresh engine each run: a model's set is made once and then kept.
	CPhysics physics;
	IPhysics *savedPhysics = g_pPhysicsEngine;
	g_pPhysicsEngine = &physics;
	RagdollRecord ragdoll{};
	ragdoll.listCount = RAGDOLL_MAX_ELEMENTS;
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
		ragdoll.list[i].parentIndex = i - 1;
	PhysCollideSet collide{RAGDOLL_MAX_ELEMENTS, nullptr, text.c_str()};
	ApplyRagdollCollisionRules(ragdoll, &collide, 1);
	IPhysicsCollisionSet *set = physics.FindCollisionSet(1);
	if (!set)
		abort();
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		for (int j = 0; j < RAGDOLL_MAX_ELEMENTS; ++j)
		{
			if (set->ShouldCollide(i, j) != set->ShouldCollide(j, i))
				abort();
		}
	}
	g_pPhysicsEngine = savedPhysics;

	CRagdollAnimatedFriction friction(&ragdoll);
	IVPhysicsKeyParser *frictionParser = s_pCollision->VPhysicsKeyParserCreate(text.c_str());
	while (!frictionParser->Finished())
		frictionParser->ParseCustom(nullptr, &friction);
	s_pCollision->VPhysicsKeyParserDestroy(frictionParser);

	int bones[RAGDOLL_MAX_ELEMENTS + 1];
	bones[RAGDOLL_MAX_ELEMENTS] = 0x5a5a;
	const int boneCount = ListRagdollBoneIndices(bones, nullptr, &collide);
	if (boneCount < 0 || boneCount > RAGDOLL_MAX_ELEMENTS || bones[RAGDOLL_MAX_ELEMENTS] != 0x5a5a)
		abort();

	// TO ADD with the door options reader: the model key text "door_options"
	// and "bone_followers" blocks (read by the prop doors and the dynamic
	// props) go through their readers here too.
	return 0;
}
