// Recipient filters: the client slots a user message, sound, temp entity or
// effect goes to (player entity indices 1 .. maximum clients, in the order
// added, without duplicates when filled through the add operations), and
// whether it travels on the reliable stream.
//
// The prediction rule: a player whose own client already predicted an
// effect does not get it again. The filters share one prediction system
// (IPredictionSystem) whose suppressed host counts only while its pushed
// count is below 1; with the rule on, that player is never added, and
// ApplyPredictionRules removes it.
//
// The kinds fill the list in their constructors: every player (broadcast,
// reliably or not), one player, a team's players (by team number, slot
// order), the players that can see or hear a point, and those that hear it
// within the audible distance of a sound (2000 / attenuation; sound levels
// above 50 give attenuation 20 / (level - 50), others 4). In a game with one
// client slot the single player sees and hears everything and is never out
// of earshot.
//
// The client's build (C_RecipientFilter) can only address the local player:
// a filter holds at most its entity index, once. There every way of adding
// players adds the local player when there is one; with the prediction rule
// on, nobody is added while the prediction systems suppress their events (a
// command predicted again: what it plays was played the first time).
//
// Filters are short-lived values built on the stack for one message: the
// list lives in the filter itself (room for every client slot the host
// has), so building one allocates nothing; a longer list (appended copies)
// moves to the heap.
#pragma once

#include "engine/irecipientfilter.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's build of the shared source names the class as the client does.
#define CRecipientFilter C_RecipientFilter
class C_BaseEntity;
#else
class CBaseEntity;
class CTeam;
#endif
class IPredictionSystem;

class CRecipientFilter : public IRecipientFilter
{
public:
	CRecipientFilter();
	~CRecipientFilter() override;
	CRecipientFilter(const CRecipientFilter &other);
	CRecipientFilter &operator=(const CRecipientFilter &other);

	bool SendsReliably() const override { return m_bSendReliably; }
#ifdef CLIENT_DLL
	// The client sends no initial messages: false even after copying a
	// filter that has the flag.
	bool IsInitialMessage() const override { return false; }
#else
	bool IsInitialMessage() const override { return m_bInitialMessage; }
#endif
	int RecipientCount() const override { return m_PlayerIndices.Count(); }
	// -1 for a position out of range.
	int RecipientAt(int slot) const override;

	void UseReliableStream() { m_bSendReliably = true; }
	void MarkInitialMessage() { m_bInitialMessage = true; }
	bool PredictionRulesOn() const { return m_bPredictionRulesOn; }
	bool SkipsPredictionCull() const { return m_bSkipPredictionCull; }
	void SetSkipPredictionCull(bool skip) { m_bSkipPredictionCull = skip; }
	// Every flag false, no recipient.
	void ClearAll();
	// The other filter's flags, and its recipients appended (no duplicate check).
	void CopyRecipientsFrom(const CRecipientFilter &other);
	// Any filter's reliable and initial-message flags, and its recipients
	// appended (no duplicate check).
	void CopyRecipientsFrom(const IRecipientFilter &other);

#ifdef CLIENT_DLL
	// The local player's index, once, unless the prediction rule is on and
	// the prediction systems suppress their events.
	void AddPlayer(C_BaseEntity *player);
	// Removes the first occurrence of the player's index; nothing for null.
	void RemovePlayer(C_BaseEntity *player);
	// With a local player: empties the list and adds it; else no change.
	void AddEveryPlayer();
	// The same as AddEveryPlayer: the local player sees and hears all.
	void AddPlayersSeeing(const Vector &origin);
	void AddPlayersHearing(const Vector &origin);
	// The local player when the bit of its entity index is set (bit
	// index % 32 of word index / 32).
	void AddPlayersInClientSet(const uint32 *entityBits);
	// Inside a prediction pass with a local player: switches the prediction
	// rule on (once) and, while events are suppressed, removes the local
	// player.
	void ApplyPredictionRules();
#else
	// The player's entity index, unless it is the suppressed host under the
	// prediction rule or already listed.
	void AddPlayer(CBaseEntity *player);
	void RemovePlayer(CBaseEntity *player);
	// Empties the list, then adds the player of every client slot in order.
	void AddEveryPlayer();
	void AddTeamMembers(CTeam *team);
	void RemoveTeamMembers(CTeam *team);
	// The players whose visible (or audible) set holds the origin; with one
	// client slot, every player (and RemovePlayersSeeing empties the list).
	void AddPlayersSeeing(const Vector &origin);
	void AddPlayersHearing(const Vector &origin);
	void RemovePlayersSeeing(const Vector &origin);
	// The players of the set bits of the engine's 256-bit client set (bit i:
	// client slot i + 1), in increasing order.
	void AddPlayersInClientSet(const uint32 *clientBits);
	void RemovePlayersInClientSet(const uint32 *clientBits);
	// Switches the prediction rule on (once) and removes the suppressed host.
	void ApplyPredictionRules();
#endif

	// The filters' own prediction system.
	static IPredictionSystem &PredictionSystem();

protected:
	// Appends an index, moving the list to the heap when the filter's own
	// room is full.
	void AppendIndex(int index);

	// The most client slots a host has: the list's room inside the filter.
	static constexpr int INLINE_RECIPIENTS = 64;

	bool m_bSendReliably;
	bool m_bInitialMessage;
	int m_InlineIndices[INLINE_RECIPIENTS];
	CUtlVector<int> m_PlayerIndices;
	bool m_bPredictionRulesOn;
	bool m_bSkipPredictionCull;
};

class CBroadcastRecipientFilter : public CRecipientFilter
{
public:
	CBroadcastRecipientFilter() { AddEveryPlayer(); }
};

class CReliableBroadcastRecipientFilter : public CBroadcastRecipientFilter
{
public:
	CReliableBroadcastRecipientFilter() { UseReliableStream(); }
};

class CSingleUserRecipientFilter : public CRecipientFilter
{
public:
#ifdef CLIENT_DLL
	explicit CSingleUserRecipientFilter(C_BaseEntity *player) { AddPlayer(player); }
#else
	explicit CSingleUserRecipientFilter(CBaseEntity *player) { AddPlayer(player); }
#endif
};

#ifdef CLIENT_DLL
// The local player, when there is one.
class CLocalPlayerFilter : public CRecipientFilter
{
public:
	CLocalPlayerFilter();
};
#else

// The players of client slots 1 .. maximum clients whose team number is the
// team's.
class CTeamRecipientFilter : public CRecipientFilter
{
public:
	CTeamRecipientFilter(int team, bool reliable = false);
};
#endif

class CPVSFilter : public CRecipientFilter
{
public:
	explicit CPVSFilter(const Vector &origin) { AddPlayersSeeing(origin); }
};

class CPASFilter : public CRecipientFilter
{
public:
	CPASFilter() = default;
	explicit CPASFilter(const Vector &origin) { AddPlayersHearing(origin); }
};

#ifdef CLIENT_DLL
// The local player, who hears every entity; the attenuation is not used.
class CPASAttenuationFilter : public CPASFilter
{
public:
	CPASAttenuationFilter(C_BaseEntity *entity, float attenuation);
};
#else
// The players hearing the origin (the entity's sound origin) within the
// sound's audible distance.
class CPASAttenuationFilter : public CPASFilter
{
public:
	CPASAttenuationFilter(CBaseEntity *entity, float attenuation);
	CPASAttenuationFilter(const Vector &origin, float attenuation);
	CPASAttenuationFilter(CBaseEntity *entity, int soundLevel);
	CPASAttenuationFilter(const Vector &origin, int soundLevel);
	// The sound level of a sound-script entry, looked up by name (and, with
	// a handle, through the engine's sound-emitter with it).
	CPASAttenuationFilter(CBaseEntity *entity, const char *soundName);
	CPASAttenuationFilter(CBaseEntity *entity, const char *soundName, int &soundHandle);

	// 4.0 up to level 50, else 20 / (level - 50).
	static float AttenuationForSoundLevel(int soundLevel);
	// With more than one client slot and a positive attenuation, removes
	// (last to first) every listed player whose hearing point lies farther
	// than 2000 / attenuation from the origin.
	void RemoveOutOfEarshot(const Vector &origin, float attenuation);

private:
	void Fill(const Vector &origin, float attenuation);
};
#endif
