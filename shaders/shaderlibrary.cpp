#include "shaders/shaderlibrary.h"

#include "engine/icvar.h"
#include "engine/imaterialsystemconfig.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/ishaderapi.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

IMaterialSystemHardwareConfig *g_pHardwareConfig = nullptr;
IMaterialSystemConfig *g_pConfig = nullptr;
IShaderSystem *g_pSLShaderSystem = nullptr;
ICvar *g_pShaderCVar = nullptr;

namespace
{
// Hands the library's console entries to the engine's console: marked as
// the shader library's, unlinked from the load-time list, registered, and a
// variable takes the value the engine's command line gives its name.
class CShaderConVarAccessor final : public IConCommandBaseAccessor
{
public:
	bool RegisterCommandBase(ConCommandBase *entry) override
	{
		entry->AddFlags(FCVAR_MATERIAL_SYSTEM);
		entry->SetNext(nullptr);
		g_pShaderCVar->RegisterConCommandBase(entry);
		if (!entry->IsExecutable())
		{
			if (const char *value = g_pShaderCVar->GetCommandLineValue(entry->GetCommandName()))
				static_cast<ConVar *>(entry)->SetStringValue(value);
		}
		return true;
	}
};

CShaderConVarAccessor g_ShaderConVarAccessor;
} // namespace

CShaderLibrary *CShaderLibrary::Instance()
{
	// Made by the first shader built at load (or the first request of the
	// engine) and kept until the library is unloaded, so that unloading
	// leaves nothing behind.
	static CShaderLibrary *library = [] {
		static CShaderLibrary object;
		InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
		return &object;
	}();
	return library;
}

bool CShaderLibrary::ConnectInterfaces(InterfaceFactory factory)
{
	g_pHardwareConfig = static_cast<IMaterialSystemHardwareConfig *>(
		factory(MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION, nullptr));
	g_pConfig = static_cast<IMaterialSystemConfig *>(factory(MATERIALSYSTEM_CONFIG_VERSION, nullptr));
	g_pSLShaderSystem = static_cast<IShaderSystem *>(factory(SHADER_SYSTEM_INTERFACE_VERSION, nullptr));
	if (ICvar *cvar = static_cast<ICvar *>(factory(CVAR_INTERFACE_VERSION_SHADER, nullptr)))
	{
		g_pShaderCVar = cvar;
		ConVar_RegisterAll(&g_ShaderConVarAccessor);
	}
	return g_pHardwareConfig && g_pConfig && g_pSLShaderSystem;
}

void CShaderLibrary::DisconnectInterfaces()
{
	g_pHardwareConfig = nullptr;
	g_pConfig = nullptr;
	g_pSLShaderSystem = nullptr;
}

IShader *CShaderLibrary::ShaderAt(int index)
{
	return index >= 0 && index < m_Shaders.Count() ? m_Shaders[index] : nullptr;
}
