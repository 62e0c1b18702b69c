/*
 * Tests a face entity: its flex weights, the scene events it plays, the expression files it
 * applies, its cycler variant and its saved state. Most tests follow one path: build a scene, an
 * actor and an event on the stack, add the event to the entity, run the scene events, then read
 * back layers, weights or routes. The entity computes nothing between those runs, so scene time
 * and the global clock are set first. Files come from an in-memory file system put in place of the
 * global one. A derived fixture adds a player and a recording overlay for the tests that depend on
 * a viewer or on debug drawing. Globals and console variables that a test changes are set again
 * before the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "game_shared/animation/ikcontext.h"
#include "host/studiomodel/expressionfile.h"
#include "levelregistries.h"
#include "memoryfilesystem.h"
#include "recordingoverlay.h"
#include "ailevel.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/animation/baseflex.h"
#include "server/animation/flexcycler.h"
#include "game_shared/animation/flexexpressions.h"
#include "server/core/engineinterfaces.h"
#include "server/player/baseplayer.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/save/saverestore.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

extern IFileSystem *g_pFullFileSystem;

namespace
{
// Gives each test a world, an NPC level, the face model, one flex entity and an empty file system
// in memory.
class FlexTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_World.Precache();
		m_Engine.Globals().m_flCurTime = 10.0f;
		ASSERT_NE(m_Models.Add("models/face.mdl", testmodels::FaceModel()), 0);
		m_pFlex = MakeFlex<CBaseFlex>();
		// The real file system is kept aside and put back in TearDown; m_Files dies with the
		// fixture, so the global must not go on pointing at it.
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		// The expression files are dropped while the file system they were read through is still
		// in place, and the base fixture is torn down last.
		g_FlexSceneFileManager.ShutdownSystem();
		g_pFullFileSystem = m_pSavedFiles;
		for (CSaveRestoreBuffer *buffer : m_Buffers)
			FreeSaveRestoreBuffer(buffer);
		EntityTest::TearDown();
	}

	// Makes an entity of the given class and gives it the face model, without which it would have
	// no flex controllers to test.
	template <class T>
	T *MakeFlex(const char *classname = "funCBaseFlex")
	{
		T *flex = Make<T>(classname);
		flex->AssignModel("models/face.mdl");
		return flex;
	}

	// An expression file from its text form, put where FindFile reads it.
	void AddExpressionFile(const char *name, const char *text)
	{
		std::vector<uint8> bytes;
		std::vector<std::string> problems;
		// A failed ASSERT returns from this helper only, not from the calling test; it then skips
		// AddFile, and the test fails later on a file that is not found.
		ASSERT_TRUE(WriteExpressionFile(text, strlen(text), name, bytes, problems)) << problems[0];
		m_Files.AddFile(std::string("expressions/") + name + ".vfe", std::string(bytes.begin(), bytes.end()), "GAME");
	}

	testlevel::CWorld m_World;
	CAILevel m_AILevel;  // NPCs enter the scene schedule
	CTestModels m_Models{m_Engine};
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CBaseFlex *m_pFlex = nullptr;
	// Buffers are listed here as soon as they are made, so TearDown frees them even when an ASSERT
	// leaves the test early.
	std::vector<CSaveRestoreBuffer *> m_Buffers;
};

// Indices of two controllers in the face model. They differ in how a weight is stored: LEAN is
// rescaled, STILL is kept as given.
const int LEAN = 6;
const int STILL = 7;

TEST_F(FlexTest, WeightsAreStoredNormalisedWithinTheModelsControllers)
{
	EXPECT_EQ(m_pFlex->FlexControllerCount(), 8);
	m_pFlex->SetFlexWeight(LEAN, 0.5f);
	// The stored value is a place within the controller's range, and reading maps it back. A range
	// of -1 to 1 puts 0.5 at (0.5 + 1) / 2 = 0.75.
	EXPECT_FLOAT_EQ(m_pFlex->m_flexWeight[LEAN], 0.75f);
	EXPECT_FLOAT_EQ(m_pFlex->FlexWeightAt(LEAN), 0.5f);
	m_pFlex->SetFlexWeight(STILL, 0.3f);
	EXPECT_FLOAT_EQ(m_pFlex->m_flexWeight[STILL], 0.3f);
	// Past the model's controllers (though within the 64 weights): ignored.
	m_pFlex->SetFlexWeight(20, 0.5f);
	EXPECT_FLOAT_EQ(m_pFlex->m_flexWeight[20], 0.0f);
	// A negative index is ignored like one past the end, and reading a bad index gives 0.
	m_pFlex->SetFlexWeight(-1, 0.5f);
	EXPECT_FLOAT_EQ(m_pFlex->FlexWeightAt(100), 0.0f);

	// The lookup ignores case.
	EXPECT_EQ(m_pFlex->FlexControllerIndexOf("JAW_DROP"), 3);
	EXPECT_EQ(m_pFlex->FlexControllerIndexOf("missing"), -1);
	// Unlike FlexControllerIndexOf, which answers -1, this lookup falls back to controller 0. A
	// caller that must notice a missing name needs the other one.
	EXPECT_EQ(m_pFlex->FlexControllerByName("missing"), 0);
	EXPECT_EQ(CBaseFlex::m_DataMap.fieldCount, 4);
	EXPECT_EQ(DT_BaseFlex.GetNumProps(), 4);
}

// Each run multiplies the weights by 0.95, so after five runs a weight of 1 is about 0.774. The
// decay goes by runs, not by time: the clock does not move here.
TEST_F(FlexTest, SceneRunsDecayTheWeights)
{
	m_pFlex->SetFlexWeight(3, 1.0f);
	for (int i = 0; i < 5; ++i)
		m_pFlex->RunSceneEvents();
	EXPECT_NEAR(m_pFlex->FlexWeightAt(3), std::pow(0.95f, 5.0f), 1e-4f);
}

TEST_F(FlexTest, GestureAndSequenceEventsFadeTheirLayersWhenFinished)
{
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	CChoreoChannel channel("body");
	CChoreoActor actor("face");
	actor.AddChannel(&channel);
	// Builds an event from 0 to 1 s. The caller owns it, and must take it off the entity before it
	// is destroyed.
	auto event = [&](int type, const char *parameter) {
		CChoreoEvent *made = new CChoreoEvent(&scene, type, parameter);
		made->SetParameters(parameter);
		made->SetActor(&actor);
		made->SetChannel(&channel);
		made->SetStartTime(0.0f);
		made->SetEndTime(1.0f);
		return made;
	};
	std::unique_ptr<CChoreoEvent> cancelled(event(CChoreoEvent::GESTURE, "gesture"));
	std::unique_ptr<CChoreoEvent> finished(event(CChoreoEvent::GESTURE, "gesture"));
	std::unique_ptr<CChoreoEvent> sequence(event(CChoreoEvent::SEQUENCE, "idle"));
	std::unique_ptr<CChoreoEvent> missing(event(CChoreoEvent::GESTURE, "nothing"));

	CSpewCapture capture;
	// The model has no sequence "nothing", so the event is reported and not kept; that is why the
	// count below is 2 after three adds.
	m_pFlex->AddSceneEvent(&scene, missing.get());
	EXPECT_NE(capture.Text().find("unable to find gesture \"nothing\""), std::string::npos);
	EXPECT_NE(capture.Text().find("CBaseFlex::AddSceneEvent:  event failed\n"), std::string::npos);
	m_pFlex->AddSceneEvent(&scene, cancelled.get());
	m_pFlex->AddSceneEvent(&scene, finished.get());
	ASSERT_EQ(m_pFlex->SceneEventCount(), 2);
	scene.SetCurrentTime(0.5f);
	// Layer numbers are read only after this run, which is when the layers are certain to be
	// there.
	m_pFlex->RunSceneEvents();
	const int first = m_pFlex->SceneEventAt(0).m_iLayer;
	const int second = m_pFlex->SceneEventAt(1).m_iLayer;
	ASSERT_GE(first, 0);
	ASSERT_GE(second, 0);
	// 0.5 s into an event of 1 s is cycle 0.5.
	EXPECT_NEAR(m_pFlex->LayerCycle(first), 0.5f, 1e-4f);
	// The layer belongs to a scene event, so it is marked to be left out when a saved game is
	// restored.
	EXPECT_TRUE(m_pFlex->m_AnimOverlay[first].IsDontRestore());

	// Read before the removal and used for both layers, as the two events have the same times and
	// gesture.
	const float weight = m_pFlex->LayerWeight(first);
	m_pFlex->RemoveSceneEventsOfScene(&scene, true);
	// A cancelled gesture fades over 0.5 s: the rate is the weight it had divided by the time. The
	// gesture removed without cancelling, further down, takes 0.1 s, and the sequence event 0.3 s.
	EXPECT_NEAR(m_pFlex->m_AnimOverlay[first].m_flKillRate, weight / 0.5f, 1e-4f);
	EXPECT_NEAR(m_pFlex->m_AnimOverlay[second].m_flKillRate, weight / 0.5f, 1e-4f);

	m_pFlex->AddSceneEvent(&scene, finished.get());
	m_pFlex->RunSceneEvents();
	// The cancelled events are gone from the list, so the one added again is at index 0.
	const int again = m_pFlex->SceneEventAt(0).m_iLayer;
	m_pFlex->RemoveSceneEvent(&scene, finished.get(), false);
	EXPECT_NEAR(m_pFlex->m_AnimOverlay[again].m_flKillRate, m_pFlex->LayerWeight(again) / 0.1f, 1e-4f);
	EXPECT_EQ(m_pFlex->SceneEventCount(), 0);

	// A sequence event needs the scene schedule: only NPCs play them.
	CAI_BaseNPC *npc = MakeFlex<CAI_BaseNPC>("npc_test");
	npc->AddSceneEvent(&scene, sequence.get());
	npc->RunSceneEvents();
	const int layer = npc->SceneEventAt(0).m_iLayer;
	ASSERT_GE(layer, 0);
	// Running the sequence event put the NPC in the scene schedule; the test did not set it.
	EXPECT_TRUE(npc->IsCurrentSchedule(SCHED_SCENE_GENERIC));
	npc->RemoveSceneEvent(&scene, sequence.get(), false);
	EXPECT_NEAR(npc->m_AnimOverlay[layer].m_flKillRate, npc->LayerWeight(layer) / 0.3f, 1e-4f);
}

TEST_F(FlexTest, GestureTagsFollowTheSequence)
{
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/tags.vcd");
	CChoreoChannel channel("body");
	CChoreoActor actor("face");
	actor.AddChannel(&channel);
	CChoreoEvent event(&scene, CChoreoEvent::GESTURE, "point");
	event.SetParameters("gesture");
	event.SetActor(&actor);
	event.SetChannel(&channel);
	event.SetEndTime(1.0f);
	// The two lists disagree on purpose: the shifted tags have hold before apex, the playback tags
	// apex before hold. This is what sets off the out of order message.
	event.AddAbsoluteTag(SHIFTED, "hold", 0.1f);
	event.AddAbsoluteTag(SHIFTED, "apex", 0.2f);
	event.AddAbsoluteTag(PLAYBACK, "apex", 0.1f);
	event.AddAbsoluteTag(PLAYBACK, "hold", 0.3f);
	CSpewCapture capture;
	m_pFlex->AddSceneEvent(&scene, &event);
	m_pFlex->RunSceneEvents();
	ASSERT_EQ(m_pFlex->SceneEventCount(), 1);
	EXPECT_TRUE(m_pFlex->SceneEventAt(0).m_bIsGesture);
	// Frame 5 of 11 frames: 5 / 9.
	EXPECT_NEAR(event.FindAbsoluteTag(SHIFTED, "apex")->Fraction(), 5.0f / 9.0f, 1e-5f);
	// Hold is marked linear in both lists, apex is not.
	EXPECT_TRUE(event.FindAbsoluteTag(SHIFTED, "hold")->IsLinear());
	EXPECT_TRUE(event.FindAbsoluteTag(PLAYBACK, "hold")->IsLinear());
	EXPECT_FALSE(event.FindAbsoluteTag(PLAYBACK, "apex")->IsLinear());
	EXPECT_NE(capture.Text().find("scenes/tags.vcd repositioned tag: apex : 0.200 -> 0.556"), std::string::npos);
	EXPECT_NE(capture.Text().find("out of order tags : scenes/tags.vcd : (face:point:gesture)"), std::string::npos);
	// Hold comes first in the playback list now, though it was added second and with the later
	// time.
	EXPECT_STREQ(event.AbsoluteTagAt(PLAYBACK, 0)->Name(), "hold");
	// The event, scene and actor are locals, so the entity has to let go of them before the test
	// returns.
	m_pFlex->RemoveSceneEventsOfScene(&scene, false);
}

// Ends the event at the given time and gives it a combo "lid_raiser" track at
// full amount over the whole event; no balance curve (both sides alike).
CFlexAnimationTrack *AddFullLidTrack(CChoreoEvent &event, float end)
{
	event.SetEndTime(end);
	// A combo track drives a pair of controllers, right and left, from one name. With both samples
	// at 1 the amount is the same at any time in the event.
	CFlexAnimationTrack *lid = event.AddFlexAnimationTrack("lid_raiser");
	lid->SetTrackActive(true);
	lid->SetComboType(true);
	lid->SetMax(1.0f);
	lid->AddSample(0.0f, 1.0f);
	lid->AddSample(end, 1.0f);
	return lid;
}

TEST_F(FlexTest, FlexAnimationTracksBindAndBlend)
{
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	CChoreoActor actor("face");
	CChoreoEvent event(&scene, CChoreoEvent::FLEXANIMATION, "talk");
	event.SetActor(&actor);
	CFlexAnimationTrack *lid = AddFullLidTrack(event, 2.0f);
	CFlexAnimationTrack *missing = event.AddFlexAnimationTrack("no_such_flex");
	missing->SetTrackActive(true);
	missing->SetMax(1.0f);
	missing->AddSample(0.0f, 0.25f);
	// With this flag off the server works out the weights itself, which is what the test reads. It
	// is a global, so it is set back at the end.
	g_bClientFlex = false;
	m_pFlex->AddSceneEvent(&scene, &event);
	m_pFlex->RunSceneEvents();
	// The names are bound to controllers by the first run, so the indices below mean something
	// only after it.
	EXPECT_TRUE(event.FlexControllersResolved());
	EXPECT_EQ(lid->FlexControllerIndex(0), 0);
	EXPECT_EQ(lid->FlexControllerIndex(1), 1);
	// A name the model lacks binds to controller 0.
	EXPECT_EQ(missing->FlexControllerIndex(0), 0);
	// Controller 1 is the one to check: the track with the unknown name is bound to controller 0
	// too, so a weight there would not prove that the lid track worked.
	EXPECT_GT(m_pFlex->FlexWeightAt(1), 0.0f);
	g_bClientFlex = true;
}

// The parameter may be empty (walk), a short word, the full name of an activity, or something
// else, which is taken as the name of a custom sequence. In "CrouchWalk x" the word after the
// space makes no difference.
TEST_F(FlexTest, MoveToActivityReadsTheSecondParameter)
{
	CChoreoEvent event(nullptr, CChoreoEvent::MOVETO, "walk");
	const struct
	{
		const char *parameter, *activity;
	} cases[] = {{"", "ACT_WALK"}, {"Run", "ACT_RUN"}, {"CrouchWalk x", "ACT_WALK_CROUCH"},
		{"ACT_RANGE_ATTACK1", "ACT_RANGE_ATTACK1"}, {"my_move", "ACT_SCRIPT_CUSTOM_MOVE"}};
	CAI_BaseNPC *npc = MakeFlex<CAI_BaseNPC>("npc_test");
	for (const auto &c : cases)
	{
		event.SetParameters2(c.parameter);
		EXPECT_EQ(npc->MoveToActivity(&event), ActivityNumberOfName(c.activity)) << c.parameter;
	}
	// The custom name is the last case in the table, so it is the one still stored.
	EXPECT_STREQ(npc->m_iszSceneCustomMoveSeq, "my_move");
}

// An NPC that keeps the last look target it was given.
class CLookingNPC : public CAI_BaseNPC
{
public:
	// Replaces the base method, so the NPC does not add the target to its own list; the test reads
	// the entity and strength straight from the fields.
	void AddLookTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp) override
	{
		m_hLookTarget = entity;
		m_flLookIntensity = importance;
	}
	CHandle<CBaseEntity> m_hLookTarget;
	float m_flLookIntensity = 0.0f;
};

TEST_F(FlexTest, LookAtRampsItsIntensityAndMoveToArrives)
{
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	CChoreoActor actor("face");
	CLookingNPC *npc = MakeFlex<CLookingNPC>("npc_test");
	CBaseEntity *target = Make("info_target");
	CChoreoEvent look(&scene, CChoreoEvent::LOOKAT, "look");
	look.SetActor(&actor);
	look.SetEndTime(1.0f);
	npc->AddSceneEvent(&scene, &look, target);
	// 0.15 s into the look the intensity has come half of the way up.
	scene.SetCurrentTime(0.15f);
	npc->RunSceneEvents();
	EXPECT_EQ(npc->m_hLookTarget.Get(), target);
	EXPECT_NEAR(npc->m_flLookIntensity, 0.5f, 1e-4f);

	// Non-moveto events are always done; a move-to is done once arrived.
	EXPECT_TRUE(npc->CheckSceneEvent(0.2f, &scene, &look));
	CChoreoEvent move(&scene, CChoreoEvent::MOVETO, "move");
	move.SetActor(&actor);
	move.SetEndTime(5.0f);
	target->SetAbsoluteOrigin(Vector(500, 0, 0));
	npc->AddSceneEvent(&scene, &move, target);
	ASSERT_TRUE(npc->SetScheduleById(SCHED_SCENE_GENERIC));
	// The task is set by hand, as the schedule is not run here. The ASSERT after it fails if the
	// order of the schedule's tasks changes and 3 is no longer the scene task.
	npc->m_ScheduleState.iCurTask = 3;  // TASK_PLAY_SCENE
	ASSERT_EQ(npc->CurrentTaskId(), TASK_PLAY_SCENE);
	npc->RunSceneEvents();
	EXPECT_EQ(npc->GetNavigator()->PathTargetEntity(), target);
	EXPECT_FALSE(npc->CheckSceneEvent(1.0f, &scene, &move));  // a route, no time to the goal yet
	// Having no route is not the same as having arrived: the target is still 500 units away, so
	// the event is not done.
	npc->GetNavigator()->GetPath()->ClearWaypoints();
	EXPECT_FALSE(npc->CheckSceneEvent(1.0f, &scene, &move));
	target->SetAbsoluteOrigin(Vector(0, 0, 0));
	// The look was added first, so the move is event 1. Its moving flag is cleared because the
	// target has jumped since the move began; the next run then starts from the new place.
	npc->SceneEventAt(1).m_bIsMoving = false;
	npc->RunSceneEvents();
	EXPECT_TRUE(npc->CheckSceneEvent(1.0f, &scene, &move));
}

// "scene_showlook" and "scene_showmoveto" draw for a listen server's player
// (edict 1, behind the NPC, looking along +x) into a recording overlay.
class FlexDrawingTest : public FlexTest
{
protected:
	void SetUp() override
	{
		// The player is made before the base set-up creates the flex entity, so that the player
		// gets edict 1, the place of a listen server's host.
		m_Engine.Globals().m_nMaxClients = 1;
		m_Context.ReserveEdict(1);
		m_pViewer = Make<CBasePlayer>("player", "viewer");
		m_pViewer->SetAbsoluteOrigin(Vector(-200, 0, 0));
		m_pSavedOverlay = debugoverlay;
		// From here on, debug drawing lands in m_Overlay, where the tests can count and measure
		// it.
		debugoverlay = &m_Overlay;
		FlexTest::SetUp();
	}
	void TearDown() override
	{
		// The overlay pointer and both console variables outlive the fixture. Left as they were,
		// they would point at a dead object and make later tests draw.
		debugoverlay = m_pSavedOverlay;
		scene_showlook->SetIntValue(0);
		scene_showmoveto->SetIntValue(0);
		FlexTest::TearDown();
	}

	// Found by name when the fixture is built; the tests that need one assert that it is not null
	// before they switch it on.
	ConVar *const scene_showlook = static_cast<ConVar *>(ConVar_FindCommandBase("scene_showlook"));
	ConVar *const scene_showmoveto = static_cast<ConVar *>(ConVar_FindCommandBase("scene_showmoveto"));
	CBasePlayer *m_pViewer = nullptr;
	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
};

// With the optimisation on, a background scene's flex animation is applied
// only while frames are fast and the single player (at the viewer's place,
// looking along +x) has the NPC in view; each check holds for 0.7..1.2 s.
TEST_F(FlexDrawingTest, BackgroundFlexAnimationPausesWhileFramesAreSlowOrTheNPCIsUnseen)
{
	ConVar *optimise = static_cast<ConVar *>(ConVar_FindCommandBase("ai_expression_optimization"));
	ASSERT_NE(optimise, nullptr);
	optimise->SetIntValue(1);
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	scene.SetBackground(true);
	CChoreoActor actor("face");
	CAI_BaseNPC *npc = MakeFlex<CAI_BaseNPC>("npc_test");
	// Set by hand: the NPC does not gather its conditions in this test.
	npc->SetConditionBit(COND_IN_PVS);
	CChoreoEvent event(&scene, CChoreoEvent::FLEXANIMATION, "talk");
	event.SetActor(&actor);
	AddFullLidTrack(event, 100.0f);
	g_bClientFlex = false;
	npc->AddSceneEvent(&scene, &event);
	const struct
	{
		// The NPC is at the origin. From -200 the viewer looks at it, from 200 it is behind the
		// viewer's back. Rows two and three each break one condition, and the last shows that the
		// animation comes back.
		float viewerX, frameTime;
		bool applied;
	} cases[] = {{-200.0f, 0.015f, true}, {200.0f, 0.015f, false}, {-200.0f, 0.5f, false}, {-200.0f, 0.015f, true}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.viewerX << " " << c.frameTime);
		m_Engine.Globals().m_flCurTime += 2.0f;  // past the next check
		m_Engine.Globals().m_flFrameTime = c.frameTime;
		m_pViewer->SetAbsoluteOrigin(Vector(c.viewerX, 0, 0));
		// Cleared before each run, so a weight above 0 can come only from this run and not from
		// what the last one left.
		npc->SetFlexWeight(1, 0.0f);
		npc->RunSceneEvents();
		EXPECT_EQ(npc->FlexWeightAt(1) > 0.0f, c.applied);
	}
	// Between checks the last answer holds: unseen now, but still applied.
	m_pViewer->SetAbsoluteOrigin(Vector(200, 0, 0));
	// 0.1 s is less than the shortest hold of 0.7 s, so no new check is due.
	m_Engine.Globals().m_flCurTime += 0.1f;
	npc->SetFlexWeight(1, 0.0f);
	npc->RunSceneEvents();
	EXPECT_GT(npc->FlexWeightAt(1), 0.0f);
	g_bClientFlex = true;
	optimise->SetIntValue(0);
}

TEST_F(FlexDrawingTest, ShowLookDrawsAWhiteArrowAsLongAsTheLookIsStrong)
{
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	CChoreoActor actor("face");
	CLookingNPC *npc = MakeFlex<CLookingNPC>("npc_test");
	CBaseEntity *target = Make("info_target");
	// The target is at eye height and straight along +y, so the arrow lies flat and its length can
	// be read from y alone.
	target->SetAbsoluteOrigin(npc->GetEyePoint() + Vector(0, 300, 0));
	CChoreoEvent look(&scene, CChoreoEvent::LOOKAT, "look");
	look.SetActor(&actor);
	look.SetEndTime(1.0f);
	npc->AddSceneEvent(&scene, &look, target);

	// Off: the look happens, nothing is drawn.
	scene.SetCurrentTime(0.15f);
	npc->RunSceneEvents();
	ASSERT_EQ(npc->m_hLookTarget.Get(), target);
	EXPECT_TRUE(m_Overlay.m_Lines.empty());
	EXPECT_TRUE(m_Overlay.m_Triangles.empty());

	// On: an arrow from the eyes toward the target, 0.5 x 16 + 4 long at
	// 0.15 s (the intensity ramped to half), then 20 long at full intensity;
	// white, filled, over everything, for 0.12 s.
	ASSERT_NE(scene_showlook, nullptr);
	scene_showlook->SetIntValue(1);
	const Vector eyes = npc->GetEyePoint();
	for (const float time : {0.15f, 0.5f})
	{
		SCOPED_TRACE(time);
		// The recorder keeps everything drawn, so it is emptied before each run to make the counts
		// those of one arrow.
		m_Overlay.m_Lines.clear();
		m_Overlay.m_Triangles.clear();
		scene.SetCurrentTime(time);
		npc->RunSceneEvents();
		const float length = npc->m_flLookIntensity * 16.0f + 4.0f;
		// 0.5 x 16 + 4 = 12 at the first time, 1 x 16 + 4 = 20 at the second.
		EXPECT_NEAR(length, time < 0.3f ? 12.0f : 20.0f, 1e-3f);
		ASSERT_EQ(m_Overlay.m_Lines.size(), 6u);
		EXPECT_EQ(m_Overlay.m_Triangles.size(), 6u);
		float furthest = 0.0f;
		for (const CRecordingOverlay::Line &line : m_Overlay.m_Lines)
		{
			// With 255 as the most a channel can hold, the sum reaches 765 only when all three are
			// full: white.
			EXPECT_EQ(line.r + line.g + line.b, 3 * 255);
			EXPECT_TRUE(line.noDepthTest);
			EXPECT_FLOAT_EQ(line.duration, 0.12f);
			for (const Vector &point : {line.from, line.to})
			{
				EXPECT_NEAR(point.z, eyes.z, 1e-3f) << "an arrow across its right-hand side";
				furthest = std::max(furthest, point.y - eyes.y);
			}
		}
		EXPECT_NEAR(furthest, length, 1e-3f) << "its tip toward the target";
	}
}

// The one mark drawn: a box of the NPC's hull at the point, and a flat
// arrow from the NPC to it, both in the colour, for 0.12 s.
void ExpectMoveToMark(const CRecordingOverlay &overlay, CAI_BaseNPC *npc, const Vector &point,
	const std::vector<int> &colour)
{
	// Exactly one box also guards the index below. A failed ASSERT leaves this helper, while the
	// calling test goes on.
	ASSERT_EQ(overlay.m_Boxes.size(), 1u);
	const CRecordingOverlay::Box &box = overlay.m_Boxes[0];
	EXPECT_EQ(box.origin, point);
	EXPECT_EQ(box.mins, AI_HullMins(npc->GetHullType()));
	EXPECT_EQ(box.maxs, AI_HullMaxs(npc->GetHullType()));
	// Alpha 0 leaves the box unfilled, and the arrow has no triangles either, unlike the one for
	// looks.
	EXPECT_EQ(std::vector<int>({box.r, box.g, box.b, box.a}), std::vector<int>({colour[0], colour[1], colour[2], 0}));
	EXPECT_FLOAT_EQ(box.duration, 0.12f);
	ASSERT_EQ(overlay.m_Lines.size(), 6u);
	EXPECT_TRUE(overlay.m_Triangles.empty());
	const Vector start = npc->CurrentAbsOrigin();
	float nearest = 1e9f, furthest = 0.0f;
	for (const CRecordingOverlay::Line &line : overlay.m_Lines)
	{
		EXPECT_EQ(std::vector<int>({line.r, line.g, line.b}), colour);
		EXPECT_FLOAT_EQ(line.duration, 0.12f);
		for (const Vector &end : {line.from, line.to})
		{
			// The arrow's back corners lie 2 units to each side of the NPC's origin, half of its
			// width of 4, so no point is nearer than that. The tip is the farthest point.
			nearest = std::min(nearest, end.DistanceTo(start));
			furthest = std::max(furthest, end.DistanceTo(start));
		}
	}
	EXPECT_NEAR(nearest, 2.0f, 1e-3f) << "4 wide at the NPC";
	EXPECT_NEAR(furthest, point.DistanceTo(start), 1e-2f) << "its tip at the mark";
}

TEST_F(FlexDrawingTest, ShowMoveToMarksTheGoalInTheColourOfTheRoute)
{
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	CChoreoActor actor("face");
	CLookingNPC *npc = MakeFlex<CLookingNPC>("npc_test");
	CBaseEntity *target = Make("info_target");
	target->SetAbsoluteOrigin(Vector(500, 0, 0));
	CChoreoEvent move(&scene, CChoreoEvent::MOVETO, "move");
	move.SetActor(&actor);
	move.SetEndTime(5.0f);
	npc->AddSceneEvent(&scene, &move, target);
	ASSERT_TRUE(npc->SetScheduleById(SCHED_SCENE_GENERIC));
	// The NPC must be in the scene task for the move to be handled; the schedule is not run, so
	// the index is set directly.
	npc->m_ScheduleState.iCurTask = 3;  // TASK_PLAY_SCENE
	ASSERT_NE(scene_showmoveto, nullptr);

	// Off: nothing drawn. This level has no ground to walk on: the navigator
	// refuses the goal.
	npc->RunSceneEvents();
	ASSERT_FALSE(npc->IsMovingNow());
	EXPECT_TRUE(m_Overlay.m_Boxes.empty());
	EXPECT_TRUE(m_Overlay.m_Lines.empty());

	// On: the refused goal, the target's eye point (no floor below it to drop
	// to), is marked magenta.
	scene_showmoveto->SetIntValue(1);
	npc->RunSceneEvents();
	// The goal is refused again, yet marked: drawing does not depend on the NPC having a route.
	ASSERT_FALSE(npc->IsMovingNow());
	ExpectMoveToMark(m_Overlay, npc, target->GetEyePoint(), {255, 0, 255});

	// Moving along a route: red while the route ends short of the goal, cyan
	// once it reaches it (with a floor under the goal it would be yellow, or
	// green for an event with a resume condition).
	const Vector goal(300, 100, 0);
	struct
	{
		// The first route stops at x 200, 100 units before the goal at 300; the second ends on the
		// goal itself.
		Vector routeEnd;
		std::vector<int> colour;
	} cases[] = {{Vector(200, 100, 0), {255, 0, 0}}, {goal, {0, 255, 255}}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.routeEnd.x);
		CAI_Path *path = npc->GetNavigator()->GetPath();
		// The route is built by hand, since the navigator would refuse the goal on a level without
		// ground. It takes a goal type, a goal position and a waypoint before the NPC counts as
		// moving.
		path->Clear();
		path->StoreGoalType(GOALTYPE_LOCATION);
		path->StoreGoalPosition(goal);
		path->StoreWaypoints(AI_Waypoint_t::New(c.routeEnd, 0.0f, NAVTYPE_GROUND, 0, -1));
		ASSERT_TRUE(npc->IsMovingNow());
		m_Overlay.m_Boxes.clear();
		m_Overlay.m_Lines.clear();
		npc->RunSceneEvents();
		ExpectMoveToMark(m_Overlay, npc, goal, c.colour);
	}
}

// ---------------------------------------------------------------------------
// Expression files.

const char *const kExpressions = "tvfe 1\n"
								 "key jaw_drop\n"
								 "key corner_depressor\n"
								 "key no_such_flex\n"
								 "expression open jaw_drop 0.5 corner_depressor 0.25\n"
								 "expression other no_such_flex 0.5\n"
								 "expression sad corner_depressor 1\n"
								 "group pick open 1 sad 3\n"
								 "group loop1 loop2 1\n"
								 "group loop2 loop1 1\n";

// The file numbers its keys in the order of the "key" lines: jaw_drop 0, corner_depressor 1,
// no_such_flex 2. These numbers are local to the file and are mapped to the model's controllers,
// where the first two are 3 and 2.
TEST_F(FlexTest, ExpressionsApplyTheirWeightsThroughTheMapping)
{
	AddExpressionFile("phonemes", kExpressions);
	EXPECT_TRUE(g_FlexSceneFileManager.InitSystem());
	EXPECT_EQ(g_FlexSceneFileManager.FileCount(), 1);
	void *file = g_FlexSceneFileManager.FindFile(m_pFlex, "PHONEMES", false);
	ASSERT_NE(file, nullptr);
	// A name in other letter case finds the file already loaded and gives the same pointer, so the
	// count stays at 1.
	EXPECT_EQ(g_FlexSceneFileManager.FindFile(m_pFlex, "phonemes", true), file);
	EXPECT_EQ(g_FlexSceneFileManager.FileCount(), 1);
	// A key the model lacks maps to controller 0.
	EXPECT_EQ(m_pFlex->FlexControllerLocalToGlobal(file, 2), 0);

	m_pFlex->ApplyFlexSetting("open", 1.0f, file, nullptr, true);
	EXPECT_FLOAT_EQ(m_pFlex->FlexWeightAt(3), 0.5f);
	EXPECT_FLOAT_EQ(m_pFlex->FlexWeightAt(2), 0.25f);
	// Weights add up: a second 0.5 on the jaw makes 1.0.
	m_pFlex->ApplyFlexSetting("open", 1.0f, file, nullptr, true);
	EXPECT_FLOAT_EQ(m_pFlex->FlexWeightAt(3), 1.0f);

	// A cycle of groups ends with a warning; a key outside the file warns
	// instead of stopping the server.
	CSpewCapture capture;
	// loop1 holds loop2 and loop2 holds loop1, so following the groups would never end by itself.
	m_pFlex->ApplyFlexSetting("loop1", 1.0f, file, nullptr, false);
	EXPECT_NE(capture.Text().find("loop"), std::string::npos);
	// The file has three keys, so 7 is out of range and gives -1. That differs from a key the
	// model lacks, which gives 0.
	EXPECT_EQ(m_pFlex->FlexControllerLocalToGlobal(file, 7), -1);
	EXPECT_EQ(m_pFlex->FlexControllerLocalToGlobal(nullptr, 0), -1);
}

TEST_F(FlexTest, AGroupPicksItsMembersByWeight)
{
	AddExpressionFile("phonemes", kExpressions);
	// A file can be loaded without an entity, as picking from a group needs no mapping to a model.
	void *file = g_FlexSceneFileManager.FindFile(nullptr, "phonemes", true);
	ASSERT_NE(file, nullptr);
	ExpressionRecord *group = FindExpressionByName(file, "pick");
	ASSERT_NE(group, nullptr);
	// A fixed seed gives the same draws on each run, so the tolerance below cannot fail now and
	// then.
	RandomSeed(7);
	int counts[2] = {0, 0};
	for (int i = 0; i < 10000; ++i)
	{
		PickExpressionGroupMember(group);
		counts[group->currentMember]++;
	}
	// Member 0 is "open" with weight 1 and member 1 "sad" with weight 3, so about 2500 and 7500 of
	// the 10000 picks.
	EXPECT_NEAR(static_cast<double>(counts[1]) / counts[0], 3.0, 0.3);
}

TEST_F(FlexTest, BadExpressionFilesAreRefused)
{
	std::vector<uint8> bytes;
	std::vector<std::string> problems;
	ASSERT_TRUE(WriteExpressionFile(kExpressions, strlen(kExpressions), "good", bytes, problems));
	// The undamaged bytes pass first, so each refusal below is due to the damage alone.
	EXPECT_TRUE(ValidateExpressionFile(bytes.data(), static_cast<int>(bytes.size())));
	const struct
	{
		int offset;
		int32 value;
	} damages[] = {{76, 1000}, {80, -8}, {96, 100000}, {100, 3}, {104 + 3 * 4 + 8, 99}};
	for (const auto &damage : damages)
	{
		// Each row damages a fresh copy, overwriting one 32-bit value, so no damage can hide
		// behind another.
		std::vector<uint8> bad = bytes;
		memcpy(bad.data() + damage.offset, &damage.value, 4);
		EXPECT_FALSE(ValidateExpressionFile(bad.data(), static_cast<int>(bad.size()))) << damage.offset;
	}
	// Cut off after 50 bytes: the size is checked against the data.
	EXPECT_FALSE(ValidateExpressionFile(bytes.data(), 50));
	m_Files.AddFile("expressions/broken.vfe", std::string(40, 'x'), "GAME");
	CSpewCapture capture;
	// A refused file comes back as null, with a warning that names it, and the server goes on.
	EXPECT_EQ(g_FlexSceneFileManager.FindFile(nullptr, "broken", true), nullptr);
	EXPECT_NE(capture.Text().find("Expression file expressions/broken.vfe is refused"), std::string::npos);
}

TEST_F(FlexTest, TheBundledPhonemeFilesLoad)
{
	// The files are read from the source tree into the in-memory file system, so the test checks
	// the files as they are shipped.
	for (const char *name : {"phonemes", "phonemes_weak", "phonemes_strong"})
		ASSERT_TRUE(m_Files.AddFileFromDisk(std::string("expressions/") + name + ".vfe",
			std::string(ZYR_SOURCE_DIR) + "/game/expressions/" + name + ".vfe", "GAME"));
	g_FlexSceneFileManager.InitSystem();
	EXPECT_EQ(g_FlexSceneFileManager.FileCount(), 3);
	void *file = g_FlexSceneFileManager.FindFile(m_pFlex, "phonemes", false);
	ASSERT_NE(file, nullptr);
	m_pFlex->ApplyFlexSetting("AA", 1.0f, file, nullptr, true);
	// 0.7 comes from the bundled file: changing the jaw weight of "AA" there means changing it
	// here.
	EXPECT_FLOAT_EQ(m_pFlex->FlexWeightAt(3), 0.7f);
}

// ---------------------------------------------------------------------------
// The cycler.

TEST_F(FlexTest, CyclerExpressionsByRowAndByName)
{
	CGenericFlexCycler *cycler = MakeFlex<CGenericFlexCycler>("cycler_flex");
	// A plus and a number choose a row of the cycler's table, and the row's values become the
	// targets. Controllers the row does not name get 0.
	flex_expression.SetStringValue("+3");
	cycler->CyclerThink();
	EXPECT_FLOAT_EQ(cycler->m_flextarget[2], 0.7f);   // corner_depressor
	EXPECT_FLOAT_EQ(cycler->m_flextarget[3], 0.3f);   // jaw_drop
	EXPECT_FLOAT_EQ(cycler->m_flextarget[6], 0.0f);   // lean: not in the table

	flex_expression.SetStringValue("+9");  // no such row: nothing changes
	cycler->CyclerThink();
	EXPECT_FLOAT_EQ(cycler->m_flextarget[2], 0.7f);

	// Names joined by plus signs each set their controller's target to 1.
	flex_expression.SetStringValue("right_lid_raiser+left_lid_raiser");
	cycler->CyclerThink();
	EXPECT_FLOAT_EQ(cycler->m_flextarget[0], 1.0f);
	EXPECT_FLOAT_EQ(cycler->m_flextarget[1], 1.0f);
	// The console variable is shared by the whole process, so the two names are not left in it for
	// later tests.
	flex_expression.SetStringValue("-");

	// A hit on the last sequence goes back to sequence 0.
	cycler->ResetSequence(6);
	CTakeDamageInfo hit;
	// The hit does no damage; it moves the cycler to its next sequence, and after 6, the last one,
	// that is 0.
	EXPECT_EQ(cycler->ApplyDamage(hit), 0);
	EXPECT_EQ(cycler->m_nSequence, 0);
}

// ---------------------------------------------------------------------------
// Saved games.

TEST_F(FlexTest, AFlexEntitySurvivesSaveAndRestore)
{
	CBaseFlex *source = m_pFlex;
	source->ResetSequence(1);
	source->StoreCycle(0.4f);
	source->AssignPoseParameter(0, 22.5f);
	source->SetFlexWeight(LEAN, 0.5f);
	source->CreateIKContext();
	const int gesture = source->AddGesture(ActivityNumberOfName("ACT_GESTURE_RANGE_ATTACK1"));
	ASSERT_GE(gesture, 0);

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	ASSERT_NE(buffer, nullptr);
	m_Buffers.push_back(buffer);
	ASSERT_TRUE(CSave(buffer).WriteAll(source, source->GetDataDescription()));
	// Sized by what was written, so the copy holds exactly the saved bytes.
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
	ASSERT_NE(copy, nullptr);
	m_Buffers.push_back(copy);
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
	// The saved data refers to field names by their place in the symbol table, so the bytes cannot
	// be read without it. Only the pointers are copied, not the strings.
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);

	CBaseFlex *target = MakeFlex<CBaseFlex>();
	CRestore restore(copy);
	// The model is already loaded by the fixture, so restoring need not precache anything.
	restore.PrecacheOnRestore(false);
	EXPECT_EQ(target->RestoreState(restore), 1);
	// Has to follow RestoreState: it works on the restored layers and clears those that cannot be
	// kept.
	target->AfterRestore();
	EXPECT_EQ(target->m_nSequence, 1);
	EXPECT_FLOAT_EQ(target->m_flCycle, 0.4f);
	EXPECT_FLOAT_EQ(target->PoseParameterValue(0), 22.5f);
	EXPECT_FLOAT_EQ(target->FlexWeightAt(LEAN), 0.5f);
	// The new entity was never given an IK context by the test, so this one comes from restoring.
	EXPECT_NE(target->IKContext(), nullptr);
	// An ASSERT, because the lines below index the layers with this number.
	ASSERT_GT(target->LayerCount(), gesture);
	EXPECT_TRUE(target->IsActiveLayerIndex(gesture));
	EXPECT_EQ(target->LayerActivity(gesture), ActivityNumberOfName("ACT_GESTURE_RANGE_ATTACK1"));
	// The layer must belong to the entity that was restored; the source's address would be wrong
	// here.
	EXPECT_EQ(target->m_AnimOverlay[gesture].m_pOwnerEntity, target);
}
} // namespace
