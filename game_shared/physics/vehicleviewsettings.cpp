// The eye damping of the driveable vehicles' views. The server's jeep reads
// the eye height; the client's view does not read them, but registers them
// too, as every replicated setting is registered on both sides.
#include "game_shared/physics/vehicleviewsettings.h"

#include "tier1/convar.h"

ConVar r_JeepViewDampenFreq("r_JeepViewDampenFreq", "7.0", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
ConVar r_JeepViewDampenDamp("r_JeepViewDampenDamp", "1.0", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
ConVar r_JeepViewZHeight("r_JeepViewZHeight", "10.0", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
ConVar r_AirboatViewDampenFreq("r_AirboatViewDampenFreq", "7.0", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
ConVar r_AirboatViewDampenDamp("r_AirboatViewDampenDamp", "1.0", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
ConVar r_AirboatViewZHeight("r_AirboatViewZHeight", "0.0", FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_NOTIFY);
