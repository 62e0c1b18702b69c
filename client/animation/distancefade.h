// Distance fading of entities: the alpha (0..255) an entity is drawn with at
// its distance from the view and at its size on the screen.
#pragma once

class C_BaseEntity;

// 255 while making developer screenshots or with "cl_leveloverview" above 0.
// Otherwise the smallest of three alphas:
// - by distance: 255 when both distances are 0 or below; else the larger
//   distance is the end and the smaller the start (a negative start is
//   end - 400, at least 0): 255 within the start, 0 from the end, in between
//   falling with the squared distance from the entity's absolute origin to
//   the active view, scaled by the square of the local player's field-of-view
//   scale (a zoomed player sees things fade as far off as unzoomed);
// - by the level's and by the view's screen-size fade (the model
//   information's, from the render box's centre and half its diagonal with
//   fadeScale; the view's is 255 on a background level).
int ComputeDistanceFadeAlpha(C_BaseEntity *entity, float fadeStart, float fadeEnd, float fadeScale);
