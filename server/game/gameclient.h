// The game's side of its clients: what every client needs precached, the
// corpse queue, and the client commands that no console command claims.
#pragma once

class CBasePlayer;

// The rope and cable materials, glow sprites, the player's sounds and the
// game's own precache.
void PrecachePlayerAssets();
// The corpse queue (kept empty).
void InitCorpseQueue();
// A client's command (its words through the engine) for its player:
// "te <lifetime> <name>" replays a temp entity with a tester, "te stop"
// removes every tester; only with "sv_cheats" on and from the server's
// owner. Anything else goes to the rules; what they refuse answers
// "Unknown command: %s\n" (or "Console command too long.\n" past 128
// characters) on the player's console.
void ClientCommand(CBasePlayer *player);
