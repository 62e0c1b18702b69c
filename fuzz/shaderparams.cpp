// Parameter arrays through the shader library's shaders: any values of any
// type (or missing variables) in any parameter, through InitParams,
// InitInstance and Draw with the recorder, the dynamic-state interface, both
// and neither. Nothing crashes; each call leaves no published state behind;
// a recorded half ends by taking the snapshot and a dynamic one by drawing;
// every constant load stays in its register file. The constants a pass
// sent then run through the host's version of its pixel program at a few
// pixels, NaN and infinite values included (the rasteriser clamps what
// comes out).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "host/render/materialsystem.h"
#include "host/render/shaderprograms.h"
#include "shaders/shadercallrecorder.h"
#include "shaders/shaderlibrary.h"
#include "shaders/screenshaderbase.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
// Reads the input front to back; past its end everything is 0.
class ShaderParamReader
{
public:
	ShaderParamReader(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}
	uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
	float Float()
	{
		uint32_t bits = 0;
		for (int i = 0; i < 4; ++i)
			bits |= static_cast<uint32_t>(Byte()) << (8 * i);
		float value;
		memcpy(&value, &bits, sizeof(value));
		return value;
	}
	int Int() { return static_cast<int>(Byte()) | static_cast<int>(Byte()) << 8 | static_cast<int>(Byte()) << 16 |
		static_cast<int>(Byte()) << 24; }

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nAt = 0;
};

// A variable of each kind a material can hand a shader, from the input.
std::unique_ptr<CHostMaterialVar> MakeVar(const char *name, ShaderParamReader &in)
{
	auto var = std::make_unique<CHostMaterialVar>(name);
	float values[16];
	switch (in.Byte() % 8)
	{
	case 0: break; // undefined
	case 1: var->SetIntValue(in.Int()); break;
	case 2: var->SetFloatValue(in.Float()); break;
	case 3:
	{
		const int count = in.Byte() % 6; // 0 and 5 are clamped
		for (float &value : values)
			value = in.Float();
		var->SetVecValue(values, count);
		break;
	}
	case 4: var->SetStringValue("_rt_FullFrameFB"); break;
	case 5:
		for (float &value : values)
			value = in.Float();
		var->SetMatrixValue(values);
		break;
	case 6: var->SetTextureValue(nullptr); break;
	default: return nullptr; // a missing variable
	}
	return var;
}

// Every constant entry of the log names a register inside its file.
void CheckConstants(CShaderCallRecorder &calls)
{
	for (const char *prefix : {"vsconst ", "psconst "})
	{
		const int limit = prefix[0] == 'v' ? 256 : 32;
		for (const std::string &entry : calls.Entries(prefix))
		{
			int first = -1, count = -1;
			FuzzCheck(sscanf(entry.c_str() + strlen(prefix), "%d %d", &first, &count) == 2);
			FuzzCheck(first >= 0 && count >= 1 && first + count <= limit);
		}
	}
}

void CheckCleared()
{
	FuzzCheck(!CScreenShaderBase::Params() && !CScreenShaderBase::Shadow() && !CScreenShaderBase::Dynamic() &&
		!CScreenShaderBase::ShaderInit() && !CScreenShaderBase::TextureGroupName() &&
		CScreenShaderBase::DrawFlags() == 0);
}

// The registers the dynamic half loaded, from the log's entries.
void LoadConstants(CShaderCallRecorder &calls, HostProgramInputs &inputs)
{
	for (const std::string &entry : calls.Log())
	{
		const bool vertex = entry.rfind("vsconst ", 0) == 0;
		if (!vertex && entry.rfind("psconst ", 0) != 0)
			continue;
		const char *p = entry.c_str() + 8;
		char *end = nullptr;
		const long first = strtol(p, &end, 10);
		const long count = strtol(end, &end, 10);
		float *registers = vertex ? inputs.m_VertexConstants[first] : inputs.m_PixelConstants[first];
		for (long i = 0; i < count * 4; ++i)
			registers[i] = strtof(end, &end);
	}
}

// The pixel program the pass recorded, over a few pixels with the fuzzed
// constants and a small texture on every sampler.
void RunPixelProgram(const std::string &program, const HostProgramInputs &inputs)
{
	const HostPixelProgram shade = FindPixelProgram(program.c_str());
	FuzzCheck(shade != nullptr);
	const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	for (int i = 0; i < 5; ++i)
	{
		const float u = 0.25f * static_cast<float>(i), v = 1.0f - u;
		float rgba[4];
		shade(&inputs, i, i, u, v, white, rgba);
		(void)rgba;
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	ShaderParamReader in(data, size);
	CShaderCallRecorder calls;
	calls.m_nDXLevel = in.Byte() & 1 ? 79 : 90;
	calls.m_nBlendMatrices = in.Byte() % 4;
	calls.m_bNoTransparency = in.Byte() & 1;
	calls.m_nBones = in.Byte() % 4;
	CShaderLibrary *library = CShaderLibrary::Instance();
	FuzzCheck(library->ConnectInterfaces(CShaderCallRecorder::Factory));
	IShader *shader = library->ShaderAt(in.Byte() % library->CountShaders());
	FuzzCheck(shader != nullptr);

	std::vector<std::unique_ptr<CHostMaterialVar>> vars;
	std::vector<IMaterialVar *> params;
	for (int i = 0; i < shader->GetParamCount(); ++i)
	{
		vars.push_back(MakeVar(shader->GetParamName(i), in));
		params.push_back(vars.back().get());
	}
	(void)shader->GetFallbackShaderName(params.data());
	(void)shader->ComputeBlendBits(params.data(), in.Byte() & 1);
	shader->InitParams(params.data(), "fuzz/material");
	CheckCleared();
	shader->InitInstance(params.data(), &calls, "fuzz/material", "Other textures");
	CheckCleared();

	// The recorded half, the dynamic half, both and neither.
	const int flags = in.Int();
	calls.Log().clear();
	shader->Draw(params.data(), flags, &calls, nullptr);
	CheckCleared();
	FuzzCheck(!calls.Log().empty() && calls.Log().front() == "default" && calls.Log().back() == "snapshot");
	const std::vector<std::string> pixelPrograms = calls.Entries("ps ");

	calls.Log().clear();
	shader->Draw(params.data(), flags, nullptr, &calls);
	CheckCleared();
	FuzzCheck(!calls.Log().empty() && calls.Log().back() == "draw");
	CheckConstants(calls);

	// What the dynamic half sent, through the host's program.
	HostProgramInputs inputs;
	const uint8 texels[16] = {0, 64, 128, 255, 255, 128, 64, 0, 10, 20, 30, 40, 200, 100, 50, 25};
	RasterTexture texture;
	texture.m_pRGBA = texels;
	texture.m_nWidth = 2;
	texture.m_nHeight = 2;
	texture.m_bClamp = in.Byte() & 1;
	for (int s = 0; s < HostProgramInputs::SAMPLERS; ++s)
	{
		inputs.m_bBound[s] = in.Byte() & 1;
		inputs.m_Samplers[s].Prepare(texture);
	}
	LoadConstants(calls, inputs);
	if (!pixelPrograms.empty())
		RunPixelProgram(pixelPrograms.back().substr(3, pixelPrograms.back().rfind(' ') - 3), inputs);

	calls.Log().clear();
	shader->Draw(params.data(), flags, &calls, &calls);
	CheckCleared();
	FuzzCheck(calls.Log().back() == "snapshot");
	shader->Draw(params.data(), flags, nullptr, nullptr);
	CheckCleared();
	library->DisconnectInterfaces();
	return 0;
}
