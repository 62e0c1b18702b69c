// The base of the server's effect-sending systems (the temp-entity system,
// the effects interface): each knows the player whose client predicts the
// effects being sent right now, so that the effects that client already
// played itself are not sent back to it. Every system links itself into one
// library-wide list at construction.
#pragma once

#include "tier0/platform.h"

class CBaseEntity;
class IRecipientFilter;

class IPredictionSystem
{
public:
	// Links the system at the head of the list; no predicting player.
	IPredictionSystem();
	// Unlinks the system from the list.
	virtual ~IPredictionSystem();
	IPredictionSystem(const IPredictionSystem &) = delete;
	IPredictionSystem &operator=(const IPredictionSystem &) = delete;

	// The predicting player; none while the filtering is suspended.
	CBaseEntity *GetPredictingPlayer() const { return m_nFilteringSuspended > 0 ? nullptr : m_pPredictingPlayer; }
	// The prediction rule every effect obeys before it is sent: with a
	// predicting player, that player leaves the filter (unless the filter
	// keeps it), and true (send nothing) when nobody is left. The filter is
	// the sender's CRecipientFilter and stays changed.
	bool ShouldSuppress(IRecipientFilter &filter) const;
	// Stores the player (or none) as the predicting player of every system.
	static void SetPredictingPlayerForAll(CBaseEntity *player);

	// The head of the list of every system.
	static IPredictionSystem *s_pFirstSystem;

	IPredictionSystem *m_pNextPredictionSystem;
	bool m_bEventsSuppressed;
	CBaseEntity *m_pPredictingPlayer;
	int32 m_nFilteringSuspended;
};
