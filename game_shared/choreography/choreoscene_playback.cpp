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
// Between events of the same times: by the actor's channel order, then by
// name.
bool EventOrderTail(const CChoreoEvent *a, const CChoreoEvent *b)
{
	CChoreoActor *actor = a->Actor();
	if (actor && actor == b->Actor() && a->Channel() && b->Channel() && a->Channel() != b->Channel())
		return actor->FindChannelIndex(a->Channel()) < actor->FindChannelIndex(b->Channel());
	return strcmp(a->Name(), b->Name()) < 0;
}

struct ActiveEvent_t
{
	int action;
	CChoreoEvent *event;
	int index; // in the scene's list
	// The event's start and end (the start without one) and whether it has
	// an end, as the index holds them: the sort compares these first
	// without reading the event.
	float start;
	float end;
	bool hasEnd;
};

// The order in which the events acting in one step are handled: by start,
// then the later end first (when both have one), then by the actor's
// channel order, then by name. The times are the ones the entries carry.
bool ActingOrderLess(const ActiveEvent_t &a, const ActiveEvent_t &b)
{
	if (a.start < b.start)
		return true;
	if (b.start < a.start)
		return false;
	if (a.hasEnd && b.hasEnd)
	{
		if (a.end > b.end)
			return true;
		if (b.end > a.end)
			return false;
	}
	return EventOrderTail(a.event, b.event);
}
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

CChoreoScene::PlaybackEntry_t CChoreoScene::PlaybackEntryOf(const CChoreoEvent *event)
{
	PlaybackEntry_t entry;
	entry.m_flStart = event->StartTime();
	entry.m_flEnd = event->HasEndTime() ? event->EndTime() : entry.m_flStart;
	entry.m_nType = static_cast<uint8>(event->EventType());
	entry.m_nFlags = static_cast<uint8>((event->HasEndTime() ? PLAYBACK_HAS_END : 0) |
										(event->HasResumeCondition() ? PLAYBACK_RESUME_CONDITION : 0) |
										(event->IsProcessing() ? PLAYBACK_PROCESSING : 0));
	return entry;
}

void CChoreoScene::UpdatePlaybackIndex()
{
	const uint32 edits = CChoreoEvent::PlaybackEdits();
	if (m_bPlaybackIndexBuilt && edits == m_nPlaybackIndexEdits &&
		m_PlaybackIndex.size() == static_cast<size_t>(m_Events.Count()))
		return;
	m_PlaybackIndex.resize(static_cast<size_t>(m_Events.Count()));
	for (int i = 0; i < m_Events.Count(); ++i)
	{
		PlaybackEntry_t &entry = m_PlaybackIndex[static_cast<size_t>(i)];
		if (m_Events[i])
			entry = PlaybackEntryOf(m_Events[i]);
		else
			entry = PlaybackEntry_t{0.0f, 0.0f, 0, PLAYBACK_NO_EVENT};
	}
	m_nPlaybackIndexEdits = edits;
	m_bPlaybackIndexBuilt = true;
}

// Inlined into the step's scan (one call an event otherwise).
__attribute__((always_inline)) inline void CChoreoScene::ClassifyEntry(const PlaybackEntry_t &entry,
	CChoreoEvent *const *slot, float oldTime, float newTime, bool forward, int &action, int &running)
{
	const float lo = forward ? oldTime : newTime;
	const float hi = forward ? newTime : oldTime;
	float start = entry.m_flStart;
	const float end = entry.m_flEnd;
	const bool processing = (entry.m_nFlags & PLAYBACK_PROCESSING) != 0;
	action = ACTION_NONE;
	running = 0;

	if (entry.m_nType == CChoreoEvent::SPEAK && forward)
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
				section->AddDependentEvent(*slot);
				action = processing ? ACTION_END : ACTION_NONE;
				return;
			}
			break;
		}
	}

	// A scene inside a scene never starts further subscenes.
	if (entry.m_nType == CChoreoEvent::SUBSCENE && m_bSubScene)
	{
		action = processing ? ACTION_END : ACTION_NONE;
		return;
	}

	if (processing)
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
		action = (entry.m_nFlags & PLAYBACK_RESUME_CONDITION) ? ACTION_START_AND_WAIT : ACTION_START;
		running = 1;
	}
	else if (!(entry.m_nFlags & PLAYBACK_HAS_END) && lo <= start && start <= hi)
	{
		// An instantaneous event starts when the step sweeps over it.
		action = ACTION_START;
		running = 1;
	}
}

void CChoreoScene::ClassifyEvent(CChoreoEvent *event, float oldTime, float newTime, bool forward, int &action,
	int &running)
{
	ClassifyEntry(PlaybackEntryOf(event), &event, oldTime, newTime, forward, action, running);
}

void CChoreoScene::Advance(float newTime)
{
	const float oldTime = m_flCurrentTime;
	const bool forward = newTime - oldTime >= 0.0f;

	for (CChoreoEvent *section : m_SectionEvents)
		section->ClearDependentEvents();

	// The events that act in this step, in list order, then put in the order
	// they are handled; a stable sort keeps equivalent ones in list order.
	// The list, the index and the count of running events in locals: the
	// stores of the scan could otherwise make the compilers read them again
	// at every event.
	UpdatePlaybackIndex();
	std::vector<ActiveEvent_t> acting;
	const PlaybackEntry_t *entries = m_PlaybackIndex.data();
	CChoreoEvent *const *events = m_Events.Base();
	const int count = m_Events.Count();
	int active = 0;
	for (int i = 0; i < count; ++i)
	{
		if (entries[i].m_nFlags & PLAYBACK_NO_EVENT)
			continue;
		int action, running;
		ClassifyEntry(entries[i], events + i, oldTime, newTime, forward, action, running);
		active += running;
		if (action != ACTION_NONE)
			acting.push_back(ActiveEvent_t{action, events[i], i, entries[i].m_flStart, entries[i].m_flEnd,
				(entries[i].m_nFlags & PLAYBACK_HAS_END) != 0});
	}
	m_nActiveEvents = active;
	std::stable_sort(acting.begin(), acting.end(), ActingOrderLess);

	// The index follows the starts and stops made here; an edit made by
	// anything else meanwhile (a callback's) has it built again.
	const uint32 editsBefore = CChoreoEvent::PlaybackEdits();
	uint32 ownEdits = 0;
	for (const ActiveEvent_t &entry : acting)
	{
		CChoreoEvent *event = entry.event;
		switch (entry.action)
		{
		case ACTION_START:
		case ACTION_START_AND_WAIT:
			event->StartProcessing(m_pEventCallback, this, m_flCurrentTime);
			++ownEdits;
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
			++ownEdits;
			break;
		default:
			break;
		}
	}
	if (ownEdits > 0 && CChoreoEvent::PlaybackEdits() - editsBefore == ownEdits &&
		m_nPlaybackIndexEdits == editsBefore && m_bPlaybackIndexBuilt)
	{
		for (const ActiveEvent_t &entry : acting)
		{
			PlaybackEntry_t &indexed = m_PlaybackIndex[static_cast<size_t>(entry.index)];
			indexed.m_nFlags = static_cast<uint8>((indexed.m_nFlags & ~PLAYBACK_PROCESSING) |
												  (entry.event->IsProcessing() ? PLAYBACK_PROCESSING : 0));
		}
		m_nPlaybackIndexEdits += ownEdits;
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
