// The host's drawing of the ctg_aim frame at 640 x 480: test_ctg's hall seen
// from the local player by the south wall facing west, with bob's hit boxes
// a hundred units ahead (the world lists built, every face drawn with its
// material and lights, the player model's boxes at its bones), at 1, 2 and
// 8 render threads. Before timing it checks that the frame shows bob and
// the same pixels at every thread count. The same frame with the most
// decals the host keeps (bullet holes spread over the west wall ahead).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "host/core/hostfilesystem.h"
#include "host/render/renderservices.h"
#include "host/studiomodel/studiomodel.h"
#include "host/world/tmap.h"
#include "host/world/world.h"
#include "host/world/worldleaves.h"
#include "pixelsmd5.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
std::string ReadGameFile(const char *name)
{
	std::ifstream in(std::string(ZYR_GAME_DIR) + "/" + name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Fail(const char *what)
{
	fprintf(stderr, "bench_worlddraw: %s\n", what);
	abort();
}

void SetThreads(int threads)
{
	static bool registered = (CHostMaterialSystemHardwareConfig::RegisterSettings(true), true);
	(void)registered;
	if (ConVar *var = GetCVarIF()->FindVar("host_render_threads"))
		var->SetIntValue(threads);
}

struct AimFrame
{
	CHostFileSystem m_Files;
	CHostWorld m_World;
	CHostWorldLeaves m_Leaves;
	CHostMaterialSystem m_Materials;
	CHostRenderView m_View;
	CHostModelRender m_Models;
	std::vector<uint8> m_Player;
	std::vector<Matrix3x4> m_Bones;
	WorldListInfo m_Lists;

	AimFrame()
	{
		if (!m_Files.AddSearchPath(ZYR_GAME_DIR, "GAME"))
			Fail("no game folder");
		const std::string map = ReadGameFile("maps/test_ctg.tmap");
		if (CTmapLoader::Load(map.data(), map.size(), "test_ctg.tmap", "test_ctg", m_World) != 0)
			Fail("test_ctg did not load");
		m_Leaves.SetWorld(&m_World);
		m_Materials.SetFileSystem(&m_Files);
		m_Materials.SetBackBufferSize(640, 480);
		m_View.SetMaterialSystem(&m_Materials);
		m_View.WorldRender().SetWorld(&m_World, &m_Leaves);
		m_Models.SetRenderView(&m_View, nullptr);
		const std::string text = ReadGameFile("models/player.tmdl");
		MdlModel source;
		std::vector<std::string> problems;
		if (!ParseTmdl(text.data(), text.size(), "player.tmdl", source, problems) ||
			!WriteStudioModel(source, m_Player))
			Fail("the player model did not build");
		// Bob stands upright with every bone at his middle, 40 above the
		// floor: his boxes stack about the eye height of the view.
		m_Bones.resize(MAXSTUDIOBONES);
		for (Matrix3x4 &bone : m_Bones)
		{
			bone = {};
			bone[0][0] = bone[1][1] = bone[2][2] = 1.0f;
			bone[0][3] = -40.0f;
			bone[1][3] = -480.0f;
			bone[2][3] = 40.0f;
		}
	}

	void Draw()
	{
		CViewSetupRecord view;
		view.width = 640;
		view.height = 480;
		view.origin = Vector(60.0f, -480.0f, 64.0f);
		view.angles = QAngle(0.0f, 180.0f, 0.0f);
		m_Materials.ClearColor4ub(0, 0, 0, 255);
		m_View.Push3DView(view, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, nullptr, nullptr);
		m_View.BuildWorldLists(m_Lists, false, -1, nullptr);
		m_View.DrawWorldLists(m_Lists, 0x1F, 0.0f);
		m_Models.DrawHitboxSet(reinterpret_cast<const StudioHeader *>(m_Player.data()), 0, m_Bones.data(),
			MAXSTUDIOBONES, "models/player.mdl");
		m_View.PopView(nullptr);
	}
};

AimFrame &Frame()
{
	static AimFrame frame;
	static bool checked = false;
	if (!checked)
	{
		checked = true;
		std::string md5[2];
		for (int run = 0; run < 2; ++run)
		{
			SetThreads(run ? 8 : 1);
			frame.Draw();
			md5[run] = PixelsMd5(frame.m_Materials.BackBuffer().Pixels());
		}
		if (md5[0] != md5[1])
			Fail("the frame differs at 1 and 8 threads");
		if (frame.m_Models.HitboxesDrawn() == 0)
			Fail("no hit box was drawn");
		uint8 middle[3];
		frame.m_Materials.ReadPixels(320, 240, 1, 1, middle, IMAGE_FORMAT_RGB888);
		uint8 player[3];
		CHostWorldRender::ColorFromName("models/player", player);
		if (middle[0] != player[0] || middle[1] != player[1] || middle[2] != player[2])
			Fail("bob is not in the middle of the frame");
	}
	return frame;
}

void BM_AimFrame(benchmark::State &state)
{
	AimFrame &frame = Frame();
	SetThreads(static_cast<int>(state.range(0)));
	for (auto _ : state)
		frame.Draw();
	SetThreads(1);
}
BENCHMARK(BM_AimFrame)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AimFrameWithDecals(benchmark::State &state)
{
	AimFrame &frame = Frame();
	CHostEffects effects;
	effects.SetWorld(&frame.m_World);
	IMaterial *hole = frame.m_Materials.FindMaterial("decals/concrete/shot1", "Decal textures", false, nullptr);
	if (!hole || hole->GetMappingWidth() == 0)
		Fail("no bullet hole material");
	effects.SetDecalMaterials([hole](int) { return hole; });
	EngineModel world{};
	world.m_nType = MODEL_TYPE_BRUSH;
	for (int i = 0; i < CHostEffects::MAX_DECALS; ++i)
	{
		const Vector at(-767.97f, -500.0f + static_cast<float>(i % 64) * 8.0f, 16.0f + static_cast<float>(i / 64) * 6.0f);
		effects.ShootBrushDecal(1, 0, &world, Vector(0, 0, 0), QAngle(0, 0, 0), at, Vector(-1, 0, 0), 0);
	}
	frame.m_View.WorldRender().SetEffects(&effects, nullptr);
	SetThreads(static_cast<int>(state.range(0)));
	const int before = frame.m_View.WorldRender().PolygonsDrawn();
	frame.Draw();
	if (frame.m_View.WorldRender().PolygonsDrawn() - before < CHostEffects::MAX_DECALS)
		Fail("the decals were not drawn");
	for (auto _ : state)
		frame.Draw();
	SetThreads(1);
	frame.m_View.WorldRender().SetEffects(nullptr, nullptr);
}
BENCHMARK(BM_AimFrameWithDecals)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
