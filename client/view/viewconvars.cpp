#include "client/view/viewconvars.h"


ConVar v_centermove("v_centermove", "0.15", 0);
ConVar v_centerspeed("v_centerspeed", "500", 0);
ConVar viewmodel_fov("viewmodel_fov", "54", FCVAR_CHEAT);
ConVar mat_viewportscale("mat_viewportscale", "1.0", FCVAR_CHEAT);
ConVar cl_leveloverview("cl_leveloverview", "0", FCVAR_CHEAT);
ConVar r_mapextents("r_mapextents", "16384", FCVAR_CHEAT,
	"Set the max dimension for the map.  This determines the far clipping plane");
ConVar gl_clear("gl_clear", "0", 0);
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
