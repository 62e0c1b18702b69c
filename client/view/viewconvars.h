// The view renderer's console variables that the view set-up, the frame,
// the scene passes, the water, sky and fog read (defaults, flags and help
// texts as the console shows them), and its console commands (getpos,
// spec_pos, centerview, r_cheapwaterstart, r_cheapwaterend,
// r_screenoverlay). Each is a static object of the client library,
// registered at load.
#pragma once

#include "tier1/convar.h"

// Pitch re-centring: seconds of forward movement before it starts, and its
// starting speed and acceleration (degrees per second).
extern ConVar v_centermove;
extern ConVar v_centerspeed;
// The view model's field of view; read by the client mode.
extern ConVar viewmodel_fov;
// Scale of the main view's width and height (0 means 1).
extern ConVar mat_viewportscale;
// Above 0: orthographic level overview at this scale.
extern ConVar cl_leveloverview;
// The far clipping fallback is this times the cube diagonal 1.7320508.
extern ConVar r_mapextents;
// Non-zero: clear colour at the start of the main view.
extern ConVar gl_clear;
// The far clipping distance when at least 1.
extern ConVar r_farz;
// Above 0: the demo's free camera at this speed factor.
extern ConVar cl_demoviewoverride;
extern ConVar cl_drawmonitors;
// Non-zero: 40 smoke-fog overlay passes at alpha 20/255 after each view.
extern ConVar cl_overdraw_test;
// Read by the refraction-texture copy.
extern ConVar r_updaterefracttexture;
extern ConVar r_skybox;
extern ConVar r_drawviewmodel;
extern ConVar r_flashlightdrawdepth;
extern ConVar cl_drawmaterial;
extern ConVar cl_drawshadowtexture;
extern ConVar mat_showwatertextures;
extern ConVar mat_wateroverlaysize;
extern ConVar mat_showframebuffertexture;
extern ConVar mat_framebuffercopyoverlaysize;
extern ConVar mat_showcamerarendertarget;
extern ConVar mat_hsv;
extern ConVar mat_yuv;
// Rewritten after every view from how fast the view turns: 1 when the
// average turn over the last 8 views exceeds r_TransitionSensitivity.
extern ConVar r_DoCovertTransitions;
extern ConVar r_TransitionSensitivity;
// The screen-fade range handed to the model information with each view.
extern ConVar r_screenfademinsize;
extern ConVar r_screenfademaxsize;

// Squared into each view's collection record (the collection ignores it).
extern ConVar cl_maxrenderable_dist;
// The eye-to-water distance below which the water clip height is moved.
extern ConVar r_eyewaterepsilon;
// Non-zero: entities' own clip planes are used.
extern ConVar r_entityclips;
// The scene passes' switches: opaque world, translucent world (0: the
// translucent entities are drawn without it), 3-D sky, translucent and
// opaque entities, detail props.
extern ConVar r_drawopaqueworld;
extern ConVar r_drawtranslucentworld;
extern ConVar r_3dsky;
extern ConVar r_drawtranslucentrenderables;
extern ConVar r_drawopaquerenderables;
extern ConVar r_DrawDetailProps;
// fog_override replaces the map's world and 3-D sky fog by the fog_*
// variables (-1 and "-1 -1 -1" keep the map's value).
extern ConVar fog_override;
extern ConVar fog_start;
extern ConVar fog_end;
extern ConVar fog_color;
extern ConVar fog_enable;
extern ConVar fog_startskybox;
extern ConVar fog_endskybox;
extern ConVar fog_colorskybox;
extern ConVar fog_enableskybox;
// The water decision: its report, forced expensive water and reflected
// entities, reflection and refraction switches, the water-leaf culling.
extern ConVar r_debugcheapwater;
extern ConVar r_waterforceexpensive;
extern ConVar r_waterforcereflectentities;
extern ConVar r_WaterDrawRefraction;
extern ConVar r_WaterDrawReflection;
extern ConVar r_ForceWaterLeaf;
extern ConVar mat_drawwater;
extern ConVar mat_clipz;
// Forced to 0 while a water reflection is drawn.
extern ConVar r_visocclusion;
extern ConVar mat_wireframe;
