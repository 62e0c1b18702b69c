// The host's fake clients.
#include "host/net/hostclients.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "engine/icollideable.h"
#include "engine/icvar.h"
#include "game/iplayerinfo.h"
#include "game/playerstate.h"
#include "engine/icollideable.h"
#include "game/iserverentity.h"
#include "game/iservergamedll.h"
#include "game/serverclass.h"
#include "host/core/enginehost.h"
#include "host/core/engineserver.h"
#include "host/core/gameeventmanager.h"
#include "host/core/hostconsole.h"
#include "host/core/hostfilesystem.h"
#include "host/core/texttokens.h"
#include "host/net/sendtables.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_crc.h"
#include "tier1/strtools.h"
#include "tier1/tgareader.h"
#include "tier1/utlbytebuffer.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

// The server's objects carry their own copy of the type information: the
// sanitizers' dynamic-type check cannot run on calls into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// Connect copies these pairs straight into a new client's settings, without the checks SetSetting
// makes, so an entry added here must already be a valid name and value. Together with "name" they
// take up 8 of the MAX_SETTINGS entries of each client.
const CHostClients::Setting CHostClients::DEFAULT_SETTINGS[] = {
	{"cl_updaterate", "20"},
	{"cl_cmdrate", "30"},
	{"cl_interpolate", "1.0"},
	{"cl_interp", "0.1"},
	{"cl_predict", "1"},
	{"cl_predictweapons", "1"},
	{"cl_lagcompensation", "1"},
};
// The count follows from the array's size, here 7, so a new row needs no second edit.
const int CHostClients::DEFAULT_SETTING_COUNT = sizeof(DEFAULT_SETTINGS) / sizeof(DEFAULT_SETTINGS[0]);

namespace
{
// ShowPlayers reads it on each call, so a change takes effect at the next one. It reaches the
// console through kClientCommands, like the commands at the end.
ConVar host_showplayers("host_showplayers", "0", FCVAR_UNLINKED,
	"Print each active client's index, origin and health after every tick");

// The reason a server writes when it refuses a client.
const int REJECT_TEXT_SIZE = 256;
// Room for one packet of commands: a command takes at most 255 bits.
const int PACKET_BUFFER_BYTES = 2048;

// Setting names: letters, digits, '_' and '.'; values: printable characters
// without quotes.
bool IsSettingName(const char *name)
{
	// A null name gets length 0 and is refused with the empty one, before the loop reads any
	// character.
	const size_t length = name ? strlen(name) : 0;
	if (length == 0 || length > static_cast<size_t>(CHostClients::MAX_SETTING_NAME_LENGTH))
		return false;
	for (size_t i = 0; i < length; ++i)
	{
		// The ranges are ASCII, so the result does not depend on the locale; a byte from 128 up
		// matches none of them and refuses the name.
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
			return false;
	}
	return true;
}

bool IsSettingValue(const char *value)
{
	// An empty value is allowed, a null one is not.
	if (!value || strlen(value) > static_cast<size_t>(CHostClients::MAX_SETTING_VALUE_LENGTH))
		return false;
	for (const char *p = value; *p; ++p)
	{
		const unsigned char c = static_cast<unsigned char>(*p);
		// The unsigned character matters here: bytes from 128 up, as in UTF-8 text, pass. As
		// signed characters they would be negative and fall below the blank. 127 is the delete
		// character.
		if (c < ' ' || c == '"' || c == 127)
			return false;
	}
	return true;
}
} // namespace

CHostClients::CHostClients(CEngineServer *engineServer, CEngineGlobals *globals)
	: m_pEngineServer(engineServer), m_pGlobals(globals)
{
}

CHostClients::~CHostClients() = default;

// Takes the server library's interfaces when it is loaded, and null when it goes. Most methods
// below test m_pServerClients before they call the server.
void CHostClients::SetServerInterfaces(IServerGameClients *clients, IServerGameEnts *ents)
{
	// With the server gone there is nobody to tell, so the records are reset directly: no
	// disconnect event is fired and no edict is released here.
	if (!clients)
	{
		for (Client &client : m_Clients)
			client = Client();
	}
	m_pServerClients = clients;
	// The two interfaces are dropped together, so m_pServerEnts is non-null only while
	// m_pServerClients is.
	m_pServerEnts = clients ? ents : nullptr;
	// The transmit selection reads flags straight from the edict array.
	if (m_pServerEnts)
		m_pServerEnts->SetEdictArrayBase(m_pEngineServer->GetEdictArray());
}

// The one check of a client index that most methods share. Valid indices run from 1 to
// MAX_CLIENT_SLOTS and equal the player's edict index; 0 names no client. A slot in range that
// nobody occupies also gives null, so a non-null result means connected, but not necessarily
// active or in the level.
CHostClients::Client *CHostClients::Find(int clientIndex)
{
	if (clientIndex < 1 || clientIndex > MAX_CLIENT_SLOTS || !m_Clients[clientIndex].m_bConnected)
		return nullptr;
	return &m_Clients[clientIndex];
}

const CHostClients::Client *CHostClients::Find(int clientIndex) const
{
	if (clientIndex < 1 || clientIndex > MAX_CLIENT_SLOTS || !m_Clients[clientIndex].m_bConnected)
		return nullptr;
	return &m_Clients[clientIndex];
}

// Brings the server's maximum into 1 .. MAX_CLIENT_SLOTS, the slots m_Clients can hold. The
// minimum and the default are asked for because the call fills all three, but they play no part in
// the result.
NO_DYNAMIC_TYPE_CHECK int CHostClients::GetMaxClientsLimit() const
{
	if (!m_pServerClients)
		return 1;
	int minimum = 1, maximum = 1, defaultCount = 1;
	// All three start at 1, so a value the server leaves alone still gives a usable limit.
	m_pServerClients->GetPlayerCountLimits(minimum, maximum, defaultCount);
	if (maximum < 1)
		return 1;
	return maximum < MAX_CLIENT_SLOTS ? maximum : MAX_CLIENT_SLOTS;
}

// ---------------------------------------------------------------------------
// Connections

NO_DYNAMIC_TYPE_CHECK bool CHostClients::PutInLevel(int clientIndex, Client &client)
{
	// Gives a client kept from an earlier level its player in the new one. On failure the record
	// stays connected with m_bInLevel false, and the methods that need a player skip it.
	ServerEdict *edict = m_pEngineServer->PEntityOfEntIndex(clientIndex);
	if (!edict)
		return false;
	// A level restored from a saved game may have brought the player back.
	const bool restored = !edict->IsFree() && edict->GetUnknown();
	// A restored player has an edict in use with an entity behind it. Creating another player on
	// top of it would replace what the saved game brought back, so that step is left out.
	if (!restored)
	{
		// An edict in use without an entity belongs to something else, and is refused like one
		// that cannot be created.
		if (!edict->IsFree() || !m_pEngineServer->CreateEdict(clientIndex))
		{
			Warning("Client %d: its edict is taken\n", clientIndex);
			return false;
		}
		m_pServerClients->CreatePlayerForClient(edict, client.m_Name.c_str());
	}
	// From here SetSetting, RunCommand and SendUserCmds reach the server for this client.
	client.m_bInLevel = true;
	m_pServerClients->OnClientSettingsChanged(edict);
	return true;
}

// Serves both a refused connection, where the edict may have no entity yet, and a disconnect,
// where it normally has one. A missing or free edict is left alone, so a second call does nothing.
void CHostClients::ReleaseEdict(int clientIndex)
{
	ServerEdict *edict = m_pEngineServer->PEntityOfEntIndex(clientIndex);
	if (!edict || edict->IsFree())
		return;
	// The entity goes first, while its edict is still there to find it by; the state of the edict
	// is then asked again before it is removed.
	if (m_pServerEnts && edict->GetUnknown())
		m_pServerEnts->ReleaseEdictOwner(edict);
	// The entity may have given the edict back already.
	if (!edict->IsFree())
		m_pEngineServer->RemoveEdict(edict);
}

// A client connected this way reports "LOOPBACK" as its network id, one from ConnectFake "BOT".
int CHostClients::Connect(const char *name, const char *address)
{
	return Connect(name, address, false);
}

int CHostClients::ConnectFake(const char *name)
{
	return Connect(name, "loopback", true);
}

// Takes a slot, fills the record, creates the edict, asks the server, and then creates the player.
// Returns the slot index, or -1 with a message. Each failure after the slot was chosen resets the
// record, so the slot is free again. The new client is in the level but not active until Activate
// is called.
NO_DYNAMIC_TYPE_CHECK int CHostClients::Connect(const char *name, const char *address, bool fake)
{
	if (!m_pServerClients)
	{
		Warning("Cannot connect a client: the server library takes no clients\n");
		return -1;
	}
	if (!m_bLevelRunning)
	{
		Warning("Cannot connect a client: no level is running\n");
		return -1;
	}
	int maxClients = m_pGlobals->m_nMaxClients;
	// The level's limit comes from outside this class; the cap keeps the search below inside
	// m_Clients.
	if (maxClients > MAX_CLIENT_SLOTS)
		maxClients = MAX_CLIENT_SLOTS;
	int clientIndex = -1;
	// The lowest free slot wins: with slots 1 and 3 taken, the next client gets 2.
	for (int i = 1; i <= maxClients; ++i)
	{
		if (!m_Clients[i].m_bConnected)
		{
			clientIndex = i;
			break;
		}
	}
	if (clientIndex < 0)
	{
		Warning("Cannot connect a client: all %d client slots are taken\n", maxClients);
		return -1;
	}

	Client &client = m_Clients[clientIndex];
	// Clears whatever an earlier client left in the slot, such as queued commands, view angles and
	// channel figures.
	client = Client();
	// A null or empty name becomes "unnamed". The cut that follows counts bytes, not characters.
	client.m_Name.assign(name && *name ? name : "unnamed");
	if (client.m_Name.size() > static_cast<size_t>(MAX_NAME_LENGTH))
		client.m_Name.resize(MAX_NAME_LENGTH);
	client.m_Settings["name"] = client.m_Name;
	for (int i = 0; i < DEFAULT_SETTING_COUNT; ++i)
		client.m_Settings[DEFAULT_SETTINGS[i].m_pName] = DEFAULT_SETTINGS[i].m_pValue;

	ServerEdict *edict = m_pEngineServer->PEntityOfEntIndex(clientIndex);
	// Unlike PutInLevel, a new client has no player to take over, so an edict in use is a failure
	// here even when it has an entity.
	if (!edict->IsFree() || !m_pEngineServer->CreateEdict(clientIndex))
	{
		Warning("Cannot connect a client: the edict of slot %d is taken\n", clientIndex);
		client = Client();
		return -1;
	}
	// The server reads the client's settings from now on.
	client.m_bConnected = true;
	// Set before the server is asked, so that IsFake and GetNetworkId already answer correctly if
	// the server calls back while it decides.
	client.m_bFake = fake;
	// The backups are kept in place: room for them and a tick's new commands
	// from the start, so that sending commands allocates nothing.
	client.m_Sent.reserve(USERCMD_BACKUPS + USERCMDS_PER_TICK);
	// Ids are handed out in sequence and not reused with the slot. A client the server then
	// refuses has used one up as well.
	client.m_nUserId = m_nNextUserId++;

	char reject[REJECT_TEXT_SIZE];
	// Starts as empty text, so the message below can be printed even if the server refuses without
	// giving a reason.
	reject[0] = '\0';
	if (!m_pServerClients->OnClientConnecting(edict, client.m_Name.c_str(), address ? address : "", reject,
			sizeof(reject)))
	{
		// Ends the text within the buffer even if the server filled it to the last byte.
		reject[sizeof(reject) - 1] = '\0';
		Msg("Client \"%s\" refused: %s\n", client.m_Name.c_str(), reject);
		// The server may have given the edict an entity before it refused, so both are released
		// before the record is cleared.
		ReleaseEdict(clientIndex);
		client = Client();
		return -1;
	}

	// The player is created only after the server has accepted the client, and its settings are
	// announced once it exists.
	m_pServerClients->CreatePlayerForClient(edict, client.m_Name.c_str());
	client.m_bInLevel = true;
	m_pServerClients->OnClientSettingsChanged(edict);
	Msg("Client %d connected: %s\n", clientIndex, client.m_Name.c_str());
	// The event is skipped when there is no event manager or CreateEvent returns null; the
	// connection stands either way.
	if (IGameEvent *event = m_pGameEvents ? m_pGameEvents->CreateEvent("player_connect") : nullptr)
	{
		event->SetString("name", client.m_Name.c_str());
		// The event counts clients from 0, the host from 1: client 1 is sent as index 0.
		event->SetInt("index", clientIndex - 1);
		event->SetInt("userid", client.m_nUserId);
		event->SetString("networkid", GetNetworkId(clientIndex));
		event->SetString("address", address ? address : "");
		m_pGameEvents->FireEvent(event);
	}
	return clientIndex;
}

// The second step after Connect: the client enters the game. It succeeds once per connection,
// since m_bActive stays set across level changes and is cleared with the record.
NO_DYNAMIC_TYPE_CHECK bool CHostClients::Activate(int clientIndex)
{
	Client *client = Find(clientIndex);
	if (!client)
	{
		Warning("No client %d is connected\n", clientIndex);
		return false;
	}
	if (client->m_bActive)
	{
		Warning("Client %d is already in the game\n", clientIndex);
		return false;
	}
	// Set even while the client has no player in a level. OnLevelStarted then makes the server
	// call and fires the event once the player exists.
	client->m_bActive = true;
	if (client->m_bInLevel)
	{
		// The flag tells the server whether the level came from a saved game, in which case the
		// player may have been restored.
		m_pServerClients->OnClientActive(m_pEngineServer->PEntityOfEntIndex(clientIndex),
			m_pGlobals->m_eLoadType == MapLoad_LoadGame);
		FirePlayerActivate(clientIndex);
	}
	return true;
}

void CHostClients::FirePlayerActivate(int clientIndex)
{
	if (IGameEvent *event = m_pGameEvents ? m_pGameEvents->CreateEvent("player_activate") : nullptr)
	{
		event->SetInt("userid", GetUserId(clientIndex));
		m_pGameEvents->FireEvent(event);
	}
}

// Reads the user id, name and network id from the client's record, so callers fire it before they
// reset the record. For an unconnected index it does nothing.
void CHostClients::FirePlayerDisconnect(int clientIndex, const char *reason)
{
	const Client *client = Find(clientIndex);
	IGameEvent *event = client && m_pGameEvents ? m_pGameEvents->CreateEvent("player_disconnect") : nullptr;
	if (!event)
		return;
	event->SetInt("userid", client->m_nUserId);
	event->SetString("reason", reason ? reason : "");
	event->SetString("name", client->m_Name.c_str());
	event->SetString("networkid", GetNetworkId(clientIndex));
	m_pGameEvents->FireEvent(event);
}

// The order matters: the event needs the record, the server's call needs the player's edict, and
// the message needs the name. The record is therefore reset last, which also drops the settings
// and any commands still queued.
NO_DYNAMIC_TYPE_CHECK bool CHostClients::Disconnect(int clientIndex, const char *reason)
{
	Client *client = Find(clientIndex);
	if (!client)
	{
		Warning("No client %d is connected\n", clientIndex);
		return false;
	}
	FirePlayerDisconnect(clientIndex, reason);
	// Between levels, or after PutInLevel failed, the client has no player, so there is nothing
	// for the server to take down.
	if (client->m_bInLevel)
	{
		m_pServerClients->OnClientDisconnected(m_pEngineServer->PEntityOfEntIndex(clientIndex));
		ReleaseEdict(clientIndex);
	}
	Msg("Client %d disconnected: %s\n", clientIndex, client->m_Name.c_str());
	*client = Client();
	// -1 matches no slot, so a later client in this slot is not mistaken for the local one.
	if (clientIndex == m_nLocalClientIndex)
		m_nLocalClientIndex = -1;
	return true;
}

// Returns -1 when nobody is connected. Ids accepted by "kickid" start at 1, so an empty slot
// cannot match there.
int CHostClients::GetUserId(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client ? client->m_nUserId : -1;
}

const char *CHostClients::GetNetworkId(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	if (!client)
		return "";
	return client->m_bFake ? "BOT" : "LOOPBACK";
}

bool CHostClients::IsFake(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client && client->m_bFake;
}

// The channel is part of the client's record, so its figures are reset with the slot when the
// client disconnects.
INetChannelInfo *CHostClients::GetNetChannel(int clientIndex)
{
	Client *client = Find(clientIndex);
	return client ? &client->m_Channel : nullptr;
}

// The latency is in seconds; "client_latency" converts from milliseconds before it calls this.
bool CHostClients::SetChannelStats(int clientIndex, float latency, float loss)
{
	Client *client = Find(clientIndex);
	if (!client)
		return false;
	client->m_Channel.m_flLatency = latency;
	client->m_Channel.m_flLoss = loss;
	return true;
}

bool CHostClients::IsConnected(int clientIndex) const
{
	return Find(clientIndex) != nullptr;
}

bool CHostClients::IsActive(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client && client->m_bActive;
}

int CHostClients::GetConnectedCount() const
{
	int count = 0;
	// Goes over the whole array. Entry 0 adds nothing, because Connect hands out slots from 1.
	// Clients that are not yet active count too.
	for (const Client &client : m_Clients)
		count += client.m_bConnected ? 1 : 0;
	return count;
}

const char *CHostClients::GetName(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client ? client->m_Name.c_str() : "";
}

ServerEdict *CHostClients::GetEdict(int clientIndex) const
{
	return Find(clientIndex) ? m_pEngineServer->PEntityOfEntIndex(clientIndex) : nullptr;
}

// Clients outlive the level: their name, settings, activation and queued commands stay, and
// OnLevelStarted gives them a player again. Until then Connect refuses new ones.
void CHostClients::OnLevelEnding()
{
	// The server removes every entity with the level, the players too.
	m_bLevelRunning = false;
	for (Client &client : m_Clients)
		client.m_bInLevel = false;
}

// Walks the clients kept from the last level. Each one is either dropped for want of a slot or put
// into the level, and those that were active before are made active again without another
// Activate.
NO_DYNAMIC_TYPE_CHECK void CHostClients::OnLevelStarted(MapLoadType_t loadType)
{
	m_bLevelRunning = true;
	if (!m_pServerClients)
		return;
	for (int i = 1; i <= MAX_CLIENT_SLOTS; ++i)
	{
		Client &client = m_Clients[i];
		if (!client.m_bConnected)
			continue;
		// With clients 1 to 4 connected and a level for 2, clients 3 and 4 are dropped. They have
		// no player in this level, so the server's disconnect call is not made for them.
		if (i > m_pGlobals->m_nMaxClients)
		{
			// No slot of this level holds the client.
			FirePlayerDisconnect(i, "No slot in this level");
			Msg("Client %d disconnected: %s (no slot in this level)\n", i, client.m_Name.c_str());
			client = Client();
			continue;
		}
		// A client whose edict is taken stays connected without a player and gets another try at
		// the next level.
		if (!PutInLevel(i, client))
			continue;
		// A client that had not been activated waits in the level for its Activate call.
		if (client.m_bActive)
		{
			m_pServerClients->OnClientActive(m_pEngineServer->PEntityOfEntIndex(i), loadType == MapLoad_LoadGame);
			FirePlayerActivate(i);
		}
	}
}

// ---------------------------------------------------------------------------
// Settings and console commands

NO_DYNAMIC_TYPE_CHECK bool CHostClients::SetSetting(int clientIndex, const char *name, const char *value)
{
	Client *client = Find(clientIndex);
	if (!client)
	{
		Warning("No client %d is connected\n", clientIndex);
		return false;
	}
	if (!IsSettingName(name))
	{
		Warning("A client setting name has 1 to %d letters, digits, '_' or '.'\n", MAX_SETTING_NAME_LENGTH);
		return false;
	}
	if (!IsSettingValue(value))
	{
		Warning("A client setting value has at most %d printable characters and no quotes\n",
			MAX_SETTING_VALUE_LENGTH);
		return false;
	}
	// The limit applies to new names only: a client that has reached MAX_SETTINGS can still change
	// the settings it has.
	auto it = client->m_Settings.find(name);
	if (it == client->m_Settings.end())
	{
		if (static_cast<int>(client->m_Settings.size()) >= MAX_SETTINGS)
		{
			Warning("Client %d has %d settings already\n", clientIndex, MAX_SETTINGS);
			return false;
		}
		client->m_Settings.emplace(name, value);
	}
	else
		it->second = value;
	// Without a player the value is just stored; PutInLevel announces the settings when the client
	// enters the next level.
	if (client->m_bInLevel)
		m_pServerClients->OnClientSettingsChanged(m_pEngineServer->PEntityOfEntIndex(clientIndex));
	return true;
}

// A missing client, a null name and an unknown setting all give "", the same as a setting with an
// empty value. The pointer otherwise leads into the stored text, so it does not outlast a change
// to that setting or a disconnect.
const char *CHostClients::GetSetting(int clientIndex, const char *name) const
{
	const Client *client = Find(clientIndex);
	if (!client || !name)
		return "";
	auto it = client->m_Settings.find(name);
	return it == client->m_Settings.end() ? "" : it->second.c_str();
}

// Runs one console line in the name of a client. The server learns the words through the argument
// override and the sender through the command source, so both are set before the call and taken
// back after it.
NO_DYNAMIC_TYPE_CHECK bool CHostClients::RunCommand(int clientIndex, const char *text)
{
	Client *client = Find(clientIndex);
	if (!client)
	{
		Warning("No client %d is connected\n", clientIndex);
		return false;
	}
	CCommandArgs args;
	if (!text || !args.Tokenize(text) || args.ArgC() == 0)
	{
		Warning("Client %d: the command is empty or too long\n", clientIndex);
		return false;
	}
	// The line was well formed, so this counts as success, although without a player nothing is
	// run.
	if (!client->m_bInLevel)
		return true;
	// The override points at the local args, so it must be cleared before this method returns.
	m_pEngineServer->SetCommandArgsOverride(&args);
	const int previousSource = SetCommandSource(clientIndex);
	// A console command of the server library runs as this client's own
	// (cheat commands only while "sv_cheats" is on); any other text is the
	// game's to interpret.
	ConCommand *command = GetCVarIF()->FindCommand(args.Arg(0));
	// The host's own commands, such as "kickid", are not flagged FCVAR_GAMEDLL. Typed by a client,
	// they reach the game as plain text instead of running.
	if (command && command->HasFlags(FCVAR_GAMEDLL))
	{
		// If the server library has no "sv_cheats", cheats count as off.
		const ConVar *cheats = GetCVarIF()->FindVar("sv_cheats");
		if (command->HasFlags(FCVAR_CHEAT) && !(cheats && cheats->GetInt() != 0))
			Msg("Can't use cheat command %s in multiplayer, unless the server has sv_cheats set to 1.\n",
				command->GetCommandName());
		else
			command->Run();
	}
	else
	{
		m_pServerClients->HandleClientCommand(m_pEngineServer->PEntityOfEntIndex(clientIndex));
	}
	// The earlier source is put back rather than 0, so a command run from within another client's
	// command leaves that client as the source.
	SetCommandSource(previousSource);
	m_pEngineServer->SetCommandArgsOverride(nullptr);
	return true;
}

// The host stores the client index with 0 for no client, while the server counts from 0 with -1
// for none: client 3 is passed as 2, and 0 as -1. Negative input is treated as 0. Returns the
// former source so the caller can restore it.
NO_DYNAMIC_TYPE_CHECK int CHostClients::SetCommandSource(int clientIndex)
{
	const int previous = m_nCommandSource;
	m_nCommandSource = clientIndex > 0 ? clientIndex : 0;
	if (m_pServerClients)
		m_pServerClients->SetCommandSourceClient(m_nCommandSource - 1);
	return previous;
}

// ---------------------------------------------------------------------------
// User commands

bool CHostClients::QueueUserCmd(int clientIndex, const CUserCmd &cmd, int givenAngles)
{
	Client *client = Find(clientIndex);
	if (!client)
	{
		Warning("No client %d is connected\n", clientIndex);
		return false;
	}
	// Checked before a number is given out, so a refused command leaves no gap in the sequence.
	if (static_cast<int>(client->m_Queued.size()) >= MAX_QUEUED_USERCMDS)
	{
		Warning("Client %d: %d user commands wait already\n", clientIndex, MAX_QUEUED_USERCMDS);
		return false;
	}
	// The angle bits are masked to the three known axes. Which angles were given is kept with the
	// command, because the missing ones are filled in when it is sent, not now.
	CUserCmd &queued = client->m_Queued.emplace_back(Client::QueuedCmd{cmd, givenAngles & GIVEN_ANGLES}).m_Cmd;
	// Whatever number and tick the caller's command holds is overwritten. The tick is the one at
	// queueing, so a command that waits keeps its older tick.
	queued.command_number = client->m_nNextCommandNumber++;
	queued.tick_count = m_pGlobals->m_nTickCount;
	return true;
}

int CHostClients::GetQueuedUserCmdCount(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client ? static_cast<int>(client->m_Queued.size()) : 0;
}

NO_DYNAMIC_TYPE_CHECK float CHostClients::HandOver(int clientIndex, Client &client, const void *data, int bytes,
	int bits, int newCount, int totalCount, int droppedCount, bool ignore, bool paused)
{
	// The reader is limited to the bits actually written. If the server reads past them the reader
	// overflows, and that is what m_bLastRefused records.
	CBitReader reader(data, bytes, bits);
	const float result = m_pServerClients->ProcessUsercmds(m_pEngineServer->PEntityOfEntIndex(clientIndex), &reader,
		newCount, totalCount, droppedCount, ignore, paused);
	client.m_flLastResult = result;
	client.m_bLastRefused = reader.IsOverflowed();
	return result;
}

void CHostClients::ShowPlayers()
{
	// Costs next to nothing while the setting is 0, its default.
	if (!m_pPlayerInfo || !host_showplayers.GetInt())
		return;
	for (int i = 1; i <= MAX_CLIENT_SLOTS; ++i)
	{
		const Client &client = m_Clients[i];
		if (!client.m_bConnected || !client.m_bActive)
			continue;
		IPlayerInfo *info = m_pPlayerInfo->PlayerInfoOfEdict(m_pEngineServer->PEntityOfEntIndex(i));
		if (!info)
			continue;
		const Vector origin = info->GetAbsOrigin();
		Msg("player %d origin %.3f %.3f %.3f health %d\n", i, origin.x, origin.y, origin.z, info->GetHealth());
	}
}

// On false, lastCommandRun and origin are left as they were. Both come from the same player
// information, so the number is that of the last command known there when the origin was read.
bool CHostClients::GetPlayerMoveState(int clientIndex, int &lastCommandRun, Vector &origin) const
{
	if (!m_pPlayerInfo || clientIndex < 1 || clientIndex > MAX_CLIENT_SLOTS || !m_Clients[clientIndex].m_bConnected)
		return false;
	IPlayerInfo *info = m_pPlayerInfo->PlayerInfoOfEdict(m_pEngineServer->PEntityOfEntIndex(clientIndex));
	if (!info)
		return false;
	lastCommandRun = info->GetLastUserCommand().command_number;
	origin = info->GetAbsOrigin();
	return true;
}

// The team's number, name and score as its "DT_Team" sends them; false for
// an entity whose table does not carry the three.
static NO_DYNAMIC_TYPE_CHECK bool ReadTeamFields(ServerEdict *edict, int index, int &number, std::string &name, int &score)
{
	// Edicts in use without a networkable or an entity cannot be read through a table and are
	// passed over.
	if (!edict || edict->IsFree() || !edict->m_pNetworkable || !edict->m_pUnk)
		return false;
	CServerClassRecord *record = edict->m_pNetworkable->GetNetworkClass();
	const void *object = edict->m_pUnk->GetEntityObject();
	if (!record || !record->GetTable() || !object)
		return false;
	std::vector<FlatSendProp> props;
	// Flattening lists the properties of nested tables too, each with the name of the table it
	// came from. The test below picks by that name, so a property of the same name in another
	// table is not mistaken for a team's.
	SendTables::FlattenSendTable(record->GetTable(), props);
	int found = 0;
	for (const FlatSendProp &prop : props)
	{
		if (prop.m_TableName != "DT_Team" || !prop.m_pProp->m_pszName)
			continue;
		NetPropValue value;
		if (!SendTables::PackValue(prop, object, index, value))
			continue;
		const std::string propName = prop.m_pProp->m_pszName;
		// Each field found sets its own bit: 1 for the number, 2 for the name, 4 for the score.
		if (propName == "m_iTeamNum")
			number = value.m_Int, found |= 1;
		else if (propName == "m_szTeamname")
			name = value.m_String, found |= 2;
		else if (propName == "m_iScore")
			score = value.m_Int, found |= 4;
	}
	// 7 is 1 + 2 + 4. A table that yields just the name and the score gives 6 and is no team; the
	// outputs may be partly filled then.
	return found == 7;
}

NO_DYNAMIC_TYPE_CHECK void CHostClients::PrintScores()
{
	// The teams, as a client reads them.
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		// Declared anew for each edict, since a failed read can leave some of them filled.
		int number = 0;
		int score = 0;
		std::string name;
		if (ReadTeamFields(m_pEngineServer->PEntityOfEntIndex(i), i, number, name, score))
			Msg("team %d \"%s\" score %d\n", number, name.c_str(), score);
	}
	// The clients, through the server's player facts.
	if (!m_pPlayerInfo)
		return;
	for (int i = 1; i <= MAX_CLIENT_SLOTS; ++i)
	{
		if (!m_Clients[i].m_bConnected)
			continue;
		IPlayerInfo *info = m_pPlayerInfo->PlayerInfoOfEdict(m_pEngineServer->PEntityOfEntIndex(i));
		if (!info)
			continue;
		Msg("client %d \"%s\" userid %d team %d frags %d deaths %d\n", i, info->GetName(), info->GetUserID(),
			info->GetTeamIndex(), info->GetFragCount(), info->GetDeathCount());
	}
}

// Sends each client's waiting commands as one packet: up to USERCMD_BACKUPS commands already sent,
// then the new ones. The server is told both the new and the total count, so it can tell repeats
// from news.
void CHostClients::SendUserCmds(bool paused)
{
	if (!m_pServerClients)
		return;
	for (int i = 1; i <= MAX_CLIENT_SLOTS; ++i)
	{
		Client &client = m_Clients[i];
		// A client that is not active or has no player keeps its queue untouched for a later call.
		if (!client.m_bConnected || !client.m_bActive || !client.m_bInLevel || client.m_Queued.empty())
			continue;

		const int backups = static_cast<int>(client.m_Sent.size());
		int newCount = static_cast<int>(client.m_Queued.size());
		// What exceeds a tick's share stays queued, in order, for the next call.
		if (newCount > USERCMDS_PER_TICK)
			newCount = USERCMDS_PER_TICK;
		const int totalCount = backups + newCount;

		// Oldest first: the backups, then the new commands.
		uint8 packet[PACKET_BUFFER_BYTES];
		CBitWriter writer(packet, sizeof(packet));
		// Each command is written as its difference from the one before it, and the first as its
		// difference from a default command. The order of writing is therefore part of the format.
		const CUserCmd zero;
		const CUserCmd *previous = &zero;
		for (const CUserCmd &cmd : client.m_Sent)
		{
			WriteUserCmdDelta(&writer, &cmd, previous);
			previous = &cmd;
		}
		for (int n = 0; n < newCount; ++n)
		{
			// The angles not given are the client's view; the ones given
			// turn it.
			Client::QueuedCmd &queued = client.m_Queued[static_cast<size_t>(n)];
			// The pointers pair each angle with the client's view, so bit 0 stands for pitch, bit
			// 1 for yaw and bit 2 for roll.
			float *angles[3] = {&queued.m_Cmd.viewangles.x, &queued.m_Cmd.viewangles.y, &queued.m_Cmd.viewangles.z};
			float *view[3] = {&client.m_ViewAngles.x, &client.m_ViewAngles.y, &client.m_ViewAngles.z};
			for (int axis = 0; axis < 3; ++axis)
			{
				// If one command gives yaw 90 and the next gives none, the first sets the view to
				// 90 and the second is sent with 90 as well.
				if (queued.m_nGivenAngles & (1 << axis))
					*view[axis] = *angles[axis];
				else
					*angles[axis] = *view[axis];
			}
			queued.m_nGivenAngles = GIVEN_ANGLES;
			WriteUserCmdDelta(&writer, &queued.m_Cmd, previous);
			previous = &queued.m_Cmd;
		}
		// The packet is useless once cut off, so the whole queue is dropped, including commands
		// that were waiting for later ticks. The backups stay as they were.
		if (writer.IsOverflowed())
		{
			Warning("Client %d: its user commands do not fit a packet\n", i);
			client.m_Queued.clear();
			continue;
		}

		// The commands move only after the packet is complete: previous points into the queue
		// while it is being written, and an overflow must not add unsent commands to the backups.
		for (int n = 0; n < newCount; ++n)
		{
			client.m_Sent.push_back(client.m_Queued.front().m_Cmd);
			client.m_Queued.pop_front();
		}
		// Keeps the newest USERCMD_BACKUPS. Before the cut the list holds at most that many plus
		// one tick's commands, which is the room Connect reserved.
		if (static_cast<int>(client.m_Sent.size()) > USERCMD_BACKUPS)
			client.m_Sent.erase(client.m_Sent.begin(), client.m_Sent.end() - USERCMD_BACKUPS);

		HandOver(i, client, packet, sizeof(packet), writer.m_iCurBit, newCount, totalCount, 0, false, paused);
	}
}

// Hands over a packet built by the caller, bypassing the queue, the backups and the view angles.
// The counts are passed on as given. Returns 0 without calling the server if the client or the
// data is unusable.
float CHostClients::SendRawUserCmds(int clientIndex, const void *data, int bytes, int bits, int newCount,
	int totalCount, int droppedCount, bool ignore, bool paused, bool *overflowed)
{
	// Cleared first, so an early return leaves a defined value.
	if (overflowed)
		*overflowed = false;
	Client *client = Find(clientIndex);
	if (!client || !m_pServerClients || bytes < 0 || bytes > MAX_PACKET_BYTES || (bytes > 0 && !data))
		return 0.0f;
	// The reader gets its own copy, as a packet would arrive.
	uint8 packet[MAX_PACKET_BYTES];
	if (bytes > 0)
		memcpy(packet, data, static_cast<size_t>(bytes));
	// A bit count that does not fit the data means the whole of it: 10 bytes with 100 bits stated
	// are read as 80 bits.
	if (bits < 0 || bits > bytes * 8)
		bits = bytes * 8;
	const float result =
		HandOver(clientIndex, *client, packet, bytes, bits, newCount, totalCount, droppedCount, ignore, paused);
	if (overflowed)
		*overflowed = client->m_bLastRefused;
	return result;
}

float CHostClients::GetLastProcessResult(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client ? client->m_flLastResult : 0.0f;
}

bool CHostClients::WasLastPacketRefused(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client && client->m_bLastRefused;
}

// True for a connected client that is neither fake nor the local one.
bool CHostClients::PrintsConsoleText(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client && !client->m_bFake && clientIndex != m_nLocalClientIndex;
}

QAngle CHostClients::GetViewAngles(int clientIndex) const
{
	const Client *client = Find(clientIndex);
	return client ? client->m_ViewAngles : QAngle(0.0f, 0.0f, 0.0f);
}

// Collects an angle change the server wants for the client and applies it to the stored view, so
// later commands without angles of their own follow it. Returns the kind of change, and copies the
// angles out if a place is given. Each request can be taken once.
NO_DYNAMIC_TYPE_CHECK int CHostClients::TakeForcedAngles(int clientIndex, QAngle *angles)
{
	Client *client = Find(clientIndex);
	if (!client || !client->m_bInLevel || !m_pServerClients)
		return FIXANGLE_NONE;
	CPlayerState *state = m_pServerClients->GetPlayerStateBlock(m_pEngineServer->PEntityOfEntIndex(clientIndex));
	if (!state || state->fixangle == FIXANGLE_NONE)
		return FIXANGLE_NONE;
	// Any value other than none and relative is handled as absolute.
	const int mode = state->fixangle == FIXANGLE_RELATIVE ? FIXANGLE_RELATIVE : FIXANGLE_ABSOLUTE;
	if (mode == FIXANGLE_RELATIVE)
	{
		// A relative change turns the current view: yaw 90 with a change of 15 becomes 105. The
		// caller receives the 15, not the 105, whereas an absolute change hands out the new view
		// itself.
		client->m_ViewAngles.x += state->anglechange.x;
		client->m_ViewAngles.y += state->anglechange.y;
		client->m_ViewAngles.z += state->anglechange.z;
		if (angles)
			*angles = state->anglechange;
	}
	else
	{
		client->m_ViewAngles = state->v_angle;
		if (angles)
			*angles = state->v_angle;
	}
	// Delivered: a later change starts from zero.
	state->anglechange.Init();
	// This ends the request; the next call finds FIXANGLE_NONE until the server asks again.
	state->fixangle = FIXANGLE_NONE;
	return mode;
}

// Builds the update of each client in the game between the begin and end calls of the engine
// server, then tells the server that the messages are out. That last call is made even if no
// client was updated.
NO_DYNAMIC_TYPE_CHECK void CHostClients::UpdateClients()
{
	if (!m_pServerClients)
		return;
	m_pEngineServer->BeginClientUpdates();
	for (int i = 1; i <= MAX_CLIENT_SLOTS; ++i)
	{
		const Client &client = m_Clients[i];
		if (!client.m_bConnected || !client.m_bActive || !client.m_bInLevel)
			continue;
		// The client's update: its visible set and the entities it receives,
		// kept by the engine server for whoever reads them, and the angles
		// forced on it.
		CEdictBitSet transmit;
		m_pEngineServer->SelectClientTransmit(m_pServerClients, m_pServerEnts, GetEdict(i),
			m_pEngineServer->ViewEntityOf(GetEdict(i)), transmit);
		// Taking the angles clears the request, so for the local client they are left for another
		// caller of TakeForcedAngles.
		if (i != m_nLocalClientIndex)
			TakeForcedAngles(i);
	}
	m_pEngineServer->EndClientUpdates();
	m_pServerClients->AfterClientMessagesSent();
}

// ---------------------------------------------------------------------------
// Console commands

namespace
{
// Null when no host is active. A command that got arguments from here may therefore use GetActive
// without testing it again.
const CCommandArgs *CurrentArgs()
{
	CEngineHost *host = CEngineHost::GetActive();
	return host ? &host->GetConsole().CurrentArgs() : nullptr;
}

// A whole decimal integer in [minimum, maximum].
bool ParseInt(const char *text, long minimum, long maximum, long &out)
{
	if (!text || !*text)
		return false;
	// strtol reports an overflow through errno and does not clear it on success, so an old error
	// has to be removed first.
	errno = 0;
	char *end = nullptr;
	const long value = strtol(text, &end, 10);
	// The end must be reached: "12x" is refused, and so is a text of blanks alone, where nothing
	// is converted. On failure out keeps its value.
	if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
		return false;
	out = value;
	return true;
}

// A whole finite number of at most 64 characters.
bool ParseFloat(const char *text, float &out)
{
	if (!text || !*text || strlen(text) > 64)
		return false;
	errno = 0;
	char *end = nullptr;
	const double value = strtod(text, &end);
	// strtod also accepts "inf" and "nan", which the finite test refuses. The limit on the size
	// keeps the value well within a float.
	if (errno != 0 || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1.0e9)
		return false;
	out = static_cast<float>(value);
	return true;
}

// The client index in word 1; false (with the usage) when it is no index.
bool ClientIndexArg(const CCommandArgs &args, const char *usage, int &clientIndex)
{
	// Checks just the range. Whether the slot is occupied is left to the method called with the
	// index.
	long value = 0;
	if (!ParseInt(args.Arg(1), 1, CHostClients::MAX_CLIENT_SLOTS, value))
	{
		Msg("Usage: %s\n", usage);
		return false;
	}
	clientIndex = static_cast<int>(value);
	return true;
}

void MaxPlayersCommand()
{
	const CCommandArgs *args = CurrentArgs();
	if (!args)
		return;
	CEngineHost *host = CEngineHost::GetActive();
	// The command word alone asks for the current value.
	if (args->ArgC() == 1)
	{
		Msg("maxplayers is %d\n", host->GetGlobals().m_nMaxClients);
		return;
	}
	long count = 0;
	if (args->ArgC() != 2 || !ParseInt(args->Arg(1), 1, CHostClients::MAX_CLIENT_SLOTS, count))
	{
		Msg("Usage: maxplayers [<count>]\n");
		return;
	}
	host->SetMaxClients(static_cast<int>(count));
}

void ClientConnectCommand()
{
	const CCommandArgs *args = CurrentArgs();
	if (!args)
		return;
	if (args->ArgC() != 2)
	{
		Msg("Usage: client_connect <name>\n");
		return;
	}
	CEngineHost::GetActive()->GetClients().Connect(args->Arg(1));
}

void ClientActivateCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, "client_activate <index>", clientIndex))
		return;
	CEngineHost::GetActive()->GetClients().Activate(clientIndex);
}

void ClientDisconnectCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, "client_disconnect <index>", clientIndex))
		return;
	CEngineHost::GetActive()->GetClients().Disconnect(clientIndex);
}

void ClientSettingCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, "client_setting <index> <name> <value>", clientIndex))
		return;
	// The command, index, name and value make four words, so a value with blanks has to be quoted.
	if (args->ArgC() != 4)
	{
		Msg("Usage: client_setting <index> <name> <value>\n");
		return;
	}
	CEngineHost::GetActive()->GetClients().SetSetting(clientIndex, args->Arg(2), args->Arg(3));
}

void ClientCommandCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, "client_command <index> <command ...>", clientIndex))
		return;
	if (args->ArgC() < 3)
	{
		Msg("Usage: client_command <index> <command ...>\n");
		return;
	}
	// The client's words, quoted again where a word holds a blank or ';'.
	std::string text;
	// The console has already split the line, and RunCommand will split it again, so word limits
	// have to survive the joining.
	for (int i = 2; i < args->ArgC(); ++i)
	{
		const char *word = args->Arg(i);
		if (!text.empty())
			text += ' ';
		// An empty word needs the quotes too, or it would vanish. The words say and hello there
		// become: say "hello there".
		const bool quote = !*word || strpbrk(word, " \t;") != nullptr;
		if (quote)
			text += '"';
		text += word;
		if (quote)
			text += '"';
	}
	CEngineHost::GetActive()->GetClients().RunCommand(clientIndex, text.c_str());
}

void ClientUserCmdCommand()
{
	const CCommandArgs *args = CurrentArgs();
	const char *usage = "client_usercmd <index> [<field> <value>] ... (fields: forward side up buttons pitch yaw "
						"roll impulse weapon subtype mousex mousey count)";
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, usage, clientIndex))
		return;
	// The command and the index make two words and each field adds two, so an odd count means a
	// field without its value.
	if (args->ArgC() % 2 != 0)
	{
		Msg("Usage: %s\n", usage);
		return;
	}
	CUserCmd cmd;
	long count = 1;
	int givenAngles = 0;
	// A field that is not named keeps the default command's value. Nothing is queued until all the
	// pairs have been read, so a bad one leaves the client untouched.
	for (int i = 2; i + 1 < args->ArgC(); i += 2)
	{
		const char *field = args->Arg(i);
		const char *value = args->Arg(i + 1);
		long number = 0;
		bool ok = false;
		if (strcmp(field, "forward") == 0)
			ok = ParseFloat(value, cmd.forwardmove);
		else if (strcmp(field, "side") == 0)
			ok = ParseFloat(value, cmd.sidemove);
		else if (strcmp(field, "up") == 0)
			ok = ParseFloat(value, cmd.upmove);
		else if (strcmp(field, "pitch") == 0)
		{
			ok = ParseFloat(value, cmd.viewangles.x);
			// Notes that the angle was given, even as 0. Without the bit, a yaw of 0 could not be
			// told from no yaw at all, and the client's view would replace it.
			givenAngles |= CHostClients::GIVEN_PITCH;
		}
		else if (strcmp(field, "yaw") == 0)
		{
			ok = ParseFloat(value, cmd.viewangles.y);
			givenAngles |= CHostClients::GIVEN_YAW;
		}
		else if (strcmp(field, "roll") == 0)
		{
			ok = ParseFloat(value, cmd.viewangles.z);
			givenAngles |= CHostClients::GIVEN_ROLL;
		}
		else if (strcmp(field, "buttons") == 0)
		{
			ok = ParseInt(value, INT32_MIN, INT32_MAX, number);
			cmd.buttons = static_cast<int32>(number);
		}
		else if (strcmp(field, "impulse") == 0)
		{
			ok = ParseInt(value, 0, 255, number);
			// The range checked just above fits the narrower field, so the cast loses nothing in a
			// command that is accepted.
			cmd.impulse = static_cast<uint8>(number);
		}
		else if (strcmp(field, "weapon") == 0)
		{
			ok = ParseInt(value, 0, MAX_EDICTS - 1, number);
			cmd.weaponselect = static_cast<int32>(number);
		}
		else if (strcmp(field, "subtype") == 0)
		{
			ok = ParseInt(value, 0, 63, number);
			cmd.weaponsubtype = static_cast<int32>(number);
		}
		else if (strcmp(field, "mousex") == 0)
		{
			ok = ParseInt(value, INT16_MIN, INT16_MAX, number);
			cmd.mousedx = static_cast<int16>(number);
		}
		else if (strcmp(field, "mousey") == 0)
		{
			ok = ParseInt(value, INT16_MIN, INT16_MAX, number);
			cmd.mousedy = static_cast<int16>(number);
		}
		else if (strcmp(field, "count") == 0)
			ok = ParseInt(value, 1, CHostClients::MAX_QUEUED_USERCMDS, count);
		else
		{
			Msg("client_usercmd: unknown field \"%s\"\n", field);
			return;
		}
		if (!ok)
		{
			Msg("client_usercmd: bad value \"%s\" for %s\n", value, field);
			return;
		}
	}
	// Move values travel as 16-bit integers.
	for (float *move : {&cmd.forwardmove, &cmd.sidemove, &cmd.upmove})
	{
		// Checked after the loop, so the three move fields share one test and one message.
		if (*move < -32768.0f || *move > 32767.0f)
		{
			Msg("client_usercmd: a move value lies in -32768 .. 32767\n");
			return;
		}
	}
	CHostClients &clients = CEngineHost::GetActive()->GetClients();
	if (clientIndex == clients.GetLocalClientIndex())
	{
		Msg("client_usercmd: client %d is the local client: its commands come from its input\n", clientIndex);
		return;
	}
	// Each pass queues a copy with its own command number: a count of 3 gives three consecutive
	// commands. If the queue fills up on the way, the copies already queued stay.
	for (long n = 0; n < count; ++n)
	{
		if (!clients.QueueUserCmd(clientIndex, cmd, givenAngles))
			return;
	}
}

// The targetname of every map entity with a brush model ("*n"), by model:
// brush models are the map's own, one per entity.
std::unordered_map<std::string, std::string> BrushModelNames(const std::string &entityText)
{
	std::unordered_map<std::string, std::string> names;
	CHostTextTokens tokens(entityText);
	std::string token, key, value;
	// Words outside a block are skipped until the next opening brace.
	while (tokens.Next(token))
	{
		if (token != "{")
			continue;
		std::string model, name;
		// Reads pairs until a brace or the end of the text. A brace in the place of a value also
		// ends the block, so a half pair is not stored.
		while (tokens.Next(key) && key != "}" && key != "{" && tokens.Next(value) && value != "}" && value != "{")
		{
			if (strcasecmp(key.c_str(), "model") == 0)
				model = value;
			else if (strcasecmp(key.c_str(), "targetname") == 0)
				name = value;
		}
		// The key is the model with its star, such as "*12", which is the form the lookup in
		// ClientTransmitCommand uses. Entities without a targetname are left out.
		if (!model.empty() && model[0] == '*' && !name.empty())
			names[model] = name;
	}
	return names;
}

// One line per entity the client was sent in its last update: edict index,
// classname, model and, for a map brush entity, its targetname.
NO_DYNAMIC_TYPE_CHECK void ClientTransmitCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, "client_transmit <index>", clientIndex))
		return;
	CEngineHost *host = CEngineHost::GetActive();
	CEngineServer &server = host->GetEngineServer();
	const ServerEdict *client = host->GetClients().GetEdict(clientIndex);
	// An unconnected client has no edict and gets the same message as one that has had no update
	// yet.
	const CEdictBitSet *sent = client ? server.GetLastClientTransmit(client) : nullptr;
	if (!sent)
	{
		Msg("client %d has not been sent an update\n", clientIndex);
		return;
	}
	const std::unordered_map<std::string, std::string> names = BrushModelNames(host->GetWorld().GetEntityText());
	int count = 0;
	// A separate pass, because the total is printed ahead of the list.
	for (int i = 0; i < MAX_EDICTS; ++i)
		count += sent->IsBitSet(i) ? 1 : 0;
	Msg("client %d was sent %d entities\n", clientIndex, count);
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		if (!sent->IsBitSet(i))
			continue;
		const ServerEdict *edict = server.PEntityOfEntIndex(i);
		// The set dates from the last update, so an edict may have been freed since. Its line is
		// still printed, with "-" for what can no longer be found.
		IServerNetworkable *networkable = edict && !edict->IsFree() ? edict->GetNetworkable() : nullptr;
		const char *classname = networkable ? networkable->GetClassnameText() : nullptr;
		ICollideable *collideable = edict && edict->GetUnknown() ? edict->GetUnknown()->GetCollisionObject() : nullptr;
		const EngineModel *model = collideable ? collideable->GetModelForCollision() : nullptr;
		const std::string modelName = model ? model->m_Name : "";
		// An empty model name finds nothing, as each key in the map starts with a star.
		auto named = names.find(modelName);
		Msg("%4d %s %s%s%s\n", i, classname && *classname ? classname : "-", modelName.empty() ? "-" : modelName.c_str(),
			named != names.end() ? " " : "", named != names.end() ? named->second.c_str() : "");
	}
}

// Sets a client's average latency (both flows) in milliseconds; its loss is
// kept.
void ClientLatencyCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	long milliseconds = 0;
	if (!args || !ClientIndexArg(*args, "client_latency <index> <ms>", clientIndex))
		return;
	if (args->ArgC() != 3 || !ParseInt(args->Arg(2), 0, 10000, milliseconds))
	{
		Msg("Usage: client_latency <index> <ms>\n");
		return;
	}
	CHostClients &clients = CEngineHost::GetActive()->GetClients();
	INetChannelInfo *channel = clients.GetNetChannel(clientIndex);
	if (!channel)
	{
		Msg("client %d is not connected\n", clientIndex);
		return;
	}
	// 250 ms become 0.25 seconds. The loss is read back from the channel because SetChannelStats
	// writes both figures.
	clients.SetChannelStats(clientIndex, static_cast<float>(milliseconds) / 1000.0f, channel->GetAvgLoss(FLOW_OUTGOING));
}

// Gives a connected client a custom logo, as the engine distributes a
// player's logo file to the other players: the image (a TGA file of the
// game's files, at most CHostEngineClient::kMaxCopiedFileBytes) is named by
// its CRC-32, which the client's player information carries as its first
// custom file from now on, and is written as the download
// "downloads/<name>.dat" of the write directory, the name being the
// checksum's four bytes in memory order as eight lower-case hexadecimal
// digits. The client library copies it into "materials/temp/<name>.vtf"
// the first time it shows the logo.
void ClientLogoCommand()
{
	const CCommandArgs *args = CurrentArgs();
	int clientIndex = 0;
	if (!args || !ClientIndexArg(*args, "client_logo <index> <file>", clientIndex))
		return;
	if (args->ArgC() != 3)
	{
		Msg("Usage: client_logo <index> <file>\n");
		return;
	}
	CEngineHost *host = CEngineHost::GetActive();
	if (!host->GetClients().IsConnected(clientIndex))
	{
		Msg("client %d is not connected\n", clientIndex);
		return;
	}
	CHostFileSystem &fileSystem = host->GetFileSystem();
	std::vector<uint8> bytes;
	FileHandle_t file = fileSystem.Open(args->Arg(2), "rb", "GAME");
	if (file)
	{
		const unsigned int size = fileSystem.Size(file);
		// The size is checked before any memory is taken. An empty or oversized file leaves bytes
		// empty, as does a file that does not open or a read that comes up short.
		if (size > 0 && size <= CHostEngineClient::kMaxCopiedFileBytes)
		{
			bytes.resize(size);
			if (fileSystem.Read(bytes.data(), static_cast<int>(size), file) != static_cast<int>(size))
				bytes.clear();
		}
		fileSystem.Close(file);
	}
	// A read-only view of the bytes, for the header check; the checksum and the download below use
	// the bytes themselves.
	CUtlByteBuffer image(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	int width = 0, height = 0;
	ImageFormat format;
	float gamma = 0.0f;
	// One message covers every failed read as well as a file whose header is no usable TGA. The
	// empty test comes first, so the reader is not run on nothing.
	if (bytes.empty() || !TgaReader_GetInfo(image, &width, &height, &format, &gamma) || width <= 0 || height <= 0)
	{
		Msg("client_logo: %s is no TGA image of at most %u bytes\n", args->Arg(2),
			static_cast<unsigned>(CHostEngineClient::kMaxCopiedFileBytes));
		return;
	}
	CRC32_t checksum;
	Crc32_Init(&checksum);
	Crc32_Update(&checksum, bytes.data(), static_cast<int>(bytes.size()));
	Crc32_Final(&checksum);
	// 0 means "no logo" in the player information.
	if (checksum == 0)
	{
		Msg("client_logo: %s has the checksum 0, which means no logo\n", args->Arg(2));
		return;
	}
	char name[16];
	// Four bytes give eight digits and a terminator, which fit the 16 characters. On a
	// little-endian machine the checksum 0x12345678 becomes "78563412".
	V_BytesToHex(&checksum, sizeof(checksum), name, sizeof(name));
	const std::string download = std::string("downloads/") + name + ".dat";
	// The download is written before the client's information names it, so a write that is refused
	// leaves the client's former logo in place.
	if (!fileSystem.AsyncWrite(download.c_str(), bytes.data(), static_cast<int>(bytes.size()), false))
	{
		Msg("client_logo: could not write %s\n", download.c_str());
		return;
	}
	host->GetEngineClient().SetCustomFile(clientIndex, checksum);
	Msg("client %d logo %s\n", clientIndex, name);
}

// Disconnects the client with the user id (the server names players it
// removes by user id, never by their own name text).
void KickIdCommand()
{
	const CCommandArgs *args = CurrentArgs();
	long userId = 0;
	if (!args || args->ArgC() != 2 || !ParseInt(args->Arg(1), 1, INT_MAX, userId))
	{
		Msg("Usage: kickid <userid>\n");
		return;
	}
	CHostClients &clients = CEngineHost::GetActive()->GetClients();
	// User ids are unique among the connected clients, so the search stops at the first match.
	for (int clientIndex = 1; clientIndex <= CHostClients::MAX_CLIENT_SLOTS; ++clientIndex)
	{
		if (clients.GetUserId(clientIndex) == userId)
		{
			clients.Disconnect(clientIndex, "Kicked by Console");
			return;
		}
	}
	Msg("kickid: no client has user id %ld\n", userId);
}

ConCommand maxplayers_command("maxplayers", MaxPlayersCommand,
	"The maximum clients of the next level: maxplayers [<count>]", FCVAR_UNLINKED);
ConCommand client_connect_command("client_connect", ClientConnectCommand,
	"Connect a fake client to the running level: client_connect <name>", FCVAR_UNLINKED);
ConCommand client_activate_command("client_activate", ClientActivateCommand,
	"A fake client enters the game: client_activate <index>", FCVAR_UNLINKED);
ConCommand client_disconnect_command("client_disconnect", ClientDisconnectCommand,
	"Disconnect a fake client: client_disconnect <index>", FCVAR_UNLINKED);
ConCommand client_setting_command("client_setting", ClientSettingCommand,
	"Change a fake client's setting: client_setting <index> <name> <value>", FCVAR_UNLINKED);
ConCommand client_command_command("client_command", ClientCommandCommand,
	"Run a console command as a fake client: client_command <index> <command ...>", FCVAR_UNLINKED);
ConCommand client_usercmd_command("client_usercmd", ClientUserCmdCommand,
	"Queue user commands of a fake client: client_usercmd <index> [<field> <value>] ...", FCVAR_UNLINKED);

ConCommand client_transmit_command("client_transmit", ClientTransmitCommand,
	"The entities a fake client was sent in its last update: client_transmit <index>", FCVAR_UNLINKED);
ConCommand client_latency_command("client_latency", ClientLatencyCommand,
	"Set a client's network latency: client_latency <index> <ms>", FCVAR_UNLINKED);

ConCommand client_logo_command("client_logo", ClientLogoCommand,
	"Give a client a custom logo image: client_logo <index> <file>", FCVAR_UNLINKED);

ConCommand kickid_command("kickid", KickIdCommand, "Disconnect the client with a user id: kickid <userid>",
	FCVAR_UNLINKED);

void ScoresCommand()
{
	CEngineHost::GetActive()->GetClients().PrintScores();
}

ConCommand scores_command("scores", ScoresCommand,
	"Print each team's number, name and score, then each client's name, user id, team, frags and deaths",
	FCVAR_UNLINKED);

// Both registering and unregistering go through this list, so a command added above has to be
// entered here as well or the console will not know it.
ConCommandBase *const kClientCommands[] = {&host_showplayers, &maxplayers_command, &client_connect_command, &client_activate_command,
	&client_disconnect_command, &client_setting_command, &client_command_command, &client_usercmd_command,
	&client_transmit_command, &client_latency_command, &client_logo_command, &scores_command, &kickid_command};
} // namespace

// Called with true to add the commands to the console and with false to take the same ones out
// again.
void CHostClients::RegisterCommands(bool registering)
{
	for (ConCommandBase *command : kClientCommands)
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(command);
		else
			GetCVarIF()->UnregisterConCommandBase(command);
	}
}
