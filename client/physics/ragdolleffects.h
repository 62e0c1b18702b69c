// What a client ragdoll takes over from the entity it replaces: a flame
// burning on it and a dissolve under way. A new flame or dissolve is a
// client-only entity attached to the ragdoll and made its effect entity;
// the ragdoll is marked burning (FL_ONFIRE) or dissolving (FL_DISSOLVING).
#pragma once

#include "game_shared/entity/entityflags.h"

class C_BaseAnimating;
class C_BaseEntity;
class C_ClientRagdoll;
class C_EntityDissolve;
class C_EntityFlame;

// A client-made flame on the model's hit boxes: its k-th fire grows to the
// k-th scale of the arrays between their two times; it plays "General.BurningFlesh" from the model and thinks 7 s later. Null
// when the flame cannot be made.
C_EntityFlame *IgniteRagdollFlame(C_BaseAnimating *model, const float *scaleEnd, const float *scaleTimeStart,
	const float *scaleTimeEnd);
// When the source burns, the same flame on the ragdoll: the ragdoll keeps
// each fire's target scale and times (a fire the source's flame lacks gives
// 0.2, 1.0 and 2.0) and its new flame takes them up.
void CopyFlameToRagdoll(C_ClientRagdoll *ragdoll, C_BaseEntity *source);
// A dissolve of the ragdoll started at the time (fade-out of the model from
// 1.9 s over 0.1 s, of the effect at 2.0 s, fade-in over 1 s); null when it
// cannot be made ("sprites/blueglow1.vmt" not precached).
C_EntityDissolve *CreateRagdollDissolve(C_BaseAnimating *ragdoll, float startTime);
// When the source dissolves, the same dissolve on the ragdoll: its start
// time, render mode and effects, an opaque white colour, the dissolver's
// origin and kind; the source turns invisible. Kind 3 also takes the
// magnitude and the faster timing.
void CopyDissolveToRagdoll(C_ClientRagdoll *ragdoll, C_BaseEntity *source);
