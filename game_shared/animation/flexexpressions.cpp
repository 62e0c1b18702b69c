/*
 * Reads flex expression files in place: the whole file stays in memory and is reached through byte
 * offsets taken from its header. ValidateExpressionFile is the gate; FindFile stores a file only
 * once it passes, and the readers rely on that, checking little more than the index they are
 * handed. PickExpressionGroupMember writes a group's drawn member into the loaded bytes, and the
 * resolve functions later follow that stored choice to a plain expression. CExpressionKeyMappings
 * remembers, per file pointer, the controller found for each key name.
 */
#include "game_shared/animation/flexexpressions.h"

#include <cstdint>
#include <cstring>

#include "vstdlib/random.h"
#include "game_shared/util/gamefiles.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// The engine's random stream of the library that compiles this code.
extern IUniformRandomStream *random_stream;

CFlexSceneFileManager g_FlexSceneFileManager;

namespace
{
// Copying the bytes means the offset needs no alignment. Nothing is bounds-checked here: the
// caller must already know that four bytes from the offset lie inside the file.
int32 ReadInt(const void *file, int offset)
{
	int32 value;
	memcpy(&value, static_cast<const char *>(file) + offset, sizeof(value));
	return value;
}

// The last test subtracts instead of adding, so it cannot overflow. Offset 100 with size 24 in 120
// bytes fails because 24 > 20; an empty range ending exactly at the length passes.
bool RangeInside(int64 offset, int64 size, int64 length)
{
	return offset >= 0 && size >= 0 && offset <= length && size <= length - offset;
}

// The terminator must lie before the end, or later string reads would run out of the buffer. An
// offset equal to the length fails, as even an empty name needs its zero byte.
bool NameInside(const char *data, int64 offset, int64 length)
{
	if (offset < 0 || offset >= length)
		return false;
	return memchr(data + offset, '\0', static_cast<size_t>(length - offset)) != nullptr;
}

// A uniform random integer in 0 .. total - 1 from the engine's stream.
int RandomBelow(int total)
{
	// Both bounds of RandomInt are inclusive, so the total must be at least 1. The global
	// generator stands in while the stream pointer is null.
	return random_stream ? random_stream->RandomInt(0, total - 1) : RandomInt(0, total - 1);
}

// Gives false in every case so that a check can return it directly. The text is kept by pointer,
// so it must outlive the call, as the literals used here do.
bool Fail(const char **problem, const char *text)
{
	if (problem)
		*problem = text;
	return false;
}
} // namespace

// Each step reads only through ranges that an earlier step has proved: the header, then the
// tables, then what the table entries point to. Sums are made in 64 bits because 32-bit offsets
// and counts from the file could overflow. The problem text is written only on failure.
bool ValidateExpressionFile(const void *data, int length, const char **problem)
{
	const char *bytes = static_cast<const char *>(data);
	// This comes before the first read: the last header field used starts at byte 100 and ends at
	// 104.
	if (!data || length < EXPRESSION_FILE_HEADER_SIZE)
		return Fail(problem, "shorter than its header");
	const int64 size = length;
	const int32 count = ReadInt(data, EXPRESSION_FILE_COUNT_OFFSET);
	const int32 table = ReadInt(data, EXPRESSION_FILE_TABLE_OFFSET);
	const int32 keys = ReadInt(data, EXPRESSION_FILE_KEYCOUNT_OFFSET);
	const int32 keyTable = ReadInt(data, EXPRESSION_FILE_KEYTABLE_OFFSET);
	if (count < 0 || keys < 0)
		return Fail(problem, "negative count");
	// The low two bits must be clear because records are later used through typed pointers. Ten
	// records of 24 bytes at offset 200 need a file of at least 440 bytes.
	if ((table & 3) || !RangeInside(table, int64(count) * int64(sizeof(ExpressionRecord)), size))
		return Fail(problem, "expression table outside the file");
	if ((keyTable & 3) || !RangeInside(keyTable, int64(keys) * 4, size))
		return Fail(problem, "key table outside the file");
	const int32 indices = ReadInt(data, EXPRESSION_FILE_INDEXCOUNT_OFFSET);
	const int32 indexTable = ReadInt(data, EXPRESSION_FILE_INDEXTABLE_OFFSET);
	if (indices < 0)
		return Fail(problem, "negative count");
	// With no indices the table offset may hold anything: the loop below does not run and
	// IndexedExpression turns down every index before reading it.
	if (indices > 0 && ((indexTable & 3) || !RangeInside(indexTable, int64(indices) * 4, size)))
		return Fail(problem, "index table outside the file");
	for (int32 i = 0; i < indices; ++i)
	{
		const int32 expression = ReadInt(data, indexTable + i * 4);
		if (expression < -1 || expression >= count)
			return Fail(problem, "indexed expression outside the expressions");
	}
	for (int32 key = 0; key < keys; ++key)
	{
		if (!NameInside(bytes, ReadInt(data, keyTable + key * 4), size))
			return Fail(problem, "key name outside the file");
	}
	for (int32 i = 0; i < count; ++i)
	{
		const int64 record = int64(table) + int64(i) * int64(sizeof(ExpressionRecord));
		ExpressionRecord expression;
		memcpy(&expression, bytes + record, sizeof(expression));
		if (!NameInside(bytes, record + expression.nameOffset, size))
			return Fail(problem, "expression name outside the file");
		if (expression.count < 0)
			return Fail(problem, "negative expression count");
		// Record offsets count from the record, not from the file start. A kind other than group
		// is measured as 12-byte weights, which is also how ResolveExpressionWeights hands it out.
		const int64 dataStart = record + expression.dataOffset;
		const int64 itemSize = expression.IsGroup() ? sizeof(ExpressionMember) : sizeof(ExpressionWeight);
		if ((dataStart & 3) || !RangeInside(dataStart, int64(expression.count) * itemSize, size))
			return Fail(problem, "expression data outside the file");
		int64 totalWeight = 0;
		for (int32 item = 0; item < expression.count; ++item)
		{
			const int32 index = ReadInt(data, static_cast<int>(dataStart + item * itemSize));
			// A group member may be -1, meaning no expression, but a weight has to name a real
			// key.
			if (expression.IsGroup() ? (index < -1 || index >= count) : (index < 0 || index >= keys))
				return Fail(problem, expression.IsGroup() ? "group member outside the expressions"
														  : "weight key outside the keys");
			if (expression.IsGroup())
			{
				// The draw is over the running sum of the choice weights.
				const int32 weight = ReadInt(data, static_cast<int>(dataStart + item * itemSize + 4));
				// The sum is 64-bit here but an int in PickExpressionGroupMember, hence the limit.
				// Two weights of 1500000000 are each valid, yet their sum of 3000000000 is
				// refused.
				totalWeight += weight;
				if (weight < 0 || totalWeight > INT32_MAX)
					return Fail(problem, "group choice weights negative or too large");
			}
		}
	}
	return true;
}

int ExpressionCount(const void *file)
{
	return ReadInt(file, EXPRESSION_FILE_COUNT_OFFSET);
}

// The result points into the loaded file, so writes through it last as long as the file does and
// are seen by every user of that file.
ExpressionRecord *ExpressionAt(void *file, int index)
{
	if (index < 0 || index >= ExpressionCount(file))
		return nullptr;
	return reinterpret_cast<ExpressionRecord *>(static_cast<char *>(file) +
												ReadInt(file, EXPRESSION_FILE_TABLE_OFFSET)) +
		   index;
}

int IndexedExpression(const void *file, int index)
{
	if (index < 0 || index >= ReadInt(file, EXPRESSION_FILE_INDEXCOUNT_OFFSET))
		return -1;
	return ReadInt(file, ReadInt(file, EXPRESSION_FILE_INDEXTABLE_OFFSET) + index * 4);
}

int ExpressionFileKeyCount(const void *file)
{
	return ReadInt(file, EXPRESSION_FILE_KEYCOUNT_OFFSET);
}

const char *ExpressionFileKeyName(const void *file, int key)
{
	if (key < 0 || key >= ExpressionFileKeyCount(file))
		return "";
	return static_cast<const char *>(file) + ReadInt(file, ReadInt(file, EXPRESSION_FILE_KEYTABLE_OFFSET) + key * 4);
}

// A linear scan in table order; of several expressions with the same name the first is found.
ExpressionRecord *FindExpressionByName(void *file, const char *name)
{
	if (!file || !name)
		return nullptr;
	for (int i = 0; i < ExpressionCount(file); ++i)
	{
		ExpressionRecord *expression = ExpressionAt(file, i);
		if (!V_CompareNoCase(expression->Name(), name))
			return expression;
	}
	return nullptr;
}

// Draws in one pass without knowing the sum beforehand: each member replaces the choice with
// probability weight / running total. For weights 1 and 3 the first is taken at total 1, then the
// second replaces it for draws 0 to 2 out of 0 to 3, giving 1/4 and 3/4.
void PickExpressionGroupMember(ExpressionRecord *group)
{
	if (!group || !group->IsGroup())
		return;
	int total = 0;
	int choice = 0;
	ExpressionMember *members = group->Members();
	for (int i = 0; i < group->count; ++i)
	{
		total += members[i].weight;
		// Testing for zero first keeps RandomBelow from being asked for an empty range. If all
		// weights are zero the last member is chosen; an empty group stores 0, which resolution
		// then finds out of range.
		if (total == 0 || RandomBelow(total) < members[i].weight)
			choice = i;
	}
	group->currentMember = choice;
}

int ResolveExpressionGroupMember(void *file, int expression)
{
	// A chain of groups longer than the file's expressions loops.
	for (int steps = 0; steps <= ExpressionCount(file); ++steps)
	{
		ExpressionRecord *record = ExpressionAt(file, expression);
		// This is also where a member of -1 ends, since ExpressionAt gives null for it.
		if (!record)
			return -1;
		if (!record->IsGroup())
			return expression;
		// The current member is run-time state that validation does not check, so whatever the
		// file held there must be tested before it is used.
		if (record->currentMember < 0 || record->currentMember >= record->count)
			return -1;
		expression = record->Members()[record->currentMember].expression;
	}
	Warning("Expression groups of %s loop\n", ExpressionAt(file, 0) ? ExpressionAt(file, 0)->Name() : "");
	return -1;
}

// The expression must point into this file's table, because its index is worked out from its
// address: a record 48 bytes past the table start is number 48 / 24 = 2. The weights pointer is
// written only on success, and a count of 0 is a valid result.
int ResolveExpressionWeights(ExpressionRecord *expression, void *file, int index, ExpressionWeight **weights)
{
	if (!expression || !file)
		return -1;
	const int table = ReadInt(file, EXPRESSION_FILE_TABLE_OFFSET);
	const int self = static_cast<int>((reinterpret_cast<char *>(expression) - static_cast<char *>(file) - table) /
									  static_cast<int>(sizeof(ExpressionRecord)));
	const int plain = ResolveExpressionGroupMember(file, self);
	ExpressionRecord *record = ExpressionAt(file, plain);
	if (!record)
		return -1;
	*weights = record->Weights();
	return record->count;
}

// ---------------------------------------------------------------------------
// The manager.

CFlexSceneFileManager::~CFlexSceneFileManager()
{
	// Releases the list alone; the file bytes are freed in ShutdownSystem.
	m_Files.Purge();
}

// A file that fails to load does not stop start-up. The failure is not remembered, so a later
// FindFile that may load tries again.
bool CFlexSceneFileManager::InitSystem()
{
	FindFile(nullptr, "phonemes", true);
	FindFile(nullptr, "phonemes_weak", true);
	FindFile(nullptr, "phonemes_strong", true);
	return true;
}

void CFlexSceneFileManager::ShutdownSystem()
{
	// The data is freed before its record is removed, as the record holds the pointer. Pointers
	// that FindFile gave out are invalid from here on.
	while (m_Files.Count() > 0)
	{
		UTIL_FreeGameFile(m_Files[0].data);
		m_Files.Remove(0);
	}
}

void *CFlexSceneFileManager::FindFile(CBaseFlex *entity, const char *name, bool mayLoad)
{
	if (!name)
		return nullptr;
	for (FileRecord &record : m_Files)
	{
		if (!V_CompareNoCase(record.name, name))
		{
			// The file may have been loaded for another entity or for none, so a hit has to see to
			// this entity's mapping too.
			if (entity)
				EnsureFlexControllerMapping(entity, record.data);
			return record.data;
		}
	}
	if (!mayLoad)
		return nullptr;
	char path[512];
	V_FormatToBuffer(path, sizeof(path), "expressions/%s.vfe", name);
	int length = 0;
	void *data = UTIL_ReadGameFile(path, &length);
	if (!data)
		return nullptr;
	const char *problem = nullptr;
	if (!ValidateExpressionFile(data, length, &problem))
	{
		Warning("Expression file %s is refused: %s\n", path, problem);
		// No record owns the bytes yet, so they are freed here.
		UTIL_FreeGameFile(data);
		return nullptr;
	}
	FileRecord record;
	V_FormatToBuffer(record.name, sizeof(record.name), "%s", name);
	record.data = data;
	m_Files.AddToTail(record);
	if (entity)
		EnsureFlexControllerMapping(entity, data);
	return data;
}

void *FindLoadedExpressionFile(CBaseFlex *entity, const char *name)
{
	return g_FlexSceneFileManager.FindFile(entity, name, false);
}

// ---------------------------------------------------------------------------
// Key mappings.

void CExpressionKeyMappings::Ensure(void *file, const ControllerLookup &lookup)
{
	// A file already mapped is left alone, so the lookup runs once per key and not on each call.
	if (!file || m_Mappings.count(file))
		return;
	std::vector<int> &mapping = m_Mappings[file];
	const int keys = ExpressionFileKeyCount(file);
	mapping.resize(static_cast<size_t>(keys));
	for (int key = 0; key < keys; ++key)
		mapping[static_cast<size_t>(key)] = lookup(ExpressionFileKeyName(file, key));
}

int CExpressionKeyMappings::LocalToGlobal(void *file, int key, const ControllerLookup &lookup, int entityIndex,
	const char *className)
{
	auto found = m_Mappings.find(file);
	if (found == m_Mappings.end())
	{
		Warning("Unable to find mapping for flexcontroller %i, settings %p on %i/%s\n", key, file, entityIndex,
			className);
		Ensure(file, lookup);
		found = m_Mappings.find(file);
	}
	// After the attempt above only a null file is still without a mapping. The vector has one
	// entry per key, so its size is the key limit.
	if (found == m_Mappings.end() || key < 0 || key >= static_cast<int>(found->second.size()))
	{
		Warning("CBaseFlex::FlexControllerLocalToGlobal failed!\n");
		return -1;
	}
	return found->second[static_cast<size_t>(key)];
}
