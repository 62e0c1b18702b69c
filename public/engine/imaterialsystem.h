// The engine's material system: materials and textures by name, materials
// built from key values, procedural textures and render targets; and the
// render state the client draws with: the render target and viewport (with
// their stack), clears, pixel reads, fog and the tone-mapping scale.
//
// Render state operations past the original ones have bodies that do nothing,
// so that fakes need only what a test calls.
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

	// A render target the engine's other parts find by name (texture group
	// "RenderTargets"); it comes with one reference that belongs to the
	// caller. Null when the size (1 to 8192 each way) or the format cannot be
	// rendered to, or the hardware refuses it.
	virtual ITexture *CreateNamedRenderTargetTexture(const char *name, int width, int height, int sizeMode,
		int imageFormat, int depthMode, uint32 textureFlags, uint32 renderTargetFlags)
	{
		return nullptr;
	}

	// The render target drawn into (null: the back buffer) and the viewport
	// within it, in pixels. Setting the target resets the viewport to the
	// whole target.
	virtual void SetRenderTarget(ITexture *texture) {}
	virtual ITexture *GetRenderTarget() { return nullptr; }
	virtual void Viewport(int x, int y, int width, int height) {}
	virtual void GetViewport(int &x, int &y, int &width, int &height)
	{
		x = y = width = height = 0;
	}
	// Saves the target and viewport; the second form then sets them (a
	// viewport of width 0 or less covers the whole target). A pop without a
	// push warns and changes nothing.
	virtual void PushRenderTargetAndViewport() {}
	virtual void PushRenderTargetAndViewport(ITexture *texture, int x, int y, int width, int height) {}
	virtual void PopRenderTargetAndViewport() {}

	// The colour the next clear writes, and the clear of the viewport's
	// colour and depth (depth to the far plane).
	virtual void ClearColor3ub(uint8 r, uint8 g, uint8 b) {}
	virtual void ClearColor4ub(uint8 r, uint8 g, uint8 b, uint8 a) {}
	virtual void ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil = false) {}
	// Copies a rectangle of the current target into data in imageFormat
	// (tightly packed rows, top row first). A rectangle not inside the target
	// or a format without a conversion warns and writes nothing.
	virtual void ReadPixels(int x, int y, int width, int height, uint8 *data, int imageFormat) {}

	// Fog: mode 0 off, 1 linear; its colour as three bytes.
	virtual void FogMode(int mode) {}
	virtual int GetFogMode() { return 0; }
	virtual void FogColor3ub(uint8 r, uint8 g, uint8 b) {}
	virtual void GetFogColor(uint8 *rgb) { rgb[0] = rgb[1] = rgb[2] = 0; }

	// The linear tone-mapping scale of HDR rendering (three components).
	virtual void SetToneMappingScaleLinear(const float *scale3) {}
	virtual void GetToneMappingScaleLinear(float *scale3)
	{
		scale3[0] = scale3[1] = scale3[2] = 1.0f;
	}

protected:
	~IMaterialSystem() = default;
};
