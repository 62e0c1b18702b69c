/*
 * Checks a dictionary from strings to values: how keys are compared and owned, the order of a
 * walk, and removal. Insert and Find give indices that lead to the value or the key's name, and
 * InvalidIndex marks both a failed search and the end of a walk.
 */
#include "tier1/utldict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(UtlDict, KeysAreCopiesFoundWithOrWithoutCaseAndWalkedInInsertionOrder)
{
	CUtlDict<int> insensitive;
	CUtlDict<int> sensitive(false);
	char key[8] = "Beta";
	for (CUtlDict<int> *dict : {&insensitive, &sensitive})
	{
		dict->Insert("gamma", 3);
		dict->Insert(key, 2);
		dict->Insert("Alpha", 1);
		// A null key is stored as an empty one and found with "", whereas searching for null finds
		// nothing.
		dict->Insert(nullptr, 0);
	}
	key[0] = 'X'; // the dictionaries hold their own copies
	EXPECT_EQ(insensitive.Count(), 4);
	EXPECT_EQ(insensitive[insensitive.Find("BETA")], 2);
	EXPECT_EQ(insensitive[insensitive.Find("")], 0);
	EXPECT_EQ(insensitive.Find("Xeta"), CUtlDict<int>::InvalidIndex());
	EXPECT_EQ(insensitive.Find(nullptr), CUtlDict<int>::InvalidIndex());
	EXPECT_EQ(sensitive.Find("BETA"), CUtlDict<int>::InvalidIndex());
	EXPECT_EQ(sensitive[sensitive.Find("Beta")], 2);

	std::vector<std::string> order;
	for (int i = insensitive.First(); i != CUtlDict<int>::InvalidIndex(); i = insensitive.Next(i))
		order.push_back(insensitive.GetElementName(i));
	EXPECT_EQ(order, (std::vector<std::string>{"gamma", "Beta", "Alpha", ""}));
}

TEST(UtlDict, EqualKeysAreAllKeptAndRemovingFreesTheirKeys)
{
	CUtlDict<int> dict;
	const int first = dict.Insert("icon", 1);
	const int second = dict.Insert("ICON", 2);
	EXPECT_NE(first, second);
	EXPECT_EQ(dict.Count(), 2);
	const int found = dict.Find("Icon");
	// Which of two equal keys is found is left open, so the test accepts either and then checks
	// that the other remains.
	EXPECT_TRUE(found == first || found == second);
	dict.RemoveAt(found);
	EXPECT_EQ(dict.Count(), 1);
	EXPECT_NE(dict.Find("icon"), CUtlDict<int>::InvalidIndex());
	dict.RemoveAll();
	EXPECT_EQ(dict.Count(), 0);
	EXPECT_EQ(dict.First(), CUtlDict<int>::InvalidIndex());
	dict.Insert("again", 5);
	EXPECT_EQ(dict[dict.Find("AGAIN")], 5);
}
} // namespace
