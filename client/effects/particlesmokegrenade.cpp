/*
 * Runs a smoke grenade's cloud on the client: a cube of cells, each holding at most one smoke
 * sprite, that swells, drifts and fades. A received stage of 1 leads to FillVolume, at once or
 * when StartEffect runs, which lights the cells and makes the particles. UpdateEffect then sets
 * the fade and radius, gathers dynamic lights and lets neighbouring cells trade particles;
 * DrawParticles reads those results. Particle positions are relative to m_SmokeCentre, while light
 * and weight belong to the cells and are blended into particles as they move. The client think
 * adds screen fog from the same radius and fade.
 */
#include "client/effects/particlesmokegrenade.h"

#include <cmath>
#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/core/toolframework.h"
#include "client/effects/particlemgr.h"
#include "client/effects/smokefog.h"
#include "client/game/zyrplayer.h"
#include "engine/contents.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier1/color.h"
#include "tier1/gammatables.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_SmokeGrenadeProps[5];
ReceivePropTable s_SmokeGrenadeTable;

#define GRENADE_OFFSET(field) static_cast<int>(offsetof(C_ParticleSmokeGrenade, field))

// The stage is never copied in: the entity decides what a received stage
// does.
void ReceiveProxyStage(const ReceiveProxyData *data, void *object, void *)
{
	if (object)
		static_cast<C_ParticleSmokeGrenade *>(static_cast<C_BaseEntity *>(object))->ReceiveStage(data->m_Value.m_Int);
}

struct SmokeGrenadeTables
{
	SmokeGrenadeTables()
	{
		ReceiveProp *p = s_SmokeGrenadeProps;
		int n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flSpawnTime", GRENADE_OFFSET(m_flSpawnTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_FadeStartTime", GRENADE_OFFSET(m_FadeStartTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_FadeEndTime", GRENADE_OFFSET(m_FadeEndTime), 4);
		MakeReceivePropInteger(p[n++], "m_CurrentStage", GRENADE_OFFSET(m_CurrentStage), 1, 0, ReceiveProxyStage);
		s_SmokeGrenadeTable.Setup(p, n, "DT_ParticleSmokeGrenade");
	}
} s_SmokeGrenadeTables;

CClientClassRecord s_SmokeGrenadeClass("ParticleSmokeGrenade", CreateNetworkedEntityOf<C_ParticleSmokeGrenade>,
	nullptr, &s_SmokeGrenadeTable);

constexpr const char *kSmokeGrenadeMaterial = "particle/particle_smokegrenade1";

float UnitDraw()
{
	return static_cast<float>(RandomIntFull()) / 32767.0f;
}

unsigned char LerpByte(unsigned char from, unsigned char to, float t)
{
	return static_cast<unsigned char>(static_cast<float>(from) + (static_cast<float>(to) - from) * t);
}

// The engine's light at a point, clamped, as bytes x 255.9.
void LightBytes(const Vector &point, unsigned char out[3])
{
	// Full white without an engine. A light of 0.5 gives 127.95, stored as 127, and 1.0 gives
	// 255.9, stored as 255.
	const Vector light = engine ? engine->GetLightForPoint(point, true) : Vector(1, 1, 1);
	for (int i = 0; i < 3; ++i)
		out[i] = static_cast<unsigned char>(std::fmin(std::fmax(light[i], 0.0f), 1.0f) * 255.9f);
}

Color ColourOf(const Vector &colour)
{
	auto channel = [](float v) {
		return static_cast<unsigned char>(std::fmin(std::fmax(v * 255.0f, 0.0f), 255.0f));
	};
	return Color(channel(colour.x), channel(colour.y), channel(colour.z), 255);
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ParticleSmokeGrenade, s_SmokeGrenadeClass, s_SmokeGrenadeTable)

C_ParticleSmokeGrenade::C_ParticleSmokeGrenade()
{
	// -1 marks a cell that is not trading; 0 would name the first cell.
	for (SmokeGrenadeCell &cell : m_Cells)
		cell.m_iLink = -1;
}

C_ParticleSmokeGrenade::~C_ParticleSmokeGrenade()
{
	// OnDetached clears m_pParticleMgr, so an effect already detached is not detached again. One
	// still attached leaves the manager's list before its binding is destroyed with this object.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_ParticleSmokeGrenade::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
}

// Stage 0 is unfilled, 1 filled and 2 a fill that waits for StartEffect. Only the step from 0 to 1
// is taken, so a repeated 1 does not fill again and a return to 0 is ignored.
void C_ParticleSmokeGrenade::ReceiveStage(int stage)
{
	if (m_CurrentStage != 0 || stage != 1)
		return;
	if (m_bStarted)
		FillVolume();
	else
		m_CurrentStage = 2;
}

void C_ParticleSmokeGrenade::StartEffect(CParticleMgr *manager, void *unused)
{
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	m_pParticleMgr = manager;

	m_SmokeTrail.StartEffect(manager, unused);
	m_SmokeTrail.m_ParticleLifetime = 0.5f;
	m_SmokeTrail.SetSpawnRate(40.0f);
	m_SmokeTrail.m_MinSpeed = 0.0f;
	m_SmokeTrail.m_MaxSpeed = 0.0f;
	m_SmokeTrail.m_SpawnRadius = 0.0f;
	m_SmokeTrail.m_StartSize = 3.0f;
	m_SmokeTrail.m_EndSize = 10.0f;
	m_SmokeTrail.SetLocalPosition(GetAbsoluteOrigin());

	// Looked up before the fill, because FillVolume passes the handle to each new particle.
	m_hMaterial = manager->FindMaterial(kSmokeGrenadeMaterial);
	// (Starting arguments never reach an entity's start here, so only a
	// waiting fill fills.)
	if (m_CurrentStage == 2)
		FillVolume();
	m_bStarted = true;
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

// Turns a cell index into an offset from the centre, x varying fastest, spread evenly from
// -m_SpacingRadius to +m_SpacingRadius on each axis. With a radius of 165, an axis of three cells
// would give -165, 0 and 165. A count of 1 or 0 skips the division and gives -165.
Vector C_ParticleSmokeGrenade::CellPoint(int index) const
{
	const int coords[3] = {index % kDimension, (index / kDimension) % kDimension, index / (kDimension * kDimension)};
	const int dims[3] = {m_xCount, m_yCount, m_zCount};
	Vector point;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float span = dims[axis] > 1 ? static_cast<float>(coords[axis]) / static_cast<float>(dims[axis] - 1) : 0.0f;
		point[axis] = span * 2.0f * m_SpacingRadius - m_SpacingRadius;
	}
	return point;
}

void C_ParticleSmokeGrenade::FillVolume()
{
	m_CurrentStage = 1;
	m_SmokeCentre = GetAbsoluteOrigin();
	m_SmokeTrail.SetEmit(false);
	m_ExpandTime = 0.0f;
	m_ExpandRadius = 0.0f;
	m_bToolPending = true;
	m_SpacingRadius = 165.0f;
	m_xCount = m_yCount = m_zCount = kDimension;

	for (int x = 0; x < kDimension; ++x)
	{
		for (int y = 0; y < kDimension; ++y)
		{
			for (int z = 0; z < kDimension; ++z)
			{
				const int index = x + kDimension * y + kDimension * kDimension * z;
				const Vector point = m_SmokeCentre + CellPoint(index);
				// A cell inside solid world gets no particle; later steps pass over it and do not
				// trade with it. A cell for which NewParticle answers null is treated the same
				// way.
				if (enginetrace && (enginetrace->GetPointContents(point) & CONTENTS_SOLID))
					continue;
				SmokeGrenadeCell &cell = m_Cells[index];
				LightBytes(point, cell.m_Light);
				auto *particle = static_cast<SmokeGrenadeParticle *>(
					m_EffectBinding.NewParticle(sizeof(SmokeGrenadeParticle), m_hMaterial));
				if (particle)
				{
					particle->m_Pos = point - m_SmokeCentre;
					particle->m_ColourFactor = static_cast<unsigned char>(RandomIntFull() * 255 / 32767);
					particle->m_RollSpeed = UnitDraw() * 1.2f - 0.6f;
					particle->m_Roll = UnitDraw() * 12.0f - 6.0f;
					particle->m_Weight = 1.0f;
					for (int i = 0; i < 3; ++i)
						particle->m_Light[i] = cell.m_Light[i];
				}
				cell.m_pParticle = particle;
				cell.m_flWeight = 1.0f;
				cell.m_iLink = -1;
			}
		}
	}
}

// Opacity by age: 1 until the fade starts, 0 from its end, a half cosine between. A quarter of the
// way through it is 0.85, halfway 0.5. The division is reached only with start <= age < end, so
// equal times never divide by zero.
float C_ParticleSmokeGrenade::FadeAt(float age) const
{
	if (age < m_FadeStartTime)
		return 1.0f;
	if (age >= m_FadeEndTime)
		return 0.0f;
	const float t = (age - m_FadeStartTime) / (m_FadeEndTime - m_FadeStartTime);
	return (std::cos(t * 3.14159f) + 1.0f) * 0.5f;
}

void C_ParticleSmokeGrenade::UpdateSmokeTrail(float frameTime)
{
	if (!GetMoveParentEntity() || !(GetEffectFlags() & EF_BONEMERGE))
		return;
	if (m_CurrentStage == 0)
	{
		const Vector light = engine ? engine->GetLightForPoint(GetAbsoluteOrigin(), true) : Vector(1, 1, 1);
		m_SmokeTrail.m_StartColor = light * 0.5f;
		m_SmokeTrail.m_EndColor = light * 0.5f;
	}
	m_SmokeTrail.SetLocalPosition(GetAbsoluteOrigin());
	m_SmokeTrail.UpdateEffect(frameTime);
}

void C_ParticleSmokeGrenade::GatherDynamicLights(const Vector &mins, const Vector &maxs)
{
	m_nLights = 0;
	if (!effects)
		return;
	const DynamicLight *active[kMaxLights];
	const int count = effects->GetActiveLights(active, kMaxLights);
	for (int i = 0; i < count && m_nLights < kMaxLights; ++i)
	{
		const DynamicLight &light = *active[i];
		bool apart = false;
		for (int axis = 0; axis < 3; ++axis)
		{
			if (light.m_vecOrigin[axis] + light.m_flRadius <= mins[axis] ||
				light.m_vecOrigin[axis] - light.m_flRadius >= maxs[axis])
				apart = true;
		}
		if (apart || (light.m_Red == 0 && light.m_Green == 0 && light.m_Blue == 0) || light.m_Exponent == 0)
			continue;
		SmokeGrenadeLight &kept = m_Lights[m_nLights++];
		const ColorRGBExp colour{light.m_Red, light.m_Green, light.m_Blue, light.m_Exponent};
		ColorRGBExpToLinear(colour, kept.m_Colour);
		kept.m_Colour = kept.m_Colour * (1.0f / 255.0f);
		kept.m_Position = light.m_vecOrigin;
		// The reach is widened by the sprite's radius because ApplyDynamicLights measures to
		// sprite centres, and a sprite can be lit at its edge.
		kept.m_flReachSquared = (light.m_flRadius + kSpriteRadius) * (light.m_flRadius + kSpriteRadius);
	}
}

void C_ParticleSmokeGrenade::UpdateEffect(float frameTime)
{
	const float age = Now() - m_flSpawnTime;
	UpdateSmokeTrail(frameTime);

	// The radius here is the last frame's, since it grows further down. Dividing by twice the
	// spacing radius makes the cloud gain opacity as it swells.
	m_FadeAlpha = FadeAt(age) * m_ExpandRadius / (2.0f * m_SpacingRadius);
	// Before the first fill there is no cube, and nothing reads the alpha.
	if (!(m_SpacingRadius > 0.0f))
		m_FadeAlpha = 0.0f;

	const Vector extent(m_SpacingRadius, m_SpacingRadius, m_SpacingRadius);
	const Vector mins = m_SmokeCentre - extent, maxs = m_SmokeCentre + extent;
	m_EffectBinding.SetBounds(mins, maxs, true);
	GatherDynamicLights(mins, maxs);

	if (m_CurrentStage == 1)
	{
		m_ExpandTime = std::fmin(m_ExpandTime + frameTime, kExpandTime);
		// The sine would peak at 5.5 seconds (5.5 x 0.28559933 = 1.5708), so growth is fast at
		// first and then slows. With a spacing radius of 165 the peak is 330, beyond the cube's
		// corners at 285.8; after one second the radius is about 93.
		m_ExpandRadius = std::sin(m_ExpandTime * 0.28559933f) * 2.0f * m_SpacingRadius;
		const int count = m_xCount * m_yCount * m_zCount;
		for (int i = 0; i < count; ++i)
		{
			if (!m_Cells[i].m_pParticle)
				continue;
			if (m_Cells[i].m_iLink == -1)
				FindCellToMoveTo(i);
			else
				StepCellMove(i, frameTime);
		}
	}
	// Positions are relative to the centre, so moving it carries the whole cloud along with the
	// entity.
	m_SmokeCentre = GetAbsoluteOrigin();
}

// Looks for a partner among the 26 cells around this one and links the two for a trade. The
// partner must lie in the grid, hold a particle and not be trading already. With none found, the
// cell stays unlinked and tries again on a later update.
void C_ParticleSmokeGrenade::FindCellToMoveTo(int index)
{
	static const int kOffsets[3] = {-1, 0, 1};
	SmokeGrenadeCell &cell = m_Cells[index];
	// Settles the particle on this cell's own values; after a trade it still carries the last
	// blended ones.
	cell.m_pParticle->m_Weight = cell.m_flWeight;
	for (int i = 0; i < 3; ++i)
		cell.m_pParticle->m_Light[i] = cell.m_Light[i];

	const int x = index % kDimension, y = (index / kDimension) % kDimension, z = index / (kDimension * kDimension);
	const int rx = RandomIntFull(), ry = RandomIntFull(), rz = RandomIntFull();
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 3; ++j)
		{
			for (int k = 0; k < 3; ++k)
			{
				// Each axis starts at a random offset and wraps, so all 27 combinations are still
				// visited once: rx % 3 = 2 gives 1, -1, 0.
				const int dx = kOffsets[(rx + i) % 3], dy = kOffsets[(ry + j) % 3], dz = kOffsets[(rz + k) % 3];
				if (dx == 0 && dy == 0 && dz == 0)
					continue;
				const int tx = x + dx, ty = y + dy, tz = z + dz;
				// Trades stay inside the grid.
				if (tx < 0 || tx >= m_xCount || ty < 0 || ty >= m_yCount || tz < 0 || tz >= m_zCount)
					continue;
				const int target = tx + kDimension * ty + kDimension * kDimension * tz;
				SmokeGrenadeCell &other = m_Cells[target];
				if (!other.m_pParticle || other.m_iLink != -1)
					continue;
				cell.m_iLink = target;
				other.m_iLink = index;
				// Both cells share a clock at zero and a duration: a draw of 0 gives 5 seconds, a
				// draw of 1 gives 10.
				cell.m_flMoveElapsed = other.m_flMoveElapsed = 0.0f;
				// One duration for the pair, whichever cell steps it.
				cell.m_flMoveDuration = other.m_flMoveDuration = (UnitDraw() + 1.0f) * 5.0f;
				return;
			}
		}
	}
}

// Moves both particles of a trading pair along the line between their cells. Only the call for the
// lower-numbered cell does it; the higher one returns at once, or the pair would advance twice a
// frame. The cell must have a partner, as m_iLink is used to index m_Cells.
void C_ParticleSmokeGrenade::StepCellMove(int index, float frameTime)
{
	SmokeGrenadeCell &first = m_Cells[index];
	if (first.m_iLink < index)
		return;
	SmokeGrenadeCell &low = first;
	SmokeGrenadeCell &high = m_Cells[first.m_iLink];
	const float elapsed = low.m_flMoveElapsed + frameTime;
	low.m_flMoveElapsed = high.m_flMoveElapsed = elapsed;
	const Vector pl = CellPoint(index), ph = CellPoint(first.m_iLink);
	SmokeGrenadeParticle *lp = low.m_pParticle;
	SmokeGrenadeParticle *hp = high.m_pParticle;
	if (elapsed >= low.m_flMoveDuration)
	{
		// The trade ends: each particle is put exactly on its new place and the cells swap
		// pointers, so each again owns the particle that stands in it. Light and weight stay with
		// the cells.
		low.m_iLink = high.m_iLink = -1;
		lp->m_Pos = ph;
		hp->m_Pos = pl;
		low.m_pParticle = hp;
		high.m_pParticle = lp;
		return;
	}
	// c eases from 1 to 0 and e from 0 to 1. The low cell's particle follows e and the high one's
	// follows c, both measured from the low cell: at a quarter of the duration they stand at 0.15
	// and 0.85 of the way, at half they meet.
	const float c = (std::cos(elapsed / low.m_flMoveDuration * 3.1415927f) + 1.0f) * 0.5f;
	const float e = 1.0f - c;
	lp->m_Weight = low.m_flWeight + (high.m_flWeight - low.m_flWeight) * e;
	hp->m_Weight = low.m_flWeight + (high.m_flWeight - low.m_flWeight) * c;
	for (int i = 0; i < 3; ++i)
	{
		lp->m_Light[i] = LerpByte(low.m_Light[i], high.m_Light[i], e);
		hp->m_Light[i] = LerpByte(low.m_Light[i], high.m_Light[i], c);
	}
	lp->m_Pos = pl + (ph - pl) * e;
	hp->m_Pos = pl + (ph - pl) * c;
}

void C_ParticleSmokeGrenade::StepParticles(ParticleSimulateCursor *cursor)
{
	for (auto *p = static_cast<SmokeGrenadeParticle *>(cursor->GetFirst()); p;
		 p = static_cast<SmokeGrenadeParticle *>(cursor->GetNext()))
	{
		cursor->m_pNextParticle = p->m_pNext;
		p->m_Roll += cursor->m_flFrameTime * p->m_RollSpeed;
	}
}

// The added light falls off with the squared distance: at the light itself a tenth of its colour,
// at half the reach 0.075 of it.
void C_ParticleSmokeGrenade::ApplyDynamicLights(const Vector &point, Vector &colour) const
{
	for (int i = 0; i < m_nLights; ++i)
	{
		const SmokeGrenadeLight &light = m_Lights[i];
		const Vector delta = point - light.m_Position;
		const float s = DotProduct(delta, delta);
		if (s < light.m_flReachSquared)
			colour += light.m_Colour * ((1.0f - s / light.m_flReachSquared) * 0.1f);
	}
	// Scaling by the largest component keeps the hue, where clamping each would shift it: (2, 1,
	// 0.5) becomes (1, 0.5, 0.25).
	const float largest = std::fmax(colour.x, std::fmax(colour.y, colour.z));
	if (largest > 1.0f)
		colour = colour * (1.0f / largest);
}

// Fades sprites close to the eye: nothing at 100 units or nearer, 0.5 at 150, full beyond 200.
float C_ParticleSmokeGrenade::NearFade(float depth)
{
	if (depth > 200.0f)
		return 1.0f;
	if (depth > 100.0f)
		return (depth - 100.0f) * 0.01f;
	return 0.0f;
}

void C_ParticleSmokeGrenade::DrawParticles(ParticleRenderCursor *cursor)
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	const float alphaScale = player && player->m_iVision == 3 ? 0.1f : 1.0f;
	const Matrix4x4 &modelView = m_pParticleMgr ? m_pParticleMgr->m_mModelView : Matrix4x4();
	const float r = m_ExpandRadius;
	for (auto *p = static_cast<SmokeGrenadeParticle *>(cursor->GetFirst()); p;)
	{
		const float d = p->m_Pos.Length();
		Vector drawn = m_SmokeCentre + p->m_Pos;
		const bool visible = d <= r && r > 0.0f;
		// Particles beyond half the radius are drawn pulled in to that half, in the same
		// direction. With a radius of 200, one at 150 is drawn at 100, while its alpha still goes
		// by 150.
		if (visible && d > r * 0.5f)
			drawn = m_SmokeCentre + p->m_Pos * (r * 0.5f / d);
		Vector view;
		// Done for hidden particles too, because GetNext below is given each one's view depth.
		ModelViewTransform(modelView, drawn, view);
		if (visible)
		{
			const float inner = 1.0f - d / r;
			// Full opacity within 0.3 of the radius, then falling linearly to 0 at the radius: at
			// 150 of 200, inner is 0.25 and edge 0.36.
			const float edge = inner > 0.7f ? 1.0f : inner / 0.7f;
			const float alpha = alphaScale * edge * m_FadeAlpha * p->m_Weight;
			Vector colour = m_MinColor + (m_MaxColor - m_MinColor) * (p->m_ColourFactor / 255.1f);
			for (int i = 0; i < 3; ++i)
				colour[i] *= p->m_Light[i] / 255.0f;
			ApplyDynamicLights(drawn, colour);
			DrawRotatedParticleQuad(cursor->GetDrawContext(), view, colour, alpha * NearFade(-view.z), kSpriteRadius,
				p->m_Roll);
		}
		p = static_cast<SmokeGrenadeParticle *>(cursor->GetNext(view.z));
	}
}

void C_ParticleSmokeGrenade::OnDetached()
{
	// With the counts at zero UpdateEffect steps no cells, so their particle pointers are not
	// followed there after the detach.
	m_xCount = m_yCount = m_zCount = 0;
	m_pParticleMgr = nullptr;
}

// Fog for an eye at this distance from the centre: the full fade alpha within 0.15 of the radius,
// then linear down to 0 at the radius. With a radius of 200 it is full below 30 and half at 115. A
// radius of 0 returns before the division.
float C_ParticleSmokeGrenade::FogContribution(float distance) const
{
	const float r = m_ExpandRadius;
	if (!(distance < r))
		return 0.0f;
	if (distance < 0.15f * r)
		return m_FadeAlpha;
	return (1.0f - (distance - 0.15f * r) / (r - 0.15f * r)) * m_FadeAlpha;
}

void C_ParticleSmokeGrenade::RunClientThink()
{
	if (m_CurrentStage != 1)
		return;
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	const float distance = (player->GetEyePoint() - m_SmokeCentre).Length();
	const float add = FogContribution(distance);
	// Adds to the shared strength instead of replacing it, so overlapping clouds sum.
	if (add != 0.0f)
		SetSmokeFogStrength(GetSmokeFogStrength() + add);
}

void C_ParticleSmokeGrenade::ClearToolRecordingState(KeyValues *message)
{
	BaseClass::ClearToolRecordingState(message);
	m_SmokeTrail.ClearToolRecordingState(message);
	CClientTools *tools = ClientTools();
	// Sent at most once per fill: FillVolume sets the pending flag, and an id other than -1 means
	// one has already been taken.
	if (!tools || !tools->IsRecordingMode() || !m_bToolPending || m_iToolEffectId != -1)
		return;
	m_bToolPending = false;
	m_iToolEffectId = ParticleMgr()->NextToolParticleEffectId();

	KeyValues *create = new KeyValues("ParticleSystem_Create");
	create->WriteString("name", "C_ParticleSmokeGrenade");
	create->WriteInt("id", m_iToolEffectId);
	create->WriteFloat("time", Now());
	KeyValues *emitter = create->CreateKey("DmeSpriteEmitter");
	emitter->WriteInt("count", kCells);
	emitter->WriteFloat("duration", 0.0f);
	emitter->WriteString("material", kSmokeGrenadeMaterial);
	emitter->WriteInt("active", 1);

	auto writeVoxels = [this](KeyValues *key) {
		key->WriteFloat("centerx", m_SmokeCentre.x);
		key->WriteFloat("centery", m_SmokeCentre.y);
		key->WriteFloat("centerz", m_SmokeCentre.z);
		key->WriteFloat("particlesPerDimension", static_cast<float>(m_xCount));
		key->WriteFloat("particleSpacing", m_SpacingRadius);
	};
	KeyValues *initializers = emitter->CreateKey("initializers");
	writeVoxels(initializers->CreateKey("DmeVoxelPositionInitializer"));
	KeyValues *lifetime = initializers->CreateKey("DmeRandomLifetimeInitializer");
	lifetime->WriteFloat("minLifetime", m_FadeEndTime);
	lifetime->WriteFloat("maxLifetime", m_FadeEndTime);
	KeyValues *velocity = initializers->CreateKey("DmeAttachmentVelocityInitializer");
	velocity->WritePointer("entindex", reinterpret_cast<void *>(static_cast<intptr_t>(GetEntityIndex())));
	velocity->WriteFloat("minRandomSpeed", 10.0f);
	velocity->WriteFloat("maxRandomSpeed", 20.0f);
	KeyValues *roll = initializers->CreateKey("DmeRandomRollInitializer");
	// The roll and roll speed ranges repeat those drawn in FillVolume, and the 0.7 cutoff further
	// down repeats the edge fade in DrawParticles; change them together.
	roll->WriteFloat("minRoll", -6.0f);
	roll->WriteFloat("maxRoll", 6.0f);
	KeyValues *rollSpeed = initializers->CreateKey("DmeRandomRollSpeedInitializer");
	rollSpeed->WriteFloat("minRollSpeed", -0.6f);
	rollSpeed->WriteFloat("maxRollSpeed", 0.6f);
	KeyValues *colour = initializers->CreateKey("DmeRandomInterpolatedColorInitializer");
	colour->WriteColor("color1", ColourOf(m_MinColor));
	colour->WriteColor("color2", ColourOf(m_MaxColor));
	KeyValues *alpha = initializers->CreateKey("DmeRandomAlphaInitializer");
	alpha->WriteInt("minStartAlpha", 255);
	alpha->WriteInt("maxStartAlpha", 255);
	alpha->WriteInt("minEndAlpha", 0);
	alpha->WriteInt("maxEndAlpha", 0);
	KeyValues *size = initializers->CreateKey("DmeRandomSizeInitializer");
	size->WriteFloat("minStartSize", kSpriteRadius);
	size->WriteFloat("maxStartSize", kSpriteRadius);
	size->WriteFloat("minEndSize", kSpriteRadius);
	size->WriteFloat("maxEndSize", kSpriteRadius);
	initializers->CreateKey("DmeSolidKillInitializer");

	KeyValues *updaters = emitter->CreateKey("updaters");
	updaters->CreateKey("DmeRollUpdater");
	updaters->CreateKey("DmeColorUpdater");
	updaters->CreateKey("DmeAlphaCosineUpdater")->WriteFloat("duration", m_FadeEndTime - m_FadeStartTime);
	updaters->CreateKey("DmeColorDynamicLightUpdater");
	KeyValues *grenade = updaters->CreateKey("DmeSmokeGrenadeUpdater");
	writeVoxels(grenade);
	grenade->WriteFloat("radiusExpandTime", kExpandTime);
	grenade->WriteFloat("cutoffFraction", 0.7f);

	ToolFrameworkClient_PostMessage(0, create);
	create->Destroy();
}
