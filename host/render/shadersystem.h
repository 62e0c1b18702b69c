// The material system's side of the shader library (visionfx_shaders.so):
// it loads the library, connects it ("ShaderSystem002",
// "VMaterialSystemConfig002", "MaterialSystemHardwareConfig012" and
// "VEngineCvar002", the console registry) and lists its shaders; a material
// whose shader is one of them is drawn by it.
//
// Per material, on its first draw: the shader's fallback (a DirectX level
// below the shader's wants "Wireframe": the material takes that shader and
// the host draws it), then InitParams and InitInstance (each texture
// parameter naming a texture or render target becomes that texture). The
// parameter array holds the material's own variable for each parameter it
// has, else a variable of the instance's own holding the parameter's
// default (textures have none). The recorded half runs on the first draw
// and again whenever a variable of the material changed since; the dynamic
// half runs on every draw and ends in DrawSnapshot, which runs the host's
// programs of the recorded names (host/render/shaderprograms.h) over the
// primitives. A program the host does not have is reported once by name
// and the draw makes no pixels.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/imaterialsystemconfig.h"
#include "engine/ishaderapi.h"
#include "game/ishaderdll.h"
#include "host/core/hostapi.h"
#include "host/render/shaderprograms.h"
#include "tier0/sys.h"

class CHostMaterial;
class CHostMaterialSystem;
class CHostMaterialVar;
class IMaterialSystemHardwareConfig;
class ITexture;

class HOST_API CHostMaterialSystemConfig final : public IMaterialSystemConfig
{
public:
	bool NoTransparency() const override { return m_bNoTransparency; }
	void SetNoTransparency(bool on) { m_bNoTransparency = on; }

private:
	bool m_bNoTransparency = false;
};

// The fixed state a pass recorded.
struct HostShaderSnapshot
{
	bool m_bDepthTest = true;
	bool m_bDepthWrite = true;
	bool m_bAlphaWrite = false;
	bool m_bBlend = false;
	int m_nBlendSource = SHADER_BLEND_ONE;
	int m_nBlendDest = SHADER_BLEND_ZERO;
	bool m_bCull = true;
	bool m_bLines = false;
	bool m_bSRGBWrite = false;
	bool m_bSamplers[HostProgramInputs::SAMPLERS] = {};
	unsigned int m_nVertexFormat = 0;
	std::string m_VertexProgram;
	std::string m_PixelProgram;

	// Back to the defaults, keeping the names' storage (recording again
	// allocates nothing).
	void Reset()
	{
		std::string vertexProgram = std::move(m_VertexProgram), pixelProgram = std::move(m_PixelProgram);
		*this = HostShaderSnapshot();
		vertexProgram.clear();
		pixelProgram.clear();
		m_VertexProgram = std::move(vertexProgram);
		m_PixelProgram = std::move(pixelProgram);
	}
};

// What DrawSnapshot draws: the primitives the material system was asked
// to draw when it called the shader.
struct HostShaderPrimitives
{
	int m_nKind;                               // MATERIAL_POINTS, _LINES or _TRIANGLES
	std::vector<RasterVertex> *m_pVertices;
	const std::vector<int> *m_pIndices;
	const float *m_pNormals;                    // x, y, z per vertex, or null
	bool m_bScreenSpace;
};

class HOST_API CHostShaderSystem final : public IShaderSystem,
										 public IShaderShadow,
										 public IShaderDynamicAPI,
										 public IShaderInit
{
public:
	explicit CHostShaderSystem(CHostMaterialSystem *materials) : m_pMaterials(materials) {}
	~CHostShaderSystem();
	CHostShaderSystem(const CHostShaderSystem &) = delete;
	CHostShaderSystem &operator=(const CHostShaderSystem &) = delete;

	// Loads and connects the library (one at a time; false with a warning
	// when it cannot be loaded, lacks "ShaderDLL002" or fails to connect).
	bool LoadLibrary(const char *path);
	// Disconnects and unloads it (its console entries go first).
	void UnloadLibrary();
	bool IsLoaded() const { return m_pLibrary != nullptr; }
	// The library's shaders in its order.
	const std::vector<IShader *> &Shaders() const { return m_Shaders; }
	// The library's shader of that name (case ignored), or null.
	IShader *FindShader(const char *name) const;
	CHostMaterialSystemConfig &Config() { return m_Config; }
	// What the library gets for "MaterialSystemHardwareConfig012".
	void SetHardwareConfig(IMaterialSystemHardwareConfig *config) { m_pHardwareConfig = config; }

	// Draws primitives with a material of a library shader; false when the
	// material's shader is not one (nothing done).
	bool DrawMaterial(CHostMaterial &material, const HostShaderPrimitives &primitives);
	// How often a material's recorded half ran (tests).
	int RecordCount(const CHostMaterial *material) const;
	const HostShaderSnapshot *Snapshot(const CHostMaterial *material) const;
	// The constants and textures of the last draw.
	const HostProgramInputs &LastInputs() const { return m_Inputs; }

	// The factory handed to the library.
	static void *Factory(const char *name, int32 *status);

	// IShaderSystem
	void BindTexture(int sampler, ITexture *texture) override;
	void TakeSnapshot() override;
	void DrawSnapshot() override;
	// IShaderShadow
	void SetDefaultState() override { m_Recording.Reset(); }
	void DepthFunc(ShaderDepthFunc_t) override {}
	void EnableDepthWrites(bool enable) override { m_Recording.m_bDepthWrite = enable; }
	void EnableDepthTest(bool enable) override { m_Recording.m_bDepthTest = enable; }
	void EnablePolyOffset(bool) override {}
	void EnableAlphaWrites(bool enable) override { m_Recording.m_bAlphaWrite = enable; }
	void EnableBlending(bool enable) override { m_Recording.m_bBlend = enable; }
	void BlendFunc(ShaderBlendFactor_t source, ShaderBlendFactor_t destination) override
	{
		m_Recording.m_nBlendSource = source;
		m_Recording.m_nBlendDest = destination;
	}
	void PolyMode(ShaderPolyModeFace_t, ShaderPolyMode_t mode) override
	{
		m_Recording.m_bLines = mode == SHADER_POLYMODE_LINE;
	}
	void EnableCulling(bool enable) override { m_Recording.m_bCull = enable; }
	void VertexShaderVertexFormat(unsigned int flags, int, const int *, int, int) override
	{
		m_Recording.m_nVertexFormat = flags;
	}
	void SetVertexShader(const char *name, int) override { m_Recording.m_VertexProgram = name ? name : ""; }
	void SetPixelShader(const char *name, int) override { m_Recording.m_PixelProgram = name ? name : ""; }
	void EnableSRGBWrite(bool enable) override { m_Recording.m_bSRGBWrite = enable; }
	void EnableVertexBlend(bool) override {}
	void EnableTexture(int sampler, bool enable) override;
	// IShaderDynamicAPI
	void SetVertexShaderConstant(int firstRegister, const float *values, int count, bool force) override;
	void SetPixelShaderConstant(int firstRegister, const float *values, int count, bool force) override;
	void GetWorldSpaceCameraPosition(float *position4) const override;
	int GetCurrentNumBones() const override { return 0; }
	void SetVertexShaderIndex(int) override {}
	void SetPixelShaderIndex(int) override {}
	// IShaderInit
	void LoadTexture(IMaterialVar *var, const char *textureGroup) override;

private:
	struct Instance
	{
		IShader *m_pShader = nullptr;
		bool m_bInitialised = false;
		int m_nRecords = 0;
		uint64 m_nRecordedChanges = ~uint64(0);
		// Variables holding the defaults of parameters the material lacks.
		std::vector<std::unique_ptr<CHostMaterialVar>> m_Defaults;
		std::vector<IMaterialVar *> m_Params;
		HostShaderSnapshot m_Snapshot;
	};

	// The parameter array for this draw; false when the shader gave way to
	// its fallback.
	bool Prepare(CHostMaterial &material, Instance &instance);
	static uint64 ChangesOf(const CHostMaterial &material);
	bool ReportOnce(const std::string &program);

	CHostMaterialSystem *m_pMaterials;
	IMaterialSystemHardwareConfig *m_pHardwareConfig = nullptr;
	CHostMaterialSystemConfig m_Config;
	SysModuleHandle m_pModule = nullptr;
	IShaderDLL *m_pLibrary = nullptr;
	std::vector<IShader *> m_Shaders;
	std::unordered_map<const CHostMaterial *, Instance> m_Instances;
	HostShaderSnapshot m_Recording;
	// The instance and primitives of the call in progress.
	Instance *m_pCurrent = nullptr;
	const HostShaderPrimitives *m_pPrimitives = nullptr;
	HostProgramInputs m_Inputs;
	ITexture *m_pBound[HostProgramInputs::SAMPLERS] = {};
	std::vector<std::string> m_Reported;
	std::vector<RasterVertex> m_ProgramVertices;
};
