// The game and its levels: starting and changing levels, ticks, the levels
// kept for transitions, and saved games.
#include "host/core/hostlevel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <strings.h>

#include "engine/icvar.h"
#include "engine/igameevents.h"
#include "game/iservergamedll.h"
#include "game/saverestoretypes.h"
#include "host/core/debugoverlay.h"
#include "host/core/hostconsole.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "host/core/journal.h"
#include "host/core/stringtables.h"
#include "host/net/hostclients.h"
#include "host/net/localclient.h"
#include "host/net/snapshotstore.h"
#include "host/physics/physicssurfaceprops.h"
#include "host/sound/hostsound.h"
#include "host/world/tmap.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier0/allocationcount.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// ---------------------------------------------------------------------------
// Console commands

// The level the commands act on and the console whose words they read
// (null: none registered).
CHostLevel *s_pCommandLevel = nullptr;
CHostConsole *s_pCommandConsole = nullptr;

// Gives null unless both the level and the console are registered, so a command that gets a
// non-null result may use s_pCommandLevel without a test of its own.
const CCommandArgs *CurrentArgs()
{
	return s_pCommandLevel && s_pCommandConsole ? &s_pCommandConsole->CurrentArgs() : nullptr;
}

void StartMapCommand(bool background)
{
	const CCommandArgs *args = CurrentArgs();
	if (!args)
		return;
	// ArgC counts the command word too: "map test" gives 2, and the name is Arg(1).
	if (args->ArgC() != 2)
	{
		Msg("Usage: %s <name>\n", background ? "map_background" : "map");
		return;
	}
	s_pCommandLevel->StartMap(args->Arg(1), background);
}

void MapCommand()
{
	StartMapCommand(false);
}

void MapBackgroundCommand()
{
	StartMapCommand(true);
}

void ChangeLevelCommand()
{
	const CCommandArgs *args = CurrentArgs();
	if (!args)
		return;
	// With two words the landmark goes on as null, which ChangeLevel takes as a plain change
	// without a transition; "changelevel b door" has three words and carries "door".
	if (args->ArgC() != 2 && args->ArgC() != 3)
	{
		Msg("Usage: changelevel <map> [<landmark>]\n");
		return;
	}
	s_pCommandLevel->ChangeLevel(args->Arg(1), args->ArgC() == 3 ? args->Arg(2) : nullptr);
}

// A new game on the map that runs (what the server asks for when a player
// must respawn outside deathmatch and co-operative play).
void ReloadCommand()
{
	CHostLevel *level = s_pCommandLevel;
	if (!level)
		return;
	// A copy, because StartMap may end the running game, and EndMap then clears the level's own
	// name before StartLevel has read it.
	const std::string map = level->GetMapName();
	if (map.empty())
	{
		Msg("reload: no map is running\n");
		return;
	}
	level->StartMap(map.c_str(), false);
}

void SaveCommand()
{
	const CCommandArgs *args = CurrentArgs();
	if (!args)
		return;
	if (args->ArgC() != 2)
	{
		Msg("Usage: save <name>\n");
		return;
	}
	s_pCommandLevel->SaveGame(args->Arg(1));
}

void LoadCommand()
{
	const CCommandArgs *args = CurrentArgs();
	if (!args)
		return;
	if (args->ArgC() != 2)
	{
		Msg("Usage: load <name>\n");
		return;
	}
	s_pCommandLevel->LoadGame(args->Arg(1));
}

// The listen host's own game ends: the running level is unloaded (the
// clients stay connected, with no level).
void DisconnectCommand()
{
	if (s_pCommandLevel)
		s_pCommandLevel->Disconnect();
}

// These command objects are static, but the console learns of them through RegisterCommands, which
// hands each entry of kLevelCommands to the cvar interface.
ConCommand map_command("map", MapCommand, "Start a new game on a test map: map <name>", FCVAR_UNLINKED);
ConCommand map_background_command("map_background", MapBackgroundCommand,
	"Start a new game on a test map as a background map: map_background <name>", FCVAR_UNLINKED);
ConCommand changelevel_command("changelevel", ChangeLevelCommand,
	"Go on to another map in the same game; with a landmark, a level transition: changelevel <map> [<landmark>]",
	FCVAR_UNLINKED);
ConCommand reload_command("reload", ReloadCommand, "Start a new game on the running map", FCVAR_UNLINKED);
ConCommand disconnect_command("disconnect", DisconnectCommand, "Leave the running level: it is unloaded",
	FCVAR_UNLINKED);

void AutosaveCommand()
{
	if (s_pCommandLevel)
		s_pCommandLevel->Autosave();
}

void AutosaveDangerousCommand()
{
	if (s_pCommandLevel)
		s_pCommandLevel->AutosaveDangerous();
}

void AutosaveDangerousIsSafeCommand()
{
	if (s_pCommandLevel)
		s_pCommandLevel->AutosaveDangerousIsSafe();
}

ConCommand autosave_command("autosave", AutosaveCommand, "Save the game to save/autosave.sav", FCVAR_UNLINKED);
ConCommand autosavedangerous_command("autosavedangerous", AutosaveDangerousCommand,
	"Take an autosave that is written only once autosavedangerousissafe calls it safe", FCVAR_UNLINKED);
ConCommand autosavedangerousissafe_command("autosavedangerousissafe", AutosaveDangerousIsSafeCommand,
	"Write the pending dangerous autosave to save/autosave.sav", FCVAR_UNLINKED);
ConCommand save_command("save", SaveCommand, "Save the game to save/<name>.sav: save <name>", FCVAR_UNLINKED);
ConCommand load_command("load", LoadCommand, "Load the saved game save/<name>.sav: load <name>", FCVAR_UNLINKED);

// The map after the running one in mapcycle.txt (one map name a line; "//"
// starts a comment): an empty name when the running map is the last, or is
// not listed, or the cycle cannot be read.
std::string NextMapInCycle(CHostFileSystem &fileSystem, const std::string &current)
{
	constexpr unsigned int kMaxCycleSize = 64 * 1024;
	FileHandle_t file = fileSystem.Open("mapcycle.txt", "rb");
	if (!file)
		return std::string();
	const unsigned int size = fileSystem.Size(file);
	// A file above 64 KB leaves the text empty. Nothing is read then, 0 equals 0 below, the loop
	// does not run, and the result is an empty name.
	std::string text(size > kMaxCycleSize ? 0 : size, '\0');
	const int read = text.empty() ? 0 : fileSystem.Read(text.data(), static_cast<int>(text.size()), file);
	fileSystem.Close(file);
	// A short read counts as an unreadable cycle, so a half-read last line cannot be taken for a
	// map name.
	if (read != static_cast<int>(text.size()))
		return std::string();
	bool found = false;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;
		if (const size_t comment = line.find("//"); comment != std::string::npos)
			line.erase(comment);
		// Lines with nothing but blanks, or nothing before a comment, are skipped and do not count
		// as the next map. The carriage return is among the blanks so that files with Windows line
		// ends work.
		const size_t first = line.find_first_not_of(" \t\r");
		if (first == std::string::npos)
			continue;
		// The first word of the line is the map name; words after it are ignored.
		const size_t last = line.find_first_of(" \t\r", first);
		const std::string map = line.substr(first, last == std::string::npos ? std::string::npos : last - first);
		// Tested before this line is compared, so the map returned is the one on the next
		// non-blank line after the match. With the lines "a", "// rest", "b" and the running map
		// "A", "a" sets found, the comment line is skipped, and "b" is returned.
		if (found)
			return map;
		found = strcasecmp(map.c_str(), current.c_str()) == 0;
	}
	return std::string();
}

// The developer screenshot cameras' "next map": the map after the running
// one in mapcycle.txt, or the end of the run when there is none.
void DevshotsNextmapCommand()
{
	if (!s_pCommandLevel || !s_pCommandConsole)
		return;
	const std::string next = s_pCommandLevel->NextCycleMap();
	if (next.empty())
	{
		Msg("devshots_nextmap: no map after %s, quitting\n", s_pCommandLevel->GetMapName());
		s_pCommandConsole->AddText("quit\n");
		return;
	}
	s_pCommandLevel->StartMap(next.c_str(), false);
}

ConCommand devshots_nextmap_command("devshots_nextmap", DevshotsNextmapCommand,
	"Start the map after the running one in mapcycle.txt, or quit after the last", FCVAR_UNLINKED);

// The CD-audio command of the map's target_cdaudio and the move constraint:
// this host plays no CD tracks.
void CdCommand()
{
	Msg("cd: this host has no CD audio\n");
}

ConCommand cd_command("cd", CdCommand, "CD audio (this host has none)", FCVAR_UNLINKED);

void TickStatsCommand()
{
	if (s_pCommandLevel)
		s_pCommandLevel->GetTickStats().Print();
}

ConCommand host_tickstats_command("host_tickstats", TickStatsCommand,
	"Print the median, 99th percentile and maximum wall time of the running level's ticks", FCVAR_UNLINKED);

// RegisterCommands walks this list both ways, so a new level command has to be added here as well
// as declared above.
ConCommandBase *const kLevelCommands[] = {&map_command, &map_background_command, &changelevel_command,
	&reload_command, &disconnect_command, &save_command, &load_command, &autosave_command, &autosavedangerous_command,
	&autosavedangerousissafe_command, &host_tickstats_command, &devshots_nextmap_command, &cd_command};

// ---------------------------------------------------------------------------
// Save buffers. The server makes them (InitSaveData) from the engine's save
// memory; the host fills, positions and frees them.

void SetBufferPosition(CSaveRestoreBuffer *buffer, int position)
{
	// The used size and the data pointer describe the same position and must move together; the
	// captures read the end of the data from m_nUsedSize.
	buffer->m_nUsedSize = position;
	buffer->m_pCurrentData = buffer->m_pBaseData + position;
}

// After the block headers are read, the bodies become the buffer's data: the
// positions the server saved in them (block bodies, entity records) count
// from the first body, where the save began.
void RebaseAtBodies(CSaveRestoreBuffer *buffer, int headerAreaSize)
{
	// With 1000 bytes of data and a header area of 200, the base moves up by 200, the size falls
	// to 800 and position 0 is the first body. Moving the base does not disturb the release:
	// CHostSaveBuffer frees the buffer by its own pointer, not by m_pBaseData.
	buffer->m_pBaseData += headerAreaSize;
	buffer->m_nBufferSize -= headerAreaSize;
	SetBufferPosition(buffer, 0);
}

void CopyMapName(CSaveRestoreBuffer *buffer, const char *mapName)
{
	char *out = buffer->m_GameInfo.szCurrentMapName;
	const size_t size = sizeof(buffer->m_GameInfo.szCurrentMapName);
	strncpy(out, mapName ? mapName : "", size - 1);
	// strncpy writes no terminator when the name fills the field, so the last byte is set by hand.
	out[size - 1] = '\0';
}

// One buffer of the server's, given back to the engine's save memory (with
// its symbol array and the entity table the server attached) when it goes.
// The names of a filled buffer live here as long as the buffer.
class CHostSaveBuffer
{
public:
	// The object starts without a buffer. Call either Create or Fill, once: the destructor
	// releases just the buffer held last. Get may be used after that call has returned true.
	CHostSaveBuffer(IServerGameDLL *server, CEngineServer &engine, CEngineGlobals &globals)
		: m_pServer(server), m_Engine(engine), m_Globals(globals)
	{
	}
	~CHostSaveBuffer()
	{
		if (!m_pBuffer)
			return;
		// The server's globals must not go on pointing at a buffer that is about to be freed.
		// Another buffer set there is left alone.
		if (m_Globals.m_pSaveData == m_pBuffer)
			m_Globals.m_pSaveData = nullptr;
		// The table and the symbol array are reached through the buffer, so they are freed before
		// it.
		if (m_pBuffer->m_GameInfo.pTable)
			m_Engine.SaveFreeMemory(m_pBuffer->m_GameInfo.pTable);
		m_Engine.SaveFreeMemory(static_cast<void *>(m_pBuffer->m_pSymbols));
		m_Engine.SaveFreeMemory(m_pBuffer);
	}
	CHostSaveBuffer(const CHostSaveBuffer &) = delete;
	CHostSaveBuffer &operator=(const CHostSaveBuffer &) = delete;

	CSaveRestoreBuffer *Get() const { return m_pBuffer; }

	// An empty buffer of the server's default size for a save.
	bool Create(const char *command)
	{
		// Zero asks for the default size. If the tests below fail with a buffer in hand, it stays
		// in m_pBuffer and the destructor still frees it.
		m_pBuffer = m_pServer->InitSaveData(0);
		if (!m_pBuffer || !m_pBuffer->m_pBaseData || !m_pBuffer->m_pSymbols || m_pBuffer->m_nBufferSize < 1)
		{
			Warning("%s: the server library gave no save buffer\n", command);
			return false;
		}
		return true;
	}

	// A buffer holding the section's data and names, positioned at 0.
	bool Fill(const SavedSection &section, const char *command)
	{
		const int size = static_cast<int>(section.m_Data.size());
		// An empty section asks for one byte, because zero would mean the default size, as in
		// Create.
		m_pBuffer = m_pServer->InitSaveData(size > 0 ? size : 1);
		if (!m_pBuffer || !m_pBuffer->m_pBaseData || !m_pBuffer->m_pSymbols || m_pBuffer->m_nBufferSize < size)
		{
			Warning("%s: the server library gave no save buffer for %d bytes\n", command, size);
			return false;
		}
		if (size > 0)
			memcpy(m_pBuffer->m_pBaseData, section.m_Data.data(), static_cast<size_t>(size));
		// The server may hand out more room than was asked for; the size is cut to the section's
		// length so that it marks the end of the real data.
		m_pBuffer->m_nBufferSize = size;
		SetBufferPosition(m_pBuffer, 0);
		for (const auto &[slot, text] : section.m_Symbols)
		{
			// The slots come from a kept level or a save file, so each is checked against the size
			// of this buffer's table before it is used as an index.
			if (slot >= m_pBuffer->m_nSymbolCount)
			{
				Warning("%s: symbol slot %d is outside the server's table\n", command, slot);
				return false;
			}
			m_Names.push_back(text);
			// The table holds bare pointers into m_Names. The destructor's body frees the buffer
			// before the members go, so the names outlive the table that points at them.
			m_pBuffer->m_pSymbols[slot] = m_Names.back().c_str();
		}
		return true;
	}

	// The first `size` bytes of the data area and the names in use.
	bool Capture(int size, SavedSection &section, const char *command) const
	{
		if (size < 0 || size > m_pBuffer->m_nBufferSize ||
			static_cast<uint32>(size) > CSaveFile::MAX_SECTION_DATA)
		{
			Warning("%s: the saved data has a bad size (%d bytes)\n", command, size);
			return false;
		}
		section.m_Data.assign(m_pBuffer->m_pBaseData, m_pBuffer->m_pBaseData + size);
		section.m_Symbols.clear();
		// Empty slots are skipped and each name is kept with its slot number, so Fill can put it
		// back in the same place.
		for (int slot = 0; slot < m_pBuffer->m_nSymbolCount; ++slot)
		{
			const char *text = m_pBuffer->m_pSymbols[slot];
			if (!text)
				continue;
			// Looking one character past the limit is enough to tell a name that is too long: it
			// gives MAX_SYMBOL_LENGTH + 1, and the scan goes no further.
			const size_t length = strnlen(text, CSaveFile::MAX_SYMBOL_LENGTH + 1);
			if (slot >= static_cast<int>(CSaveFile::SYMBOL_SLOTS) || length > CSaveFile::MAX_SYMBOL_LENGTH)
			{
				Warning("%s: the saved name in symbol slot %d cannot be kept\n", command, slot);
				return false;
			}
			section.m_Symbols.emplace_back(static_cast<uint16>(slot), std::string(text, length));
		}
		return true;
	}

private:
	IServerGameDLL *m_pServer;
	CEngineServer &m_Engine;
	CEngineGlobals &m_Globals;
	CSaveRestoreBuffer *m_pBuffer = nullptr;
	// A deque keeps every name in place while names are added.
	std::deque<std::string> m_Names;
};

// The level connections of a save buffer: the map and landmark names of each.
void CaptureConnections(const CSaveRestoreBuffer *buffer, SavedLevel &level)
{
	const SaveRestoreGameInfo &info = buffer->m_GameInfo;
	int count = info.levelConnectionCount;
	// The count is the server's; it is brought into 0 .. MAX_LEVEL_CONNECTIONS before it bounds
	// the loop over the fixed array.
	if (count < 0)
		count = 0;
	if (count > MAX_LEVEL_CONNECTIONS)
		count = MAX_LEVEL_CONNECTIONS;
	level.m_Connections.clear();
	for (int i = 0; i < count; ++i)
	{
		const levellist_t &record = info.levelConnections[i];
		// At most 31 characters are taken from each name, even if no terminator is found. The
		// order of the records must be kept: LoadAdjacentEnts uses a connection's index as its bit
		// in the level mask.
		level.m_Connections.emplace_back(std::string(record.mapName, strnlen(record.mapName, 31)),
			std::string(record.landmarkName, strnlen(record.landmarkName, 31)));
	}
}

} // namespace

// ---------------------------------------------------------------------------
// CHostLevel: the game and its levels

CHostLevel::CHostLevel(const HostLevelContext &context) : HostLevelContext(context)
{
	// The engine server calls back into this object for level services, so the destructor must
	// take the pointer away again.
	m_EngineServer.SetLevelServices(this);
}

std::string CHostLevel::NextCycleMap()
{
	// With no level loaded m_MapName is empty and equals no listed map, so the result is empty
	// too.
	return NextMapInCycle(m_FileSystem, m_MapName);
}

CHostLevel::~CHostLevel()
{
	m_EngineServer.SetLevelServices(nullptr);
	// Another CHostLevel may have registered since; its pointers are left as they are. Once they
	// are null the command functions return without acting.
	if (s_pCommandLevel == this)
	{
		s_pCommandLevel = nullptr;
		s_pCommandConsole = nullptr;
	}
}

void CHostLevel::RegisterCommands(bool registering)
{
	if (registering)
	{
		s_pCommandLevel = this;
		s_pCommandConsole = &m_Console;
	}
	else if (s_pCommandLevel == this)
	{
		s_pCommandLevel = nullptr;
		s_pCommandConsole = nullptr;
	}
	for (ConCommandBase *command : kLevelCommands)
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(command);
		else
			GetCVarIF()->UnregisterConCommandBase(command);
	}
}

// Taking the server away also ends the started state. So m_bGameStarted implies a server pointer,
// which EndGame relies on when it calls through it untested.
void CHostLevel::SetServer(IServerGameDLL *server)
{
	m_pServerGameDLL = server;
	if (!server)
		m_bGameStarted = false;
}

bool CHostLevel::StartGame()
{
	if (!m_pServerGameDLL || m_bGameStarted)
		return false;
	if (!m_pServerGameDLL->StartGame())
	{
		Warning("The server library could not start a game\n");
		return false;
	}
	m_bGameStarted = true;
	// A game that has had no level yet is still fresh, and BeginNewGame uses it as it stands
	// instead of ending and restarting it.
	m_bGameHadLevel = false;
	return true;
}

void CHostLevel::EndGame()
{
	if (!m_bGameStarted)
		return;
	// The level is unloaded while the server's game still exists; the server's EndGame comes after
	// it.
	EndMap();
	m_pServerGameDLL->EndGame();
	m_bGameStarted = false;
	// The kept levels belong to the game that ends. LoadGame therefore fills this list after
	// BeginNewGame, not before.
	m_SavedLevels.clear();
}

void CHostLevel::SetLevelGlobals()
{
	// Time follows from the tick count: tick 200 at 0.015 s a tick gives 3.0 s. Both the count and
	// the interval must be set before this is called. The frame times are zero because no tick is
	// running while a level starts or is saved.
	m_Globals.m_flCurTime = static_cast<float>(m_Globals.m_nTickCount) * m_Globals.m_flIntervalPerTick;
	m_Globals.m_flFrameTime = 0.0f;
	m_Globals.m_flAbsoluteFrameTime = 0.0f;
	m_Globals.m_nSimTicksThisFrame = 0;
	m_Globals.m_flInterpolationAmount = 0.0f;
}

bool CHostLevel::CheckNotBusy(const char *command) const
{
	// The flag is up while CBusyScope objects live, during which the server's code may run console
	// commands or call level services. Refusing here keeps a second start or save from running
	// inside the first.
	if (!m_bLevelBusy)
		return true;
	Warning("%s: refused while a level is being started or saved\n", command);
	return false;
}

namespace
{
// Marks the levels busy for a scope.
class CBusyScope
{
public:
	// The earlier value is remembered and put back, so an inner scope that ends does not clear the
	// flag while an outer one still needs it.
	explicit CBusyScope(bool &busy) : m_bBusy(busy), m_bWasBusy(busy) { m_bBusy = true; }
	~CBusyScope() { m_bBusy = m_bWasBusy; }
	CBusyScope(const CBusyScope &) = delete;
	CBusyScope &operator=(const CBusyScope &) = delete;

private:
	bool &m_bBusy;
	bool m_bWasBusy;
};
} // namespace

// Makes sure the game is one in which no level has run. If it fails after EndGame, no game is left
// running, and later starts are refused until StartGame succeeds.
bool CHostLevel::BeginNewGame(const char *command)
{
	if (!m_bGameStarted)
	{
		Warning("%s: no game is running\n", command);
		return false;
	}
	if (!m_bGameHadLevel)
		return true;
	CBusyScope busy(m_bLevelBusy);
	EndGame();
	return StartGame();
}

void CHostLevel::BeginFrame()
{
	m_EngineServer.BeginChangeTrackingFrame();
	m_DebugOverlay.NewFrame();
}

bool CHostLevel::LoadMap(const char *mapName)
{
	// The name is checked before it becomes part of a path.
	if (!CSaveFile::IsMapName(mapName))
	{
		Warning("map: \"%s\" is not a map name\n", mapName ? mapName : "");
		return false;
	}
	const std::string fileName = std::string("maps/") + mapName + ".tmap";
	FileHandle_t file = m_FileSystem.Open(fileName.c_str(), "rb", "GAME");
	if (!file)
	{
		Warning("map: cannot read %s\n", fileName.c_str());
		return false;
	}
	const unsigned int size = m_FileSystem.Size(file);
	// The size is tested before memory is set aside for the text.
	if (size > MAX_MAP_FILE_SIZE)
	{
		m_FileSystem.Close(file);
		Warning("map: %s is larger than %zu bytes\n", fileName.c_str(), MAX_MAP_FILE_SIZE);
		return false;
	}
	std::string text(size, '\0');
	const int read = size ? m_FileSystem.Read(text.data(), static_cast<int>(size), file) : 0;
	m_FileSystem.Close(file);
	if (read != static_cast<int>(size))
	{
		Warning("map: cannot read %s\n", fileName.c_str());
		return false;
	}
	// Problems in the map text are counted and reported but do not stop the load: a map with 3
	// problems still returns true.
	const int problems = CTmapLoader::Load(text.data(), text.size(), fileName.c_str(), mapName, m_World);
	// Traces report surface properties by the physics surface-property
	// table's numbers, which the server's bounce and friction rules read.
	m_SurfaceProps.LoadManifestOnce(&m_FileSystem);
	// Needs both the loaded world, whose surfaces get the numbers, and the property table, which
	// gives them.
	m_World.NumberSurfaceProps([this](const char *name) { return m_SurfaceProps.GetSurfaceIndex(name); });
	Msg("Loaded %s: %d brushes, %d problems\n", fileName.c_str(), m_World.GetBrushCount(), problems);
	return true;
}

void CHostLevel::Disconnect()
{
	if (!CheckNotBusy("disconnect") || !m_bLevelActive)
		return;
	// Copied for the message, because EndMap clears m_MapName.
	const std::string map = m_MapName;
	EndMap();
	Msg("Disconnected: %s unloaded\n", map.c_str());
}

// Also called when no level is active, as before the first map of a game; just the server's
// UnloadLevel depends on the flag. The unload runs while the world, the precache lists and the
// string tables still exist, and these are emptied after it.
void CHostLevel::EndMap()
{
	// The local client unloads its level first; the clients' players go
	// with the level; the clients stay connected.
	m_LocalClient.EndLevel();
	m_Clients.OnLevelEnding();
	if (m_bLevelActive && m_pServerGameDLL)
		m_pServerGameDLL->UnloadLevel();
	m_bLevelActive = false;
	m_World.Reset("");
	m_ModelInfo.ResetPrecache();
	m_EngineSound.ResetPrecache();
	m_StringTables.RemoveAllTables();
	m_Snapshots.EndLevel();
	m_MapName.clear();
	// The globals hold bare pointers into m_MapName and m_StartSpot, so they are turned to a
	// constant empty string when the level goes.
	m_Globals.m_pszMapName = "";
	m_Globals.m_pszStartSpot = "";
}

// Replaces the running level. The old one is gone before the new map is read, so a failure leaves
// no level at all; StartMap, ChangeLevel and LoadGame therefore look for the map file first. The
// steps are: end the old level, load the world, reset the entities, create the string tables, let
// the server load and activate, then bring in the clients.
bool CHostLevel::StartLevel(const char *mapNameIn, MapLoadType_t loadType, const char *oldLevel,
	const char *landmarkName)
{
	CBusyScope busy(m_bLevelBusy);
	// The name may be the running level's own, which EndMap clears.
	const std::string name = mapNameIn;
	const char *mapName = name.c_str();
	EndMap();
	if (!LoadMap(mapName))
		return false;
	// Every entity went with the old level: the edicts start afresh.
	m_EngineServer.ResetEdicts();
	m_DebugOverlay.Clear();
	m_Journal.Clear();
	m_EngineServer.ResetLevelEffects();
	m_MapName = mapName;
	// Points into m_MapName itself, so the string must not be changed without setting this pointer
	// again.
	m_Globals.m_pszMapName = m_MapName.c_str();
	m_StartSpot = landmarkName ? landmarkName : "";
	m_Globals.m_pszStartSpot = m_StartSpot.c_str();
	m_Globals.m_eLoadType = loadType;
	// Set before SetLevelGlobals, which multiplies the tick count by it.
	m_Globals.m_flIntervalPerTick = m_pServerGameDLL->GetTickLength();
	SetLevelGlobals();
	// Set before the server loads, so after a failed load too the next BeginNewGame starts a fresh
	// game.
	m_bGameHadLevel = true;
	// Lowered here so that a request the server makes during this load, through
	// ClearSaveDirAfterClientLoad, is the one acted on at the end.
	m_bClearSavedLevelsAfterLoad = false;

	// String tables may be created just between these two calls, which cover the server's own
	// tables and the baseline table.
	m_StringTables.SetAllowCreation(true);
	m_pServerGameDLL->CreateStringTables();
	// The engine's own table: each networked class's baseline.
	m_StringTables.CreateStringTable(CSnapshotStore::BASELINE_TABLE, CSnapshotStore::MAX_CLASSES);
	m_StringTables.SetAllowCreation(false);

	// A loaded game and a transition both bring back kept state, so the server is told to restore
	// in either case.
	const bool loadGame = loadType == MapLoad_LoadGame || loadType == MapLoad_Transition;
	const bool loaded = m_pServerGameDLL->LoadLevel(mapName, m_World.GetEntityText().c_str(),
		oldLevel ? oldLevel : "", landmarkName ? landmarkName : "", loadGame, loadType == MapLoad_Background);
	// The transition has done its work once LoadLevel returns, whether that succeeded or not.
	// LoadAdjacentEnts compares against it during the load, so it cannot be cleared earlier.
	m_Transition = PendingTransition();
	if (!loaded)
	{
		// EndMap has already lowered m_bLevelActive, so what was set up since is undone here and
		// the host is left with no level.
		Warning("The server library could not load the level %s\n", mapName);
		m_World.Reset("");
		m_StringTables.RemoveAllTables();
		m_MapName.clear();
		m_Globals.m_pszMapName = "";
		m_Globals.m_pszStartSpot = "";
		return false;
	}
	m_bLevelActive = true;
	m_TickStats.Reset();
	// This is the highest edict in use plus one, not the number in use: with 0, 1 and 5 taken it
	// is 6, so the server's walk over the array reaches 5.
	int edictCount = 0;
	ServerEdict *edicts = m_EngineServer.GetEdictArray();
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		if (!edicts[i].IsFree())
			edictCount = i + 1;
	}
	// Set again so that activation starts from the tick count's time, whatever the load left in
	// the globals.
	SetLevelGlobals();
	m_pServerGameDLL->ActivateLevel(edicts, edictCount, m_Globals.m_nMaxClients);
	// The connected clients enter the new level; the snapshots number the
	// server's classes before the local client begins the level.
	m_Clients.OnLevelStarted(loadType);
	m_Snapshots.BeginLevel(m_pServerGameDLL->GetServerClassList(),
		m_StringTables.FindTable(CSnapshotStore::BASELINE_TABLE));
	m_LocalClient.BeginLevel(mapName);
	// The engine's own event: a level was loaded.
	if (IGameEvent *event = m_pGameEvents ? m_pGameEvents->CreateEvent("server_spawn") : nullptr)
	{
		// The variable may not be registered; the event then carries an empty host name.
		const ConVar *hostname = GetCVarIF()->FindVar("hostname");
		event->SetString("hostname", hostname ? hostname->GetString() : "");
		event->SetString("mapname", mapName);
		m_pGameEvents->FireEvent(event);
	}
	// The kept levels are dropped only now because LoadGameState and LoadAdjacentEnts read them
	// during the load. A load that fails returns earlier and keeps them.
	if (m_bClearSavedLevelsAfterLoad)
	{
		m_SavedLevels.clear();
		m_bClearSavedLevelsAfterLoad = false;
	}
	Msg("Level %s started\n", mapName);
	return true;
}

// Everything that can be refused is checked before BeginNewGame, so a mistyped name leaves the
// running level as it was.
bool CHostLevel::StartMap(const char *mapName, bool background)
{
	const char *command = background ? "map_background" : "map";
	if (!CheckNotBusy(command))
		return false;
	if (!m_bGameStarted)
	{
		Warning("%s: no game is running\n", command);
		return false;
	}
	std::string diskPath;
	// The name test must stay first: the name is joined to a path right after it.
	if (!CSaveFile::IsMapName(mapName) ||
		!m_FileSystem.FindFile((std::string("maps/") + mapName + ".tmap").c_str(), "GAME", diskPath))
	{
		Warning("%s: there is no map \"%s\"\n", command, mapName ? mapName : "");
		return false;
	}
	if (!BeginNewGame(command))
		return false;
	m_SavedLevels.clear();
	// A pending dangerous autosave belongs to the game that ended and must not be written over the
	// autosave of the new one.
	m_PendingDangerousSave.clear();
	// Reset before StartLevel, which derives the level's starting time from it.
	m_Globals.m_nTickCount = 0;
	return StartLevel(mapName, background ? MapLoad_Background : MapLoad_NewGame, nullptr, nullptr);
}

// Goes on in the same game: there is no BeginNewGame here, and the tick count and the kept levels
// stay. Without a landmark the new level starts fresh; with one, the running level is kept first
// and the new one is started as a transition.
bool CHostLevel::ChangeLevel(const char *mapName, const char *landmarkName)
{
	if (!CheckNotBusy("changelevel"))
		return false;
	if (!m_bLevelActive)
	{
		Warning("changelevel: no level is running\n");
		return false;
	}
	std::string diskPath;
	if (!CSaveFile::IsMapName(mapName) ||
		!m_FileSystem.FindFile((std::string("maps/") + mapName + ".tmap").c_str(), "GAME", diskPath))
	{
		Warning("changelevel: there is no map \"%s\"\n", mapName ? mapName : "");
		return false;
	}
	if (!landmarkName || !*landmarkName)
		return StartLevel(mapName, MapLoad_NewGame, nullptr, nullptr);

	if (strlen(landmarkName) > CSaveFile::MAX_CONNECTION_NAME_LENGTH)
	{
		Warning("changelevel: a landmark name has at most %u characters\n", CSaveFile::MAX_CONNECTION_NAME_LENGTH);
		return false;
	}
	// Must come before StartLevel, which unloads the entities. If the level cannot be kept, the
	// change is refused and the running level goes on.
	if (!KeepRunningLevel("changelevel"))
		return false;
	m_Transition = PendingTransition();
	m_Transition.m_OldLevel = m_MapName;
	m_Transition.m_Landmark = landmarkName;
	// The landmark's place in the old map is read now because StartLevel replaces m_World. If it
	// is not found, LoadAdjacentEnts later brings no entity across.
	m_Transition.m_bHasOrigin = m_World.FindEntityOrigin("info_landmark", landmarkName, m_Transition.m_vecOldOrigin);
	// StartLevel reads the names while the server loads the level and clears
	// the transition afterwards.
	const std::string oldLevel = m_Transition.m_OldLevel;
	const std::string landmark = m_Transition.m_Landmark;
	return StartLevel(mapName, MapLoad_Transition, oldLevel.c_str(), landmark.c_str());
}

// Runs up to count ticks and stops early when no level is left. After a level change inside the
// loop, the remaining ticks run in the new level.
void CHostLevel::RunTicks(int count)
{
	using Clock = std::chrono::steady_clock;
	const auto nanosecondsSince = [](Clock::time_point from, Clock::time_point to) {
		return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
	};
	for (int i = 0; i < count && m_bLevelActive; ++i)
	{
		// Read again for each tick, since a level change may have set a new interval.
		const float interval = m_Globals.m_flIntervalPerTick;
		++m_Globals.m_nTickCount;
		++m_Globals.m_nFrameCount;
		// Multiplied from the tick count instead of added up, so rounding errors do not gather
		// over a long game.
		m_Globals.m_flCurTime = static_cast<float>(m_Globals.m_nTickCount) * interval;
		m_Globals.m_flFrameTime = interval;
		m_Globals.m_flAbsoluteFrameTime = interval;
		m_Globals.m_flRealTime += interval;
		m_Globals.m_nSimTicksThisFrame = 1;
		m_Globals.m_flInterpolationAmount = 0.0f;
		const int64 allocationsBefore = MemAlloc_Allocations();
		const Clock::time_point begin = Clock::now();
		// The thread's CPU time is taken for the first part alone, the server's frame; the wall
		// clock and the allocation count cover the whole tick.
		const int64_t frameCpuBegin = CHostTickStats::ThreadCpuNanoseconds();
		BeginFrame();
		// The clients' packets of this tick: their user commands.
		m_Clients.SendUserCmds(false);
		m_pServerGameDLL->RunFrame(true);
		// A dangerous autosave whose time has passed is written now when the
		// player survived it.
		m_pServerGameDLL->CheckDeferredAutosave();
		const Clock::time_point frameDone = Clock::now();
		const int64_t frameCpu = CHostTickStats::ThreadCpuNanoseconds() - frameCpuBegin;
		m_pServerGameDLL->BeforeClientUpdate(true);
		// Each client's update, then the server's end of the updates.
		m_Clients.UpdateClients();
		const Clock::time_point updatesDone = Clock::now();
		m_Snapshots.PackTick(m_Globals.m_nTickCount, m_EngineServer.GetEdictArray(), MAX_EDICTS);
		const Clock::time_point packed = Clock::now();
		m_LocalClient.Update();
		m_Clients.ShowPlayers();
		const Clock::time_point end = Clock::now();
		// The four parts lie end to end: server frame, client updates, snapshot packing, local
		// client. Marks at 0, 3, 4, 6 and 7 ms give 3, 1, 2 and 1 ms.
		const int64_t parts[CHostTickStats::PART_COUNT] = {nanosecondsSince(begin, frameDone),
			nanosecondsSince(frameDone, updatesDone), nanosecondsSince(updatesDone, packed),
			nanosecondsSince(packed, end)};
		// Recorded before a level change, which resets the statistics; the time a level takes to
		// load is thus not counted as a tick.
		m_TickStats.Record(parts, MemAlloc_Allocations() - allocationsBefore, frameCpu);
		// The server asked for another level: it starts after this tick.
		std::string landmark;
		// The change waits until the tick is done because it unloads the entities whose code has
		// just run. A change that is refused leaves this level running.
		const std::string nextLevel = m_EngineServer.TakePendingLevelChange(&landmark);
		if (!nextLevel.empty())
			ChangeLevel(nextLevel.c_str(), landmark.empty() ? nullptr : landmark.c_str());
		RunLocalClientCommands();
	}
}

void CHostLevel::RunLocalClientCommands()
{
	// Taken first: a command run here may make the server send more, which
	// wait for the next tick.
	const std::vector<std::pair<int, std::string>> sent = m_EngineServer.TakeSentClientCommands();
	// Minus one when there is no local client. Text sent to other clients is taken from the queue
	// but not run, since this console belongs to the local player.
	const int local = m_LocalClient.IsEnabled() ? m_LocalClient.GetClientIndex() : -1;
	for (const auto &[clientIndex, text] : sent)
	{
		if (clientIndex == local && local > 0)
			m_Console.ExecuteText(text.c_str());
	}
}

// ---------------------------------------------------------------------------
// Kept levels and saved games

void CHostLevel::KeepLevel(SavedLevel &&level)
{
	// A map has one entry whatever the case of its name, so saving a level again replaces its
	// older state instead of adding a second one.
	for (SavedLevel &kept : m_SavedLevels)
	{
		if (strcasecmp(kept.m_MapName.c_str(), level.m_MapName.c_str()) == 0)
		{
			kept = std::move(level);
			return;
		}
	}
	m_SavedLevels.push_back(std::move(level));
}

// Builds a level's saved state in a temporary buffer. The server writes the block bodies first and
// the headers after them; the two are then swapped into the order a restore reads. `level` can be
// relied on only when this returns true.
bool CHostLevel::CaptureLevel(SavedLevel &level, const char *command)
{
	SetLevelGlobals();
	CHostSaveBuffer buffer(m_pServerGameDLL, m_EngineServer, m_Globals);
	if (!buffer.Create(command))
		return false;
	CSaveRestoreBuffer *save = buffer.Get();
	CopyMapName(save, m_MapName.c_str());
	m_pServerGameDLL->PrepareSave(save);
	m_pServerGameDLL->CollectAdjacentLevels();
	m_pServerGameDLL->SaveBlocks(save);
	// The position between the two writes marks where the bodies end, and so where the header area
	// begins.
	const int bodies = save->m_nUsedSize;
	m_pServerGameDLL->WriteBlockHeaders(save);
	const int end = save->m_nUsedSize;
	// A position at the very end counts as not fitting, since a buffer that is exactly full cannot
	// be told from one that ran out of room.
	if (end >= save->m_nBufferSize || bodies < 0 || end - bodies < CSaveFile::MIN_HEADER_AREA)
	{
		Warning("%s: the level %s did not fit in the save buffer\n", command, m_MapName.c_str());
		return false;
	}
	level = SavedLevel();
	level.m_MapName = m_MapName;
	level.m_nHeaderAreaSize = end - bodies;
	CaptureConnections(save, level);
	if (!buffer.Capture(end, level.m_Section, command))
		return false;
	// Kept as a restore reads it: the header area, then the bodies.
	std::vector<uint8> &data = level.m_Section.m_Data;
	// If the bodies end at 800 and the headers at 1000, the 200 header bytes move to the front and
	// the bodies follow from 200. LoadGameState reads the headers there and RebaseAtBodies then
	// steps over those 200 bytes.
	std::rotate(data.begin(), data.begin() + bodies, data.end());
	std::string problem;
	if (!CSaveFile::CheckLevel(level, problem))
	{
		Warning("%s: %s\n", command, problem.c_str());
		return false;
	}
	return true;
}

bool CHostLevel::KeepRunningLevel(const char *command)
{
	CBusyScope busy(m_bLevelBusy);
	// A level that is only partly restored would be kept incomplete, so it is refused.
	if (m_pServerGameDLL->IsRestoringGame())
	{
		Warning("%s: the level is still being restored from a saved game\n", command);
		return false;
	}
	SavedLevel level;
	if (!CaptureLevel(level, command))
		return false;
	// Reached only with a complete capture; a failed one leaves an older kept state of this map in
	// place.
	KeepLevel(std::move(level));
	return true;
}

bool CHostLevel::CaptureGlobals(SavedSection &globals, const char *command)
{
	SetLevelGlobals();
	CHostSaveBuffer buffer(m_pServerGameDLL, m_EngineServer, m_Globals);
	if (!buffer.Create(command))
		return false;
	m_pServerGameDLL->WriteGlobalState(buffer.Get());
	const int size = buffer.Get()->m_nUsedSize;
	if (size >= buffer.Get()->m_nBufferSize)
	{
		Warning("%s: the global states did not fit in the save buffer\n", command);
		return false;
	}
	return buffer.Capture(size, globals, command);
}

bool CHostLevel::RestoreGlobals(const SavedSection &globals)
{
	// The time comes from the tick count, so LoadGame puts the saved count back before it calls
	// this.
	SetLevelGlobals();
	CHostSaveBuffer buffer(m_pServerGameDLL, m_EngineServer, m_Globals);
	if (!buffer.Fill(globals, "load"))
		return false;
	m_pServerGameDLL->ReadGlobalState(buffer.Get());
	return true;
}

// Returns false when no state of the map is kept, as on the first visit to it through a
// transition.
bool CHostLevel::LoadGameState(const char *mapName, bool createPlayers)
{
	const SavedLevel *found = nullptr;
	for (const SavedLevel &level : m_SavedLevels)
	{
		if (strcasecmp(level.m_MapName.c_str(), mapName) == 0)
			found = &level;
	}
	if (!found || !m_pServerGameDLL)
		return false;
	// A copy, because the server's calls below may reach ClearSaveDir, which would leave `found`
	// pointing at a destroyed level.
	const SavedLevel level = *found;
	CHostSaveBuffer buffer(m_pServerGameDLL, m_EngineServer, m_Globals);
	if (!buffer.Fill(level.m_Section, "load"))
		return false;
	CSaveRestoreBuffer *save = buffer.Get();
	CopyMapName(save, level.m_MapName.c_str());
	// The order matters: the headers are read from the start of the data, and the bodies can be
	// restored only once the base has moved past the headers.
	m_pServerGameDLL->ReadBlockHeaders(save);
	RebaseAtBodies(save, level.m_nHeaderAreaSize);
	m_pServerGameDLL->RestoreBlocks(save, createPlayers);
	// Records where each saved entity now lives, for the client's blocks: one saved at edict 12
	// and restored at 15 gives [12] = 15. Negative indices mark records without an entity on one
	// side and are skipped. This must be read before the buffer goes, as its destructor frees the
	// table.
	m_RestoredIndices.clear();
	const SaveRestoreGameInfo &info = save->m_GameInfo;
	for (int i = 0; info.pTable && i < info.tableCount; ++i)
	{
		const entitytable_t &record = info.pTable[i];
		if (record.edictindex >= 0 && record.restoreentityindex >= 0)
			m_RestoredIndices[record.edictindex] = record.restoreentityindex;
	}
	DevMsg(1, "Restored the saved state of %s\n", level.m_MapName.c_str());
	return true;
}

void CHostLevel::LoadAdjacentEnts(const char *oldLevel, const char *landmarkName)
{
	const SavedLevel *found = nullptr;
	for (const SavedLevel &level : m_SavedLevels)
	{
		if (strcasecmp(level.m_MapName.c_str(), oldLevel) == 0)
			found = &level;
	}
	if (!found || !m_pServerGameDLL)
	{
		Warning("changelevel: no saved state of %s to bring entities from\n", oldLevel);
		return;
	}
	const SavedLevel level = *found;
	Vector newOrigin;
	// The old landmark origin was noted for one level and landmark, so it may be used for that
	// pair alone.
	const bool sameTransition = strcasecmp(m_Transition.m_OldLevel.c_str(), oldLevel) == 0 &&
								strcasecmp(m_Transition.m_Landmark.c_str(), landmarkName) == 0;
	if (!sameTransition || !m_Transition.m_bHasOrigin ||
		!m_World.FindEntityOrigin("info_landmark", landmarkName, newOrigin))
	{
		Warning("changelevel: landmark %s is not in both %s and %s; no entity crosses\n", landmarkName, oldLevel,
			m_MapName.c_str());
		return;
	}
	int levelMask = 0;
	for (size_t i = 0; i < level.m_Connections.size(); ++i)
	{
		// Connection i sets bit i, in the order CaptureConnections kept them; matches at 0 and 2
		// give the mask 5. Both the map and the landmark must agree, because two levels can be
		// joined by more than one landmark.
		if (strcasecmp(level.m_Connections[i].first.c_str(), m_MapName.c_str()) == 0 &&
			strcasecmp(level.m_Connections[i].second.c_str(), landmarkName) == 0)
			levelMask |= 1 << i;
	}
	if (levelMask == 0)
	{
		DevMsg(1, "No level connection of %s leads to %s through %s; no entity crosses\n", oldLevel,
			m_MapName.c_str(), landmarkName);
		return;
	}
	CHostSaveBuffer buffer(m_pServerGameDLL, m_EngineServer, m_Globals);
	if (!buffer.Fill(level.m_Section, "changelevel"))
		return;
	CSaveRestoreBuffer *save = buffer.Get();
	CopyMapName(save, level.m_MapName.c_str());
	m_pServerGameDLL->ReadBlockHeaders(save);
	RebaseAtBodies(save, level.m_nHeaderAreaSize);
	// Positions were saved in the old map; the landmark moves them into this one.
	save->m_GameInfo.fUseLandmark = 1;
	// With the landmark at (100, 0, 0) in the old map and (500, 0, 64) in this one, the offset is
	// (400, 0, 64).
	save->m_GameInfo.vecLandmarkOffset = newOrigin - m_Transition.m_vecOldOrigin;
	const int count = m_pServerGameDLL->BuildTransitionEntityList(save, levelMask);
	DevMsg(1, "%d entities crossed from %s\n", count, oldLevel);
}

void CHostLevel::ClearSaveDirAfterClientLoad()
{
	// Only notes the request: the load under way may still need the kept levels, and StartLevel
	// clears them once the level has started.
	m_bClearSavedLevelsAfterLoad = true;
}

void CHostLevel::ClearSaveDir()
{
	m_SavedLevels.clear();
}

bool CHostLevel::CaptureSavedGame(const char *command, std::vector<uint8> &bytes)
{
	if (!CheckNotBusy(command))
		return false;
	if (!m_bLevelActive)
	{
		Warning("%s: no level is running\n", command);
		return false;
	}
	// Puts the running level's present state among the kept levels, so that the copy of the list
	// made below includes it.
	if (!KeepRunningLevel(command))
		return false;
	SavedGame game;
	game.m_nTickCount = m_Globals.m_nTickCount;
	game.m_MapName = m_MapName;
	if (!CaptureGlobals(game.m_Globals, command))
		return false;
	// The client's blocks, while the local client is in the game.
	if (m_LocalClient.IsInGame())
	{
		// A failure here refuses the whole save; a game is not written without the blocks of a
		// client that is in it.
		if (!m_LocalClient.CaptureSavedBlocks(game.m_Client, command))
			return false;
		game.m_bHasClient = true;
	}
	game.m_Levels = m_SavedLevels;
	std::string error;
	if (!CSaveFile::Write(game, bytes, error))
	{
		Warning("%s: %s\n", command, error.c_str());
		return false;
	}
	return true;
}

bool CHostLevel::WriteSaveFile(const char *command, const char *saveName, const std::vector<uint8> &bytes)
{
	const std::string fileName = std::string("save/") + saveName + ".sav";
	FileHandle_t file = m_FileSystem.Open(fileName.c_str(), "wb");
	// A file that did not open counts as 0 bytes written. A short write is reported as a failure
	// as well, after the file has been closed.
	const int written = file ? m_FileSystem.Write(bytes.data(), static_cast<int>(bytes.size()), file) : 0;
	if (file)
		m_FileSystem.Close(file);
	if (!file || written != static_cast<int>(bytes.size()))
	{
		Warning("%s: cannot write %s\n", command, fileName.c_str());
		return false;
	}
	return true;
}

bool CHostLevel::SaveGame(const char *saveName)
{
	if (!CheckNotBusy("save"))
		return false;
	if (!CSaveFile::IsSaveName(saveName))
	{
		Warning("save: \"%s\" is not a save name (letters, digits, '_', '-', '.'; at most %u)\n",
			saveName ? saveName : "", CSaveFile::MAX_MAP_NAME_LENGTH);
		return false;
	}
	std::vector<uint8> bytes;
	if (!CaptureSavedGame("save", bytes) || !WriteSaveFile("save", saveName, bytes))
		return false;
	Msg("Saved the game to save/%s.sav\n", saveName);
	// The saved game's picture beside it.
	m_LocalClient.WriteSaveScreenshot((std::string("save/") + saveName + ".tga").c_str());
	return true;
}

bool CHostLevel::Autosave()
{
	std::vector<uint8> bytes;
	if (!CaptureSavedGame("autosave", bytes) || !WriteSaveFile("autosave", "autosave", bytes))
		return false;
	Msg("Autosave: saved save/autosave.sav\n");
	return true;
}

bool CHostLevel::AutosaveDangerous()
{
	std::vector<uint8> bytes;
	if (!CaptureSavedGame("autosavedangerous", bytes))
		return false;
	// The bytes hold the game as it is now, so a later approval writes this moment and not the
	// time of approval. A newer dangerous save replaces an older one, while a failed capture
	// leaves the older one pending.
	m_PendingDangerousSave = std::move(bytes);
	Msg("Autosave: dangerous save pending\n");
	return true;
}

bool CHostLevel::AutosaveDangerousIsSafe()
{
	if (m_PendingDangerousSave.empty())
	{
		Msg("Autosave: no dangerous save pending\n");
		return false;
	}
	std::vector<uint8> bytes = std::move(m_PendingDangerousSave);
	// A moved-from vector has no promised content; clearing it makes sure a second call finds
	// nothing pending.
	m_PendingDangerousSave.clear();
	if (!WriteSaveFile("autosavedangerousissafe", "autosave", bytes))
		return false;
	Msg("Autosave: saved save/autosave.sav\n");
	return true;
}

// The file is read, parsed and its map looked up before BeginNewGame, so a missing or damaged save
// leaves the running game alone. After that point a failure leaves no level running.
bool CHostLevel::LoadGame(const char *saveName)
{
	if (!CheckNotBusy("load"))
		return false;
	if (!CSaveFile::IsSaveName(saveName))
	{
		Warning("load: \"%s\" is not a save name\n", saveName ? saveName : "");
		return false;
	}
	if (!m_bGameStarted)
	{
		Warning("load: no game is running\n");
		return false;
	}
	const std::string fileName = std::string("save/") + saveName + ".sav";
	FileHandle_t file = m_FileSystem.Open(fileName.c_str(), "rb");
	if (!file)
	{
		Warning("load: there is no saved game %s\n", fileName.c_str());
		return false;
	}
	const unsigned int size = m_FileSystem.Size(file);
	// An oversized file gets no memory and no read; the test after the close then refuses it.
	std::vector<uint8> bytes(size <= MAX_SAVE_FILE_SIZE ? size : 0);
	const int read = size <= MAX_SAVE_FILE_SIZE && size ? m_FileSystem.Read(bytes.data(), static_cast<int>(size), file) : 0;
	m_FileSystem.Close(file);
	if (size > MAX_SAVE_FILE_SIZE || read != static_cast<int>(size))
	{
		Warning("load: cannot read %s\n", fileName.c_str());
		return false;
	}
	SavedGame game;
	std::string error;
	if (!CSaveFile::Read(bytes.data(), bytes.size(), game, error))
	{
		Warning("load: %s: %s\n", fileName.c_str(), error.c_str());
		return false;
	}
	std::string diskPath;
	if (!m_FileSystem.FindFile((std::string("maps/") + game.m_MapName + ".tmap").c_str(), "GAME", diskPath))
	{
		Warning("load: %s needs the map %s, which is not here\n", fileName.c_str(), game.m_MapName.c_str());
		return false;
	}
	if (!BeginNewGame("load"))
		return false;
	// Follows BeginNewGame, because EndGame clears this list. The server's restore looks for the
	// map's state here during StartLevel.
	m_SavedLevels = std::move(game.m_Levels);
	// Needed before both RestoreGlobals and StartLevel, which work out the current time from it.
	m_Globals.m_nTickCount = game.m_nTickCount;
	if (!RestoreGlobals(game.m_Globals))
	{
		m_SavedLevels.clear();
		return false;
	}
	Msg("Loading the game from %s\n", fileName.c_str());
	// LoadGameState fills this during StartLevel; emptied first so that no index from an earlier
	// load reaches the client's blocks.
	m_RestoredIndices.clear();
	if (!StartLevel(game.m_MapName.c_str(), MapLoad_LoadGame, nullptr, nullptr))
		return false;
	// The client's blocks come back once the client is in the game again,
	// into the entities where the server's restore put them.
	if (game.m_bHasClient)
		m_LocalClient.QueueSavedBlocks(game.m_Client, m_RestoredIndices);
	return true;
}

bool CHostLevel::SetMaxClients(int count)
{
	// StartLevel passes the count to the server when the level is activated, so it stays fixed
	// until that level ends.
	if (m_bLevelActive)
	{
		Warning("maxplayers: cannot change while a level is running\n");
		return false;
	}
	const int limit = m_Clients.GetMaxClientsLimit();
	if (count < 1 || count > limit)
	{
		Warning("maxplayers: the count lies in 1 .. %d\n", limit);
		return false;
	}
	m_Globals.m_nMaxClients = count;
	// More than one player slot makes a deathmatch server, as the engine
	// does; co-operative play is never chosen here.
	m_Globals.m_bDeathmatch = count > 1;
	return true;
}
