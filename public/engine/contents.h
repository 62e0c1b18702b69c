// Contents bits and the trace masks built from them. A brush of the world or
// of a brush model carries a contents word; a trace tests only what shares a
// bit with its mask, and reports the contents of what it hit. Point contents
// answer the bits of every brush that holds the point.
//
// The values are the engine's: the game code passes masks by number, so a
// bit never changes meaning. Names are for reading.
#pragma once

#define CONTENTS_EMPTY 0x00000000
#define CONTENTS_SOLID 0x00000001          // an ordinary wall
#define CONTENTS_WINDOW 0x00000002         // translucent but not watery (glass)
#define CONTENTS_GRATE 0x00000008          // lets bullets and sight through its holes, not players
#define CONTENTS_SLIME 0x00000010
#define CONTENTS_WATER 0x00000020
#define CONTENTS_OPAQUE 0x00000080         // blocks sight only
#define CONTENTS_MOVEABLE 0x00004000       // movable brush entities (doors, platforms)
#define CONTENTS_PLAYERCLIP 0x00010000     // stops players only
#define CONTENTS_MONSTERCLIP 0x00020000    // stops non-player characters only
// Water currents: the direction a liquid pushes.
#define CONTENTS_CURRENT_0 0x00040000      // +x
#define CONTENTS_CURRENT_90 0x00080000     // +y
#define CONTENTS_CURRENT_180 0x00100000    // -x
#define CONTENTS_CURRENT_270 0x00200000    // -y
#define CONTENTS_CURRENT_UP 0x00400000
#define CONTENTS_CURRENT_DOWN 0x00800000
#define CONTENTS_MONSTER 0x02000000        // characters (players and non-player characters)
#define CONTENTS_DEBRIS 0x04000000
#define CONTENTS_LADDER 0x20000000
#define CONTENTS_HITBOX 0x40000000         // hit boxes of animated models

#define MASK_ALL 0xFFFFFFFF
// What blocks an ordinary moving entity: solid, window, grate, movable, characters.
#define MASK_SOLID_BASE 0x0200400B
// The same without characters.
#define MASK_SOLID_BRUSHONLY 0x0000400B
// What blocks a player: MASK_SOLID_BASE plus player clips; without characters.
#define MASK_PLAYERSOLID 0x0201400B
#define MASK_PLAYERSOLID_BRUSHONLY 0x0001400B
// What blocks a non-player character: MASK_SOLID_BASE plus monster clips; without characters.
#define MASK_NPCSOLID 0x0202400B
#define MASK_NPCSOLID_BRUSHONLY 0x0002400B
// Liquids: water, slime, and movable (water-volume) brushes.
#define MASK_WATER 0x00004030
// What blocks sight: solid, opaque, movable; and with characters.
#define MASK_BLOCKLOS 0x00004081
#define MASK_BLOCKLOS_AND_NPCS 0x02004081
// Bullets: solid, window, movable, characters, debris, hit boxes; with grates;
// and the water test (with water and slime).
#define MASK_SHOT 0x46004003
#define MASK_SHOT_GRATE 0x4600400B
#define MASK_SHOT_WATER 0x46004033
// Solid, window, grate, movable, characters and debris (hull probes of shots).
#define MASK_SHOT_HULL 0x0600400B
