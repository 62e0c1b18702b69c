// Template entities from map text: every entity of a template class is kept
// as text in the template store (registration), a point template over them
// rewrites the connections between them (fix-up, unless its first input
// byte asks it to keep names), each is instanced with a counter from the
// input, and the store goes through its saved block and back. Input: a mode
// byte, a counter byte pair, then the map text. Whatever the text, every
// rewritten and instanced text stays inside its buffer and parses to its
// end, and the saved block gives back the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/mapents/pointtemplate.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
class CFuzzTemplateEntity : public CBaseEntity
{
public:
	bool IsTemplateEntity() override { return true; }
};
REGISTER_ENTITY_FACTORY(fuzz_template, CFuzzTemplateEntity);
REGISTER_ENTITY_FACTORY(func_button, CFuzzTemplateEntity);
REGISTER_ENTITY_FACTORY(func_door, CFuzzTemplateEntity);
REGISTER_ENTITY_FACTORY(fuzz_point_template, CPointTemplate);

// Every template's text stays inside its buffer and its keys read to the end.
void CheckTemplate(int index, const char *text)
{
	if (!text)
		abort();
	const int length = TemplateMapDataLength(index);
	if (static_cast<int>(strlen(text)) >= length)
		abort();
	CEntityMapData reader(text);
	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	int keys = 0;
	for (bool more = reader.GetFirstKey(key, value); more; more = reader.GetNextKey(key, value))
	{
		if (++keys > length)
			abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 3 || size > 16384)
		return 0;
	SpewOutputFunc(QuietSpew);
	CEntityTestContext context;
	const uint8_t mode = data[0];
	const int counter = data[1] | (data[2] << 8) | ((mode & 0x80) ? 0x10000 : 0);
	template_debug.SetIntValue(mode & 4 ? 1 : 0);

	const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
	MapEntity_ParseAllEntities(text.c_str());

	// One point template over every template, and two records outside the store.
	CPointTemplate *point = context.Make<CPointTemplate>("fuzz_point_template", "maker");
	point->m_spawnflags = (mode & 1) ? SF_POINTTEMPLATE_DONTFIXUP : 0;
	for (int i = 0; i < TemplateCount(); ++i)
	{
		template_t record = {};
		record.iTemplateIndex = (mode & 2) ? TemplateCount() - 1 - i : i;
		point->m_hTemplates.AddToTail(record);
	}
	template_t outside = {};
	outside.iTemplateIndex = TemplateCount();
	point->m_hTemplates.AddToTail(outside);
	outside.iTemplateIndex = -1;
	point->m_hTemplates.AddToTail(outside);
	FixupTemplateConnections(point);
	if (mode & 8)
		FixupTemplateConnections(point);  // a second fix-up adds no marker beyond the room

	g_iCurrentTemplateInstance = counter;
	std::vector<std::string> stored;
	for (int i = 0; i < TemplateCount(); ++i)
	{
		CheckTemplate(i, TemplateMapDataByIndex(i));
		CheckTemplate(i, TemplateFixedMapData(i));
		stored.push_back(TemplateMapDataByIndex(i));
	}

	// The saved block and back.
	if (mode & 16)
	{
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(65536);
		ISaveRestoreBlockHandler *handler = GetTemplateSaveRestoreBlockHandler();
		CSave save(buffer);
		handler->Save(&save);
		const int headers = save.GetWritePos();
		handler->WriteSaveHeaders(&save);
		const bool fits = buffer->GetPosition() < buffer->m_nBufferSize;
		RemoveAllTemplates();
		g_iCurrentTemplateInstance = 0;
		buffer->SetPosition(headers);
		{
			CRestore restore(buffer);
			handler->ReadRestoreHeaders(&restore);
		}
		buffer->SetPosition(0);
		{
			CRestore restore(buffer);
			handler->Restore(&restore, false);
		}
		if (fits)
		{
			if (TemplateCount() != static_cast<int>(stored.size()) || g_iCurrentTemplateInstance != counter)
				abort();
			for (int i = 0; i < TemplateCount(); ++i)
			{
				if (stored[i] != TemplateMapDataByIndex(i))
					abort();
				CheckTemplate(i, TemplateFixedMapData(i));
			}
		}
		FreeSaveRestoreBuffer(buffer);
	}

	context.RemoveListedEntities();
	RemoveAllTemplates();
	g_iCurrentTemplateInstance = 0;
	template_debug.SetIntValue(0);
	if (!context.Leftovers().empty())
		abort();
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
