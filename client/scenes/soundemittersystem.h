// The client's sound-emitter game system. It stands in for the client's
// sound emitter until that is built: its start and stop are recorded in the
// call journal.
#pragma once

#include "client/core/calljournal.h"

class CSoundEmitterSystem : public CJournaledGameSystem
{
public:
	CSoundEmitterSystem();
};
CSoundEmitterSystem *GetSoundEmitterSystem();
