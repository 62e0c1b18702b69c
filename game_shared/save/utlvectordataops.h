// Save/restore operations of growable-vector fields (CUtlVectorDataOps),
// shared by both game libraries: a CUtlVector of records with their own
// description.
#pragma once

#include "game_shared/datadesc.h"
#include "tier1/utlvector.h"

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
