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
// journal; at most MAX_ENTRIES are kept (the oldest go first).
#pragma once

#include <deque>
#include <string>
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
	static constexpr size_t MAX_ENTRIES = 16384;

	struct Entry
	{
		int m_nTick = 0;
		std::string m_Kind;
		std::vector<int> m_Recipients;
		std::vector<std::pair<std::string, std::string>> m_Fields;

		// Appends a field (a text, a whole number, a number, a point).
		Entry &Set(const char *name, const std::string &value);
		Entry &Set(const char *name, const char *value);
		Entry &Set(const char *name, int value);
		Entry &Set(const char *name, float value);
		Entry &Set(const char *name, const Vector &value);
		// The field's value; "" when the entry has none.
		const std::string &Field(const char *name) const;
		bool HasField(const char *name) const;
	};

	// The tick entries are stamped with (the engine's globals).
	void SetClock(const int *tickCount) { m_pTickCount = tickCount; }
	// A new entry of the kind to the recipients; its fields are set on it.
	Entry &Add(const char *kind, const std::vector<int> &recipients = {});
	// The filter's recipients, in order.
	static std::vector<int> RecipientsOf(IRecipientFilter &filter);

	const std::deque<Entry> &Entries() const { return m_Entries; }
	// The entries of one kind, in order.
	std::vector<const Entry *> OfKind(const char *kind) const;
	void Clear() { m_Entries.clear(); }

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
	std::deque<Entry> m_Entries;
	const int *m_pTickCount = nullptr;
};
