/*
 * Draws the engine's weighted colour-correction lookups over a copy of the view. One static effect
 * object is registered by name and handed out by ColorCorrectionEffect. Init acquires the material
 * that Render fills in and Shutdown releases it. Render fetches and commits the weights, copies
 * the frame, then draws; it goes by the convar and the lookup count and does not read the flag
 * that Enable keeps.
 */
#include "client/view/colorcorrectioneffect.h"

#include "client/view/rendertargets.h"
#include "client/view/viewpostprocess.h"
#include "engine/icolorcorrection.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
ConVar mat_colorcorrection("mat_colorcorrection", "1", 0);

CColorCorrectionEffect s_ColorCorrection;
ScreenEffectRegistration s_ColorCorrectionRegistration("colorcorrection", &s_ColorCorrection);

int DXSupportLevel()
{
	// Without a hardware config the level reads as 0 and fails both tests against 90.
	return g_pMaterialSystemHardwareConfig ? g_pMaterialSystemHardwareConfig->GetDXSupportLevel() : 0;
}

// The material's variable of that name when the material has it.
IMaterialVar *MaterialParam(IMaterial *material, const char *name)
{
	bool found = false;
	IMaterialVar *var = material->FindVar(name, &found, false);
	return found ? var : nullptr;
}
} // namespace

CColorCorrectionEffect *ColorCorrectionEffect()
{
	return &s_ColorCorrection;
}

void CColorCorrectionEffect::Init()
{
	m_Material.Acquire("engine/colorcorrection", "Other textures", true);
	m_bEnable = false;
}

void CColorCorrectionEffect::Shutdown()
{
	m_Material.Release();
}

void CColorCorrectionEffect::SetParameters(KeyValues *params)
{
	// Only a value stored as text is taken; null or another type leaves the split as it was.
	if (params && params->GetValueType("split_screen") == KeyValues::TYPE_STRING)
		m_bSplitScreen = params->ReadInt("split_screen") != 0;
}

void CColorCorrectionEffect::Enable(bool enable)
{
	if (enable && DXSupportLevel() < 90)
	{
		Msg("Color correction can not be enabled when not in DX9 mode.\n");
		return;
	}
	m_bEnable = enable;
}

void CColorCorrectionEffect::Render(int x, int y, int width, int height)
{
	if (mat_colorcorrection.GetInt() == 0 || !g_pColorCorrection)
		return;
	if (DXSupportLevel() < 90)
	{
		// Later calls then leave at the first test until the convar is set again.
		mat_colorcorrection.SetIntValue(0);
		return;
	}
	g_pColorCorrection->ResetLookupWeights();
	const int lookups = g_pColorCorrection->GetNumLookups();
	if (lookups == 0)
		return;

	IMaterial *material = m_Material;
	if (material)
	{
		struct WeightParam
		{
			const char *name;
			int lookup;
		};
		// Lookup -1 asks for the default weight.
		const WeightParam weights[] = {
			{"$weight_default", -1}, {"$weight0", 0}, {"$weight1", 1}, {"$weight2", 2}, {"$weight3", 3}};
		for (const WeightParam &weight : weights)
		{
			if (IMaterialVar *var = MaterialParam(material, weight.name))
				var->SetFloatValue(g_pColorCorrection->GetLookupWeight(weight.lookup));
		}
		if (IMaterialVar *var = MaterialParam(material, "$num_lookups"))
			var->SetIntValue(lookups);
		if (IMaterialVar *var = MaterialParam(material, "$use_fb_texture"))
			var->SetIntValue(1);
	}
	g_pColorCorrection->CommitLookupWeights();

	Rect_t copied;
	CopyFrameToFullFrameTexture(0, x, y, width, height, false, &copied);
	// Target and source are cut alike so that pixels stay in place: if both are 1280 wide from 0,
	// both become 640 wide from 640.
	if (m_bSplitScreen)
	{
		x += width / 2;
		width /= 2;
		copied.x += copied.width / 2;
		copied.width /= 2;
	}

	// The first render of the run only prepares; drawing starts with the next.
	const bool firstRender = m_bFirstRender;
	// The early exits above leave the flag set, so a call without lookups does not use up the
	// first render.
	m_bFirstRender = false;
	if (firstRender || !material || !g_pActiveMaterialSystem)
		return;
	ITexture *frame = GetFullFrameTexture(0);
	const int frameWidth = frame ? frame->GetActualWidth() : 0;
	const int frameHeight = frame ? frame->GetActualHeight() : 0;
	// The source corners are inclusive, hence the - 1: 640 wide from 640 ends at 1279.
	g_pActiveMaterialSystem->DrawScreenSpaceRectangle(material, x, y, width, height, static_cast<float>(copied.x),
		static_cast<float>(copied.y), static_cast<float>(copied.x + copied.width - 1),
		static_cast<float>(copied.y + copied.height - 1), frameWidth, frameHeight);
}
