// The material system's side of a shader call: what it hands a shader of
// the shader library while the shader sets up a material or draws it.
//
// - IShaderShadow, the shadow-state recorder: present only while the
//   material system records the fixed state of a pass (the "snapshot");
//   each call sets one piece of that state.
// - IShaderDynamicAPI: present only while the material system draws; it
//   takes the pass's per-draw constants and program variants.
// - IShaderInit: loads a material variable's texture at instance set-up.
// - IShaderSystem ("ShaderSystem002", kept by the library while connected):
//   binds textures to samplers, takes the recorded snapshot and draws with
//   the current one.
//
// None of them is kept by a shader beyond the call it was handed in. A
// constant register is four floats; vertex registers run 0..255, pixel
// registers 0..31 (a load past the end is cut there).
#pragma once

class IMaterialVar;
class ITexture;

#define SHADER_SYSTEM_INTERFACE_VERSION "ShaderSystem002"

// Depth comparison codes of IShaderShadow::DepthFunc.
enum ShaderDepthFunc_t
{
	SHADER_DEPTHFUNC_NEVER = 0,
	SHADER_DEPTHFUNC_NEARER = 1,
	SHADER_DEPTHFUNC_EQUAL = 2,
	SHADER_DEPTHFUNC_NEAREROREQUAL = 3,
	SHADER_DEPTHFUNC_FARTHER = 4,
	SHADER_DEPTHFUNC_NOTEQUAL = 5,
	SHADER_DEPTHFUNC_FARTHEROREQUAL = 6,
	SHADER_DEPTHFUNC_ALWAYS = 7,
};

// Blend factor codes of IShaderShadow::BlendFunc.
enum ShaderBlendFactor_t
{
	SHADER_BLEND_ZERO = 0,
	SHADER_BLEND_ONE = 1,
	SHADER_BLEND_DST_COLOR = 2,
	SHADER_BLEND_ONE_MINUS_DST_COLOR = 3,
	SHADER_BLEND_SRC_ALPHA = 4,
	SHADER_BLEND_ONE_MINUS_SRC_ALPHA = 5,
};

// Face and mode codes of IShaderShadow::PolyMode.
enum ShaderPolyModeFace_t
{
	SHADER_POLYMODEFACE_FRONT = 0,
	SHADER_POLYMODEFACE_BACK = 1,
	SHADER_POLYMODEFACE_FRONT_AND_BACK = 2,
};
enum ShaderPolyMode_t
{
	SHADER_POLYMODE_POINT = 0,
	SHADER_POLYMODE_LINE = 1,
	SHADER_POLYMODE_FILL = 2,
};

// Vertex format bits of IShaderShadow::VertexShaderVertexFormat.
enum VertexFormatFlags_t
{
	VERTEX_POSITION = 0x1,
	VERTEX_NORMAL = 0x2,
	VERTEX_COLOR = 0x4,
	VERTEX_BONE_INDEX = 0x80,
};

class IShaderShadow
{
public:
	// Back to the defaults: depth test and writes on (function "nearer or
	// equal"), colour writes on, alpha writes off, no blending, culling on,
	// filled polygons, no program, every sampler off, no sRGB write.
	virtual void SetDefaultState() = 0;
	virtual void DepthFunc(ShaderDepthFunc_t function) = 0;
	virtual void EnableDepthWrites(bool enable) = 0;
	virtual void EnableDepthTest(bool enable) = 0;
	virtual void EnablePolyOffset(bool enable) = 0;
	virtual void EnableAlphaWrites(bool enable) = 0;
	virtual void EnableBlending(bool enable) = 0;
	virtual void BlendFunc(ShaderBlendFactor_t source, ShaderBlendFactor_t destination) = 0;
	virtual void PolyMode(ShaderPolyModeFace_t face, ShaderPolyMode_t mode) = 0;
	virtual void EnableCulling(bool enable) = 0;
	// The vertex layout the vertex program reads: format bits, texture
	// coordinate sets and their dimensions (null: two each), bone weights
	// and user data size.
	virtual void VertexShaderVertexFormat(unsigned int flags, int texCoordCount, const int *texCoordDimensions,
		int boneWeights, int userDataSize) = 0;
	// Programs by name and static variant.
	virtual void SetVertexShader(const char *name, int staticIndex) = 0;
	virtual void SetPixelShader(const char *name, int staticIndex) = 0;
	// Colours written to the frame buffer are converted to gamma space.
	virtual void EnableSRGBWrite(bool enable) = 0;
	virtual void EnableVertexBlend(bool enable) = 0;
	virtual void EnableTexture(int sampler, bool enable) = 0;

protected:
	~IShaderShadow() = default;
};

class IShaderDynamicAPI
{
public:
	// Loads count registers from first on (4 floats each).
	virtual void SetVertexShaderConstant(int firstRegister, const float *values, int count = 1,
		bool force = false) = 0;
	virtual void SetPixelShaderConstant(int firstRegister, const float *values, int count = 1,
		bool force = false) = 0;
	// The view's eye position in world space (x, y, z, 1).
	virtual void GetWorldSpaceCameraPosition(float *position4) const = 0;
	// Bones of the model being drawn (0 for a mesh without).
	virtual int GetCurrentNumBones() const = 0;
	// Dynamic variants of the current programs.
	virtual void SetVertexShaderIndex(int index) = 0;
	virtual void SetPixelShaderIndex(int index) = 0;

protected:
	~IShaderDynamicAPI() = default;
};

class IShaderInit
{
public:
	// Turns a variable holding a texture's name into that texture (loaded
	// in the texture group); a variable naming no texture stays as it is.
	virtual void LoadTexture(IMaterialVar *var, const char *textureGroup) = 0;

protected:
	~IShaderInit() = default;
};

class IShaderSystem
{
public:
	// Binds a texture to a sampler for the next draw (null: nothing bound).
	virtual void BindTexture(int sampler, ITexture *texture) = 0;
	// Keeps what the recorder was told since its reset as the pass's state.
	virtual void TakeSnapshot() = 0;
	// Draws the pending primitives with the current snapshot, constants and
	// bound textures.
	virtual void DrawSnapshot() = 0;

protected:
	~IShaderSystem() = default;
};
