/*
 * Checks an actor's channel list (lookup, reordering, removal) and its deep copy. The copy test
 * wires a scene, actor, channel and events together by hand, then follows the links of the copied
 * objects to see which were redirected and which still lead to the source's scene.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"

TEST(ChoreoActor, NamesAreCutAndFoundIgnoringCase)
{
	const std::string longName(200, 'n');
	CChoreoActor actor(longName.c_str());
	// 127 characters are kept from the 200 given; the channel names below have the same limit.
	EXPECT_EQ(std::string(actor.Name()), longName.substr(0, 127));
	CChoreoChannel first("Body"), second("BODY");
	second.SetName(longName.c_str());
	EXPECT_EQ(strlen(second.Name()), 127u);
	second.SetName("body");
	actor.AddChannel(&first);
	actor.AddChannel(&second);
	// Both channels match when case is ignored, so the one added first wins.
	EXPECT_EQ(actor.FindChannel("bOdY"), &first);
	EXPECT_EQ(actor.FindChannelIndex(&second), 1);
	EXPECT_EQ(actor.ChannelAt(2), nullptr);
	actor.SwapChannels(0, 1);
	EXPECT_EQ(actor.ChannelAt(0), &second);
	actor.RemoveChannel(&second);
	EXPECT_EQ(actor.ChannelCount(), 1);
}

TEST(ChoreoActor, CopyMakesNewEventsLinkedToTheCopy)
{
	CChoreoScene scene(nullptr);
	CChoreoActor *source = scene.NewActor();
	source->SetName("walker");
	CChoreoChannel *channel = scene.NewChannel();
	channel->SetName("audio");
	channel->SetActive(false);
	source->AddChannel(channel);
	channel->SetActor(source);
	for (const char *name : {"one", "two"})
	{
		CChoreoEvent *event = scene.NewEvent();
		event->SetName(name);
		channel->AddEvent(event);
		event->SetChannel(channel);
		event->SetActor(source);
	}

	CChoreoActor actor("other");
	actor.CopyFrom(source);
	EXPECT_STREQ(actor.Name(), "walker");
	ASSERT_EQ(actor.ChannelCount(), 1);
	CChoreoChannel *copy = actor.ChannelAt(0);
	EXPECT_STREQ(copy->Name(), "audio");
	EXPECT_FALSE(copy->IsActive());
	ASSERT_EQ(copy->EventCount(), 2);
	for (int i = 0; i < 2; ++i)
	{
		CChoreoEvent *event = copy->EventAt(i);
		EXPECT_NE(event, channel->EventAt(i));
		EXPECT_STREQ(event->Name(), channel->EventAt(i)->Name());
		EXPECT_EQ(event->Channel(), copy);
		EXPECT_EQ(event->Actor(), &actor);
		// Only the actor and channel links move to the copy; the scene link is taken over from the
		// source event.
		EXPECT_EQ(event->Scene(), &scene);
	}
	// The copies are in no scene's lists: their owner here frees them.
	for (int i = 0; i < 2; ++i)
		delete copy->EventAt(i);
	// Deleted last, because the loop above still reaches the events through it.
	delete copy;
}
