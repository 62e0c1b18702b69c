/*
 * Checks what a channel does to its events as a group: removal, save marks, closed-caption
 * grouping and the fitting of one gesture to the next. A small fixture links an actor and a
 * channel inside a scene, and its helpers append events already linked to both. Tests set up
 * captions or tags first, call one reconcile method on the channel, then read the changed events
 * back.
 */
#include <gtest/gtest.h>

#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"

namespace
{
// An actor with one channel in a scene, and events appended to it.
struct ChannelFixture
{
	// Must stay declared before the actor and channel, whose initializers call it; members are
	// initialized in declaration order.
	CChoreoScene scene{nullptr};
	CChoreoActor *actor = scene.NewActor();
	CChoreoChannel *channel = scene.NewChannel();

	ChannelFixture()
	{
		actor->SetName("walker");
		channel->SetName("audio");
		actor->AddChannel(channel);
		channel->SetActor(actor);
	}

	// The start is set before the end, because an event raises an end that lies before its start.
	// The scene makes the event, so tests don't delete it.
	CChoreoEvent *Add(int type, const char *name, float start, float end)
	{
		CChoreoEvent *event = scene.NewEvent();
		event->SetEventType(type);
		event->SetName(name);
		event->SetStartTime(start);
		event->SetEndTime(end);
		channel->AddEvent(event);
		event->SetChannel(channel);
		event->SetActor(actor);
		return event;
	}

	// Speech lasts one second, so end times in the caption test are the start plus 1.
	CChoreoEvent *Speech(const char *name, float start, const char *token, int captionType = CChoreoEvent::CC_MASTER)
	{
		CChoreoEvent *event = Add(CChoreoEvent::SPEAK, name, start, start + 1.0f);
		event->SetCaptionToken(token);
		event->SetCaptionType(captionType);
		return event;
	}
};
} // namespace

TEST(ChoreoChannel, RemoveEventTakesTheFirstOccurrence)
{
	CChoreoChannel channel("c");
	CChoreoEvent a(nullptr), b(nullptr);
	channel.AddEvent(&a);
	channel.AddEvent(&b);
	channel.AddEvent(&a);
	// The list a, b, a becomes b, a: one entry goes, not every entry for that event.
	channel.RemoveEvent(&a);
	ASSERT_EQ(channel.EventCount(), 2);
	EXPECT_EQ(channel.EventAt(0), &b);
	EXPECT_EQ(channel.EventAt(1), &a);
	EXPECT_EQ(channel.FindEventIndex(&a), 1);
	EXPECT_EQ(channel.EventAt(-1), nullptr);
}

TEST(ChoreoChannel, MarkForSaveReachesChannelsAndEventsButNotGlobalEvents)
{
	ChannelFixture f;
	CChoreoEvent *event = f.Add(CChoreoEvent::GESTURE, "g", 0.0f, 1.0f);
	// Made by the scene but put in no channel, so the scene's marking reaches it while the
	// actor's, which goes down through its channels, does not.
	CChoreoEvent *global = f.scene.NewEvent();
	f.scene.MarkAllForSave(true);
	EXPECT_TRUE(f.actor->IsMarkedForSave() && f.channel->IsMarkedForSave() && event->IsMarkedForSave() &&
				global->IsMarkedForSave());
	f.actor->MarkForSave(false);
	EXPECT_FALSE(f.actor->IsMarkedForSave() || f.channel->IsMarkedForSave() || event->IsMarkedForSave());
	EXPECT_TRUE(global->IsMarkedForSave());
}

// Speech events whose tokens match without regard to case form a group, and the earliest start
// becomes its master: b at 1.0, ahead of c at 2.0 and a at 3.0. The master records two slaves and
// the latest slave end, max(3 + 1, 2 + 1) = 4. Its combined-file flag spreads to the slaves.
TEST(ChoreoChannel, CaptionGroupsBecomeMasterAndSlaves)
{
	ChannelFixture f;
	CChoreoEvent *a = f.Speech("a", 3.0f, "#Story");
	CChoreoEvent *b = f.Speech("b", 1.0f, "#STORY");
	CChoreoEvent *c = f.Speech("c", 2.0f, "#story");
	b->SetUsingCombinedFile(true);
	// An empty token joins no group, so this event must come out as a master with its stale slave
	// count cleared.
	CChoreoEvent *alone = f.Speech("alone", 5.0f, "", CChoreoEvent::CC_SLAVE);
	alone->SetSlaveCount(4);
	CChoreoEvent *single = f.Speech("single", 6.0f, "#single", CChoreoEvent::CC_SLAVE);
	// Shares the group's token but is disabled, so it stays out of the group and loses its
	// leftover combined-file state.
	CChoreoEvent *quiet = f.Speech("quiet", 7.0f, "#Story", CChoreoEvent::CC_DISABLED);
	quiet->SetUsingCombinedFile(true);
	quiet->SetSlaveCount(3);
	CChoreoEvent *gesture = f.Add(CChoreoEvent::GESTURE, "g", 0.0f, 1.0f);
	gesture->SetCaptionType(CChoreoEvent::CC_SLAVE);

	f.channel->ReconcileCloseCaptions();
	EXPECT_EQ(b->CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_EQ(b->SlaveCount(), 2);
	EXPECT_EQ(b->LastSlaveEndTime(), 4.0f);
	for (CChoreoEvent *slave : {a, c})
	{
		EXPECT_EQ(slave->CaptionType(), CChoreoEvent::CC_SLAVE);
		EXPECT_TRUE(slave->IsUsingCombinedFile());
		EXPECT_EQ(slave->LastSlaveEndTime(), 0.0f);
	}
	EXPECT_EQ(alone->CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_EQ(alone->SlaveCount(), 0);
	EXPECT_EQ(single->CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_EQ(quiet->CaptionType(), CChoreoEvent::CC_DISABLED);
	EXPECT_FALSE(quiet->IsUsingCombinedFile());
	EXPECT_EQ(quiet->SlaveCount(), 0);
	EXPECT_EQ(gesture->CaptionType(), CChoreoEvent::CC_SLAVE); // not speech: untouched

	CUtlVector<CChoreoEvent *> group;
	// The group comes back ordered by start time, not by insertion. On failure the list is
	// emptied, so results from the earlier call don't linger.
	ASSERT_TRUE(f.channel->CollectCaptionGroup("#sToRy", group));
	ASSERT_EQ(group.Count(), 3);
	EXPECT_EQ(group[0], b);
	EXPECT_EQ(group[1], c);
	EXPECT_EQ(group[2], a);
	EXPECT_FALSE(f.channel->CollectCaptionGroup("#single", group)); // a master without slaves
	EXPECT_EQ(group.Count(), 0);
}

TEST(ChoreoChannel, GestureSyncStretchesTheFirstToMeetTheNext)
{
	ChannelFixture f;
	// Added before the gesture that precedes it in time, so the pairing has to go by start time.
	CChoreoEvent *second = f.Add(CChoreoEvent::GESTURE, "second", 1.5f, 3.0f);
	CChoreoEvent *first = f.Add(CChoreoEvent::GESTURE, "first", 0.0f, 2.0f);
	first->SetSyncToFollowingGesture(true);
	first->AddAbsoluteTag(PLAYBACK, "out", 0.8f);
	first->FindAbsoluteTag(PLAYBACK, "out")->SetSyncOut(true);
	second->AddAbsoluteTag(PLAYBACK, "in", 0.25f);
	second->FindAbsoluteTag(PLAYBACK, "in")->SetSyncIn(true);

	f.channel->ReconcileGestureTimes();
	// The out tag sits at 0.8 * 2 = 1.6 and the in tag at 1.5 + 0.25 * 1.5 = 1.875. The first
	// gesture's end therefore moves by 0.275 to 2.275. The tag's fraction has to be adjusted too:
	// left at 0.8 of the new length it would land at 1.82 and miss the partner.
	EXPECT_NEAR(first->EndTime(), 2.275f, 1e-5f);
	EXPECT_NEAR(first->FindAbsoluteTag(PLAYBACK, "out")->AbsoluteTime(), 1.875f, 1e-5f);
	EXPECT_EQ(second->StartTime(), 1.5f);
	EXPECT_EQ(second->EndTime(), 3.0f);

	// Without the partner's sync-in tag nothing changes.
	ChannelFixture g;
	CChoreoEvent *lone = g.Add(CChoreoEvent::GESTURE, "lone", 0.0f, 2.0f);
	lone->SetSyncToFollowingGesture(true);
	lone->AddAbsoluteTag(PLAYBACK, "out", 0.8f);
	lone->FindAbsoluteTag(PLAYBACK, "out")->SetSyncOut(true);
	// This tag has the right name but was never marked as sync-in; the mark decides, not the name.
	g.Add(CChoreoEvent::GESTURE, "next", 1.5f, 3.0f)->AddAbsoluteTag(PLAYBACK, "in", 0.25f);
	g.channel->ReconcileGestureTimes();
	EXPECT_EQ(lone->EndTime(), 2.0f);
}
