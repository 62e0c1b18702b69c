// The template store: the entity text of every template entity in the map,
// kept by the order the map parser met them, so that a point template can
// create copies of them later. The store is emptied after each level's
// entities are gone.
#pragma once

#include "server/core/level/gamestringpool.h"
#include "tier0/platform.h"

class CBaseEntity;

// One template: its entity's name and its key/value text, with room for an
// instance marker ("&0000") after every value.
struct TemplateEntityData_t
{
	char *pszName;
	char *pszMapData;
	string_t iszMapData;         // pooled copy of the map data, made on first request
	int32 iMapDataLength;        // size of the map data buffer in bytes
	bool bNeedsEntityIOFixup;
	char *pszFixedMapData;
};

// Registers a template entity with its map text (length characters, not
// necessarily terminated); its index, or -1 for an entity without a name.
int RegisterTemplateEntity(CBaseEntity *entity, const char *mapData, int length);
// The pooled map data of a registered template (pooled on the first request).
string_t TemplateMapDataByIndex(int index);
// The size of a registered template's map data buffer.
int TemplateMapDataLength(int index);
// Frees every template.
void RemoveAllTemplates();
