// The game's client hooks: what the server's engine-facing layer calls when
// a client is put into the server and becomes active, when the rules are
// installed for a level, at the start of every frame, when a player must
// respawn, and when a new game parses its map.
//
// The map-load filter records, at a new game's level load, where each
// entity of the map's entity text was created ({edict index, edict serial
// number}, or {-1, -1} when its creation failed), in the order of the text,
// so that a round reset can re-create the map's entities in the same edict
// slots. The list holds at most 65535 records (its indices are 16-bit): an
// entity text with more fails the load with
// "Map load: too many map entities (more than 65535); the load stops\n" and
// creates no further entity.
#pragma once

#include "tier1/utlvector.h"

class CBasePlayer;
class ServerEdict;

// Most load records.
#define MAX_MAP_LOAD_RECORDS 65535

struct MapLoadRecord
{
	int m_iEdict;          // edict index, -1 when the creation failed
	int m_iSerialNumber;   // the edict's serial number then, -1 likewise
};

// Creates the game's "player" on the client's edict and names it; the
// player spawns when the client becomes active.
CBasePlayer *ClientPutInServer(ServerEdict *edict, const char *playerName);
// The client's player (edict none: the engine's entity 0) finishes entering
// the server; a player restored from a saved game is only marked connected.
void ClientActive(ServerEdict *edict, bool loadGame);
// Connected, spawned; a real client's player may take damage, is not dead
// but respawnable, belongs to team 0 and thinks nothing. Every client is
// told "%s1 connected" with the name ('%' shown as a blank).
void FinishClientPutInServer(CBasePlayer *player);
// The game's precache: "sprites/white.vmt", "sprites/physbeam.vmt".
void ClientGamePrecache();
// The level's rules: "CZYRGameRules".
void InstallGameRules();
// The rules think; unless the game is over, "mp_teamplay" becomes the
// engine's team-play flag and every bot takes its frame.
void GameStartFrame();
// Outside deathmatch and co-operative play the map reloads; otherwise the
// player spawns again.
void RespawnPlayer(CBasePlayer *player, bool copyCorpse);
// A new game's map text: the load records start afresh and every entity is
// created through the load filter (activation follows at the level start).
void ParseNewGameMapEntities(const char *mapEntities);

// The records of the last new-game map load.
const CUtlVector<MapLoadRecord> &MapLoadRecords();
