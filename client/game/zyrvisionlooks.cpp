/*
 * Supplies the steps of a vision look in the order a draw needs them: check the shader level, find
 * the material, set its eye vector, then hold a CForcedLook around the draw. Without the engine
 * interfaces the checks answer false, the lookup fails and the override is skipped.
 */
#include "client/game/zyrvisionlooks.h"

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/ivmodelrender.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
const char *const kOtherTextures = "Other textures";
const int kDirectX81 = 81;
} // namespace

bool SupportsPixelShaders14()
{
	return g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetDXSupportLevel() >= kDirectX81;
}

bool SupportsPixelShaders20()
{
	return g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->SupportsPixelShaders_2_0();
}

IMaterial *FindVisionLookMaterial(const char *name)
{
	IMaterial *material =
		g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(name, kOtherTextures, true, nullptr) : nullptr;
	// The material system answers an unknown name with its error material, not with null, so both
	// are tested.
	if (!material || material->IsErrorMaterial())
	{
		DevMsg("Fuck me...\n");
		return nullptr;
	}
	return material;
}

bool SetVisionEyeVector(IMaterial *material, const Vector &direction, float weight)
{
	bool found = false;
	IMaterialVar *var = material->FindVar("$eyevec", &found, false);
	if (!found || !var)
		return false;
	const float values[4] = {direction.x, direction.y, direction.z, weight};
	var->SetVecValue(values, 4);
	return true;
}

void RecordForcedLook(const char *look)
{
	CallJournal_RecordFrame(look);
}

CForcedLook::CForcedLook(IMaterial *material, const char *look)
{
	RecordForcedLook(look);
	if (modelrender)
		modelrender->ForcedMaterialOverride(material);
}

CForcedLook::~CForcedLook()
{
	// Null clears the override and does not restore an earlier one, so a nested look would end the
	// outer one too.
	if (modelrender)
		modelrender->ForcedMaterialOverride(nullptr);
}
