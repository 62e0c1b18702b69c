/*
 * Turns the networked state of a first-person weapon model into what is drawn at the eye. Receive
 * proxies store incoming values and restart the animation when the sequence or weapon changes.
 * PositionForOwner then sets the position from the eye and the weapon's offsets,
 * InterpolateForTime works out the cycle from m_flAnimTime, and DrawModelNow draws. The animation
 * parity links the last two: interpolation compares it with the value recorded at the last draw.
 * The predicted variant adds a sway taken from a history of view angles, and the remapping
 * functions convert points between the two fields of view.
 */
#include "client/player/baseviewmodel.h"

#include <cmath>
#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/hltvcamera.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/input/prediction.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/view/iviewrender.h"
#include "client/view/vieweffects.h"
#include "engine/iengineclient.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "engine/imodelinfo.h"
#include "engine/ivrenderview.h"
#include "engine/viewsetup.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/convar.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar cl_wpn_sway_interp("cl_wpn_sway_interp", "0.1", FCVAR_CLIENTDLL);
// Multiplies the whole sway offset in ApplyLag, so 0 leaves the model exactly where the weapon's
// offset and bob put it.
ConVar cl_wpn_sway_scale("cl_wpn_sway_scale", "1.0", FCVAR_CLIENTDLL);

namespace
{
#define VM_OFFSET(field) static_cast<int>(offsetof(C_BaseViewModel, field))

// Effects go through the entity's setter, which follows what they change.
void ReceiveViewModelEffects(const ReceiveProxyData *data, void *object, void *out)
{
	static_cast<C_BaseViewModel *>(object)->SetEffectFlags(data->m_Value.m_Int);
}

// A new sequence restarts the cycle from now.
void ReceiveViewModelSequence(const ReceiveProxyData *data, void *object, void *out)
{
	C_BaseViewModel *viewModel = static_cast<C_BaseViewModel *>(object);
	// An update that repeats the current sequence must not restart it. Replaying the same sequence
	// is signalled by the animation parity, which InterpolateForTime checks.
	if (data->m_Value.m_Int == viewModel->GetSequence())
		return;
	viewModel->AssignSequence(data->m_Value.m_Int);
	viewModel->m_flAnimTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	viewModel->AssignCycle(0.0f);
}

// A new weapon restarts the cycle from now.
void ReceiveViewModelWeapon(const ReceiveProxyData *data, void *object, void *out)
{
	C_BaseViewModel *viewModel = static_cast<C_BaseViewModel *>(object);
	// Read before the proxy below overwrites the handle. The comparison is between resolved
	// entities, so two different handles that both resolve to nothing count as no change.
	C_BaseEntity *before = viewModel->Weapon();
	ReceiveProxyEntityHandle(data, object, out);
	if (viewModel->Weapon() == before)
		return;
	viewModel->AssignCycle(0.0f);
	viewModel->m_flAnimTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// Sized exactly for the entries ViewModelTables fills in, so a new property needs a larger array
// as well.
ReceiveProp s_ViewModelProps[16];
ReceivePropTable s_ViewModelTable;
ReceiveProp s_PredictedProps[2];
ReceivePropTable s_PredictedTable;

// Fills the tables from a constructor during static initialization. The object is defined above
// the class records, and objects in one source file are initialized in order of definition, so the
// tables are set up before the records that point to them.
struct ViewModelTables
{
	ViewModelTables()
	{
		ReceiveProp *p = s_ViewModelProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(p[n++], "m_nModelIndex", VM_OFFSET(m_nModelIndex), 2);
		MakeReceivePropInteger(p[n++], "m_nSkin", VM_OFFSET(m_nSkin), 4);
		MakeReceivePropInteger(p[n++], "m_nBody", VM_OFFSET(m_nBody), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_nSequence", VM_OFFSET(m_nSequence), 4, ReceiveViewModelSequence);
		MakeReceivePropInteger(p[n++], "m_nViewModelIndex", VM_OFFSET(m_nViewModelIndex), 4);
		MakeReceivePropFloat(p[n++], "m_flPlaybackRate", VM_OFFSET(m_flPlaybackRate), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropIntegerWithProxy(p[n++], "m_fEffects", VM_OFFSET(m_fEffects), 4, ReceiveViewModelEffects);
		MakeReceivePropInteger(p[n++], "m_nAnimationParity", VM_OFFSET(m_nAnimationParity), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hWeapon", VM_OFFSET(m_hWeapon), 4, ReceiveViewModelWeapon);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hOwner", VM_OFFSET(m_hOwner), 4, ReceiveProxyEntityHandle);
		MakeReceivePropInteger(p[n++], "m_nNewSequenceParity", VM_OFFSET(m_nNewSequenceParity), 4);
		MakeReceivePropInteger(p[n++], "m_nResetEventsParity", VM_OFFSET(m_nResetEventsParity), 4);
		MakeReceivePropInteger(p[n++], "m_nMuzzleFlashParity", VM_OFFSET(m_nMuzzleFlashParity), 1);
		// Describes element 0 only. It must stay directly before the array entry, which gives a
		// count and a stride but no element description of its own.
		MakeReceivePropFloat(p[n++], "m_flPoseParameter[0]", VM_OFFSET(m_flPoseParameter), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropArray(p[n++], MAXSTUDIOPOSEPARAM, sizeof(float), "m_flPoseParameter");
		// Entry 0 is a placeholder and is left out: 16 entries are filled in and the table gets
		// 15, starting at the second.
		s_ViewModelTable.Setup(p + 1, n - 1, "DT_BaseViewModel");

		MakeReceivePropInteger(s_PredictedProps[0], "should_never_see_this", 0, 4);
		// Offset 0 works because the base view model is the first part of the derived object, so
		// the base table's offsets hold for both classes.
		MakeReceivePropTable(s_PredictedProps[1], "baseclass", 0, 0, &s_ViewModelTable);
		s_PredictedTable.Setup(s_PredictedProps + 1, 1, "DT_PredictedViewModel");
	}
} s_ViewModelTables;

CClientClassRecord s_ViewModelClass("CBaseViewModel", CreateNetworkedEntityOf<C_BaseViewModel>, nullptr,
	&s_ViewModelTable);
CClientClassRecord s_PredictedViewModelClass("CPredictedViewModel", CreateNetworkedEntityOf<C_PredictedViewModel>,
	nullptr, &s_PredictedTable);
CClassMapRegistration<C_BaseViewModel> s_ViewModelFactory("viewmodel", "CBaseViewModel");
CClassMapRegistration<C_PredictedViewModel> s_PredictedViewModelFactory("predicted_viewmodel", "CPredictedViewModel");

bool IsPredictingNow()
{
	// Without a prediction interface the answer is false, so PositionForOwner treats the call as
	// one for a drawn frame.
	return prediction && prediction->IsPredicting();
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseViewModel, s_ViewModelClass, s_ViewModelTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PredictedViewModel, s_PredictedViewModelClass, s_PredictedTable)

BEGIN_PREDICTION_DESC(C_BaseViewModel)
	DEFINE_PRED_FIELD(m_nModelIndex, FIELD_SHORT, FTYPEDESC_INSENDTABLE | FTYPEDESC_MODELINDEX),
	DEFINE_PRED_FIELD(m_nSkin, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nBody, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nSequence, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nViewModelIndex, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flPlaybackRate, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fEffects, FIELD_INTEGER, FTYPEDESC_INSENDTABLE | FTYPEDESC_OVERRIDE),
	DEFINE_PRED_FIELD(m_nAnimationParity, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_hWeapon, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flAnimTime, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_hOwner, FIELD_EHANDLE, 0),
	DEFINE_PRED_FIELD(m_flTimeWeaponIdle, FIELD_FLOAT, 0),
	DEFINE_PRED_FIELD(m_Activity, FIELD_INTEGER, 0),
	DEFINE_PRED_FIELD(m_flCycle, FIELD_FLOAT, 0),
END_PREDICTION_DESC()

C_BaseViewModel::C_BaseViewModel()
{
	m_nRenderOptions |= RENDER_OPTION_ALWAYS_INTERPOLATE;
	m_clrRender = 0xFFFFFFFFu;
	m_hOwner.Term();
	m_hWeapon.Term();
}

void C_BaseViewModel::SpawnEntity()
{
	// The box only gives the model a size; the next call makes it non-solid.
	SetCollisionBounds(Vector(-8.0f, -4.0f, -2.0f), Vector(8.0f, 4.0f, 2.0f));
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

void C_BaseViewModel::UpdateFrameEffects()
{
	// None of the animating entity's frame effects: only a no-interpolation
	// update drops the histories.
	if (m_fEffects & EF_NOINTERP)
		ResetHistories();
}

C_BaseEntity *C_BaseViewModel::Owner() const
{
	return ResolveClientHandle(m_hOwner);
}

C_BaseCombatWeapon *C_BaseViewModel::Weapon() const
{
	return ToBaseCombatWeapon(ResolveClientHandle(m_hWeapon));
}

bool C_BaseViewModel::AssignWeaponModel(const char *modelPath, C_BaseCombatWeapon *weapon)
{
	// The weapon is recorded before the model is looked up. When the lookup fails the method
	// returns false with the old model still shown but the new weapon, or none, already in
	// m_hWeapon.
	if (weapon)
		m_hWeapon = weapon->GetRefEHandle();
	else
		m_hWeapon.Term();
	const int model = modelinfoclient && modelPath ? modelinfoclient->GetModelIndex(modelPath) : -1;
	if (model == -1)
		return false;
	SetModelByNumber(model);
	return true;
}

void C_BaseViewModel::PositionForOwner(C_BasePlayer *owner, const Vector &eyePosition, const QAngle &eyeAngles)
{
	Vector origin = eyePosition;
	QAngle angles = eyeAngles;
	// Kept because the offset and bob calls below may change the angles; ApplyLag is given both
	// the adjusted and the original ones.
	const QAngle unadjusted = eyeAngles;
	// Offset, bob, lag and shake are the drawn frame's: a predicted command
	// places the model at the bare eye.
	if (!IsPredictingNow())
	{
		if (C_BaseCombatWeapon *weapon = Weapon())
		{
			// The order matters: each step works on the origin and angles left by the one before,
			// so the lag is measured from angles that already include offset and bob.
			weapon->UpdateAimState();
			weapon->ApplyViewModelOffset(this, origin, angles);
			weapon->ApplyViewModelBob(this, origin, angles);
			ApplyLag(origin, angles, unadjusted);
		}
		// A tenth of the screen's shake moves the model with the view.
		if (vieweffects)
			vieweffects->ApplyShakeToView(origin, angles, 0.1f);
	}
	SetLocalPosition(origin);
	SetLocalOrientation(angles);
}

float C_BaseViewModel::CycleStartTime()
{
	// An entity with prediction slots runs on the local player's tick clock; others use the global
	// time. Mixing the two would start the cycle too early or too late.
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (local && HasPredictionSlots())
		return local->TickBaseTime();
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

bool C_BaseViewModel::InterpolateForTime(float time)
{
	// A parity the view model has not acted on restarts the cycle.
	if (m_nOldAnimationParity != m_nAnimationParity && !GetPredictionEligible())
	{
		m_flAnimTime = CycleStartTime();
		AssignCycle(0.0f);
	}
	const bool done = BaseClass::InterpolateForTime(time);

	// The cycle is computed from the time since m_flAnimTime rather than advanced per frame.
	// Predicted models measure that time on the local player's tick clock plus the interpolation
	// delay, others on the time passed in.
	float elapsed;
	if (GetPredictionEligible() || WasCreatedByPrediction())
	{
		C_BasePlayer *local = C_BasePlayer::LocalPlayer();
		const float base = local ? local->TickBaseTime() : (gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
		elapsed = base + ComputeInterpolationDelay(LATCH_ANIMATION_VAR) - m_flAnimTime;
	}
	else
	{
		elapsed = time - m_flAnimTime;
	}
	// The animation can start later than the time being drawn; without the clamp the cycle would
	// be negative.
	if (elapsed < 0.0f)
		elapsed = 0.0f;

	StudioModelHeader *model = StudioHeader();
	float cycle = elapsed * SequenceCycleRate(model, m_nSequence);
	// With 2 seconds elapsed and a rate of 0.8 cycles per second the cycle is 1.6. A looping
	// sequence wraps to 0.6, while any other holds at 0.999, just short of the end.
	if (cycle >= 1.0f)
	{
		if (SequenceFlags(model, m_nSequence) & STUDIO_LOOPING)
			cycle -= std::floor(cycle);
		else
			cycle = 0.999f;
	}
	AssignCycle(cycle);
	return done;
}

void C_BaseViewModel::OnDataChanged(int updateType)
{
	// Set before the base call, so that the base class already sees the entity as eligible when it
	// handles the change.
	SetPredictionEligible(true);
	BaseClass::OnDataChanged(updateType);
}

void C_BaseViewModel::PostDataUpdate(int updateType)
{
	BaseClass::PostDataUpdate(updateType);
	// Latched after the base class has dealt with the update, so the histories record the new
	// values.
	LatchHistories(LATCH_ANIMATION_VAR);
}

void C_BaseViewModel::GetBoneControllerValues(float controllers[MAXSTUDIOBONECTRLS])
{
	// The base class fills the array first; the weapon then adjusts those values, and in the other
	// order its changes could be overwritten.
	BaseClass::GetBoneControllerValues(controllers);
	if (C_BaseCombatWeapon *weapon = GetLocalActiveWeapon())
		weapon->AdjustViewModelBoneControllers(this, controllers);
}

void C_BaseViewModel::OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options)
{
	// Sound events are the owner's, heard by the local player alone.
	if (event == 15 || event == 5004)
	{
		// The sound is attributed to the owner's entity index but placed at the view model's
		// origin. Without an owner the event is dropped, and in neither case does it reach the
		// weapon or the base class.
		if (C_BaseEntity *owner = Owner())
		{
			CLocalPlayerFilter filter;
			EmitSound(filter, owner->EntityIndex(), options, &GetAbsoluteOrigin());
		}
		return;
	}
	// This asks the local player's active weapon, not m_hWeapon. A true answer means the weapon
	// has dealt with the event and the base class must not see it.
	C_BaseCombatWeapon *weapon = GetLocalActiveWeapon();
	if (weapon && weapon->HandleViewModelAnimEvent(this, origin, angles, event, options))
		return;
	BaseClass::OnAnimEvent(origin, angles, event, options);
}

bool C_BaseViewModel::IsTranslucentModel()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (local && local->OverridesViewModelDrawing())
		return local->IsTranslucentForViewModel();
	return BaseClass::IsTranslucentModel();
}

int C_BaseViewModel::GetBlendAmount() const
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (local && local->OverridesViewModelDrawing())
		return local->GetBlendAmount();
	return BaseClass::GetBlendAmount();
}

bool C_BaseViewModel::WantsToBeDrawn()
{
	if (!engine || !engine->IsHLTV())
		return BaseClass::WantsToBeDrawn();
	C_HLTVCamera *camera = GetBroadcastCamera();
	// In a broadcast the model is shown only while the camera looks through the eyes of this
	// model's owner; otherwise it would float in front of a chase or free view.
	return camera && camera->GetEffectiveMode() == OBS_MODE_IN_EYE && camera->CurrentTarget() == Owner();
}

int C_BaseViewModel::DrawModelNow(int flags)
{
	if (!m_bReadyToDraw)
		return 0;
	if (flags & 0x1)
	{
		// A fully faded view model draws nothing; otherwise it draws with
		// its blend and colour.
		const float blend = GetBlendAmount() / 255.0f;
		// Leaving here also skips the parity update below, so an animation restart that arrives
		// while the model is faded out stays pending until it is really drawn.
		if (blend <= 0.0f)
			return 0;
		if (render)
		{
			float colour[3];
			GetColourModulation(colour);
			render->SetBlend(blend);
			render->SetColorModulation(colour);
		}
	}
	// Uses the same test as IsTranslucentModel and GetBlendAmount, so the blend set above belongs
	// to whichever side does the drawing.
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	const int drawn = local && local->OverridesViewModelDrawing() ? local->DrawViewModelOverride(this, flags)
																   : BaseClass::DrawModelNow(flags);
	if (flags & 0x1)
	{
		// The parity is acted on once, at the next interpolation after a draw.
		m_nOldAnimationParity = m_nAnimationParity;
		if (C_BaseCombatWeapon *weapon = GetLocalActiveWeapon())
			weapon->OnViewModelDrawn(this);
	}
	return drawn;
}

void RemapPointForViewModelFOV(Vector &point, bool inverse, const ViewModelFOVView &view)
{
	// Written as a range that must hold, so a NaN field of view also fails and leaves the point
	// alone.
	const auto usable = [](float fov) { return fov >= 1.0f && fov <= 179.0f; };
	if (!usable(view.m_flFOV) || !usable(view.m_flViewModelFOV))
		return;
	Vector forward, right, up;
	AnglesToVectors(view.m_angAngles, &forward, &right, &up);
	const Vector offset = point - view.m_vecOrigin;
	const float alongForward = DotProduct(offset, forward);
	float alongRight = DotProduct(offset, right);
	float alongUp = DotProduct(offset, up);
	// Converts a full angle in degrees to half that angle in radians: 90 becomes pi / 4.
	const float halfAngle = static_cast<float>(M_PI / 360.0);
	// With a view of 90 degrees and a view model of 54, k is 1 / 0.51, about 1.96. A point 10
	// units to the right moves to 19.6, and the inverse brings it back to 10. The forward part is
	// left alone, so depth does not change.
	const float k = std::tan(view.m_flFOV * halfAngle) / std::tan(view.m_flViewModelFOV * halfAngle);
	if (!inverse)
	{
		alongRight *= k;
		alongUp *= k;
	}
	else if (k != 0.0f)
	{
		alongRight /= k;
		alongUp /= k;
	}
	else
	{
		alongRight = 0.0f;
		alongUp = 0.0f;
	}
	point = view.m_vecOrigin + forward * alongForward + right * alongRight + up * alongUp;
}

// ---------------------------------------------------------------------------
// The predicted view model.

C_PredictedViewModel::C_PredictedViewModel() : m_LagAnglesHistory("CPredictedViewModel::m_LagAnglesHistory")
{
	// Ties the history to m_vLagAngles: samples are read from that member and interpolated values
	// are written back to it, which ApplyLag relies on.
	m_LagAnglesHistory.BindValue(&m_vLagAngles, 0);
}

bool C_PredictedViewModel::WantsPrediction()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	return local && Owner() == local;
}

void C_PredictedViewModel::ApplyLag(Vector &origin, const QAngle &angles, const QAngle &unlaggedAngles)
{
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);

	// The history holds the view angles; read back about "cl_wpn_sway_interp"
	// seconds late.
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The member serves as input and output. It must hold the current angles when the sample is
	// recorded; after InterpolateAt it holds the delayed ones.
	m_vLagAngles = angles;
	m_LagAnglesHistory.SetDelay(cl_wpn_sway_interp.GetFloat());
	m_LagAnglesHistory.RecordSample(now);
	m_LagAnglesHistory.InterpolateAt(now);

	// No wrapping is needed, because a difference that is off by a full turn yields the same
	// direction vector.
	const QAngle difference(m_vLagAngles.x - angles.x, m_vLagAngles.y - angles.y, m_vLagAngles.z - angles.z);
	Vector laggedForward;
	AnglesToVectors(QAngle(-difference.x, -difference.y, -difference.z), &laggedForward, nullptr, nullptr);
	// Turning left from yaw 80 to 90 gives a difference of -10 and a lagged forward of about
	// (0.985, 0.174, 0). At scale 1 the offset is (0.015, -0.174, 0), and with y negated below the
	// model shifts 0.174 to the right, trailing the turn. Equal angles give no offset.
	const Vector offset = (Vector(1.0f, 0.0f, 0.0f) - laggedForward) * cl_wpn_sway_scale.GetFloat();
	origin += forward * offset.x + right * -offset.y + up * offset.z;
}

bool MainViewForRemap(ViewModelFOVView &view)
{
	const CViewSetupRecord *main = TheViewRender ? TheViewRender->GetMainView() : nullptr;
	// The record is left unfilled on failure, so callers must check the answer before they use it.
	if (!main)
		return false;
	view.m_vecOrigin = main->origin;
	view.m_angAngles = main->angles;
	view.m_flFOV = main->fov;
	view.m_flViewModelFOV = main->fovViewModel;
	return true;
}

void C_BaseViewModel::MapViewModelAttachment(int attachment, Vector &origin, QAngle &angles)
{
	ViewModelFOVView view;
	// Only the origin is remapped; the angles stay as they came. Without a main view the origin is
	// left unchanged too.
	if (MainViewForRemap(view))
		RemapPointForViewModelFOV(origin, false, view);
}

void C_BaseViewModel::UnmapViewModelPoint(Vector &point)
{
	ViewModelFOVView view;
	if (MainViewForRemap(view))
		RemapPointForViewModelFOV(point, true, view);
}
