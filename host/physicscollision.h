// The host's collision models of the physics stand-in
// ("VPhysicsCollision007"). A collision model is a box in the model's own
// space: boxes the game asks for (BBoxToCollide), and the bounds of the
// world's brush models (BrushModelCollide, which the model information
// service hands out as a model's collision model). Objects copy the model
// they are made from, so a model may be freed while objects of it live.
#pragma once

#include <memory>
#include <vector>

#include "engine/iphysicscollision.h"
#include "host/hostapi.h"
#include "tier1/vector.h"

struct EngineModel;

// The opaque collision model of the physics interfaces.
class HOST_API CPhysCollide
{
public:
	CPhysCollide(const Vector &mins, const Vector &maxs) : m_vecMins(mins), m_vecMaxs(maxs) {}

	const Vector &Mins() const { return m_vecMins; }
	const Vector &Maxs() const { return m_vecMaxs; }
	// Cubic units.
	float Volume() const;

	Vector m_vecMins;
	Vector m_vecMaxs;
};

class HOST_API CPhysicsCollision final : public IPhysicsCollision
{
public:
	// Boxes are at most this far from the origin on any axis.
	static constexpr float MAX_COORD = 65536.0f;
	// Brush-model numbers whose collision models are kept (the world's limit).
	static constexpr int MAX_BRUSH_MODELS = 1024;

	CPhysicsCollision() = default;
	~CPhysicsCollision();
	CPhysicsCollision(const CPhysicsCollision &) = delete;
	CPhysicsCollision &operator=(const CPhysicsCollision &) = delete;

	// The world box of the model's box turned by the angles and moved to the
	// origin; a null model gives a point at the origin.
	void CollisionModelBounds(const CPhysCollide *model, const Vector &origin, const QAngle &angles, Vector *mins,
		Vector *maxs) override;
	// Null (with a warning) for a box with a non-finite corner, a minimum
	// above its maximum, no volume or a corner beyond MAX_COORD.
	CPhysCollide *BBoxToCollide(const Vector &mins, const Vector &maxs) override;
	void DestroyCollide(CPhysCollide *model) override;

	// The collision model of a brush model (its bounds), kept here and
	// brought up to date when the model's bounds change (a new map); null for
	// a model that is not a brush model or has no volume.
	const CPhysCollide *BrushModelCollide(const EngineModel *model);
	// Collision models BBoxToCollide made and not yet destroyed.
	int GetBoxCount() const { return static_cast<int>(m_Boxes.size()); }

private:
	std::vector<CPhysCollide *> m_Boxes;
	std::unique_ptr<CPhysCollide> m_BrushModels[MAX_BRUSH_MODELS];
};
