/*
 * Spawns a group of hairy balls from a console command and then runs them from their own client
 * think. A think turns the ball, moves it, and recomputes the hair roots in the world from the
 * resulting pose before it steps the node simulation. The simulation calls back into the delegate,
 * which reads those roots through its parent pointer, so they have to be current by then. Drawing
 * takes the smoothed node positions rather than the raw ones.
 */
#include "client/world/hairball.h"

#include <cmath>
#include <new>

#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "client/world/beamsegdraw.h"
#include "engine/edict.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialsystem.h"
#include "game_shared/util/traces.h"
#include "tier1/convar.h"
#include "tier1/curves.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kStepSeconds = 0.05f;
constexpr float kDamping = 0.98f;
constexpr int kDirectionsTried = 15;
constexpr float kLookDistance = 10000.0f;

void CreateHairball()
{
	for (int i = 0; i < C_Hairball::kBallsPerCommand; ++i)
	{
		C_Hairball *ball = new (std::nothrow) C_Hairball;
		if (!ball)
			return;
		// A ball that fails to activate has not been taken by the entity list, so it is still
		// owned here and has to be deleted.
		if (!ball->Activate())
		{
			delete ball;
			return;
		}
		C_BasePlayer *player = C_BasePlayer::LocalPlayer();
		if (!player)
			return;
		Vector forward;
		AnglesToForward(player->GetAbsoluteAngles(), forward);
		Vector scatter;
		// The scatter runs from 0 to 100 units, so the group lies to the positive side of the
		// point 300 units ahead instead of being centred on it.
		scatter.RandomInRange(0.0f, 100.0f);
		ball->SetLocalPosition(player->GetAbsoluteOrigin() + forward * 300.0f + scatter);
	}
}

ConCommand s_CreateHairball("CreateHairball", CreateHairball, nullptr, FCVAR_CHEAT);
} // namespace

C_Hairball::C_Hairball()
{
	// The delegate gets the hair counts, the spring length and the roots through this pointer, so
	// it has to be set before the first Simulate call.
	m_Delegate.m_pParent = this;
	m_Physics.Init(kStepSeconds);
	// Nodes lie hair after hair: node j of a hair is at hair * m_nNodesPerHair + j, so with 3
	// nodes hair 2 owns indices 6 to 8. The delegate, MoveHairs and DrawModelNow rely on this
	// layout and on the counts staying as they were here.
	m_Nodes.SetCount(m_nHairs * m_nNodesPerHair);
	m_HairPositions.SetCount(m_nHairs);
	m_TransformedHairPositions.SetCount(m_nHairs);
	for (Vector &direction : m_HairPositions)
	{
		// Yaw and pitch become a point on the sphere: with radius 20, yaw 0 and pitch 0 give (20,
		// 0, 0). A uniform pitch puts roots closer together near the poles than at the equator.
		const float yaw = RandomFloat(-kPi, kPi);
		const float pitch = RandomFloat(-kPi / 2.0f, kPi / 2.0f);
		direction.Init(std::cos(pitch) * std::cos(yaw) * m_flSphereRadius,
			std::cos(pitch) * std::sin(yaw) * m_flSphereRadius, m_flSphereRadius * std::sin(pitch));
	}
	for (SimplePhysicsNode &node : m_Nodes)
	{
		node.m_vecPos.Init(0.0f, 0.0f, 0.0f);
		node.m_vecPrevPos.Init(0.0f, 0.0f, 0.0f);
		node.m_vecSmoothPos.Init(0.0f, 0.0f, 0.0f);
	}
}

bool C_Hairball::Activate()
{
	// Registration comes first, so that a failure returns before a think is scheduled or the leaf
	// system is entered.
	if (!cl_entitylist || !cl_entitylist->AddNonNetworkableEntity(this).IsValid())
		return false;
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
	EnterLeafSystem(0);
	// A null material does not fail the activation: the ball still thinks and moves, but draws
	// nothing.
	m_pMaterial =
		g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial("cable/cable", "Other textures", true, nullptr)
								: nullptr;
	m_flSitStillTime = 5.0f;
	return true;
}

void C_Hairball::CHairballDelegate::ComputeNodeAcceleration(SimplePhysicsNode *, int, Vector &acceleration)
{
	acceleration.Init(0.0f, 0.0f, -1500.0f);
}

void C_Hairball::CHairballDelegate::SatisfyConstraints(SimplePhysicsNode *nodes, int)
{
	C_Hairball *ball = m_pParent;
	const int perHair = ball->m_nNodesPerHair;
	const float spring = ball->m_flSpringDist;
	for (int hair = 0; hair < ball->m_nHairs; ++hair)
	{
		SimplePhysicsNode *chain = &nodes[hair * perHair];
		for (int j = 1; j < perHair; ++j)
		{
			const Vector d = chain[j - 1].m_vecPos - chain[j].m_vecPos;
			const float lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
			// Works like a rope, not a rod: nodes closer than the spring length are left alone.
			// The test also keeps coincident nodes, whose length is 0, away from the division.
			if (lengthSquared > spring * spring)
			{
				// Both nodes take half of the excess. At 20 apart with a spring length of 10 the
				// factor is 0.25, so each moves 5 and the gap becomes 10. The next pair can move
				// the shared node again, so one pass only brings the chain nearer to its limit.
				const Vector half = d * ((1.0f - spring / std::sqrt(lengthSquared)) * 0.5f);
				chain[j - 1].m_vecPos -= half;
				chain[j].m_vecPos += half;
			}
		}
		// The root is pinned after the pair loop because that loop moves it too; pinned earlier,
		// it would be dragged off the sphere.
		chain[0].m_vecPos = ball->m_TransformedHairPositions[hair];
	}
}

void C_Hairball::RunClientThink()
{
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	Tumble(frameTime);
	Fly(frameTime);
	MoveHairs(frameTime);
}

void C_Hairball::Tumble(float frameTime)
{
	m_flCurSpinTime += frameTime;
	if (m_flCurSpinTime < m_flSpinDuration)
	{
		// Added anew every think: the turn speeds up through the tumble.
		const float f = SmoothCurveCos(m_flCurSpinTime / m_flSpinDuration);
		QAngle angles = GetLocalOrientation();
		angles.x += f * m_flSpinRateX;
		angles.y += f * m_flSpinRateY;
		SetLocalOrientation(angles);
		return;
	}
	// The pitch rate tells which phase has just ended. A new ball has zero rates and a duration of
	// 1, so it rests for its first second and then draws a tumble.
	if (std::fabs(m_flSpinRateX) > 0.01f)
	{
		// A rest after a tumble.
		m_flSpinRateX = m_flSpinRateY = 0.0f;
		m_flSpinDuration = RandomFloat(1.0f, 2.0f);
	}
	else
	{
		m_flSpinRateX = RandomFloat(-3.0f * kPi, 3.0f * kPi);
		m_flSpinRateY = RandomFloat(-0.3f * kPi, 0.3f * kPi);
		m_flSpinDuration = RandomFloat(1.0f, 4.0f);
	}
	m_flCurSpinTime = 0.0f;
}

Vector C_Hairball::ChooseFlightDirection()
{
	Vector best(1.0f, 0.0f, 0.0f);
	// Starts below 0 so that even a trace blocked at once, with fraction 0, beats the default
	// direction.
	float bestFraction = -1.0f;
	const Vector origin = GetAbsoluteOrigin();
	for (int i = 0; i < kDirectionsTried; ++i)
	{
		Vector direction(RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f));
		VectorNormalize(direction);
		CTraceResult trace;
		UTIL_TraceLineIgnore(origin, origin + direction * kLookDistance, kFlightMask, nullptr, 0, &trace);
		if (trace.m_flFraction < 1.0f && trace.m_flFraction > bestFraction)
		{
			bestFraction = trace.m_flFraction;
			best = direction;
		}
	}
	return best;
}

void C_Hairball::Fly(float frameTime)
{
	if (m_flSitStillTime > 0.0f)
	{
		// The think that ends the wait only picks the velocity; the ball first moves on the next
		// one. The -1 then keeps this branch closed until a hit sets a new wait.
		m_flSitStillTime -= frameTime;
		if (m_flSitStillTime <= 0.0f)
		{
			m_vVelocity = ChooseFlightDirection() * kFlightSpeed;
			m_flSitStillTime = -1.0f;
		}
		return;
	}
	const Vector origin = GetAbsoluteOrigin();
	const Vector step = m_vVelocity * frameTime;
	CTraceResult trace;
	UTIL_TraceLineIgnore(origin, origin + step, kFlightMask, nullptr, 0, &trace);
	// A blocked step is dropped whole, so the ball stops short of the surface by up to one frame's
	// travel: 13 units at 0.02 seconds a frame.
	if (trace.m_flFraction < 1.0f)
	{
		m_flSitStillTime = RandomFloat(1.0f, 3.0f);
		return;
	}
	SetLocalPosition(GetLocalPosition() + step);
}

void C_Hairball::MoveHairs(float frameTime)
{
	Matrix3x4 toWorld;
	AnglesOriginToMatrix3x4(GetLocalOrientation(), GetLocalPosition(), toWorld);
	for (int hair = 0; hair < m_nHairs; ++hair)
		TransformPoint3x4(m_HairPositions[hair], toWorld, m_TransformedHairPositions[hair]);

	// The constructor left the nodes at the world origin, and without this the hairs would start
	// stretched from there to the ball. It waits for the first think because the command positions
	// the ball after activating it.
	if (m_bFirstThink)
	{
		for (int hair = 0; hair < m_nHairs; ++hair)
		{
			for (int j = 0; j < m_nNodesPerHair; ++j)
			{
				SimplePhysicsNode &node = m_Nodes[hair * m_nNodesPerHair + j];
				node.m_vecPos = node.m_vecPrevPos = node.m_vecSmoothPos = m_TransformedHairPositions[hair];
			}
		}
		m_bFirstThink = false;
	}
	m_Physics.Simulate(m_Nodes.Base(), m_Nodes.Count(), &m_Delegate, frameTime, kDamping);
}

int C_Hairball::DrawModelNow(int)
{
	if (!m_pMaterial)
		return 0;
	for (int hair = 0; hair < m_nHairs; ++hair)
	{
		CBeamSegDraw strip;
		strip.Begin(m_nNodesPerHair, m_pMaterial);
		for (int j = 0; j < m_nNodesPerHair; ++j)
		{
			BeamSegment segment;
			segment.m_vPos = m_Nodes[hair * m_nNodesPerHair + j].m_vecSmoothPos;
			segment.m_vColor.Init(0.0f, 0.0f, 0.0f);
			segment.m_flAlpha = 0.0f;
			segment.m_flWidth = 1.0f;
			segment.m_flTexCoord = 0.0f;
			strip.AddSegment(segment);
		}
		strip.Finish();
	}
	return 1;
}
