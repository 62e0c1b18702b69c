// CBasePlayer: the server entity of one connected client (classname
// "player"), in the least form the client connections need: the player's
// name and connection state, the client settings it keeps (update rate,
// interpolation time, weapon prediction and lag compensation), its state
// block handed to the engine, the replay delay, the list of entities attached
// to it, and the queue of user-command batches the engine hands over.
//
// Commands arrive in batches (one per packet): slot 0 of a batch is the
// newest command, slot total - 1 the oldest. The batches wait for the
// player's simulation, which takes them once per tick: the newest command of
// the last batch becomes the player's last command and the queue is
// emptied. Running the commands (movement, thinking, the tick base) belongs
// to the player's command runner, which is not part of this class yet.
//
// Engine server thread only.
#pragma once

#include "game_shared/usercmd.h"
#include "server/core/entity/baseentity.h"
#include "server/player/playerinfo.h"
#include "tier1/utlvector.h"

// Longest player name kept, terminator included.
#define MAX_PLAYER_NAME_LENGTH 32
// Command slots of one batch.
#define USERCMD_BATCH_SLOTS 30

// Connection states of a player.
enum PlayerConnectedState
{
	PlayerConnected = 0,
	PlayerDisconnecting = 1,
	PlayerDisconnected = 2,
};

// Fix-angle modes of the player's state block.
enum
{
	FIXANGLE_NONE = 0,
	FIXANGLE_ABSOLUTE = 1,
	FIXANGLE_RELATIVE = 2,
};

// The player's state block, embedded in every player; the engine reads it
// through CServerGameClients::GetPlayerStateBlock.
class CPlayerState
{
public:
	virtual const char *GetStateClassName() const { return "CPlayerState"; }
	virtual ~CPlayerState() = default;

	bool deadflag = false;
	QAngle v_angle{0.0f, 0.0f, 0.0f};   // view angles
	int32 fixangle = FIXANGLE_ABSOLUTE; // FIXANGLE_*
	QAngle anglechange{0.0f, 0.0f, 0.0f}; // relative angle change (fix-angle mode 2)
	bool hltv = false;                  // the broadcast relay's own client
};

// One hand-over of user commands from the engine to a player.
struct CUserCmdBatch
{
	// Slot 0 the newest command, slot totalCount - 1 the oldest; slots beyond
	// the total hold default commands.
	CUserCmd commands[USERCMD_BATCH_SLOTS];
	int32 newCount = 0;      // commands the server has not seen before
	int32 totalCount = 0;    // new commands plus the backups the client repeated
	int32 droppedCount = 0;  // packets lost since the previous one
	bool paused = false;     // the server was paused when the packet arrived
};

class CBasePlayer : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	// Fix-angle mode absolute, weapon prediction on, lag compensation off,
	// replay delay -1, a default last command.
	CBasePlayer();
	~CBasePlayer() override;

	bool IsPlayerClass() const override { return true; }
	// A fake client's player (a bot): entity flag 0x100.
	bool IsFakeClientPlayer() const { return (m_fFlags & FL_FAKECLIENT) != 0; }
	bool IsConnectedClient() override { return true; }
	// A player keeps its client's edict.
	int GetRequiredEdictSlot() override { return EntityIndex(); }
	// At most once per tick: the newest queued command becomes the last
	// command and the queue is emptied.
	void PhysicsSimulate() override;

	// Queues a batch: commands[totalCount - 1] down to commands[0] are copied
	// into its slots with the counts and the paused flag; the paused flag
	// also becomes the player's game-paused flag. While paused the engine
	// does not advance ticks, so the player simulates at once. The engine's
	// intake keeps the counts within 0 .. USERCMD_BATCH_SLOTS.
	virtual void ProcessUsercmds(CUserCmd *commands, int newCount, int totalCount, int droppedCount, bool paused);
	// The replay delay in ticks while the replay's end lies ahead; afterwards
	// the replay stops (when a delay was set) and the answer is 0.
	virtual int ReplayDelayTicks();
	// The entity index the replay shows.
	virtual int ReplayEntity() { return m_iReplayEntity; }
	// Delay 0, end -1, entity 0.
	void StopReplay();

	// Lets go of every attached entity, last first, and empties the list.
	void ReleaseAttachedEntities();

	// The player's name (at most MAX_PLAYER_NAME_LENGTH - 1 characters).
	const char *GetPlayerName() const { return m_szNetname; }
	void SetPlayerName(const char *name);

	// Connection state (networked).
	int GetConnectionState() const { return m_iConnected; }
	void SetConnectionState(int state);

	CPlayerState *GetPlayerState() { return &pl; }

	// The player's own clock: its tick base times the tick interval, in seconds.
	float TimeBase() const;

	// The queued batches, oldest first, and the last command taken.
	int QueuedBatchCount() const { return m_UserCmdBatches.Count(); }
	const CUserCmdBatch &QueuedBatch(int index) const { return m_UserCmdBatches[index]; }
	const CUserCmd &LastUserCmd() const { return m_LastCmd; }
	bool IsGamePaused() const { return m_bGamePaused; }

	// Creates the "player" entity of a client on its edict and gives it the
	// name: the edict is reserved for the next entity made, then the entity
	// is made by classname. None without an edict or when no "player" could
	// be made (the edict then goes back to the engine).
	static CBasePlayer *CreateForClient(ServerEdict *edict, const char *name);

	CPlayerState pl;
	// The player's facts and bot controls for server plug-ins.
	CPlayerInfo m_PlayerInfo{this};
	IPlayerInfo *GetPlayerInfo() { return &m_PlayerInfo; }
	IBotController *GetBotController() { return &m_PlayerInfo; }
	// The last command taken, set by a bot's controller.
	void SetLastUserCmd(const CUserCmd &command) { m_LastCmd = command; }

	// The player's own clock in ticks (advanced by the commands it runs).
	int32 m_nTickBase = 0;

	// Client settings (from the client's console variables).
	int32 m_nUpdateRate = 0;
	float m_fLerpTime = 0.0f;
	bool m_bLagCompensation = false;
	bool m_bPredictWeapons = true;

private:
	char m_szNetname[MAX_PLAYER_NAME_LENGTH];
	int32 m_iConnected = PlayerConnected;

	float m_fReplayDelay = -1.0f;
	float m_fReplayEnd = -1.0f;
	int32 m_iReplayEntity = 0;

	CUtlVector<CHandle<CBaseEntity>> m_AttachedEntities;

	CUtlVector<CUserCmdBatch> m_UserCmdBatches;
	CUserCmd m_LastCmd;
	bool m_bGamePaused = false;
};

// Creates a "player" on the edict of that index (the edict is reserved for
// the next entity made); the entity, or none for an index without an edict
// or when no "player" could be made (the edict then goes back to the engine).
CBaseEntity *CreatePlayerForEdict(int edictIndex);

// The entity as a player; none for no entity or one that is not a player.
inline CBasePlayer *ToBasePlayer(CBaseEntity *entity)
{
	return entity && entity->IsPlayerClass() ? static_cast<CBasePlayer *>(entity) : nullptr;
}
