// The host's collision models: boxes.
#include "host/physicscollision.h"

#include <algorithm>
#include <cmath>

#include "engine/imodelinfo.h"
#include "host/world.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

namespace
{
// Makes plain boxes as collision models and owns them in two ways. Boxes asked for through
// BBoxToCollide are listed in m_Boxes until DestroyCollide or the destructor deletes them, while a
// brush model's box sits in the m_BrushModels slot of its number. Both paths pass the bounds
// through IsUsableBox before a box is made or changed.
bool IsFinite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A box the physics can hold: finite, inside the coordinate range, with
// volume.
bool IsUsableBox(const Vector &mins, const Vector &maxs)
{
	if (!IsFinite(mins) || !IsFinite(maxs))
		return false;
	for (int axis = 0; axis < 3; ++axis)
	{
		// A flat box fails here: a minimum of 8 with a maximum of 8 is refused just as 9 with 8
		// is. A corner exactly at MAX_COORD still passes the next test.
		if (!(mins[axis] < maxs[axis]))
			return false;
		if (std::fabs(mins[axis]) > CPhysicsCollision::MAX_COORD || std::fabs(maxs[axis]) > CPhysicsCollision::MAX_COORD)
			return false;
	}
	return true;
}
} // namespace

float CPhysCollide::Volume() const
{
	return (m_vecMaxs.x - m_vecMins.x) * (m_vecMaxs.y - m_vecMins.y) * (m_vecMaxs.z - m_vecMins.z);
}

CPhysicsCollision::~CPhysicsCollision()
{
	for (CPhysCollide *box : m_Boxes)
		delete box;
}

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

void CPhysicsCollision::DestroyCollide(CPhysCollide *model)
{
	if (!model)
		return;
	// The search compares addresses only, so a pointer that is not in the list is neither read nor
	// deleted.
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

const CPhysCollide *CPhysicsCollision::BrushModelCollide(const EngineModel *model)
{
	if (!model || model->m_nType != MODEL_TYPE_BRUSH)
		return nullptr;
	if (model->m_nBrushModel < 0 || model->m_nBrushModel >= MAX_BRUSH_MODELS)
		return nullptr;
	if (!IsUsableBox(model->m_vecMins, model->m_vecMaxs))
		return nullptr;
	std::unique_ptr<CPhysCollide> &kept = m_BrushModels[model->m_nBrushModel];
	if (!kept)
		kept = std::make_unique<CPhysCollide>(model->m_vecMins, model->m_vecMaxs);
	else
	{
		// The kept box is changed in place, so a pointer returned earlier for this brush-model
		// number stays valid and shows the new bounds.
		kept->m_vecMins = model->m_vecMins;
		kept->m_vecMaxs = model->m_vecMaxs;
	}
	return kept.get();
}
