// Counted references to a material or a texture of the engine's material
// system: while a reference holds an object it holds one count of it.
// References must be released before the material system goes away.
#pragma once

#include "tier0/platform.h"

class IMaterial;
class ITexture;
class KeyValues;

class CMaterialRef
{
public:
	// Empty when name is null, else as Acquire.
	explicit CMaterialRef(const char *name = nullptr, const char *textureGroup = nullptr, bool complain = true);
	~CMaterialRef();
	// A copy would release the count twice; use Assign.
	CMaterialRef(const CMaterialRef &) = delete;
	CMaterialRef &operator=(const CMaterialRef &) = delete;

	// Looks the material up by name in a texture group and holds it (the
	// count is raised) unless it is the one already held; a null name empties
	// the reference.
	void Acquire(const char *name, const char *textureGroup, bool complain = true);
	// Holds a material that the material system builds from a key-value tree;
	// it comes with its own count.
	void CreateFromKeyValues(const char *name, KeyValues *keyValues);
	// Holds another material (or that of another reference) unless it is the
	// one already held.
	void Assign(IMaterial *material);
	void Assign(const CMaterialRef &other);
	// Lowers the held material's count and empties the reference.
	void Release();

	operator IMaterial *() const { return m_pMaterial; }
	IMaterial *operator->() const { return m_pMaterial; }

private:
	IMaterial *m_pMaterial;
};

class CTextureRef
{
public:
	CTextureRef();
	// Holds the same texture as other, with a count of its own.
	CTextureRef(const CTextureRef &other);
	~CTextureRef();
	CTextureRef &operator=(const CTextureRef &) = delete;

	// Holds a texture (or nothing), raising its count, after releasing the one
	// held before.
	void Assign(ITexture *texture);
	// Holds a texture and raises its count without releasing anything: only
	// for a reference known to be empty.
	void Attach(ITexture *texture);
	// Releases the held texture, then holds the texture found by name in a
	// texture group (count raised).
	void Acquire(const char *name, const char *textureGroup, bool complain = true);
	// Releases the held texture, then holds a new procedural texture (count
	// raised).
	void CreateProcedural(const char *name, const char *textureGroup, int width, int height, int imageFormat,
		int textureFlags);
	// Releases the held texture, then holds a new unnamed render target, which
	// comes with its own count. Depth mode 3 also asks for point sampling.
	void CreateRenderTarget(int width, int height, int sizeMode, int imageFormat, int depthMode, bool flag);
	// Lowers the held texture's count and empties the reference; nothing when
	// empty.
	void Release();

	operator ITexture *() const { return m_pTexture; }
	ITexture *operator->() const { return m_pTexture; }

private:
	ITexture *m_pTexture;
};
