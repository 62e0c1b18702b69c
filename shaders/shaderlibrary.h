// The shader library object: what the engine's material system gets for
// "ShaderDLL002" (the library's only interface), and the list of the
// library's shaders in the order they were built at load.
//
// Connecting asks the engine's factory, in this order, for the hardware
// configuration ("MaterialSystemHardwareConfig012"), the material
// configuration ("VMaterialSystemConfig002") and the shader system
// ("ShaderSystem002") and keeps each answer in the library-wide pointers
// below; it succeeds only when all three were found (those found stay
// kept). It then registers the library's console entries with
// "VEngineCvar002" when the engine has it (not needed to connect).
// Disconnecting clears the three material-system pointers, not the console.
#pragma once

#include "game/ishaderdll.h"
#include "tier1/utlvector.h"

class ICvar;
class IMaterialSystemConfig;
class IMaterialSystemHardwareConfig;
class IShaderSystem;

// Null until connected.
extern IMaterialSystemHardwareConfig *g_pHardwareConfig;
extern IMaterialSystemConfig *g_pConfig;
extern IShaderSystem *g_pSLShaderSystem;
// Kept from the first connect that found it.
extern ICvar *g_pShaderCVar;

// The second face of the library object: only the library's own shaders use
// it, each from its constructor.
class IShaderList
{
public:
	virtual void AddShader(IShader *shader) = 0;

protected:
	~IShaderList() = default;
};

class CShaderLibrary final : public IShaderDLL, public IShaderList
{
public:
	// The one object, made on first use (and the foundation library's math
	// set up then); it lives until the library is unloaded.
	static CShaderLibrary *Instance();

	bool ConnectInterfaces(InterfaceFactory factory) override;
	void DisconnectInterfaces() override;
	int CountShaders() const override { return m_Shaders.Count(); }
	IShader *ShaderAt(int index) override;
	void AddShader(IShader *shader) override { m_Shaders.AddToTail(shader); }

private:
	CShaderLibrary() = default;

	// Not owned: the shaders are the library's static objects.
	CUtlVector<IShader *> m_Shaders;
};
