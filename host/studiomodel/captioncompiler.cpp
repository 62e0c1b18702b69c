/*
 * Builds the compiled caption file in memory from a token text. Compile parses the text, turns
 * each token into a Caption with its hash and wide text, and sorts the captions by hash. It then
 * gives each one a block and offset before any byte is written, because the header and directory
 * come first and need those numbers. Only after that are header, directory and texts appended to
 * m_Bytes in file order.
 */
#include "host/studiomodel/captioncompiler.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tier0/dbg.h"
#include "tier1/checksum_crc.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
constexpr int kHeaderBytes = 24;
constexpr int kEntryBytes = 12;
constexpr int kDataAlignment = 512;
constexpr int kMaxTextBytes = 65535;

// Folds A to Z by hand, so the hash does not depend on the locale, and the bytes of other UTF-8
// letters are hashed as they are.
uint32_t TokenHash(const char *name)
{
	std::string lower = name;
	for (char &c : lower)
	{
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, lower.data(), static_cast<int>(lower.size()));
	Crc32_Final(&crc);
	return crc;
}

void PutU32(std::string &out, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutU16(std::string &out, uint32_t value)
{
	out.push_back(static_cast<char>(value & 0xFF));
	out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The block and offset stay 0 until the captions are sorted, since the texts are placed in hash
// order.
struct Caption
{
	uint32_t hash;
	std::string name;
	std::vector<wchar> text; // with its terminator
	int block = 0;
	int offset = 0;
};
} // namespace

bool CCaptionCompiler::Compile(const char *fileName, const char *text, int blockSize)
{
	// Cleared before any check, so a failed call leaves no bytes or counts of an earlier one.
	m_Bytes.clear();
	m_nCaptions = m_nBlocks = m_nProblems = 0;
	if (!fileName)
		fileName = "";
	if (blockSize < MIN_BLOCK_SIZE || blockSize > MAX_BLOCK_SIZE)
	{
		Warning("%s: a block size is %d to %d bytes, not %d\n", fileName, MIN_BLOCK_SIZE, MAX_BLOCK_SIZE, blockSize);
		return false;
	}
	KeyValues *data = new KeyValues("lang");
	KeyValues *tokens = nullptr;
	// The tokens belong to the tree under data, so data is destroyed only after the loop that
	// reads them.
	if (text && data->LoadFromText(fileName, text))
		tokens = data->LookupKey("Tokens");
	if (!tokens || V_CompareNoCase(data->GetKeyNameText(), "lang") != 0)
	{
		Warning("%s: not a caption token file (\"lang\" with \"Tokens\")\n", fileName);
		data->Destroy();
		return false;
	}

	std::vector<Caption> captions;
	std::unordered_map<uint32_t, size_t> byHash;
	for (KeyValues *token = tokens->FirstValueChild(); token; token = token->NextValueSibling())
	{
		const char *name = token->GetKeyNameText();
		const char *value = token->ReadString(nullptr, "");
		// This first conversion only measures: "Hi" needs 3 units with its terminator, so 6 bytes.
		const int units = V_Utf8ToWide(value, -1, nullptr, 0);
		// The length must fit the directory's 16 bits: 32767 units make 65534 bytes and pass,
		// 32768 make 65536 and do not. As a text also ends within its block, its offset fits 16
		// bits even at the largest block size.
		if (units <= 0 || units * 2 > kMaxTextBytes || units * 2 > blockSize)
		{
			Warning("%s: caption %s is not UTF-8 or does not fit in one block; left out\n", fileName, name);
			++m_nProblems;
			continue;
		}
		Caption caption;
		caption.hash = TokenHash(name);
		caption.name = name;
		caption.text.resize(static_cast<size_t>(units));
		V_Utf8ToWide(value, -1, caption.text.data(), units);
		const auto found = byHash.find(caption.hash);
		Caption *same = found == byHash.end() ? nullptr : &captions[found->second];
		// A new hash is appended. The same name in any case replaces the caption in place, so the
		// index in byHash stays right. Another name with that hash is dropped, because the
		// directory holds only hashes and could not tell the two apart.
		if (!same)
		{
			byHash.emplace(caption.hash, captions.size());
			captions.push_back(std::move(caption));
		}
		else if (V_CompareNoCase(same->name.c_str(), name) == 0)
			*same = std::move(caption);
		else
		{
			Warning("%s: caption %s has the hash of %s; left out\n", fileName, name, same->name.c_str());
			++m_nProblems;
		}
	}
	data->Destroy();
	// Hashes are unique by now, so the order does not depend on how the sort treats equals.
	std::sort(captions.begin(), captions.end(), [](const Caption &a, const Caption &b) { return a.hash < b.hash; });

	// Texts in directory order, each in the block it fits in.
	int block = 0;
	int used = 0;
	for (Caption &caption : captions)
	{
		const int bytes = static_cast<int>(caption.text.size()) * 2;
		// Blocks are filled in order and a gap is not revisited. With 64-byte blocks, texts of 40,
		// 20 and 10 bytes go to block 0 at 0, block 0 at 40 and block 1 at 0, since 60 + 10
		// exceeds 64.
		if (used + bytes > blockSize)
		{
			++block;
			used = 0;
		}
		caption.block = block;
		caption.offset = used;
		used += bytes;
	}
	m_nCaptions = static_cast<int>(captions.size());
	m_nBlocks = captions.empty() ? 0 : block + 1;
	const int directoryEnd = kHeaderBytes + kEntryBytes * m_nCaptions;
	// Rounds up: 40 captions end the directory at 504 and give 512, 41 end it at 516 and give
	// 1024.
	const int dataOffset = (directoryEnd + kDataAlignment - 1) / kDataAlignment * kDataAlignment;

	m_Bytes.reserve(static_cast<size_t>(dataOffset) + static_cast<size_t>(m_nBlocks) * static_cast<size_t>(blockSize));
	m_Bytes.append("VCCD", 4);
	PutU32(m_Bytes, 1);
	PutU32(m_Bytes, static_cast<uint32_t>(m_nBlocks));
	PutU32(m_Bytes, static_cast<uint32_t>(blockSize));
	PutU32(m_Bytes, static_cast<uint32_t>(m_nCaptions));
	PutU32(m_Bytes, static_cast<uint32_t>(dataOffset));
	for (const Caption &caption : captions)
	{
		PutU32(m_Bytes, caption.hash);
		PutU32(m_Bytes, static_cast<uint32_t>(caption.block));
		PutU16(m_Bytes, static_cast<uint32_t>(caption.offset));
		PutU16(m_Bytes, static_cast<uint32_t>(caption.text.size() * 2));
	}
	m_Bytes.resize(static_cast<size_t>(dataOffset), '\0');
	for (const Caption &caption : captions)
	{
		const size_t at = static_cast<size_t>(dataOffset) + static_cast<size_t>(caption.block) * static_cast<size_t>(blockSize) +
						  static_cast<size_t>(caption.offset);
		// Fills the unused tail of the previous block. Captions are visited in ascending position,
		// so the size is at most the target and the text lands exactly there.
		if (m_Bytes.size() < at)
			m_Bytes.resize(at, '\0');
		for (wchar c : caption.text)
			PutU16(m_Bytes, static_cast<uint32_t>(c));
	}
	m_Bytes.resize(static_cast<size_t>(dataOffset) + static_cast<size_t>(m_nBlocks) * static_cast<size_t>(blockSize), '\0');
	return true;
}
