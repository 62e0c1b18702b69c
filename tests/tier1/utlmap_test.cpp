/*
 * Checks CUtlMap from four sides: against a std::map fed the same random operations, with a
 * caseless text order, with duplicate keys, and with a comparator object that carries state.
 * Elements are reached through indices: Find and Insert hand one out, Key and operator[] read
 * through it, and FirstInorder with NextInorder walks them in key order until InvalidIndex.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

#include "tier1/utlmap.h"

namespace
{
bool IntLess(const int &a, const int &b)
{
	return a < b;
}
// Two keys count as the same when neither orders before the other, so "PLAYER" finds "Player"
// here.
bool CaselessLess(const char *const &a, const char *const &b)
{
	return strcasecmp(a, b) < 0;
}
} // namespace

TEST(UtlMap, InsertFindRemoveAgainstModel)
{
	CUtlMap<int, int> map(IntLess);
	std::map<int, int> model;
	std::mt19937 rng(99);
	for (int step = 0; step < 5000; ++step)
	{
		int key = static_cast<int>(rng() % 300);
		// Insert accepts a key that is already present, so the lookup must come first. Inserting
		// blindly would leave two elements where the std::map model holds one, and the counts
		// would drift apart.
		unsigned short i = map.Find(key);
		ASSERT_EQ(i != map.InvalidIndex(), model.count(key) > 0);
		if (rng() % 2)
		{
			if (i == map.InvalidIndex())
				i = map.Insert(key, step);
			else
				map[i] = step;
			model[key] = step;
			EXPECT_EQ(map.Key(i), key);
		}
		else
		{
			EXPECT_EQ(map.Remove(key), model.erase(key) > 0);
		}
	}
	ASSERT_EQ(map.Count(), static_cast<int>(model.size()));
	auto it = model.begin();
	for (unsigned short i = map.FirstInorder(); i != map.InvalidIndex(); i = map.NextInorder(i), ++it)
	{
		ASSERT_EQ(map.Key(i), it->first);
		EXPECT_EQ(map[i], it->second);
	}
	// The random keys stay below 300, so 1000 is certain to be absent.
	EXPECT_EQ(map.Find(1000), 0xFFFF);
	EXPECT_FALSE(map.Remove(1000));
}

TEST(UtlMap, CaselessTextKeys)
{
	CUtlMap<const char *, int> map(0, 0, CaselessLess);
	map.Insert("Player", 1);
	map.Insert("weapon_ghost", 2);
	unsigned short info = map.Insert("info_player_start", 3);
	EXPECT_EQ(map[map.Find("PLAYER")], 1);
	EXPECT_EQ(map[map.Find("Weapon_Ghost")], 2);
	EXPECT_EQ(map.Find("world"), map.InvalidIndex());
	std::vector<std::string> order;
	for (auto i = map.FirstInorder(); i != map.InvalidIndex(); i = map.NextInorder(i))
		order.push_back(map.Key(i));
	// Byte order would put "Player" first, since 'P' is 80 and 'i' is 105. The caseless order
	// compares i, p, w.
	EXPECT_EQ(order, (std::vector<std::string>{"info_player_start", "Player", "weapon_ghost"}));
	map.RemoveAt(info);
	EXPECT_FALSE(map.IsValidIndex(info));
	EXPECT_EQ(map.Count(), 2);
	EXPECT_EQ(map.LastInorder(), map.Find("weapon_ghost"));
	EXPECT_EQ(map.PrevInorder(map.LastInorder()), map.Find("player"));
}

TEST(UtlMap, DuplicateKeysAreKeptInInsertionOrder)
{
	CUtlMap<int, int> map(IntLess);
	map.Insert(5, 1);
	map.Insert(3, 0);
	map.Insert(5, 2);
	map.Insert(5, 3);
	EXPECT_EQ(map.Count(), 4);
	std::vector<int> values;
	for (auto i = map.FirstInorder(); i != map.InvalidIndex(); i = map.NextInorder(i))
		values.push_back(map[i]);
	EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));
	EXPECT_TRUE(map.Remove(5));
	EXPECT_TRUE(map.Remove(5));
	EXPECT_TRUE(map.Remove(5));
	EXPECT_FALSE(map.Remove(5));
	EXPECT_EQ(map.Count(), 1);
}

TEST(UtlMap, FunctorLessAndDefaultValues)
{
	// Orders by distance from a centre held in the comparator.
	struct ByDistance
	{
		int centre;
		bool operator()(const int &a, const int &b) const { return std::abs(a - centre) < std::abs(b - centre); }
	};
	// Distances from 10 are 10, 1, 3 and 20 for the keys 0, 9, 13 and 30, which gives the order 9,
	// 13, 0, 30.
	CUtlMap<int, std::vector<int> *, unsigned int, ByDistance> map(0, 0, ByDistance{10});
	for (int k : {0, 9, 13, 30})
		EXPECT_EQ(map[map.Insert(k)], nullptr);
	std::vector<int> keys;
	for (auto i = map.FirstInorder(); i != map.InvalidIndex(); i = map.NextInorder(i))
		keys.push_back(map.Key(i));
	EXPECT_EQ(keys, (std::vector<int>{9, 13, 0, 30}));
	EXPECT_EQ(map.InvalidIndex(), 0xFFFFFFFFu);

	map.RemoveAll();
	EXPECT_EQ(map.Count(), 0);
	EXPECT_EQ(map.Insert(1), 0u);
	map.Purge();
	EXPECT_EQ(map.MaxElement(), 0);
}
