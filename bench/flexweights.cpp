// A client face's flex weights once a drawn frame: 30 controllers, 30 flex
// descriptors each driven by a rule of five operations (two controllers
// fetched, scaled and summed), the blink running and smoothing on, as
// C_BaseFlex::BuildFlexWeights runs them. Lip-sync phonemes are not part of
// the figure (the client has no voice source yet). Before timing, the
// weights are checked against the rules.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/animation/baseflex.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"

namespace
{
constexpr int kControllers = 30;

MdlModel Face()
{
	MdlModel model;
	model.name = "face.mdl";
	MdlBone root;
	root.name = "root";
	model.bones.push_back(root);
	MdlAnimation still;
	still.name = "still";
	model.animations.push_back(still);
	MdlSequence idle;
	idle.label = "idle";
	model.sequences.push_back(idle);
	for (int i = 0; i < kControllers; i++)
	{
		model.flexDescs.push_back("d" + std::to_string(i));
		MdlFlexController controller;
		controller.name = i == 0 ? "blink" : "c" + std::to_string(i);
		model.flexControllers.push_back(controller);
		// d_i = 0.75 c_i + 0.25 c_(i+1)
		auto op = [](int32 code, int index, float value) {
			MdlFlexOp o;
			o.op = code;
			o.index = index;
			o.value = value;
			return o;
		};
		MdlFlexRule rule;
		rule.flex = i;
		rule.ops = {op(STUDIO_FETCH1, i, 0), op(STUDIO_CONST, 0, 0.75f), op(STUDIO_MUL, 0, 0),
			op(STUDIO_FETCH1, (i + 1) % kControllers, 0), op(STUDIO_CONST, 0, 0.25f), op(STUDIO_MUL, 0, 0),
			op(STUDIO_ADD, 0, 0)};
		model.flexRules.push_back(rule);
	}
	return model;
}

void BM_BuildFlexWeights(benchmark::State &state)
{
	std::vector<uint8> bytes;
	if (!WriteStudioModel(Face(), bytes))
		abort();
	StudioModelHeader header(nullptr);
	header.Attach(reinterpret_cast<const StudioHeader *>(bytes.data()));
	CEngineGlobals globals{};
	globals.m_flFrameTime = 1.0f / 60.0f;
	CEngineGlobals *saved = gpGlobals;
	gpGlobals = &globals;
	C_BaseFlex face;
	face.AttachFlexModel(&header);
	for (int i = 0; i < kControllers; i++)
		face.m_flexWeight[i] = static_cast<float>(i) / kControllers;
	float weights[kControllers];
	face.BuildFlexWeights(kControllers, weights);
	for (int i = 1; i + 1 < kControllers; i++)
	{
		const float expected = 0.75f * face.m_flexWeight[i] + 0.25f * face.m_flexWeight[i + 1];
		if (std::fabs(weights[i] - expected) > 1e-5f)
			abort();
	}
	int frame = 0;
	for (auto _ : state)
	{
		globals.m_flCurTime = frame * (1.0f / 60.0f);
		if (frame % 30 == 0)
			face.m_blinktoggle ^= 1;
		face.BuildFlexWeights(kControllers, weights);
		benchmark::DoNotOptimize(weights);
		++frame;
	}
	gpGlobals = saved;
}
BENCHMARK(BM_BuildFlexWeights);
} // namespace

BENCHMARK_MAIN();
