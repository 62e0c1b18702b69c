/*
 * Creates one refraction material on demand and rewrites its shader variables from a distortion
 * value and the current time. UpdateThermopticMaterial calls Get before Update, because Update
 * works on the stored pointer and does nothing while it is null.
 */
#include "client/game/thermopticmaterial.h"

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
CThermopticMaterial s_Thermoptic;

// The material's variable, or none when it lacks it.
IMaterialVar *Param(IMaterial *material, const char *name)
{
	// FindVar's result is used only when it reports the variable as found, so callers can test for
	// null.
	bool found = false;
	IMaterialVar *variable = material->FindVar(name, &found, false);
	return found ? variable : nullptr;
}

// The fractional part in 0 .. 1, also for a negative value.
float PositiveFraction(float value)
{
	// Truncation goes toward zero, so -1.25 leaves -0.25, which becomes 0.75 after adding 1.
	const float fraction = value - std::trunc(value);
	return fraction < 0.0f ? fraction + 1.0f : fraction;
}
} // namespace

IMaterial *CThermopticMaterial::Get()
{
	if (m_pMaterial || m_bTried)
		return m_pMaterial;
	// Set before the first attempt, so each failing return below is final.
	m_bTried = true;
	if (!g_pActiveMaterialSystem)
		return nullptr;
	KeyValues *keys = new KeyValues("Refract");
	IMaterial *material = g_pActiveMaterialSystem->CreateMaterial("thermoptic", keys);
	keys->Destroy();
	if (!material)
		return nullptr;
	material->SetShader("Refract");
	material->SetMaterialVarFlag(MATERIAL_VAR_MODEL, true);
	material->SetMaterialVarFlag(MATERIAL_VAR_NO_DECALS, true);
	bool found = false;
	if (IMaterialVar *var = material->FindVar("$refractamount", &found, false))
		var->SetFloatValue(0.8f);
	// A missing or error texture leaves the material's normal map as it was.
	ITexture *normal = g_pActiveMaterialSystem->FindTexture("dev/water_normal", "ClientEffect textures", false);
	IMaterialVar *normalMap = material->FindVar("$normalmap", &found, false);
	if (normal && !normal->IsError() && normalMap)
		normalMap->SetTextureValue(normal);
	if (IMaterialVar *var = material->FindVar("$bumpframe", &found, false))
		var->SetIntValue(0);
	m_pMaterial = material;
	return m_pMaterial;
}

void CThermopticMaterial::Update(float distortion, float now)
{
	IMaterial *material = m_pMaterial;
	if (!material)
		return;
	// Full distortion 1 gives q = 0.2: refraction 0.235, blur 14.525, tint (0.69, 0.73, 0.73) and
	// fresnel 0.65.
	const float q = 0.2f * distortion;
	if (IMaterialVar *var = Param(material, "$refractamount"))
		var->SetFloatValue(q + 0.035f);
	if (IMaterialVar *var = Param(material, "$bluramount"))
		var->SetFloatValue(20.0f * q + 10.525f);
	if (IMaterialVar *var = Param(material, "$refracttint"))
		var->SetVecValue(0.85f - 0.8f * q, 0.85f - 0.6f * q, 0.85f - 0.6f * q);
	if (IMaterialVar *var = Param(material, "$fresnelreflection"))
		var->SetFloatValue(2.0f * q + 0.25f);
	if (IMaterialVar *var = Param(material, "$bumptransform"))
	{
		const float diagonal = static_cast<float>(M_SQRT1_2);
		// At now = 8 the product is about 1.414, so u is about 0.414; the scroll repeats about
		// every 5.66 seconds.
		const float u = PositiveFraction(now * diagonal * 0.25f);
		const float v = PositiveFraction(now * diagonal * 0.25f);
		if (var->GetType() == MATERIAL_VAR_TYPE_MATRIX)
		{
			// Row-major identity with u and v in the fourth column, which moves the texture
			// coordinates without scaling them.
			const float translation[16] = {1, 0, 0, u, 0, 1, 0, v, 0, 0, 1, 0, 0, 0, 0, 1};
			var->SetMatrixValue(translation);
		}
		else
			var->SetVecValue(u, v, 0.0f);
	}
}

CThermopticMaterial &TheThermopticMaterial()
{
	return s_Thermoptic;
}

IMaterial *ThermopticMaterial()
{
	return s_Thermoptic.Get();
}

void UpdateThermopticMaterial(float distortion)
{
	s_Thermoptic.Get();
	// Without the globals the time is 0, so the bump map stays unscrolled.
	s_Thermoptic.Update(distortion, gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
}
