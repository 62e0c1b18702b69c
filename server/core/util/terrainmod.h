// Terrain modification with player clearance: the engine deforms the map's
// displacement terrain, and every connected player is first lifted (by
// twice the modification's radius, or to the ceiling) and afterwards
// dropped back towards its former height, so that no player ends up inside
// raised ground: a player stops on new ground above its former height.
#pragma once

struct TerrainModParams;

// At most the first 32 client slots are lifted.
void ApplyTerrainModification(int type, const TerrainModParams &params);
