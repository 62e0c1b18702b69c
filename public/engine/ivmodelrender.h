// The engine's model renderer ("VEngineModel012"): per-entity model
// instances, which carry the decals placed on studio models.
#pragma once

#define VENGINE_HUDMODEL_INTERFACE_VERSION "VEngineModel012"

#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class IClientRenderable;
class IMaterial;
struct CTraceRay;
struct EngineModel;

typedef unsigned short ModelInstanceHandle_t;
#define MODEL_INSTANCE_INVALID static_cast<ModelInstanceHandle_t>(0xFFFF)

// Draw flags of a studio model: draw it, as a wireframe, blinking (an item
// that can be picked up), and without the motion-vision pass.
#define STUDIO_RENDER 0x1
#define STUDIO_WIREFRAME 0x20
#define STUDIO_ITEM_BLINK 0x40
// Draw with the lighting the instance cached (UpdateStaticLighting).
#define STUDIO_STATIC_LIGHTING 0x10
#define STUDIO_SKIP_MOTION_VISION 0x1000

// One studio model to draw, in the order the renderer reads it. The
// matrices and the lighting origin are the caller's, read during the call
// only; null means none (the renderer builds the model-to-world matrix from
// origin and angles, and lights the model at its origin).
struct ModelRenderInfo
{
	int flags;
	IClientRenderable *pRenderable;
	ModelInstanceHandle_t instance;
	int entity_index;
	const EngineModel *pModel;
	Vector origin;
	QAngle angles;
	int skin;
	int body;
	int hitboxset;
	const Matrix3x4 *pModelToWorld;
	const Matrix3x4 *pLightingOffset;
	const Vector *pLightingOrigin;
};

class IVModelRender
{
public:
	// A new instance for the renderable; MODEL_INSTANCE_INVALID when none is free.
	virtual ModelInstanceHandle_t CreateInstance(IClientRenderable *renderable) = 0;
	virtual void DestroyInstance(ModelInstanceHandle_t instance) = 0;
	// Gives an instance (with its decals) to another renderable; false when
	// it cannot.
	virtual bool ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable) = 0;
	// Places a decal where the ray meets the instance's model.
	virtual void AddDecal(ModelInstanceHandle_t instance, const CTraceRay &ray, const Vector &decalUp, int decalIndex,
		int body, int maxLevelOfDetail) = 0;
	virtual void RemoveAllDecals(ModelInstanceHandle_t instance) = 0;
	// Draws a studio model; answers 1 when it was drawn, 0 without a model.
	virtual int DrawModel(const ModelRenderInfo &info) = 0;
	// The flex weights of the model drawn next: the descriptor count, this
	// frame's weights and their smoothed copies (null without smoothing).
	virtual void SetFlexWeights(int count, const float *weights, const float *delayedWeights) {}
	// The world point the eyes of the model drawn next look at.
	virtual void SetViewTarget(const Vector &target) {}
	// Every model instance loses its decals.
	virtual void RemoveAllDecalsFromAllModels() {}
	// Models drawn from now on use this material in place of their own
	// (null: their own again).
	virtual void ForcedMaterialOverride(IMaterial *material) {}
	// Draws a model's shadow silhouette (flat, in the bound target).
	virtual void DrawModelShadow(IClientRenderable *renderable, int body, int skin) {}
	// Computes and keeps the lighting of the instance at its renderable's
	// place, for draws with STUDIO_STATIC_LIGHTING; false when the instance
	// is not live.
	virtual bool UpdateStaticLighting(ModelInstanceHandle_t instance) { return false; }

protected:
	~IVModelRender() = default;
};
