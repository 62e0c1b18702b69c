// CVoiceGameMgr: decides which connected players hear which. It keeps, per
// client slot, the client's ban mask (bit j: does not want to hear client
// j), whether the client announced voice support, and whether the server
// must ask the client for its voice state. The voice-rules object answers
// whether one player may hear another.
//
// Every 0.3 s (UpdateMasks) each client with a player is asked for its voice
// state once after connecting ("RequestState"), is sent its masks when they
// changed ("VoiceMask": 32-bit rules mask, 32-bit ban mask, one byte
// mod-enabled), and the engine's voice service ("VoiceServer001") is told
// for every pair whether the client hears the other: when the rules (or
// "sv_alltalk") let it and it has not banned the talker. A client that never
// sent "VModEnable 1" hears nobody, even with "sv_alltalk" on.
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
