// The server's own description records and operations: think contexts and
// response contexts with their save/restore operations, the operations of
// described vectors, and outputs. The records, flags and macros every
// description uses are in game_shared/datadesc.h.
#pragma once

#include "game_shared/datadesc.h"

// One think context of an entity.
struct thinkfunc_t
{
	BASEPTR m_pfnThink;              // the context's think function
	string_t m_iszContext;           // the context name
	int32 m_nNextThinkTick;          // tick of the next think
	int32 m_nLastThinkTick;

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();
};

// One response context of an entity.
struct ResponseContext_t
{
	string_t m_iszName;
	string_t m_iszValue;
	float m_fExpirationTime;         // game time; 0 means it never expires

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();
};

// Save and restore halves of CUtlVectorDataOps (saverestore.cpp): the element
// count as a bare 32-bit integer, then each element's field sets under the
// one-field map "uv" whose embedded field "elems" holds the element.
void UtlVectorDataOps_Save(ISave *save, DataDescMap *elementMap, const void *elements, int elementSize, int count);
// Reads the count and the elements; growTo(vector, n) makes the vector hold n
// elements and answers its first. A vector whose data end early keeps the
// elements read whole.
void UtlVectorDataOps_Restore(IRestore *restore, DataDescMap *elementMap, int elementSize, void *vector,
	void *(*growTo)(void *vector, int count));

// Save/restore operations for a CUtlVector of described records.
template <class ELEMENT>
class CUtlVectorDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const CUtlVector<ELEMENT> *vector = static_cast<const CUtlVector<ELEMENT> *>(fieldInfo.pField);
		UtlVectorDataOps_Save(save, ELEMENT::BuildDataDescMap(), vector->Base(), static_cast<int>(sizeof(ELEMENT)),
			vector->Count());
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		UtlVectorDataOps_Restore(restore, ELEMENT::BuildDataDescMap(), static_cast<int>(sizeof(ELEMENT)),
			fieldInfo.pField, &GrowTo);
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CUtlVector<ELEMENT> *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CUtlVector<ELEMENT> *>(fieldInfo.pField)->Purge();
	}

private:
	static void *GrowTo(void *vector, int count)
	{
		CUtlVector<ELEMENT> *elements = static_cast<CUtlVector<ELEMENT> *>(vector);
		elements->SetCount(count);
		return elements->Base();
	}
};

// The library's instances.
ISaveRestoreOps *GetThinkContextsSaveDataOps();      // CThinkContextsSaveDataOps: an entity's think contexts
ISaveRestoreOps *GetResponseContextsSaveDataOps();   // CUtlVectorDataOps<ResponseContext_t>
ISaveRestoreOps *GetThinkFuncVectorSaveDataOps();    // CUtlVectorDataOps<thinkfunc_t>
// A CUtlVector<CHandle<CBaseEntity>>: the count as one integer, then, when
// not 0, one block "elems" of that many handles. A saved count above 1024
// restores an empty vector (a bad save cannot ask for a huge allocation).
ISaveRestoreOps *GetHandleVectorSaveDataOps();

// An output: a saved CBaseEntityOutput field that map keys connect.
#define DEFINE_OUTPUT(name, outputName) \
	DEFINE_FIELD_FULL(name, FIELD_CUSTOM, 1, FDESC_SAVE | FDESC_KEY | FDESC_OUTPUT, outputName, GetEventsSaveDataOps(), nullptr, 0)
// The output operations (an output's own machinery provides them).
ISaveRestoreOps *GetEventsSaveDataOps();
