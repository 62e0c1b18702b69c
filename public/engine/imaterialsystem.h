// The engine's material system: materials and textures by name, materials
// built from key values, procedural textures and render targets.
#pragma once

#include "tier0/platform.h"

class IMaterial;
class ITexture;
class KeyValues;

#define MATERIAL_SYSTEM_INTERFACE_VERSION "VMaterialSystem076"

class IMaterialSystem
{
public:
	// A material by name within a texture group; complain reports a missing
	// one (with complainPrefix in front of the report when given). The result
	// carries no reference for the caller.
	virtual IMaterial *FindMaterial(const char *name, const char *textureGroup, bool complain,
		const char *complainPrefix) = 0;
	// A new material built from a key-value tree; it comes with one reference
	// that belongs to the caller.
	virtual IMaterial *CreateMaterial(const char *name, KeyValues *keyValues) = 0;
	// A texture by name within a texture group; no reference for the caller.
	virtual ITexture *FindTexture(const char *name, const char *textureGroup, bool complain) = 0;
	// A procedural texture; no reference for the caller.
	virtual ITexture *CreateProceduralTexture(const char *name, const char *textureGroup, int width, int height,
		int imageFormat, int textureFlags) = 0;
	// An unnamed render target; it comes with one reference that belongs to the
	// caller. flag is passed through unchanged.
	virtual ITexture *CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat, int depthMode,
		uint32 textureFlags, bool flag) = 0;
	// Loads every material that is referenced now and not loaded yet (after
	// a level's precaching). The body answers as a material system that
	// loads eagerly.
	virtual void CacheUsedMaterials() {}

protected:
	~IMaterialSystem() = default;
};
