// The engine's render view: blend, colour modulation and view set-up
// ("VEngineRenderView012"), and the drawing of brush models.
#pragma once

#define VENGINE_RENDERVIEW_INTERFACE_VERSION "VEngineRenderView012"

class IClientEntity;
struct EngineModel;
struct Vector;
struct QAngle;

class IVRenderView
{
public:
	// Draws an entity's brush model at its placement; sort asks for the
	// model's surfaces to be sorted (translucent entities).
	virtual void DrawBrushModel(IClientEntity *entity, const EngineModel *model, const Vector &origin,
		const QAngle &angles, bool sort) = 0;

protected:
	~IVRenderView() = default;
};
