#include "server/player/baseplayer.h"

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/serverframe.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/physics/pushaway.h"
#include "game_shared/util/predictionsystem.h"
#include "server/game/gamerules.h"
#include "server/player/movehelperserver.h"
#include "server/player/playermove.h"
#include "server/player/precacheregistration.h"
#include "tier0/vprof.h"
#include "tier1/strtools.h"

namespace
{
void PrecacheModelPath(const char *path)
{
	CBaseEntity::PrecacheModelFile(path);
}

// Every level precaches the player's model.
PrecacheRegistration s_PlayerModelPrecache(PrecacheModelPath, CBasePlayer::kModelPath);

// And the sounds a player plays as a combat character and as a player, so
// that the first player to join, fall, drown or die precaches none late.
void PrecachePlayerSoundsForLevel(const char *)
{
	CBaseCombatCharacter::PrecacheCharacterSounds();
	CBasePlayer::PrecachePlayerSounds();
}
PrecacheRegistration s_PlayerSoundsPrecache(PrecachePlayerSoundsForLevel, nullptr);
} // namespace

CBasePlayer::CBasePlayer()
{
	m_szNetname[0] = '\0';
	m_Local.m_iDefaultFOV = g_pGameRules ? g_pGameRules->DefaultFieldOfView() : 90;
	ResetObserverMode();
	// The engine hands over a batch a tick, taken each think: the list keeps
	// its room from the start.
	m_UserCmdBatches.EnsureCapacity(1);
}

CBasePlayer::~CBasePlayer()
{
	// The entity's own destructor no longer reaches the player's release.
	ReleasePhysicsShadow();
}

void CBasePlayer::PhysicsSimulate()
{
	CVProfScope scope("CBasePlayer::PhysicsSimulate", 0, "Player");
	if (CBaseEntity *parent = MoveParentEntity())
		parent->PhysicsSimulate();

	// At most once per tick.
	if (m_nSimulationTick == gpGlobals->m_nTickCount)
		return;
	m_nSimulationTick = gpGlobals->m_nTickCount;

	const int ticks = CountQueuedTicks();
	if (ticks > 0)
		AdjustTickBase(ticks);

	if (pl.hltv)
	{
		RunRelayCommand();
		m_UserCmdBatches.RemoveAll();
		return;
	}

	const float savedTime = gpGlobals->m_flCurTime;
	const float savedFrameTime = gpGlobals->m_flFrameTime;
	IMoveHelperServer *helper = GetServerMoveHelper();

	for (int b = 0; b < m_UserCmdBatches.Count(); ++b)
	{
		CUserCmdBatch &batch = m_UserCmdBatches[b];
		const int backups = batch.totalCount - batch.newCount;
		if (batch.paused)
		{
			const bool keepMovement = PausedMovementSurvives(this);
			for (int i = 0; i < batch.newCount; ++i)
			{
				CUserCmd &command = batch.commands[i];
				command.buttons = 0;
				if (!keepMovement)
				{
					command.forwardmove = 0.0f;
					command.sidemove = 0.0f;
					command.upmove = 0.0f;
					command.viewangles = pl.v_angle;
				}
			}
			batch.droppedCount = 0;
		}

		helper->SetHostPlayer(this);
		if (m_bPredictWeapons)
			IPredictionSystem::SetPredictingPlayerForAll(this);

		int dropped = batch.droppedCount;
		if (dropped < 24)
		{
			// Lost packets: the last command runs again once per packet the
			// backups do not cover, then the backups, oldest first.
			while (dropped > backups)
			{
				// The tick count comes from the client: it wraps instead of
				// overflowing.
				m_LastCmd.tick_count = static_cast<int32>(static_cast<uint32>(m_LastCmd.tick_count) + 1u);
				RunUserCommand(&m_LastCmd, helper);
				--dropped;
			}
			while (dropped > 0)
			{
				RunUserCommand(&batch.commands[batch.newCount + dropped - 1], helper);
				--dropped;
			}
		}
		for (int i = batch.newCount - 1; i >= 0; --i)
			RunUserCommand(&batch.commands[i], helper);

		m_LastCmd = batch.commands[0];
		if (m_pPhysicsController)
		{
			const int extra = IsSimulatingOnAlternateTicks() ? 1 : 0;
			UpdatePhysicsShadowPosition(m_vNewVPhysicsPosition, m_vNewVPhysicsVelocity,
				static_cast<float>(batch.newCount + batch.droppedCount + extra) * gpGlobals->m_flIntervalPerTick);
		}

		IPredictionSystem::SetPredictingPlayerForAll(nullptr);
		helper->SetHostPlayer(nullptr);
	}

	m_UserCmdBatches.RemoveAll();
	gpGlobals->m_flCurTime = savedTime;
	gpGlobals->m_flFrameTime = savedFrameTime;
}

int CBasePlayer::CountQueuedTicks() const
{
	int ticks = 0;
	for (int i = 0; i < m_UserCmdBatches.Count(); ++i)
		ticks += m_UserCmdBatches[i].newCount + m_UserCmdBatches[i].droppedCount;
	return ticks;
}

void CBasePlayer::AdjustTickBase(int ticks)
{
	if (ticks < 0)
		return;
	int tickBase = m_nTickBase;
	const int tickCount = gpGlobals->m_nTickCount;
	if (gpGlobals->m_nMaxClients == 1)
	{
		tickBase = tickCount - ticks + 1;
	}
	else
	{
		const int correction = static_cast<int>(0.06f / gpGlobals->m_flIntervalPerTick + 0.5f);
		const int end = tickBase + ticks;
		if (end > tickCount + 2 * correction || end < tickCount)
			tickBase = tickCount + correction - ticks + 1;
	}
	if (tickBase != m_nTickBase)
	{
		NoteNetworkVarChanged(&m_nTickBase);
		m_nTickBase = tickBase;
	}
}

void CBasePlayer::SetTickBaseFromTime(float time)
{
	const int tickBase = static_cast<int>(time / gpGlobals->m_flIntervalPerTick + 0.5f);
	if (tickBase != m_nTickBase)
	{
		NoteNetworkVarChanged(&m_nTickBase);
		m_nTickBase = tickBase;
	}
}

void CBasePlayer::RunUserCommand(CUserCmd *command, IMoveHelper *moveHelper)
{
	m_bTouchedPhysObject = false;
	if (pl.fixangle == FIXANGLE_NONE)
		pl.v_angle = command->viewangles;

	// Frozen players, and everyone in the first 3 seconds of a new game
	// unless "developer" is on, run their commands without input.
	const bool startOfGame = developer.GetInt() == 0 && gpGlobals->m_eLoadType == MapLoad_NewGame &&
		gpGlobals->m_flCurTime < 3.0f;
	if ((m_fFlags & FL_FROZEN) || startOfGame)
	{
		command->forwardmove = 0.0f;
		command->sidemove = 0.0f;
		command->upmove = 0.0f;
		command->buttons = 0;
		command->impulse = 0;
		command->viewangles = pl.v_angle;
	}

	// Live players (life state 0) who move through the world, not
	// spectating, are steered away from push-away props.
	if (m_lifeState == 0 && m_MoveType != MOVETYPE_NONE && m_MoveType != MOVETYPE_NOCLIP &&
		m_MoveType != MOVETYPE_OBSERVER && !(m_afPhysicsFlags & PFLAG_OBSERVER))
		AvoidPushawayProps(this, command);

	PlayerMove()->ExecuteCommand(this, command, moveHelper);
}

void CBasePlayer::RunRelayCommand()
{
	const float savedFrameTime = gpGlobals->m_flFrameTime;
	const float savedTime = gpGlobals->m_flCurTime;
	pl.fixangle = FIXANGLE_NONE;
	CUserCmd command;
	command.viewangles = GetEyeOrientation();
	SetTickBaseFromTime(gpGlobals->m_flCurTime);
	IMoveHelperServer *helper = GetServerMoveHelper();
	helper->SetHostPlayer(this);
	RunUserCommand(&command, helper);
	m_LastCmd = command;
	gpGlobals->m_flFrameTime = savedFrameTime;
	gpGlobals->m_flCurTime = savedTime;
	helper->SetHostPlayer(nullptr);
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

int CBasePlayer::DefaultFieldOfView() const
{
	if (m_Local.m_iDefaultFOV != 0)
		return m_Local.m_iDefaultFOV;
	return g_pGameRules ? g_pGameRules->DefaultFieldOfView() : 90;
}

const CViewVectors *CBasePlayer::GameViewVectors()
{
	return g_pGameRules ? g_pGameRules->PlayerViewVectors() : nullptr;
}

int CBasePlayer::ReplayDelayTicks()
{
	if (m_fReplayEnd > gpGlobals->m_flCurTime)
		return static_cast<int>(m_fReplayDelay / gpGlobals->m_flIntervalPerTick + 0.5f);
	if (m_fReplayDelay > 0.0f)
		StopReplay();
	return 0;
}

bool CBasePlayer::StartReplay(float delay, float duration, int entityIndex)
{
	if (!g_pSvMaxReplay || g_pSvMaxReplay->GetFloat() <= 0.0f)
		return false;
	m_fReplayDelay = delay;
	m_fReplayEnd = gpGlobals->m_flCurTime + duration;
	m_iReplayEntity = entityIndex;
	return true;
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

CBaseEntity *CreatePlayerForEdict(int edictIndex)
{
	ServerEdict *edict = engine ? engine->PEntityOfEntIndex(edictIndex) : nullptr;
	if (!edict)
		return nullptr;
	ReserveEdictForNextEntity(edict);
	return CreateEntityByName("player");
}
