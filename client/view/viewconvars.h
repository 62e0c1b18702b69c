// The view renderer's console variables that the view set-up and the frame
// passes read (defaults, flags and help texts as the console shows them).
// Each is a static object of the client library, registered at load.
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
