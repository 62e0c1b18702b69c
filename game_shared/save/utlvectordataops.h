// Save/restore operations of growable-vector fields (CUtlVectorDataOps),
// shared by both game libraries: a CUtlVector of records with their own
// description, or of simple values of one field type (integers).
//
// Records: the element count as a bare 32-bit integer, then each element as
// the field list "uv" whose one embedded field "elems" holds it.
// Simple values: the count as a bare 32-bit integer, then, unless it is 0,
// one field list "elems" with the one field "elems" of count values, so all
// values form one record (absent when they are all zero).
// Either is empty when the vector has no elements; clearing sets the count
// to 0 and keeps the vector's memory. Restored elements past those already
// there are constructed (value-initialised) before they are read.
#pragma once

#include "game_shared/save/datadesc.h"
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

// The halves of the simple-value form: fieldType is the values' field type
// (FIELD_INTEGER), elementSize its size. A restored count that is negative
// or more values than one record can hold (65535 bytes) is refused with
// "CUtlVectorDataOps: refused a saved count of N values\n"
// and the vector left empty; a count too large to save is reported
// ("CUtlVectorDataOps: N values are more than a saved record holds\n") and
// saved as 0.
void UtlVectorDataOps_SaveValues(ISave *save, int fieldType, const void *values, int elementSize, int count);
void UtlVectorDataOps_RestoreValues(IRestore *restore, int fieldType, int elementSize, void *vector,
	void *(*growTo)(void *vector, int count));

// Save/restore operations for a CUtlVector of described records (the
// default, FIELD_EMBEDDED) or of simple values of the field type given.
template <class ELEMENT, int FIELD_TYPE = FIELD_EMBEDDED>
class CUtlVectorDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const CUtlVector<ELEMENT> *vector = static_cast<const CUtlVector<ELEMENT> *>(fieldInfo.pField);
		if constexpr (FIELD_TYPE == FIELD_EMBEDDED)
			UtlVectorDataOps_Save(save, ELEMENT::BuildDataDescMap(), vector->Base(),
				static_cast<int>(sizeof(ELEMENT)), vector->Count());
		else
			UtlVectorDataOps_SaveValues(save, FIELD_TYPE, vector->Base(), static_cast<int>(sizeof(ELEMENT)),
				vector->Count());
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		if constexpr (FIELD_TYPE == FIELD_EMBEDDED)
			UtlVectorDataOps_Restore(restore, ELEMENT::BuildDataDescMap(), static_cast<int>(sizeof(ELEMENT)),
				fieldInfo.pField, &GrowTo);
		else
			UtlVectorDataOps_RestoreValues(restore, FIELD_TYPE, static_cast<int>(sizeof(ELEMENT)), fieldInfo.pField,
				&GrowTo);
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CUtlVector<ELEMENT> *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CUtlVector<ELEMENT> *>(fieldInfo.pField)->RemoveAll();
	}

private:
	static void *GrowTo(void *vector, int count)
	{
		CUtlVector<ELEMENT> *elements = static_cast<CUtlVector<ELEMENT> *>(vector);
		elements->SetCount(count);
		return elements->Base();
	}
};
