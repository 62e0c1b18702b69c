// The host's material system: materials from game/materials/NAME.tmat (our
// key-value text, host/TMAT.md) or from key values the client builds,
// their typed variables, textures from game/materials/NAME.tga, procedural
// textures and render targets in any image format, the engine's named
// targets, and the render state (target and viewport stack, clears, pixel
// reads, fog, tone-mapping scale). Pixels live in each target's own format
// (a target whose format converts channel by channel is drawn in an RGBA8888
// working copy and encoded when read: CHostTexture::UsesWorkingCopy); the
// back buffer is RGBA8888 with a float depth per pixel.
//
// The hardware configuration answers from the host's settings
// "host_mat_dxlevel" (90), "host_mat_hdrtype" (0) and
// "host_mat_refuse_hdr_targets" (0: RGBA16161616 and RGBA16161616F render
// targets are made; 1: they are refused, as on hardware without them).
//
// Objects live as long as the material system: reference counts are kept
// (tests read them) but reaching 0 frees nothing, so a pointer handed out
// never dangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "host/core/hostapi.h"
#include "host/render/hostmesh.h"
#include "host/render/rasterizer.h"
#include "host/render/shaderprograms.h"
#include "tier1/imageformat.h"
#include "tier1/interface.h"
#include "tier1/vector.h"

class CHostColorCorrectionSystem;
class CHostFileSystem;
class CHostJournal;
class CHostShaderSystem;
class IFileSystem;
class IMaterialProxy;
class KeyValues;
struct HostShaderPrimitives;
struct HostShaderSnapshot;

class HOST_API CHostMaterialSystemHardwareConfig final : public IMaterialSystemHardwareConfig
{
public:
	int GetDXSupportLevel() const override;
	bool SupportsPixelShaders_2_0() const override;
	HDRType_t GetHDRType() const override;
	int MaxBlendMatrices() const override { return 4; }
	// host_mat_refuse_hdr_targets.
	bool RefusesHdrTargets() const;
	// Registers (or removes) the three settings with the console.
	static void RegisterSettings(bool registering);
};

class HOST_API CHostTexture final : public ITexture
{
public:
	CHostTexture(const char *name, int width, int height, ImageFormat format, bool renderTarget, bool withDepth);

	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override;
	const char *GetName() const override { return m_Name.c_str(); }
	int GetActualWidth() override { return m_nWidth; }
	int GetActualHeight() override { return m_nHeight; }
	int GetImageFormat() const override { return m_Format; }
	bool IsRenderTarget() const override { return m_bRenderTarget; }

	int References() const { return m_nReferences; }
	// Gives the texture a new size and fresh zeroed pixels (and far depth
	// when it has depth): the engine's targets that follow the screen.
	void Resize(int width, int height);
	int Width() const { return m_nWidth; }
	int Height() const { return m_nHeight; }
	ImageFormat Format() const { return m_Format; }
	// The top level's pixels in the texture's format (mips follow them for
	// loaded textures), and the depth of a target that has one (empty
	// otherwise). Pixels drawn into the working copy are encoded into the
	// format first; the changing form drops the decoded and working copies.
	std::vector<uint8> &Pixels()
	{
		MakeStorage();
		EncodeWorking();
		m_Decoded.clear();
		m_bWorkingCurrent = false;
		return m_Pixels;
	}
	const std::vector<uint8> &Pixels() const
	{
		MakeStorage();
		EncodeWorking();
		return m_Pixels;
	}
	std::vector<float> &Depth()
	{
		MakeStorage();
		return m_Depth;
	}
	// A DXT1 or DXT5 texture's mip chain decoded to RGBA8888 (made on first
	// use and kept until the pixels change); empty for other formats.
	const std::vector<uint8> &DecodedMips();

	// A render target whose format converts to and from RGBA8888 channel by
	// channel (HasWorkingFormat) is drawn, cleared, copied into and sampled
	// in an RGBA8888 working copy that holds, pixel for pixel, what decoding
	// its pixels gives (each write is rounded to what the format keeps), so
	// that a frame of draws converts nothing; the format's pixels are encoded
	// from it only when they are read.
	bool UsesWorkingCopy() const { return m_bRenderTarget && HasWorkingFormat(m_Format); }
	static bool HasWorkingFormat(ImageFormat format);
	// Whether the working copy holds the pixels now (else it must be decoded
	// from them before use).
	bool WorkingCurrent() const { return m_bWorkingCurrent; }
	// The working copy's storage (width x height x 4 bytes once sized).
	std::vector<uint8> &WorkingStorage() { return m_Working; }
	// The working copy now holds the pixels (decoded from them, nothing
	// written yet).
	void SetWorkingCurrent() { m_bWorkingCurrent = true; }
	// The working copy was written: the format's pixels are encoded from it
	// when next read.
	void WorkingWritten()
	{
		m_bWorkingCurrent = true;
		m_bPixelsBehind = true;
	}

private:
	std::string m_Name;
	int m_nWidth;
	int m_nHeight;
	ImageFormat m_Format;
	bool m_bRenderTarget;
	bool m_bWithDepth;
	int m_nReferences = 0;
	// Encodes the working copy into the pixels when it was written since.
	void EncodeWorking() const;
	// Makes the zeroed pixels (and far depth) a new size asked for, on their
	// first use: a host makes a dozen screen-sized targets that most runs
	// never draw into.
	void MakeStorage() const
	{
		if (m_bStorageDue)
			MakeDueStorage();
	}
	void MakeDueStorage() const;
	mutable bool m_bStorageDue = false;

	// Encoded from the working copy when read (the copy is the pixels' truth
	// while they are behind it).
	mutable std::vector<uint8> m_Pixels;
	mutable std::vector<float> m_Depth;
	std::vector<uint8> m_Decoded;
	std::vector<uint8> m_Working;
	bool m_bWorkingCurrent = false;
	mutable bool m_bPixelsBehind = false;
};

// What a pixel of a render target's format holds once an RGBA8888 colour is
// written into it and read back: the colour rounded channel by channel.
// False (and nothing changed) for formats without a working copy.
HOST_API bool RoundToTargetFormat(ImageFormat format, uint8 *rgba, size_t pixels);

class CHostMaterial;

class HOST_API CHostMaterialVar final : public IMaterialVar
{
public:
	CHostMaterialVar(const char *name) : m_Name(name) {}
	~CHostMaterialVar();
	CHostMaterialVar(const CHostMaterialVar &) = delete;
	CHostMaterialVar &operator=(const CHostMaterialVar &) = delete;

	const char *GetName() const override { return m_Name.c_str(); }
	MaterialVarType_t GetType() const override { return m_Type; }
	int VectorSize() const override { return m_Type == MATERIAL_VAR_TYPE_VECTOR ? m_nVectorSize : 0; }
	float GetFloatValue() const override;
	int GetIntValue() const override;
	void GetVecValue(float *values, int count) const override;
	const char *GetStringValue() const override { return m_String.c_str(); }
	ITexture *GetTextureValue() const override;
	void GetMatrixValue(float *values16) const override;
	void SetFloatValue(float value) override;
	void SetIntValue(int value) override;
	void SetVecValue(const float *values, int count) override;
	void SetVecValue(float x, float y, float z) override;
	void SetStringValue(const char *value) override;
	void SetTextureValue(ITexture *texture) override;
	void SetMatrixValue(const float *values16) override;

	// Counts the values given (each setter adds one): a shader of the shader
	// library records its state again after any change.
	uint32 Changes() const { return m_nChanges; }
	// The value as the journal and the material dump write it: "1.5", "7",
	// "[1 0 0]", a texture's name, a string, "matrix", "undefined".
	std::string Describe() const;

private:
	void Reset(MaterialVarType_t type);

	std::string m_Name;
	MaterialVarType_t m_Type = MATERIAL_VAR_TYPE_UNDEFINED;
	float m_Vector[16] = {};   // float, vector components or matrix
	int m_nInt = 0;
	int m_nVectorSize = 0;
	std::string m_String;
	ITexture *m_pTexture = nullptr; // holds one reference
	uint32 m_nChanges = 0;
};

class HOST_API CHostMaterial final : public IMaterial
{
public:
	CHostMaterial(const char *name, const char *textureGroup, const char *shader, bool error);

	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override;
	const char *GetName() const override { return m_Name.c_str(); }
	const char *GetTextureGroupName() const override { return m_Group.c_str(); }
	IMaterialVar *FindVar(const char *name, bool *found, bool complain = true) override;
	const char *GetShaderName() const override { return m_Shader.c_str(); }
	void SetShader(const char *shaderName) override { m_Shader = shaderName ? shaderName : ""; }
	void SetMaterialVarFlag(MaterialVarFlags_t flag, bool on) override;
	bool GetMaterialVarFlag(MaterialVarFlags_t flag) const override { return (m_nFlags & flag) != 0; }
	bool IsErrorMaterial() const override { return m_bError; }
	int GetMappingWidth() override;
	int GetMappingHeight() override;
	bool NeedsPowerOfTwoFrameBufferTexture() override { return m_Shader == "Refract"; }
	// "$frames" (1 to 65536), 1 without it: a sprite animates through them.
	int GetNumAnimationFrames() override;
	// A material drawn from a region of a page (another material): texture
	// coordinates 0..1 of this material are offset + coordinate x scale on
	// the page's. Outside a page: no page, offset (0, 0), scale (1, 1).
	bool InMaterialPage() override { return m_pPage != nullptr; }
	IMaterial *GetMaterialPage() override { return m_pPage; }
	void GetMaterialOffset(float *offset) override
	{
		offset[0] = m_PageOffset[0];
		offset[1] = m_PageOffset[1];
	}
	void GetMaterialScale(float *scale) override
	{
		scale[0] = m_PageScale[0];
		scale[1] = m_PageScale[1];
	}
	// The page and the region; the page outlives the material (the
	// material system keeps every material to its end).
	void SetPage(CHostMaterial *page, const float offset[2], const float scale[2]);
	// Counted: the host draws from the variables as they are at each draw.
	void RecomputeStateSnapshots() override { ++m_nStateRebuilds; }
	int StateRebuilds() const { return m_nStateRebuilds; }

	int References() const { return m_nReferences; }
	// The variable of that name when the material has one with a value
	// (null otherwise); never creates one.
	CHostMaterialVar *FindDefinedVar(const char *name) const;
	const std::vector<std::unique_ptr<CHostMaterialVar>> &Vars() const { return m_Vars; }
	// A new variable (or the existing one) of that name.
	CHostMaterialVar *AddVar(const char *name);

private:
	std::string m_Name;
	std::string m_Group;
	std::string m_Shader;
	bool m_bError;
	int m_nFlags = 0;
	int m_nReferences = 0;
	int m_nStateRebuilds = 0;
	std::vector<std::unique_ptr<CHostMaterialVar>> m_Vars;
	CHostMaterial *m_pPage = nullptr;
	float m_PageOffset[2] = {0.0f, 0.0f};
	float m_PageScale[2] = {1.0f, 1.0f};
};

class HOST_API CHostMaterialSystem final : public IMaterialSystem
{
public:
	// Largest size of a texture or target, each way.
	static constexpr int MAX_TEXTURE_SIZE = 8192;
	// Depth of the render target and viewport stack.
	static constexpr int MAX_TARGET_STACK = 32;
	// Largest material (.tmat) file read.
	static constexpr int MAX_MATERIAL_FILE = 64 * 1024;
	// Most names remembered as having no material file.
	static constexpr size_t MAX_MISSING_MATERIALS = 256;

	// A back buffer of the size given (the default screen: 640 x 480).
	CHostMaterialSystem(int width = 640, int height = 480);
	~CHostMaterialSystem();

	// Materials and textures are read from its "GAME" paths. A material
	// whose file is not there is looked for once and then remembered as
	// missing until the file system's files change (FileSetSerial).
	void SetFileSystem(CHostFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	void SetHardwareConfig(CHostMaterialSystemHardwareConfig *config);
	// The shader library (visionfx_shaders.so) and the materials its
	// shaders draw (host/render/shadersystem.h).
	bool LoadShaderLibrary(const char *path);
	CHostShaderSystem &ShaderSystem() { return *m_pShaderSystem; }
	// While "host_journal_render" is 1 each clear is a journal entry of kind
	// "render": op "clear", target (its name; "_rt_BackBuffer" for the back
	// buffer), viewport ("x y w h"), color ("r g b a", only when the colour
	// is cleared), depth (0/1).
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// The lookups the "ColorCorrection" shader blends (none: it copies).
	void SetColorCorrection(const CHostColorCorrectionSystem *system) { m_pColorCorrection = system; }
	// Sizes the back buffer (16 to 8192 each way; false and nothing changed
	// otherwise), clears it to black and far depth, and makes the engine's
	// named targets that follow the screen.
	bool SetBackBufferSize(int width, int height);
	CHostTexture &BackBuffer() { return *m_pBackBuffer; }

	IMaterial *FindMaterial(const char *name, const char *textureGroup, bool complain,
		const char *complainPrefix) override;
	IMaterial *CreateMaterial(const char *name, KeyValues *keyValues) override;
	ITexture *FindTexture(const char *name, const char *textureGroup, bool complain) override;
	ITexture *CreateProceduralTexture(const char *name, const char *textureGroup, int width, int height,
		int imageFormat, int textureFlags) override;
	ITexture *CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat, int depthMode,
		uint32 textureFlags, bool flag) override;
	ITexture *CreateNamedRenderTargetTexture(const char *name, int width, int height, int sizeMode,
		int imageFormat, int depthMode, uint32 textureFlags, uint32 renderTargetFlags) override;

	void SetRenderTarget(ITexture *texture) override;
	ITexture *GetRenderTarget() override { return m_pTarget; }
	void Viewport(int x, int y, int width, int height) override;
	void GetViewport(int &x, int &y, int &width, int &height) override;
	void PushRenderTargetAndViewport() override;
	void PushRenderTargetAndViewport(ITexture *texture, int x, int y, int width, int height) override;
	void PopRenderTargetAndViewport() override;
	void ClearColor3ub(uint8 r, uint8 g, uint8 b) override { ClearColor4ub(r, g, b, 255); }
	void ClearColor4ub(uint8 r, uint8 g, uint8 b, uint8 a) override;
	void ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil = false) override;
	void ReadPixels(int x, int y, int width, int height, uint8 *data, int imageFormat) override;
	void FogMode(int mode) override { m_nFogMode = mode; }
	int GetFogMode() override { return m_nFogMode; }
	void FogColor3ub(uint8 r, uint8 g, uint8 b) override;
	void GetFogColor(uint8 *rgb) override;
	void SetToneMappingScaleLinear(const float *scale3) override;
	void GetToneMappingScaleLinear(float *scale3) override;
	void ResetToneMappingScale(float value) override;
	// Release routines are kept (each once) for a device reset, which the
	// host never has: none of them runs.
	void AddReleaseFunc(MaterialBufferReleaseFunc_t func) override;
	int ReleaseFuncCount() const { return static_cast<int>(m_ReleaseFuncs.size()); }
	void GetRenderTargetDimensions(int &width, int &height) override;
	void FogStart(float start) override { m_flFogStart = start; }
	void FogEnd(float end) override { m_flFogEnd = end; }
	float FogStartDistance() const { return m_flFogStart; }
	float FogEndDistance() const { return m_flFogEnd; }

	void MatrixMode(MaterialMatrixMode_t mode) override;
	void PushMatrix() override;
	void PopMatrix() override;
	void LoadIdentity() override;
	void LoadMatrix(const float *matrix16) override;
	void MultMatrix(const float *matrix16) override;
	void GetMatrix(MaterialMatrixMode_t mode, float *matrix16) override;
	void DepthRange(float zNear, float zFar) override;
	void PushCustomClipPlane(const float *plane) override;
	void PopCustomClipPlane() override;

	// Binds the material for the draws that follow. A material whose file
	// has a "Proxies" block first runs each of its proxies' OnBind with the
	// drawn object (the entity's renderable, or null for the world).
	void Bind(IMaterial *material, void *proxyData = nullptr) override;
	// Where materials get their proxies: the client library's factory,
	// asked for "<name>_IMaterialProxy003" for each proxy a material's
	// "Proxies" block names (its Init gets the material and the proxy's own
	// block) the first time the material is bound. Null releases every
	// proxy made, so none outlives the library; a factory set later makes
	// them again. A name the factory lacks, or a proxy whose Init fails, is
	// reported once and left out.
	void SetProxyFactory(InterfaceFactory factory);
	// The proxies a material has made (0 before its first bind).
	int ProxyCount(const IMaterial *material) const;
	IMaterial *GetCurrentMaterial() override { return m_pBound; }
	IMesh *GetDynamicMesh(bool buffered = true, IMesh *vertexOverride = nullptr, IMesh *indexOverride = nullptr,
		IMaterial *material = nullptr) override;
	void DrawScreenSpaceRectangle(IMaterial *material, int destX, int destY, int width, int height, float srcX0,
		float srcY0, float srcX1, float srcY1, int srcWidth, int srcHeight) override;
	void DrawFullScreenQuad(IMaterial *material) override;
	void CopyRenderTargetToTextureEx(ITexture *texture, const Rect_t *srcRect, const Rect_t *dstRect) override;
	void SetFrameBufferCopyTexture(ITexture *texture, int index = 0) override;
	ITexture *GetFrameBufferCopyTexture(int index) override;

	OcclusionQueryObjectHandle_t CreateOcclusionQueryObject() override;
	void DestroyOcclusionQueryObject(OcclusionQueryObjectHandle_t query) override;
	void BeginOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query) override;
	void EndOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query) override;
	int OcclusionQuery_GetNumPixelsRendered(OcclusionQueryObjectHandle_t query) override;

	// Draws a locked and unlocked mesh with its material (or the bound one):
	// each kind becomes points, lines or triangles; an index past the
	// vertices written drops the draw with a warning. While
	// "host_journal_render" is 1 each draw is a journal entry of kind
	// "render": op "draw", material, shader, target, viewport, kind (the
	// primitive kind), primitives (points, lines or triangles drawn),
	// vertices, vars ("$name value" pairs joined by "; ").
	void DrawMesh(const CHostMesh &mesh, int firstIndex, int indexCount);
	// The count an occlusion query's draw adds in a frame without pixels
	// (SetOcclusionLineOfSight); world positions and the triangles' indices.
	int64 TracedOcclusionCount(const std::vector<Vector> &world, const std::vector<int> &triangles) const;
	// Whether draws and copies make pixels (true when made); without, they
	// are only journaled: the frame sets it for frames nobody looks at.
	void SetDrawPixels(bool draw) { m_bDrawPixels = draw; }
	// Pixels are drawn while the frame wants them and the system is not in
	// stub mode.
	bool DrawsPixels() const { return m_bDrawPixels && !m_bInStubMode; }
	void SetInStubMode(bool stubbed) override { m_bInStubMode = stubbed; }
	bool InStubMode() const { return m_bInStubMode; }
	// Starts the next frame: occlusion counts of the last frame become
	// readable.
	void NextFrame() { ++m_nFrame; }
	// How an occlusion query drawn in a frame without pixels is measured:
	// whether the line between two world points is clear (null: such a
	// query counts nothing). Its count is then the screen area of its
	// triangles in front of the eye when the line from the eye to their
	// centre is clear, else 0, so that effects faded in by pixel visibility
	// have their answers when a later frame is drawn.
	void SetOcclusionLineOfSight(std::function<bool(const Vector &, const Vector &)> clear)
	{
		m_OcclusionLineOfSight = std::move(clear);
	}
	int Frame() const { return m_nFrame; }
	// The eye's position in the world, from the view matrix.
	void EyePosition(float *position) const;
	// Draws a shader library's pass: the recorded state, the bound textures
	// as the program's samplers and the pixel program over the vertices
	// the vertex program left.
	void DrawProgram(const HostShaderSnapshot &snapshot, HostProgramInputs &inputs, ITexture *const *bound,
		HostPixelProgram pixelProgram, const HostShaderPrimitives &primitives,
		const std::vector<RasterVertex> &vertices);
	// Threads the rasteriser uses now ("host_render_threads").
	int RenderThreads() const { return m_Raster.Threads(); }

	// A panel's pixels (RGBA8888, wide x tall) drawn as a rectangle of
	// worldWide x worldTall units in the 3-D view being drawn: panel space x
	// along the transform's x axis from 0, y from 0 down to -worldTall;
	// translucent (blended by the panel's alpha), depth-tested, both faces.
	// The pixels go through one texture, "_rt_VGuiScreen", drawn at once.
	void DrawPanelQuad(const uint8 *rgba, int wide, int tall, const float *panelToWorld, float worldWide,
		float worldTall);

	// The texture drawn into now (the back buffer for a null target).
	CHostTexture &CurrentTarget();
	// A texture the material system made (null when the pointer is not one).
	CHostTexture *OwnTexture(ITexture *texture) const;
	int MaterialCount() const { return static_cast<int>(m_Materials.size()); }
	// The matrix stack MatrixMode chose.
	MaterialMatrixMode_t CurrentMatrixMode() const { return m_MatrixMode; }
	// How many matrices a stack holds (1 when nothing is pushed).
	int MatrixStackDepth(MaterialMatrixMode_t mode) const { return static_cast<int>(m_MatrixStacks[mode].size()); }
	// A material from the text of a material file (source names it in
	// messages); null (with a message) when the text is not a material or
	// the name is taken or refused.
	CHostMaterial *MaterialFromText(const char *name, const char *textureGroup, const char *text,
		const char *source);

private:
	struct TargetState
	{
		ITexture *m_pTarget;
		int m_nX, m_nY, m_nWidth, m_nHeight;
	};

	CHostTexture *FindOwnTexture(const char *name) const;
	CHostTexture *MakeTexture(const char *name, int width, int height, int imageFormat, bool renderTarget,
		bool withDepth, const char *what);
	CHostTexture *LoadTexture(const char *name);
	CHostMaterial *FindOwnMaterial(const char *name) const;
	// The material named by the first length characters of name.
	CHostMaterial *FindOwnMaterial(const char *name, size_t length) const;
	// With noFile, set when the material has no file (as against a file that
	// cannot be read or is not a material).
	CHostMaterial *LoadMaterial(const char *name, const char *textureGroup, bool *noFile = nullptr);
	// A material's "page" (another material's name, loaded when needed) with
	// its "offset" and "scale": a page's own page is not followed.
	void ResolvePage(CHostMaterial &material, const char *textureGroup);
	bool m_bLoadingPage = false;
	// Fills a material's shader and variables from a key-value tree (the
	// tree's own name is the shader); text is the file the tree was read
	// from, when there is one.
	void ApplyKeyValues(CHostMaterial &material, KeyValues *keyValues, const char *text = nullptr);
	void MakeEngineTargets();
	// A material's "Proxies" block, kept until its proxies are made.
	struct MaterialProxies
	{
		CHostMaterial *m_pMaterial = nullptr;
		KeyValues *m_pBlock = nullptr; // owned
		// Each proxy's name as the material's file spells it, in the
		// block's order.
		std::vector<std::string> m_Names;
		std::vector<IMaterialProxy *> m_Proxies;
		bool m_bMade = false;
	};
	void KeepProxyBlock(CHostMaterial &material, KeyValues *keyValues);
	// The entry of each material with a "Proxies" block, found when the
	// material is loaded: a bind looks its material up here instead of
	// walking the entries.
	std::unordered_map<const IMaterial *, size_t> m_ProxyEntryOf;
	void MakeProxies(MaterialProxies &entry);
	void ReleaseProxies();
	// Draws primitives already in clip space with a material into the
	// current target; kind is MATERIAL_POINTS, MATERIAL_LINES or
	// MATERIAL_TRIANGLES. screenSpace: no depth test, no culling, no fog.
	// The vertices' colours become white where the material ignores them.
	void DrawPrimitives(IMaterial *material, int kind, std::vector<RasterVertex> &vertices,
		const std::vector<int> &indices, bool screenSpace, int journalKind, int vertexCount);
	static bool IsBuiltInShader(const char *shader);
	// Says once per shader name that the host does not draw it.
	void ReportUndrawnShader(const CHostMaterial &material);
	// Draws into the current target (its own pixels, or a copy in RGBA8888
	// written back in its format).
	void Rasterize(const RasterState &state, int kind, bool wireframe, const std::vector<RasterVertex> &vertices,
		const std::vector<int> &indices, int primitives);
	// A render target's working copy (CHostTexture::UsesWorkingCopy),
	// decoded from its pixels when it does not hold them now.
	uint8 *WorkingPixels(CHostTexture &texture);
	// clearRow(y) for rows y0..y1-1, in bands over the render threads.
	template <class ClearRow> void ClearRows(int y0, int y1, const ClearRow &clearRow);
	// The RGBA8888 pixels of a texture for sampling (its own pixels when
	// they are RGBA8888 and not the target drawn into, else a copy into
	// scratch); false when it has none.
	bool SampleSource(CHostTexture *texture, bool clamp, std::vector<uint8> &scratch, RasterTexture &out);
	// A texture's pixels as RGBA8888 (tightly packed), and RGBA8888 pixels
	// written back in its format: its rows over the render threads.
	bool DecodeTexture(const CHostTexture &texture, uint8 *rgba);
	void EncodeTexture(const uint8 *rgba, CHostTexture &texture);
	const float *CurrentMatrix(MaterialMatrixMode_t mode) const { return m_MatrixStacks[mode].back().m; }

	struct Matrix
	{
		float m[16];
	};
	struct OcclusionQuery
	{
		bool m_bLive = false;
		bool m_bEnded = false;
		int64 m_nCounting = 0;
		int64 m_nResult = 0;
		int m_nEndFrame = 0;
	};

	CHostFileSystem *m_pFileSystem = nullptr;
	// Names (ASCII case ignored) of materials that have no file, found while
	// the file system's FileSetSerial was m_nMissingSerial.
	std::vector<std::string> m_MissingMaterials;
	uint64_t m_nMissingSerial = 0;
	CHostJournal *m_pJournal = nullptr;
	const CHostColorCorrectionSystem *m_pColorCorrection = nullptr;
	CHostMaterialSystemHardwareConfig *m_pConfig = nullptr;
	std::vector<std::unique_ptr<CHostTexture>> m_Textures;
	std::vector<std::unique_ptr<CHostMaterial>> m_Materials;
	std::unique_ptr<CHostTexture> m_pBackBuffer;
	// The current target (null: the back buffer) and viewport.
	ITexture *m_pTarget = nullptr;
	int m_nViewX = 0, m_nViewY = 0, m_nViewWidth = 0, m_nViewHeight = 0;
	std::vector<TargetState> m_TargetStack;
	uint8 m_ClearColor[4] = {0, 0, 0, 255};
	int m_nFogMode = 0;
	uint8 m_FogColor[3] = {};
	float m_ToneMappingScale[3] = {1.0f, 1.0f, 1.0f};
	std::vector<MaterialBufferReleaseFunc_t> m_ReleaseFuncs;
	int m_nUnnamedTargets = 0;
	float m_flFogStart = 0.0f;
	float m_flFogEnd = 0.0f;
	MaterialMatrixMode_t m_MatrixMode = MATERIAL_VIEW;
	std::vector<Matrix> m_MatrixStacks[3];
	// The vertices of the mesh drawn, kept from draw to draw.
	std::vector<RasterVertex> m_MeshVertices;
	// The vertices of the screen-space rectangle drawn.
	std::vector<RasterVertex> m_QuadVertices;
	float m_flDepthNear = 0.0f, m_flDepthFar = 1.0f;
	std::vector<std::array<float, 4>> m_ClipPlanes;
	IMaterial *m_pBound = nullptr;
	InterfaceFactory m_ProxyFactory = nullptr;
	// Only materials with a "Proxies" block (few): a bind looks here first.
	std::vector<MaterialProxies> m_ProxyMaterials;
	std::unique_ptr<CHostMesh> m_pMesh;
	ITexture *m_pFrameBufferCopy[2] = {};
	std::vector<OcclusionQuery> m_Queries;
	int m_nActiveQuery = -1;
	int m_nFrame = 0;
	std::function<bool(const Vector &, const Vector &)> m_OcclusionLineOfSight;
	bool m_bDrawPixels = true;
	bool m_bInStubMode = false;
	std::vector<std::string> m_ReportedShaders;
	CRasterizer m_Raster;
	std::unique_ptr<CHostShaderSystem> m_pShaderSystem;
	// The world normals of the mesh drawn, and those of the draw in
	// progress (null when it has none).
	std::vector<float> m_MeshNormals;
	// The mesh's indices drawn, and those as points, lines or triangles.
	std::vector<int> m_MeshSource, m_MeshIndices;
	const float *m_pDrawNormals = nullptr;
	std::vector<uint8> m_ProgramScratch[HostProgramInputs::SAMPLERS];
	// A program's source the size of the viewport as 0..1 floats
	// (RasterSampler::m_pUnit): a full-screen pass samples it on texel
	// centres, each texel several times.
	std::vector<float> m_ProgramUnit[HostProgramInputs::SAMPLERS];
	// A target's pixels in RGBA8888 while a draw or a copy works on them.
	std::vector<uint8> m_TargetScratch;
	// A scaled copy's source column for each destination column.
	std::vector<int> m_CopyColumns;
};

// Whether "host_journal_render" is 1: the renderer's clears, draws, copies
// and drawn models are journaled.
bool HostJournalsRender();
