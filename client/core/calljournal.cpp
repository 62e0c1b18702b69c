/*
 * Keeps one list of call names, stored as bare pointers, with a flag that decides whether
 * per-frame calls join it.
 */
#include "client/core/calljournal.h"

#include "tier1/utlvector.h"

namespace
{
CUtlVector<const char *> &Journal()
{
	// Built on first use, so even calls made during static construction can be recorded.
	static CUtlVector<const char *> s_Journal;
	return s_Journal;
}

bool s_bRecordFrames = false;
} // namespace

void CallJournal_Record(const char *call)
{
	Journal().AddToTail(call);
}

int CallJournal_Count()
{
	return Journal().Count();
}

const char *CallJournal_At(int index)
{
	return index >= 0 && index < Journal().Count() ? Journal()[index] : nullptr;
}

void CallJournal_Clear()
{
	Journal().Purge();
	s_bRecordFrames = false;
}

void CallJournal_RecordFrame(const char *call)
{
	if (s_bRecordFrames)
		Journal().AddToTail(call);
}

void CallJournal_RecordFrames(bool on)
{
	s_bRecordFrames = on;
}
