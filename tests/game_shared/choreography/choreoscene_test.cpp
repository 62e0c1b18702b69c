/*
 * Drives scenes through playback and editing and checks which callbacks fire, in what order and at
 * what time. SceneFixture ties a scene to a recording callback; a test adds events, resets
 * playback, places the clock and then compares the log of each step. A step goes from the current
 * time to a target, and the logged time is the one before the step, not the target. Events with a
 * length are tested against the step's lower bound, while instant ones fire when the step sweeps
 * over them. The later tests cover merging, copying, deleting, the scene ramp and messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "scenetestutil.h"
#include "spewcapture.h"

namespace
{
// One entry for each callback, such as "start wave 1.05": what happened, the event's name and the
// time with two decimals.
typedef std::vector<std::string> EventLog;

// A scene with a recording callback and helpers that add events.
struct SceneFixture
{
	CRecordingCallback callback;
	// Declared after the callback, whose address it takes: members are built in this order and
	// destroyed in reverse, so the callback outlives the scene.
	CChoreoScene scene{&callback};
	CChoreoActor *actor = nullptr;

	// Finds or makes a channel by name. The first call also makes the actor, so channels stand in
	// the actor in the order in which tests first name them, which matters for the order of
	// simultaneous events.
	CChoreoChannel *Channel(const char *name)
	{
		if (!actor)
		{
			actor = scene.NewActor();
			actor->SetName("walker");
		}
		if (CChoreoChannel *existing = actor->FindChannel(name))
			return existing;
		CChoreoChannel *channel = scene.NewChannel();
		channel->SetName(name);
		actor->AddChannel(channel);
		channel->SetActor(actor);
		return channel;
	}

	// An end of -1 makes an event without an end time. A null channel name makes a global event,
	// which has neither channel nor actor.
	CChoreoEvent *Add(int type, const char *name, float start, float end, const char *channelName = "body")
	{
		CChoreoEvent *event = scene.NewEvent();
		event->SetEventType(type);
		event->SetName(name);
		event->SetStartTime(start);
		event->SetEndTime(end);
		if (channelName)
		{
			CChoreoChannel *channel = Channel(channelName);
			channel->AddEvent(event);
			event->SetChannel(channel);
			event->SetActor(actor);
		}
		return event;
	}

	// Taking the log also empties it, so each step is compared with its own callbacks only.
	EventLog Step(float time)
	{
		scene.Advance(time);
		return callback.TakeLog();
	}
};
} // namespace

TEST(ChoreoScenePlayback, AnEventStartsRunsAndEndsAsTheLowerBoundPassesIt)
{
	SceneFixture f;
	f.Add(CChoreoEvent::GESTURE, "wave", 1.0f, 2.0f);
	f.scene.ResetPlayback();
	// Has to come after ResetPlayback, which moves the clock itself.
	f.scene.SetCurrentTime(0.9f);
	// The lower bound 0.9 is still before the start at 1.0, so nothing happens although the step
	// passes it. The next step begins at 1.05, inside the event, and starts it.
	EXPECT_EQ(f.Step(1.05f), EventLog{});
	EXPECT_EQ(f.Step(1.2f), EventLog{"start wave 1.05"});
	EXPECT_EQ(f.Step(2.1f), EventLog{"process wave 1.20"});
	// The step to 2.1 still began inside the event, at 1.2. Only this one begins past the end at
	// 2.0, so the end is logged at 2.10.
	EXPECT_EQ(f.Step(2.2f), EventLog{"end wave 2.10"});
	EXPECT_EQ(f.scene.CurrentTime(), 2.2f);
	EXPECT_TRUE(f.scene.IsFinished());

	// An end equal to the lower bound is inside (both bounds count).
	f.scene.ResetPlayback();
	f.scene.SetCurrentTime(1.5f);
	f.Step(2.0f);
	EXPECT_EQ(f.Step(2.5f), EventLog{"process wave 2.00"});
}

TEST(ChoreoScenePlayback, AnInstantEventStartsWhenSweptAndEndsNextStep)
{
	SceneFixture f;
	// Without an end time there is no span for the lower bound to fall into, so the start at 1.0
	// counts as soon as a step from 0.9 to 1.05 covers it.
	f.Add(CChoreoEvent::FIRETRIGGER, "fire", 1.0f, -1.0f);
	f.scene.ResetPlayback();
	f.scene.SetCurrentTime(0.9f);
	EXPECT_EQ(f.Step(1.05f), EventLog{"start fire 0.90"});
	EXPECT_EQ(f.Step(1.2f), EventLog{"end fire 1.05"});
}

TEST(ChoreoScenePlayback, FinishedOnlyPastTheLatestTimeWithNothingActive)
{
	SceneFixture empty;
	empty.scene.ResetPlayback();
	EXPECT_EQ(empty.scene.Duration(), 0.0f);
	empty.scene.Advance(0.1f);
	EXPECT_TRUE(empty.scene.IsFinished());

	SceneFixture f;
	f.Add(CChoreoEvent::GESTURE, "wave", 0.0f, 1.0f);
	f.scene.ResetPlayback();
	// The reset already counts the event as active, before any step has started it.
	EXPECT_EQ(f.scene.ActiveEventCount(), 1);
	EXPECT_FALSE(f.scene.IsFinished());
	f.Step(0.5f);
	// This step began at 0.5, inside the event, so it is still active although the clock is now
	// past the latest time of 1.0. The step from 1.5 ends it.
	f.Step(1.5f);
	EXPECT_FALSE(f.scene.IsFinished()); // the event ran in the last step
	f.Step(1.6f);
	EXPECT_TRUE(f.scene.IsFinished());
}

TEST(ChoreoScenePlayback, SimultaneousEventsFollowChannelThenNameThenListOrder)
{
	class CParameterCallback final : public IChoreoEventCallback
	{
	public:
		// Parameters serve as labels here, because several events share the name "y" and names
		// could not tell them apart.
		void OnEventStart(float, CChoreoScene *, CChoreoEvent *event) override { m_Order += event->Parameters(); }
		void OnEventEnd(float, CChoreoScene *, CChoreoEvent *) override {}
		void OnEventProcess(float, CChoreoScene *, CChoreoEvent *) override {}
		bool IsEventFinished(float, CChoreoScene *, CChoreoEvent *) override { return true; }
		std::string m_Order;
	} order;
	SceneFixture f;
	// This takes the place of the fixture's recorder, so the test calls Advance directly and reads
	// its own string.
	f.scene.SetEventCallback(&order);
	// Channel "first" comes first in the actor.
	f.Add(CChoreoEvent::GESTURE, "z", 0.0f, 1.0f, "first")->SetParameters("z");
	f.Add(CChoreoEvent::GESTURE, "b", 0.0f, 1.0f, "second")->SetParameters("b");
	f.Add(CChoreoEvent::GESTURE, "y", 0.0f, 1.0f, "first")->SetParameters("1");
	f.Add(CChoreoEvent::GESTURE, "y", 0.0f, 2.0f, "second")->SetParameters("L"); // the later end first
	f.Add(CChoreoEvent::GESTURE, "y", 0.0f, 1.0f, "first")->SetParameters("2");
	f.Add(CChoreoEvent::GESTURE, "a", 1.0f, 1.0f, "first")->SetParameters("s"); // starts later
	f.scene.ResetPlayback();
	f.scene.Advance(1.0f);
	// "L" leads because it ends at 2.0 and the others at 1.0, even though its channel is the
	// second. Then come channel "first" by name, with the two "y" in the order they were added
	// before "z", and last "b" from channel "second".
	EXPECT_EQ(order.m_Order, "L12zb");
	// The lower bound is now 1.0, both start and end of "a", and that is enough to start it.
	f.scene.Advance(1.5f);
	EXPECT_EQ(order.m_Order, "L12zbs");
}

TEST(ChoreoScenePlayback, BackwardPlaybackUsesTheTargetAsLowerBound)
{
	SceneFixture f;
	f.Add(CChoreoEvent::GESTURE, "wave", 1.0f, 2.0f);
	f.scene.SetSoundLatency(0.5f);
	f.Add(CChoreoEvent::SPEAK, "line", 3.0f, 4.0f);
	f.scene.ResetPlayback(false);
	// Backward playback begins at the latest time, the speech's end of 4.0 plus the latency of
	// 0.5.
	EXPECT_EQ(f.scene.CurrentTime(), 4.5f);
	// The lower bound is the target 3.9, inside the speech from 3 to 4, while the log shows the
	// time before the step, 4.5.
	EXPECT_EQ(f.Step(3.9f), EventLog{"start line 4.50"}); // no latency backwards
	// The target 1.5 lies inside "wave" and before "line", so one step starts the first and ends
	// the second.
	EXPECT_EQ(f.Step(1.5f), (EventLog{"start wave 3.90", "end line 3.90"}));
}

TEST(ChoreoScenePlayback, SpeechStartsEarlyUnlessASectionHoldsItBack)
{
	SceneFixture f;
	f.scene.SetSoundLatency(0.25f);
	f.Add(CChoreoEvent::SPEAK, "line", 3.0f, 4.0f, "audio");
	f.scene.ResetPlayback();
	EXPECT_EQ(f.scene.EarliestTime(), 0.0f);
	// Latency also extends the scene: the speech ends at 4.0 and the scene at 4.25.
	EXPECT_EQ(f.scene.LatestTime(), 4.25f);
	f.scene.SetCurrentTime(2.5f);
	EXPECT_EQ(f.Step(2.75f), EventLog{});
	// With a latency of 0.25 the speech at 3.0 is due at 2.75. The step before this one began at
	// 2.5, too early; this one begins exactly there.
	EXPECT_EQ(f.Step(3.0f), EventLog{"start line 2.75"});

	// A section within the latency before the line, not reached yet, holds
	// it back; an event with a resume condition is waited for.
	SceneFixture g;
	g.scene.SetSoundLatency(0.25f);
	g.Add(CChoreoEvent::SPEAK, "line", 3.0f, 4.0f, "audio");
	// At 2.875 the section lies between 2.75, where the speech is due, and 3.0, where it is
	// placed.
	g.Add(CChoreoEvent::SECTION, "pause", 2.875f, -1.0f, nullptr);
	g.Add(CChoreoEvent::GESTURE, "hold", 2.75f, 2.9375f)->SetResumeCondition(true);
	g.scene.ResetPlayback();
	g.scene.SetCurrentTime(2.5f);
	EXPECT_EQ(g.Step(2.75f), EventLog{});
	// The speech is due at 2.75 and yet absent from the log, because the section has it.
	EXPECT_EQ(g.Step(2.9f), (EventLog{"start hold 2.75", "start pause 2.75"}));
	EXPECT_EQ(g.scene.WaitingEventCount(), 1);
	// While its name is in this set, the callback reports the event as not finished, and the scene
	// has to keep waiting.
	g.callback.m_Unfinished.insert("hold");
	EXPECT_FALSE(g.scene.AreWaitingEventsFinished());
	g.callback.m_Unfinished.clear();
	EXPECT_TRUE(g.scene.AreWaitingEventsFinished());
	// Each of the two questions above went to the callback once, at the current time of 2.90.
	EXPECT_EQ(g.callback.TakeLog(), (EventLog{"finished? hold 2.90", "finished? hold 2.90"}));
}

TEST(ChoreoScenePlayback, ResumeAfterSectionStartsTheHeldSpeech)
{
	SceneFixture f;
	f.scene.SetSoundLatency(0.25f);
	f.Add(CChoreoEvent::SPEAK, "line", 3.0f, 4.0f, "audio");
	f.Add(CChoreoEvent::SECTION, "pause", 2.875f, -1.0f, nullptr);
	f.scene.ResetPlayback();
	f.scene.SetCurrentTime(2.75f);
	EXPECT_EQ(f.Step(2.9f), EventLog{"start pause 2.75"});
	f.scene.ResumeAfterSection();
	// The held speech starts at the clock's present time, 2.90, and not at the 2.75 where it was
	// due.
	EXPECT_EQ(f.callback.TakeLog(), EventLog{"start line 2.90"});
	f.scene.ResumeAfterSection(); // once only
	EXPECT_EQ(f.callback.TakeLog(), EventLog{});
}

TEST(ChoreoScenePlayback, ACallbackThatJumpsTheClockKeepsItsTime)
{
	class CJumpCallback final : public IChoreoEventCallback
	{
	public:
		// The jump happens while Advance is still running, before that call has finished with the
		// clock.
		void OnEventStart(float, CChoreoScene *scene, CChoreoEvent *) override { scene->JumpToTime(0.25f); }
		void OnEventEnd(float, CChoreoScene *, CChoreoEvent *) override {}
		void OnEventProcess(float, CChoreoScene *, CChoreoEvent *) override {}
		bool IsEventFinished(float, CChoreoScene *, CChoreoEvent *) override { return true; }
	} jump;
	CChoreoScene scene(&jump);
	CChoreoEvent *loop = scene.NewEvent();
	loop->SetEventType(CChoreoEvent::LOOP);
	loop->SetStartTime(1.0f);
	scene.ResetPlayback();
	scene.SetCurrentTime(0.9f);
	scene.Advance(1.1f);
	// Had Advance stored its target at the end regardless, this would be 1.1 and the jump would be
	// lost.
	EXPECT_EQ(scene.CurrentTime(), 0.25f);
}

TEST(ChoreoScenePlayback, SubscenesDoNotStartInsideASubscene)
{
	SceneFixture f;
	f.Add(CChoreoEvent::SUBSCENE, "nested", 0.0f, 1.0f);
	f.scene.SetSubScene(true);
	f.scene.ResetPlayback();
	// The step begins at 0, inside the event, so only the subscene setting keeps it from starting.
	EXPECT_EQ(f.Step(0.5f), EventLog{});
}

TEST(ChoreoScenePlayback, EditsBetweenAndDuringStepsAreSeenByTheNextStep)
{
	// Each step acts on the events as they stand then: times, types and
	// resume conditions changed between steps, an event stopped or started
	// from outside, an event destroyed and another made in its place, and
	// a callback that moves another event while a step runs.
	SceneFixture f;
	CChoreoEvent *wave = f.Add(CChoreoEvent::GESTURE, "wave", 1.0f, 2.0f);
	CChoreoEvent *nod = f.Add(CChoreoEvent::GESTURE, "nod", 5.0f, 6.0f);
	f.scene.ResetPlayback();
	f.scene.SetCurrentTime(0.9f);
	EXPECT_EQ(f.Step(1.1f), EventLog{});
	EXPECT_EQ(f.Step(1.3f), EventLog{"start wave 1.10"});

	// Moved from 5.0 to before the current time of 1.3: the next lower bound falls inside it, so
	// it starts at once.
	nod->SetStartTime(1.2f);
	EXPECT_EQ(f.Step(1.5f), (EventLog{"process wave 1.30", "start nod 1.30"}));
	// The new end is already behind the clock at 1.5, so the next step ends the event.
	wave->SetEndTime(1.4f);
	EXPECT_EQ(f.Step(1.7f), (EventLog{"end wave 1.50", "process nod 1.50"}));

	// A null callback means that no end is logged. The event is no longer running but its span
	// still covers 1.7, so the next step starts it afresh.
	nod->StopProcessing(nullptr, &f.scene, 1.7f);
	EXPECT_EQ(f.Step(1.9f), (EventLog{"start nod 1.70"}));
	// The reset clears the running state without an end callback, so the event starts a third
	// time, now with a resume condition.
	nod->ResetProcessing();
	nod->SetResumeCondition(true);
	EXPECT_EQ(f.Step(2.1f), (EventLog{"start nod 1.90"}));

	// The same number of events, one of them new.
	f.scene.DeleteEvent(nod);
	CChoreoEvent *shrug = f.Add(CChoreoEvent::GESTURE, "shrug", 2.0f, 3.0f);
	EXPECT_EQ(f.Step(2.3f), (EventLog{"start shrug 2.10"}));
	// The event is running and still within its time, but its new type may not play inside a
	// subscene, so the step ends it.
	shrug->SetEventType(CChoreoEvent::SUBSCENE);
	f.scene.SetSubScene(true);
	EXPECT_EQ(f.Step(2.5f), (EventLog{"end shrug 2.30"}));
	f.scene.SetSubScene(false);

	// A callback that, on an event's start, moves another one to start
	// there too: the step running has already passed it over, the next one
	// starts it.
	class CMoveCallback final : public IChoreoEventCallback
	{
	public:
		void OnEventStart(float time, CChoreoScene *, CChoreoEvent *event) override
		{
			m_Log.push_back(std::string("start ") + event->Name());
			if (m_pOther)
				m_pOther->SetStartTime(time);
		}
		void OnEventEnd(float, CChoreoScene *, CChoreoEvent *event) override
		{
			m_Log.push_back(std::string("end ") + event->Name());
		}
		void OnEventProcess(float, CChoreoScene *, CChoreoEvent *) override {}
		bool IsEventFinished(float, CChoreoScene *, CChoreoEvent *) override { return true; }
		CChoreoEvent *m_pOther = nullptr;
		EventLog m_Log;
	} mover;
	CChoreoScene scene(&mover);
	CChoreoEvent *first = scene.NewEvent();
	first->SetEventType(CChoreoEvent::GESTURE);
	first->SetName("first");
	first->SetStartTime(1.0f);
	first->SetEndTime(1.5f);
	CChoreoEvent *second = scene.NewEvent();
	second->SetEventType(CChoreoEvent::GESTURE);
	second->SetName("second");
	second->SetStartTime(8.0f);
	second->SetEndTime(9.0f);
	mover.m_pOther = second;
	scene.ResetPlayback();
	scene.SetCurrentTime(1.0f);
	// Starting "first" moves "second" from 8.0 to 1.0, right onto this step's lower bound, yet
	// only "first" is logged.
	scene.Advance(1.05f);
	EXPECT_EQ(mover.m_Log, EventLog{"start first"});
	// Cleared so that the start of "second" does not change any event's time again.
	mover.m_pOther = nullptr;
	mover.m_Log.clear();
	scene.Advance(1.1f);
	EXPECT_EQ(mover.m_Log, EventLog{"start second"});
}

TEST(ChoreoScene, SnapTimeTruncatesTowardZero)
{
	CChoreoScene scene(nullptr);
	EXPECT_EQ(scene.SnapTime(0.1234f), 0.1234f);
	scene.SetSnapEnabled(true);
	// 0.1234 seconds is 7.404 frames at 60 per second and snaps to 7.
	EXPECT_FLOAT_EQ(scene.SnapTime(0.1234f), 7.0f / 60.0f);
	// -0.1 seconds is six frames before zero, and the expected answer is -5, one frame nearer to
	// zero.
	EXPECT_FLOAT_EQ(scene.SnapTime(-0.1f), -5.0f / 60.0f);
	scene.SetFps(0);
	// A rate of zero leaves the time as it is, although snapping is still on.
	EXPECT_EQ(scene.SnapTime(0.1234f), 0.1234f);
}

TEST(ChoreoScene, ScaleSettingsAndRamp)
{
	CChoreoScene scene(nullptr);
	// Asking for an unknown name answers 100 and also adds it as an entry, which is why the count
	// is 1 after a mere read.
	EXPECT_EQ(scene.ScaleSetting("Mouth"), 100);
	EXPECT_EQ(scene.ScaleSettingCount(), 1);
	scene.SetScaleSetting("MOUTH", 50);
	EXPECT_EQ(scene.ScaleSetting("mouth"), 50);
	EXPECT_EQ(scene.ScaleSettingCount(), 1);

	CChoreoEvent *event = scene.NewEvent();
	// This end gives the scene its length of 2.0, against which SortRamp trims.
	event->SetEndTime(2.0f);
	for (float time : {2.02f, 1.0f, 2.01f, -0.5f})
		scene.AddRampSample(time, 0.5f, false);
	scene.SortRamp();
	// 2.01 is within the tolerance past the end and stays; 2.02 and the negative time are removed.
	ASSERT_EQ(scene.RampSampleCount(), 2);
	EXPECT_EQ(scene.RampSampleAt(0)->Time(), 1.0f);
	EXPECT_EQ(scene.RampSampleAt(1)->Time(), 2.01f);
	EXPECT_EQ(scene.RampSampleAt(2), nullptr);
	scene.SetRampEdge(true, 0x0606, 0.3f);
	EXPECT_EQ(scene.RampEdgeValue(true), 0.0f); // not active
	scene.SetRampEdgeActive(true, true);
	EXPECT_FLOAT_EQ(scene.RampEdgeValue(true), 0.3f);
	bool synthetic = false;
	// Index -1 stands before the first sample and gives a made-up one that carries the active
	// edge's value. An index past the last one gives another at the scene's end, 2.0.
	EXPECT_FLOAT_EQ(scene.RampSample(-1, synthetic).Value(), 0.3f);
	EXPECT_TRUE(synthetic);
	EXPECT_EQ(scene.RampSample(5, synthetic).Time(), 2.0f);
}

TEST(ChoreoScene, MergeAddsEventsToChannelsMatchedByName)
{
	CChoreoScene source(nullptr);
	CChoreoActor *actor = source.NewActor();
	actor->SetName("Walker");
	CChoreoChannel *channel = source.NewChannel();
	channel->SetName("BODY");
	actor->AddChannel(channel);
	channel->SetActor(actor);
	for (const char *name : {"one", "two"})
	{
		CChoreoEvent *event = source.NewEvent();
		event->SetName(name);
		channel->AddEvent(event);
		event->SetChannel(channel);
		event->SetActor(actor);
	}

	SceneFixture f;
	// Makes the actor "walker" as well, so both names differ from the source only in case and the
	// merge has to add neither actor nor channel.
	f.Channel("body");
	f.actor->SetName("walker");
	CSpewCapture capture;
	EXPECT_TRUE(f.scene.MergeFrom(&source));
	EXPECT_EQ(capture.Text(), "Merged in (0) actors, (0) channels, and (2) events\n");
	EXPECT_EQ(f.scene.ActorCount(), 1);
	EXPECT_EQ(f.scene.ChannelCount(), 1);
	ASSERT_EQ(f.actor->ChannelAt(0)->EventCount(), 2);
	CChoreoEvent *merged = f.actor->ChannelAt(0)->EventAt(1);
	EXPECT_STREQ(merged->Name(), "two");
	// The merged event has to refer to its new scene and actor, not to those it came from.
	EXPECT_EQ(merged->Scene(), &f.scene);
	EXPECT_EQ(merged->Actor(), f.actor);

	// Into itself: every event once more.
	capture.Clear();
	// The list being read grows during this merge; only the two events present at the beginning
	// may be taken, giving 4.
	EXPECT_TRUE(f.scene.MergeFrom(&f.scene));
	EXPECT_EQ(f.actor->ChannelAt(0)->EventCount(), 4);
	EXPECT_EQ(capture.Text(), "Merged in (0) actors, (0) channels, and (2) events\n");
}

TEST(ChoreoScene, CopyFromAnotherSceneAndNotItself)
{
	SceneFixture f;
	f.Add(CChoreoEvent::GESTURE, "wave", 0.0f, 1.0f);
	f.Add(CChoreoEvent::SECTION, "global", 0.5f, -1.0f, nullptr);
	f.scene.SetFilename("scenes/x.vcd");
	f.scene.SetMapName("test_room");
	f.scene.SetScaleSetting("mouth", 80);
	f.scene.AddRampSample(0.5f, 0.5f, true)->SetCurveType(0x0606);
	f.scene.ComputeEventTypes();

	// Copying a scene onto itself must neither empty it nor double its events.
	f.scene.CopyFrom(&f.scene);
	EXPECT_EQ(f.scene.EventCount(), 2);

	CChoreoScene copy(nullptr);
	copy.CopyFrom(&f.scene);
	// The copy was built without a callback, so this one came from the source scene.
	EXPECT_EQ(copy.EventCallback(), &f.callback);
	EXPECT_EQ(copy.EventCount(), 2);
	EXPECT_EQ(copy.ActorCount(), 1);
	EXPECT_EQ(copy.ChannelCount(), 1);
	EXPECT_STREQ(copy.Filename(), "scenes/x.vcd");
	EXPECT_STREQ(copy.MapName(), "test_room");
	EXPECT_EQ(copy.ScaleSetting("MOUTH"), 80);
	// The sample's curve type is not copied, while its selection on the next line is.
	EXPECT_EQ(copy.RampSampleAt(0)->CurveType(), 0);
	EXPECT_TRUE(copy.RampSampleAt(0)->IsSelected());
	// No types were computed on the copy itself; the source's result came along.
	EXPECT_TRUE(copy.HasEventsOfType(CChoreoEvent::GESTURE));
	for (int i = 0; i < copy.EventCount(); ++i)
		EXPECT_EQ(copy.EventAt(i)->Scene(), &copy);
	CChoreoEvent *wave = copy.ActorAt(0)->ChannelAt(0)->EventAt(0);
	EXPECT_EQ(wave->Actor(), copy.ActorAt(0));
}

TEST(ChoreoScene, DeletedEventsLeaveEveryPlaybackList)
{
	SceneFixture f;
	f.scene.SetSoundLatency(0.25f);
	CChoreoEvent *line = f.Add(CChoreoEvent::SPEAK, "line", 3.0f, 4.0f, "audio");
	CChoreoEvent *pause = f.Add(CChoreoEvent::SECTION, "pause", 2.875f, -1.0f, nullptr);
	CChoreoEvent *hold = f.Add(CChoreoEvent::GESTURE, "hold", 2.75f, 3.5f);
	hold->SetResumeCondition(true);
	f.scene.ResetPlayback();
	f.scene.SetCurrentTime(2.75f);
	f.Step(2.9f); // "pause" starts and holds "line" back; "hold" is waited for
	// Asserted first, so the zero after the deletion shows that the link was removed and not that
	// it never existed.
	ASSERT_EQ(pause->NumDependentEvents(), 1);
	ASSERT_EQ(f.scene.WaitingEventCount(), 1);
	f.callback.TakeLog();

	// The event is taken out of its channel before the scene destroys it, so the channel keeps no
	// pointer to it.
	f.Channel("audio")->RemoveEvent(line);
	f.scene.DeleteEvent(line);
	EXPECT_EQ(pause->NumDependentEvents(), 0);
	f.scene.ResumeAfterSection(); // starts nothing: the held event is gone
	EXPECT_EQ(f.callback.TakeLog(), EventLog{});

	// Second round without the speech: the same step now tests the list of waited-for events.
	f.scene.ResetPlayback();
	f.scene.SetCurrentTime(2.75f);
	f.Step(2.9f);
	ASSERT_EQ(f.scene.WaitingEventCount(), 1);
	f.Channel("body")->RemoveEvent(hold);
	f.scene.DeleteEvent(hold);
	EXPECT_EQ(f.scene.WaitingEventCount(), 0);
	// With nothing left to wait for, the answer is true.
	EXPECT_TRUE(f.scene.AreWaitingEventsFinished());
	// A global event is in no channel, so there is nothing to detach first.
	f.scene.DeleteEvent(pause);
	f.scene.ResumeAfterSection();
	f.Step(3.5f);
	EXPECT_EQ(f.scene.EventCount(), 0);
}

TEST(ChoreoScene, KeepOnlyEventTypesAndDeleteContents)
{
	SceneFixture f;
	f.Add(CChoreoEvent::GESTURE, "g", 0.0f, 1.0f);
	f.Add(CChoreoEvent::SPEAK, "s", 0.0f, 1.0f, "audio");
	f.Add(CChoreoEvent::SECTION, "global section", 0.5f, -1.0f, nullptr);
	f.Add(CChoreoEvent::LOOP, "global loop", 0.5f, -1.0f, nullptr);
	const int keep[] = {CChoreoEvent::SPEAK, CChoreoEvent::LOOP};
	f.scene.KeepOnlyEventTypes(keep, 2);
	ASSERT_EQ(f.scene.EventCount(), 2);
	EXPECT_STREQ(f.scene.EventAt(0)->Name(), "s");
	EXPECT_STREQ(f.scene.EventAt(1)->Name(), "global loop");
	// The removed gesture is gone from its channel as well as from the scene's list.
	EXPECT_EQ(f.Channel("body")->EventCount(), 0);

	f.scene.ComputeEventTypes();
	EXPECT_TRUE(f.scene.HasEventsOfType(CChoreoEvent::SPEAK));
	EXPECT_FALSE(f.scene.HasEventsOfType(CChoreoEvent::LOOP)); // global events do not count

	// Takes both channels and the speech with it and leaves only the global loop. The fixture's
	// actor pointer must not be used after this.
	f.scene.DeleteActorAndContents(f.actor);
	EXPECT_EQ(f.scene.ActorCount(), 0);
	EXPECT_EQ(f.scene.ChannelCount(), 0);
	EXPECT_EQ(f.scene.EventCount(), 1);
	EXPECT_EQ(f.scene.FindActor("walker"), nullptr);
}

TEST(ChoreoScene, MessagesGoToThePrintFunctionOrTheConsole)
{
	// Static so that the lambda below needs no capture and can serve as a plain function pointer.
	static std::string printed;
	printed.clear();
	CChoreoScene scene(nullptr);
	CSpewCapture capture;
	scene.SceneMsg("plain %d\n", 1);
	EXPECT_EQ(capture.Text(), "plain 1\n");
	scene.SetPrintFunction([](const char *text) { printed += text; });
	// Emptied here, so the later check shows that "to the function" did not reach the console.
	capture.Clear();
	scene.SceneMsg("to the function\n");
	// Depth 2 gives four spaces, two for each level.
	scene.PrintIndented(2, "line\n");
	EXPECT_EQ(printed, "to the function\n    line\n");
	EXPECT_EQ(capture.Text(), "    line\n"); // the dump always reaches the console too
}
