// What a vehicle entity offers AI characters that ride in it: whether one
// may get in or out now, and taking a seat of a named role or leaving it.
#pragma once

#include "game/gamestring.h"

class CBaseCombatCharacter;

class INPCPassengerCarrier
{
public:
	virtual bool MayPassengerEnter(CBaseCombatCharacter *npc, bool companion) = 0;
	virtual bool MayPassengerExit(CBaseCombatCharacter *npc, bool companion) = 0;
	// True when the NPC sits in the role's seat now.
	virtual bool AddPassenger(CBaseCombatCharacter *npc, string_t role, int seat) = 0;
	virtual bool RemovePassenger(CBaseCombatCharacter *npc) = 0;
	virtual void PassengerEntered(CBaseCombatCharacter *npc, bool companion) = 0;
	virtual void PassengerExited(CBaseCombatCharacter *npc, bool companion) = 0;

protected:
	~INPCPassengerCarrier() = default;
};
