// What the shader library hands the engine's material system: the library
// object ("ShaderDLL002", the only name its CreateInterface answers) and the
// shaders it lists.
//
// The material system connects the library to its own interfaces, then
// enumerates the shaders. A material whose shader name is one of theirs is
// drawn by that shader: per material InitParams, then InitInstance, then
// Draw, either with a shadow-state recorder (recording the pass's fixed
// state) or with a dynamic-state interface (drawing), or both.
//
// A shader's parameters are indexed 0..GetParamCount()-1; the parameter
// array handed to its calls holds the material's variable for each index
// (null for one the material system has none for) and is owned by the
// material system. The four parameter accessors do not check the index.
#pragma once

#include "tier1/interface.h"

class IMaterialVar;
class IShaderDynamicAPI;
class IShaderInit;
class IShaderShadow;

#define SHADER_DLL_INTERFACE_VERSION "ShaderDLL002"

// Parameter type codes.
enum ShaderParamType_t
{
	SHADER_PARAM_TYPE_TEXTURE = 0,
	SHADER_PARAM_TYPE_INTEGER = 1,
	SHADER_PARAM_TYPE_COLOR = 2,
	SHADER_PARAM_TYPE_VEC2 = 3,
	SHADER_PARAM_TYPE_VEC3 = 4,
	SHADER_PARAM_TYPE_VEC4 = 5,
	SHADER_PARAM_TYPE_ENVMAP = 6,
	SHADER_PARAM_TYPE_FLOAT = 7,
	SHADER_PARAM_TYPE_BOOL = 8,
	SHADER_PARAM_TYPE_FOURCC = 9,
	SHADER_PARAM_TYPE_MATRIX = 10,
};

class IShader
{
public:
	virtual const char *GetShaderName() const = 0;
	// The shader to draw with instead on this hardware, or null.
	virtual const char *GetFallbackShaderName(IMaterialVar **params) const = 0;
	virtual int GetParamCount() const = 0;
	virtual void InitParams(IMaterialVar **params, const char *materialName) = 0;
	virtual void InitInstance(IMaterialVar **params, IShaderInit *shaderInit, const char *materialName,
		const char *textureGroupName) = 0;
	// flags: the material system's own word, kept for the call.
	virtual void Draw(IMaterialVar **params, int flags, IShaderShadow *shadow,
		IShaderDynamicAPI *dynamic) = 0;
	virtual const char *GetParamName(int index) const = 0;
	virtual const char *GetParamHelp(int index) const = 0;
	virtual ShaderParamType_t GetParamType(int index) const = 0;
	virtual const char *GetParamDefault(int index) const = 0;
	virtual int GetShaderFlags() const = 0;
	virtual int ComputeBlendBits(IMaterialVar **params, bool flag) = 0;
	virtual bool CapabilityQueryA(IMaterialVar **params) const = 0;
	virtual bool CapabilityQueryB(IMaterialVar **params) const = 0;

protected:
	~IShader() = default;
};

class IShaderDLL
{
public:
	// Asks the factory for the hardware configuration, the material
	// configuration and the shader system; true only when all three were
	// found.
	virtual bool ConnectInterfaces(InterfaceFactory factory) = 0;
	virtual void DisconnectInterfaces() = 0;
	virtual int CountShaders() const = 0;
	// The shader at index, or null outside 0..CountShaders()-1.
	virtual IShader *ShaderAt(int index) = 0;

protected:
	~IShaderDLL() = default;
};
