/*
 * Loads a sprite's frames from a material or an .avi video, reports its frame extents, and draws
 * single frames as screen quads. LoadFromFile has to succeed before a quad can be drawn, since it
 * sets m_pMaterial; Release undoes it. A 2-D draw runs through DrawFrameRect, which cuts by the
 * sub-rectangle, then by the scissor, then selects the frame and emits four corners. The tint is
 * kept per sprite, while the scissor is one static shared by all of them. Frame and render mode
 * are written into material variables and stay there until written again.
 */
#include "client/effects/spritemodeldata.h"

#include <strings.h>

#include <cstring>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/world/meshbuilder.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "tier1/appsystems.h"

namespace
{
constexpr const char *kTextureGroup = "ClientEffect textures";
constexpr int kRenderModeAdditive = 5;
constexpr int kRenderModeTransTexture = 2;

struct SpriteScissor
{
	int x, y, width, height;
	bool enabled;
};
SpriteScissor s_Scissor = {0, 0, 0, 0, false};

// The material's defined variable of that name, or null.
IMaterialVar *DefinedVar(IMaterial *material, const char *name)
{
	// Accepting null here lets ApplyFrame, ApplyRenderMode and QueryOrientation run without a
	// loaded material: they find no variable and change nothing.
	if (!material)
		return nullptr;
	// The found flag decides, not the pointer, because FindVar can return a placeholder variable
	// for a name the material does not define.
	bool found = false;
	IMaterialVar *var = material->FindVar(name, &found, false);
	return found ? var : nullptr;
}

// A dot before the last slash belongs to a directory: "clips.avi/smoke" is no video, while
// "clips/smoke.AVI" is one, as case is ignored.
bool HasAviExtension(const char *name)
{
	const char *dot = strrchr(name, '.');
	const char *slash = strrchr(name, '/');
	if (!dot || (slash && slash > dot))
		return false;
	return strcasecmp(dot + 1, "avi") == 0;
}

int ClampInt(int value, int low, int high)
{
	return value < low ? low : (value > high ? high : value);
}
} // namespace

// The handle has to start as AVIMATERIAL_INVALID and the material as null, because HasVideoSource
// and Release decide by them what there is to use or drop.
CSpriteModelData::CSpriteModelData()
	: m_hAVIMaterial(AVIMATERIAL_INVALID), m_nWidth(1), m_nHeight(1), m_nFrameCount(1), m_pMaterial(nullptr),
	  m_nOrientation(0), m_Tint{0, 0, 0}, m_flUp(0.0f), m_flDown(0.0f), m_flLeft(0.0f), m_flRight(0.0f)
{
}

bool CSpriteModelData::LoadFromFile(const char *fileName)
{
	// Resetting first means that a load that finds no source reports a single 1 by 1 frame instead
	// of sizes from an earlier load.
	m_hAVIMaterial = AVIMATERIAL_INVALID;
	m_nFrameCount = 1;
	m_nHeight = 1;
	m_nWidth = 1;
	if (!fileName)
		return false;
	IMaterial *material = nullptr;
	if (HasAviExtension(fileName))
	{
		if (!avi)
			return false;
		m_hAVIMaterial = avi->CreateAVIMaterial(fileName, fileName, "GAME");
		if (m_hAVIMaterial == AVIMATERIAL_INVALID)
			return false;
		material = avi->GetMaterial(m_hAVIMaterial);
		avi->GetFrameSize(m_hAVIMaterial, &m_nWidth, &m_nHeight);
		m_nFrameCount = avi->GetFrameCount(m_hAVIMaterial);
	}
	else if (g_pActiveMaterialSystem)
	{
		material = g_pActiveMaterialSystem->FindMaterial(fileName, kTextureGroup, true, nullptr);
		if (material)
		{
			m_nWidth = material->GetMappingWidth();
			m_nHeight = material->GetMappingHeight();
			m_nFrameCount = material->GetNumAnimationFrames();
		}
	}
	if (!material)
		return false;
	// The pointer is stored and its reference taken together, after the last failure exit, so
	// Release drops exactly one reference for a set m_pMaterial.
	m_pMaterial = material;
	m_pMaterial->IncrementReferenceCount();

	IMaterialVar *orientation = DefinedVar(m_pMaterial, "$spriteorientation");
	m_nOrientation = orientation ? orientation->GetIntValue() : 0;

	// The origin is a fraction of the frame, by default its centre. A vector with one component
	// replaces only the X value and leaves Y at 0.5.
	float originX = 0.5f;
	float originY = 0.5f;
	IMaterialVar *origin = DefinedVar(m_pMaterial, "$spriteorigin");
	if (origin && origin->GetType() == MATERIAL_VAR_TYPE_VECTOR)
	{
		float values[4] = {0.5f, 0.5f, 0.0f, 0.0f};
		origin->GetVecValue(values, origin->VectorSize() < 2 ? origin->VectorSize() : 2);
		originX = values[0];
		originY = values[1];
	}
	// Up and right are positive, and each pair spans the full frame. A 64 by 32 frame with origin
	// (0.5, 0.5) gives up 16, down -16, left -32, right 32; an origin Y of 0 gives up 0, down -32.
	m_flUp = originY * static_cast<float>(m_nHeight);
	m_flDown = m_flUp - static_cast<float>(m_nHeight);
	m_flLeft = -static_cast<float>(m_nWidth) * originX;
	m_flRight = m_flLeft + static_cast<float>(m_nWidth);
	return true;
}

// Both members are reset once dropped, so a second call does nothing.
void CSpriteModelData::Release()
{
	if (m_hAVIMaterial != AVIMATERIAL_INVALID)
	{
		if (avi)
			avi->DestroyAVIMaterial(m_hAVIMaterial);
		m_hAVIMaterial = AVIMATERIAL_INVALID;
	}
	if (m_pMaterial)
	{
		m_pMaterial->DecrementReferenceCount();
		m_pMaterial = nullptr;
	}
}

void CSpriteModelData::GetTextureBounds(float *minU, float *minV, float *maxU, float *maxV)
{
	*maxU = 1.0f;
	*maxV = 1.0f;
	// A video may fill only part of its texture, so its maximum coordinates come from the video
	// system. The inset is applied after that: for a material 64 wide, U runs from 0.0078125 to
	// 0.9921875.
	if (HasVideoSource() && avi)
		avi->GetTexCoordRange(m_hAVIMaterial, maxU, maxV);
	*minU = m_nWidth != 0 ? 0.5f / static_cast<float>(m_nWidth) : 0.5f;
	*minV = m_nHeight != 0 ? 0.5f / static_cast<float>(m_nHeight) : 0.5f;
	*maxU -= *minU;
	*maxV -= *minV;
}

void CSpriteModelData::ApplyFrame(float frame)
{
	// A video's frame is chosen through its handle, so "$frame" is left untouched for it.
	if (HasVideoSource())
	{
		if (avi)
			avi->SetFrame(m_hAVIMaterial, frame);
		return;
	}
	if (IMaterialVar *var = DefinedVar(m_pMaterial, "$frame"))
		var->SetFloatValue(frame);
}

void CSpriteModelData::ApplyRenderMode(int renderMode)
{
	IMaterialVar *var = DefinedVar(m_pMaterial, "$spriteRenderMode");
	// Comparing first avoids a state rebuild on each draw in an unchanged mode. A found variable
	// also proves that m_pMaterial is set for the call below.
	if (!var || var->GetIntValue() == renderMode)
		return;
	var->SetIntValue(renderMode);
	m_pMaterial->RecomputeStateSnapshots();
}

// Reads the material again on each call, unlike GetOrientation, which returns the value stored at
// load.
int CSpriteModelData::QueryOrientation()
{
	IMaterialVar *var = DefinedVar(m_pMaterial, "$spriteorientation");
	return var ? var->GetIntValue() : 0;
}

void CSpriteModelData::ApplyAdditiveMode(bool additive)
{
	ApplyRenderMode(additive ? kRenderModeAdditive : kRenderModeTransTexture);
}

// Stored unclamped: a red of 300 comes back as 300 from GetTint but is drawn as 255.
void CSpriteModelData::StoreTint(int r, int g, int b)
{
	m_Tint[0] = r;
	m_Tint[1] = g;
	m_Tint[2] = b;
}

void CSpriteModelData::GetTint(Vector &tint) const
{
	tint.Init(static_cast<float>(m_Tint[0]), static_cast<float>(m_Tint[1]), static_cast<float>(m_Tint[2]));
}

void CSpriteModelData::DrawFrameRect(int frame, int x, int y, int width, int height, const SpriteRect *subRect)
{
	float minU = 0.0f, minV = 0.0f, maxU = 1.0f, maxV = 1.0f;
	// The sub-rectangle goes first because it changes width and height, which the scissor then
	// cuts. When it is rejected nothing has been written, so the full frame stays selected. Note
	// that this helper takes both U values before the V values, unlike the clip helper.
	if (subRect)
		SpriteSubRectToTexCoords(subRect, height, *this, minU, maxU, minV, maxV, width);
	if (s_Scissor.enabled && !ClipQuadToSpriteScissor(x, y, width, height, minU, minV, maxU, maxV))
		return;
	ApplyFrame(static_cast<float>(frame));
	if (!g_pActiveMaterialSystem || !m_pMaterial)
		return;
	g_pActiveMaterialSystem->Bind(m_pMaterial);
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, m_pMaterial);
	if (!mesh)
		return;
	const uint8 r = static_cast<uint8>(ClampInt(m_Tint[0], 0, 255));
	const uint8 g = static_cast<uint8>(ClampInt(m_Tint[1], 0, 255));
	const uint8 b = static_cast<uint8>(ClampInt(m_Tint[2], 0, 255));
	// The corners run around the quad from the top left, and every one carries x, y, u, v.
	const float corners[4][4] = {
		{static_cast<float>(x), static_cast<float>(y), minU, minV},
		{static_cast<float>(x + width), static_cast<float>(y), maxU, minV},
		{static_cast<float>(x + width), static_cast<float>(y + height), maxU, maxV},
		{static_cast<float>(x), static_cast<float>(y + height), minU, maxV},
	};
	MeshBuilder builder;
	builder.BeginMesh(mesh, 7, 1);
	for (const auto &corner : corners)
	{
		builder.SetColor4ub(r, g, b, 255);
		builder.SetTexCoord2f(0, corner[2], corner[3]);
		builder.SetPosition3f(corner[0], corner[1], 0.0f);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

void CSpriteModelData::DrawFrameAtNativeSize(int frame, int x, int y, const SpriteRect *subRect)
{
	DrawFrameRect(frame, x, y, m_nWidth, m_nHeight, subRect);
}

// ---------------------------------------------------------------------------
// The 2-D scissor rectangle and rectangle helpers

void SetSpriteScissor(int x, int y, int width, int height)
{
	const int screenWidth = QueryScreenWidth();
	const int screenHeight = QueryScreenHeight();
	// The position is clamped before the size, since the room left depends on it: on a screen 1920
	// wide, x 1800 with width 300 keeps a width of 120.
	s_Scissor.x = ClampInt(x, 0, screenWidth);
	s_Scissor.y = ClampInt(y, 0, screenHeight);
	s_Scissor.width = ClampInt(width, 0, screenWidth - s_Scissor.x);
	s_Scissor.height = ClampInt(height, 0, screenHeight - s_Scissor.y);
	s_Scissor.enabled = true;
}

void ClearSpriteScissor()
{
	s_Scissor = {0, 0, 0, 0, false};
}

bool GetSpriteScissor(int &x, int &y, int &width, int &height)
{
	x = s_Scissor.x;
	y = s_Scissor.y;
	width = s_Scissor.width;
	height = s_Scissor.height;
	return s_Scissor.enabled;
}

bool IsSpriteRectValid(const SpriteRect &rect)
{
	return rect.left < rect.right && rect.top < rect.bottom;
}

bool IntersectSpriteRects(SpriteRect *out, const SpriteRect &a, const SpriteRect &b)
{
	SpriteRect scratch;
	SpriteRect &result = out ? *out : scratch;
	result.left = a.left > b.left ? a.left : b.left;
	result.right = a.right < b.right ? a.right : b.right;
	// Edges that only touch count as empty. On this exit top and bottom have not been written, so
	// out is meaningful only after true.
	if (result.left >= result.right)
		return false;
	result.top = a.top > b.top ? a.top : b.top;
	result.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
	return result.top < result.bottom;
}

// Width and height are read as the limits of the cut and then overwritten with its size. Columns
// 40 to 100 with a width of 64 become 40 to 64, width 24. The half texel inset keeps sampling
// inside the cut.
bool SpriteSubRectToTexCoords(const SpriteRect *subRect, int &height, const CSpriteModelData &sprite, float &minU,
	float &maxU, float &minV, float &maxV, int &width)
{
	if (!subRect || !IsSpriteRectValid(*subRect))
		return false;
	const SpriteRect frame = {0, width, 0, height};
	SpriteRect cut;
	if (!IntersectSpriteRects(&cut, *subRect, frame))
		return false;
	width = cut.right - cut.left;
	height = cut.bottom - cut.top;
	const float spriteWidth = static_cast<float>(sprite.GetWidth());
	const float spriteHeight = static_cast<float>(sprite.GetHeight());
	minU = (static_cast<float>(cut.left) + 0.5f) / spriteWidth;
	maxU = (static_cast<float>(cut.right) - 0.5f) / spriteWidth;
	minV = (static_cast<float>(cut.top) + 0.5f) / spriteHeight;
	maxV = (static_cast<float>(cut.bottom) - 0.5f) / spriteHeight;
	return true;
}

bool ClipQuadToSpriteScissor(int &x, int &y, int &width, int &height, float &minU, float &minV, float &maxU,
	float &maxV)
{
	// Also keeps the divisions below from dividing by zero.
	if (width == 0 || height == 0)
		return false;
	const SpriteRect quad = {x, x + width, y, y + height};
	const SpriteRect scissor = {s_Scissor.x, s_Scissor.x + s_Scissor.width, s_Scissor.y, s_Scissor.y + s_Scissor.height};
	SpriteRect cut;
	if (!IntersectSpriteRects(&cut, quad, scissor))
		return false;
	// The rates need the old width and height, so they are taken before those are overwritten. A
	// quad at x 10, width 100, U 0 to 1, cut by a scissor from 0 to 60 loses 50 units at 0.01
	// each: maxU becomes 0.5 and width 50.
	const float uPerUnit = (maxU - minU) / static_cast<float>(width);
	const float vPerUnit = (maxV - minV) / static_cast<float>(height);
	minU += uPerUnit * static_cast<float>(cut.left - quad.left);
	maxU -= uPerUnit * static_cast<float>(quad.right - cut.right);
	minV += vPerUnit * static_cast<float>(cut.top - quad.top);
	maxV -= vPerUnit * static_cast<float>(quad.bottom - cut.bottom);
	x = cut.left;
	y = cut.top;
	width = cut.right - cut.left;
	height = cut.bottom - cut.top;
	return true;
}
