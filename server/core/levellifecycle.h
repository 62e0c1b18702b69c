// Games and levels: what the CServerGameDLL slots that start and end games
// and levels do (defined in levellifecycle.cpp), the begin/end pair around
// restoring a saved game's entities, the networked string tables of a level
// (the "Materials" table's operations, PrecacheMaterialFile and
// GetMaterialIndex, are with the saved-game code in saverestore.h), the
// message of the day, chapter and save titles, and the transition slots.
//
// A level is loaded by one of three roads: a new game parses the map's entity
// text; a saved game or a level transition loads the level's saved state
// (and, for a transition, the entities that cross over from the old level),
// falling back to parsing the map text when there is no state to load. While
// a saved game's entities are restored (from LoadLevel until the first client
// becomes active) the server does not run frames and activating the level
// waits for the end of the restore.
//
// Engine server thread only.
#pragma once

#include "server/core/save/datadesc.h"
#include "tier0/platform.h"
#include "tier1/convar.h"

class CBaseEntity;
class CSaveRestoreBuffer;
class INetworkStringTable;

extern ConVar sv_autosave;
extern ConVar motdfile;
extern ConVar sv_unlockedchapters;

// The networked string tables the server creates for each level, and their
// sizes.
#define EFFECT_DISPATCH_TABLE "EffectDispatch"
#define EFFECT_DISPATCH_TABLE_SIZE 1024
#define VGUI_SCREEN_TABLE "VguiScreen"
#define VGUI_SCREEN_TABLE_SIZE 256
#define MATERIALS_TABLE "Materials"
#define MATERIALS_TABLE_SIZE 1024
#define INFO_PANEL_TABLE "InfoPanel"
#define INFO_PANEL_TABLE_SIZE 128
#define SCENES_TABLE "Scenes"
#define SCENES_TABLE_SIZE 4096

// The largest message-of-the-day file that is loaded, in bytes.
#define MAX_MOTD_FILE_SIZE 2046

// The tables of the current level (null before CreateStringTables, or when
// the engine could not create them).
extern INetworkStringTable *g_pStringTableEffectDispatch;
extern INetworkStringTable *g_pStringTableVguiScreen;
extern INetworkStringTable *g_pStringTableMaterials;
extern INetworkStringTable *g_pStringTableInfoPanel;
extern INetworkStringTable *g_pStringTableClientSideChoreoScenes;

// Restoring a saved game's entities. BeginRestoreEntities starts it (from
// LoadLevel); the restore code adds every entity it restores; the end (when
// a client becomes active) lets the restored entities finish, restores the
// game systems and activates the level.
void BeginRestoreEntities();
void EndRestoreEntities();
// A handle already listed is not added again.
void AddRestoredEntity(CBaseEntity *entity);
// The next level transition must not keep the old level's saved state (set
// by the level-change code, cleared at the end of every level load).
void SetOneWayTransition();

// Loads the message-of-the-day file named by "motdfile" into the
// "InfoPanel" table as the user data of its entry "motd".
void LoadMessageOfTheDay();

// The chapter-title token of a map (the first entry of the chapter table
// whose map prefix the name starts with, ignoring case), or null.
const char *ChapterTitleForMap(const char *mapName);

// The save/restore operations of a 16-bit index into a string table: the
// entry is saved as its text and re-added to the table on restore. Empty is
// 0xFFFF; map keys are not parsed.
class CStringTableSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override;
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override;
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
	bool Parse(const SaveRestoreFieldInfo &fieldInfo, const char *text) override { return false; }

	// The table whose indices the fields hold.
	void SetStringTable(INetworkStringTable *table) { m_pStringTable = table; }

private:
	INetworkStringTable *m_pStringTable = nullptr;
};

// The one instance, over the "VguiScreen" table.
extern CStringTableSaveRestoreOps g_VguiScreenStringOps;

// Services of the environment, physics, map-entity, game logic, AI speech,
// sound, player and saved-game code that the level slots call; each installs
// its entries when it starts. An entry that is not installed is skipped.
struct LevelLifecycleServices
{
	// Resets the level's global wind velocity to zero.
	void (*m_pfnResetGlobalWind)();
	// Per-map set-up of the ragdoll retirement.
	void (*m_pfnRagdollLevelSetup)(const char *mapName);
	// Resets the point templates' instance state.
	void (*m_pfnResetPointTemplateInstances)();
	// Releases the two talk semaphores of the characters' speech.
	void (*m_pfnResetTalkSemaphores)();
};
extern LevelLifecycleServices g_LevelLifecycleServices;
