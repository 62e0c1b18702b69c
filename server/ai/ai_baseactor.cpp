// The actor's attention: look-target queues, the per-think blend of their
// directions into the head's pose parameters, the eyes' target, blinking,
// the latched eye and head directions, and the binding of the model's head,
// body and gesture controllers.
#include "server/ai/ai_baseactor.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/gametime.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Debug drawing, for selected actors only: 1 draws a cross at the eyes' target on each head update
// in the PVS, 2 draws the new look entity's box, line and name at the moment it changes.
ConVar ai_debug_looktargets("ai_debug_looktargets", "0");

namespace
{
// The latch bits of m_fLatchedPositions.
const int kLatchedEyeDirection = 0x1;
const int kLatchedEyeOriginAndHead = 0x2;

// The largest finite float on each axis, a value no picker produces, so a request still holding it
// has had no point chosen.
const Vector kInvalidPosition(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);

Vector Normalized(const Vector &v)
{
	Vector out = v;
	VectorNormalize(out);
	return out;
}

// Right and up axes perpendicular to the direction.
void PerpendicularAxes(const Vector &direction, Vector &right, Vector &up)
{
	DirectionToRightUp(direction, right, up);
}
} // namespace

// ---------------------------------------------------------------------------
// Look targets.

bool CAI_InterestTarget_t::IsActive() const
{
	if (m_flEndTime < Now())
		return false;
	// A pure entity entry dies with its entity. A LOOKAT_BOTH entry stays active until its end
	// time, because it carries a position of its own.
	if (m_eType == LOOKAT_ENTITY && !m_hTarget.Get())
		return false;
	return true;
}

// For entity entries the stored position is only a cache, refreshed from the entity's eyes on each
// call. If the entity is gone the last known point is returned. The reference points into the
// entry, so it lasts no longer than the entry keeps its place in the queue.
const Vector &CAI_InterestTarget_t::GetPosition()
{
	if (m_eType == LOOKAT_ENTITY)
	{
		if (CBaseEntity *entity = m_hTarget.Get())
			m_vecPosition = entity->GetEyePoint();
	}
	return m_vecPosition;
}

// The entry's pull at this moment, shaped by its ramp. Zero outside its lifetime and for an entry
// without duration.
float CAI_InterestTarget_t::Interest() const
{
	const float life = m_flEndTime - m_flStartTime;
	if (life <= 0.0f)
		return 0.0f;
	const float t = (Now() - m_flStartTime) / life;
	if (t < 0.0f || t > 1.0f)
		return 0.0f;
	const float r = m_flRamp;
	// m_flRamp is a fraction of the lifetime. The rise is exponential and reaches 80% after one
	// ramp and 96% after two. With a duration of 2 s and a ramp of 0.5 s, r is 0.25, so half a
	// second in (t = 0.25) the result is 0.8 of the interest.
	if (r != 0.0f && t < 1.0f - r)
		return m_flInterest * (1.0f - std::pow(0.2f, t / r));
	if (t > 1.0f - r)
	{
		// Smooth fall to zero over the last ramp: halfway through it g is 0.5 and half the
		// interest is left. This line needs r above zero, which holds because t never exceeds 1
		// here.
		const float g = (1.0f - t) / r;
		return m_flInterest * (3.0f * g * g - 2.0f * g * g * g);
	}
	return m_flInterest;
}

// Shared tail of the three public adders, which first remove the entry being replaced. The new
// entry goes to the tail, and the eyes prefer later entries.
void CAI_InterestTarget::Add(int type, CBaseEntity *entity, const Vector &position, float importance,
	float duration, float ramp)
{
	CAI_InterestTarget_t target;
	target.m_eType = type;
	target.m_hTarget = entity;
	target.m_vecPosition = type == CAI_InterestTarget_t::LOOKAT_ENTITY ? Vector(0.0f, 0.0f, 0.0f) : position;
	target.m_flStartTime = Now();
	target.m_flEndTime = Now() + duration;
	// Ramps arrive in seconds and are stored as a share of the duration: 0.5 s of 2 s becomes
	// 0.25. A zero duration stores 0 instead of dividing by it.
	target.m_flRamp = duration != 0.0f ? ramp / duration : 0.0f;
	target.m_flInterest = importance;
	m_list.AddToTail(target);
}

void CAI_InterestTarget::AddEntity(CBaseEntity *entity, float importance, float duration, float ramp)
{
	for (int i = 0; i < m_list.Count(); ++i)
	{
		CAI_InterestTarget_t &target = m_list[i];
		// Only an entry without a ramp is replaced. A ramped one stays and fades out by itself
		// while the new entry rises, so the head passes smoothly from one to the other.
		if (target.IsThis(entity) && target.m_flRamp == 0.0f)
		{
			// Two requests in the same instant keep the stronger importance, so the order of the
			// callers does not weaken the look. A later request simply sets its own.
			if (target.m_flStartTime == Now())
				importance = importance > target.m_flInterest ? importance : target.m_flInterest;
			m_list.Remove(i);
			break;
		}
	}
	Add(CAI_InterestTarget_t::LOOKAT_ENTITY, entity, Vector(0.0f, 0.0f, 0.0f), importance, duration, ramp);
}

// Unlike AddEntity, this replaces the first entry for the entity whatever its ramp. The look goes
// to the given position, while the entity serves to identify the entry and to become the look
// target.
void CAI_InterestTarget::AddEntityAndPosition(CBaseEntity *entity, const Vector &position, float importance,
	float duration, float ramp)
{
	for (int i = 0; i < m_list.Count(); ++i)
	{
		CAI_InterestTarget_t &target = m_list[i];
		if (target.IsThis(entity))
		{
			if (target.m_flStartTime == Now())
				importance = importance > target.m_flInterest ? importance : target.m_flInterest;
			m_list.Remove(i);
			break;
		}
	}
	Add(CAI_InterestTarget_t::LOOKAT_BOTH, entity, position, importance, duration, ramp);
}

// Repeating exactly the same point renews it instead of stacking entries. A point that differs in
// any coordinate counts as new.
void CAI_InterestTarget::AddPosition(const Vector &position, float importance, float duration, float ramp)
{
	for (int i = 0; i < m_list.Count(); ++i)
	{
		if (m_list[i].m_vecPosition == position)
		{
			m_list.Remove(i);
			break;
		}
	}
	Add(CAI_InterestTarget_t::LOOKAT_POSITION, nullptr, position, importance, duration, ramp);
}

int CAI_InterestTarget::Find(CBaseEntity *entity) const
{
	for (int i = 0; i < m_list.Count(); ++i)
	{
		if (m_list[i].IsThis(entity))
			return i;
	}
	return -1;
}

void CAI_InterestTarget::Cleanup()
{
	// Runs backwards so that removing an entry does not shift one that has still to be tested.
	for (int i = m_list.Count() - 1; i >= 0; --i)
	{
		if (!m_list[i].IsActive())
			m_list.Remove(i);
	}
}

// ---------------------------------------------------------------------------
// Construction and the model.

CAI_BaseActor::CAI_BaseActor() = default;

CAI_BaseActor::~CAI_BaseActor()
{
	m_lookQueue.RemoveAll();
	m_syntheticLookQueue.RemoveAll();
	m_randomLookQueue.RemoveAll();
	// The expresser is owned by the actor and dies with it.
	delete m_pExpresser;
	m_pExpresser = nullptr;
}

// The names the server may bind, compared without regard to case. AssignModel's flex lookups pass
// through this list, so a controller added there must be added here too or its index stays -1.
bool CAI_BaseActor::IsServerSideFlexController(const char *name)
{
	static const char *const s_Names[] = {"body_rightleft", "chest_rightleft", "head_forwardback", "head_rightleft",
		"head_updown", "head_tilt", "gesture_updown", "gesture_rightleft"};
	if (!name)
		return false;
	for (const char *serverSide : s_Names)
	{
		if (!V_CompareNoCase(name, serverSide))
			return true;
	}
	return false;
}

int CAI_BaseActor::FindServerFlexController(const char *name)
{
	if (!IsServerSideFlexController(name))
	{
		// A programming slip rather than bad data: reported once, and the
		// actor goes on without the controller.
		static bool s_bReported = false;
		// The flag is static, so there is one report for the whole process, not one per actor or
		// per name.
		if (!s_bReported)
		{
			s_bReported = true;
			Warning("Flex controller %s is not on the server-side list of CAI_BaseActor::IsServerSideFlexController()\n",
				name ? name : "(null)");
		}
		return -1;
	}
	return FlexControllerIndexOf(name);
}

void CAI_BaseActor::AssignModel(const char *modelPath)
{
	// The base class takes the new model first, since the lookups below read the studio header.
	// The indices belong to this one model and are all looked up again on each change. Without a
	// model the pose indices are -1.
	BaseClass::AssignModel(modelPath);
	StudioModelHeader *model = StudioHeader();
	auto pose = [this, model](const char *name) { return model ? FindPoseParameter(model, name) : -1; };
	m_ParameterBodyYaw = pose("body_yaw");
	m_ParameterSpineYaw = pose("spine_yaw");
	m_ParameterNeckTrans = pose("neck_trans");
	m_ParameterHeadYaw = pose("head_yaw");
	m_ParameterHeadPitch = pose("head_pitch");
	m_ParameterHeadRoll = pose("head_roll");
	m_FlexweightBodyRightLeft = FindServerFlexController("body_rightleft");
	m_FlexweightChestRightLeft = FindServerFlexController("chest_rightleft");
	m_FlexweightHeadForwardBack = FindServerFlexController("head_forwardback");
	m_FlexweightHeadRightLeft = FindServerFlexController("head_rightleft");
	m_FlexweightHeadUpDown = FindServerFlexController("head_updown");
	m_FlexweightHeadTilt = FindServerFlexController("head_tilt");
	m_ParameterGestureHeight = pose("gesture_height");
	m_ParameterGestureWidth = pose("gesture_width");
	m_FlexweightGestureUpDown = FindServerFlexController("gesture_updown");
	m_FlexweightGestureRightLeft = FindServerFlexController("gesture_rightleft");
}

const CAI_BaseActor::HeadAttachments &CAI_BaseActor::CurrentHeadAttachments()
{
	StudioModelHeader *model = StudioHeader();
	const struct StudioHeader *header = model ? model->Header() : nullptr;
	// The two indices are cached against the header pointer, so a model change is noticed here
	// without a separate reset. With no header the lookup is repeated on each call. Callers treat
	// an index of 0 or less as no attachment.
	if (!header || header != m_HeadAttachments.header)
	{
		m_HeadAttachments.header = header;
		m_HeadAttachments.eyes = FindAttachmentByName("eyes");
		m_HeadAttachments.forward = FindAttachmentByName("forward");
	}
	return m_HeadAttachments;
}

// ---------------------------------------------------------------------------
// Latched eye and head.

void CAI_BaseActor::UpdateLatchedValues()
{
	if (!(m_fLatchedPositions & kLatchedEyeOriginAndHead))
	{
		// The bit is set before the work, so a nested call finds the values as they stand instead
		// of starting over.
		m_fLatchedPositions |= kLatchedEyeOriginAndHead;
		const int eyes = CurrentHeadAttachments().eyes;
		Matrix3x4 matrix;
		// Column 3 of the attachment is its position and column 0 its forward axis. Outside the
		// PVS, or without a usable attachment, the base eye point and the entity's own angles
		// stand in.
		if (HasConditionBit(COND_IN_PVS) && eyes > 0 && AttachmentToWorld(eyes, matrix))
		{
			Matrix3x4ColumnToVector(matrix, 3, m_latchedEyeOrigin);
			Matrix3x4ColumnToVector(matrix, 0, m_latchedHeadDirection);
		}
		else
		{
			m_latchedEyeOrigin = BaseClass::GetEyePoint();
			AnglesToForward(GetLocalAngles(), m_latchedHeadDirection);
		}
		// The eye direction is measured from the eye origin, so a new origin makes the old
		// direction stale.
		m_fLatchedPositions &= ~kLatchedEyeDirection;
	}
	if (!(m_fLatchedPositions & kLatchedEyeDirection))
	{
		m_fLatchedPositions |= kLatchedEyeDirection;
		// Without an animated face the eyes cannot move apart from the head, so they look where it
		// points.
		if (CapabilityBits() & bits_CAP_ANIMATEDFACE)
			m_latchedEyeDirection = Normalized(m_viewtarget - m_latchedEyeOrigin);
		else
			m_latchedEyeDirection = m_latchedHeadDirection;
	}
}

Vector CAI_BaseActor::GetEyePoint()
{
	UpdateLatchedValues();
	return m_latchedEyeOrigin;
}

Vector CAI_BaseActor::HeadFacing3D()
{
	UpdateLatchedValues();
	return m_latchedHeadDirection;
}

Vector CAI_BaseActor::HeadFacing2D()
{
	UpdateLatchedValues();
	return Normalized(Vector(m_latchedHeadDirection.x, m_latchedHeadDirection.y, 0.0f));
}

Vector CAI_BaseActor::EyeFacing3D()
{
	UpdateLatchedValues();
	return m_latchedEyeDirection;
}

Vector CAI_BaseActor::EyeFacing2D()
{
	UpdateLatchedValues();
	return Normalized(Vector(m_latchedEyeDirection.x, m_latchedEyeDirection.y, 0.0f));
}

void CAI_BaseActor::SetViewTargetPosition(const Vector &position)
{
	// Only the eye direction depends on the view target, so the origin and head direction stay
	// latched.
	m_fLatchedPositions &= ~kLatchedEyeDirection;
	BaseClass::SetViewTargetPosition(position);
}

void CAI_BaseActor::AdvanceFrame()
{
	// Moving the animation on may move the head, so both latches drop and the next query computes
	// them anew. Queries between two drops share one attachment lookup.
	m_fLatchedPositions &= ~(kLatchedEyeDirection | kLatchedEyeOriginAndHead);
	BaseClass::AdvanceFrame();
}

// ---------------------------------------------------------------------------
// Direction tests.

bool CAI_BaseActor::ValidEyeTarget(const Vector &position)
{
	const Vector eyes = GetEyePoint();
	Vector direction = position - eyes;
	if (direction.Length() < 1.0f)
		return false;
	VectorNormalize(direction);
	// 0.259 is the cosine of about 75 degrees: the eyes reach that far to any side of the head's
	// direction.
	return DotProduct(HeadFacing3D(), direction) > 0.259f;
}

bool CAI_BaseActor::ValidHeadTarget(const Vector &position)
{
	Vector direction = position - GetEyePoint();
	if (direction.Length() < 1.0f)
		return false;
	VectorNormalize(direction);
	if (DotProduct(direction, BodyFacing3D()) <= 0.0f)
		return false;
	// The target must lie in the body's front half, and no more than about 44 degrees above or
	// below the eyes (the sine of which is 0.7).
	return direction.z > -0.7f && direction.z < 0.7f;
}

float CAI_BaseActor::HeadTargetValidity(const Vector &position)
{
	Vector facing = BodyFacing3D();
	const int forward = CurrentHeadAttachments().forward;
	Matrix3x4 matrix;
	if (forward > 0 && AttachmentToWorld(forward, matrix))
		Matrix3x4ColumnToVector(matrix, 0, facing);
	const Vector eyes = GetEyePoint();
	const Vector offset = position - eyes;
	const float horizontal = LengthXY(offset);
	if (horizontal <= 1.0f)
		return 0.0f;
	const Vector direction = Normalized(offset);
	// Full validity up to 135 degrees from the facing, then a fall to 0 directly behind. A dot
	// product of -0.9 gives 0.1 * 3.4142, about 0.34.
	float validity = (DotProduct(facing, direction) + 1.0f) * 3.4142f;
	validity = validity < 0.0f ? 0.0f : (validity > 1.0f ? 1.0f : validity);
	// Close targets swing the direction wildly, so validity grows linearly from 0 at 1 unit to
	// full at 10. At 5.5 units it is halved.
	if (horizontal < 10.0f)
		return validity * (horizontal - 1.0f) * 0.11111111f;
	return validity;
}

// ---------------------------------------------------------------------------
// The head.

void CAI_BaseActor::SetHeadDirection(const Vector &target, float influence)
{
	// Returning here also skips the body, spine and neck parameters written at the end of this
	// function.
	if (!(CapabilityBits() & bits_CAP_TURN_HEAD))
		return;
	const HeadAttachments &attachments = CurrentHeadAttachments();
	const int eyes = attachments.eyes;
	const int forward = attachments.forward;
	Matrix3x4 world;
	if (eyes <= 0 || forward <= 0 || !AttachmentToWorld(forward, world))
	{
		// A model that cannot supply both attachments loses the capability, so later calls stop at
		// the first test.
		m_afCapability &= ~bits_CAP_TURN_HEAD;
		return;
	}

	// The frame looking at the target with the attachment's up kept, seen
	// from the attachment: its angles are the head's correction.
	const Vector look = Normalized(target - GetEyePoint());
	Vector up;
	Matrix3x4ColumnToVector(world, 2, up);
	Vector left;
	VectorCrossProduct(up, look, left);
	// A zero length means the look direction is parallel to the attachment's up, which leaves no
	// defined left. Any perpendicular pair then serves.
	if (VectorNormalize(left) == 0.0f)
	{
		Vector right;
		PerpendicularAxes(look, right, up);
		left = -right;
	}
	VectorCrossProduct(look, left, up);
	Matrix3x4 looking;
	Matrix3x4FromAxes(looking, Vector(0.0f, 0.0f, 0.0f), look, left, up);
	Matrix3x4 rotation = world;
	// Only the rotation matters, so the position is cleared before inverting. The product below is
	// then the wanted frame as seen from the attachment, and its angles are how far the head is
	// off.
	VectorToMatrix3x4Column(Vector(0.0f, 0.0f, 0.0f), 3, rotation);
	Matrix3x4 inverse;
	InvertRigidMatrix3x4(rotation, inverse);
	Matrix3x4 relative;
	ConcatMatrix3x4(inverse, looking, relative);
	QAngle angles;
	Matrix3x4ToAngles(relative, angles);

	// Low-pass filter over successive thinks. UpdateHeadTurn first decays a yaw correction of 10
	// to 8; an error of 20 at influence 1 then gives 14 + 2.4 = 16.4. With influence 0 the old
	// correction just dies away.
	m_goalHeadCorrection.x = 0.7f * influence * angles.x + 0.3f * m_goalHeadCorrection.x;
	m_goalHeadCorrection.y = 0.7f * influence * angles.y + 0.3f * m_goalHeadCorrection.y;
	m_goalHeadCorrection.z = 0.7f * influence * angles.z + 0.3f * m_goalHeadCorrection.z;

	// Flex weights are added to the look correction, so an animated head turn and the look target
	// combine instead of overwriting each other.
	AssignPoseParameter(m_ParameterHeadYaw, EdgeLimitPoseParameter(m_ParameterHeadYaw,
		FlexWeightAt(m_FlexweightHeadRightLeft) + m_goalHeadCorrection.y, 0.0f));
	AssignPoseParameter(m_ParameterHeadPitch, EdgeLimitPoseParameter(m_ParameterHeadPitch,
		FlexWeightAt(m_FlexweightHeadUpDown) + m_goalHeadCorrection.x, 0.0f));
	AssignPoseParameter(m_ParameterHeadRoll, EdgeLimitPoseParameter(m_ParameterHeadRoll,
		FlexWeightAt(m_FlexweightHeadTilt) + m_goalHeadCorrection.z, 0.0f));
	AssignPoseParameter(m_ParameterBodyYaw, FlexWeightAt(m_FlexweightBodyRightLeft) + m_goalBodyYaw);
	AssignPoseParameter(m_ParameterSpineYaw, FlexWeightAt(m_FlexweightChestRightLeft) + m_goalSpineYaw);
	AssignPoseParameter(m_ParameterNeckTrans, FlexWeightAt(m_FlexweightHeadForwardBack));
}

void CAI_BaseActor::UpdateHeadTurn(float interval)
{
	const float now = Now();

	// 1-3: the expression, the twist's decay, the face events' yaw.
	RestartEndedExpression();
	// Decay per think, whatever the interval: about half is left after three thinks. It runs
	// before the accumulated yaw is applied.
	m_goalSpineYaw *= 0.8f;
	m_goalBodyYaw *= 0.8f;
	m_goalHeadCorrection = m_goalHeadCorrection * 0.8f;
	ApplyAccumulatedYaw();

	// 4-5: scene events, turn gestures and the gesture pose.
	RunSceneEvents();
	MaintainTurnGestures();
	AssignPoseParameter(m_ParameterGestureHeight, FlexWeightAt(m_FlexweightGestureUpDown));
	AssignPoseParameter(m_ParameterGestureWidth, FlexWeightAt(m_FlexweightGestureRightLeft));

	// 6-7: queues and random looks.
	m_lookQueue.Cleanup();
	m_randomLookQueue.Cleanup();
	m_syntheticLookQueue.Cleanup();
	if (m_lookQueue.Count() > 0 || m_syntheticLookQueue.Count() > 0)
	{
		for (int i = 0; i < m_randomLookQueue.Count(); ++i)
		{
			CAI_InterestTarget_t &target = m_randomLookQueue[i];
			const float latest = now + target.m_flRamp + 0.2f;
			if (target.m_flEndTime > latest)
				target.m_flEndTime = latest;
		}
		// While a requested look exists, random looks are pushed back, and they resume no sooner
		// than a second after the last think that saw one.
		m_flNextRandomLookTime = now + 1.0f;
	}
	else if (now >= m_flNextRandomLookTime && m_NPCState != NPC_STATE_SCRIPT)
	{
		// The next pick is due 0.4 s before this one ends, so the two overlap: a 2 s look is
		// followed after 1.6 s. A look of 0.4 s or less makes the next pick due at the following
		// think.
		const float duration = PickLookTarget(m_randomLookQueue, false, 1.5f, 2.5f);
		m_flNextRandomLookTime = now + duration - 0.4f;
	}

	// 8: the rest only while a player could see the actor.
	if (!HasConditionBit(COND_IN_PVS))
		return;
	CheckExpressionTimer();

	// 9: the candidates.
	CUtlVector<CAI_InterestTarget_t *> &candidates = m_LookCandidates;
	// These are pointers into the queues' own storage. The queues must not gain or lose entries
	// until the eye search below is done, which is why cleanup and the random pick come first.
	candidates.RemoveAll();
	// The order is a priority: random looks first, synthetic ones last. Later candidates weigh
	// more in the head blend and are tried first for the eyes.
	for (CAI_InterestTarget *queue : {&m_randomLookQueue, &m_lookQueue, &m_syntheticLookQueue})
	{
		for (int i = 0; i < queue->Count(); ++i)
			candidates.AddToTail(&(*queue)[i]);
	}

	// 10-11: the head blend.
	const Vector eyes = GetEyePoint();
	Vector blended = HeadFacing3D();
	float weight = 0.0f;
	bool anyInterest = false;
	for (int i = 0; i < candidates.Count(); ++i)
	{
		CAI_InterestTarget_t *target = candidates[i];
		float interest = target->Interest();
		Vector direction;
		// An actor that targets itself means to look straight ahead. There is no point to measure,
		// so the interest is not scaled by validity.
		if (target->IsThis(this))
		{
			direction = HeadFacing3D();
			const int forward = CurrentHeadAttachments().forward;
			Matrix3x4 matrix;
			if (forward > 0 && AttachmentToWorld(forward, matrix))
				Matrix3x4ColumnToVector(matrix, 0, direction);
		}
		else
		{
			const Vector position = target->GetPosition();
			direction = Normalized(position - eyes);
			interest *= HeadTargetValidity(position);
		}
		if (interest <= 0.0f)
			continue;
		anyInterest = true;
		if (weight == 0.0f)
		{
			blended = direction;
			weight = interest;
		}
		else
		{
			// Each candidate is laid over the earlier ones. Two interests of 0.5 give a weight of
			// 0.75 and the later one two thirds of the direction; an interest of 1 replaces
			// everything before it. Non-positive interests were skipped, so the division is
			// defined.
			const float combined = interest + weight * (1.0f - interest);
			const float share = interest / combined;
			blended = direction * share + blended * (1.0f - share);
			weight = combined;
		}
	}
	if (anyInterest)
	{
		SetHeadDirection(eyes + blended * 100.0f, weight);
		m_goalHeadDirection = blended;
		m_goalHeadInfluence = weight;
	}
	else
	{
		// With no interest left, the goal drifts back towards the head's present direction and the
		// influence drops by 0.2 a think, so a full look is released over five thinks instead of
		// snapping.
		m_goalHeadDirection = Normalized(HeadFacing3D() * 0.2f + m_goalHeadDirection * 0.8f);
		m_goalHeadInfluence = m_goalHeadInfluence - 0.2f > 0.0f ? m_goalHeadInfluence - 0.2f : 0.0f;
		SetHeadDirection(eyes + m_goalHeadDirection * 100.0f, m_goalHeadInfluence);
	}

	// 12: the eyes' target, from the last candidate back.
	CBaseEntity *lookEntity = nullptr;
	bool found = false;
	// The eyes take one target, not a blend: the newest entry they can reach in the highest queue.
	// Interest plays no part, so even a faint random look moves them.
	for (int i = candidates.Count() - 1; i >= 0 && !found; --i)
	{
		CAI_InterestTarget_t *target = candidates[i];
		if (target->IsThis(this))
		{
			lookEntity = this;
			SetViewTargetPosition(eyes + HeadFacing3D() * 100.0f);
			found = true;
		}
		else
		{
			const Vector position = target->GetPosition();
			if (ValidEyeTarget(position))
			{
				lookEntity = target->m_hTarget.Get();
				SetViewTargetPosition(position);
				found = true;
			}
		}
	}

	// 13: a new look entity.
	if (lookEntity != m_hLookTarget.Get())
	{
		// A change to no entity counts as well. The handle is set before the two calls below
		// because DrawLookTargetChange reads it.
		m_hLookTarget = lookEntity;
		// Shifting the gaze brings the next blink half a second nearer.
		m_flBlinktime -= 0.5f;
		DrawLookTargetChange();
		OnNewLookTarget();
	}

	// 14: nothing to look at and the eyes' point behind the head: a point
	// ahead of the head.
	if (!found && !ValidEyeTarget(m_viewtarget))
	{
		// The point lies 128 units ahead, up to about 14 degrees to the side and 7 degrees up or
		// down. It is kept while the eyes can still reach it, so they do not jump on every think.
		const Vector head = HeadFacing3D();
		Vector right, up;
		PerpendicularAxes(head, right, up);
		const float side = RandomFloat(-32.0f, 32.0f);
		const float rise = RandomFloat(-16.0f, 16.0f);
		SetViewTargetPosition(eyes + head * 128.0f + right * side + up * rise);
	}

	// 15: the eyes lead a moving target.
	if (CBaseEntity *target = m_hLookTarget.Get())
	{
		// Velocity times the think interval: 200 units a second over 0.1 s leads by 20 units. A
		// pushing mover underfoot adds its own speed. The eye search sets the view target afresh
		// whenever it finds one, so the lead does not pile up.
		Vector velocity = target->CurrentAbsVelocity();
		if (CBaseEntity *ground = target->GroundEntity())
		{
			if (ground->m_MoveType == MOVETYPE_PUSH)
				velocity += ground->CurrentAbsVelocity();
		}
		if (velocity != Vector(0.0f, 0.0f, 0.0f))
			SetViewTargetPosition(m_viewtarget + velocity * interval);
	}

	// 16: the natural blink.
	if (m_flBlinktime < now)
	{
		ToggleBlink();
		m_flBlinktime = now + RandomFloat(1.5f, 4.5f);
	}

	// 17.
	if (ai_debug_looktargets.GetInt() == 1 && IsSelected())
		DebugDraw::Cross(m_viewtarget, 60.0f, 255, 255, 255, true, 0.1f);
}

void CAI_BaseActor::DrawLookTargetChange()
{
	CBaseEntity *target = m_hLookTarget.Get();
	if (ai_debug_looktargets.GetInt() != 2 || !IsSelected() || !target || target == this)
		return;
	const Vector targetEyes = target->GetEyePoint();
	DebugDraw::Box(targetEyes, Vector(-5.0f, -5.0f, -5.0f), Vector(5.0f, 5.0f, 5.0f), 0, 255, 0, 0, 20.0f);
	DebugDraw::Line(GetEyePoint(), targetEyes, 0, 255, 0, false, 20.0f);
	char text[256];
	V_FormatToBuffer(text, sizeof(text), "%s (%s)", target->GetClassname(), GetDebugLabel(target));
	DebugDraw::Text(targetEyes, text, false, 20.0f);
}

// ---------------------------------------------------------------------------
// Choosing what to look at.

float CAI_BaseActor::PickLookTarget(CAI_InterestTarget &queue, bool excludePlayers, float minTime, float maxTime)
{
	LookTargetRequest request;
	request.hTarget = nullptr;
	request.vecPosition = kInvalidPosition;
	// Defaults that the pickers may override. All draws come from the shared random stream, so
	// changing their number or order changes what a given seed produces.
	request.flDuration = RandomFloat(minTime, maxTime);
	request.flImportance = RandomFloat(0.3f, 0.5f);
	request.flRamp = RandomFloat(0.2f, 0.4f);
	request.bExcludePlayers = excludePlayers;
	request.pQueue = &queue;

	// Enemy first, then something nearby; the random point cannot fail, so a target or a position
	// is set by the end.
	if (!PickEnemyLookTarget(&request) && !PickNearbyLookTarget(&request))
		PickRandomPointLookTarget(&request, minTime, maxTime);
	NoteLookTargetChoice(&request);

	// An entity wins over a position. A null handle means that one of the pickers filled in
	// vecPosition.
	if (CBaseEntity *target = request.hTarget.Get())
		queue.AddEntity(target, request.flImportance, request.flDuration, request.flRamp);
	else
		queue.AddPosition(request.vecPosition, request.flImportance, request.flDuration, request.flRamp);
	return request.flDuration;
}

bool CAI_BaseActor::PickEnemyLookTarget(LookTargetRequest *request)
{
	CBaseEntity *enemy = GetEnemy();
	if (!enemy)
		return false;
	// An enemy out of sight is still looked at one time in four, but only where the head can turn.
	// The chance is drawn only when the sight test fails.
	if ((CanSeeEntity(enemy, MASK_BLOCKLOS, nullptr) || RandomInt(0, 3) == 0) &&
		ValidHeadTarget(enemy->GetEyePoint()))
	{
		request->hTarget = enemy;
		request->flImportance = RandomFloat(0.7f, 1.0f);
		// No ramp: the look has full interest at once, and a later AddEntity for the same enemy
		// replaces it.
		request->flRamp = 0.0f;
		return true;
	}
	// The shorter duration and ramp stay in the request, so a nearby target picked next is only
	// glanced at before the enemy is tried again.
	request->flDuration = RandomFloat(0.5f, 0.8f);
	request->flRamp = 0.2f;
	return false;
}

bool CAI_BaseActor::PickNearbyLookTarget(LookTargetRequest *request)
{
	// Along the route.
	if (m_pNavigator && m_pNavigator->HasActiveRoute() && IsMovingNow() && RandomInt(1, 10) <= 3)
	{
		Vector ahead;
		// Three times in ten while moving along a route, and only if the point is more than 96
		// units off. Half of these looks go straight ahead, the other half are short glances at
		// the path point.
		if (m_pNavigator->PathPointAhead(&ahead, 144.0f, false) && ahead.DistanceTo(CurrentAbsOrigin()) > 96.0f)
		{
			if (RandomInt(1, 10) > 5)
			{
				request->hTarget = this;
				request->flDuration = RandomFloat(1.0f, 2.0f);
			}
			else
			{
				request->vecPosition = ahead;
				request->flDuration = RandomFloat(0.2f, 0.4f);
			}
			request->flRamp = 0.2f;
			return true;
		}
	}

	// In combat: mostly straight ahead.
	if (m_NPCState == NPC_STATE_COMBAT && RandomInt(1, 10) <= 8)
	{
		request->hTarget = this;
		return true;
	}

	// Something nearby.
	int candidates = 0;
	int bestScore = 0;
	CBaseEntity *best = nullptr;
	const Vector origin = CurrentAbsOrigin();
	for (CBaseEntity *entity = gEntList.FindEntityInSphere(nullptr, origin, 360.0f); entity;
		 entity = gEntList.FindEntityInSphere(entity, origin, 360.0f))
	{
		if (entity == this)
			continue;
		const bool client = (entity->m_fFlags & FL_CLIENT) != 0;
		if (client && request->bExcludePlayers)
			continue;
		if (!entity->CanBeViewed())
			continue;
		// An entity whose owner cannot be viewed is passed over too.
		if (CBaseEntity *owner = entity->OwnerEntity())
		{
			if (!owner->CanBeViewed())
				continue;
		}
		// Walks the whole parent chain, so things attached to a player at any depth are left out.
		bool carriedByPlayer = false;
		for (CBaseEntity *parent = entity->MoveParentEntity(); parent && !carriedByPlayer;
			 parent = parent->MoveParentEntity())
			carriedByPlayer = (parent->m_fFlags & FL_CLIENT) != 0;
		if (carriedByPlayer)
			continue;
		// Entities already queued are skipped, which makes successive picks vary.
		if (request->pQueue && request->pQueue->Find(entity) != -1)
			continue;

		// Counted before any sight test: this measures how crowded the place is, for the final
		// chance below.
		++candidates;
		if (client)
		{
			// A visible player in reach ends the search at once, whatever has scored so far. One
			// standing still is considered only one time in three.
			if ((entity->IsMovingNow() || RandomInt(0, 2) == 0) && CanSeeEntity(entity, MASK_BLOCKLOS, nullptr) &&
				ValidHeadTarget(entity->GetEyePoint()))
			{
				request->flDuration = RandomFloat(1.0f, 4.0f);
				best = entity;
				break;
			}
			continue;
		}
		// Moving characters score 100 to 10000, still ones 10 to 1000, other things 1 to 100.
		// Something moving thus usually wins, without being certain to.
		int score = RandomInt(1, 100);
		if (CAI_BaseNPC *npc = ToNPC(entity))
			score *= npc->IsMovingNow() ? 100 : 10;
		// The score is compared first, so the sight test runs only for an entity that would take
		// the lead.
		if (score > bestScore && CanSeeEntity(entity, MASK_BLOCKLOS, nullptr) &&
			ValidHeadTarget(entity->GetEyePoint()))
		{
			bestScore = score;
			best = entity;
		}
	}
	// Sparse surroundings often give nothing: a single candidate is dropped when the draw is 2 to
	// 5, four times in six, while five or more always pass.
	if (!best || candidates < RandomInt(0, 5))
		return false;
	request->hTarget = best;
	return true;
}

void CAI_BaseActor::PickRandomPointLookTarget(LookTargetRequest *request, float minTime, float maxTime)
{
	Vector forward, right, up;
	GetDirectionVectors(&forward, &right, &up);
	const float side = RandomFloat(-32.0f, 32.0f);
	const float rise = RandomFloat(-16.0f, 16.0f);
	request->vecPosition = GetEyePoint() + forward * 128.0f + right * side + up * rise;
	request->flDuration = RandomFloat(minTime, maxTime);
	// Almost no pull on the head, yet the eyes still follow, since they ignore interest.
	request->flImportance = 0.01f;
	request->flRamp = RandomFloat(0.8f, 2.8f);
}

// Drops the first entry for the entity from the requested and the random queue; the synthetic
// queue is left alone.
void CAI_BaseActor::ClearLookTarget(CBaseEntity *entity)
{
	const int index = m_lookQueue.Find(entity);
	if (index != -1)
		m_lookQueue.Remove(index);
	const int random = m_randomLookQueue.Find(entity);
	if (random == -1)
		return;
	m_randomLookQueue.Remove(random);
	// The next random look waits at least a second, or until 0.4 s after a remaining random look
	// that ends later: one with 2 s left moves it to 2.4 s.
	m_flNextRandomLookTime = Now() + 1.0f;
	for (int i = 0; i < m_randomLookQueue.Count(); ++i)
	{
		if (m_randomLookQueue[i].m_flEndTime > m_flNextRandomLookTime)
			m_flNextRandomLookTime = m_randomLookQueue[i].m_flEndTime + 0.4f;
	}
}

void CAI_BaseActor::ExpireCurrentRandomLookTarget()
{
	// Only makes the next pick due; the current entry stays and runs out by itself. A requested
	// look still holds the pick back.
	m_flNextRandomLookTime = Now() - 0.1f;
}

void CAI_BaseActor::AddLookTargetPos(const Vector &position, float importance, float duration, float ramp)
{
	m_lookQueue.AddPosition(position, importance, duration, ramp);
}

void CAI_BaseActor::AddLookTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp)
{
	m_lookQueue.AddEntity(entity, importance, duration, ramp);
}

void CAI_BaseActor::StartTaskRangeAttack1(const AI_TaskEntry *task)
{
	BaseClass::StartTaskRangeAttack1(task);
	// A brief full-strength look at the enemy as the shot starts. It has a ramp, so repeated
	// attacks add overlapping entries instead of replacing the last one.
	if (CBaseEntity *enemy = GetEnemy())
		m_lookQueue.AddEntity(enemy, 1.0f, 0.5f, 0.2f);
}

// ---------------------------------------------------------------------------
// Saving the look queues: the count, then each entry. Entries are read one
// at a time, so a count the data do not back ends with the entries there.

class CAI_InterestTargetSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		CAI_InterestTarget *queue = static_cast<CAI_InterestTarget *>(fieldInfo.pField);
		const int32 count = queue->Count();
		save->WriteInt(&count);
		for (int i = 0; i < count; ++i)
			save->WriteAll(&(*queue)[i], CAI_InterestTarget_t::BuildDataDescMap());
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		CAI_InterestTarget *queue = static_cast<CAI_InterestTarget *>(fieldInfo.pField);
		// The queue is emptied first, so restoring replaces its contents. A zero or negative count
		// leaves it empty.
		queue->RemoveAll();
		const int32 count = restore->ReadInt();
		for (int32 i = 0; i < count; ++i)
		{
			CAI_InterestTarget_t target;
			if (!restore->ReadAll(&target, CAI_InterestTarget_t::BuildDataDescMap()))
				break;
			// Appended directly rather than through Add, which would stamp new times and divide
			// the ramp by the duration a second time.
			queue->m_list.AddToTail(target);
		}
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CAI_InterestTarget *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CAI_InterestTarget *>(fieldInfo.pField)->RemoveAll();
	}
};

// One shared object serves all queues: it holds no state and finds its queue through the field
// pointer on each call.
ISaveRestoreOps *InterestTargetSaveRestoreOps()
{
	static CAI_InterestTargetSaveRestoreOps s_Ops;
	return &s_Ops;
}

// Save and Restore both go through this table, so a member added to the entry must be listed here
// to survive a saved game. The ramp is a plain float because it is a fraction, not a moment.
BEGIN_SIMPLE_DATADESC(CAI_InterestTarget_t)
	DEFINE_FIELD(m_eType, FIELD_INTEGER),
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flStartTime, FIELD_TIME),
	DEFINE_FIELD(m_flEndTime, FIELD_TIME),
	DEFINE_FIELD(m_flRamp, FIELD_FLOAT),
	DEFINE_FIELD(m_flInterest, FIELD_FLOAT),
END_DATADESC()
