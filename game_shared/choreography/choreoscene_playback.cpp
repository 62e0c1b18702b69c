// Playback of a scene: which events start, run and end as the owner's clock
// moves, told through the event callback.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"

namespace
{
// The order in which the events acting in one step are handled: by start,
// then the later end first, then by the actor's channel order, then by name.
bool EventOrderLess(const CChoreoEvent *a, const CChoreoEvent *b)
{
	if (a->StartTime() < b->StartTime())
		return true;
	if (b->StartTime() < a->StartTime())
		return false;
	if (a->HasEndTime() && b->HasEndTime())
	{
		if (a->EndTime() > b->EndTime())
			return true;
		if (b->EndTime() > a->EndTime())
			return false;
	}
	CChoreoActor *actor = a->Actor();
	if (actor && actor == b->Actor() && a->Channel() && b->Channel() && a->Channel() != b->Channel())
		return actor->FindChannelIndex(a->Channel()) < actor->FindChannelIndex(b->Channel());
	return strcmp(a->Name(), b->Name()) < 0;
}

struct ActiveEvent_t
{
	int action;
	CChoreoEvent *event;
};
} // namespace

void CChoreoScene::ResetPlayback(bool forward, float windowStart, float windowEnd)
{
	m_PauseEvents.RemoveAll();
	m_ResumeConditions.RemoveAll();
	m_SectionEvents.RemoveAll();
	for (CChoreoEvent *event : m_Events)
	{
		event->ResetProcessing();
		if (event->EventType() == CChoreoEvent::SECTION)
			m_SectionEvents.AddToTail(event);
		else if (event->HasResumeCondition())
			m_ResumeConditions.AddToTail(event);
	}
	m_flEarliestTime = EarliestTime();
	m_flLatestTime = LatestTime();
	m_flCurrentTime = forward ? m_flEarliestTime : m_flLatestTime;
	m_flLastActiveTime = 0.0f;
	m_nActiveEvents = m_Events.Count();
	m_flStartLoopTime = windowStart;
	m_flStartTime = windowEnd;
}

float CChoreoScene::EarliestTime() const
{
	float earliest = 0.0f;
	for (const CChoreoEvent *event : m_Events)
	{
		float start = event->StartTime();
		if (event->EventType() == CChoreoEvent::SPEAK)
			start -= m_flSoundSystemLatency;
		earliest = std::min(earliest, start);
	}
	return earliest;
}

float CChoreoScene::LatestTime() const
{
	float latest = 0.0f;
	for (const CChoreoEvent *event : m_Events)
	{
		float end = event->HasEndTime() ? event->EndTime() : event->StartTime();
		if (event->EventType() == CChoreoEvent::SPEAK)
			end += m_flSoundSystemLatency;
		latest = std::max(latest, end);
	}
	return latest;
}

float CChoreoScene::Duration() const
{
	if (m_flPrecomputedDuration != 0.0f)
		return m_flPrecomputedDuration;
	float duration = 0.0f;
	for (const CChoreoEvent *event : m_Events)
		duration = std::max(duration, event->HasEndTime() ? event->EndTime() : event->StartTime());
	return duration;
}

float CChoreoScene::SnapTime(float time) const
{
	if (!m_bUseFrameSnap || m_nSceneFPS <= 0)
		return time;
	const float fps = static_cast<float>(m_nSceneFPS);
	return std::trunc(time * fps + 0.5f) / fps;
}

void CChoreoScene::ClassifyEvent(CChoreoEvent *event, float oldTime, float newTime, bool forward, int &action,
	int &running)
{
	const float lo = forward ? oldTime : newTime;
	const float hi = forward ? newTime : oldTime;
	float start = event->StartTime();
	const float end = event->HasEndTime() ? event->EndTime() : start;
	action = ACTION_NONE;
	running = 0;

	if (event->EventType() == CChoreoEvent::SPEAK && forward)
	{
		// Speech starts early by the sound latency, unless a section at its
		// (early) start, not reached yet, holds it back.
		start -= m_flSoundSystemLatency;
		for (CChoreoEvent *section : m_SectionEvents)
		{
			const float sectionStart = section->StartTime();
			if (sectionStart < start || sectionStart > start + m_flSoundSystemLatency)
				continue;
			if (sectionStart >= lo)
			{
				section->AddDependentEvent(event);
				action = event->IsProcessing() ? ACTION_END : ACTION_NONE;
				return;
			}
			break;
		}
	}

	// A scene inside a scene never starts further subscenes.
	if (event->EventType() == CChoreoEvent::SUBSCENE && m_bSubScene)
	{
		action = event->IsProcessing() ? ACTION_END : ACTION_NONE;
		return;
	}

	if (event->IsProcessing())
	{
		if (lo > end || lo < start)
		{
			action = ACTION_END;
		}
		else
		{
			action = ACTION_PROCESS;
			running = 1;
		}
		return;
	}

	if (start <= lo && lo <= end)
	{
		action = event->HasResumeCondition() ? ACTION_START_AND_WAIT : ACTION_START;
		running = 1;
	}
	else if (!event->HasEndTime() && lo <= start && start <= hi)
	{
		// An instantaneous event starts when the step sweeps over it.
		action = ACTION_START;
		running = 1;
	}
}

void CChoreoScene::Advance(float newTime)
{
	const float oldTime = m_flCurrentTime;
	const bool forward = newTime - oldTime >= 0.0f;

	m_nActiveEvents = 0;
	for (CChoreoEvent *section : m_SectionEvents)
		section->ClearDependentEvents();

	// The events that act in this step, in list order, then put in the order
	// they are handled; a stable sort keeps equivalent ones in list order.
	std::vector<ActiveEvent_t> acting;
	for (CChoreoEvent *event : m_Events)
	{
		if (!event)
			continue;
		int action, running;
		ClassifyEvent(event, oldTime, newTime, forward, action, running);
		m_nActiveEvents += running;
		if (action != ACTION_NONE)
			acting.push_back(ActiveEvent_t{action, event});
	}
	std::stable_sort(acting.begin(), acting.end(),
		[](const ActiveEvent_t &a, const ActiveEvent_t &b) { return EventOrderLess(a.event, b.event); });

	for (const ActiveEvent_t &entry : acting)
	{
		CChoreoEvent *event = entry.event;
		switch (entry.action)
		{
		case ACTION_START:
		case ACTION_START_AND_WAIT:
			event->StartProcessing(m_pEventCallback, this, m_flCurrentTime);
			if (entry.action == ACTION_START_AND_WAIT)
				m_PauseEvents.AddToTail(event);
			if (event->EventType() == CChoreoEvent::SECTION)
				m_nLastPauseEvent = m_SectionEvents.Find(event);
			break;
		case ACTION_PROCESS:
			event->ContinueProcessing(m_pEventCallback, this, m_flCurrentTime);
			break;
		case ACTION_END:
			event->StopProcessing(m_pEventCallback, this, m_flCurrentTime);
			break;
		default:
			break;
		}
	}

	// A callback that jumped the clock (a loop) keeps its time.
	if (m_flCurrentTime == oldTime)
		m_flCurrentTime = newTime;
	if (m_nActiveEvents > 0)
		m_flLastActiveTime = m_flCurrentTime;
}

bool CChoreoScene::IsFinished() const
{
	if (m_flCurrentTime > m_flLatestTime)
		return m_nActiveEvents == 0;
	return m_flCurrentTime < m_flEarliestTime;
}

bool CChoreoScene::AreWaitingEventsFinished()
{
	for (CChoreoEvent *event : m_PauseEvents)
	{
		if (!event->CheckProcessing(m_pEventCallback, this, m_flCurrentTime))
			return false;
	}
	return true;
}

void CChoreoScene::ResumeAfterSection()
{
	if (m_SectionEvents.IsValidIndex(m_nLastPauseEvent))
	{
		CUtlVector<CChoreoEvent *> held;
		m_SectionEvents[m_nLastPauseEvent]->CopyDependentEvents(held);
		for (CChoreoEvent *event : held)
			event->StartProcessing(m_pEventCallback, this, m_flCurrentTime);
	}
	m_nLastPauseEvent = -1;
	m_PauseEvents.RemoveAll();
}

bool CChoreoScene::HasSpeechAhead() const
{
	for (const CChoreoEvent *event : m_Events)
	{
		if (event->EventType() == CChoreoEvent::SPEAK && event->StartTime() > m_flCurrentTime)
			return true;
	}
	return false;
}

bool CChoreoScene::IsFlexAnimationActive() const
{
	for (const CChoreoEvent *event : m_Events)
	{
		if (event->EventType() == CChoreoEvent::FLEXANIMATION && event->StartTime() <= m_flCurrentTime &&
			m_flCurrentTime <= event->EndTime())
			return true;
	}
	return false;
}
