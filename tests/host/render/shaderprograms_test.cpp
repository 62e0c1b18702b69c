// The host's programs by name and its own exp2/log2.
#include "host/render/shaderprograms.h"
#include "host/render/rastersampling.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(HostShaderPrograms, PowOfManyGivesTheBitsOfPowOfEach)
{
	// Every case HostLog2 and HostExp2 take apart (nothing or less,
	// denormals, the normal range's ends, 3.0e38 and above, infinities, not
	// a number) beside ordinary colours, in a run that is no multiple of the
	// vector widths; gammas that underflow, overflow or are not numbers.
	std::vector<float> values = {0.0f, -0.0f, -1.0f, 1.0e-45f, 1.0e-40f, 1.1754942e-38f, 1.17549435e-38f, 1.0e-30f,
		0.5f, 1.0f, 2.0f, 2.9999998e38f, 3.0e38f, 3.4028235e38f, INFINITY, -INFINITY, NAN};
	for (int i = 0; values.size() < 53; ++i)
		values.push_back(static_cast<float>(i * 37 % 255) / 255.0f);
	for (float y : {0.5f, 2.2f, 1.0f / 2.2f, 40.0f, 200.0f, -30.0f, 0.0f, NAN})
	{
		std::vector<float> many = values;
		HostPowMany(many.data(), static_cast<int>(many.size()), y);
		for (size_t i = 0; i < values.size(); ++i)
		{
			const float one = HostPow(values[i], y);
			EXPECT_EQ(memcmp(&one, &many[i], sizeof(float)), 0) << values[i] << " ^ " << y << ": " << many[i] << " for " << one;
		}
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

// The four-pixel form of a program computes in each lane the bits the
// one-pixel form computes for that pixel: over textures that are sampled
// four at a time (clamped, or wrapped at a power of two) and one at a time
// (wrapped at another size), none bound, and coordinates and constants that
// take each way through the sampling and the power (far, not a number,
// results too small for a normal float, too large).
TEST(HostShaderPrograms, EachFourPixelFormGivesTheBitsOfTheOnePixelForm)
{
	struct Texture
	{
		int width, height;
		bool clamp;
	};
	// Among them the night composite's gradient and scanlines, a texel wide
	// or high: one texel along that axis in every lane.
	const Texture textures[] = {{64, 64, false}, {40, 30, false}, {1024, 512, true}, {7, 5, true}, {1, 1, false},
		{256, 1, false}, {1, 4, false}, {3, 1, true}};
	std::vector<std::vector<uint8>> texels;
	uint32 seed = 12345;
	auto next = [&seed] {
		seed = seed * 1664525u + 1013904223u;
		return seed >> 8;
	};
	for (const Texture &texture : textures)
	{
		texels.emplace_back(static_cast<size_t>(texture.width) * texture.height * 4);
		for (uint8 &byte : texels.back())
			byte = static_cast<uint8>(next());
	}
	const float coords[] = {0.0f, 0.5f, 1.0f, -0.25f, 1.75f, 0.3333333f, 0.0009765625f, 1023.9f, -1023.9f, 1.0e6f,
		-1.0e6f, NAN, INFINITY};
	// bloom, gamma: ordinary, a gamma whose powers fall below the normal
	// range or to nothing, one that overflows, and not a number.
	const float constants[][2] = {{10.0f, 0.5f}, {3.0f, 2.2f}, {0.0f, 40.0f}, {1.0e30f, 200.0f}, {1.0f, -30.0f},
		{NAN, NAN}};
	int programs = 0;
	for (const char *name : {"zyrkaven_camfx_blur_ps20", "zyrkaven_camfx_brightpass_ps20",
			 "zyrkaven_camfx_camera_ps20", "zyrkaven_gaussx_ps20", "zyrkaven_gaussy_ps20", "zyrkaven_motionvision_ps20",
			 "zyrkaven_nightvision_brightpass_ps20", "zyrkaven_nightvision_nv_ps20", "zyrkaven_pptest_ps20",
			 "zyrkaven_thermalvision_modelshader_ps20", "zyrkaven_thermalvision_noiseblur_ps20",
			 "zyrkaven_thermalvision_tpass_ps20", "zyrkaven_thermalvision_tv_ps20"})
	{
		const HostPixelProgram one = FindPixelProgram(name);
		const HostPixelProgramFour four = FindPixelProgramFour(one);
		if (!four)
			continue;
		++programs;
		for (size_t set = 0; set < std::size(textures) + 1; ++set)
		{
			for (const auto &constant : constants)
			{
				HostProgramInputs inputs;
				for (int s = 0; s < HostProgramInputs::SAMPLERS; ++s)
				{
					// Each sampler another texture; the last set binds none.
					const size_t t = (set + s) % std::size(textures);
					inputs.m_bBound[s] = set < std::size(textures);
					RasterTexture texture;
					texture.m_pRGBA = texels[t].data();
					texture.m_nWidth = textures[t].width;
					texture.m_nHeight = textures[t].height;
					texture.m_bClamp = textures[t].clamp;
					inputs.m_Samplers[s].Prepare(texture);
				}
				const float pixel[4] = {constant[0], constant[1], 2.0f, 0.0f};
				memcpy(inputs.m_PixelConstants[0], pixel, sizeof(pixel));
				inputs.m_PixelConstants[0][0] = set == 2 ? 1.0f / 1024.0f : constant[0];
				const float noise0[4] = {3.0f, 0.5f, 0.0f, 0.25f}, noise1[4] = {-0.5f, 2.0f, 0.0f, 0.125f};
				memcpy(inputs.m_VertexConstants[38], noise0, sizeof(noise0));
				memcpy(inputs.m_VertexConstants[39], noise1, sizeof(noise1));
				for (size_t i = 0; i < std::size(coords) * std::size(coords); i += 4)
				{
					float u[4], v[4], color[4][4] = {};
					for (int lane = 0; lane < 4; ++lane)
					{
						const size_t k = (i + lane) % (std::size(coords) * std::size(coords));
						u[lane] = coords[k % std::size(coords)];
						v[lane] = coords[k / std::size(coords)];
						// A random coordinate beside each listed one.
						if (lane == 3)
						{
							u[lane] = static_cast<float>(next() % 20000) / 10000.0f - 0.5f;
							v[lane] = static_cast<float>(next() % 20000) / 10000.0f - 0.5f;
						}
					}
					__m128 colors[4] = {}, out[4];
					four(&inputs, 8, 3, _mm_loadu_ps(u), _mm_loadu_ps(v), colors, out);
					for (int lane = 0; lane < 4; ++lane)
					{
						float expected[4];
						one(&inputs, 8 + lane, 3, u[lane], v[lane], color[lane], expected);
						for (int c = 0; c < 4; ++c)
						{
							float lanes[4];
							_mm_storeu_ps(lanes, out[c]);
							ASSERT_EQ(memcmp(&lanes[lane], &expected[c], sizeof(float)), 0)
								<< name << " set " << set << " constants " << constant[0] << " " << constant[1]
								<< " at (" << u[lane] << ", " << v[lane] << ") channel " << c << ": "
								<< lanes[lane] << " for " << expected[c];
						}
					}
				}
			}
		}
	}
	EXPECT_GE(programs, 6);
}

// A full-screen pass samples its source on texel centres, where each
// bilinear pair is not mixed; with the source's texels converted to floats
// beforehand (RasterSampler::m_pUnit) or not, every program gives the bits
// its one-pixel form computes from the bytes. Rows, runs of four pixels that
// wrap or clamp at the edges, and runs where one lane is off its centre.
TEST(HostShaderPrograms, TexelCentreSamplesGiveTheSameBitsFromConvertedTexels)
{
	struct Texture
	{
		int width, height;
		bool clamp;
	};
	const Texture textures[] = {{64, 32, false}, {48, 20, true}};
	uint32 seed = 777;
	for (const Texture &texture : textures)
	{
		std::vector<uint8> texels(static_cast<size_t>(texture.width) * texture.height * 4);
		for (uint8 &byte : texels)
		{
			seed = seed * 1664525u + 1013904223u;
			byte = static_cast<uint8>(seed >> 24);
		}
		RasterTexture source;
		source.m_pRGBA = texels.data();
		source.m_nWidth = texture.width;
		source.m_nHeight = texture.height;
		source.m_bClamp = texture.clamp;
		HostProgramInputs bytes, converted;
		std::vector<float> unit(texels.size());
		for (int s = 0; s < HostProgramInputs::SAMPLERS; ++s)
		{
			bytes.m_bBound[s] = converted.m_bBound[s] = true;
			bytes.m_Samplers[s].Prepare(source);
			converted.m_Samplers[s].Prepare(source);
		}
		converted.m_Samplers[0].MakeUnitTexels(0, texture.height / 2, unit.data());
		converted.m_Samplers[0].MakeUnitTexels(texture.height / 2, texture.height, unit.data());
		for (int s = 0; s < HostProgramInputs::SAMPLERS; ++s)
			converted.m_Samplers[s].m_pUnit = unit.data();
		for (HostProgramInputs *inputs : {&bytes, &converted})
		{
			// Pixel size, iteration 2, bloom and gamma.
			const float pixel[4] = {1.0f / texture.width, 1.0f / texture.height, 2.0f, 0.0f};
			memcpy(inputs->m_PixelConstants[0], pixel, sizeof(pixel));
		}
		int compared = 0;
		for (const char *name : {"zyrkaven_camfx_blur_ps20", "zyrkaven_camfx_brightpass_ps20",
				 "zyrkaven_camfx_camera_ps20", "zyrkaven_gaussx_ps20", "zyrkaven_gaussy_ps20",
				 "zyrkaven_nightvision_brightpass_ps20", "zyrkaven_pptest_ps20"})
		{
			const HostPixelProgram one = FindPixelProgram(name);
			const HostPixelProgramFour four = FindPixelProgramFour(one);
			ASSERT_NE(one, nullptr) << name;
			for (int y = 0; y < texture.height; y += 3)
			{
				for (int x = -2; x < texture.width; x += 4)
				{
					float u[4], v[4];
					for (int lane = 0; lane < 4; ++lane)
					{
						u[lane] = (static_cast<float>(x + lane) + 0.5f) / static_cast<float>(texture.width);
						v[lane] = (static_cast<float>(y) + 0.5f) / static_cast<float>(texture.height);
					}
					if (y % 9 == 6)
						u[x & 3] += 0.3f / static_cast<float>(texture.width);
					float expected[4][4];
					const float color[4] = {};
					for (int lane = 0; lane < 4; ++lane)
						one(&bytes, x + lane, y, u[lane], v[lane], color, expected[lane]);
					for (const HostProgramInputs *inputs : {&bytes, &converted})
					{
						float single[4];
						for (int lane = 0; lane < 4; ++lane)
						{
							one(inputs, x + lane, y, u[lane], v[lane], color, single);
							ASSERT_EQ(memcmp(single, expected[lane], sizeof(single)), 0) << name << " " << x << "," << y;
						}
						if (!four)
							continue;
						__m128 colors[4] = {}, out[4];
						four(inputs, x, y, _mm_loadu_ps(u), _mm_loadu_ps(v), colors, out);
						for (int c = 0; c < 4; ++c)
						{
							float lanes[4];
							_mm_storeu_ps(lanes, out[c]);
							for (int lane = 0; lane < 4; ++lane)
							{
								ASSERT_EQ(memcmp(&lanes[lane], &expected[lane][c], sizeof(float)), 0)
									<< name << " at " << x + lane << "," << y << " channel " << c;
							}
						}
						++compared;
					}
				}
			}
		}
		EXPECT_GT(compared, 100);
	}
}

namespace
{
// The words the rasteriser writes for four pixels of a program's four form.
void FourFormWords(HostPixelProgramFour four, const HostProgramInputs &inputs, int x, int y, const float *u,
	const float *v, int32 *words)
{
	const __m128 white[4] = {_mm_set1_ps(1.0f), _mm_set1_ps(1.0f), _mm_set1_ps(1.0f), _mm_set1_ps(1.0f)};
	__m128 rgba[4];
	four(&inputs, x, y, _mm_loadu_ps(u), _mm_loadu_ps(v), white, rgba);
	_mm_storeu_si128(reinterpret_cast<__m128i *>(words), RasterSampling::Four::PackPixels(rgba));
}
} // namespace

// The block forms (over a full-screen pass's columns and rows) and the run
// forms (over any coordinates) give the bytes of the four-pixel form: over
// sources with and without their texels as floats, clamped and wrapped,
// blur taps on texel centres (the block drawn) and off them, and a size the
// block form leaves to the four form (nothing written then).
TEST(HostShaderPrograms, BlockAndRunFormsGiveTheBytesOfTheFourPixelForm)
{
	struct Texture
	{
		int width, height;
		bool clamp;
	};
	const Texture textures[] = {{64, 32, true}, {32, 16, false}, {40, 30, false}};
	uint32 seed = 4242;
	auto next = [&seed] {
		seed = seed * 1664525u + 1013904223u;
		return seed >> 8;
	};
	int blocksDrawn = 0, runs = 0;
	for (const Texture &texture : textures)
	{
		std::vector<uint8> texels(static_cast<size_t>(texture.width) * texture.height * 4);
		for (uint8 &byte : texels)
			byte = static_cast<uint8>(next());
		std::vector<float> unit(texels.size());
		RasterTexture source{texels.data(), texture.width, texture.height, 1, texture.clamp};
		for (bool converted : {false, true})
		{
			for (float iteration : {1.0f, 3.0f})
			{
				HostProgramInputs inputs;
				for (int s = 0; s < HostProgramInputs::SAMPLERS; ++s)
				{
					inputs.m_bBound[s] = true;
					inputs.m_Samplers[s].Prepare(source);
				}
				if (converted)
				{
					inputs.m_Samplers[0].MakeUnitTexels(0, texture.height, unit.data());
					inputs.m_Samplers[0].m_pUnit = unit.data();
				}
				const float pixel[4] = {1.0f / texture.width, 1.0f / texture.height, iteration, 0.0f};
				memcpy(inputs.m_PixelConstants[0], pixel, sizeof(pixel));
				const float noise0[4] = {3.0f, 0.5f, 0.0f, 0.25f}, noise1[4] = {-0.5f, 2.0f, 0.0f, 0.125f};
				memcpy(inputs.m_VertexConstants[38], noise0, sizeof(noise0));
				memcpy(inputs.m_VertexConstants[39], noise1, sizeof(noise1));
				for (const char *name : {"zyrkaven_camfx_blur_ps20", "zyrkaven_camfx_brightpass_ps20",
						 "zyrkaven_camfx_camera_ps20", "zyrkaven_nightvision_brightpass_ps20",
						 "zyrkaven_nightvision_nv_ps20"})
				{
					const HostPixelProgram one = FindPixelProgram(name);
					const HostPixelProgramFour four = FindPixelProgramFour(one);
					ASSERT_NE(four, nullptr) << name;
					if (const HostPixelProgramBlock block = FindPixelProgramBlock(one))
					{
						// A pass of the source's size (taps on centres) and of
						// half its width (off them), from column 8 and row 5.
						for (const int columns : {texture.width, texture.width / 2})
						{
							const int rows = 16;
							std::vector<float> u(static_cast<size_t>(columns)), v(rows);
							for (int i = 0; i < columns; ++i)
								u[static_cast<size_t>(i)] = static_cast<float>(2 * i + 1) / static_cast<float>(2 * columns);
							for (int j = 0; j < rows; ++j)
								v[static_cast<size_t>(j)] = static_cast<float>(2 * j + 1) / static_cast<float>(2 * texture.height);
							const size_t stride = static_cast<size_t>(columns) * 4 + 12;
							std::vector<uint8> pixels(stride * rows, 0xCD);
							if (!block(&inputs, 8, 8 + columns, 5, 5 + rows, u.data(), v.data(), pixels.data(), stride))
							{
								EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8 b) { return b == 0xCD; }))
									<< name;
								continue;
							}
							++blocksDrawn;
							for (int j = 0; j < rows; ++j)
							{
								for (int i = 0; i < columns; i += 4)
								{
									const float vs[4] = {v[static_cast<size_t>(j)], v[static_cast<size_t>(j)],
										v[static_cast<size_t>(j)], v[static_cast<size_t>(j)]};
									int32 words[4];
									FourFormWords(four, inputs, 8 + i, 5 + j, &u[static_cast<size_t>(i)], vs, words);
									ASSERT_EQ(memcmp(words, &pixels[static_cast<size_t>(j) * stride + static_cast<size_t>(i) * 4], 16), 0)
										<< name << " " << texture.width << "x" << texture.height << " columns " << columns
										<< " at " << i << "," << j;
								}
							}
						}
					}
					if (const HostPixelProgramRun run = FindPixelProgramRun(one))
					{
						// Runs of 1 to 40 groups, coordinates on and off centres.
						for (int groups : {1, 7, 40})
						{
							std::vector<float> u(static_cast<size_t>(groups) * 4), v(u.size());
							for (size_t k = 0; k < u.size(); ++k)
							{
								u[k] = k % 3 ? static_cast<float>(next() % 30000) / 10000.0f - 1.0f
											 : (static_cast<float>(k) + 0.5f) / static_cast<float>(texture.width);
								v[k] = static_cast<float>(next() % 30000) / 10000.0f - 1.0f;
							}
							std::vector<int32> words(u.size());
							run(&inputs, 0, 2, groups, u.data(), v.data(), words.data());
							++runs;
							for (int g = 0; g < groups; ++g)
							{
								int32 expected[4];
								FourFormWords(four, inputs, 4 * g, 2, &u[4 * static_cast<size_t>(g)], &v[4 * static_cast<size_t>(g)], expected);
								ASSERT_EQ(memcmp(expected, &words[4 * static_cast<size_t>(g)], 16), 0) << name << " group " << g;
							}
						}
					}
				}
			}
		}
	}
	EXPECT_GE(blocksDrawn, 8);
	EXPECT_GT(runs, 0);
}
