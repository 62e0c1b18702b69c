/*
 * Builds timed quads and lines for the client effect list and draws them as camera-facing or
 * plane-aligned geometry. The queue functions create an entry; its RenderFrame first advances its
 * own clock, then derives size, position and brightness from the new time and writes the vertices.
 * IsStillActive reads that same clock, so drawing is also what makes an entry expire.
 * FX_DrawLineFade bypasses the list and draws immediately, while C_EnvelopeFX is shown through the
 * leaf system instead.
 */
#include "client/effects/fxlines.h"

#include <algorithm>
#include <cmath>

#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "client/core/engineinterfaces.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/curves.h"
#include "tier1/matrix3x4.h"

// Read on each streak's RenderFrame, so a change also affects streaks already in flight.
ConVar tracer_extra("tracer_extra", "1", 0);

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// A referenced material of "ClientEffect textures" (a missing one is
// reported); null when there is none.
IMaterial *ReferencedEffectMaterial(const char *name)
{
	IMaterial *material = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(name, "ClientEffect textures", true, nullptr)
											: nullptr;
	if (material)
		material->IncrementReferenceCount();
	return material;
}

// Clears the caller's pointer, so ReleaseEffect followed by the destructor drops the single
// reference only once.
void ReleaseMaterial(IMaterial *&material)
{
	if (material)
		material->DecrementReferenceCount();
	material = nullptr;
}

// One quad of four vertices into the material's dynamic mesh, drawn at once.
struct QuadVertex
{
	Vector m_vecPosition;
	float m_flU, m_flV;
};

// Expects four vertices and one alpha per quad; normal and colour are shared by all of them.
void DrawQuad(IMaterial *material, const QuadVertex *vertices, int quads, const Vector &normal, const Vector &colour,
	const float *alphas)
{
	if (!g_pActiveMaterialSystem)
		return;
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, quads);
	for (int q = 0; q < quads; ++q)
	{
		for (int i = 0; i < 4; ++i)
		{
			const QuadVertex &vertex = vertices[q * 4 + i];
			builder.SetPosition(vertex.m_vecPosition);
			builder.SetNormal(normal);
			builder.SetColor4f(colour.x, colour.y, colour.z, alphas[q]);
			builder.SetTexCoord2f(0, vertex.m_flU, vertex.m_flV);
			builder.NextVertex();
		}
	}
	builder.FinishMesh(true);
}

// The side of a line facing the viewer, from the line and the view's origin.
Vector FacingSide(const Vector &along, const Vector &toView)
{
	// The result is perpendicular to both the line and the view direction, with unit length so
	// callers can scale it by a half width. A line along (1,0,0) with toView (0,0,1) gives
	// (0,-1,0).
	Vector side;
	VectorCrossProduct(along, toView, side);
	VectorNormalize(side);
	return side;
}
} // namespace

CFXQuad::CFXQuad(const FXQuadRecord &data) : CClientSideEffect("Quad"), m_FXData(data)
{
}

CFXQuad::~CFXQuad()
{
	ReleaseMaterial(m_FXData.m_pMaterial);
}

void CFXQuad::ReleaseEffect()
{
	ReleaseMaterial(m_FXData.m_pMaterial);
	CClientSideEffect::ReleaseEffect();
}

void CFXQuad::RenderFrame(double frameTime)
{
	CVProfScope scope("FX_Quad::Draw", 0, "Particle/Effect Rendering");
	const float dt = static_cast<float>(frameTime);
	AdvanceTime(dt);
	// Time has already advanced, so the first frame is drawn at dt rather than 0 and the last may
	// pass the end: 0.95 of 1 second plus 0.1 gives t = 1.05. That is why alpha is clamped below.
	// A life of 0 goes straight to the end values.
	const float t = m_FXData.m_flDieTime > 0.0f ? m_FXData.m_flLifeTime / m_FXData.m_flDieTime : 1.0f;
	const float ts = (m_FXData.m_uiFlags & FXQUAD_BIAS_SCALE) ? BiasCurve(t, m_FXData.m_flScaleBias) : t;
	const float scale = m_FXData.m_flStartScale + ts * (m_FXData.m_flEndScale - m_FXData.m_flStartScale);
	const float ta = (m_FXData.m_uiFlags & FXQUAD_BIAS_ALPHA) ? BiasCurve(t, m_FXData.m_flAlphaBias) : t;
	float alpha = m_FXData.m_flStartAlpha + ta * (m_FXData.m_flEndAlpha - m_FXData.m_flStartAlpha);
	alpha = std::clamp(alpha, 0.0f, 1.0f);

	// The yaw wrapped through a 16-bit angle, and kept.
	const float yaw = m_FXData.m_flYaw + m_FXData.m_flDeltaYaw * dt;
	// One turn is 65536 units, and masking the low 16 bits also wraps negative angles: -90 degrees
	// becomes -16384, then 49152, which is 270. The range test comes before the cast because
	// converting an out-of-range float to int is undefined; such a yaw becomes 0.
	const float turned = yaw * (65536.0f / 360.0f);
	const int units = turned > -2147483648.0f && turned < 2147483648.0f ? static_cast<int>(turned) : 0;
	m_FXData.m_flYaw = static_cast<float>(units & 0xFFFF) * (360.0f / 65536.0f);

	Vector right, up;
	DirectionToRightUp(m_FXData.m_vecNormal, right, up);
	const float y = m_FXData.m_flYaw * kDegreesToRadians;
	const float y90 = y + 90.0f * kDegreesToRadians;
	// Two perpendicular half edges turned by the yaw; the corners are the origin plus or minus
	// each, so the full edge equals scale.
	const Vector a = (right * cosf(y) - up * sinf(y)) * (scale * 0.5f);
	const Vector b = (right * cosf(y90) - up * sinf(y90)) * (scale * 0.5f);
	const Vector &o = m_FXData.m_vecOrigin;
	const QuadVertex vertices[4] = {
		{o + a - b, 1.0f, 1.0f}, {o - a - b, 0.0f, 1.0f}, {o - a + b, 0.0f, 0.0f}, {o + a + b, 1.0f, 0.0f}};
	DrawQuad(m_FXData.m_pMaterial, vertices, 1, m_FXData.m_vecNormal, m_FXData.m_Color, &alpha);
}

CFXStaticLine::CFXStaticLine(const char *name, const Vector &start, const Vector &end, float scale, float lifetime,
	const char *materialName, unsigned char flags)
	: CClientSideEffect(name)
{
	// Leaving here keeps m_fLife at 0, so the line counts as finished at once.
	if (!g_pActiveMaterialSystem)
		return;
	m_pMaterial = ReferencedEffectMaterial(materialName);
	m_vecStart = start;
	m_vecEnd = end;
	m_fScale = scale * 0.5f;
	m_uiFlags = flags;
	m_fLife = lifetime;
}

CFXStaticLine::~CFXStaticLine()
{
	ReleaseMaterial(m_pMaterial);
}

void CFXStaticLine::ReleaseEffect()
{
	ReleaseMaterial(m_pMaterial);
	CClientSideEffect::ReleaseEffect();
}

void CFXStaticLine::RenderFrame(double frameTime)
{
	AdvanceTime(static_cast<float>(frameTime));
	const Vector side = FacingSide(m_vecEnd - m_vecStart, m_vecEnd - ActiveViewOrigin());
	// Texture coordinates of the four corners by the flags.
	static const float kMapping[3][4][2] = {
		{{0, 1}, {1, 1}, {1, 0}, {0, 0}},
		{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
		{{1, 1}, {0, 1}, {0, 0}, {1, 0}},
	};
	// Flag 1 wins when both are set. Mapping 0 runs v from 1 at the start to 0 at the end, mapping
	// 1 runs it the other way, and mapping 2, used with neither flag, is mapping 0 with u
	// mirrored.
	const int mapping = (m_uiFlags & 1) ? 0 : ((m_uiFlags & 2) ? 1 : 2);
	const Vector corners[4] = {
		m_vecStart - side * m_fScale, m_vecStart + side * m_fScale, m_vecEnd + side * m_fScale, m_vecEnd - side * m_fScale};
	QuadVertex vertices[4];
	for (int i = 0; i < 4; ++i)
		vertices[i] = {corners[i], kMapping[mapping][i][0], kMapping[mapping][i][1]};
	const float alpha = 1.0f;
	DrawQuad(m_pMaterial, vertices, 1, side, Vector(1.0f, 1.0f, 1.0f), &alpha);
}

CFXDiscreetLine::CFXDiscreetLine(const char *name, const Vector &start, const Vector &direction, float velocity,
	float length, float clipLength, float scale, float life, const char *materialName)
	: CClientSideEffect(name), m_fLife(life), m_vecOrigin(start), m_vecDirection(direction), m_fVelocity(velocity),
	  m_fClipLength(clipLength), m_fScale(scale), m_fLength(length)
{
	m_pMaterial = ReferencedEffectMaterial(materialName);
}

CFXDiscreetLine::~CFXDiscreetLine()
{
	ReleaseMaterial(m_pMaterial);
}

void CFXDiscreetLine::ReleaseEffect()
{
	ReleaseMaterial(m_pMaterial);
	CClientSideEffect::ReleaseEffect();
}

void CFXDiscreetLine::Update(double frameTime)
{
	// One clock counts up to place the streak, the other down to end it. RenderFrame already calls
	// this, so a further call in the same frame would advance the streak twice.
	m_fStartTime += static_cast<float>(frameTime);
	m_fLife -= static_cast<float>(frameTime);
}

void CFXDiscreetLine::RenderFrame(double frameTime)
{
	Update(frameTime);
	// The tail follows the unclipped head, so the streak shortens into the clip point. With speed
	// 5000, length 200 and clip length 900, 0.1 seconds gives 500 and 300; 0.2 seconds gives 1000
	// and 800, clipped to 900 and 800.
	float head = std::max(m_fStartTime * m_fVelocity, 0.0f);
	float tail = std::max(head - m_fLength, 0.0f);
	// Before any travel the line has no extent, and so no direction to build a side from.
	if (head == 0.0f && tail == 0.0f)
		return;
	if (m_fClipLength != 0.0f)
	{
		head = std::min(head, m_fClipLength);
		tail = std::min(tail, m_fClipLength);
	}
	const Vector headPoint = m_vecOrigin + m_vecDirection * head;
	const Vector tailPoint = m_vecOrigin + m_vecDirection * tail;
	const Vector &eye = ActiveViewOrigin();
	const Vector side = FacingSide(headPoint - tailPoint, headPoint - eye);
	// Avoids dividing by a zero length. The visible fraction becomes the head's v coordinate, so a
	// half-emerged streak shows half the texture instead of squeezing all of it in.
	const float length = m_fLength != 0.0f ? m_fLength : 0.01f;
	const float visible = (head - tail) / length;

	float halfWidth = m_fScale;
	float brightness = 1.0f;
	const bool extra = tracer_extra.GetInt() != 0;
	if (extra)
	{
		int width = 0, height = 0;
		if (engine)
			engine->GetScreenSize(width, height);
		const float halfScreen = width * 0.5f;
		const float depth = DotProduct(tailPoint - eye, ActiveViewForward());
		// Projected half width in pixels, taking the view to be as wide at each side as it is
		// deep. On a 1920 wide screen a half width of 0.5 at depth 1920 gives 0.25 pixels:
		// brightness drops to 0.3 and the half width grows to 1 unit, one full pixel across. The
		// halfScreen test prevents a division by zero when no screen size was obtained.
		const float pixels = depth != 0.0f ? m_fScale / depth * halfScreen : 1.0f;
		if (pixels < 0.5f && halfScreen > 0.0f)
		{
			brightness = std::max((pixels - 0.25f) * 0.4f + 0.3f, 0.25f);
			halfWidth = depth / halfScreen * 0.5f;
		}
	}
	auto quad = [&](float w, QuadVertex *out) {
		out[0] = {tailPoint - side * w, 1.0f, 0.0f};
		out[1] = {tailPoint + side * w, 0.0f, 0.0f};
		out[2] = {headPoint + side * w, 0.0f, visible};
		out[3] = {headPoint - side * w, 1.0f, visible};
	};
	if (!extra)
	{
		QuadVertex vertices[4];
		quad(halfWidth, vertices);
		const float alpha = 1.0f;
		DrawQuad(m_pMaterial, vertices, 1, side, Vector(1.0f, 1.0f, 1.0f), &alpha);
		return;
	}
	// The core and its glow share the mesh; the glow is dimmer.
	QuadVertex vertices[8];
	quad(halfWidth, vertices);
	quad(halfWidth * 2.0f, vertices + 4);
	if (!g_pActiveMaterialSystem)
		return;
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, m_pMaterial);
	if (!mesh)
		return;
	// Written out here because DrawQuad applies one colour to all its quads, while the glow needs
	// about a quarter of the core's brightness.
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 2);
	for (int i = 0; i < 8; ++i)
	{
		const float grey = i < 4 ? brightness : brightness * 64.0f / 255.0f;
		builder.SetPosition(vertices[i].m_vecPosition);
		builder.SetNormal(side);
		builder.SetColor4f(grey, grey, grey, 1.0f);
		builder.SetTexCoord2f(0, vertices[i].m_flU, vertices[i].m_flV);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

CFXLine::CFXLine(const char *name, const CFXLineParams &data) : CClientSideEffect(name), m_FXData(data)
{
	// A record filled in with an old elapsed time still starts its life from zero.
	m_FXData.m_flElapsedTime = 0.0f;
}

CFXLine::~CFXLine()
{
	ReleaseMaterial(m_FXData.m_pMaterial);
}

void CFXLine::ReleaseEffect()
{
	ReleaseMaterial(m_FXData.m_pMaterial);
	CClientSideEffect::ReleaseEffect();
}

void CFXLine::Update(double frameTime)
{
	const float dt = static_cast<float>(frameTime);
	m_FXData.m_flElapsedTime += dt;
	m_FXData.m_vecStart += m_FXData.m_vecStartVelocity * dt;
	m_FXData.m_vecEnd += m_FXData.m_vecEndVelocity * dt;
}

void CFXLine::RenderFrame(double frameTime)
{
	Update(frameTime);
	const float t = m_FXData.m_flLifeTime > 0.0f ? m_FXData.m_flElapsedTime / m_FXData.m_flLifeTime : 1.0f;
	// Half width follows t unclamped; only alpha is limited to 0..1.
	const float halfWidth = m_FXData.m_flStartScale + t * (m_FXData.m_flEndScale - m_FXData.m_flStartScale);
	const float alpha =
		std::clamp(m_FXData.m_flStartAlpha + t * (m_FXData.m_flEndAlpha - m_FXData.m_flStartAlpha), 0.0f, 1.0f);
	const Vector &start = m_FXData.m_vecStart;
	const Vector &end = m_FXData.m_vecEnd;
	const Vector side = FacingSide(start - end, end - ActiveViewOrigin());
	const QuadVertex vertices[4] = {{start - side * halfWidth, 1.0f, 1.0f}, {start + side * halfWidth, 0.0f, 1.0f},
		{end + side * halfWidth, 0.0f, 0.0f}, {end - side * halfWidth, 1.0f, 0.0f}};
	DrawQuad(m_FXData.m_pMaterial, vertices, 1, side, Vector(1.0f, 1.0f, 1.0f), &alpha);
}

void FX_QueueLine(const CFXLineParams &data)
{
	clienteffects->QueueEffect(new CFXLine("Line", data));
}

void FX_QueueStaticLine(const Vector &start, const Vector &end, float scale, float lifetime, const char *materialName,
	unsigned char flags)
{
	clienteffects->QueueEffect(new CFXStaticLine("StaticLine", start, end, scale, lifetime, materialName, flags));
}

void FX_QueueDiscreteLine(const Vector &start, const Vector &direction, float speed, float length, float clipLength,
	float scale, float lifetime, const char *materialName)
{
	clienteffects->QueueEffect(
		new CFXDiscreetLine("Line", start, direction, speed, length, clipLength, scale, lifetime, materialName));
}

void FX_QueueQuadRecord(const FXQuadRecord &data)
{
	// The quad copies the material pointer without adding a reference and later releases it.
	// Queueing the same record twice therefore needs a second reference.
	clienteffects->QueueEffect(new CFXQuad(data));
}

void FX_QueueQuad(const Vector &origin, const Vector &normal, float startScale, float endScale, float scaleBias,
	float startAlpha, float endAlpha, float alphaBias, float yaw, float yawRate, const Vector &colour, float lifetime,
	const char *materialName, int flags)
{
	FXQuadRecord data;
	data.m_uiFlags = flags;
	data.m_pMaterial = ReferencedEffectMaterial(materialName);
	data.m_vecOrigin = origin;
	data.m_vecNormal = normal;
	data.m_flStartScale = startScale;
	data.m_flEndScale = endScale;
	data.m_flDieTime = lifetime;
	data.m_flLifeTime = 0.0f;
	data.m_flStartAlpha = startAlpha;
	data.m_flEndAlpha = endAlpha;
	data.m_Color = colour;
	data.m_flYaw = yaw;
	data.m_flDeltaYaw = yawRate;
	data.m_flScaleBias = scaleBias;
	data.m_flAlphaBias = alphaBias;
	FX_QueueQuadRecord(data);
}

void FX_DrawLineFade(const Vector &start, const Vector &end, float width, IMaterial *material,
	const unsigned char *colour, float fadeLength)
{
	if (!g_pActiveMaterialSystem)
		return;
	const Vector line = end - start;
	const float length = line.Length();
	// Fractions along the line where the solid part begins and ends. A length of 100 with a fade
	// of 10 gives 0.1 and 0.9; a fade of 40 is held to 0.25 and 0.75. A zero-length line keeps
	// these defaults, avoiding the division.
	float f = 0.25f, g = 0.75f;
	if (length > 0.0f)
	{
		f = fadeLength / length;
		if (f > 0.25f)
			f = 0.25f;
		else
		{
			f = std::max(f, 0.0f);
			g = 1.0f - f;
		}
	}
	const Vector side = FacingSide(line, end - ActiveViewOrigin());
	const Vector a = start + line * f, b = start + line * g;
	// Vertex 0 and 7 are the pointed tips; 1 to 3 and 4 to 6 are the centre and two edges at each
	// inner cut. The index table depends on this order: two triangles for each tip and four for
	// the middle.
	const struct
	{
		Vector m_Position;
		float m_U, m_V;
		bool m_bFaded;
	} vertices[8] = {{start, 0.5f, 0.0f, true}, {a, 0.5f, f, false}, {a - side * width, 1.0f, f, false},
		{a + side * width, 0.0f, f, false}, {b, 0.5f, g, false}, {b - side * width, 1.0f, g, false},
		{b + side * width, 0.0f, g, false}, {end, 0.5f, 1.0f, true}};
	static const int kIndices[24] = {0, 2, 1, 0, 1, 3, 7, 4, 5, 7, 6, 4, 1, 4, 6, 1, 6, 3, 1, 5, 4, 1, 2, 5};

	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginIndexedMesh(mesh, MATERIAL_TRIANGLES, 8, 24);
	for (const auto &vertex : vertices)
	{
		builder.SetPosition(vertex.m_Position);
		builder.SetTexCoord2f(0, vertex.m_U, vertex.m_V);
		if (vertex.m_bFaded)
			builder.SetColor4ub(0, 0, 0, 0);
		else
			builder.SetColor4ub(colour[0], colour[1], colour[2], colour[3]);
		builder.NextVertex();
	}
	for (int index : kIndices)
		builder.AddIndex(index);
	builder.FinishMesh(true);
}

C_EnvelopeFX::~C_EnvelopeFX()
{
	// The leaf system was registered with a pointer to this object, so the record must go before
	// the object does.
	if (CClientLeafSystem *leafSystem = ClientLeafSystem())
		leafSystem->RemoveRenderableRecord(m_hRenderHandle);
}

const Matrix3x4 &C_EnvelopeFX::GetRenderToWorldMatrix()
{
	// One matrix shared by all effects and overwritten on each call; copy it if it must outlast
	// the next call. It holds translation only.
	static Matrix3x4 s_Transform;
	SetIdentityMatrix3x4(s_Transform);
	for (int axis = 0; axis < 3; ++axis)
		s_Transform[axis][3] = m_vecEffectOrigin[axis];
	return s_Transform;
}

void C_EnvelopeFX::Update()
{
	CClientLeafSystem *leafSystem = ClientLeafSystem();
	if (!leafSystem)
		return;
	// EffectInit, EffectShutdown and SetEffectOrigin only store state, so their changes reach the
	// leaf system here. The handle decides between a first registration and a move, which avoids
	// registering twice.
	if (!m_bActive)
		leafSystem->RemoveRenderableRecord(m_hRenderHandle);
	else if (m_hRenderHandle == INVALID_CLIENT_RENDER_HANDLE)
		leafSystem->RegisterRenderable(this, RENDER_GROUP_TRANSLUCENT_ENTITY);
	else
		leafSystem->MarkRenderableMoved(m_hRenderHandle);
}

void C_EnvelopeFX::EffectInit(int modelIndex, int attachment)
{
	m_nModelIndex = modelIndex;
	m_nAttachment = attachment;
	m_bActive = true;
	m_flElapsedTime = 0.0f;
}

void C_EnvelopeFX::EffectShutdown()
{
	m_bActive = false;
	m_flElapsedTime = 0.0f;
}
