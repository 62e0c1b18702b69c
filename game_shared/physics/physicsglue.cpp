/*
 * Turns collision data and its key text into physics objects in the shared environment, and takes
 * them apart again. The model and box creators pick a collision part, fill a parameter block from
 * defaults and parsed text, look up the surface index and create the object, then record it with
 * the save/restore manager; PhysDestroyObject drops that record. Solid parsing goes through the
 * shared g_SolidSetup, whose contents value belongs to the last solid parsed, so the world loader
 * reads it before parsing another. Surface properties have to be available before objects are
 * made, because without them each surface lookup gives -1.
 */
#include "game_shared/physics/physicsglue.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/contents.h"
#include "engine/ifilesystem.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/physics/physicssaverestore.h"
#include "sharedphysics.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

void LoadSurfacePropertyManifest(IPhysicsSurfaceProps *surfaceProps, IFileSystem *fileSystem)
{
	KeyValues *manifest = new KeyValues(SURFACEPROP_MANIFEST_FILE);
	// A manifest that parsed in part keeps the entries before the fault;
	// one that cannot be read, or holds nothing, stops the library.
	manifest->ReadFromFile(fileSystem, SURFACEPROP_MANIFEST_FILE, "GAME");
	if (!fileSystem || manifest->IsEmpty())
	{
		// Error ends the program, so the key tree is released before the call.
		manifest->Destroy();
		Error("Unable to load manifest file '%s'\n", SURFACEPROP_MANIFEST_FILE);
	}
	for (KeyValues *entry = manifest->FirstChild(); entry; entry = entry->NextSibling())
	{
		// The comparison answers nonzero for different names, so this branch takes the entries
		// that are not "file".
		if (V_CompareNoCase(entry->GetKeyNameText(), "file"))
		{
			Warning("surfaceprops::Init:  Manifest '%s' with bogus file type '%s', expecting 'file'\n",
				SURFACEPROP_MANIFEST_FILE, entry->GetKeyNameText());
			continue;
		}
		LoadSurfacePropertyFile(entry->ReadString(nullptr, ""), surfaceProps, fileSystem);
	}
	manifest->Destroy();
}

void LoadSurfacePropertyFile(const char *path, IPhysicsSurfaceProps *surfaceProps, IFileSystem *fileSystem)
{
	// A missing file system is treated like a script that cannot be opened and ends in the same
	// error.
	FileHandle_t file = fileSystem ? fileSystem->Open(path, "rb", "GAME") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
		Error("Unable to load surface prop file '%s' (referenced by manifest file '%s')\n", path,
			SURFACEPROP_MANIFEST_FILE);
	const unsigned int size = fileSystem->Size(file);
	std::vector<char> text(static_cast<size_t>(size) + 1, 0);
	const int read = size ? fileSystem->Read(text.data(), static_cast<int>(size), file) : 0;
	fileSystem->Close(file);
	// The buffer is one byte longer than the file to leave room for this terminator. If 6 of 10
	// bytes arrive, the text ends at index 6; an empty file or a failed read hands the parser an
	// empty string.
	text[read > 0 ? static_cast<size_t>(read) : 0] = 0;
	if (surfaceProps)
		surfaceProps->ParseSurfaceData(path, text.data());
}

// The values are matched to the fields by position, so this list has to follow the declaration
// order of PhysObjectParams.
const PhysObjectParams PhysDefaultObjectParams = {
	nullptr, 1.0f, 1.0f, 0.1f, 0.1f, 0.05f, "DEFAULT", nullptr, 0.0f, 1.0f, true,
};

CSolidSetDefaults g_SolidSetup;

void CSolidSetDefaults::ParseKeyValue(void *data, const char *key, const char *value)
{
	// Read as a decimal number: "16" gives 16, and a value that does not start with a number gives
	// 0. Other keys change nothing.
	if (key && value && !V_CompareNoCase(key, "contents"))
		m_nContents = static_cast<int>(strtol(value, nullptr, 10));
}

void CSolidSetDefaults::SetDefaults(void *data)
{
	if (data)
		static_cast<PhysSolid *>(data)->params = PhysDefaultObjectParams;
	// Without this reset, a solid that has no "contents" key would inherit the value of the solid
	// parsed before it.
	m_nContents = 1;
}

namespace
{
// Model indices the engine hands out.
const int kMaxModelIndices = 2048;

// The surface-property index of a name; -1 for an empty name or without
// surface properties.
int SurfaceIndex(const char *name)
{
	if (!name || !name[0] || !SharedSurfaceProps())
		return -1;
	return SharedSurfaceProps()->GetSurfaceIndex(name);
}

const char *ModelPathOf(CBaseEntity *entity)
{
	return PhysicsNameOf(entity);
}

const PhysCollideSet *ModelCollideSet(int modelIndex)
{
	return SharedModelInfo() ? SharedModelInfo()->GetCollisionModelSet(modelIndex) : nullptr;
}

// The part a solid names; none out of range.
const CPhysCollide *CollidePart(const PhysCollideSet *collide, int index)
{
	// The index comes from key text and may not fit the data: with 3 parts, 0 to 2 pass and 3
	// gives null. The stored part can be null as well, so callers test the result.
	if (!collide || index < 0 || index >= collide->solidCount)
		return nullptr;
	return collide->solids[index];
}

bool IsBrushModel(int modelIndex)
{
	return SharedModelInfo() && SharedModelInfo()->GetModelType(SharedModelInfo()->GetModel(modelIndex)) == MODEL_TYPE_BRUSH;
}
} // namespace

void PhysInitDefaultBoxSolid(PhysSolid &solid)
{
	memset(&solid, 0, sizeof(solid));
	// The defaults have to follow the memset, which alone would leave mass 0 and collisions
	// disabled. The solid's index stays 0.
	solid.params = PhysDefaultObjectParams;
	solid.params.mass = 85.0f;
	solid.params.inertia = 1e24f;
	V_CopyString(solid.surfaceprop, "default", sizeof(solid.surfaceprop));
}

// Walks the key text until a "solid" block matches, parsing each candidate into its own record so
// that a rejected one leaves nothing in the result. Without collision data, key text or a match,
// the caller still gets a filled record holding defaults, and only the return value tells the
// difference.
bool PhysParseSolidFromCollide(PhysSolid &solid, CBaseEntity *entity, const PhysCollideSet *collide, int solidIndex)
{
	memset(&solid, 0, sizeof(solid));
	solid.params = PhysDefaultObjectParams;
	bool found = false;
	IVPhysicsKeyParser *parser =
		collide && collide->keyText && SharedCollisionModels() ? SharedCollisionModels()->VPhysicsKeyParserCreate(collide->keyText)
														  : nullptr;
	if (parser)
	{
		while (!parser->Finished())
		{
			if (V_CompareNoCase(parser->GetCurrentBlockName(), "solid"))
			{
				// The parser stays on a block until it is parsed or skipped, so the loop would not
				// advance without this call.
				parser->SkipBlock();
				continue;
			}
			PhysSolid parsed;
			memset(&parsed, 0, sizeof(parsed));
			parsed.params = PhysDefaultObjectParams;
			parser->ParseSolid(&parsed, &g_SolidSetup);
			// For blocks with indices 0, 1 and 2, a solidIndex of 1 parses two blocks and stops at
			// the second. A negative solidIndex takes the first block, whatever its index.
			if (solidIndex < 0 || solidIndex == parsed.index)
			{
				solid = parsed;
				found = true;
				break;
			}
		}
		SharedCollisionModels()->VPhysicsKeyParserDestroy(parser);
	}
	// These fields are set after the search because copying the parsed record replaces all
	// parameters. A block therefore cannot leave collisions disabled.
	solid.params.enableCollisions = true;
	solid.params.pGameData = entity;
	solid.params.pName = ModelPathOf(entity);
	return found;
}

bool PhysParseModelSolid(PhysSolid &solid, CBaseEntity *entity, int modelIndex, int solidIndex)
{
	const PhysCollideSet *collide = ModelCollideSet(modelIndex);
	if (!collide)
	{
		// Called only to fill the record with defaults, the entity and its name, so the caller can
		// use it even though the answer is false.
		PhysParseSolidFromCollide(solid, entity, nullptr, solidIndex);
		return false;
	}
	return PhysParseSolidFromCollide(solid, entity, collide, solidIndex);
}

bool PhysParseFirstModelSolid(PhysSolid &solid, CBaseEntity *entity, int modelIndex)
{
	return PhysParseModelSolid(solid, entity, modelIndex, -1);
}

// A solid passed in is used as it stands, game data and name included, and the entity is then not
// consulted. Such a solid should therefore come from one of the parse functions, called with the
// same entity.
IPhysicsObject *PhysCreateModelObject(CBaseEntity *entity, int modelIndex, const Vector &origin,
	const QAngle &angles, PhysSolid *solid)
{
	const PhysCollideSet *collide = ModelCollideSet(modelIndex);
	if (!collide || collide->solidCount <= 0 || !SharedPhysicsEnvironment())
		return nullptr;
	PhysSolid firstSolid;
	if (!solid)
	{
		// Key text without a "solid" block means no object here; the defaults left in the record
		// are not used.
		if (!PhysParseSolidFromCollide(firstSolid, entity, collide, -1))
			return nullptr;
		solid = &firstSolid;
	}
	const CPhysCollide *model = CollidePart(collide, solid->index);
	if (!model)
		return nullptr;
	IPhysicsObject *object = SharedPhysicsEnvironment()->CreatePolyObject(model, SurfaceIndex(solid->surfaceprop), origin,
		angles, &solid->params);
	if (!object)
		return nullptr;
	if (IsBrushModel(modelIndex))
	{
		// Water, slime and movable brushes move as solids.
		int contents = SharedModelInfo()->GetModelContents(modelIndex);
		if (contents & (CONTENTS_WATER | CONTENTS_SLIME | CONTENTS_MOVEABLE))
			contents |= CONTENTS_SOLID;
		// Contents of 0 leave the object with what it was created with. The filter is rechecked
		// only after a real change, since collision decisions may depend on the contents.
		if (contents && static_cast<uint32>(contents) != object->GetContents())
		{
			object->SetContents(static_cast<uint32>(contents));
			object->RecheckCollisionFilter();
		}
	}
	g_pPhysSaveRestoreManager->AssociateModelIndex(object, modelIndex);
	return object;
}

IPhysicsObject *PhysCreateStaticModelObject(CBaseEntity *entity, int modelIndex, const Vector &origin,
	const QAngle &angles)
{
	const PhysCollideSet *collide = ModelCollideSet(modelIndex);
	if (!collide || collide->solidCount <= 0 || !SharedPhysicsEnvironment())
		return nullptr;
	PhysSolid solid;
	if (!PhysParseSolidFromCollide(solid, entity, collide, -1))
		return nullptr;
	const CPhysCollide *model = CollidePart(collide, solid.index);
	if (!model)
		return nullptr;
	IPhysicsObject *object = SharedPhysicsEnvironment()->CreatePolyObjectStatic(model, SurfaceIndex(solid.surfaceprop),
		origin, angles, &solid.params);
	if (!object)
		return nullptr;
	if (IsBrushModel(modelIndex))
	{
		// The contents are set unaltered here: a water brush does not gain the solid bit that the
		// movable version adds.
		const int contents = SharedModelInfo()->GetModelContents(modelIndex);
		if (contents && static_cast<uint32>(contents) != object->GetContents())
		{
			object->SetContents(static_cast<uint32>(contents));
			object->RecheckCollisionFilter();
		}
	}
	g_pPhysSaveRestoreManager->AssociateModelIndex(object, modelIndex);
	return object;
}

IPhysicsObject *PhysCreateCustomObject(CBaseEntity *entity, const CPhysCollide *model, const Vector &origin,
	const QAngle &angles, const char *name, bool isStatic, PhysSolid *solid)
{
	if (!model || !SharedPhysicsEnvironment())
		return nullptr;
	PhysSolid boxSolid;
	if (!solid)
	{
		PhysInitDefaultBoxSolid(boxSolid);
		solid = &boxSolid;
	}
	// Working on a copy leaves the game data and name in the caller's solid untouched.
	PhysObjectParams params = solid->params;
	params.pGameData = entity;
	params.pName = name ? name : "";
	const int surface = SurfaceIndex(solid->surfaceprop);
	IPhysicsObject *object = isStatic
		? SharedPhysicsEnvironment()->CreatePolyObjectStatic(model, surface, origin, angles, &params)
		: SharedPhysicsEnvironment()->CreatePolyObject(model, surface, origin, angles, &params);
	// The record names the model pointer that was passed in, so a caller that destroys the model
	// afterwards has to associate the object anew, as PhysCreateBoxObject does.
	if (object)
		g_pPhysSaveRestoreManager->AssociateModelCollide(object, model);
	return object;
}

IPhysicsObject *PhysCreateBoxObject(CBaseEntity *entity, const Vector &mins, const Vector &maxs,
	const Vector &origin, const QAngle &angles, bool isStatic)
{
	if (!SharedCollisionModels() || !SharedPhysicsEnvironment())
		return nullptr;
	PhysSolid solid;
	PhysInitDefaultBoxSolid(solid);
	// The surface of the entity's studio model; flesh without one.
	const StudioHeader *header = entity && SharedModelInfo()
		? SharedModelInfo()->GetStudiomodel(SharedModelInfo()->GetModel(entity->GetModelNumber()))
		: nullptr;
	V_CopyString(solid.surfaceprop, header ? header->SurfaceProp() : "flesh", sizeof(solid.surfaceprop));
	// A box from (-16, -16, 0) to (16, 16, 72) gives 32 * 32 * 72 = 73728. The extents are not
	// checked, so mins should not exceed maxs on any axis.
	solid.params.volume = (maxs.x - mins.x) * (maxs.y - mins.y) * (maxs.z - mins.z);
	CPhysCollide *box = PhysCreateBoxCollide(mins, maxs);
	if (!box)
		return nullptr;
	IPhysicsObject *object = PhysCreateCustomObject(entity, box, origin, angles, ModelPathOf(entity), isStatic, &solid);
	// The object keeps its own copy of the box: the copy is what a save
	// records.
	if (object)
	{
		g_pPhysSaveRestoreManager->NoteBoundingBox(mins, maxs, object->GetCollisionModel());
		// PhysCreateCustomObject associated the object with the temporary box, which is destroyed
		// just below; this associates it with the object's own model instead.
		g_pPhysSaveRestoreManager->AssociateModelCollide(object, object->GetCollisionModel());
	}
	// Runs when no object was created too, so the temporary box is released on both paths.
	SharedCollisionModels()->DestroyCollide(box);
	return object;
}

IPhysicsObject *PhysCreateAxisBoxObject(CBaseEntity *entity, const Vector &mins, const Vector &maxs,
	const Vector &origin, bool isStatic)
{
	return PhysCreateBoxObject(entity, mins, maxs, origin, QAngle(0.0f, 0.0f, 0.0f), isStatic);
}

IPhysicsObject *PhysCreateSphereObject(CBaseEntity *entity, float radius, const Vector &origin, PhysSolid &solid)
{
	if (!SharedPhysicsEnvironment())
		return nullptr;
	// This writes into the caller's solid, which still holds the entity after the call. The name
	// stays whatever the solid carries, and the sphere is not recorded with the save/restore
	// manager here.
	solid.params.pGameData = entity;
	return SharedPhysicsEnvironment()->CreateSphereObject(radius, SurfaceIndex(solid.surfaceprop), origin,
		QAngle(0.0f, 0.0f, 0.0f), &solid.params, false);
}

// Everything that refers to the object by pointer is cleared while it still exists, and the
// environment destroys it last. The entity's own pairs go only when it is marked for deletion, so
// an entity that merely replaces its physics object keeps its collision rules. That step also runs
// without an object or an environment.
void PhysDestroyObject(IPhysicsObject *object, CBaseEntity *entity)
{
	// Objects live in the level's environment; once it is gone so are they.
	if (!SharedPhysicsEnvironment())
		object = nullptr;
	if (object)
	{
		g_pPhysSaveRestoreManager->ForgetModel(object);
		object->SetGameData(nullptr);
		// No collision rule may name the object, or the entity that is going,
		// once they are gone.
		if (SharedEntityPairHash())
			SharedEntityPairHash()->RemoveAllPairsForObject(object);
	}
	if (entity && entity->IsMarkedForDeletion() && SharedEntityPairHash())
		SharedEntityPairHash()->RemoveAllPairsForObject(entity);
	if (object)
		SharedPhysicsEnvironment()->DestroyObject(object);
}

CPhysCollide *PhysCreateBoxCollide(const Vector &mins, const Vector &maxs)
{
	return SharedCollisionModels() ? SharedCollisionModels()->BBoxToCollide(mins, maxs) : nullptr;
}

// Builds part 0 first, then walks the key text once and makes the remaining parts as blocks name
// them. The made list is shared by solid and fluid blocks, so the first block to create a part
// decides which of the two it becomes.
IPhysicsObject *PhysCreateWorldObjects(CBaseEntity *world, const PhysCollideSet *collide,
	const PhysObjectParams &defaults)
{
	if (!collide || collide->solidCount <= 0 || !SharedPhysicsEnvironment())
		return nullptr;
	const int defaultSurface = SurfaceIndex("default");
	PhysObjectParams params = defaults;
	params.pGameData = world;
	params.pName = "world";
	const Vector origin(0.0f, 0.0f, 0.0f);
	const QAngle angles(0.0f, 0.0f, 0.0f);
	IPhysicsObject *result = nullptr;
	bool virtualTerrain = false;
	// Part 0 is the world's first object; a part is made once, however many
	// blocks name it.
	std::vector<bool> made(static_cast<size_t>(collide->solidCount), false);
	if (collide->solids[0])
	{
		// Created before any block is read, so this object takes its parameters from the defaults;
		// a later block for index 0 only sets its contents.
		result = SharedPhysicsEnvironment()->CreatePolyObjectStatic(collide->solids[0], defaultSurface, origin, angles,
			&params);
		made[0] = result != nullptr;
	}
	if (result)
		result->SetCallbackFlags(result->GetCallbackFlags() | 0x0200);

	IVPhysicsKeyParser *parser =
		collide->keyText && SharedCollisionModels() ? SharedCollisionModels()->VPhysicsKeyParserCreate(collide->keyText) : nullptr;
	// Without key text the world consists of part 0 alone, and no virtual terrain is requested.
	if (!parser)
		return result;
	while (!parser->Finished())
	{
		const char *block = parser->GetCurrentBlockName();
		if (!V_CompareNoCase(block, "solid") || !V_CompareNoCase(block, "staticsolid"))
		{
			PhysSolid solid;
			memset(&solid, 0, sizeof(solid));
			solid.params = defaults;
			parser->ParseSolid(&solid, &g_SolidSetup);
			solid.params.pGameData = world;
			solid.params.pName = "world";
			solid.params.enableCollisions = true;
			const CPhysCollide *part = CollidePart(collide, solid.index);
			if (!part)
			{
				// The engine makes the collision of this solid itself.
				virtualTerrain = true;
				// ParseSolid has already consumed the block, so the walk goes on without
				// SkipBlock.
				continue;
			}
			IPhysicsObject *object = nullptr;
			if (made[static_cast<size_t>(solid.index)])
			{
				// For blocks 0, 1 and 1, the first reaches the object made above, the second
				// creates part 1, and the third gets null and changes nothing.
				object = solid.index == 0 ? result : nullptr;
			}
			else
			{
				object = SharedPhysicsEnvironment()->CreatePolyObjectStatic(part, defaultSurface, origin, angles,
					&solid.params);
				made[static_cast<size_t>(solid.index)] = object != nullptr;
				if (object)
					object->SetCallbackFlags(object->GetCallbackFlags() | 0x0200);
			}
			if (object)
			{
				// No other solid has been parsed since this block, so g_SolidSetup still holds its
				// contents, or 1 if it named none.
				object->SetContents(static_cast<uint32>(g_SolidSetup.m_nContents));
				// Matters when part 0 could not be made: the first solid created then becomes the
				// answer. A fluid never does.
				if (!result)
					result = object;
			}
		}
		else if (!V_CompareNoCase(block, "fluid"))
		{
			PhysFluid fluid;
			parser->ParseFluid(&fluid, nullptr);
			// Index 0 is turned away because that part belongs to the world's first object. A
			// non-null part also proves the index is in range, which the lookup in the made list
			// relies on.
			const CPhysCollide *part = fluid.index > 0 ? CollidePart(collide, fluid.index) : nullptr;
			if (!part || made[static_cast<size_t>(fluid.index)])
				continue;
			PhysObjectParams fluidParams = defaults;
			fluidParams.pGameData = world;
			fluidParams.pName = "fluid";
			fluidParams.enableCollisions = true;
			IPhysicsObject *object = SharedPhysicsEnvironment()->CreatePolyObjectStatic(part, SurfaceIndex(fluid.surfaceprop),
				origin, angles, &fluidParams);
			if (!object)
				continue;
			// Marked only after creation succeeded, so a later block may try the same part again.
			made[static_cast<size_t>(fluid.index)] = true;
			object->SetCallbackFlags(object->GetCallbackFlags() | 0x0200);
			fluid.params.pGameData = world;
			SharedPhysicsEnvironment()->CreateFluidController(object, fluid.params);
		}
		else if (!V_CompareNoCase(block, "materialtable"))
		{
			// Starts zeroed, so slots the block does not fill are passed on as 0.
			int table[PHYS_MATERIAL_TABLE_SIZE] = {};
			parser->ParseSurfaceTable(table, nullptr);
			if (SharedSurfaceProps())
				SharedSurfaceProps()->SetWorldMaterialIndexTable(table, PHYS_MATERIAL_TABLE_SIZE);
		}
		else
		{
			if (!V_CompareNoCase(block, "virtualterrain"))
				virtualTerrain = true;
			parser->SkipBlock();
		}
	}
	SharedCollisionModels()->VPhysicsKeyParserDestroy(parser);
	// Waiting until the walk is over creates the terrain once, however many blocks asked for it.
	// The collision interface is known to exist here, since the parser came from it.
	if (virtualTerrain && SharedCollisionModels()->SupportsVirtualTerrain())
		PhysCreateVirtualTerrain(world, defaults);
	return result;
}

void PhysCreateVirtualTerrain(CBaseEntity *world, const PhysObjectParams &defaults)
{
	if (!SharedModelInfo() || !SharedPhysicsEnvironment())
		return;
	PhysObjectParams params = defaults;
	params.pGameData = world;
	params.pName = "world";
	const int surface = SurfaceIndex("default");
	for (int i = 0; i < kMaxModelIndices; ++i)
	{
		// The loop probes the whole index range and passes over indices without terrain. The
		// objects are neither returned nor recorded here, so the environment alone keeps track of
		// them.
		const CPhysCollide *terrain = SharedModelInfo()->GetVirtualTerrainCollide(i);
		if (!terrain)
			continue;
		IPhysicsObject *object = SharedPhysicsEnvironment()->CreatePolyObjectStatic(terrain, surface,
			Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
		if (object)
			object->SetCallbackFlags(object->GetCallbackFlags() | 0x0200);
	}
}

// The entity and both objects must be non-null, as they are used without a check.
int PhysEntitySelfCollision(CBaseEntity *entity, IPhysicsObject *object0, IPhysicsObject *object1)
{
	const uint16 noSelfCollisions = 0x8000;
	// The flags are combined with OR, so one object carrying the bit is enough to rule out the
	// collision.
	if ((object0->GetGameFlags() | object1->GetGameFlags()) & noSelfCollisions)
		return 0;
	IPhysics *engine = SharedPhysicsEngine();
	// The set is looked up by the entity's model number and then asked about the two objects' game
	// indices, so those indices must be the ones the set was built with.
	IPhysicsCollisionSet *set =
		engine ? engine->FindCollisionSet(static_cast<unsigned int>(entity->GetModelNumber())) : nullptr;
	// A collision set answers alike for either order of the two objects.
	return set ? (set->ShouldCollide(object0->GetGameIndex(), object1->GetGameIndex()) ? 1 : 0) : 1;
}
