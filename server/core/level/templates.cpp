#include "server/core/level/templates.h"

#include <cstring>

#include "server/core/entity/baseentity.h"
#include "server/core/gamesystem.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/textformat.h"
#include "tier0/dbg.h"
#include "tier1/utlvector.h"

namespace
{
// Room kept after each value for an instance marker: "&0000" and one more.
const int INSTANCE_MARKER_ROOM = 6;

CUtlVector<TemplateEntityData_t *> &Templates()
{
	static CUtlVector<TemplateEntityData_t *> s_Templates;
	return s_Templates;
}

// Frees every template after the level's entities are gone.
class CTemplatesHook : public CAutoGameSystem
{
public:
	CTemplatesHook() : CAutoGameSystem("CTemplatesHook") {}
	void OnLevelUnloadAfterEntities() override { RemoveAllTemplates(); }
};
CTemplatesHook g_TemplatesHook;
} // namespace

int RegisterTemplateEntity(CBaseEntity *entity, const char *mapData, int length)
{
	if (!entity->m_iName || !entity->m_iName[0])
	{
		DevWarning(1, "RegisterTemplateEntity: template entity with no name, class %s\n", entity->GetClassname());
		return -1;
	}
	if (length < 0)
		length = 0;

	TemplateEntityData_t *data = new TemplateEntityData_t;
	data->pszName = DuplicateString(entity->m_iName);
	// Counted over the given characters alone (terminated copy), never past them.
	char *text = new char[length + 1];
	memcpy(text, mapData, static_cast<size_t>(length));
	text[length] = '\0';
	const int keyCount = MapEntity_CountKeys(text);
	data->iMapDataLength = keyCount * INSTANCE_MARKER_ROOM + length + 1;
	data->pszMapData = new char[data->iMapDataLength];
	memcpy(data->pszMapData, text, static_cast<size_t>(length) + 1);
	delete[] text;
	data->iszMapData = nullptr;
	data->bNeedsEntityIOFixup = false;
	data->pszFixedMapData = nullptr;
	return Templates().AddToTail(data);
}

string_t TemplateMapDataByIndex(int index)
{
	TemplateEntityData_t *data = Templates()[index];
	if (!data->iszMapData)
		data->iszMapData = MakePooledString(data->pszMapData);
	return data->iszMapData;
}

int TemplateMapDataLength(int index)
{
	return Templates()[index]->iMapDataLength;
}

void RemoveAllTemplates()
{
	CUtlVector<TemplateEntityData_t *> &templates = Templates();
	for (int i = 0; i < templates.Count(); i++)
	{
		TemplateEntityData_t *data = templates[i];
		delete[] data->pszName;
		delete[] data->pszMapData;
		delete[] data->pszFixedMapData;
		delete data;
	}
	templates.Purge();
}
