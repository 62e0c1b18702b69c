// A sprite model's client data: loading from the material (size, frames,
// origin, orientation), the video path, texture bounds, frame and render
// mode selection, and the 2-D scissor helpers.
#include "client/effects/spritemodeldata.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "host/core/clientservices.h"
#include "host/core/hostservices.h"
#include "engine/imaterialvar.h"
#include "panels/paneltesthost.h"
#include "postprocesshost.h"

namespace
{
// Checks the client data behind a sprite model by writing material text, loading it by name and
// reading back size, frames, origin and orientation. Loading takes one reference on the material
// and Release returns it, so several tests compare reference counts before and after. Every
// material made by the fixture lies over one 64 x 32 texture, from which the expected numbers
// follow. Video names go to a fake interface instead, put in place of the global one for a single
// test. The tests at the end cover the screen scissor and the rectangle helpers, which need no
// loaded sprite.
class SpriteModelDataTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Made before any material, because the text built by Sprite names it as the base texture.
		m_Host.Materials().CreateProceduralTexture("sprites/test64x32", "Other textures", 64, 32, 0, 0);
	}
	// A sprite material over the 64 x 32 texture with the extra keys given.
	CHostMaterial *Sprite(const char *name, const char *keys)
	{
		// The keys go in just before the closing brace, so each must be a complete line of its
		// own.
		const std::string text = std::string("\"Unlit\"\n{\n\"$basetexture\" \"sprites/test64x32\"\n") + keys + "}\n";
		return m_Host.Materials().MaterialFromText(name, "ClientEffect textures", text.c_str(), name);
	}

	CPostProcessHost m_Host{nullptr};
};

} // namespace

TEST_F(SpriteModelDataTest, TheHostsSpriteModelsCarryTheClientBlockUntilTheirLevelEnds)
{
	// The model "sprites/block.vmt" draws the material "sprites/block".
	CHostMaterial *material = Sprite("sprites/block", "\"$frames\" \"3\"\n");
	CHostModelInfo models;
	CHostModelInfoClient clientModels;
	clientModels.SetModelInfo(&models);
	clientModels.SetClientLibrary(HLClient());
	// ResetPrecache calls this, which lets the client blocks drop their materials while the models
	// still exist.
	models.SetPrecacheResetListener([&] { clientModels.ReleaseSpriteData(); });
	IModelInfoClient *saved = modelinfoclient;
	modelinfoclient = &clientModels;
	const EngineModel *sprite = models.GetModel(models.PrecacheModel("sprites/block.vmt"));
	const EngineModel *studio = models.GetModel(models.PrecacheModel("models/crate.mdl"));
	ASSERT_NE(sprite, nullptr);
	// Counted after precaching and before the first request for extra data, so the one reference
	// more found below belongs to the block.
	const int references = material->References();
	auto *data = static_cast<CSpriteModelData *>(clientModels.GetModelExtraData(sprite));
	ASSERT_NE(data, nullptr);
	// The block is built on the first request and handed out again afterwards; the count below
	// rises by one, not two.
	EXPECT_EQ(clientModels.GetModelExtraData(sprite), data);
	// Only sprite models carry the block; a studio model gets null.
	EXPECT_EQ(clientModels.GetModelExtraData(studio), nullptr);
	EXPECT_EQ(data->GetMaterial(), material);
	EXPECT_EQ(data->GetFrameCount(), 3);
	EXPECT_EQ(data->GetWidth(), 64);
	EXPECT_EQ(material->References(), references + 1);
	// The level's end releases the block before the model goes.
	models.ResetPrecache();
	EXPECT_EQ(clientModels.SpriteDataCount(), 0);
	// The data and model pointers are not used after the reset. The material can be, since the
	// host's material system still holds it.
	EXPECT_EQ(material->References(), references);
	modelinfoclient = saved;
}

namespace
{
// A video interface that records what it is asked. Without a material it refuses to open anything;
// with one it hands out handle 7. The recorded handle and frame start at -1, which no call in the
// test passes, so a call that never came shows up.
class CFakeAvi final : public IAvi
{
public:
	AVIMaterial_t CreateAVIMaterial(const char *, const char *fileName, const char *pathId) override
	{
		m_Opened = fileName;
		m_PathId = pathId;
		return m_pMaterial ? 7 : AVIMATERIAL_INVALID;
	}
	void DestroyAVIMaterial(AVIMaterial_t handle) override { m_nDestroyed = handle; }
	void SetFrame(AVIMaterial_t, float frame) override { m_flFrame = frame; }
	IMaterial *GetMaterial(AVIMaterial_t) override { return m_pMaterial; }
	// The picture fills half the width and a quarter of the height of its texture, so bounds that
	// ran to 1 would show.
	void GetTexCoordRange(AVIMaterial_t, float *maxU, float *maxV) override
	{
		*maxU = 0.5f;
		*maxV = 0.25f;
	}
	void GetFrameSize(AVIMaterial_t, int *width, int *height) override
	{
		*width = 128;
		*height = 64;
	}
	int GetFrameCount(AVIMaterial_t) override { return 30; }

	IMaterial *m_pMaterial = nullptr;
	std::string m_Opened, m_PathId;
	int m_nDestroyed = -1;
	float m_flFrame = -1.0f;
};
} // namespace

TEST_F(SpriteModelDataTest, LoadingTakesSizeFramesOriginAndOrientationFromTheMaterial)
{
	const struct
	{
		const char *keys;
		int frames, orientation;
		float up, down, left, right;
	} cases[] = {
		{"", 1, 0, 16.0f, -16.0f, -32.0f, 32.0f},
		{"\"$spriteorigin\" \"[0 1 0]\"\n\"$frames\" \"5\"\n\"$spriteorientation\" \"3\"\n", 5, 3, 32.0f, 0.0f, 0.0f,
			64.0f},
		// An origin that is no vector is ignored.
		{"\"$spriteorigin\" \"2\"\n", 1, 0, 16.0f, -16.0f, -32.0f, 32.0f},
	};
	int n = 0;
	for (const auto &c : cases)
	{
		// A new name for each case, so that none finds the material of the case before.
		const std::string name = "sprites/load" + std::to_string(n++);
		CHostMaterial *material = Sprite(name.c_str(), c.keys);
		ASSERT_NE(material, nullptr);
		const int references = material->References();
		CSpriteModelData sprite;
		ASSERT_TRUE(sprite.LoadFromFile(name.c_str()));
		EXPECT_EQ(sprite.GetMaterial(), material);
		EXPECT_EQ(material->References(), references + 1);
		EXPECT_EQ(sprite.GetWidth(), 64);
		EXPECT_EQ(sprite.GetHeight(), 32);
		EXPECT_EQ(sprite.GetFrameCount(), c.frames) << c.keys;
		EXPECT_EQ(sprite.GetOrientation(), c.orientation);
		EXPECT_EQ(sprite.QueryOrientation(), c.orientation);
		EXPECT_EQ(sprite.GetUp(), c.up) << c.keys;
		EXPECT_EQ(sprite.GetDown(), c.down);
		EXPECT_EQ(sprite.GetLeft(), c.left);
		EXPECT_EQ(sprite.GetRight(), c.right);
		sprite.Release();
		EXPECT_EQ(sprite.GetMaterial(), nullptr);
		EXPECT_EQ(material->References(), references);
	}
}

TEST_F(SpriteModelDataTest, TextureBoundsAreInsetByHalfATexel)
{
	Sprite("sprites/bounds", "");
	CSpriteModelData sprite;
	ASSERT_TRUE(sprite.LoadFromFile("sprites/bounds"));
	float minU, minV, maxU, maxV;
	sprite.GetTextureBounds(&minU, &minV, &maxU, &maxV);
	// Half a texel is 0.5 / 64 = 1/128 across and 0.5 / 32 = 1/64 down. The inset keeps filtering
	// from blending in texels beyond the edge.
	EXPECT_FLOAT_EQ(minU, 1.0f / 128.0f);
	EXPECT_FLOAT_EQ(minV, 1.0f / 64.0f);
	EXPECT_FLOAT_EQ(maxU, 1.0f - 1.0f / 128.0f);
	EXPECT_FLOAT_EQ(maxV, 1.0f - 1.0f / 64.0f);
	sprite.Release();
}

TEST_F(SpriteModelDataTest, FrameAndRenderModeGoToTheMaterialAndOnlyAChangeRebuildsIt)
{
	CHostMaterial *material = Sprite("sprites/modes", "\"$frame\" \"0\"\n\"$spriteRenderMode\" \"5\"\n");
	CSpriteModelData sprite;
	ASSERT_TRUE(sprite.LoadFromFile("sprites/modes"));
	sprite.ApplyFrame(3.0f);
	bool found = false;
	EXPECT_EQ(material->FindVar("$frame", &found)->GetFloatValue(), 3.0f);
	// The material already has mode 5, so nothing is rebuilt; setting the frame above did not
	// rebuild it either.
	sprite.ApplyRenderMode(5);
	EXPECT_EQ(material->StateRebuilds(), 0);
	// Not additive means mode 2 here. It differs from 5 and costs one rebuild; the same call again
	// costs none.
	sprite.ApplyAdditiveMode(false);
	EXPECT_EQ(material->FindVar("$spriteRenderMode", &found)->GetIntValue(), 2);
	EXPECT_EQ(material->StateRebuilds(), 1);
	sprite.ApplyAdditiveMode(false);
	EXPECT_EQ(material->StateRebuilds(), 1);
	sprite.Release();

	// Without the variables nothing is set or rebuilt.
	CHostMaterial *plain = Sprite("sprites/plain", "");
	CSpriteModelData other;
	ASSERT_TRUE(other.LoadFromFile("sprites/plain"));
	other.ApplyRenderMode(5);
	other.ApplyFrame(2.0f);
	EXPECT_EQ(plain->StateRebuilds(), 0);
	// Applying a frame must not create the variable in a material that lacks it.
	EXPECT_EQ(plain->FindDefinedVar("$frame"), nullptr);
	other.Release();
}

TEST_F(SpriteModelDataTest, AnAviNameInAnyCaseTakesTheVideoPath)
{
	CHostMaterial *material = Sprite("sprites/video", "");
	CFakeAvi video;
	IAvi *saved = avi;
	avi = &video;
	CSpriteModelData sprite;
	// The interface cannot open it: no sprite.
	EXPECT_FALSE(sprite.LoadFromFile("media/intro.AVI"));
	// Case is ignored in recognising the extension, but the name is passed on as it was written.
	EXPECT_EQ(video.m_Opened, "media/intro.AVI");
	EXPECT_EQ(video.m_PathId, "GAME");
	video.m_pMaterial = material;
	// The same object loads after its failed attempt, so a failure leaves nothing in the way.
	ASSERT_TRUE(sprite.LoadFromFile("media/intro.AVI"));
	EXPECT_TRUE(sprite.HasVideoSource());
	EXPECT_EQ(sprite.GetWidth(), 128);
	EXPECT_EQ(sprite.GetFrameCount(), 30);
	sprite.ApplyFrame(4.0f);
	EXPECT_EQ(video.m_flFrame, 4.0f);
	float minU, minV, maxU, maxV;
	sprite.GetTextureBounds(&minU, &minV, &maxU, &maxV);
	// The inset is taken from the video's own range and size: 0.5 - 0.5 / 128 across and 0.25 -
	// 0.5 / 64 down, not from 1 and the 64 x 32 texture.
	EXPECT_FLOAT_EQ(maxU, 0.5f - 0.5f / 128.0f);
	EXPECT_FLOAT_EQ(maxV, 0.25f - 0.5f / 64.0f);
	sprite.Release();
	// A video is given back by its handle, the 7 handed out on opening.
	EXPECT_EQ(video.m_nDestroyed, 7);
	EXPECT_FALSE(sprite.HasVideoSource());
	avi = saved;
}

// The scissor is clamped to the screen size, so these tests need the panel host's screen.
class SpriteScissorTest : public PanelTestHost
{
};

TEST_F(SpriteScissorTest, IsClampedToTheScreenAndCutsQuads)
{
	// The panel host's screen is 640 x 480.
	SetSpriteScissor(-10, 20, 5000, 5000);
	int x, y, w, h;
	EXPECT_TRUE(GetSpriteScissor(x, y, w, h));
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 20);
	EXPECT_EQ(w, 640);
	EXPECT_EQ(h, 460);

	// A quad half over the left edge keeps its right half and texture.
	SetSpriteScissor(100, 0, 100, 100);
	// The quad spans 50 to 150 and the scissor 100 to 200. The 50 cut from a width of 100 moves
	// minU to 50 / 100 = 0.5; vertically 10 to 30 lies inside and keeps its range.
	int qx = 50, qy = 10, qw = 100, qh = 20;
	float minU = 0.0f, minV = 0.0f, maxU = 1.0f, maxV = 1.0f;
	EXPECT_TRUE(ClipQuadToSpriteScissor(qx, qy, qw, qh, minU, minV, maxU, maxV));
	EXPECT_EQ(qx, 100);
	EXPECT_EQ(qw, 50);
	EXPECT_FLOAT_EQ(minU, 0.5f);
	EXPECT_FLOAT_EQ(maxU, 1.0f);
	// Now 300 to 310, wholly right of the scissor's edge at 200, so there is nothing to draw.
	qx = 300;
	qw = 10;
	EXPECT_FALSE(ClipQuadToSpriteScissor(qx, qy, qw, qh, minU, minV, maxU, maxV));
	// The scissor is held outside the fixture and would otherwise stay set for later tests.
	ClearSpriteScissor();
	EXPECT_FALSE(GetSpriteScissor(x, y, w, h));
}

TEST(SpriteRects, IntersectAndSubRectangles)
{
	SpriteRect out;
	// The values stand in the order left, right, top, bottom.
	EXPECT_TRUE(IntersectSpriteRects(&out, {0, 10, 0, 10}, {5, 20, 2, 8}));
	EXPECT_EQ(out.left, 5);
	EXPECT_EQ(out.right, 10);
	EXPECT_EQ(out.top, 2);
	EXPECT_EQ(out.bottom, 8);
	// Rectangles that only touch at 10 share no area, so this is no intersection. A null result is
	// allowed when just the answer is wanted.
	EXPECT_FALSE(IntersectSpriteRects(nullptr, {0, 10, 0, 10}, {10, 20, 0, 10}));
	EXPECT_FALSE(IsSpriteRectValid({5, 5, 0, 1}));

	CSpriteModelData unloaded; // 1 x 1 until loaded
	int width = 64, height = 32;
	float minU, maxU, minV, maxV;
	// Clamped to the 64 x 32 frame: left -8 becomes 0 and bottom 100 becomes 32, leaving 16 wide
	// and 32 - 4 = 28 high. Width and height go in as the full size and come back as the cut one.
	const SpriteRect sub = {-8, 16, 4, 100};
	ASSERT_TRUE(SpriteSubRectToTexCoords(&sub, height, unloaded, minU, maxU, minV, maxV, width));
	EXPECT_EQ(width, 16);
	EXPECT_EQ(height, 28);
	// Half a texel inside each edge, divided by the unloaded width of 1: 0 + 0.5 and 16 - 0.5.
	EXPECT_FLOAT_EQ(minU, 0.5f);
	EXPECT_FLOAT_EQ(maxU, 15.5f);
	// Right lies left of left, so it is refused like a null rectangle.
	const SpriteRect invalid = {4, 2, 0, 1};
	EXPECT_FALSE(SpriteSubRectToTexCoords(&invalid, height, unloaded, minU, maxU, minV, maxV, width));
	EXPECT_FALSE(SpriteSubRectToTexCoords(nullptr, height, unloaded, minU, maxU, minV, maxV, width));
}
