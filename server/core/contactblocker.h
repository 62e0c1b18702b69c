// Which entity stops a physics-driven pusher: among the entities its physics
// object touches, the one pressed hardest along the push that the push did
// not move.
#pragma once

class CBaseEntity;
class IPhysicsObject;
struct Vector;
struct physicspushlist_t;

// Walks the object's contacts. The first contact with an entity gives the
// first choice; a later contact's entity replaces it only when the push list
// does not name it and its contact presses along the direction (normal
// scaled by force, dotted with the direction) more than the best so far. The
// best starts at 0 and follows every chosen entity the list does not name.
// None without contacts (or without an object).
CBaseEntity *FindPhysicsContactBlocker(IPhysicsObject *object, const physicspushlist_t &list, const Vector &direction);
