// Names compared ignoring ASCII letter case, as keys of hashed lookups.
#pragma once

#include <string>

#include "tier1/asciichars.h"

// The name with its ASCII letters folded to lower case (in place, or a
// folded copy): two names are equal ignoring ASCII case exactly when their
// folded names are equal.
inline void FoldName(std::string &name)
{
	for (char &c : name)
		c = static_cast<char>(V_AsciiToLower(static_cast<unsigned char>(c)));
}

inline std::string FoldedName(std::string name)
{
	FoldName(name);
	return name;
}
