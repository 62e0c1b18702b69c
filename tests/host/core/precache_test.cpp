/*
 * Checks how models and sounds are registered for a level and forgotten when it ends. A model path
 * goes in through PrecacheModel, which returns an index; GetModel turns that index into a record,
 * and the type, name and frame count are read from the record. Indices start after the loaded
 * world's brush models, and a repeated path gets its first index back. EndMap or ResetPrecache
 * drops the registrations, so neither an index nor a record may be used past that point.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "host/core/hostservices.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "worldtest.h"

TEST(HostPrecache, ModelsTakeIndicesAfterTheBrushModelsUntilTheTableIsFull)
{
	CEngineHost host;
	IEngineServer *engine = &host.GetEngineServer();
	CHostModelInfo &models = host.GetModelInfo();

	// -1 is the failure value, given for a null path here and for a full table below.
	EXPECT_EQ(engine->PrecacheModel("", true), -1);
	EXPECT_EQ(engine->PrecacheModel(nullptr, true), -1);
	EXPECT_FALSE(engine->IsModelPrecached("models/crate.mdl"));
	const int crate = engine->PrecacheModel("models/crate.mdl", true);
	EXPECT_EQ(crate, models.FirstPrecachedIndex());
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
	// The type follows the file extension, with letter case ignored. A path without an extension
	// still gets an index and a record, only with the bad type. The crate is already registered,
	// so its row reads the existing record.
	for (const Case &c : cases)
	{
		const EngineModel *model = models.GetModel(engine->PrecacheModel(c.path, true));
		ASSERT_NE(model, nullptr) << c.path;
		EXPECT_EQ(models.GetModelType(model), c.type) << c.path;
		EXPECT_STREQ(models.GetModelName(model), c.path);
	}

	int last = crate;
	// The loop has no count of its own: it runs until the table refuses a path. Each name must be
	// new, since a known one would return its old index and never fill a slot.
	for (int i = 0;; i++)
	{
		const int index = engine->PrecacheModel(("models/filler" + std::to_string(i) + ".mdl").c_str(), true);
		if (index == -1)
			break;
		ASSERT_LE(index, CHostModelInfo::MAX_MODEL_INDEX);
		last = index;
	}
	// Indices travel as signed 11-bit values: the last one must survive that.
	EXPECT_EQ(last, 1023);
	// Shifting left and back by 21 keeps the low 11 bits and copies bit 10 into the sign. 1023 has
	// bit 10 clear and comes back as 1023; 1024 would come back as -1024.
	EXPECT_EQ(static_cast<int>(static_cast<unsigned>(last) << 21) >> 21, last);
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

TEST(HostPrecache, ModelsFollowTheLoadedWorldsBrushModels)
{
	CHostWorld world;
	// The map leaves out *2, so a start index taken from the number of models would be too low and
	// collide with *3.
	ASSERT_EQ(LoadMapText(world, "box -10 -10 -10 10 10 10\nmodel *1\nmodel *3\nworld\n"), 0);
	CHostModelInfo models;
	models.SetWorld(&world);
	// "*3" is index 4, so the first path takes 5 and the world's models
	// keep theirs.
	const int glow = models.PrecacheModel("sprites/glow.vmt");
	EXPECT_EQ(glow, 5);
	EXPECT_EQ(models.GetModelIndex("*3"), 4);
	EXPECT_NE(models.GetModel(4), models.GetModel(glow));
	EXPECT_STREQ(models.GetModelName(models.GetModel(glow)), "sprites/glow.vmt");
	models.ResetPrecache();
	EXPECT_EQ(models.GetModel(glow), nullptr);
}

TEST(HostPrecache, ASpritesFrameCountComesFromItsMaterialText)
{
	CMemoryFileSystem files;
	files.AddFile("materials/sprites/five.vmt", "\"Unlit\" { \"$basetexture\" \"x\" \"$frames\" \"5\" }");
	files.AddFile("materials/sprites/zero.vmt", "\"Unlit\" { \"$frames\" \"0\" }");
	files.AddFile("materials/sprites/junk.vmt", "\"Unlit\" { \"$frames\" \"many\" }");
	files.AddFile("materials/sprites/none.vmt", "\"Unlit\" { \"$alpha\" \"1\" }");
	// This file has 5 frames but lies outside sprites/. If the ".." path in the cases reached it,
	// the count would be 5 instead of the expected 1.
	files.AddFile("materials/five.vmt", "\"Unlit\" { \"$frames\" \"5\" }");
	CHostModelInfo models;
	models.SetFileSystem(&files);
	struct Case
	{
		const char *path;
		int frames;
	};
	// Only a sprite with a usable $frames value gets more than 1. Zero, text, a missing key, a
	// missing file and a studio model all give 1, so the count is never below 1 here.
	const Case cases[] = {
		{"sprites/five.vmt", 5},
		{"sprites/zero.vmt", 1},
		{"sprites/junk.vmt", 1},
		{"sprites/none.vmt", 1},
		{"sprites/missing.vmt", 1},
		{"sprites/../five.vmt", 1},
		{"models/five.mdl", 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(models.GetModelFrameCount(models.GetModel(models.PrecacheModel(c.path))), c.frames) << c.path;

	// The next level's models start afresh, whatever the last level's were:
	// the sprite here takes the studio model's record and keeps no frame
	// count or name of the last level's.
	models.ResetPrecache();
	// five.vmt has 5 frames and none.vmt names no count, so a value left over from the earlier
	// level would show as 5 where 1 is expected below.
	models.PrecacheModel("sprites/five.vmt");
	models.PrecacheModel("models/five.mdl");
	models.ResetPrecache();
	const EngineModel *sprite = models.GetModel(models.PrecacheModel("sprites/none.vmt"));
	const EngineModel *studio = models.GetModel(models.PrecacheModel("models/five.mdl"));
	ASSERT_NE(sprite, nullptr);
	ASSERT_NE(studio, nullptr);
	EXPECT_STREQ(models.GetModelName(sprite), "sprites/none.vmt");
	EXPECT_EQ(models.GetModelType(sprite), MODEL_TYPE_SPRITE);
	EXPECT_EQ(models.GetModelFrameCount(sprite), 1);
	EXPECT_EQ(models.GetModelType(studio), MODEL_TYPE_STUDIO);
	// The model info was given a pointer to the local file system, so it is detached before both
	// go out of scope.
	models.SetFileSystem(nullptr);
}

TEST(HostPrecache, SoundsAndAsynchronousLoading)
{
	CHostEngineSound sound;
	EXPECT_FALSE(sound.IsSoundPrecached("doors/open.wav"));
	// Sounds answer with true or false rather than an index, and their names ignore letter case as
	// model names do.
	EXPECT_TRUE(sound.PrecacheSound("doors/open.wav", true));
	EXPECT_TRUE(sound.IsSoundPrecached("DOORS/open.wav"));
	EXPECT_FALSE(sound.PrecacheSound("", true));
	sound.ResetPrecache();
	EXPECT_FALSE(sound.IsSoundPrecached("doors/open.wav"));

	CHostModelCache cache;
	EXPECT_TRUE(cache.IsAsyncLoad(3));
	// SetAsyncLoad returns the setting it replaces: true on the first call, then false when it is
	// switched back on.
	EXPECT_TRUE(cache.SetAsyncLoad(3, false));
	EXPECT_FALSE(cache.IsAsyncLoad(3));
	EXPECT_FALSE(cache.SetAsyncLoad(3, true));
	// 3 was on before anything set it, while 99 answers false on its first call: a type out of
	// range has no setting to report.
	EXPECT_FALSE(cache.SetAsyncLoad(99, true));
}
