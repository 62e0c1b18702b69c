/*
 * Draws the library's screen and model effects and publishes the library to the engine. An
 * OnDrawPass has up to two halves: given a shadow interface it records fixed state and program
 * names, given a dynamic one it binds textures and loads constants, and EndPass closes the pass
 * either way. Screen passes share RecordScreenPass, and two pairs of shaders share a whole pass
 * body in CVisionShaderBase. Parameters are reached by position through OwnParam, so the numbers
 * in the draw code depend on the order of the static parameter records near the end. Those statics
 * are built from top to bottom.
 */
#include "shaders/visionshaders.h"

#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/ishaderapi.h"
#include "shaders/shaderlibrary.h"

namespace
{
// Alpha writes of a screen pass.
enum AlphaWrites
{
	// Makes no EnableAlphaWrites call, so alpha writes stay as the standard state left them. That
	// differs from ALPHA_OFF, which switches them off explicitly.
	ALPHA_UNTOUCHED,
	ALPHA_OFF,
	ALPHA_ON,
};

const char *const TRANSFORM_HELP = "$bumpmap texcoord transform";
// An identity transform: no scaling, rotation or shift about the middle of the texture. A
// $NOISETRANSFORM that the material leaves out therefore leaves the texture coordinates unchanged.
const char *const TRANSFORM_DEFAULT = "center .5 .5 scale 1 1 rotate 0 translate 0 0";

// The recorded half of a full-screen pass.
void RecordScreenPass(IShaderShadow *shadow, AlphaWrites alpha, int samplers, const char *vertexProgram,
	const char *pixelProgram)
{
	// The quad has to cover the screen whatever depth is already stored there, and must not leave
	// its own depth behind for later draws to test against.
	shadow->EnableDepthTest(false);
	shadow->EnableDepthWrites(false);
	if (alpha != ALPHA_UNTOUCHED)
		shadow->EnableAlphaWrites(alpha == ALPHA_ON);
	// The argument is a count, not a highest index: 4 enables samplers 0 to 3. It has to agree
	// with the textures that the caller's dynamic half binds.
	for (int sampler = 0; sampler < samplers; ++sampler)
		shadow->EnableTexture(sampler, true);
	shadow->VertexShaderVertexFormat(VERTEX_POSITION, 1, nullptr, 0, 0);
	shadow->SetVertexShader(vertexProgram, 0);
	shadow->SetPixelShader(pixelProgram, 0);
}

// One constant register from up to four floats (missing ones 0).
void PixelConstant(IShaderDynamicAPI *dynamic, int reg, float x, float y = 0.0f, float z = 0.0f, float w = 0.0f)
{
	// The whole register is written each time, so arguments left out replace older values with 0.
	// For example, x = 0.55 and y = 0.75 load (0.55, 0.75, 0, 0).
	const float values[4] = {x, y, z, w};
	dynamic->SetPixelShaderConstant(reg, values, 1, false);
}

// The vertex-stage counterpart of PixelConstant, taking exactly two values; the last two floats of
// the register become 0.
void VertexConstant(IShaderDynamicAPI *dynamic, int reg, float x, float y)
{
	const float values[4] = {x, y, 0.0f, 0.0f};
	dynamic->SetVertexShaderConstant(reg, values, 1, false);
}
} // namespace

// Gives nullptr, meaning no fallback, from level 80 upwards and also while the library is not
// connected, since g_pHardwareConfig is null until then. Level 79 gives "Wireframe", level 80
// gives nullptr.
const char *CVisionShaderBase::GetFallbackShaderName(IMaterialVar **params) const
{
	return g_pHardwareConfig && g_pHardwareConfig->GetDXSupportLevel() < 80 ? "Wireframe" : nullptr;
}

// Walks the shader's own parameter records, not the whole params array, so a standard parameter
// such as the base texture is not loaded here. A shader with an empty list loads nothing.
void CVisionShaderBase::OnInitInstance(IMaterialVar **params, IShaderInit *shaderInit, const char *materialName)
{
	for (int i = 0; i < m_Params.Count(); ++i)
	{
		const CShaderParamRecord &param = *m_Params[i];
		// Two different positions are in play: i counts within this shader's list, while m_nIndex
		// is the parameter's place in the material's params array. The null test must come before
		// GetType, and an undefined variable is passed over because the material named no texture
		// for it.
		if (param.m_Type == SHADER_PARAM_TYPE_TEXTURE && params[param.m_nIndex] &&
			params[param.m_nIndex]->GetType() != MATERIAL_VAR_TYPE_UNDEFINED)
			LoadTexture(param.m_nIndex);
	}
}

// "zyr_camfx_blur": $BLURTEXTURE, $PIXELSIZEX, $PIXELSIZEY, $ITERATION.
void CCamFxBlurShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	// Recording and drawing are tested separately, so the body works whichever of the two
	// interfaces it is handed.
	if (shadow)
		RecordScreenPass(shadow, ALPHA_ON, 1, "zyrkaven_camfx_blur_vs20", "zyrkaven_camfx_blur_ps20");
	if (dynamic)
	{
		BindTexture(0, OwnParam(0));
		// Register 0 receives ($PIXELSIZEX, $PIXELSIZEY, $ITERATION, 0); the pixel program has to
		// read them in that order.
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(1)), ParamFloat(OwnParam(2)), ParamFloat(OwnParam(3)));
	}
	// Stands outside both ifs because the pass has to be closed after recording as well as after
	// drawing.
	EndPass();
}

// "zyr_camfx_brightpass": $FBTEXTURE, $PIXELSIZEX, $PIXELSIZEY, $BPCONTRAST.
void CCamFxBrightPassShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	if (shadow)
		RecordScreenPass(shadow, ALPHA_ON, 1, "zyrkaven_camfx_brightpass_vs20", "zyrkaven_camfx_brightpass_ps20");
	if (dynamic)
	{
		BindTexture(0, OwnParam(0));
		// With the default contrast, register 0 holds ($PIXELSIZEX, $PIXELSIZEY, 1.55, 0).
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(1)), ParamFloat(OwnParam(2)), ParamFloat(OwnParam(3)), 0.0f);
	}
	EndPass();
}

// "zyr_camfx_camera": $FBTEXTURE, $BLURTEXTURE, $PIXELSIZEX, $PIXELSIZEY,
// $BLOOMLVL, $FINALGAMMA.
void CCamFxCameraShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	// Samplers 0 and 1 are the frame and its blurred copy, matching the two binds below.
	if (shadow)
		RecordScreenPass(shadow, ALPHA_UNTOUCHED, 2, "zyrkaven_camfx_camera_vs20", "zyrkaven_camfx_camera_ps20");
	if (dynamic)
	{
		BindTexture(0, OwnParam(0));
		BindTexture(1, OwnParam(1));
		// The pixel sizes go to register 1 here, not to register 0 as in the blur and bright
		// passes. Register 0 carries bloom and gamma, by default (0.55, 0.75, 0, 0). Swapping the
		// two calls is harmless, but swapping the register numbers would feed the program the
		// wrong values.
		PixelConstant(dynamic, 1, ParamFloat(OwnParam(2)), ParamFloat(OwnParam(3)));
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(4)), ParamFloat(OwnParam(5)));
	}
	EndPass();
}

// "zyr_gaussx": $FBTEXTURE, $PIXELSIZEX.
void CGaussXShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	// Both blur directions use the same vertex program; only the pixel program and the meaning of
	// the one size parameter differ. Alpha writes are off, so the target's alpha survives the
	// blur.
	if (shadow)
		RecordScreenPass(shadow, ALPHA_OFF, 1, "zyrkaven_gauss_vs20", "zyrkaven_gaussx_ps20");
	if (dynamic)
	{
		BindTexture(0, OwnParam(0));
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(1)));
	}
	EndPass();
}

// "zyr_gaussy": $FBTEXTURE, $PIXELSIZEY.
void CGaussYShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	if (shadow)
		RecordScreenPass(shadow, ALPHA_OFF, 1, "zyrkaven_gauss_vs20", "zyrkaven_gaussy_ps20");
	if (dynamic)
	{
		BindTexture(0, OwnParam(0));
		// The vertical size lands in the first float of register 0, the same slot that the
		// horizontal pass uses for its own size.
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(1)));
	}
	EndPass();
}

// "zyr_motionvision" and "zyr_nightvision_nv" share their layout: four
// textures, $PIXELSIZEX, $PIXELSIZEY, $BLOOMLVL, $FINALGAMMA, $NOISETRANSFORM.
void CVisionShaderBase::DrawVisionComposite(IShaderShadow *shadow, IShaderDynamicAPI *dynamic,
	const char *pixelProgram) const
{
	// The vertex program is common to both composites. The pixelProgram argument matters only
	// while recording; a draw uses what was recorded.
	if (shadow)
		RecordScreenPass(shadow, ALPHA_UNTOUCHED, 4, "zyrkaven_nightvision_nv_vs20", pixelProgram);
	if (dynamic)
	{
		// Sampler number and parameter position coincide, so the four textures must stay first in
		// both parameter lists. Sampler 3 is $NOISETEXTURE for motion vision but $SLTEXTURE for
		// night vision.
		for (int sampler = 0; sampler < 4; ++sampler)
			BindTexture(sampler, OwnParam(sampler));
		// This pass hands the pixel sizes to the vertex program, in register 90, while the screen
		// passes above give theirs to the pixel program.
		VertexConstant(dynamic, 90, ParamFloat(OwnParam(4)), ParamFloat(OwnParam(5)));
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(6)), ParamFloat(OwnParam(7)));
		// Loads the $NOISETRANSFORM matrix starting at vertex register 38, the same place that the
		// other passes with a noise transform use.
		SetVertexShaderTextureTransform(38, OwnParam(8));
	}
	EndPass();
}

// The two model passes: $TVMGRADTEXTURE, $THERMAL (read by no pass),
// $EYEVEC; the motion-vision one adds what it draws.
void CVisionShaderBase::DrawModelPass(IShaderShadow *shadow, IShaderDynamicAPI *dynamic, bool additive) const
{
	if (shadow)
	{
		// Unlike a screen pass, this one draws real geometry, so it tests against the scene's
		// depth and writes its own.
		shadow->EnableDepthTest(true);
		shadow->EnableDepthWrites(true);
		shadow->EnableAlphaWrites(true);
		if (additive)
		{
			// One times the source plus one times the destination: the pass brightens what is
			// already in the target instead of replacing it. Without additive, no blending call is
			// made and the standard state decides.
			shadow->EnableBlending(true);
			shadow->BlendFunc(SHADER_BLEND_ONE, SHADER_BLEND_ONE);
		}
		shadow->EnableSRGBWrite(true);
		IMaterialVar **params = Params();
		// The material's flag word tells whether it is used on a model. A null flags entry counts
		// as not a model, which selects the plain format below.
		const bool model = params[FLAGS] && (params[FLAGS]->GetIntValue() & SHADER_FLAG_MODEL);
		// Bone indices go together with the three bone weights requested further down. Both must
		// follow the same test, or the declared vertex layout would ask for half of the skinning
		// data.
		const unsigned int format = model ? VERTEX_POSITION | VERTEX_NORMAL | VERTEX_BONE_INDEX
										  : VERTEX_POSITION | VERTEX_NORMAL;
		shadow->EnableTexture(0, true);
		shadow->VertexShaderVertexFormat(format, 1, nullptr, model ? 3 : 0, 0);
		shadow->SetVertexShader("zyrkaven_thermalvision_modelshader_vs20", 0);
		shadow->SetPixelShader("zyrkaven_thermalvision_modelshader_ps20", 0);
	}
	if (dynamic)
	{
		// The current bone count serves directly as the vertex program's variant number: 0 bones
		// select variant 0, 3 bones select variant 3. It must be set for each draw, since the
		// count can change between draws while the recorded state stays the same.
		dynamic->SetVertexShaderIndex(dynamic->GetCurrentNumBones());
		dynamic->SetPixelShaderIndex(0);
		float eye[4];
		dynamic->GetWorldSpaceCameraPosition(eye);
		dynamic->SetPixelShaderConstant(30, eye, 1, false);
		BindTexture(0, OwnParam(0));
		// Zeroed beforehand, so a missing $EYEVEC variable loads four zeros instead of leftover
		// stack contents.
		float eyeVector[4] = {};
		if (IMaterialVar *var = Params()[OwnParam(2)])
			var->GetVecValue(eyeVector, 4);
		dynamic->SetPixelShaderConstant(0, eyeVector, 1, false);
	}
	EndPass();
}

// Nothing but the pixel program sets this shader apart from night vision here. The shared body
// also ends the pass, so no second EndPass belongs in this method.
void CMotionVisionShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	DrawVisionComposite(shadow, dynamic, "zyrkaven_motionvision_ps20");
}

// "zyr_nightvision_brightpass": $FBTEXTURE.
void CNightVisionBrightPassShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow,
	IShaderDynamicAPI *dynamic)
{
	// No constants are loaded: the frame texture is the only input this pass sets.
	if (shadow)
		RecordScreenPass(shadow, ALPHA_ON, 1, "zyrkaven_nightvision_brightpass_vs20",
			"zyrkaven_nightvision_brightpass_ps20");
	if (dynamic)
		BindTexture(0, OwnParam(0));
	EndPass();
}

// "zyr_nightvision_nv": $FBTEXTURE, $BLURTEXTURE, $NVTEXTURE, $SLTEXTURE, ...
void CNightVisionShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	DrawVisionComposite(shadow, dynamic, "zyrkaven_nightvision_nv_ps20");
}

// "ZYR_PPTest": the standard parameters only; the depth state stays as the
// standard state made it.
void CPPTestShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	// RecordScreenPass would turn depth testing and depth writes off, so the remaining state calls
	// are made directly. There is no dynamic half, and alpha writes are not touched either.
	if (shadow)
	{
		shadow->EnableTexture(0, true);
		shadow->VertexShaderVertexFormat(VERTEX_POSITION, 1, nullptr, 0, 0);
		shadow->SetVertexShader("zyrkaven_pptest_vs20", 0);
		shadow->SetPixelShader("zyrkaven_pptest_ps20", 0);
	}
	EndPass();
}

// Passes false for additive, so blending is not switched on here and the model normally replaces
// what lies behind it.
void CThermalVisionModelShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	DrawModelPass(shadow, dynamic, false);
}

// "zyrkaven_thermalvision_noiseblur": $BLURTEXTURE, $NOISETEXTURE,
// $PIXELSIZEX, $PIXELSIZEY, $ITERATION, $NOISETRANSFORM.
void CThermalVisionNoiseBlurShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow,
	IShaderDynamicAPI *dynamic)
{
	if (shadow)
		RecordScreenPass(shadow, ALPHA_ON, 2, "zyrkaven_thermalvision_noiseblur_vs20",
			"zyrkaven_thermalvision_noiseblur_ps20");
	if (dynamic)
	{
		BindTexture(0, OwnParam(0));
		BindTexture(1, OwnParam(1));
		// The matrix is the last record, at position 5, after two textures and three floats.
		SetVertexShaderTextureTransform(38, OwnParam(5));
		// The same register layout as zyr_camfx_blur, but the positions start at 2 because a
		// second texture comes before the floats.
		PixelConstant(dynamic, 0, ParamFloat(OwnParam(2)), ParamFloat(OwnParam(3)), ParamFloat(OwnParam(4)));
	}
	EndPass();
}

// "zyr_thermalvison_tpass": $FBTEXTURE, $NVTEXTURE, $SLTEXTURE,
// $NOISETRANSFORM.
void CThermalVisionTPassShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	if (shadow)
		RecordScreenPass(shadow, ALPHA_UNTOUCHED, 3, "zyrkaven_thermalvision_tpass_vs20",
			"zyrkaven_thermalvision_tpass_ps20");
	if (dynamic)
	{
		// Three textures fill positions 0 to 2, which leaves the transform at position 3 below.
		for (int sampler = 0; sampler < 3; ++sampler)
			BindTexture(sampler, OwnParam(sampler));
		SetVertexShaderTextureTransform(38, OwnParam(3));
	}
	EndPass();
}

// "zyr_thermalvison_tv": $FBTEXTURE, $BLURTEXTURE, $TVTEXTURE,
// $NOISETEXTURE, $NOISETRANSFORM.
void CThermalVisionShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	// Uses the same vertex program as the night and motion composites with a pixel program of its
	// own.
	if (shadow)
		RecordScreenPass(shadow, ALPHA_UNTOUCHED, 4, "zyrkaven_nightvision_nv_vs20", "zyrkaven_thermalvision_tv_ps20");
	if (dynamic)
	{
		for (int sampler = 0; sampler < 4; ++sampler)
			BindTexture(sampler, OwnParam(sampler));
		// Position 4 follows the four textures directly; this shader has no float parameters in
		// between.
		SetVertexShaderTextureTransform(38, OwnParam(4));
	}
	EndPass();
}

// The same geometry, programs and constants as the thermal model pass, with the result added to
// the target. Changes to DrawModelPass therefore affect both shaders.
void CMotionVisionModelShader::OnDrawPass(IMaterialVar **params, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	DrawModelPass(shadow, dynamic, true);
}

// The shaders, built at load in the library's order, each after its own
// parameters; then the library's one interface.
namespace
{
// Within one source file, statics are constructed in the order they are defined. Each block relies
// on that: the list must exist before its records join it, and the records must be in place before
// the shader receives the list. The shader keeps a reference to the list, which is safe at unload
// because destruction runs in reverse order.
ShaderParamList g_CamFxBlurParams;
CShaderParamRecord g_CamFxBlurParam0(g_CamFxBlurParams, "$BLURTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_CamFxBlurParam1(g_CamFxBlurParams, "$PIXELSIZEX", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_CamFxBlurParam2(g_CamFxBlurParams, "$PIXELSIZEY", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_CamFxBlurParam3(g_CamFxBlurParams, "$ITERATION", "", SHADER_PARAM_TYPE_FLOAT, "");
// Building a shader also adds it to the library, so moving a whole block changes the index under
// which ShaderAt returns it.
CCamFxBlurShader g_CamFxBlurShader("zyr_camfx_blur", g_CamFxBlurParams);

ShaderParamList g_CamFxBrightPassParams;
CShaderParamRecord g_CamFxBrightPassParam0(g_CamFxBrightPassParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_CamFxBrightPassParam1(g_CamFxBrightPassParams, "$PIXELSIZEX", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_CamFxBrightPassParam2(g_CamFxBrightPassParams, "$PIXELSIZEY", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_CamFxBrightPassParam3(g_CamFxBrightPassParams, "$BPCONTRAST", "", SHADER_PARAM_TYPE_FLOAT, "1.55");
CCamFxBrightPassShader g_CamFxBrightPassShader("zyr_camfx_brightpass", g_CamFxBrightPassParams);

ShaderParamList g_CamFxCameraParams;
CShaderParamRecord g_CamFxCameraParam0(g_CamFxCameraParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_CamFxCameraParam1(g_CamFxCameraParams, "$BLURTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_CamFxCameraParam2(g_CamFxCameraParams, "$PIXELSIZEX", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_CamFxCameraParam3(g_CamFxCameraParams, "$PIXELSIZEY", "", SHADER_PARAM_TYPE_FLOAT, "");
// Defaults are text that the shader system turns into the declared type. A material that leaves
// this out gets 0.55, which the camera pass loads into the first float of pixel register 0.
CShaderParamRecord g_CamFxCameraParam4(g_CamFxCameraParams, "$BLOOMLVL", "", SHADER_PARAM_TYPE_FLOAT, "0.55");
CShaderParamRecord g_CamFxCameraParam5(g_CamFxCameraParams, "$FINALGAMMA", "", SHADER_PARAM_TYPE_FLOAT, "0.75");
CCamFxCameraShader g_CamFxCameraShader("zyr_camfx_camera", g_CamFxCameraParams);

ShaderParamList g_GaussXParams;
CShaderParamRecord g_GaussXParam0(g_GaussXParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_GaussXParam1(g_GaussXParams, "$PIXELSIZEX", "", SHADER_PARAM_TYPE_FLOAT, "");
CGaussXShader g_GaussXShader("zyr_gaussx", g_GaussXParams);

ShaderParamList g_GaussYParams;
CShaderParamRecord g_GaussYParam0(g_GaussYParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_GaussYParam1(g_GaussYParams, "$PIXELSIZEY", "", SHADER_PARAM_TYPE_FLOAT, "");
CGaussYShader g_GaussYShader("zyr_gaussy", g_GaussYParams);

// Must keep the same nine positions as the night-vision list below, because DrawVisionComposite
// reads both: textures 0 to 3, pixel sizes 4 and 5, bloom and gamma 6 and 7, transform 8.
ShaderParamList g_MotionVisionParams;
CShaderParamRecord g_MotionVisionParam0(g_MotionVisionParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_MotionVisionParam1(g_MotionVisionParams, "$BLURTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_MotionVisionParam2(g_MotionVisionParams, "$NVTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_MotionVisionParam3(g_MotionVisionParams, "$NOISETEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_MotionVisionParam4(g_MotionVisionParams, "$PIXELSIZEX", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_MotionVisionParam5(g_MotionVisionParams, "$PIXELSIZEY", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_MotionVisionParam6(g_MotionVisionParams, "$BLOOMLVL", "", SHADER_PARAM_TYPE_FLOAT, "0.55");
CShaderParamRecord g_MotionVisionParam7(g_MotionVisionParams, "$FINALGAMMA", "", SHADER_PARAM_TYPE_FLOAT, "0.75");
CShaderParamRecord g_MotionVisionParam8(g_MotionVisionParams, "$NOISETRANSFORM", TRANSFORM_HELP,
	SHADER_PARAM_TYPE_MATRIX, TRANSFORM_DEFAULT);
CMotionVisionShader g_MotionVisionShader("zyr_motionvision", g_MotionVisionParams);

ShaderParamList g_NightVisionBrightPassParams;
CShaderParamRecord g_NightVisionBrightPassParam0(g_NightVisionBrightPassParams, "$FBTEXTURE", "",
	SHADER_PARAM_TYPE_TEXTURE, "");
CNightVisionBrightPassShader g_NightVisionBrightPassShader("zyr_nightvision_brightpass",
	g_NightVisionBrightPassParams);

ShaderParamList g_NightVisionParams;
CShaderParamRecord g_NightVisionParam0(g_NightVisionParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_NightVisionParam1(g_NightVisionParams, "$BLURTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_NightVisionParam2(g_NightVisionParams, "$NVTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_NightVisionParam3(g_NightVisionParams, "$SLTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_NightVisionParam4(g_NightVisionParams, "$PIXELSIZEX", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_NightVisionParam5(g_NightVisionParams, "$PIXELSIZEY", "", SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_NightVisionParam6(g_NightVisionParams, "$BLOOMLVL", "", SHADER_PARAM_TYPE_FLOAT, "0.55");
CShaderParamRecord g_NightVisionParam7(g_NightVisionParams, "$FINALGAMMA", "", SHADER_PARAM_TYPE_FLOAT, "0.75");
CShaderParamRecord g_NightVisionParam8(g_NightVisionParams, "$NOISETRANSFORM", TRANSFORM_HELP,
	SHADER_PARAM_TYPE_MATRIX, TRANSFORM_DEFAULT);
CNightVisionShader g_NightVisionShader("zyr_nightvision_nv", g_NightVisionParams);

// Stays empty on purpose of the test shader's draw code, which asks for no parameter by position;
// the constructor still needs a list to refer to.
ShaderParamList g_PPTestParams;
CPPTestShader g_PPTestShader("ZYR_PPTest", g_PPTestParams);

// DrawModelPass reads positions 0 and 2 of this list and of the motion-vision model list at the
// end. Removing the middle record would shift $EYEVEC to 1 and break that lookup.
ShaderParamList g_ThermalVisionModelParams;
CShaderParamRecord g_ThermalVisionModelParam0(g_ThermalVisionModelParams, "$TVMGRADTEXTURE", "",
	SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionModelParam1(g_ThermalVisionModelParams, "$THERMAL", "", SHADER_PARAM_TYPE_FLOAT,
	"1.0");
CShaderParamRecord g_ThermalVisionModelParam2(g_ThermalVisionModelParams, "$EYEVEC", "", SHADER_PARAM_TYPE_VEC4,
	"0.0, 0.0, 1.0");
CThermalVisionModelShader g_ThermalVisionModelShader("zyrkaven_thermalvision_modelshader",
	g_ThermalVisionModelParams);

ShaderParamList g_ThermalVisionNoiseBlurParams;
CShaderParamRecord g_ThermalVisionNoiseBlurParam0(g_ThermalVisionNoiseBlurParams, "$BLURTEXTURE", "",
	SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionNoiseBlurParam1(g_ThermalVisionNoiseBlurParams, "$NOISETEXTURE", "",
	SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionNoiseBlurParam2(g_ThermalVisionNoiseBlurParams, "$PIXELSIZEX", "",
	SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_ThermalVisionNoiseBlurParam3(g_ThermalVisionNoiseBlurParams, "$PIXELSIZEY", "",
	SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_ThermalVisionNoiseBlurParam4(g_ThermalVisionNoiseBlurParams, "$ITERATION", "",
	SHADER_PARAM_TYPE_FLOAT, "");
CShaderParamRecord g_ThermalVisionNoiseBlurParam5(g_ThermalVisionNoiseBlurParams, "$NOISETRANSFORM", TRANSFORM_HELP,
	SHADER_PARAM_TYPE_MATRIX, TRANSFORM_DEFAULT);
CThermalVisionNoiseBlurShader g_ThermalVisionNoiseBlurShader("zyrkaven_thermalvision_noiseblur",
	g_ThermalVisionNoiseBlurParams);

ShaderParamList g_ThermalVisionTPassParams;
CShaderParamRecord g_ThermalVisionTPassParam0(g_ThermalVisionTPassParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE,
	"");
CShaderParamRecord g_ThermalVisionTPassParam1(g_ThermalVisionTPassParams, "$NVTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE,
	"");
CShaderParamRecord g_ThermalVisionTPassParam2(g_ThermalVisionTPassParams, "$SLTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE,
	"");
CShaderParamRecord g_ThermalVisionTPassParam3(g_ThermalVisionTPassParams, "$NOISETRANSFORM", TRANSFORM_HELP,
	SHADER_PARAM_TYPE_MATRIX, TRANSFORM_DEFAULT);
CThermalVisionTPassShader g_ThermalVisionTPassShader("zyr_thermalvison_tpass", g_ThermalVisionTPassParams);

ShaderParamList g_ThermalVisionParams;
CShaderParamRecord g_ThermalVisionParam0(g_ThermalVisionParams, "$FBTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionParam1(g_ThermalVisionParams, "$BLURTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionParam2(g_ThermalVisionParams, "$TVTEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionParam3(g_ThermalVisionParams, "$NOISETEXTURE", "", SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_ThermalVisionParam4(g_ThermalVisionParams, "$NOISETRANSFORM", TRANSFORM_HELP,
	SHADER_PARAM_TYPE_MATRIX, TRANSFORM_DEFAULT);
CThermalVisionShader g_ThermalVisionShader("zyr_thermalvison_tv", g_ThermalVisionParams);

ShaderParamList g_MotionVisionModelParams;
CShaderParamRecord g_MotionVisionModelParam0(g_MotionVisionModelParams, "$TVMGRADTEXTURE", "",
	SHADER_PARAM_TYPE_TEXTURE, "");
CShaderParamRecord g_MotionVisionModelParam1(g_MotionVisionModelParams, "$THERMAL", "", SHADER_PARAM_TYPE_FLOAT,
	"1.0");
CShaderParamRecord g_MotionVisionModelParam2(g_MotionVisionModelParams, "$EYEVEC", "", SHADER_PARAM_TYPE_VEC4,
	"0.0, 0.0, 1.0");
CMotionVisionModelShader g_MotionVisionModelShader("zyrkaven_motionvision_modelshader", g_MotionVisionModelParams);

// The cast to IShaderDLL must happen before the pointer becomes void, because the library object
// has two base classes at different addresses and a void pointer cannot be adjusted afterwards.
void *CreateShaderLibrary()
{
	return static_cast<IShaderDLL *>(CShaderLibrary::Instance());
}
// Ties the version string to the function above, which hands out the same single object on each
// request.
InterfaceRegistration g_ShaderLibraryRegistration(CreateShaderLibrary, SHADER_DLL_INTERFACE_VERSION);
} // namespace
