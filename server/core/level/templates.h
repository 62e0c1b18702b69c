// The template store: the entity text of every template entity of the map,
// kept in the order the map parser met them, so that a point template can
// create copies of them later; a template's index is its position.
//
// Names made unique per instance carry the instance marker "&0000" (an
// ampersand and four digits); each copy replaces every marker by "&" and the
// instance counter as four digits. The counter wraps: its value is taken
// modulo 10000, so that every marker keeps its five characters.
//
// The store is saved with the game in the block "Templates" (version 1: the
// instance counter, the count, then each template's described fields, name
// and text) and emptied after each level's entities are gone. A saved block
// is outside input: a count, a text size or a text that the saved data
// cannot hold fails the restore with a message and leaves the store empty.
#pragma once

#include "game_shared/core/gamestringpool.h"
#include "server/core/save/datadesc.h"
#include "tier0/platform.h"

class CBaseEntity;
class CPointTemplate;
class ConVar;
class ISaveRestoreBlockHandler;

// One template: its entity's name and its key/value text, with room for an
// instance marker after every value.
struct TemplateEntityData_t
{
	DECLARE_DATADESC_MAP()

	char *pszName;
	char *pszMapData;
	string_t iszMapData;         // pooled copy of the map data, made on first request
	int32 iMapDataLength;        // size of the map data buffer in bytes
	bool bNeedsEntityIOFixup;    // the text carries instance markers
	char *pszFixedMapData;       // the last copy with the instance number
};

// "template_debug" (default "0"): not 0 prints every connection the fix-up finds.
extern ConVar template_debug;

// The instance counter the point templates advance (saved with the store).
extern int32 g_iCurrentTemplateInstance;
// The next instance number: the counter runs 0 to 9999 and wraps to 0.
void AdvanceTemplateInstanceCounter();

// Registers a template entity with its map text (length characters, not
// necessarily terminated); its index, or -1 for an entity without a name
// ("RegisterTemplateEntity: template entity with no name, class %s\n").
int RegisterTemplateEntity(CBaseEntity *entity, const char *mapData, int length);
int TemplateCount();
// Per template (an index out of range answers false, null or 0).
bool TemplateNeedsEntityIOFixup(int index);
// The pooled map data (pooled on the first request).
string_t TemplateMapDataByIndex(int index);
// The size of the map data buffer.
int TemplateMapDataLength(int index);
// The map data with every instance marker replaced by the counter's; the
// text stays the store's (overwritten by the next request).
const char *TemplateFixedMapData(int index);
// Frees every template.
void RemoveAllTemplates();
// Rewrites the connections between the point template's templates so that
// every instance talks to its own copies: a value naming one of them (up to
// its first comma) gets the marker after the name, and the named template's
// "targetname" too; both then need instance names. Nothing when the point
// template keeps names as they are.
void FixupTemplateConnections(CPointTemplate *pointTemplate);

// The store's block "Templates".
ISaveRestoreBlockHandler *GetTemplateSaveRestoreBlockHandler();
