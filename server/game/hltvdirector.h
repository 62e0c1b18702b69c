// The broadcast director: the auto-director of the engine's broadcast, which
// shows the game to spectators a set delay behind real time. It records the
// game events worth a shot as they happen, ranks every half second how well
// each fixed level camera ("point_viewcontrol") and each player would serve
// as a viewpoint, and, running the delay behind the live game, picks the
// shot the spectators see: a fixed camera, a chase camera on one or two
// players, or the view of a spectator who took over as camera man. Each shot
// is a game event handed to the broadcast server; the director also tells
// the engine which entity (or point) the broadcast's visibility follows.
//
// Inactive until the engine attaches a broadcast server: the frame step then
// does nothing and game events are not recorded.
#pragma once

#include <vector>

#include "engine/igameevents.h"
#include "game/ihltvdirector.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/entity/ehandle.h"
#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;
class IHLTVServer;

// One recorded game event: the engine tick it arrived at, its "priority"
// (−1 without one) and the director's own copy of it.
struct BroadcastEventRecord
{
	int tick;
	int priority;
	IGameEvent *event;
};

class CHLTVDirector : public IGameEventListener2, public CBaseGameSystemPerFrame, public IHLTVDirector
{
public:
	static constexpr int MAX_CAMERAS = 64;
	static constexpr int MAX_ACTIVE_PLAYERS = 32;

	CHLTVDirector() = default;
	~CHLTVDirector() override;
	CHLTVDirector(const CHLTVDirector &) = delete;
	CHLTVDirector &operator=(const CHLTVDirector &) = delete;

	// Records the event (with the tick it arrived at) while a broadcast
	// server is attached.
	void FireGameEvent(IGameEvent *event) override;
	virtual const char *DirectorName() { return "CHLTVDirector"; }
	// The broadcast tick reached the next shot tick: plan the next shot.
	virtual void PlanNextShot();
	virtual void PickRandomShot();
	// Until the delay is covered: the waiting notice and the best camera.
	virtual void ShowWaitMessage();
	virtual void PickBestCameraShot(bool force);
	virtual void PickBestPlayerShot();
	virtual void SendFixedCameraShot(int camera, int target);
	// The delay from "tv_delay", the broadcast tick, and a camera man who
	// left the spectators released.
	virtual void RefreshSettings();
	// Each active player's and each camera's rank, fired as events.
	virtual void RankPlayers();
	virtual void RankCameras();
	virtual bool TryCameraManShot();
	virtual void ContinueCameraManShot();
	// The live, non-observing players of a team above 1.
	virtual void CollectActivePlayers();
	// The record worth a shot in the coming 8 seconds; null for none.
	virtual const BroadcastEventRecord *FindBestEventRecord();
	virtual void SendShotForEvent(const BroadcastEventRecord &record);

	// Game system.
	const char *GetSystemName() override { return "CHLTVDirector"; }
	// Loads "resource/hltvevents.res"; false when it declares no event.
	bool InitSystem() override;
	void ShutdownSystem() override;
	// Finds the level's fixed cameras and resets the plan.
	void OnLevelLoadAfterEntities() override;
	void FrameUpdatePostEntityThink() override;

	// Engine face.
	bool HasBroadcastServer() override { return m_pBroadcastServer != nullptr; }
	void AttachBroadcastServer(IHLTVServer *server) override;
	IHLTVServer *GetBroadcastServer() override { return m_pBroadcastServer; }
	int GetBroadcastTick() override { return m_nBroadcastTick; }
	int GetViewEntity() override { return m_iViewEntity; }
	Vector GetViewOrigin() override { return m_vecViewOrigin; }
	float GetDelaySeconds() override { return m_fDelay; }
	const char **GetForwardedEventNames() override;

	// Gives the broadcast camera to the spectator of that player index (0:
	// back to the auto-director) and tells the spectators; false when
	// refused (camera men not allowed, the camera held by another, the
	// player missing or not a spectator).
	bool AssignCameraMan(int playerIndex);
	// The spectator holding the camera; 0 for none.
	int GetCameraMan() const { return m_iCameraMan; }

	// The first record whose tick is not below the tick (its place in the
	// history; the history's size for none).
	size_t FirstRecordAtOrAfter(int tick) const;
	// Removes (and frees) every record below the tick; −1 removes all.
	void PurgeHistory(int tick);
	const std::vector<BroadcastEventRecord> &History() const { return m_EventHistory; }
	int GetNextShotTick() const { return m_nNextShotTick; }
	int GetCameraManShot() const { return m_iCameraManShot; }
	int GetCameraCount() const { return m_nCameraCount; }
	CBaseEntity *GetCamera(int index) const;

private:
	struct RankTotals
	{
		int index;   // −1: no ranking event in the scan
		float total;
		int target;
	};
	// Sums the rank events of the name (index 0 .. slots − 1) over the
	// coming shot.
	RankTotals SumRanks(const char *name, int slots) const;
	// Hands the event to the broadcast server and frees it.
	void BroadcastAndFree(IGameEvent *event);
	// The "hltv_message" notice that the broadcast has yet to start.
	void SendWaitNotice();
	// Creates the event (with the force flag) for a shot; null when it has
	// no definition.
	IGameEvent *CreateShotEvent(const char *name);

	IHLTVServer *m_pBroadcastServer = nullptr;
	float m_fDelay = 30.0f;
	int m_nBroadcastTick = 0;
	int m_iViewEntity = 0;
	Vector m_vecViewOrigin{0.0f, 0.0f, 0.0f};
	int m_iCameraManShot = 0;
	int m_nNextShotTick = 0;
	int m_nNextAnalysisTick = 0;
	// Held by handle: a camera removed during the level is passed over.
	CHandle<CBaseEntity> m_hCameras[MAX_CAMERAS];
	int m_nCameraCount = 0;
	CBasePlayer *m_pActivePlayers[MAX_ACTIVE_PLAYERS] = {};
	int m_nActivePlayerCount = 0;
	int m_iCameraMan = 0;
	// By tick ascending; equal ticks in arrival order.
	std::vector<BroadcastEventRecord> m_EventHistory;
};

// The library's one director; its game-system face.
CHLTVDirector *GetBroadcastDirector();
IGameSystemPerFrame *GetBroadcastDirectorSystem();
