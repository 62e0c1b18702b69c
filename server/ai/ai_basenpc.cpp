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
