#include "server/ai_behaviors/ai_talksemaphore.h"

#include "server/core/engineinterfaces.h"
#include "server/core/levellifecycle.h"
#include "server/core/entity/baseentity.h"

CAI_TalkSemaphore g_AllyTalkSemaphore;
CAI_TalkSemaphore g_OtherTalkSemaphore;

void CAI_TalkSemaphore::Acquire(float duration, CBaseEntity *talker)
{
	m_flAvailableTime = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + duration;
	m_hHolder = talker;
}

bool CAI_TalkSemaphore::IsAvailable(CBaseEntity *talker) const
{
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	return now > m_flAvailableTime || m_hHolder.Get() == talker;
}

void CAI_TalkSemaphore::Release()
{
	m_flAvailableTime = 0.0f;
	m_hHolder = nullptr;
}

namespace
{
// A new level starts with both tokens free: a line taken late on the last
// level must not keep the next one quiet.
struct CTalkSemaphoreResetInstaller
{
	CTalkSemaphoreResetInstaller()
	{
		g_LevelLifecycleServices.m_pfnResetTalkSemaphores = [] {
			g_AllyTalkSemaphore.Release();
			g_OtherTalkSemaphore.Release();
		};
	}
} s_TalkSemaphoreResetInstaller;
} // namespace
