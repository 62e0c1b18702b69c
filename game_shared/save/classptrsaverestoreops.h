// CClassPtrSaveRestoreOps: the save/restore operations of fields that are
// arrays of object pointers, shared by both game libraries. Kinds of
// pointer fields (the IK context, sound patches) derive from it and save
// what their pointers mean.
#pragma once

#include "game_shared/save/datadesc.h"

// The operations of fields that are arrays of object pointers (the field's
// element count of them): empty when every pointer is null, and clearing
// sets them all to null; saving, restoring and parsing do nothing here, a
// derived kind saves what its pointers mean.
class CClassPtrSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		void *const *pointers = static_cast<void *const *>(fieldInfo.pField);
		for (int i = 0; i < fieldInfo.pTypeDesc->elementCount; ++i)
		{
			if (pointers[i])
				return false;
		}
		return true;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		void **pointers = static_cast<void **>(fieldInfo.pField);
		for (int i = 0; i < fieldInfo.pTypeDesc->elementCount; ++i)
			pointers[i] = nullptr;
	}
};
