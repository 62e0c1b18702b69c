// The engine's view set-up record: one view of the scene, handed by address
// to the render view's view pushes and to the client's view copies.
#pragma once

#include "tier1/vector.h"

struct CViewSetupRecord
{
	int context = 0;
	// The view's rectangle in its render target, in pixels.
	int x = 0, y = 0, width = 0, height = 0;
	// An orthographic projection (level overview only) and its rectangle in
	// view space.
	bool ortho = false;
	float orthoLeft = 0.0f, orthoTop = 0.0f, orthoRight = 0.0f, orthoBottom = 0.0f;
	// Horizontal fields of view in degrees: the scene's and the view model's.
	float fov = 90.0f;
	float fovViewModel = 90.0f;
	Vector origin{0.0f, 0.0f, 0.0f};
	Vector viewModelOrigin{0.0f, 0.0f, 0.0f};
	QAngle angles{0.0f, 0.0f, 0.0f};
	// Clipping distances of the scene and of the view model.
	float zNear = 7.0f, zFar = 28400.0f;
	float zNearViewModel = 1.0f, zFarViewModel = 28400.0f;
	// Drawn into a sub-rectangle of a larger target (the save-game shot).
	bool subRect = false;
	// width / height; 0: from the rectangle.
	float aspectRatio = 0.0f;
	bool bloomFlag = true;
	bool cacheSceneState = false;
};
