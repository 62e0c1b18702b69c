#include "server/core/save/datadesc.h"

#include <cstddef>
#include <cstring>

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

int FieldTypeSize(int fieldType)
{
	switch (fieldType)
	{
	case FIELD_VOID:
	case FIELD_EMBEDDED:
	case FIELD_CUSTOM:
		return 0;
	case FIELD_FLOAT:
	case FIELD_INTEGER:
	case FIELD_COLOR32:
	case FIELD_TIME:
	case FIELD_TICK:
	case FIELD_INPUT:
	case FIELD_MODELINDEX:
	case FIELD_MATERIALINDEX:
		return 4;
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
		return static_cast<int>(sizeof(string_t));
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		return 12;
	case FIELD_QUATERNION:
		return 16;
	case FIELD_BOOLEAN:
	case FIELD_CHARACTER:
		return 1;
	case FIELD_SHORT:
		return 2;
	case FIELD_CLASSPTR:
	case FIELD_EDICT:
		return static_cast<int>(sizeof(void *));
	case FIELD_EHANDLE:
		return static_cast<int>(sizeof(CBaseHandle));
	case FIELD_FUNCTION:
		return static_cast<int>(sizeof(BASEPTR));
	case FIELD_VMATRIX:
	case FIELD_VMATRIX_WORLDSPACE:
		return 64;
	case FIELD_MATRIX3X4_WORLDSPACE:
		return 48;
	case FIELD_INTERVAL:
		return 8;
	default:
		return 0;
	}
}

DataDescNameHolder::DataDescNameHolder(const char *className)
	: m_pszClassName(className), m_nClassNameLength(V_StrLen(className))
{
}

DataDescNameHolder::~DataDescNameHolder()
{
	for (int i = 0; i < m_Names.Count(); i++)
		delete[] m_Names[i];
	m_Names.Purge();
}

const char *DataDescNameHolder::MakeName(const char *identifier)
{
	int identifierLength = V_StrLen(identifier);
	char *name = new char[m_nClassNameLength + identifierLength + 1];
	memcpy(name, m_pszClassName, static_cast<size_t>(m_nClassNameLength));
	memcpy(name + m_nClassNameLength, identifier, static_cast<size_t>(identifierLength));
	name[m_nClassNameLength + identifierLength] = '\0';
	m_Names.AddToTail(name);
	return name;
}

const FieldDesc *FindFieldByExternalName(const DataDescMap *map, const char *externalName, int flagMask)
{
	if (!externalName)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const FieldDesc &field = map->fields[i];
			if ((field.flags & flagMask) && field.externalName && !V_CompareNoCase(field.externalName, externalName))
				return &field;
		}
	}
	return nullptr;
}

const FieldDesc *FindFunctionEntryByName(const DataDescMap *map, const char *functionName)
{
	if (!functionName)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const FieldDesc &field = map->fields[i];
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.fieldName && !V_CompareNoCase(field.fieldName, functionName))
				return &field;
		}
	}
	return nullptr;
}

const char *DataDescFunctionName(const DataDescMap *map, BASEPTR function)
{
	if (!function)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const FieldDesc &field = map->fields[i];
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.function == function)
				return field.fieldName;
		}
	}
	return nullptr;
}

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

FieldDesc HandleBlockField(int count)
{
	const int size = static_cast<int>(sizeof(CHandle<CBaseEntity>));
	return {FIELD_EHANDLE, "elems", 0, 0, static_cast<uint16>(count), FDESC_SAVE, nullptr, nullptr, nullptr,
		nullptr, count * size, nullptr, 0, 0.0f};
}

class CHandleVectorSaveDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const auto *handles = static_cast<const CUtlVector<CHandle<CBaseEntity>> *>(fieldInfo.pField);
		int32 count = handles->Count();
		save->WriteInt(&count, 1);
		if (count == 0)
			return;
		const FieldDesc field = HandleBlockField(count);
		save->WriteFields("elems", handles->Base(), nullptr, &field, 1);
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		auto *handles = static_cast<CUtlVector<CHandle<CBaseEntity>> *>(fieldInfo.pField);
		const int32 count = restore->ReadInt();
		handles->Purge();
		if (count <= 0 || count > kMaxSavedHandles)
			return;
		handles->SetCount(count);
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

ISaveRestoreOps *GetThinkFuncVectorSaveDataOps()
{
	return &g_ThinkFuncVectorSaveDataOps;
}

ISaveRestoreOps *GetHandleVectorSaveDataOps()
{
	return &g_HandleVectorSaveDataOps;
}
