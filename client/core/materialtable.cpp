#include "client/core/materialtable.h"

#include "client/core/engineinterfaces.h"
#include "engine/inetworkstringtable.h"

namespace
{
INetworkStringTable *MaterialTable()
{
	return networkstringtable ? networkstringtable->FindTable("Materials") : nullptr;
}
} // namespace

int MaterialIndexForName(const char *name)
{
	INetworkStringTable *table = MaterialTable();
	if (!name || !table)
		return 0;
	const int index = table->FindStringIndex(name);
	return index == INVALID_STRING_INDEX ? 0 : index;
}

const char *MaterialNameForIndex(int index)
{
	INetworkStringTable *table = MaterialTable();
	// An index read from a saved game or an effect may lie anywhere: only
	// the table's own entries have names.
	if (!table || index < 0 || index >= table->GetNumStrings())
		return nullptr;
	return table->GetString(index);
}
