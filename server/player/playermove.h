// CPlayerMove: the command runner. ExecuteCommand runs one user command for
// a player in a fixed order: the clock from the player's tick base, the
// game-system hook, weapon selection, impulse and buttons, the conveyor's
// push, the view angles, the player's due thinks, the movement record filled
// from the player and the command, the movement step, the record copied
// back (with the lift to the eye of the observer set-up when the player
// died during the step), the touches, the player's post-think, and
// the tick base advanced by one. The game's runner derives from it; the
// library has one instance.
//
// Engine server thread only.
#pragma once

#include "game_shared/movement/moverecord.h"

class CBasePlayer;
class CUserCmd;
class IMoveHelper;

class CPlayerMove
{
public:
	virtual const char *TypeName() { return "CPlayerMove"; }
	virtual ~CPlayerMove() = default;
	virtual void FillMoveRecord(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record);
	virtual void ApplyMoveRecord(CBasePlayer *player, CUserCmd *command, CMoveRecord *record);
	virtual void BeginCommand(CBasePlayer *player, CUserCmd *command);

	void ExecuteCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper);
	// A player on a conveyor takes its push; base velocity that applies is
	// added once and cleared.
	void ApplyGroundVelocity(CBasePlayer *player, float frameTime);
};

// The runner in use: the library's (the game's, once it installs one at
// load) unless SetPlayerMove replaced it; SetPlayerMove(nullptr) goes back to
// the library's. BasePlayerMove is the plain base runner. ServerMoveRecord
// is the one movement record every command fills.
CPlayerMove *PlayerMove();
void SetPlayerMove(CPlayerMove *runner);
void InstallLibraryPlayerMove(CPlayerMove *runner);
CPlayerMove *BasePlayerMove();
CMoveRecord *ServerMoveRecord();
// Whether a paused player's commands keep their movement: a noclip player
// with "sv_cheats" and "sv_noclipduringpause" on.
bool PausedMovementSurvives(CBasePlayer *player);
