// The screen-space smoke fog: a flat grey overlay over the whole screen whose
// strength the smoke grenades that hold the local player's eye add up each
// frame (it starts every frame at 0). The view renderer draws it once a frame
// with the HUD. The material "particle/screenspace_fog" is held from client
// start-up to shutdown, and gains one more reference while a level runs (a
// client-effect precache list). Engine main client thread only.
#pragma once

class CClientEffectMaterials;

// The fog material's list, referenced for each level like the other
// effects' materials.
extern CClientEffectMaterials PrecacheSmokeFogOverlay;

// Releases a held fog material, sets the strength to 0 and takes a reference
// to "particle/screenspace_fog" in "ClientEffect textures".
void LoadSmokeFogMaterial();
// Releases the fog material and forgets it.
void ReleaseSmokeFogMaterial();
// The frame's fog strength (0 = off; 1 or more draws at full alpha).
void SetSmokeFogStrength(float strength);
float GetSmokeFogStrength();
// One full-screen quad of the fog material in grey 0.3 at the strength's
// alpha; nothing when the strength is 0, without the material, or while the
// local player's vision mode is 3. The matrices it changes are put back.
void DrawSmokeFogOverlay();
