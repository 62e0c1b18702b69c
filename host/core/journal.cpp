/*
 * Records what reached the clients as entries of tick, kind, recipients and named text fields, and
 * renders them as console text or JSON lines. Add starts an entry and returns a reference for the
 * caller's Set calls; the next Add seals that entry, counts its bytes and drops the oldest while
 * the total exceeds MAX_BYTES. Fields sit in one packed block per entry, walked by const_iterator,
 * and BlockPool recycles those blocks and the recipient lists by size class. The console commands
 * find the journal through file-level pointers set by RegisterCommands and cleared by
 * UnregisterCommands.
 */
#include "host/core/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "engine/irecipientfilter.h"
#include "host/core/hostconsole.h"
#include "host/core/numbertext.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

// Turns off the sanitizer's vptr check, which inspects an object's dynamic type, for the functions
// that call into an IRecipientFilter; other checks stay on.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
// Borrowed, not owned, and null while the commands are unregistered; both command handlers return
// at once then.
CHostJournal *s_pCommandJournal = nullptr;
const CCommandArgs *(*s_pfnArgs)() = nullptr;

// Longest journal file name.
constexpr size_t kMaxFileName = 128;

// A value as the printed line shows it: quoted when it holds a blank, a
// quote or nothing.
std::string Printable(std::string_view value)
{
	if (!value.empty() && value.find_first_of(" \t\"\n") == std::string_view::npos)
		return std::string(value);
	std::string quoted = "\"";
	for (char c : value)
	{
		if (c == '"')
			quoted += "\\\"";
		else if (c == '\n')
			quoted += "\\n";
		else
			quoted += c;
	}
	return quoted + "\"";
}

std::string JsonString(std::string_view text)
{
	std::string out = "\"";
	for (unsigned char c : text)
	{
		switch (c)
		{
		case '"':
			out += "\\\"";
			break;
		case '\\':
			out += "\\\\";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		case '\t':
			out += "\\t";
			break;
		default:
			if (c < 0x20 || c >= 0x7F)
			{
				char escape[8];
				// Six characters and the terminator, which fits the eight bytes.
				snprintf(escape, sizeof(escape), "\\u%04x", c);
				out += escape;
			}
			else
			{
				out += static_cast<char>(c);
			}
		}
	}
	return out + "\"";
}

bool IsPlainFileName(const char *name)
{
	// "." has to be refused by name because the character test below would let it through. ".." is
	// refused anywhere, so "a..b" fails too.
	if (!name || !name[0] || strlen(name) > kMaxFileName || !strcmp(name, ".") || strstr(name, ".."))
		return false;
	for (const char *c = name; *c; ++c)
	{
		// Slashes, backslashes and colons are not in the list, so a name cannot lead into another
		// directory or drive.
		const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
			*c == '_' || *c == '-' || *c == '.';
		if (!allowed)
			return false;
	}
	return true;
}

void JournalCommand()
{
	if (!s_pCommandJournal || !s_pfnArgs)
		return;
	const CCommandArgs *args = s_pfnArgs();
	const char *kind = args && args->ArgC() > 1 ? args->Arg(1) : nullptr;
	// A missing count becomes -1, which Describe takes as no limit. Text that is not a number
	// gives 0 from atoi, and then only the heading line is printed.
	const int count = args && args->ArgC() > 2 ? atoi(args->Arg(2)) : -1;
	CHostConsole::PrintLong(s_pCommandJournal->Describe(kind, count));
}

IFileSystem *s_pJournalFileSystem = nullptr;

void JournalFileCommand()
{
	if (!s_pCommandJournal || !s_pfnArgs)
		return;
	const CCommandArgs *args = s_pfnArgs();
	if (!args || args->ArgC() != 2)
	{
		Msg("Usage: host_journal_file <name>\n");
		return;
	}
	if (!s_pCommandJournal->WriteFile(s_pJournalFileSystem, args->Arg(1)))
		Warning("host_journal_file: cannot write \"%s\" (a plain file name is needed)\n", args->Arg(1));
}

ConCommand host_journal_command("host_journal", JournalCommand,
	"Print what reached the clients: host_journal [kind] [count]", FCVAR_UNLINKED);
ConCommand host_journal_file_command("host_journal_file", JournalFileCommand,
	"Write the journal as JSON lines into the run directory: host_journal_file <name>", FCVAR_UNLINKED);
} // namespace

namespace
{
// Lengths in the packed fields: seven bits a byte, low bits first, the top
// bit set on every byte but the last.
void AppendLength(CHostJournal::PackedText &packed, size_t length)
{
	// Length 300 is written as 0xAC 0x02: the low seven bits (44) with the top bit set, then 300
	// >> 7 = 2. Lengths below 128 take a single byte.
	while (length >= 0x80)
	{
		packed += static_cast<char>((length & 0x7F) | 0x80);
		length >>= 7;
	}
	packed += static_cast<char>(length);
}

// Reads a length at `at` and the text after it; false past the end of the
// block (only the block's end stops a well-formed read).
bool ReadPackedText(std::string_view packed, size_t &at, std::string_view &text)
{
	size_t length = 0;
	for (int shift = 0;; shift += 7)
	{
		// Tested before each byte is read, so a length cut off by the block's end fails instead of
		// reading past it. The shift limit ends a run of continuation bytes after ten.
		if (at >= packed.size() || shift > 63)
			return false;
		const unsigned char byte = static_cast<unsigned char>(packed[at++]);
		length |= static_cast<size_t>(byte & 0x7F) << shift;
		if (!(byte & 0x80))
			break;
	}
	// Compared by subtraction because at + length could wrap around for a huge length; at never
	// exceeds the size here.
	if (length > packed.size() - at)
		return false;
	text = packed.substr(at, length);
	at += length;
	return true;
}

// The bytes a string allocated beside itself (none while it is short enough
// to be kept inside).
template <class Text>
size_t HeapBytes(const Text &text)
{
	// A short string keeps its characters within the string object, so a data pointer inside the
	// object's own bytes means nothing was allocated. Otherwise the terminator adds one to the
	// capacity.
	const auto data = reinterpret_cast<uintptr_t>(text.data());
	const auto self = reinterpret_cast<uintptr_t>(&text);
	const bool inside = data >= self && data < self + sizeof(text);
	return inside ? 0 : text.capacity() + 1;
}
} // namespace

CHostJournal::Fields::const_iterator::const_iterator(const PackedText *packed, size_t at)
	: m_pPacked(packed), m_nAt(at)
{
	Read();
}

// Decodes the pair at m_nAt and notes where the next one starts. The name and value are views into
// the packed block, so they are valid only until that block is changed or freed.
void CHostJournal::Fields::const_iterator::Read()
{
	// At the end, m_nNext stays equal to m_nAt, so a further increment does not move.
	m_nNext = m_nAt;
	m_Name = {};
	m_Value = {};
	if (!m_pPacked || m_nAt >= m_pPacked->size())
		return;
	size_t at = m_nAt;
	if (ReadPackedText(*m_pPacked, at, m_Name) && ReadPackedText(*m_pPacked, at, m_Value))
		m_nNext = at;
	else
		m_nNext = m_pPacked->size();
}

CHostJournal::Fields::const_iterator &CHostJournal::Fields::const_iterator::operator++()
{
	m_nAt = m_nNext;
	Read();
	return *this;
}

CHostJournal::Fields::const_iterator CHostJournal::Fields::const_iterator::operator++(int)
{
	const_iterator before = *this;
	++*this;
	return before;
}

// Appends without looking for an earlier field of that name. Setting a name twice keeps both
// pairs, and Find returns the first.
void CHostJournal::Fields::Append(std::string_view name, std::string_view value)
{
	AppendLength(m_Packed, name.size());
	m_Packed.append(name);
	AppendLength(m_Packed, value.size());
	m_Packed.append(value);
}

size_t CHostJournal::Fields::size() const
{
	size_t count = 0;
	for (auto it = begin(); it != end(); ++it)
		count++;
	return count;
}

bool CHostJournal::Fields::Find(std::string_view name, std::string_view *value) const
{
	for (auto it = begin(); it != end(); ++it)
	{
		if (it.Name() == name)
		{
			if (value)
				*value = it.Value();
			return true;
		}
	}
	return false;
}

// Order counts: the same pairs in another order compare unequal. The last test catches fields left
// over after the pairs run out.
bool CHostJournal::Fields::operator==(const std::vector<value_type> &pairs) const
{
	auto it = begin();
	for (const auto &[name, value] : pairs)
	{
		if (it == end() || it.Name() != name || it.Value() != value)
			return false;
		++it;
	}
	return it == end();
}

// The values are formatted on the stack and appended: a field allocates
// only when its entry's block grows.
CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, std::string_view value)
{
	m_Fields.Append(name ? name : "", value);
	return *this;
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, const std::string &value)
{
	return Set(name, std::string_view(value));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, const char *value)
{
	return Set(name, std::string_view(value ? value : ""));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, int value)
{
	char text[16];
	// to_chars writes no terminator, so the length comes from the end pointer. The longest int,
	// -2147483648, needs 11 characters.
	char *end = std::to_chars(text, text + sizeof(text), value).ptr;
	return Set(name, std::string_view(text, static_cast<size_t>(end - text)));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, float value)
{
	char text[64];
	char *end = WriteGeneral(text, text + sizeof(text), value);
	return Set(name, std::string_view(text, static_cast<size_t>(end - text)));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, const Vector &value)
{
	char text[64];
	char *end = WriteGeneralTriple(text, text + sizeof(text), value.x, value.y, value.z);
	return Set(name, std::string_view(text, static_cast<size_t>(end - text)));
}

// A missing field and an empty one both give an empty string; HasField tells them apart.
std::string CHostJournal::Entry::Field(const char *name) const
{
	std::string_view value;
	return m_Fields.Find(name ? name : "", &value) ? std::string(value) : std::string();
}

bool CHostJournal::Entry::HasField(const char *name) const
{
	return m_Fields.Find(name ? name : "", nullptr);
}

// Counts capacities rather than lengths, since the limit is on memory held, not on text stored.
size_t CHostJournal::Entry::Bytes() const
{
	return sizeof(Entry) + HeapBytes(m_Kind) + m_Recipients.capacity() * sizeof(int) + HeapBytes(m_Fields.Packed());
}

// Classes 0 to 31 step by 16 bytes up to 512; from 32 on they double from 1024. A size of 40 gives
// (40 - 1) / 16 = 2, a 48-byte block; 3000 passes 1024 and 2048 and gives class 34, a 4096-byte
// block. ClassBytes is the inverse and must change together with this.
int CHostJournal::BlockPool::ClassOf(size_t size)
{
	if (size <= 512)
		return size ? static_cast<int>((size - 1) / 16) : 0;
	int sizeClass = 32;
	for (size_t bytes = 1024; bytes < size; bytes *= 2)
		++sizeClass;
	return sizeClass;
}

size_t CHostJournal::BlockPool::ClassBytes(int sizeClass)
{
	return sizeClass < 32 ? static_cast<size_t>(sizeClass + 1) * 16 : static_cast<size_t>(1024) << (sizeClass - 32);
}

CHostJournal::BlockPool::~BlockPool()
{
	// Every block is back by now (the journal's containers go first): the
	// ones that came from the heap go back to it with the arena.
	for (FreeBlock *&list : m_Free)
	{
		while (list)
		{
			FreeBlock *block = list;
			// The link is stored in the block itself, so it is read before the block is deleted.
			// Blocks inside the arena are skipped because they are parts of one allocation.
			list = block->m_pNext;
			const char *at = reinterpret_cast<const char *>(block);
			if (!m_pArena || at < m_pArena || at >= m_pArena + m_nArenaBytes)
				::operator delete(block);
		}
	}
	::operator delete(m_pArena);
}

// Tries the class's free list, then the unused end of the arena, then the heap. Class sizes are
// multiples of 16, so blocks cut from the arena stay 16-byte aligned relative to its start.
void *CHostJournal::BlockPool::Take(size_t size)
{
	if (size > LARGEST_KEPT)
		return ::operator new(size);
	const int sizeClass = ClassOf(size);
	if (FreeBlock *block = m_Free[sizeClass])
	{
		m_Free[sizeClass] = block->m_pNext;
		return block;
	}
	const size_t bytes = ClassBytes(sizeClass);
	if (!m_pArena)
		m_pArena = static_cast<char *>(::operator new(m_nArenaBytes));
	if (m_nArenaBytes - m_nArenaUsed >= bytes)
	{
		void *block = m_pArena + m_nArenaUsed;
		m_nArenaUsed += bytes;
		return block;
	}
	return ::operator new(bytes);
}

// The size must fall in the same class as the one passed to Take, because it alone decides which
// list the block joins, or whether it goes straight back to the heap.
void CHostJournal::BlockPool::Give(void *block, size_t size)
{
	if (!block)
		return;
	if (size > LARGEST_KEPT)
	{
		::operator delete(block);
		return;
	}
	const int sizeClass = ClassOf(size);
	// The list node is built in the freed block's own memory, so keeping a block costs nothing
	// extra.
	FreeBlock *freed = new (block) FreeBlock{m_Free[sizeClass]};
	m_Free[sizeClass] = freed;
}

CHostJournal::Entry &CHostJournal::AddEntry(const char *kind)
{
	// The newest entry is complete now: it keeps an exact copy of its
	// fields and gives the working block back, and is counted; then the
	// oldest go while the rest hold too much, a few kept for their records.
	if (!m_Entries.empty())
	{
		Entry &newest = m_Entries.back();
		// After the two swaps the entry owns the exact copy and m_WorkingFields has the roomy
		// block back, emptied for the next entry. Set calls made on the old reference after this
		// point would not be counted in m_nBytes.
		PackedText exact(newest.m_Fields.Packed(), PoolAllocator<char>(&m_Blocks));
		newest.m_Fields.SwapBlock(exact);
		m_WorkingFields.swap(exact);
		m_WorkingFields.clear();
		m_EntryBytes.push_back(newest.Bytes());
		m_nBytes += m_EntryBytes.back();
	}
	// m_EntryBytes has one size per sealed entry, in the order of m_Entries. Subtracting the
	// stored size, not a fresh one, keeps m_nBytes their exact sum. An entry that is larger than
	// MAX_BYTES by itself is dropped here, as soon as the next one is added.
	while (m_nBytes > MAX_BYTES && !m_EntryBytes.empty())
	{
		m_nBytes -= m_EntryBytes.front();
		m_EntryBytes.pop_front();
		if (m_Spare.size() < MAX_SPARE)
		{
			m_Spare.push_back(std::move(m_Entries.front()));
		}
		m_Entries.pop_front();
	}
	if (m_Spare.empty())
		m_Entries.emplace_back(&m_Blocks).m_Fields.SwapBlock(m_WorkingFields);
	else
	{
		// A dropped entry's record serves the new one. Its recipient list and
		// fields go back to the pool by size, where the next entries of those
		// sizes find them (kept, a frame's small note would hold the room of
		// the long sound it replaced, and the sounds after it would take new
		// room), and it is written into the working block as a new entry is.
		Entry &reused = m_Entries.emplace_back(std::move(m_Spare.back()));
		m_Spare.pop_back();
		RecipientList{PoolAllocator<int>(&m_Blocks)}.swap(reused.m_Recipients);
		PackedText dropped{PoolAllocator<char>(&m_Blocks)};
		reused.m_Fields.SwapBlock(dropped);
		reused.m_Fields.SwapBlock(m_WorkingFields);
	}
	Entry &entry = m_Entries.back();
	entry.m_nTick = m_pTickCount ? *m_pTickCount : 0;
	entry.m_Kind = kind ? kind : "";
	return entry;
}

CHostJournal::Entry &CHostJournal::Add(const char *kind, const std::vector<int> &recipients)
{
	Entry &entry = AddEntry(kind);
	entry.m_Recipients.assign(recipients.begin(), recipients.end());
	return entry;
}

NO_DYNAMIC_TYPE_CHECK CHostJournal::Entry &CHostJournal::Add(const char *kind, IRecipientFilter &filter)
{
	Entry &entry = AddEntry(kind);
	// A negative count is raised to 0 first; cast directly to size_t it would ask for an enormous
	// reserve.
	entry.m_Recipients.reserve(static_cast<size_t>(std::max(filter.RecipientCount(), 0)));
	for (int i = 0; i < filter.RecipientCount(); i++)
		entry.m_Recipients.push_back(filter.RecipientAt(i));
	return entry;
}

// Entries, sizes and total are reset together: sizes left behind would make AddEntry drop entries
// that no longer exist.
void CHostJournal::Clear()
{
	m_Entries.clear();
	m_EntryBytes.clear();
	m_Spare.clear();
	m_nBytes = 0;
}

size_t CHostJournal::Bytes() const
{
	// The newest entry is still being filled and is not in m_nBytes, so it is measured at each
	// call.
	return m_nBytes + (m_Entries.empty() ? 0 : m_Entries.back().Bytes());
}

NO_DYNAMIC_TYPE_CHECK std::vector<int> CHostJournal::RecipientsOf(IRecipientFilter &filter)
{
	std::vector<int> recipients;
	for (int i = 0; i < filter.RecipientCount(); i++)
		recipients.push_back(filter.RecipientAt(i));
	return recipients;
}

NO_DYNAMIC_TYPE_CHECK bool CHostJournal::HasRecipient(IRecipientFilter &filter, int index)
{
	for (int i = 0; i < filter.RecipientCount(); i++)
	{
		if (filter.RecipientAt(i) == index)
			return true;
	}
	return false;
}

// The pointers lead into the journal and last only until the entry is dropped by a later Add or by
// Clear. A null kind matches entries with an empty kind, whereas Describe takes it to mean all
// kinds.
std::vector<const CHostJournal::Entry *> CHostJournal::OfKind(const char *kind) const
{
	std::vector<const Entry *> found;
	for (const Entry &entry : m_Entries)
	{
		if (entry.m_Kind == (kind ? kind : ""))
			found.push_back(&entry);
	}
	return found;
}

std::string CHostJournal::Describe(const char *kind, int count) const
{
	std::vector<const Entry *> selected;
	for (const Entry &entry : m_Entries)
	{
		if (!kind || !kind[0] || entry.m_Kind == kind)
			selected.push_back(&entry);
	}
	size_t first = 0;
	// Keeps the newest ones: with 5 selected and a count of 2, first is 3 and entries 3 and 4 are
	// printed.
	if (count >= 0 && static_cast<size_t>(count) < selected.size())
		first = selected.size() - static_cast<size_t>(count);

	std::string text = std::to_string(selected.size() - first) + " journal entries\n";
	for (size_t i = first; i < selected.size(); i++)
	{
		const Entry &entry = *selected[i];
		text += "[" + std::to_string(entry.m_nTick) + "] " + entry.m_Kind;
		if (!entry.m_Recipients.empty())
		{
			text += " to ";
			for (size_t r = 0; r < entry.m_Recipients.size(); r++)
				text += (r ? "," : "") + std::to_string(entry.m_Recipients[r]);
		}
		text += ":";
		for (auto field = entry.m_Fields.begin(); field != entry.m_Fields.end(); ++field)
			text += " " + std::string(field.Name()) + "=" + Printable(field.Value());
		text += "\n";
	}
	return text;
}

std::string CHostJournal::ToJsonLines() const
{
	std::string text;
	for (const Entry &entry : m_Entries)
	{
		// Tick and recipients are written as numbers, but every field value is a JSON string, even
		// one set from an int or float, since the packed fields hold only text.
		text += "{\"tick\":" + std::to_string(entry.m_nTick) + ",\"kind\":" + JsonString(entry.m_Kind) +
			",\"recipients\":[";
		for (size_t r = 0; r < entry.m_Recipients.size(); r++)
			text += (r ? "," : "") + std::to_string(entry.m_Recipients[r]);
		text += "],\"fields\":{";
		for (auto field = entry.m_Fields.begin(); field != entry.m_Fields.end(); ++field)
			text += (field == entry.m_Fields.begin() ? "" : ",") + JsonString(field.Name()) + ":" + JsonString(field.Value());
		text += "}}\n";
	}
	return text;
}

bool CHostJournal::WriteFile(IFileSystem *fileSystem, const char *name) const
{
	if (!fileSystem || !IsPlainFileName(name))
		return false;
	FileHandle_t file = fileSystem->Open(name, "wt", nullptr);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const std::string text = ToJsonLines();
	// A short write counts as failure, and the file is closed either way.
	const bool written = fileSystem->Write(text.data(), static_cast<int>(text.size()), file) == static_cast<int>(text.size());
	fileSystem->Close(file);
	return written;
}

// Keeps the pointers without owning them, so the journal and file system must outlive the
// registration. A second call redirects both commands to the new journal.
void CHostJournal::RegisterCommands(CHostJournal *journal, IFileSystem *fileSystem, const CCommandArgs *(*args)())
{
	s_pCommandJournal = journal;
	s_pJournalFileSystem = fileSystem;
	s_pfnArgs = args;
	GetCVarIF()->RegisterConCommandBase(&host_journal_command);
	GetCVarIF()->RegisterConCommandBase(&host_journal_file_command);
}

void CHostJournal::UnregisterCommands()
{
	// The commands are removed before the pointers they use are cleared.
	GetCVarIF()->UnregisterConCommandBase(&host_journal_command);
	GetCVarIF()->UnregisterConCommandBase(&host_journal_file_command);
	s_pCommandJournal = nullptr;
	s_pJournalFileSystem = nullptr;
	s_pfnArgs = nullptr;
}
