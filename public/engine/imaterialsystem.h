// The engine's material system: materials and textures by name, materials
// built from key values, procedural textures and render targets; and the
// render state the client draws with: the render target and viewport (with
// their stack), clears, pixel reads, fog and the tone-mapping scale.
//
// Render state operations past the original ones have bodies that do nothing,
// so that fakes need only what a test calls.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

struct Rect_t
{
	int x, y;
	int width, height;
};

// The matrix stacks (MatrixMode).
enum MaterialMatrixMode_t
{
	MATERIAL_VIEW = 0,
	MATERIAL_PROJECTION = 1,
	MATERIAL_MODEL = 2,
};

// Occlusion-query objects; OCCLUSION_QUERY_INVALID when none could be made.
typedef uint16 OcclusionQueryObjectHandle_t;
constexpr OcclusionQueryObjectHandle_t OCCLUSION_QUERY_INVALID = 0xFFFF;

class IMaterial;
class IMesh;
class ITexture;
class KeyValues;

#define MATERIAL_SYSTEM_INTERFACE_VERSION "VMaterialSystem076"

// A routine the material system runs when it drops what it holds on the
// graphics device (a device reset): the holder releases its references.
typedef void (*MaterialBufferReleaseFunc_t)();
typedef void (*MaterialBufferRestoreFunc_t)();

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
	// The size of the render target drawn into now (the back buffer's when
	// the target is null).
	virtual void GetRenderTargetDimensions(int &width, int &height)
	{
		width = height = 0;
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
	// While in stub mode the material system draws no pixels (a tool's
	// stub material system stands in for it).
	virtual void SetInStubMode(bool stubbed) {}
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

	// Linear fog's distances along the view (start: no fog, end: all fog).
	virtual void FogStart(float start) {}
	virtual void FogEnd(float end) {}
	// The height of the water surface that fog under water is measured
	// from.
	virtual void SetFogZ(float z) {}
	// Height clipping: mode 0 off, 1 keeps what lies below the height, 2
	// what lies above it.
	virtual void SetHeightClipMode(int mode) {}
	virtual int GetHeightClipMode() { return 0; }
	virtual void SetHeightClipZ(float z) {}
	// Hands the draws queued so far on before the next pass begins; wait:
	// also until they are finished.
	virtual void Flush(bool wait = true) {}

	// The matrix stacks: the current one's top is replaced, multiplied
	// (current = current x matrix), pushed or popped; a pop of the last
	// matrix warns and changes nothing. Matrices are 16 floats, row after
	// row, applied to column vectors; a position p is drawn at
	// projection x view x model x p, z / w from 0 (near) to 1 (far).
	virtual void MatrixMode(MaterialMatrixMode_t mode) {}
	virtual void PushMatrix() {}
	virtual void PopMatrix() {}
	virtual void LoadIdentity() {}
	virtual void LoadMatrix(const float *matrix16) {}
	virtual void MultMatrix(const float *matrix16) {}
	// current = current x diag(x, y, z, 1).
	virtual void Scale(float x, float y, float z)
	{
		const float m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
		MultMatrix(m);
	}
	// current = current x the orthographic projection of the box (left, top)
	// to (right, bottom) between the near and far depths onto x and y from -1
	// to 1 and z from 0 to 1.
	virtual void Ortho(double left, double top, double right, double bottom, double zNear, double zFar)
	{
		const float w = static_cast<float>(right - left), h = static_cast<float>(top - bottom);
		const float d = static_cast<float>(zFar - zNear);
		const float m[16] = {2.0f / w, 0, 0, static_cast<float>(-(right + left)) / w, 0, 2.0f / h, 0,
			static_cast<float>(-(top + bottom)) / h, 0, 0, 1.0f / d, static_cast<float>(-zNear) / d, 0, 0, 0, 1};
		MultMatrix(m);
	}
	virtual void GetMatrix(MaterialMatrixMode_t mode, float *matrix16)
	{
		for (int i = 0; i < 16; ++i)
			matrix16[i] = i % 5 == 0 ? 1.0f : 0.0f;
	}
	// Maps depth 0..1 onto near..far of the depth buffer.
	virtual void DepthRange(float zNear, float zFar) {}
	// Custom clip planes (at most two): a plane (a, b, c, d) keeps the world
	// points with a x + b y + c z >= d. A pop without a push warns.
	virtual void PushCustomClipPlane(const float *plane) {}
	virtual void PopCustomClipPlane() {}
	// User clip planes taken in the given view space (16 floats, row after
	// row) instead of the current one while the override is on.
	virtual void EnableUserClipTransformOverride(bool enable) {}
	virtual void UserClipTransform(const float *worldToView16) {}
	// Releases the materials no longer referenced.
	virtual void UncacheUnusedMaterials(bool recomputeStateSnapshots = false) {}
	// Routines run when the material system restores its render resources
	// (after a device reset).
	virtual void AddRestoreFunc(MaterialBufferRestoreFunc_t func) {}
	virtual void RemoveRestoreFunc(MaterialBufferRestoreFunc_t func) {}
	// The width in pixels of a sphere seen through the current view and
	// projection matrices and viewport.
	virtual float ComputePixelWidthOfSphere(const Vector &centre, float radius)
	{
		float view[16], projection[16];
		GetMatrix(MATERIAL_VIEW, view);
		GetMatrix(MATERIAL_PROJECTION, projection);
		int x, y, width, height;
		GetViewport(x, y, width, height);
		float p[4];
		for (int r = 0; r < 4; ++r)
			p[r] = view[r * 4] * centre.x + view[r * 4 + 1] * centre.y + view[r * 4 + 2] * centre.z + view[r * 4 + 3];
		const float w = projection[12] * p[0] + projection[13] * p[1] + projection[14] * p[2] + projection[15] * p[3];
		if (w <= 0.0f)
			return 0.0f;
		return 2.0f * radius * projection[0] / w * 0.5f * static_cast<float>(width);
	}

	// The material the next meshes draw with (null: none bound).
	virtual void Bind(IMaterial *material, void *proxyData = nullptr) {}
	virtual IMaterial *GetCurrentMaterial() { return nullptr; }
	// The dynamic mesh, lent until its next lock; it draws with material,
	// or the bound material when null.
	virtual IMesh *GetDynamicMesh(bool buffered = true, IMesh *vertexOverride = nullptr,
		IMesh *indexOverride = nullptr, IMaterial *material = nullptr)
	{
		return nullptr;
	}

	// The most vertices and indices one lock of the mesh may take (the body
	// answers the host's dynamic-mesh limits).
	virtual void GetMaxToRender(IMesh *mesh, int &maxVertices, int &maxIndices)
	{
		maxVertices = 32768;
		maxIndices = 3 * 32768;
	}

	// Draws a material over the rectangle (destX, destY, width, height) of
	// the viewport, reading the texels (srcX0, srcY0) to (srcX1, srcY1)
	// inclusive of a srcWidth x srcHeight texture; the rectangle is clipped
	// to the target.
	virtual void DrawScreenSpaceRectangle(IMaterial *material, int destX, int destY, int width, int height,
		float srcX0, float srcY0, float srcX1, float srcY1, int srcWidth, int srcHeight)
	{
	}
	// Draws a material over the whole viewport, texture coordinates 0 to 1.
	virtual void DrawFullScreenQuad(IMaterial *material) {}
	// Copies a rectangle of the current target (null: all of it) into a
	// texture's rectangle (null: all of it), scaling when the sizes differ.
	virtual void CopyRenderTargetToTextureEx(ITexture *texture, const Rect_t *srcRect, const Rect_t *dstRect) {}
	// The texture materials that read a copy of the frame sample (index 0
	// or 1; null: none).
	virtual void SetFrameBufferCopyTexture(ITexture *texture, int index = 0) {}
	virtual ITexture *GetFrameBufferCopyTexture(int index) { return nullptr; }

	// Occlusion queries: the pixels that passed the depth test while the
	// query was being drawn into. The count of a query drawn in a frame is
	// known from the next frame on; before, the answer is negative.
	virtual OcclusionQueryObjectHandle_t CreateOcclusionQueryObject() { return OCCLUSION_QUERY_INVALID; }
	virtual void DestroyOcclusionQueryObject(OcclusionQueryObjectHandle_t query) {}
	virtual void BeginOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query) {}
	virtual void EndOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query) {}
	virtual int OcclusionQuery_GetNumPixelsRendered(OcclusionQueryObjectHandle_t query) { return -1; }

	// Sets every component of the tone-mapping scale to value and forgets
	// what the scale averaged over earlier frames.
	virtual void ResetToneMappingScale(float value) {}
	// Adds a release routine (once per routine; a routine added again is
	// kept once).
	virtual void AddReleaseFunc(MaterialBufferReleaseFunc_t func) {}

protected:
	~IMaterialSystem() = default;
};
