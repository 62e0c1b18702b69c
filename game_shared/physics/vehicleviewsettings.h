// The eye damping of the driveable vehicles' views, replicated from the
// server to the clients: both libraries register the same six settings.
#pragma once

class ConVar;

extern ConVar r_JeepViewDampenFreq;
extern ConVar r_JeepViewDampenDamp;
extern ConVar r_JeepViewZHeight;
extern ConVar r_AirboatViewDampenFreq;
extern ConVar r_AirboatViewDampenDamp;
extern ConVar r_AirboatViewZHeight;
