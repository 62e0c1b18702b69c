/*
 * Describes think and response contexts for saving and supplies the operations for fields that a
 * plain description cannot cover. Think contexts are saved in two passes, the vector's described
 * fields and then the functions by name, while handle vectors are saved as a count and one record.
 * Each Restore has to read in exactly the order its Save wrote. The operations keep no state of
 * their own and work on the field and owner passed in, so one shared instance of each serves all
 * fields through the getters at the end.
 */
#include "server/core/save/datadesc.h"

#include <cstddef>
#include <cstring>

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// m_pfnThink is left out on purpose: a function's name can be looked up only in the owning
// entity's description, so CThinkContextsSaveDataOps saves it separately.
BEGIN_SIMPLE_DATADESC(thinkfunc_t)
	DEFINE_FIELD(m_iszContext, FIELD_STRING),
	DEFINE_FIELD(m_nNextThinkTick, FIELD_TICK),
	DEFINE_FIELD(m_nLastThinkTick, FIELD_TICK),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(ResponseContext_t)
	DEFINE_FIELD(m_iszName, FIELD_STRING),
	DEFINE_FIELD(m_iszValue, FIELD_STRING),
	DEFINE_FIELD(m_fExpirationTime, FIELD_TIME),
END_DATADESC()

namespace
{
CUtlVectorDataOps<ResponseContext_t> g_ResponseContextsSaveDataOps;
CUtlVectorDataOps<thinkfunc_t> g_ThinkFuncVectorSaveDataOps;

// An entity's think contexts: the vector of thinkfunc_t, then one block with,
// per context in order, a byte that says whether it has a function and, when
// it does, the function by its function-table name in the owning entity's
// description (the record "m_pfnThink").
class CThinkContextsSaveDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		CUtlVector<thinkfunc_t> *contexts = static_cast<CUtlVector<thinkfunc_t> *>(fieldInfo.pField);
		// The owner is cast without a check, so these operations fit only fields whose owner is a
		// CBaseEntity. Its description is the one that names the think functions.
		const DataDescMap *map = static_cast<CBaseEntity *>(fieldInfo.pOwner)->GetDataDescription();
		g_ThinkFuncVectorSaveDataOps.Save(fieldInfo, save);
		save->StartBlock();
		for (int i = 0; i < contexts->Count(); i++)
		{
			BASEPTR function = (*contexts)[i].m_pfnThink;
			// A function without a name is saved as none, so the flag never
			// promises a record that is not there.
			bool hasFunction = function && DataDescFunctionName(map, function);
			if (function && !hasFunction)
				Warning("Invalid function pointer in entity!\n");
			// The flag is written for every context, with or without a function. Three contexts of
			// which only the second has one give: false, true, record, false.
			save->WriteBool(&hasFunction, 1);
			if (hasFunction)
				save->WriteFunction(map, "m_pfnThink", &(*contexts)[i].m_pfnThink, 1);
		}
		save->EndBlock();
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		CUtlVector<thinkfunc_t> *contexts = static_cast<CUtlVector<thinkfunc_t> *>(fieldInfo.pField);
		const DataDescMap *map = static_cast<CBaseEntity *>(fieldInfo.pOwner)->GetDataDescription();
		// This has to come first: it rebuilds the vector, and its count tells the loop below how
		// many flags to read.
		g_ThinkFuncVectorSaveDataOps.Restore(fieldInfo, restore);
		restore->StartBlock();
		for (int i = 0; i < contexts->Count(); i++)
		{
			bool hasFunction = false;
			restore->ReadBool(&hasFunction, 1, 0);
			(*contexts)[i].m_pfnThink = nullptr;
			if (hasFunction)
			{
				SaveRestoreRecordHeader header;
				// The record's header comes before its data, and its size tells ReadFunction how
				// much to read.
				restore->ReadHeader(&header);
				restore->ReadFunction(map, &(*contexts)[i].m_pfnThink, 1, header.size);
			}
		}
		restore->EndBlock();
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CUtlVector<thinkfunc_t> *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override {}
};

CThinkContextsSaveDataOps g_ThinkContextsSaveDataOps;

// Element counts above this are not restored.
constexpr int kMaxSavedHandles = 1024;

// Builds the description of the "elems" record at run time, because the number of handles is known
// only then. Save and Restore both use it, so name, type and size agree. The count has to fit 16
// bits, which kMaxSavedHandles ensures when restoring.
FieldDesc HandleBlockField(int count)
{
	FieldDesc field{};
	field.fieldType = FIELD_EHANDLE;
	field.fieldName = "elems";
	field.elementCount = static_cast<uint16>(count);
	field.flags = FDESC_SAVE;
	field.sizeInBytes = count * static_cast<int>(sizeof(CHandle<CBaseEntity>));
	return field;
}

class CHandleVectorSaveDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const auto *handles = static_cast<const CUtlVector<CHandle<CBaseEntity>> *>(fieldInfo.pField);
		int32 count = handles->Count();
		save->WriteInt(&count, 1);
		// An empty vector is just the count 0, and Restore likewise returns before looking for
		// "elems".
		if (count == 0)
			return;
		const FieldDesc field = HandleBlockField(count);
		save->WriteFields("elems", handles->Base(), nullptr, &field, 1);
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		auto *handles = static_cast<CUtlVector<CHandle<CBaseEntity>> *>(fieldInfo.pField);
		const int32 count = restore->ReadInt();
		// Emptied before the count is checked, so a rejected count leaves an empty vector and not
		// the old handles.
		handles->Purge();
		if (count <= 0 || count > kMaxSavedHandles)
			return;
		handles->SetCount(count);
		// Every handle starts as null, so one that the record does not fill refers to no entity.
		for (int i = 0; i < count; ++i)
			(*handles)[i] = nullptr;
		const FieldDesc field = HandleBlockField(count);
		restore->ReadFields("elems", handles->Base(), nullptr, &field, 1);
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<const CUtlVector<CHandle<CBaseEntity>> *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CUtlVector<CHandle<CBaseEntity>> *>(fieldInfo.pField)->Purge();
	}
};

CHandleVectorSaveDataOps g_HandleVectorSaveDataOps;
} // namespace

ISaveRestoreOps *GetThinkContextsSaveDataOps()
{
	return &g_ThinkContextsSaveDataOps;
}

ISaveRestoreOps *GetResponseContextsSaveDataOps()
{
	return &g_ResponseContextsSaveDataOps;
}

// Used alone, these operations save the context names and ticks but not the think functions;
// GetThinkContextsSaveDataOps covers both.
ISaveRestoreOps *GetThinkFuncVectorSaveDataOps()
{
	return &g_ThinkFuncVectorSaveDataOps;
}

ISaveRestoreOps *GetHandleVectorSaveDataOps()
{
	return &g_HandleVectorSaveDataOps;
}
