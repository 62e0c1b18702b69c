/*
 * Keeps a channel's event list and reconciles events that depend on each other. The reconcile
 * steps and the caption lookup sort events into a temporary tree by start time and read it back as
 * a list, so neighbours there are neighbours in time whatever the channel order. The caption step
 * writes the caption types and slave counts that CollectCaptionGroup later reads, so it has to run
 * first.
 */
#include "game_shared/choreography/choreochannel.h"

#include "game_shared/choreography/choreoevent.h"
#include "tier1/strtools.h"
#include "tier1/utlsortedtree.h"

CChoreoChannel::CChoreoChannel() : m_pActor(nullptr), m_bActive(true), m_bMarkedForSave(false)
{
	m_szName[0] = '\0';
}

CChoreoChannel::CChoreoChannel(const char *name) : CChoreoChannel()
{
	SetName(name);
}

void CChoreoChannel::SetName(const char *name)
{
	V_CopyString(m_szName, name ? name : "", sizeof(m_szName));
}

void CChoreoChannel::MarkForSave(bool mark)
{
	m_bMarkedForSave = mark;
	for (CChoreoEvent *event : m_Events)
		event->SetMarkedForSave(mark);
}

CChoreoEvent *CChoreoChannel::EventAt(int index) const
{
	return m_Events.IsValidIndex(index) ? m_Events[index] : nullptr;
}

int CChoreoChannel::FindEventIndex(const CChoreoEvent *event) const
{
	for (int i = 0; i < m_Events.Count(); ++i)
	{
		if (m_Events[i] == event)
			return i;
	}
	return -1;
}

void CChoreoChannel::CopyFrom(const CChoreoChannel *other)
{
	if (other == this)
		return;
	m_bActive = other->m_bActive;
	SetName(other->m_szName);
	for (const CChoreoEvent *source : other->m_Events)
	{
		CChoreoEvent *event = new CChoreoEvent(source->Scene());
		event->CopyFrom(source);
		AddEvent(event);
		// The event's CopyFrom clears its channel and actor, so both links are set after it.
		event->SetChannel(this);
		event->SetActor(m_pActor);
	}
}

// ---------------------------------------------------------------------------
// Load-time steps

namespace
{
// Events by start time; equal starts stay in the order they were put in.
struct EventStartLess
{
	bool operator()(CChoreoEvent *const &a, CChoreoEvent *const &b) const { return a->StartTime() < b->StartTime(); }
};
typedef CUtlSortedTree<CChoreoEvent *, int, EventStartLess> EventsByStart_t;

void ToList(const EventsByStart_t &sorted, CUtlVector<CChoreoEvent *> &list)
{
	for (int i = sorted.FirstInorder(); i != EventsByStart_t::InvalidIndex(); i = sorted.NextInorder(i))
		list.AddToTail(sorted[i]);
}

// A caption master without slaves plays its own caption alone.
void MakeLoneMaster(CChoreoEvent *event)
{
	event->SetCaptionType(CChoreoEvent::CC_MASTER);
	event->SetUsingCombinedFile(false);
	event->SetSlaveCount(0);
	event->SetLastSlaveEndTime(0.0f);
}
} // namespace

void CChoreoChannel::ReconcileGestureTimes()
{
	EventsByStart_t sorted(0, 0, EventStartLess());
	for (CChoreoEvent *event : m_Events)
	{
		if (event->EventType() == CChoreoEvent::GESTURE)
			sorted.Insert(event);
	}
	CUtlVector<CChoreoEvent *> gestures;
	ToList(sorted, gestures);

	// Works on neighbouring pairs in time order. A pair is changed only if the earlier gesture
	// asks for it and both playback sync tags exist.
	for (int i = 1; i < gestures.Count(); ++i)
	{
		CChoreoEvent *previous = gestures[i - 1];
		CChoreoEvent *next = gestures[i];
		if (!previous->SyncToFollowingGesture())
			continue;
		CEventAbsoluteTag *syncIn = next->FindSyncInTag(PLAYBACK);
		CEventAbsoluteTag *syncOut = previous->FindSyncOutTag(PLAYBACK);
		if (!syncIn || !syncOut)
			continue;

		const float handOver = syncIn->AbsoluteTime();
		// The part of the earlier gesture after its sync-out tag keeps its length. With a gesture
		// from 2 to 6, sync-out at fraction 0.75 and the next one's sync-in at 7, the new end is 7
		// + 0.25 * 4 = 8.
		const float newEnd = handOver + (1.0f - syncOut->Fraction()) * previous->Duration();
		// Runs while the event still has its old end time; the new one is passed in.
		previous->RescalePlaybackTags(previous->StartTime(), newEnd);
		previous->SetEndTime(newEnd);
		// Pinned after the rescale, so the tag lands on the hand-over time wherever the rescale
		// left it.
		syncOut->SetAbsoluteTime(handOver);
		next->PreventPlaybackTagOverlap();
		previous->PreventPlaybackTagOverlap();
	}
}

void CChoreoChannel::ReconcileCloseCaptions()
{
	// Groups of speech events by caption token (letter case ignored), each in
	// order of start time.
	CUtlVector<CChoreoEvent *> leaders; // the first event met of each token
	CUtlVector<EventsByStart_t *> groups;
	for (CChoreoEvent *event : m_Events)
	{
		if (event->EventType() != CChoreoEvent::SPEAK)
			continue;
		if (event->CaptionType() == CChoreoEvent::CC_DISABLED)
		{
			event->SetUsingCombinedFile(false);
			event->SetSlaveCount(0);
			event->SetLastSlaveEndTime(0.0f);
			continue;
		}
		// Without a token there is nothing to group by. A slave would have no master to follow, so
		// it becomes a lone master; a tokenless master stays as it is.
		if (!event->CaptionToken()[0])
		{
			if (event->CaptionType() == CChoreoEvent::CC_SLAVE)
				MakeLoneMaster(event);
			continue;
		}
		// Linear search; leaders[n] and groups[n] belong together and must grow in step.
		int group = 0;
		while (group < leaders.Count() && V_CompareNoCase(leaders[group]->CaptionToken(), event->CaptionToken()))
			++group;
		if (group == leaders.Count())
		{
			leaders.AddToTail(event);
			groups.AddToTail(new EventsByStart_t(0, 0, EventStartLess()));
		}
		groups[group]->Insert(event);
	}

	for (EventsByStart_t *sorted : groups)
	{
		CUtlVector<CChoreoEvent *> group;
		ToList(*sorted, group);
		// Frees only the tree; the events in it belong to the scene.
		delete sorted;
		if (group.Count() == 1)
		{
			MakeLoneMaster(group[0]);
			continue;
		}
		// The earliest event leads. Events of one token starting at 1, 4 and 2.5 give the master
		// at 1 with a slave count of 2; on equal starts the one earlier in the channel wins.
		CChoreoEvent *master = group[0];
		master->SetCaptionType(CChoreoEvent::CC_MASTER);
		master->SetSlaveCount(group.Count() - 1);
		master->SetLastSlaveEndTime(master->EndTime());
		for (int i = 1; i < group.Count(); ++i)
		{
			CChoreoEvent *slave = group[i];
			slave->SetCaptionType(CChoreoEvent::CC_SLAVE);
			// Slaves follow the master's choice: with a combined file PlaybackCaptionToken gives
			// them no caption, without one each shows its own.
			slave->SetUsingCombinedFile(master->IsUsingCombinedFile());
			slave->SetLastSlaveEndTime(0.0f);
			master->SetLastSlaveEndTime(slave->EndTime());
		}
	}
}

bool CChoreoChannel::CollectCaptionGroup(const char *token, CUtlVector<CChoreoEvent *> &group) const
{
	group.RemoveAll();
	EventsByStart_t sorted(0, 0, EventStartLess());
	for (CChoreoEvent *event : m_Events)
	{
		if (event->EventType() != CChoreoEvent::SPEAK || event->CaptionType() == CChoreoEvent::CC_DISABLED)
			continue;
		const bool slave = event->CaptionType() == CChoreoEvent::CC_SLAVE;
		// The slave count tells the leader of a group from a lone master, which MakeLoneMaster
		// leaves at 0.
		const bool leader = event->CaptionType() == CChoreoEvent::CC_MASTER && event->SlaveCount() > 0;
		if ((slave || leader) && !V_CompareNoCase(event->CaptionToken(), token ? token : ""))
			sorted.Insert(event);
	}
	ToList(sorted, group);
	return group.Count() > 0;
}
