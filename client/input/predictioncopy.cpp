/*
 * Copies and compares entity state field by field between live objects and packed prediction
 * snapshots, following the field descriptions in a DataDescMap. TransferData first links
 * overridden fields and lays out packed offsets, then walks the maps from the derived class to its
 * bases, with TransferFields descending into embedded records and HandleField treating one field
 * at a time. The walk can compare, copy, report, describe or watch values, and it returns a
 * running count of differing fields. A plain copy records its byte runs during the first walk, and
 * later transfers of the same shape replay those runs instead of walking. The pass counter, the
 * override links, the packed offsets and the plan list are shared by all transfers, so the linking
 * and layout must come before any field is touched.
 */
#include "client/input/predictioncopy.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/imodelinfo.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

ConVar cl_showerror("cl_showerror", "0", FCVAR_CHEAT, "Show prediction errors, 2 for above plus detailed field deltas.");
ConVar pwatchent("pwatchent", "-1", FCVAR_CHEAT, "Entity to watch for prediction system changes.");
ConVar pwatchvar("pwatchvar", "", FCVAR_CHEAT, "Entity variable to watch in prediction system for changes.");

namespace
{
// Numbers the transfers; a field handled in a pass carries its number.
int s_nPassCount = 0;

// Indexed directly by the field type number, so the order here must match the numbering of the
// type constants.
const char *const kFieldTypeNames[26] = {"FIELD_VOID", "FIELD_FLOAT", "FIELD_STRING", "FIELD_VECTOR",
	"FIELD_QUATERNION", "FIELD_INTEGER", "FIELD_BOOLEAN", "FIELD_SHORT", "FIELD_CHARACTER", "FIELD_COLOR32",
	"FIELD_EMBEDDED", "FIELD_CUSTOM", "FIELD_CLASSPTR", "FIELD_EHANDLE", "FIELD_EDICT", "FIELD_POSITION_VECTOR",
	"FIELD_TIME", "FIELD_TICK", "FIELD_MODELNAME", "FIELD_SOUNDNAME", "FIELD_INPUT", "FIELD_FUNCTION",
	"FIELD_VMATRIX", "FIELD_VMATRIX_WORLDSPACE", "FIELD_MATRIX3X4_WORLDSPACE", "FIELD_INTERVAL"};

// The bytes one element of a type takes in a packed snapshot; 0 for types
// the copier does not handle.
int PackedTypeSize(int type)
{
	switch (type)
	{
	case FIELD_FLOAT:
	case FIELD_INTEGER:
	case FIELD_COLOR32:
	case FIELD_EHANDLE:
		return 4;
	case FIELD_STRING:
		return static_cast<int>(sizeof(string_t));
	case FIELD_VECTOR:
		return 12;
	case FIELD_QUATERNION:
		return 16;
	case FIELD_BOOLEAN:
	case FIELD_CHARACTER:
		return 1;
	case FIELD_SHORT:
		return 2;
	// A size of 0 also keeps the type out of the snapshot layout: ComputePackedSize reserves no
	// room for it and leaves its packed offset alone.
	default:
		return 0;
	}
}

// Searches from the given map towards the root, so the nearest base that declares the name wins.
// Unlike FindPredictionField it does not look inside embedded records.
const FieldDesc *FindInBases(DataDescMap *map, const char *name)
{
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; ++i)
		{
			if (map->fields[i].fieldName && V_CompareNoCase(map->fields[i].fieldName, name) == 0)
				return &map->fields[i];
		}
	}
	return nullptr;
}

// Points each overriding field at the base entry it replaces, so that a transfer can skip that
// entry. The loop may stop at the first validated map, because that map's bases were linked in the
// same run that marked it.
void LinkOverrides(DataDescMap *map)
{
	for (; map && !map->chainsValidated; map = map->baseMap)
	{
		// Marked before the fields are visited, so a record that leads back to this map through
		// its embedded fields ends the recursion.
		map->chainsValidated = 1;
		for (int i = 0; i < map->fieldCount; ++i)
		{
			FieldDesc &field = map->fields[i];
			if ((field.flags & FTYPEDESC_OVERRIDE) && field.fieldName)
				field.overrideEntry = const_cast<FieldDesc *>(FindInBases(map->baseMap, field.fieldName));
			if (field.fieldType == FIELD_EMBEDDED && field.nestedMap)
				LinkOverrides(field.nestedMap);
		}
	}
}

// The entity a handle resolves to, as the reports print it.
const void *EntityOfHandle(const CBaseHandle &handle)
{
	return static_cast<const void *>(ResolveClientHandle(handle));
}

// Prefers the declared class name and falls back to the network name when that is null or empty.
// The result is never null, so it can go straight into a %s.
const char *ClassNameOfHandle(const CBaseHandle &handle)
{
	C_BaseEntity *entity = ResolveClientHandle(handle);
	if (!entity)
		return "";
	const char *name = entity->GetDeclaredClassName();
	if (!name || !name[0])
		name = entity->GetNetworkClassName();
	return name ? name : "";
}

// Handles are compared by the entity they resolve to, not by their bits. Two different handles
// that both resolve to nothing therefore count as equal, and a checked copy then leaves the
// destination's own bits in place.
bool SameHandleTarget(const CBaseHandle &a, const CBaseHandle &b)
{
	return ResolveClientHandle(a) == ResolveClientHandle(b);
}

template <class T>
T Load(const char *data, int index = 0)
{
	// Packed fields follow each other without padding, so a float after a single bool sits at an
	// odd offset. Copying the bytes out avoids a misaligned read.
	T value;
	memcpy(&value, data + index * static_cast<int>(sizeof(T)), sizeof(T));
	return value;
}

// Where each field of a plain copy (no check, report, description or
// watch) moves, given the description, the copy type and which sides are
// packed. The bytes adjoining on both sides are merged into one run. The
// first plain transfer notes its runs while it walks the fields; later ones
// move the runs directly and count the same fields. A description with a
// record behind a pointer, or a field type the copier warns about, keeps
// the walk.
struct CopyRun
{
	int m_nDest;
	int m_nSrc;
	int m_nBytes;
};

// The run sizes a plan moves in groups of their own, most frequent first
// (floats and integers, vectors, handles and pairs, bytes, ...); the last
// group holds every other size.
constexpr int kGroupSizes[] = {4, 12, 8, 1, 16, 2, 24};
// One more than the listed sizes, for the group that takes every other size.
constexpr int kGroupCount = static_cast<int>(sizeof(kGroupSizes) / sizeof(kGroupSizes[0])) + 1;
} // namespace

// One recorded transfer shape, identified by the description, the copy type and which sides are
// packed. Offsets are relative to the start of the two objects, so the same plan serves any pair
// of objects with that shape.
struct PredictionDataCopy::CopyPlan
{
	DataDescMap *m_pMap = nullptr;
	int m_nType = 0;
	int m_nDestOffsetIndex = 0;
	int m_nSrcOffsetIndex = 0;
	// Cleared during the recording walk when runs cannot stand in for it. The plan stays in the
	// list even then, so later transfers find it and walk without recording again.
	bool m_bUsable = true;
	// Counts fields, not runs: merging shortens the run list, but a replay must still return the
	// number the walk would have returned.
	int m_nFields = 0;
	CUtlVector<CopyRun> m_Runs;
	// Once noted, the runs grouped by size (kGroupSizes, then the other
	// sizes), m_nGroupEnd[g] runs ending group g: each group moves with one
	// fixed-size copy in a loop of its own, where moving the runs in field
	// order switched on a different size from one run to the next. Left
	// ungrouped (moved in field order) when two runs write the same bytes.
	CUtlVector<CopyRun> m_Grouped;
	// Running totals rather than group sizes. With five 4-byte runs and two 12-byte runs the first
	// two entries are 5 and 7, and an empty group repeats the entry before it.
	int m_nGroupEnd[kGroupCount] = {};
	bool m_bGrouped = false;

	void Add(int dest, int src, int bytes)
	{
		++m_nFields;
		if (m_Runs.Count() > 0)
		{
			CopyRun &last = m_Runs[m_Runs.Count() - 1];
			// Both sides must continue without a gap. A float at destination 8 and source 40,
			// followed by a vector at 12 and 44, becomes one run of 16 bytes; if only one side
			// adjoined, a second run would be needed.
			if (last.m_nDest + last.m_nBytes == dest && last.m_nSrc + last.m_nBytes == src)
			{
				last.m_nBytes += bytes;
				return;
			}
		}
		m_Runs.AddToTail(CopyRun{dest, src, bytes});
	}

	// Sorts the runs into groups by size once recording is complete. Grouping changes the order of
	// the writes, which is harmless only while no two runs share destination bytes, so that is
	// tested first.
	void Group()
	{
		std::vector<CopyRun> byDest(m_Runs.Base(), m_Runs.Base() + m_Runs.Count());
		std::sort(byDest.begin(), byDest.end(),
			[](const CopyRun &a, const CopyRun &b) { return a.m_nDest < b.m_nDest; });
		for (size_t i = 1; i < byDest.size(); ++i)
		{
			// In destination order, checking neighbours is enough to find any overlap. A run of 8
			// bytes at 0 and one at 4 give 8 > 4, so the plan stays in field order, where the
			// later field's write wins.
			if (byDest[i - 1].m_nDest + byDest[i - 1].m_nBytes > byDest[i].m_nDest)
				return;
		}
		m_Grouped.RemoveAll();
		for (int g = 0; g < kGroupCount; ++g)
		{
			for (int i = 0; i < m_Runs.Count(); ++i)
			{
				const int bytes = m_Runs[i].m_nBytes;
				// The last group takes whatever matches no listed size, so every run lands in
				// exactly one group.
				const bool inGroup = g < kGroupCount - 1 ? bytes == kGroupSizes[g] : !IsGroupSize(bytes);
				if (inGroup)
					m_Grouped.AddToTail(m_Runs[i]);
			}
			m_nGroupEnd[g] = m_Grouped.Count();
		}
		m_bGrouped = true;
	}

	static bool IsGroupSize(int bytes)
	{
		for (int g = 0; g < kGroupCount - 1; ++g)
		{
			if (bytes == kGroupSizes[g])
				return true;
		}
		return false;
	}
};

namespace
{
// The plans made so far; descriptions are static, so a plan holds for the
// life of the library.
std::vector<std::unique_ptr<PredictionDataCopy::CopyPlan>> &CopyPlans()
{
	// Held through pointers so that a plan keeps its address when the list grows; TransferData
	// holds such an address while it records.
	static std::vector<std::unique_ptr<PredictionDataCopy::CopyPlan>> s_Plans;
	return s_Plans;
}

// Moves a run; the sizes of single fields are moved inline rather than
// through a library call.
template <int N>
void MoveFixed(char *dest, const char *src)
{
	// The whole block is read before any of it is written, so overlapping source and destination
	// give the same result as memmove.
	char bytes[N];
	memcpy(bytes, src, N);
	memcpy(dest, bytes, N);
}

void MoveBytes(char *dest, const char *src, int bytes)
{
	switch (bytes)
	{
	case 1:
		MoveFixed<1>(dest, src);
		break;
	case 2:
		MoveFixed<2>(dest, src);
		break;
	case 4:
		MoveFixed<4>(dest, src);
		break;
	case 8:
		MoveFixed<8>(dest, src);
		break;
	case 12:
		MoveFixed<12>(dest, src);
		break;
	case 16:
		MoveFixed<16>(dest, src);
		break;
	default:
		// Merged runs can have any length, so this is the path for sizes without a fixed-size
		// move.
		memmove(dest, src, static_cast<size_t>(bytes));
		break;
	}
}

template <int N>
void MoveGroup(const CopyRun *runs, int first, int end, char *dest, const char *src)
{
	for (int i = first; i < end; ++i)
		MoveFixed<N>(dest + runs[i].m_nDest, src + runs[i].m_nSrc);
}

// Moves a plan's runs: group by group when grouped, else in field order.
void MovePlannedRuns(const PredictionDataCopy::CopyPlan &plan, char *dest, const char *src)
{
	if (!plan.m_bGrouped)
	{
		for (int i = 0; i < plan.m_Runs.Count(); ++i)
		{
			const CopyRun &run = plan.m_Runs[i];
			MoveBytes(dest + run.m_nDest, src + run.m_nSrc, run.m_nBytes);
		}
		return;
	}
	// The calls below name their sizes as literals, while the group ends were computed from
	// kGroupSizes. Changing one without the other would move the wrong number of bytes per run, so
	// a mismatch stops the build.
	static_assert(kGroupCount == 8 && kGroupSizes[0] == 4 && kGroupSizes[1] == 12 && kGroupSizes[2] == 8 &&
					  kGroupSizes[3] == 1 && kGroupSizes[4] == 16 && kGroupSizes[5] == 2 && kGroupSizes[6] == 24,
		"one loop per group below, in the groups' order");
	const CopyRun *runs = plan.m_Grouped.Base();
	const int *end = plan.m_nGroupEnd;
	MoveGroup<4>(runs, 0, end[0], dest, src);
	MoveGroup<12>(runs, end[0], end[1], dest, src);
	MoveGroup<8>(runs, end[1], end[2], dest, src);
	MoveGroup<1>(runs, end[2], end[3], dest, src);
	MoveGroup<16>(runs, end[3], end[4], dest, src);
	MoveGroup<2>(runs, end[4], end[5], dest, src);
	MoveGroup<24>(runs, end[5], end[6], dest, src);
	for (int i = end[6]; i < end[7]; ++i)
		memmove(dest + runs[i].m_nDest, src + runs[i].m_nSrc, static_cast<size_t>(runs[i].m_nBytes));
}

// a - b for a report, wrapped to 32 bits: integers received from the
// network may lie anywhere in their range, and a plain difference of two
// far apart overflowed.
int32 WrappedDifference(int32 a, int32 b)
{
	// Unsigned subtraction wraps by definition: 2147483647 minus -1 gives -2147483648 here instead
	// of undefined behaviour.
	return static_cast<int32>(static_cast<uint32>(a) - static_cast<uint32>(b));
}
} // namespace

const char *PredictionFieldTypeName(int fieldType)
{
	if (fieldType < 0 || fieldType >= 26)
		return "";
	return kFieldTypeNames[fieldType];
}

// Assigns each copied field its offset in the packed snapshot and returns the total size. Bases
// come first: with a base of 20 bytes, a derived float gets offset 20 and the vector after it 24,
// for a size of 36. The result is cached in the map, so the layout is worked out once.
int ComputePackedSize(DataDescMap *map)
{
	if (!map)
		return 0;
	if (map->packedOffsetsComputed)
		return map->packedSize;
	int offset = map->baseMap ? ComputePackedSize(map->baseMap) : 0;
	for (int i = 0; i < map->fieldCount; ++i)
	{
		FieldDesc &field = map->fields[i];
		// Private fields take no room in the snapshot.
		if (field.flags & FTYPEDESC_PRIVATE)
			continue;
		if (field.fieldType == FIELD_EMBEDDED)
		{
			// Offsets inside the record start again from its own beginning, so the same nested map
			// can be embedded at several places. The walk adds this offset before it descends.
			field.secondOffset = offset;
			offset += ComputePackedSize(field.nestedMap);
			continue;
		}
		const int size = PackedTypeSize(field.fieldType);
		if (size == 0)
			continue;
		field.secondOffset = offset;
		offset += field.elementCount * size;
	}
	map->packedSize = offset;
	map->packedOffsetsComputed = 1;
	return offset;
}

// Looks for a name, ignoring case, in the derived class first, then its bases, entering each
// embedded record as it is met. The address of the returned entry matters: HandleField recognises
// the watched field by comparing pointers.
const FieldDesc *FindPredictionField(DataDescMap *map, const char *name)
{
	if (!name)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; ++i)
		{
			const FieldDesc &field = map->fields[i];
			if (field.fieldName && V_CompareNoCase(field.fieldName, name) == 0)
				return &field;
			if (field.fieldType == FIELD_EMBEDDED && field.nestedMap)
			{
				if (const FieldDesc *nested = FindPredictionField(field.nestedMap, name))
					return nested;
			}
		}
	}
	return nullptr;
}

// Keeps bare pointers to both sides and owns neither, so both must stay valid through the
// transfer. The packed flags choose, for each side separately, between the object's own field
// offsets and the snapshot offsets.
PredictionDataCopy::PredictionDataCopy(int copyType, void *dest, int destPacked, const void *src, int srcPacked,
	bool errorCheck, bool reportErrors, bool performCopy, bool describeFields, FN_FIELD_COMPARE callback)
	: m_nType(copyType), m_pDest(dest), m_pSrc(src), m_nDestOffsetIndex(destPacked ? 1 : 0),
	  m_nSrcOffsetIndex(srcPacked ? 1 : 0), m_bErrorCheck(errorCheck), m_bReportErrors(reportErrors),
	  m_bDescribeFields(describeFields), m_pCurrentField(nullptr), m_pCurrentClassName(nullptr),
	  m_pCurrentMap(nullptr), m_bShouldReport(false), m_bShouldDescribe(true), m_nErrorCount(0),
	  m_bPerformCopy(performCopy), m_FieldCompareFunc(callback), m_pWatchField(nullptr), m_pOperation(""),
	  m_bPrintedFirstError(false), m_pRecording(nullptr)
{
}

// The test against 0 keeps the default of -1, which means no entity, from matching an entity whose
// index is also -1.
bool PredictionWatchesEntity(int entityIndex)
{
	const int watched = pwatchent.GetInt();
	return watched >= 0 && watched == entityIndex && pwatchvar.GetString()[0] != '\0';
}

// Runs one transfer over the whole class chain and returns the object's error count. That count is
// not reset here, so a second call on the same object adds to the first.
int PredictionDataCopy::TransferData(const char *operation, int entityIndex, DataDescMap *map)
{
	// A new number makes the override marks of earlier transfers stale at once, without clearing
	// them.
	++s_nPassCount;
	LinkOverrides(map);
	// Both sides may be packed: their offsets must exist.
	ComputePackedSize(map);

	m_pWatchField = nullptr;
	m_pOperation = operation ? operation : "";
	// Watching needs a named operation as well as the two console variables; an empty operation
	// name turns it off for this transfer.
	if (m_pOperation[0] != '\0' && pwatchent.GetInt() >= 0 && pwatchent.GetInt() == entityIndex &&
		pwatchvar.GetString()[0] != '\0')
		m_pWatchField = FindPredictionField(map, pwatchvar.GetString());

	// A plain copy (a prediction snapshot's save or restore) moves the runs
	// its plan noted.
	const bool plain = !m_bErrorCheck && !m_bReportErrors && !m_bDescribeFields && !m_pWatchField;
	CopyPlan *plan = nullptr;
	if (plain)
	{
		for (const std::unique_ptr<CopyPlan> &candidate : CopyPlans())
		{
			if (candidate->m_pMap == map && candidate->m_nType == m_nType &&
				candidate->m_nDestOffsetIndex == m_nDestOffsetIndex && candidate->m_nSrcOffsetIndex == m_nSrcOffsetIndex)
			{
				plan = candidate.get();
				break;
			}
		}
		if (plan && plan->m_bUsable)
		{
			if (m_bPerformCopy)
				MovePlannedRuns(*plan, static_cast<char *>(m_pDest), static_cast<const char *>(m_pSrc));
			// Counted even when nothing is moved, as the walk does, so a replay and a walk return
			// the same number.
			m_nErrorCount += plan->m_nFields;
			return m_nErrorCount;
		}
		if (!plan)
		{
			CopyPlans().push_back(std::make_unique<CopyPlan>());
			plan = CopyPlans().back().get();
			plan->m_pMap = map;
			plan->m_nType = m_nType;
			plan->m_nDestOffsetIndex = m_nDestOffsetIndex;
			plan->m_nSrcOffsetIndex = m_nSrcOffsetIndex;
			// Set only for a newly made plan. An unusable plan found in the list leaves it null,
			// and the walk below then records nothing.
			m_pRecording = plan;
		}
	}

	// Derived maps must come before their bases, because a derived field marks the base entry it
	// overrides before the walk gets there.
	for (DataDescMap *current = map; current; current = current->baseMap)
		TransferFields(current, static_cast<char *>(m_pDest), static_cast<const char *>(m_pSrc));
	if (m_pRecording && m_pRecording->m_bUsable)
		m_pRecording->Group();
	m_pRecording = nullptr;
	return m_nErrorCount;
}

void PredictionDataCopy::TransferFields(DataDescMap *map, char *dest, const char *src)
{
	m_pCurrentMap = map;
	// Set just once for the outer object, so fields of base classes are also reported under the
	// derived class's name.
	if (!m_pCurrentClassName)
		m_pCurrentClassName = map->className;
	for (int i = 0; i < map->fieldCount; ++i)
	{
		FieldDesc *field = &map->fields[i];
		m_pCurrentField = field;
		// Marking comes before the skip test so that chains of overrides work: in a three-level
		// chain the middle entry is skipped, yet it still marks the one below it. It also comes
		// before the type filter, so a derived field that is filtered out still hides its base
		// entry.
		if (field->overrideEntry)
			field->overrideEntry->overrideCount = s_nPassCount;
		if (field->overrideCount == s_nPassCount)
			continue;
		const bool networked = (field->flags & FTYPEDESC_INSENDTABLE) != 0;
		// An embedded record is entered whatever the copy type; the filter is applied to its inner
		// fields one by one.
		if (field->fieldType != FIELD_EMBEDDED)
		{
			if (field->flags & FTYPEDESC_PRIVATE)
				continue;
			if (m_nType == PC_NON_NETWORKED_ONLY && networked)
				continue;
			if (m_nType == PC_NETWORKED_ONLY && !networked)
				continue;
		}
		const int destOffset = m_nDestOffsetIndex ? field->secondOffset : field->fieldOffset;
		const int srcOffset = m_nSrcOffsetIndex ? field->secondOffset : field->fieldOffset;
		char *fieldDest = dest + destOffset;
		const char *fieldSrc = src + srcOffset;

		if (field->fieldType == FIELD_EMBEDDED)
		{
			if (!field->nestedMap)
				continue;
			const char *savedClass = m_pCurrentClassName;
			DataDescMap *savedMap = m_pCurrentMap;
			char *nestedDest = fieldDest;
			const char *nestedSrc = fieldSrc;
			// The live object holds only a pointer here, while the snapshot stores the record's
			// fields inline. The record's address differs from object to object, so fixed offsets
			// from the object's start cannot describe it and the plan is given up, even if the
			// pointer is null this time.
			if (field->flags & FDESC_PTR)
			{
				if (m_pRecording)
					m_pRecording->m_bUsable = false;
				// The unpacked side holds a pointer to the record.
				if (!m_nDestOffsetIndex)
					memcpy(&nestedDest, fieldDest, sizeof(nestedDest));
				if (!m_nSrcOffsetIndex)
					memcpy(&nestedSrc, fieldSrc, sizeof(nestedSrc));
				// A null pointer on an unpacked side skips the record: nothing in it is copied or
				// counted.
				if (!nestedDest || !nestedSrc)
					continue;
			}
			m_pCurrentClassName = field->nestedMap->className;
			for (DataDescMap *nested = field->nestedMap; nested; nested = nested->baseMap)
				TransferFields(nested, nestedDest, nestedSrc);
			// Reports read the current class, map and field, so these are put back after the
			// nested walk.
			m_pCurrentClassName = savedClass;
			m_pCurrentMap = savedMap;
			m_pCurrentField = field;
			continue;
		}

		// Both switches are set again for each field, since ReportError and DescribeValue clear
		// them after their first output.
		m_bShouldReport = m_bReportErrors;
		m_bShouldDescribe = true;
		HandleField(field, fieldDest, fieldSrc);
	}
}

void PredictionDataCopy::ReportError(const char *fmt, ...)
{
	// Counted before any of the early returns, so the total is right for silent transfers too.
	++m_nErrorCount;
	if (!m_bShouldReport)
		return;
	// With a compare callback the difference reaches the caller through DescribeValue, so it is
	// not printed as well.
	if (m_bDescribeFields && m_FieldCompareFunc)
		return;
	char text[4096];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	if (!m_bPrintedFirstError)
	{
		m_bPrintedFirstError = true;
		Msg("\n");
	}
	const char *fieldName = m_pCurrentField ? (m_pCurrentField->fieldName ? m_pCurrentField->fieldName : "NULL")
											: "empty";
	Msg("%03i %s::%s - %s", m_nErrorCount, m_pCurrentClassName ? m_pCurrentClassName : "", fieldName, text);
	// Limits the output to one line per field.
	m_bShouldReport = false;
}

// Hands the formatted value and the outcome to the compare callback, at most once per field. A
// value within tolerance is passed as its own state, not as a difference.
void PredictionDataCopy::DescribeValue(int result, const char *fmt, ...)
{
	if (!m_bShouldDescribe || !m_bDescribeFields || !m_FieldCompareFunc || !m_pCurrentField)
		return;
	char text[4096];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	const FieldDesc *field = m_pCurrentField;
	m_FieldCompareFunc(m_pCurrentClassName ? m_pCurrentClassName : "", field->fieldName ? field->fieldName : "NULL",
		PredictionFieldTypeName(field->fieldType), (field->flags & FTYPEDESC_INSENDTABLE) != 0,
		(field->flags & FTYPEDESC_NOERRORCHECK) != 0, result == PREDICTION_DIFFERS,
		result == PREDICTION_WITHINTOLERANCE, text);
	m_bShouldDescribe = false;
}

// Adds the newline itself, so its formats carry none, unlike those given to ReportError. The tick
// prints as 0 when there are no globals.
void PredictionDataCopy::WatchValue(const char *fmt, ...)
{
	char text[4096];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	Msg("%i %s %s : %s\n", gpGlobals ? gpGlobals->m_nTickCount : 0, m_pOperation,
		m_pCurrentField && m_pCurrentField->fieldName ? m_pCurrentField->fieldName : "NULL", text);
}

// Compares, copies and reports a single field, arrays included. The source is treated as the
// networked value and the destination as the predicted one. Each handled type decides a result,
// reads the values to report, copies, then reports, describes and watches.
void PredictionDataCopy::HandleField(const FieldDesc *field, char *dest, const char *src)
{
	const int count = field->elementCount;
	// A copy that neither checks, reports, describes nor watches (a
	// prediction snapshot's save or restore) moves the bytes and counts the
	// field as differing, as the checked path does without a check.
	if (!m_bErrorCheck && !m_bReportErrors && !m_bDescribeFields && m_pWatchField != field)
	{
		const int element = PackedTypeSize(field->fieldType);
		if (element > 0)
		{
			// The array moves as one block: three vectors are 36 bytes and count as one field.
			if (m_bPerformCopy)
				memmove(dest, src, static_cast<size_t>(element * count));
			++m_nErrorCount;
			if (m_pRecording)
				m_pRecording->Add(static_cast<int>(dest - static_cast<char *>(m_pDest)),
					static_cast<int>(src - static_cast<const char *>(m_pSrc)), element * count);
			return;
		}
		// The copier warns about these types on every transfer.
		if (m_pRecording && (field->fieldType > 26 || field->fieldType == FIELD_INPUT ||
								field->fieldType == FIELD_VMATRIX || field->fieldType == FIELD_VMATRIX_WORLDSPACE ||
								field->fieldType == FIELD_MATRIX3X4_WORLDSPACE || field->fieldType == FIELD_INTERVAL))
			m_pRecording->m_bUsable = false;
	}
	const float tolerance = field->tolerance;
	const bool noCheck = (field->flags & FTYPEDESC_NOERRORCHECK) != 0;
	const bool watched = m_pWatchField == field;
	// Settles the result where no comparison is needed: without error checking everything counts
	// as differing and is copied, and under error checking a field exempt from it counts as
	// identical and is left alone. A result of -1 tells the caller to compare.
	auto start = [&]() -> int {
		if (!m_bErrorCheck)
			return PREDICTION_DIFFERS;
		if (noCheck)
			return PREDICTION_IDENTICAL;
		return -1;
	};
	auto copyIf = [&](int result, size_t bytes) {
		// A value within tolerance is copied too, so the destination takes the source's exact
		// value although no error is counted.
		if (m_bPerformCopy && result != PREDICTION_IDENTICAL)
			memmove(dest, src, bytes);
	};

	switch (field->fieldType)
	{
	case FIELD_FLOAT:
	{
		int result = start();
		int first = 0;
		if (result < 0)
		{
			result = PREDICTION_IDENTICAL;
			for (int i = 0; i < count; ++i)
			{
				const float a = Load<float>(src, i), b = Load<float>(dest, i);
				if (a == b)
					continue;
				// With a tolerance of 0.1, a source of 10.0 and a destination of 10.05 are within
				// tolerance, while 10.2 differs. A tolerance of 0 demands equality, and a NaN on
				// either side fails both tests and differs.
				if (tolerance > 0.0f && std::fabs(a - b) <= tolerance)
				{
					result = PREDICTION_WITHINTOLERANCE;
					continue;
				}
				result = PREDICTION_DIFFERS;
				// Remembers the element to report. The copy still covers the whole array,
				// including elements before this one.
				first = i;
				break;
			}
		}
		// Both values must be read before the copy, which overwrites the destination and would
		// make them print as equal.
		const float net = Load<float>(src, first), pred = Load<float>(dest, first);
		copyIf(result, static_cast<size_t>(4 * count));
		if (result == PREDICTION_DIFFERS)
			ReportError("float differs (net %f pred %f) diff(%f)\n", net, pred, pred - net);
		// Read again after the copy, so the description shows what the destination now holds.
		DescribeValue(result, "float (%f)\n", Load<float>(dest));
		if (watched)
			WatchValue("float (%f)", Load<float>(dest));
		break;
	}
	case FIELD_STRING:
	{
		// Pooled text pointers: compared by their characters.
		const char *a = Load<const char *>(src);
		const char *b = Load<const char *>(dest);
		int result = start();
		// Equal pointers settle it without reading the text. A null pointer equals only another
		// null, not an empty string.
		if (result < 0)
			result = (a == b || (a && b && strcmp(a, b) == 0)) ? PREDICTION_IDENTICAL : PREDICTION_DIFFERS;
		copyIf(result, sizeof(const char *));
		if (result == PREDICTION_DIFFERS)
			ReportError("string differs (net %s pred %s)\n", a ? a : "", b ? b : "");
		const char *now = Load<const char *>(dest);
		DescribeValue(result, "string (%s)\n", now ? now : "");
		if (watched)
			WatchValue("string (%s)", now ? now : "");
		break;
	}
	case FIELD_VECTOR:
	{
		int result = start();
		int first = 0;
		if (result < 0)
		{
			result = PREDICTION_IDENTICAL;
			for (int i = 0; i < count; ++i)
			{
				const Vector a = Load<Vector>(src, i), b = Load<Vector>(dest, i);
				if (a.x == b.x && a.y == b.y && a.z == b.z)
					continue;
				// The tolerance applies to each axis, not to the distance: at 0.1, an offset of
				// 0.09 on all three axes passes although its length is about 0.156.
				if (tolerance > 0.0f && std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
					std::fabs(a.z - b.z) <= tolerance)
				{
					result = PREDICTION_WITHINTOLERANCE;
					continue;
				}
				result = PREDICTION_DIFFERS;
				first = i;
				break;
			}
		}
		const Vector net = Load<Vector>(src, first), pred = Load<Vector>(dest, first);
		copyIf(result, static_cast<size_t>(12 * count));
		if (result == PREDICTION_DIFFERS)
			ReportError("vec[] differs (1st diff) (net %f %f %f - pred %f %f %f) delta(%f %f %f)\n", net.x, net.y,
				net.z, pred.x, pred.y, pred.z, pred.x - net.x, pred.y - net.y, pred.z - net.z);
		const Vector now = Load<Vector>(dest);
		DescribeValue(result, "vector (%f %f %f)\n", now.x, now.y, now.z);
		if (watched)
			WatchValue("vector (%f %f %f)", now.x, now.y, now.z);
		break;
	}
	case FIELD_QUATERNION:
	{
		int result = start();
		int first = 0;
		if (result < 0)
		{
			result = PREDICTION_IDENTICAL;
			for (int i = 0; i < count; ++i)
			{
				float a[4], b[4];
				memcpy(a, src + 16 * i, 16);
				memcpy(b, dest + 16 * i, 16);
				// Equality needs both the same bits and equal values: zero and minus zero fail the
				// first test, a NaN the second. Zero and minus zero can still pass as within
				// tolerance below when the field has one.
				if (memcmp(a, b, 16) == 0 && a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3])
					continue;
				bool within = tolerance > 0.0f;
				for (int k = 0; k < 4 && within; ++k)
					within = std::fabs(a[k] - b[k]) <= tolerance;
				if (within)
				{
					result = PREDICTION_WITHINTOLERANCE;
					continue;
				}
				result = PREDICTION_DIFFERS;
				first = i;
				break;
			}
		}
		float net[4], pred[4];
		memcpy(net, src + 16 * first, 16);
		memcpy(pred, dest + 16 * first, 16);
		copyIf(result, static_cast<size_t>(16 * count));
		if (result == PREDICTION_DIFFERS)
			ReportError("quaternion[] differs (1st diff) (net %f %f %f %f - pred %f %f %f %f) delta(%f %f %f %f)\n",
				net[0], net[1], net[2], net[3], pred[0], pred[1], pred[2], pred[3], pred[0] - net[0],
				pred[1] - net[1], pred[2] - net[2], pred[3] - net[3]);
		float now[4];
		memcpy(now, dest, 16);
		DescribeValue(result, "quaternion (%f %f %f %f)\n", now[0], now[1], now[2], now[3]);
		if (watched)
			WatchValue("quaternion (%f %f %f %f)", now[0], now[1], now[2], now[3]);
		break;
	}
	case FIELD_INTEGER:
	{
		int result = start();
		int first = 0;
		if (result < 0)
		{
			result = PREDICTION_IDENTICAL;
			for (int i = 0; i < count; ++i)
			{
				const int32 a = Load<int32>(src, i), b = Load<int32>(dest, i);
				if (a == b)
					continue;
				// The first unequal element is reported at once.
				ReportError("int differs (net %i pred %i) diff(%i)\n", a, b, WrappedDifference(b, a));
				result = PREDICTION_DIFFERS;
				first = i;
				break;
			}
		}
		const int32 net = Load<int32>(src, first), pred = Load<int32>(dest, first);
		copyIf(result, static_cast<size_t>(4 * count));
		if (result == PREDICTION_DIFFERS)
			ReportError("int differs (net %i pred %i) diff(%i)\n", net, pred, WrappedDifference(pred, net));
		const int32 now = Load<int32>(dest);
		const char *modelName = nullptr;
		// A model index is shown with its model's name where one can be found; otherwise the plain
		// number is printed.
		if ((field->flags & FTYPEDESC_MODELINDEX) && modelinfoclient)
		{
			if (const EngineModel *model = modelinfoclient->GetModel(now))
				modelName = modelinfoclient->GetModelName(model);
		}
		if (modelName)
		{
			char name[512];
			V_CopyString(name, modelName, sizeof(name));
			DescribeValue(result, "integer (%i->%s)\n", now, name);
			if (watched)
				WatchValue("integer (%i->%s)", now, name);
		}
		else
		{
			DescribeValue(result, "integer (%i)\n", now);
			if (watched)
				WatchValue("integer (%i)", now);
		}
		break;
	}
	case FIELD_BOOLEAN:
	case FIELD_CHARACTER:
	case FIELD_COLOR32:
	{
		// Booleans and characters take one byte per element and colours four, so a single byte
		// comparison covers the three types.
		const int bytes = field->fieldType == FIELD_COLOR32 ? 4 * count : count;
		int result = start();
		if (result < 0)
			result = memcmp(src, dest, static_cast<size_t>(bytes)) == 0 ? PREDICTION_IDENTICAL : PREDICTION_DIFFERS;
		const unsigned char net = static_cast<unsigned char>(src[0]);
		const unsigned char pred = static_cast<unsigned char>(dest[0]);
		copyIf(result, static_cast<size_t>(bytes));
		if (field->fieldType == FIELD_BOOLEAN)
		{
			if (result == PREDICTION_DIFFERS)
				ReportError("bool differs (net %s pred %s)\n", net ? "true" : "false", pred ? "true" : "false");
			DescribeValue(result, "bool (%s)\n", dest[0] ? "true" : "false");
			if (watched)
				WatchValue("bool (%s)", dest[0] ? "true" : "false");
		}
		else if (field->fieldType == FIELD_CHARACTER)
		{
			// Characters are shown as signed numbers: a byte of 255 prints as -1.
			const int a = static_cast<signed char>(net), b = static_cast<signed char>(pred);
			if (result == PREDICTION_DIFFERS)
				ReportError("int differs (net %i pred %i) diff(%i)\n", a, b, b - a);
			DescribeValue(result, "integer (%i)\n", static_cast<int>(static_cast<signed char>(dest[0])));
			if (watched)
				WatchValue("binary (%i bytes)", bytes);
		}
		else
		{
			if (result == PREDICTION_DIFFERS)
				ReportError("binary data differs (%i bytes)\n", bytes);
			DescribeValue(result, "binary (%i bytes)\n", bytes);
			if (watched)
				WatchValue("binary (%i bytes)", bytes);
		}
		break;
	}
	case FIELD_SHORT:
	{
		int result = start();
		int first = 0;
		if (result < 0)
		{
			result = PREDICTION_IDENTICAL;
			for (int i = 0; i < count; ++i)
			{
				if (Load<int16>(src, i) == Load<int16>(dest, i))
					continue;
				result = PREDICTION_DIFFERS;
				first = i;
				break;
			}
		}
		// Widened to int, so the difference cannot overflow: 32767 minus -32768 gives 65535.
		const int net = Load<int16>(src, first), pred = Load<int16>(dest, first);
		copyIf(result, static_cast<size_t>(2 * count));
		if (result == PREDICTION_DIFFERS)
			ReportError("short differs (net %i pred %i) diff(%i)\n", net, pred, pred - net);
		DescribeValue(result, "short (%i)\n", static_cast<int>(Load<int16>(dest)));
		if (watched)
			WatchValue("short (%i)", static_cast<int>(Load<int16>(dest)));
		break;
	}
	case FIELD_EHANDLE:
	{
		int result = start();
		int first = 0;
		if (result < 0)
		{
			result = PREDICTION_IDENTICAL;
			for (int i = 0; i < count; ++i)
			{
				if (SameHandleTarget(Load<CBaseHandle>(src, i), Load<CBaseHandle>(dest, i)))
					continue;
				result = PREDICTION_DIFFERS;
				first = i;
				break;
			}
		}
		const CBaseHandle net = Load<CBaseHandle>(src, first), pred = Load<CBaseHandle>(dest, first);
		copyIf(result, static_cast<size_t>(4 * count));
		if (result == PREDICTION_DIFFERS)
			ReportError("EHandles differ (net) 0x%p (pred) 0x%p\n", EntityOfHandle(net), EntityOfHandle(pred));
		const CBaseHandle now = Load<CBaseHandle>(dest);
		// The handle is resolved after the copy; one that no longer leads to an entity is shown as
		// NULL, whatever its bits.
		if (ResolveClientHandle(now))
		{
			DescribeValue(result, "EHandle (0x%p->%s)", EntityOfHandle(now), ClassNameOfHandle(now));
			if (watched)
				WatchValue("EHandle (0x%p->%s)", EntityOfHandle(now), ClassNameOfHandle(now));
		}
		else
		{
			DescribeValue(result, "EHandle (NULL)");
			if (watched)
				WatchValue("EHandle (NULL)");
		}
		break;
	}
	case FIELD_INPUT:
	case FIELD_VMATRIX:
	case FIELD_VMATRIX_WORLDSPACE:
	case FIELD_MATRIX3X4_WORLDSPACE:
	case FIELD_INTERVAL:
		Warning("Bad field type\n");
		break;
	// Other types, such as functions and class pointers, are neither copied nor counted.
	default:
		if (field->fieldType > 26)
			Warning("Bad field type\n");
		break;
	}
}
