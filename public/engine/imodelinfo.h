// Model information (server side).
#pragma once

#include "engine/studio.h"

#define MODELINFO_SERVER_INTERFACE_VERSION "VModelInfoServer001"
#define MODELINFO_CLIENT_INTERFACE_VERSION "VModelInfoClient003"

// The engine's model record (opaque to the game).
struct EngineModel;
class IMaterial;
// A collision model of the physics engine (opaque to the game).
class CPhysCollide;
struct CTraceResult;
// A model's collision data: its collision parts and their key text.
struct PhysCollideSet;

// Engine model types.
#define MODEL_TYPE_BAD 0
#define MODEL_TYPE_BRUSH 1
#define MODEL_TYPE_SPRITE 2
#define MODEL_TYPE_STUDIO 3

// What both libraries read of the engine's models: their records,
// studio data (read in place), the views the engine derives from it and
// collision data. The server's and the client's model information both
// answer these, from the same model table; the shared animation code reads
// models through them.
class IModelInfo
{
public:
	virtual const EngineModel *GetModel(int modelIndex) = 0;        // the model record of a precached index, or null
	virtual int GetModelIndex(const char *name) = 0;               // the precached index of a model path, -1 when unknown
	virtual const char *GetModelName(const EngineModel *model) = 0;  // the model's path; "" for null
	virtual int GetModelType(const EngineModel *model) = 0;        // one of the MODEL_TYPE_ values
	// The model's collision data, or null when it has none.
	virtual const PhysCollideSet *GetCollisionModelSet(int modelIndex) { return nullptr; }
	virtual const StudioHeader *GetStudiomodel(const EngineModel *model) { return nullptr; } // a studio model's header (the engine's model data, read in place), or null
	virtual int GetModelContents(int modelIndex) { return 0; } // a brush model: the contents of its brushes together; else 0
	virtual const CPhysCollide *GetVirtualTerrainCollide(int modelIndex) { return nullptr; } // the model's virtual-terrain collision model, or null
	// Studio data the engine derives from a model (engine/studio.h):
	// the merged view of a model that includes others, built on first request
	// and kept; null when the model includes none or it cannot be built.
	virtual const VirtualModel *GetVirtualModel(const StudioHeader *header) { return nullptr; }
	// The header of a loaded model from its model-cache handle (a virtual
	// model's group), or null.
	virtual const StudioHeader *FindStudioHeader(ModelCacheHandle handle) { return nullptr; }
	// The data of animation block `block` (1 .. the model's count) of a model,
	// loaded on demand; null when it cannot be loaded.
	virtual const uint8 *GetAnimBlock(const StudioHeader *header, int block) { return nullptr; }
	// The model's autoplay sequences (merged numbers for a model that
	// includes others): their count, with *list set to the numbers.
	virtual int GetAutoplayList(const StudioHeader *header, const uint16 **list)
	{
		*list = nullptr;
		return 0;
	}

protected:
	~IModelInfo() = default;
};

class IModelInfoServer : public IModelInfo
{
public:
	// Operations are added as the game code comes to need them.
	virtual void GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs) = 0; // three floats each
	virtual const CPhysCollide *GetCollisionModel(int modelIndex) { return nullptr; } // the model's first solid collision part, or null when it has none
	// Whether the model draws blended (some of its materials are
	// translucent), and whether it draws in two passes (translucent and
	// opaque materials both).
	virtual bool IsTranslucent(const EngineModel *model) { return false; }
	virtual bool IsTranslucentTwoPass(const EngineModel *model) { return false; }
	// The number of frames of a sprite model (at least 1); 1 for any other.
	virtual int GetModelFrameCount(const EngineModel *model) { return 1; }

protected:
	~IModelInfoServer() = default;
};

// The client's model information: the same model records as the server's,
// with what drawing needs of them.
class IModelInfoClient : public IModelInfo
{
public:
	virtual void GetModelRenderBounds(const EngineModel *model, Vector &mins, Vector &maxs) = 0; // zero for null
	virtual float GetModelRadius(const EngineModel *model) = 0;     // half the render box's diagonal
	// Whether the model's materials run material proxies; such a model's
	// translucency is recomputed for each renderable before it is sorted.
	virtual bool ModelHasMaterialProxy(const EngineModel *model) = 0;
	virtual void RecomputeTranslucency(const EngineModel *model) = 0;
	virtual bool IsTranslucent(const EngineModel *model) = 0;
	// Whether the model's materials are lit per vertex (the body: none are).
	virtual bool UsesVertexLitMaterials(const EngineModel *model) { return false; }
	// A translucent model that also has opaque parts, drawn in two passes.
	virtual bool IsTranslucentTwoPass(const EngineModel *model) = 0;
	// The number of frames of a sprite model (at least 1); 1 for any other.
	virtual int GetModelFrameCount(const EngineModel *model) { return 1; }
	// The client's block of a sprite model (GetSpriteDataSize bytes, set up
	// by the client's InitSpriteModel), or null for any other model.
	virtual void *GetModelExtraData(const EngineModel *model) { return nullptr; }
	// The screen-size range over which models fade out, for the view being
	// drawn (each view sets it; pixels of that view).
	virtual void SetViewScreenFadeRange(float minimum, float maximum) {}
	// The level's prop fade range: props whose screen width falls from the
	// largest to the smallest size fade out (sizes in pixels at 1024 wide).
	virtual void SetLevelScreenFadeRange(float minSize, float maxSize) {}
	// The alpha (0..255) of a model whose render box has that centre and
	// half-diagonal for its width on the screen of the view being drawn,
	// against the level's range and against the view's; a fade scale of 0
	// or below never fades. The bodies answer as an engine without screen
	// fades: 255.
	virtual unsigned char ComputeLevelScreenFade(const Vector &centre, float radius, float fadeScale) { return 255; }
	virtual unsigned char ComputeViewScreenFade(const Vector &centre, float radius, float fadeScale) { return 255; }
	// Whether the model's materials read the frame buffer (refraction): the
	// frame is copied before it is drawn. The body: none does.
	virtual bool UsesFrameBufferTexture(const EngineModel *model) { return false; }
	// The light on a model placed at origin and angles where the trace hit
	// it and the base colour of its material there (0..1 each). The body
	// answers as an engine that lights models fully in white.
	virtual void GetModelMaterialColorAndLighting(const EngineModel *model, const Vector &origin,
		const QAngle &angles, const CTraceResult *trace, Vector &diffuseLight, Vector &baseColour)
	{
		diffuseLight.Init(1.0f, 1.0f, 1.0f);
		baseColour.Init(1.0f, 1.0f, 1.0f);
	}
	// The number of distinct materials a model's surfaces use, and up to
	// count of them (no reference for the caller). The bodies know none.
	virtual int GetModelMaterialCount(const EngineModel *model) { return 0; }
	virtual void GetModelMaterials(const EngineModel *model, int count, IMaterial **materials) {}

protected:
	~IModelInfoClient() = default;
};
