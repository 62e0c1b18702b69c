// The common base of the shader library's shaders.
//
// Every shader has the twelve standard parameters (indices 0..11, below),
// then its own from index 12 on, in the order they were declared. A shader
// supplies its name, its own parameter list and three hooks (OnInitParams,
// OnInitInstance, OnDrawPass); the base wraps the material system's three
// calls around them. While a wrapper runs, the call's parameter array and
// render-state interfaces are published in library-wide state (Params(),
// Shadow(), Dynamic(), ...), set on entry and cleared on exit, so the
// shared routines below reach them without passing them along: one shader
// call must finish before the next begins (the material system calls from
// one thread).
//
// Drawing applies the standard state a material's "$flags" asks for before
// the shader's own pass, so the pass's own settings win. Every pass ends with
// EndPass: the recorded half hands the snapshot to the shader system, the
// dynamic half draws with it.
//
// The wrappers assume the library is connected and that the parameter
// array holds GetParamCount() entries; a null entry (a missing variable) is
// skipped by the texture routines and gives identity rows in the texture
// transform.
#pragma once

#include "game/ishaderdll.h"
#include "tier1/utlvector.h"

class IShaderSystem;
class IMaterialSystemConfig;
class IMaterialSystemHardwareConfig;

// Standard parameter indices.
enum StandardShaderParam_t
{
	FLAGS = 0,
	FLAGS_DEFINED = 1,
	FLAGS2 = 2,
	FLAGS_DEFINED2 = 3,
	COLOR = 4,
	ALPHA = 5,
	BASETEXTURE = 6,
	FRAME = 7,
	BASETEXTURETRANSFORM = 8,
	ALBEDO = 9,
	FLASHLIGHTTEXTURE = 10,
	FLASHLIGHTTEXTUREFRAME = 11,
	NUM_STANDARD_SHADER_PARAMS = 12,
};

// "$flags" bits the standard state reads.
enum ShaderMaterialFlags_t
{
	SHADER_FLAG_TRANSLUCENT_KEEP = 0x2, // keeps blending under the transparency-off switch
	SHADER_FLAG_ZNEARER = 0x400,
	SHADER_FLAG_MODEL = 0x800,
	SHADER_FLAG_NOCULL = 0x2000,
	SHADER_FLAG_IGNOREZ = 0x8000,
	SHADER_FLAG_DECAL = 0x10000,
	SHADER_FLAG_NOALPHAMOD = 0x40000,
	SHADER_FLAG_WIREFRAME = 0x10000000,
};

// One own parameter: appended to its shader's list when constructed, which
// gives it its index (12 + its position). The texts are not copied.
struct CShaderParamRecord
{
	CShaderParamRecord(CUtlVector<CShaderParamRecord *> &list, const char *name, const char *help,
		ShaderParamType_t type, const char *defaultText);

	const char *m_pName;
	const char *m_pHelp;
	ShaderParamType_t m_Type;
	const char *m_pDefault;
	int m_nIndex;
};

typedef CUtlVector<CShaderParamRecord *> ShaderParamList;

class CScreenShaderBase : public IShader
{
public:
	// Registers the shader with the library (creating the library object
	// first when needed). The list must outlive the shader.
	explicit CScreenShaderBase(const ShaderParamList &ownParams);

	const char *GetFallbackShaderName(IMaterialVar **params) const override { return nullptr; }
	int GetParamCount() const override { return NUM_STANDARD_SHADER_PARAMS + m_OwnParams.Count(); }
	void InitParams(IMaterialVar **params, const char *materialName) override;
	void InitInstance(IMaterialVar **params, IShaderInit *shaderInit, const char *materialName,
		const char *textureGroupName) override;
	void Draw(IMaterialVar **params, int flags, IShaderShadow *shadow, IShaderDynamicAPI *dynamic) override;
	const char *GetParamName(int index) const override;
	const char *GetParamHelp(int index) const override;
	ShaderParamType_t GetParamType(int index) const override;
	const char *GetParamDefault(int index) const override;
	int GetShaderFlags() const override { return m_nFlags; }
	int ComputeBlendBits(IMaterialVar **params, bool flag) override;
	bool CapabilityQueryA(IMaterialVar **params) const override { return false; }
	bool CapabilityQueryB(IMaterialVar **params) const override { return false; }

	// The call in progress (null outside one).
	static IMaterialVar **Params() { return s_ppParams; }
	static IShaderInit *ShaderInit() { return s_pShaderInit; }
	static const char *TextureGroupName() { return s_pTextureGroupName; }
	static IShaderShadow *Shadow() { return s_pShadow; }
	static IShaderDynamicAPI *Dynamic() { return s_pDynamic; }
	static int DrawFlags() { return s_nDrawFlags; }

	// The material's alpha (params null: the published ones; 1 without
	// either): 1 with "$flags" bit 0x40000, else "$alpha" within 0..1.
	static float GetAlpha(IMaterialVar **params = nullptr);

protected:
	virtual void OnInitParams(IMaterialVar **params, const char *materialName) {}
	virtual void OnInitInstance(IMaterialVar **params, IShaderInit *shaderInit, const char *materialName) = 0;
	virtual void OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic) = 0;

	// Index of an own parameter by its position in the list (12 + position).
	int OwnParam(int position) const { return m_OwnParams[position]->m_nIndex; }

	// Instance set-up: loads a defined texture parameter in the published
	// texture group (nothing for index -1 or a missing or undefined one).
	static void LoadTexture(int param);
	// Drawing: binds a texture parameter's texture (its only frame) to a
	// sampler; a missing variable binds nothing.
	static void BindTexture(int sampler, int textureParam);
	// Drawing: the first two rows of a matrix parameter, or (1 0 0 0) and
	// (0 1 0 0), into vertex registers first and first + 1.
	static void SetVertexShaderTextureTransform(int firstRegister, int transformParam);
	// The end of every pass (see the top of this file).
	static void EndPass();
	// A float parameter's value (0 for a missing one).
	static float ParamFloat(int param);

private:
	void StandardShadowState() const;

	const ShaderParamList &m_OwnParams;
	int m_nFlags = 0;

	static IMaterialVar **s_ppParams;
	static IShaderInit *s_pShaderInit;
	static const char *s_pTextureGroupName;
	static IShaderShadow *s_pShadow;
	static IShaderDynamicAPI *s_pDynamic;
	static int s_nDrawFlags;
};
