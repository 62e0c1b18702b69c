#include "server/core/level/mapentities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/iengineserver.h"
#include "engine/imdlcache.h"
#include "engine/iserverenginetools.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/templates.h"
#include "server/mapents/pointtemplate.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

bool g_bTextParseIgnoreColons = false;

namespace
{
// Kind of model data whose asynchronous loading is off while entities activate.
const int MODEL_ASYNC_LOAD_KIND = 3;

// Whether the entity is of the class or derives from it, by the class names
// along its data-description chain.
bool IsEntityOfClass(CBaseEntity *entity, const char *className)
{
	for (const DataDescMap *map = entity->GetDataDescription(); map; map = map->baseMap)
	{
		if (map->className && !strcmp(map->className, className))
			return true;
	}
	return false;
}

// The length of an entity's text span: from its start to two characters
// past where key reading stopped (through the closing brace and the
// character after it), never past the end of the text.
int SpanThroughStop(const char *start, const char *stop)
{
	int length = static_cast<int>(stop - start);
	for (int i = 0; i < 2 && stop[i] != '\0'; i++)
		length++;
	return length;
}

struct SpawnPriorityEntry
{
	const char *classname;
	int priority;
};

const SpawnPriorityEntry s_SpawnPriorities[] = {
	{"func_wall", 10},
	{"scripted_sequence", 9},
	{"phys_hinge", 8},
	{"phys_ballsocket", 8},
	{"phys_slideconstraint", 8},
	{"phys_constraint", 8},
	{"phys_pulleyconstraint", 8},
	{"phys_lengthconstraint", 8},
	{"phys_ragdollconstraint", 8},
	{"info_mass_center", 8},
	{"trigger_vphysics_motion", 8},
	{"prop_physics", 7},
};

// A spawn-list record with what the ordering needs.
struct SpawnRecord
{
	HierarchicalSpawn_t record;
	CBaseHandle handle;
	int priority;
};
} // namespace

// ---------------------------------------------------------------------------
// Creation by classname.

CBaseEntity *CreateEntityByName(const char *classname, int edictIndex)
{
	if (!classname)
		return nullptr;
	if (edictIndex != -1)
	{
		ServerEdict *edict = engine->CreateEdict(edictIndex);
		if (!edict)
			Error("CreateEntityByName( %s, %d ) - CreateEdict failed.", classname, edictIndex);
		ReserveEdictForNextEntity(edict);
	}
	IServerNetworkable *networkable = GetEntityFactoryDictionary()->CreateByClassname(classname);

	// An edict made for an entity that was never constructed goes back to
	// the engine rather than staying in use with nothing in it.
	ServerEdict *untaken = ReservedEdictForNextEntity();
	ReserveEdictForNextEntity(nullptr);
	if (untaken)
		engine->RemoveEdict(untaken);

	return networkable ? networkable->GetEntityObject() : nullptr;
}

// ---------------------------------------------------------------------------
// Entities.

const char *MapEntity_ParseEntity(CBaseEntity *&entity, const char *text, IMapEntityFilter *filter)
{
	entity = nullptr;
	CEntityMapData mapData(text);
	char classname[MAPKEY_MAXLENGTH];
	if (!mapData.ExtractValue("classname", classname))
	{
		// A broken map loses this entity, not the level.
		Warning("classname missing from entity!\n");
		return text;
	}

	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	if (filter && !filter->ShouldCreateEntity(classname))
	{
		if (mapData.GetFirstKey(key, value))
		{
			while (mapData.GetNextKey(key, value))
			{
			}
		}
		return mapData.CurrentBufferPosition();
	}

	entity = filter ? filter->CreateEntity(classname) : CreateEntityByName(classname, -1);
	if (entity)
	{
		entity->ParseEntityKeys(&mapData);
		return SkipEntityKeys(text);
	}
	Warning("Can't init %s\n", classname);
	if (mapData.GetFirstKey(key, value))
	{
		while (mapData.GetNextKey(key, value))
		{
		}
	}
	return mapData.CurrentBufferPosition();
}

namespace
{
// Each point template spawns, records the entities it names from their map
// text and, when it owns them, takes them off the spawn list and out of the
// world.
void CollectPointTemplates(const CUtlVector<CHandle<CBaseEntity>> &pointTemplates,
	CUtlVector<HierarchicalSpawn_t> &spawnList)
{
	for (int i = 0; i < pointTemplates.Count(); ++i)
	{
		CPointTemplate *pointTemplate = static_cast<CPointTemplate *>(pointTemplates[i].Get());
		if (!pointTemplate)
			continue;
		if (RunEntitySpawn(pointTemplate) < 0)
		{
			UTIL_RemoveEntity(pointTemplate);
			gEntList.CleanupDeleteList();
			continue;
		}
		pointTemplate->CollectTemplateEntities();
		for (int t = 0; t < pointTemplate->TemplateEntityCount(); ++t)
		{
			CBaseEntity *entity = pointTemplate->TemplateEntityAt(t);
			for (HierarchicalSpawn_t &record : spawnList)
			{
				if (!entity || record.m_pEntity != entity)
					continue;
				pointTemplate->RecordTemplate(entity, record.m_pMapData, record.m_nMapDataLength);
				if (pointTemplate->RemovesTemplateEntities())
				{
					UTIL_RemoveEntity(entity);
					gEntList.CleanupDeleteList();
					record.m_pEntity = nullptr;
				}
				break;
			}
		}
		pointTemplate->FinishTemplates();
	}
}
} // namespace

void MapEntity_ParseAllEntities(const char *mapData, IMapEntityFilter *filter, bool activateEntities)
{
	if (serverenginetools)
		mapData = serverenginetools->GetEntityData(mapData);
	if (!mapData)
		return;

	CUtlVector<HierarchicalSpawn_t> spawnList;
	CUtlVector<CHandle<CBaseEntity>> pointTemplates;
	char token[MAPKEY_MAXLENGTH];
	// The editor identities are the ones of this map's text.
	Editor_ClearRecordedEntities();
	bool skipping = false;
	const char *position = mapData;
	for (;;)
	{
		bool quoted;
		position = ParseMapToken(position, token, &quoted);
		if (!position)
			break;
		if (!IsMapBrace(token, quoted, '{'))
		{
			// Broken text: reported once, then skipped up to the next entity.
			if (!skipping)
				Warning("MapEntity_ParseAllEntities: found %s when expecting {\n", token);
			skipping = true;
			continue;
		}
		skipping = false;

		const char *entityText = position;
		CBaseEntity *entity;
		const char *stop = MapEntity_ParseEntity(entity, entityText, filter);
		if (entity)
		{
			if (entity->IsTemplateEntity())
			{
				RegisterTemplateEntity(entity, entityText, SpanThroughStop(entityText, stop));
				UTIL_RemoveEntity(entity);
				gEntList.CleanupDeleteList();
			}
			else if (IsEntityOfClass(entity, "CWorld"))
			{
				entity->m_iParent = nullptr;
				if (RunEntitySpawn(entity) < 0)
					gEntList.CleanupDeleteList();
			}
			else if (IsEntityOfClass(entity, "CNodeEnt") || IsEntityOfClass(entity, "CLight"))
			{
				// Lights spawn before everything else. Node entities number
				// their nodes in the order of the map text (the cached graph
				// is read back by that number), an order the sort of the
				// spawn list does not keep.
				if (RunEntitySpawn(entity) < 0)
					gEntList.CleanupDeleteList();
			}
			else if (dynamic_cast<CPointTemplate *>(entity))
			{
				pointTemplates.AddToTail(CHandle<CBaseEntity>(entity));
			}
			else
			{
				Editor_RecordEntity(entity);
				HierarchicalSpawn_t record;
				record.m_pEntity = entity;
				record.m_nDepth = 0;
				record.m_pMapData = entityText;
				record.m_nMapDataLength = SpanThroughStop(entityText, stop);
				spawnList.AddToTail(record);
			}
		}

		position = MapEntity_SkipToEntityEnd(stop, token);
		if (!position)
			break;
	}

	CollectPointTemplates(pointTemplates, spawnList);
	SpawnHierarchicalList(spawnList.Count(), spawnList.Base(), activateEntities);
}

int MapEntity_SpawnPriority(const char *classname)
{
	if (!classname)
		return -1;
	for (const SpawnPriorityEntry &entry : s_SpawnPriorities)
	{
		if (!V_CompareNoCase(entry.classname, classname))
			return entry.priority;
	}
	return -1;
}

namespace
{
// The hierarchy depth of an entity: 1 without a parent (or when its parent
// is itself), the parent's depth + 1 otherwise. A chain that loops back
// ends where it meets an entity already in it.
int ComputeSpawnDepth(CBaseEntity *entity)
{
	CUtlVector<CBaseEntity *> chain;
	chain.AddToTail(entity);
	for (;;)
	{
		CBaseEntity *current = chain.Tail();
		if (!current->m_iParent || !current->m_iParent[0])
			break;
		CBaseEntity *parent = gEntList.FindEntityNamed(nullptr, current->m_iParent);
		if (!parent)
			break;
		if (parent == current)
		{
			Warning("LEVEL DESIGN ERROR: Entity %s is parented to itself!\n", CBaseEntity::GetDebugLabel(current));
			break;
		}
		if (chain.Find(parent) >= 0)
			break;
		chain.AddToTail(parent);
	}
	return chain.Count();
}
} // namespace

void SpawnHierarchicalList(int count, HierarchicalSpawn_t *list, bool activateEntities)
{
	if (count <= 0)
		return;

	CUtlVector<SpawnRecord> records;
	records.SetCount(count);
	for (int i = 0; i < count; i++)
	{
		SpawnRecord &record = records[i];
		record.record = list[i];
		CBaseEntity *entity = list[i].m_pEntity;
		record.handle = entity ? entity->GetEntityHandle() : CBaseHandle();
		record.priority = entity ? MapEntity_SpawnPriority(entity->GetClassname()) : -1;
		if (entity && !entity->IsDormant() && entity->m_iParent && entity->m_iParent[0])
			record.record.m_nDepth = ComputeSpawnDepth(entity);
		else
			record.record.m_nDepth = 1;
	}

	std::sort(records.Base(), records.Base() + count, [](const SpawnRecord &a, const SpawnRecord &b) {
		if (a.record.m_nDepth != b.record.m_nDepth)
			return a.record.m_nDepth < b.record.m_nDepth;
		return a.priority > b.priority;
	});
	for (int i = 0; i < count; i++)
		list[i] = records[i].record;

	// Parents, from the last record to the first. The link that would close
	// a loop of parents is refused with a warning naming both entities (one
	// per loop: the other links of the loop are made), and the level goes on.
	for (int i = count - 1; i >= 0; i--)
	{
		CBaseEntity *entity = list[i].m_pEntity;
		if (!entity || !entity->m_iParent || !entity->m_iParent[0])
			continue;
		CBaseEntity *parent = gEntList.FindEntityNamed(nullptr, entity->m_iParent);
		if (!parent || !parent->GetEdict())
			continue;
		entity->AttachToParent(parent, -1);
	}

	// Spawn. A spawn that fails takes the entities its failure marked for
	// removal with it; an entity freed meanwhile is skipped.
	for (int i = 0; i < count; i++)
	{
		CBaseEntity *entity = list[i].m_pEntity;
		if (!entity)
			continue;
		if (gEntList.LookupEntity(records[i].handle) != entity)
		{
			list[i].m_pEntity = nullptr;
			continue;
		}
		if (RunEntitySpawn(entity) < 0)
		{
			for (int j = i + 1; j < count; j++)
			{
				CBaseEntity *later = list[j].m_pEntity;
				if (later && (gEntList.LookupEntity(records[j].handle) != later || later->IsMarkedForDeletion()))
					list[j].m_pEntity = nullptr;
			}
			gEntList.CleanupDeleteList();
			list[i].m_pEntity = nullptr;
		}
	}

	if (!activateEntities)
		return;
	const bool asyncLoad = mdlcache ? mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, false) : false;
	for (int i = 0; i < count; i++)
	{
		CBaseEntity *entity = list[i].m_pEntity;
		if (!entity || gEntList.LookupEntity(records[i].handle) != entity)
			continue;
		CModelCacheLock lock;
		entity->ActivateOnLevelStart();
	}
	if (mdlcache)
		mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, asyncLoad);
}

void MapEntity_PrecacheEntity(const char *entityText, int length)
{
	CEntityMapData mapData(entityText, length);
	char classname[MAPKEY_MAXLENGTH];
	if (!mapData.ExtractValue("classname", classname))
	{
		Warning("classname missing from entity!\n");
		return;
	}
	CBaseEntity *entity = CreateEntityByName(classname, -1);
	if (!entity)
		return;
	entity->ParseEntityKeys(&mapData);
	entity->PrecacheAssets();
	UTIL_DeleteEntityNow(entity);
}

// ---------------------------------------------------------------------------
// Small helpers.

Vector DirectionFromYawPitch(const QAngle &baseAngles, float yaw, float pitch)
{
	if (yaw == 0.0f)
		yaw = baseAngles.y;
	if (pitch == 0.0f)
		pitch = baseAngles.x;

	Vector direction;
	if (yaw == -1.0f || yaw == -2.0f)
	{
		direction.x = 0.0f;
		direction.y = 0.0f;
	}
	else
	{
		const float yawRadians = yaw * MATH_DEG_TO_RAD;
		direction.x = cosf(yawRadians);
		direction.y = sinf(yawRadians);
	}
	const float pitchRadians = pitch * MATH_DEG_TO_RAD;
	direction.z = sinf(pitchRadians);
	direction.x *= cosf(pitchRadians);
	direction.y *= cosf(pitchRadians);
	return direction;
}

const char *TextParse_NextToken(const char *text, char *token, int tokenSize, bool *wasQuoted, const char *breakSet)
{
	if (wasQuoted)
		*wasQuoted = false;
	if (tokenSize <= 0)
		return nullptr;
	token[0] = '\0';
	if (!text)
		return nullptr;
	if (!breakSet)
		breakSet = g_bTextParseIgnoreColons ? "{}()'" : "{}()':";

	const char *data = SkipMapSpaceAndComments(text, true);
	if (!data)
		return nullptr;

	int length = 0;
	if (*data == '"')
	{
		if (wasQuoted)
			*wasQuoted = true;
		data++;
		while (*data && *data != '"')
		{
			if (length < tokenSize - 1)
				token[length++] = *data;
			data++;
		}
		if (*data == '"')
			data++;
		token[length] = '\0';
		return data;
	}

	if (strchr(breakSet, *data))
	{
		if (tokenSize > 1)
			token[length++] = *data;
		token[length] = '\0';
		return data + 1;
	}

	while (!IsMapWhitespace(*data) && !strchr(breakSet, *data))
	{
		if (length < tokenSize - 1)
			token[length++] = *data;
		data++;
	}
	token[length] = '\0';
	return data;
}
