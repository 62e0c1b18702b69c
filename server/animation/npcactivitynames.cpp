/*
 * Maps activity names to numbers and back through one dictionary, which is not created here. Each
 * function therefore tests the pointer first. RegisterDefaultNpcActivityNames fills the table by
 * way of AddNpcActivityName and must run before lookups can find the shared activities.
 */
#include "server/animation/npcactivitynames.h"

#include "game_shared/animation/activityregistry.h"

StringIdDictionary *g_pNpcActivityNames = nullptr;

void RegisterDefaultNpcActivityNames()
{
	if (!g_pNpcActivityNames)
		return;
	AddNpcActivityName("ACT_INVALID", -1);
	for (int number = 0; number < SHARED_ACTIVITY_COUNT; number++)
		AddNpcActivityName(SharedActivityName(number), number);
}

void AddNpcActivityName(const char *name, int number)
{
	if (g_pNpcActivityNames)
		g_pNpcActivityNames->AddString(name, number);
}

const char *ActivityNameForIndex(int number)
{
	if (!g_pNpcActivityNames)
		return "!!INVALID!!";
	return g_pNpcActivityNames->StringOf(number);
}

int ActivityIndexForName(const char *name)
{
	if (!g_pNpcActivityNames)
		return -1;
	return g_pNpcActivityNames->IdOf(name);
}
