// The map's entity text and the order its entities spawn in. The text's
// tokens and an entity's key/value pairs are read as game_shared/
// entitymapdata.h says (one reader for both libraries).
//
// Map text comes from files that may be broken: every problem is reported
// and skipped, and the entities that were read whole are kept.
#pragma once

#include "game_shared/entity/entitymapdata.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;

// Decides which map entities are made, and makes them.
class IMapEntityFilter
{
public:
	virtual bool ShouldCreateEntity(const char *classname) = 0;
	virtual CBaseEntity *CreateEntity(const char *classname) = 0;

protected:
	~IMapEntityFilter() = default;
};

// One record of a list to spawn parents first: the entity (none: skipped),
// its depth in the parent hierarchy, and its text span in the map text.
struct HierarchicalSpawn_t
{
	CBaseEntity *m_pEntity;
	int m_nDepth;
	const char *m_pMapData;
	int m_nMapDataLength;
};

// An entity of the class by classname. With an edict index, the engine
// creates that edict first (fatal when it cannot) and the new entity takes
// it; an edict that no entity took is given back. None for an unknown
// class.
CBaseEntity *CreateEntityByName(const char *classname, int edictIndex = -1);

// Reads one entity (text after its opening brace): creates it by its
// "classname" (through the filter when one is given, which may skip it) and
// lets it read its keys; an unknown class warns "Can't init %s\n" and an
// entity without a classname is skipped with a warning. The entity out is
// none when none was made. Returns where key reading stopped (before the
// closing brace).
const char *MapEntity_ParseEntity(CBaseEntity *&entity, const char *text, IMapEntityFilter *filter);
// Parses the whole map text: the world and lights spawn at once, templates
// are registered, and every other entity spawns parents first, then by
// class priority (SpawnHierarchicalList); with activate, every spawned
// entity is then activated.
void MapEntity_ParseAllEntities(const char *mapData, IMapEntityFilter *filter = nullptr, bool activateEntities = false);
// Depths, order, parents, spawn and (with activate) activation of a list.
void SpawnHierarchicalList(int count, HierarchicalSpawn_t *list, bool activateEntities);
// Creates the text's entity, lets it read its keys and precache, and deletes
// it at once.
void MapEntity_PrecacheEntity(const char *entityText, int length);

// The spawn priority of a classname (higher spawns first among equal
// depths): "func_wall" 10, "scripted_sequence" 9, the physics constraints
// and "info_mass_center" and "trigger_vphysics_motion" 8, "prop_physics" 7,
// any other -1.
int MapEntity_SpawnPriority(const char *classname);

// A direction from yaw and pitch overrides (degrees; 0 takes the base
// angle's own): (cos yaw, sin yaw) scaled by cos pitch, z = sin pitch; a yaw
// of -1 or -2 has no horizontal part.
Vector DirectionFromYawPitch(const QAngle &baseAngles, float yaw, float pitch);

// A general tokenizer of the same kind as MapEntity_ParseToken that also
// skips block comments, reports whether the token was quoted, and takes the
// break set "{}()':" ("{}()'" while g_bTextParseIgnoreColons is on) or the
// caller's. The token keeps at most tokenSize - 1 characters (the rest of a
// longer token is read and dropped).
const char *TextParse_NextToken(const char *text, char *token, int tokenSize, bool *wasQuoted = nullptr,
	const char *breakSet = nullptr);
extern bool g_bTextParseIgnoreColons;
