// Client connections and user commands: the library side of the engine's
// "ServerGameClients003" (CServerGameClients, declared in gameinterface.h).
// The engine tells the server about each client's life (connecting, entering
// the game, leaving), passes its console commands and settings, and hands
// over the user commands of every packet it sends.
//
// A client's sequence: OnClientConnecting, CreatePlayerForClient,
// OnClientSettingsChanged (again whenever its settings change),
// OnClientActive, then per packet ProcessUsercmds and per update the
// visibility set-up and transmit selection, finally OnClientDisconnected.
//
// User commands are outside input. ProcessUsercmds reads the packet's
// commands oldest first, the first against an all-zero command and every
// later one against the one read before it, so that slot 0 ends up with the
// newest. A packet is refused whole, with the message
// "CBasePlayer::ProcessUsercmds: too many cmds %i sent for player %s\n", the
// reader marked overflowed (the engine then treats the packet as bad) and
// nothing handed to the player, when its total count lies outside
// 0 .. MAX_USERCMDS_PER_PACKET, when its new or dropped count is negative or
// above the total, or when the stream ends before the last command is read.
//
// Engine server thread only.
#pragma once

#include "tier0/platform.h"

class CBaseEntity;
class CBasePlayer;
class ServerEdict;

// Most user commands one packet may carry (new and backup commands together).
#define MAX_USERCMDS_PER_PACKET 28

// One line of recent character speech kept by the scene code.
#define MAX_RECENT_NPC_SPEECH 5
struct RecentNPCSpeechEntry
{
	float time;            // server time when the line was spoken
	char soundName[512];
	char sceneName[128];
};

// Creates the player entity of a new client instead of ClientPutInServer.
typedef void (*PlayerCreationHook_t)(ServerEdict *edict, const char *name);
// Installs the hook; none restores the standard creation.
void SetPlayerCreationHook(PlayerCreationHook_t hook);

// The client index (1-based) of the client whose console command runs; 0 for
// the server console.
int UTIL_CommandIssuerIndex();
// The player of the client whose console command runs; none for the server
// console (or a client without a player).
CBasePlayer *UTIL_CommandIssuer();
