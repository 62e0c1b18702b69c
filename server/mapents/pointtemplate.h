// CPointTemplate ("point_template"), in the least form the template store
// needs: its template records (the store index of each recorded entity and
// its placement) and whether it gives each instance names of its own
// (spawn flag 2 clear). Recording, instancing and the entity's inputs come
// with the map entities.
#pragma once

#include "game_shared/matrix4x4.h"
#include "server/core/entity/baseentity.h"
#include "tier1/utlvector.h"

// Spawn flag: keep names as they are (no per-instance names).
#define SF_POINTTEMPLATE_DONTFIXUP 0x2

// One recorded entity.
struct template_t
{
	int32 iTemplateIndex;           // the entity's map text in the template store
	Matrix4x4 matEntityToTemplate;  // its placement in the template's frame
};

class CPointTemplate : public CBaseEntity
{
public:
	CPointTemplate() : CBaseEntity(true) {}

	int TemplateCount() const { return m_hTemplates.Count(); }
	// The store index of the i-th record (i below the count).
	int TemplateIndexAt(int i) const { return m_hTemplates[i].iTemplateIndex; }
	bool AllowsNameFixup() const { return !(m_spawnflags & SF_POINTTEMPLATE_DONTFIXUP); }

	CUtlVector<template_t> m_hTemplates;
};
