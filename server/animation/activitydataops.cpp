/*
 * Saves an activity field as a marked word followed by the activity's name, and turns the name
 * back into this level's number on restoring. One shared object without state of its own serves
 * all such fields.
 */
#include "server/animation/activitydataops.h"

#include <cstring>

#include "game_shared/animation/activityregistry.h"
#include "game_shared/save/saverestore.h"

namespace
{
const uint32 NAME_MARK = 0x80800000u;
const uint32 MARK_MASK = 0xFFFF0000u;
// The longest saved name read back, with its terminator.
const int MAX_SAVED_NAME = 1024;

CActivityDataOps g_ActivityDataOps;
} // namespace

void CActivityDataOps::Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save)
{
	const char *name = ActivityNameOfNumber(*static_cast<const int32 *>(fieldInfo.pField));
	if (!name)
		name = ActivityNameOfNumber(ACT_RESET);
	if (!name)
		name = "";
	// "ACT_IDLE" has 8 characters and a terminator, so its word is 0x80800009.
	const int32 word = static_cast<int32>(NAME_MARK | static_cast<uint32>(strlen(name) + 1));
	save->WriteInt(&word, 1);
	save->WriteString(name);
}

void CActivityDataOps::Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore)
{
	const int32 word = restore->ReadInt();
	int32 *activity = static_cast<int32 *>(fieldInfo.pField);
	// A bare number such as 5 or -1 has an upper half of 0x0000 or 0xFFFF, never 0x8080, so it is
	// stored directly.
	if ((static_cast<uint32>(word) & MARK_MASK) != NAME_MARK)
	{
		*activity = word;
		return;
	}
	char name[MAX_SAVED_NAME];
	name[0] = '\0';
	restore->ReadString(name, sizeof(name), word & 0xFFFF);
	const int number = ActivityNumberOfName(name);
	*activity = number < 0 ? ACT_RESET : number;
}

bool CActivityDataOps::IsEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	return *static_cast<const int32 *>(fieldInfo.pField) == ACT_RESET;
}

void CActivityDataOps::MakeEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	*static_cast<int32 *>(fieldInfo.pField) = ACT_RESET;
}

ISaveRestoreOps *GetActivityDataOps()
{
	return &g_ActivityDataOps;
}
