// The host's collision models: Bullet boxes, brush hulls and compounds, and
// the key parser of collision text.
#include "host/physics/physicscollision.h"
#include "host/physics/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <btBulletCollisionCommon.h>
#include <LinearMath/btConvexHullComputer.h>
#include <LinearMath/btGeometryUtil.h>

#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "host/core/texttokens.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

namespace
{
// A box the physics can hold: finite, inside the coordinate range, with
// volume.
bool IsUsableBox(const Vector &mins, const Vector &maxs)
{
	// The finiteness test comes first so that the comparisons below never see a NaN or an
	// infinity.
	if (!IsFinite(mins) || !IsFinite(maxs))
		return false;
	for (int axis = 0; axis < 3; ++axis)
	{
		// A box that is flat on any axis is refused too: mins equal to maxs fails the strict
		// comparison. A coordinate of exactly MAX_COORD still passes the test that follows.
		if (!(mins[axis] < maxs[axis]))
			return false;
		if (std::fabs(mins[axis]) > CPhysicsCollision::MAX_COORD || std::fabs(maxs[axis]) > CPhysicsCollision::MAX_COORD)
			return false;
	}
	return true;
}

Vector MinOf(const Vector &a, const Vector &b)
{
	return Vector(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector MaxOf(const Vector &a, const Vector &b)
{
	return Vector(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// Game lengths are inches and Bullet's are metres. Every length handed to a Bullet shape,
// transform or cast in this code is scaled, and results are multiplied by HOST_INCHES_PER_METRE on
// the way back.
btVector3 ToMetres(const Vector &v)
{
	return btVector3(v.x * HOST_METRES_PER_INCH, v.y * HOST_METRES_PER_INCH, v.z * HOST_METRES_PER_INCH);
}

// Bullet keeps a margin around convex shapes; ours is small against the game's
// scale (a quarter inch), and boxes and hulls keep it inside their surface.
const btScalar kShapeMargin = 0.25f * HOST_METRES_PER_INCH;

// A compound that frees its children with it.
class COwningCompound final : public btCompoundShape
{
public:
	// The arguments ask for Bullet's dynamic AABB tree over the children and reserve no room for
	// them in advance.
	COwningCompound() : btCompoundShape(true, 0) {}
	~COwningCompound() override
	{
		// btCompoundShape does not delete its children, so they are freed here, before the base
		// destructor drops the list that names them. A child must therefore be heap-allocated and
		// belong to one compound only.
		for (int i = 0; i < getNumChildShapes(); ++i)
			delete getChildShape(i);
	}
};
} // namespace

// Intersects half-spaces n . x <= dist into corner points, in the units of the distances. Six
// planes of a box give its eight corners. Planes that enclose nothing give an empty list, and a
// corner where more than three planes meet can appear more than once.
std::vector<Vector> HostConvexCorners(const Vector *normals, const float *dists, int count)
{
	btAlignedObjectArray<btVector3> planes;
	for (int i = 0; i < count; ++i)
	{
		// Bullet's planes are n . x + d = 0 with n outward: inside is n . x + d <= 0.
		btVector3 plane(normals[i].x, normals[i].y, normals[i].z);
		const btScalar length = plane.length();
		// Written as a negated comparison so that a NaN length is skipped along with a zero one. A
		// skipped plane cuts nothing off, so the result is bounded by the remaining planes alone.
		if (!(length > 0.0f) || !std::isfinite(dists[i]))
			continue;
		plane /= length;
		// The distance is divided by the same length as the normal, which keeps the plane in
		// place: normal (0 0 2) with distance 10 becomes (0 0 1) with d = -5, so the inside is z
		// <= 5.
		plane[3] = -dists[i] / length;
		planes.push_back(plane);
	}
	btAlignedObjectArray<btVector3> corners;
	btGeometryUtil::getVerticesFromPlaneEquations(planes, corners);
	std::vector<Vector> out;
	out.reserve(static_cast<size_t>(corners.size()));
	for (int i = 0; i < corners.size(); ++i)
		out.emplace_back(corners[i].x(), corners[i].y(), corners[i].z());
	return out;
}

// ---------------------------------------------------------------------------
// Collision models

CPhysCollide::CPhysCollide(const Vector &mins, const Vector &maxs) : m_vecMins(mins), m_vecMaxs(maxs)
{
	BuildBox();
}

// Builds one convex hull per piece, from corner points in inches. The bounds and the volume are
// gathered in inches alongside, while the Bullet points are in metres. If no piece is usable the
// model has no shape and PieceCount() is 0, which callers must check.
CPhysCollide::CPhysCollide(const std::vector<std::vector<Vector>> &pieces)
	: m_vecMins(0.0f, 0.0f, 0.0f), m_vecMaxs(0.0f, 0.0f, 0.0f)
{
	auto compound = std::make_shared<COwningCompound>();
	bool first = true;
	for (const std::vector<Vector> &piece : pieces)
	{
		// Fewer than four points cannot enclose a volume, so such a piece adds neither a hull nor
		// anything to the bounds. BrushCorners yields such a list for a degenerate brush.
		if (piece.size() < 4)
			continue;
		auto *hull = new btConvexHullShape();
		Vector pieceMins = piece[0], pieceMaxs = piece[0];
		for (const Vector &corner : piece)
		{
			// Passing false puts off the hull's bounding box, which is then computed once after
			// the last point instead of once per point.
			hull->addPoint(ToMetres(corner), false);
			pieceMins = MinOf(pieceMins, corner);
			pieceMaxs = MaxOf(pieceMaxs, corner);
		}
		hull->recalcLocalAabb();
		hull->setMargin(kShapeMargin);
		btTransform identity;
		identity.setIdentity();
		// From here the compound owns the hull and deletes it in its destructor.
		compound->addChildShape(identity, hull);
		// The first accepted piece replaces the zero bounds instead of merging with them.
		// Otherwise a lone piece spanning x 100 to 200 would report 0 to 200.
		m_vecMins = first ? pieceMins : MinOf(m_vecMins, pieceMins);
		m_vecMaxs = first ? pieceMaxs : MaxOf(m_vecMaxs, pieceMaxs);
		// Each piece counts with the volume of its bounding box, not of the hull itself, and
		// pieces that overlap are counted once each.
		m_flVolume += (pieceMaxs.x - pieceMins.x) * (pieceMaxs.y - pieceMins.y) * (pieceMaxs.z - pieceMins.z);
		first = false;
	}
	m_nPieces = compound->getNumChildShapes();
	if (m_nPieces > 0)
		m_pShape = compound;
}

// The radius is in inches. CollideGetExtent and DrawCollideDebug recognise a sphere by
// SphereRadius() > 0 and test that before they look at the Bullet shape.
CPhysCollide CPhysCollide::Sphere(float radius)
{
	// The empty piece list gives a model without a shape, and the lines below then fill in every
	// property of the sphere.
	CPhysCollide sphere(std::vector<std::vector<Vector>>{});
	sphere.m_vecMins = Vector(-radius, -radius, -radius);
	sphere.m_vecMaxs = Vector(radius, radius, radius);
	sphere.m_flRadius = radius;
	sphere.m_nPieces = 1;
	sphere.m_flVolume = 4.0f / 3.0f * static_cast<float>(M_PI) * radius * radius * radius;
	sphere.m_pShape = std::make_shared<btSphereShape>(radius * HOST_METRES_PER_INCH);
	return sphere;
}

CPhysCollide::~CPhysCollide() = default;
// A copy shares the Bullet shape through the shared pointer, and the shape lives until its last
// holder is gone. Changing the shape through one copy would change it for all of them.
CPhysCollide::CPhysCollide(const CPhysCollide &other) = default;
CPhysCollide &CPhysCollide::operator=(const CPhysCollide &other) = default;

// Expects m_vecMins and m_vecMaxs to be set. Makes a bare btBoxShape when the box is centred on
// the origin, and otherwise a compound of one box, so IsBox() does not imply that Shape() is a
// btBoxShape.
void CPhysCollide::BuildBox()
{
	m_bBox = true;
	m_nPieces = 1;
	m_flVolume = (m_vecMaxs.x - m_vecMins.x) * (m_vecMaxs.y - m_vecMins.y) * (m_vecMaxs.z - m_vecMins.z);
	const Vector half = (m_vecMaxs - m_vecMins) * 0.5f;
	const Vector centre = (m_vecMaxs + m_vecMins) * 0.5f;
	const btVector3 halfMetres = ToMetres(half);
	auto *box = new btBoxShape(halfMetres);
	// The margin lies inside the box, so it is held to half the thinnest half-extent. A box half
	// an inch thick has a half-extent of 0.25 inch and gets a margin of 0.125 inch instead of
	// 0.25.
	box->setMargin(std::min<btScalar>(kShapeMargin, halfMetres[halfMetres.minAxis()] * 0.5f));
	if (centre.x == 0.0f && centre.y == 0.0f && centre.z == 0.0f)
	{
		m_pShape.reset(box);
		return;
	}
	// An off-centre box sits in a compound, so the object's origin stays the
	// game's origin.
	auto compound = std::make_shared<COwningCompound>();
	btTransform offset;
	offset.setIdentity();
	offset.setOrigin(ToMetres(centre));
	// The compound takes ownership of the box, which must not be put in a shared pointer of its
	// own as well.
	compound->addChildShape(offset, box);
	m_pShape = compound;
}

float CPhysCollide::Volume() const
{
	return m_flVolume;
}

// ---------------------------------------------------------------------------
// The collision-model service

struct CPhysicsCollision::OverlapWorld
{
	// The order of the members matters: the dispatcher is built from the configuration and the
	// world from all three. They are destroyed in reverse, so the world goes before the parts it
	// points to.
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{&configuration};
	btDbvtBroadphase broadphase;
	btCollisionWorld world{&dispatcher, &broadphase, &configuration};
};

// Defined here and not in the header because m_pOverlapWorld is a unique_ptr to OverlapWorld,
// which is a complete type only after the definition above.
CPhysicsCollision::CPhysicsCollision() = default;

// Frees the boxes that were never handed to DestroyCollide. Their pointers are dead once the
// service is gone.
CPhysicsCollision::~CPhysicsCollision()
{
	for (CPhysCollide *box : m_Boxes)
		delete box;
}

// Turns the model's box and returns the world-aligned box around it, which can be larger than the
// model itself when the angles are not square. Without a model the result is the single point at
// origin.
void CPhysicsCollision::CollisionModelBounds(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
	Vector *mins, Vector *maxs)
{
	if (!model)
	{
		*mins = origin;
		*maxs = origin;
		return;
	}
	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(angles, origin, transform);
	TransformBoxByMatrix3x4(transform, model->m_vecMins, model->m_vecMaxs, *mins, *maxs);
}

// Finds the model's farthest point along a world direction. The direction is first turned into
// model space, the extreme point is chosen there, and that point is then placed in the world. The
// direction need not be a unit vector, since only comparisons or its normalised form are used.
Vector CPhysicsCollision::CollideGetExtent(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
	const Vector &direction)
{
	if (!model)
		return origin;
	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(angles, origin, transform);
	Vector local;
	InverseRotateVector3x4(direction, transform, local);
	Vector extreme(0.0f, 0.0f, 0.0f);
	if (model->SphereRadius() > 0.0f)
	{
		// A zero direction leaves the extreme at the sphere's centre and avoids a division by
		// zero.
		const float length = sqrtf(DotProduct(local, local));
		if (length > 0.0f)
			extreme = local * (model->SphereRadius() / length);
	}
	else if (model->IsBox() || !model->Shape() || !model->Shape()->isCompound())
	{
		// The farthest corner of a box takes max or min on each axis by the sign of the direction.
		// For a box (-16 -16 0) to (16 16 72) and local direction (0 -1 0) that is (16 -16 72), as
		// a zero component picks max.
		for (int axis = 0; axis < 3; ++axis)
			extreme[axis] = local[axis] >= 0.0f ? model->Maxs()[axis] : model->Mins()[axis];
	}
	else
	{
		const auto *compound = static_cast<const btCompoundShape *>(model->Shape());
		const btVector3 along(local.x, local.y, local.z);
		btScalar best = 0.0f;
		// The first point has to win even if its reach is negative, as happens when the whole
		// model lies behind its origin along the direction. Comparing with best = 0 alone would
		// miss it.
		bool found = false;
		for (int child = 0; child < compound->getNumChildShapes(); ++child)
		{
			const btCollisionShape *shape = compound->getChildShape(child);
			if (shape->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE)
				continue;
			const btTransform &offset = compound->getChildTransform(child);
			const auto *hull = static_cast<const btConvexHullShape *>(shape);
			for (int i = 0; i < hull->getNumPoints(); ++i)
			{
				// Hull points are stored in metres, relative to the child. The reach is only
				// compared with other reaches, so just the winning point is converted to inches.
				const btVector3 point = offset * hull->getUnscaledPoints()[i];
				const btScalar reach = point.dot(along);
				if (!found || reach > best)
				{
					best = reach;
					extreme = Vector(point.x(), point.y(), point.z()) * HOST_INCHES_PER_METRE;
					found = true;
				}
			}
		}
	}
	Vector world;
	TransformPoint3x4(extreme, transform, world);
	return world;
}

namespace
{
// The corner points (inches, model space) of one convex Bullet shape placed
// by its offset in the model: a box's eight, a hull's points.
bool ConvexCorners(const btCollisionShape *shape, const btTransform &offset, std::vector<btVector3> &corners)
{
	// The caller reuses one vector for all pieces, so the previous piece's points have to go
	// first.
	corners.clear();
	if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
	{
		const btVector3 half = static_cast<const btBoxShape *>(shape)->getHalfExtentsWithMargin();
		for (int i = 0; i < 8; ++i)
		{
			// The low three bits of i choose the sign on each axis: i = 5 (binary 101) gives +x,
			// -y, +z.
			const btVector3 corner((i & 1) ? half.x() : -half.x(), (i & 2) ? half.y() : -half.y(),
				(i & 4) ? half.z() : -half.z());
			corners.push_back(offset * corner * HOST_INCHES_PER_METRE);
		}
		return true;
	}
	if (shape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE)
	{
		const auto *hull = static_cast<const btConvexHullShape *>(shape);
		for (int i = 0; i < hull->getNumPoints(); ++i)
			corners.push_back(offset * hull->getUnscaledPoints()[i] * HOST_INCHES_PER_METRE);
		// A hull with fewer than four points has no solid to draw. Shape types other than box and
		// hull also report false, and the caller passes over them.
		return corners.size() >= 4;
	}
	return false;
}
} // namespace

// Draws the model as wire lines: three circles for a sphere, the hull edges of each piece for
// anything else. It does nothing until a debug overlay is set.
void CPhysicsCollision::DrawCollideDebug(const CPhysCollide *model, const Matrix3x4 &collideToWorld, int r, int g,
	int b, int a)
{
	if (!model || !model->Shape() || !m_pDebugOverlay)
		return;
	auto line = [&](const Vector &from, const Vector &to) {
		Vector worldFrom, worldTo;
		TransformPoint3x4(from, collideToWorld, worldFrom);
		TransformPoint3x4(to, collideToWorld, worldTo);
		m_pDebugOverlay->AddLineOverlay(worldFrom, worldTo, r, g, b, false, 0.0f);
	};
	if (model->SphereRadius() > 0.0f)
	{
		const int kSegments = 16;
		for (int plane = 0; plane < 3; ++plane)
		{
			for (int i = 0; i < kSegments; ++i)
			{
				Vector points[2];
				// The two ends are the angles i and i + 1 sixteenths of a turn, so each chord
				// begins where the last one stopped. Circle 0 lies in the x-y plane, 1 in y-z and
				// 2 in z-x.
				for (int end = 0; end < 2; ++end)
				{
					float sine, cosine;
					MathSinCos(static_cast<float>(i + end) * (2.0f * 3.14159265f / kSegments), sine, cosine);
					Vector &point = points[end];
					point.Init();
					point[plane] = cosine * model->SphereRadius();
					point[(plane + 1) % 3] = sine * model->SphereRadius();
				}
				line(points[0], points[1]);
			}
		}
		return;
	}
	const btCollisionShape *shape = model->Shape();
	btTransform identity;
	identity.setIdentity();
	// A shape that is not a compound is treated as a single piece with an identity offset, so one
	// loop serves both layouts that BuildBox makes.
	const int pieces = shape->isCompound() ? static_cast<const btCompoundShape *>(shape)->getNumChildShapes() : 1;
	std::vector<btVector3> corners;
	for (int piece = 0; piece < pieces; ++piece)
	{
		const btCollisionShape *convex =
			shape->isCompound() ? static_cast<const btCompoundShape *>(shape)->getChildShape(piece) : shape;
		const btTransform &offset =
			shape->isCompound() ? static_cast<const btCompoundShape *>(shape)->getChildTransform(piece) : identity;
		if (!ConvexCorners(convex, offset, corners))
			continue;
		// The shapes supply corner points only, so the hull is computed anew here to learn which
		// corners an edge joins. The stride of a whole btVector3 steps over its unused fourth
		// float.
		btConvexHullComputer hull;
		if (hull.compute(corners[0].m_floats, sizeof(btVector3), static_cast<int>(corners.size()), 0.0f, 0.0f) < 0)
			continue;
		// Each edge is listed in both directions: one of them is drawn.
		for (int i = 0; i < hull.edges.size(); ++i)
		{
			const btConvexHullComputer::Edge &edge = hull.edges[i];
			const int from = edge.getSourceVertex(), to = edge.getTargetVertex();
			if (from >= to)
				continue;
			const btVector3 &p = hull.vertices[from], &q = hull.vertices[to];
			line(Vector(p.x(), p.y(), p.z()), Vector(q.x(), q.y(), q.z()));
		}
	}
}

// Returns a new model on each call, even for equal boxes. The service keeps ownership: the caller
// gives the model back through DestroyCollide and must not delete it. A refused box gives null, so
// the result has to be checked.
CPhysCollide *CPhysicsCollision::BBoxToCollide(const Vector &mins, const Vector &maxs)
{
	if (!IsUsableBox(mins, maxs))
	{
		Warning("BBoxToCollide: refused the box (%g %g %g) - (%g %g %g)\n", mins.x, mins.y, mins.z, maxs.x, maxs.y,
			maxs.z);
		return nullptr;
	}
	CPhysCollide *box = new CPhysCollide(mins, maxs);
	m_Boxes.push_back(box);
	return box;
}

// The pointer is looked up in m_Boxes before anything is deleted. The parts of a kept brush model
// are owned by unique_ptr, and deleting one here would free it twice.
void CPhysicsCollision::DestroyCollide(CPhysCollide *model)
{
	if (!model)
		return;
	auto found = std::find(m_Boxes.begin(), m_Boxes.end(), model);
	if (found == m_Boxes.end())
	{
		// Brush-model collision models belong to this service, and anything
		// else was never made here.
		Warning("DestroyCollide: not a collision model made by BBoxToCollide\n");
		return;
	}
	m_Boxes.erase(found);
	delete model;
}

// Gives the middle of the model's bounds, in model space and inches. The shape of the pieces does
// not weigh in, so for an L-shaped brush model the point may lie outside the solid.
void CPhysicsCollision::CollideGetMassCenter(const CPhysCollide *model, Vector *massCenter)
{
	if (!model)
	{
		massCenter->Init();
		return;
	}
	*massCenter = (model->m_vecMins + model->m_vecMaxs) * 0.5f;
}

// A kept brush model's parts stay at their addresses across maps (objects
// hold their own copies; the game may hold the parts).
void CPhysicsCollision::Keep(KeptBrushModel &kept, std::vector<CPhysCollide> &parts)
{
	for (size_t i = 0; i < parts.size(); ++i)
	{
		// The index is set before the copy below so that the kept part carries it. It equals the
		// "index" written for that part in the key text.
		parts[i].SetCollideIndex(static_cast<int>(i));
		// Assigning into the existing object keeps its address, so a pointer handed out earlier
		// sees the new shape. Only parts beyond the old count are allocated.
		if (i < kept.m_Parts.size())
			*kept.m_Parts[i] = parts[i];
		else
			kept.m_Parts.push_back(std::make_unique<CPhysCollide>(parts[i]));
	}
	// When the new set is smaller, the surplus parts are destroyed here and pointers to them end.
	// The list is rebuilt afterwards so that it cannot name them.
	kept.m_Parts.resize(parts.size());
	kept.m_PartList.clear();
	for (const std::unique_ptr<CPhysCollide> &part : kept.m_Parts)
		kept.m_PartList.push_back(part.get());
	kept.m_Set.solidCount = static_cast<int>(kept.m_PartList.size());
	// The set points into m_PartList and m_KeyText and copies neither. Both must be final before
	// these lines, which is why m_KeyText is assigned before Keep is called, and any later change
	// to them has to refresh the set.
	kept.m_Set.solids = kept.m_PartList.data();
	kept.m_Set.keyText = kept.m_KeyText.c_str();
	kept.m_bBuilt = true;
}

namespace
{
// Brush contents that are fluids.
const int32 kFluidContents = CONTENTS_WATER | CONTENTS_SLIME;

// The side planes of one brush become its corner points in inches. Fewer than four corners mean a
// degenerate brush, which the CPhysCollide constructor then drops.
std::vector<Vector> BrushCorners(const CHostWorld &world, const WorldBrush &brush)
{
	std::vector<Vector> normals;
	std::vector<float> dists;
	for (int s = 0; s < brush.m_nSideCount; ++s)
	{
		const WorldBrushSide &side = world.GetSide(brush.m_nFirstSide + s);
		normals.push_back(side.m_vecNormal);
		dists.push_back(side.m_flDist);
	}
	return HostConvexCorners(normals.data(), dists.data(), static_cast<int>(normals.size()));
}

// The surface of a brush's first side: its property's name and index.
const WorldSurface *BrushSurface(const CHostWorld &world, const WorldBrush &brush)
{
	if (brush.m_nSideCount <= 0)
		return nullptr;
	// The index is checked against the world's surface count, so a side without a valid surface
	// gives null. Callers then leave out the surface property.
	const int surface = world.GetSide(brush.m_nFirstSide).m_nSurface;
	return surface >= 0 && surface < world.GetSurfaceCount() ? &world.GetSurface(surface) : nullptr;
}

// Key text is quoted: names holding a quote are left out.
std::string QuotedName(const std::string &name)
{
	return name.find('"') == std::string::npos ? name : std::string();
}
} // namespace

// Builds the collision parts and the matching key text of a brush model, or returns the kept ones.
// Solid groups come first, then one part per fluid brush, and each "index" in the text is the
// position in the parts list. With two solid groups and one water brush, the water is index 2. The
// returned set belongs to the service.
const PhysCollideSet *CPhysicsCollision::BrushModelCollideSet(const EngineModel *model, const CHostWorld *world)
{
	if (!model || model->m_nType != MODEL_TYPE_BRUSH)
		return nullptr;
	if (model->m_nBrushModel < 0 || model->m_nBrushModel >= MAX_BRUSH_MODELS)
		return nullptr;
	if (!IsUsableBox(model->m_vecMins, model->m_vecMaxs))
		return nullptr;
	const std::vector<int32> *brushes = world ? world->GetBrushModelBrushes(model->m_nBrushModel) : nullptr;
	// Having no brush list counts as -1, which keeps it apart from a list that is empty (0) in the
	// comparison below.
	const int brushCount = brushes ? static_cast<int>(brushes->size()) : -1;
	KeptBrushModel &kept = m_BrushModels[model->m_nBrushModel];
	// The kept set is reused only if the world, the brush count and the bounds are all unchanged.
	// A difference in one of them rebuilds it in place.
	if (kept.m_bBuilt && kept.m_pWorld == world && kept.m_nBrushes == brushCount &&
		kept.m_vecMins == model->m_vecMins && kept.m_vecMaxs == model->m_vecMaxs)
		return &kept.m_Set;

	kept.m_pWorld = world;
	kept.m_nBrushes = brushCount;
	kept.m_vecMins = model->m_vecMins;
	kept.m_vecMaxs = model->m_vecMaxs;
	std::vector<CPhysCollide> parts;
	int solidParts = 0;
	std::string text;
	char line[256];
	if (brushes && !brushes->empty())
	{
		// Solid brushes grouped by contents and surface property, in the
		// order the groups first appear.
		struct Group
		{
			int32 m_nContents;
			const WorldSurface *m_pSurface;
			std::vector<std::vector<Vector>> m_Hulls;
		};
		std::vector<Group> groups;
		std::vector<const WorldBrush *> fluids;
		for (int32 index : *brushes)
		{
			const WorldBrush &brush = world->GetBrush(index);
			// Physics objects collide with solid, window, grate and movable brushes.
			if (!(brush.m_nContents & MASK_SOLID_BRUSHONLY))
			{
				// Water and slime are fluids; clips and other volumes are not
				// walls for physics objects.
				if (brush.m_nContents & kFluidContents)
					fluids.push_back(&brush);
				continue;
			}
			const WorldSurface *surface = BrushSurface(*world, brush);
			const std::string propName = surface ? surface->m_PropName : std::string();
			// Groups compare property names and not surface pointers, so brushes with different
			// surfaces of the same property share a part. The group keeps the surface of its first
			// brush, and a missing surface counts as an empty name.
			auto group = std::find_if(groups.begin(), groups.end(), [&](const Group &g) {
				return g.m_nContents == brush.m_nContents &&
					(g.m_pSurface ? g.m_pSurface->m_PropName : std::string()) == propName;
			});
			if (group == groups.end())
			{
				groups.push_back(Group{brush.m_nContents, surface, {}});
				group = groups.end() - 1;
			}
			group->m_Hulls.push_back(BrushCorners(*world, brush));
		}
		std::string materials;
		for (const Group &group : groups)
		{
			CPhysCollide part(group.m_Hulls);
			// A group in which no brush gave a usable hull is dropped before it takes an index, so
			// the numbers in the text stay in step with the parts.
			if (part.PieceCount() == 0)
				continue;
			const int index = static_cast<int>(parts.size());
			const std::string prop = group.m_pSurface ? QuotedName(group.m_pSurface->m_PropName) : std::string();
			snprintf(line, sizeof(line), "solid {\n\"index\" \"%d\"\n\"contents\" \"%d\"\n", index,
				static_cast<int>(group.m_nContents));
			text += line;
			if (!prop.empty())
				text += "\"surfaceprop\" \"" + prop + "\"\n";
			text += "}\n";
			if (group.m_pSurface)
			{
				snprintf(line, sizeof(line), "\"%d\" \"%d\"\n", index, static_cast<int>(group.m_pSurface->m_nSurfaceProps));
				// ParseSurfaceTable refuses slots at or beyond the table size, so no entry is
				// written for those parts.
				if (index < PHYS_MATERIAL_TABLE_SIZE)
					materials += line;
			}
			parts.push_back(std::move(part));
		}
		// Fluids are appended after this count is taken, so it marks where the solid parts end.
		// BrushModelCollide relies on it.
		solidParts = static_cast<int>(parts.size());
		// Fluid brushes are not grouped, because each one states its own surface height. A water
		// brush whose top is at z = 64 writes "0 0 1 64", which ApplyFluidKey reads back as an
		// upward normal at distance 64.
		for (const WorldBrush *brush : fluids)
		{
			CPhysCollide part(std::vector<std::vector<Vector>>{BrushCorners(*world, *brush)});
			if (part.PieceCount() == 0)
				continue;
			const WorldSurface *surface = BrushSurface(*world, *brush);
			const std::string prop = surface ? QuotedName(surface->m_PropName) : std::string();
			// The surface is the top of the brush.
			snprintf(line, sizeof(line),
				"fluid {\n\"index\" \"%d\"\n\"contents\" \"%d\"\n\"surfaceplane\" \"0 0 1 %g\"\n",
				static_cast<int>(parts.size()), static_cast<int>(brush->m_nContents), part.Maxs().z);
			text += line;
			if (!prop.empty())
				text += "\"surfaceprop\" \"" + prop + "\"\n";
			text += "}\n";
			parts.push_back(std::move(part));
		}
		// Only brush model 0 carries the table. It maps a part index to the surface property index
		// of that part's group.
		if (model->m_nBrushModel == 0 && !materials.empty())
			text += "materialtable {\n" + materials + "}\n";
	}
	// Also reached when brushes exist but none gave a usable hull. A model made only of fluid
	// brushes does not come here, since its parts list is not empty.
	if (parts.empty())
	{
		// Without brushes: a box of the model's bounds.
		parts.emplace_back(model->m_vecMins, model->m_vecMaxs);
		text = "solid {\n\"index\" \"0\"\n\"contents\" \"1\"\n}\n";
		solidParts = 1;
	}
	kept.m_nSolidParts = solidParts;
	kept.m_KeyText = std::move(text);
	Keep(kept, parts);
	return &kept.m_Set;
}

// Returns the first solid part alone, so a model with several groups needs BrushModelCollideSet to
// see them all. A model that has only fluids gives null.
const CPhysCollide *CPhysicsCollision::BrushModelCollide(const EngineModel *model, const CHostWorld *world)
{
	const PhysCollideSet *set = BrushModelCollideSet(model, world);
	if (!set)
		return nullptr;
	// A non-null set means the brush model index has passed the range check, so it can index the
	// array here.
	const KeptBrushModel &kept = m_BrushModels[model->m_nBrushModel];
	return kept.m_nSolidParts > 0 ? set->solids[0] : nullptr;
}

namespace
{
// A placement of a shape (inches and degrees) as Bullet's transform.
btTransform Placement(const Vector &origin, const QAngle &angles)
{
	Matrix3x4 placement;
	AnglesOriginToMatrix3x4(angles, origin, placement);
	btTransform where;
	where.setBasis(btMatrix3x3(placement[0][0], placement[0][1], placement[0][2], placement[1][0],
		placement[1][1], placement[1][2], placement[2][0], placement[2][1], placement[2][2]));
	where.setOrigin(ToMetres(origin));
	return where;
}

bool IsFinitePlacement(const Vector &origin, const QAngle &angles)
{
	return IsFinite(origin) && std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z);
}

// Whether any contact the test reports lies inside both shapes.
struct CPenetrationResult final : btCollisionWorld::ContactResultCallback
{
	btScalar addSingleResult(btManifoldPoint &point, const btCollisionObjectWrapper *, int, int,
		const btCollisionObjectWrapper *, int, int) override
	{
		// Bullet also reports contacts between shapes that are merely close, with a positive
		// distance. Only a negative distance means penetration, so shapes that just touch do not
		// overlap.
		if (point.getDistance() < 0.0f)
			m_bOverlap = true;
		return 0.0f;
	}
	bool m_bOverlap = false;
};
} // namespace

// Tests two placed models for overlap without moving either of them. The trace comes back either
// empty at origin or as fully solid with fraction 0, never with a fraction in between. Missing
// shapes and placements that are not finite count as no overlap.
void CPhysicsCollision::TraceCollide(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
	const CPhysCollide *against, const Vector &againstOrigin, const QAngle &againstAngles, CTraceResult *trace)
{
	EmptyTraceResultAt(origin, trace);
	if (!model || !model->Shape() || !against || !against->Shape() || !IsFinitePlacement(origin, angles) ||
		!IsFinitePlacement(againstOrigin, againstAngles))
		return;
	// The Bullet world is made at the first test and kept for later ones. The two objects are
	// never added to it; contactPairTest only needs its dispatcher.
	if (!m_pOverlapWorld)
		m_pOverlapWorld = std::make_unique<OverlapWorld>();
	btCollisionObject first, second;
	first.setCollisionShape(model->Shape());
	first.setWorldTransform(Placement(origin, angles));
	second.setCollisionShape(against->Shape());
	second.setWorldTransform(Placement(againstOrigin, againstAngles));
	CPenetrationResult result;
	m_pOverlapWorld->world.contactPairTest(&first, &second, result);
	if (!result.m_bOverlap)
		return;
	trace->m_nContents = CONTENTS_SOLID;
	trace->m_bStartSolid = true;
	trace->m_bAllSolid = true;
	trace->m_flFraction = 0.0f;
}

// Casts a ray or an axis-aligned box against one placed model. The trace starts out empty and is
// filled only on a hit, so early returns leave a clear miss. The cast runs in metres, but the
// fraction has no unit and applies directly to the delta in inches.
void CPhysicsCollision::TraceBox(const CTraceRay &ray, const CPhysCollide *model, const Vector &origin,
	const QAngle &angles, CTraceResult *trace)
{
	EmptyTraceResult(ray, trace);
	if (!model || !model->Shape() || !IsFinite(ray.m_Start) || !IsFinite(ray.m_Delta) || !IsFinite(ray.m_Extents) ||
		!IsFinitePlacement(origin, angles))
		return;
	const btTransform where = Placement(origin, angles);
	btCollisionObject object;
	object.setCollisionShape(model->Shape());
	object.setWorldTransform(where);

	const btVector3 from = ToMetres(ray.m_Start);
	// A trace that does not move still finds what it starts in.
	const Vector delta = ray.m_IsSwept ? ray.m_Delta : Vector(0.0f, 0.0f, 0.001f);
	const btVector3 to = ToMetres(ray.m_Start + delta);
	btTransform fromTransform(btMatrix3x3::getIdentity(), from);
	btTransform toTransform(btMatrix3x3::getIdentity(), to);
	bool hit = false;
	btScalar fraction = 1.0f;
	btVector3 normal(0.0f, 0.0f, 0.0f);
	btVector3 point(0.0f, 0.0f, 0.0f);
	if (ray.m_IsRay)
	{
		btCollisionWorld::ClosestRayResultCallback result(from, to);
		btCollisionWorld::rayTestSingle(fromTransform, toTransform, &object, model->Shape(), where, result);
		hit = result.hasHit();
		fraction = result.m_closestHitFraction;
		normal = result.m_hitNormalWorld;
		point = result.m_hitPointWorld;
	}
	else
	{
		// The extents are half-sizes, as btBoxShape expects. The zero margin leaves the swept box
		// with sharp corners at its exact size.
		btBoxShape box(ToMetres(ray.m_Extents));
		box.setMargin(0.0f);
		btCollisionWorld::ClosestConvexResultCallback result(from, to);
		btCollisionWorld::objectQuerySingle(&box, fromTransform, toTransform, &object, model->Shape(), where, result, 0.0f);
		hit = result.hasHit();
		fraction = result.m_closestHitFraction;
		normal = result.m_hitNormalWorld;
		point = result.m_hitPointWorld;
	}
	if (!hit)
		return;
	trace->m_nContents = CONTENTS_SOLID;
	if (fraction <= 0.0f)
	{
		// Bullet reports a cast that starts inside as a hit at once.
		trace->m_bStartSolid = true;
		trace->m_bAllSolid = true;
		trace->m_flFraction = 0.0f;
		trace->m_vecEnd = trace->m_vecStart;
		return;
	}
	if (!ray.m_IsSwept)
		return;
	trace->m_flFraction = static_cast<float>(fraction);
	// The end is measured along the ray's own delta from the start that EmptyTraceResult put in
	// the trace.
	trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * trace->m_flFraction;
	// The normal is scaled to unit length because the plane distance below is a plain dot product.
	// A zero normal is left alone to avoid dividing by zero.
	const btScalar length = normal.length();
	if (length > 0.0f)
		normal /= length;
	// The plane of the surface through the point hit.
	const Vector unit(normal.x(), normal.y(), normal.z());
	// Bullet's hit point lies on the model's surface, not at the centre of the swept box, so the
	// plane passes through the surface. A hit at z = 64 with normal (0 0 1) gives distance 64.
	const Vector at(point.x() * HOST_INCHES_PER_METRE, point.y() * HOST_INCHES_PER_METRE, point.z() * HOST_INCHES_PER_METRE);
	WorldPlaneFromSide(unit, DotProduct(unit, at), trace->m_Plane);
}

// ---------------------------------------------------------------------------
// The key parser

namespace
{
// Walks the text block by block with one name read ahead. The constructor reads the first name,
// the caller picks a Parse method or SkipBlock by GetCurrentBlockName, and each of these consumes
// the body and reads the next name. The caller repeats until Finished().
class CKeyParser final : public IVPhysicsKeyParser
{
public:
	explicit CKeyParser(const char *text) : m_Text(text ? text : "")
	{
		if (m_Text.size() > static_cast<size_t>(CPhysicsCollision::MAX_KEY_TEXT))
		{
			Warning("collision text longer than %d bytes: the rest is not read\n", CPhysicsCollision::MAX_KEY_TEXT);
			m_Text.resize(static_cast<size_t>(CPhysicsCollision::MAX_KEY_TEXT));
		}
		ReadBlockName();
	}

	// The pointer is good until the next Parse method or SkipBlock, which replaces the name.
	const char *GetCurrentBlockName() override { return m_BlockName.c_str(); }
	// ReadBlockName leaves the name empty when the tokens run out, so an empty name marks the end.
	bool Finished() override { return m_BlockName.empty(); }

	// The handler's defaults go in before the keys, so the text overrides them. Without a handler
	// the solid keeps whatever the caller put in it, since nothing is cleared here. A null solid
	// still consumes the block.
	void ParseSolid(PhysSolid *solid, IVPhysicsKeyHandler *handler) override
	{
		if (handler)
			handler->SetDefaults(solid);
		ReadBlock([&](const std::string &key, const std::string &value) {
			if (solid)
				ApplySolidKey(solid, key, value, handler);
		});
		ReadBlockName();
	}

	void ParseFluid(PhysFluid *fluid, IVPhysicsKeyHandler *handler) override
	{
		if (fluid)
		{
			// Unlike ParseSolid, the structure is cleared first. The order is built-in defaults,
			// then the handler's, then the keys of the text, each overriding the one before.
			memset(fluid, 0, sizeof(*fluid));
			fluid->params.surfaceNormal = Vector(0.0f, 0.0f, 1.0f);
			fluid->params.damping = 0.01f;
			fluid->params.torqueFactor = 1.0f;
			fluid->params.viscosityFactor = 1.0f;
			fluid->params.contents = CONTENTS_WATER;
			if (handler)
				handler->SetDefaults(fluid);
		}
		ReadBlock([&](const std::string &key, const std::string &value) {
			if (fluid)
				ApplyFluidKey(fluid, key, value, handler);
		});
		ReadBlockName();
	}

	// Each key is a slot and each value an index: "3" "12" sets table[3] to 12. Slots the text
	// does not name keep the caller's values.
	void ParseSurfaceTable(int *table, IVPhysicsKeyHandler *handler) override
	{
		ReadBlock([&](const std::string &key, const std::string &value) {
			float slot = 0.0f, index = 0.0f;
			// The range is checked while the numbers are still floats, so the casts to int below
			// cannot overflow and the slot stays inside the table. A bad entry is reported and
			// skipped, and reading goes on.
			if (!ReadFloat(key, &slot) || slot < 0.0f || slot >= PHYS_MATERIAL_TABLE_SIZE || !ReadFloat(value, &index) ||
				index < -1.0f || index > 65535.0f)
			{
				Warning("collision text: bad material table entry \"%.32s\" \"%.32s\"\n", key.c_str(), value.c_str());
				return;
			}
			if (table)
				table[static_cast<int>(slot)] = static_cast<int>(index);
		});
		ReadBlockName();
	}

	// Everything in the block goes to the handler as key and value pairs. The handler is told when
	// a nested block starts but not when it ends.
	void ParseCustom(void *data, IVPhysicsKeyHandler *handler) override
	{
		if (handler)
			handler->SetDefaults(data);
		// A nested block reaches the handler as its name (lower case) with
		// an empty value, then its own keys, down to MAX_CUSTOM_DEPTH levels.
		auto onEntry = [&](const std::string &section, const std::string &key, const std::string &value,
						   bool blockStart) {
			if (!handler)
				return;
			if (blockStart)
				handler->ParseKeyValue(data, section.c_str(), "");
			else
				handler->ParseKeyValue(data, key.c_str(), value.c_str());
		};
		ReadSections(0, MAX_CUSTOM_DEPTH, "", onEntry, false);
		ReadBlockName();
	}

	void ParseVehicle(VehicleParams *params, IVPhysicsKeyHandler *handler) override
	{
		// Without a target the keys are applied to a scratch copy, so the block is consumed and
		// checked in the same way.
		VehicleParams scratch;
		VehicleParams *out = params ? params : &scratch;
		SetVehicleDefaults(out);
		if (handler)
			handler->SetDefaults(out);
		int axle = -1;
		auto onEntry = [&](const std::string &section, const std::string &key, const std::string &value,
						   bool blockStart) {
			// Keys go to the axle whose block began last; before the first one the number is -1.
			// The counter stops at VEHICLE_MAX_AXLES, one past the last valid axle, so surplus
			// axles do not spill into it.
			if (blockStart && section == "axle")
				axle = std::min(axle + 1, static_cast<int>(VEHICLE_MAX_AXLES));   // a new axle block starts
			else if (!blockStart)
				ApplyVehicleKey(out, section.c_str(), axle, key.c_str(), value.c_str());
		};
		ReadSections(0, MAX_VEHICLE_DEPTH, "", onEntry, false);
		// Three axle blocks leave axle at 2 and give a count of 3. The clamp covers surplus
		// blocks, where axle + 1 is one above the limit. The check that follows comes last because
		// it needs the count and the final values.
		out->axleCount = std::clamp(axle + 1, 0, static_cast<int>(VEHICLE_MAX_AXLES));
		CheckVehicleParams(out);
		ReadBlockName();
	}

	void SkipBlock() override
	{
		ReadBlock([](const std::string &, const std::string &) {});
		ReadBlockName();
	}

private:
	bool Next(std::string &token, bool &quoted) { return m_Tokens.Next(token, &quoted); }

	void ReadBlockName()
	{
		std::string token;
		bool quoted;
		m_BlockName.clear();
		while (Next(token, quoted))
		{
			// Only unquoted braces are structure; a quoted brace would be taken as a name.
			if (!quoted && (token == "{" || token == "}"))
				continue;  // a stray brace
			m_BlockName = token;
			return;
		}
	}

	// Reads "{ key value ... }" after the block name; nested blocks are
	// skipped whole.
	template <typename OnKey> void ReadBlock(OnKey onKey)
	{
		// With a maximum depth of 0 every nested block is skipped before it is announced, so onKey
		// gets the block's own keys only.
		auto onEntry = [&](const std::string &, const std::string &key, const std::string &value, bool blockStart) {
			if (!blockStart)
				onKey(key, value);
		};
		ReadSections(0, 0, "", onEntry, false);
	}

	// Reads "{ key value ... }" whose values may be blocks, read down to
	// maxDepth levels below this one (deeper ones are skipped); onEntry gets
	// the innermost block's name (lower case) with each key, and the name
	// alone (blockStart) when a block starts. opened: the "{" was read.
	template <typename OnEntry>
	void ReadSections(int depth, int maxDepth, const std::string &section, OnEntry &onEntry, bool opened)
	{
		std::string token, value;
		bool quoted, valueQuoted;
		// If the opening brace is missing the block counts as empty. The token read in its place
		// is consumed and not put back.
		if (!opened && (!Next(token, quoted) || quoted || token != "{"))
			return;
		while (Next(token, quoted))
		{
			if (!quoted && token == "}")
				return;
			// A brace where a key should be opens a block without a name. It is skipped whole so
			// that its closing brace does not end this section.
			if (!quoted && token == "{")
			{
				SkipNested();
				continue;
			}
			if (!Next(value, valueQuoted))
				return;
			// A key followed by the closing brace has no value. The key is dropped and the section
			// ends normally.
			if (!valueQuoted && value == "}")
				return;
			if (!valueQuoted && value == "{")
			{
				// In a vehicle block, "axle" is found at depth 0 and "wheel" at depth 1, whose
				// keys are read at depth 2. A block inside "wheel" meets 2 >= 2 and is skipped.
				// The limit also bounds the recursion, however deep the text nests.
				if (depth >= maxDepth)
				{
					SkipNested();
					continue;
				}
				std::string name = token;
				for (char &c : name)
					c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
				onEntry(name, std::string(), std::string(), true);
				// The block's opening brace was read as the value.
				ReadSections(depth + 1, maxDepth, name, onEntry, true);
				continue;
			}
			onEntry(section, token, value, false);
		}
	}
	// "vehicle" holds "axle", which holds "wheel" and "suspension".
	static constexpr int MAX_VEHICLE_DEPTH = 2;
	// A game block's records ("vehicle_sounds" holds "gear", "state" ...).
	static constexpr int MAX_CUSTOM_DEPTH = 4;

	void SkipNested()
	{
		std::string token;
		bool quoted;
		// The caller has already read the opening brace, so counting starts at 1. A loop is used
		// in place of recursion, so deep nesting costs no stack, and the end of the text stops it
		// as well.
		int depth = 1;
		while (depth > 0 && Next(token, quoted))
		{
			if (!quoted && token == "{")
				++depth;
			else if (!quoted && token == "}")
				--depth;
		}
	}

	static bool ReadFloat(const std::string &text, float *out)
	{
		char *end = nullptr;
		const double value = strtod(text.c_str(), &end);
		// The whole text must be a number, so "12kg" is refused. Empty text needs its own test
		// because strtod then stops at the terminator, as it does after a good number. The 1e30
		// limit keeps the value within the range of a float.
		if (text.empty() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e30)
			return false;
		*out = static_cast<float>(value);
		return true;
	}

	// Up to count numbers separated by blanks; false unless exactly count.
	static bool ReadFloats(const std::string &text, float *out, int count)
	{
		// Each strtod call skips leading blanks and continues where the last one stopped. With
		// count 4, "0 0 1 64" passes, "0 0 1" fails on the fourth number and a fifth number fails
		// the final test. On failure out may be partly written.
		const char *cursor = text.c_str();
		for (int i = 0; i < count; ++i)
		{
			char *end = nullptr;
			const double value = strtod(cursor, &end);
			if (end == cursor || !std::isfinite(value) || std::fabs(value) > 1e30)
				return false;
			out[i] = static_cast<float>(value);
			cursor = end;
		}
		while (*cursor == ' ' || *cursor == '\t')
			++cursor;
		return *cursor == '\0';
	}

	// Keys match without regard to case. A bad value is reported and leaves the field at its
	// default, while an unknown key goes to the handler, if there is one, without a warning.
	static void ApplyFluidKey(PhysFluid *fluid, const std::string &key, const std::string &value,
		IVPhysicsKeyHandler *handler)
	{
		const char *k = key.c_str();
		PhysFluidParams &params = fluid->params;
		float numbers[4];
		bool good = true;
		if (!strcasecmp(k, "index"))
		{
			good = ReadFloat(value, numbers) && numbers[0] >= 0.0f && numbers[0] < 1024.0f;
			if (good)
				fluid->index = static_cast<int>(numbers[0]);
		}
		else if (!strcasecmp(k, "surfaceprop"))
		{
			V_CopyString(fluid->surfaceprop, value.c_str(), sizeof(fluid->surfaceprop));
		}
		else if (!strcasecmp(k, "contents"))
		{
			// The upper bound is 2 to the power 31, so the cast to int stays in range.
			good = ReadFloat(value, numbers) && numbers[0] >= 0.0f && numbers[0] < 2147483648.0f;
			if (good)
				params.contents = static_cast<int>(numbers[0]);
		}
		else if (!strcasecmp(k, "surfaceplane"))
		{
			// A unit normal and a distance.
			good = ReadFloats(value, numbers, 4);
			// In double: a large component squared would overflow a float.
			const double length = good ? std::sqrt(static_cast<double>(numbers[0]) * numbers[0] +
												   static_cast<double>(numbers[1]) * numbers[1] +
												   static_cast<double>(numbers[2]) * numbers[2])
									   : 0.0;
			// A normal that is close to zero has no direction, and it is refused before the
			// divisions below.
			good = good && length > 0.001;
			if (good)
			{
				// Normal and distance are divided by the same length so that the plane stays where
				// it is: "0 0 2 128" has length 2 and becomes normal (0 0 1) at distance 64.
				params.surfaceNormal = Vector(static_cast<float>(numbers[0] / length),
					static_cast<float>(numbers[1] / length), static_cast<float>(numbers[2] / length));
				params.surfaceDist = static_cast<float>(numbers[3] / length);
			}
		}
		else if (!strcasecmp(k, "currentvelocity"))
		{
			good = ReadFloats(value, numbers, 3);
			if (good)
				params.currentVelocity = Vector(numbers[0], numbers[1], numbers[2]);
		}
		else
		{
			float *field = nullptr;
			if (!strcasecmp(k, "damping"))
				field = &params.damping;
			else if (!strcasecmp(k, "torquefactor"))
				field = &params.torqueFactor;
			else if (!strcasecmp(k, "viscosityfactor"))
				field = &params.viscosityFactor;
			if (!field)
			{
				if (handler)
					handler->ParseKeyValue(fluid, k, value.c_str());
				return;
			}
			good = ReadFloat(value, numbers) && numbers[0] >= 0.0f;
			if (good)
				*field = numbers[0];
		}
		if (!good)
			Warning("collision text: bad %s \"%.32s\"\n", k, value.c_str());
	}

	// Strings and the index are handled first and return at once. The remaining known keys only
	// select a float field, so one shared check refuses negative and malformed numbers for all of
	// them.
	static void ApplySolidKey(PhysSolid *solid, const std::string &key, const std::string &value,
		IVPhysicsKeyHandler *handler)
	{
		const char *k = key.c_str();
		float number = 0.0f;
		float *field = nullptr;
		if (!strcasecmp(k, "index"))
		{
			if (ReadFloat(value, &number) && number >= 0.0f && number < 1024.0f)
				solid->index = static_cast<int>(number);
			else
				Warning("collision text: bad index \"%.32s\"\n", value.c_str());
			return;
		}
		if (!strcasecmp(k, "name"))
		{
			V_CopyString(solid->name, value.c_str(), sizeof(solid->name));
			return;
		}
		if (!strcasecmp(k, "parent"))
		{
			V_CopyString(solid->parent, value.c_str(), sizeof(solid->parent));
			return;
		}
		if (!strcasecmp(k, "surfaceprop"))
		{
			V_CopyString(solid->surfaceprop, value.c_str(), sizeof(solid->surfaceprop));
			return;
		}
		// Recognised but ignored. Without this line the key would be passed to the handler as an
		// unknown one.
		if (!strcasecmp(k, "massbias"))
			return;
		if (!strcasecmp(k, "mass"))
			field = &solid->params.mass;
		else if (!strcasecmp(k, "inertia"))
			field = &solid->params.inertia;
		else if (!strcasecmp(k, "damping"))
			field = &solid->params.damping;
		else if (!strcasecmp(k, "rotdamping"))
			field = &solid->params.rotdamping;
		else if (!strcasecmp(k, "volume"))
			field = &solid->params.volume;
		else if (!strcasecmp(k, "drag"))
			field = &solid->params.dragCoefficient;
		// Unknown keys are left to the handler. "contents", which BrushModelCollideSet writes into
		// each solid block, takes this path.
		if (!field)
		{
			if (handler)
				handler->ParseKeyValue(solid, k, value.c_str());
			return;
		}
		if (ReadFloat(value, &number) && number >= 0.0f)
			*field = number;
		else
			Warning("collision text: bad %s \"%.32s\"\n", k, value.c_str());
	}

	// The parser's own copy of the text. It must be declared before m_Tokens, whose initialiser
	// uses it.
	std::string m_Text;
	CHostTextTokens m_Tokens{m_Text};
	std::string m_BlockName;
};
} // namespace

// Accepts null, which is read as empty text, so the parser is finished at once. The caller owns
// the parser and returns it through VPhysicsKeyParserDestroy.
IVPhysicsKeyParser *CPhysicsCollision::VPhysicsKeyParserCreate(const char *text)
{
	return new CKeyParser(text);
}

void CPhysicsCollision::VPhysicsKeyParserDestroy(IVPhysicsKeyParser *parser)
{
	// The cast is unchecked, so the pointer must come from VPhysicsKeyParserCreate. Null does
	// nothing.
	delete static_cast<CKeyParser *>(parser);
}

void CPhysicsCollision::OutputVirtualTerrainInfo()
{
	Msg("Virtual terrain: none (this engine's maps have no displacement surfaces)\n");
}

