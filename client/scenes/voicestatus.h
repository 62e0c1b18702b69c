// The voice status: which players talk and which are blocked. What is here
// is what the client entry and its exported voice questions use: creating,
// initialising and deleting the status, and the blocked set of players
// (by user id). Start-up and shutdown are recorded in the call journal.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

struct EnginePlayerInfo;

// What the voice status asks of the client.
class IVoiceStatusHelper
{
public:
	virtual ~IVoiceStatusHelper() = default;
	// The colour of a player's name text.
	virtual void GetPlayerTextColor(int entityIndex, int color[3]) = 0;
	virtual void UpdateCursorState() = 0;
	// Whether speaker labels may be shown.
	virtual bool CanShowSpeakerLabels() = 0;
};

class CVoiceStatus
{
public:
	// Keeps the helper and the parent panel.
	void Init(IVoiceStatusHelper *helper, uintp parentPanel);
	// Advances the speaker states by the frame time (a frame call in the
	// call journal until the speaker labels are built).
	void Frame(float frameTime);
	IVoiceStatusHelper *GetHelper() const { return m_pHelper; }
	uintp GetParentPanel() const { return m_ParentPanel; }

	bool IsPlayerBlocked(const EnginePlayerInfo &player) const;
	// Blocks or unblocks the player of a client index (its user id, through
	// the engine).
	void SetPlayerBlockedState(int clientIndex, bool blocked);
	// A speaking icon over every talking player but the local one (recorded
	// in the call journal until the speaker labels are built).
	void DrawSpeakingIcons();
	// Leaves squelch mode (recorded in the call journal until the speaker
	// labels are built).
	void LeaveSquelchMode();

	// The engine's report of a talker (ignored before Init gives a parent
	// panel): players 1..32 set or clear their talking bit (and the bit of
	// those who talked); -1 is the local player's transmit flag (turning on
	// runs "voice_modenable 1"); -2 the local acknowledge flag; any other
	// index is ignored.
	void UpdateSpeakerStatus(int entityIndex, bool talking);
	// Whether player 1..32 is talking; false for any other index.
	bool IsPlayerSpeaking(int player) const;
	bool IsLocalPlayerSpeaking() const { return m_bLocalSpeaking; }

private:
	IVoiceStatusHelper *m_pHelper = nullptr;
	uintp m_ParentPanel = 0;
	CUtlVector<int32> m_BlockedUserIDs;
	uint32 m_SpeakingPlayers = 0;
	uint32 m_PlayersWhoTalked = 0;
	bool m_bLocalSpeaking = false;
	bool m_bLocalAcknowledged = false;
};

// Creates the status when there is none.
void CreateVoiceStatus();
// The status, or null.
CVoiceStatus *GetVoiceStatus();
// Deletes the status.
void DeleteVoiceStatus();
