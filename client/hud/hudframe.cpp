// The HUD's per-frame helpers beside CHud: the progress bars elements draw
// with, and "_fov", which forwards a field-of-view change to the server.
#include "client/hud/hud.h"

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "panels/controls.h"
#include "tier1/convar.h"

namespace
{
// Limits a fraction to 0..1 before it is scaled to pixels. The negated test is what catches NaN: a
// comparison with NaN is false, so a plain "below or equal to zero" test would let it through to
// the int casts.
float ClampFraction(float fraction)
{
	// NaN reads as empty.
	if (!(fraction > 0.0f))
		return 0.0f;
	return fraction > 1.0f ? 1.0f : fraction;
}

void FillRect(vgui::ISurface *surface, Color color, int x0, int y0, int x1, int y1)
{
	surface->DrawSetColor(color);
	surface->DrawFilledRect(x0, y0, x1, y1);
}

// Sends the new field of view to the server, in a game only.
void HandleFovChanged(ConVar *var, const char *oldValue)
{
	// A change made outside a game is dropped here and not kept for later. In a game a value of 90
	// goes out as "fov 90.000000".
	if (!engine || !engine->IsInGame())
		return;
	engine->ServerCmd(FormatToStaticBuffer("fov %f\n", var->GetFloat()), true);
}
} // namespace

ConVar _fov("_fov", "0", 0, "Automates fov command to server.", HandleFovChanged);

// Both rectangles share one truncated edge, so they neither overlap nor leave a gap. With width
// 200 and fraction 0.25 the edge is 50: kind 0 darkens the first 50 pixels, kind 2 colours them
// instead, and kind 1 splits the height from the top. Other kinds draw nothing.
void CHud::DrawProgressBar(int x, int y, int width, int height, float fraction, Color color, int kind)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	fraction = ClampFraction(fraction);
	const Color dark(color.r() / 2, color.g() / 2, color.b() / 2, color.a());
	switch (kind)
	{
	case 0:
	{
		const int bar = static_cast<int>(static_cast<float>(width) * fraction);
		FillRect(surface, dark, x, y, x + bar, y + height);
		FillRect(surface, color, x + bar, y, x + width, y + height);
		break;
	}
	case 1:
	{
		const int bar = static_cast<int>(static_cast<float>(height) * fraction);
		FillRect(surface, dark, x, y, x + width, y + bar);
		FillRect(surface, color, x, y + bar, x + width, y + height);
		break;
	}
	case 2:
	{
		const int bar = static_cast<int>(static_cast<float>(width) * fraction);
		FillRect(surface, color, x, y, x + bar, y + height);
		FillRect(surface, dark, x + bar, y, x + width, y + height);
		break;
	}
	default:
		break;
	}
}

// Cuts both icons at the same offset in the image and on screen, so the parts line up. At height
// 32 and fraction 0.25, kind 1 takes 8 rows from the empty icon and 24 from the full one. The full
// icon's size is used for both; a null empty icon leaves its part blank.
void CHud::DrawIconProgressBar(int x, int y, CHudTexture *full, CHudTexture *empty, float fraction, Color color,
	int kind)
{
	if (!full)
		return;
	fraction = ClampFraction(fraction);
	const int width = full->Width();
	const int height = full->Height();
	if (kind == 1)
	{
		const int bar = static_cast<int>(static_cast<float>(height) * fraction);
		if (empty)
			empty->DrawPart(x, y, 0, 0, width, bar, color);
		full->DrawPart(x, y + bar, 0, bar, width, height - bar, color);
	}
	else if (kind == 0)
	{
		const int bar = static_cast<int>(static_cast<float>(width) * fraction);
		if (empty)
			empty->DrawPart(x, y, 0, 0, bar, height, color);
		full->DrawPart(x + bar, y, bar, 0, width - bar, height, color);
	}
}
