// Debug commands of players: "noclip" (cheat) and the client command
// "killtarget" (developer, cheats and the server's owner only), with the
// routines behind them.
#pragma once

class CBaseEntity;
class CBasePlayer;

// Queues every entity with that target name for removal ("KillTarget: %s"
// and "killing %s" at developer level 2).
void KillTargetsNamed(const char *name);
// With the empty name and an entity under the player's aim, removes that
// entity ("killing %s" with its debug label on the console); otherwise
// KillTargetsNamed.
void KillTargetOrAim(CBasePlayer *player, const char *name);
// The client command "killtarget <name>": only with "developer" and
// "sv_cheats" non-zero and from the server's owner.
void KillTargetClientCommand(CBasePlayer *player, const char *name);

// Whether the player's hull at its origin starts in something solid.
bool IsPlayerStuck(CBasePlayer *player);
// Switches the player's noclip: on, it flies through walls; off, it walks
// again, and when it is stuck free space is searched 1 unit at a time, up
// to 100 units along each of forward, right, left, up, down and back (from
// its view; the steps of a failed direction stay for the next one); when
// all fail "Can't find the world" and the player goes back to where it was.
void ToggleNoclip(CBasePlayer *player);
