// The engine's shadow manager ("VEngineShadowMgr002"): the projected textures
// the client asks for, caster shadows (a rectangle swept along a direction
// from under a caster) and projected lights (a perspective frustum), each
// under a 16-bit handle, with the materials they are drawn with and the
// receivers they fall on.
#pragma once

#include "tier1/vector.h"

#define ENGINE_SHADOWMGR_INTERFACE_VERSION "VEngineShadowMgr002"

class IMaterial;
class ITexture;
class IClientRenderable;
struct EngineModel;
struct FrustumPlanes;
struct Matrix4x4;

typedef unsigned short ShadowHandle_t;
#define SHADOW_HANDLE_INVALID static_cast<ShadowHandle_t>(0xFFFF)

// Creation flags of a shadow.
enum ShadowCreateFlags
{
	SHADOW_CREATE_CASTER = 0x1,
	SHADOW_CREATE_FLASHLIGHT = 0x2,
};

// A projected light: where it is, where it points, its depth range, fields
// of view (degrees), attenuation and colour.
struct FlashlightState
{
	Vector m_vecLightDirection;
	Vector m_vecLightOrigin;
	float m_NearZ;
	float m_FarZ;
	float m_fHorizontalFOVDegrees;
	float m_fVerticalFOVDegrees;
	float m_fQuadraticAtten;
	float m_fLinearAtten;
	float m_fConstantAtten;
	float m_Color[3];
};

// What the engine keeps of a shadow's last projection: the world-to-texture
// matrix (16 floats, row after row), the falloff, and the part of the
// texture the shadow samples.
struct ShadowInfo
{
	float m_WorldToTexture[16];
	float m_FalloffOffset;
	float m_MaxDist;
	float m_FalloffAmount;
	float m_TexOrigin[2];
	float m_TexSize[2];
};

class IShadowMgr
{
public:
	// A new shadow drawn with the material on the world and the model
	// material on models; the bind data goes to their proxies.
	virtual ShadowHandle_t CreateShadow(IMaterial *material, IMaterial *modelMaterial, void *bindData,
		int creationFlags, ITexture *depthTexture) = 0;
	virtual void DestroyShadow(ShadowHandle_t handle) = 0;
	// Takes effect for the next draw.
	virtual void SetShadowMaterial(ShadowHandle_t handle, IMaterial *material, IMaterial *modelMaterial,
		void *bindData) = 0;
	// The part of the texture the shadow samples (fractions of it).
	virtual void SetShadowTexCoord(ShadowHandle_t handle, float x, float y, float width, float height) = 0;
	// A disabled shadow is not drawn; disabling a light drops its projection.
	virtual void EnableShadow(ShadowHandle_t handle, bool enable) = 0;
	// Projects a caster shadow onto the world along the direction, fading
	// from the falloff offset over the falloff amount.
	virtual void ProjectShadow(ShadowHandle_t handle, const Vector &origin, const Vector &direction,
		const Matrix4x4 &worldToTexture, const float *size2, float maxDist, float falloffOffset,
		float falloffAmount, const Vector &casterOrigin) = 0;
	virtual void ProjectFlashlight(ShadowHandle_t handle, const Matrix4x4 &worldToLight) = 0;
	virtual void UpdateFlashlightState(ShadowHandle_t handle, const FlashlightState &state,
		ITexture *depthTexture) = 0;
	// The shadow's last projection (a zeroed record for an unknown handle).
	virtual const ShadowInfo &GetInfo(ShadowHandle_t handle) = 0;
	// The six planes of a projected light's volume.
	virtual const FrustumPlanes &GetFlashlightFrustum(ShadowHandle_t handle) = 0;
	virtual void ClearShadowClipPlanes(ShadowHandle_t handle) = 0;
	virtual void AddShadowClipPlane(ShadowHandle_t handle, const Vector &normal, float dist) = 0;
	// Receivers.
	virtual void AddShadowToBrushModel(ShadowHandle_t handle, const EngineModel *model, const Vector &origin,
		const QAngle &angles) = 0;
	virtual void AddShadowToModel(ShadowHandle_t handle, unsigned short modelInstance) = 0;
	virtual void AddFlashlightRenderable(ShadowHandle_t handle, IClientRenderable *renderable) = 0;
	virtual void RemoveAllShadowsFromBrushModel(const EngineModel *model) = 0;
	virtual void RemoveAllShadowsFromModel(unsigned short modelInstance) = 0;
	virtual void SetFalloffBias(ShadowHandle_t handle, unsigned char bias) = 0;
	// The flashlight's depth texture shown over the screen (a debugging
	// view).
	virtual void DrawFlashlightDepthTexture() = 0;

protected:
	~IShadowMgr() = default;
};
