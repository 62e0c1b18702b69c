// The client face: the library's controller numbers, phoneme emphasis, the
// blink curve, and controller access without a model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animationfixture.h"
#include "client/animation/baseflex.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "game_shared/animation/flexexpressions.h"
#include "game_shared/sound/speechsentence.h"
#include "host/core/clientservices.h"
#include "host/studiomodel/expressionfile.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

TEST(ClientFlex, EmphasisSharesThePhonemeShapes)
{
	struct Case
	{
		float emphasis;
		bool weak, strong;
		float amounts[3]; // weak, normal, strong
	};
	const Case cases[] = {
		{0.4f, true, true, {0.0f, 0.8f, 0.0f}},
		{0.6f, true, true, {0.0f, 1.2f, 0.0f}},
		{0.5f, true, true, {0.0f, 1.0f, 0.0f}},
		{0.8f, true, true, {0.0f, 0.6f, 0.5f}},
		{0.8f, true, false, {0.0f, 1.2f, 0.0f}},
		{0.2f, true, true, {0.5f, 0.4f, 0.0f}},
		{0.2f, false, true, {0.0f, 0.8f, 0.0f}},
	};
	for (const Case &c : cases)
	{
		float amounts[3];
		PhonemeClassAmounts(c.emphasis, c.weak, c.strong, amounts);
		for (int i = 0; i < 3; i++)
			EXPECT_NEAR(c.amounts[i], amounts[i], 1e-5f) << c.emphasis << " class " << i;
	}
}

TEST(ClientFlex, ABlinkRisesAndFallsAndEndsAtItsDuration)
{
	// A toggle at T = 10 with a 0.2 s blink: the curve ends at 10.2.
	const float end = 10.2f;
	EXPECT_FLOAT_EQ(0.0f, BlinkWeight(end, 10.2f, 0.2f));
	EXPECT_FLOAT_EQ(0.0f, BlinkWeight(end, 10.5f, 0.2f));
	EXPECT_NEAR(0.0f, BlinkWeight(end, 10.0f, 0.2f), 1e-2f); // about cos(pi/2): just started
	float peak = 0.0f;
	for (int i = 1; i < 20; i++)
	{
		const float w = BlinkWeight(end, 10.0f + i * 0.01f, 0.2f);
		EXPECT_GE(w, 0.0f);
		EXPECT_LE(w, 1.0f);
		peak = w > peak ? w : peak;
	}
	EXPECT_GT(peak, 0.95f);
}

TEST(ClientFlex, GlobalControllerNumbersIgnoreCase)
{
	// The table is never cleared: the test registers names of its own only.
	const int first = RegisterGlobalFlexController("client_flex_test_jaw");
	EXPECT_EQ(first, RegisterGlobalFlexController("CLIENT_FLEX_TEST_JAW"));
	const int second = RegisterGlobalFlexController("client_flex_test_lip");
	EXPECT_NE(first, second);
	EXPECT_STREQ("client_flex_test_jaw", GlobalFlexControllerName(first));
	EXPECT_STREQ("", GlobalFlexControllerName(-1));
	EXPECT_STREQ("", GlobalFlexControllerName(MAX_GLOBAL_FLEX_CONTROLLERS));
}

TEST(ClientFlex, WithoutAModelControllersAreIgnoredAndAMissingMappingIsSkipped)
{
	C_BaseFlex face;
	face.SetFlexWeight(0, 0.7f);
	EXPECT_FLOAT_EQ(0.0f, face.m_flexWeight[0]);
	EXPECT_FLOAT_EQ(0.0f, face.GetFlexWeight(0));
	EXPECT_EQ(0, face.FindFlexController("smile"));
	// No file: a warning and no controller, never a stop.
	EXPECT_EQ(-1, face.FlexControllerLocalToGlobal(nullptr, 3));
}

extern ConVar phonemesnap;
extern ConVar scene_clientflex;

namespace
{
// A face of `controllers` controllers ("c0" ... ranging 0..2) and as many
// descriptors, each rule fetching its controller's value.
MdlModel FaceModel(int controllers)
{
	MdlModel model = testmodels::OneBoneModel("face.mdl");
	MdlSequence idle;
	idle.label = "idle";
	model.sequences.push_back(idle);
	for (int i = 0; i < controllers; i++)
	{
		model.flexDescs.push_back("d" + std::to_string(i));
		MdlFlexController controller;
		controller.name = "c" + std::to_string(i);
		controller.globalIndex = i; // the weights below are read at these slots
		controller.max = 2.0f;
		model.flexControllers.push_back(controller);
		MdlFlexRule rule;
		rule.flex = i;
		MdlFlexOp fetch;
		fetch.op = STUDIO_FETCH1;
		fetch.index = i;
		rule.ops.push_back(fetch);
		model.flexRules.push_back(rule);
	}
	return model;
}

struct FaceFixture
{
	explicit FaceFixture(int controllers)
	{
		std::string error;
		EXPECT_TRUE(WriteStudioModel(FaceModel(controllers), bytes, &error)) << error;
		header.Attach(reinterpret_cast<const StudioHeader *>(bytes.data()));
		face.AttachFlexModel(&header);
	}
	std::vector<uint8> bytes;
	StudioModelHeader header{nullptr};
	C_BaseFlex face;
};
} // namespace

TEST(ClientFlex, ControllerValuesRunThroughTheRulesByRange)
{
	FaceFixture fixture(3);
	C_BaseFlex &face = fixture.face;
	EXPECT_EQ(2, face.FindFlexController("C2"));
	EXPECT_EQ(0, face.FindFlexController("no_such_controller")); // kept: unknown names give controller 0
	face.SetFlexWeight(1, 1.5f); // stored as 0.75 of 0..2
	EXPECT_FLOAT_EQ(0.75f, face.m_flexWeight[1]);
	EXPECT_FLOAT_EQ(1.5f, face.GetFlexWeight(1));
	face.SetFlexWeight(2, 9.0f);
	EXPECT_FLOAT_EQ(1.0f, face.m_flexWeight[2]);
	face.SetFlexWeight(3, 1.0f); // outside the model: ignored
	EXPECT_FLOAT_EQ(0.0f, face.m_flexWeight[3]);
	float weights[3] = {-1.0f, -1.0f, -1.0f};
	face.BuildFlexWeights(3, weights);
	// Each frame first lets the controllers decay to 95 % (what choreographed
	// flex animation then pulls back up).
	EXPECT_FLOAT_EQ(0.0f, weights[0]);
	EXPECT_FLOAT_EQ(1.5f * 0.95f, weights[1]);
	EXPECT_FLOAT_EQ(2.0f * 0.95f, weights[2]);
}

TEST(ClientFlex, AFaceOverTheLimitsGetsNoFlexAndOneWarning)
{
	FaceFixture fixture(65);
	fixture.face.m_flexWeight[0] = 1.0f;
	float weights[65] = {};
	CSpewCapture spew;
	fixture.face.BuildFlexWeights(65, weights);
	fixture.face.BuildFlexWeights(65, weights);
	EXPECT_FLOAT_EQ(0.0f, weights[0]);
	// One warning in the library's run: here, unless an earlier test (or an
	// earlier run of this one) had it.
	const std::string text = spew.Text();
	EXPECT_EQ(text.find("no flex animation"), text.rfind("no flex animation")) << text;
}

TEST(ClientFlex, ExpressionFilesLoadFromTheGamePathAndAddThroughTheKeyMapping)
{
	const char *const text = "tvfe 1\n"
							 "key c1\n"
							 "key C2\n"
							 "key no_such_flex\n"
							 "expression open c1 0.5 C2 0.25\n"
							 "expression other no_such_flex 0.5\n"
							 "group loop1 loop2 1\n"
							 "group loop2 loop1 1\n";
	std::vector<uint8> bytes;
	std::vector<std::string> problems;
	ASSERT_TRUE(WriteExpressionFile(text, strlen(text), "face", bytes, problems)) << problems[0];
	CMemoryFileSystem files;
	files.AddFile("expressions/face.vfe", std::string(bytes.begin(), bytes.end()), "GAME");
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;

	FaceFixture fixture(3);
	C_BaseFlex &face = fixture.face;
	EXPECT_EQ(nullptr, g_FlexSceneFileManager.FindFile(&face, "face", false)); // not loaded yet
	void *file = g_FlexSceneFileManager.FindFile(&face, "face", true);
	ASSERT_NE(nullptr, file);
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
	face.AddFlexSetting("OPEN", 2.0f, file, true);
	EXPECT_FLOAT_EQ(1.0f, g_GlobalFlexWeights[1]);
	EXPECT_FLOAT_EQ(0.5f, g_GlobalFlexWeights[2]);
	// An unknown controller name maps to controller 0 (kept as it is).
	face.AddFlexSetting("other", 1.0f, file, true);
	EXPECT_FLOAT_EQ(0.5f, g_GlobalFlexWeights[0]);
	// Groups that only lead to each other add nothing and end.
	face.AddFlexSetting("loop1", 1.0f, file, true);
	EXPECT_FLOAT_EQ(0.5f, g_GlobalFlexWeights[0]);
	// A key outside the file warns and adds nothing.
	{
		CSpewCapture spew;
		EXPECT_EQ(-1, face.FlexControllerLocalToGlobal(file, 3));
		EXPECT_NE(std::string::npos, spew.Text().find("CBaseFlex::FlexControllerLocalToGlobal failed!\n"));
	}
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
	g_FlexSceneFileManager.ShutdownSystem();
	g_pFullFileSystem = saved;
}

// ---------------------------------------------------------------------------
// Eyes, on the host's face model (its "eyes" attachment on the head).

class ClientFlexEyesTest : public ClientAnimationTest
{
};

TEST_F(ClientFlexEyesTest, TheEyesLookAtTheTargetWithinThirtyDegreesOfAheadAndTheControllersTurnThem)
{
	C_BaseFlex *face = Make<C_BaseFlex>("models/face.mdl");
	StudioModelHeader *model = face->StudioHeader();
	ASSERT_NE(nullptr, model);
	ASSERT_GT(face->m_iEyesAttachment, 0);
	face->AssignSequence(0);
	Matrix3x4 eyes;
	ASSERT_TRUE(face->GetAttachmentMatrix(face->m_iEyesAttachment, eyes));
	auto world = [&](const Vector &local) {
		Vector out;
		TransformPoint3x4(local, eyes, out);
		return out;
	};
	auto local = [&](const Vector &point) {
		Vector out;
		InverseTransformPoint3x4(point, eyes, out);
		return out;
	};
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));

	const struct
	{
		Vector target, seen; // in the eyes' space
	} cases[] = {
		{Vector(100, 0, 0), Vector(100, 0, 0)}, // ahead: as it is
		{Vector(-50, 0, 0), Vector(6, 0, 0)}, // behind: from 6 units ahead
		// 45 degrees to the side: 30 degrees at the same distance
		{Vector(10, 10, 0), Vector(0.866f, 0.5f, 0) * std::sqrt(200.0f)},
		{Vector(10, 0, -10), Vector(0.866f, 0, -0.5f) * std::sqrt(200.0f)},
	};
	for (const auto &c : cases)
	{
		face->m_viewtarget = world(c.target);
		const Vector seen = local(face->SetEyeControllers(model));
		EXPECT_NEAR(c.seen.x, seen.x, 1e-2f) << c.target.x << " " << c.target.y << " " << c.target.z;
		EXPECT_NEAR(c.seen.y, seen.y, 1e-2f) << c.target.x << " " << c.target.y << " " << c.target.z;
		EXPECT_NEAR(c.seen.z, seen.z, 1e-2f) << c.target.x << " " << c.target.y << " " << c.target.z;
	}

	// eyes_rightleft 10 turns a look ahead 10 degrees to the left (the
	// deflection is added at right angles, then normalised: atan(sin 10)).
	g_GlobalFlexWeights[RegisterGlobalFlexController("eyes_rightleft")] = 10.0f;
	face->m_viewtarget = world(Vector(100, 0, 0));
	const Vector turned = local(face->SetEyeControllers(model));
	EXPECT_NEAR(100.0f, turned.Length(), 1e-2f);
	EXPECT_NEAR(std::atan(std::sin(10.0f * 3.14159265f / 180.0f)), std::atan2(turned.y, turned.x), 1e-4f);
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));

	// Without a model: the zero vector.
	EXPECT_EQ(Vector(0, 0, 0), face->SetEyeControllers(nullptr));
}

// ---------------------------------------------------------------------------
// Lip-sync: the phoneme shapes of what a voice source is saying.

class ClientFlexLipSyncTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		const char *const normal = "tvfe 1\n"
								   "key c0\nkey c1\nkey c2\n"
								   "expression aa c1 1\n"
								   "expression ee c2 1\n"
								   "index 5 aa\n"
								   "index 7 ee\n";
		const char *const strong = "tvfe 1\n"
								   "key c0\n"
								   "expression AA c0 1\n"
								   "index 5 AA\n";
		AddFile("phonemes", normal);
		AddFile("phonemes_strong", strong);
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		g_FlexSceneFileManager.InitSystem();
		m_pSavedEngine = engine;
		engine = &m_Host.GetEngineClient();

		// "aa" from 0 to 0.5 s, then "ee" to 1 s.
		m_Sentence.AddRuntimeTiming(CSpeechPhonemeTiming{0.0f, 0.5f, 5});
		m_Sentence.AddRuntimeTiming(CSpeechPhonemeTiming{0.5f, 1.0f, 7});
		m_Host.GetEngineClient().SetSentence(3, &m_Sentence, 1.0f);
		m_Face.face.m_Mouth.m_nVoiceSources = 1;
	}
	void TearDown() override
	{
		m_Host.GetEngineClient().SetSentence(3, nullptr, 0.0f);
		engine = m_pSavedEngine;
		g_FlexSceneFileManager.ShutdownSystem();
		g_pFullFileSystem = m_pSavedFiles;
		memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
		ClientAnimationTest::TearDown();
	}
	void AddFile(const char *name, const char *text)
	{
		std::vector<uint8> bytes;
		std::vector<std::string> problems;
		ASSERT_TRUE(WriteExpressionFile(text, strlen(text), name, bytes, problems)) << problems[0];
		m_Files.AddFile(std::string("expressions/") + name + ".vfe", std::string(bytes.begin(), bytes.end()), "GAME");
	}
	// g_GlobalFlexWeights[0..2] after the voice's phonemes at that time.
	std::vector<float> Speak(float elapsed)
	{
		m_Face.face.m_Mouth.m_VoiceSources[0] = CVoiceSource{elapsed, 3};
		memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
		m_Face.face.AddVoicePhonemes(&m_Face.header);
		return {g_GlobalFlexWeights[0], g_GlobalFlexWeights[1], g_GlobalFlexWeights[2]};
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
	CSpeechSentence m_Sentence;
	FaceFixture m_Face{3};
};

static void ExpectWeights(const std::vector<float> &expected, const std::vector<float> &actual, const char *when)
{
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_NEAR(expected[i], actual[i], 1e-4f) << when << " c" << i;
}

TEST_F(ClientFlexLipSyncTest, EachPhonemeAddsItsShapeByTheShareOfTheFilterWindowItCovers)
{
	// Emphasis 0.5 (no samples): the normal shapes alone, at 2 x 0.5.
	ExpectWeights({0.0f, 1.0f, 0.0f}, Speak(0.2f), "inside aa");
	ExpectWeights({0.0f, 0.5f, 0.5f}, Speak(0.46f), "across the change"); // window 0.46 .. 0.54
	ExpectWeights({0.0f, 0.0f, 0.0f}, Speak(3.0f), "two seconds past the end");
	ExpectWeights({0.0f, 0.0f, 1.0f}, Speak(0.9f), "inside ee");

	// Without snapping the spoken phoneme widens the window into the next
	// one: at 0.46 the window is 0.5 s (the phoneme's length).
	phonemesnap.SetIntValue(0);
	ExpectWeights({0.0f, 0.08f, 0.92f}, Speak(0.46f), "no snapping");
	phonemesnap.SetIntValue(1);

	// A code the required class has no shape for adds nothing.
	m_Sentence.RuntimePhonemeAt(0)->m_nPhonemeCode = 9;
	ExpectWeights({0.0f, 0.0f, 0.0f}, Speak(0.2f), "no shape");
	m_Sentence.RuntimePhonemeAt(0)->m_nPhonemeCode = 5;

	// A strong emphasis (0.824 at 0.2 s on a curve held at 0.8) blends the
	// strong shape in: f = (1 - e) x 2.5, normal f x 1.2, strong 1 - f.
	m_Sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{0.0f, 0.8f, false});
	m_Sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{1.0f, 0.8f, false});
	const float f = (1.0f - 0.824f) * 2.5f;
	ExpectWeights({1.0f - f, f * 1.2f, 0.0f}, Speak(0.2f), "strong");
}

TEST(ClientFlex, PhonemeIndexTablesAreWrittenCheckedAndRead)
{
	const char *const text = "tvfe 1\nkey c0\nexpression aa c0 1\nindex 2 aa\n";
	std::vector<uint8> bytes;
	std::vector<std::string> problems;
	ASSERT_TRUE(WriteExpressionFile(text, strlen(text), "indexed", bytes, problems)) << problems[0];
	ASSERT_TRUE(ValidateExpressionFile(bytes.data(), static_cast<int>(bytes.size())));
	const struct
	{
		int code, expression;
	} reads[] = {{2, 0}, {0, -1}, {3, -1}, {-1, -1}};
	for (const auto &r : reads)
		EXPECT_EQ(r.expression, IndexedExpression(bytes.data(), r.code)) << r.code;

	// A count, an offset or an entry that leads outside the file or the
	// expressions is refused.
	int32 table = 0;
	memcpy(&table, bytes.data() + 92, 4);
	const struct
	{
		int offset;
		int32 value;
	} damages[] = {{88, 100000}, {88, -1}, {92, 2}, {92, static_cast<int32>(bytes.size())}, {table + 8, 1}};
	for (const auto &damage : damages)
	{
		std::vector<uint8> bad = bytes;
		memcpy(bad.data() + damage.offset, &damage.value, 4);
		EXPECT_FALSE(ValidateExpressionFile(bad.data(), static_cast<int>(bad.size()))) << damage.offset;
	}

	// The writer refuses an index naming no expression or no code.
	for (const char *bad : {"tvfe 1\nkey c0\nexpression aa c0 1\nindex 2 oo\n",
			 "tvfe 1\nkey c0\nexpression aa c0 1\nindex x aa\n", "tvfe 1\nkey c0\nexpression aa c0 1\nindex 1.5 aa\n"})
	{
		problems.clear();
		EXPECT_FALSE(WriteExpressionFile(bad, strlen(bad), "bad", bytes, problems)) << bad;
	}
}

// ---------------------------------------------------------------------------
// Choreographed events on a face.

TEST(ClientFlex, SceneEventsMoveTheControllersAndAddExpressions)
{
	FaceFixture fixture(3);
	C_BaseFlex &face = fixture.face;
	CChoreoScene scene(nullptr);
	scene.SetFilename("scenes/test.vcd");
	CChoreoActor actor("face");
	CChoreoEvent flex(&scene, CChoreoEvent::FLEXANIMATION, "talk");
	flex.SetActor(&actor);
	flex.SetEndTime(2.0f);
	// c1 held at 1 (of its 0..2) over the event.
	CFlexAnimationTrack *track = flex.AddFlexAnimationTrack("c1");
	track->SetTrackActive(true);
	track->SetMax(1.0f);
	track->AddSample(0.0f, 1.0f);
	track->AddSample(2.0f, 1.0f);
	CChoreoEvent gesture(&scene, CChoreoEvent::GESTURE, "wave");
	gesture.SetActor(&actor);
	CChoreoEvent orphan(&scene, CChoreoEvent::EXPRESSION, "open");

	{
		CSpewCapture spew;
		face.AddSceneEvent(&scene, &gesture);
		face.AddSceneEvent(&scene, &orphan);
		face.AddSceneEvent(nullptr, &flex);
		EXPECT_NE(std::string::npos, spew.Text().find("C_BaseFlex::AddSceneEvent:  event failed\n"));
		EXPECT_NE(std::string::npos, spew.Text().find("C_BaseFlex::AddSceneEvent:  event->GetActor() was NULL!!!\n"));
		EXPECT_NE(std::string::npos, spew.Text().find("C_BaseFlex::AddSceneEvent:  scene or event was NULL!!!\n"));
	}
	EXPECT_EQ(0, face.SceneEventCount()) << "a gesture is refused, the others are bad";
	face.AddSceneEvent(&scene, &flex);
	ASSERT_EQ(1, face.SceneEventCount());
	EXPECT_FLOAT_EQ(1.0f, face.SceneEventAt(0).m_flWeight);

	// Each frame the controllers decay to 95 % and the track pulls c1 to it.
	scene.SetCurrentTime(1.0f);
	face.SetFlexWeight(0, 2.0f);
	float weights[3] = {};
	face.BuildFlexWeights(3, weights);
	EXPECT_TRUE(flex.FlexControllersResolved());
	EXPECT_TRUE(face.SceneEventAt(0).m_bStarted);
	EXPECT_NEAR(1.9f, weights[0], 1e-4f) << "decayed, not driven";
	EXPECT_NEAR(1.0f, weights[1], 1e-4f) << "the track's value";

	// Off: the controllers only decay.
	scene_clientflex.SetIntValue(0);
	face.BuildFlexWeights(3, weights);
	EXPECT_NEAR(0.95f, weights[1], 1e-4f);
	scene_clientflex.SetIntValue(1);

	EXPECT_TRUE(face.CheckSceneEvent(1.0f, &scene, &flex));
	face.ClearSceneEvents(&scene, false);
	EXPECT_EQ(0, face.SceneEventCount());
	face.AddToSceneList(&scene);
	face.AddToSceneList(&scene);
	EXPECT_EQ(1, face.SceneCount());
	face.RemoveFromSceneList(&scene);
	EXPECT_EQ(0, face.SceneCount());
}

TEST(ClientFlex, AnExpressionEventAddsItsSettingAfterTheControllers)
{
	const char *const text = "tvfe 1\nkey c1\nexpression open c1 0.5\n";
	std::vector<uint8> bytes;
	std::vector<std::string> problems;
	ASSERT_TRUE(WriteExpressionFile(text, strlen(text), "face", bytes, problems));
	CMemoryFileSystem files;
	files.AddFile("expressions/face.vfe", std::string(bytes.begin(), bytes.end()), "GAME");
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;

	FaceFixture fixture(3);
	CChoreoScene scene(nullptr);
	CChoreoActor actor("face");
	CChoreoEvent expression(&scene, CChoreoEvent::EXPRESSION, "smile", "face");
	expression.SetParameters2("open");
	expression.SetActor(&actor);
	expression.SetEndTime(1.0f);
	fixture.face.AddSceneEvent(&scene, &expression);
	scene.SetCurrentTime(0.5f);
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
	fixture.face.RunSceneEvents(true);
	EXPECT_FLOAT_EQ(0.0f, g_GlobalFlexWeights[1]) << "expressions wait for the pass after the controllers";
	fixture.face.RunSceneEvents(false);
	EXPECT_FLOAT_EQ(0.5f, g_GlobalFlexWeights[1]) << "the setting's weight at full intensity, loaded on first use";
	EXPECT_TRUE(fixture.face.SceneEventAt(0).m_bStarted);
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
	fixture.face.ClearSceneEvents(nullptr, false);
	g_FlexSceneFileManager.ShutdownSystem();
	g_pFullFileSystem = saved;
}
