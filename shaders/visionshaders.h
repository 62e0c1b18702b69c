// The library's fourteen shaders: eleven full-screen passes (the camera
// effect, the separable blur and the night, thermal and motion vision
// chains), two model passes (thermal and motion vision) and a test pass.
//
// Each draws one pass with programs of the engine's shader system, named
// here (static variant 0 of each). A screen pass records: depth test and
// writes off, alpha writes as the pass says, its samplers on, position and
// one texture coordinate set, its programs; it then binds its textures and
// loads its constants. The shader objects are built at load in the order
// the library lists them (visionshaders.cpp), each after its own
// parameters; on hardware below DirectX level 80 each names "Wireframe" as
// its fallback.
#pragma once

#include "shaders/screenshaderbase.h"

// Name, fallback rule and instance set-up (each defined texture parameter
// loaded, in list order) of every shader of the library.
class CVisionShaderBase : public CScreenShaderBase
{
public:
	CVisionShaderBase(const char *name, const ShaderParamList &ownParams)
		: CScreenShaderBase(ownParams), m_pName(name), m_Params(ownParams)
	{
	}

	const char *GetShaderName() const override { return m_pName; }
	const char *GetFallbackShaderName(IMaterialVar **params) const override;

protected:
	void OnInitInstance(IMaterialVar **params, IShaderInit *shaderInit, const char *materialName) override;
	// The night- and motion-vision composite (the pixel program differs).
	void DrawVisionComposite(IShaderShadow *shadow, IShaderDynamicAPI *dynamic, const char *pixelProgram) const;
	// The thermal- and motion-vision model pass (additive for motion).
	void DrawModelPass(IShaderShadow *shadow, IShaderDynamicAPI *dynamic, bool additive) const;

private:
	const char *m_pName;
	const ShaderParamList &m_Params;
};

#define VISION_SHADER_CLASS(className)                                                                           \
	class className final : public CVisionShaderBase                                                             \
	{                                                                                                            \
	public:                                                                                                      \
		using CVisionShaderBase::CVisionShaderBase;                                                              \
                                                                                                                 \
	protected:                                                                                                   \
		void OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic) override;     \
	}

VISION_SHADER_CLASS(CCamFxBlurShader);
VISION_SHADER_CLASS(CCamFxBrightPassShader);
VISION_SHADER_CLASS(CCamFxCameraShader);
VISION_SHADER_CLASS(CGaussXShader);
VISION_SHADER_CLASS(CGaussYShader);
VISION_SHADER_CLASS(CMotionVisionShader);
VISION_SHADER_CLASS(CNightVisionBrightPassShader);
VISION_SHADER_CLASS(CNightVisionShader);
VISION_SHADER_CLASS(CPPTestShader);
VISION_SHADER_CLASS(CThermalVisionModelShader);
VISION_SHADER_CLASS(CThermalVisionNoiseBlurShader);
VISION_SHADER_CLASS(CThermalVisionTPassShader);
VISION_SHADER_CLASS(CThermalVisionShader);
VISION_SHADER_CLASS(CMotionVisionModelShader);

#undef VISION_SHADER_CLASS
