// A sprite's client data loaded from a material of fuzzed variables, then
// its frame, render mode, texture bounds, 2-D sub-rectangle and scissor cut
// worked with fuzzed numbers. Lines of the input:
//   "i NAME VALUE"    an integer variable ("$frames", "$spriteorientation",
//                     "$spriteRenderMode", "$frame", ...)
//   "f NAME VALUE"    a float variable
//   "v NAME X Y Z W"  a vector variable of as many components as given (1-4)
//   "s NAME TEXT"     a text variable
//   "t"               the material has the 64 x 32 base texture
//   "n A B C ..."     up to eight integers: frame, render mode,
//                     sub-rectangle left, right, top, bottom, scissor x, y
// Whatever the input: the load holds exactly one reference while loaded and
// none after release, the frame's extents span its size, texture
// coordinates of a valid sub-rectangle lie inside the frame, and a render
// mode set twice rebuilds the material at most once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "client/effects/spritemodeldata.h"
#include "engine/imaterialsystem.h"
#include "fuzzlines.h"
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

// Answers the one material of the input for every name.
class COneMaterialSystem final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *, const char *, bool, const char *) override { return m_pMaterial; }
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }

	IMaterial *m_pMaterial = nullptr;
};

float Number(const std::string &text)
{
	return strtof(text.c_str(), nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// The base texture comes from the host's material system, made once.
	static CHostMaterialSystem s_Host(4, 4);
	static ITexture *s_pTexture = [] {
		SpewOutputFunc(QuietSpew);
		return s_Host.CreateProceduralTexture("sprites/fuzz", "Other textures", 64, 32, 0, 0);
	}();
	CHostMaterial material("sprites/fuzzed", "ClientEffect textures", "Unlit", false);
	int values[8] = {};
	for (const std::string &line : FuzzLines(data, size, 64))
	{
		std::string kind, rest, name, value;
		SplitFirstWord(line, kind, rest);
		SplitFirstWord(rest, name, value);
		if (kind == "i" && !name.empty())
			material.AddVar(name.c_str())->SetIntValue(static_cast<int>(strtol(value.c_str(), nullptr, 10)));
		else if (kind == "f" && !name.empty())
			material.AddVar(name.c_str())->SetFloatValue(Number(value));
		else if (kind == "v" && !name.empty())
		{
			float components[4] = {};
			int count = 0;
			std::istringstream stream(value);
			while (count < 4 && stream >> components[count])
				++count;
			material.AddVar(name.c_str())->SetVecValue(components, count > 0 ? count : 1);
		}
		else if (kind == "s" && !name.empty())
			material.AddVar(name.c_str())->SetStringValue(value.c_str());
		else if (kind == "t")
			material.AddVar("$basetexture")->SetTextureValue(s_pTexture);
		else if (kind == "n")
		{
			std::istringstream stream(rest);
			for (int &number : values)
			{
				long long read = 0;
				if (!(stream >> read))
					break;
				number = static_cast<int>(read % 100000);
			}
		}
	}

	COneMaterialSystem system;
	system.m_pMaterial = &material;
	IMaterialSystem *saved = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = &system;
	CSpriteModelData sprite;
	const int references = material.References();
	Check(sprite.LoadFromFile("sprites/fuzzed"));
	Check(sprite.GetMaterial() == &material && material.References() == references + 1);
	Check(sprite.GetUp() - sprite.GetDown() == static_cast<float>(sprite.GetHeight())
		|| !(sprite.GetUp() == sprite.GetUp()));
	Check(sprite.GetFrameCount() >= 1);
	sprite.ApplyFrame(static_cast<float>(values[0]));
	const int rebuilds = material.StateRebuilds();
	sprite.ApplyRenderMode(values[1]);
	sprite.ApplyRenderMode(values[1]);
	Check(material.StateRebuilds() <= rebuilds + 1);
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
	SetSpriteScissor(values[6], values[7], values[2], values[3]);
	int x = values[6], y = values[7], w = width, h = height;
	ClipQuadToSpriteScissor(x, y, w, h, minU, minV, maxU, maxV);
	ClearSpriteScissor();
	sprite.Release();
	Check(sprite.GetMaterial() == nullptr && material.References() == references);
	g_pActiveMaterialSystem = saved;
	return 0;
}
