// C_BasePlayer: the think of a predicted player around each command.
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "game_shared/movement/imovehelper.h"

namespace
{
// Flag bit of a frozen player: its commands do not move it.
const int kFrozenFlag = 0x20;
} // namespace

void C_BasePlayer::PhysicsSimulate()
{
	if (!BeginTickSimulation())
		return;
	if (!IsLocalPlayer() || !m_CommandContext.needsprocessing)
		return;
	m_CommandContext.needsprocessing = false;
	if (m_fFlags & kFrozenFlag)
	{
		CUserCmd &command = m_CommandContext.cmd;
		command.forwardmove = 0.0f;
		command.sidemove = 0.0f;
		command.upmove = 0.0f;
		command.buttons = 0;
		command.impulse = 0;
	}
	if (prediction)
		prediction->RunPlayerCommand(this, &m_CommandContext.cmd, IMoveHelper::GetSingleton());
}

void C_BasePlayer::BeforeMovementThink()
{
	if (m_lifeState == 0 && !(m_fFlags & FL_ONGROUND))
	{
		RecomputeAbsoluteVelocity();
		m_Local.m_flFallVelocity = -m_vecAbsVelocity.z;
	}
}

void C_BasePlayer::PostThink()
{
	if (m_lifeState == 0)
	{
		if (m_fFlags & FL_ONGROUND)
			m_Local.m_flFallVelocity = 0.0f;
		if (m_nSequence == -1)
			m_nSequence = 0;
	}
	// Always, alive or not: the entities this player simulates.
	SimulateOwnedEntities();
}

