/*
 * Turns a sprite model into one textured quad. DrawSprite checks the model, settles the position,
 * works out the blend, asks GetSpriteAxes for the orientation and hands everything to
 * DrawSpriteModel, which binds the material and writes the vertices. For glows the blend comes
 * from the virtual GlowBlend, which may also change the scale used for the quad. The blend is set
 * on the shared render view, so it outlasts the call.
 */
#include "client/world/spriterenderer.h"

#include <algorithm>
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/spritemodeldata.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imodelinfo.h"
#include "engine/ivrenderview.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

// 0 draws no sprites, 2 draws them with the wireframe material, other values draw normally.
ConVar r_drawsprites("r_drawsprites", "1", FCVAR_CHEAT);

namespace
{
constexpr int kRenderModeNormal = 0;
constexpr int kRenderModeGlow = 3;
constexpr int kRenderModeWorldGlow = 9;
constexpr int kRenderFxSpotlight = 14;
// cos(1 degree): a direction this close to vertical gives no upright axes.
constexpr float kNearVertical = 0.999848f;

Vector Normalized(const Vector &v)
{
	// A zero vector comes back unchanged, which avoids a division by zero.
	const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
	return length > 0.0f ? v * (1.0f / length) : v;
}

// Upright axes around a horizontal direction d: right = (d.y, -d.x, 0).
bool UprightAxes(const Vector &d, Vector &forward, Vector &right, Vector &up)
{
	// On failure the three outputs are left untouched, so the caller must have set them
	// beforehand. Close to vertical, the horizontal part of d is too short to give a steady right
	// vector.
	if (d.z > kNearVertical || d.z < -kNearVertical)
		return false;
	up.Init(0.0f, 0.0f, 1.0f);
	// Only the horizontal part of d counts: d = (1, 0, 0) gives right (0, -1, 0) and forward (1,
	// 0, 0), and tilting d up or down changes neither.
	right = Normalized(Vector(d.y, -d.x, 0.0f));
	forward.Init(-right.y, right.x, 0.0f);
	return true;
}
} // namespace

float SpriteAspectRatio(const CSpriteModelData *sprite)
{
	if (!sprite)
		return 1.0f;
	// Absolute differences make the ratio independent of which edge has the larger coordinate; 64
	// wide by 32 high gives 2. A zero extent falls back to 1 and never divides.
	const float height = std::fabs(sprite->GetDown() - sprite->GetUp());
	const float width = std::fabs(sprite->GetRight() - sprite->GetLeft());
	return width != 0.0f && height != 0.0f ? width / height : 1.0f;
}

float StandardGlowBlend(const PixelVisQueryParams &params, PixelVisHandle *handle, int renderMode,
	int renderEffects, int alpha, float *scale)
{
	const float visible = QueryPixelVisibility(params, handle);
	if (!(visible > 0.0f))
		return 0.0f;
	// The distance from the view (scaled by the local player's zoom), without
	// a trace.
	const float distance = GlowDistanceFromView(params.m_vecPosition, false);
	// Also protects the division by the squared distance below.
	if (!(distance > 0.0f))
		return 0.0f;
	// Leaves before the scale is touched, so this effect does not grow with distance: half visible
	// with alpha 128 gives 0.5 x 128 / 255, about 0.25.
	if (renderEffects == kRenderFxSpotlight)
		return visible * static_cast<float>(alpha) / 255.0f;
	// 1440000 is 1200 squared: full strength up to 1200 units, then inverse square, so 2400 units
	// gives 0.25.
	const float fade = std::clamp(1440000.0f / (distance * distance), 0.0f, 1.0f);
	if (renderMode != kRenderModeWorldGlow)
	{
		// A zero scale counts as 1. The factor 0.005 is 1/200, so a scale of 1 stays 1 at 200
		// units and becomes 3 at 600, which keeps the glow about the same size on screen.
		if (*scale == 0.0f)
			*scale = 1.0f;
		*scale = distance * *scale * 0.005f;
	}
	return fade * visible;
}

float C_SpriteRenderer::GlowBlend(CSpriteModelData *sprite, const Vector &origin, int renderMode, int renderEffects,
	int alpha, float *scale)
{
	return ProxyGlowBlend(2.0f, sprite, origin, renderMode, renderEffects, alpha, scale);
}

float C_SpriteRenderer::ProxyGlowBlend(float proxySize, CSpriteModelData *sprite, const Vector &origin,
	int renderMode, int renderEffects, int alpha, float *scale)
{
	PixelVisQueryParams params;
	params.m_vecPosition = origin;
	params.m_flProxySize = proxySize;
	params.m_flProxyAspect = SpriteAspectRatio(sprite);
	params.m_flFadeTime = 0.0625f;
	params.m_bSizeInScreenspace = false;
	// The handle is a member passed by address, so this renderer's draws share one visibility
	// query; a second renderer has its own.
	return StandardGlowBlend(params, &m_QueryHandle, renderMode, renderEffects, alpha, scale);
}

void GetSpriteAxes(int type, const Vector &origin, const QAngle &angles, Vector &forward, Vector &right, Vector &up)
{
	const float roll = angles[2];
	// Type 2 ignores the roll, so a rolled sprite is handled as type 4. With a roll of 0, type 4
	// would give the same axes as type 2.
	if (type == 2 && roll != 0.0f)
		type = 4;
	switch (type)
	{
	case 0:
		UprightAxes(ActiveViewForward(), forward, right, up);
		break;
	case 1:
		UprightAxes(Normalized(origin * -1.0f), forward, right, up);
		break;
	case 2:
		forward = ActiveViewForward();
		right = ActiveViewRight();
		up = ActiveViewUp();
		break;
	case 3:
		AnglesToVectors(angles, &forward, &right, &up);
		break;
	case 4:
	{
		// Turns the view's right and up about the view direction: a roll of 90 degrees makes right
		// the view's up and up the reverse of the view's right.
		const float r = roll * static_cast<float>(M_PI) / 180.0f;
		const float s = std::sin(r), c = std::cos(r);
		forward = ActiveViewForward();
		right = ActiveViewUp() * s + ActiveViewRight() * c;
		up = ActiveViewUp() * c - ActiveViewRight() * s;
		break;
	}
	default:
		Warning("GetSpriteAxes: Bad sprite type %d\n", type);
		break;
	}
}

void DrawSpriteModel(C_BaseEntity *entity, CSpriteModelData *sprite, const Vector &origin, float scale, float frame,
	int renderMode, int red, int green, int blue, int alpha, const Vector &, const Vector &right, const Vector &up,
	float hdrColourScale)
{
	// A scale of 0 or less draws at natural size, not as an empty quad.
	const float s = scale > 0.0f ? scale : 1.0f;
	// DrawSprite sets the blend only for the other render modes, so a normal sprite has to clear
	// what an earlier draw left behind.
	if (renderMode == kRenderModeNormal && render)
		render->SetBlend(1.0f);
	if (!sprite || !sprite->GetMaterial() || !g_pActiveMaterialSystem)
		return;
	sprite->ApplyRenderMode(renderMode);
	sprite->ApplyFrame(frame);

	IMaterial *material = sprite->GetMaterial();
	if (mat_wireframe.GetInt() != 0 || r_drawsprites.GetInt() == 2)
	{
		g_pActiveMaterialSystem->Bind(
			g_pActiveMaterialSystem->FindMaterial("debug/debugspritewireframe", "Other textures", true, nullptr), nullptr);
	}
	else
	{
		g_pActiveMaterialSystem->Bind(material, entity ? entity->GetRenderObject() : nullptr);
	}
	bool found = false;
	if (IMaterialVar *hdr = material->FindVar("$HDRCOLORSCALE", &found, false); hdr && found)
		hdr->SetVecValue(hdrColourScale, hdrColourScale, hdrColourScale);

	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true);
	if (!mesh)
		return;
	float s0, t0, s1, t1;
	sprite->GetTextureBounds(&s0, &t0, &s1, &t1);
	const auto clampByte = [](int c) { return static_cast<uint8>(std::clamp(c, 0, 255)); };
	const uint8 r = clampByte(red), g = clampByte(green), b = clampByte(blue), a = clampByte(alpha);
	// The four extents are signed offsets from the origin along up and right, which is why all of
	// them are added, down and left included.
	const Vector bottom = up * (s * sprite->GetDown()), top = up * (s * sprite->GetUp());
	const Vector left = right * (s * sprite->GetLeft()), rightEdge = right * (s * sprite->GetRight());
	const struct
	{
		Vector m_Position;
		// The corners run around the quad from bottom left through top left and top right to
		// bottom right; t1 belongs to the bottom edge.
		float m_S, m_T;
	} corners[4] = {{origin + bottom + left, s0, t1}, {origin + top + left, s0, t0},
		{origin + top + rightEdge, s1, t0}, {origin + bottom + rightEdge, s1, t1}};

	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	for (const auto &corner : corners)
	{
		builder.SetColor4ub(r, g, b, a);
		builder.SetTexCoord2f(0, corner.m_S, corner.m_T);
		builder.SetPosition(corner.m_Position);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

int C_SpriteRenderer::DrawSprite(C_BaseEntity *entity, const EngineModel *model, const Vector &origin,
	const QAngle &angles, float frame, C_BaseEntity *attachedTo, int attachment, int renderMode, int renderEffects,
	int brightness, int red, int green, int blue, float scale, float hdrColourScale)
{
	CVProfScope scope("C_SpriteRenderer::DrawSprite", 0, "Particle/Effect Rendering");
	// The type test must come before the cast below, which is valid only for the extra data of a
	// sprite model.
	if (r_drawsprites.GetInt() == 0 || !model || !modelinfoclient ||
		modelinfoclient->GetModelType(model) != MODEL_TYPE_SPRITE)
		return 0;
	auto *sprite = static_cast<CSpriteModelData *>(modelinfoclient->GetModelExtraData(model));
	if (!sprite)
		return 0;

	Vector position = origin;
	if (attachedTo)
	{
		// A sprite on a view model is not reflected.
		if (ActiveViewId() == VIEW_ID_REFLECTION)
		{
			const int group = attachedTo->ChooseRenderGroup();
			if (group == RENDER_GROUP_VIEW_MODEL_OPAQUE || group == RENDER_GROUP_VIEW_MODEL_TRANSLUCENT)
				return 0;
		}
		Vector placed;
		QAngle placedAngles;
		// When the attachment cannot be placed, the sprite stays at the given origin.
		if (attachedTo->GetAttachmentPlacement(attachment, placed, placedAngles))
			position = placed;
	}

	if (renderMode != kRenderModeNormal)
	{
		float blend = render ? render->GetBlend() : 1.0f;
		if (renderMode == kRenderModeGlow || renderMode == kRenderModeWorldGlow)
		{
			// The scale goes in by address and comes back enlarged for a mode 3 glow. The colours
			// are then multiplied by the blend: red 200 at blend 0.25 becomes 50.
			blend *= GlowBlend(sprite, position, renderMode, renderEffects, brightness, &scale);
			red = static_cast<int>(static_cast<float>(red) * blend);
			green = static_cast<int>(static_cast<float>(green) * blend);
			blue = static_cast<int>(static_cast<float>(blue) * blend);
		}
		if (render)
			render->SetBlend(blend);
		// Nothing would show at a blend of 0, so the axes and the mesh are skipped.
		if (!(blend > 0.0f))
			return 0;
	}

	Vector forward, right, up;
	// Defaults for the cases where GetSpriteAxes sets nothing, such as an upright sprite seen from
	// almost straight above; without them the quad would be built from unset vectors.
	forward.Init(1.0f, 0.0f, 0.0f);
	right.Init(0.0f, -1.0f, 0.0f);
	up.Init(0.0f, 0.0f, 1.0f);
	GetSpriteAxes(sprite->QueryOrientation(), origin, angles, forward, right, up);
	DrawSpriteModel(entity, sprite, position, scale, frame, renderMode, red, green, blue, brightness, forward, right,
		up, hdrColourScale);
	return 1;
}
