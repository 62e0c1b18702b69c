// Distance fading of entities: the alpha (0..255) an entity is drawn with at
// its distance from the view, given where fading starts and ends.
#pragma once

class C_BaseEntity;

// 255 while making developer screenshots or with "cl_leveloverview" above 0,
// and when both distances are 0 or below. Otherwise the larger distance is
// the end and the smaller the start (a negative start is end - 400, at least
// 0): 255 within the start, 0 from the end, in between falling with the
// squared distance from the entity's absolute origin to the main view.
// The screen-size fade (fadeScale) has no engine service to ask here: it
// leaves the alpha at 255.
int ComputeDistanceFadeAlpha(C_BaseEntity *entity, float fadeStart, float fadeEnd, float fadeScale);
