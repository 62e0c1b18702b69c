// Recipient lists of the server: the player entity indices a message, sound
// or temp entity goes to, with the reliable and initial-message flags.
//
// This holds the list itself and the audible-set filter the entity core
// builds for sounds; the other filter kinds come with the messaging code.
#pragma once

#include "engine/irecipientfilter.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;

class CRecipientFilter : public IRecipientFilter
{
public:
	// Empty: no recipients, not reliable, not an initial message.
	CRecipientFilter();
	~CRecipientFilter() override;

	bool IsReliable() const override { return m_bReliable; }
	bool IsInitMessage() const override { return m_bInitMessage; }
	int GetRecipientCount() const override { return m_Recipients.Count(); }
	int GetRecipientIndex(int slot) const override;

	// Adds the player's client index unless already present.
	void AddPlayer(CBaseEntity *player);
	void AddRecipient(int playerIndex);
	void RemovePlayer(CBaseEntity *player);
	void RemoveRecipient(int playerIndex);
	void UseReliableStream() { m_bReliable = true; }
	// In a game with one client, every player; otherwise the players the
	// engine reports able to hear the point (its potentially audible set).
	void AddPlayersHearing(const Vector &point);

protected:
	bool m_bReliable;
	bool m_bInitMessage;
	CUtlVector<int> m_Recipients;
};

// The players that can hear an entity's sounds at a sound level: those
// hearing its sound origin, thinned to those within earshot of it.
class CPASAttenuationFilter : public CRecipientFilter
{
public:
	CPASAttenuationFilter(CBaseEntity *entity, int soundLevel);
	// The same with the attenuation itself.
	CPASAttenuationFilter(CBaseEntity *entity, float attenuation);

	// 4.0 below level 51, else 20 / (level - 50).
	static float AttenuationForSoundLevel(int soundLevel);
	// In a game with more than one client and a positive attenuation, removes
	// (last to first) every recipient whose player exists and whose ear
	// position lies farther than 2000 / attenuation from the origin.
	void RemoveOutOfEarshot(const Vector &origin, float attenuation);
};
