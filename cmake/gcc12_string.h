// Included first in every C++ compilation by GCC 12 (cmake/ZyrFlags.cmake).
//
// GCC 12's optimiser, once it has inlined std::string's insert or replace
// (e.g. "text" + std::string), reports copies inside the standard library
// (std::char_traits<char>::copy in char_traits.h) as overlapping
// (-Wrestrict), as exceeding the largest object (-Wstringop-overflow) or as
// leaving the string's own buffer (-Warray-bounds), on paths that cannot run:
// known false positives of that compiler version. The warnings are silenced
// for the standard library's string code alone, by reading <string> here with
// them off; the same warnings about our own code stay errors.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <string>
#pragma GCC diagnostic pop
