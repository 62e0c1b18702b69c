// Material text (.tmat) through the host's material system: whatever the
// text, nothing crashes or overruns, and a material that is made has a shader
// name and only variables of the types a file can give, each readable in
// every way a shader reads it; a page it names is another material.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > CHostMaterialSystem::MAX_MATERIAL_FILE)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	// One material system for the run (its targets kept small); each input
	// makes a material of a name of its own.
	static CHostMaterialSystem materials;
	static bool sized = materials.SetBackBufferSize(16, 16);
	static int inputs = 0;
	if (!sized)
		abort();
	const std::string name = "fuzz/m" + std::to_string(inputs++);
	const int before = materials.MaterialCount();
	CHostMaterial *material = materials.MaterialFromText(name.c_str(), "Other textures", text.c_str(), "fuzz");
	if (materials.MaterialCount() != before + (material ? 1 : 0))
		abort();
	if (material)
	{
		if (!material->GetShaderName()[0])
			abort();
		for (const auto &var : material->Vars())
		{
			const MaterialVarType_t type = var->GetType();
			if (type != MATERIAL_VAR_TYPE_FLOAT && type != MATERIAL_VAR_TYPE_INT &&
				type != MATERIAL_VAR_TYPE_VECTOR && type != MATERIAL_VAR_TYPE_STRING &&
				type != MATERIAL_VAR_TYPE_TEXTURE)
				abort();
			const int vectorSize = var->VectorSize();
			if ((type == MATERIAL_VAR_TYPE_VECTOR) != (vectorSize >= 1 && vectorSize <= 4))
				abort();
			float values[16];
			var->GetVecValue(values, 4);
			var->GetMatrixValue(values);
			(void)var->GetFloatValue();
			(void)var->GetIntValue();
			if (var->Describe().empty() && type != MATERIAL_VAR_TYPE_STRING)
				abort();
			bool found = false;
			if (material->FindVar(var->GetName(), &found, false) != var.get() || !found)
				abort();
		}
		// A page is another material (an earlier input's, when named).
		if (material->InMaterialPage() && (material->GetMaterialPage() == material || !material->GetMaterialPage()))
			abort();
		float region[2];
		material->GetMaterialOffset(region);
		material->GetMaterialScale(region);
		// A second material of the same name is refused.
		if (materials.MaterialFromText(name.c_str(), "", text.c_str(), "fuzz"))
			abort();
	}
	SpewOutputFunc(nullptr);
	return 0;
}
