// The key-value system: key-name symbols and the memory of key objects.
#pragma once

#include "vstdlib/vstdlib.h"

// A key name as a symbol; -1 is no name.
typedef int HKeySymbol;
#define INVALID_KEY_SYMBOL (-1)

class IKeyValuesSystem
{
public:
	// Tells the system the size of one key object; AllocKeyValuesMemory
	// hands out blocks of at least that size.
	virtual void RegisterSizeofKeyValues(int size) = 0;
	virtual void *AllocKeyValuesMemory(int size) = 0;
	virtual void FreeKeyValuesMemory(void *mem) = 0;

	// Symbols are stable for the life of the process. Names that differ only
	// in ASCII letter case share one symbol, whose text is the first spelling
	// seen. With create false an unknown name gives INVALID_KEY_SYMBOL.
	virtual HKeySymbol GetSymbolForString(const char *name, bool create = true) = 0;
	// The text of a symbol; null for an unknown one.
	virtual const char *GetStringForSymbol(HKeySymbol symbol) = 0;

protected:
	~IKeyValuesSystem() = default;
};

VSTDLIB_API IKeyValuesSystem *KeyValuesSystem();
