#include "client/view/viewpostprocess.h"

#include "client/game/zyrbloomcontroller.h"
#include "client/view/rendertargets.h"
#include "client/view/viewrender.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "engine/viewsetup.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/imageformat.h"

int g_iLocalPlayerVision = 0;

ConVar mat_hdr_level("mat_hdr_level", "1", 0);
ConVar mat_R8Bloom("mat_R8Bloom", "0", 0);
ConVar mat_R8BloomLvl("mat_R8BloomLvl", "1.0", 0);
ConVar mat_R8BloomGamma("mat_R8BloomGamma", "1.0", 0);
ConVar mat_R8Illustration("mat_R8Illustration", "0", FCVAR_CHEAT);

namespace
{
constexpr const char *kOtherTextures = "Other textures";
constexpr int kSmallHdrWidth = 1024;
constexpr int kSmallHdrHeight = 512;
constexpr int kFallbackSize = 10;
// The render-target depth mode without a depth buffer.
constexpr int kNoDepthBuffer = 2;

bool SupportsPostProcessing()
{
	return g_pActiveMaterialSystem && g_pMaterialSystemHardwareConfig &&
		g_pMaterialSystemHardwareConfig->SupportsPixelShaders_2_0();
}

// Finds the materials in order; false (with the chains' message) at the
// first one missing or the error material.
template <int N> bool FindMaterials(const char *const (&names)[N], IMaterial *(&out)[N], const char *message)
{
	for (int i = 0; i < N; ++i)
	{
		out[i] = g_pActiveMaterialSystem->FindMaterial(names[i], kOtherTextures, true, nullptr);
		if (!out[i] || out[i]->IsErrorMaterial())
		{
			DevMsg(0, "%s", message);
			return false;
		}
	}
	return true;
}

// A variable the material defines (null otherwise).
IMaterialVar *DefinedVar(IMaterial *material, const char *name)
{
	bool found = false;
	IMaterialVar *var = material->FindVar(name, &found, false);
	return found ? var : nullptr;
}

void SetFloatIfDefined(IMaterial *material, const char *name, float value)
{
	if (IMaterialVar *var = DefinedVar(material, name))
		var->SetFloatValue(value);
}

// The render target and viewport a chain found, put back when it ends.
struct SavedTarget
{
	void Save()
	{
		g_pActiveMaterialSystem->GetViewport(x, y, width, height);
		target = g_pActiveMaterialSystem->GetRenderTarget();
	}
	void Restore() const
	{
		g_pActiveMaterialSystem->SetRenderTarget(target);
		g_pActiveMaterialSystem->Viewport(x, y, width, height);
	}
	int x = 0, y = 0, width = 0, height = 0;
	ITexture *target = nullptr;
};

void SetTargetAndViewport(ITexture *target, int w, int h)
{
	g_pActiveMaterialSystem->SetRenderTarget(target);
	g_pActiveMaterialSystem->Viewport(0, 0, w, h);
}

// The blur ping-pong of the night chain and the camera effect: iteration i
// writes B when odd and A when even, reading the other target; iteration 1
// also sets the pixel sizes, which then stay on the material.
void RunBlur(IMaterial *blur, ITexture *a, ITexture *b, int w, int h, int iterations)
{
	for (int i = 1; i <= iterations; ++i)
	{
		ITexture *write = (i & 1) ? b : a;
		ITexture *read = (i & 1) ? a : b;
		SetTargetAndViewport(write, w, h);
		IMaterialVar *blurTexture = DefinedVar(blur, "$blurtexture");
		if (!blurTexture)
			continue;
		blurTexture->SetTextureValue(read);
		if (i == 1)
		{
			SetFloatIfDefined(blur, "$pixelsizex", 1.0f / static_cast<float>(w));
			SetFloatIfDefined(blur, "$pixelsizey", 1.0f / static_cast<float>(h));
		}
		SetFloatIfDefined(blur, "$iteration", static_cast<float>(i));
		g_pActiveMaterialSystem->DrawFullScreenQuad(blur);
	}
}

// What a chain and the camera effect do first: find the materials (the
// first is the bright pass), save the target and viewport, copy the frame
// and draw the bright pass into A at A's size. False when the pass must not
// run (nothing is then drawn or changed).
struct ChainStart
{
	SavedTarget saved;
	ITexture *a = nullptr;
	ITexture *b = nullptr;
	int w = 0, h = 0;

	template <int N> bool Open(const CViewSetupRecord &view, const char *const (&names)[N], IMaterial *(&materials)[N])
	{
		if (!SupportsPostProcessing() || !FindMaterials(names, materials, "Fuck me...\n"))
			return false;
		a = GetSmallHdrTarget0();
		b = GetSmallHdrTarget1();
		// Without the small targets the passes would draw into the frame.
		if (!a || !b)
			return false;
		saved.Save();
		// A view drawn into a part of the target (the save-game screenshot)
		// fills the whole frame texture, as a full view does: the passes and
		// the final quad read the texture whole.
		Rect_t copied;
		CopyFrameToFullFrameTexture(0, view.x, view.y, view.width, view.height, view.subRect, &copied);
		w = a->GetActualWidth();
		h = a->GetActualHeight();
		SetTargetAndViewport(a, w, h);
		g_pActiveMaterialSystem->DrawFullScreenQuad(materials[0]);
		return true;
	}
};

// Thermal and motion vision: a horizontal and a vertical Gaussian pass over
// the bright pass, then the final material over the frame.
void DrawGaussianChain(const CViewSetupRecord &view, const char *finalMaterial)
{
	const char *const names[] = {"dev/nightvision_brightpass", "dev/zyr_gaussx", "dev/zyr_gaussy", finalMaterial};
	IMaterial *materials[4];
	ChainStart chain;
	if (!chain.Open(view, names, materials))
		return;
	SetTargetAndViewport(chain.b, chain.w, chain.h);
	if (IMaterialVar *fb = DefinedVar(materials[1], "$fbtexture"))
	{
		fb->SetTextureValue(chain.a);
		SetFloatIfDefined(materials[1], "$pixelsizex", 1.0f / static_cast<float>(chain.w));
		g_pActiveMaterialSystem->DrawFullScreenQuad(materials[1]);
	}
	SetTargetAndViewport(chain.a, chain.w, chain.h);
	if (IMaterialVar *fb = DefinedVar(materials[2], "$fbtexture"))
	{
		fb->SetTextureValue(chain.b);
		SetFloatIfDefined(materials[2], "$pixelsizey", 1.0f / static_cast<float>(chain.h));
		g_pActiveMaterialSystem->DrawFullScreenQuad(materials[2]);
	}
	chain.saved.Restore();
	g_pActiveMaterialSystem->DrawFullScreenQuad(materials[3]);
}
} // namespace

void CreateSmallHdrRenderTargets()
{
	if (!g_pActiveMaterialSystem)
		return;
	const char *const names[] = {"_rt_SmallHDR0", "_rt_SmallHDR1"};
	for (const char *name : names)
	{
		// The created target's reference is never dropped: the targets live
		// to the end of the process.
		ITexture *target = g_pActiveMaterialSystem->CreateNamedRenderTargetTexture(name, kSmallHdrWidth, kSmallHdrHeight,
			0, IMAGE_FORMAT_RGBA16161616, kNoDepthBuffer, TEXTURE_FLAG_POINT_SAMPLE, 0);
		if (!target)
			g_pActiveMaterialSystem->CreateNamedRenderTargetTexture(name, kFallbackSize, kFallbackSize, 0,
				IMAGE_FORMAT_RGB565, kNoDepthBuffer, TEXTURE_FLAG_POINT_SAMPLE, 0);
	}
}

void CopyFrameToFullFrameTexture(int textureIndex, int x, int y, int width, int height, bool destFullScreen,
	Rect_t *actualRect)
{
	Rect_t source{x, y, width, height};
	Rect_t dest = source;
	ITexture *texture = GetFullFrameTexture(textureIndex);
	if (!g_pActiveMaterialSystem || !texture)
	{
		if (actualRect)
			*actualRect = dest;
		return;
	}
	int srcW = 0, srcH = 0;
	g_pActiveMaterialSystem->GetRenderTargetDimensions(srcW, srcH);
	const int dstW = texture->GetActualWidth();
	const int dstH = texture->GetActualHeight();
	if (!destFullScreen && (srcW > dstW || srcH > dstH))
	{
		const float sx = static_cast<float>(dstW) / static_cast<float>(srcW);
		const float sy = static_cast<float>(dstH) / static_cast<float>(srcH);
		dest.x = static_cast<int>(static_cast<float>(x) * sx);
		dest.y = static_cast<int>(static_cast<float>(y) * sy);
		dest.width = static_cast<int>(static_cast<float>(width) * sx);
		dest.height = static_cast<int>(static_cast<float>(height) * sy);
		dest.x = dest.x < 0 ? 0 : (dest.x > dstW ? dstW : dest.x);
		dest.y = dest.y < 0 ? 0 : (dest.y > dstH ? dstH : dest.y);
		const int maxW = dstW - dest.x;
		const int maxH = dstH - dest.y;
		dest.width = dest.width < 0 ? 0 : (dest.width > maxW ? maxW : dest.width);
		dest.height = dest.height < 0 ? 0 : (dest.height > maxH ? maxH : dest.height);
	}
	g_pActiveMaterialSystem->CopyRenderTargetToTextureEx(texture, &source, destFullScreen ? nullptr : &dest);
	g_pActiveMaterialSystem->SetFrameBufferCopyTexture(texture, textureIndex);
	if (actualRect)
		*actualRect = dest;
}

void ResetToneMapping(float value)
{
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->ResetToneMappingScale(value);
}

void CViewRender::DrawNightVision(const CViewSetupRecord &view)
{
	const char *const names[] = {"dev/nightvision_brightpass", "dev/camfx_blur", "dev/nightvision_nv"};
	IMaterial *materials[3];
	ChainStart chain;
	if (!chain.Open(view, names, materials))
		return;
	RunBlur(materials[1], chain.a, chain.b, chain.w, chain.h, 6);
	chain.saved.Restore();
	SetFloatIfDefined(materials[2], "$bloomlvl", 10.0f);
	SetFloatIfDefined(materials[2], "$finalgamma", 0.5f);
	g_pActiveMaterialSystem->DrawFullScreenQuad(materials[2]);
}

void CViewRender::DrawThermalVision(const CViewSetupRecord &view)
{
	DrawGaussianChain(view, "dev/thermalvision_tv2");
}

void CViewRender::DrawMotionVision(const CViewSetupRecord &view)
{
	DrawGaussianChain(view, "dev/motionvision");
}

void CViewRender::DrawCameraEffect(const CViewSetupRecord &view)
{
	const char *const names[] = {"dev/camfx_brightpass", "dev/camfx_blur", "dev/camfx_camera"};
	IMaterial *materials[3];
	ChainStart chain;
	if (!chain.Open(view, names, materials))
		return;
	RunBlur(materials[1], chain.a, chain.b, chain.w, chain.h, 4);
	chain.saved.Restore();

	float bloomLevel = mat_R8BloomLvl.GetFloat();
	if (C_ZyrBloomController *controller = CurrentBloomController())
		bloomLevel = controller->m_BloomAmount;
	IMaterial *camera = materials[2];
	SetFloatIfDefined(camera, "$bloomlvl", bloomLevel);
	SetFloatIfDefined(camera, "$finalgamma", mat_R8BloomGamma.GetFloat());
	if (ITexture *frame = GetFullFrameTexture(0))
	{
		SetFloatIfDefined(camera, "$pixelsizex", 1.0f / static_cast<float>(frame->GetActualWidth()));
		SetFloatIfDefined(camera, "$pixelsizey", 1.0f / static_cast<float>(frame->GetActualHeight()));
	}
	g_pActiveMaterialSystem->DrawFullScreenQuad(camera);
}

void CViewRender::DrawIllustrationEffect(const CViewSetupRecord &view)
{
	if (!SupportsPostProcessing())
		return;
	const char *const names[] = {"dev/expose"};
	IMaterial *materials[1];
	if (!FindMaterials(names, materials, "Fuck!\n"))
		return;
	Rect_t copied;
	CopyFrameToFullFrameTexture(0, view.x, view.y, view.width, view.height, view.subRect, &copied);
	g_pActiveMaterialSystem->DrawFullScreenQuad(materials[0]);
}
