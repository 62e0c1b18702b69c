/*
 * Keeps the linked list of prediction systems and writes shared state to each one: the suppressed
 * flag on the client, the predicting player on the server. A server sender then passes its filter
 * to ShouldSuppress, which takes that player out and reports whether anybody is left.
 */
#include "game_shared/util/predictionsystem.h"

#include "game_shared/util/recipientfilter.h"

// Constant-initialised, so it is already null when a global system's constructor in another source
// file links itself.
IPredictionSystem *IPredictionSystem::s_pFirstSystem = nullptr;

IPredictionSystem::IPredictionSystem()
	: m_pNextPredictionSystem(s_pFirstSystem), m_bEventsSuppressed(false), m_pPredictingPlayer(nullptr),
	  m_nFilteringSuspended(0)
{
	s_pFirstSystem = this;
}

IPredictionSystem::~IPredictionSystem()
{
	// A system that goes away must not stay reachable from the list.
	for (IPredictionSystem **link = &s_pFirstSystem; *link; link = &(*link)->m_pNextPredictionSystem)
	{
		// Holding the address of the link lets the head and a later node be removed by the same
		// assignment.
		if (*link == this)
		{
			*link = m_pNextPredictionSystem;
			break;
		}
	}
}

#ifdef CLIENT_DLL
void IPredictionSystem::SuppressEventsForAll(bool suppress)
{
	for (IPredictionSystem *system = s_pFirstSystem; system; system = system->m_pNextPredictionSystem)
		system->m_bEventsSuppressed = suppress;
}
#else
void IPredictionSystem::SetPredictingPlayerForAll(CBaseEntity *player)
{
	for (IPredictionSystem *system = s_pFirstSystem; system; system = system->m_pNextPredictionSystem)
		system->m_pPredictingPlayer = player;
}

bool IPredictionSystem::ShouldSuppress(IRecipientFilter &filter) const
{
	CBaseEntity *player = GetPredictingPlayer();
	// Without a predicting player even an empty filter yields false.
	if (!player)
		return false;
	// Every filter the server builds is a CRecipientFilter.
	CRecipientFilter &recipients = static_cast<CRecipientFilter &>(filter);
	if (!recipients.SkipsPredictionCull())
		recipients.RemovePlayer(player);
	return recipients.RecipientCount() == 0;
}
#endif
