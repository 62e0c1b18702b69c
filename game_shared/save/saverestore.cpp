#include "game_shared/save/saverestore.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "game_shared/save/savememory.h"
#include "sharedsave.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/asciichars.h"
#include "tier1/strtools.h"

void *SaveAllocMemory(size_t count, size_t size)
{
	return engine ? engine->SaveAllocMemory(count, size) : nullptr;
}

void SaveFreeMemory(void *memory)
{
	if (engine)
		engine->SaveFreeMemory(memory);
}

// Records are written in the machine's byte order; the saved format is
// little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved games are little-endian");
static_assert(sizeof(Vector) == 12 && sizeof(Quaternion) == 16, "vectors are saved as packed floats");
static_assert(sizeof(Matrix4x4) == 64 && sizeof(Matrix3x4) == 48, "matrices are saved as packed floats");
static_assert(sizeof(bool) == 1 && sizeof(CBaseHandle) == 4, "booleans and handles are saved as they lie");

// The largest text a function name or a text record is copied through.
static const int SAVERESTORE_TEXT_SCRATCH = 1024;

namespace
{
// The class symbol of the last field set a reader found where expected.
int s_nLastMatchingClassSymbol = -1;

float FloatFromBits(uint32 bits)
{
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

bool IsLargestVector(const Vector &v)
{
	return v.x == SAVERESTORE_LARGEST_FLOAT && v.y == SAVERESTORE_LARGEST_FLOAT && v.z == SAVERESTORE_LARGEST_FLOAT;
}

// The tick of a time, rounded; times outside the tick range give 0.
int32 RoundedTicks(double time, double interval)
{
	if (!(interval > 0.0))
		return 0;
	double ticks = time / interval + 0.5;
	if (!(ticks > -2147483648.0 && ticks < 2147483647.0))
		return 0;
	return static_cast<int32>(ticks);
}

float CurrentTickInterval()
{
	return gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f;
}

// Whether all the bytes are zero: the common sizes in one or two loads,
// others eight bytes at a time, then the rest.
inline bool AllBytesZero(const void *data, int size)
{
	const uint8 *bytes = static_cast<const uint8 *>(data);
	switch (size)
	{
	case 1:
		return !bytes[0];
	case 4:
	{
		uint32 word;
		memcpy(&word, bytes, 4);
		return !word;
	}
	case 12:
	{
		uint64 low;
		uint32 high;
		memcpy(&low, bytes, 8);
		memcpy(&high, bytes + 8, 4);
		return !(low | high);
	}
	default:
		break;
	}
	int i = 0;
	for (; i + 8 <= size; i += 8)
	{
		uint64 word;
		memcpy(&word, bytes + i, 8);
		if (word)
			return false;
	}
	for (; i < size; i++)
	{
		if (bytes[i])
			return false;
	}
	return true;
}

// The element size of the types saved as their own bytes in one named record
// (floats, vectors, quaternions, integers, booleans, shorts, characters,
// colours, matrices, intervals); 0 for the types written any other way.
constexpr int8 kRawElementSize[FIELD_TYPECOUNT] = {0, 4, 0, 12, 16, 4, 1, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 64, 0, 0, 8, 0, 0};

// A field's bytes copied or cleared: most fields are a few bytes, and the
// common sizes as fixed copies need no call into the library.
inline void CopyFieldBytes(void *destination, const void *source, size_t bytes)
{
	switch (bytes)
	{
	case 4: memcpy(destination, source, 4); break;
	case 8: memcpy(destination, source, 8); break;
	case 12: memcpy(destination, source, 12); break;
	case 16: memcpy(destination, source, 16); break;
	default: memcpy(destination, source, bytes); break;
	}
}

inline void ClearFieldBytes(void *destination, size_t bytes)
{
	switch (bytes)
	{
	case 1: memset(destination, 0, 1); break;
	case 4: memset(destination, 0, 4); break;
	case 8: memset(destination, 0, 8); break;
	case 12: memset(destination, 0, 12); break;
	case 16: memset(destination, 0, 16); break;
	case 48: memset(destination, 0, 48); break;
	default: memset(destination, 0, bytes); break;
	}
}

// Width to twice width bytes copied as their first and last width bytes
// (overlapping in the middle), both read before either is written.
template <int Width>
__attribute__((always_inline)) inline void CopyOverlapping(uint8 *destination, const uint8 *source, int size)
{
	uint8 head[Width], tail[Width];
	memcpy(head, source, Width);
	memcpy(tail, source + size - Width, Width);
	memcpy(destination, head, Width);
	memcpy(destination + size - Width, tail, Width);
}

// A record's body copied: bodies are mostly a few dozen bytes, copied as two
// overlapping words of the largest size that fits (no call into the
// library); longer ones through memcpy.
__attribute__((always_inline)) inline void CopyRecordBody(uint8 *destination, const void *source, int size)
{
	const uint8 *from = static_cast<const uint8 *>(source);
	if (size >= 16 && size <= 32)
		CopyOverlapping<16>(destination, from, size);
	else if (size >= 8 && size < 16)
		CopyOverlapping<8>(destination, from, size);
	else if (size >= 4 && size < 8)
		CopyOverlapping<4>(destination, from, size);
	else if (size > 32)
		memcpy(destination, from, static_cast<size_t>(size));
	else
	{
		for (int i = 0; i < size; i++)
			destination[i] = from[i];
	}
}

// A record header at out: the size, then the symbol, 16 bits each, low byte
// first.
__attribute__((always_inline)) inline void WriteRecordHeader(uint8 *out, int symbol, int size)
{
	const uint32 header = static_cast<uint32>(static_cast<uint16>(size)) |
		(static_cast<uint32>(static_cast<uint16>(symbol)) << 16);
	memcpy(out, &header, 4);
}

// Whether a named record can go in without the writer's reporting path: its
// name has a slot, its size fits a short and the data area has room for it.
inline bool RecordFits(int symbol, int size, int available)
{
	return symbol >= 0 && size >= 0 && size <= 32767 && size <= available - 4;
}

// A named record written at the buffer's position when it fits; false
// (nothing written) otherwise.
inline bool PutRecord(CSaveRestoreBuffer *buffer, int symbol, int size, const void *data)
{
	if (!RecordFits(symbol, size, buffer->BytesAvailable()))
		return false;
	uint8 *out = reinterpret_cast<uint8 *>(buffer->m_pCurrentData);
	WriteRecordHeader(out, symbol, size);
	CopyRecordBody(out + 4, data, size);
	buffer->m_pCurrentData += 4 + size;
	buffer->m_nUsedSize += 4 + size;
	return true;
}

// Whether the field's element count and type agree with its size in bytes.
void CheckFieldType(const FieldDesc &field)
{
	if (field.elementCount * FieldTypeSize(field.fieldType) != field.sizeInBytes)
		Warning("WARNING! Field %s is using the wrong FIELD_ type!\nFix this or you'll see a crash.\n",
			field.fieldName ? field.fieldName : "");
}

SaveRestoreFieldInfo MakeFieldInfo(const FieldDesc &field, const void *fieldAddress)
{
	SaveRestoreFieldInfo info;
	info.pField = const_cast<void *>(fieldAddress);
	info.pOwner = const_cast<char *>(static_cast<const char *>(fieldAddress) - field.fieldOffset);
	info.pTypeDesc = &field;
	return info;
}

// Precaches what a restored model, sound or material field names (the
// server's; the client precaches nothing on restore).
void PrecacheRestoredAsset([[maybe_unused]] int fieldType, [[maybe_unused]] const char *name)
{
#ifndef CLIENT_DLL
	if (fieldType == FIELD_MODELNAME || fieldType == FIELD_MODELINDEX)
		CBaseEntity::PrecacheModelFile(name);
	else if (fieldType == FIELD_SOUNDNAME)
		CBaseEntity::PrecacheScriptSound(name);
	else if (fieldType == FIELD_MATERIALINDEX)
		PrecacheMaterialFile(name);
#endif
}

CBaseEntity *EntityOfEdict([[maybe_unused]] ServerEdict *edict)
{
#ifdef CLIENT_DLL
	// The client has no edicts: each is saved as -1.
	return nullptr;
#else
	if (!edict)
		return nullptr;
	IServerUnknown *unknown = edict->GetUnknown();
	return unknown ? unknown->GetEntityObject() : nullptr;
#endif
}
} // namespace

// ---------------------------------------------------------------------------
// The buffer.

uint32 CSaveRestoreBuffer::HashToken(const char *text)
{
	uint32 hash = 0;
	for (const char *p = text ? text : ""; *p; p++)
	{
		const uint32 value = static_cast<uint32>(static_cast<int32>(static_cast<signed char>(*p)));
		hash = ((hash >> 4) | (hash << 28)) ^ value;
	}
	return hash;
}

namespace
{
// The slots of the texts named last, by the text's address (saving runs on
// one thread).
struct TokenCacheEntry
{
	const char *text;
	int slot;
};
constexpr size_t kTokenCacheSize = 512;
TokenCacheEntry s_TokenCache[kTokenCacheSize];

// The cache entry of a text's address.
inline TokenCacheEntry &TokenCacheEntryOf(const char *text)
{
	return s_TokenCache[(reinterpret_cast<uintptr_t>(text) >> 3) % kTokenCacheSize];
}

// The slot of the symbol table that holds this very text, when the cache
// remembers it; -1 otherwise. A slot that holds the text is the one the
// table's search found for it (every slot before it in the search was taken
// by another name then, and slots are never emptied).
inline int CachedSlot(const char *text, const char *const *symbols, int count)
{
	const TokenCacheEntry &cached = TokenCacheEntryOf(text);
	if (text && cached.text == text && symbols && cached.slot < count && symbols[cached.slot] == text)
		return cached.slot;
	return -1;
}
} // namespace

namespace
{
// The token of a name the cache holds for this buffer, without a call; any
// other name goes through TokenHash.
inline int CachedTokenHash(CSaveRestoreBuffer *buffer, const char *text)
{
	const int slot = CachedSlot(text, buffer->m_pSymbols, buffer->m_nSymbolCount);
	return slot >= 0 ? slot : buffer->TokenHash(text);
}

// A field set's quick records: the buffer's position, its size and its
// symbol table held here (in registers, as nothing else addresses them)
// while the set's records go in, and handed back to the buffer before any
// other code writes and when the set is done.
class CQuickRecords
{
public:
	explicit CQuickRecords(CSaveRestoreBuffer *buffer) : m_pBuffer(buffer) { Load(); }

	void Load()
	{
		m_pOut = reinterpret_cast<uint8 *>(m_pBuffer->m_pCurrentData);
		m_nUsed = m_pBuffer->m_nUsedSize;
		m_nSize = m_pBuffer->m_nBufferSize;
		m_pSymbols = m_pBuffer->m_pSymbols;
		m_nSymbolCount = m_pBuffer->m_nSymbolCount;
	}
	int Position() const { return m_nUsed; }
	void Store() const
	{
		m_pBuffer->m_pCurrentData = reinterpret_cast<char *>(m_pOut);
		m_pBuffer->m_nUsedSize = m_nUsed;
	}
	// Writes the named record as the writer would when the token cache
	// holds the name's slot and the record fits; false (nothing written)
	// otherwise.
	__attribute__((always_inline)) bool TryPut(const char *name, int size, const void *data)
	{
		uint8 *body = Claim(name, size);
		if (!body)
			return false;
		CopyRecordBody(body, data, size);
		return true;
	}
	// The same for one vector given by its components, stored as they come
	// (a vector built on the stack and read back as wider words would wait
	// for its stores).
	__attribute__((always_inline)) bool TryPutVector(const char *name, const Vector &value)
	{
		uint8 *body = Claim(name, 12);
		if (!body)
			return false;
		memcpy(body, &value.x, 4);
		memcpy(body + 4, &value.y, 4);
		memcpy(body + 8, &value.z, 4);
		return true;
	}

private:
	// The header of a record of size bytes written and the position moved
	// past the record; its body's place, or null when the record does not
	// go in quickly (nothing written).
	__attribute__((always_inline)) uint8 *Claim(const char *name, int size)
	{
		const int slot = CachedSlot(name, m_pSymbols, m_nSymbolCount);
		if (slot < 0 || !RecordFits(slot, size, m_nSize - m_nUsed))
			return nullptr;
		WriteRecordHeader(m_pOut, slot, size);
		uint8 *body = m_pOut + 4;
		m_pOut += 4 + size;
		m_nUsed += 4 + size;
		return body;
	}

	CSaveRestoreBuffer *m_pBuffer;
	uint8 *m_pOut;
	int m_nUsed;
	int m_nSize;
	const char **m_pSymbols;
	int m_nSymbolCount;
};
} // namespace

int CSaveRestoreBuffer::TokenHash(const char *text)
{
	if (!text)
		text = "";
	if (!m_pSymbols || m_nSymbolCount <= 0)
	{
		Warning("CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!");
		return -1;
	}

	const int count = m_nSymbolCount;
	// Field names are the descriptions' own texts, passed again and again:
	// one the cache remembers is answered without hashing.
	const int known = CachedSlot(text, m_pSymbols, count);
	if (known >= 0)
		return known;
	TokenCacheEntry &cached = TokenCacheEntryOf(text);

	const uint32 hash = HashToken(text);
	int slot = static_cast<uint16>(hash % static_cast<uint32>(count));
	for (int i = 0; i < count; i++, slot++)
	{
		if (slot >= count)
			slot -= count;
		const char *held = m_pSymbols[slot];
		if (!held || held == text || !strcmp(held, text))
		{
			// A symbol travels as 16 bits: a slot beyond them cannot be named.
			if (slot > 0xFFFF)
				break;
			m_pSymbols[slot] = text;
			cached.text = text;
			cached.slot = slot;
			return slot;
		}
	}

	Warning("CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!");
	return -1;
}

const char *CSaveRestoreBuffer::StringFromSymbol(int symbol) const
{
	if (!m_pSymbols || symbol < 0 || symbol >= m_nSymbolCount)
		return "<<illegal>>";
	return m_pSymbols[symbol];
}

bool CSaveRestoreBuffer::WriteBytes(const void *source, int count)
{
	if (count < 0 || m_nBufferSize - m_nUsedSize < count)
	{
		m_nUsedSize = m_nBufferSize;
		Warning("Save/Restore overflow!\n");
		return false;
	}
	if (count > 0)
		memcpy(m_pCurrentData, source, static_cast<size_t>(count));
	m_pCurrentData += count;
	m_nUsedSize += count;
	return true;
}

bool CSaveRestoreBuffer::ReadBytes(void *destination, int count)
{
	if (m_nUsedSize >= m_nBufferSize)
		return false;
	if (count >= 0 && m_nBufferSize - m_nUsedSize >= count)
	{
		if (destination && count > 0)
			CopyFieldBytes(destination, m_pCurrentData, static_cast<size_t>(count));
		m_pCurrentData += count;
		m_nUsedSize += count;
		return true;
	}
	ReturnToPosition(m_nBufferSize);
	return false;
}

bool CSaveRestoreBuffer::SkipBytes(int count)
{
	if (m_nUsedSize >= m_nBufferSize)
		return false;
	if (!ReadBytes(nullptr, count))
	{
		Warning("Restore underflow!\n");
		return false;
	}
	return true;
}

bool CSaveRestoreBuffer::SetPosition(int position)
{
	if (position < 0 || position >= m_nBufferSize)
		return false;
	m_nUsedSize = position;
	m_pCurrentData = m_pBaseData + position;
	return true;
}

void CSaveRestoreBuffer::StepBack(int count)
{
	if (count <= 0)
		return;
	const int back = count < m_nUsedSize ? count : m_nUsedSize;
	m_nUsedSize -= back;
	m_pCurrentData -= back;
}

void CSaveRestoreBuffer::ReturnToPosition(int position)
{
	if (position < 0 || position > m_nBufferSize)
		return;
	m_nUsedSize = position;
	m_pCurrentData = m_pBaseData + position;
}

CSaveRestoreBuffer *InitSaveRestoreBuffer(int size)
{
	if (size < 1)
		size = SAVERESTORE_DEFAULT_SIZE;
	// Spare room behind the data area, one entity-table record's worth per
	// entity; nothing addresses it.
	size_t entityCount = static_cast<size_t>(SaveBufferEntityCount());
	size_t total = static_cast<size_t>(size) + 56 * entityCount + sizeof(CSaveRestoreBuffer);
	void *memory = SaveAllocMemory(total, 1);
	if (!memory)
	{
		Warning("InitSaveRestoreBuffer: no save memory for %d bytes\n", size);
		return nullptr;
	}
	const char **symbols =
		static_cast<const char **>(SaveAllocMemory(SAVERESTORE_SYMBOL_COUNT, sizeof(const char *)));
	if (!symbols)
	{
		SaveFreeMemory(memory);
		Warning("InitSaveRestoreBuffer: no save memory for %d bytes\n", size);
		return nullptr;
	}

	CSaveRestoreBuffer *buffer = new (memory) CSaveRestoreBuffer;
	memset(static_cast<void *>(buffer), 0, sizeof(CSaveRestoreBuffer));
	buffer->m_pBaseData = static_cast<char *>(memory) + sizeof(CSaveRestoreBuffer);
	buffer->m_pCurrentData = buffer->m_pBaseData;
	buffer->m_nUsedSize = 0;
	buffer->m_nBufferSize = size;
	buffer->m_pSymbols = symbols;
	buffer->m_nSymbolCount = SAVERESTORE_SYMBOL_COUNT;
	buffer->m_GameInfo.time = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	buffer->m_GameInfo.vecLandmarkOffset = Vector(0.0f, 0.0f, 0.0f);
	buffer->m_GameInfo.fUseLandmark = 0;
	buffer->m_GameInfo.levelConnectionCount = 0;
	if (gpGlobals)
		gpGlobals->m_pSaveData = buffer;
	return buffer;
}

void FreeSaveRestoreBuffer(CSaveRestoreBuffer *buffer)
{
	if (!buffer)
		return;
	if (gpGlobals && gpGlobals->m_pSaveData == buffer)
		gpGlobals->m_pSaveData = nullptr;
	SaveFreeMemory(static_cast<void *>(buffer->m_pSymbols));
	SaveFreeMemory(buffer);
}

// ---------------------------------------------------------------------------
// Shared by the writer and the reader.

CSaveRestoreSegment::CSaveRestoreSegment(CSaveRestoreBuffer *buffer)
	: m_pData(buffer), m_pGameInfo(buffer ? &buffer->m_GameInfo : nullptr)
{
	m_BlockStartStack.EnsureCapacity(32);
}

// ---------------------------------------------------------------------------
// The writer.

CSave::CSave(CSaveRestoreBuffer *buffer) : CSaveRestoreSegment(buffer), m_hLogFile(nullptr), m_bFailed(false)
{
}

CSave::~CSave()
{
	EndLogging();
}

void CSave::StartLogging(const char *fileName)
{
	EndLogging();
	if (g_pFullFileSystem && fileName)
		m_hLogFile = g_pFullFileSystem->Open(fileName, "w");
}

void CSave::EndLogging()
{
	if (m_hLogFile && g_pFullFileSystem)
		g_pFullFileSystem->Close(m_hLogFile);
	m_hLogFile = nullptr;
}

int CSave::GetWritePos() const
{
	return m_pData ? m_pData->GetPosition() : 0;
}

void CSave::SetWritePos(int position)
{
	if (m_pData)
		m_pData->SetPosition(position);
}

bool CSave::WriteBytes(const void *source, int count)
{
	if (!m_pData)
		return false;
	if (!m_pData->WriteBytes(source, count))
	{
		m_bFailed = true;
		return false;
	}
	return true;
}

void CSave::WriteHeader(const char *name, int size)
{
	if (!m_pData)
		return;
	WriteHeaderSymbol(CachedTokenHash(m_pData, name), size);
}

void CSave::WriteHeaderSymbol(int symbol, int size)
{
	if (symbol < 0)
		m_bFailed = true; // the name has no slot: the record could not be found again
	if (size > 32767 || size < 0)
	{
		Warning("CSave::WriteHeader() size parameter exceeds 'short'!\n");
		// Readers take the size as unsigned 16 bits: beyond that the record
		// cannot be stepped over and the data are lost.
		if (size > 65535 || size < 0)
			m_bFailed = true;
	}
	// The size, then the symbol, 16 bits each, low byte first.
	const uint16 size16 = static_cast<uint16>(size);
	const uint16 symbol16 = static_cast<uint16>(symbol < 0 ? 0 : symbol);
	const uint8 header[4] = {static_cast<uint8>(size16), static_cast<uint8>(size16 >> 8),
		static_cast<uint8>(symbol16), static_cast<uint8>(symbol16 >> 8)};
	WriteBytes(header, 4);
}

void CSave::StartBlock()
{
	StartBlock("");
}

void CSave::StartBlock(const char *name)
{
	if (!m_pData)
		return;
	WriteHeader(name, 0);
	m_BlockStartStack.AddToTail(GetWritePos());
}

void CSave::EndBlock()
{
	if (!m_pData || m_BlockStartStack.Count() == 0)
		return;
	int start = m_BlockStartStack.Tail();
	m_BlockStartStack.RemoveMultiple(m_BlockStartStack.Count() - 1, 1);
	// A failed save stays where it is (at the end after an overflow).
	if (m_bFailed)
		return;
	int end = GetWritePos();
	int size = end - start;
	if (size > 65535 || size < 0 || start < 4)
	{
		Warning("CSave::WriteHeader() size parameter exceeds 'short'!\n");
		m_bFailed = true;
		return;
	}
	m_pData->SetPosition(start - 4);
	int16 size16 = static_cast<int16>(static_cast<uint16>(size));
	WriteBytes(&size16, 2);
	m_pData->ReturnToPosition(end);
}

void CSave::BufferField(const char *name, int size, const void *data)
{
	if (!m_pData)
		return;
	const int symbol = CachedTokenHash(m_pData, name);
	if (!PutRecord(m_pData, symbol, size, data))
		BufferFieldChecked(symbol, size, data);
}

void CSave::BufferFieldChecked(int symbol, int size, const void *data)
{
	WriteHeaderSymbol(symbol, size);
	WriteBytes(data, size);
}

void CSave::WriteShort(const char *name, const int16 *values, int count)
{
	BufferField(name, 2 * count, values);
}

void CSave::WriteShort(const int16 *values, int count)
{
	WriteBytes(values, 2 * count);
}

void CSave::WriteInt(const char *name, const int32 *values, int count)
{
	BufferField(name, 4 * count, values);
}

void CSave::WriteInt(const int32 *values, int count)
{
	WriteBytes(values, 4 * count);
}

void CSave::WriteBool(const char *name, const bool *values, int count)
{
	BufferField(name, count, values);
}

void CSave::WriteBool(const bool *values, int count)
{
	WriteBytes(values, count);
}

void CSave::WriteFloat(const char *name, const float *values, int count)
{
	BufferField(name, 4 * count, values);
}

void CSave::WriteFloat(const float *values, int count)
{
	WriteBytes(values, 4 * count);
}

void CSave::WriteData(const char *name, int size, const void *data)
{
	BufferField(name, size, data);
}

void CSave::WriteData(const void *data, int size)
{
	WriteBytes(data, size);
}

int CSave::StringsSize(const string_t *strings, int count) const
{
	int size = 0;
	for (int i = 0; i < count; i++)
		size += (strings[i] ? static_cast<int>(strlen(strings[i])) : 0) + 1;
	return size;
}

void CSave::BufferStrings(const string_t *strings, int count)
{
	for (int i = 0; i < count; i++)
	{
		const char *text = strings[i] ? strings[i] : "";
		WriteBytes(text, static_cast<int>(strlen(text)) + 1);
	}
}

void CSave::WriteString(const char *name, const string_t *strings, int count)
{
	if (count == 1)
	{
		// One text: its length is taken once.
		const char *text = strings[0] ? strings[0] : "";
		BufferField(name, static_cast<int>(strlen(text)) + 1, text);
		return;
	}
	WriteHeader(name, StringsSize(strings, count));
	BufferStrings(strings, count);
}

void CSave::WriteString(const char *name, const char *text)
{
	if (!text)
		text = "";
	BufferField(name, static_cast<int>(strlen(text)) + 1, text);
}

void CSave::WriteString(const string_t *strings, int count)
{
	BufferStrings(strings, count);
}

void CSave::WriteString(const char *text)
{
	if (!text)
		text = "";
	WriteBytes(text, static_cast<int>(strlen(text)) + 1);
}

void CSave::WriteVector(const char *name, const Vector *values, int count)
{
	BufferField(name, 12 * count, values);
}

void CSave::WriteVector(const char *name, const Vector &value)
{
	BufferField(name, 12, &value);
}

void CSave::WriteVector(const Vector *values, int count)
{
	WriteBytes(values, 12 * count);
}

void CSave::WriteVector(const Vector &value)
{
	WriteBytes(&value, 12);
}

void CSave::WriteQuaternion(const char *name, const Quaternion *values, int count)
{
	BufferField(name, 16 * count, values);
}

void CSave::WriteQuaternion(const char *name, const Quaternion &value)
{
	BufferField(name, 16, &value);
}

void CSave::WriteQuaternion(const Quaternion *values, int count)
{
	WriteBytes(values, 16 * count);
}

void CSave::WriteQuaternion(const Quaternion &value)
{
	WriteBytes(&value, 16);
}

float CSave::SavedTime(float value) const
{
	if (value == 0.0f)
		return FloatFromBits(SAVERESTORE_ZERO_TIME_BITS);
	if (value == SAVERESTORE_LARGEST_FLOAT || value == -SAVERESTORE_LARGEST_FLOAT)
		return value;
	const float saved = value - (m_pGameInfo ? m_pGameInfo->time : 0.0f);
	// Never 0 (that is the empty value) and never the zero-time code.
	return std::fabs(saved) < 0.001f ? FloatFromBits(SAVERESTORE_NEAR_ZERO_TIME_BITS) : saved;
}

void CSave::BufferTimes(const float *values, int count)
{
	for (int i = 0; i < count; i++)
	{
		const float saved = SavedTime(values[i]);
		WriteBytes(&saved, 4);
	}
}

void CSave::WriteTime(const float *values, int count)
{
	BufferTimes(values, count);
}

void CSave::WriteTime(const char *name, const float *values, int count)
{
	if (count == 1)
	{
		const float saved = SavedTime(values[0]);
		BufferField(name, 4, &saved);
		return;
	}
	WriteHeader(name, 4 * count);
	BufferTimes(values, count);
}

void CSave::BufferTicks(const int32 *values, int count)
{
	const float baseTime = m_pGameInfo ? m_pGameInfo->time : 0.0f;
	const uint32 baseTick = static_cast<uint32>(RoundedTicks(baseTime, CurrentTickInterval()));
	for (int i = 0; i < count; i++)
	{
		int32 saved = values[i] == -1 ? SAVERESTORE_NO_TICK
									   : static_cast<int32>(static_cast<uint32>(values[i]) - baseTick);
		WriteBytes(&saved, 4);
	}
}

void CSave::WriteTick(const int32 *values, int count)
{
	BufferTicks(values, count);
}

void CSave::WriteTick(const char *name, const int32 *values, int count)
{
	WriteHeader(name, 4 * count);
	BufferTicks(values, count);
}

Vector CSave::SavedPosition(const Vector &value) const
{
	if (IsLargestVector(value) || !m_pGameInfo)
		return value;
	return value - m_pGameInfo->GetLandmark();
}

void CSave::BufferPositions(const Vector *values, int count)
{
	for (int i = 0; i < count; i++)
	{
		const Vector saved = SavedPosition(values[i]);
		WriteBytes(&saved, 12);
	}
}

void CSave::WritePositionVector(const Vector *values, int count)
{
	BufferPositions(values, count);
}

void CSave::WritePositionVector(const Vector &value)
{
	BufferPositions(&value, 1);
}

void CSave::WritePositionVector(const char *name, const Vector *values, int count)
{
	if (count == 1)
	{
		WritePositionVector(name, values[0]);
		return;
	}
	WriteHeader(name, 12 * count);
	BufferPositions(values, count);
}

void CSave::WritePositionVector(const char *name, const Vector &value)
{
	const Vector saved = SavedPosition(value);
	BufferField(name, 12, &saved);
}

bool CSave::WriteFunction(const DataDescMap *rootMap, const char *name, const BASEPTR *functions, int count)
{
	if (!functions || count < 1 || !functions[0])
		return false;
	const char *functionName = DataDescFunctionName(rootMap, functions[0]);
	if (!functionName)
	{
		Warning("Invalid function pointer in entity!\n");
		return false;
	}
	WriteString(name, functionName);
	return true;
}

int CSave::EntityIndex(const CBaseEntity *entity) const
{
	if (!entity || !m_pGameInfo || !m_pGameInfo->pTable)
		return -1;
	const entitytable_t *table = m_pGameInfo->pTable;
	const int count = m_pGameInfo->tableCount;
	auto names = [&](int i) { return table[i].hEnt.IsValid() && SaveLookupEntity(table[i].hEnt) == entity; };
	if (table != m_pIndexedTable || count != m_nIndexedCount)
	{
		m_RecordOfEntity.clear();
		m_RecordOfEntity.reserve(static_cast<size_t>(count > 0 ? count : 0));
		for (int i = 0; i < count; i++)
		{
			if (table[i].hEnt.IsValid())
				m_RecordOfEntity.emplace(SaveLookupEntity(table[i].hEnt), i);
		}
		m_pIndexedTable = table;
		m_nIndexedCount = count;
	}
	const auto found = m_RecordOfEntity.find(entity);
	if (found != m_RecordOfEntity.end() && found->second < count && names(found->second))
		return table[found->second].id;
	// Records filled in after the index was built: searched in order.
	for (int i = 0; i < count; i++)
	{
		if (names(i))
		{
			m_RecordOfEntity[entity] = i;
			return table[i].id;
		}
	}
	return -1;
}

int CSave::EntityFlagsSet(int entityIndex, int flags)
{
	if (!m_pGameInfo || !m_pGameInfo->pTable || entityIndex < 0 || entityIndex >= m_pGameInfo->tableCount)
		return 0;
	m_pGameInfo->pTable[entityIndex].flags |= flags;
	return m_pGameInfo->pTable[entityIndex].flags;
}

void CSave::BufferEntityIndices(const char *name, const int32 *indices, int count)
{
	if (name)
		WriteInt(name, indices, count);
	else
		WriteInt(indices, count);
}

void CSave::WriteEntityPtr(CBaseEntity *const *entities, int count)
{
	WriteEntityPtr(nullptr, entities, count);
}

void CSave::WriteEntityPtr(const char *name, CBaseEntity *const *entities, int count)
{
	if (count > MAX_ENTITYARRAY)
		count = MAX_ENTITYARRAY;
	int32 indices[MAX_ENTITYARRAY];
	for (int i = 0; i < count; i++)
		indices[i] = EntityIndex(entities[i]);
	BufferEntityIndices(name, indices, count < 0 ? 0 : count);
}

void CSave::WriteEdictPtr(ServerEdict *const *edicts, int count)
{
	WriteEdictPtr(nullptr, edicts, count);
}

void CSave::WriteEdictPtr(const char *name, ServerEdict *const *edicts, int count)
{
	if (count > MAX_ENTITYARRAY)
		count = MAX_ENTITYARRAY;
	int32 indices[MAX_ENTITYARRAY];
	for (int i = 0; i < count; i++)
		indices[i] = EntityIndex(EntityOfEdict(edicts[i]));
	BufferEntityIndices(name, indices, count < 0 ? 0 : count);
}

void CSave::WriteEHandle(const CBaseHandle *handles, int count)
{
	WriteEHandle(nullptr, handles, count);
}

void CSave::WriteEHandle(const char *name, const CBaseHandle *handles, int count)
{
	if (count > MAX_ENTITYARRAY)
		count = MAX_ENTITYARRAY;
	int32 indices[MAX_ENTITYARRAY];
	for (int i = 0; i < count; i++)
	{
		CBaseEntity *entity = handles[i].IsValid() ? SaveLookupEntity(handles[i]) : nullptr;
		indices[i] = EntityIndex(entity);
	}
	BufferEntityIndices(name, indices, count < 0 ? 0 : count);
}

void CSave::WriteVMatrix(const char *name, const Matrix4x4 *matrices, int count)
{
	BufferField(name, 64 * count, matrices);
}

void CSave::WriteVMatrixWorldspace(const char *name, const Matrix4x4 *matrices, int count)
{
	const Vector landmark = m_pGameInfo ? m_pGameInfo->GetLandmark() : Vector(0.0f, 0.0f, 0.0f);
	WriteHeader(name, 64 * count);
	for (int i = 0; i < count; i++)
	{
		Matrix4x4 saved = matrices[i];
		saved.m[0][3] -= landmark.x;
		saved.m[1][3] -= landmark.y;
		saved.m[2][3] -= landmark.z;
		WriteBytes(&saved, 64);
	}
}

void CSave::WriteMatrix3x4Worldspace(const char *name, const Matrix3x4 *matrices, int count)
{
	const Vector landmark = m_pGameInfo ? m_pGameInfo->GetLandmark() : Vector(0.0f, 0.0f, 0.0f);
	WriteHeader(name, 48 * count);
	for (int i = 0; i < count; i++)
	{
		Matrix3x4 saved = matrices[i];
		saved.m_flMatVal[0][3] -= landmark.x;
		saved.m_flMatVal[1][3] -= landmark.y;
		saved.m_flMatVal[2][3] -= landmark.z;
		WriteBytes(&saved, 48);
	}
}

void CSave::WriteInterval(const char *name, const float *intervals, int count)
{
	BufferField(name, 8 * count, intervals);
}

bool CSave::IsFieldEmpty(const FieldDesc &field, const void *fieldAddress)
{
	if (!(field.flags & FDESC_SAVE))
		return true;

	switch (field.fieldType)
	{
	case FIELD_VOID:
		return true;

	case FIELD_EMBEDDED:
	{
		const DataDescMap *nested = field.nestedMap;
		if (!nested)
			return true;
		const char *element = static_cast<const char *>(fieldAddress);
		if (field.flags & FDESC_PTR)
		{
			if (field.elementCount != 1)
				return true;
			element = *static_cast<const char *const *>(fieldAddress);
			if (!element)
				return true;
		}
		for (int e = 0; e < field.elementCount; e++, element += field.sizeInBytes)
		{
			for (int i = 0; i < nested->fieldCount; i++)
			{
				const FieldDesc &nestedField = nested->fields[i];
				if (!IsFieldEmpty(nestedField, element + nestedField.fieldOffset))
					return false;
			}
		}
		return true;
	}

	case FIELD_CUSTOM:
		if (!field.saveRestoreOps)
			return true;
		return field.saveRestoreOps->IsEmpty(MakeFieldInfo(field, fieldAddress));

	case FIELD_EHANDLE:
	{
		CheckFieldType(field);
		const CBaseHandle *handles = static_cast<const CBaseHandle *>(fieldAddress);
		for (int i = 0; i < field.elementCount; i++)
		{
			if (handles[i].ToInt() != INVALID_EHANDLE_INDEX)
				return false;
		}
		return true;
	}

	default:
	{
		const int size = field.elementCount * FieldTypeSize(field.fieldType);
		if (size != field.sizeInBytes)
			CheckFieldType(field);
		return AllBytesZero(fieldAddress, size);
	}
	}
}

bool CSave::WriteField(const DataDescMap *rootMap, const FieldDesc &field, const void *fieldAddress, bool &written)
{
	const char *name = field.fieldName;
	const int count = field.elementCount;
	written = true;

	switch (field.fieldType)
	{
	case FIELD_FLOAT:
		WriteFloat(name, static_cast<const float *>(fieldAddress), count);
		break;
	case FIELD_INTEGER:
		WriteInt(name, static_cast<const int32 *>(fieldAddress), count);
		break;
	case FIELD_BOOLEAN:
		WriteBool(name, static_cast<const bool *>(fieldAddress), count);
		break;
	case FIELD_VECTOR:
		WriteVector(name, static_cast<const Vector *>(fieldAddress), count);
		break;
	case FIELD_QUATERNION:
		WriteQuaternion(name, static_cast<const Quaternion *>(fieldAddress), count);
		break;
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
		WriteString(name, static_cast<const string_t *>(fieldAddress), count);
		break;
	case FIELD_SHORT:
		WriteData(name, 2 * count, fieldAddress);
		break;
	case FIELD_CHARACTER:
		WriteData(name, count, fieldAddress);
		break;
	case FIELD_COLOR32:
		WriteData(name, 4 * count, fieldAddress);
		break;
	case FIELD_VMATRIX:
		WriteVMatrix(name, static_cast<const Matrix4x4 *>(fieldAddress), count);
		break;
	case FIELD_INTERVAL:
		WriteInterval(name, static_cast<const float *>(fieldAddress), count);
		break;

	case FIELD_EMBEDDED:
	{
		const char *element = static_cast<const char *>(fieldAddress);
		if (field.flags & FDESC_PTR)
			element = *static_cast<const char *const *>(fieldAddress);
		StartBlock(name);
		for (int e = 0; e < count; e++, element += field.sizeInBytes)
			WriteAll(element, field.nestedMap);
		EndBlock();
		break;
	}

	case FIELD_CUSTOM:
		StartBlock(name);
		field.saveRestoreOps->Save(MakeFieldInfo(field, fieldAddress), this);
		EndBlock();
		break;

	case FIELD_TIME:
		WriteTime(name, static_cast<const float *>(fieldAddress), count);
		break;
	case FIELD_TICK:
		WriteTick(name, static_cast<const int32 *>(fieldAddress), count);
		break;
	case FIELD_POSITION_VECTOR:
		WritePositionVector(name, static_cast<const Vector *>(fieldAddress), count);
		break;
	case FIELD_VMATRIX_WORLDSPACE:
		WriteVMatrixWorldspace(name, static_cast<const Matrix4x4 *>(fieldAddress), count);
		break;
	case FIELD_MATRIX3X4_WORLDSPACE:
		WriteMatrix3x4Worldspace(name, static_cast<const Matrix3x4 *>(fieldAddress), count);
		break;

	case FIELD_CLASSPTR:
		WriteEntityPtr(name, static_cast<CBaseEntity *const *>(fieldAddress), count);
		break;
	case FIELD_EHANDLE:
		WriteEHandle(name, static_cast<const CBaseHandle *>(fieldAddress), count);
		break;
	case FIELD_EDICT:
		WriteEdictPtr(name, static_cast<ServerEdict *const *>(fieldAddress), count);
		break;

	case FIELD_FUNCTION:
		written = WriteFunction(rootMap, name, static_cast<const BASEPTR *>(fieldAddress), count);
		break;

	case FIELD_MODELINDEX:
	{
		// One index, saved by the model's name.
		int32 index = *static_cast<const int32 *>(fieldAddress);
		const EngineModel *model = SaveModelInfo() ? SaveModelInfo()->GetModel(index) : nullptr;
		string_t modelName = model ? MakePooledString(SaveModelInfo()->GetModelName(model)) : nullptr;
		WriteString(name, &modelName, 1);
		break;
	}
	case FIELD_MATERIALINDEX:
	{
		int32 index = *static_cast<const int32 *>(fieldAddress);
		string_t materialName = MakePooledString(GetMaterialNameFromIndex(index));
		WriteString(name, &materialName, 1);
		break;
	}

	default:
		Warning("Bad field type\n");
		written = false;
		return false;
	}
	return true;
}

bool CSave::WriteFields(const char *className, const void *object, const DataDescMap *rootMap,
	const FieldDesc *fields, int fieldCount)
{
	if (!m_pData)
		return false;

	// The count goes first; it is set to the records actually written once
	// they are (a field whose function has no name writes nothing, a bad type
	// ends the set).
	// A record that cannot go in quickly takes the writer's own path.
	CQuickRecords records(m_pData);
	auto put = [&](const char *name, int size, const void *data) __attribute__((always_inline)) {
		if (records.TryPut(name, size, data))
			return;
		records.Store();
		BufferField(name, size, data);
		records.Load();
	};
	int32 written = 0;
	put(className, 4, &written);
	const int countPosition = records.Position() - 4;

	const char *base = static_cast<const char *>(object);
	for (int i = 0; i < fieldCount; i++)
	{
		const FieldDesc &field = fields[i];
		if (!(field.flags & FDESC_SAVE))
			continue;
		const void *fieldAddress = base + field.fieldOffset;
		// The common fields sized as their type says go straight in: a
		// field saved as its own bytes, one text, one position or one time
		// is one record unless its bytes are all zero.
		if (field.fieldType >= 0 && field.fieldType < FIELD_TYPECOUNT)
		{
			const int rawSize = kRawElementSize[field.fieldType];
			if (rawSize)
			{
				const int size = field.elementCount * rawSize;
				if (size == field.sizeInBytes)
				{
					if (!AllBytesZero(fieldAddress, size))
					{
						put(field.fieldName, size, fieldAddress);
						written++;
					}
					continue;
				}
			}
			else if (field.elementCount == 1)
			{
				switch (field.fieldType)
				{
				case FIELD_STRING:
				case FIELD_MODELNAME:
				case FIELD_SOUNDNAME:
					if (field.sizeInBytes == static_cast<int>(sizeof(string_t)))
					{
						const char *text = *static_cast<const string_t *>(fieldAddress);
						if (text)
						{
							put(field.fieldName, static_cast<int>(strlen(text)) + 1, text);
							written++;
						}
						continue;
					}
					break;
				case FIELD_POSITION_VECTOR:
				case FIELD_TIME:
				{
					// Saved relative to the landmark or the base time.
					const bool time = field.fieldType == FIELD_TIME;
					const int size = time ? 4 : 12;
					if (field.sizeInBytes != size)
						break;
					if (!AllBytesZero(fieldAddress, size))
					{
						if (time)
						{
							const float saved = SavedTime(*static_cast<const float *>(fieldAddress));
							put(field.fieldName, 4, &saved);
						}
						else
						{
							const Vector saved = SavedPosition(*static_cast<const Vector *>(fieldAddress));
							if (!records.TryPutVector(field.fieldName, saved))
								put(field.fieldName, 12, &saved);
						}
						written++;
					}
					continue;
				}
				default:
					break;
				}
			}
		}
		if (IsFieldEmpty(field, fieldAddress))
			continue;
		records.Store();
		bool fieldWritten = false;
		bool goOn = WriteField(rootMap, field, fieldAddress, fieldWritten);
		records.Load();
		if (fieldWritten)
			written++;
		if (!goOn)
			break;
	}
	records.Store();

	// The count record was written whole (else the save has failed): its
	// body is set in place.
	if (written && !m_bFailed)
		memcpy(m_pData->m_pBaseData + countPosition, &written, 4);
	return !m_bFailed;
}

bool CSave::WriteAll(const void *object, const DataDescMap *map)
{
	if (!m_pData || !map)
		return false;

	// Root-most class first.
	const DataDescMap *chain[64];
	int depth = 0;
	for (const DataDescMap *m = map; m && depth < 64; m = m->baseMap)
		chain[depth++] = m;
	while (depth-- > 0)
		WriteFields(chain[depth]->className, object, map, chain[depth]->fields, chain[depth]->fieldCount);
	return !m_bFailed;
}

// ---------------------------------------------------------------------------
// The reader.

CRestore::CRestore(CSaveRestoreBuffer *buffer)
	: CSaveRestoreSegment(buffer), m_bGlobalMode(false), m_bPrecache(true), m_bUnderflow(false)
{
}

CRestore::~CRestore() = default;

int CRestore::GetReadPos() const
{
	return m_pData ? m_pData->GetPosition() : 0;
}

void CRestore::SetReadPos(int position)
{
	if (m_pData)
		m_pData->SetPosition(position);
}

bool CRestore::ReadRaw(void *destination, int count)
{
	if (!m_pData || m_pData->IsAtEnd())
		return false;
	if (!m_pData->ReadBytes(destination, count))
	{
		ReportUnderflow();
		return false;
	}
	return true;
}

void CRestore::Skip(int count)
{
	if (!m_pData || m_pData->IsAtEnd() || count == 0)
		return;
	if (!m_pData->ReadBytes(nullptr, count))
		ReportUnderflow();
}

void CRestore::ReportUnderflow()
{
	Warning("Restore underflow!\n");
	m_bUnderflow = true;
}

void CRestore::MoveToRecordEnd(int end)
{
	if (!m_pData)
		return;
	if (end > m_pData->m_nBufferSize)
	{
		// The record claims more than the data hold.
		if (!m_bUnderflow)
			ReportUnderflow();
		end = m_pData->m_nBufferSize;
	}
	m_pData->ReturnToPosition(end);
}

int CRestore::ReadElements(void *destination, int elementSize, int count, int available)
{
	if (!m_pData || count < 0 || available < 0)
		return 0;
	const int64 wanted = static_cast<int64>(count) * elementSize;
	const int64 bytes = (available != 0 && wanted >= available) ? available : wanted;
	// The usual record: exactly the elements asked for (the record's size
	// given, or none), all in the data.
	if (bytes == wanted && (available == 0 || bytes == available) && bytes > 0 && !m_pData->IsAtEnd() &&
		bytes <= m_pData->BytesAvailable())
	{
		if (destination)
			CopyFieldBytes(destination, m_pData->m_pCurrentData, static_cast<size_t>(bytes));
		m_pData->m_pCurrentData += bytes;
		m_pData->m_nUsedSize += static_cast<int>(bytes);
		return count;
	}
	if (bytes > 0 && !ReadRaw(destination, static_cast<int>(bytes)))
		return 0;
	if (bytes < available)
		Skip(available - static_cast<int>(bytes));
	return bytes == wanted ? count : static_cast<int>(bytes / elementSize);
}

int CRestore::ReadShort(int16 *values, int count, int available)
{
	return ReadElements(values, 2, count, available);
}

int16 CRestore::ReadShort()
{
	int16 value = 0;
	ReadElements(&value, 2, 1, 0);
	return value;
}

int32 CRestore::ReadInt()
{
	int32 value = 0;
	ReadElements(&value, 4, 1, 0);
	return value;
}

int CRestore::ReadInt(int32 *values, int count, int available)
{
	return ReadElements(values, 4, count, available);
}

int CRestore::ReadBool(bool *values, int count, int available)
{
	// Read as bytes and made 0 or 1: a saved byte may hold anything.
	uint8 scratch[256];
	uint8 *bytes = reinterpret_cast<uint8 *>(values);
	int read = 0;
	if (count <= static_cast<int>(sizeof(scratch)))
	{
		read = ReadElements(scratch, 1, count, available);
		for (int i = 0; i < read; i++)
			bytes[i] = scratch[i] ? 1 : 0;
		return read;
	}
	read = ReadElements(bytes, 1, count, available);
	for (int i = 0; i < read; i++)
	{
		uint8 byte;
		memcpy(&byte, bytes + i, 1);
		byte = byte ? 1 : 0;
		memcpy(bytes + i, &byte, 1);
	}
	return read;
}

int CRestore::ReadFloat(float *values, int count, int available)
{
	return ReadElements(values, 4, count, available);
}

int CRestore::ReadData(void *bytes, int size, int available)
{
	return ReadElements(bytes, 1, size, available);
}

int CRestore::ReadVector(Vector *values, int count, int available)
{
	return ReadElements(values, 12, count, available);
}

bool CRestore::ReadVector(Vector &value)
{
	return ReadElements(&value, 12, 1, 0) == 1;
}

int CRestore::ReadQuaternion(Quaternion *values, int count, int available)
{
	return ReadElements(values, 16, count, available);
}

bool CRestore::ReadQuaternion(Quaternion &value)
{
	return ReadElements(&value, 16, 1, 0) == 1;
}

int CRestore::ReadStringsIntoPool(string_t *strings, int count, int available)
{
	if (!m_pData || m_pData->IsAtEnd() || available <= 0)
		return 0;

	// Texts are taken only from the record's bytes that the data hold.
	const char *text = m_pData->m_pCurrentData;
	int window = available < m_pData->BytesAvailable() ? available : m_pData->BytesAvailable();
	int taken = 0;
	int offset = 0;
	while (taken < count && offset < window)
	{
		const char *start = text + offset;
		const void *terminator = memchr(start, 0, static_cast<size_t>(window - offset));
		if (!terminator)
			break; // an unterminated text is not taken
		int length = static_cast<int>(static_cast<const char *>(terminator) - start);
		strings[taken++] = length ? PooledText(start, length) : nullptr;
		offset += length + 1;
	}
	Skip(available);
	return taken;
}

string_t CRestore::PooledText(const char *text, int length)
{
	// The pool gives the same copy for the same text, so a text pooled
	// earlier in this restore (model names and classnames repeat from entity
	// to entity) is found again without a search of the pool.
	for (const RecentPooledText &recent : m_RecentTexts)
	{
		if (recent.length == length && recent.pooled && !memcmp(recent.pooled, text, static_cast<size_t>(length)))
			return recent.pooled;
	}
	string_t pooled = MakePooledString(text);
	RecentPooledText &slot = m_RecentTexts[m_nNextRecentText];
	m_nNextRecentText = (m_nNextRecentText + 1) % kRecentPooledTexts;
	slot.pooled = pooled;
	slot.length = length;
	return pooled;
}

int CRestore::ReadString(string_t *strings, int count, int available)
{
	return ReadStringsIntoPool(strings, count, available);
}

int CRestore::ReadString(char *text, int bufferSize, int available)
{
	if (!m_pData || m_pData->IsAtEnd() || available < 0)
		return 0;

	const char *source = m_pData->m_pCurrentData;
	int remaining = m_pData->BytesAvailable();
	int window = (available != 0 && available < remaining) ? available : remaining;
	const void *terminator = memchr(source, 0, static_cast<size_t>(window));
	int length = terminator ? static_cast<int>(static_cast<const char *>(terminator) - source) : window;
	if (available == 0)
		available = terminator ? length + 1 : remaining + 1; // an unterminated text runs past the data

	int copied = 0;
	if (text && bufferSize > 0)
	{
		copied = length < bufferSize - 1 ? length : bufferSize - 1;
		memcpy(text, source, static_cast<size_t>(copied));
		text[copied] = '\0';
	}
	Skip(available);
	return copied;
}

int CRestore::ReadTime(float *values, int count, int available)
{
	int read = ReadElements(values, 4, count, available);
	const float baseTime = m_pGameInfo ? m_pGameInfo->time : 0.0f;
	const float zeroTime = FloatFromBits(SAVERESTORE_ZERO_TIME_BITS);
	for (int i = 0; i < read; i++)
	{
		if (values[i] == zeroTime)
			values[i] = 0.0f;
		else if (values[i] != SAVERESTORE_LARGEST_FLOAT && values[i] != -SAVERESTORE_LARGEST_FLOAT)
			values[i] += baseTime;
	}
	return read;
}

int CRestore::ReadTick(int32 *values, int count, int available)
{
	int read = ReadElements(values, 4, count, available);
	// The restored clock runs from 0.1 s after the saved base time, so that
	// what was due when the game was saved comes due after the first frames of
	// the restored level, never in its past.
	const float baseTime = m_pGameInfo ? m_pGameInfo->time : 0.0f;
	const uint32 baseTick = static_cast<uint32>(RoundedTicks(static_cast<double>(baseTime) + 0.1, CurrentTickInterval()));
	for (int i = 0; i < read; i++)
	{
		if (values[i] == SAVERESTORE_NO_TICK)
			values[i] = -1;
		else
			values[i] = static_cast<int32>(static_cast<uint32>(values[i]) + baseTick);
	}
	return read;
}

int CRestore::ReadPositionVector(Vector *values, int count, int available)
{
	int read = ReadElements(values, 12, count, available);
	const Vector landmark = m_pGameInfo ? m_pGameInfo->GetLandmark() : Vector(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < read; i++)
	{
		if (!IsLargestVector(values[i]))
			values[i] = values[i] + landmark;
	}
	return read;
}

int CRestore::ReadPositionVector(Vector &value)
{
	return ReadPositionVector(&value, 1, 12);
}

int CRestore::ReadFunction(const DataDescMap *rootMap, BASEPTR *functions, int count, int available)
{
	if (!m_pData || m_pData->IsAtEnd())
		return 0;
	char name[SAVERESTORE_TEXT_SCRATCH];
	name[0] = '\0';
	ReadString(name, sizeof(name), available);
	if (count < 1 || !functions)
		return 0;
	if (!name[0])
	{
		functions[0] = nullptr;
		return 0;
	}
	const FieldDesc *entry = FindFunctionEntryByName(rootMap, name);
	if (!entry)
	{
		Msg("Failed to find function %s\n", name);
		functions[0] = nullptr;
		return 0;
	}
	functions[0] = entry->function;
	return 0;
}

CBaseEntity *CRestore::EntityFromIndex(int entityIndex) const
{
	if (entityIndex < 0 || !m_pGameInfo || !m_pGameInfo->pTable)
		return nullptr;
	for (int i = 0; i < m_pGameInfo->tableCount; i++)
	{
		const entitytable_t &record = m_pGameInfo->pTable[i];
		if (record.id == entityIndex)
		{
			if (!record.hEnt.IsValid())
				return nullptr;
			return SaveLookupEntity(record.hEnt);
		}
	}
	return nullptr;
}

int CRestore::ReadEntityIndices(int32 *indices, int count, int available)
{
	if (count > MAX_ENTITYARRAY)
		count = MAX_ENTITYARRAY;
	return ReadElements(indices, 4, count, available);
}

int CRestore::ReadEntityPtr(CBaseEntity **entities, int count, int available)
{
	int32 indices[MAX_ENTITYARRAY];
	int read = ReadEntityIndices(indices, count, available);
	int limit = count > MAX_ENTITYARRAY ? MAX_ENTITYARRAY : count;
	for (int i = 0; i < read; i++)
		entities[i] = EntityFromIndex(indices[i]);
	for (int i = read; i < limit; i++)
		entities[i] = nullptr;
	return read;
}

int CRestore::ReadEdictPtr(ServerEdict **edicts, int count, int available)
{
	int32 indices[MAX_ENTITYARRAY];
	int read = ReadEntityIndices(indices, count, available);
	int limit = count > MAX_ENTITYARRAY ? MAX_ENTITYARRAY : count;
#ifdef CLIENT_DLL
	// The client has no edicts: the record is taken whole and every element
	// is null.
	for (int i = 0; i < limit; i++)
		edicts[i] = nullptr;
#else
	for (int i = 0; i < read; i++)
	{
		CBaseEntity *entity = EntityFromIndex(indices[i]);
		edicts[i] = entity ? entity->GetEdict() : nullptr;
	}
	for (int i = read; i < limit; i++)
		edicts[i] = nullptr;
#endif
	return read;
}

int CRestore::ReadEHandle(CBaseHandle *handles, int count, int available)
{
	int32 indices[MAX_ENTITYARRAY];
	int read = ReadEntityIndices(indices, count, available);
	int limit = count > MAX_ENTITYARRAY ? MAX_ENTITYARRAY : count;
	for (int i = 0; i < read; i++)
	{
		CBaseEntity *entity = EntityFromIndex(indices[i]);
		handles[i] = entity ? entity->GetEntityHandle() : CBaseHandle();
	}
	for (int i = read; i < limit; i++)
		handles[i] = CBaseHandle();
	return read;
}

int CRestore::ReadVMatrix(Matrix4x4 *matrices, int count, int available)
{
	return ReadElements(matrices, 64, count, available);
}

int CRestore::ReadVMatrixWorldspace(Matrix4x4 *matrices, int count, int available)
{
	int read = ReadElements(matrices, 64, count, available);
	const Vector landmark = m_pGameInfo ? m_pGameInfo->GetLandmark() : Vector(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < read; i++)
	{
		matrices[i].m[0][3] += landmark.x;
		matrices[i].m[1][3] += landmark.y;
		matrices[i].m[2][3] += landmark.z;
	}
	return read;
}

int CRestore::ReadMatrix3x4Worldspace(Matrix3x4 *matrices, int count, int available)
{
	int read = ReadElements(matrices, 48, count, available);
	const Vector landmark = m_pGameInfo ? m_pGameInfo->GetLandmark() : Vector(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < read; i++)
	{
		matrices[i].m_flMatVal[0][3] += landmark.x;
		matrices[i].m_flMatVal[1][3] += landmark.y;
		matrices[i].m_flMatVal[2][3] += landmark.z;
	}
	return read;
}

int CRestore::ReadInterval(float *intervals, int count, int available)
{
	return ReadElements(intervals, 8, count, available);
}

void CRestore::ReadHeader(SaveRestoreRecordHeader *headerOut)
{
	if (!headerOut)
	{
		Skip(4);
		return;
	}
	headerOut->size = 0;
	headerOut->symbol = 0;
	// A whole header in the data: one read (the size, then the symbol, 16
	// bits each, low byte first).
	if (m_pData && m_pData->BytesAvailable() >= 4 && !m_pData->IsAtEnd())
	{
		uint8 raw[4];
		if (ReadRaw(raw, 4))
		{
			headerOut->size = static_cast<uint16>(raw[0] | (raw[1] << 8));
			headerOut->symbol = static_cast<uint16>(raw[2] | (raw[3] << 8));
		}
		return;
	}
	int16 size = 0;
	int16 symbol = 0;
	if (ReadElements(&size, 2, 1, 0) == 1)
		headerOut->size = static_cast<uint16>(size);
	if (ReadElements(&symbol, 2, 1, 0) == 1)
		headerOut->symbol = static_cast<uint16>(symbol);
}

int CRestore::SkipHeader()
{
	SaveRestoreRecordHeader header;
	ReadHeader(&header);
	return header.size;
}

void CRestore::StartBlock(SaveRestoreRecordHeader *headerOut)
{
	SaveRestoreRecordHeader header;
	ReadHeader(&header);
	if (headerOut)
		*headerOut = header;
	m_BlockStartStack.AddToTail(GetReadPos() + header.size);
}

void CRestore::StartBlock(char nameOut[32])
{
	SaveRestoreRecordHeader header;
	StartBlock(&header);
	if (nameOut)
		V_CopyString(nameOut, StringFromSymbol(header.symbol), 32);
}

void CRestore::StartBlock()
{
	char name[32];
	StartBlock(name);
}

void CRestore::EndBlock()
{
	if (!m_pData || m_BlockStartStack.Count() == 0)
		return;
	int end = m_BlockStartStack.Tail();
	m_BlockStartStack.RemoveMultiple(m_BlockStartStack.Count() - 1, 1);
	MoveToRecordEnd(end);
}

const char *CRestore::StringFromSymbol(int symbol)
{
	// The readers compare and copy the text: an empty slot reads as "".
	const char *text = m_pData ? m_pData->StringFromSymbol(symbol) : "<<illegal>>";
	return text ? text : "";
}

bool CRestore::NamesMatch(const char *fieldName, const char *name) const
{
	// A table filled by this save holds the description's own text; a table
	// read from a file holds copies, and the copy each last matched is held
	// (both texts stay as they are for the whole restore).
	if (fieldName == name)
		return true;
	NameMatch &known = m_NameMatches[(reinterpret_cast<uintptr_t>(name) >> 3) % kNameMatches];
	if (known.name == name && known.fieldName == fieldName)
		return true;
	if (V_AsciiCaseCompare(fieldName, name) != 0)
		return false;
	known.name = name;
	known.fieldName = fieldName;
	return true;
}

const FieldDesc *CRestore::FindField(const char *name, const FieldDesc *fields, int fieldCount, int &cursor) const
{
	if (!name || !fields || fieldCount <= 0)
	{
		cursor = 0;
		return nullptr;
	}
	// A record name met before in this description: the search would end on
	// the same field wherever it started, as no other field bears the name.
	// (The field's own name is held too: a description built for a moment
	// may later lie where another one lay.)
	// The pairs a restore meets are a few dozen: each is looked for in the
	// few slots after its hash, and a new one takes the first free slot
	// there (the first slot when none is free).
	const uint64 key = (static_cast<uint64>(reinterpret_cast<uintptr_t>(fields)) * 0x9E3779B97F4A7C15ull) ^
		static_cast<uint64>(reinterpret_cast<uintptr_t>(name));
	const int home = static_cast<int>((key * 0xC2B2AE3D27D4EB4Full) >> 56) % kFieldLookups;
	FieldLookup *vacant = nullptr;
	for (int probe = 0; probe < kFieldLookupProbes; probe++)
	{
		FieldLookup &known = m_FieldLookups[(home + probe) % kFieldLookups];
		if (known.fields == fields && known.name == name && known.fieldCount == fieldCount &&
			fields[known.index].fieldName == known.fieldName)
		{
			cursor = known.index + 1 < fieldCount ? known.index + 1 : 0;
			return &fields[known.index];
		}
		if (!known.fields && !vacant)
			vacant = &known;
	}
	for (int i = 0; i < fieldCount; i++)
	{
		if (cursor < 0 || cursor >= fieldCount)
			cursor = 0;
		const int index = cursor;
		const FieldDesc &field = fields[index];
		cursor = cursor + 1 < fieldCount ? cursor + 1 : 0;
		if (field.fieldName && NamesMatch(field.fieldName, name))
		{
			int matches = 0;
			for (int other = 0; other < fieldCount && matches < 2; other++)
			{
				if (fields[other].fieldName && NamesMatch(fields[other].fieldName, name))
					matches++;
			}
			if (matches == 1)
			{
				FieldLookup &known = vacant ? *vacant : m_FieldLookups[home];
				known.fields = fields;
				known.name = name;
				known.fieldName = field.fieldName;
				known.fieldCount = fieldCount;
				known.index = index;
			}
			return &field;
		}
	}
	cursor = 0;
	return nullptr;
}

void CRestore::EmptyField(const FieldDesc &field, void *fieldAddress)
{
	switch (field.fieldType)
	{
	case FIELD_EMBEDDED:
	{
		const DataDescMap *nested = field.nestedMap;
		if (!nested)
			return;
		char *element = static_cast<char *>(fieldAddress);
		int count = field.elementCount;
		if (field.flags & FDESC_PTR)
		{
			element = *static_cast<char **>(fieldAddress);
			if (!element)
				return;
			count = 1; // the pointer holds one object
		}
		for (int e = 0; e < count; e++, element += field.sizeInBytes)
			EmptyFields(element, nested->fields, nested->fieldCount);
		return;
	}
	case FIELD_CUSTOM:
		if (field.saveRestoreOps)
			field.saveRestoreOps->MakeEmpty(MakeFieldInfo(field, fieldAddress));
		return;
	default:
		CheckFieldType(field);
		if (field.fieldType == FIELD_EHANDLE)
			memset(fieldAddress, 0xFF, static_cast<size_t>(field.elementCount * FieldTypeSize(field.fieldType)));
		else
			ClearFieldBytes(fieldAddress, static_cast<size_t>(field.elementCount * FieldTypeSize(field.fieldType)));
		return;
	}
}

void CRestore::EmptyFields(void *object, const FieldDesc *fields, int fieldCount)
{
	if (!fields)
		return;
	char *base = static_cast<char *>(object);
	for (int i = 0; i < fieldCount; i++)
	{
		const FieldDesc &field = fields[i];
		if (!(field.flags & FDESC_SAVE))
			continue;
		if (m_bGlobalMode && (field.flags & FDESC_GLOBAL))
			continue;
		if (field.fieldType >= 0 && field.fieldType < FIELD_TYPECOUNT && kRawElementSize[field.fieldType] &&
			field.elementCount * kRawElementSize[field.fieldType] == field.sizeInBytes)
		{
			ClearFieldBytes(base + field.fieldOffset, static_cast<size_t>(field.sizeInBytes));
			continue;
		}
		EmptyField(field, base + field.fieldOffset);
	}
}

void CRestore::ReadField(const DataDescMap *rootMap, const FieldDesc &field, void *fieldAddress, int available)
{
	const int count = field.elementCount;

	switch (field.fieldType)
	{
	case FIELD_FLOAT:
		ReadFloat(static_cast<float *>(fieldAddress), count, available);
		break;
	case FIELD_STRING:
		ReadString(static_cast<string_t *>(fieldAddress), count, available);
		break;
	case FIELD_VECTOR:
		ReadVector(static_cast<Vector *>(fieldAddress), count, available);
		break;
	case FIELD_QUATERNION:
		ReadQuaternion(static_cast<Quaternion *>(fieldAddress), count, available);
		break;
	case FIELD_INTEGER:
	case FIELD_COLOR32:
		ReadInt(static_cast<int32 *>(fieldAddress), count, available);
		break;
	case FIELD_BOOLEAN:
		ReadBool(static_cast<bool *>(fieldAddress), count, available);
		break;
	case FIELD_SHORT:
		ReadShort(static_cast<int16 *>(fieldAddress), count, available);
		break;
	case FIELD_CHARACTER:
		ReadData(fieldAddress, count, available);
		break;
	case FIELD_VMATRIX:
		ReadVMatrix(static_cast<Matrix4x4 *>(fieldAddress), count, available);
		break;
	case FIELD_INTERVAL:
		ReadInterval(static_cast<float *>(fieldAddress), count, available);
		break;

	case FIELD_EMBEDDED:
	{
		char *element = static_cast<char *>(fieldAddress);
		int elements = count;
		if (field.flags & FDESC_PTR)
		{
			element = *static_cast<char **>(fieldAddress);
			if (!element)
			{
				Skip(available);
				Warning("Attempted to restore FIELD_EMBEDDEDBYREF %s but there is no destination memory\n",
					field.fieldName ? field.fieldName : "");
				break;
			}
			elements = 1; // the pointer holds one object
		}
		if (!field.nestedMap)
			break;
		for (int e = 0; e < elements; e++, element += field.sizeInBytes)
		{
			if (!ReadAll(element, field.nestedMap))
				break;
		}
		break;
	}

	case FIELD_CUSTOM:
		if (field.saveRestoreOps)
			field.saveRestoreOps->Restore(MakeFieldInfo(field, fieldAddress), this);
		break;

	case FIELD_CLASSPTR:
		ReadEntityPtr(static_cast<CBaseEntity **>(fieldAddress), count, available);
		break;
	case FIELD_EHANDLE:
		ReadEHandle(static_cast<CBaseHandle *>(fieldAddress), count, available);
		break;
	case FIELD_EDICT:
		ReadEdictPtr(static_cast<ServerEdict **>(fieldAddress), count, available);
		break;
	case FIELD_POSITION_VECTOR:
		ReadPositionVector(static_cast<Vector *>(fieldAddress), count, available);
		break;
	case FIELD_TIME:
		ReadTime(static_cast<float *>(fieldAddress), count, available);
		break;
	case FIELD_TICK:
		ReadTick(static_cast<int32 *>(fieldAddress), count, available);
		break;
	case FIELD_FUNCTION:
		ReadFunction(rootMap, static_cast<BASEPTR *>(fieldAddress), count, available);
		break;
	case FIELD_VMATRIX_WORLDSPACE:
		ReadVMatrixWorldspace(static_cast<Matrix4x4 *>(fieldAddress), count, available);
		break;
	case FIELD_MATRIX3X4_WORLDSPACE:
		ReadMatrix3x4Worldspace(static_cast<Matrix3x4 *>(fieldAddress), count, available);
		break;

	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
	{
		string_t *strings = static_cast<string_t *>(fieldAddress);
		int read = ReadString(strings, count, available);
		if (m_bPrecache)
		{
			for (int i = 0; i < read; i++)
			{
				if (strings[i])
					PrecacheRestoredAsset(field.fieldType, strings[i]);
			}
		}
		break;
	}

	case FIELD_MODELINDEX:
	case FIELD_MATERIALINDEX:
	{
		// One index per element, saved by name.
		string_t names[16];
		int elements = count < 16 ? count : 16;
		int read = ReadString(names, elements, available);
		int32 *indices = static_cast<int32 *>(fieldAddress);
		for (int i = 0; i < read; i++)
		{
			if (field.fieldType == FIELD_MODELINDEX)
			{
				indices[i] = names[i] ? (SaveModelInfo() ? SaveModelInfo()->GetModelIndex(names[i]) : -1) : -1;
			}
			else
			{
				indices[i] = names[i] ? GetMaterialIndex(names[i]) : 0;
			}
			if (names[i] && m_bPrecache)
				PrecacheRestoredAsset(field.fieldType, names[i]);
		}
		break;
	}

	default:
		Warning("Bad field type\n");
		break;
	}
}

bool CRestore::ReadFields(const char *className, void *object, const DataDescMap *rootMap, const FieldDesc *fields,
	int fieldCount)
{
	if (!m_pData)
		return false;

	const int start = GetReadPos();
	const bool headerThere = m_pData->BytesAvailable() >= 4;
	int16 unusedSize = 0;
	uint16 symbol = 0;
	if (headerThere)
	{
		// The whole header is there: its two halves at once.
		memcpy(&unusedSize, m_pData->m_pCurrentData, 2);
		memcpy(&symbol, m_pData->m_pCurrentData + 2, 2);
		m_pData->m_pCurrentData += 4;
		m_pData->m_nUsedSize += 4;
	}
	else
	{
		ReadElements(&unusedSize, 2, 1, 0);
		ReadElements(&symbol, 2, 1, 0);
	}
	const int expected = m_pData->TokenHash(className);
	if (!headerThere || expected < 0 || symbol != expected)
	{
		// The bytes after the header that was read, shown as text.
		char raw[64];
		int rawLength = 0;
		if (headerThere)
		{
			const char *bytes = m_pData->m_pBaseData + start + 4;
			int limit = m_pData->m_nBufferSize - start - 4;
			while (rawLength < limit && rawLength < static_cast<int>(sizeof(raw)) - 1 && bytes[rawLength])
			{
				raw[rawLength] = bytes[rawLength];
				rawLength++;
			}
		}
		raw[rawLength] = '\0';
		Msg("Expected %s found %s ( raw '%s' )! (prev: %s)\n", className ? className : "",
			headerThere ? StringFromSymbol(symbol) : "<<illegal>>", raw, StringFromSymbol(s_nLastMatchingClassSymbol));
		Msg("Field type name may have changed or inheritance graph changed, save file is suspect\n");
		m_pData->ReturnToPosition(start);
		return false;
	}
	s_nLastMatchingClassSymbol = expected;

	EmptyFields(object, fields, fieldCount);

	const bool underflowBefore = m_bUnderflow;
	if (m_pData->BytesAvailable() < 4)
	{
		if (!m_bUnderflow)
			ReportUnderflow();
		return false;
	}
	int32 records = 0;
	memcpy(&records, m_pData->m_pCurrentData, 4);
	m_pData->m_pCurrentData += 4;
	m_pData->m_nUsedSize += 4;
	int cursor = 0;
	char *base = static_cast<char *>(object);
	for (int i = 0; i < records; i++)
	{
		if (m_pData->BytesAvailable() < 4)
		{
			// The set promised more records than the data hold.
			if (!m_bUnderflow)
				ReportUnderflow();
			return false;
		}
		// The record's header (its size, then its symbol, 16 bits each, low
		// byte first), read in place: it is all in the data.
		const uint8 *raw = reinterpret_cast<const uint8 *>(m_pData->m_pCurrentData);
		SaveRestoreRecordHeader header;
		header.size = static_cast<uint16>(raw[0] | (raw[1] << 8));
		header.symbol = static_cast<uint16>(raw[2] | (raw[3] << 8));
		m_pData->m_pCurrentData += 4;
		m_pData->m_nUsedSize += 4;
		const int recordStart = GetReadPos();
		const FieldDesc *field = FindField(StringFromSymbol(header.symbol), fields, fieldCount, cursor);
		if (field && (field->flags & FDESC_SAVE) && !(m_bGlobalMode && (field->flags & FDESC_GLOBAL)))
		{
			// Types kept as their own bytes (but booleans, which are made 0
			// or 1) are read straight in; the usual record, exactly the
			// field's bytes and all in the data, without a call.
			if (field->fieldType != FIELD_BOOLEAN && field->fieldType >= 0 && field->fieldType < FIELD_TYPECOUNT &&
				kRawElementSize[field->fieldType])
			{
				const int size = kRawElementSize[field->fieldType];
				if (static_cast<int64>(field->elementCount) * size == header.size && header.size > 0 &&
					header.size <= m_pData->BytesAvailable())
				{
					CopyFieldBytes(base + field->fieldOffset, m_pData->m_pCurrentData, header.size);
					m_pData->m_pCurrentData += header.size;
					m_pData->m_nUsedSize += header.size;
					continue;
				}
				ReadElements(base + field->fieldOffset, size, field->elementCount, header.size);
			}
			else
				ReadField(rootMap, *field, base + field->fieldOffset, header.size);
		}
		// Whatever the field took, the next record starts after this one;
		// so also after a record of a type that cannot be read ("Bad field
		// type"): its bytes are no header, and reading the next header from
		// among them would garble every field after it.
		MoveToRecordEnd(recordStart + header.size);
	}
	// Data that ended inside the set leave it incomplete.
	return underflowBefore || !m_bUnderflow;
}

bool CRestore::ReadAll(void *object, const DataDescMap *map)
{
	if (!m_pData || !map)
		return false;

	const DataDescMap *chain[64];
	int depth = 0;
	for (const DataDescMap *m = map; m && depth < 64; m = m->baseMap)
		chain[depth++] = m;
	while (depth-- > 0)
	{
		if (!ReadFields(chain[depth]->className, object, map, chain[depth]->fields, chain[depth]->fieldCount))
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Vectors of described records.

namespace
{
// The one-field description an element is saved under.
struct UtlVectorElementMap
{
	FieldDesc field;
	DataDescMap map;

	UtlVectorElementMap(DataDescMap *elementMap, int elementSize)
	{
		field = {FIELD_EMBEDDED, "elems", 0, 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, elementMap, elementSize,
			nullptr, 0, 0.0f};
		map = {&field, 1, "uv", nullptr, 0, 0, 0};
	}
};
} // namespace

void UtlVectorDataOps_Save(ISave *save, DataDescMap *elementMap, const void *elements, int elementSize, int count)
{
	UtlVectorElementMap uv(elementMap, elementSize);
	int32 saved = count;
	save->WriteInt(&saved, 1);
	const char *element = static_cast<const char *>(elements);
	for (int i = 0; i < count; i++, element += elementSize)
		save->WriteAll(element, &uv.map);
}

void UtlVectorDataOps_Restore(IRestore *restore, DataDescMap *elementMap, int elementSize, void *vector,
	void *(*growTo)(void *vector, int count))
{
	UtlVectorElementMap uv(elementMap, elementSize);
	int32 count = restore->ReadInt();
	growTo(vector, 0);
	// Grown one element at a time: a count the data do not back ends with the
	// first element that is not there, never with a huge allocation.
	for (int i = 0; i < count; i++)
	{
		char *elements = static_cast<char *>(growTo(vector, i + 1));
		if (!restore->ReadAll(elements + static_cast<size_t>(i) * static_cast<size_t>(elementSize), &uv.map))
		{
			growTo(vector, i);
			break;
		}
	}
}

namespace
{
// The one field "elems" of count simple values at offset 0.
FieldDesc ValuesField(int fieldType, int elementSize, int count)
{
	return {fieldType, "elems", 0, 0, static_cast<uint16>(count), FDESC_SAVE, nullptr, nullptr, nullptr, nullptr,
		count * elementSize, nullptr, 0, 0.0f};
}

// The most values one record holds (its body's size is 16 bits); a count
// within it is also what the field's 16-bit element count can carry.
int MaxValuesInRecord(int elementSize)
{
	return elementSize > 0 ? 65535 / elementSize : 0;
}
} // namespace

void UtlVectorDataOps_SaveValues(ISave *save, int fieldType, const void *values, int elementSize, int count)
{
	int32 saved = count;
	if (count > MaxValuesInRecord(elementSize))
	{
		Warning("CUtlVectorDataOps: %d values are more than a saved record holds\n", count);
		saved = 0;
	}
	save->WriteInt(&saved, 1);
	if (saved == 0)
		return;
	const FieldDesc field = ValuesField(fieldType, elementSize, saved);
	save->WriteFields("elems", values, nullptr, &field, 1);
}

void UtlVectorDataOps_RestoreValues(IRestore *restore, int fieldType, int elementSize, void *vector,
	void *(*growTo)(void *vector, int count))
{
	const int32 count = restore->ReadInt();
	// A sound save never holds more values than one record: a larger count is
	// bad data and must not size an allocation.
	if (count < 0 || count > MaxValuesInRecord(elementSize))
	{
		Warning("CUtlVectorDataOps: refused a saved count of %d values\n", count);
		growTo(vector, 0);
		return;
	}
	// Every element is constructed, the ones already there reset: values the
	// list does not hold (all-zero lists hold none) read as zero.
	growTo(vector, 0);
	void *values = growTo(vector, count);
	if (count == 0)
		return;
	const FieldDesc field = ValuesField(fieldType, elementSize, count);
	restore->ReadFields("elems", values, nullptr, &field, 1);
}

// ---------------------------------------------------------------------------
// Materials.

#ifdef CLIENT_DLL
// The client's helpers over its "Materials" table.
int GetMaterialIndex(const char *materialName)
{
	return MaterialIndexForName(materialName);
}

const char *GetMaterialNameFromIndex(int materialIndex)
{
	return MaterialNameForIndex(materialIndex);
}
#else

namespace
{
INetworkStringTable *MaterialTable()
{
	return networkstringtable ? networkstringtable->FindTable("Materials") : nullptr;
}
} // namespace

int GetMaterialIndex(const char *materialName)
{
	if (!materialName)
		return 0;
	INetworkStringTable *table = MaterialTable();
	int index = table ? table->FindStringIndex(materialName) : INVALID_STRING_INDEX;
	if (index == INVALID_STRING_INDEX)
	{
		DevMsg("Warning! GetMaterialIndex: couldn't find material %s\n ", materialName);
		return 0;
	}
	return index;
}

const char *GetMaterialNameFromIndex(int materialIndex)
{
	INetworkStringTable *table = MaterialTable();
	return table ? table->GetString(materialIndex) : nullptr;
}

void PrecacheMaterialFile(const char *materialName)
{
	INetworkStringTable *table = MaterialTable();
	if (table && materialName)
		table->AddString(materialName);
}
#endif
