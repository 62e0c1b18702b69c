// C_BaseAnimating: the client's animated models. So far it holds the
// library-wide bone access rights: whether bones of normal entities and of
// view models may be set up in the current phase (the client's entry points
// set them per phase; single operations such as entity release bracket
// themselves with a push and a pop), and the bone-cache frame counter that
// decides when cached bones are stale. Client-side animation of the
// entities that animate themselves stands in until animation is built: the
// pass is recorded in the call journal.
#pragma once

#include "client/core/entity/baseentity.h"

class C_BaseAnimating : public C_BaseEntity
{
public:
	// Empties the saved rights and sets both flags.
	static void SetBoneAccessRights(bool allowNormal, bool allowViewModels);
	// Saves the current pair and sets the new one.
	static void PushBoneAccessRights(bool allowNormal, bool allowViewModels);
	// Restores the last saved pair; nothing when none is saved.
	static void PopBoneAccessRights();
	static bool IsBoneAccessAllowed(bool viewModel);
};

// The bone-cache frame: advanced once a frame (and by prediction), which
// makes every cached bone setup stale.
void AdvanceBoneCacheFrame();
int GetBoneCacheFrame();

// Client-side animation of every entity on the client-side animation list.
void UpdateClientSideAnimations();
