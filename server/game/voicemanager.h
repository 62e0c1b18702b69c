// CVoiceGameMgr: decides which connected players hear which. It keeps, per
// client slot, the client's ban mask (bit j: does not want to hear client
// j), whether the client announced voice support, and whether the server
// must ask the client for its voice state. The voice-rules object answers
// whether one player may hear another.
//
// This is the manager's bookkeeping: connection, the clients' "vban" and
// "VModEnable" commands and the frame clock. The masks are not yet pushed to
// the clients or the engine's voice routing (no voice service here).
#pragma once

#include "tier0/platform.h"

class CBasePlayer;
class ServerEdict;

// Most client slots the manager keeps.
#define VOICE_MAX_PLAYERS 32

class IVoiceGameMgrHelper
{
public:
	virtual ~IVoiceGameMgrHelper() = default;
	virtual bool CanPlayerHearPlayer(CBasePlayer *listener, CBasePlayer *talker) = 0;
};

class CVoiceGameMgr
{
public:
	// Keeps the voice rules and the client count (capped at 32); true.
	bool Init(IVoiceGameMgrHelper *helper, int maxClients);
	// The client of the edict must be asked for its voice state; its sent
	// masks clear.
	void ClientConnected(ServerEdict *edict);
	// "vban <hex mask>" and "VModEnable <0|1>"; whether the command was
	// taken (a command from an invalid client slot is taken and ignored).
	bool ClientCommand(CBasePlayer *player, const char *command);
	// Adds the frame time; every 0.3 s the masks are refreshed.
	void Update(double frameTime);
	void UpdateMasks();

	IVoiceGameMgrHelper *Helper() const { return m_pHelper; }
	int MaxClients() const { return m_nMaxPlayers; }
	uint32 BanMask(int slot) const;
	bool IsModEnabled(int slot) const;
	bool WantsStateRequest(int slot) const;

private:
	IVoiceGameMgrHelper *m_pHelper = nullptr;
	int m_nMaxPlayers = 0;
	double m_UpdateInterval = 0.0;
};

// The library's one manager.
CVoiceGameMgr *GetVoiceGameMgr();
// The game's voice rules: a dead talker is not heard by the living;
// otherwise players hear their own team.
IVoiceGameMgrHelper *GameVoiceRules();
