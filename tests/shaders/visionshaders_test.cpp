// The fourteen shaders' passes: what each records and what each sends.
#include <gtest/gtest.h>

#include "shaders/shadertest.h"
#include "shaders/visionshaders.h"

namespace
{
// The recorded half of a full-screen pass as the log shows it.
std::vector<std::string> ScreenPass(const char *alphaWrites, int samplers, const char *vs, const char *ps)
{
	// These three entries open each screen pass: the defaults, then the standard state switching
	// depth test and depth writes off.
	std::vector<std::string> log = {"default", "depthtest 0", "depthwrites 0"};
	// Null means the pass makes no alpha-write call at all, which differs from "alphawrites 0".
	if (alphaWrites)
		log.push_back(alphaWrites);
	// Samplers are enabled without gaps from 0 up, so a count describes them: 2 gives "sampler 0
	// 1" and "sampler 1 1".
	for (int i = 0; i < samplers; ++i)
		log.push_back("sampler " + std::to_string(i) + " 1");
	log.push_back("format 0x1 1 nodims 0 0");
	log.push_back(std::string("vs ") + vs + " 0");
	log.push_back(std::string("ps ") + ps + " 0");
	log.push_back("snapshot");
	return log;
}
} // namespace

TEST_F(ShaderTest, ScreenPassesRecordTheirStateAndPrograms)
{
	struct Case
	{
		const char *shader;
		const char *alphaWrites;
		int samplers;
		const char *vs;
		const char *ps;
	};
	// Programs are shared: zyr_gaussx and zyr_gaussy use one vertex program with a pixel program
	// each, and zyrkaven_nightvision_nv_vs20 serves three passes, so changing its inputs affects
	// all three.
	const Case cases[] = {
		{"zyr_camfx_blur", "alphawrites 1", 1, "zyrkaven_camfx_blur_vs20", "zyrkaven_camfx_blur_ps20"},
		{"zyr_camfx_brightpass", "alphawrites 1", 1, "zyrkaven_camfx_brightpass_vs20", "zyrkaven_camfx_brightpass_ps20"},
		{"zyr_camfx_camera", nullptr, 2, "zyrkaven_camfx_camera_vs20", "zyrkaven_camfx_camera_ps20"},
		{"zyr_gaussx", "alphawrites 0", 1, "zyrkaven_gauss_vs20", "zyrkaven_gaussx_ps20"},
		{"zyr_gaussy", "alphawrites 0", 1, "zyrkaven_gauss_vs20", "zyrkaven_gaussy_ps20"},
		{"zyr_motionvision", nullptr, 4, "zyrkaven_nightvision_nv_vs20", "zyrkaven_motionvision_ps20"},
		{"zyr_nightvision_brightpass", "alphawrites 1", 1, "zyrkaven_nightvision_brightpass_vs20",
			"zyrkaven_nightvision_brightpass_ps20"},
		{"zyr_nightvision_nv", nullptr, 4, "zyrkaven_nightvision_nv_vs20", "zyrkaven_nightvision_nv_ps20"},
		{"zyrkaven_thermalvision_noiseblur", "alphawrites 1", 2, "zyrkaven_thermalvision_noiseblur_vs20",
			"zyrkaven_thermalvision_noiseblur_ps20"},
		{"zyr_thermalvison_tpass", nullptr, 3, "zyrkaven_thermalvision_tpass_vs20",
			"zyrkaven_thermalvision_tpass_ps20"},
		{"zyr_thermalvison_tv", nullptr, 4, "zyrkaven_nightvision_nv_vs20", "zyrkaven_thermalvision_tv_ps20"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.shader);
		IShader *shader = Shader(c.shader);
		ASSERT_NE(shader, nullptr);
		ShaderParams params(shader);
		// The recorder is shared by all cases and its log is compared whole, so each case starts
		// from an empty one.
		m_Calls.Log().clear();
		shader->Draw(params.Array(), 0, &m_Calls, nullptr);
		EXPECT_EQ(m_Calls.Log(), ScreenPass(c.alphaWrites, c.samplers, c.vs, c.ps));
	}
}

// The dynamic halves: textures bound to their samplers, then the constants
// in the order each pass loads them, then the draw.
TEST_F(ShaderTest, ScreenPassesSendTheirConstantsInOrder)
{
	struct Case
	{
		const char *shader;
		std::vector<std::string> log;
	};
	// Two rows of four values from vertex constant 38 on, (1 0 0 0) and (0 1 0 0): what a pass
	// sends while its transform is not a matrix.
	const char *identity = "vsconst 38 2 1 0 0 0 0 1 0 0";
	// Unused slots are sent as 0. The Gauss passes both use the first slot of pixel constant 0,
	// one for the X size (0.25) and one for the Y size (0.5). The camera pass loads constant 1
	// before constant 0, and the comparison holds it to that order.
	const Case cases[] = {
		{"zyr_camfx_blur", {"bind 0 null", "psconst 0 1 0.25 0.5 3 0", "draw"}},
		{"zyr_camfx_brightpass", {"bind 0 null", "psconst 0 1 0.25 0.5 1.5 0", "draw"}},
		{"zyr_camfx_camera", {"bind 0 null", "bind 1 null", "psconst 1 1 0.25 0.5 0 0", "psconst 0 1 10 0.75 0 0",
			"draw"}},
		{"zyr_gaussx", {"bind 0 null", "psconst 0 1 0.25 0 0 0", "draw"}},
		{"zyr_gaussy", {"bind 0 null", "psconst 0 1 0.5 0 0 0", "draw"}},
		{"zyr_motionvision", {"bind 0 null", "bind 1 null", "bind 2 null", "bind 3 null", "vsconst 90 1 0.25 0.5 0 0",
			"psconst 0 1 10 0.75 0 0", identity, "draw"}},
		{"zyr_nightvision_brightpass", {"bind 0 null", "draw"}},
		{"zyrkaven_thermalvision_noiseblur", {"bind 0 null", "bind 1 null", identity, "psconst 0 1 0.25 0.5 3 0",
			"draw"}},
		{"zyr_thermalvison_tpass", {"bind 0 null", "bind 1 null", "bind 2 null", identity, "draw"}},
		{"ZYR_PPTest", {"draw"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.shader);
		IShader *shader = Shader(c.shader);
		ShaderParams params(shader);
		// All six values differ, so a number in the log tells which parameter it came from: the
		// blur's "0.25 0.5 3" is X size, Y size and iteration.
		const std::pair<const char *, float> values[] = {{"$PIXELSIZEX", 0.25f}, {"$PIXELSIZEY", 0.5f},
			{"$ITERATION", 3.0f}, {"$BPCONTRAST", 1.5f}, {"$BLOOMLVL", 10.0f}, {"$FINALGAMMA", 0.75f}};
		for (const auto &[name, value] : values)
		{
			// One list serves every shader; Var gives null for a parameter the shader lacks, and
			// that value is skipped.
			if (CHostMaterialVar *var = params.Var(name))
				var->SetFloatValue(value);
		}
		m_Calls.Log().clear();
		shader->Draw(params.Array(), 0, nullptr, &m_Calls);
		EXPECT_EQ(m_Calls.Log(), c.log);
	}
}

// "$BPCONTRAST" at its default sends 1.55 with 0 after it.
TEST_F(ShaderTest, TheBrightPassSendsItsDefaultContrast)
{
	IShader *shader = Shader("zyr_camfx_brightpass");
	ShaderParams params(shader);
	params.Var("$PIXELSIZEX")->SetFloatValue(1.0f / 640.0f);
	params.Var("$PIXELSIZEY")->SetFloatValue(1.0f / 480.0f);
	// Defaults are kept as text, so the value is parsed first. Index 15 is the brightpass's fourth
	// own parameter, after the 12 standard ones.
	params.Var("$BPCONTRAST")->SetFloatValue(std::stof(shader->GetParamDefault(15)));
	shader->Draw(params.Array(), 0, nullptr, &m_Calls);
	// The log prints six significant digits: 1/640 is 0.0015625 exactly, 1/480 is rounded to
	// 0.00208333.
	EXPECT_EQ(m_Calls.Entries("psconst"), std::vector<std::string>{"psconst 0 1 0.0015625 0.00208333 1.55 0"});
}

// A transform that is a matrix sends its first two rows; a missing one or
// one of another type sends the identity rows.
TEST_F(ShaderTest, TheNoiseTransformSendsTwoRowsOrTheIdentity)
{
	IShader *tv = Shader("zyr_thermalvison_tv");
	// Written row by row, with the offsets 0.5 and 0.25 at the ends of the first two rows. The
	// last two rows are never sent.
	const float matrix[16] = {2, 0, 0, 0.5f, 0, 3, 0, 0.25f, 0, 0, 1, 0, 0, 0, 0, 1};
	// Kind 0 has no parameter, kind 1 holds a plain number, kind 2 holds the matrix.
	for (int kind = 0; kind < 3; ++kind)
	{
		// Built anew for each kind, so the parameter removed for kind 0 is there again for the
		// next ones.
		ShaderParams params(tv);
		if (kind == 0)
			params.Remove("$NOISETRANSFORM");
		else if (kind == 1)
			params.Var("$NOISETRANSFORM")->SetFloatValue(2.0f);
		else
			params.Var("$NOISETRANSFORM")->SetMatrixValue(matrix);
		m_Calls.Log().clear();
		tv->Draw(params.Array(), 0, nullptr, &m_Calls);
		EXPECT_EQ(m_Calls.Entries("vsconst"), std::vector<std::string>{kind == 2 ? "vsconst 38 2 2 0 0 0.5 0 3 0 0.25"
																		 : "vsconst 38 2 1 0 0 0 0 1 0 0"})
			<< kind;
	}
}

TEST_F(ShaderTest, ModelPassesRecordTheirFormatAndSendTheEyeVector)
{
	for (const char *name : {"zyrkaven_thermalvision_modelshader", "zyrkaven_motionvision_modelshader"})
	{
		SCOPED_TRACE(name);
		// The two model shaders differ in this test only by the blend function, which the motion
		// one sets.
		const bool motion = strstr(name, "motion") != nullptr;
		IShader *shader = Shader(name);
		ShaderParams params(shader);
		for (int flags : {0, 0x800})
		{
			m_Calls.Log().clear();
			params.Var("$flags")->SetIntValue(flags);
			shader->Draw(params.Array(), 0, &m_Calls, nullptr);
			// With 0x800 in "$flags" the format gains 0x80 and the number after "nodims" goes from
			// 0 to 3; without it both stay plain.
			EXPECT_EQ(m_Calls.Entries("format"),
				std::vector<std::string>{flags ? "format 0x83 1 nodims 3 0" : "format 0x3 1 nodims 0 0"});
			EXPECT_EQ(m_Calls.Entries("blendfunc").size(), motion ? 1u : 0u);
		}
		m_Calls.Log().clear();
		// "$flags" still holds 0x800 from the loop above. The two bones show up as "vsindex 2", an
		// entry the screen passes don't have.
		m_Calls.m_nBones = 2;
		const float eye[4] = {0.0f, 1.0f, 0.0f, 0.5f};
		params.Var("$EYEVEC")->SetVecValue(eye, 4);
		shader->Draw(params.Array(), 0, nullptr, &m_Calls);
		// The vector reaches pixel constant 0 with all four components unchanged, the 0.5
		// included. The vertex and pixel indexes are chosen first, and constant 30 is loaded
		// before the texture is bound.
		EXPECT_EQ(m_Calls.Log(), (std::vector<std::string>{"vsindex 2", "psindex 0", "psconst 30 1 1 2 3 1",
									 "bind 0 null", "psconst 0 1 0 1 0 0.5", "draw"}));
	}
}
