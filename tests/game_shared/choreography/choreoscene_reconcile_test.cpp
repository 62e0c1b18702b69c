// The load-time steps on the bundled fixtures (game/scenes/test).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "scenetestutil.h"
#include "spewcapture.h"
#include "testpaths.h"

namespace
{
// An unreadable file gives an empty string, which shows up later as events that Named cannot find.
std::string ReadFixture(const char *name)
{
	std::ifstream in(std::string(ZYR_SOURCE_DIR "/game/scenes/test/") + name);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Names are compared with case, and the first match wins. A missing name records a failure without
// ending the test, which goes on with the first event; later failures may only follow from that
// one.
CChoreoEvent *Named(CChoreoScene &scene, const char *name)
{
	for (int i = 0; i < scene.EventCount(); ++i)
	{
		if (!strcmp(scene.EventAt(i)->Name(), name))
			return scene.EventAt(i);
	}
	ADD_FAILURE() << "no event " << name;
	return scene.EventAt(0);
}
} // namespace

TEST(SceneReconcile, RelativeTagsMoveEventsOntoTheirTag)
{
	// Static because a lambda used as a plain function pointer cannot capture a local. It outlives
	// one run of the test, hence the clear.
	static std::string printed;
	printed.clear();
	CHostSceneTokens tokens(ReadFixture("reconcile_tags.vcd"));
	std::unique_ptr<CChoreoScene> scene(LoadChoreoSceneText("scenes/test/reconcile_tags.vcd", nullptr, &tokens,
		[](const char *text) { printed += text; }));
	CChoreoEvent *nod = Named(*scene, "nod");
	// The event moves as a whole: it starts at the tag's 1.5 and ends half a second later.
	EXPECT_FLOAT_EQ(nod->StartTime(), 1.5f);
	EXPECT_FLOAT_EQ(nod->EndTime(), 2.0f);
	EXPECT_TRUE(nod->IsUsingRelativeTag());
	// Both the sound and the tag name ignore case in this search, unlike the sound in
	// FindRelativeTag.
	EXPECT_EQ(scene->FindEventUsingRelativeTag("WALKER.GREET", "BEAT"), nod);
	EXPECT_NE(scene->FindRelativeTag("Walker.Greet", "Beat"), nullptr);
	EXPECT_EQ(scene->FindRelativeTag("Walker", "beat"), scene->FindRelativeTag("Walker.Greet", "beat"));
	EXPECT_EQ(scene->FindRelativeTag("walker.greet", "beat"), nullptr); // the sound is matched exactly

	CChoreoEvent *shrug = Named(*scene, "shrug");
	// Its tag does not exist, so the event keeps its own time and loses the reference, and later
	// passes no longer look for it.
	EXPECT_FLOAT_EQ(shrug->StartTime(), 0.2f);
	EXPECT_FALSE(shrug->IsUsingRelativeTag());
	EXPECT_STREQ(shrug->RelativeTagName(), "");
	// The print function is set after reading: the warning went to standard
	// output and the console, and a new dump goes to the function.
	EXPECT_EQ(printed, "");
	// A second pass must change nothing, as the event already sits on its tag.
	scene->ReconcileRelativeTags();
	EXPECT_FLOAT_EQ(nod->StartTime(), 1.5f);
}

TEST(SceneReconcile, MissingTagIsReportedWithEventTagAndSound)
{
	// Made before the scene, because the warning is printed while the text is being loaded.
	CSpewCapture capture;
	auto scene = SceneFromText(ReadFixture("reconcile_tags.vcd"));
	EXPECT_EQ(capture.Text(), "Event shrug was missing tag nothing for wav Walker.Greet\n");
}

TEST(SceneReconcile, GesturesMeetTheirSyncTags)
{
	auto scene = SceneFromText(ReadFixture("reconcile_gestures.vcd"));
	CChoreoEvent *first = Named(*scene, "first");
	CChoreoEvent *second = Named(*scene, "second");
	EXPECT_EQ(first->EndTime(), 2.0f); // the text carries no sync flags
	// With the flags set by hand, a second pass has tags to match: the end of "first" moves by
	// 0.275, from 2.0 to 2.275, and its tag lands on 1.875.
	first->FindAbsoluteTag(PLAYBACK, "out")->SetSyncOut(true);
	second->FindAbsoluteTag(PLAYBACK, "in")->SetSyncIn(true);
	scene->ReconcileGestureTimes();
	EXPECT_NEAR(first->EndTime(), 2.275f, 1e-5f);
	EXPECT_NEAR(first->FindAbsoluteTag(PLAYBACK, "out")->AbsoluteTime(), 1.875f, 1e-5f);
}

TEST(SceneReconcile, CaptionGroupsOfTheFixture)
{
	auto scene = SceneFromText(ReadFixture("reconcile_captions.vcd"));
	CChoreoEvent *master = Named(*scene, "b");
	EXPECT_EQ(master->CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_EQ(master->SlaveCount(), 2);
	EXPECT_EQ(master->LastSlaveEndTime(), 4.0f);
	for (const char *slave : {"a", "c"})
	{
		EXPECT_EQ(Named(*scene, slave)->CaptionType(), CChoreoEvent::CC_SLAVE) << slave;
		EXPECT_TRUE(Named(*scene, slave)->IsUsingCombinedFile()) << slave;
	}
	// A caption with no partners is still a master, of a group of one.
	EXPECT_EQ(Named(*scene, "alone")->CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_FALSE(Named(*scene, "quiet")->IsUsingCombinedFile());
	// The combined file's folder follows the scene's path: "scenes/test/" turns into
	// "sound/combined/test/".
	scene->SetFilename("scenes/test/reconcile_captions.vcd");
	char file[256];
	ASSERT_TRUE(master->CombinedSoundFileName(file, sizeof(file), false));
	EXPECT_STREQ(file, "sound/combined/test/_WALKER_STORY.wav");
}

TEST(SceneReconcile, GlobalEventsTakeNoPart)
{
	// In a channel, a reference to a missing tag would be dropped, as for "shrug" above. Here it
	// stays, with the caption type and time as written.
	auto scene = SceneFromText("event speak \"g\"\n{\n time 1 2\n cctype cc_slave\n relativetag \"x\" \"y\"\n}\n");
	CChoreoEvent *global = scene->EventAt(0);
	EXPECT_EQ(global->CaptionType(), CChoreoEvent::CC_SLAVE);
	EXPECT_TRUE(global->IsUsingRelativeTag());
	EXPECT_EQ(global->StartTime(), 1.0f);
}
