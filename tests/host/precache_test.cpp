/*
 * Checks how names become entries in the host's precache tables. The model test takes one engine
 * host from an empty table to a full one and on past EndMap, so its steps depend on each other:
 * the crate index taken early is compared again after the fill. The sound and model-cache checks
 * use objects of their own and share nothing with that host.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/enginehost.h"
#include "host/hostservices.h"
#include "spewcapture.h"

TEST(HostPrecache, ModelsTakeIndicesAfterTheBrushModelsUntilTheTableIsFull)
{
	CEngineHost host;
	IEngineServer *engine = &host.GetEngineServer();
	CHostModelInfo &models = host.GetModelInfo();

	EXPECT_EQ(engine->PrecacheModel("", true), -1);
	EXPECT_EQ(engine->PrecacheModel(nullptr, true), -1);
	EXPECT_FALSE(engine->IsModelPrecached("models/crate.mdl"));
	const int crate = engine->PrecacheModel("models/crate.mdl", true);
	EXPECT_EQ(crate, CHostModelInfo::FIRST_PRECACHED_MODEL);
	EXPECT_EQ(engine->PrecacheModel("MODELS/Crate.mdl", true), crate);  // names ignore case
	EXPECT_TRUE(engine->IsModelPrecached("models/crate.mdl"));
	EXPECT_EQ(models.GetModelIndex("models/crate.mdl"), crate);

	struct Case
	{
		const char *path;
		int type;
	};
	const Case cases[] = {
		{"models/crate.mdl", MODEL_TYPE_STUDIO},
		{"sprites/glow.vmt", MODEL_TYPE_SPRITE},
		{"sprites/old.SPR", MODEL_TYPE_SPRITE},
		{"models/noext", MODEL_TYPE_BAD},
	};
	for (const Case &c : cases)
	{
		const EngineModel *model = models.GetModel(engine->PrecacheModel(c.path, true));
		ASSERT_NE(model, nullptr) << c.path;
		EXPECT_EQ(models.GetModelType(model), c.type) << c.path;
		EXPECT_STREQ(models.GetModelName(model), c.path);
	}

	// No bound of its own: the loop ends at the first -1, and the assertion inside stops it once
	// an index passes MAX_MODEL_INDEX, so a table that never filled could not loop for ever.
	for (int i = 0;; i++)
	{
		const int index = engine->PrecacheModel(("models/filler" + std::to_string(i) + ".mdl").c_str(), true);
		if (index == -1)
			break;
		ASSERT_LE(index, CHostModelInfo::MAX_MODEL_INDEX);
	}
	{
		CSpewCapture spew;
		EXPECT_EQ(engine->PrecacheModel("models/onemore.mdl", true), -1);
		EXPECT_EQ(spew.Text(), "Model precache table is full: models/onemore.mdl\n");
	}
	EXPECT_EQ(engine->PrecacheModel("models/crate.mdl", true), crate);  // known names still answer

	host.EndMap();
	EXPECT_FALSE(engine->IsModelPrecached("models/crate.mdl"));
	EXPECT_EQ(models.GetModel(crate), nullptr);
}

TEST(HostPrecache, SoundsAndAsynchronousLoading)
{
	CHostEngineSound sound;
	EXPECT_FALSE(sound.IsSoundPrecached("doors/open.wav"));
	EXPECT_TRUE(sound.PrecacheSound("doors/open.wav", true));
	EXPECT_TRUE(sound.IsSoundPrecached("DOORS/open.wav"));
	EXPECT_FALSE(sound.PrecacheSound("", true));
	sound.ResetPrecache();
	EXPECT_FALSE(sound.IsSoundPrecached("doors/open.wav"));

	CHostModelCache cache;
	EXPECT_TRUE(cache.IsAsyncLoad(3));
	// SetAsyncLoad answers the setting it replaces, so the first change gives true and the next
	// one gives false.
	EXPECT_TRUE(cache.SetAsyncLoad(3, false));
	EXPECT_FALSE(cache.IsAsyncLoad(3));
	EXPECT_FALSE(cache.SetAsyncLoad(3, true));
	EXPECT_FALSE(cache.SetAsyncLoad(99, true));
}
