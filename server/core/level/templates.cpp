/*
 * Keeps the map text of template entities so that copies can be made from it later, with names
 * that differ from one instance to the next. RegisterTemplateEntity stores a text with spare room,
 * FixupTemplateConnections then puts a marker behind the names that a group's entities use for
 * each other, and TemplateFixedMapData swaps the markers for the current instance number. A
 * template is known by its index in one shared list, which stays valid until RemoveAllTemplates
 * empties it at level unload or before a restore. The save block handler carries the list and the
 * instance number through a saved game.
 */
#include "server/core/level/templates.h"

#include <cstdio>
#include <cstring>

#include "server/core/entity/baseentity.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/level/mapentities.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/core/util/textformat.h"
#include "server/mapents/pointtemplate.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

ConVar template_debug("template_debug", "0", 0);
// The number TemplateFixedMapData writes over the markers. AdvanceTemplateInstanceCounter has to
// run between two spawns that must not share names.
int32 g_iCurrentTemplateInstance = 0;

// The name and the map text are plain character arrays, so they are left out here and Save writes
// them as separate strings. The fixed text is not saved at all: TemplateFixedMapData builds it
// again on demand.
BEGIN_SIMPLE_DATADESC(TemplateEntityData_t)
	DEFINE_FIELD(iszMapData, FIELD_STRING),
	DEFINE_FIELD(iMapDataLength, FIELD_INTEGER),
	DEFINE_FIELD(bNeedsEntityIOFixup, FIELD_BOOLEAN),
END_DATADESC()

namespace
{
// The instance marker, and the room kept after each value for one ("&0000"
// and one more).
const char kInstanceMarker[] = "&0000";
constexpr int kMarkerLength = 5;
constexpr int kInstanceMarkerRoom = kMarkerLength + 1;
// Instance numbers are written with four digits.
constexpr int kInstanceNumbers = 10000;
// The saved block's version, and the longest saved name.
constexpr int16 kTemplatesBlockVersion = 1;
constexpr int kMaxSavedName = 2048;

// A static inside a function is built on first use, so the list is ready whichever global object
// asks for it first.
CUtlVector<TemplateEntityData_t *> &Templates()
{
	static CUtlVector<TemplateEntityData_t *> s_Templates;
	return s_Templates;
}

TemplateEntityData_t *TemplateAt(int index)
{
	CUtlVector<TemplateEntityData_t *> &templates = Templates();
	return index >= 0 && index < templates.Count() ? templates[index] : nullptr;
}

// The list owns its records and their three texts, all from new[]. A fixed text that was never
// built is null, which delete[] accepts.
void FreeTemplate(TemplateEntityData_t *data)
{
	delete[] data->pszName;
	delete[] data->pszMapData;
	delete[] data->pszFixedMapData;
	delete data;
}

// Frees every template after the level's entities are gone.
class CTemplatesHook : public CAutoGameSystem
{
public:
	CTemplatesHook() : CAutoGameSystem("CTemplatesHook") {}
	void OnLevelUnloadAfterEntities() override { RemoveAllTemplates(); }
};
CTemplatesHook g_TemplatesHook;

bool IsTemplateDigit(char c)
{
	return c >= '0' && c <= '9';
}

// The target name of a value: up to its first comma (an output connection)
// or the whole value.
void TargetNameOf(const char *value, char (&target)[MAPKEY_MAXLENGTH], const char *&rest)
{
	const char *comma = strchr(value, ',');
	const size_t length = comma ? static_cast<size_t>(comma - value) : strlen(value);
	const size_t copied = length < sizeof(target) - 1 ? length : sizeof(target) - 1;
	memcpy(target, value, copied);
	target[copied] = '\0';
	rest = comma ? comma : value + length;
}

// Restore must read exactly what Save wrote, in the same order: instance number, count, then for
// each template its described fields, name and text. The fields come before the text because
// iMapDataLength gives the size of the text's buffer.
class CTemplate_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Templates"; }

	void WriteSaveHeaders(ISave *save) override
	{
		const int16 version = kTemplatesBlockVersion;
		save->WriteShort(&version);
	}

	void ReadRestoreHeaders(IRestore *restore) override
	{
		int16 version = 0;
		restore->ReadShort(&version, 1, 0);
		// A block of another version leaves the flag false, and Restore then returns before it
		// touches the present templates.
		m_bDoLoad = version == kTemplatesBlockVersion;
	}

	void Save(ISave *save) override
	{
		CUtlVector<TemplateEntityData_t *> &templates = Templates();
		save->WriteInt(&g_iCurrentTemplateInstance);
		const int16 count = static_cast<int16>(templates.Count());
		save->WriteShort(&count);
		for (int i = 0; i < count; ++i)
		{
			TemplateEntityData_t *data = templates[i];
			save->WriteAll(data, &TemplateEntityData_t::m_DataMap);
			save->WriteString(data->pszName);
			save->WriteString(data->pszMapData);
		}
	}

	void Restore(IRestore *restore, bool createPlayers) override
	{
		if (!m_bDoLoad)
			return;
		RemoveAllTemplates();
		const CRestore *reader = dynamic_cast<const CRestore *>(restore);
		const int dataSize = reader && reader->GetBuffer() ? reader->GetBuffer()->m_nBufferSize : 0;

		g_iCurrentTemplateInstance = restore->ReadInt();
		const int16 count = restore->ReadShort();
		if (count < 0)
		{
			Warning("Templates: the saved block claims %d templates; none is restored\n", count);
			return;
		}
		for (int i = 0; i < count; ++i)
		{
			TemplateEntityData_t *data = new TemplateEntityData_t();
			restore->ReadAll(data, &TemplateEntityData_t::m_DataMap);
			// The text's room comes from the saved data: it must be there to
			// read into, and hold no more than the rewriting could need.
			if (data->iMapDataLength < 1 || data->iMapDataLength > 2 * dataSize + 1)
			{
				Warning("Templates: saved template %d has a text size of %d bytes; no template is restored\n", i,
					data->iMapDataLength);
				// Neither name nor text has been allocated at this point, so deleting the record
				// alone is enough. The templates read before it are dropped too, because the rest
				// of the block can't be located once one record is unusable.
				delete data;
				RemoveAllTemplates();
				return;
			}
			char name[kMaxSavedName];
			restore->ReadString(name, sizeof(name), 0);
			data->pszName = DuplicateString(name);
			data->pszMapData = new char[data->iMapDataLength];
			restore->ReadString(data->pszMapData, data->iMapDataLength, 0);
			data->pszFixedMapData = nullptr;
			Templates().AddToTail(data);
		}
	}

private:
	bool m_bDoLoad = false;
};

CTemplate_SaveRestoreBlockHandler g_TemplateSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetTemplateSaveRestoreBlockHandler()
{
	return &g_TemplateSaveRestoreBlockHandler;
}

// Answers the new template's index, or -1 for an entity without a name. The text is copied, so the
// caller's map data may go away afterwards.
int RegisterTemplateEntity(CBaseEntity *entity, const char *mapData, int length)
{
	if (!entity->m_iName || !entity->m_iName[0])
	{
		DevWarning(1, "RegisterTemplateEntity: template entity with no name, class %s\n", entity->GetClassname());
		return -1;
	}
	if (length < 0)
		length = 0;

	TemplateEntityData_t *data = new TemplateEntityData_t();
	data->pszName = DuplicateString(entity->m_iName);
	// Counted over the given characters alone (terminated copy), never past them.
	char *text = new char[length + 1];
	memcpy(text, mapData, static_cast<size_t>(length));
	text[length] = '\0';
	const int keyCount = MapEntity_CountKeys(text);
	// Each key's value may later grow by one marker, and the buffer is never enlarged. A text of
	// 100 characters with 8 keys gets 8 * 6 + 100 + 1 = 149 bytes.
	data->iMapDataLength = keyCount * kInstanceMarkerRoom + length + 1;
	data->pszMapData = new char[data->iMapDataLength];
	memcpy(data->pszMapData, text, static_cast<size_t>(length) + 1);
	delete[] text;
	data->iszMapData = nullptr;
	data->bNeedsEntityIOFixup = false;
	data->pszFixedMapData = nullptr;
	return Templates().AddToTail(data);
}

// Keeps the number within four digits: after 9999 comes 0.
void AdvanceTemplateInstanceCounter()
{
	++g_iCurrentTemplateInstance;
	if (g_iCurrentTemplateInstance >= kInstanceNumbers || g_iCurrentTemplateInstance < 0)
		g_iCurrentTemplateInstance = 0;
}

int TemplateCount()
{
	return Templates().Count();
}

bool TemplateNeedsEntityIOFixup(int index)
{
	TemplateEntityData_t *data = TemplateAt(index);
	return data && data->bNeedsEntityIOFixup;
}

string_t TemplateMapDataByIndex(int index)
{
	TemplateEntityData_t *data = TemplateAt(index);
	if (!data)
		return nullptr;
	// The text is pooled once and then reused, so a first call made before
	// FixupTemplateConnections would keep handing out the text without markers.
	if (!data->iszMapData)
		data->iszMapData = MakePooledString(data->pszMapData);
	return data->iszMapData;
}

// This is the size of the buffer, with the marker room and the terminator, not the length of the
// text in it.
int TemplateMapDataLength(int index)
{
	TemplateEntityData_t *data = TemplateAt(index);
	return data ? data->iMapDataLength : 0;
}

// The template owns the returned text, and the next call for the same index overwrites it. With
// instance 42, "door&0000" becomes "door&0042".
const char *TemplateFixedMapData(int index)
{
	TemplateEntityData_t *data = TemplateAt(index);
	if (!data)
		return nullptr;
	if (!data->pszFixedMapData)
		data->pszFixedMapData = new char[data->iMapDataLength];
	// Copying afresh from the stored text leaves the markers there untouched for the next
	// instance.
	V_CopyString(data->pszFixedMapData, data->pszMapData, data->iMapDataLength);

	// A restored number can be anything, and the suffix buffer holds just four digits. The
	// remainder of a negative number is negative in C++, so -3 becomes 9997.
	int instance = g_iCurrentTemplateInstance % kInstanceNumbers;
	if (instance < 0)
		instance += kInstanceNumbers;
	char suffix[kMarkerLength + 1];
	snprintf(suffix, sizeof(suffix), "%c%.4d", '&', instance);

	char *text = data->pszFixedMapData;
	for (char *c = text; *c;)
	{
		// Any four digits after '&' count as a marker, not just zeros. The tests stop at the first
		// mismatch, so they never read past the terminator. The replacement is as long as the
		// marker, so the text keeps its length.
		if (c[0] == '&' && IsTemplateDigit(c[1]) && IsTemplateDigit(c[2]) && IsTemplateDigit(c[3]) && IsTemplateDigit(c[4]))
		{
			memcpy(c, suffix, kMarkerLength);
			c += kMarkerLength;
		}
		else
		{
			++c;
		}
	}
	return text;
}

void RemoveAllTemplates()
{
	CUtlVector<TemplateEntityData_t *> &templates = Templates();
	for (int i = 0; i < templates.Count(); i++)
		FreeTemplate(templates[i]);
	templates.Purge();
}

// Works in two passes over the group. The first marks values that name an entity of the group and
// notes which entities were named; the second renames those entities. An entity that nothing
// refers to keeps its plain name.
void FixupTemplateConnections(CPointTemplate *pointTemplate)
{
	const int count = pointTemplate ? pointTemplate->TemplateCount() : 0;
	if (count == 0)
		return;

	struct Parsed
	{
		TemplateEntityData_t *data = nullptr;
		CEntityMapData *parser = nullptr;
		char targetName[MAPKEY_MAXLENGTH] = {};
		bool changed = false;
	};
	CUtlVector<Parsed> parsed;
	parsed.SetCount(count);
	for (int i = 0; i < count; ++i)
	{
		Parsed &entry = parsed[i];
		entry.data = TemplateAt(pointTemplate->TemplateIndexAt(i));
		if (!entry.data)
			continue;
		// The parser gets the whole buffer size, not the text length, so that SetValue has the
		// spare room to work with.
		entry.parser = new CEntityMapData(entry.data->pszMapData, -1, entry.data->iMapDataLength);
		entry.parser->ExtractValue("targetname", entry.targetName);
	}

	if (pointTemplate->AllowsNameFixup())
	{
		char key[MAPKEY_MAXLENGTH];
		char value[MAPKEY_MAXLENGTH];
		for (int i = 0; i < count; ++i)
		{
			Parsed &entry = parsed[i];
			if (!entry.parser)
				continue;
			// Keys may repeat, as when one output has several connections. Counting them lets
			// SetValue change the right one: the second "OnTrigger" has occurrence 2 and is set by
			// index 1.
			CUtlVector<char *> seenKeys;
			CUtlVector<int> seenCounts;
			for (bool more = entry.parser->GetFirstKey(key, value); more; more = entry.parser->GetNextKey(key, value))
			{
				if (V_CompareNoCase(key, "targetname") == 0)
					continue;
				// The number of this key's occurrences so far in this entity.
				int occurrence = 0;
				for (int k = 0; k < seenKeys.Count(); ++k)
				{
					if (strcmp(seenKeys[k], key) == 0)
						occurrence = ++seenCounts[k];
				}
				if (occurrence == 0)
				{
					seenKeys.AddToTail(V_DuplicateN(key, -1));
					seenCounts.AddToTail(1);
					occurrence = 1;
				}

				char target[MAPKEY_MAXLENGTH];
				const char *rest = nullptr;
				// For "door1,Open,,0,-1" the target is "door1" and the rest starts at the comma,
				// so the value becomes "door1&0000,Open,,0,-1".
				TargetNameOf(value, target, rest);
				for (int j = 0; j < count; ++j)
				{
					Parsed &named = parsed[j];
					if (!named.parser || V_CompareNoCase(named.targetName, target) != 0)
						continue;
					if (template_debug.GetInt() != 0)
						Msg("Template Connection Found: Key %s (\"%s\") in entity named \"%s\"(%d) matches entity %d's "
							"targetname\n",
							key, target, entry.data->pszName, i, j);
					char rewritten[2 * MAPKEY_MAXLENGTH + kMarkerLength];
					// Built from the target and rest of the value as first read, so when several
					// entities share the name, each match writes the same text and the marker is
					// not added twice.
					snprintf(rewritten, sizeof(rewritten), "%s%s%s", target, kInstanceMarker, rest);
					entry.parser->SetValue(key, rewritten, occurrence - 1);
					named.changed = true;
					entry.data->bNeedsEntityIOFixup = true;
					named.data->bNeedsEntityIOFixup = true;
				}
			}
			for (char *seen : seenKeys)
				delete[] seen;
		}
	}

	for (int i = 0; i < count; ++i)
	{
		Parsed &entry = parsed[i];
		// Renaming waits until every entity has been scanned, since a later one may still refer to
		// this name. The flag also makes sure that a name with many references gets a single
		// marker.
		if (entry.changed)
		{
			char value[MAPKEY_MAXLENGTH];
			entry.parser->ExtractValue("targetname", value);
			char named[MAPKEY_MAXLENGTH + kMarkerLength];
			snprintf(named, sizeof(named), "%s%s", value, kInstanceMarker);
			entry.parser->SetValue("targetname", named, 0);
		}
		delete entry.parser;
	}
}
