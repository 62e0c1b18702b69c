// The client face: the library's controller numbers, phoneme emphasis, the
// blink curve, and controller access without a model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/animation/baseflex.h"
#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "game_shared/animation/flexexpressions.h"
#include "host/studiomodel/expressionfile.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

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
	EXPECT_FLOAT_EQ(0.0f, weights[0]);
	EXPECT_FLOAT_EQ(1.5f, weights[1]);
	EXPECT_FLOAT_EQ(2.0f, weights[2]);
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
	const std::string text = spew.Text();
	EXPECT_NE(std::string::npos, text.find("no flex animation"));
	EXPECT_EQ(text.find("no flex animation"), text.rfind("no flex animation"));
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
