/*
 * Checks how the host turns model files and their text sources into loaded studio data, and how
 * the zyrmodel program writes and describes the same formats. The host tests precache a path, turn
 * the index into an EngineModel and ask for its studio header. EndMap frees that data, so headers
 * have to be fetched again, while the files behind it may be kept for the next map until they
 * change. The program's tests go by exit status, printed text and the files written. A small
 * source with one animation block serves both groups.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>

#include "host/core/enginehost.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "host/studiomodel/studiomodel.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/keyvalues.h"

namespace
{
std::string Bundled(const char *name)
{
	return ReadTextFile(std::string(ZYR_SOURCE_DIR) + "/game/models/" + name + ".tmdl");
}

TEST(HostStudioModels, PrecachedModelsAreBuiltFromTheirSourceWithBoundsAndIncludes)
{
	CEngineHost host;
	IEngineServer *engine = &host.GetEngineServer();
	CHostModelInfo &models = host.GetModelInfo();

	// Precaching gives an index and GetModel turns it into the record that the other calls take.
	// The same two steps come before every header asked for in these tests.
	const EngineModel *walker = models.GetModel(engine->PrecacheModel("models/walker.mdl", true));
	ASSERT_NE(walker, nullptr);
	const StudioHeader *header = models.GetStudiomodel(walker);
	ASSERT_NE(header, nullptr);
	EXPECT_STREQ(header->Name(), "walker");
	float mins[3], maxs[3];
	models.GetModelRenderBounds(walker, mins, maxs);
	EXPECT_EQ(Vector(mins[0], mins[1], mins[2]), Vector(-16, -16, 0));
	EXPECT_EQ(Vector(maxs[0], maxs[1], maxs[2]), Vector(16, 16, 72));

	const VirtualModel *merged = models.GetVirtualModel(header);
	ASSERT_NE(merged, nullptr);
	EXPECT_EQ(models.GetVirtualModel(header), merged);  // built once
	ASSERT_EQ(merged->m_Groups.Count(), 2);
	// A group holds a handle and not a pointer, and FindStudioHeader resolves it. Group 0 is the
	// model itself, and group 1 the one it includes.
	EXPECT_STREQ(models.FindStudioHeader(merged->m_Groups[1].m_hModel)->Name(), "walker_gestures");
	// The walker's ten, then the gestures' wave and point (their idle is the walker's).
	ASSERT_EQ(merged->m_Sequences.Count(), 12);
	// The walker's own sequences fill 0 to 9, so 10 is the first that comes from the included
	// model.
	EXPECT_EQ(merged->m_Sequences[10].m_nGroup, 1);
	const uint16 *autoplay = nullptr;
	// The result is the number of entries, and the pointer is set to a list of sequence indices.
	ASSERT_EQ(models.GetAutoplayList(header, &autoplay), 1);
	EXPECT_EQ(autoplay[0], 4);  // "aim"

	// Each of the walker's ten solids knows its place in the set: a saved
	// ragdoll names its elements' solids by it.
	const PhysCollideSet *solids = models.GetCollisionModelSet(engine->PrecacheModel("models/walker.mdl", true));
	ASSERT_NE(solids, nullptr);
	ASSERT_EQ(solids->solidCount, 10);
	for (int i = 0; i < solids->solidCount; ++i)
		EXPECT_EQ(host.GetPhysicsCollision().CollideIndex(solids->solids[i]), i);

	const EngineModel *box = models.GetModel(engine->PrecacheModel("models/box.mdl", true));
	const StudioHeader *boxHeader = models.GetStudiomodel(box);
	ASSERT_NE(boxHeader, nullptr);
	// The box includes no other model, so there is nothing to merge and the answer is null.
	EXPECT_EQ(models.GetVirtualModel(boxHeader), nullptr);
	EXPECT_EQ(models.GetAutoplayList(boxHeader, &autoplay), 0);
	// A handle that was not given out and the invalid handle both give null.
	EXPECT_EQ(models.FindStudioHeader(99), nullptr);
	EXPECT_EQ(models.FindStudioHeader(MODEL_CACHE_INVALID_HANDLE), nullptr);

	// The next map precaches them the other way round, in the records and
	// tables the last map's models left: each answers as its own again.
	host.EndMap();
	// With the order reversed, each model lands in the place the other had. A merged table or
	// autoplay list left over from the last map would show up as the box suddenly having one.
	boxHeader = models.GetStudiomodel(models.GetModel(engine->PrecacheModel("models/box.mdl", true)));
	header = models.GetStudiomodel(models.GetModel(engine->PrecacheModel("models/walker.mdl", true)));
	ASSERT_NE(boxHeader, nullptr);
	ASSERT_NE(header, nullptr);
	EXPECT_STREQ(header->Name(), "walker");
	EXPECT_EQ(models.GetVirtualModel(boxHeader), nullptr);
	EXPECT_EQ(models.GetAutoplayList(boxHeader, &autoplay), 0);
	merged = models.GetVirtualModel(header);
	ASSERT_NE(merged, nullptr);
	EXPECT_EQ(merged->m_Sequences.Count(), 12);
	ASSERT_EQ(models.GetAutoplayList(header, &autoplay), 1);
	EXPECT_EQ(autoplay[0], 4);
	// Model paths are looked up ignoring case.
	EXPECT_EQ(models.GetModelIndex("MODELS/BOX.MDL"), engine->PrecacheModel("models/box.mdl", true));
}

TEST(HostStudioModels, EveryWeaponScriptsModelsLoadWithTheActivitiesTheGunsPlay)
{
	// What the guns play on their view models: draw, idle, shots, dry fire,
	// reloads, lowering, fire-mode change and the bolt pull.
	const std::set<std::string> played = {"ACT_VM_DRAW", "ACT_VM_HOLSTER", "ACT_VM_IDLE", "ACT_VM_IDLE_EMPTY",
		"ACT_VM_PRIMARYATTACK", "ACT_VM_RECOIL1", "ACT_VM_RECOIL2", "ACT_VM_DRYFIRE", "ACT_VM_RELOAD",
		"ACT_VM_RELOAD_EMPTY", "ACT_VM_IDLE_TO_LOWERED", "ACT_VM_LOWERED_TO_IDLE", "ACT_VM_CHANGEMODE",
		"ACT_VM_PULLBACK"};
	CEngineHost host;
	IEngineServer *engine = &host.GetEngineServer();
	CHostModelInfo &models = host.GetModelInfo();
	// The loadout lists' guns (the pump shotgun aside), the classes' pistols and the SMAC.
	for (const char *alias : {"aa13", "dodoz", "jittescoped", "kyla", "m41", "m41l", "milso", "mpn", "mx",
			 "mx_silenced", "pz", "smac", "srm", "srm_s", "srs", "tachi", "ru68c", "ru68l", "ru68s"})
	{
		const std::string file = std::string("weapon_") + alias + ".txt";
		KeyValues *script = new KeyValues("WeaponDatafile");
		ASSERT_TRUE(script->LoadFromText(file.c_str(),
			ReadTextFile(std::string(ZYR_SOURCE_DIR) + "/game/scripts/" + file).c_str())) << file;
		// Copied into strings, because the script that owns the texts is destroyed two lines
		// further down.
		const std::string viewModel = script->ReadString("viewmodel");
		const std::string worldModel = script->ReadString("playermodel");
		script->Destroy();
		for (const std::string &path : {viewModel, worldModel})
		{
			const EngineModel *model = models.GetModel(engine->PrecacheModel(path.c_str(), true));
			ASSERT_NE(model, nullptr) << file << ": " << path;
			EXPECT_NE(models.GetStudiomodel(model), nullptr) << file << ": " << path;
		}
		const StudioHeader *header = models.GetStudiomodel(models.GetModel(engine->PrecacheModel(viewModel.c_str(), true)));
		ASSERT_NE(header, nullptr) << file;
		// A set, because several sequences may play the same activity and their order does not
		// matter here.
		std::set<std::string> activities;
		for (int index = 0; index < header->m_nLocalSeqCount; ++index)
			activities.insert(header->LocalSeqAt(index)->ActivityName());
		// Equality works both ways: a view model that lacks one of the activities fails, and so
		// does one that brings an activity outside the list.
		EXPECT_EQ(activities, played) << file;
	}
}

TEST(HostStudioModels, RefusedModelsAreReportedWithTheirFirstProblemAndHaveNoHeader)
{
	CTempDir game;
	// 400 bytes is longer than the 384-byte header, so the length check passes and the id is what
	// gets refused. Each 'z' is 0x7a, which makes the id 0x7a7a7a7a, and the version is the same
	// four bytes in decimal.
	ASSERT_TRUE(WriteTextFile(game / "models/garbage.mdl", std::string(400, 'z')));
	ASSERT_TRUE(WriteTextFile(game / "models/broken.tmdl", "tmdl 1\nwobble\n"));
	ASSERT_TRUE(WriteTextFile(game / "models/orphan.tmdl", "tmdl 1\nbone a nosuch 0 0 0\n"));
	// A model file wins over its source.
	std::string box = Bundled("box");
	ASSERT_TRUE(WriteTextFile(game / "models/chosen.tmdl", box));
	// Changes just the copy in memory, after the source was written to disk with the name box. A
	// header called chosen_text can therefore come from nowhere but the model file compiled at the
	// end of this test.
	box.replace(box.find("name box"), 8, "name chosen_text");
	CEngineHost host(game.Path().c_str());
	IEngineServer *engine = &host.GetEngineServer();
	CHostModelInfo &models = host.GetModelInfo();

	struct Case
	{
		const char *path;
		const char *warning;
	};
	// The last path has neither a model file nor a source. That is no refusal, so the plain text
	// stays empty; a missing model is mentioned in the developer text, as checked after the loop.
	const Case cases[] = {
		{"models/garbage.mdl", "Model models/garbage.mdl is refused: not a model file of this format (id 0x7a7a7a7a, "
							   "version 2054847098)\n"},
		{"models/broken.mdl", "Model models/broken.mdl is refused: models/broken.tmdl:2: unknown statement \"wobble\"\n"},
		{"models/orphan.mdl",
			"Model models/orphan.mdl is refused: models/orphan.tmdl:2: no bone named \"nosuch\" before this line\n"},
		{"models/nothing.mdl", ""},
	};
	for (const Case &c : cases)
	{
		int index;
		{
			// The inner block ends this capture before the second one further down begins.
			CSpewCapture spew;
			index = engine->PrecacheModel(c.path, true);
			EXPECT_EQ(spew.PlainText(), c.warning);
		}
		// A refused model still gets an index and a record of the studio type. What it lacks is
		// the header, and its bounds are zero, so callers must test the header and not the index.
		ASSERT_GE(index, models.FirstPrecachedIndex()) << c.path;
		const EngineModel *model = models.GetModel(index);
		EXPECT_EQ(models.GetModelType(model), MODEL_TYPE_STUDIO);
		EXPECT_EQ(models.GetStudiomodel(model), nullptr) << c.path;
		float mins[3], maxs[3];
		models.GetModelRenderBounds(model, mins, maxs);
		EXPECT_EQ(maxs[2], 0.0f);
		// Asked again: the same record, no second report.
		CSpewCapture again;
		// The refusal is remembered for as long as the map lasts, so repeated requests neither try
		// the file again nor repeat the message.
		EXPECT_EQ(engine->PrecacheModel(c.path, true), index);
		EXPECT_EQ(again.Text(), "");
	}
	{
		CSpewCapture spew;
		engine->PrecacheModel("models/missing.mdl", true);
		EXPECT_EQ(spew.DevText(), "Model models/missing.mdl not found\n");
	}

	std::vector<uint8> bytes;
	MdlModel source;
	std::vector<std::string> problems;
	ASSERT_TRUE(ParseTmdl(box.data(), box.size(), "chosen", source, problems));
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	ASSERT_TRUE(WriteTextFile(game / "models/chosen.mdl", std::string(bytes.begin(), bytes.end())));
	EXPECT_STREQ(models.GetStudiomodel(models.GetModel(engine->PrecacheModel("models/chosen.mdl", true)))->Name(),
		"chosen_text");
}

// A model whose step animation lies in animation block 1.
const char kRig[] = "tmdl 1\n"
					"name rig\n"
					"bone hip - 0 0 30\n"
					"animation rest\n"
					"end\n"
					"animation step frames 11 block 1\n"
					"  key hip 0 pos 0 0 30\n"
					"  key hip 10 pos 0 0 35\n"
					"end\n"
					"sequence step\n"
					"  blend step\n"
					"end\n";

TEST(HostStudioModels, AnimationBlocksLoadOnDemandFromTheSourceOrTheBlockFile)
{
	CTempDir game;
	ASSERT_TRUE(WriteTextFile(game / "models/rig.tmdl", kRig));
	// The same model written ahead of time, with its block file beside it,
	// and once more with a block file cut short.
	MdlModel source;
	std::vector<std::string> problems;
	// The size leaves out the string's terminator, which is not part of the source text.
	ASSERT_TRUE(ParseTmdl(kRig, sizeof(kRig) - 1, "rig", source, problems));
	std::vector<uint8> bytes, blocks;
	// The last argument receives the contents of the block file, which has to be saved separately
	// from the model.
	ASSERT_TRUE(WriteStudioModel(source, bytes, nullptr, &blocks));
	ASSERT_TRUE(WriteTextFile(game / "models/written.mdl", std::string(bytes.begin(), bytes.end())));
	// The model stores the path of its block file, so written.mdl looks for rig.ani and not for a
	// file named after itself.
	ASSERT_TRUE(WriteTextFile(game / "models/rig.ani", std::string(blocks.begin(), blocks.end())));
	source.animBlockFile = "models/short.ani";
	ASSERT_TRUE(WriteStudioModel(source, bytes, nullptr, &blocks));
	ASSERT_TRUE(WriteTextFile(game / "models/cut.mdl", std::string(bytes.begin(), bytes.end())));
	// Six bytes are too few to hold block 1. The model file beside it is whole, so cut.mdl loads
	// and the trouble appears when the block is asked for.
	ASSERT_TRUE(WriteTextFile(game / "models/short.ani", std::string(blocks.begin(), blocks.begin() + 6)));

	CEngineHost host(game.Path().c_str());
	CHostModelInfo &models = host.GetModelInfo();
	auto header = [&](const char *path) {
		return models.GetStudiomodel(models.GetModel(host.GetEngineServer().PrecacheModel(path, true)));
	};
	for (const char *path : {"models/rig.mdl", "models/written.mdl"})
	{
		const StudioHeader *model = header(path);
		ASSERT_NE(model, nullptr) << path;
		// Loading the header brings in no blocks; the first GetAnimBlock call does.
		EXPECT_EQ(models.GetStudioModels().LoadedAnimBlockCount(), 0) << path;
		// Animation 0 is "rest", whose frames lie in the model itself; animation 1 is "step",
		// whose frames lie in block 1.
		const StudioAnimDesc *step = model->LocalAnimAt(1);
		const uint8 *block = models.GetAnimBlock(model, 1);
		ASSERT_NE(block, nullptr) << path;
		// The frame data offset counts from the start of the block, not of the model. Bone 0 is
		// the hip, the model's one bone.
		EXPECT_EQ(reinterpret_cast<const StudioAnimRecord *>(block + step->m_nFrameDataOffset)->m_nBone, 0);
		EXPECT_EQ(models.GetAnimBlock(model, 1), block);  // loaded once
		// A block number the model does not have gives null and leaves the count of loaded blocks
		// alone.
		EXPECT_EQ(models.GetAnimBlock(model, 2), nullptr);
		EXPECT_EQ(models.GetStudioModels().LoadedAnimBlockCount(), 1);
		// Brings the count back to zero for the second path. The block pointer taken above must
		// not be used after this.
		models.GetStudioModels().UnloadAnimBlocks();
		EXPECT_EQ(models.GetStudioModels().LoadedAnimBlockCount(), 0);
	}
	const StudioHeader *cut = header("models/cut.mdl");
	ASSERT_NE(cut, nullptr);
	{
		CSpewCapture spew;
		EXPECT_EQ(models.GetAnimBlock(cut, 1), nullptr);
		EXPECT_EQ(models.GetAnimBlock(cut, 1), nullptr);  // reported once
		EXPECT_EQ(spew.PlainText(),
			"Animation block 1 of model models/cut.mdl is refused: it does not lie inside the block file\n");
	}
}

// The next map takes a source model as it was first written (its bytes,
// block file and collision parts), not as the game left it; a changed
// source is written again.
TEST(HostStudioModels, AWrittenSourceModelIsKeptForTheNextMapUntilItsSourceChanges)
{
	CTempDir game;
	// Adds a solid to the shared source, so that the collision parts are among the things the next
	// map must get back.
	const std::string rig = std::string(kRig) + "collide hip -4 -4 0 4 4 8\n";
	ASSERT_TRUE(WriteTextFile(game / "models/rig.tmdl", rig));
	CEngineHost host(game.Path().c_str());
	CHostModelInfo &models = host.GetModelInfo();
	CHostStudioModels &studio = models.GetStudioModels();
	auto load = [&] { return host.GetEngineServer().PrecacheModel("models/rig.mdl", true); };

	const StudioHeader *first = models.GetStudiomodel(models.GetModel(load()));
	ASSERT_NE(first, nullptr);
	// Scribbles on the loaded header. If the kept copy were the same memory, the next map would
	// read "Xig".
	const_cast<char *>(first->Name())[0] = 'X';  // what the game's writes stand for
	EXPECT_EQ(studio.WrittenCount(), 1);
	// Two rounds, because the first could still succeed if handing out the kept model used it up
	// or tied it to that map.
	for (int map = 0; map < 2; ++map)
	{
		host.EndMap();
		const int index = load();
		const StudioHeader *again = models.GetStudiomodel(models.GetModel(index));
		ASSERT_NE(again, nullptr);
		EXPECT_STREQ(again->Name(), "rig");
		EXPECT_NE(models.GetAnimBlock(again, 1), nullptr);
		EXPECT_NE(studio.CollisionSet(studio.Load("models/rig.mdl")), nullptr);
		// Still one: the later maps took the kept model and did not write another.
		EXPECT_EQ(studio.WrittenCount(), 1);
	}

	std::string renamed = rig;
	// The new name is as long as the old one, so the file's size gives no hint of the change.
	renamed.replace(renamed.find("name rig"), 8, "name gir");
	ASSERT_TRUE(WriteTextFile(game / "models/rig.tmdl", renamed));
	host.EndMap();
	EXPECT_STREQ(models.GetStudiomodel(models.GetModel(load()))->Name(), "gir");
	// A source that no longer writes a model is refused again, every map.
	ASSERT_TRUE(WriteTextFile(game / "models/rig.tmdl", "tmdl 1\nwobble\n"));
	// Within one map a refusal is reported once, but a new map tries the source again and reports
	// it again.
	for (int map = 0; map < 2; ++map)
	{
		host.EndMap();
		CSpewCapture spew;
		EXPECT_EQ(models.GetStudiomodel(models.GetModel(load())), nullptr);
		EXPECT_NE(spew.PlainText().find("is refused"), std::string::npos);
	}
}

// A file read for one map is kept for the next while it is as it was; one
// changed on disk, or written or removed through the file system, is read
// again, and a model file that appears through the file system replaces the
// source that stood for it.
TEST(HostStudioModels, KeptModelFilesAreReadAgainOnceTheyChange)
{
	CTempDir game;
	// A file written "hours ago" (its modification time moved back): old
	// enough to be kept. Its change time is now, as for any write.
	auto writeOld = [&](const std::string &text, int hoursAgo) {
		const std::string path = game / "models/rig.tmdl";
		ASSERT_TRUE(WriteTextFile(path, text));
		// utimensat takes the access time first and the modification time second; both are moved
		// back.
		const timespec times[2] = {{time(nullptr) - 3600 * hoursAgo, 0}, {time(nullptr) - 3600 * hoursAgo, 0}};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	};
	auto named = [](const char *name) {
		std::string text = kRig;
		text.replace(text.find("name rig"), 8, std::string("name ") + name);
		return text;
	};
	writeOld(named("one"), 2);
	CEngineHost host(game.Path().c_str());
	CHostModelInfo &models = host.GetModelInfo();
	CHostFileSystem &files = host.GetFileSystem();
	// Ends the map and loads the model afresh, so the name shows which file the host used. It
	// returns a string and not the header's pointer, which would go stale when the next call ends
	// the map.
	auto nextMapName = [&]() -> std::string {
		host.EndMap();
		const StudioHeader *header =
			models.GetStudiomodel(models.GetModel(host.GetEngineServer().PrecacheModel("models/rig.mdl", true)));
		return header ? header->Name() : "(none)";
	};
	// Compiled from the same rig under a name of its own, so that a later step can put a model
	// file beside the source and tell the two apart.
	std::vector<uint8> written;
	{
		MdlModel source;
		std::vector<std::string> problems;
		const std::string text = named("compiled");
		ASSERT_TRUE(ParseTmdl(text.data(), text.size(), "rig", source, problems));
		ASSERT_TRUE(WriteStudioModel(source, written));
	}

	EXPECT_EQ(nextMapName(), "one");
	// The model file found missing and the source read.
	EXPECT_EQ(models.GetStudioModels().KeptFileCount(), 2);
	EXPECT_EQ(nextMapName(), "one");

	// The steps build on one another and cannot be reordered. The first is the hardest to notice:
	// "two" is as long as "one", and its modification time is older than the first file's, so
	// neither the size nor a search for newer times would find it. Removing the model file brings
	// back "three" because the source on disk still says so.
	const struct
	{
		const char *what;
		std::function<void()> change;
		const char *name;
	} steps[] = {
		{"rewritten on disk, as long, with an old time", [&] { writeOld(named("two"), 3); }, "two"},
		{"rewritten on disk just now",
			[&] { ASSERT_TRUE(WriteTextFile(game / "models/rig.tmdl", named("three"))); }, "three"},
		{"the same once more", [] {}, "three"},
		{"a model file written through the file system",
			[&] {
				// Goes through the host's file system and not straight to the disk, since the host
				// remembered that this file was missing and has to learn that it now exists.
				FileHandle_t file = files.Open("models/rig.mdl", "wb");
				ASSERT_NE(file, nullptr);
				EXPECT_EQ(files.Write(written.data(), static_cast<int>(written.size()), file),
					static_cast<int>(written.size()));
				files.Close(file);
			},
			"compiled"},
		{"the model file removed through the file system", [&] { files.RemoveFile("models/rig.mdl"); }, "three"},
		{"rewritten on disk with an old time again", [&] { writeOld(named("four"), 4); }, "four"},
		{"the same once more, kept", [] {}, "four"},
		{"the kept source removed on disk", [&] { ASSERT_EQ(remove((game / "models/rig.tmdl").c_str()), 0); },
			"(none)"},
	};
	for (const auto &step : steps)
	{
		step.change();
		EXPECT_EQ(nextMapName(), step.name) << step.what;
	}
}

TEST(HostStudioModels, EndingTheMapFreesStudioDataAndMovesTheUnlockCounter)
{
	CEngineHost host;
	IModelCache *cache = &host.GetModelCache();
	// The pointer is taken once and read throughout: the counter stays in place and its value
	// moves.
	int *counter = cache->GetFrameUnlockCounterPtr(MDLCACHE_STUDIOHDR);
	ASSERT_NE(counter, nullptr);
	EXPECT_EQ(cache->GetFrameUnlockCounterPtr(1), nullptr);
	// The checks count from this value, as the test does not rely on where the counter starts.
	const int before = *counter;
	host.GetEngineServer().PrecacheModel("models/box.mdl", true);
	EXPECT_EQ(host.GetModelInfo().GetStudioModels().Count(), 1);
	host.EndMap();
	// Ending the map frees the loaded box and moves the counter by one. A map end that frees
	// nothing leaves it alone, while the direct call below moves it in any case.
	EXPECT_EQ(host.GetModelInfo().GetStudioModels().Count(), 0);
	EXPECT_EQ(*counter, before + 1);
	host.EndMap();  // nothing to free: the counter stays
	EXPECT_EQ(*counter, before + 1);
	host.GetModelCache().MoveFrameUnlockCounter();
	EXPECT_EQ(*counter, before + 2);
}

TEST(Zyrmodel, InfoListsTheBundledModelsWithoutProblemsAndWritesWhatItReads)
{
	CTempDir out;
	for (const char *name : {"box", "walker", "walker_gestures"})
	{
		const std::string source = std::string(ZYR_SOURCE_DIR) + "/game/models/" + name + ".tmdl";
		std::string info;
		// Describes the text source itself, without a model file being written first.
		ASSERT_EQ(RunProgram({ZYR_ZYRMODEL, "--info", source}, info), 0) << info;
		EXPECT_EQ(info.find("model \"" + std::string(name) + "\": "), 0u) << info;
		EXPECT_NE(info.find("\nbones "), std::string::npos) << info;
		EXPECT_NE(info.find("no problems\n"), std::string::npos) << info;

		const std::string written = out / (std::string(name) + ".mdl");
		std::string output;
		ASSERT_EQ(RunProgram({ZYR_ZYRMODEL, source, "-o", written}, output), 0) << output;
		EXPECT_EQ(output, "");
		std::string again;
		ASSERT_EQ(RunProgram({ZYR_ZYRMODEL, "--info", written}, again), 0) << again;
		// The compiled file must be described in the same words as its source, so anything the
		// report shows and the writer lost or changed would fail here.
		EXPECT_EQ(again, info);
	}
}

TEST(Zyrmodel, AModelWithAnimationBlocksIsWrittenWithItsBlockFile)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "rig.tmdl", kRig));
	std::string output;
	ASSERT_EQ(RunProgram({ZYR_ZYRMODEL, dir / "rig.tmdl", "-o", dir / "rig.mdl"}, output), 0) << output;
	// The command names the .mdl alone; the block file is written beside it without being asked
	// for.
	EXPECT_TRUE(FileExists(dir / "rig.ani"));
	ASSERT_EQ(RunProgram({ZYR_ZYRMODEL, "--info", dir / "rig.mdl"}, output), 0) << output;
	// The source gives no frame rate for this animation, so 30 per second is the default.
	EXPECT_NE(output.find("animation step: 11 frames at 30 per second, frame data in block 1\n"), std::string::npos)
		<< output;
	// A single byte cannot hold block 1. The model file is unchanged, but the report now lists a
	// problem and the status turns to 1.
	ASSERT_TRUE(WriteTextFile(dir / "rig.ani", "x"));
	EXPECT_EQ(RunProgram({ZYR_ZYRMODEL, "--info", dir / "rig.mdl"}, output), 1);
	EXPECT_NE(output.find("problem: animation block 1 is not in the block file\n"), std::string::npos) << output;
}

TEST(Zyrmodel, ProblemsAndMisuseEndWithAFailure)
{
	CTempDir dir;
	// 100 bytes is less than the 384-byte header, so the length is reported before the id can be
	// looked at.
	ASSERT_TRUE(WriteTextFile(dir / "bad.mdl", std::string(100, 'x')));
	ASSERT_TRUE(WriteTextFile(dir / "bad.tmdl", "tmdl 1\nbone a - 1\n"));
	std::string output;
	EXPECT_EQ(RunProgram({ZYR_ZYRMODEL, "--info", dir / "bad.mdl"}, output), 1);
	EXPECT_NE(output.find("problem: the model is 100 bytes, shorter than its 384-byte header\n"), std::string::npos)
		<< output;
	EXPECT_EQ(RunProgram({ZYR_ZYRMODEL, dir / "bad.tmdl", "-o", dir / "bad_out.mdl"}, output), 1);
	EXPECT_EQ(output, dir / "bad.tmdl" + ":2: \"bone\" needs more values\n");
	// A source that does not parse leaves no output file behind.
	EXPECT_FALSE(FileExists(dir / "bad_out.mdl"));
	EXPECT_EQ(RunProgram({ZYR_ZYRMODEL, "--info", dir / "none.mdl"}, output), 1);
	// Wrong usage ends with 2, which sets it apart from the 1 given for files that fail.
	EXPECT_EQ(RunProgram({ZYR_ZYRMODEL}, output), 2);
	EXPECT_EQ(output,
		"usage: zyrmodel NAME.tmdl -o NAME.mdl\n       zyrmodel NAME.tvfe -o NAME.vfe\n       zyrmodel --info FILE\n");
}

TEST(Zyrmodel, TheBundledExpressionFilesAreWhatTheirSourcesWrite)
{
	CTempDir out;
	for (const char *name : {"phonemes", "phonemes_weak", "phonemes_strong"})
	{
		const std::string base = std::string(ZYR_SOURCE_DIR) + "/game/expressions/" + name;
		const std::string written = out / (std::string(name) + ".vfe");
		std::string output;
		ASSERT_EQ(RunProgram({ZYR_ZYRMODEL, base + ".tvfe", "-o", written}, output), 0) << output;
		const std::string bundled = ReadTextFile(base + ".vfe");
		// Without this, a bundled file that is missing or empty could match an equally empty
		// result.
		ASSERT_FALSE(bundled.empty());
		// The files are compared byte for byte, so a change to a .tvfe source has to come with its
		// .vfe written anew.
		EXPECT_EQ(ReadTextFile(written), bundled) << name;
	}
	ASSERT_TRUE(WriteTextFile(out / "bad.tvfe", "tvfe 1\nexpression a nokey 1\n"));
	std::string output;
	EXPECT_EQ(RunProgram({ZYR_ZYRMODEL, out / "bad.tvfe", "-o", out / "bad.vfe"}, output), 1);
	EXPECT_EQ(output, out / "bad.tvfe" + ":2: unknown key nokey\n");
}
} // namespace
