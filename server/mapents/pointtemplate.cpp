/*
 * Turns recorded map text back into entities, placed relative to wherever the template now stands.
 * During the map parse the named entities are collected, recorded as a store index plus a relative
 * matrix, and then let go. Spawning a template merely queues it with a file-wide precacher, which
 * the level load triggers through an installed hook. Later, CreateInstance parses each recorded
 * text, places the results, spawns them as one batch and reports the survivors.
 */
#include "server/mapents/pointtemplate.h"

#include <cstring>

#include "game_shared/core/gamesystem.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/core/levellifecycle.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(point_template, CPointTemplate);

// The records are saved with the template, so a restored one can still create instances from its
// indices and matrices.
BEGIN_SIMPLE_DATADESC(template_t)
	DEFINE_FIELD(iTemplateIndex, FIELD_INTEGER),
	DEFINE_FIELD(matEntityToTemplate, FIELD_VMATRIX),
END_DATADESC()

namespace
{
CUtlVectorDataOps<template_t> g_TemplateRecordsOps;

// The point templates that wait for their precache, emptied when a level
// starts loading and when the library shuts down.
class CPointTemplatePrecacher : public CAutoGameSystem
{
public:
	CPointTemplatePrecacher() : CAutoGameSystem("CPointTemplatePrecacher") {}

	void ShutdownSystem() override { m_Templates.Purge(); }
	void OnLevelLoadBeforeEntities() override { m_Templates.Purge(); }

	// Handles are queued rather than pointers, because a template may be removed before the
	// precache runs; its handle then yields null and is passed over.
	void Add(CPointTemplate *pointTemplate) { m_Templates.AddToTail(CHandle<CBaseEntity>(pointTemplate)); }

	void PrecacheTemplates()
	{
		for (int i = 0; i < m_Templates.Count(); ++i)
		{
			if (CPointTemplate *pointTemplate = dynamic_cast<CPointTemplate *>(m_Templates[i].Get()))
				pointTemplate->PrecacheTemplates();
		}
		// Emptying the queue keeps a second call from precaching the same templates again.
		m_Templates.Purge();
	}

private:
	CUtlVector<CHandle<CBaseEntity>> m_Templates;
};

CPointTemplatePrecacher g_PointTemplatePrecacher;

// The level load calls the precache once the map's entities are parsed.
struct CPrecacheHookInstaller
{
	CPrecacheHookInstaller() { g_LevelLifecycleServices.m_pfnResetPointTemplateInstances = &PrecacheAllPointTemplates; }
} g_PrecacheHookInstaller;

// The length of a template text: up to its terminator, within its buffer.
int TextLength(const char *text, int bufferLength)
{
	return bufferLength > 0 ? static_cast<int>(strnlen(text, static_cast<size_t>(bufferLength))) : 0;
}
} // namespace

BEGIN_DATADESC(CPointTemplate)
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[0], FIELD_STRING, "Template01"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[1], FIELD_STRING, "Template02"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[2], FIELD_STRING, "Template03"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[3], FIELD_STRING, "Template04"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[4], FIELD_STRING, "Template05"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[5], FIELD_STRING, "Template06"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[6], FIELD_STRING, "Template07"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[7], FIELD_STRING, "Template08"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[8], FIELD_STRING, "Template09"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[9], FIELD_STRING, "Template10"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[10], FIELD_STRING, "Template11"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[11], FIELD_STRING, "Template12"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[12], FIELD_STRING, "Template13"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[13], FIELD_STRING, "Template14"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[14], FIELD_STRING, "Template15"),
	DEFINE_KEYFIELD(m_iszTemplateEntityNames[15], FIELD_STRING, "Template16"),
	DEFINE_CUSTOM_FIELD(m_hTemplateEntities, GetHandleVectorSaveDataOps()),
	DEFINE_CUSTOM_FIELD(m_hTemplates, &g_TemplateRecordsOps),
	DEFINE_INPUTFUNC(FIELD_VOID, "ForceSpawn", InputForceSpawn),
	DEFINE_OUTPUT(m_pOutputOnSpawned, "OnEntitySpawned"),
END_DATADESC()

void PrecacheAllPointTemplates()
{
	g_PointTemplatePrecacher.PrecacheTemplates();
}

void CPointTemplate::SpawnEntity()
{
	PrecacheAssets();
}

void CPointTemplate::PrecacheAssets()
{
	g_PointTemplatePrecacher.Add(this);
}

CBaseEntity *CPointTemplate::TemplateEntityAt(int index) const
{
	// Null has two meanings: the index is out of range, or the entity collected there no longer
	// exists.
	return index >= 0 && index < m_hTemplateEntities.Count() ? m_hTemplateEntities[index].Get() : nullptr;
}

// Slots are visited in order and unset ones skipped. One name may match several entities, and all
// of them are collected, so the result can be longer than MAX_NUM_TEMPLATES. A name without a
// match only warns, and the other slots still count.
void CPointTemplate::CollectTemplateEntities()
{
	for (int i = 0; i < MAX_NUM_TEMPLATES; ++i)
	{
		const char *name = m_iszTemplateEntityNames[i];
		if (!name)
			continue;
		bool found = false;
		for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
			 entity = gEntList.FindEntityNamed(entity, name))
		{
			m_hTemplateEntities.AddToTail(CHandle<CBaseEntity>(entity));
			found = true;
		}
		if (!found)
			Warning("Couldn't find any entities named %s, which point_template %s is specifying.\n", name,
				GetEntityName());
	}
}

void CPointTemplate::RecordTemplate(CBaseEntity *entity, const char *mapData, int length)
{
	const int index = RegisterTemplateEntity(entity, mapData, length);
	if (index < 0)
	{
		Warning("point_template %s failed to add template.\n", GetEntityName());
		return;
	}

	// Both absolute transforms are brought up to date first, since a stale one would be baked into
	// the record and shift every instance.
	RecomputeAbsoluteTransform();
	entity->RecomputeAbsoluteTransform();
	const Matrix4x4 templateToWorld = AnglesOriginToMatrix4x4(CurrentAbsOrigin(), CurrentAbsAngles());
	const Matrix4x4 entityToWorld = AnglesOriginToMatrix4x4(entity->CurrentAbsOrigin(), entity->CurrentAbsAngles());
	template_t record;
	record.iTemplateIndex = index;
	// World to template, applied after entity to world, leaves the entity's place in the
	// template's frame. With no rotation, a template at (100, 0, 0) and an entity at (110, 0, 5)
	// record the offset (10, 0, 5); an instance made at (0, 200, 0) then puts the entity at (10,
	// 200, 5).
	ConcatMatrix4x4(InvertRigidMatrix4x4(templateToWorld), entityToWorld, record.matEntityToTemplate);
	m_hTemplates.AddToTail(record);
}

void CPointTemplate::FinishTemplates()
{
	// The collected handles serve only the parse; from here on m_hTemplates is what describes the
	// contents.
	m_hTemplateEntities.Purge();
	if (AllowsNameFixup())
		FixupTemplateConnections(this);
}

// The fixed copy depends on the current instance number, so callers advance the counter before
// asking for any text. Texts that need no fix-up are used as recorded, even when fix-up is
// allowed.
const char *CPointTemplate::InstanceMapData(int record)
{
	const int index = m_hTemplates[record].iTemplateIndex;
	if (AllowsNameFixup() && TemplateNeedsEntityIOFixup(index))
		return TemplateFixedMapData(index);
	return TemplateMapDataByIndex(index);
}

bool CPointTemplate::CreateInstance(const Vector &origin, const QAngle &angles, std::vector<CBaseEntity *> &created)
{
	if (m_hTemplates.Count() == 0)
	{
		Msg("CreateInstance called on a point_template that has no templates: %s\n", GetEntityName());
		return false;
	}
	// Advanced once per instance and not per entity, so all the entities made below share one
	// number and their connections match.
	AdvanceTemplateInstanceCounter();

	CUtlVector<HierarchicalSpawn_t> spawnList;
	CUtlVector<CHandle<CBaseEntity>> made;
	for (int i = 0; i < m_hTemplates.Count(); ++i)
	{
		const char *mapData = InstanceMapData(i);
		CBaseEntity *entity = nullptr;
		// Missing text leaves the entity null and so ends in the same failure path as text that
		// cannot be parsed.
		if (mapData)
			MapEntity_ParseEntity(entity, mapData, nullptr);
		if (!entity)
		{
			Msg("Failed to initialize templated entity with mapdata: %s\n", mapData ? mapData : "");
			// An instance is made whole or not at all: what was made goes.
			for (int j = 0; j < made.Count(); ++j)
			{
				if (CBaseEntity *partial = made[j].Get())
					UTIL_RemoveEntity(partial);
			}
			return false;
		}

		Matrix4x4 entityToWorld;
		// The reverse of RecordTemplate: the stored offset is carried from the template's frame
		// into the world at the requested place.
		ConcatMatrix4x4(AnglesOriginToMatrix4x4(origin, angles), m_hTemplates[i].matEntityToTemplate, entityToWorld);
		Vector placedOrigin;
		QAngle placedAngles;
		entityToWorld.GetTranslation(placedOrigin);
		Matrix4x4ToAngles(entityToWorld, placedAngles);
		// Placement comes before the batch spawn, so that spawn code sees the final position
		// instead of the one written in the map text.
		entity->SetAbsoluteOrigin(placedOrigin);
		entity->SetAbsoluteAngles(placedAngles);

		HierarchicalSpawn_t record;
		record.m_pEntity = entity;
		record.m_nDepth = 0;
		record.m_pMapData = mapData;
		record.m_nMapDataLength = static_cast<int>(strlen(mapData));
		spawnList.AddToTail(record);
		made.AddToTail(CHandle<CBaseEntity>(entity));
	}

	SpawnHierarchicalList(spawnList.Count(), spawnList.Base(), true);
	// Spawning can delete entities, so each handle is resolved again and those marked for deletion
	// are dropped. The call still succeeds when none are left; the caller should not assume that
	// the list has grown.
	for (int i = 0; i < made.Count(); ++i)
	{
		CBaseEntity *entity = made[i].Get();
		if (entity && !entity->IsMarkedForDeletion())
			created.push_back(entity);
	}
	return true;
}

void CPointTemplate::InputForceSpawn(inputdata_t &)
{
	RecomputeAbsoluteTransform();
	std::vector<CBaseEntity *> created;
	// The output fires once for the whole instance, with the template as both activator and
	// caller, and not at all when creation failed.
	if (CreateInstance(CurrentAbsOrigin(), CurrentAbsAngles(), created))
		m_pOutputOnSpawned.FireWithoutValue(this, this);
}

void CPointTemplate::PrecacheTemplates()
{
	if (m_hTemplates.Count() == 0)
	{
		Msg("Precache called on a point_template that has no templates: %s\n", GetEntityName());
		return;
	}
	// Precaching reads the same text an instance would use, so it also moves the instance counter
	// on by one.
	AdvanceTemplateInstanceCounter();
	for (int i = 0; i < m_hTemplates.Count(); ++i)
	{
		const char *mapData = InstanceMapData(i);
		// The length comes from the terminator but is capped by the store's length for that index.
		if (mapData)
			MapEntity_PrecacheEntity(mapData, TextLength(mapData, TemplateMapDataLength(m_hTemplates[i].iTemplateIndex)));
	}
}
