// The game's command runner (see zyrplayermove.h).
#include "server/game/zyrplayermove.h"

#include "server/core/engineinterfaces.h"
#include "server/game/zyrplayer.h"
#include "server/physics/iservervehicle.h"
#include "server/player/baseplayer.h"

namespace
{
// Constructed at load and installed as the library's runner.
struct ZYRPlayerMoveInstance
{
	ZYRPlayerMoveInstance() { InstallLibraryPlayerMove(&m_Runner); }
	~ZYRPlayerMoveInstance() { InstallLibraryPlayerMove(nullptr); }
	CZYRPlayerMove m_Runner;
};
ZYRPlayerMoveInstance s_Instance;

bool GameRuns()
{
	return gpGlobals->m_flFrameTime != 0.0f;
}
} // namespace

CZYRPlayerMove *ZYRPlayerMove()
{
	return &s_Instance.m_Runner;
}

void CZYRPlayerMove::FillMoveRecord(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record)
{
	BaseClass::FillMoveRecord(player, command, helper, record);
	if (IServerVehicle *vehicle = player->VehicleInterface(); vehicle && GameRuns())
		vehicle->PrepareMove(player, command, helper, record);
	// The driver of a controlled entity (the mobile armour) stays in its
	// seat: the command's movement drives the armour (which reads it every
	// tick), not the driver, who would otherwise fly off in noclip.
	CZYRPlayer *zyr = ToZYRPlayer(player);
	if (zyr && zyr->HasControlledEntity() && GameRuns())
	{
		record->m_flForwardMove = 0.0f;
		record->m_flSideMove = 0.0f;
		record->m_flUpMove = 0.0f;
		record->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	}
}

void CZYRPlayerMove::ApplyMoveRecord(CBasePlayer *player, CUserCmd *command, CMoveRecord *record)
{
	BaseClass::ApplyMoveRecord(player, command, record);
	if (IServerVehicle *vehicle = player->VehicleInterface(); vehicle && GameRuns())
		vehicle->FinishMove(player, command, record);
}
