/*
 * Brackets each material system call into a shader with shared static state, and supplies the
 * parameter table, render state and texture helpers that the derived shaders use. Instance set-up
 * publishes what LoadTexture needs. Draw publishes the render interfaces and, when recording, lays
 * down the flag-driven state before the derived pass runs. That pass is expected to finish with
 * EndPass, which tells recording from drawing by whether a shadow interface is published. The
 * helpers therefore depend on running inside the matching wrapper.
 */
#include "shaders/screenshaderbase.h"

#include "engine/imaterialsystemconfig.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/ishaderapi.h"
#include "shaders/shaderlibrary.h"

namespace
{
struct StandardParam
{
	const char *m_pName;
	const char *m_pHelp;
	ShaderParamType_t m_Type;
	const char *m_pDefault;
};

// Rows must stay in the order of StandardShaderParam_t, because the GetParam accessors index this
// table directly by parameter number. Row 5, for example, has to be "$alpha" since ALPHA is 5.
const StandardParam STANDARD_PARAMS[NUM_STANDARD_SHADER_PARAMS] = {
	{"$flags", "flags", SHADER_PARAM_TYPE_INTEGER, "0"},
	{"$flags_defined", "flags_defined", SHADER_PARAM_TYPE_INTEGER, "0"},
	{"$flags2", "flags2", SHADER_PARAM_TYPE_INTEGER, "0"},
	{"$flags_defined2", "flags2_defined", SHADER_PARAM_TYPE_INTEGER, "0"},
	{"$color", "color", SHADER_PARAM_TYPE_COLOR, "[1 1 1]"},
	{"$alpha", "alpha", SHADER_PARAM_TYPE_FLOAT, "1.0"},
	{"$basetexture", "Base Texture with lighting built in", SHADER_PARAM_TYPE_TEXTURE, "shadertest/BaseTexture"},
	{"$frame", "Animation Frame", SHADER_PARAM_TYPE_INTEGER, "0"},
	{"$basetexturetransform", "Base Texture Texcoord Transform", SHADER_PARAM_TYPE_MATRIX,
		"center .5 .5 scale 1 1 rotate 0 translate 0 0"},
	{"$albedo", "albedo (Base texture with no baked lighting)", SHADER_PARAM_TYPE_TEXTURE, "shadertest/BaseTexture"},
	{"$flashlighttexture", "flashlight spotlight shape texture", SHADER_PARAM_TYPE_TEXTURE, "effects/flashlight001"},
	{"$flashlighttextureframe", "Animation Frame for $flashlight", SHADER_PARAM_TYPE_INTEGER, "0"},
};

bool IsDefined(const IMaterialVar *var)
{
	return var && var->GetType() != MATERIAL_VAR_TYPE_UNDEFINED;
}

// Missing parameters or a missing flags variable read as 0, so no flag-dependent state is applied.
int FlagsOf(IMaterialVar **params)
{
	return params && params[FLAGS] ? params[FLAGS]->GetIntValue() : 0;
}
} // namespace

IMaterialVar **CScreenShaderBase::s_ppParams = nullptr;
IShaderInit *CScreenShaderBase::s_pShaderInit = nullptr;
const char *CScreenShaderBase::s_pTextureGroupName = nullptr;
IShaderShadow *CScreenShaderBase::s_pShadow = nullptr;
IShaderDynamicAPI *CScreenShaderBase::s_pDynamic = nullptr;
int CScreenShaderBase::s_nDrawFlags = 0;

// The index is taken from the list's count before the record is appended, so the first record gets
// 12 + 0 = 12 and the next 13. Construction order therefore fixes the parameter numbers.
CShaderParamRecord::CShaderParamRecord(CUtlVector<CShaderParamRecord *> &list, const char *name, const char *help,
	ShaderParamType_t type, const char *defaultText)
	: m_pName(name), m_pHelp(help), m_Type(type), m_pDefault(defaultText),
	  m_nIndex(NUM_STANDARD_SHADER_PARAMS + list.Count())
{
	list.AddToTail(this);
}

CScreenShaderBase::CScreenShaderBase(const ShaderParamList &ownParams) : m_OwnParams(ownParams)
{
	CShaderLibrary::Instance()->AddShader(this);
}

// Own parameters are found by subtracting the 12 standard ones: index 14 reads position 2 of the
// shader's list. The index is not range-checked here, so callers must stay within 0 to
// GetParamCount() - 1.
const char *CScreenShaderBase::GetParamName(int index) const
{
	return index < NUM_STANDARD_SHADER_PARAMS ? STANDARD_PARAMS[index].m_pName
											  : m_OwnParams[index - NUM_STANDARD_SHADER_PARAMS]->m_pName;
}

const char *CScreenShaderBase::GetParamHelp(int index) const
{
	return index < NUM_STANDARD_SHADER_PARAMS ? STANDARD_PARAMS[index].m_pHelp
											  : m_OwnParams[index - NUM_STANDARD_SHADER_PARAMS]->m_pHelp;
}

ShaderParamType_t CScreenShaderBase::GetParamType(int index) const
{
	return index < NUM_STANDARD_SHADER_PARAMS ? STANDARD_PARAMS[index].m_Type
											  : m_OwnParams[index - NUM_STANDARD_SHADER_PARAMS]->m_Type;
}

const char *CScreenShaderBase::GetParamDefault(int index) const
{
	return index < NUM_STANDARD_SHADER_PARAMS ? STANDARD_PARAMS[index].m_pDefault
											  : m_OwnParams[index - NUM_STANDARD_SHADER_PARAMS]->m_pDefault;
}

void CScreenShaderBase::InitParams(IMaterialVar **params, const char *materialName)
{
	// Only the parameter array is published in this phase. LoadTexture does nothing if called from
	// OnInitParams, as there is no init interface yet.
	s_ppParams = params;
	OnInitParams(params, materialName);
	s_ppParams = nullptr;
}

void CScreenShaderBase::InitInstance(IMaterialVar **params, IShaderInit *shaderInit, const char *materialName,
	const char *textureGroupName)
{
	s_ppParams = params;
	s_pShaderInit = shaderInit;
	s_pTextureGroupName = textureGroupName;
	OnInitInstance(params, shaderInit, materialName);
	s_ppParams = nullptr;
	s_pShaderInit = nullptr;
	s_pTextureGroupName = nullptr;
}

void CScreenShaderBase::Draw(IMaterialVar **params, int flags, IShaderShadow *shadow, IShaderDynamicAPI *dynamic)
{
	s_ppParams = params;
	s_pShadow = shadow;
	s_pDynamic = dynamic;
	s_nDrawFlags = flags;
	// A null shadow interface means the dynamic half, where there is no state to record.
	if (shadow)
		StandardShadowState();
	OnDrawPass(params, shadow, dynamic);
	// The state is reset to null rather than to its earlier values, so a nested call would leave
	// the outer one without its parameters and interfaces.
	s_ppParams = nullptr;
	s_pShadow = nullptr;
	s_pDynamic = nullptr;
	s_nDrawFlags = 0;
}

void CScreenShaderBase::StandardShadowState() const
{
	IShaderShadow *shadow = s_pShadow;
	// Starts from the defaults so that settings of a previously recorded pass do not carry over;
	// the flags below only change what differs. Flags 0x12000, for instance, give polygon offset,
	// no depth writes and no culling.
	shadow->SetDefaultState();
	const int flags = FlagsOf(s_ppParams);
	if (flags & SHADER_FLAG_IGNOREZ)
	{
		shadow->EnableDepthTest(false);
		shadow->EnableDepthWrites(false);
	}
	if (flags & SHADER_FLAG_DECAL)
	{
		shadow->EnablePolyOffset(true);
		shadow->EnableDepthWrites(false);
	}
	// Vertex blending is enabled only when the hardware reports more than one blend matrix.
	if ((flags & SHADER_FLAG_MODEL) && g_pHardwareConfig && g_pHardwareConfig->MaxBlendMatrices() > 1)
		shadow->EnableVertexBlend(true);
	if (flags & SHADER_FLAG_NOCULL)
		shadow->EnableCulling(false);
	if (flags & SHADER_FLAG_ZNEARER)
		shadow->DepthFunc(SHADER_DEPTHFUNC_NEARER);
	if (flags & SHADER_FLAG_WIREFRAME)
		shadow->PolyMode(SHADER_POLYMODEFACE_FRONT_AND_BACK, SHADER_POLYMODE_LINE);
}

void CScreenShaderBase::LoadTexture(int param)
{
	// The -1 test comes before the array access, so a shader can pass -1 for a texture it does not
	// have.
	if (!s_ppParams || param == -1 || !s_pShaderInit)
		return;
	IMaterialVar *var = s_ppParams[param];
	if (IsDefined(var))
		s_pShaderInit->LoadTexture(var, s_pTextureGroupName);
}

void CScreenShaderBase::BindTexture(int sampler, int textureParam)
{
	// A present variable is bound whether or not it is defined (its texture
	// may be null); only a missing one is skipped.
	IMaterialVar *texture = s_ppParams ? s_ppParams[textureParam] : nullptr;
	if (!texture || !g_pSLShaderSystem)
		return;
	g_pSLShaderSystem->BindTexture(sampler, texture->GetTextureValue());
}

void CScreenShaderBase::SetVertexShaderTextureTransform(int firstRegister, int transformParam)
{
	// Starts as two identity rows, which remain in place unless the parameter really is a matrix.
	// There is room for sixteen floats, though only the first two rows, eight floats, are
	// uploaded.
	float rows[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
	IMaterialVar *transform = s_ppParams ? s_ppParams[transformParam] : nullptr;
	if (transform && transform->GetType() == MATERIAL_VAR_TYPE_MATRIX)
		transform->GetMatrixValue(rows);
	// The dynamic interface is used without a null check, so call this only in the half of Draw
	// that has one.
	s_pDynamic->SetVertexShaderConstant(firstRegister, rows, 2, false);
}

void CScreenShaderBase::EndPass()
{
	if (s_pShadow)
	{
		// With transparency switched off, this overrides the blending and depth writes the pass
		// chose. It must come after the pass's own settings and before the snapshot that captures
		// them.
		if (g_pConfig && g_pConfig->NoTransparency() && !(FlagsOf(s_ppParams) & SHADER_FLAG_TRANSLUCENT_KEEP))
		{
			s_pShadow->EnableDepthWrites(true);
			s_pShadow->EnableBlending(false);
		}
		if (g_pSLShaderSystem)
			g_pSLShaderSystem->TakeSnapshot();
	}
	else if (g_pSLShaderSystem)
	{
		g_pSLShaderSystem->DrawSnapshot();
	}
}

float CScreenShaderBase::ParamFloat(int param)
{
	IMaterialVar *var = s_ppParams ? s_ppParams[param] : nullptr;
	return var ? var->GetFloatValue() : 0.0f;
}

float CScreenShaderBase::GetAlpha(IMaterialVar **params)
{
	if (!params)
		params = s_ppParams;
	if (!params)
		return 1.0f;
	if (FlagsOf(params) & SHADER_FLAG_NOALPHAMOD)
		return 1.0f;
	const float alpha = params[ALPHA] ? params[ALPHA]->GetFloatValue() : 1.0f;
	// Clamps to 0..1: 1.7 gives 1, -0.2 gives 0 and 0.5 is unchanged.
	return alpha >= 1.0f ? 1.0f : alpha < 0.0f ? 0.0f : alpha;
}

// Builds a bit mask from the material's current values. Alpha 0.5 with a white colour and flag set
// gives 0x2 | 0x4 = 0x6. Bit 0x2 follows GetAlpha, so a material with SHADER_FLAG_NOALPHAMOD does
// not get it.
int CScreenShaderBase::ComputeBlendBits(IMaterialVar **params, bool flag)
{
	int bits = 0;
	if (GetAlpha(params) < 1.0f)
		bits |= 0x2;
	// Uses the same fallback to the published array as GetAlpha, so both read the same material.
	IMaterialVar **source = params ? params : s_ppParams;
	if (source && source[COLOR])
	{
		float color[3];
		source[COLOR]->GetVecValue(color, 3);
		// One component below 1 is enough; components above 1 do not set the bit.
		if (color[0] < 1.0f || color[1] < 1.0f || color[2] < 1.0f)
			bits |= 0x1;
	}
	if (flag)
		bits |= 0x4;
	const int flags2 = source && source[FLAGS2] ? source[FLAGS2]->GetIntValue() : 0;
	// Both bits are required: 0xA00 sets 0x8, while 0x800 alone does not.
	if ((flags2 & 0x800) && (flags2 & 0x200))
		bits |= 0x8;
	return bits;
}
