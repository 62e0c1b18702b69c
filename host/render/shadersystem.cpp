/*
 * Runs a loaded shader library's shaders for the host by standing in for the engine interfaces
 * they call. LoadLibrary connects the library through Factory and collects its shaders.
 * DrawMaterial then finds a material's shader, lets Prepare gather its parameters, and calls the
 * shader's Draw up to twice: a recording pass, whose state TakeSnapshot keeps in the material's
 * instance, and a drawing pass, which binds textures, sets constants and reaches the rasteriser
 * through DrawSnapshot. The two passes are tied together by m_pCurrent and m_pPrimitives, which
 * are set only while a draw is running.
 */
#include "host/render/shadersystem.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/icvar.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/itexture.h"
#include "host/render/materialsystem.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// Factory is handed to the library as a plain function and carries no object, so it finds the
// system to answer for here.
CHostShaderSystem *g_pActiveShaderSystem = nullptr;

// Up to count numbers of a default text ("[1 1 1]", "0.0, 0.0, 1.0");
// answers how many were read.
int ParseNumbers(const char *text, float *values, int count)
{
	int read = 0;
	const char *p = text;
	while (*p && read < count)
	{
		if (*p == ' ' || *p == ',' || *p == '[' || *p == ']' || *p == '{' || *p == '}' || *p == '\t')
		{
			++p;
			continue;
		}
		char *end = nullptr;
		const float value = strtof(p, &end);
		// strtof leaves end at p when no number starts there, so stopping here also prevents an
		// endless loop: "[1 x 2]" gives one number.
		if (end == p)
			break;
		values[read++] = value;
		p = end;
	}
	return read;
}

// A texture transform's text, "center cx cy scale sx sy rotate degrees
// translate tx ty" (each part optional), as a 4 x 4 matrix row by row:
// translate x (centre x rotate x scale) x minus the centre.
void ParseTransform(const char *text, float *matrix)
{
	float center[2] = {0.5f, 0.5f}, scale[2] = {1.0f, 1.0f}, rotate = 0.0f, translate[2] = {0.0f, 0.0f};
	char word[16];
	const char *p = text;
	int consumed = 0;
	// %n stores how many characters the word took, which moves p past it. An unknown word is
	// simply skipped, and a longer one is taken 15 characters at a time so that it fits the
	// buffer.
	while (sscanf(p, "%15s%n", word, &consumed) == 1)
	{
		p += consumed;
		float *target = !strcmp(word, "center") ? center : !strcmp(word, "scale") ? scale
			: !strcmp(word, "translate")											  ? translate
																					  : nullptr;
		if (target)
		{
			if (sscanf(p, "%f %f%n", &target[0], &target[1], &consumed) == 2)
				p += consumed;
		}
		else if (!strcmp(word, "rotate"))
		{
			if (sscanf(p, "%f%n", &rotate, &consumed) == 1)
				p += consumed;
		}
	}
	// Degrees to radians. With "rotate 90" and the other parts left out, c = 0 and s = 1, so x' =
	// -y + 1 and y' = x: the centre (0.5, 0.5) stays put and (1, 0.5) goes to (0.5, 1).
	const float radians = rotate * 0.0174532925f;
	const float c = cosf(radians), s = sinf(radians);
	// Rows: x' = (c sx) x - (s sy) y + tx', y' = (s sx) x + (c sy) y + ty'.
	const float a = c * scale[0], b = -s * scale[1], d = s * scale[0], e = c * scale[1];
	const float tx = center[0] - (a * center[0] + b * center[1]) + translate[0];
	const float ty = center[1] - (d * center[0] + e * center[1]) + translate[1];
	const float rows[16] = {a, b, 0.0f, tx, d, e, 0.0f, ty, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
	memcpy(matrix, rows, sizeof(rows));
}

// A parameter's default as a variable value (textures and empty defaults
// stay undefined).
void ApplyDefault(CHostMaterialVar &var, ShaderParamType_t type, const char *text)
{
	if (!text || !*text)
		return;
	float values[4] = {};
	switch (type)
	{
	case SHADER_PARAM_TYPE_INTEGER:
	case SHADER_PARAM_TYPE_BOOL:
		var.SetIntValue(atoi(text));
		break;
	case SHADER_PARAM_TYPE_FLOAT:
		var.SetFloatValue(strtof(text, nullptr));
		break;
	case SHADER_PARAM_TYPE_COLOR:
	case SHADER_PARAM_TYPE_VEC2:
	case SHADER_PARAM_TYPE_VEC3:
	case SHADER_PARAM_TYPE_VEC4:
	{
		const int read = ParseNumbers(text, values, 4);
		// A VEC4 is set with four components, the unread ones 0, so "[1 1]" becomes (1, 1, 0, 0);
		// the other types get as many as were read. Text without a number leaves the variable
		// undefined.
		if (read > 0)
			var.SetVecValue(values, type == SHADER_PARAM_TYPE_VEC4 ? 4 : read);
		break;
	}
	case SHADER_PARAM_TYPE_MATRIX:
	{
		float matrix[16];
		ParseTransform(text, matrix);
		var.SetMatrixValue(matrix);
		break;
	}
	default:
		break;
	}
}
} // namespace

CHostShaderSystem::~CHostShaderSystem()
{
	UnloadLibrary();
}

// Names must match exactly. Each object is cast to its interface before it becomes a void pointer,
// because the caller casts straight back to that interface and a base class may lie at a different
// address. The optional status gets 0 when found, 1 when not.
void *CHostShaderSystem::Factory(const char *name, int32 *status)
{
	CHostShaderSystem *self = g_pActiveShaderSystem;
	void *found = nullptr;
	if (self && name)
	{
		if (!strcmp(name, SHADER_SYSTEM_INTERFACE_VERSION))
			found = static_cast<IShaderSystem *>(self);
		else if (!strcmp(name, MATERIALSYSTEM_CONFIG_VERSION))
			found = static_cast<IMaterialSystemConfig *>(&self->m_Config);
		else if (!strcmp(name, MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION))
			found = self->m_pHardwareConfig;
		else if (!strcmp(name, CVAR_INTERFACE_VERSION_SHADER))
			found = GetCVarIF();
	}
	if (status)
		*status = found ? 0 : 1;
	return found;
}

bool CHostShaderSystem::LoadLibrary(const char *path)
{
	if (m_pModule)
	{
		Warning("The shader library is already loaded\n");
		return false;
	}
	SysModuleHandle module = Sys_LoadModule(path);
	if (!module)
	{
		Warning("Could not load the shader library %s: %s\n", path ? path : "", Sys_LastModuleError());
		return false;
	}
	auto factory = reinterpret_cast<InterfaceFactory>(Sys_GetProcAddress(module, "CreateInterface"));
	IShaderDLL *library = factory ? static_cast<IShaderDLL *>(factory(SHADER_DLL_INTERFACE_VERSION, nullptr)) : nullptr;
	if (!library)
	{
		Warning("The shader library %s does not offer \"%s\"\n", path, SHADER_DLL_INTERFACE_VERSION);
		Sys_UnloadModule(module);
		return false;
	}
	// Must come before ConnectInterfaces, since Factory answers from this pointer while the
	// library connects.
	g_pActiveShaderSystem = this;
	if (!library->ConnectInterfaces(Factory))
	{
		Warning("The shader library %s could not connect\n", path);
		// Commands registered during a partial connection point into the module, so they have to
		// go before it is unloaded.
		library->DisconnectInterfaces();
		GetCVarIF()->UnregisterConCommandsWithFlags(FCVAR_MATERIAL_SYSTEM);
		Sys_UnloadModule(module);
		return false;
	}
	m_pModule = module;
	m_pLibrary = library;
	for (int i = 0; i < library->CountShaders(); ++i)
	{
		if (IShader *shader = library->ShaderAt(i))
			m_Shaders.push_back(shader);
	}
	return true;
}

void CHostShaderSystem::UnloadLibrary()
{
	if (!m_pModule)
		return;
	// Instances hold shader pointers and variables the library worked on, so they go while its
	// code is still loaded.
	m_Instances.clear();
	m_pLibrary->DisconnectInterfaces();
	// The registry must never point into an unloaded library.
	GetCVarIF()->UnregisterConCommandsWithFlags(FCVAR_MATERIAL_SYSTEM);
	Sys_UnloadModule(m_pModule);
	m_pModule = nullptr;
	m_pLibrary = nullptr;
	m_Shaders.clear();
	if (g_pActiveShaderSystem == this)
		g_pActiveShaderSystem = nullptr;
}

// Ignores case; the first match in library order wins, and a null name finds nothing.
IShader *CHostShaderSystem::FindShader(const char *name) const
{
	for (IShader *shader : m_Shaders)
	{
		if (name && !strcasecmp(shader->GetShaderName(), name))
			return shader;
	}
	return nullptr;
}

int CHostShaderSystem::RecordCount(const CHostMaterial *material) const
{
	const auto found = m_Instances.find(material);
	return found == m_Instances.end() ? 0 : found->second.m_nRecords;
}

// Null until the material has an instance. The pointer leads into that instance, so it must not be
// kept past UnloadLibrary.
const HostShaderSnapshot *CHostShaderSystem::Snapshot(const CHostMaterial *material) const
{
	const auto found = m_Instances.find(material);
	return found == m_Instances.end() ? nullptr : &found->second.m_Snapshot;
}

// A sum to compare with an earlier one: three variables set 2, 0 and 1 times give 3 + 3 = 6, and
// adding a fourth that was set once gives 8.
uint64 CHostShaderSystem::ChangesOf(const CHostMaterial &material)
{
	// Every setter counts, and a new variable counts too.
	uint64 changes = material.Vars().size();
	for (const auto &var : material.Vars())
		changes += var->Changes();
	return changes;
}

// Fills m_Params in the shader's own parameter order, then initialises the shader the first time.
// Returns false when the shader names a fallback, before any default is added.
bool CHostShaderSystem::Prepare(CHostMaterial &material, Instance &instance)
{
	IShader *shader = instance.m_pShader;
	const int count = shader->GetParamCount();
	if (!instance.m_bInitialised)
	{
		if (const char *fallback = shader->GetFallbackShaderName(nullptr))
		{
			// The host draws the fallback itself.
			material.SetShader(fallback);
			return false;
		}
		for (int i = 0; i < count; ++i)
		{
			instance.m_Defaults.push_back(std::make_unique<CHostMaterialVar>(shader->GetParamName(i)));
			ApplyDefault(*instance.m_Defaults.back(), shader->GetParamType(i), shader->GetParamDefault(i));
		}
	}
	// Rebuilt for every draw, because a variable may have been defined on the material since the
	// last one; the material's own variable takes precedence over the default.
	instance.m_Params.resize(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
	{
		CHostMaterialVar *own = material.FindDefinedVar(shader->GetParamName(i));
		instance.m_Params[static_cast<size_t>(i)] = own ? own : instance.m_Defaults[static_cast<size_t>(i)].get();
	}
	if (!instance.m_bInitialised)
	{
		instance.m_bInitialised = true;
		shader->InitParams(instance.m_Params.data(), material.GetName());
		shader->InitInstance(instance.m_Params.data(), this, material.GetName(), material.GetTextureGroupName());
	}
	return true;
}

bool CHostShaderSystem::DrawMaterial(CHostMaterial &material, const HostShaderPrimitives &primitives)
{
	IShader *shader = FindShader(material.GetShaderName());
	if (!shader)
		return false;
	Instance &instance = m_Instances[&material];
	// A material whose shader changed starts over, since defaults, parameters and the snapshot
	// belong to the old shader.
	if (instance.m_pShader != shader)
	{
		instance = Instance();
		instance.m_pShader = shader;
	}
	if (!Prepare(material, instance))
		return false;
	// Set before recording because TakeSnapshot stores into it; m_pPrimitives is still null then,
	// so DrawSnapshot does nothing during that pass.
	m_pCurrent = &instance;
	const uint64 changes = ChangesOf(material);
	// Recording is repeated only when a variable has changed; otherwise the stored snapshot serves
	// again.
	if (changes != instance.m_nRecordedChanges)
	{
		++instance.m_nRecords;
		shader->Draw(instance.m_Params.data(), 0, this, nullptr);
		// Recording may have changed variables (textures loaded): count
		// from what the recording left.
		instance.m_nRecordedChanges = ChangesOf(material);
	}
	m_pPrimitives = &primitives;
	// Keeps textures bound by the previous material from showing up in samplers this shader leaves
	// unbound.
	for (ITexture *&bound : m_pBound)
		bound = nullptr;
	shader->Draw(instance.m_Params.data(), 0, nullptr, this);
	m_pPrimitives = nullptr;
	m_pCurrent = nullptr;
	return true;
}

void CHostShaderSystem::EnableTexture(int sampler, bool enable)
{
	if (sampler >= 0 && sampler < HostProgramInputs::SAMPLERS)
		m_Recording.m_bSamplers[sampler] = enable;
}

void CHostShaderSystem::BindTexture(int sampler, ITexture *texture)
{
	if (sampler >= 0 && sampler < HostProgramInputs::SAMPLERS)
		m_pBound[sampler] = texture;
}

// Stores a copy, so recording another material later leaves this one's snapshot alone.
void CHostShaderSystem::TakeSnapshot()
{
	if (m_pCurrent)
		m_pCurrent->m_Snapshot = m_Recording;
}

bool CHostShaderSystem::ReportOnce(const std::string &program)
{
	for (const std::string &reported : m_Reported)
	{
		if (reported == program)
			return false;
	}
	m_Reported.push_back(program);
	Msg("Shader program \"%s\" is not one the host has; its draws make no pixels\n", program.c_str());
	return true;
}

// Missing programs are reported before DrawsPixels is asked, so they are named even when no pixels
// are drawn.
void CHostShaderSystem::DrawSnapshot()
{
	if (!m_pCurrent || !m_pPrimitives)
		return;
	const HostShaderSnapshot &snapshot = m_pCurrent->m_Snapshot;
	const HostVertexProgram vertexProgram = FindVertexProgram(snapshot.m_VertexProgram.c_str());
	const HostPixelProgram pixelProgram = FindPixelProgram(snapshot.m_PixelProgram.c_str());
	if (!vertexProgram)
		ReportOnce(snapshot.m_VertexProgram);
	if (!pixelProgram)
		ReportOnce(snapshot.m_PixelProgram);
	if (!vertexProgram || !pixelProgram || !m_pMaterials->DrawsPixels())
		return;
	// The vertex program edits vertices in place, so it works on a copy and the caller's
	// primitives stay unchanged.
	m_ProgramVertices = *m_pPrimitives->m_pVertices;
	vertexProgram(m_Inputs, m_ProgramVertices, m_pPrimitives->m_pNormals);
	m_pMaterials->DrawProgram(snapshot, m_Inputs, m_pBound, pixelProgram, *m_pPrimitives, m_ProgramVertices);
}

// Each register takes four floats. Registers out of range are skipped one by one while the rest
// still land: first 254 with count 4 writes 254 and 255 only.
void CHostShaderSystem::SetVertexShaderConstant(int firstRegister, const float *values, int count, bool)
{
	for (int i = 0; i < count; ++i)
	{
		const int reg = firstRegister + i;
		if (reg >= 0 && reg < HostProgramInputs::VERTEX_REGISTERS)
			memcpy(m_Inputs.m_VertexConstants[reg], values + 4 * i, 4 * sizeof(float));
	}
}

// Works as for vertex constants, with 32 registers: first -1 with count 2 writes only register 0,
// from the second group of four values.
void CHostShaderSystem::SetPixelShaderConstant(int firstRegister, const float *values, int count, bool)
{
	for (int i = 0; i < count; ++i)
	{
		const int reg = firstRegister + i;
		if (reg >= 0 && reg < HostProgramInputs::PIXEL_REGISTERS)
			memcpy(m_Inputs.m_PixelConstants[reg], values + 4 * i, 4 * sizeof(float));
	}
}

// The array needs room for four floats; w is set to 1, marking a point.
void CHostShaderSystem::GetWorldSpaceCameraPosition(float *position4) const
{
	m_pMaterials->EyePosition(position4);
	position4[3] = 1.0f;
}

// Acts only on a variable holding a string, taken as the texture's name. When no texture comes
// back, the variable keeps that string.
void CHostShaderSystem::LoadTexture(IMaterialVar *var, const char *textureGroup)
{
	if (!var || var->GetType() != MATERIAL_VAR_TYPE_STRING)
		return;
	ITexture *texture = m_pMaterials->FindTexture(var->GetStringValue(), textureGroup, false);
	if (texture)
		var->SetTextureValue(texture);
}
