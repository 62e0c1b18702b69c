/*
 * Turns a local pose, one rotation and one position per bone, into bone-to-world matrices, and
 * derives procedural bones from other bones' matrices instead of from the pose. A posed bone is
 * its parent's finished matrix times its own local one, so parents must be written first: one path
 * gets that order from a list walked backwards, the other from recursion with a visited set.
 * Procedural bones are solved one at a time, by type. Their solvers read parent, control and
 * target matrices from the same array they write to, so those must be final beforehand.
 */
#include "game_shared/animation/bonetransforms.h"

#include <cmath>
#include <cstring>

#include "game_shared/animation/studiomodelheader.h"

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kTinyFloat = 1.1920929e-7f;

// parent x matrix(rotation, position).
void ChildMatrix(const Matrix3x4 &parent, const Quaternion &rotation, const Vector &position, Matrix3x4 &out)
{
	Matrix3x4 local;
	QuaternionPositionToMatrix3x4(rotation, position, local);
	ConcatMatrix3x4(parent, local, out);
}

// Rounding can push the dot product of two unit vectors just past 1, say to 1.0000001, where acos
// returns not-a-number; clamping keeps the angle at 0.
float ClampCosine(float c)
{
	return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
}

// Copying the bytes into a local means the model data needs no particular alignment. Record must
// be trivially copyable.
template <class Record>
Record ReadRecord(const uint8 *bytes)
{
	Record record;
	memcpy(&record, bytes, sizeof(record));
	return record;
}

// Blends six stored poses, one for each signed axis direction, by where one axis of the control
// bone points. For v = (0.6, 0, -0.8) the entries are 0, 2 and 5: the first slerp gives qx, the
// second goes 0.8 / 1.4 = 0.571 of the way to qz, and the position is (0.6 px + 0.8 pz) / 1.4.
void AxisInterpBone(StudioModelHeader *model, int bone, const StudioBone &description, Matrix3x4 *matrices)
{
	const StudioAxisInterpBone data = ReadRecord<StudioAxisInterpBone>(description.ProceduralData());
	Vector v;
	Matrix3x4ColumnToVector(matrices[data.m_nControl], data.m_nAxis, v);
	const int controlParent = model->BoneAt(data.m_nControl)->m_nParent;
	// Measured in the control's parent space, the direction does not change when the whole model
	// turns.
	if (controlParent != -1)
		InverseRotateVector3x4(v, matrices[controlParent], v);

	const int ix = v.x >= 0.0f ? 0 : 1;
	const int iy = v.y >= 0.0f ? 2 : 3;
	const int iz = v.z >= 0.0f ? 4 : 5;
	const float ax = std::fabs(v.x);
	const float ay = std::fabs(v.y);
	const float az = std::fabs(v.z);
	const Quaternion qx = data.m_qRotation[ix], qy = data.m_qRotation[iy], qz = data.m_qRotation[iz];
	const Vector px = data.m_vecPosition[ix], py = data.m_vecPosition[iy], pz = data.m_vecPosition[iz];
	Quaternion rotation;
	Vector position;
	// With v exactly along z, ax / (ax + ay) would divide zero by zero, so the z entry is used
	// alone.
	if (ax + ay > 0.0f)
	{
		const float k = 1.0f / (ax + ay + az);
		Quaternion xy;
		QuaternionSlerp(qy, qx, ax / (ax + ay), xy);
		QuaternionSlerp(xy, qz, k * az, rotation);
		position = (px * ax + py * ay + pz * az) * k;
	}
	else
	{
		rotation = qz;
		position = pz;
	}
	ChildMatrix(matrices[description.m_nParent], rotation, position, matrices[bone]);
}

// One trigger of a rotation-driven bone, copied out of the model.
struct Trigger
{
	float invTolerance;
	Quaternion trigger;
	Vector position;
	Quaternion rotation;
};

Trigger TriggerAt(const StudioQuatInterpBone *record, int i)
{
	const StudioQuatInterpTrigger stored =
		ReadRecord<StudioQuatInterpTrigger>(reinterpret_cast<const uint8 *>(record->TriggerAt(i)));
	return {stored.m_flInvTolerance, stored.m_qTrigger, stored.m_vecPosition, stored.m_qRotation};
}

// max(0, 1 - 2 acos(|trigger . control|) / tolerance).
float TriggerWeight(const Trigger &trigger, const Quaternion &control)
{
	// A quaternion and its negation are the same rotation, hence the absolute value. Example: a
	// control 45 degrees from the trigger, with a tolerance of 90 degrees (inverse 0.6366 per
	// radian), weighs 1 - 0.7854 x 0.6366 = 0.5.
	const float d = std::fabs(ClampCosine(QuaternionDot(trigger.trigger, control)));
	const float w = 1.0f - 2.0f * std::acos(d) * trigger.invTolerance;
	return w > 0.0f ? w : 0.0f;
}

// Blends the stored poses of the triggers near the control bone's local rotation. The first pass
// sums the weights, the second divides by that sum: weights 0.6 and 0.2 become shares of 0.75 and
// 0.25.
void QuatInterpBone(StudioModelHeader *model, int bone, const StudioBone &description, Matrix3x4 *matrices)
{
	const uint8 *bytes = description.ProceduralData();
	const StudioQuatInterpBone data = ReadRecord<StudioQuatInterpBone>(bytes);
	const StudioQuatInterpBone *record = reinterpret_cast<const StudioQuatInterpBone *>(bytes);

	// The control bone's rotation relative to its parent (its own matrix's
	// rotation for a root bone).
	Matrix3x4 local = matrices[data.m_nControl];
	const int controlParent = model->BoneAt(data.m_nControl)->m_nParent;
	if (controlParent != -1)
	{
		Matrix3x4 inverse;
		InvertRigidMatrix3x4(matrices[controlParent], inverse);
		ConcatMatrix3x4(inverse, matrices[data.m_nControl], local);
	}
	Quaternion control;
	Vector unused;
	Matrix3x4ToQuaternionPosition(local, control, unused);

	float total = 0.0f;
	for (int i = 0; i < data.m_nTriggerCount; i++)
		total += TriggerWeight(TriggerAt(record, i), control);

	// When no trigger is close enough, the bone takes the first trigger's pose, which also avoids
	// dividing by a sum near zero.
	if (total <= 0.001f)
	{
		const Trigger first = TriggerAt(record, 0);
		RadianAngles angles;
		QuaternionToRadianAngles(first.rotation, angles);
		Matrix3x4 snapped;
		RadianAnglesOriginToMatrix3x4(angles, first.position, snapped);
		ConcatMatrix3x4(matrices[description.m_nParent], snapped, matrices[bone]);
		return;
	}
	Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
	Vector position(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < data.m_nTriggerCount; i++)
	{
		const Trigger trigger = TriggerAt(record, i);
		const float weight = TriggerWeight(trigger, control);
		if (weight == 0.0f)
			continue;
		const float s = weight / total;
		// Flips the running sum's sign where needed, since adding two quaternions of opposite sign
		// for similar rotations would cancel them out.
		QuaternionAlign(trigger.rotation, rotation, rotation);
		rotation.x += s * trigger.rotation.x;
		rotation.y += s * trigger.rotation.y;
		rotation.z += s * trigger.rotation.z;
		rotation.w += s * trigger.rotation.w;
		position += trigger.position * s;
	}
	// A weighted sum of unit quaternions is shorter than 1 when they differ;
	// a matrix made from it would scale and shear the bone.
	QuaternionNormalize(rotation);
	ChildMatrix(matrices[description.m_nParent], rotation, position, matrices[bone]);
}

// Builds the rotation in two turns: the shortest arc taking the aim axis onto the target
// direction, then a roll about that direction bringing the up axis as near as possible to the
// parent's.
void AimAtBone(StudioModelHeader *model, int bone, const StudioBone &description, Matrix3x4 *matrices)
{
	const StudioAimAtBone data = ReadRecord<StudioAimAtBone>(description.ProceduralData());
	const Matrix3x4 &parent = matrices[data.m_nParent];
	const Vector basePosition = data.m_vecBasePosition;
	Vector origin;
	TransformPoint3x4(basePosition, parent, origin);

	Vector target;
	if (description.m_nProceduralType == STUDIO_PROC_AIMATBONE)
		Matrix3x4ColumnToVector(matrices[data.m_nAim], 3, target);
	else
	{
		// Here m_nAim is an attachment index, not a bone index; the target is the attachment's
		// origin, carried by its bone's matrix.
		const StudioAttachment &attachment = model->AttachmentAt(data.m_nAim);
		const Matrix3x4 attachmentLocal = attachment.m_Local;
		Matrix3x4 world;
		ConcatMatrix3x4(matrices[model->AttachmentBone(data.m_nAim)], attachmentLocal, world);
		Matrix3x4ColumnToVector(world, 3, target);
	}

	Vector d = target - origin;
	VectorNormalize(d);
	const Vector aim = data.m_vecAim;
	const Vector up = data.m_vecUp;
	Vector axis;
	VectorCrossProduct(aim, d, axis);
	VectorNormalize(axis);
	Quaternion first;
	// The helper takes degrees. Aim (1, 0, 0) and direction (0, 1, 0) give axis (0, 0, 1) and 90
	// degrees.
	AxisAngleToQuaternion(axis, std::acos(ClampCosine(DotProduct(d, aim))) * kDegreesPerRadian, first);

	Quaternion rotation = first;
	// An up axis parallel to the aim axis cannot define a roll, so the first turn stands alone.
	if (1.0f - std::fabs(DotProduct(up, aim)) > kTinyFloat)
	{
		Matrix3x4 firstMatrix;
		QuaternionToMatrix3x4(first, firstMatrix);
		Vector u1, u2;
		RotateVector3x4(up, firstMatrix, u1);
		// Removing the part along d from both up vectors leaves the second turn's axis parallel to
		// d, so the roll cannot disturb the aim.
		u1 = u1 - d * DotProduct(u1, d);
		VectorNormalize(u1);
		RotateVector3x4(up, parent, u2);
		u2 = u2 - d * DotProduct(u2, d);
		VectorNormalize(u2);
		Vector secondAxis;
		VectorCrossProduct(u1, u2, secondAxis);
		VectorNormalize(secondAxis);
		Quaternion second;
		AxisAngleToQuaternion(secondAxis, std::acos(ClampCosine(DotProduct(u2, u1))) * kDegreesPerRadian, second);
		QuaternionMultiplyAligned(second, first, rotation);
	}
	// The rotation already takes bone axes to world directions, so it is not multiplied by the
	// parent's matrix.
	QuaternionPositionToMatrix3x4(rotation, origin, matrices[bone]);
}
} // namespace

void BuildBoneMatrices(StudioModelHeader *model, const QAngle &angles, const Vector &origin, const Vector *positions,
	const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld, BoneSelection boneMask)
{
	const int count = model->BoneCount();
	if (count <= 0)
		return;
	if (bone < -1 || bone >= count)
		bone = 0;
	Matrix3x4 root;
	AnglesOriginToMatrix3x4(angles, origin, root);

	int chain[MAXSTUDIOBONES];
	int length = 0;
	// Both branches list children before parents, and the loop below reads the list backwards.
	// Three bones give 2, 1, 0 and are built as 0, 1, 2.
	if (bone == -1)
	{
		for (int b = count - 1; b >= 0; b--)
			chain[length++] = b;
	}
	else
	{
		// Parents come before their children, so the walk up ends.
		for (int b = bone; b != -1 && length < MAXSTUDIOBONES; b = model->BoneAt(b)->m_nParent)
			chain[length++] = b;
	}
	for (int i = length - 1; i >= 0; i--)
	{
		const int b = chain[i];
		const StudioBone &description = *model->BoneAt(b);
		// A skipped bone keeps whatever matrix the array held, and its selected children build on
		// that, so it must already be valid.
		if (!boneMask.Takes(b, description.m_nFlags))
			continue;
		const int parent = description.m_nParent;
		ChildMatrix(parent == -1 ? root : boneToWorld[parent], rotations[b], positions[b], boneToWorld[b]);
	}
}

// Builds the bone and its unvisited ancestors, ignoring any mask. Sharing one visited set between
// calls builds common ancestors once; a bone already marked must have a valid matrix.
void BuildBoneChainMatrix(StudioModelHeader *model, const Matrix3x4 &rootTransform, const Vector *positions,
	const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld, BoneVisitedSet &visited)
{
	if (bone < 0 || bone >= model->BoneCount() || visited.IsSet(bone))
		return;
	const int parent = model->BoneAt(bone)->m_nParent;
	if (parent != -1)
		BuildBoneChainMatrix(model, rootTransform, positions, rotations, parent, boneToWorld, visited);
	ChildMatrix(parent == -1 ? rootTransform : boneToWorld[parent], rotations[bone], positions[bone],
		boneToWorld[bone]);
	visited.Set(bone);
}

void BuildBoneChainMatrixFresh(StudioModelHeader *model, const Matrix3x4 &rootTransform, const Vector *positions,
	const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld)
{
	BoneVisitedSet visited;
	visited.Clear();
	BuildBoneChainMatrix(model, rootTransform, positions, rotations, bone, boneToWorld, visited);
}

// False means no matrix was written, so the caller can tell that the bone still needs its pose.
bool ApplyProceduralBone(StudioModelHeader *model, int bone, BoneAccess &access)
{
	if (bone < 0 || bone >= model->BoneCount())
		return false;
	const StudioBone &description = *model->BoneAt(bone);
	if (!(description.m_nFlags & BONE_PROCEDURAL))
		return false;
	switch (description.m_nProceduralType)
	{
	case STUDIO_PROC_AXISINTERP:
		AxisInterpBone(model, bone, description, access.m_pBoneToWorld);
		return true;
	case STUDIO_PROC_QUATINTERP:
		QuatInterpBone(model, bone, description, access.m_pBoneToWorld);
		return true;
	case STUDIO_PROC_AIMATBONE:
	case STUDIO_PROC_AIMATATTACH:
		AimAtBone(model, bone, description, access.m_pBoneToWorld);
		return true;
	default:
		return false;
	}
}
