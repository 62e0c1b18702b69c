#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "mathtest.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/quaternionruns.h"

namespace
{
const Quaternion kIdentity(0, 0, 0, 1);

Quaternion AboutAxis(const Vector &axis, float degrees)
{
	Quaternion q;
	AxisAngleToQuaternion(axis, degrees, q);
	return q;
}

float Length(const Quaternion &q)
{
	return std::sqrt(QuaternionDot(q, q));
}

const QAngle kSampleAngles[] = {{0, 0, 0}, {30, 40, 50}, {-45, 170, -120}, {80, -100, 15}, {-10, 300, 90}};
}  // namespace

TEST(Quaternion, AnglesQuaternionsAndMatricesAgree)
{
	for (const QAngle &a : kSampleAngles)
	{
		Quaternion q;
		AnglesToQuaternion(a, q);
		EXPECT_NEAR(Length(q), 1.0f, 1e-6f);

		Matrix3x4 fromQuaternion, fromAngles;
		QuaternionToMatrix3x4(q, fromQuaternion);
		AnglesToMatrix3x4(a, fromAngles);
		for (int r = 0; r < 3; ++r)
			fromQuaternion[r][3] = 0.0f;
		EXPECT_TRUE(MatricesNear(fromQuaternion, fromAngles, 1e-6f)) << a.x << " " << a.y << " " << a.z;

		// Back to angles, and through the radian forms.
		QAngle back;
		QuaternionToAngles(q, back);
		Matrix3x4 again;
		AnglesToMatrix3x4(back, again);
		EXPECT_TRUE(MatricesNear(again, fromAngles, 1e-5f));

		RadianAngles radians(a);
		EXPECT_FLOAT_EQ(radians.x, a.z * 0.017453292f);  // roll
		EXPECT_FLOAT_EQ(radians.y, a.x * 0.017453292f);  // pitch
		EXPECT_FLOAT_EQ(radians.z, a.y * 0.017453292f);  // yaw
		Quaternion fromRadians;
		RadianAnglesToQuaternion(radians, fromRadians);
		EXPECT_EQ(fromRadians, q);
		Matrix3x4 radianMatrix;
		RadianAnglesToMatrix3x4(radians, radianMatrix);
		EXPECT_TRUE(MatricesNear(radianMatrix, fromAngles, 1e-5f));

		RadianAngles radiansBack;
		QuaternionToRadianAngles(q, radiansBack);
		EXPECT_TRUE(AnglesNear(radiansBack.ToQAngle(), back, 1e-3f));
	}

	// A quarter turn about z takes +x to +y.
	Matrix3x4 m;
	QuaternionToMatrix3x4(AboutAxis(Vector(0, 0, 1), 90), m);
	Vector out;
	RotateVector3x4(Vector(1, 0, 0), m, out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 1, 0), 1e-6f));
}

TEST(Quaternion, MatrixToQuaternionTakesEveryBranch)
{
	struct Case
	{
		Vector axis;
		float degrees;
	} cases[] = {
		{{0, 0, 1}, 0},	  {{0, 0, 1}, 60},	  {{1, 2, 3}, 77},
		// Half turns have trace 0 and take the branch of their largest
		// diagonal element.
		{{1, 0, 0}, 180}, {{0, 1, 0}, 180}, {{0, 0, 1}, 180}, {{1, 1, 0}, 180},
	};
	for (const Case &c : cases)
	{
		Vector axis = c.axis;
		VectorNormalize(axis);
		Quaternion q = AboutAxis(axis, c.degrees);
		Matrix3x4 m;
		QuaternionPositionToMatrix3x4(q, Vector(1, 2, 3), m);

		Quaternion back;
		Vector position;
		Matrix3x4ToQuaternionPosition(m, back, position);
		EXPECT_NEAR(Length(back), 1.0f, 1e-6f) << c.degrees;
		EXPECT_TRUE(RotationsNear(back, q, 1e-5f)) << c.axis.x << " " << c.axis.y << " " << c.degrees;
		EXPECT_EQ(position, Vector(1, 2, 3));
	}
}

TEST(Quaternion, NormalizeConjugateInvertAlign)
{
	Quaternion q(0, 0, 3, 4);
	EXPECT_EQ(QuaternionNormalize(q), 5.0f);
	EXPECT_EQ(q, Quaternion(0, 0, 0.6f, 0.8f));
	Quaternion zero(0, 0, 0, 0);
	EXPECT_EQ(QuaternionNormalize(zero), 0.0f);
	EXPECT_EQ(zero, Quaternion(0, 0, 0, 0));

	Quaternion out;
	QuaternionConjugate(Quaternion(1, 2, 3, 4), out);
	EXPECT_EQ(out, Quaternion(-1, -2, -3, 4));

	// p * inverse(p) is the identity, also for a quaternion that is not unit.
	const Quaternion p(1, -2, 0.5f, 3);
	Quaternion inverse, product;
	QuaternionInvert(p, inverse);
	QuaternionMultiplyAligned(p, inverse, product);
	EXPECT_TRUE(RotationsNear(product, kIdentity, 1e-6f));
	QuaternionInvert(zero, inverse);
	EXPECT_EQ(inverse, Quaternion(-0.0f, -0.0f, -0.0f, 0));

	// Align picks the sign nearer p; out may be q.
	const Quaternion a = AboutAxis(Vector(0, 0, 1), 30);
	Quaternion far(-a.x, -a.y, -a.z, -a.w);
	QuaternionAlign(kIdentity, far, out);
	EXPECT_EQ(out, a);
	QuaternionAlign(kIdentity, a, out);
	EXPECT_EQ(out, a);
	QuaternionAlign(kIdentity, far, far);
	EXPECT_EQ(far, a);
}

TEST(Quaternion, ProductsComposeRotations)
{
	const Quaternion p = AboutAxis(Vector(1, 0, 0), 40);
	const Quaternion q = AboutAxis(Vector(0, 0.6f, 0.8f), 70);
	Quaternion pq;
	QuaternionMultiplyAligned(p, q, pq);
	Matrix3x4 mp, mq, mpq, product;
	QuaternionToMatrix3x4(p, mp);
	QuaternionToMatrix3x4(q, mq);
	QuaternionToMatrix3x4(pq, mpq);
	for (Matrix3x4 *m : {&mp, &mq, &mpq})
		for (int r = 0; r < 3; ++r)
			(*m)[r][3] = 0.0f;
	ConcatMatrix3x4(mp, mq, product);
	EXPECT_TRUE(MatricesNear(mpq, product, 1e-6f));

	// Out may be p; a far-signed q is aligned first.
	Quaternion inPlace = p;
	QuaternionMultiplyAligned(inPlace, Quaternion(-q.x, -q.y, -q.z, -q.w), inPlace);
	EXPECT_EQ(inPlace, pq);

	Quaternion sum;
	QuaternionAddAligned(kIdentity, Quaternion(0, 0, -0.1f, -0.9f), sum);
	EXPECT_TRUE(RotationsNear(sum, Quaternion(0, 0, 0.1f, 1.9f), 1e-6f));
	EXPECT_GT(sum.w, 0.0f);
}

TEST(Quaternion, SlerpAndBlend)
{
	const Quaternion a = AboutAxis(Vector(0, 0, 1), 20);
	const Quaternion minusA(-a.x, -a.y, -a.z, -a.w);
	Quaternion out;
	for (float t : {0.0f, 0.3f, 1.0f})
	{
		// Identical inputs take the linear weights and give the input back.
		QuaternionSlerp(a, a, t, out);
		EXPECT_TRUE(RotationsNear(out, a, 1e-6f)) << t;
		EXPECT_GT(out.w, 0.0f);
		// q and -q are aligned first.
		QuaternionSlerp(a, minusA, t, out);
		EXPECT_TRUE(RotationsNear(out, a, 1e-6f)) << t;
		EXPECT_GT(out.w, 0.0f);
	}

	// Halfway between two rotations about one axis is the half angle.
	const Quaternion b = AboutAxis(Vector(0, 0, 1), 100);
	QuaternionSlerp(a, b, 0.5f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 60), 1e-6f));
	QuaternionSlerp(a, b, 0.25f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 40), 1e-6f));
	QuaternionBlend(a, b, 0.5f, out);  // normalised linear blend: same midpoint
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 60), 1e-6f));
	// The short way round: 350 degrees is -10.
	QuaternionSlerp(kIdentity, AboutAxis(Vector(0, 0, 1), 340), 0.5f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), -10), 1e-6f));
	QuaternionSlerpRaw(kIdentity, AboutAxis(Vector(0, 0, 1), 340), 0.5f, out);	// without alignment: the long way
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 170), 1e-6f));

	// A blend that cancels out stays zero.
	QuaternionBlendRaw(a, minusA, 0.5f, out);
	EXPECT_EQ(out, Quaternion(0, 0, 0, 0));
}

TEST(Quaternion, SlerpOfOppositeQuaternionsTurnsThroughThePerpendicular)
{
	const Quaternion p = AboutAxis(Vector(0.6f, 0, 0.8f), 50);
	const Quaternion q(-p.x, -p.y, -p.z, -p.w);
	const Quaternion perpendicular(-q.y, q.x, -q.w, q.z);
	EXPECT_NEAR(QuaternionDot(perpendicular, q), 0.0f, 1e-7f);

	Quaternion out;
	QuaternionSlerpRaw(p, q, 0.5f, out);
	const float s = float(std::sin(3.14159265358979 / 4));
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(out[i], s * p[i] + s * perpendicular[i], 1e-6f) << i;
	EXPECT_NEAR(Length(out), 1.0f, 1e-6f);

	// The ends: p itself, and the perpendicular quaternion.
	QuaternionSlerpRaw(p, q, 0.0f, out);
	EXPECT_TRUE(RotationsNear(out, p, 1e-6f));
	QuaternionSlerpRaw(p, q, 1.0f, out);
	EXPECT_TRUE(RotationsNear(out, perpendicular, 1e-6f));
}

TEST(Quaternion, SlerpAtItsEndsKeepsEveryBit)
{
	// The slerp's weights written out with the library's sine: at t = 0 and
	// t = 1 (a mix at full or no weight) and between, the slerp must give
	// these very bits.
	auto reference = [](const Quaternion &p, const Quaternion &q, float t) {
		const float c = QuaternionDot(p, q);
		const float omega = static_cast<float>(std::acos(static_cast<double>(c)));
		const float s = 1.0f / static_cast<float>(std::sin(static_cast<double>(omega)));
		const float a = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * omega))) * s;
		const float b = static_cast<float>(std::sin(static_cast<double>(t * omega))) * s;
		Quaternion out;
		for (int i = 0; i < 4; ++i)
			out[i] = a * p[i] + b * q[i];
		return out;
	};
	for (const QAngle &from : kSampleAngles)
	{
		for (const QAngle &to : kSampleAngles)
		{
			Quaternion p, q;
			AnglesToQuaternion(from, p);
			AnglesToQuaternion(to, q);
			if (std::fabs(QuaternionDot(p, q)) > 0.999f)
				continue;
			for (float t : {0.0f, 1.0f, 0.35f, -0.0f, 1.5f, -0.25f})
			{
				Quaternion out;
				QuaternionSlerpRaw(p, q, t, out);
				const Quaternion expected = reference(p, q, t);
				EXPECT_EQ(std::memcmp(&out, &expected, sizeof(out)), 0) << t;
			}
		}
	}
}

TEST(Quaternion, ScalingAndDifferences)
{
	const Quaternion quarter = AboutAxis(Vector(0, 0, 1), 90);
	Quaternion out;
	QuaternionScaleRotation(quarter, 0.5f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 45), 1e-6f));
	QuaternionScaleRotation(quarter, -1.0f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), -90), 1e-6f));
	QuaternionScaleRotation(Quaternion(-quarter.x, -quarter.y, -quarter.z, -quarter.w), 0.5f, out);
	EXPECT_LT(out.w, 0.0f);  // the sign of w is kept
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 45), 1e-6f));

	QuaternionScaleTowardsIdentity(quarter, 0.0f, out);
	EXPECT_TRUE(RotationsNear(out, quarter, 1e-6f));
	QuaternionScaleTowardsIdentity(quarter, 1.0f, out);
	EXPECT_EQ(out, kIdentity);
	QuaternionScaleTowardsIdentity(Quaternion(0, 0, -0.6f, -0.8f), 1.0f, out);
	EXPECT_EQ(out, Quaternion(0, 0, -0.0f, -1));
	QuaternionScaleTowardsIdentity(quarter, 0.5f, out);
	EXPECT_NEAR(Length(out), 1.0f, 1e-6f);
	EXPECT_GT(out.w, quarter.w);

	EXPECT_NEAR(QuaternionAngleDifference(quarter, kIdentity), 90.0f, 1e-3f);
	EXPECT_NEAR(QuaternionAngleDifference(AboutAxis(Vector(1, 0, 0), 30), AboutAxis(Vector(1, 0, 0), -20)), 50.0f,
				1e-3f);
	// A half turn is 180, not NaN, even when rounding lifts the sine above 1.
	float half = QuaternionAngleDifference(AboutAxis(Vector(0.6f, 0.8f, 0), 180), kIdentity);
	EXPECT_NEAR(half, 180.0f, 0.05f);
	EXPECT_FALSE(std::isnan(QuaternionAngleDifference(Quaternion(0.6f, 0.8f, 1e-7f, 0), kIdentity)));
}

TEST(Quaternion, AxisAngleForms)
{
	Vector axis;
	float degrees;
	QuaternionToAxisAngle(AboutAxis(Vector(0, 0.6f, 0.8f), 30), axis, degrees);
	EXPECT_TRUE(VectorsNear(axis, Vector(0, 0.6f, 0.8f), 1e-5f));
	EXPECT_NEAR(degrees, 30.0f, 1e-3f);

	// 270 degrees reads as -90 about the same axis.
	QuaternionToAxisAngle(AboutAxis(Vector(1, 0, 0), 270), axis, degrees);
	EXPECT_TRUE(VectorsNear(axis, Vector(1, 0, 0), 1e-6f));
	EXPECT_NEAR(degrees, -90.0f, 1e-3f);

	// A w just above 1 from rounding is no rotation, not NaN.
	QuaternionToAxisAngle(Quaternion(0, 0, 0, 1.0000001f), axis, degrees);
	EXPECT_EQ(degrees, 0.0f);
	EXPECT_EQ(axis, Vector(0, 0, 0));

	AnglesDeltaToAxisAngle(QAngle(0, 0, 0), QAngle(0, 90, 0), axis, degrees);
	EXPECT_TRUE(VectorsNear(axis, Vector(0, 0, 1), 1e-5f));
	EXPECT_NEAR(degrees, 90.0f, 1e-3f);
	AnglesDeltaToAxisAngle(QAngle(0, 30, 0), QAngle(0, 75, 0), axis, degrees);
	EXPECT_TRUE(VectorsNear(axis, Vector(0, 0, 1), 1e-5f));
	EXPECT_NEAR(degrees, 45.0f, 1e-3f);
	AnglesDeltaToAxisAngle(QAngle(0, 0, 0), QAngle(-90, 0, 0), axis, degrees);	// pitching up turns about -y
	EXPECT_TRUE(VectorsNear(axis * (degrees < 0 ? -1.0f : 1.0f), Vector(0, -1, 0), 1e-5f));
	EXPECT_NEAR(std::fabs(degrees), 90.0f, 1e-3f);
}

TEST(Quaternion, BasisAndRadianMatrices)
{
	for (const QAngle &a : kSampleAngles)
	{
		Vector forward, right, up;
		AnglesToVectors(a, &forward, &right, &up);
		Quaternion fromBasis, fromAngles;
		BasisToQuaternion(forward, right, up, fromBasis);
		AnglesToQuaternion(a, fromAngles);
		EXPECT_TRUE(RotationsNear(fromBasis, fromAngles, 1e-5f)) << a.x << " " << a.y << " " << a.z;

		RadianAngles radians(a);
		Matrix3x4 m, inverse, expected;
		RadianAnglesOriginToMatrix3x4(radians, Vector(4, 5, 6), m);
		AnglesOriginToMatrix3x4(a, Vector(4, 5, 6), expected);
		EXPECT_TRUE(MatricesNear(m, expected, 1e-5f));
		RadianAnglesToInverseMatrix3x4(radians, inverse);
		AnglesToInverseMatrix3x4(a, expected);
		EXPECT_TRUE(MatricesNear(inverse, expected, 1e-5f));

		RadianAngles back;
		Vector position;
		Matrix3x4ToRadianAnglesPosition(m, back, position);
		EXPECT_EQ(position, Vector(4, 5, 6));
		RadianAngles plain;
		Matrix3x4ToRadianAngles(m, plain);
		EXPECT_EQ(plain.x, back.x);
		Matrix3x4 rebuilt;
		RadianAnglesToMatrix3x4(back, rebuilt);
		VectorToMatrix3x4Column(Vector(4, 5, 6), 3, rebuilt);
		EXPECT_TRUE(MatricesNear(rebuilt, m, 1e-4f));
	}
}

TEST(Quaternion, SplineThroughThreeRotations)
{
	const Quaternion q0 = AboutAxis(Vector(0, 0, 1), 0);
	const Quaternion q1 = AboutAxis(Vector(0, 0, 1), 30);
	const Quaternion q2 = AboutAxis(Vector(0, 0, 1), 60);
	Quaternion out;
	QuaternionSpline(q0, q1, q2, 0.0f, out);
	EXPECT_TRUE(RotationsNear(out, q1, 1e-6f));
	QuaternionSpline(q0, q1, q2, 1.0f, out);
	EXPECT_TRUE(RotationsNear(out, q2, 1e-6f));
	QuaternionSpline(q0, q1, q2, 0.5f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 45), 3e-3f));
	EXPECT_NEAR(Length(out), 1.0f, 1e-6f);

	// Far-signed inputs are aligned to q2 first.
	QuaternionSpline(Quaternion(-q0.x, -q0.y, -q0.z, -q0.w), Quaternion(-q1.x, -q1.y, -q1.z, -q1.w), q2, 0.5f, out);
	EXPECT_TRUE(RotationsNear(out, AboutAxis(Vector(0, 0, 1), 45), 3e-3f));
}

namespace
{
// A seeded stream of floats in [0, 1): the same cases on every run.
class UnitFloats
{
public:
	explicit UnitFloats(uint32_t seed) : m_State(seed) {}
	float operator()()
	{
		m_State = m_State * 1664525u + 1013904223u;
		return static_cast<float>(m_State >> 8) / 16777216.0f;
	}

private:
	uint32_t m_State;
};
} // namespace

TEST(Quaternion, FourBlendsAtOnceGiveTheOneLaneBits)
{
	// Aligned and raw lanes side by side, with a lane that blends to zero
	// (raw halfway between opposites: left as it is), one that is not a
	// number, and the output written over the first input.
	UnitFloats next(777);
	int mismatches = 0;
	for (int round = 0; round < 4000; round++)
	{
		Quaternion p[4], q[4], out[4];
		float t[4];
		bool align[4];
		for (int i = 0; i < 4; i++)
		{
			AnglesToQuaternion(QAngle(360.0f * next(), 360.0f * next() - 180.0f, 90.0f * next()), p[i]);
			AnglesToQuaternion(QAngle(360.0f * next(), 20.0f * next(), 360.0f * next()), q[i]);
			t[i] = (round + i) % 3 == 0 ? 0.5f : next();
			align[i] = ((round >> i) & 1) == 0;
			if ((round + i) % 11 == 0)
			{
				q[i] = Quaternion(-p[i].x, -p[i].y, -p[i].z, -p[i].w);
				t[i] = 0.5f;
				align[i] = false;
			}
			if ((round + i) % 101 == 0)
				p[i].z = std::nanf("");
		}
		Quaternion expected[4];
		for (int i = 0; i < 4; i++)
			align[i] ? QuaternionBlend(p[i], q[i], t[i], expected[i]) : QuaternionBlendRaw(p[i], q[i], t[i], expected[i]);
		QuaternionBlend4(p, q, t, align, round % 2 == 0 ? out : p);
		const Quaternion *got = round % 2 == 0 ? out : p;
		for (int i = 0; i < 4; i++)
			mismatches += std::memcmp(&got[i], &expected[i], sizeof(Quaternion)) == 0 ? 0 : 1;
	}
	EXPECT_EQ(mismatches, 0);
}

TEST(Quaternion, FourSlerpsAtOnceGiveTheOneLaneBits)
{
	// Random rotations (near and far apart, either sign), the weights the
	// mixers use, and the paths a lane can take: spherical, nearly equal
	// (linear), nearly opposite and not a number; aligned or raw. Lanes of
	// one call differ in their path.
	UnitFloats next(12345);
	auto randomRotation = [&] {
		Quaternion q;
		AnglesToQuaternion(QAngle(360.0f * next() - 180.0f, 360.0f * next() - 180.0f, 360.0f * next() - 180.0f), q);
		return q;
	};
	const float weights[] = {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.1f, 0.999f, 1e-7f, -0.0f, 1.5f, -0.25f};
	const Quaternion tilt = AboutAxis(Vector(0.3f, 0.5f, 0.8f), 0.001f);
	int mismatches = 0;
	for (int round = 0; round < 4000; round++)
	{
		Quaternion p[4], q[4], out[4];
		float t[4];
		bool align[4];
		for (int i = 0; i < 4; i++)
		{
			p[i] = randomRotation();
			switch ((round + i) % 7)
			{
			case 0: q[i] = p[i]; break;  // equal: linear weights
			case 1: QuaternionMultiplyAligned(p[i], tilt, q[i]); break;
			case 4:  // a pose's neighbour: up to 60 degrees away
			{
				Vector axis(next(), next() - 0.5f, 1.0f);
				VectorNormalize(axis);
				QuaternionMultiplyAligned(p[i], AboutAxis(axis, 60.0f * next()), q[i]);
				break;
			}
			case 2: q[i] = Quaternion(-p[i].x, -p[i].y, -p[i].z, -p[i].w); break;  // opposite
			case 3:
				q[i] = randomRotation();
				if (round % 97 == 0)
					q[i].y = std::nanf("");
				break;
			default: q[i] = randomRotation(); break;
			}
			t[i] = weights[static_cast<size_t>(round + 3 * i) % std::size(weights)];
			if (round % 5 == 1)
				t[i] = next();
			align[i] = ((round >> i) & 1) == 0;
		}
		QuaternionSlerp4(p, q, t, align, out);
		for (int i = 0; i < 4; i++)
		{
			Quaternion expected;
			if (align[i])
				QuaternionSlerp(p[i], q[i], t[i], expected);
			else
				QuaternionSlerpRaw(p[i], q[i], t[i], expected);
			mismatches += std::memcmp(&out[i], &expected, sizeof(expected)) == 0 ? 0 : 1;
		}
	}
	EXPECT_EQ(mismatches, 0);

	// The output may be the first input.
	Quaternion p[4] = {randomRotation(), randomRotation(), randomRotation(), randomRotation()};
	const Quaternion q[4] = {randomRotation(), randomRotation(), randomRotation(), randomRotation()};
	const float t[4] = {0.2f, 0.4f, 0.6f, 0.8f};
	const bool align[4] = {true, true, false, true};
	Quaternion expected[4];
	for (int i = 0; i < 4; i++)
		align[i] ? QuaternionSlerp(p[i], q[i], t[i], expected[i]) : QuaternionSlerpRaw(p[i], q[i], t[i], expected[i]);
	QuaternionSlerp4(p, q, t, align, p);
	EXPECT_EQ(std::memcmp(p, expected, sizeof(expected)), 0);
}

TEST(Quaternion, SlerpsAndBlendsOverARunGiveTheOneLaneBits)
{
	// Runs of 4 to 28 (sixteen or eight at a time, then four), written over
	// the first input, through the dispatching calls and each kernel they
	// choose from (the AVX ones where the processor has AVX): neighbours up to
	// 60 degrees apart at t = 1/2, 0 and other weights (edge weights among
	// them), equal, opposite and not-a-number pairs and raw lanes among them.
	using RunKernel = void (*)(const Quaternion *, const Quaternion *, const float *, const bool *, Quaternion *, int);
	struct Kernels
	{
		const char *name;
		RunKernel blend, slerp;
	};
	std::vector<Kernels> kernels = {{"dispatched", QuaternionBlendMany, QuaternionSlerpMany},
		{"sse2", quaternionruns::BlendManySse2, quaternionruns::SlerpManySse2}};
	if (quaternionruns::HaveAvx())
		kernels.push_back({"avx", quaternionruns::BlendManyAvx, quaternionruns::SlerpManyAvx});
	const float weights[] = {0.25f, 1.0f, 0.999f, 1e-7f, -0.0f, 1.5f, -0.25f};
	for (const Kernels &kernel : kernels)
	{
		UnitFloats next(4242);
		int mismatches = 0;
		for (int round = 0; round < 800; round++)
		{
			const int count = 4 * (1 + round % 7);
			Quaternion p[28], q[28], blended[28], expectedSlerp[28], expectedBlend[28];
			float t[28];
			bool align[28];
			for (int i = 0; i < count; i++)
			{
				AnglesToQuaternion(QAngle(360.0f * next(), 360.0f * next() - 180.0f, 90.0f * next()), p[i]);
				Vector axis(next() - 0.5f, next(), 1.0f);
				VectorNormalize(axis);
				QuaternionMultiplyAligned(p[i], AboutAxis(axis, 60.0f * next()), q[i]);
				if ((round + i) % 13 == 0)
					q[i] = p[i];
				if ((round + i) % 17 == 0)
					q[i] = Quaternion(-p[i].x, -p[i].y, -p[i].z, -p[i].w);
				if ((round + i) % 37 == 0)
					q[i].y = std::nanf("");
				switch (round % 5)
				{
				case 0: t[i] = next(); break;
				case 1: t[i] = 0.0f; break;
				case 2: t[i] = weights[static_cast<size_t>(round + i) % std::size(weights)]; break;
				default: t[i] = 0.5f; break;
				}
				align[i] = (round + i) % 5 != 0;
				if (align[i])
				{
					QuaternionSlerp(p[i], q[i], t[i], expectedSlerp[i]);
					QuaternionBlend(p[i], q[i], t[i], expectedBlend[i]);
				}
				else
				{
					QuaternionSlerpRaw(p[i], q[i], t[i], expectedSlerp[i]);
					QuaternionBlendRaw(p[i], q[i], t[i], expectedBlend[i]);
				}
				blended[i] = p[i];
			}
			const size_t bytes = sizeof(Quaternion) * static_cast<size_t>(count);
			kernel.blend(blended, q, t, align, blended, count);
			mismatches += std::memcmp(blended, expectedBlend, bytes) == 0 ? 0 : 1;
			kernel.slerp(p, q, t, align, p, count);
			mismatches += std::memcmp(p, expectedSlerp, bytes) == 0 ? 0 : 1;
		}
		EXPECT_EQ(mismatches, 0) << kernel.name;
	}
}
