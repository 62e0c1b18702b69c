// Counted material and texture references.
#include "tier1/materialref.h"

#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/itexture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
// Render targets clamp in both directions; depth mode 3 also samples by point.
constexpr uint32 kRenderTargetFlags = TEXTURE_FLAG_CLAMP_S | TEXTURE_FLAG_CLAMP_T;
constexpr int kDepthModePointSampled = 3;

// The material system every reference goes through. A reference used before
// the systems are connected stays empty instead of calling through null.
IMaterialSystem *MaterialSystem()
{
	AssertMsg(g_pActiveMaterialSystem, "material reference used without a material system");
	return g_pActiveMaterialSystem;
}
} // namespace

CMaterialRef::CMaterialRef(const char *name, const char *textureGroup, bool complain) : m_pMaterial(nullptr)
{
	if (name)
		Acquire(name, textureGroup, complain);
}

CMaterialRef::~CMaterialRef()
{
	Release();
}

void CMaterialRef::Acquire(const char *name, const char *textureGroup, bool complain)
{
	if (!name)
	{
		Release();
		return;
	}
	IMaterialSystem *materials = MaterialSystem();
	Assign(materials ? materials->FindMaterial(name, textureGroup, complain, nullptr) : nullptr);
}

void CMaterialRef::CreateFromKeyValues(const char *name, KeyValues *keyValues)
{
	Release();
	IMaterialSystem *materials = MaterialSystem();
	if (materials)
		m_pMaterial = materials->CreateMaterial(name, keyValues);
}

void CMaterialRef::Assign(IMaterial *material)
{
	if (material == m_pMaterial)
		return;
	Release();
	m_pMaterial = material;
	if (m_pMaterial)
		m_pMaterial->IncrementReferenceCount();
}

void CMaterialRef::Assign(const CMaterialRef &other)
{
	Assign(other.m_pMaterial);
}

void CMaterialRef::Release()
{
	if (m_pMaterial)
	{
		m_pMaterial->DecrementReferenceCount();
		m_pMaterial = nullptr;
	}
}

CTextureRef::CTextureRef() : m_pTexture(nullptr)
{
}

CTextureRef::CTextureRef(const CTextureRef &other) : m_pTexture(other.m_pTexture)
{
	if (m_pTexture)
		m_pTexture->IncrementReferenceCount();
}

CTextureRef::~CTextureRef()
{
	Release();
}

void CTextureRef::Assign(ITexture *texture)
{
	// The new count is taken before the old one is dropped, so assigning the
	// texture already held never lets its count reach zero on the way.
	if (texture)
		texture->IncrementReferenceCount();
	Release();
	m_pTexture = texture;
}

void CTextureRef::Attach(ITexture *texture)
{
	m_pTexture = texture;
	if (m_pTexture)
		m_pTexture->IncrementReferenceCount();
}

void CTextureRef::Acquire(const char *name, const char *textureGroup, bool complain)
{
	Release();
	IMaterialSystem *materials = MaterialSystem();
	if (materials)
		Attach(materials->FindTexture(name, textureGroup, complain));
}

void CTextureRef::CreateProcedural(const char *name, const char *textureGroup, int width, int height,
	int imageFormat, int textureFlags)
{
	Release();
	IMaterialSystem *materials = MaterialSystem();
	if (materials)
		Attach(materials->CreateProceduralTexture(name, textureGroup, width, height, imageFormat, textureFlags));
}

void CTextureRef::CreateRenderTarget(int width, int height, int sizeMode, int imageFormat, int depthMode, bool flag)
{
	Release();
	uint32 textureFlags = kRenderTargetFlags;
	if (depthMode == kDepthModePointSampled)
		textureFlags |= TEXTURE_FLAG_POINT_SAMPLE;
	IMaterialSystem *materials = MaterialSystem();
	if (materials)
		m_pTexture = materials->CreateRenderTargetTexture(width, height, sizeMode, imageFormat, depthMode,
			textureFlags, flag);
}

void CTextureRef::Release()
{
	if (m_pTexture)
	{
		m_pTexture->DecrementReferenceCount();
		m_pTexture = nullptr;
	}
}
