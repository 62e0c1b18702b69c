// CBaseGrenade on the server: the class (one declaration with the client's,
// game_shared/player/basegrenade_shared.h), the contents and damage kinds its
// explosion uses, its send table and the bounce's playback rate.
#pragma once

#include "game_shared/player/basegrenade_shared.h"
#include "server/core/net/sendtable.h"

// The contents the explosion counts as water (it then draws the underwater
// sprite, and smoke becomes bubbles).
#define GRENADE_WATER_CONTENTS 0x4030
// The grenade's blow when it strikes.
#define GRENADE_DAMAGE_CLUB 0x80
// The material kind an explosion in mid-air reports ('C', concrete).
#define GRENADE_AIR_MATERIAL 67

DECLARE_SEND_TABLE(DT_BaseGrenade)

// The playback rate a bounce at that speed sets: speed x 0.005, above 1
// taken as 1 and below 0.5 as 0.
float GrenadeBouncePlaybackRate(float speed);
