// Lag compensation: a short history of every player's position, angles, hull
// and animation, one record per simulated tick, so that a shooter's command
// can move the other players back to where that client saw them, trace the
// shot, and put them back exactly.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "tier1/convar.h"
#include "tier1/utllinkedlist.h"
#include "tier1/vector.h"

class CBasePlayer;
class CUserCmd;

#define LAG_COMPENSATION_SLOTS 32
#define LAG_RECORD_LAYERS 15

// History flag: the player was alive.
#define LC_ALIVE 0x0001
// Change bits of the restore and change data.
#define LC_ORIGIN_CHANGED 0x0100
#define LC_ANGLES_CHANGED 0x0200
#define LC_SIZE_CHANGED 0x0400
#define LC_ANIMATION_CHANGED 0x0800

// Sequence, cycle, weight and order of one overlay layer.
struct LagLayerRecord
{
	int32 m_nSequence = 0;
	float m_flCycle = 0.0f;
	float m_flWeight = 0.0f;
	int32 m_nOrder = 0;
};

// One player at one tick; also the restore and change data of a rewind.
struct LagRecord
{
	int32 m_fFlags = 0;
	Vector m_vecOrigin{0, 0, 0};
	QAngle m_vecAngles{0, 0, 0};
	Vector m_vecMins{0, 0, 0};
	Vector m_vecMaxs{0, 0, 0};
	float m_flSimulationTime = -1.0f;
	LagLayerRecord m_Layers[LAG_RECORD_LAYERS];
	int32 m_nMasterSequence = 0;
	float m_flMasterCycle = 0.0f;
};

class ILagCompensationManager
{
public:
	// Moves every other player the shooter may hit back to where the
	// shooter's client saw them when it sent the command.
	virtual void StartLagCompensation(CBasePlayer *player, CUserCmd *cmd) = 0;
	// Puts the players moved by the last start back.
	virtual void FinishLagCompensation(CBasePlayer *player) = 0;

protected:
	~ILagCompensationManager() = default;
};

class CLagCompensationManager : public CAutoGameSystemPerFrame, public ILagCompensationManager
{
public:
	CLagCompensationManager() : CAutoGameSystemPerFrame("CLagCompensationManager") {}

	void ShutdownSystem() override { ClearHistory(); }
	void OnLevelUnloadAfterEntities() override { ClearHistory(); }
	// Records every player simulated since its last record.
	void FrameUpdatePostEntityThink() override;

	void StartLagCompensation(CBasePlayer *player, CUserCmd *cmd) override;
	void FinishLagCompensation(CBasePlayer *player) override;

	void ClearHistory();

	// The shooter's lerp ticks (its interpolation time in whole ticks,
	// rounded) and the tick its command is rewound to, for the current tick.
	static int LerpTicks(const CBasePlayer *player);
	static int TargetTick(const CBasePlayer *player, const CUserCmd &cmd);

	// Inspection: the records of a slot (0 .. 31), newest first.
	int HistoryCount(int slot) const;
	const LagRecord *HistoryRecord(int slot, int age) const;
	bool WasRestored(int slot) const { return (m_RestorePlayers[slot >> 5] & (1u << (slot & 31))) != 0; }

private:
	using History = CUtlLinkedList<LagRecord, unsigned short>;

	void BacktrackPlayer(CBasePlayer *player, float targetTime);
	void RestorePlayerTo(CBasePlayer *player, const Vector &wanted);
	void SetRestoreBit(int slot, bool on);

	History m_PlayerTrack[LAG_COMPENSATION_SLOTS];
	uint32 m_RestorePlayers[(LAG_COMPENSATION_SLOTS + 31) / 32] = {};
	bool m_bNeedToRestore = false;
	LagRecord m_RestoreData[LAG_COMPENSATION_SLOTS];
	LagRecord m_ChangeData[LAG_COMPENSATION_SLOTS];
	CBasePlayer *m_pCurrentPlayer = nullptr;
};

// The library's one manager.
extern ILagCompensationManager *lagcompensation;
CLagCompensationManager &LagCompensationManager();

extern ConVar sv_unlag;
extern ConVar sv_maxunlag;
extern ConVar sv_lagflushbonecache;
extern ConVar sv_showlagcompensation;
extern ConVar sv_unlag_fixstuck;
extern ConVar sv_unlag_debug;
