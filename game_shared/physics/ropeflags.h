// The rope entity's networked flag words and node limits: the server's
// "move_rope" and "keyframe_rope" send them, the client's rope lays itself
// out and draws by them, so both read one set of bits.
#pragma once

// m_RopeFlags bits.
#define ROPE_RESIZE 0x0001             // the link length is recomputed at every draw
#define ROPE_BARBED 0x0002             // barbed subdivision (three points thrown off the curve)
#define ROPE_COLLIDE 0x0004            // collides with the world while "rope_collide" is 1
#define ROPE_SIMULATE 0x0008           // active: only an active rope is laid out, simulated and drawn
#define ROPE_BREAKABLE 0x0010          // breaks on damage
#define ROPE_NO_WIND 0x0020
#define ROPE_INITIAL_HANG 0x0040       // hangs for 5 simulated seconds when laid out
#define ROPE_PLAYER_WPN_ATTACH 0x0080  // a player endpoint is taken at its weapon's "buff_attach"
#define ROPE_NO_GRAVITY 0x0100

// m_fLockedPoints bits.
#define ROPE_LOCK_START_POINT 0x0001
#define ROPE_LOCK_END_POINT 0x0002
#define ROPE_LOCK_START_DIRECTION 0x0004
#define ROPE_LOCK_END_DIRECTION 0x0008

// The node count a rope is held to (m_nSegments).
constexpr int ROPE_MAX_SEGMENTS = 10;
constexpr int ROPE_MIN_SEGMENTS = 2;
