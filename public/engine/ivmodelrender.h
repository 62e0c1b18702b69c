// The engine's model renderer ("VEngineModel012"): per-entity model
// instances, which carry the decals placed on studio models.
#pragma once

#define VENGINE_HUDMODEL_INTERFACE_VERSION "VEngineModel012"

class IClientRenderable;
struct CTraceRay;
struct Vector;

typedef unsigned short ModelInstanceHandle_t;
#define MODEL_INSTANCE_INVALID static_cast<ModelInstanceHandle_t>(0xFFFF)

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
	// Every model instance loses its decals.
	virtual void RemoveAllDecalsFromAllModels() {}

protected:
	~IVModelRender() = default;
};
