// The flag words of every entity, server or client: the engine flags
// (m_iEFlags), the entity flags (m_fFlags, networked to the client copies,
// which the shared movement and the client's prediction read), the
// capability flags (ObjectCaps) and the collision groups that both
// libraries' traces and movement filter by, the take-damage modes and the
// render effect of a ragdoll. One set of values, so that both
// libraries and the wire read the same bits.
#pragma once

// m_iEFlags: engine flags, the state of an entity on its own side (not
// networked; each library keeps them for its own entities by these bits).
#define EFL_KILLME 0x00000001                  // marked for removal
#define EFL_DORMANT 0x00000002                 // level activation and the spawn order skip it
#define EFL_NOCLIP_ACTIVE 0x00000004           // a player flying by "noclip"
#define EFL_SETTING_UP_BONES 0x00000008        // computing its bones (partition updates wait)
#define EFL_HAS_PLAYER_CHILD 0x00000010        // a player is in the hierarchy; kept when entities are re-created
#define EFL_IS_BEING_WATCHED 0x00000040        // on the entity-list notify list
#define EFL_FORCE_CHECK_TRANSMIT 0x00000080    // check the transmit state even without a model
#define EFL_SERVER_ONLY 0x00000200             // never networked
#define EFL_NO_AUTO_EDICT_ATTACH 0x00000400    // keep the current edict
#define EFL_DIRTY_ABSTRANSFORM 0x00000800      // absolute transform stale
#define EFL_DIRTY_ABSVELOCITY 0x00001000       // absolute velocity stale
#define EFL_DIRTY_SURROUNDING_BOX 0x00004000   // surrounding box stale
#define EFL_DIRTY_PARTITION 0x00008000         // spatial-partition entry stale
#define EFL_DIRTY_SPATIAL_INFO 0x00010000      // visibility information stale
#define EFL_IN_SKYBOX 0x00020000               // seen from a sky camera: always transmitted
#define EFL_CONSTRUCTED 0x00040000             // set at construction; keeps the entity in the partition while not solid
#define EFL_FLOATS_BY_DENSITY 0x00080000       // with a physics object, floating consults the material density
#define EFL_NO_PHYSICS_FADE 0x00100000         // with a physics object, the entity may not fade
#define EFL_TOUCHING_FLUID 0x00200000          // a physics object of it is in a fluid (0x80000 is taken)
#define EFL_NO_THINK_FUNCTION 0x00400000       // has no think function
#define EFL_NO_SIMULATION 0x00800000           // needs no movement simulation
#define EFL_CHECK_UNTOUCH 0x01000000           // touches need an untouch check
#define EFL_DONTBLOCKLOS 0x02000000            // does not block line of sight
#define EFL_DONTWALKON 0x04000000              // non-player characters may not walk on it
#define EFL_NO_DISSOLVE 0x08000000             // cannot be dissolved
#define EFL_NO_DAMAGE_FORCES 0x80000000        // damage forces disabled

// m_fFlags bits read by the core.
#define FL_NOTARGET 0x00008000                 // never seen by CanSeeEntity
#define FL_AIMTARGET 0x00010000                // on the entity list's aim-target list
// m_fFlags bits of clients.
#define FL_CLIENT 0x00000080                   // the player of a client
#define FL_FAKECLIENT 0x00000100               // the player of a fake client (a bot)
#define FL_GODMODE 0x00004000                  // takes no damage (the "god" cheat)
// m_fFlags bits of the movement code.
#define FL_ONGROUND 0x00000001                 // stands on its ground entity
#define FL_FLY 0x00000400                      // flies: no gravity
#define FL_SWIM 0x00000800                     // swims (no gravity while in water)
#define FL_STEPMOVEMENT 0x00200000             // step movement: its velocity is not integrated
#define FL_CONVEYOR 0x00001000                 // gives riders its ground velocity
#define FL_BASEVELOCITY 0x00800000             // base velocity already applied this tick
#define FL_DONTTOUCH 0x00400000                // never touches anything (no touch links)
#define FL_KILLME 0x04000000                   // being removed
// m_fFlags bits of animated entities.
#define FL_ONFIRE 0x08000000                   // burning
#define FL_DISSOLVING 0x10000000               // being dissolved
// m_fFlags bit of pushers.
#define FL_UNBLOCKABLE_BY_PLAYER 0x40000000    // players and AI characters never block this pusher

// Capability flags (GetCapabilityFlags).
#define FCAP_ACROSS_TRANSITION 0x00000002      // may cross level transitions
#define FCAP_IMPULSE_USE 0x00000010
#define FCAP_CONTINUOUS_USE 0x00000020
#define FCAP_ONOFF_USE 0x00000040
#define FCAP_DIRECTIONAL_USE 0x00000080
#define FCAP_USE_CAPABILITIES_MASK 0x000000F0  // the use capabilities a child takes over from its parent
#define FCAP_USE_IN_RADIUS 0x00000200          // found by the player's use search within a radius
#define FCAP_MASTER 0x10000000                 // can act as another entity's master
#define FCAP_WCEDIT_POSITION 0x40000000        // its position may be edited live from the map editor
#define FCAP_DONT_SAVE 0x80000000              // never written to a saved game
#define FCAP_MUST_SPAWN 0x00000001             // spawned again after a restore (else only precached)

// Collision groups read by the core and the game.
#define COLLISION_GROUP_NONE 0
#define COLLISION_GROUP_DEBRIS 1
#define COLLISION_GROUP_INTERACTIVE_DEBRIS 3
#define COLLISION_GROUP_PLAYER 5
#define COLLISION_GROUP_NPC 9

// Take-damage modes (m_takedamage).
#define DAMAGE_NO 0
#define DAMAGE_EVENTS_ONLY 1
#define DAMAGE_YES 2

// The render effect (m_nRenderFX) of an entity handed to a client ragdoll:
// its client copy takes the network placement only when created.
#define kRenderFxRagdoll 23
