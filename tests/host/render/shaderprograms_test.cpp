// The host's programs by name and its own exp2/log2.
#include "host/render/shaderprograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

TEST(HostShaderPrograms, EveryProgramTheLibraryNamesIsFoundAndNoOther)
{
	for (const char *name : {"zyrkaven_camfx_blur_vs20", "zyrkaven_camfx_brightpass_vs20", "zyrkaven_camfx_camera_vs20",
			 "zyrkaven_gauss_vs20", "zyrkaven_nightvision_brightpass_vs20", "zyrkaven_nightvision_nv_vs20",
			 "zyrkaven_pptest_vs20", "zyrkaven_thermalvision_modelshader_vs20",
			 "zyrkaven_thermalvision_noiseblur_vs20", "zyrkaven_thermalvision_tpass_vs20"})
		EXPECT_NE(FindVertexProgram(name), nullptr) << name;
	for (const char *name : {"zyrkaven_camfx_blur_ps20", "zyrkaven_camfx_brightpass_ps20",
			 "zyrkaven_camfx_camera_ps20", "zyrkaven_gaussx_ps20", "zyrkaven_gaussy_ps20", "zyrkaven_motionvision_ps20",
			 "zyrkaven_nightvision_brightpass_ps20", "zyrkaven_nightvision_nv_ps20", "zyrkaven_pptest_ps20",
			 "zyrkaven_thermalvision_modelshader_ps20", "zyrkaven_thermalvision_noiseblur_ps20",
			 "zyrkaven_thermalvision_tpass_ps20", "zyrkaven_thermalvision_tv_ps20"})
		EXPECT_NE(FindPixelProgram(name), nullptr) << name;
	EXPECT_EQ(FindPixelProgram("zyrkaven_gaussx_vs20"), nullptr);
	EXPECT_EQ(FindVertexProgram("ZYRKAVEN_GAUSS_VS20"), nullptr);
	EXPECT_EQ(FindPixelProgram(nullptr), nullptr);
}

TEST(HostShaderPrograms, OwnExpAndLogFollowTheLibraryClosely)
{
	EXPECT_EQ(HostExp2(0.0f), 1.0f);
	EXPECT_EQ(HostExp2(3.0f), 8.0f);
	EXPECT_EQ(HostExp2(-200.0f), 0.0f);
	EXPECT_EQ(HostExp2(NAN), 0.0f);
	EXPECT_EQ(HostLog2(8.0f), 3.0f);
	EXPECT_LT(HostLog2(0.0f), -126.0f);
	EXPECT_LT(HostLog2(-1.0f), -126.0f);
	EXPECT_NEAR(HostLog2(1.0e-40f), std::log2(1.0e-40), 1.0e-4);
	EXPECT_EQ(HostPow(0.0f, 0.5f), 0.0f);
	for (float x = 0.001f; x < 4.0f; x *= 1.37f)
	{
		for (float y : {0.5f, 0.75f, 2.2f})
			EXPECT_NEAR(HostPow(x, y), std::pow(static_cast<double>(x), static_cast<double>(y)),
				4.0e-6 * std::pow(static_cast<double>(x), static_cast<double>(y))) << x << " ^ " << y;
	}
}

// The model pass: how squarely each normal faces the eye vector (either
// side) becomes the gradient coordinate; without normals, 1.
TEST(HostShaderPrograms, TheModelVertexProgramMapsTheNormalAgainstTheEye)
{
	HostProgramInputs inputs;
	const float eye[4] = {0.0f, 0.0f, 2.0f, 0.5f};
	memcpy(inputs.m_PixelConstants[0], eye, sizeof(eye));
	std::vector<RasterVertex> vertices(3);
	const float normals[9] = {0, 0, 1, 0, 0, -3, 1, 0, 1};
	HostVertexProgram program = FindVertexProgram("zyrkaven_thermalvision_modelshader_vs20");
	program(inputs, vertices, normals);
	EXPECT_FLOAT_EQ(vertices[0].m_TexCoord[0], 1.0f);
	EXPECT_FLOAT_EQ(vertices[1].m_TexCoord[0], 1.0f);
	EXPECT_FLOAT_EQ(vertices[2].m_TexCoord[0], 0.5f);
	EXPECT_FLOAT_EQ(vertices[2].m_TexCoord[1], 0.5f);
	program(inputs, vertices, nullptr);
	EXPECT_FLOAT_EQ(vertices[2].m_TexCoord[0], 1.0f);
}
