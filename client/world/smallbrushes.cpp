/*
 * Implements four networked brush entities: a brush with a distance fade, an occluder, a track
 * train and an area portal window. Static tables describe which received values land in which
 * fields, and the class records tie each table to a factory for its entity. Once data has arrived,
 * the occluder passes its state to the engine and a new train measures its box, which later places
 * its sound. The window instead works out its fade on every draw from the current view.
 */
#include "client/world/smallbrushes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/animation/distancefade.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/imodelinfo.h"
#include "engine/ivrenderview.h"
#include "engine/iengineclient.h"
#include "game/clientclass.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar lod_TransitionDist("lod_TransitionDist", "800");
// Registered beside the transition distance; no code reads it.
ConVar lod_Enable("lod_Enable", "0");

namespace
{
ReceiveProp s_LODProps[3];
ReceivePropTable s_LODTable;
ReceiveProp s_OccluderProps[4];
ReceivePropTable s_OccluderTable;
ReceiveProp s_TrainProps[2];
ReceivePropTable s_TrainTable;
ReceiveProp s_WindowProps[6];
ReceivePropTable s_WindowTable;

// The tables store received values at raw byte offsets, so each prop's type and size must match
// the field it names.
#define WINDOW_OFFSET(field) static_cast<int>(offsetof(C_FuncAreaPortalWindow, field))

// Fills the prop arrays during static initialization; it stands before the class records that
// point at the tables. In each array, entry 0 is a placeholder: Setup gets p + 1 and a count one
// below the array size. A new prop therefore needs both the array size and that count raised.
struct SmallBrushTables
{
	SmallBrushTables()
	{
		ReceiveProp *p = s_LODProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloat(p[2], "m_fDisappearDist", static_cast<int>(offsetof(C_Func_LOD, m_fDisappearDist)), 4, 0,
			ReceiveProxy_FloatToFloat);
		s_LODTable.Setup(p + 1, 2, "DT_Func_LOD");

		p = s_OccluderProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		// The field is a bool, so it goes through a typed setter instead of the 4-byte integer
		// prop used for the index.
		MakeReceivePropIntegerWithSetter<bool>(p[2], "m_bActive", static_cast<int>(offsetof(C_FuncOccluder, m_bActive)));
		MakeReceivePropInteger(p[3], "m_nOccluderIndex", static_cast<int>(offsetof(C_FuncOccluder, m_nOccluderIndex)),
			4);
		s_OccluderTable.Setup(p + 1, 3, "DT_FuncOccluder");

		p = s_TrainProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		s_TrainTable.Setup(p + 1, 1, "DT_FuncTrackTrain");

		p = s_WindowProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloat(p[2], "m_flFadeStartDist", WINDOW_OFFSET(m_flFadeStartDist), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[3], "m_flFadeDist", WINDOW_OFFSET(m_flFadeDist), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[4], "m_flTranslucencyLimit", WINDOW_OFFSET(m_flTranslucencyLimit), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[5], "m_iBackgroundModelIndex", WINDOW_OFFSET(m_iBackgroundModelIndex), 4);
		s_WindowTable.Setup(p + 1, 5, "DT_FuncAreaPortalWindow");
	}
} s_SmallBrushTables;

CClientClassRecord s_LODClass("CFunc_LOD", CreateNetworkedEntityOf<C_Func_LOD>, nullptr, &s_LODTable);
CClientClassRecord s_OccluderClass("CFuncOccluder", CreateNetworkedEntityOf<C_FuncOccluder>, nullptr,
	&s_OccluderTable);
CClientClassRecord s_TrainClass("CFuncTrackTrain", CreateNetworkedEntityOf<C_FuncTrackTrain>, nullptr,
	&s_TrainTable);
CClientClassRecord s_WindowClass("CFuncAreaPortalWindow", CreateNetworkedEntityOf<C_FuncAreaPortalWindow>, nullptr,
	&s_WindowTable);

// Answers false for a null model or without the model info interface, so callers need no null test
// before drawing.
bool IsBrushModel(const EngineModel *model)
{
	return model && modelinfoclient && modelinfoclient->GetModelType(model) == MODEL_TYPE_BRUSH;
}
} // namespace

// The fade range starts at the received distance and is lod_TransitionDist long: 1000 gives 1000
// to 1800 by default.
int C_Func_LOD::GetFadeAlpha()
{
	return ComputeDistanceFadeAlpha(this, m_fDisappearDist, m_fDisappearDist + lod_TransitionDist.GetFloat(), 1.0f);
}

void C_FuncOccluder::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Sent after every update, changed or not, and for both states, so an occluder that turns
	// inactive is switched off too.
	if (engine)
		engine->ActivateOccluder(m_nOccluderIndex, m_bActive);
}

void C_FuncTrackTrain::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// The box is measured once, at creation; later updates keep the axis, length and radius that
	// GetSoundPlacement uses.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
	// The comparisons are strict, so ties fall to the later axis: a cube gets z. A box of 200 x 60
	// x 80 gives axis 0, length 200 and radius 0.5 * sqrt(60 * 60 + 80 * 80) = 50.
	if (size.x > size.y && size.x > size.z)
		m_nLongAxis = 0;
	else if (size.y > size.z)
		m_nLongAxis = 1;
	else
		m_nLongAxis = 2;
	m_flLength = size[m_nLongAxis];
	const float a = size[(m_nLongAxis + 1) % 3];
	const float b = size[(m_nLongAxis + 2) % 3];
	m_flRadius = 0.5f * std::sqrt(a * a + b * b);
}

// Treats the train as a line along its longest axis and puts the sound at the point of it nearest
// the listener. Each output may be null. A dormant train answers false and leaves the outputs
// untouched.
bool C_FuncTrackTrain::GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *listenerOrigin,
	int)
{
	if (IsDormantNow())
		return false;
	if (radius)
		*radius = m_flRadius;
	if (origin)
	{
		Vector localAxis(0.0f, 0.0f, 0.0f);
		localAxis[m_nLongAxis] = 1.0f;
		Vector axis;
		RotateVector3x4(localAxis, GetRenderToWorldMatrix(), axis);
		// One end of the line, half a length back from the centre; it is also the answer when no
		// listener is given.
		const Vector start = GetWorldCentre() - axis * (m_flLength * 0.5f);
		Vector nearest = start;
		if (listenerOrigin)
		{
			// The segment's parameter of the listener, held to the segment.
			float along = DotProduct(*listenerOrigin - start, axis);
			// With length 200, a listener at -30 along the axis is held to 0 and one at 250 to
			// 200, so the sound never leaves the train.
			if (along < 0.0f)
				along = 0.0f;
			else if (along > m_flLength)
				along = m_flLength;
			nearest = start + axis * along;
		}
		*origin = nearest;
	}
	if (angles)
		*angles = CollisionProp()->CollisionAngles();
	return true;
}

DEFINE_CLASS_RECORD_ACCESSORS(C_Func_LOD, s_LODClass, s_LODTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_FuncOccluder, s_OccluderClass, s_OccluderTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_FuncTrackTrain, s_TrainClass, s_TrainTable)

void C_FuncAreaPortalWindow::ComputeBlendAmount()
{
	// The blend is constant here because the distance fade is applied in DrawModelNow through
	// SetBlend.
	m_nRenderFXBlend = 255;
}

float C_FuncAreaPortalWindow::ComputeFadeAlpha()
{
	float distance = CollisionProp()->DistanceToPoint(ActiveViewOrigin());
	// A scale below 1 makes the window count as nearer, so it fades later in a narrowed view.
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		distance *= player->FieldOfViewScale();
	const float range = m_flFadeDist - m_flFadeStartDist;
	float alpha;
	// With start 100, end 300 and limit 0.2, a distance of 200 gives 0.2 + 100 * 0.8 / 200 = 0.6.
	// An empty or reversed range would divide by zero or flip the ramp, so it becomes a step at
	// m_flFadeDist.
	if (range > 0.0f)
		alpha = m_flTranslucencyLimit + (distance - m_flFadeStartDist) * (1.0f - m_flTranslucencyLimit) / range;
	else
		alpha = distance >= m_flFadeDist ? 1.0f : m_flTranslucencyLimit;
	// std::clamp needs an upper bound no lower than the lower one, hence the max for a received
	// limit above 1.
	return std::clamp(alpha, m_flTranslucencyLimit, std::max(m_flTranslucencyLimit, 1.0f));
}

int C_FuncAreaPortalWindow::DrawModelNow(int flags)
{
	if (!m_bReadyToDraw || !IsBrushModel(GetModelPointer()))
		return 0;
	// The top bit of the draw flags asks for sorted drawing and goes to both brush draws.
	const bool sort = (flags & 0x80000000) != 0;
	if (render)
	{
		render->SetBlend(ComputeFadeAlpha());
		render->DrawBrushModel(this, GetModelPointer(), GetAbsoluteOrigin(), GetAbsoluteAngles(), sort);
	}
	if (m_iBackgroundModelIndex >= 0 && render && modelinfoclient)
	{
		// The background is drawn opaque; without this call the window's fade would carry over to
		// it. A negative index means no background.
		render->SetBlend(1.0f);
		const EngineModel *background = modelinfoclient->GetModel(m_iBackgroundModelIndex);
		if (IsBrushModel(background))
			render->DrawBrushModel(this, background, GetAbsoluteOrigin(), GetAbsoluteAngles(), sort);
	}
	return 1;
}

DEFINE_CLASS_RECORD_ACCESSORS(C_FuncAreaPortalWindow, s_WindowClass, s_WindowTable)
