/*
 * Creates the game's single prediction object, publishes it through the global pointer and as an
 * engine interface, and passes each command's move setup and finish straight to the base.
 */
#include "client/game/zyrprediction.h"

#include "tier1/interface.h"

namespace
{
CZYRPrediction s_ZYRPrediction;
}
CPrediction *prediction = &s_ZYRPrediction;
REGISTER_INTERFACE_OBJECT(IPrediction, s_ZYRPrediction, VCLIENT_PREDICTION_INTERFACE_VERSION);

void CZYRPrediction::SetupPlayerMove(C_BasePlayer *player, CUserCmd *command, IMoveHelper *moveHelper,
	CMoveRecord *record)
{
	BaseClass::SetupPlayerMove(player, command, moveHelper, record);
}

void CZYRPrediction::FinishPlayerMove(C_BasePlayer *player, CUserCmd *command, CMoveRecord *record)
{
	BaseClass::FinishPlayerMove(player, command, record);
}
