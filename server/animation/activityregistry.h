// The activity registry: the shared table of activity names and numbers, as
// far as the entity core uses it, and the save/restore operations of
// activity-number fields, which save an activity by its name.
#pragma once

#include "server/core/save/datadesc.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

// The shared table of activity names and numbers, as far as the entity core
// uses it: registering raises the highest activity number, registering by
// name alone takes the number one above it, and names are found again.
class ActivityRegistry
{
public:
	ActivityRegistry();
	~ActivityRegistry();
	ActivityRegistry(const ActivityRegistry &) = delete;
	ActivityRegistry &operator=(const ActivityRegistry &) = delete;

	// Registers a name with a number; a greater number raises the highest one.
	void Register(const char *name, int number);
	// Registers a name not yet in the table with the number above the highest
	// one; returns its number (the existing one for a known name).
	int RegisterByName(const char *name);
	// The number of a name (ignoring case), -1 when absent.
	int Find(const char *name) const;
	// The name of a number, null when absent.
	const char *NameOf(int number) const;
	void Clear();

	int32 m_iHighestActivity;

private:
	struct Entry
	{
		char *name;
		int number;
	};
	CUtlVector<Entry> m_Entries;
};
ActivityRegistry &GetActivityRegistry();
// Sets the registry's highest activity number to 0; its entries stay. The
// world entity runs it at the start of each level.
void ResetHighestActivityNumber();
// The shared save/restore operations of activity-number fields: saved by the
// activity's name, restored through the registry (0 for an unknown name).
ISaveRestoreOps *GetActivityDataOps();
