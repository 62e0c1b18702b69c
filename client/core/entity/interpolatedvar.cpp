// Interpolated variables: element blending and the library-wide scope.
#include "client/core/entity/interpolatedvar.h"

#include "client/core/engineinterfaces.h"
#include "tier1/convar.h"
#include "tier1/quaternion.h"

// Supplies the state and arithmetic behind the history templates: they ask the context for the
// time and the extrapolation limit, then call Blend between two samples, Hermite across three and
// Extend past the newest. Overloads on the element type let one template serve vectors, angles and
// floats.
static ConVar cl_extrapolate_amount("cl_extrapolate_amount", "0.25", FCVAR_CHEAT,
	"Set how many seconds the client will extrapolate entities for.");

bool InterpolationContext::s_bAllowExtrapolation = false;
float InterpolationContext::s_flLastTimeStamp = 0.0f;
float InterpolationContext::s_flLatestNetworkTime = 0.0f;

float InterpolationContext::CurrentTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

float InterpolationContext::ExtrapolationAmount()
{
	return cl_extrapolate_amount.GetFloat();
}

namespace InterpolatedElement
{
namespace
{
// Spherical blend of two orientations; f past 1 continues along the arc.
QAngle SphericalBlend(const QAngle &a, const QAngle &b, float f)
{
	// Equal angles come back exactly as given, without a trip through quaternions that could alter
	// them.
	if (a == b)
		return a;
	Quaternion qa, qb, q;
	AnglesToQuaternion(a, qa);
	AnglesToQuaternion(b, qb);
	QuaternionSlerp(qa, qb, f, q);
	QAngle out;
	QuaternionToAngles(q, out);
	return out;
}
} // namespace

Vector Blend(const Vector &a, const Vector &b, float f, bool looping)
{
	if (looping)
		return a * (1.0f - f) + b * f;
	return a + (b - a) * f;
}

QAngle Blend(const QAngle &a, const QAngle &b, float f, bool looping)
{
	// Each component is mixed as a plain number, with no wrap: halfway from 350 to 10 is 180,
	// where the spherical path passes through 0.
	if (looping)
		return QAngle((1.0f - f) * a.x + f * b.x, (1.0f - f) * a.y + f * b.y, (1.0f - f) * a.z + f * b.z);
	return SphericalBlend(a, b, f);
}

float Blend(float a, float b, float f, bool looping)
{
	if (looping)
		return a * (1.0f - f) + b * f;
	return a + (b - a) * f;
}

Vector Extend(const Vector &older, const Vector &newer, float k)
{
	// k counts from the older sample, so above 1 it runs past the newer: 10 and 20 with k 1.5 give
	// 25.
	return older + (newer - older) * k;
}

QAngle Extend(const QAngle &older, const QAngle &newer, float k)
{
	return SphericalBlend(older, newer, k);
}

float Extend(float older, float newer, float k)
{
	return older + (newer - older) * k;
}

// Hermite curve through p1 and p2 with tangents p1 - p0 and p2 - p1.
Vector Hermite(const Vector &p0, const Vector &p1, const Vector &p2, float f)
{
	const float f2 = f * f;
	const float f3 = f2 * f;
	// At f 0 only p1 keeps a weight, at f 1 only p2, so the curve meets both samples. Evenly
	// spaced 0, 10, 20 at f 0.5 give 15, as a straight line would.
	return p1 * (2 * f3 - 3 * f2 + 1) + p2 * (3 * f2 - 2 * f3) + (p1 - p0) * (f3 - 2 * f2 + f) + (p2 - p1) * (f3 - f2);
}

// Angles ignore the oldest sample.
QAngle Hermite(const QAngle &p0, const QAngle &p1, const QAngle &p2, float f)
{
	return SphericalBlend(p1, p2, f);
}

float Hermite(float p0, float p1, float p2, float f)
{
	const float f2 = f * f;
	const float f3 = f2 * f;
	return p1 * (2 * f3 - 3 * f2 + 1) + p2 * (3 * f2 - 2 * f3) + (p1 - p0) * (f3 - 2 * f2 + f) + (p2 - p1) * (f3 - f2);
}
} // namespace InterpolatedElement
