// Key-value text through the reader, then the writers: the text is parsed
// (with escapes when the first byte is odd, and "#include" served by a file
// system that answers every name with the same input, 24 times a load),
// saved as text and
// parsed again, and written in the binary form, read back and written again,
// which must give the same bytes; so must a copy of the loaded keys. The same
// text is then read as an activity remap file, twice (the second time from
// the cache): both reads must hand out the same records, each list owning
// its own extra blocks.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/ifilesystem.h"
#include "game_shared/animation/activityregistry.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

namespace
{
class CFuzzFileSystem final : public IFileSystem
{
public:
	CFuzzFileSystem(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}

	FileHandle_t Open(const char *, const char *options, const char *) override
	{
		if (!options || options[0] != 'r')
			return FILESYSTEM_INVALID_HANDLE;
		// The input is served a bounded number of times: past the include
		// depth limit (8), but far from the 256 files a load may include,
		// which would make every input that names "#include" parse itself
		// hundreds of times (the unit tests cover that limit).
		if (m_nServed >= kMaxServed)
			return FILESYSTEM_INVALID_HANDLE;
		++m_nServed;
		++m_nOpen;
		return new size_t(0);
	}
	void Close(FileHandle_t file) override
	{
		--m_nOpen;
		delete static_cast<size_t *>(file);
	}
	int Read(void *output, int size, FileHandle_t file) override
	{
		size_t &pos = *static_cast<size_t *>(file);
		size_t n = m_nSize - pos;
		if (n > static_cast<size_t>(size))
			n = static_cast<size_t>(size);
		if (n)
			memcpy(output, m_pData + pos, n);
		pos += n;
		return static_cast<int>(n);
	}
	int Write(const void *, int, FileHandle_t) override { return 0; }
	unsigned int Size(FileHandle_t) override { return static_cast<unsigned int>(m_nSize); }
	unsigned int GetReadAlignment(FileHandle_t) override { return 0; }
	void *AllocAlignedReadBuffer(FileHandle_t, unsigned int size) override { return malloc(size ? size : 1); }
	void FreeAlignedReadBuffer(void *buffer) override { free(buffer); }

	// Each load gets its own count of served files.
	void StartLoad() { m_nServed = 0; }

	int m_nOpen = 0;

private:
	static constexpr int kMaxServed = 24;
	int m_nServed = 0;
	const uint8_t *m_pData;
	size_t m_nSize;
};

void CheckBinaryRoundTrip(KeyValues *kv)
{
	CUtlByteBuffer first;
	if (!kv->WriteBinary(first))
		abort();
	KeyValues *back = new KeyValues("");
	if (!back->ReadBinary(first))
		abort();
	CUtlByteBuffer second;
	if (!back->WriteBinary(second))
		abort();
	if (second.TellMaxPut() != first.TellMaxPut() ||
		memcmp(first.Base(), second.Base(), static_cast<size_t>(first.TellMaxPut())) != 0)
		abort();
	back->Destroy();
}

// Registers the shared activities the bytes name (in any case; every shared
// name is "ACT_" and letters, digits and underscores), each with its number,
// and the list's last one, which makes the highest number the whole list's.
// A remap file (no escapes: the bytes are the names) looks up only names it
// holds, so its records, and the private numbers its unknown names get, are
// those of the whole list, without registering a thousand names into the
// sorted dictionary for every input, which took most of an input's time.
void RegisterNamedSharedActivities(const uint8_t *data, size_t size)
{
	static const std::unordered_map<std::string, int> s_Numbers = [] {
		std::unordered_map<std::string, int> numbers;
		for (int number = 0; number < SHARED_ACTIVITY_COUNT; number++)
		{
			std::string name = SharedActivityName(number);
			for (char &c : name)
				c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
			numbers.emplace(name, number);
		}
		return numbers;
	}();
	std::set<int> named = {SHARED_ACTIVITY_COUNT - 1};
	static const char kPrefix[] = "act_";
	for (size_t i = 0; i + 4 <= size; i++)
	{
		size_t end = 0;
		while (end < 4 && tolower(data[i + end]) == kPrefix[end])
			end++;
		if (end < 4)
			continue;
		std::string token(kPrefix);
		for (end = i + 4; end < size && (isalnum(data[end]) || data[end] == '_'); end++)
			token += static_cast<char>(tolower(data[end]));
		const auto found = s_Numbers.find(token);
		if (found != s_Numbers.end())
			named.insert(found->second);
	}
	for (int number : named)
		AddActivityEntry(SharedActivityName(number), number, false);
}

void CheckRemapFile(CFuzzFileSystem *fileSystem, const uint8_t *data, size_t size)
{
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = fileSystem;
	FreeActivityRegistry();
	ResetActivityNumbering();
	RegisterNamedSharedActivities(data, size);
	CUtlVector<ActivityRemapRecord> first, second;
	fileSystem->StartLoad();
	LoadActivityRemapFile("scripts/remap.txt", "remap", first);
	fileSystem->StartLoad();
	LoadActivityRemapFile("SCRIPTS/remap.txt", "remap", second);
	if (first.Count() != second.Count())
		abort();
	for (int i = 0; i < first.Count(); i++)
	{
		if (first[i].m_nActivity != second[i].m_nActivity ||
			first[i].m_nMappedActivity != second[i].m_nMappedActivity ||
			(first[i].m_pExtra != nullptr) != (second[i].m_pExtra != nullptr) ||
			(first[i].m_pExtra && first[i].m_pExtra == second[i].m_pExtra))
			abort();
	}
	first.Purge();
	FreeActivityRegistry();
	second.Purge();
	g_pFullFileSystem = saved;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	const bool escapes = size > 0 && (data[0] & 1);
	CFuzzFileSystem fileSystem(data, size);

	CUtlByteBuffer text(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY | CUtlByteBuffer::TEXT_BUFFER);
	KeyValues *kv = new KeyValues("fuzz");
	kv->SetUsesEscapes(escapes);
	kv->LoadFromBuffer("fuzz/input.txt", text, &fileSystem, "GAME");
	if (fileSystem.m_nOpen != 0)
		abort();

	CUtlByteBuffer saved(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	kv->SaveToBuffer(saved);
	KeyValues *reloaded = new KeyValues("");
	reloaded->SetUsesEscapes(escapes);
	reloaded->LoadFromBuffer("fuzz/saved.txt", saved);
	reloaded->Destroy();

	CheckBinaryRoundTrip(kv);

	// Copies of what loaded must write the same binary form.
	KeyValues *copy = new KeyValues("");
	copy->CopyFrom(*kv);
	CUtlByteBuffer original, copied;
	kv->WriteBinary(original);
	copy->WriteBinary(copied);
	if (original.TellMaxPut() != copied.TellMaxPut() ||
		memcmp(original.Base(), copied.Base(), static_cast<size_t>(original.TellMaxPut())) != 0)
		abort();
	copy->Destroy();
	kv->Duplicate()->Destroy();
	kv->Destroy();

	SpewOutputFunc(QuietSpew);
	CheckRemapFile(&fileSystem, data, size);
	return 0;
}
