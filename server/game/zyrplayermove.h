// CZYRPlayerMove: the game's command runner. It keeps every step of the base
// runner and, while the game runs (frame time not 0), lets the vehicle a
// player sits in read the command into the movement record before the move
// and finish its own part after the record was copied back. It holds no
// state; its one instance is installed as the library's runner at load.
#pragma once

#include "server/player/playermove.h"

class CZYRPlayerMove : public CPlayerMove
{
public:
	typedef CPlayerMove BaseClass;

	const char *TypeName() override { return "CZYRPlayerMove"; }
	~CZYRPlayerMove() override = default;
	void FillMoveRecord(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) override;
	void ApplyMoveRecord(CBasePlayer *player, CUserCmd *command, CMoveRecord *record) override;
};

// The library's one game runner.
CZYRPlayerMove *ZYRPlayerMove();
