/*
 * Defines the console variables that tune and debug view rendering, and a handful of console
 * commands for the view. A variable here is only a name, a default in text form and flags; it
 * takes effect where its value is read. The commands act through the global view renderer, which
 * may be absent, and take their arguments from the engine, because their handlers have no
 * parameters. Those that hold a setting change it when given exactly one argument and print it
 * otherwise.
 */
#include "client/view/viewconvars.h"

#include <cstdlib>

#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/asciichars.h"


// These objects are constructed during static initialization, so code running in other static
// constructors cannot count on their values. The console finds a variable by the quoted name,
// which has to be unique; code uses the identifier, kept equal to it.
ConVar v_centermove("v_centermove", "0.15", 0);
ConVar v_centerspeed("v_centerspeed", "500", 0);
// FCVAR_CHEAT ties changes to cheats being enabled; a flag value of 0 sets no such limit.
ConVar viewmodel_fov("viewmodel_fov", "54", FCVAR_CHEAT);
ConVar mat_viewportscale("mat_viewportscale", "1.0", FCVAR_CHEAT);
ConVar cl_leveloverview("cl_leveloverview", "0", FCVAR_CHEAT);
// The default is a dimension in world units, so a smaller value also brings the far clipping plane
// nearer.
ConVar r_mapextents("r_mapextents", "16384", FCVAR_CHEAT,
	"Set the max dimension for the map.  This determines the far clipping plane");
ConVar gl_clear("gl_clear", "0", 0);
// -1 is a marker rather than a distance, so a reader has to test for it before using the value.
ConVar r_farz("r_farz", "-1", FCVAR_CHEAT,
	"Override the far clipping plane. -1 means to use the value in env_fog_controller.");
ConVar cl_demoviewoverride("cl_demoviewoverride", "0", 0, "Override view during demo playback");
ConVar cl_drawmonitors("cl_drawmonitors", "1", 0);
ConVar cl_overdraw_test("cl_overdraw_test", "0", FCVAR_CHEAT | FCVAR_NEVER_AS_STRING);
ConVar r_updaterefracttexture("r_updaterefracttexture", "1", 0);
ConVar r_skybox("r_skybox", "1", FCVAR_CHEAT, "Enable the rendering of sky boxes");
ConVar r_drawviewmodel("r_drawviewmodel", "1", FCVAR_CHEAT);
ConVar r_flashlightdrawdepth("r_flashlightdrawdepth", "0", 0);
ConVar cl_drawmaterial("cl_drawmaterial", "", FCVAR_CHEAT, "Draw a particular material over the frame");
ConVar cl_drawshadowtexture("cl_drawshadowtexture", "0", FCVAR_CHEAT);
ConVar mat_showwatertextures("mat_showwatertextures", "0", FCVAR_CHEAT);
ConVar mat_wateroverlaysize("mat_wateroverlaysize", "128", 0);
ConVar mat_showframebuffertexture("mat_showframebuffertexture", "0", FCVAR_CHEAT);
ConVar mat_framebuffercopyoverlaysize("mat_framebuffercopyoverlaysize", "128", 0);
ConVar mat_showcamerarendertarget("mat_showcamerarendertarget", "0", FCVAR_CHEAT);
ConVar mat_hsv("mat_hsv", "0", 0);
ConVar mat_yuv("mat_yuv", "0", 0);
ConVar r_DoCovertTransitions("r_DoCovertTransitions", "1", FCVAR_NEVER_AS_STRING);
ConVar r_TransitionSensitivity("r_TransitionSensitivity", "6", 0,
	"Controls when LODs are changed. Lower numbers cause more overt LOD transitions.");
ConVar r_screenfademinsize("r_screenfademinsize", "0", 0);
ConVar r_screenfademaxsize("r_screenfademaxsize", "0", 0);
ConVar cl_maxrenderable_dist("cl_maxrenderable_dist", "3000", FCVAR_CHEAT,
	"Max distance from the camera at which things will be rendered");
// The default is text, so the trailing f is part of it; a numeric read in the manner of atof stops
// there and yields 7.
ConVar r_eyewaterepsilon("r_eyewaterepsilon", "7.0f", FCVAR_CHEAT);
ConVar r_entityclips("r_entityclips", "1", 0);
ConVar r_drawopaqueworld("r_drawopaqueworld", "1", FCVAR_CHEAT);
ConVar r_drawtranslucentworld("r_drawtranslucentworld", "1", FCVAR_CHEAT);
ConVar r_3dsky("r_3dsky", "1", FCVAR_CHEAT, "Enable the rendering of 3d sky boxes");
ConVar r_drawtranslucentrenderables("r_drawtranslucentrenderables", "1", FCVAR_CHEAT);
ConVar r_drawopaquerenderables("r_drawopaquerenderables", "1", FCVAR_CHEAT);
// Three states, so it has to be read as a number: a test for nonzero cannot tell normal from
// wireframe.
ConVar r_DrawDetailProps("r_DrawDetailProps", "1", FCVAR_CHEAT, "0=Off, 1=Normal, 2=Wireframe");
ConVar mat_bloomscale("mat_bloomscale", "1", 0);
// The variables below come in two sets, one plain and one with the suffix skybox, each with start,
// end, colour and enable. In this group only fog_override carries the cheat flag.
ConVar fog_override("fog_override", "0", FCVAR_CHEAT);
ConVar fog_start("fog_start", "-1", 0);
ConVar fog_end("fog_end", "-1", 0);
// Three numbers in one string: a reader has to split it, as a plain numeric read would see only
// the first.
ConVar fog_color("fog_color", "-1 -1 -1", 0);
ConVar fog_enable("fog_enable", "1", 0);
ConVar fog_startskybox("fog_startskybox", "-1", 0);
ConVar fog_endskybox("fog_endskybox", "-1", 0);
ConVar fog_colorskybox("fog_colorskybox", "-1 -1 -1", 0);
ConVar fog_enableskybox("fog_enableskybox", "1", 0);
ConVar r_debugcheapwater("r_debugcheapwater", "0", FCVAR_CHEAT);
ConVar r_waterforceexpensive("r_waterforceexpensive", "0", 0);
ConVar r_waterforcereflectentities("r_waterforcereflectentities", "0", 0);
ConVar r_WaterDrawRefraction("r_WaterDrawRefraction", "1", 0, "Enable water refraction");
ConVar r_WaterDrawReflection("r_WaterDrawReflection", "1", 0, "Enable water reflection");
ConVar r_ForceWaterLeaf("r_ForceWaterLeaf", "1", 0,
	"Enable for optimization to water - considers view in leaf under water for purposes of culling");
ConVar mat_drawwater("mat_drawwater", "1", FCVAR_CHEAT);
ConVar mat_clipz("mat_clipz", "1", 0);
ConVar r_visocclusion("r_visocclusion", "0", FCVAR_CHEAT);
ConVar mat_wireframe("mat_wireframe", "0", FCVAR_CHEAT);
// Shares its default of 128 with mat_wateroverlaysize and mat_framebuffercopyoverlaysize, but
// unlike them needs cheats to be changed.
ConVar mat_camerarendertargetoverlaysize("mat_camerarendertargetoverlaysize", "128", FCVAR_CHEAT);

// Registered with the post-processing variables; nothing reads them.
ConVar mat_R8Nightvision("mat_R8Nightvision", "0", 0);
ConVar mat_R8Thermalvision("mat_R8Thermalvision", "0", 0);
ConVar mat_R8motionvision("mat_R8motionvision", "0", 0);
ConVar mat_bloomamount_rate("mat_bloomamount_rate", "0.05f", 0);
ConVar mat_debug_postprocessing_effects("mat_debug_postprocessing_effects", "0", 0);
ConVar mat_debug_process_halfscreen("mat_debug_process_halfscreen", "0", 0);
ConVar mat_dynamic_tonemapping("mat_dynamic_tonemapping", "0", 0);
ConVar mat_show_ab_hdr("mat_show_ab_hdr", "0", 0);
ConVar mat_debug_autoexposure("mat_debug_autoexposure", "0", 0);
ConVar mat_show_histogram("mat_show_histogram", "0", 0);
ConVar mat_force_bloom("mat_force_bloom", "0", 0);
ConVar mat_disable_bloom("mat_disable_bloom", "0", 0);
ConVar mat_debug_bloom("mat_debug_bloom", "0", 0);
ConVar mat_tonemapping_occlusion_use_stencil("mat_tonemapping_occlusion_use_stencil", "1", 0);
ConVar mat_autoexposure_max("mat_autoexposure_max", "2", 0);
ConVar mat_autoexposure_min("mat_autoexposure_min", "0.5", 0);
ConVar mat_hdr_tonemapscale("mat_hdr_tonemapscale", "1.0", FCVAR_CHEAT);
ConVar mat_non_hdr_bloom_scalefactor("mat_non_hdr_bloom_scalefactor", ".3", 0);
ConVar mat_exposure_center_region_x("mat_exposure_center_region_x", "0.75", FCVAR_CHEAT);
ConVar mat_exposure_center_region_y("mat_exposure_center_region_y", "0.80", FCVAR_CHEAT);
ConVar mat_exposure_center_region_x_flashlight("mat_exposure_center_region_x_flashlight", "0.33", FCVAR_CHEAT);
ConVar mat_exposure_center_region_y_flashlight("mat_exposure_center_region_y_flashlight", "0.33", FCVAR_CHEAT);

namespace
{
// The words of the console command being run (none without an engine).
int ArgCount()
{
	// The command's own name counts as a word, so 2 means one argument. The 0 returned without an
	// engine also keeps callers from reaching their Cmd_Argv calls.
	return engine ? engine->Cmd_Argc() : 0;
}

void CC_CenterView()
{
	// Only starts the recentring; without a view renderer the command does nothing.
	if (TheViewRender)
		TheViewRender->BeginPitchRecenter();
}

// Both print a line that, entered again, puts a player or spectator where
// the main view is.
void CC_GetPos()
{
	const Vector &origin = PrimaryViewOrigin();
	const QAngle &angles = PrimaryViewAngles();
	// The first part ends in a semicolon and no line break, so both parts form one console line
	// holding two commands, such as "setpos 1.000000 2.000000 3.000000;setang 0.000000 90.000000
	// 0.000000".
	Warning("setpos %f %f %f;", origin.x, origin.y, origin.z);
	Warning("setang %f %f %f\n", angles.x, angles.y, angles.z);
}

void CC_SpecPos()
{
	const Vector &origin = PrimaryViewOrigin();
	const QAngle &angles = PrimaryViewAngles();
	// Gives the position, pitch and yaw to one decimal; the roll in angles.z is left out.
	Warning("spec_goto %.1f %.1f %.1f %.1f %.1f\n", origin.x, origin.y, origin.z, angles.x, angles.y);
}

// With exactly one argument the distance is set, otherwise shown.
void CheapWaterDistanceCommand(bool end)
{
	if (!TheViewRender)
		return;
	if (ArgCount() == 2)
	{
		// atof yields 0 for text that is not a number, so "r_cheapwaterend abc" sets the distance
		// to 0.
		const float distance = static_cast<float>(atof(engine->Cmd_Argv(1)));
		if (end)
			TheViewRender->SetCheapWaterEndDistance(distance);
		else
			TheViewRender->SetCheapWaterStartDistance(distance);
		return;
	}
	float start = 0.0f;
	float finish = 0.0f;
	// The renderer returns both distances at once, though only the one asked for is printed.
	TheViewRender->GetCheapWaterDistances(start, finish);
	if (end)
		Warning("r_cheapwaterend: %f\n", finish);
	else
		Warning("r_cheapwaterstart: %f\n", start);
}

// A console handler takes no arguments, so this one and the next exist to pass on which end of the
// range is meant.
void CC_CheapWaterStart()
{
	CheapWaterDistanceCommand(false);
}

void CC_CheapWaterEnd()
{
	CheapWaterDistanceCommand(true);
}

void CC_ScreenOverlay()
{
	if (!TheViewRender)
		return;
	if (ArgCount() == 2)
	{
		const char *name = engine->Cmd_Argv(1);
		IMaterial *material = nullptr;
		// The material stays null for "off" in any letter case and when there is no material
		// system; null is what removes the overlay.
		if (V_AsciiCaseCompare(name, "off") != 0 && g_pActiveMaterialSystem)
		{
			material = g_pActiveMaterialSystem->FindMaterial(name, "Other textures", false, nullptr);
			// An unknown name can come back as the error material. It is turned into null, so a
			// mistyped name removes the current overlay instead of covering the screen with the
			// error pattern.
			if (material && material->IsErrorMaterial())
				material = nullptr;
		}
		TheViewRender->SetScreenOverlayMaterial(material);
		return;
	}
	// Reached with no argument or with more than one; a null overlay is shown as "off", the same
	// word that clears it.
	IMaterial *overlay = TheViewRender->GetScreenOverlayMaterial();
	Warning("r_screenoverlay: %s\n", overlay ? overlay->GetName() : "off");
}
} // namespace

// Constructing these objects ties the names to the handlers above, which are local to this file
// and so reachable only through them.
ConCommand centerview("centerview", CC_CenterView);
ConCommand getpos("getpos", CC_GetPos, "dump position and angles to the console");
ConCommand spec_pos("spec_pos", CC_SpecPos, "dump position and angles to the console");
ConCommand r_cheapwaterstart("r_cheapwaterstart", CC_CheapWaterStart);
ConCommand r_cheapwaterend("r_cheapwaterend", CC_CheapWaterEnd);
ConCommand r_screenoverlay("r_screenoverlay", CC_ScreenOverlay);
