// The scheme manager ("VGUI_Scheme010") and its schemes: named colours,
// fonts and borders, and the proportional scaling from the scheme's base
// resolution (640 x 480) to the screen.
#pragma once

#include "engine/vgui/iborder.h"
#include "engine/vgui/iimage.h"
#include "engine/vgui/vguitypes.h"
#include "tier1/color.h"

#define VGUI_SCHEME_INTERFACE_VERSION "VGUI_Scheme010"

namespace vgui
{
class IScheme
{
public:
	virtual Color GetColor(const char *name, Color defaultColor) = 0;
	virtual FontId GetFont(const char *name, bool proportional) = 0;
	// The scheme's name of a font handle, "" for one it does not know.
	virtual const char *GetFontName(FontId font) = 0;
	// The border of a name, null when the scheme has none.
	virtual IBorder *GetBorder(const char *name) = 0;
	// A setting's text (sizes, font names, snap ranges), "" when the scheme
	// has none.
	virtual const char *GetResourceString(const char *name) = 0;

protected:
	~IScheme() = default;
};

class ISchemeManager
{
public:
	virtual SchemeId GetDefaultScheme() = 0;
	// 0 for a name it does not have.
	virtual SchemeId GetScheme(const char *name) = 0;
	// Reads a scheme file and keeps it under the name (replacing a scheme of
	// that name); its handle, 0 when the file cannot be read or is not a
	// scheme.
	virtual SchemeId LoadSchemeFromFile(const char *fileName, const char *name) = 0;
	virtual IScheme *GetIScheme(SchemeId scheme) = 0;
	virtual int GetProportionalScaledValue(SchemeId scheme, int value) = 0;
	virtual int GetProportionalNormalizedValue(SchemeId scheme, int value) = 0;
	// The image of a name ("vgui/<name>" on the drawing surface), kept by
	// the manager; null for an empty name.
	virtual IImage *GetImage(const char *name, bool hardwareFiltered) = 0;
	// Reads every scheme loaded from a file again (the panels then reapply
	// their schemes).
	virtual void ReloadSchemes() = 0;

protected:
	~ISchemeManager() = default;
};
} // namespace vgui
