// The entity effect bits (m_fEffects): sent from the server's entities to
// their client copies as one networked integer, so both libraries read the
// same values.
#pragma once

#define EF_BONEMERGE 0x001          // follows its move parent bone for bone
#define EF_BRIGHTLIGHT 0x002        // a bright light at its origin
#define EF_DIMLIGHT 0x004           // a dim light at its origin (a player's flashlight)
#define EF_NOINTERP 0x008           // not interpolated for this update (teleported)
#define EF_NOSHADOW 0x010           // casts no shadow
#define EF_NODRAW 0x020             // not drawn
#define EF_NORECEIVESHADOW 0x040    // receives no shadows
#define EF_BONEMERGE_FASTCULL 0x080 // bone-merged: culled and sorted at its parent's centre
#define EF_ITEM_BLINK 0x100         // an item that blinks
#define EF_PARENT_ANIMATES 0x200    // the parent animates: the placement follows it each frame
