/*
 * Turns a fixed list of material names into counted references through one static object, which
 * registers itself with the effect precache system during static initialisation. Cache(true) fills
 * the held array from the front and Cache(false) empties it.
 */
#include "client/view/postprocessprecache.h"

#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "tier1/appsystems.h"

const char *const CPostProcessingEffectsPrecache::MATERIAL_NAMES[MATERIAL_COUNT] = {"dev/downsample",
	"dev/downsample_non_hdr", "dev/blurfiltery_and_add_nohdr", "dev/no_pixel_write", "dev/lumcompare",
	"dev/blurfilterx", "dev/blurfilterx_nohdr", "dev/floattoscreen_combine", "dev/copyfullframefb_vanilla",
	"dev/copyfullframefb", "dev/blurfiltery", "dev/expose", "dev/camfx_brightpass", "dev/camfx_blur",
	"dev/camfx_camera", "dev/nightvision_brightpass", "dev/nightvision_nv", "dev/zyr_gaussx", "dev/zyr_gaussy",
	"dev/thermalvision_tv2", "dev/thermalvision_tv", "dev/motionvision", "dev/motion"};

void CPostProcessingEffectsPrecache::Cache(bool precache)
{
	if (!precache)
	{
		// This runs before the hardware checks, so references already taken are returned whatever
		// those checks would now say.
		for (int i = m_nHeld - 1; i >= 0; --i)
			m_Held[i]->DecrementReferenceCount();
		// With the count at zero, a repeated release does nothing; the old pointers stay in the
		// array but are not read.
		m_nHeld = 0;
		return;
	}
	if (!g_pActiveMaterialSystem || !g_pMaterialSystemHardwareConfig ||
		g_pMaterialSystemHardwareConfig->GetDXSupportLevel() < 90)
		return;
	for (const char *name : MATERIAL_NAMES)
	{
		IMaterial *material = g_pActiveMaterialSystem->FindMaterial(name, "ClientEffect textures", false, nullptr);
		// Skipped names leave no gaps: if 3 of 23 fail, slots 0 to 19 are filled. The bound also
		// stops a repeated Cache(true) from overrunning the array.
		if (!material || material->IsErrorMaterial() || m_nHeld >= MATERIAL_COUNT)
			continue;
		material->IncrementReferenceCount();
		m_Held[m_nHeld++] = material;
	}
}

namespace
{
CPostProcessingEffectsPrecache s_Precache;

struct CRegistration
{
	CRegistration() { GetClientEffectPrecacheSystem()->RegisterEffect(&s_Precache); }
} s_Registration;
} // namespace

CPostProcessingEffectsPrecache *PrecachePostProcessingEffects()
{
	return &s_Precache;
}
