// Names compared ignoring ASCII letter case, as keys of hashed lookups.
#pragma once

#include <string>

#include "tier1/asciichars.h"

// The name with its ASCII letters folded to lower case: two names are equal
// ignoring ASCII case exactly when their folded names are equal.
inline std::string FoldedName(std::string name)
{
	for (char &c : name)
		c = static_cast<char>(V_AsciiToLower(static_cast<unsigned char>(c)));
	return name;
}
