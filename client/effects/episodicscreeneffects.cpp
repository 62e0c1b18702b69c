/*
 * Draws two full-screen effects, a stun and an intro blur, by feeding the screen's own picture
 * back into it. Both are registered by name while the library loads, and SetParameters starts
 * their clocks from key values. Each Render blends the frame grabbed last time over the screen and
 * then grabs the result, so trails build up from draw to draw. m_bNewFrame makes the first draw
 * grab the screen beforehand, as the texture would otherwise still hold an unrelated picture.
 */
#include "client/effects/episodicscreeneffects.h"

#include <algorithm>
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/effects/effectprecache.h"
#include "client/view/rendertargets.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "engine/ivrenderview.h"
#include "game_shared/util/gametime.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// The null ends the list. The names must match the ones the two Render methods look up.
const char *const kEpisodicScreenMaterials[] = {"effects/stun", "effects/introblur", nullptr};
CClientEffectMaterials PrecacheEffectEpScreenspace(kEpisodicScreenMaterials);

CStunEffect s_StunEffect;
CEP1IntroEffect s_IntroEffect;
ScreenEffectRegistration s_StunRegistration("episodic_stun", &s_StunEffect);
ScreenEffectRegistration s_IntroRegistration("episodic_intro", &s_IntroEffect);

// Tells a key that is absent from one that is set to 0; null parameters count as having no keys.
bool HasKey(KeyValues *params, const char *key)
{
	return params && params->GetValueType(key) != KeyValues::TYPE_NONE;
}

// Pushes identity view and projection matrices for the effect's draw and
// pops them when it ends.
class CIdentityMatrices
{
public:
	explicit CIdentityMatrices(IMaterialSystem *materials) : m_pMaterials(materials)
	{
		// Each mode has a stack of its own, so the mode is chosen before the push. Without the
		// push, loading the identity would lose the caller's matrix.
		for (MaterialMatrixMode_t mode : {MATERIAL_VIEW, MATERIAL_PROJECTION})
		{
			m_pMaterials->MatrixMode(mode);
			m_pMaterials->PushMatrix();
			m_pMaterials->LoadIdentity();
		}
	}
	~CIdentityMatrices()
	{
		for (MaterialMatrixMode_t mode : {MATERIAL_VIEW, MATERIAL_PROJECTION})
		{
			m_pMaterials->MatrixMode(mode);
			m_pMaterials->PopMatrix();
		}
	}
	// A copy would pop the same matrices a second time.
	CIdentityMatrices(const CIdentityMatrices &) = delete;
	CIdentityMatrices &operator=(const CIdentityMatrices &) = delete;

private:
	IMaterialSystem *m_pMaterials;
};

// Points the material's base texture at the frame texture and copies the
// view's rectangle of the current target into it.
void GrabFrame(IMaterialSystem *materials, IMaterial *material, ITexture *frame, int x, int y, int width, int height)
{
	// A material without this variable keeps the texture it has, and the frame is still copied.
	bool found = false;
	if (IMaterialVar *base = material->FindVar("$basetexture", &found, false); found && base)
		base->SetTextureValue(frame);
	const Rect_t rect{x, y, width, height};
	materials->CopyRenderTargetToTextureEx(frame, &rect, nullptr);
}

void DrawFade(IMaterial *material, unsigned char alpha)
{
	const uint8 colour[4] = {255, 255, 255, alpha};
	if (render)
		render->ViewDrawFade(colour, material);
}

// The effect's material (kept loaded by the precache list), looked up at
// each draw so that no pointer outlives the material system; null when it
// is missing.
IMaterial *EffectMaterial(IMaterialSystem *materials, const char *name)
{
	IMaterial *material = materials->FindMaterial(name, "ClientEffect textures", false, nullptr);
	return material && !material->IsErrorMaterial() ? material : nullptr;
}

int TextureWidth(ITexture *texture)
{
	return texture ? texture->GetActualWidth() : 0;
}
int TextureHeight(ITexture *texture)
{
	return texture ? texture->GetActualHeight() : 0;
}
} // namespace

CStunEffect *StunEffect()
{
	return &s_StunEffect;
}

CEP1IntroEffect *IntroEffect()
{
	return &s_IntroEffect;
}

// ---------------------------------------------------------------------------
// Stun.

void CStunEffect::Init()
{
	m_pFrameTexture = nullptr;
	m_flDuration = 0.0f;
	m_flEndTime = 0.0f;
	m_bNewFrame = false;
}

void CStunEffect::SetParameters(KeyValues *params)
{
	if (!HasKey(params, "duration"))
		return;
	m_flDuration = params->ReadFloat("duration");
	// Asks for a fresh grab, so a stun that follows another starts from the present screen and not
	// from the trails of the last one.
	m_bNewFrame = true;
	m_flEndTime = Now() + m_flDuration;
}

void CStunEffect::Render(int x, int y, int width, int height)
{
	const float now = Now();
	IMaterialSystem *materials = g_pActiveMaterialSystem;
	if (m_flEndTime < now || !materials)
		return;
	IMaterial *material = EffectMaterial(materials, "effects/stun");
	if (!material)
		return;
	// Taken again at every draw: the render targets hold their own references
	// and let them go with the material system, and a texture kept from an
	// earlier one would outlive it (the effect itself lives as long as the
	// library).
	m_pFrameTexture = GetPowerOfTwoFrameBufferTexture();
	if (!m_pFrameTexture)
		return;

	CIdentityMatrices identity(materials);
	if (m_bNewFrame)
	{
		GrabFrame(materials, material, m_pFrameTexture, x, y, width, height);
		materials->SetFrameBufferCopyTexture(m_pFrameTexture);
		m_bNewFrame = false;
	}
	// The strength left; a duration of 0 counts as spent.
	const float p = m_flDuration > 0.0f ? (m_flEndTime - now) / m_flDuration : 0.0f;
	// The strength falls from 1 to 0, so the alpha starts at 150 and is 75 half way through. The
	// clamp comes before the cast because converting a float outside the byte's range is
	// undefined.
	const unsigned char alpha = static_cast<unsigned char>(std::clamp(std::trunc(150.0f * p), 0.0f, 255.0f));
	DrawFade(material, alpha);

	if (g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetDXSupportLevel() >= 80)
	{
		// A sideways sway in whole pixels that dies down with the strength: up to 32 at the start,
		// up to 16 half way. The cosine inside the cosine makes the swing uneven.
		const int offset = static_cast<int>(std::clamp(
			std::trunc(p * 32.0f * std::cos(10.0f * now * std::cos(2.0f * now))), -32.0f, 32.0f));
		const int textureWidth = TextureWidth(m_pFrameTexture);
		const int textureHeight = TextureHeight(m_pFrameTexture);
		// The old frame is drawn twice, once shifted by the sway and once in place with a fade in
		// between, which gives a double image.
		materials->DrawScreenSpaceRectangle(material, x + offset, y, width, height, 0.0f, 0.0f,
			static_cast<float>(textureWidth - 1), static_cast<float>(textureHeight - 1), textureWidth, textureHeight);
		DrawFade(material, alpha);
		materials->DrawScreenSpaceRectangle(material, x, y, width, height, 0.0f, 0.0f,
			static_cast<float>(textureWidth - 1), static_cast<float>(textureHeight - 1), textureWidth, textureHeight);
	}
	GrabFrame(materials, material, m_pFrameTexture, x, y, width, height);
}

// ---------------------------------------------------------------------------
// Intro.

void CEP1IntroEffect::Init()
{
	m_pFrameTexture = nullptr;
	m_flDuration = 0.0f;
	// 0 stands for no duration given yet, and Render draws nothing while it is there.
	m_flEndTime = 0.0f;
	m_bNewFrame = true;
	m_bFadeAway = false;
}

void CEP1IntroEffect::SetParameters(KeyValues *params)
{
	// The two keys are independent: a call with only the fadeout key changes the mode and leaves
	// the clock running.
	if (HasKey(params, "duration"))
	{
		m_flDuration = params->ReadFloat("duration");
		m_flEndTime = Now() + m_flDuration;
	}
	if (HasKey(params, "fadeout"))
		m_bFadeAway = params->ReadInt("fadeout") == 1;
}

unsigned char CEP1IntroEffect::ComputeOverlayAlpha() const
{
	float r = 0.0f;
	if (m_flDuration > 0.0f)
		r = std::clamp((m_flEndTime - Now()) / m_flDuration, 0.0f, 1.0f);
	// Catches NaN, which clamp lets through: an infinite duration gives infinity divided by
	// infinity. Casting NaN to a byte below would be undefined.
	if (!(r >= 0.0f))
		r = 0.0f;
	const bool hdr = g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetHDRType() != HDR_TYPE_NONE;
	float alpha;
	// Fading away runs down to 0, while the other mode stops at a floor. Without HDR, half the
	// time left gives 32 when fading and 64 otherwise; a quarter left gives 16 and still 64.
	if (m_bFadeAway)
		alpha = hdr ? std::clamp(r * 50.0f, 0.0f, 50.0f) : std::clamp(r * 64.0f, 0.0f, 64.0f);
	else
		alpha = hdr ? std::clamp(r * 64.0f, 50.0f, 64.0f) : std::clamp(r * 128.0f, 64.0f, 128.0f);
	return static_cast<unsigned char>(alpha);
}

void CEP1IntroEffect::Render(int x, int y, int width, int height)
{
	IMaterialSystem *materials = g_pActiveMaterialSystem;
	// Unlike the stun, an end time that has passed does not stop the drawing: the blur stays at
	// its floor until the effect is switched off.
	if (m_flEndTime == 0.0f || !m_bActive || !materials)
		return;
	IMaterial *material = EffectMaterial(materials, "effects/introblur");
	if (!material)
		return;
	// Taken again at every draw, as the stun's frame is.
	m_pFrameTexture = GetWaterRefractionTarget();
	if (!m_pFrameTexture)
		return;

	CIdentityMatrices identity(materials);
	if (m_bNewFrame)
	{
		GrabFrame(materials, material, m_pFrameTexture, x, y, width, height);
		materials->SetFrameBufferCopyTexture(m_pFrameTexture);
		m_bNewFrame = false;
	}
	const unsigned char alpha = ComputeOverlayAlpha();
	// The alpha is cut to a whole number, so without HDR it reaches 0 once less than 1/64 of the
	// time is left. The effect then disables itself under its registered name and asks for a new
	// grab for its next run; this last draw still goes through.
	if (m_bFadeAway && alpha == 0)
	{
		if (g_pScreenSpaceEffects)
			g_pScreenSpaceEffects->DisableEffect("episodic_intro");
		m_bNewFrame = true;
	}

	const float now = Now();
	// A small shake: x moves between -2 and 0 pixels and y between -2 and 2.
	const int destX = static_cast<int>(-2.0f * std::fabs(std::cos(now) * std::cos(6.0f * now)));
	const int destY = static_cast<int>(2.0f * std::cos(now) * std::cos(5.0f * now));
	const float zoom = 0.02f + 0.01f * std::cos(2.0f * now) * std::cos(0.5f * now);
	const int textureWidth = TextureWidth(m_pFrameTexture);
	const int textureHeight = TextureHeight(m_pFrameTexture);
	// The zoom swings between 0.01 and 0.03, and half of it is cut from each side. At a width of
	// 1024 and a zoom of 0.02 that is about 10 texels, so the old frame is drawn slightly enlarged
	// and its trails spread outwards with each pass.
	const float u = static_cast<float>(textureWidth - 1) * zoom * 0.5f;
	const float v = static_cast<float>(textureHeight - 1) * zoom * 0.5f;
	materials->DrawScreenSpaceRectangle(material, destX, destY, width, height, u, v,
		static_cast<float>(textureWidth - 1) - u, static_cast<float>(textureHeight - 1) - v, textureWidth,
		textureHeight);
	DrawFade(material, alpha);
	GrabFrame(materials, material, m_pFrameTexture, x, y, width, height);
}
