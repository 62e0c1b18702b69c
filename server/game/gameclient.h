// The game's side of its clients: what every client needs precached, the
// corpse queue, chat, and the client commands that no console command
// claims.
#pragma once

class CBaseEntity;
class CBasePlayer;

// The rope and cable materials, glow sprites, the player's sounds and the
// game's own precache.
void ClientPrecache();
// The corpse queue (kept empty).
void InitCorpseQueue();
// A client's command (its words through the engine) for its player:
// "killtarget <name>" removes entities of that target name (the empty name:
// the one under the player's aim) with "developer" and "sv_cheats" on, from
// the server's owner; "demorestart" resends the player's whole state;
// "fade" fades its screen; "te <lifetime> <name>" replays a temp entity with a tester, "te stop"
// removes every tester; only with "sv_cheats" on and from the server's
// owner. Anything else goes to the rules; what they refuse answers
// "Unknown command: %s\n" (or "Console command too long.\n" past 128
// characters) on the player's console.
void ClientCommand(CBasePlayer *player);

// The chat text of a command line, prepared in place: a text that begins
// with a double quote loses its last character and starts after the quote;
// the buffer is then ended at byte 127 (counted from its start, the quote
// included) when what remains is longer than 127 characters. None for a
// missing or empty text.
char *PrepareChatText(char *text);

// One chat line of the command being run ("say"/"say_team" and their words,
// or any other command word quoted with its arguments) from the speaker (none
// for the server console): to every connected client that may hear it (team
// chat: team-mates only) and to the speaker, as "SayText" (or "SayText2"
// when the rules give a format), to the console of a dedicated server, to
// the log ("\"name<userid><networkid><team>\" say \"text\"", names and text
// escaped) and as the game event "player_say".
void Host_Say(CBasePlayer *speaker, bool teamOnly);

// Every entity of that target name is queued for removal ("KillTarget: %s\n"
// and "killing %s\n" at developer level 2).
void KillTargetsNamed(const char *name);
// The empty name with an entity under the player's aim removes that entity
// ("killing %s\n" with its debug label); anything else KillTargetsNamed.
void KillTargetOrAim(CBasePlayer *player, const char *name);
// The engine's user id of the entity's edict (-1 without one).
int PlayerUserIdOf(CBaseEntity *entity);
