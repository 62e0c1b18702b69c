// The base of the effect-sending systems (the temp-entity system, the
// effects interface, the recipient filters' own): on the server each knows
// the player whose client predicts the effects being sent right now, so that
// the effects that client already played itself are not sent back to it. On
// the client, prediction sets every system's events-suppressed flag while it
// runs a command again, and the filters that use prediction rules then
// address nobody. Every system links itself into one library-wide list at
// construction.
#pragma once

#include "tier0/platform.h"

#ifdef CLIENT_DLL
class C_BaseEntity;
#else
class CBaseEntity;
#endif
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

#ifdef CLIENT_DLL
	// Sets (or clears) the events-suppressed flag of every system.
	static void SuppressEventsForAll(bool suppress);
#else
	// The predicting player; none while the filtering is suspended.
	CBaseEntity *GetPredictingPlayer() const { return m_nFilteringSuspended > 0 ? nullptr : m_pPredictingPlayer; }
	// The prediction rule every effect obeys before it is sent: with a
	// predicting player, that player leaves the filter (unless the filter
	// keeps it), and true (send nothing) when nobody is left. The filter is
	// the sender's CRecipientFilter and stays changed.
	bool ShouldSuppress(IRecipientFilter &filter) const;
	// Stores the player (or none) as the predicting player of every system.
	static void SetPredictingPlayerForAll(CBaseEntity *player);
#endif

	// The head of the list of every system.
	static IPredictionSystem *s_pFirstSystem;

	IPredictionSystem *m_pNextPredictionSystem;
	bool m_bEventsSuppressed;
#ifdef CLIENT_DLL
	C_BaseEntity *m_pPredictingPlayer;
#else
	CBaseEntity *m_pPredictingPlayer;
#endif
	int32 m_nFilteringSuspended;
};
