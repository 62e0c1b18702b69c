#include "server/core/levellifecycle.h"

#include <cstring>
#include <unordered_set>

#include "engine/iengineserver.h"
#include "engine/ifilesystem.h"
#include "engine/inetworkstringtable.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/core/util/entityutils.h"
#include "server/effects/soundent.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "server/game/clienthooks.h"
#include "server/game/gamerules.h"
#include "server/mapents/triggers/changelevel.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

namespace
{
void MotdFileChanged(ConVar *var, const char *oldValue);
} // namespace

ConVar sv_autosave("sv_autosave", "1", 0,
	"Set to 1 to save game on level transition. Does not affect autosave triggers.");
ConVar motdfile("motdfile", "motd.txt", 0, "The MOTD file to load.", MotdFileChanged);
ConVar sv_unlockedchapters("sv_unlockedchapters", "1", 0x1000080);

INetworkStringTable *g_pStringTableEffectDispatch = nullptr;
INetworkStringTable *g_pStringTableVguiScreen = nullptr;
INetworkStringTable *g_pStringTableMaterials = nullptr;
INetworkStringTable *g_pStringTableInfoPanel = nullptr;
INetworkStringTable *g_pStringTableClientSideChoreoScenes = nullptr;

CStringTableSaveRestoreOps g_VguiScreenStringOps;
LevelLifecycleServices g_LevelLifecycleServices;

namespace
{
// Restoring a saved game's entities: from BeginRestoreEntities to
// EndRestoreEntities.
bool g_bRestoringGame = false;
// The next transition drops the old level's saved state.
bool g_bOneWayTransition = false;
// The entities restored so far, finished when the restore ends (each once:
// the set holds their handles).
CUtlVector<CBaseHandle> g_RestoredEntities;
std::unordered_set<uint32> g_RestoredEntitySet;

void ForgetRestoredEntities()
{
	g_RestoredEntities.Purge();
	g_RestoredEntitySet.clear();
}

// The title tokens of the chapters, by map-name prefix: the first prefix the
// map name starts with (ignoring case) wins, so more specific prefixes come
// before the general ones.
struct ChapterTitle
{
	const char *m_pMapPrefix;
	const char *m_pTitle;
};

const ChapterTitle g_ChapterTitles[] = {
	{"intro", "#ZU2_Chapter1_Title"},
	{"d1_trainstation_05", "#ZU2_Chapter2_Title"},
	{"d1_trainstation_06", "#ZU2_Chapter2_Title"},
	{"d1_trainstation_", "#ZU2_Chapter1_Title"},
	{"d1_canals_06a", "#ZU2_Chapter4_Title"},
	{"d1_canals_06b", "#ZU2_Chapter4_Title"},
	{"d1_canals_07a", "#ZU2_Chapter4_Title"},
	{"d1_canals_07b", "#ZU2_Chapter4_Title"},
	{"d1_canals_08", "#ZU2_Chapter4_Title"},
	{"d1_canals_09", "#ZU2_Chapter4_Title"},
	{"d1_canals_1", "#ZU2_Chapter4_Title"},
	{"d1_canals_0", "#ZU2_Chapter3_Title"},
	{"d1_eli_", "#ZU2_Chapter5_Title"},
	{"d1_town_", "#ZU2_Chapter6_Title"},
	{"d2_coast_09a", "#ZU2_Chapter8_Title"},
	{"d2_coast_09b", "#ZU2_Chapter8_Title"},
	{"d2_coast_1", "#ZU2_Chapter8_Title"},
	{"d2_prison_01", "#ZU2_Chapter8_Title"},
	{"d2_coast_", "#ZU2_Chapter7_Title"},
	{"d2_prison_06a", "#ZU2_Chapter10_Title"},
	{"d2_prison_06b", "#ZU2_Chapter10_Title"},
	{"d2_prison_07a", "#ZU2_Chapter10_Title"},
	{"d2_prison_07b", "#ZU2_Chapter10_Title"},
	{"d2_prison_08", "#ZU2_Chapter10_Title"},
	{"d3_c17_01", "#ZU2_Chapter10_Title"},
	{"d2_prison_", "#ZU2_Chapter9_Title"},
	{"d3_c17_09", "#ZU2_Chapter12_Title"},
	{"d3_c17_1", "#ZU2_Chapter12_Title"},
	{"d3_c17_", "#ZU2_Chapter11_Title"},
	{"d3_citadel_", "#ZU2_Chapter13_Title"},
	{"d3_breen_", "#ZU2_Chapter14_Title"},
	{"credits", "#ZU2_Chapter15_Title"},
	{"ep1_citadel_00", "#episodic_Chapter1_Title"},
	{"ep1_citadel_01", "#episodic_Chapter1_Title"},
	{"ep1_citadel_02", "#episodic_Chapter1_Title"},
	{"ep1_citadel_02b", "#episodic_Chapter1_Title"},
	{"ep1_citadel_03", "#episodic_Chapter2_Title"},
	{"ep1_citadel_04", "#episodic_Chapter2_Title"},
	{"ep1_c17_00", "#episodic_Chapter3_Title"},
	{"ep1_c17_00a", "#episodic_Chapter3_Title"},
	{"ep1_c17_01", "#episodic_Chapter4_Title"},
	{"ep1_c17_02", "#episodic_Chapter4_Title"},
	{"ep1_c17_02b", "#episodic_Chapter4_Title"},
	{"ep1_c17_05", "#episodic_Chapter5_Title"},
	{"ep1_c17_06", "#episodic_Chapter5_Title"},
};

// Titles are used up to 64 characters and up to their first line break.
const int MAX_TITLE_LENGTH = 64;
// Chapter numbers are read up to 32 characters.
const int MAX_CHAPTER_TEXT = 32;

// A copy of the map's chapter title cut as titles are; false (and an empty
// text) when the map has none.
bool CopyChapterTitle(const char *mapName, char *title, int size)
{
	title[0] = '\0';
	const char *token = ChapterTitleForMap(mapName);
	if (!token)
		return false;
	char cut[MAX_TITLE_LENGTH + 1];
	V_CopyString(cut, token, sizeof(cut));
	for (char *c = cut; *c; ++c)
	{
		if (*c == '\n' || *c == '\r')
		{
			*c = '\0';
			break;
		}
	}
	V_CopyString(title, cut, size);
	return true;
}

// Raises "sv_unlockedchapters" to the chapter of the map, when the map's title
// names a chapter of this game ("#<game>_chapter<number>_title").
void UnlockChapterForMap(const char *mapName)
{
	char title[MAX_TITLE_LENGTH + 1];
	if (!mapName || !CopyChapterTitle(mapName, title, sizeof(title)))
		return;
	V_ToLower(title);

	const char *game = CommandLine_Tier0()->ParmValue("-game", "zu2");
	char pattern[MAX_TITLE_LENGTH + 16];
	V_FormatToBuffer(pattern, sizeof(pattern), "#%s_chapter", game ? game : "zu2");
	const char *found = strstr(title, pattern);
	if (!found)
		return;

	char chapter[MAX_CHAPTER_TEXT + 1];
	V_CopyString(chapter, found + strlen(pattern), sizeof(chapter));
	if (char *end = strstr(chapter, "_title"))
		*end = '\0';

	const char *unlocked = sv_unlockedchapters.GetString();
	size_t unlockedLength = strlen(unlocked);
	size_t chapterLength = strlen(chapter);
	if (unlockedLength < chapterLength ||
		(unlockedLength == chapterLength && V_CompareNoCase(unlocked, chapter) < 0))
		sv_unlockedchapters.SetStringValue(chapter);
}

// Whether a "motdfile" value names a file inside the game's directories: not
// empty, not absolute, no parent-directory step.
bool IsMotdFileNameAllowed(const char *name)
{
	return name && name[0] && !V_IsAbsolutePath(name) && !strstr(name, "..");
}

void MotdFileChanged(ConVar *var, const char *oldValue)
{
	if (!IsMotdFileNameAllowed(var->GetString()))
		var->SetStringValue(var->GetDefault());
}


INetworkStringTable *CreateTable(const char *name, int maxEntries)
{
	return networkstringtable ? networkstringtable->CreateStringTable(name, maxEntries) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Games and levels
// ---------------------------------------------------------------------------

bool CServerGameDLL::StartGame()
{
	GlobalState_Reset();
	if (engine)
	{
		engine->ServerCommand("exec game.cfg\n");
		engine->ServerExecute();
	}
	return true;
}

void CServerGameDLL::EndGame()
{
	GlobalState_Reset();
}

bool CServerGameDLL::LoadLevel(const char *mapName, const char *mapEntities, const char *oldLevel,
	const char *landmarkName, bool loadGame, bool background)
{
	LevelLifecycleServices &services = g_LevelLifecycleServices;
	if (services.m_pfnResetGlobalWind)
		services.m_pfnResetGlobalWind();

	UnlockChapterForMap(mapName);

	bool hasOldLevel = oldLevel && oldLevel[0];
	if (loadGame)
	{
		BeginRestoreEntities();
		// A level without a saved state (or one that cannot be loaded) starts
		// from its map text.
		if (!engine->LoadGameState(mapName, true) && mapEntities)
			MapEntity_ParseAllEntities(mapEntities, nullptr, false);

		if (hasOldLevel)
		{
			gpGlobals->m_eLoadType = MapLoad_Transition;
			engine->LoadAdjacentEnts(oldLevel, landmarkName);
		}
		else
		{
			gpGlobals->m_eLoadType = MapLoad_LoadGame;
		}

		if (g_bOneWayTransition)
			engine->ClearSaveDirAfterClientLoad();

		if (hasOldLevel && sv_autosave.GetInt() != 0)
		{
			CBaseEntity *autosave =
				CBaseEntity::CreateSpawned("logic_autosave", Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), nullptr);
			if (autosave)
			{
				g_EntityEventQueue.QueueInput(autosave, "Save", 1.0f, nullptr, nullptr, 0);
				g_EntityEventQueue.QueueInput(autosave, "Kill", 1.1f, nullptr, nullptr, 0);
			}
		}
	}
	else
	{
		gpGlobals->m_eLoadType = background ? MapLoad_Background : MapLoad_NewGame;
		ParseNewGameMapEntities(mapEntities);
	}

	if (services.m_pfnRagdollLevelSetup)
		services.m_pfnRagdollLevelSetup(mapName);
	if (services.m_pfnResetPointTemplateInstances)
		services.m_pfnResetPointTemplateInstances();

	LoadMessageOfTheDay();

	gEntList.CleanupDeleteList();

	if (services.m_pfnResetTalkSemaphores)
		services.m_pfnResetTalkSemaphores();
	g_bOneWayTransition = false;
	return true;
}

void CServerGameDLL::ActivateLevel(ServerEdict *edictList, int edictCount, int maxClients)
{
	// A restored level is activated when the restore ends.
	if (g_bRestoringGame)
		return;

	if (gEntList.ResetDeleteList() > 0)
		Msg("ERROR: Entity delete queue not empty on level start!\n");

	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if (entity->IsDormant())
			continue;
		CModelCacheLock lock;
		entity->ActivateOnLevelStart();
	}

	GameSystems_LevelLoadAfterEntities();
	SetPrecacheAllowed(false);

	if (developer.GetInt() == 0)
		think_limit.SetIntValue(0);

	if (g_pNavMesh)
		g_pNavMesh->Load();
}

void CServerGameDLL::UnloadLevel()
{
	GameSystems_LevelUnloadBeforeEntities();
	CSoundEnt::ForgetGlobalInstance();
	gEntList.Clear();
	// Queued events name their targets and inputs by game strings, which the
	// string pool frees with the level (just below), and their entities are
	// gone: none may reach the next level. A saved game's events come back
	// with that game's "EventQueue" block, and a level left by a transition
	// saved its events before it ended.
	g_EntityEventQueue.Clear();
	// A restore that no client finished ends with its level: the next level
	// is activated as it starts, not when a client later joins it.
	g_bRestoringGame = false;
	ForgetRestoredEntities();
	GameSystems_LevelUnloadAfterEntities();
	SetPrecacheAllowed(false);
	// The engine removes the level's string tables when the level ends; the
	// next level creates its own.
	g_pStringTableEffectDispatch = nullptr;
	g_pStringTableVguiScreen = nullptr;
	g_pStringTableMaterials = nullptr;
	g_pStringTableInfoPanel = nullptr;
	g_pStringTableClientSideChoreoScenes = nullptr;
	g_VguiScreenStringOps.SetStringTable(nullptr);
}

void CServerGameDLL::CreateStringTables()
{
	g_pStringTableEffectDispatch = CreateTable(EFFECT_DISPATCH_TABLE, EFFECT_DISPATCH_TABLE_SIZE);
	g_pStringTableVguiScreen = CreateTable(VGUI_SCREEN_TABLE, VGUI_SCREEN_TABLE_SIZE);
	g_pStringTableMaterials = CreateTable(MATERIALS_TABLE, MATERIALS_TABLE_SIZE);
	g_pStringTableInfoPanel = CreateTable(INFO_PANEL_TABLE, INFO_PANEL_TABLE_SIZE);
	g_pStringTableClientSideChoreoScenes = CreateTable(SCENES_TABLE, SCENES_TABLE_SIZE);

	PrecacheMaterialFile("debug/debugempty");

	CreateGameRulesCreationTable();

	g_VguiScreenStringOps.SetStringTable(g_pStringTableVguiScreen);
}

bool CServerGameDLL::IsRestoringGame()
{
	return g_bRestoringGame;
}

// ---------------------------------------------------------------------------
// Restoring entities
// ---------------------------------------------------------------------------

void BeginRestoreEntities()
{
	if (g_bRestoringGame)
	{
		DevMsg("BeginRestoreEntities without previous EndRestoreEntities.\n");
		gEntList.CleanupDeleteList();
	}
	ForgetRestoredEntities();
	g_bRestoringGame = true;
	SetPrecacheAllowed(true);
}

void EndRestoreEntities()
{
	if (!g_bRestoringGame)
		return;

	// Last restored first.
	for (int i = g_RestoredEntities.Count() - 1; i >= 0; --i)
	{
		IHandleEntity *handleEntity = gEntList.LookupEntity(g_RestoredEntities[i]);
		CBaseEntity *entity = handleEntity ? static_cast<IServerUnknown *>(handleEntity)->GetEntityObject() : nullptr;
		if (!entity || entity->IsDormant())
			continue;
		CModelCacheLock lock;
		entity->AfterRestore();
	}
	ForgetRestoredEntities();

	GameSystems_RestoreAll();
	g_bRestoringGame = false;
	gEntList.CleanupDeleteList();
	g_ServerGameDLL.ActivateLevel(nullptr, 0, gpGlobals ? gpGlobals->m_nMaxClients : 0);
	SetPrecacheAllowed(false);
}

void AddRestoredEntity(CBaseEntity *entity)
{
	if (!entity)
		return;
	const CBaseHandle handle = entity->GetEntityHandle();
	if (g_RestoredEntitySet.insert(handle.ToInt()).second)
		g_RestoredEntities.AddToTail(handle);
}

void SetOneWayTransition()
{
	g_bOneWayTransition = true;
}

// ---------------------------------------------------------------------------
// Message of the day, titles
// ---------------------------------------------------------------------------

void LoadMessageOfTheDay()
{
	const char *name = motdfile.GetString();
	// A value that reached the variable without passing its change check is
	// refused here too: the file must lie inside the game's directories.
	if (!IsMotdFileNameAllowed(name) || !g_pFullFileSystem)
	{
		DevMsg("Invalid file size for %s\n", name);
		return;
	}

	FileHandle_t file = g_pFullFileSystem->Open(name, "rb", "GAME");
	unsigned int size = file ? g_pFullFileSystem->Size(file) : 0;
	if (size < 1 || size > MAX_MOTD_FILE_SIZE)
	{
		if (file)
			g_pFullFileSystem->Close(file);
		DevMsg("Invalid file size for %s\n", name);
		return;
	}

	char text[MAX_MOTD_FILE_SIZE + 1];
	int read = g_pFullFileSystem->Read(text, static_cast<int>(size), file);
	g_pFullFileSystem->Close(file);
	if (read < 0)
		read = 0;
	text[read] = '\0';

	if (g_pStringTableInfoPanel)
		g_pStringTableInfoPanel->AddStringWithUserData("motd", read + 1, text);
}

const char *ChapterTitleForMap(const char *mapName)
{
	if (!mapName)
		return nullptr;
	for (const ChapterTitle &entry : g_ChapterTitles)
	{
		if (!V_CompareNoCaseN(mapName, entry.m_pMapPrefix, static_cast<int>(strlen(entry.m_pMapPrefix))))
			return entry.m_pTitle;
	}
	return nullptr;
}

void CServerGameDLL::GetSaveTitle(char *buffer, int size)
{
	GetSaveTitleWithTime(buffer, size, 0, 0);
}

void CServerGameDLL::GetSaveTitleWithTime(char *buffer, int size, int minutes, int seconds)
{
	const char *mapName = gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
	char title[MAX_TITLE_LENGTH + 1];
	if (!CopyChapterTitle(mapName, title, sizeof(title)))
		V_CopyString(title, mapName, sizeof(title));

	if (minutes == 0 && seconds == 0)
	{
		V_FormatToBuffer(buffer, size, "%-64.64s", title);
		return;
	}

	float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	int totalSeconds = static_cast<int>(static_cast<float>(seconds) + now);
	int wholeMinutes = minutes + totalSeconds / 60;
	int remainingSeconds = totalSeconds % 60;
	if (wholeMinutes >= 1000)
	{
		wholeMinutes = 999;
		remainingSeconds = 59;
	}
	V_FormatToBuffer(buffer, size, "%-64.64s %03d:%02d", title, wholeMinutes, remainingSeconds);
}

void CServerGameDLL::CheckDeferredAutosave()
{
	if (m_fAutoSaveDangerousTime == 0.0f || !gpGlobals || m_fAutoSaveDangerousTime >= gpGlobals->m_flCurTime)
		return;

	// The autosave is safe when the player survived the danger: it has not
	// died, or its death lies ahead. Without a player nothing is saved.
	if (CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1)))
	{
		const float deathTime = player->m_flDeathTime;
		if ((deathTime == 0.0f || deathTime > gpGlobals->m_flCurTime) && engine)
			engine->ServerCommand("autosavedangerousissafe\n");
	}
	m_fAutoSaveDangerousTime = 0.0f;
}

// ---------------------------------------------------------------------------
// Level transitions
// ---------------------------------------------------------------------------

int CServerGameDLL::BuildTransitionEntityList(CSaveRestoreBuffer *save, int levelMask)
{
	CRestore restore(save);
	int basePosition = restore.GetReadPos();

	const int count = MoveTransitionEntities(save, levelMask);
	if (count > 0)
	{
		g_pGameSaveRestoreBlockSet->CallBlockHandlerRestore(GetPhysSaveRestoreBlockHandler(), basePosition, &restore,
			false);
		g_pGameSaveRestoreBlockSet->CallBlockHandlerRestore(GetAISaveRestoreBlockHandler(), basePosition, &restore,
			false);
	}

	GetPhysSaveRestoreBlockHandler()->PostRestore();
	GetAISaveRestoreBlockHandler()->PostRestore();
	return count;
}

void CServerGameDLL::CollectAdjacentLevels()
{
	CSaveRestoreBuffer *save = gpGlobals ? gpGlobals->m_pSaveData : nullptr;
	if (!save)
		return;
	save->m_GameInfo.levelConnectionCount = CChangeLevel::CollectLevels(save->m_GameInfo.levelConnections,
		MAX_LEVEL_CONNECTIONS);
}

// ---------------------------------------------------------------------------
// String-table fields in saved games
// ---------------------------------------------------------------------------

namespace
{
// The longest string-table text a saved game may hand back.
const int MAX_SAVED_TABLE_TEXT = 1024;
} // namespace

void CStringTableSaveRestoreOps::Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save)
{
	uint16 index = *static_cast<const uint16 *>(fieldInfo.pField);
	const char *text = m_pStringTable ? m_pStringTable->GetString(index) : nullptr;
	if (!text)
		text = "";
	int32 length = static_cast<int32>(strlen(text)) + 1;
	save->WriteInt(&length);
	save->WriteString(text);
}

void CStringTableSaveRestoreOps::Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore)
{
	uint16 *field = static_cast<uint16 *>(fieldInfo.pField);
	*field = INVALID_STRING_INDEX;

	int32 length = restore->ReadInt();
	if (length <= 0)
		return;
	char text[MAX_SAVED_TABLE_TEXT];
	restore->ReadString(text, sizeof(text), length);
	if (!m_pStringTable)
		return;
	int index = m_pStringTable->AddString(text);
	*field = static_cast<uint16>(index);
}

bool CStringTableSaveRestoreOps::IsEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	return *static_cast<const uint16 *>(fieldInfo.pField) == INVALID_STRING_INDEX;
}

void CStringTableSaveRestoreOps::MakeEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	*static_cast<uint16 *>(fieldInfo.pField) = INVALID_STRING_INDEX;
}
