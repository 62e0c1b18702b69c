// "sharedehandle.h": the typed entity handle (CHandle) of the library the
// shared source is compiled into; on the server it resolves through the
// global entity list.
#pragma once

#include "server/core/entity/ehandle.h"
