// The host's collision models ("VPhysicsCollision007"), shapes of the Bullet
// physics engine: boxes the game asks for (BBoxToCollide), and the brush
// models of the world (BrushModelCollideSet, which the model information
// service hands out as a model's collision data). A brush model's collision
// data has a part for each group of its solid brushes (solid, window, grate
// or movable contents) that share contents and surface property, a compound
// of one convex hull per brush (built from the brush's side planes), and
// then a part for each fluid (water or slime) brush; its key text describes
// each part:
//     solid { "index" "0" "contents" "1" "surfaceprop" "concrete" }
//     fluid { "index" "1" "contents" "32" "surfaceprop" "water"
//             "surfaceplane" "0 0 1 64" }
//     materialtable { "0" "12" }       (the world: each solid part's surface index)
// The shape is held in metres (39.37008 inches to the metre); the game sees
// inches. Objects copy the model they are made from (the copy shares the
// shape), so a model may be freed while objects of it live.
//
// The key parser (VPhysicsKeyParserCreate) reads collision text, blocks of
// quoted keys and values one after another. A solid block fills a
// PhysSolid: "index", "name", "parent", "surfaceprop", "mass", "inertia",
// "damping", "rotdamping", "volume", "drag" and "massbias" (ignored); a
// fluid block a PhysFluid: "index", "surfaceprop", "contents",
// "surfaceplane" (normal and distance), "currentvelocity", "damping",
// "torquefactor" and "viscosityfactor"; other keys go to the game's
// handler. A bad number is reported and leaves the field unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/iphysicscollision.h"
#include "host/core/hostapi.h"
#include "tier1/vector.h"

struct EngineModel;
struct Matrix3x4;
class CHostWorld;
class IDebugOverlay;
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
	// A sphere of the radius (inches) about the origin.
	static CPhysCollide Sphere(float radius);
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
	// A sphere's radius; 0 for other shapes.
	float SphereRadius() const { return m_flRadius; }
	// The part of its model's collision data this is (0 for a box).
	int CollideIndex() const { return m_nIndex; }
	void SetCollideIndex(int index) { m_nIndex = index; }

	Vector m_vecMins;
	Vector m_vecMaxs;

private:
	void BuildBox();

	std::shared_ptr<btCollisionShape> m_pShape;
	int m_nPieces = 0;
	bool m_bBox = false;
	int m_nIndex = 0;
	float m_flVolume = 0.0f;
	float m_flRadius = 0.0f;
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

	CPhysicsCollision();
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
	// A box's corner, a sphere's surface point, or the hull corner of a
	// compound's pieces farthest along the direction.
	Vector CollideGetExtent(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		const Vector &direction) override;
	int CollideIndex(const CPhysCollide *model) override { return model ? model->CollideIndex() : 0; }
	// Bullet's single-object ray test (lines) and convex sweep (boxes).
	void TraceBox(const CTraceRay &ray, const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		CTraceResult *trace) override;
	// Bullet's contact test of the two shapes: they overlap when a contact
	// point lies inside both (touching surfaces do not).
	void TraceCollide(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		const CPhysCollide *against, const Vector &againstOrigin, const QAngle &againstAngles,
		CTraceResult *trace) override;
	// The host's maps have no displacement surfaces: there is no virtual
	// terrain, and the report says so.
	void OutputVirtualTerrainInfo() override;
	// The edges of each convex piece (their hull's), or of a sphere's three
	// great circles of 16 segments, into the overlay given (none: nothing).
	void DrawCollideDebug(const CPhysCollide *model, const Matrix3x4 &collideToWorld, int r, int g, int b,
		int a) override;
	void SetDebugOverlay(IDebugOverlay *overlay) { m_pDebugOverlay = overlay; }

	// The collision data of a brush model: its parts from the brushes of the
	// world (when given; else one box of its bounds), kept here and built
	// again when the model's bounds or brushes change (a new map); null for a
	// model that is not a brush model or has no volume.
	const PhysCollideSet *BrushModelCollideSet(const EngineModel *model, const CHostWorld *world = nullptr);
	// The first part of a brush model's collision data that is solid; null
	// without.
	const CPhysCollide *BrushModelCollide(const EngineModel *model, const CHostWorld *world = nullptr);
	// Collision models BBoxToCollide made and not yet destroyed.
	int GetBoxCount() const { return static_cast<int>(m_Boxes.size()); }

private:
	struct KeptBrushModel
	{
		// Parts stay at their addresses when the model is built again.
		std::vector<std::unique_ptr<CPhysCollide>> m_Parts;
		std::vector<const CPhysCollide *> m_PartList;
		int m_nSolidParts = 0;
		std::string m_KeyText;
		PhysCollideSet m_Set = {};
		const CHostWorld *m_pWorld = nullptr;
		int m_nBrushes = -1;
		bool m_bBuilt = false;
		Vector m_vecMins;
		Vector m_vecMaxs;
	};

	static void Keep(KeptBrushModel &kept, std::vector<CPhysCollide> &parts);

	std::vector<CPhysCollide *> m_Boxes;
	KeptBrushModel m_BrushModels[MAX_BRUSH_MODELS];
	// The collision world TraceCollide's contact tests run in (made on first
	// use; it holds no objects).
	struct OverlapWorld;
	std::unique_ptr<OverlapWorld> m_pOverlapWorld;
	IDebugOverlay *m_pDebugOverlay = nullptr;
};

// The corner points of the convex region n . x <= d of the planes (inches);
// empty when the planes enclose nothing.
HOST_API std::vector<Vector> HostConvexCorners(const Vector *normals, const float *dists, int count);
