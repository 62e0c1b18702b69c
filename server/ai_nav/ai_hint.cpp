#include "server/ai_nav/ai_hint.h"

#include <cstring>

#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

bool CAI_Hint::AcquireLock(CBaseEntity *npc)
{
	CBaseEntity *locker = m_hLocker.Get();
	if (locker && locker != npc)
		return false;
	m_hLocker = npc;
	return true;
}

void CAI_Hint::ReleaseLock(float delay)
{
	m_hLocker = nullptr;
	m_flNextUseTime = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + delay;
}

bool CAI_Hint::IsLockedBy(CBaseEntity *npc) const
{
	return npc && m_hLocker.Get() == npc;
}

bool CAI_Hint::IsLocked() const
{
	return m_hLocker.Get() != nullptr;
}

int CAI_HintDirectory::HintFlagsFromText(const char *text)
{
	if (!text || !text[0])
		return 0;
	char lowered[1024];
	V_CopyString(lowered, text, sizeof(lowered));
	for (char *c = lowered; *c; ++c)
	{
		if (*c >= 'A' && *c <= 'Z')
			*c = static_cast<char>(*c - 'A' + 'a');
	}
	if (strstr(lowered, "none"))
		return 0;
	int flags = 0;
	if (strstr(lowered, "visible"))
		flags |= bits_HINT_NODE_VISIBLE;
	if (strstr(lowered, "nearest"))
		flags |= bits_HINT_NODE_NEAREST;
	if (strstr(lowered, "random"))
		flags |= bits_HINT_NODE_RANDOM;
	if ((flags & bits_HINT_NODE_NEAREST) && (flags & bits_HINT_NODE_RANDOM))
	{
		DevMsg("HINTFLAGS:%s, inconsistent, the nearest node is never a random hint node, treating as nearest "
			   "request!\n",
			text);
		flags &= ~bits_HINT_NODE_RANDOM;
	}
	return flags;
}

CAI_Hint *CAI_HintDirectory::FindHint(CAI_BaseNPC *npc, int hintType, int flags, float maxDistance)
{
	return nullptr;
}
