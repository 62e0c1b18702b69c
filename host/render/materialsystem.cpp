#include "host/render/materialsystem.h"

#include <cstdlib>
#include <cstring>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "host/core/journal.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/halffloat.h"
#include "tier1/mathlib.h"
#include "tier1/keyvalues.h"
#include "tier1/tgareader.h"
#include "tier1/utlbytebuffer.h"
#include "vstdlib/cvar.h"

namespace
{
ConVar host_mat_dxlevel("host_mat_dxlevel", "90", FCVAR_UNLINKED,
	"DirectX support level the host's material system reports (80, 81, 90, 95)");
ConVar host_mat_hdrtype("host_mat_hdrtype", "0", FCVAR_UNLINKED,
	"HDR type the host's material system reports: 0 none, 1 integer, 2 float");
ConVar host_journal_render("host_journal_render", "0", FCVAR_UNLINKED,
	"1: the journal notes each clear of the host's renderer (kind render)");
ConVar host_mat_refuse_hdr_targets("host_mat_refuse_hdr_targets", "0", FCVAR_UNLINKED,
	"1: the host's material system refuses RGBA16161616 and RGBA16161616F render targets");

// The variables whose text names a texture to load.
const char *const TEXTURE_VARS[] = {"$basetexture", "$texture2", "$normalmap", "$bumpmap", "$detail", "$envmap"};

bool IsTextureVar(const char *name)
{
	for (const char *var : TEXTURE_VARS)
	{
		if (!strcasecmp(var, name))
			return true;
	}
	return false;
}

bool IsValidFormat(int imageFormat)
{
	return imageFormat >= 0 && imageFormat < NUM_IMAGE_FORMATS;
}

bool IsHdrFormat(int imageFormat)
{
	return imageFormat == IMAGE_FORMAT_RGBA16161616 || imageFormat == IMAGE_FORMAT_RGBA16161616F;
}

// A name a material or texture may have: 1 to 255 characters, no "..".
bool IsUsableName(const char *name)
{
	if (!name || !name[0] || strlen(name) > 255)
		return false;
	return !strstr(name, "..");
}

// Reads a whole file of the game's files (at most maxBytes); false when it
// is missing, empty or larger.
bool ReadGameFile(IFileSystem *fileSystem, const std::string &path, int maxBytes, std::vector<uint8> &bytes)
{
	if (!fileSystem)
		return false;
	FileHandle_t file = fileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return false;
	const unsigned int size = fileSystem->Size(file);
	bool ok = size > 0 && size <= static_cast<unsigned int>(maxBytes);
	if (ok)
	{
		bytes.resize(size);
		ok = fileSystem->Read(bytes.data(), static_cast<int>(size), file) == static_cast<int>(size);
	}
	fileSystem->Close(file);
	return ok;
}

// Parses "[a b c]" (1 to 4 floats) or "{r g b}" (bytes, scaled to 0..1);
// false for anything else.
bool ParseVector(const char *text, float *values, int &count)
{
	const char open = text[0];
	const char close = open == '[' ? ']' : open == '{' ? '}' : 0;
	if (!close)
		return false;
	const char *p = text + 1;
	count = 0;
	for (;;)
	{
		while (*p == ' ' || *p == '\t')
			++p;
		if (*p == close)
			break;
		if (count == IMaterialVar::MAX_VECTOR_SIZE)
			return false;
		char *end = nullptr;
		const float value = strtof(p, &end);
		if (end == p)
			return false;
		values[count++] = open == '{' ? value / 255.0f : value;
		p = end;
	}
	return count > 0 && p[1] == 0;
}

// Render targets keep their own format; the image library has no converter
// for RGB565 (a 16-bit word, red in the low five bits, blue in the high ones)
// or RGBA16161616F (four half floats, 1.0 full intensity), nor one into
// RGBA16161616 (colour where 4096 is full intensity, alpha where 65535 is
// opaque), all formats of targets the client makes: the host encodes those
// itself.
void WriteWord16(uint8 *dst, uint32 value)
{
	dst[0] = static_cast<uint8>(value);
	dst[1] = static_cast<uint8>(value >> 8);
}

// One RGBA8888 colour as a pixel of the target's format.
bool EncodeTargetPixel(const uint8 rgba[4], ImageFormat format, uint8 *pixel)
{
	if (format == IMAGE_FORMAT_RGB565)
	{
		WriteWord16(pixel, (uint32(rgba[2] >> 3) << 11) | (uint32(rgba[1] >> 2) << 5) | uint32(rgba[0] >> 3));
		return true;
	}
	if (format == IMAGE_FORMAT_RGBA16161616)
	{
		for (int i = 0; i < 3; ++i)
			WriteWord16(pixel + 2 * i, uint32(rgba[i]) * 4096 / 255);
		WriteWord16(pixel + 6, uint32(rgba[3]) * 65535 / 255);
		return true;
	}
	if (format == IMAGE_FORMAT_RGBA16161616F)
	{
		for (int i = 0; i < 4; ++i)
			WriteWord16(pixel + 2 * i, FloatToHalf(rgba[i] / 255.0f));
		return true;
	}
	return ConvertImageFormat(rgba, IMAGE_FORMAT_RGBA8888, pixel, format, 1, 1);
}

// A rectangle of the target's pixels as RGBA8888 (tightly packed).
bool DecodeTargetPixels(const uint8 *src, ImageFormat format, uint8 *rgba, int width, int height, int srcStride)
{
	if (format == IMAGE_FORMAT_RGBA16161616F)
	{
		for (int y = 0; y < height; ++y)
		{
			const uint8 *row = src + static_cast<size_t>(y) * srcStride;
			for (int i = 0; i < width * 4; ++i, ++rgba)
			{
				const float value = HalfToFloat(static_cast<uint16>(row[2 * i] | (row[2 * i + 1] << 8)));
				// Clamped to 0..1 (a NaN reads as 0) and rounded.
				const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
				*rgba = static_cast<uint8>(clamped * 255.0f + 0.5f);
			}
		}
		return true;
	}
	if (format != IMAGE_FORMAT_RGB565)
		return ConvertImageFormat(src, format, rgba, IMAGE_FORMAT_RGBA8888, width, height, srcStride);
	for (int y = 0; y < height; ++y)
	{
		const uint8 *row = src + static_cast<size_t>(y) * srcStride;
		for (int x = 0; x < width; ++x, rgba += 4)
		{
			const uint32 word = row[2 * x] | (uint32(row[2 * x + 1]) << 8);
			const uint32 r = word & 31, g = (word >> 5) & 63, b = (word >> 11) & 31;
			rgba[0] = static_cast<uint8>((r << 3) | (r >> 2));
			rgba[1] = static_cast<uint8>((g << 2) | (g >> 4));
			rgba[2] = static_cast<uint8>((b << 3) | (b >> 2));
			rgba[3] = 255;
		}
	}
	return true;
}

// Sets a variable from a material file's text: a vector, an integer, a
// float, a texture name or a string.
void SetVarFromText(CHostMaterialSystem &system, CHostMaterialVar &var, const char *text)
{
	float vector[IMaterialVar::MAX_VECTOR_SIZE];
	int count = 0;
	if (ParseVector(text, vector, count))
	{
		var.SetVecValue(vector, count);
		return;
	}
	char *end = nullptr;
	if (text[0])
	{
		const long integer = strtol(text, &end, 10);
		if (*end == 0 && integer >= INT32_MIN && integer <= INT32_MAX)
		{
			var.SetIntValue(static_cast<int>(integer));
			return;
		}
		const float value = strtof(text, &end);
		if (*end == 0)
		{
			var.SetFloatValue(value);
			return;
		}
	}
	if (IsTextureVar(var.GetName()))
	{
		if (ITexture *texture = system.FindTexture(text, "Other textures", true))
		{
			var.SetTextureValue(texture);
			return;
		}
	}
	var.SetStringValue(text);
}
} // namespace

// ---------------------------------------------------------------------------
// The hardware configuration.

int CHostMaterialSystemHardwareConfig::GetDXSupportLevel() const
{
	return host_mat_dxlevel.GetInt();
}

bool CHostMaterialSystemHardwareConfig::SupportsPixelShaders_2_0() const
{
	return GetDXSupportLevel() >= 90;
}

HDRType_t CHostMaterialSystemHardwareConfig::GetHDRType() const
{
	const int type = host_mat_hdrtype.GetInt();
	return type == 1 ? HDR_TYPE_INTEGER : type == 2 ? HDR_TYPE_FLOAT : HDR_TYPE_NONE;
}

void CHostMaterialSystemHardwareConfig::RegisterSettings(bool registering)
{
	ConCommandBase *const settings[] = {&host_mat_dxlevel, &host_mat_hdrtype, &host_mat_refuse_hdr_targets,
		&host_journal_render};
	for (ConCommandBase *setting : settings)
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(setting);
		else
			GetCVarIF()->UnregisterConCommandBase(setting);
	}
}

bool CHostMaterialSystemHardwareConfig::RefusesHdrTargets() const
{
	return host_mat_refuse_hdr_targets.GetInt() != 0;
}

// ---------------------------------------------------------------------------
// Textures.

CHostTexture::CHostTexture(const char *name, int width, int height, ImageFormat format, bool renderTarget,
	bool withDepth)
	: m_Name(name ? name : ""), m_nWidth(0), m_nHeight(0), m_Format(format), m_bRenderTarget(renderTarget),
	  m_bWithDepth(withDepth)
{
	Resize(width, height);
}

void CHostTexture::Resize(int width, int height)
{
	m_nWidth = width;
	m_nHeight = height;
	m_Pixels.assign(static_cast<size_t>(ImageMemoryRequired(width, height, 1, m_Format, false)), 0);
	if (m_bWithDepth)
		m_Depth.assign(static_cast<size_t>(width) * height, 1.0f);
}

void CHostTexture::DecrementReferenceCount()
{
	if (m_nReferences > 0)
		--m_nReferences;
	else
		Warning("Texture \"%s\" released more often than referenced\n", m_Name.c_str());
}

// ---------------------------------------------------------------------------
// Material variables.

CHostMaterialVar::~CHostMaterialVar()
{
	if (m_pTexture)
		m_pTexture->DecrementReferenceCount();
}

void CHostMaterialVar::Reset(MaterialVarType_t type)
{
	if (m_pTexture)
		m_pTexture->DecrementReferenceCount();
	m_pTexture = nullptr;
	m_Type = type;
	memset(m_Vector, 0, sizeof(m_Vector));
	m_nInt = 0;
	m_nVectorSize = 0;
	m_String.clear();
}

float CHostMaterialVar::GetFloatValue() const
{
	switch (m_Type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
	case MATERIAL_VAR_TYPE_VECTOR:
		return m_Vector[0];
	case MATERIAL_VAR_TYPE_INT:
		return static_cast<float>(m_nInt);
	case MATERIAL_VAR_TYPE_STRING:
		return strtof(m_String.c_str(), nullptr);
	default:
		return 0.0f;
	}
}

int CHostMaterialVar::GetIntValue() const
{
	switch (m_Type)
	{
	case MATERIAL_VAR_TYPE_INT:
		return m_nInt;
	case MATERIAL_VAR_TYPE_FLOAT:
	case MATERIAL_VAR_TYPE_VECTOR:
		return static_cast<int>(m_Vector[0]);
	case MATERIAL_VAR_TYPE_STRING:
		return atoi(m_String.c_str());
	default:
		return 0;
	}
}

void CHostMaterialVar::GetVecValue(float *values, int count) const
{
	count = count < 0 ? 0 : count > MAX_VECTOR_SIZE ? MAX_VECTOR_SIZE : count;
	for (int i = 0; i < count; ++i)
	{
		if (m_Type == MATERIAL_VAR_TYPE_VECTOR)
			values[i] = i < m_nVectorSize ? m_Vector[i] : 0.0f;
		else if (m_Type == MATERIAL_VAR_TYPE_FLOAT || m_Type == MATERIAL_VAR_TYPE_INT)
			values[i] = GetFloatValue();
		else
			values[i] = 0.0f;
	}
}

ITexture *CHostMaterialVar::GetTextureValue() const
{
	return m_Type == MATERIAL_VAR_TYPE_TEXTURE ? m_pTexture : nullptr;
}

void CHostMaterialVar::GetMatrixValue(float *values16) const
{
	for (int i = 0; i < 16; ++i)
	{
		if (m_Type == MATERIAL_VAR_TYPE_MATRIX)
			values16[i] = m_Vector[i];
		else
			values16[i] = i % 5 == 0 ? 1.0f : 0.0f;
	}
}

void CHostMaterialVar::SetFloatValue(float value)
{
	Reset(MATERIAL_VAR_TYPE_FLOAT);
	m_Vector[0] = value;
}

void CHostMaterialVar::SetIntValue(int value)
{
	Reset(MATERIAL_VAR_TYPE_INT);
	m_nInt = value;
}

void CHostMaterialVar::SetVecValue(const float *values, int count)
{
	count = count < 1 ? 1 : count > MAX_VECTOR_SIZE ? MAX_VECTOR_SIZE : count;
	float copy[MAX_VECTOR_SIZE];
	memcpy(copy, values, sizeof(float) * count);
	Reset(MATERIAL_VAR_TYPE_VECTOR);
	memcpy(m_Vector, copy, sizeof(float) * count);
	m_nVectorSize = count;
}

void CHostMaterialVar::SetVecValue(float x, float y, float z)
{
	const float values[3] = {x, y, z};
	SetVecValue(values, 3);
}

void CHostMaterialVar::SetStringValue(const char *value)
{
	std::string copy = value ? value : "";
	Reset(MATERIAL_VAR_TYPE_STRING);
	m_String = std::move(copy);
}

void CHostMaterialVar::SetTextureValue(ITexture *texture)
{
	if (texture)
		texture->IncrementReferenceCount();
	Reset(MATERIAL_VAR_TYPE_TEXTURE);
	m_pTexture = texture;
}

void CHostMaterialVar::SetMatrixValue(const float *values16)
{
	float copy[16];
	memcpy(copy, values16, sizeof(copy));
	Reset(MATERIAL_VAR_TYPE_MATRIX);
	memcpy(m_Vector, copy, sizeof(copy));
}

std::string CHostMaterialVar::Describe() const
{
	char text[128];
	switch (m_Type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		snprintf(text, sizeof(text), "%g", m_Vector[0]);
		return text;
	case MATERIAL_VAR_TYPE_INT:
		snprintf(text, sizeof(text), "%d", m_nInt);
		return text;
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		std::string out = "[";
		for (int i = 0; i < m_nVectorSize; ++i)
		{
			snprintf(text, sizeof(text), i ? " %g" : "%g", m_Vector[i]);
			out += text;
		}
		return out + "]";
	}
	case MATERIAL_VAR_TYPE_TEXTURE:
		return m_pTexture ? m_pTexture->GetName() : "";
	case MATERIAL_VAR_TYPE_STRING:
		return m_String;
	case MATERIAL_VAR_TYPE_MATRIX:
		return "matrix";
	default:
		return "undefined";
	}
}

// ---------------------------------------------------------------------------
// Materials.

CHostMaterial::CHostMaterial(const char *name, const char *textureGroup, const char *shader, bool error)
	: m_Name(name ? name : ""), m_Group(textureGroup ? textureGroup : ""), m_Shader(shader ? shader : ""),
	  m_bError(error)
{
}

void CHostMaterial::DecrementReferenceCount()
{
	if (m_nReferences > 0)
		--m_nReferences;
	else
		Warning("Material \"%s\" released more often than referenced\n", m_Name.c_str());
}

CHostMaterialVar *CHostMaterial::AddVar(const char *name)
{
	for (const auto &var : m_Vars)
	{
		if (!strcasecmp(var->GetName(), name))
			return var.get();
	}
	m_Vars.push_back(std::make_unique<CHostMaterialVar>(name));
	return m_Vars.back().get();
}

CHostMaterialVar *CHostMaterial::FindDefinedVar(const char *name) const
{
	for (const auto &var : m_Vars)
	{
		if (!strcasecmp(var->GetName(), name) && var->GetType() != MATERIAL_VAR_TYPE_UNDEFINED)
			return var.get();
	}
	return nullptr;
}

IMaterialVar *CHostMaterial::FindVar(const char *name, bool *found, bool complain)
{
	if (found)
		*found = false;
	if (!name || !name[0])
		return nullptr;
	if (CHostMaterialVar *var = FindDefinedVar(name))
	{
		if (found)
			*found = true;
		return var;
	}
	if (complain)
		Warning("Material \"%s\" has no variable \"%s\"\n", m_Name.c_str(), name);
	return AddVar(name);
}

void CHostMaterial::SetMaterialVarFlag(MaterialVarFlags_t flag, bool on)
{
	if (on)
		m_nFlags |= flag;
	else
		m_nFlags &= ~flag;
}

int CHostMaterial::GetMappingWidth()
{
	const CHostMaterialVar *var = FindDefinedVar("$basetexture");
	ITexture *texture = var ? var->GetTextureValue() : nullptr;
	return texture ? texture->GetActualWidth() : 0;
}

int CHostMaterial::GetMappingHeight()
{
	const CHostMaterialVar *var = FindDefinedVar("$basetexture");
	ITexture *texture = var ? var->GetTextureValue() : nullptr;
	return texture ? texture->GetActualHeight() : 0;
}

// ---------------------------------------------------------------------------
// The material system.

CHostMaterialSystem::CHostMaterialSystem()
{
	m_pBackBuffer = std::make_unique<CHostTexture>("_rt_BackBuffer", 640, 480, IMAGE_FORMAT_RGBA8888, true, true);
	m_nViewWidth = 640;
	m_nViewHeight = 480;
	MakeEngineTargets();
}

CHostMaterialSystem::~CHostMaterialSystem()
{
	// Variables release the textures they hold: materials go first.
	m_Materials.clear();
}

bool CHostMaterialSystem::SetBackBufferSize(int width, int height)
{
	if (width < 16 || height < 16 || width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
		return false;
	m_pBackBuffer->Resize(width, height);
	m_pTarget = nullptr;
	m_nViewX = m_nViewY = 0;
	m_nViewWidth = width;
	m_nViewHeight = height;
	m_TargetStack.clear();
	MakeEngineTargets();
	return true;
}

void CHostMaterialSystem::MakeEngineTargets()
{
	struct EngineTarget
	{
		const char *m_pName;
		int m_nWidth, m_nHeight;
	};
	const int w = m_pBackBuffer->Width();
	const int h = m_pBackBuffer->Height();
	const int pw = PowerOfTwoAtLeast(w);
	const int ph = PowerOfTwoAtLeast(h);
	const int sw = w / 4 > 0 ? w / 4 : 1;
	const int sh = h / 4 > 0 ? h / 4 : 1;
	const EngineTarget targets[] = {
		{"_rt_FullFrameFB", w, h},
		{"_rt_FullFrameFB1", w, h},
		{"_rt_FullFrameFB2", w, h},
		{"_rt_FullFrameFB3", w, h},
		{"_rt_PowerOfTwoFB", pw, ph},
		{"_rt_WaterReflection", pw, ph},
		{"_rt_WaterRefraction", pw, ph},
		{"_rt_Camera", 256, 256},
		{"_rt_SmallFB0", sw, sh},
		{"_rt_SmallFB1", sw, sh},
		{"_rt_TeenyFB0", 32, 32},
		{"_rt_TeenyFB1", 32, 32},
		{"_rt_TeenyFB2", 32, 32},
	};
	for (const EngineTarget &target : targets)
	{
		if (CHostTexture *existing = FindOwnTexture(target.m_pName))
			existing->Resize(target.m_nWidth, target.m_nHeight);
		else
			m_Textures.push_back(std::make_unique<CHostTexture>(target.m_pName, target.m_nWidth,
				target.m_nHeight, IMAGE_FORMAT_RGBA8888, true, true));
	}
}

CHostTexture *CHostMaterialSystem::FindOwnTexture(const char *name) const
{
	for (const auto &texture : m_Textures)
	{
		if (!strcasecmp(texture->GetName(), name))
			return texture.get();
	}
	return nullptr;
}

CHostTexture *CHostMaterialSystem::OwnTexture(ITexture *texture) const
{
	if (!texture)
		return nullptr;
	if (texture == m_pBackBuffer.get())
		return m_pBackBuffer.get();
	for (const auto &own : m_Textures)
	{
		if (own.get() == texture)
			return own.get();
	}
	return nullptr;
}

CHostTexture *CHostMaterialSystem::MakeTexture(const char *name, int width, int height, int imageFormat,
	bool renderTarget, bool withDepth, const char *what)
{
	if (width <= 0 || height <= 0 || width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
	{
		Warning("%s \"%s\" refused: size %dx%d (1 to %d each way)\n", what, name, width, height, MAX_TEXTURE_SIZE);
		return nullptr;
	}
	if (!IsValidFormat(imageFormat) || (renderTarget && ImageFormat_IsCompressed(ImageFormat(imageFormat))))
	{
		Warning("%s \"%s\" refused: image format %d\n", what, name, imageFormat);
		return nullptr;
	}
	if (renderTarget && IsHdrFormat(imageFormat) && m_pConfig && m_pConfig->RefusesHdrTargets())
		return nullptr;
	m_Textures.push_back(std::make_unique<CHostTexture>(name, width, height, ImageFormat(imageFormat),
		renderTarget, withDepth));
	return m_Textures.back().get();
}

ITexture *CHostMaterialSystem::CreateNamedRenderTargetTexture(const char *name, int width, int height,
	int sizeMode, int imageFormat, int depthMode, uint32 textureFlags, uint32 renderTargetFlags)
{
	if (!IsUsableName(name))
	{
		Warning("Render target name refused\n");
		return nullptr;
	}
	if (CHostTexture *existing = FindOwnTexture(name))
	{
		existing->IncrementReferenceCount();
		return existing;
	}
	// Depth modes: 0 shares the back buffer's depth, 1 has its own, 2 none;
	// the host gives every target but the depthless ones a depth of its own.
	CHostTexture *texture = MakeTexture(name, width, height, imageFormat, true, depthMode != 2, "Render target");
	if (texture)
		texture->IncrementReferenceCount();
	return texture;
}

ITexture *CHostMaterialSystem::CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat,
	int depthMode, uint32 textureFlags, bool flag)
{
	char name[32];
	snprintf(name, sizeof(name), "_rt_Unnamed%d", m_nUnnamedTargets + 1);
	CHostTexture *texture = MakeTexture(name, width, height, imageFormat, true, depthMode != 2, "Render target");
	if (!texture)
		return nullptr;
	++m_nUnnamedTargets;
	texture->IncrementReferenceCount();
	return texture;
}

ITexture *CHostMaterialSystem::CreateProceduralTexture(const char *name, const char *textureGroup, int width,
	int height, int imageFormat, int textureFlags)
{
	if (!IsUsableName(name))
	{
		Warning("Procedural texture name refused\n");
		return nullptr;
	}
	if (CHostTexture *existing = FindOwnTexture(name))
		return existing;
	return MakeTexture(name, width, height, imageFormat, false, false, "Procedural texture");
}

CHostTexture *CHostMaterialSystem::LoadTexture(const char *name)
{
	std::vector<uint8> bytes;
	const std::string path = std::string("materials/") + name + ".tga";
	// The largest file a 8192 x 8192 32-bit image with its header and colour
	// map can take.
	const int maxBytes = 18 + 255 + 1024 + 4 * MAX_TEXTURE_SIZE * MAX_TEXTURE_SIZE / 64;
	if (!ReadGameFile(m_pFileSystem, path, maxBytes, bytes))
		return nullptr;
	CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	int width = 0, height = 0;
	ImageFormat fileFormat;
	float gamma = 0.0f;
	if (!TgaReader_GetInfo(buffer, &width, &height, &fileFormat, &gamma) || width <= 0 || height <= 0 ||
		width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
	{
		Warning("Texture \"%s\": %s is not a usable TGA image\n", name, path.c_str());
		return nullptr;
	}
	auto texture = std::make_unique<CHostTexture>(name, width, height, IMAGE_FORMAT_RGBA8888, false, false);
	// The whole mip chain, the largest level first.
	texture->Pixels().assign(static_cast<size_t>(ImageMemoryRequired(width, height, 1, IMAGE_FORMAT_RGBA8888, true)),
		0);
	if (!TgaReader_Load(texture->Pixels().data(), buffer, width, height, IMAGE_FORMAT_RGBA8888, 2.2f, true))
	{
		Warning("Texture \"%s\": %s could not be decoded\n", name, path.c_str());
		return nullptr;
	}
	m_Textures.push_back(std::move(texture));
	return m_Textures.back().get();
}

ITexture *CHostMaterialSystem::FindTexture(const char *name, const char *textureGroup, bool complain)
{
	if (!IsUsableName(name))
		return nullptr;
	if (CHostTexture *texture = FindOwnTexture(name))
		return texture;
	if (CHostTexture *texture = LoadTexture(name))
		return texture;
	if (complain)
		Warning("Texture \"%s\" not found\n", name);
	return nullptr;
}

CHostMaterial *CHostMaterialSystem::FindOwnMaterial(const char *name) const
{
	for (const auto &material : m_Materials)
	{
		if (!strcasecmp(material->GetName(), name))
			return material.get();
	}
	return nullptr;
}

void CHostMaterialSystem::ApplyKeyValues(CHostMaterial &material, KeyValues *keyValues)
{
	material.SetShader(keyValues->GetKeyNameText());
	for (KeyValues *key = keyValues->FirstValueChild(); key; key = key->NextValueSibling())
	{
		const char *varName = key->GetKeyNameText();
		if (!varName || !varName[0])
			continue;
		SetVarFromText(*this, *material.AddVar(varName), key->ReadString());
	}
}

CHostMaterial *CHostMaterialSystem::MaterialFromText(const char *name, const char *textureGroup, const char *text,
	const char *source)
{
	if (!IsUsableName(name) || !text || FindOwnMaterial(name))
		return nullptr;
	KeyValues *keyValues = new KeyValues(name);
	CHostMaterial *made = nullptr;
	if (keyValues->LoadFromText(source, text) && keyValues->GetKeyNameText()[0])
	{
		m_Materials.push_back(std::make_unique<CHostMaterial>(name, textureGroup, "", false));
		made = m_Materials.back().get();
		ApplyKeyValues(*made, keyValues);
	}
	else
	{
		Warning("Material \"%s\": %s is not a material\n", name, source);
	}
	keyValues->Destroy();
	return made;
}

CHostMaterial *CHostMaterialSystem::LoadMaterial(const char *name, const char *textureGroup)
{
	std::vector<uint8> bytes;
	const std::string path = std::string("materials/") + name + ".tmat";
	if (!ReadGameFile(m_pFileSystem, path, MAX_MATERIAL_FILE, bytes))
		return nullptr;
	bytes.push_back(0);
	return MaterialFromText(name, textureGroup, reinterpret_cast<const char *>(bytes.data()), path.c_str());
}

IMaterial *CHostMaterialSystem::FindMaterial(const char *name, const char *textureGroup, bool complain,
	const char *complainPrefix)
{
	if (!IsUsableName(name))
		return nullptr;
	if (CHostMaterial *material = FindOwnMaterial(name))
		return material;
	if (CHostMaterial *material = LoadMaterial(name, textureGroup))
		return material;
	if (complain)
		Warning("%sMaterial \"%s\" not found\n", complainPrefix ? complainPrefix : "", name);
	return nullptr;
}

IMaterial *CHostMaterialSystem::CreateMaterial(const char *name, KeyValues *keyValues)
{
	if (!IsUsableName(name) || !keyValues)
		return nullptr;
	if (FindOwnMaterial(name))
	{
		Warning("Material \"%s\" exists already\n", name);
		return nullptr;
	}
	m_Materials.push_back(std::make_unique<CHostMaterial>(name, "", "", false));
	CHostMaterial *material = m_Materials.back().get();
	ApplyKeyValues(*material, keyValues);
	material->IncrementReferenceCount();
	return material;
}

// ---------------------------------------------------------------------------
// Render target, viewport and their stack.

CHostTexture &CHostMaterialSystem::CurrentTarget()
{
	CHostTexture *target = OwnTexture(m_pTarget);
	return target ? *target : *m_pBackBuffer;
}

void CHostMaterialSystem::SetRenderTarget(ITexture *texture)
{
	if (texture && !OwnTexture(texture))
	{
		Warning("SetRenderTarget: not a texture of the material system\n");
		return;
	}
	m_pTarget = texture == m_pBackBuffer.get() ? nullptr : texture;
	CHostTexture &target = CurrentTarget();
	m_nViewX = m_nViewY = 0;
	m_nViewWidth = target.Width();
	m_nViewHeight = target.Height();
}

void CHostMaterialSystem::Viewport(int x, int y, int width, int height)
{
	m_nViewX = x;
	m_nViewY = y;
	m_nViewWidth = width < 0 ? 0 : width;
	m_nViewHeight = height < 0 ? 0 : height;
}

void CHostMaterialSystem::GetViewport(int &x, int &y, int &width, int &height)
{
	x = m_nViewX;
	y = m_nViewY;
	width = m_nViewWidth;
	height = m_nViewHeight;
}

void CHostMaterialSystem::PushRenderTargetAndViewport()
{
	if (static_cast<int>(m_TargetStack.size()) >= MAX_TARGET_STACK)
	{
		Warning("PushRenderTargetAndViewport: stack full (%d)\n", MAX_TARGET_STACK);
		return;
	}
	m_TargetStack.push_back({m_pTarget, m_nViewX, m_nViewY, m_nViewWidth, m_nViewHeight});
}

void CHostMaterialSystem::PushRenderTargetAndViewport(ITexture *texture, int x, int y, int width, int height)
{
	PushRenderTargetAndViewport();
	SetRenderTarget(texture);
	if (width > 0 && height > 0)
		Viewport(x, y, width, height);
}

void CHostMaterialSystem::PopRenderTargetAndViewport()
{
	if (m_TargetStack.empty())
	{
		Warning("PopRenderTargetAndViewport: nothing pushed\n");
		return;
	}
	const TargetState state = m_TargetStack.back();
	m_TargetStack.pop_back();
	m_pTarget = state.m_pTarget;
	Viewport(state.m_nX, state.m_nY, state.m_nWidth, state.m_nHeight);
}

// ---------------------------------------------------------------------------
// Clears and reads.

void CHostMaterialSystem::ClearColor4ub(uint8 r, uint8 g, uint8 b, uint8 a)
{
	m_ClearColor[0] = r;
	m_ClearColor[1] = g;
	m_ClearColor[2] = b;
	m_ClearColor[3] = a;
}

void CHostMaterialSystem::ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil)
{
	CHostTexture &target = CurrentTarget();
	if (m_pJournal && host_journal_render.GetInt() && (clearColor || clearDepth))
	{
		char text[64];
		CHostJournal::Entry &entry = m_pJournal->Add("render");
		entry.Set("op", "clear").Set("target", target.GetName());
		snprintf(text, sizeof(text), "%d %d %d %d", m_nViewX, m_nViewY, m_nViewWidth, m_nViewHeight);
		entry.Set("viewport", text);
		if (clearColor)
		{
			snprintf(text, sizeof(text), "%d %d %d %d", m_ClearColor[0], m_ClearColor[1], m_ClearColor[2],
				m_ClearColor[3]);
			entry.Set("color", text);
		}
		entry.Set("depth", clearDepth ? 1 : 0);
	}
	// The viewport, clipped to the target.
	const int x0 = m_nViewX < 0 ? 0 : m_nViewX;
	const int y0 = m_nViewY < 0 ? 0 : m_nViewY;
	const int x1 = m_nViewX + m_nViewWidth > target.Width() ? target.Width() : m_nViewX + m_nViewWidth;
	const int y1 = m_nViewY + m_nViewHeight > target.Height() ? target.Height() : m_nViewY + m_nViewHeight;
	if (x0 >= x1 || y0 >= y1)
		return;
	if (clearColor)
	{
		const ImageFormat format = target.Format();
		const int bytes = ImageFormat_BytesPerPixel(format);
		uint8 pixel[16] = {};
		if (!EncodeTargetPixel(m_ClearColor, format, pixel))
			Warning("ClearBuffers: no clear colour for image format %d\n", format);
		for (int y = y0; y < y1; ++y)
		{
			uint8 *row = target.Pixels().data() + (static_cast<size_t>(y) * target.Width() + x0) * bytes;
			for (int x = x0; x < x1; ++x, row += bytes)
				memcpy(row, pixel, bytes);
		}
	}
	if (clearDepth && !target.Depth().empty())
	{
		for (int y = y0; y < y1; ++y)
		{
			float *row = target.Depth().data() + static_cast<size_t>(y) * target.Width();
			for (int x = x0; x < x1; ++x)
				row[x] = 1.0f;
		}
	}
}

void CHostMaterialSystem::ReadPixels(int x, int y, int width, int height, uint8 *data, int imageFormat)
{
	CHostTexture &target = CurrentTarget();
	if (!data || width <= 0 || height <= 0 || x < 0 || y < 0 || x > target.Width() - width ||
		y > target.Height() - height)
	{
		Warning("ReadPixels: (%d, %d, %d, %d) is not inside the %dx%d target\n", x, y, width, height,
			target.Width(), target.Height());
		return;
	}
	if (!IsValidFormat(imageFormat) || ImageFormat_IsCompressed(ImageFormat(imageFormat)))
	{
		Warning("ReadPixels: image format %d refused\n", imageFormat);
		return;
	}
	const int bytes = ImageFormat_BytesPerPixel(target.Format());
	const int stride = target.Width() * bytes;
	const uint8 *src = target.Pixels().data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes;
	if (ConvertImageFormat(src, target.Format(), data, ImageFormat(imageFormat), width, height, stride))
		return;
	// No direct conversion: through RGBA8888.
	std::vector<uint8> rgba(static_cast<size_t>(width) * height * 4);
	if (!DecodeTargetPixels(src, target.Format(), rgba.data(), width, height, stride) ||
		!ConvertImageFormat(rgba.data(), IMAGE_FORMAT_RGBA8888, data, ImageFormat(imageFormat), width, height))
		Warning("ReadPixels: no conversion from image format %d to %d\n", target.Format(), imageFormat);
}

// ---------------------------------------------------------------------------
// Fog and tone mapping.

void CHostMaterialSystem::FogColor3ub(uint8 r, uint8 g, uint8 b)
{
	m_FogColor[0] = r;
	m_FogColor[1] = g;
	m_FogColor[2] = b;
}

void CHostMaterialSystem::GetFogColor(uint8 *rgb)
{
	memcpy(rgb, m_FogColor, 3);
}

void CHostMaterialSystem::SetToneMappingScaleLinear(const float *scale3)
{
	memcpy(m_ToneMappingScale, scale3, sizeof(m_ToneMappingScale));
}

void CHostMaterialSystem::GetToneMappingScaleLinear(float *scale3)
{
	memcpy(scale3, m_ToneMappingScale, sizeof(m_ToneMappingScale));
}
