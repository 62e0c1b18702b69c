// The materials of the engine's models: which materials a brush model's
// drawn sides use, and the variables of a material. The engine answers it
// under MODEL_MATERIALS_INTERFACE_VERSION; the server connects to it when the
// engine has it (the pointer stays null otherwise).
#pragma once

struct EngineModel;

#define MODEL_MATERIALS_INTERFACE_VERSION "VModelMaterials001"

class IModelMaterials
{
public:
	// A brush model: how many materials its drawn sides use; else 0.
	virtual int GetModelMaterialCount(const EngineModel *model) = 0;
	// A brush model's material by number (0 .. count - 1), or null.
	virtual const char *GetModelMaterialName(const EngineModel *model, int index) = 0;
	// The text of a material's variable ("$crackmaterial") into out; false
	// when the material or the variable is unknown.
	virtual bool GetMaterialVarText(const char *material, const char *variable, char *out, int outSize) = 0;

protected:
	~IModelMaterials() = default;
};

// The server's connection (null without one).
extern IModelMaterials *modelmaterials;
