// "point_template": turns up to sixteen named groups of map entities into
// templates. While the map is parsed, the entities it names are recorded
// (their map text goes to the template store, their placement relative to
// the template here) and, unless spawn flag 1 keeps them, removed from the
// world. "ForceSpawn" (or the entity maker) then creates a fresh instance of
// every recorded entity at the template's current place, spawned and
// activated together; unless spawn flag 2 keeps names as they are, the
// entities of each instance carry the instance number ("&0000" ... "&9999",
// then "&0000" again) after their names, so that their connections stay
// within the instance.
//
// Every point template's contents are precached once the map is parsed
// (CPointTemplatePrecacher, "CPointTemplatePrecacher").
#pragma once

#include <vector>

#include "game_shared/util/matrix4x4.h"
#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

// Spawn flags.
#define SF_POINTTEMPLATE_DONTREMOVETEMPLATEENTITIES 0x1  // the recorded entities stay in the world
#define SF_POINTTEMPLATE_DONTFIXUP 0x2                   // keep names as they are (no per-instance names)
// Names a point template records.
#define MAX_NUM_TEMPLATES 16

// One recorded entity.
struct template_t
{
	int32 iTemplateIndex;           // the entity's map text in the template store
	Matrix4x4 matEntityToTemplate;  // its placement in the template's frame

	DECLARE_DATADESC_MAP()
};

class CPointTemplate : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointTemplate"; }
	// Only its precache (the template waits for the precacher).
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// Precaches what an instance will need (once, after the map's parse).
	virtual void PrecacheTemplates();

	// The map parse's steps, after every map entity is created and before
	// they spawn: collect the named entities, record each that came from the
	// map text (removing it when the template owns it), then finish.
	void CollectTemplateEntities();
	int TemplateEntityCount() const { return m_hTemplateEntities.Count(); }
	CBaseEntity *TemplateEntityAt(int index) const;
	void RecordTemplate(CBaseEntity *entity, const char *mapData, int length);
	bool RemovesTemplateEntities() const { return !(m_spawnflags & SF_POINTTEMPLATE_DONTREMOVETEMPLATEENTITIES); }
	// Drops the collected entities and fixes up the names of connections
	// between the recorded ones (unless names are kept).
	void FinishTemplates();

	// One instance at the place: the created entities are appended to the
	// list (those whose spawn failed are left out). False, with nothing
	// created, when there is nothing recorded or an entity cannot be made.
	bool CreateInstance(const Vector &origin, const QAngle &angles, std::vector<CBaseEntity *> &created);

	void InputForceSpawn(inputdata_t &data);

	int TemplateCount() const { return m_hTemplates.Count(); }
	// The store index of the i-th record (i below the count).
	int TemplateIndexAt(int i) const { return m_hTemplates[i].iTemplateIndex; }
	bool AllowsNameFixup() const { return !(m_spawnflags & SF_POINTTEMPLATE_DONTFIXUP); }

	string_t m_iszTemplateEntityNames[MAX_NUM_TEMPLATES] = {};
	CUtlVector<CHandle<CBaseEntity>> m_hTemplateEntities;
	CUtlVector<template_t> m_hTemplates;
	CBaseEntityOutput m_pOutputOnSpawned;

private:
	// The text an instance is made from: the recorded text, or its copy with
	// the current instance number.
	const char *InstanceMapData(int record);
};

// Called when the map's entities are parsed: every point template waiting
// for its precache precaches its contents.
void PrecacheAllPointTemplates();
