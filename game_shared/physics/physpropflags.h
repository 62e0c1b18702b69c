// The spawn flags of physics props ("prop_physics" and its kinds on the
// server, "prop_physics" read into client-only props from the map on the
// client): one set of bits, since both libraries read them from the same map
// keys ("spawnflags").
#pragma once

#define SF_PHYSPROP_START_ASLEEP 0x1
#define SF_PHYSPROP_DONT_TAKE_PHYSICS_DAMAGE 0x2
#define SF_PHYSPROP_DEBRIS 0x4
#define SF_PHYSPROP_MOTIONDISABLED 0x8
#define SF_PHYSPROP_ENABLE_ON_PHYSCANNON 0x40
#define SF_PHYSPROP_NO_ROTORWASH_PUSH 0x80
#define SF_PHYSPROP_ENABLE_PICKUP_OUTPUT 0x100
#define SF_PHYSPROP_PREVENT_PICKUP 0x200
#define SF_PHYSPROP_PREVENT_PLAYER_TOUCH_ENABLE 0x400
#define SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS 0x800
#define SF_PHYSPROP_FORCE_TOUCH_TRIGGERS 0x1000
#define SF_PHYSPROP_FORCE_SERVER_SIDE 0x2000
#define SF_PHYSPROP_RADIUS_PICKUP 0x4000
#define SF_PHYSPROP_ALWAYS_PICK_UP 0x100000
#define SF_PHYSPROP_NO_COLLISIONS 0x200000
