// The client's call journal as a list of names, and lists of names joined,
// for tests that follow an order of calls.
//
//   EXPECT_EQ(Journal(), Concat({kScene, kHud}));
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "client/core/calljournal.h"

typedef std::vector<std::string> Names;

inline Names Journal()
{
	Names calls;
	for (int i = 0; i < CallJournal_Count(); ++i)
		calls.push_back(CallJournal_At(i));
	return calls;
}

inline Names Concat(std::initializer_list<Names> parts)
{
	Names all;
	for (const Names &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}
