// The shaders' common base: parameters, the wrappers, the standard state,
// the end of a pass, alpha and blend bits.
#include <gtest/gtest.h>

#include "shaders/screenshaderbase.h"
#include "shaders/shadertest.h"

// The standard parameters fill indexes 0 to 11 and a shader's own start at 12, so the blur's four
// own ones bring its count to 16. The indexes are part of what is tested: inserting a parameter
// shifts those after it.
TEST_F(ShaderTest, StandardParametersComeFirstThenTheShadersOwn)
{
	IShader *blur = Shader("zyr_camfx_blur");
	ASSERT_NE(blur, nullptr);
	EXPECT_EQ(blur->GetParamCount(), 16);
	EXPECT_STREQ(blur->GetParamName(0), "$flags");
	EXPECT_STREQ(blur->GetParamName(11), "$flashlighttextureframe");
	EXPECT_STREQ(blur->GetParamHelp(11), "Animation Frame for $flashlight");
	EXPECT_STREQ(blur->GetParamName(12), "$BLURTEXTURE");
	EXPECT_EQ(blur->GetParamType(12), SHADER_PARAM_TYPE_TEXTURE);
	EXPECT_STREQ(blur->GetParamName(15), "$ITERATION");
	EXPECT_EQ(blur->GetParamType(15), SHADER_PARAM_TYPE_FLOAT);
	EXPECT_EQ(blur->GetParamType(4), SHADER_PARAM_TYPE_COLOR);
	EXPECT_STREQ(blur->GetParamDefault(8), "center .5 .5 scale 1 1 rotate 0 translate 0 0");
	EXPECT_EQ(blur->GetParamType(8), SHADER_PARAM_TYPE_MATRIX);
	EXPECT_STREQ(blur->GetParamDefault(10), "effects/flashlight001");

	IShader *model = Shader("zyrkaven_thermalvision_modelshader");
	EXPECT_STREQ(model->GetParamName(14), "$EYEVEC");
	EXPECT_EQ(model->GetParamType(14), SHADER_PARAM_TYPE_VEC4);
	EXPECT_STREQ(model->GetParamDefault(14), "0.0, 0.0, 1.0");
	EXPECT_STREQ(model->GetParamDefault(13), "1.0");
	EXPECT_STREQ(Shader("zyr_thermalvison_tv")->GetParamHelp(16), "$bumpmap texcoord transform");
}

TEST_F(ShaderTest, EveryShaderFallsBackToWireframeBelowLevel80)
{
	// The two sides of the limit: at 79 each shader must name "Wireframe", at 80 it must name
	// nothing, which is a null pointer and not an empty string.
	for (int level : {79, 80})
	{
		m_Calls.m_nDXLevel = level;
		for (int i = 0; i < Library()->CountShaders(); ++i)
		{
			SCOPED_TRACE(Library()->ShaderAt(i)->GetShaderName());
			const char *fallback = Library()->ShaderAt(i)->GetFallbackShaderName(nullptr);
			if (level == 79)
				EXPECT_STREQ(fallback, "Wireframe");
			else
				EXPECT_EQ(fallback, nullptr);
		}
	}
}

// The standard state comes before the shader's own: "$flags" 0x8000 turns
// depth writes off, the model pass turns them on again.
TEST_F(ShaderTest, TheStandardStateGoesFirstAndThePassOverridesIt)
{
	IShader *model = Shader("zyrkaven_thermalvision_modelshader");
	ShaderParams params(model);
	params.Var("$flags")->SetIntValue(0x8000 | 0x10000 | 0x2000 | 0x400 | 0x10000000);
	// Draw takes a recording interface third and a drawing interface fourth. Passing only the
	// third runs the half that sets up state and ends in "snapshot"; passing only the fourth, as
	// other tests do, runs the half that binds, sends constants and draws.
	model->Draw(params.Array(), 0, &m_Calls, nullptr);
	const std::vector<std::string> expected = {"default", "depthtest 0", "depthwrites 0", "polyoffset 1",
		"depthwrites 0", "culling 0", "depthfunc 1", "polymode 2 1", "depthtest 1", "depthwrites 1",
		"alphawrites 1", "srgb 1", "sampler 0 1", "format 0x3 1 nodims 0 0",
		"vs zyrkaven_thermalvision_modelshader_vs20 0", "ps zyrkaven_thermalvision_modelshader_ps20 0", "snapshot"};
	// The whole log is compared, so order counts. "depthwrites 0" comes twice from the standard
	// state, and the pass's later "depthwrites 1" is the one in force at the snapshot.
	EXPECT_EQ(m_Calls.Log(), expected);
	// The call's state is published only while it runs.
	EXPECT_EQ(CScreenShaderBase::Params(), nullptr);
	EXPECT_EQ(CScreenShaderBase::Shadow(), nullptr);
}

// "$flags" stays at 0x800 for both rounds and only the number of blend matrices changes: 1 leaves
// no "vertexblend" entry, 2 gives exactly one.
TEST_F(ShaderTest, VertexBlendingNeedsMoreThanOneBlendMatrix)
{
	IShader *pass = Shader("ZYR_PPTest");
	ShaderParams params(pass);
	params.Var("$flags")->SetIntValue(0x800);
	for (int matrices : {1, 2})
	{
		// The recorder keeps its log between draws, so without this the second round would also
		// count entries of the first.
		m_Calls.Log().clear();
		m_Calls.m_nBlendMatrices = matrices;
		pass->Draw(params.Array(), 0, &m_Calls, nullptr);
		EXPECT_EQ(m_Calls.Entries("vertexblend").size(), matrices > 1 ? 1u : 0u) << matrices;
	}
}

// The transparency-off switch makes a pass opaque unless "$flags" has 0x2.
TEST_F(ShaderTest, TheTransparencySwitchMakesPassesOpaqueUnlessTheMaterialKeepsBlending)
{
	IShader *motion = Shader("zyrkaven_motionvision_modelshader");
	ShaderParams params(motion);
	m_Calls.m_bNoTransparency = true;
	for (int flags : {0, 0x2})
	{
		m_Calls.Log().clear();
		params.Var("$flags")->SetIntValue(flags);
		motion->Draw(params.Array(), 0, &m_Calls, nullptr);
		const std::vector<std::string> blending = m_Calls.Entries("blending");
		ASSERT_FALSE(blending.empty());
		// Only the last "blending" entry is in force when the pass ends, so earlier ones don't
		// matter here. With the switch on, flags 0 must end in "blending 0" and flags 0x2 in
		// "blending 1".
		EXPECT_EQ(blending.back(), flags ? "blending 1" : "blending 0") << flags;
		// The override has to come before the snapshot, which must still close the pass.
		EXPECT_EQ(m_Calls.Log().back(), "snapshot");
	}
}

TEST_F(ShaderTest, AlphaAndBlendBits)
{
	IShader *shader = Shader("zyr_gaussx");
	ShaderParams params(shader);
	struct Case
	{
		float alpha;
		int flags;
		float blue;
		// Passed on as the second argument of ComputeBlendBits. It adds 0x4: the same colour gives
		// 0x1 without it and 0x5 with it.
		bool flag;
		int flags2;
		int bits;
	};
	// Alpha -0.5 gives 0x2, yet 0.25 gives 0 because 0x40000 in "$flags" makes the alpha count as
	// 1. In "$flags2", 0x800 alone adds nothing, while 0xA00 gives 0x8.
	const Case cases[] = {
		{1.5f, 0, 1.0f, false, 0, 0},
		{-0.5f, 0, 1.0f, false, 0, 0x2},
		{0.25f, 0x40000, 1.0f, false, 0, 0},
		{1.0f, 0, 0.99f, false, 0, 0x1},
		{1.0f, 0, 0.99f, true, 0, 0x5},
		{1.0f, 0, 1.0f, false, 0x800, 0},
		{1.0f, 0, 1.0f, false, 0xA00, 0x8},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.alpha << " " << c.flags << " " << c.blue << " " << c.flags2);
		params.Var("$alpha")->SetFloatValue(c.alpha);
		params.Var("$flags")->SetIntValue(c.flags);
		params.Var("$flags2")->SetIntValue(c.flags2);
		// Red and green stay at 1, so the 0.99 cases show that a single channel just below 1 is
		// enough for 0x1.
		params.Var("$color")->SetVecValue(1.0f, 1.0f, c.blue);
		EXPECT_EQ(shader->ComputeBlendBits(params.Array(), c.flag), c.bits);
	}
	params.Var("$alpha")->SetFloatValue(-0.5f);
	params.Var("$flags")->SetIntValue(0);
	// A negative alpha is clamped to 0; with 0x40000 set, the same -0.5 is ignored and reads as 1.
	EXPECT_EQ(CScreenShaderBase::GetAlpha(params.Array()), 0.0f);
	params.Var("$flags")->SetIntValue(0x40000);
	EXPECT_EQ(CScreenShaderBase::GetAlpha(params.Array()), 1.0f);
	// Without an array, and with no call running, the alpha falls back to 1.
	EXPECT_EQ(CScreenShaderBase::GetAlpha(), 1.0f);
}

// Instance set-up loads the defined texture parameters in list order, in
// the material's texture group; drawing binds every present one.
TEST_F(ShaderTest, DefinedTexturesAreLoadedPresentOnesBoundMissingOnesSkipped)
{
	IShader *tv = Shader("zyr_thermalvison_tv");
	ShaderParams params(tv);
	// Set in the opposite order to the expected loads, which shows that the shader's parameter
	// list decides the order.
	params.Var("$TVTEXTURE")->SetStringValue("dev/tv");
	params.Var("$FBTEXTURE")->SetStringValue("_rt_FullFrameFB");
	params.Remove("$BLURTEXTURE");
	tv->InitInstance(params.Array(), &m_Calls, "dev/thermalvision_tv2", "Other textures");
	EXPECT_EQ(m_Calls.Log(), (std::vector<std::string>{"load $FBTEXTURE Other textures", "load $TVTEXTURE Other textures"}));
	// As with drawing, the loader and the group name are published only during the call.
	EXPECT_EQ(CScreenShaderBase::ShaderInit(), nullptr);
	EXPECT_EQ(CScreenShaderBase::TextureGroupName(), nullptr);

	m_Calls.Log().clear();
	tv->Draw(params.Array(), 0, nullptr, &m_Calls);
	// Two textures were loaded but three are bound, since a bind needs only that the parameter is
	// present. The removed "$BLURTEXTURE" leaves a gap at sampler 1; the later textures keep their
	// numbers.
	EXPECT_EQ(m_Calls.Entries("bind"), (std::vector<std::string>{"bind 0 null", "bind 2 null", "bind 3 null"}));
	EXPECT_EQ(m_Calls.Log().back(), "draw");
}
