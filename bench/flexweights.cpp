// A client face's flex weights once a drawn frame: 30 controllers, 30 flex
// descriptors each driven by a rule of five operations (two controllers
// fetched, scaled and summed), the blink running and smoothing on, as
// C_BaseFlex::BuildFlexWeights runs them; then the same face speaking: a
// voice source's sentence of 40 phonemes over 4 s with an emphasis curve,
// each phoneme's normal, weak or strong shape moving three controllers.
// Before timing, the weights are checked against the rules.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/animation/baseflex.h"
#include "client/core/engineinterfaces.h"
#include "engine/ifilesystem.h"
#include "engine/edict.h"
#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/sound/speechsentence.h"
#include "host/core/clientservices.h"
#include "host/studiomodel/expressionfile.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "memoryfilesystem.h"

extern IFileSystem *g_pFullFileSystem;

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

// The face on its model, with the client's clock at 60 frames a second
// (the library's clock is given back at the end).
struct FaceRig
{
	FaceRig()
	{
		if (!WriteStudioModel(Face(), bytes))
			abort();
		header.Attach(reinterpret_cast<const StudioHeader *>(bytes.data()));
		globals.m_flFrameTime = 1.0f / 60.0f;
		saved = gpGlobals;
		gpGlobals = &globals;
		face.AttachFlexModel(&header);
	}
	~FaceRig() { gpGlobals = saved; }

	std::vector<uint8> bytes;
	StudioModelHeader header{nullptr};
	CEngineGlobals globals{};
	CEngineGlobals *saved = nullptr;
	C_BaseFlex face;
};

void BM_BuildFlexWeights(benchmark::State &state)
{
	FaceRig rig;
	CEngineGlobals &globals = rig.globals;
	C_BaseFlex &face = rig.face;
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
}
BENCHMARK(BM_BuildFlexWeights);

// The three phoneme classes: 10 phoneme codes, each shape three
// controllers (the strong and weak files for every other code).
std::string PhonemeFile(const char *name, int step)
{
	std::string text = "tvfe 1\n";
	for (int i = 1; i < kControllers; i++)
		text += "key c" + std::to_string(i) + "\n";
	for (int code = 0; code < 10; code += step)
	{
		const std::string shape = "p" + std::to_string(code);
		text += "expression " + shape;
		for (int k = 0; k < 3; k++)
			text += " c" + std::to_string(1 + (code * 3 + k) % (kControllers - 1)) + " 0.5";
		text += "\nindex " + std::to_string(code) + " " + shape + "\n";
	}
	return text;
}

void BM_BuildFlexWeightsSpeaking(benchmark::State &state)
{
	CMemoryFileSystem files;
	const struct
	{
		const char *name;
		int step;
	} classes[] = {{"phonemes", 1}, {"phonemes_weak", 2}, {"phonemes_strong", 2}};
	for (const auto &c : classes)
	{
		const std::string text = PhonemeFile(c.name, c.step);
		std::vector<uint8> vfe;
		std::vector<std::string> problems;
		if (!WriteExpressionFile(text.c_str(), text.size(), c.name, vfe, problems))
			abort();
		files.AddFile(std::string("expressions/") + c.name + ".vfe", std::string(vfe.begin(), vfe.end()), "GAME");
	}
	IFileSystem *savedFiles = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	g_FlexSceneFileManager.InitSystem();

	CSpeechSentence sentence;
	for (int i = 0; i < 40; i++)
		sentence.AddRuntimeTiming(CSpeechPhonemeTiming{i * 0.1f, (i + 1) * 0.1f, static_cast<uint16>(i % 10)});
	for (int i = 0; i <= 8; i++)
		sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{i * 0.5f, (i % 3) * 0.45f, false});
	CHostEngineClient voices;
	voices.SetSentence(1, &sentence, 4.0f);
	IEngineClient *savedEngine = engine;
	engine = &voices;

	FaceRig rig;
	CEngineGlobals &globals = rig.globals;
	C_BaseFlex &face = rig.face;
	face.m_Mouth.m_nVoiceSources = 1;
	face.m_Mouth.m_VoiceSources[0] = CVoiceSource{0.25f, 1};
	float weights[kControllers];
	// Speaking moves the mouth: some weight beyond the silent face's.
	face.BuildFlexWeights(kControllers, weights);
	float sum = 0.0f;
	for (float w : weights)
		sum += w;
	if (sum <= 0.0f)
		abort();
	int frame = 0;
	for (auto _ : state)
	{
		globals.m_flCurTime = frame * (1.0f / 60.0f);
		face.m_Mouth.m_VoiceSources[0].m_flElapsed = std::fmod(frame * (1.0f / 60.0f), 4.0f);
		face.BuildFlexWeights(kControllers, weights);
		benchmark::DoNotOptimize(weights);
		++frame;
	}
	engine = savedEngine;
	g_FlexSceneFileManager.ShutdownSystem();
	g_pFullFileSystem = savedFiles;
}
BENCHMARK(BM_BuildFlexWeightsSpeaking);
} // namespace
