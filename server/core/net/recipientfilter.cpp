/*
 * Keeps a list of client indices without duplicates and fills it for sounds. AddPlayersHearing
 * collects the players the engine reports for a point, and the CPASAttenuationFilter constructors
 * then drop those too far away for the attenuation. The thinning works on the list as it stands,
 * so it has to come second.
 */
#include "server/core/net/recipientfilter.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"

CRecipientFilter::CRecipientFilter() : m_bReliable(false), m_bInitMessage(false)
{
}

CRecipientFilter::~CRecipientFilter()
{
}

int CRecipientFilter::GetRecipientIndex(int slot) const
{
	if (slot < 0 || slot >= m_Recipients.Count())
		return -1;
	return m_Recipients[slot];
}

void CRecipientFilter::AddRecipient(int playerIndex)
{
	if (m_Recipients.Find(playerIndex) < 0)
		m_Recipients.AddToTail(playerIndex);
}

void CRecipientFilter::AddPlayer(CBaseEntity *player)
{
	if (player)
		AddRecipient(player->EntityIndex());
}

void CRecipientFilter::RemoveRecipient(int playerIndex)
{
	int slot = m_Recipients.Find(playerIndex);
	if (slot >= 0)
		m_Recipients.Remove(slot);
}

void CRecipientFilter::RemovePlayer(CBaseEntity *player)
{
	if (player)
		RemoveRecipient(player->EntityIndex());
}

namespace
{
// The player entity of a client index, or none.
CBaseEntity *PlayerOfClient(int clientIndex)
{
	ServerEdict *edict = engine->PEntityOfEntIndex(clientIndex);
	// A client slot may have no entity in use, so the edict is checked before its entity is asked
	// for.
	if (!edict || edict->IsFree())
		return nullptr;
	CBaseEntity *entity = EntityFromEdict(edict);
	return entity && entity->IsPlayerClass() ? entity : nullptr;
}
} // namespace

void CRecipientFilter::AddPlayersHearing(const Vector &point)
{
	int maxClients = gpGlobals->m_nMaxClients;
	// RemoveOutOfEarshot makes the same exception, so a lone player gets the sound at any
	// distance.
	if (maxClients == 1)
	{
		for (int i = 1; i <= maxClients; i++)
		{
			if (CBaseEntity *player = PlayerOfClient(i))
				AddPlayer(player);
		}
		return;
	}
	// Eight words hold 256 bits, hence the second limit in the loop. Client 33 is bit 32, which is
	// bit 0 of word 1.
	uint32 clientBits[8] = {};
	engine->GetClientsInSet(true, point, clientBits);
	for (int i = 1; i <= maxClients && i <= 256; i++)
	{
		int bit = i - 1;
		if (!(clientBits[bit >> 5] & (1u << (bit & 31))))
			continue;
		if (CBaseEntity *player = PlayerOfClient(i))
			AddPlayer(player);
	}
}

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity *entity, int soundLevel)
{
	Vector origin = entity->GetSoundOrigin();
	AddPlayersHearing(origin);
	RemoveOutOfEarshot(origin, AttenuationForSoundLevel(soundLevel));
}

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity *entity, float attenuation)
{
	Vector origin = entity->GetSoundOrigin();
	AddPlayersHearing(origin);
	RemoveOutOfEarshot(origin, attenuation);
}

float CPASAttenuationFilter::AttenuationForSoundLevel(int soundLevel)
{
	// Also keeps level 50 from dividing by zero. Level 75 gives 20 / 25 = 0.8, a reach of 2500
	// units in RemoveOutOfEarshot.
	if (soundLevel < 51)
		return 4.0f;
	return 20.0f / static_cast<float>(soundLevel - 50);
}

void CPASAttenuationFilter::RemoveOutOfEarshot(const Vector &origin, float attenuation)
{
	if (gpGlobals->m_nMaxClients == 1 || attenuation <= 0.0f)
		return;
	float maxDistance = 2000.0f / attenuation;
	// Runs backwards so that removing slot i moves only entries that were already tested.
	for (int i = m_Recipients.Count() - 1; i >= 0; i--)
	{
		CBaseEntity *player = PlayerOfClient(m_Recipients[i]);
		if (!player)
			continue;
		Vector delta = player->GetHearingPoint() - origin;
		if (MathSqrt(DotProduct(delta, delta)) > maxDistance)
			m_Recipients.Remove(i);
	}
}
