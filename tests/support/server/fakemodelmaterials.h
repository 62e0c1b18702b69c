// The engine's model materials for tests, benchmarks and fuzz targets:
// materials given to brush models by index and material variables by name.
// Constructing one connects it as the server's `modelmaterials`; destroying
// it puts back what was there.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "engine/imodelmaterials.h"
#include "server/core/engineinterfaces.h"

class CFakeModelMaterials final : public IModelMaterials
{
public:
	CFakeModelMaterials() : m_pPrevious(modelmaterials) { modelmaterials = this; }
	~CFakeModelMaterials() { modelmaterials = m_pPrevious; }
	CFakeModelMaterials(const CFakeModelMaterials &) = delete;
	CFakeModelMaterials &operator=(const CFakeModelMaterials &) = delete;

	// The model (by index, through the server's model information).
	void SetModelMaterials(int modelIndex, const std::vector<std::string> &materials)
	{
		m_Materials[modelinfo ? modelinfo->GetModel(modelIndex) : nullptr] = materials;
	}
	void SetMaterialVar(const char *material, const char *variable, const char *text)
	{
		m_Vars[std::string(material) + "|" + variable] = text;
	}

	int GetModelMaterialCount(const EngineModel *model) override
	{
		auto found = m_Materials.find(model);
		return found == m_Materials.end() ? 0 : static_cast<int>(found->second.size());
	}
	const char *GetModelMaterialName(const EngineModel *model, int index) override
	{
		auto found = m_Materials.find(model);
		if (found == m_Materials.end() || index < 0 || index >= static_cast<int>(found->second.size()))
			return nullptr;
		return found->second[static_cast<size_t>(index)].c_str();
	}
	bool GetMaterialVarText(const char *material, const char *variable, char *out, int outSize) override
	{
		auto found = m_Vars.find(std::string(material) + "|" + variable);
		if (found == m_Vars.end() || outSize <= 0)
			return false;
		snprintf(out, static_cast<size_t>(outSize), "%s", found->second.c_str());
		return true;
	}

private:
	IModelMaterials *m_pPrevious;
	std::map<const EngineModel *, std::vector<std::string>> m_Materials;
	std::map<std::string, std::string> m_Vars;
};
