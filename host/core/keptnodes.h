// The nodes of an unordered map, kept from the entries the map dropped, for
// its next entries: a map emptied and filled again at every level start,
// with about as many entries each time, then allocates no node and no key
// (a kept node's key and value are assigned into, keeping their room). The
// records a level's tables let go are kept in lists the same way.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class Map>
class CKeptNodes
{
public:
	// Empties the map, keeping its nodes (their values are let go).
	void Drop(Map &map)
	{
		while (!map.empty())
		{
			m_Nodes.push_back(map.extract(map.begin()));
			m_Nodes.back().mapped() = typename Map::mapped_type();
		}
	}
	// Removes one entry, keeping its node; the entry's value is moved out.
	typename Map::mapped_type Take(Map &map, typename Map::iterator entry)
	{
		typename Map::node_type node = map.extract(entry);
		typename Map::mapped_type value = std::move(node.mapped());
		m_Nodes.push_back(std::move(node));
		return value;
	}
	// The entry of the key, made with a value-initialised value when the map
	// has none (as the map's operator[]).
	typename Map::mapped_type &Entry(Map &map, const typename Map::key_type &key)
	{
		const auto found = map.find(key);
		if (found != map.end())
			return found->second;
		if (m_Nodes.empty())
		{
			if constexpr (std::is_same_v<typename Map::key_type, std::string>)
			{
				// A new text key has room for the usual names from the start,
				// so that a kept node takes whichever key comes next.
				std::string room;
				room.reserve(key.size() > KEY_ROOM ? key.size() : KEY_ROOM);
				room.assign(key);
				return map.emplace(std::move(room), typename Map::mapped_type()).first->second;
			}
			else
				return map[key];
		}
		typename Map::node_type node = std::move(m_Nodes.back());
		m_Nodes.pop_back();
		node.key() = key;
		node.mapped() = typename Map::mapped_type();
		return map.insert(std::move(node)).position->second;
	}
	// Adds the key with the value unless the map holds the key already (as
	// the map's emplace).
	void Add(Map &map, const typename Map::key_type &key, const typename Map::mapped_type &value)
	{
		if (map.find(key) == map.end())
			Entry(map, key) = value;
	}

private:
	static constexpr size_t KEY_ROOM = 96;
	std::vector<typename Map::node_type> m_Nodes;
};

// The last of the kept records, or a new one when none is kept.
template <class T>
T *TakeSpareOrNew(std::vector<T *> &spares)
{
	if (spares.empty())
		return new T();
	T *record = spares.back();
	spares.pop_back();
	return record;
}
