#include "server/player/baseplayer.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(player, CBasePlayer);

CBasePlayer::CBasePlayer()
{
	m_szNetname[0] = '\0';
}

CBasePlayer::~CBasePlayer() = default;

void CBasePlayer::PhysicsSimulate()
{
	if (m_nSimulationTick == gpGlobals->m_nTickCount)
		return;
	m_nSimulationTick = gpGlobals->m_nTickCount;

	for (int i = 0; i < m_UserCmdBatches.Count(); ++i)
		m_LastCmd = m_UserCmdBatches[i].commands[0];
	m_UserCmdBatches.RemoveAll();
}

void CBasePlayer::ProcessUsercmds(CUserCmd *commands, int newCount, int totalCount, int droppedCount, bool paused)
{
	if (totalCount < 0)
		totalCount = 0;
	if (totalCount > USERCMD_BATCH_SLOTS)
		totalCount = USERCMD_BATCH_SLOTS;

	CUserCmdBatch &batch = m_UserCmdBatches[m_UserCmdBatches.AddToTail()];
	for (int i = totalCount - 1; i >= 0; --i)
		batch.commands[i] = commands[i];
	batch.newCount = newCount;
	batch.totalCount = totalCount;
	batch.droppedCount = droppedCount;
	batch.paused = paused;
	m_bGamePaused = paused;

	if (paused)
	{
		// The engine does not advance ticks while paused: simulate now.
		m_nSimulationTick = -1;
		PhysicsSimulate();
	}
}

float CBasePlayer::TimeBase() const
{
	return static_cast<float>(m_nTickBase) * gpGlobals->m_flIntervalPerTick;
}

int CBasePlayer::ReplayDelayTicks()
{
	if (m_fReplayEnd > gpGlobals->m_flCurTime)
		return static_cast<int>(m_fReplayDelay / gpGlobals->m_flIntervalPerTick + 0.5f);
	if (m_fReplayDelay > 0.0f)
		StopReplay();
	return 0;
}

void CBasePlayer::StopReplay()
{
	m_fReplayDelay = 0.0f;
	m_fReplayEnd = -1.0f;
	m_iReplayEntity = 0;
}

void CBasePlayer::ReleaseAttachedEntities()
{
	// No entity class attaches itself to a player yet, so there is no holder
	// link to drop on the entities' side: the list is emptied.
	m_AttachedEntities.Purge();
}

void CBasePlayer::SetPlayerName(const char *name)
{
	V_CopyString(m_szNetname, name ? name : "", sizeof(m_szNetname));
}

void CBasePlayer::SetConnectionState(int state)
{
	if (m_iConnected == state)
		return;
	NoteNetworkVarChanged(&m_iConnected);
	m_iConnected = state;
}

CBasePlayer *CBasePlayer::CreateForClient(ServerEdict *edict, const char *name)
{
	if (!edict)
		return nullptr;
	CBasePlayer *player = ToBasePlayer(CreatePlayerForEdict(engine->IndexOfEdict(edict)));
	if (player)
		player->SetPlayerName(name);
	return player;
}

CBaseEntity *CreatePlayerForEdict(int edictIndex)
{
	ServerEdict *edict = engine ? engine->PEntityOfEntIndex(edictIndex) : nullptr;
	if (!edict)
		return nullptr;
	ReserveEdictForNextEntity(edict);
	return CreateEntityByName("player");
}
