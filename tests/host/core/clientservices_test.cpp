// The engine services the host hands the client library: the engine client
// without a local client, and its answers from the renderer.
#include "host/core/clientservices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/iefx.h"
#include "engine/isoundemittersystem.h"
#include "engine/istaticpropmgr.h"
#include "engine/textmessage.h"
#include "engine/ivmodelrender.h"
#include "host/core/enginehost.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "host/core/journal.h"
#include "host/input/inputsystem.h"
#include "host/sound/sentences.h"
#include "host/vgui/vguicommands.h"
#include "host/render/hostframe.h"
#include "host/render/materialsystem.h"
#include "host/render/renderservices.h"
#include "hosttest.h"
#include "testpaths.h"
#include "spewcapture.h"
#include "convarscope.h"
#include "engine/icvar.h"

// The engine client keeps the angles itself: reading them gives zeros at first and then whatever
// was last set, with no local client attached.
TEST(HostEngineClient, WithoutALocalClientItKeepsTheAnglesAndHasNoPlayerOrGame)
{
	CHostEngineClient engine;
	QAngle angles(1.0f, 2.0f, 3.0f);
	engine.GetViewAngles(angles);
	EXPECT_EQ(angles, QAngle(0.0f, 0.0f, 0.0f));
	engine.SetViewAngles(QAngle(10.0f, 20.0f, 0.0f));
	engine.GetViewAngles(angles);
	EXPECT_EQ(angles, QAngle(10.0f, 20.0f, 0.0f));
	EXPECT_EQ(engine.GetLocalPlayer(), 0);
	EXPECT_FALSE(engine.IsInGame());
	EXPECT_EQ(engine.GetTickCount(), 0);
	engine.ServerCmd("vehicleRole 0\n", true); // goes nowhere
}

// A copy succeeds only if the source lies in the write directory, is a wave file and is at most
// 1048576 bytes, and if the destination stays in the write directory too.
TEST(HostEngineClient, CopiesADownloadedWaveWithinTheWriteDirectoryOnlyWhenItIsOne)
{
	CTempDir dir;
	CHostFileSystem files;
	ASSERT_TRUE(files.SetWriteDirectory((dir / "write").c_str()));
	ASSERT_TRUE(WriteTextFile(dir / "write/downloads/good.dat", WaveFileBytes(0.5f)));
	ASSERT_TRUE(WriteTextFile(dir / "write/downloads/text.dat", "not a sound"));
	// Long enough to go over the 1048576-byte limit while still being a wave file, so that only
	// the size can refuse it.
	ASSERT_TRUE(WriteTextFile(dir / "write/downloads/big.dat", WaveFileBytes(200.0f)));
	// Placed under the game search path alone: it can be found as a game file, but it is not in
	// the write directory.
	ASSERT_TRUE(WriteTextFile(dir / "game/downloads/shipped.dat", WaveFileBytes(0.5f)));
	ASSERT_TRUE(files.AddSearchPath((dir / "game").c_str(), "GAME"));
	CHostEngineClient engine;
	EXPECT_FALSE(engine.CopyLocalFile("downloads/good.dat", "sound/temp/good.wav")) << "no file system yet";
	engine.SetFileSystem(&files);

	EXPECT_TRUE(engine.CopyLocalFile("downloads/good.dat", "sound/temp/good.wav"));
	EXPECT_EQ(ReadTextFile(dir / "write/sound/temp/good.wav"), WaveFileBytes(0.5f));

	// Refusals over the content print a reason; a source not found in the write directory and a
	// name leading out of it are refused silently. An empty message therefore means that nothing
	// may be printed.
	const struct
	{
		const char *source;
		const char *destination;
		const char *message;
	} refused[] = {
		{"downloads/text.dat", "sound/temp/text.wav", "Not copying downloads/text.dat to sound/temp/text.wav: not a wave file\n"},
		{"downloads/big.dat", "sound/temp/big.wav", "Not copying downloads/big.dat: larger than 1048576 bytes\n"},
		{"downloads/shipped.dat", "sound/temp/shipped.wav", ""},
		{"downloads/missing.dat", "sound/temp/missing.wav", ""},
		{"../outside.dat", "sound/temp/outside.wav", ""},
		{"downloads/good.dat", "/tmp/escape.wav", ""},
	};
	for (const auto &r : refused)
	{
		CSpewCapture spew;
		EXPECT_FALSE(engine.CopyLocalFile(r.source, r.destination)) << r.source;
		EXPECT_EQ(spew.Text(), r.message);
		EXPECT_FALSE(FileExists(dir / ("write/" + std::string(r.destination)))) << r.destination;
	}
}

TEST(HostEngineClient, TitleTextsComeFromTheGamesTitlesFile)
{
	CTempDir dir;
	CHostFileSystem files;
	// The $effect line stands before the message name and applies to the message after it, so Spot
	// ends up with effect -2.
	ASSERT_TRUE(WriteTextFile(dir / "game/scripts/Titles.txt", "$effect -2\nSpot\n{\nOver there\n}\n"));
	ASSERT_TRUE(files.AddSearchPath((dir / "game").c_str(), "GAME"));
	CHostEngineClient engine;
	engine.SetFileSystem(&files);
	const TextMessageRecord *spot = static_cast<IEngineClient &>(engine).TextMessageGet("SPOT");
	ASSERT_NE(spot, nullptr);
	EXPECT_STREQ(spot->pMessage, "Over there");
	EXPECT_EQ(spot->effect, -2);
	EXPECT_NE(engine.TextMessageGet("__NETMESSAGE__6"), nullptr);
	EXPECT_EQ(engine.TextMessageGet("Missing"), nullptr);
}

TEST(HostEngineClient, AnswersTheScreenTheSupportLevelAndScreenshotsFromTheRenderer)
{
	CHostEngineClient engine;
	int width = -1, height = -1;
	engine.GetScreenSize(width, height);
	EXPECT_EQ(width, 0);
	EXPECT_EQ(engine.GetDXSupportLevel(), 0);
	EXPECT_FALSE(engine.IsTakingScreenshot());

	CHostMaterialSystem materials;
	CHostMaterialSystemHardwareConfig config;
	CHostFrame frame;
	ASSERT_TRUE(materials.SetBackBufferSize(320, 200));
	// SetRender connects the services; the screenshot requested on the frame afterwards is seen by
	// the engine client without a second call.
	engine.SetRender(&materials, &config, &frame);
	engine.GetScreenSize(width, height);
	EXPECT_EQ(width, 320);
	EXPECT_EQ(height, 200);
	EXPECT_EQ(engine.GetDXSupportLevel(), 90);
	ASSERT_TRUE(frame.RequestScreenshot("shot", false));
	EXPECT_TRUE(engine.IsTakingScreenshot());
}

// Without a render view each question gets the answer that keeps a box drawn: not culled, in a
// visible cluster, touching the area and not occluded. Once a view is pushed, the frustum
// questions are answered from it.
TEST(HostEngineClient, AsksTheRenderViewItsBoxQuestionsAndSeesEverythingWithoutOne)
{
	CHostEngineClient engine;
	const Vector behind(-110, -8, 56), behindMax(-90, 8, 72);
	EXPECT_EQ(engine.WorldToScreenMatrix(), nullptr);
	EXPECT_FALSE(engine.CullBox(behind, behindMax));
	EXPECT_TRUE(engine.IsBoxInViewCluster(behind, behindMax));
	EXPECT_TRUE(engine.DoesBoxTouchAreaFrustum(behind, behindMax, 1));
	EXPECT_FALSE(engine.IsOccluded(behind, behindMax));

	// A view from the origin along +x culls the box behind it.
	CHostRenderView view;
	engine.SetRenderView(&view);
	CViewSetupRecord setup;
	setup.width = 64;
	setup.height = 48;
	EXPECT_EQ(engine.WorldToScreenMatrix(), nullptr) << "no 3-D view yet";
	view.Push3DView(setup, 0, nullptr, nullptr);
	EXPECT_TRUE(engine.CullBox(behind, behindMax));
	// The world-to-screen matrix is the view's: a point 100 ahead and 50 to
	// the left lands left of the middle (x -0.5 at 90 degrees), y 0, w 100.
	const Matrix4x4 *worldToScreen = engine.WorldToScreenMatrix();
	ASSERT_NE(worldToScreen, nullptr);
	float expected[16];
	ViewProjection(setup, expected);
	// The comparison is byte for byte, so the matrix has to equal the result of ViewProjection
	// exactly, without rounding differences.
	EXPECT_EQ(std::memcmp(worldToScreen->Base(), expected, sizeof(expected)), 0);
	const Matrix4x4 &m = *worldToScreen;
	const Vector ahead(100, 50, 0);
	// Multiplies the fourth row by the point with 1 as its fourth coordinate. The result, 100, is
	// the distance ahead, by which x and y are divided below: -50 / 100 gives -0.5.
	const float w = m[3][0] * ahead.x + m[3][1] * ahead.y + m[3][2] * ahead.z + m[3][3];
	EXPECT_FLOAT_EQ(w, 100.0f);
	EXPECT_FLOAT_EQ((m[0][0] * ahead.x + m[0][1] * ahead.y + m[0][2] * ahead.z + m[0][3]) / w, -0.5f);
	EXPECT_NEAR((m[1][0] * ahead.x + m[1][1] * ahead.y + m[1][2] * ahead.z + m[1][3]) / w, 0.0f, 1e-6f);
	EXPECT_FALSE(engine.DoesBoxTouchAreaFrustum(behind, behindMax, 1));
	// Negating a box swaps its corners, so the negated maximum is passed as the minimum. The box
	// now spans x 90 to 110 and z -72 to -56, in front of the view.
	EXPECT_FALSE(engine.CullBox(-behindMax, -behind));
	EXPECT_TRUE(engine.DoesBoxTouchAreaFrustum(-behindMax, -behind, 1));
	// Without a level every box is in a visible leaf.
	EXPECT_TRUE(engine.IsBoxInViewCluster(behind, behindMax));
	EXPECT_FALSE(engine.IsOccluded(behind, behindMax));
	view.PopView(nullptr);
}

// test_doors: two areas (west cell 0, area 1; east cell 1, area 2) that see
// each other. From the west looking east, the host's engine client answers
// from the view the render view pushed and the leaves its build saw.
TEST(HostEngineClient, AnswersTheBoxQuestionsOnTestDoorsFromTheViewAndItsLeaves)
{
	CTempDir dir;
	CEngineHost host(ZYR_SOURCE_DIR "/game");
	ASSERT_TRUE(host.GetFileSystem().SetWriteDirectory(dir.Path().c_str()));
	CSpewCapture spew;
	ASSERT_TRUE(host.LoadMap("test_doors"));
	IEngineClient &engine = host.GetEngineClient();
	CHostRenderView &view = host.GetRenderView();
	CViewSetupRecord setup;
	setup.width = 64;
	setup.height = 48;
	// The eye stands at x -200 in the west cell and looks along +x, so the boxes with a greater x
	// are ahead and the one at -400 is behind.
	setup.origin = Vector(-200, 0, 64);
	view.Push3DView(setup, 0, nullptr, nullptr);
	WorldListInfo lists;
	// The build comes after the push because it works on the pushed view. The leaves it collects
	// are what the cluster and occlusion answers below rest on.
	view.BuildWorldLists(lists, false, -1, nullptr);
	ASSERT_EQ(lists.m_nLeafCount, 2);

	const Vector eastMins(300, -8, 56), eastMaxs(316, 8, 72);
	const Vector westMins(-100, -8, 56), westMaxs(-84, 8, 72);
	const Vector behindMins(-400, -8, 56), behindMaxs(-384, 8, 72);
	EXPECT_FALSE(engine.CullBox(eastMins, eastMaxs));
	EXPECT_TRUE(engine.IsBoxInViewCluster(eastMins, eastMaxs));
	EXPECT_TRUE(engine.DoesBoxTouchAreaFrustum(eastMins, eastMaxs, 2));
	// The box must also lie in the area asked about: the east box is in view but in area 2, so
	// asking for area 1 fails.
	EXPECT_FALSE(engine.DoesBoxTouchAreaFrustum(eastMins, eastMaxs, 1));
	EXPECT_TRUE(engine.DoesBoxTouchAreaFrustum(westMins, westMaxs, 1));
	EXPECT_FALSE(engine.IsOccluded(eastMins, eastMaxs));
	// Culling looks at the frustum, the cluster test at the leaves alone. A box behind the eye is
	// therefore culled and yet in a visible cluster, since the leaf it lies in was listed.
	EXPECT_TRUE(engine.CullBox(behindMins, behindMaxs));
	EXPECT_FALSE(engine.DoesBoxTouchAreaFrustum(behindMins, behindMaxs, 1));
	EXPECT_TRUE(engine.IsBoxInViewCluster(behindMins, behindMaxs));
	// Outside both cells: in no leaf, so hidden.
	EXPECT_FALSE(engine.IsBoxInViewCluster(Vector(2000, 0, 0), Vector(2010, 10, 10)));
	EXPECT_TRUE(engine.IsOccluded(Vector(2000, 0, 0), Vector(2010, 10, 10)));
	view.PopView(nullptr);
}

// Client and server must hand out the very same data, so the checks compare addresses and not
// contents.
TEST(HostModelInfoClient, AnswersTheServersStudioDataForTheSameModels)
{
	CEngineHost host;
	IEngineServer *engine = &host.GetEngineServer();
	CHostModelInfo &server = host.GetModelInfo();
	IModelInfoClient *client =
		static_cast<IModelInfoClient *>(CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
	ASSERT_NE(client, nullptr);

	const int index = engine->PrecacheModel("models/walker.mdl", true);
	const EngineModel *walker = client->GetModel(index);
	ASSERT_EQ(walker, server.GetModel(index));
	const StudioHeader *header = client->GetStudiomodel(walker);
	ASSERT_NE(header, nullptr);
	EXPECT_EQ(header, server.GetStudiomodel(walker));
	const VirtualModel *merged = client->GetVirtualModel(header);
	ASSERT_NE(merged, nullptr);
	EXPECT_EQ(merged, server.GetVirtualModel(header));
	// The merged model refers to its parts by handle, and both sides must resolve the handle of
	// the second group to one header.
	EXPECT_EQ(client->FindStudioHeader(merged->m_Groups[1].m_hModel), server.FindStudioHeader(merged->m_Groups[1].m_hModel));
	const uint16 *autoplay = nullptr;
	ASSERT_EQ(client->GetAutoplayList(header, &autoplay), 1);
	EXPECT_EQ(autoplay[0], 4);
	EXPECT_EQ(client->GetStudiomodel(nullptr), nullptr);
}


namespace
{
// The host's "host_journal_render", through the console variables it hands out.
ConVar &JournalRender()
{
	ICvar *cvars = static_cast<ICvar *>(CEngineHost::ClientFactory(CVAR_INTERFACE_VERSION, nullptr));
	return *cvars->FindVar("host_journal_render");
}
} // namespace

TEST(HostModelRender, JournalsEachStudioModelDrawnWhileTheRendererIsJournaled)
{
	CEngineHost host;
	// Declared after the host, so that it is destroyed first, while the host is still there.
	CVarScope journaled(JournalRender(), "1");
	const int index = host.GetEngineServer().PrecacheModel("models/walker.mdl", true);
	IVModelRender *render =
		static_cast<IVModelRender *>(CEngineHost::ClientFactory(VENGINE_HUDMODEL_INTERFACE_VERSION, nullptr));
	ASSERT_NE(render, nullptr);
	host.GetJournal().Clear();

	ModelRenderInfo info = {};
	info.flags = STUDIO_RENDER | STUDIO_ITEM_BLINK;
	info.entity_index = 7;
	info.pModel = host.GetModelInfo().GetModel(index);
	info.origin.Init(1, 2, 3);
	info.angles.Init(0, 90, 0);
	info.skin = 1;
	info.body = 2;
	const Vector lightAt(5, 6, 7);
	info.pLightingOrigin = &lightAt;
	EXPECT_EQ(render->DrawModel(info), 1);
	info.pModel = nullptr;
	// Without a model the draw returns 0 and adds no entry, which the count of 1 below confirms.
	EXPECT_EQ(render->DrawModel(info), 0);

	const std::vector<const CHostJournal::Entry *> drawn = host.GetJournal().OfKind("model");
	ASSERT_EQ(drawn.size(), 1u);
	// The fields are compared as ordered pairs, so their order counts as well as their text. The
	// two flags joined are written as the decimal number 65.
	EXPECT_EQ(drawn[0]->m_Fields, (std::vector<std::pair<std::string, std::string>>{{"entity", "7"},
									  {"model", "models/walker.mdl"}, {"origin", "1 2 3"}, {"angles", "0 90 0"},
									  {"skin", "1"}, {"body", "2"}, {"flags", "65"}, {"lightingorigin", "5 6 7"}}));
}

TEST(HostEffects, JournalsTheLightsAllocatedAsTheyWereFilled)
{
	CEngineHost host;
	IVEfx *effects = static_cast<IVEfx *>(CEngineHost::ClientFactory(VENGINE_EFFECTS_INTERFACE_VERSION, nullptr));
	ASSERT_NE(effects, nullptr);
	host.GetJournal().Clear();
	// The key is journaled in decimal: 0x40000001 is 1073741824 + 1.
	DynamicLight *light = effects->AllocateDynamicLight(0x40000001);
	ASSERT_NE(light, nullptr);
	// The caller fills the light through the returned pointer after the allocation, so an entry
	// written at allocation would miss these values. JournalNewLights writes it later.
	light->m_vecOrigin.Init(10, 20, 30);
	light->m_flRadius = 200.0f;
	light->m_Red = 255;
	light->m_Green = 192;
	light->m_Blue = 64;
	light->m_flDie = 1.5f;
	EXPECT_TRUE(host.GetJournal().OfKind("dlight").empty());  // still being filled
	host.GetEffects().JournalNewLights();
	host.GetEffects().JournalNewLights();  // each allocation once
	const std::vector<const CHostJournal::Entry *> lights = host.GetJournal().OfKind("dlight");
	ASSERT_EQ(lights.size(), 1u);
	EXPECT_EQ(lights[0]->m_Fields, (std::vector<std::pair<std::string, std::string>>{{"key", "1073741825"},
									   {"origin", "10 20 30"}, {"radius", "200"}, {"colour", "255 192 64"},
									   {"die", "1.5"}}));
}

TEST(HostSoundScripts, EachLibraryHasItsOwnScriptService)
{
	CEngineHost host;
	auto *server = static_cast<ISoundEmitterSystem *>(
		CEngineHost::EngineFactory(SOUNDEMITTERSYSTEM_INTERFACE_VERSION, nullptr));
	auto *client = static_cast<ISoundEmitterSystem *>(
		CEngineHost::ClientFactory(SOUNDEMITTERSYSTEM_INTERFACE_VERSION, nullptr));
	ASSERT_EQ(server, &host.GetSoundEmitter());
	ASSERT_EQ(client, &host.GetClientSoundEmitter());
	// Both services load the same script under the same file name, so a store shared between them
	// would show up when one is shut down.
	const char *script = "\"Shared.Hum\" { \"wave\" \"ambient/hum.wav\" }";
	ASSERT_EQ(host.GetSoundEmitter().LoadScriptText("scripts/a.txt", script), 1);
	ASSERT_EQ(host.GetClientSoundEmitter().LoadScriptText("scripts/a.txt", script), 1);
	// The client's flush and stop leave the server's entries alone.
	client->Shutdown();
	EXPECT_EQ(client->GetSoundIndex("Shared.Hum"), -1);
	EXPECT_NE(server->GetSoundIndex("Shared.Hum"), -1);
}

TEST(HostStaticProps, TheScenePassesCallsAreJournaledAndNothingIsDrawn)
{
	CEngineHost host;
	IStaticPropMgrClient *props = static_cast<IStaticPropMgrClient *>(
		CEngineHost::ClientFactory(STATICPROPMGR_CLIENT_INTERFACE_VERSION, nullptr));
	IVEfx *effects = static_cast<IVEfx *>(CEngineHost::ClientFactory(VENGINE_EFFECTS_INTERFACE_VERSION, nullptr));
	ASSERT_NE(props, nullptr);
	ASSERT_NE(effects, nullptr);
	host.GetJournal().Clear();
	props->ComputePropOpacity(Vector(1, 2, 3), -1.0f);
	// The list is null although the count is 3: the entry holds only the count and the translucent
	// flag, and the props themselves are not needed.
	props->DrawStaticProps(nullptr, 3, false);
	effects->ShootBrushDecal(4, 9, nullptr, Vector(0, 0, 0), QAngle(0, 0, 0), Vector(5, 6, 7), Vector(0, 0, -1), 1);
	const std::vector<const CHostJournal::Entry *> calls = host.GetJournal().OfKind("staticprops");
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0]->m_Fields, (std::vector<std::pair<std::string, std::string>>{{"op", "opacity"},
									  {"origin", "1 2 3"}, {"factor", "-1"}}));
	EXPECT_EQ(calls[1]->m_Fields, (std::vector<std::pair<std::string, std::string>>{{"op", "draw"}, {"count", "3"},
									  {"translucent", "0"}}));
	const std::vector<const CHostJournal::Entry *> decals = host.GetJournal().OfKind("decal");
	ASSERT_EQ(decals.size(), 1u);
	EXPECT_EQ(decals[0]->m_Fields, (std::vector<std::pair<std::string, std::string>>{{"source", "client"},
									   {"decal", "4"}, {"entity", "9"}, {"position", "5 6 7"},
									   {"direction", "0 0 -1"}, {"flags", "1"}}));
	EXPECT_EQ(host.GetEffects().BrushDecalCount(), 1);
}

TEST(HostModelRender, JournalsNoModelWhileTheRendererIsNotJournaled)
{
	CEngineHost host;
	CVarScope plain(JournalRender(), "0");
	const int index = host.GetEngineServer().PrecacheModel("models/walker.mdl", true);
	IVModelRender *render =
		static_cast<IVModelRender *>(CEngineHost::ClientFactory(VENGINE_HUDMODEL_INTERFACE_VERSION, nullptr));
	ASSERT_NE(render, nullptr);
	host.GetJournal().Clear();
	ModelRenderInfo info = {};
	info.flags = STUDIO_RENDER;
	info.pModel = host.GetModelInfo().GetModel(index);
	// The return value says that the model was accepted, not that it was journaled, so it is 1
	// here too.
	EXPECT_EQ(render->DrawModel(info), 1);
	EXPECT_TRUE(host.GetJournal().OfKind("model").empty());
}

TEST(HostEngineClient, AnswersItsLanguageTheKeysOfCommandsAndSentenceCaptionTexts)
{
	CHostEngineClient engine;
	char language[8];
	engine.GetUILanguage(language, sizeof(language));
	EXPECT_STREQ(language, "english");

	EXPECT_EQ(engine.Key_LookupBinding("+jump"), nullptr) << "no bind table";
	CHostGameUIFuncs bindings;
	engine.SetBindings(&bindings);
	// Space and F1 carry the same command in different case; the lookup must answer with space.
	bindings.SetBinding(KeyCodeOfName("KEY_SPACE"), "+jump");
	bindings.SetBinding(KeyCodeOfName("KEY_F1"), "+JUMP");
	bindings.SetBinding(KeyCodeOfName("KEY_PAD_ENTER"), "kill");
	// A command is found with or without its plus sign, and the key name comes back in lower case
	// without KEY_. A command bound to no key, or an empty one, gives null.
	struct Case
	{
		const char *command;
		const char *key;
	} cases[] = {{"+jump", "space"}, {"jump", "space"}, {"kill", "pad_enter"}, {"+duck", nullptr}, {"", nullptr}};
	for (const Case &c : cases)
	{
		const char *key = engine.Key_LookupBinding(c.command);
		if (c.key)
		{
			EXPECT_STREQ(key, c.key) << c.command;
		}
		else
		{
			EXPECT_EQ(key, nullptr) << c.command;
		}
	}

	CHostSentences sentences;
	// The tab between the two wave names comes back as a space in the caption.
	const char *text = "HEV_AA0 vo/hev_on.wav\tvo/hev_more.wav\nSHORT0 one\n";
	ASSERT_EQ(sentences.Load("sentences.txt", text, strlen(text)), 2);
	char caption[64];
	EXPECT_FALSE(engine.GetSentenceCaptionText(0, caption, sizeof(caption))) << "no store";
	engine.SetSentenceStore(&sentences);
	ASSERT_TRUE(engine.GetSentenceCaptionText(0, caption, sizeof(caption)));
	EXPECT_STREQ(caption, "HEV_AA0 vo/hev_on.wav vo/hev_more.wav");
	// Room for 9 characters and the terminator: the text is cut after "HEV_AA0 v", and the call
	// still succeeds.
	char small[10];
	ASSERT_TRUE(engine.GetSentenceCaptionText(0, small, sizeof(small)));
	EXPECT_STREQ(small, "HEV_AA0 v");
	// Two sentences were loaded, so 2 is the first index past the end. The buffer still holds the
	// earlier caption, so the empty string shows that a failure clears it.
	EXPECT_FALSE(engine.GetSentenceCaptionText(2, caption, sizeof(caption)));
	EXPECT_STREQ(caption, "");
}

// Screen-size fades: a sphere's width on the screen of the view being drawn
// (radius x width / (distance x tan(fov / 2))), against the level's range on
// a 1024-wide screen and the view's on the view's own width, linear between
// the ends (times the fade scale). A 90-degree view looks along +x.
TEST(HostModelInfoClient, ScreenFadesGoLinearlyWithTheProjectedWidth)
{
	CHostModelInfoClient info;
	CHostRenderView view;
	info.SetRenderView(&view);
	const Vector ahead(1000.0f, 0.0f, 0.0f);
	// A width of 5 pixels or less gives 0, and one of 20 or more gives 255, which means no fade.
	info.SetLevelScreenFadeRange(5.0f, 20.0f);
	EXPECT_EQ(info.ComputeLevelScreenFade(ahead, 10.0f, 1.0f), 255) << "no view";
	CViewSetupRecord setup;
	// Half the 1024 pixels that the level's range is measured on, so mixing up the two widths
	// would change the results: a radius of 10 is 10.24 pixels wide there and 5.12 here.
	setup.width = 512;
	setup.height = 384;
	view.Push3DView(setup, 0, nullptr, nullptr);
	// The first row in full: 10 x 1024 / (1000 x tan 45) = 10.24, and (10.24 - 5) / (20 - 5) x 255
	// = 89.08, which gives 89. In the fourth row the scale doubles the range to 10..40, so 0.24 /
	// 30 x 255 = 2.04 gives 2.
	const struct
	{
		float radius, scale;
		int level;
	} cases[] = {
		{10.0f, 1.0f, 89},   // 10.24 pixels of 5..20
		{30.0f, 1.0f, 255},  // wider than the range
		{4.0f, 1.0f, 0},     // narrower
		{10.0f, 2.0f, 2},    // 10.24 of 10..40
		{10.0f, 0.0f, 255},  // no fade scale: no fade
		{2000.0f, 1.0f, 255} // the view inside the sphere
	};
	for (const auto &c : cases)
		EXPECT_EQ(info.ComputeLevelScreenFade(ahead, c.radius, c.scale), c.level) << c.radius << " " << c.scale;
	// The view's range is in its own pixels: 5.12 of 2..8.
	EXPECT_EQ(info.ComputeViewScreenFade(ahead, 10.0f, 1.0f), 255) << "no range yet";
	info.SetViewScreenFadeRange(2.0f, 8.0f);
	// (5.12 - 2) / (8 - 2) x 255 = 132.6, and the expected 132 shows that the fraction is dropped,
	// not rounded.
	EXPECT_EQ(info.ComputeViewScreenFade(ahead, 10.0f, 1.0f), 132);
	view.PopView(nullptr);
	// An orthographic view does not fade.
	setup.ortho = true;
	view.Push3DView(setup, 0, nullptr, nullptr);
	EXPECT_EQ(info.ComputeLevelScreenFade(ahead, 10.0f, 1.0f), 255);
	view.PopView(nullptr);
}

namespace
{
// A client that draws for days keeps as many tool hooks and messages as one
// that drew a minute: the newest, in order.
TEST(HostClientEngineTools, KeepsTheNewestHooksAndMessagesInOrderWithinTheirLimits)
{
	CHostClientEngineTools tools;
	tools.LevelStartBeforeEntities();
	// Two hooks a frame make 200000, and 200002 with the level start and end.
	for (int frame = 0; frame < 100000; ++frame)
	{
		tools.PreRender();
		tools.PostRender();
	}
	tools.LevelEndBeforeEntities();
	const std::vector<std::string> &events = tools.GetEvents();
	EXPECT_LE(events.size(), CHostClientEngineTools::kMaxEvents);
	ASSERT_GE(events.size(), 3u);
	EXPECT_EQ(events.back(), "LevelEndBeforeEntities");
	// Walks backwards from the entry before the last. An even distance from it means PostRender
	// and an odd one PreRender, so one lost or swapped hook fails the check.
	// LevelStartBeforeEntities must have dropped out of the list too.
	for (size_t i = events.size() - 1; i-- > 0;)
		EXPECT_EQ(events[i], (events.size() - 2 - i) % 2 == 0 ? "PostRender" : "PreRender") << i;

	for (int handle = 0; handle < 50000; ++handle)
		tools.PostToolMessage(handle, nullptr);
	const std::vector<std::string> &messages = tools.GetMessages();
	EXPECT_LE(messages.size(), CHostClientEngineTools::kMaxMessages);
	// Dropping old messages may take away up to half of the limit, but not more.
	ASSERT_GE(messages.size(), CHostClientEngineTools::kMaxMessages / 2);
	// The last message is 49999, so with n kept the first is 50000 - n; if 1000 were kept, that
	// would be 49000.
	for (size_t i = 0; i < messages.size(); ++i)
		EXPECT_EQ(messages[i], std::to_string(50000 - messages.size() + i)) << i;

	// A test that clears the lists sees what came after.
	tools.ClearEvents();
	tools.PreRender();
	EXPECT_EQ(tools.GetEvents(), std::vector<std::string>{"PreRender"});
}
} // namespace
