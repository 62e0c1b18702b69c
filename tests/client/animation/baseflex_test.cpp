// The client face: the library's controller numbers, phoneme emphasis, the
// blink curve, and controller access without a model.
#include <gtest/gtest.h>

#include <string>

#include "client/animation/baseflex.h"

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
