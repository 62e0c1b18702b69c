// The host's journal of what reaches the clients: the host has no client to
// hear or see it, so sounds, temp entities, user messages, game events, light
// styles and decals are kept as typed entries, each with the server tick it
// was sent in, its kind, the player entity indices it went to (none for what
// goes to every client or to none in particular) and its fields (name and
// text value, in a fixed order per kind). host/JOURNAL.md lists the kinds
// and their fields.
//
// Tests read the entries; the console commands "host_journal [kind]
// [count]" (the last entries of that kind, or of every kind, all without a
// count) and "host_journal_file NAME" (every entry as one JSON object per
// line, into the run's write directory) show them. A new map starts an empty
// journal. A long match sends entries for as long as it runs: the journal
// keeps at most MAX_BYTES of them (the oldest go first), and each entry packs
// its fields into one block, so that a full journal stays small.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/hostapi.h"
#include "tier1/vector.h"

class CCommandArgs;
class IFileSystem;
class IRecipientFilter;

class HOST_API CHostJournal
{
public:
	// The journal's memory: one block taken when the first entry is added,
	// from which the entries' records, recipient lists and field blocks are
	// cut, and the blocks let go of, kept by size for the next ones. A
	// journal fills to its bound and then gives its new entries the room of
	// the ones it drops, so that noting what reaches the clients allocates
	// nothing for as long as the block lasts (past it, blocks come from the
	// heap and are kept the same way).
	class BlockPool
	{
	public:
		// The block's size: the bound, with room for the records, the lists'
		// unused room and the blocks kept by size.
		static constexpr size_t ARENA_BYTES = 1024 * 1024;
		// Blocks up to this size are kept; larger ones go back to the heap.
		static constexpr size_t LARGEST_KEPT = 64 * 1024;

		BlockPool() = default;
		// A pool whose block is of the size given (another user's memory).
		explicit BlockPool(size_t arenaBytes) : m_nArenaBytes(arenaBytes) {}
		BlockPool(const BlockPool &) = delete;
		BlockPool &operator=(const BlockPool &) = delete;
		~BlockPool();
		void *Take(size_t size);
		void Give(void *block, size_t size);

	private:
		// Sizes by class: multiples of 16 up to 512 bytes, then powers of two.
		static constexpr int CLASS_COUNT = 32 + 7;
		static int ClassOf(size_t size);
		static size_t ClassBytes(int sizeClass);

		struct FreeBlock
		{
			FreeBlock *m_pNext;
		};
		FreeBlock *m_Free[CLASS_COUNT] = {};
		size_t m_nArenaBytes = ARENA_BYTES;
		char *m_pArena = nullptr;
		size_t m_nArenaUsed = 0;
	};
	// Allocates from a pool (none: the heap). A copy of a container made
	// with it takes the heap, so that it may outlive the journal.
	template <class T>
	struct PoolAllocator
	{
		using value_type = T;
		using propagate_on_container_move_assignment = std::true_type;
		using propagate_on_container_swap = std::true_type;
		BlockPool *m_pPool = nullptr;
		PoolAllocator() = default;
		explicit PoolAllocator(BlockPool *pool) : m_pPool(pool) {}
		template <class U>
		PoolAllocator(const PoolAllocator<U> &other) : m_pPool(other.m_pPool)
		{
		}
		T *allocate(size_t count)
		{
			return static_cast<T *>(m_pPool ? m_pPool->Take(count * sizeof(T)) : ::operator new(count * sizeof(T)));
		}
		void deallocate(T *block, size_t count)
		{
			if (m_pPool)
				m_pPool->Give(block, count * sizeof(T));
			else
				::operator delete(block);
		}
		PoolAllocator select_on_container_copy_construction() const { return PoolAllocator(); }
		template <class U>
		bool operator==(const PoolAllocator<U> &other) const
		{
			return m_pPool == other.m_pPool;
		}
	};
	// An entry's recipients and its packed fields, in the journal's memory.
	using RecipientList = std::vector<int, PoolAllocator<int>>;
	using PackedText = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;

public:
	// The most the entries may hold (Entry::Bytes), the newest one aside.
	static constexpr size_t MAX_BYTES = 512 * 1024;

	// The spare list has its room from the start: the first entry dropped
	// when the journal fills takes none.
	CHostJournal() { m_Spare.reserve(MAX_SPARE); }

	// An entry's fields, names and text values in the order set, packed into
	// one block (each name and value preceded by its length). Reading them
	// gives (name, value) pairs.
	class Fields
	{
	public:
		using value_type = std::pair<std::string, std::string>;

		class const_iterator
		{
		public:
			using iterator_category = std::forward_iterator_tag;
			using value_type = Fields::value_type;
			using difference_type = std::ptrdiff_t;
			using pointer = void;
			using reference = value_type;

			const_iterator() = default;
			value_type operator*() const { return {std::string(Name()), std::string(Value())}; }
			std::string_view Name() const { return m_Name; }
			std::string_view Value() const { return m_Value; }
			const_iterator &operator++();
			const_iterator operator++(int);
			bool operator==(const const_iterator &other) const { return m_nAt == other.m_nAt && m_pPacked == other.m_pPacked; }

		private:
			friend class Fields;
			const_iterator(const PackedText *packed, size_t at);
			// Reads the field at m_nAt (none at the end).
			void Read();

			const PackedText *m_pPacked = nullptr;
			size_t m_nAt = 0;
			size_t m_nNext = 0;
			std::string_view m_Name;
			std::string_view m_Value;
		};
		using iterator = const_iterator;

		Fields() = default;
		explicit Fields(BlockPool *pool) : m_Packed(PoolAllocator<char>(pool)) {}

		void Append(std::string_view name, std::string_view value);
		const_iterator begin() const { return const_iterator(&m_Packed, 0); }
		const_iterator end() const { return const_iterator(&m_Packed, m_Packed.size()); }
		bool empty() const { return m_Packed.empty(); }
		size_t size() const;
		// The first field of the name; false when there is none.
		bool Find(std::string_view name, std::string_view *value) const;
		// The packed block.
		const PackedText &Packed() const { return m_Packed; }
		// Trades blocks with the caller: the fields take the block given
		// (its text included) and hand theirs back.
		void SwapBlock(PackedText &block) { m_Packed.swap(block); }

		bool operator==(const Fields &other) const { return m_Packed == other.m_Packed; }
		bool operator==(const std::vector<value_type> &pairs) const;

	private:
		PackedText m_Packed;
	};

	struct Entry
	{
		Entry() = default;
		// An entry whose lists take the pool's memory.
		explicit Entry(BlockPool *pool) : m_Recipients(PoolAllocator<int>(pool)), m_Fields(pool) {}

		int m_nTick = 0;
		std::string m_Kind;
		RecipientList m_Recipients;
		Fields m_Fields;

		// Appends a field (a text, a whole number, a number, a point).
		Entry &Set(const char *name, std::string_view value);
		Entry &Set(const char *name, const std::string &value);
		Entry &Set(const char *name, const char *value);
		Entry &Set(const char *name, int value);
		Entry &Set(const char *name, float value);
		Entry &Set(const char *name, const Vector &value);
		// The field's value; "" when the entry has none.
		std::string Field(const char *name) const;
		bool HasField(const char *name) const;
		// What the entry holds in memory: the record and the blocks its kind,
		// recipients and fields allocated.
		size_t Bytes() const;
	};

	// The tick entries are stamped with (the engine's globals).
	void SetClock(const int *tickCount) { m_pTickCount = tickCount; }
	// A new entry of the kind to the recipients; its fields are set on it
	// until the next one is added. Makes room first: the oldest entries go
	// until the others hold at most MAX_BYTES.
	Entry &Add(const char *kind, const std::vector<int> &recipients = {});
	// The same to the filter's recipients, in order.
	Entry &Add(const char *kind, IRecipientFilter &filter);
	// The filter's recipients, in order.
	static std::vector<int> RecipientsOf(IRecipientFilter &filter);
	// Whether the player entity index is among the filter's recipients.
	static bool HasRecipient(IRecipientFilter &filter, int index);

	using EntryQueue = std::deque<Entry, PoolAllocator<Entry>>;
	const EntryQueue &Entries() const { return m_Entries; }
	// The entries of one kind, in order.
	std::vector<const Entry *> OfKind(const char *kind) const;
	void Clear();
	// What the entries hold in memory (the sum of their Bytes).
	size_t Bytes() const;

	// One line per entry ("[tick] kind to 1,2: name=value ..."), the last
	// count entries of the kind (every kind for null or ""; all for a count
	// below 0), after a line with how many there are.
	std::string Describe(const char *kind, int count) const;
	// Every entry as a JSON object on a line of its own.
	std::string ToJsonLines() const;
	// Writes the JSON lines into the write directory; false when the name is
	// not a plain file name or the file cannot be written.
	bool WriteFile(IFileSystem *fileSystem, const char *name) const;

	// Registers (or removes) "host_journal" and "host_journal_file", which
	// read the journal given, write through the file system given and take
	// their words from the function given.
	static void RegisterCommands(CHostJournal *journal, IFileSystem *fileSystem, const CCommandArgs *(*args)());
	static void UnregisterCommands();

private:
	// Takes the newest entry's fields as complete, drops the oldest entries
	// while the rest hold too much, and adds an entry (an old one's room
	// when there is one).
	Entry &AddEntry(const char *kind);

	BlockPool m_Blocks;
	EntryQueue m_Entries{PoolAllocator<Entry>(&m_Blocks)};
	// The Bytes of every entry but the newest, counted once its fields are
	// set (when the next one is added), each entry's count beside it.
	std::deque<size_t, PoolAllocator<size_t>> m_EntryBytes{PoolAllocator<size_t>(&m_Blocks)};
	// Entries dropped, kept for their room (at most MAX_SPARE).
	static constexpr size_t MAX_SPARE = 64;
	std::vector<Entry> m_Spare;
	// The block a new entry's fields are written into (empty, with the room
	// the largest before it needed); a complete entry keeps an exact copy
	// and gives the block back, so that its growth is not paid again.
	PackedText m_WorkingFields{PoolAllocator<char>(&m_Blocks)};
	size_t m_nBytes = 0;
	const int *m_pTickCount = nullptr;
};

// Recipient lists read as plain lists of player indices.
inline bool operator==(const CHostJournal::RecipientList &list, const std::vector<int> &plain)
{
	return std::equal(list.begin(), list.end(), plain.begin(), plain.end());
}
