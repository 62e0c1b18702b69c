// Stand-ins for everything the material system hands the shader library,
// each call written to one log as text, in order ("depthtest 0",
// "vsconst 38 1 0 0 0 0 1 0 0", "bind 0 dev/noise", "snapshot", "draw").
// The factory answers the interfaces a test leaves in (all by default).
//
//   CShaderCallRecorder calls;                      // DirectX level 90
//   CShaderLibrary::Instance()->ConnectInterfaces(CShaderCallRecorder::Factory);
//   shader->Draw(params, 0, &calls, nullptr);       // calls.Log() holds the record
//
// Only one recorder answers the factory at a time (the newest); a test
// disconnects the library before its recorder goes.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "engine/imaterialsystemconfig.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/ishaderapi.h"
#include "engine/itexture.h"

// Poses as six of the material system's interfaces in one object and writes the calls that set,
// bind or draw something to a single text log, so a test can check their order across interfaces.
// Code under test reaches it in two ways. Factory looks up the registered recorder and answers the
// system, hardware and configuration interfaces by name, while the shadow, dynamic and init
// interfaces have no name there and are passed as pointers. Queries leave no entry; they are
// answered from constants or from the public fields as they stand at the call, so a test sets
// those fields first.
class CShaderCallRecorder final : public IShaderShadow,
								  public IShaderDynamicAPI,
								  public IShaderSystem,
								  public IShaderInit,
								  public IMaterialSystemHardwareConfig,
								  public IMaterialSystemConfig
{
public:
	CShaderCallRecorder() { Current() = this; }
	~CShaderCallRecorder()
	{
		// Lifetimes can overlap: an older recorder destroyed after a newer one was made must not
		// unregister the newer. When the registered one goes, the slot becomes null and does not
		// fall back to an older recorder still alive.
		if (Current() == this)
			Current() = nullptr;
	}

	// What the factory answers: each interface's name in omitted is left out.
	std::vector<std::string> m_Omitted;
	// Not owned. While it is null the factory reports the console interface as not found, even
	// when m_Omitted does not list it.
	ICvar *m_pCvar = nullptr;
	int m_nDXLevel = 90;
	int m_nBlendMatrices = 4;
	bool m_bNoTransparency = false;
	int m_nBones = 0;
	float m_CameraPosition[4] = {1.0f, 2.0f, 3.0f, 1.0f};

	// Returned by reference, so a test can clear the log between two passes and check each alone.
	std::vector<std::string> &Log() { return m_Log; }
	// The log's entries that start with prefix.
	std::vector<std::string> Entries(const char *prefix) const
	{
		std::vector<std::string> found;
		for (const std::string &entry : m_Log)
		{
			// An entry shorter than the prefix does not match. The prefix is not a whole word:
			// "ps" also finds "psconst" and "psindex" entries, while "ps " with its space finds
			// just the shader selections.
			if (entry.compare(0, strlen(prefix), prefix) == 0)
				found.push_back(entry);
		}
		return found;
	}

	static void *Factory(const char *name, int32 *status)
	{
		CShaderCallRecorder *self = Current();
		void *found = self ? self->Find(name) : nullptr;
		// The status is 0 for found and 1 for not found, and a caller may pass null for it. With
		// no recorder alive the answer is also "not found".
		if (status)
			*status = found ? 0 : 1;
		return found;
	}

	// IShaderShadow
	void SetDefaultState() override { Add("default"); }
	void DepthFunc(ShaderDepthFunc_t function) override { Add("depthfunc", function); }
	void EnableDepthWrites(bool enable) override { Add("depthwrites", enable); }
	void EnableDepthTest(bool enable) override { Add("depthtest", enable); }
	void EnablePolyOffset(bool enable) override { Add("polyoffset", enable); }
	void EnableAlphaWrites(bool enable) override { Add("alphawrites", enable); }
	void EnableBlending(bool enable) override { Add("blending", enable); }
	void BlendFunc(ShaderBlendFactor_t source, ShaderBlendFactor_t destination) override
	{
		Add("blendfunc", source, destination);
	}
	void PolyMode(ShaderPolyModeFace_t face, ShaderPolyMode_t mode) override { Add("polymode", face, mode); }
	void EnableCulling(bool enable) override { Add("culling", enable); }
	void VertexShaderVertexFormat(unsigned int flags, int texCoordCount, const int *texCoordDimensions,
		int boneWeights, int userDataSize) override
	{
		char text[96];
		// The longest text these five fields can make is well under 96 characters. The dimensions
		// are logged only as given or not, so flags 0x3, one coordinate, a null array and no
		// weights or user data give "format 0x3 1 nodims 0 0".
		snprintf(text, sizeof(text), "format 0x%x %d %s %d %d", flags, texCoordCount,
			texCoordDimensions ? "dims" : "nodims", boneWeights, userDataSize);
		m_Log.push_back(text);
	}
	void SetVertexShader(const char *name, int staticIndex) override
	{
		m_Log.push_back(std::string("vs ") + name + " " + std::to_string(staticIndex));
	}
	void SetPixelShader(const char *name, int staticIndex) override
	{
		m_Log.push_back(std::string("ps ") + name + " " + std::to_string(staticIndex));
	}
	void EnableSRGBWrite(bool enable) override { Add("srgb", enable); }
	void EnableVertexBlend(bool enable) override { Add("vertexblend", enable); }
	void EnableTexture(int sampler, bool enable) override { Add("sampler", sampler, enable); }

	// IShaderDynamicAPI
	void SetVertexShaderConstant(int firstRegister, const float *values, int count, bool force) override
	{
		// The force flag is not logged; calls that differ only in it leave equal entries.
		AddConstants("vsconst", firstRegister, values, count);
	}
	void SetPixelShaderConstant(int firstRegister, const float *values, int count, bool force) override
	{
		AddConstants("psconst", firstRegister, values, count);
	}
	void GetWorldSpaceCameraPosition(float *position4) const override
	{
		// Copies all four floats, so the caller's array needs room for the fourth as well.
		memcpy(position4, m_CameraPosition, sizeof(m_CameraPosition));
	}
	int GetCurrentNumBones() const override { return m_nBones; }
	void SetVertexShaderIndex(int index) override { Add("vsindex", index); }
	void SetPixelShaderIndex(int index) override { Add("psindex", index); }

	// IShaderSystem
	void BindTexture(int sampler, ITexture *texture) override
	{
		// The name is copied into the entry now, so the texture need not outlive the log.
		m_Log.push_back("bind " + std::to_string(sampler) + " " + (texture ? texture->GetName() : "null"));
	}
	void TakeSnapshot() override { m_Log.push_back("snapshot"); }
	void DrawSnapshot() override { m_Log.push_back("draw"); }

	// IShaderInit
	void LoadTexture(IMaterialVar *var, const char *textureGroup) override
	{
		// Only the request is recorded; the variable is given no texture here.
		m_Log.push_back(std::string("load ") + var->GetName() + " " + (textureGroup ? textureGroup : "null"));
	}

	// IMaterialSystemHardwareConfig
	int GetDXSupportLevel() const override { return m_nDXLevel; }
	bool SupportsPixelShaders_2_0() const override { return true; }
	HDRType_t GetHDRType() const override { return HDR_TYPE_NONE; }
	int MaxBlendMatrices() const override { return m_nBlendMatrices; }

	// IMaterialSystemConfig
	bool NoTransparency() const override { return m_bNoTransparency; }

private:
	static CShaderCallRecorder *&Current()
	{
		// A static inside the function gives all sources that include this header the same slot
		// without a definition in a source file.
		static CShaderCallRecorder *current = nullptr;
		return current;
	}

	void *Find(const char *name)
	{
		// Checked before the names below, by exact spelling, so an omission also hides a console
		// interface that m_pCvar supplies.
		for (const std::string &omitted : m_Omitted)
		{
			if (omitted == name)
				return nullptr;
		}
		// The cast has to come before the conversion to void pointer: each base sits at its own
		// offset in the object, and a plain "this" would be read through the wrong function table.
		if (!strcmp(name, SHADER_SYSTEM_INTERFACE_VERSION))
			return static_cast<IShaderSystem *>(this);
		if (!strcmp(name, MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION))
			return static_cast<IMaterialSystemHardwareConfig *>(this);
		if (!strcmp(name, MATERIALSYSTEM_CONFIG_VERSION))
			return static_cast<IMaterialSystemConfig *>(this);
		if (!strcmp(name, CVAR_INTERFACE_VERSION_SHADER))
			return m_pCvar;
		return nullptr;
	}

	// Switches and enumerations arrive as integers and are logged as numbers, so EnableTexture(2,
	// true) becomes "sampler 2 1".
	void Add(const char *what, int a) { m_Log.push_back(std::string(what) + " " + std::to_string(a)); }
	void Add(const char *what, int a, int b)
	{
		m_Log.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
	}
	void Add(const char *what) { m_Log.push_back(what); }
	void AddConstants(const char *what, int first, const float *values, int count)
	{
		std::string text = std::string(what) + " " + std::to_string(first) + " " + std::to_string(count);
		char number[32];
		// The count is in registers of four floats, so values must hold count * 4 of them.
		// Register 5, count 1 and 1, 0.5, 0, 0 give "psconst 5 1 1 0.5 0 0"; %g drops trailing
		// zeros and keeps six significant digits.
		for (int i = 0; i < count * 4; ++i)
		{
			snprintf(number, sizeof(number), " %g", values[i]);
			text += number;
		}
		m_Log.push_back(text);
	}

	std::vector<std::string> m_Log;
};
