// The test weapons' descriptions and map names.
#include "pickweapons.h"

#include "client/core/classmap.h"

// Gives each test weapon class a prediction description that lists no fields, and registers the
// rifle and the pistol under their map names.
BEGIN_PREDICTION_DESC(CPickWeapon)
END_PREDICTION_DESC()
BEGIN_PREDICTION_DESC(CPickRifle)
END_PREDICTION_DESC()
BEGIN_PREDICTION_DESC(CPickPistol)
END_PREDICTION_DESC()

namespace
{
CClassMapRegistration<CPickRifle> s_RifleFactory("weapon_pick_rifle", "CPickRifle");
CClassMapRegistration<CPickPistol> s_PistolFactory("weapon_pick_pistol", "CPickPistol");
} // namespace
