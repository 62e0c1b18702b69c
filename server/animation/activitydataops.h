// Saved-game operations of fields that hold an activity number. Private
// activity numbers depend on the order a level meets names, so a field is
// saved by its activity's name: a 32-bit word, 0x80800000 OR the name's size
// with its terminator, then the name. Restoring looks the name up in the new
// level's registry (an unknown name gives 0, "ACT_RESET"); a word without
// the 0x8080 mark in its upper half is an activity number saved bare and is
// taken as it is. A field is empty when it holds 0.
#pragma once

#include "server/core/save/datadesc.h"

class CActivityDataOps : public CDefSaveRestoreOps
{
public:
	// The activity's name, or activity 0's when the number has no name in
	// this level (-1, or a number not registered).
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override;
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override;
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
};

// The one CActivityDataOps, for the description entries of activity fields.
ISaveRestoreOps *GetActivityDataOps();
