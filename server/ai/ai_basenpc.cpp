#include "server/ai/ai_basenpc.h"

#include "server/animation/npcactivitynames.h"

bool CAI_BaseNPC::InitDefaultSchedules()
{
	// No schedule is held yet in this library: the base ids are registered.
	RegisterBaseIds();
	return true;
}

void CAI_BaseNPC::RegisterBaseIds()
{
	RegisterDefaultNpcActivityNames();
}

bool CAI_BaseNPC::HasCondition(int condition) const
{
	if (condition < 0 || condition >= 256)
		return false;
	return (m_Conditions[condition >> 5] & (1u << (condition & 31))) != 0;
}

void CAI_BaseNPC::SetCondition(int condition)
{
	if (condition >= 0 && condition < 256)
		m_Conditions[condition >> 5] |= 1u << (condition & 31);
}

void CAI_BaseNPC::ClearCondition(int condition)
{
	if (condition >= 0 && condition < 256)
		m_Conditions[condition >> 5] &= ~(1u << (condition & 31));
}
