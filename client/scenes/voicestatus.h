// CVoiceStatus: the client's voice-chat bookkeeping: who talks now, whom the
// server lets this client hear, whom this client muted (a ban list kept in
// "voice_ban.dt" between runs), and whether voice is enabled in this game.
// It reports the mute mask ("vban %x") and the enable setting ("VModEnable
// %d") to the server, takes the server's view from the "VoiceMask" message
// and answers "RequestState", tells the HUD who is talking, and draws a
// talking icon above talking players in the 3-D view.
//
// Ban file: int32 version 1, then 32-byte identities (the engine's player
// identity), bucket by bucket. A file that cannot be read, or of another
// version, gives an empty list; the count is what the bytes hold (trailing
// bytes short of an identity are ignored).
//
// Player numbers are entity indices 1 to 32: bit n of a mask is player n + 1.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

class CBitReader;
class IFileSystem;
class IMaterial;

// What the voice status asks of the client.
class IVoiceStatusHelper
{
public:
	virtual ~IVoiceStatusHelper() = default;
	// The colour of a player's name text.
	virtual void GetPlayerTextColor(int entityIndex, int color[3]) = 0;
	// Select mode changed.
	virtual void UpdateCursorState() = 0;
	// Whether speaker labels may be shown.
	virtual bool CanShowSpeakerLabels() = 0;
};

// The muted players' identities: 256 buckets by the sum of an identity's 32
// bytes.
class VoiceBanList
{
public:
	static constexpr int IDENTITY_SIZE = 32;
	static constexpr int BUCKETS = 256;

	VoiceBanList() = default;
	~VoiceBanList() { Clear(); }
	VoiceBanList(const VoiceBanList &) = delete;
	VoiceBanList &operator=(const VoiceBanList &) = delete;

	void Clear();
	bool Find(const char identity[IDENTITY_SIZE]) const;
	// Adds when absent.
	void Add(const char identity[IDENTITY_SIZE]);
	void Remove(const char identity[IDENTITY_SIZE]);
	void Set(const char identity[IDENTITY_SIZE], bool banned);
	int Count() const;
	// The ban file; false when it cannot be opened (writing) or read.
	bool Load(IFileSystem *files, const char *fileName);
	bool Save(IFileSystem *files, const char *fileName) const;

private:
	struct Entry
	{
		char identity[IDENTITY_SIZE];
		Entry *prev;
		Entry *next;
	};
	static int BucketOf(const char identity[IDENTITY_SIZE]);
	Entry *FindEntry(const char identity[IDENTITY_SIZE]) const;
	// Each bucket is a circular list; null when empty.
	Entry *m_Buckets[BUCKETS] = {};
};

class CVoiceStatus
{
public:
	CVoiceStatus() = default;
	virtual ~CVoiceStatus();
	CVoiceStatus(const CVoiceStatus &) = delete;
	CVoiceStatus &operator=(const CVoiceStatus &) = delete;

	// Reads the ban file (with a game directory), takes the icon material,
	// keeps the helper and the parent panel and becomes the target of
	// "VoiceMask" and "RequestState"; answers 1.
	virtual int Init(IVoiceStatusHelper *helper, uintp parentPanel);
	virtual void VideoModeChanged() {}

	IVoiceStatusHelper *GetHelper() const { return m_pHelper; }
	uintp GetParentPanel() const { return m_ParentPanel; }

	// The engine's report of a talker (ignored before Init gives a parent
	// panel): players 1..32 set or clear their talking bit (and the bit of
	// those who talked); -1 is the local player's transmit flag (turning on
	// runs "voice_modenable 1"); -2 the local acknowledge flag; any other
	// index is ignored.
	void UpdateSpeakerStatus(int entityIndex, bool talking);
	// Mutes or unmutes a player the server lets this client hear; the
	// server's state follows.
	void SetPlayerBlockedState(int player, bool blocked);
	bool IsPlayerBlocked(int player) const;
	bool IsPlayerSpeaking(int player) const;
	bool IsPlayerAudible(int player) const;
	bool IsLocalPlayerSpeaking() const { return m_bLocalPlayerTalking; }

	void EnterSelectMode();
	void LeaveSelectMode();
	bool InSelectMode() const { return m_bInSelectMode; }

	// Sends the enable setting and the mute mask when they differ from the
	// server's (or always when forced).
	void UpdateServerState(bool force);
	// Once a second: UpdateServerState without force.
	void Frame(float frameTime);
	void HandleVoiceMaskMsg(CBitReader &message);
	void HandleReqStateMsg(CBitReader &message);
	// A talking icon over every talking player (not dormant, alive) facing
	// the view being drawn.
	void DrawTalkingIcons();

	void SetHeadLabelOffset(float offset) { m_flHeadLabelOffset = offset; }
	float GetHeadLabelOffset() const { return m_flHeadLabelOffset; }

	const VoiceBanList &BanList() const { return m_BanList; }
	uint32 TalkingPlayers() const { return m_TalkingPlayers; }
	int ServerVoiceEnable() const { return m_nServerVoiceEnable; }

	float m_flLastStateSend = 0.0f;
	int m_nServerVoiceEnable = -1;
	uintp m_ParentPanel = 0;
	uint32 m_TalkingPlayers = 0;
	uint32 m_AudiblePlayers = 0;
	uint32 m_PlayersWhoTalked = 0;
	uint32 m_ServerBannedPlayers = 0;
	IVoiceStatusHelper *m_pHelper = nullptr;
	bool m_bInSelectMode = false;
	bool m_bLocalPlayerTalking = false;
	bool m_bLocalAcknowledge = false;
	VoiceBanList m_BanList;
	IMaterial *m_pTalkingIcon = nullptr;
	bool m_bBanListLoaded = false;

private:
	float m_flHeadLabelOffset = 35.0f;
};

// The one status: made on first use (the client's start-up makes it),
// deleted and forgotten by DestroyVoiceStatus.
void CreateVoiceStatus();
CVoiceStatus *GetVoiceStatus();
void DestroyVoiceStatus();
