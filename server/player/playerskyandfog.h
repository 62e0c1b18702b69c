// The sky and fog of each player's view: once every server frame the
// player's local data takes the current sky camera's parameters (when the
// camera changed; sky area 255 while there is none) and the level's fog.
#pragma once

class CBasePlayer;

void UpdatePlayerSkyAndFog(CBasePlayer *player);
// For every player of client slots 1 to the maximum client count.
void UpdateAllPlayersSkyAndFog();
