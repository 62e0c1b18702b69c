// "sharedentitydata.h": what the shared data-object records
// (game_shared/entity/entitydataobjects.h) need of the library they are
// compiled into. The server's links name entities by the server's handles.
#pragma once

#include "server/core/entity/ehandle.h"
