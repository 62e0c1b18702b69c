// CZYRPrediction: the game's prediction, the object the client library
// hands out as "VClientPrediction001". The game adds nothing to a command's
// move yet: its move setup and finish are the base's.
#pragma once

#include "client/input/prediction.h"

class CZYRPrediction : public CPrediction
{
public:
	typedef CPrediction BaseClass;
	~CZYRPrediction() override = default;
	const char *GetSystemName() override { return "CZYRPrediction"; }
	void SetupPlayerMove(C_BasePlayer *player, CUserCmd *command, IMoveHelper *moveHelper,
		CMoveRecord *record) override;
	void FinishPlayerMove(C_BasePlayer *player, CUserCmd *command, CMoveRecord *record) override;
};
