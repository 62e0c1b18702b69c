// The host's collision models ("VPhysicsCollision007"), shapes of the Bullet
// physics engine: boxes the game asks for (BBoxToCollide), and the brush
// models of the world (BrushModelCollide, which the model information
// service hands out as a model's collision model), one convex hull per solid
// brush (solid, window, grate or movable contents; built from the brush's
// side planes) gathered in a compound shape. The
// shape is held in metres (39.37008 inches to the metre); the game sees
// inches. Objects copy the model they are made from (the copy shares the
// shape), so a model may be freed while objects of it live.
//
// The key parser (VPhysicsKeyParserCreate) reads collision text, blocks of
// quoted keys and values one after another:
//     solid { "index" "0" "mass" "50" "surfaceprop" "metal" }
// A solid block fills a PhysSolid: "index", "name", "parent",
// "surfaceprop", "mass", "inertia", "damping", "rotdamping", "volume",
// "drag" and "massbias" (ignored); other keys go to the game's handler. A
// bad number is reported and leaves the field unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/iphysicscollision.h"
#include "host/hostapi.h"
#include "tier1/vector.h"

struct EngineModel;
class CHostWorld;
class btCollisionShape;

// Inches per metre, at the boundary between the game and Bullet.
constexpr float HOST_INCHES_PER_METRE = 39.37008f;
constexpr float HOST_METRES_PER_INCH = 1.0f / HOST_INCHES_PER_METRE;

// The opaque collision model of the physics interfaces.
class HOST_API CPhysCollide
{
public:
	// A box (mins and maxs in inches).
	CPhysCollide(const Vector &mins, const Vector &maxs);
	// Convex pieces, each a list of corner points in inches; bounds are the
	// pieces' (a model without a piece is empty: no shape).
	explicit CPhysCollide(const std::vector<std::vector<Vector>> &pieces);
	~CPhysCollide();
	CPhysCollide(const CPhysCollide &other);
	CPhysCollide &operator=(const CPhysCollide &other);

	const Vector &Mins() const { return m_vecMins; }
	const Vector &Maxs() const { return m_vecMaxs; }
	// Cubic inches.
	float Volume() const;
	// The Bullet shape (metres), shared by copies; null for an empty model.
	btCollisionShape *Shape() const { return m_pShape.get(); }
	// Convex pieces of the shape (1 for a box).
	int PieceCount() const { return m_nPieces; }
	bool IsBox() const { return m_bBox; }

	Vector m_vecMins;
	Vector m_vecMaxs;

private:
	void BuildBox();

	std::shared_ptr<btCollisionShape> m_pShape;
	int m_nPieces = 0;
	bool m_bBox = false;
	float m_flVolume = 0.0f;
};

class HOST_API CPhysicsCollision final : public IPhysicsCollision
{
public:
	// Boxes are at most this far from the origin on any axis.
	static constexpr float MAX_COORD = 65536.0f;
	// Brush-model numbers whose collision models are kept (the world's limit).
	static constexpr int MAX_BRUSH_MODELS = 1024;
	// Longest collision text the key parser reads.
	static constexpr int MAX_KEY_TEXT = 1024 * 1024;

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
	IVPhysicsKeyParser *VPhysicsKeyParserCreate(const char *text) override;
	void VPhysicsKeyParserDestroy(IVPhysicsKeyParser *parser) override;
	// The box's centre; the centre of the bounds for other models.
	void CollideGetMassCenter(const CPhysCollide *model, Vector *massCenter) override;
	float CollideVolume(const CPhysCollide *model) override { return model ? model->Volume() : 0.0f; }

	// The collision model of a brush model: a hull per brush of the world
	// (when given) or its bounds, kept here and built again when the model's
	// bounds or brushes change (a new map); null for a model that is not a
	// brush model or has no volume.
	const CPhysCollide *BrushModelCollide(const EngineModel *model, const CHostWorld *world = nullptr);
	// Collision models BBoxToCollide made and not yet destroyed.
	int GetBoxCount() const { return static_cast<int>(m_Boxes.size()); }

private:
	struct KeptBrushModel
	{
		std::unique_ptr<CPhysCollide> m_pModel;
		const CHostWorld *m_pWorld = nullptr;
		int m_nBrushes = -1;
	};

	static const CPhysCollide *Keep(KeptBrushModel &kept, const CPhysCollide &model);

	std::vector<CPhysCollide *> m_Boxes;
	KeptBrushModel m_BrushModels[MAX_BRUSH_MODELS];
};

// The corner points of the convex region n . x <= d of the planes (inches);
// empty when the planes enclose nothing.
HOST_API std::vector<Vector> HostConvexCorners(const Vector *normals, const float *dists, int count);
