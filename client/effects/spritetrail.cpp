/*
 * Draws a fading ribbon behind a moving sprite, from a ring of past positions. Each think samples
 * the draw origin into the ring and then recomputes the bounds from it; drawing walks the ring
 * from oldest to newest, adds the current position as a last point, and drops expired points on
 * the way. The ring is m_vecSteps with m_nFirstStep as its oldest slot and m_nStepCount as its
 * length, shared by sampling, bounds, drawing and skybox conversion. Widths, fade length and
 * texture density are kept in units of the current skybox scale, so a change of scale has to
 * convert them.
 */
#include "client/effects/spritetrail.h"

#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/spritemodeldata.h"
#include "client/world/beamsegdraw.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier0/vprof.h"
#include "vstdlib/random.h"

#include <algorithm>
#include <cmath>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The size has to match the entries made in SpriteTrailTables: a placeholder, the base table and
// eight fields.
ReceiveProp s_SpriteTrailProps[10];
ReceivePropTable s_SpriteTrailTable;

// The byte offset of a field within the trail, which tells the receive table where to store a
// received value.
#define TRAIL_OFFSET(field) static_cast<int>(offsetof(C_SpriteTrail, field))

struct SpriteTrailTables
{
	SpriteTrailTables()
	{
		ReceiveProp *p = s_SpriteTrailProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_Sprite::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flLifeTime", TRAIL_OFFSET(m_flLifeTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flStartWidth", TRAIL_OFFSET(m_flStartWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flEndWidth", TRAIL_OFFSET(m_flEndWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flStartWidthVariance", TRAIL_OFFSET(m_flStartWidthVariance), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flTextureRes", TRAIL_OFFSET(m_flTextureRes), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMinFadeLength", TRAIL_OFFSET(m_flMinFadeLength), 4);
		MakeReceivePropVector(p[n++], "m_vecSkyboxOrigin", TRAIL_OFFSET(m_vecSkyboxOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropFloatDefault(p[n++], "m_flSkyboxScale", TRAIL_OFFSET(m_flSkyboxScale), 4);
		// The placeholder in slot 0 is left out, so the table starts at the base class entry and
		// holds n - 1 entries.
		s_SpriteTrailTable.Setup(p + 1, n - 1, "DT_SpriteTrail");
	}
} s_SpriteTrailTables;

CClientClassRecord s_SpriteTrailClass("CSpriteTrail", CreateNetworkedEntityOf<C_SpriteTrail>, nullptr,
	&s_SpriteTrailTable);
CClassMapRegistration<C_SpriteTrail> s_SpriteTrailFactory("env_spritetrail", "CSpriteTrail");

} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_SpriteTrail, s_SpriteTrailClass, s_SpriteTrailTable)

// A ring entry: the client's own, never networked.
BEGIN_SIMPLE_DATADESC(TrailPoint_t)
	DEFINE_FIELD(m_vecScreenPos, FIELD_VECTOR),
	DEFINE_FIELD(m_flDieTime, FIELD_TIME),
	DEFINE_FIELD(m_flTexCoord, FIELD_FLOAT),
	DEFINE_FIELD(m_flWidthVariance, FIELD_FLOAT),
END_DATADESC()

// The look (the first five also map keys), the skybox placement and the
// whole ring with its sampling and bounds state.
BEGIN_DATADESC(C_SpriteTrail)
	DEFINE_KEYFIELD(m_flLifeTime, FIELD_FLOAT, "lifetime"),
	DEFINE_KEYFIELD(m_flStartWidth, FIELD_FLOAT, "startwidth"),
	DEFINE_KEYFIELD(m_flEndWidth, FIELD_FLOAT, "endwidth"),
	DEFINE_KEYFIELD(m_iszSpriteName, FIELD_STRING, "spritename"),
	DEFINE_KEYFIELD(m_bAnimate, FIELD_BOOLEAN, "animate"),
	DEFINE_FIELD(m_flStartWidthVariance, FIELD_FLOAT),
	DEFINE_FIELD(m_flTextureRes, FIELD_FLOAT),
	DEFINE_FIELD(m_flMinFadeLength, FIELD_FLOAT),
	DEFINE_FIELD(m_vecSkyboxOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_flSkyboxScale, FIELD_FLOAT),
	DEFINE_FIELD_FULL(m_vecSteps, FIELD_EMBEDDED, C_SpriteTrail::MAX_SPRITE_TRAIL_POINTS, FDESC_SAVE, nullptr,
		nullptr, TrailPoint_t::BuildDataDescMap(), static_cast<int32>(sizeof(TrailPoint_t))),
	DEFINE_FIELD(m_nFirstStep, FIELD_INTEGER),
	DEFINE_FIELD(m_nStepCount, FIELD_INTEGER),
	DEFINE_FIELD(m_flUpdateTime, FIELD_TIME),
	DEFINE_FIELD(m_vecPrevSkyboxOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_flPrevSkyboxScale, FIELD_FLOAT),
	DEFINE_FIELD(m_vecRenderMins, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecRenderMaxs, FIELD_POSITION_VECTOR),
END_DATADESC()

BEGIN_PREDICTION_DESC(C_SpriteTrail)
END_PREDICTION_DESC()

C_SpriteTrail::C_SpriteTrail() = default;

void C_SpriteTrail::PrecacheAssets()
{
	C_Sprite::PrecacheAssets();
	if (m_iszSpriteName && m_iszSpriteName[0] && modelinfoclient)
		modelinfoclient->GetModelIndex(m_iszSpriteName);
}

// Brings the ring's indices back into range before they are used to address m_vecSteps. In C++ a
// negative remainder stays negative, hence the added length for a negative first step.
void C_SpriteTrail::NormaliseRing()
{
	if (m_nStepCount < 0)
		m_nStepCount = 0;
	if (m_nStepCount > MAX_SPRITE_TRAIL_POINTS)
		m_nStepCount = MAX_SPRITE_TRAIL_POINTS;
	m_nFirstStep %= MAX_SPRITE_TRAIL_POINTS;
	if (m_nFirstStep < 0)
		m_nFirstStep += MAX_SPRITE_TRAIL_POINTS;
}

// The same clamp as in NormaliseRing, but without writing, so that it can be const.
int C_SpriteTrail::StepCount() const
{
	return m_nStepCount < 0 ? 0 : (m_nStepCount > MAX_SPRITE_TRAIL_POINTS ? MAX_SPRITE_TRAIL_POINTS : m_nStepCount);
}

// Index 0 is the oldest point and m_nStepCount - 1 the newest. An index equal to the count names
// the next free slot, which SampleTrail relies on after making room.
TrailPoint_t *C_SpriteTrail::TrailPointAt(int i)
{
	NormaliseRing();
	int index = (m_nFirstStep + i) % MAX_SPRITE_TRAIL_POINTS;
	if (index < 0)
		index += MAX_SPRITE_TRAIL_POINTS;
	return &m_vecSteps[index];
}

const Vector &C_SpriteTrail::GetDrawOrigin()
{
	// One static is shared by all trails and overwritten by the next call, so callers copy the
	// result instead of keeping the reference.
	static Vector s_Origin;
	s_Origin = C_Sprite::GetDrawOrigin();
	return s_Origin;
}

const QAngle &C_SpriteTrail::GetDrawAngles()
{
	static const QAngle s_Zero(0.0f, 0.0f, 0.0f);
	return s_Zero;
}

// Lengths are divided by the scale while the texture density is multiplied by it, so the texture
// repeats the same along the trail. Going from scale 1 to 16, a width of 32 becomes 2 and a
// density of 0.5 becomes 8: both products are 16.
void C_SpriteTrail::SetSkybox(const Vector &origin, float scale)
{
	// A scale of 0 would divide the look by nothing: it counts as 1, as
	// does a received one.
	if (scale == 0.0f)
		scale = 1.0f;
	if (m_flSkyboxScale == 0.0f)
		m_flSkyboxScale = 1.0f;
	// Back to world units at the old scale, then into the new one.
	m_flTextureRes /= m_flSkyboxScale;
	m_flMinFadeLength *= m_flSkyboxScale;
	m_flStartWidth *= m_flSkyboxScale;
	m_flEndWidth *= m_flSkyboxScale;
	m_flStartWidthVariance *= m_flSkyboxScale;
	m_vecSkyboxOrigin = origin;
	m_flSkyboxScale = scale;
	m_flTextureRes *= m_flSkyboxScale;
	m_flMinFadeLength /= m_flSkyboxScale;
	m_flStartWidth /= m_flSkyboxScale;
	m_flEndWidth /= m_flSkyboxScale;
	m_flStartWidthVariance /= m_flSkyboxScale;
	if (IsSkyboxTrail())
		SetEngineFlags(GetEngineFlags() | EFL_IN_SKYBOX);
	else
		SetEngineFlags(GetEngineFlags() & ~EFL_IN_SKYBOX);
}

// Scale 1 with a zero origin is the one combination that means a trail in the ordinary world. The
// comparisons are exact.
bool C_SpriteTrail::IsSkyboxTrail() const
{
	return m_flSkyboxScale != 1.0f || !(m_vecSkyboxOrigin == Vector(0.0f, 0.0f, 0.0f));
}

// Returns the bounds stored by the last think, relative to the draw origin.
void C_SpriteTrail::GetDrawBounds(Vector &mins, Vector &maxs)
{
	mins = m_vecRenderMins;
	maxs = m_vecRenderMaxs;
}

void C_SpriteTrail::SampleTrail()
{
	const float now = Now();
	if (m_flUpdateTime > now)
		return;
	NormaliseRing();
	const Vector head = GetDrawOrigin();
	const TrailPoint_t *last = m_nStepCount > 0 ? TrailPointAt(m_nStepCount - 1) : nullptr;
	const Vector moved = last ? last->m_vecScreenPos - head : Vector(0.0f, 0.0f, 0.0f);
	// The distance is compared squared, so a new point needs a move of more than 2 units. An empty
	// ring takes its first point without any move.
	if (!last || DotProduct(moved, moved) > 4.0f)
	{
		const Vector lastPosition = last ? last->m_vecScreenPos : head;
		const float lastTexCoord = last ? last->m_flTexCoord : 0.0f;
		// A full ring gives up its oldest point, and the slot freed that way is the one the new
		// point is written to.
		if (m_nStepCount == MAX_SPRITE_TRAIL_POINTS)
		{
			m_nFirstStep = (m_nFirstStep + 1) % MAX_SPRITE_TRAIL_POINTS;
			--m_nStepCount;
		}
		TrailPoint_t *point = TrailPointAt(m_nStepCount);
		point->m_vecScreenPos = head;
		point->m_flDieTime = now + m_flLifeTime;
		point->m_flWidthVariance =
			random_stream ? random_stream->RandomFloat(-m_flStartWidthVariance, m_flStartWidthVariance) : 0.0f;
		// Texture coordinates add up along the path, so the texture stays fixed to points already
		// laid down: 8 units further at a density of 0.5 adds 4 to the last coordinate.
		point->m_flTexCoord = last ? (lastPosition - head).Length() * m_flTextureRes + lastTexCoord : 0.0f;
		++m_nStepCount;
	}
	// The wait is a 64th of the life time, whether or not a point was added: 0.03125 seconds for a
	// life time of 2.
	m_flUpdateTime = now + m_flLifeTime * 0.015625f;
}

void C_SpriteTrail::ComputeRenderBounds()
{
	const Vector origin = GetDrawOrigin();
	Vector mins = origin;
	Vector maxs = origin;
	// The wider end is used for every point, which covers each width in between. A negative end
	// width means a constant start width, so it is not considered.
	float width = m_flStartWidth;
	if (m_flEndWidth >= 0.0f && m_flEndWidth > width)
		width = m_flEndWidth;
	for (int i = 0; i < StepCount(); ++i)
	{
		const TrailPoint_t *point = TrailPointAt(i);
		const float half = (width + point->m_flWidthVariance) * 0.5f;
		for (int axis = 0; axis < 3; ++axis)
		{
			if (point->m_vecScreenPos[axis] - half < mins[axis])
				mins[axis] = point->m_vecScreenPos[axis] - half;
			if (point->m_vecScreenPos[axis] + half > maxs[axis])
				maxs[axis] = point->m_vecScreenPos[axis] + half;
		}
	}
	// Stored relative to the origin, as the points themselves are absolute.
	m_vecRenderMins = mins - origin;
	m_vecRenderMaxs = maxs - origin;
}

void C_SpriteTrail::RunClientThink()
{
	// Trails do not ease scale or brightness: they sample their head.
	SampleTrail();
	ComputeRenderBounds();
}

// Keeps the skybox placement from before the update, which OnDataChanged compares with the new one
// and ConvertFromSkyboxSpace needs as the old space.
void C_SpriteTrail::BeforeDataChange(int updateType)
{
	C_Sprite::BeforeDataChange(updateType);
	m_vecPrevSkyboxOrigin = m_vecSkyboxOrigin;
	m_flPrevSkyboxScale = m_flSkyboxScale;
}

void C_SpriteTrail::OnDataChanged(int updateType)
{
	C_Sprite::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
	{
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
		return;
	}
	if (m_flSkyboxScale != m_flPrevSkyboxScale || m_vecSkyboxOrigin != m_vecPrevSkyboxOrigin)
		ConvertFromSkyboxSpace();
}

void C_SpriteTrail::ConvertFromSkyboxSpace()
{
	// A scale of 0 would turn every point into infinities: the points stay.
	if (m_flSkyboxScale == 0.0f)
		return;
	const float c = m_flPrevSkyboxScale / m_flSkyboxScale;
	for (int i = 0; i < StepCount(); ++i)
	{
		TrailPoint_t *point = TrailPointAt(i);
		point->m_vecScreenPos = (point->m_vecScreenPos - m_vecPrevSkyboxOrigin) * c - m_vecSkyboxOrigin;
		// The variance is a length, so it scales like the widths: 2 at scale 1 becomes 0.125 at
		// scale 16.
		point->m_flWidthVariance = point->m_flWidthVariance / m_flSkyboxScale * m_flPrevSkyboxScale;
	}
}

int C_SpriteTrail::DrawModelNow(int /*flags*/)
{
	CVProfScope scope("CSpriteTrail::DrawModel", 0, "Particle/Effect Rendering");
	NormaliseRing();
	if (m_nStepCount == 0)
		return 1;
	if (GetRenderHandleRef() == 0xFFFF || !m_bReadyToDraw)
		return 0;
	// Converting a float outside the range of int is undefined, so large values become frame 0.
	// NaN fails the comparison and ends there too.
	const int frame = std::fabs(m_flFrame) < 2.0e9f ? static_cast<int>(m_flFrame) : 0;
	CSpriteModelData *sprite = BindBeamMaterial(GetModelPointer(), frame, m_nRenderMode);
	if (!sprite)
		return 0;
	const float now = Now();
	CBeamSegDraw segDraw;
	// Room for every ring point plus the head; expired points are still added before they are
	// dropped, so the count holds throughout the loop.
	segDraw.Begin(m_nStepCount + 1, sprite->GetMaterial());

	const TrailPoint_t *newest = TrailPointAt(m_nStepCount - 1);
	// The head is a temporary point at the current position that is never stored. It joins the
	// newest sample to the sprite, which may have moved on by up to the sampling distance or
	// interval.
	TrailPoint_t head;
	head.m_vecScreenPos = GetDrawOrigin();
	head.m_flDieTime = now + m_flLifeTime;
	head.m_flWidthVariance = 0.0f;
	head.m_flTexCoord = (newest->m_vecScreenPos - head.m_vecScreenPos).Length() * m_flTextureRes + newest->m_flTexCoord;

	const uint32 colour = m_clrRender;
	const Vector rgb(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
		static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
	const float brightness = static_cast<float>(GetAnimatedBrightness()) / 255.0f;
	// Counts down the length still to fade in from the tail. With a fade length of 100 and points
	// 40 apart, the ratios are 0, 0.4 and 0.8; the fourth point uses its life alone. The smaller
	// of ratio and life wins.
	float fade = m_flMinFadeLength;
	const TrailPoint_t *previous = nullptr;
	for (int i = 0; i <= m_nStepCount; ++i)
	{
		const TrailPoint_t *point = i == m_nStepCount ? &head : TrailPointAt(i);
		// Life runs from 1 for a new point to 0 at its die time. A life time of 0 or less gives 0
		// instead of a division by zero.
		float life = m_flLifeTime > 0.0f ? (point->m_flDieTime - now) / m_flLifeTime : 0.0f;
		life = std::clamp(life, 0.0f, 1.0f);
		float alphaFactor = life;
		if (fade > 0.0f)
		{
			if (previous)
				fade -= (point->m_vecScreenPos - previous->m_vecScreenPos).Length();
			if (fade > 0.0f)
			{
				const float ratio = (m_flMinFadeLength - fade) / m_flMinFadeLength;
				if (ratio < life)
					alphaFactor = ratio;
			}
		}
		// Width follows life from the end width to the start width: with start 10, end 2 and life
		// 0.5 it is 6 before the variance.
		float width = m_flEndWidth < 0.0f ? m_flStartWidth : m_flEndWidth + life * (m_flStartWidth - m_flEndWidth);
		width += point->m_flWidthVariance;
		BeamSegment segment;
		segment.m_vPos = point->m_vecScreenPos;
		segment.m_vColor = rgb;
		segment.m_flTexCoord = point->m_flTexCoord;
		segment.m_flWidth = width < 0.0f ? 0.0f : width;
		segment.m_flAlpha = brightness * alphaFactor;
		segDraw.AddSegment(segment);
		previous = point;
		// The head is excluded because it has no slot in the ring. Stepping i back offsets the
		// loop's increment: once the oldest point is dropped, index 0 already names its successor.
		// previous still points at the dropped slot, whose contents remain for the next length.
		if (i < m_nStepCount && point->m_flDieTime <= now)
		{
			// The expired point leaves the front; the next is drawn next.
			m_nFirstStep = (m_nFirstStep + 1) % MAX_SPRITE_TRAIL_POINTS;
			--m_nStepCount;
			--i;
		}
	}
	segDraw.Finish();
	return 1;
}
