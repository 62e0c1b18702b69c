// A sprite's client data loaded from fuzzed material text, then its frame,
// render mode, texture bounds and 2-D sub-rectangle worked with fuzzed
// numbers. The first line holds up to eight integers (frame, render mode,
// sub-rectangle left, right, top, bottom, scissor x, y); the rest is the
// material's text (.tmat). Whatever the input: the load holds exactly one
// reference while loaded and none after release, the frame's extents span
// its size, and texture coordinates of a valid sub-rectangle lie inside the
// frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "client/effects/spritemodeldata.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_sprite_model_data: %s\n", #condition);                                              \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = (SpewOutputFunc(QuietSpew), true);
	(void)s_bSetUp;
	const std::string input(reinterpret_cast<const char *>(data), size);
	const size_t newline = input.find('\n');
	const std::string numbers = input.substr(0, newline);
	const std::string text = newline == std::string::npos ? "" : input.substr(newline + 1);
	int values[8] = {};
	std::istringstream stream(numbers);
	for (int &value : values)
	{
		long long read = 0;
		if (!(stream >> read))
			break;
		value = static_cast<int>(read % 100000);
	}

	CHostMaterialSystem materials;
	materials.CreateProceduralTexture("sprites/fuzz", "Other textures", 64, 32, 0, 0);
	IMaterialSystem *saved = g_pMaterialSystem;
	g_pMaterialSystem = &materials;
	// Text that is no material leaves the name to the error material.
	materials.MaterialFromText("sprites/fuzzed", "ClientEffect textures", text.c_str(), "fuzz");
	CSpriteModelData sprite;
	if (sprite.LoadFromFile("sprites/fuzzed"))
	{
		auto *held = static_cast<CHostMaterial *>(sprite.GetMaterial());
		Check(held != nullptr);
		const int references = held->References();
		Check(references >= 1);
		Check(sprite.GetUp() - sprite.GetDown() == static_cast<float>(sprite.GetHeight()));
		Check(sprite.GetRight() - sprite.GetLeft() == static_cast<float>(sprite.GetWidth()));
		Check(sprite.GetFrameCount() >= 1);
		sprite.ApplyFrame(static_cast<float>(values[0]));
		sprite.ApplyRenderMode(values[1]);
		sprite.QueryOrientation();
		float minU, minV, maxU, maxV;
		sprite.GetTextureBounds(&minU, &minV, &maxU, &maxV);
		const SpriteRect sub = {values[2], values[3], values[4], values[5]};
		int width = sprite.GetWidth();
		int height = sprite.GetHeight();
		const int frameWidth = width;
		const int frameHeight = height;
		if (SpriteSubRectToTexCoords(&sub, height, sprite, minU, maxU, minV, maxV, width))
		{
			Check(width > 0 && width <= frameWidth && height > 0 && height <= frameHeight);
			Check(minU >= 0.0f && maxU <= 1.0f && minV >= 0.0f && maxV <= 1.0f);
		}
		int x = values[6], y = values[7], w = width, h = height;
		ClipQuadToSpriteScissor(x, y, w, h, minU, minV, maxU, maxV);
		sprite.Release();
		Check(sprite.GetMaterial() == nullptr);
		Check(held->References() == references - 1);
	}
	g_pMaterialSystem = saved;
	return 0;
}
