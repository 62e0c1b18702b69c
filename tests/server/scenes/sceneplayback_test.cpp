/*
 * Follows single scene entities through their playback: start, completion, pause and resume,
 * cancelling, loops, automated sections, loading and waiting for other scenes or actors. Inputs
 * drive the scene, RunScenes moves the time on, and the scene's outputs are wired to a probe whose
 * calls Log() returns as text. The order of the log shows what fired and when, while the entity's
 * members show the state in between. m_Cache stands between the entity and its files, counting
 * load requests and holding back answers when asked to.
 */
#include <gtest/gtest.h>

#include "game_shared/choreography/choreoscene.h"
#include "scenetest.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/core/levellifecycle.h"
#include "server/scenes/scenelog.h"
#include "spewcapture.h"
#include "testmodels.h"

namespace
{
class ScenePlaybackTest : public SceneTest
{
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		m_pActor = MakeActor("actor_a");
	}
	// Outputs that report to the probe.
	static std::vector<std::pair<const char *, const char *>> Reporting()
	{
		// Each value reads target, input, parameter, delay and number of times to fire, where -1
		// sets no limit. A second firing would therefore reach the probe and show up in the log.
		return {{"OnStart", "probe,TakeAnything,start,0,-1"}, {"OnCompletion", "probe,TakeAnything,completion,0,-1"},
			{"OnCanceled", "probe,TakeAnything,canceled,0,-1"}, {"OnTrigger1", "probe,TakeAnything,trigger1,0,-1"},
			{"OnTrigger3", "probe,TakeAnything,trigger3,0,-1"}};
	}

	CBaseFlex *m_pActor = nullptr;
};

TEST_F(ScenePlaybackTest, StartFiresOnStartAndTheEndFiresOnCompletionOnce)
{
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 0.5f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	Input(scene, "Start");
	EXPECT_TRUE(scene->m_bIsPlayingBack);
	RunScenes(0.1f);
	// Reading the log also empties it, so each check sees just what has arrived since the one
	// before.
	EXPECT_EQ(Log(), (Lines{"TakeAnything start"}));
	// A second Start while playing is ignored.
	Input(scene, "Start");
	RunScenes(1.0f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything completion"}));
	EXPECT_FALSE(scene->m_bIsPlayingBack);
	// Time beyond the end, to show that completion does not fire again.
	RunScenes(1.0f);
	EXPECT_TRUE(Log().empty());
}

TEST_F(ScenePlaybackTest, AStopPointFiresCompletionEarlyAndNotAgainAtTheEnd)
{
	// The stop point lies at 0.2 s and the gesture ends at 1.0 s. At 0.5 s completion has been
	// reported while the scene still plays, and its real end must then be silent.
	WriteScene("a.vcd", SceneEvent("stoppoint", "stop", 0.2f, -1.0f, "") +
							Actor("actor_a", Event("gesture", "wave", 0.0f, 1.0f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	Input(scene, "Start");
	RunScenes(0.5f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything start", "TakeAnything completion"}));
	EXPECT_TRUE(scene->m_bIsPlayingBack);
	RunScenes(1.0f);
	EXPECT_TRUE(Log().empty());
	EXPECT_FALSE(scene->m_bIsPlayingBack);
}

TEST_F(ScenePlaybackTest, TriggerFiresOnlyTheNumberedOutputsOneToEight)
{
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 1.0f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	struct Case
	{
		variant_t value;
		Lines fired;
	};
	variant_t three, zero, nine;
	three.AssignInt(3);
	zero.AssignInt(0);
	nine.AssignInt(9);
	// 0 and 9 lie just outside the range and the text is no number. Trigger1 is wired as well, so
	// a bad value that fell back to the first output would be noticed.
	const Case cases[] = {{three, {"TakeAnything trigger3"}}, {zero, {}}, {nine, {}}, {StringValue("text"), {}}};
	for (const Case &c : cases)
	{
		// The scene has not been started: Trigger works without playback. The tick that follows
		// lets the output reach the probe before the log is read.
		scene->ReceiveInput("Trigger", m_pProbe, m_pProbe, c.value, 0);
		RunFor(0.015f);
		EXPECT_EQ(Log(), c.fired);
	}
}

TEST_F(ScenePlaybackTest, OnlyScenesThatAnimateFacesAreSentWithTheirTableIndex)
{
	INetworkStringTable *table = m_Engine.CreateStringTable(SCENES_TABLE, SCENES_TABLE_SIZE);
	INetworkStringTable *saved = g_pStringTableClientSideChoreoScenes;
	g_pStringTableClientSideChoreoScenes = table;
	// Takes index 0, so the index of the face scene has to be above 0 and cannot be mistaken for
	// the 0 that the plain scene keeps.
	table->AddString("scenes/other.vcd");

	WriteScene("plain.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 1.0f)));
	WriteScene("face.vcd", Actor("actor_a", Event("expression", "smile", 0.0f, 1.0f, Param("phonemes") + "      param2 \"AE\"\n")));
	CSceneEntity *plain = MakeScene("plain.vcd", {}, "plain");
	CSceneEntity *face = MakeScene("face.vcd", {}, "face");
	Input(plain, "Start");
	Input(face, "Start");
	ASSERT_NE(plain->GetScene(), nullptr);
	ASSERT_NE(face->GetScene(), nullptr);
	// Masks out the other state bits, so that each comparison also shows that the opposite flag is
	// not set.
	const int transmit = FL_EDICT_ALWAYS | FL_EDICT_DONTSEND;
	EXPECT_EQ(plain->RecomputeTransmitState() & transmit, FL_EDICT_DONTSEND);
	EXPECT_EQ(plain->m_nSceneStringIndex, 0);
	EXPECT_EQ(face->RecomputeTransmitState() & transmit, FL_EDICT_ALWAYS);
	// Adding a string that is already in the table gives back its existing index, which makes this
	// a lookup.
	EXPECT_EQ(face->m_nSceneStringIndex, table->AddString("scenes/face.vcd"));
	EXPECT_GT(face->m_nSceneStringIndex, 0);
	g_pStringTableClientSideChoreoScenes = saved;
}

TEST_F(ScenePlaybackTest, AnAutomatedSectionCancelsAfterItsDelayOfFrameTime)
{
	// The section's parameter names the action and its delay: the scene pauses at 0.1 s and
	// cancels itself 1.5 s later.
	WriteScene("a.vcd", SceneEvent("section", "pause", 0.1f, -1.0f, "automate Cancel 1.5") +
							Actor("actor_a", Event("gesture", "wave", 0.0f, 5.0f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	Input(scene, "Start");
	RunScenes(0.3f);
	EXPECT_TRUE(scene->m_bPaused);
	EXPECT_TRUE(scene->m_bAutomated);
	EXPECT_EQ(scene->m_nAutomatedAction, SCENE_ACTION_CANCEL);
	// Throws away the OnStart line, so the check at the end sees the cancel alone.
	Log();
	// 1.5 s of frame time: 100 ticks of 0.015 s.
	RunScenes(1.3f);
	EXPECT_TRUE(scene->m_bIsPlayingBack);
	RunScenes(0.3f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything canceled"}));
	EXPECT_FALSE(scene->m_bIsPlayingBack);
}

TEST_F(ScenePlaybackTest, ALoopEventJumpsBackItsLoopCountThenPlaysOn)
{
	// At 0.3 s the scene jumps back to 0.1 s, twice. It plays 0 to 0.3, then 0.1 to 0.3 two times,
	// then 0.3 to 0.5: 0.3 + 0.2 + 0.2 + 0.2 = 0.9 s.
	std::string loop = "event loop \"again\"\n{\n  time 0.3 -1\n  param \"0.1\"\n  loopcount \"2\"\n}\n";
	WriteScene("a.vcd", loop + Actor("actor_a", Event("gesture", "wave", 0.0f, 0.5f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	Input(scene, "Start");
	// Without loops the scene ends after 0.5 s; two jumps of 0.2 s make it 0.9 s.
	RunScenes(0.8f);
	EXPECT_TRUE(scene->m_bIsPlayingBack);
	RunScenes(0.3f);
	EXPECT_FALSE(scene->m_bIsPlayingBack);
	EXPECT_EQ(Log(), (Lines{"TakeAnything start", "TakeAnything completion"}));
}

TEST_F(ScenePlaybackTest, ACancelDuringTheLoadLeavesTheArrivingSceneUnplayed)
{
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 0.5f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	// The cache now keeps requests in m_Held instead of answering them, which leaves the scene
	// waiting for its file.
	m_Cache.m_bHold = true;
	scene_print.SetIntValue(1);
	CSpewCapture spew;
	Input(scene, "Start");
	EXPECT_TRUE(scene->m_bAsyncVCDLoadPending);
	// The load is asked again every frame while it is pending.
	RunScenes(0.03f);
	// One request from Start and one from each of the two ticks of 0.015 s in 0.03 s.
	EXPECT_EQ(m_Cache.m_nRequests, 3);
	Input(scene, "Cancel");
	EXPECT_FALSE(scene->m_bAsyncVCDLoadPending);
	scene_print.SetIntValue(0);
	EXPECT_TRUE(spew.Contains("scenes/a.vcd : cancelled via input\n"));
	EXPECT_TRUE(spew.Contains(":  canceled\n"));

	m_Cache.m_bHold = false;
	// A copy, so the loop is not disturbed by whatever a callback does to the list.
	auto held = m_Cache.m_Held;
	for (auto &[callback, name] : held)
		m_Cache.m_Files.StartAsyncLoading(callback, name.c_str());
	// The late scene is still taken in, but its arrival does not start playback.
	EXPECT_NE(scene->GetScene(), nullptr);
	EXPECT_FALSE(scene->m_bIsPlayingBack);
	RunScenes(0.1f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything canceled"}));
}

// The start of a scene asks for the animations of its gesture and sequence
// events; the spew setting reports each one and the count found in memory.
TEST_F(ScenePlaybackTest, TheStartPrefetchesTheAnimationsItsEventsPlay)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	m_pActor->AssignModel("models/anim.mdl");
	// Three events, but the last gesture names a sequence the model does not have, so just two
	// animations are counted in the summary.
	WriteScene("a.vcd", Actor("actor_a", Event("sequence", "fire", 0.0f, 0.5f, Param("shoot")) +
											 Event("gesture", "wave", 0.0f, 0.5f, Param("gesture")) +
											 Event("gesture", "none", 0.0f, 0.5f, Param("no_such_sequence"))));
	struct Case
	{
		int spew;
		int checks;
		int resident;
		const char *summary;
	};
	// Level 0 prints nothing, 1 prints a line for each check and the summary, and 2 adds a line
	// for each animation found resident.
	const Case cases[] = {{0, 0, 0, nullptr}, {1, 2, 0, "2 of 2 animations resident\n"},
		{2, 2, 2, "2 of 2 animations resident\n"}};
	for (const Case &c : cases)
	{
		CSceneEntity *scene = MakeScene("a.vcd", {}, "prefetching");
		scene_async_prefetch_spew.SetIntValue(c.spew);
		CSpewCapture spew;
		Input(scene, "Start");
		// Switched off straight after Start, since the prefetch is reported during that input.
		scene_async_prefetch_spew.SetIntValue(0);
		int checks = 0, resident = 0;
		for (const CSpewCapture::Entry &entry : spew.Entries())
		{
			// Each comparison adds 1 for an entry that contains the text and 0 otherwise.
			checks += entry.text.find(" checking block 0\n") != std::string::npos;
			resident += entry.text.find("] was resident\n") != std::string::npos;
		}
		EXPECT_EQ(checks, c.checks) << c.spew;
		EXPECT_EQ(resident, c.resident) << c.spew;
		if (c.summary)
			EXPECT_TRUE(spew.Contains(c.summary)) << c.spew;
		else
			EXPECT_FALSE(spew.Contains("animations resident")) << c.spew;
		EXPECT_FALSE(spew.Contains("async load")) << c.spew;
		Input(scene, "Cancel");
	}
}

TEST_F(ScenePlaybackTest, AMissingFileIsNotRequestedAgain)
{
	// No such file is written, so the load fails during the Start input itself.
	CSceneEntity *scene = MakeScene("missing.vcd", Reporting());
	Input(scene, "Start");
	EXPECT_TRUE(scene->m_bSceneFileMissing);
	EXPECT_EQ(scene->GetScene(), nullptr);
	const int requests = m_Cache.m_nRequests;
	// The missing flag has been set, so neither this Start nor the frames after it may ask the
	// cache again.
	Input(scene, "Start");
	RunScenes(0.1f);
	EXPECT_EQ(m_Cache.m_nRequests, requests);
	// OnStart has not fired either: a scene without a file does not count as started.
	EXPECT_TRUE(Log().empty());
}

TEST_F(ScenePlaybackTest, PauseAndResumeHoldTheSceneTime)
{
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 1.0f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	Input(scene, "Start");
	RunScenes(0.3f);
	Input(scene, "Pause");
	EXPECT_TRUE(scene->m_bPaused);
	EXPECT_TRUE(scene->m_bPausedViaInput);
	const float time = scene->m_flCurrentTime;
	RunScenes(2.0f);
	// Exact equality is meant: the time must not move at all during two seconds of pause.
	EXPECT_EQ(scene->m_flCurrentTime, time);
	Input(scene, "Resume");
	EXPECT_FALSE(scene->m_bPaused);
	// 0.3 s were played before the pause, so another 1.0 s carries the scene past its end at 1.0
	// s.
	RunScenes(1.0f);
	EXPECT_FALSE(scene->m_bIsPlayingBack);
	EXPECT_EQ(Log(), (Lines{"TakeAnything start", "TakeAnything completion"}));
}

TEST_F(ScenePlaybackTest, CancelAtNextInterruptWaitsForAnInterruptWindow)
{
	// The window is open from 0.5 to 0.7 s. The request made at the start is remembered: at 0.3 s
	// the scene still plays, and by 0.7 s it has been cancelled, well before its end at 2.0 s.
	WriteScene("a.vcd", SceneEvent("interrupt", "window", 0.5f, 0.7f, "") +
							Actor("actor_a", Event("gesture", "wave", 0.0f, 2.0f)));
	CSceneEntity *scene = MakeScene("a.vcd", Reporting());
	Input(scene, "Start");
	Input(scene, "CancelAtNextInterrupt");
	EXPECT_TRUE(scene->m_bCancelAtNextInterrupt);
	RunScenes(0.3f);
	EXPECT_TRUE(scene->m_bIsPlayingBack);
	RunScenes(0.4f);
	EXPECT_FALSE(scene->m_bIsPlayingBack);
	EXPECT_EQ(Log(), (Lines{"TakeAnything start", "TakeAnything canceled"}));
}

TEST_F(ScenePlaybackTest, ScriptPlayerDeathCancelsOnlyWithBehaviourOne)
{
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 2.0f)));
	// The value also serves as the entity's name, which keeps the three scenes apart while the
	// first two go on playing.
	for (const char *behaviour : {"0", "2", "1"})
	{
		auto keys = Reporting();
		keys.emplace_back("onplayerdeath", behaviour);
		CSceneEntity *scene = MakeScene("a.vcd", keys, behaviour);
		Input(scene, "Start");
		Input(scene, "ScriptPlayerDeath");
		EXPECT_EQ(scene->m_bIsPlayingBack, behaviour[0] != '1') << behaviour;
	}
}
// A resume name that is no scene file is a response concept: the first
// actor's response to it plays as an instanced scene, and the paused scene
// waits for it; without a response it resumes at once.
TEST_F(ScenePlaybackTest, AResumeConceptPlaysTheFirstActorsResponseFirst)
{
	std::filesystem::create_directories(m_Base + "/game/scripts/talker");
	// The stream is a temporary and closes at the end of the statement, so the file is complete
	// before InitSystem reads it.
	std::ofstream(m_Base + "/game/scripts/talker/response_rules.txt")
		<< "criterion IsResume concept TLK_RESUME required\n"
		   "response Resume {\n scene \"scenes/resume.vcd\"\n}\n"
		   "rule Resume\n{\n criteria IsResume\n response Resume\n}\n";
	ASSERT_TRUE(g_pResponseSystem->InitSystem());
	m_Context.ReserveEdict(60);
	CAI_BaseActor *speaker = Make<CAI_BaseActor>("generic_actor", "speaker");
	ASSERT_NE(speaker->GetExpresser(), nullptr);
	WriteScene("a.vcd", Actor("speaker", Event("gesture", "wave", 0.0f, 5.0f)));
	WriteScene("resume.vcd", Actor("speaker", Event("gesture", "wave", 0.0f, 2.0f)));

	struct Case
	{
		const char *resume;
		bool waits;
	};
	// TLK_RESUME meets the rule's criterion and leads to resume.vcd. TLK_NOTHING meets none, so
	// the scene is neither waiting nor paused afterwards.
	for (const Case &c : {Case{"TLK_RESUME", true}, Case{"TLK_NOTHING", false}})
	{
		CSceneEntity *scene = MakeScene("a.vcd", {{"ResumeSceneFile", c.resume}}, c.resume);
		Input(scene, "Start");
		RunScenes(0.1f);
		Input(scene, "Pause");
		scene->ResumeThroughResumeScene();
		EXPECT_EQ(scene->m_bWaitingForResumeScene, c.waits) << c.resume;
		EXPECT_EQ(scene->m_bPaused, c.waits) << c.resume;
		// The cast gives null for an empty handle too, which is what the case without a response
		// expects.
		auto *resume = dynamic_cast<CSceneEntity *>(scene->m_hWaitingForThisResumeScene.Get());
		if (c.waits)
		{
			ASSERT_NE(resume, nullptr);
			// The scene entity created this one itself, not the test through Make, so the context
			// has to be told about it.
			m_Context.Track(resume);
			EXPECT_STREQ(resume->SceneFileName(), "scenes/resume.vcd");
		}
		else
			EXPECT_EQ(resume, nullptr) << c.resume;
	}
	g_pResponseSystem->ShutdownSystem();
}
TEST_F(ScenePlaybackTest, ASceneThatWaitsForBusyActorsStartsOnceItsActorStopsSpeaking)
{
	m_Context.ReserveEdict(60);
	CAI_BaseActor *speaker = Make<CAI_BaseActor>("generic_actor", "speaker");
	ASSERT_NE(speaker->GetExpresser(), nullptr);
	WriteScene("a.vcd", Actor("speaker", Event("gesture", "wave", 0.0f, 5.0f)));
	// The actor counts as speaking for 1.0 s: at 0.5 s the waiting scene must still hold back, and
	// at 1.1 s it must have started.
	speaker->GetExpresser()->NoteSpeaking(1.0f);

	CSceneEntity *waiting = MakeScene("a.vcd", {{"busyactor", "1"}, {"OnStart", "probe,TakeAnything,start,0,-1"}});
	// Has no outputs wired, so whatever the log shows comes from the waiting scene.
	CSceneEntity *anyway = MakeScene("a.vcd", {{"busyactor", "0"}}, "scene2");
	Input(waiting, "Start");
	Input(anyway, "Start");
	RunScenes(0.5f);
	EXPECT_TRUE(anyway->m_bIsPlayingBack) << "policy 0 starts whoever speaks";
	EXPECT_FALSE(waiting->m_bIsPlayingBack) << "the actor is still speaking its line";
	EXPECT_TRUE(waiting->m_bWaitingForActor);
	EXPECT_EQ(Log(), Lines{});
	RunScenes(0.6f);
	EXPECT_TRUE(waiting->m_bIsPlayingBack) << "the line is over";
	EXPECT_EQ(Log(), (Lines{"TakeAnything start"}));
}

} // namespace
